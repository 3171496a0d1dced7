// The text-table readers, the layout-table scrambling and the utilities.
#include "game/TextTable.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GameTestSupport.h"
#include "engine/DataKeys.h"
#include "engine/DirectDrawManager.h"
#include "engine/DirectDrawSurface.h"
#include "platform/window.h"

namespace {

// Reads one field and returns the buffer, with the result through the pointer. The size handed
// over includes the terminator, hence the + 1.
std::string Field(const std::string& line, DWORD n, DWORD* result, const char* delimiter = ",")
{
    char out[kFieldSize];
    // Filled with a visible mark, so that a call which writes nothing can be told from one which
    // writes an empty string. The last byte is set to 0 because the buffer is turned into a string
    // even then.
    std::memset(out, '?', sizeof out);
    out[sizeof out - 1] = 0;
    *result = GetCsvField(line.c_str(), static_cast<DWORD>(line.size() + 1), out, sizeof out, delimiter, n);
    return out;
}

TEST(CsvField, Fields)
{
    // An empty field is treated like a missing one: the result is 0 and the output keeps its old
    // content. It still counts as a place, so field 2 of "a,,c" is "c".
    struct Case {
        std::string line;
        DWORD n;
        DWORD result;
        std::string field;  // "?..." when untouched
    };
    const std::string untouched(kFieldSize - 1, '?');
    const std::vector<Case> cases = {
        {"a,b,c", 0, 1, "a"},
        {"a,b,c", 2, 1, "c"},
        {"a,b,c", 3, 0, untouched},
        {"a,,c", 1, 0, untouched},
        {"a,,c", 2, 1, "c"},
        {",x", 0, 0, untouched},
        {"x,", 1, 0, untouched},
        {"", 0, 0, untouched},
        // 表 and ソ end in 0x5C; a trail byte is never a delimiter.
        {"名,表", 1, 1, "表"},
        {"表ソ,x", 0, 1, "表ソ"},
        {"表ソ,x", 1, 1, "x"},
    };
    for (const Case& c : cases) {
        // Neither 0 nor 1, so a result that was not set would fail the comparison.
        DWORD result = 99;
        EXPECT_EQ(Field(c.line, c.n, &result), c.field) << c.line << " #" << c.n;
        EXPECT_EQ(result, c.result) << c.line << " #" << c.n;
    }
    // With the 0x5C byte itself as delimiter: only the real one separates.
    DWORD result = 0;
    // The first character itself ends in the delimiter's byte. The line therefore holds 0x5C
    // twice, and the field must end at the second one.
    EXPECT_EQ(Field("表\\x", 0, &result, "\\"), "表");
    EXPECT_EQ(Field("表\\x", 1, &result, "\\"), "x");
}

TEST(CsvField, LongFieldsAreCutAtACharacterBoundary)
{
    DWORD result = 0;
    // 259 bytes fit beside the terminator. After 258 letters a double-byte character would need
    // byte 260 and is dropped whole; after 257 it just fits.
    EXPECT_EQ(Field(std::string(300, 'x') + ",y", 0, &result), std::string(259, 'x'));
    EXPECT_EQ(Field(std::string(258, 'x') + "表,y", 0, &result), std::string(258, 'x'));
    EXPECT_EQ(Field(std::string(257, 'x') + "表,y", 0, &result), std::string(257, 'x') + "表");
}

TEST(CsvField, Integers)
{
    struct Case {
        DWORD n;
        DWORD result;
        int value;
    };
    // Field 3 is empty and field 8 does not exist; both return 0 and leave the value at 77. Field
    // 2 holds letters, which counts as present and reads as 0. The two long numbers stop at the
    // limits of an int.
    const std::string line = "12,-5,abc,,7x, +3,99999999999,-99999999999";
    for (const Case c : {Case{0, 1, 12}, Case{1, 1, -5}, Case{2, 1, 0}, Case{3, 0, 77}, Case{4, 1, 7}, Case{5, 1, 3},
                         Case{6, 1, 2147483647}, Case{7, 1, -2147483647 - 1}, Case{8, 0, 77}}) {
        int value = 77;
        EXPECT_EQ(GetCsvFieldInt(line.c_str(), static_cast<DWORD>(line.size() + 1), &value, ",", c.n), c.result)
            << c.n;
        EXPECT_EQ(value, c.value) << c.n;
    }
}

// Every line of a text, as ReadLine steps through it.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    char line[kTokenSize];
    const DWORD size = static_cast<DWORD>(text.size());
    for (DWORD pos = 0; pos < size;) {
        // ReadLine returns how many bytes it used, line end included, so the sum is the start of
        // the next line. The pointer is already moved on by pos, while size stays that of the
        // whole text.
        pos += ReadLine(text.data() + pos, size, pos, line, sizeof line);
        lines.push_back(line);
    }
    return lines;
}

TEST(Lines, LineEnds)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(Lines("ab\r\ncd\r\n"), (V{"ab", "cd"}));
    EXPECT_EQ(Lines("ab\ncd\n"), (V{"ab", "cd"})) << "LF alone loses no byte of the next line";
    EXPECT_EQ(Lines("ab\r\n\r\ncd"), (V{"ab", "", "cd"}));
    // A carriage return alone ends a line too, yet together with a line feed it makes one end and
    // not two.
    EXPECT_EQ(Lines("ab\rcd"), (V{"ab", "cd"}));
    EXPECT_EQ(Lines("表\r\nx"), (V{"表", "x"}));
    // The length is given because a string built from the literal alone would stop at the NUL. The
    // bytes on both sides of it join into one line.
    EXPECT_EQ(Lines(std::string("a\0b\r\n", 5)), (V{"ab"})) << "a NUL adds nothing";
}

TEST(Lines, LongLinesKeepWhatFitsAndStepToTheirEnd)
{
    using V = std::vector<std::string>;
    const std::string fits(kTokenSize - 1, 'x');
    EXPECT_EQ(Lines(fits + "\r\nnext"), (V{fits, "next"}));
    // The "y" is one byte too many and is lost, but the position still moves behind the line end.
    // Otherwise the remainder would come back as a line of its own.
    EXPECT_EQ(Lines(fits + "y\r\nnext"), (V{fits, "next"}));
    EXPECT_EQ(Lines(std::string(5000, 'z') + "\r\nnext"), (V{std::string(kTokenSize - 1, 'z'), "next"}));
    // A double-byte character that would straddle the work buffer's end.
    const std::string odd(kTokenSize - 2, 'x');
    // One byte is left for a character of two, so it is dropped whole and the line ends before it.
    EXPECT_EQ(Lines(odd + "表\r\nnext"), (V{odd, "next"}));
}

TEST(Readers, Positions)
{
    const std::string text = "head\nrest,more";
    const DWORD size = static_cast<DWORD>(text.size());
    EXPECT_EQ(SkipLine(text.c_str(), size, "\n"), 5u);
    // The text is 14 bytes long, so 15 stands for "not found". It cannot be mistaken for a
    // delimiter on the last byte, which would give 14.
    EXPECT_EQ(SkipLine(text.c_str(), size, ";"), size + 1) << "no delimiter: one past the end";
    char out[kFieldSize];
    EXPECT_EQ(ReadUntilDelimiter(text.c_str(), size, 5, out, sizeof out, ",", nullptr), 10u);
    EXPECT_STREQ(out, "rest");
    EXPECT_EQ(ReadUntilDelimiter(text.c_str(), size, 10, out, sizeof out, ",", nullptr), size + 1);
    EXPECT_STREQ(out, "more");
    // A start beyond the end reads nothing, empties the output and returns the start plus one, so
    // the result still lies past the end and a loop that tests for this stops.
    EXPECT_EQ(ReadUntilDelimiter(text.c_str(), size, size + 7, out, sizeof out, ",", nullptr), size + 8);
    EXPECT_STREQ(out, "");
    // The small output shortens the text alone; the position is still that behind the whole token.
    EXPECT_EQ(ReadToken(text.c_str(), size, 0, out, 3, "\n", nullptr), 5u);
    EXPECT_STREQ(out, "he") << "cut to the output size";
}

TEST(LayoutTables, ScramblingAddsTheKeysFirstByte)
{
    // The stored tables depend on this exact byte: 0x96.
    ASSERT_EQ(static_cast<unsigned char>(kLayoutTableKey[0]), 0x96);
    ASSERT_EQ(std::strlen(kLayoutTableKey), 6u);
    std::string table = "1,2\r\n表";
    Scramble(table.data(), static_cast<DWORD>(table.size()), kLayoutTableKey);
    // Sums wrap within a byte: "1" is 0x31 + 0x96 = 0xC7, while the lead byte 0x95 + 0x96 = 0x12B
    // is stored as 0x2B. Line breaks and double-byte characters are changed like other bytes.
    EXPECT_EQ(table, "\xC7\xC2\xC8\xA3\xA0\x2B\xF2");
    Descramble(table.data(), static_cast<DWORD>(table.size()), kLayoutTableKey);
    EXPECT_EQ(table, "1,2\r\n表");

    std::string a(256, 0), b;
    // Holds each byte value once, so the comparison also covers those that wrap below zero.
    for (int i = 0; i < 256; ++i) a[i] = static_cast<char>(i);
    b = a;
    Descramble(a.data(), 256, "\x96xyzab");
    // The literal is split because a hexadecimal escape takes in the digits that follow it;
    // written together, the 0 would become part of the first byte.
    Descramble(b.data(), 256, "\x96" "0");
    EXPECT_EQ(a, b) << "only the first key byte acts";
    Descramble(b.data(), 256, "");
    EXPECT_EQ(a, b) << "an empty key changes nothing";
}

TEST(LayoutTables, ToolAgreesWithTheReader)
{
    const std::string tool = std::string(VKT_BINARY_DIR) + "/libscramble";
    // The tool is a separate program that may be missing from a build, which is no failure of the
    // reader.
    if (!std::filesystem::exists(tool)) GTEST_SKIP() << "libscramble is not built";
    // A writable array, because mkdtemp replaces the X characters in place with the name it has
    // made.
    char pattern[] = "/tmp/vkt-lib-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path dir = pattern;
    std::string table;
    // Seven shares no factor with 256, so the first 256 bytes already take on each byte value
    // once, NUL and line breaks included.
    for (int i = 0; i < 600; ++i) table += static_cast<char>(i * 7);
    gametest::WriteHostFile(dir / "plain.csv", table);
    const std::string scramble = tool + " scramble " + (dir / "plain.csv").string() + " " + (dir / "t.lib").string();
    const std::string back = tool + " descramble " + (dir / "t.lib").string() + " " + (dir / "back.csv").string();
    ASSERT_EQ(std::system(scramble.c_str()), 0);
    ASSERT_EQ(std::system(back.c_str()), 0);
    std::string stored = gametest::ReadHostFile(dir / "t.lib");
    // Rules out a tool that merely copies its input, which would still pass the comparison of
    // back.csv with the table.
    EXPECT_NE(stored, table);
    Descramble(stored.data(), static_cast<DWORD>(stored.size()), kLayoutTableKey);
    EXPECT_EQ(stored, table);
    EXPECT_EQ(gametest::ReadHostFile(dir / "back.csv"), table);
    std::filesystem::remove_all(dir);
}

TEST(Utilities, PathParts)
{
    // The name begins behind the last backslash or colon. The extension is looked for in that
    // name, so the dot in "dir.d" gives none, and of two dots the last one counts. HasExtension
    // ignores case and compares the whole extension, so "libx" is not "lib".
    struct Case {
        const char* path;
        const char* name;
        const char* extension;
        DWORD isLib;
    };
    const Case cases[] = {
        {"a\\b\\system2.lib", "system2.lib", "lib", 1},
        {"C:x.LIB", "x.LIB", "LIB", 1},
        {"表.lib", "表.lib", "lib", 1},  // the 0x5C trail byte is no separator
        {"dir.d\\noext", "noext", "", 0},
        {"a.lib.csv", "a.lib.csv", "csv", 0},
        {"x.libx", "x.libx", "libx", 0},
        {"", "", "", 0},
    };
    for (const Case& c : cases) {
        char out[kFieldSize];
        GetFileNamePart(c.path, out, sizeof out);
        EXPECT_STREQ(out, c.name) << c.path;
        GetExtension(c.path, out, sizeof out);
        EXPECT_STREQ(out, c.extension) << c.path;
        EXPECT_EQ(HasExtension(c.path, "lib"), c.isLib) << c.path;
    }
}

TEST(Utilities, PointInRectIncludesBothFarEdges)
{
    struct Case {
        int x, y;
        DWORD inside;
    };
    // The rectangle starts at 10, 20 and is 10 wide and 10 high. Since the far edges belong to it,
    // x runs from 10 to 20 and y from 20 to 30, which is 11 values each way.
    for (const Case c : {Case{10, 20, 1}, Case{20, 25, 1}, Case{21, 25, 0}, Case{9, 25, 0}, Case{15, 30, 1},
                         Case{15, 31, 0}, Case{15, 19, 0}}) {
        EXPECT_EQ(IsPointInRect(c.x, c.y, 10, 20, 10, 10), c.inside) << c.x << "," << c.y;
    }
    // The left edge plus the width of 100 does not fit an int. The point lies 7 to the right of
    // that edge, so it is inside.
    EXPECT_EQ(IsPointInRect(2147483647, 0, 2147483640, 0, 100, 0), 1u) << "no overflow at the far edge";
}

TEST(Utilities, NumberToText)
{
    // The flag full selects double-byte digits, sign and commas. The minus sign does not count
    // towards the groups of three, and the smallest int is included because its positive value
    // does not fit an int.
    struct Case {
        int value;
        DWORD full, separators;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, 1, "0"},
        {1000, 0, 1, "1,000"},
        {999, 0, 1, "999"},
        {1234567, 0, 1, "1,234,567"},
        {1234567, 0, 0, "1234567"},
        {-5, 0, 1, "-5"},
        {-1234, 0, 1, "-1,234"},
        {-2147483647 - 1, 0, 0, "-2147483648"},
        {1000, 1, 1, "１，０００"},
        {-5, 1, 0, "－５"},
        {0, 1, 1, "０"},
    };
    for (const Case& c : cases) {
        char out[64];
        NumberToText(out, sizeof out, c.value, c.full, c.separators);
        EXPECT_STREQ(out, c.text) << c.value;
    }
    char small[4];
    // Three usable bytes hold one double-byte digit; the second would need a fourth byte.
    NumberToText(small, sizeof small, 12, 1, 0);
    EXPECT_STREQ(small, "１") << "cut at a character boundary";
}

TEST(Utilities, NameComparisonFoldsOnlyAsciiLetters)
{
    EXPECT_EQ(CompareNameNoCase("G_Flag", "g_fLAG", 32), 0);
    EXPECT_NE(CompareNameNoCase("\x83\x41", "\x83\x61", 32), 0) << "trail bytes are not folded";
    // The limit of 3 ends the comparison before the differing last letters.
    EXPECT_EQ(CompareNameNoCase("abcX", "ABCy", 3), 0);
}

class InputFlush : public gametest::GameTest {};

TEST_F(InputFlush, DropsKeyDownsAndButtonUpsOnly)
{
    AppInit(GetModuleHandleA(nullptr), nullptr, "", SW_SHOW, 103, 3, 4);
    ASSERT_TRUE(app->GetWindow().Create());
    const HWND w = app->GetWindow().GetHandle();
    MSG msg;
    // Creating the window may already have queued messages. They are removed first, so that what
    // is left later comes from the posts below.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    for (UINT m : {WM_KEYDOWN, WM_LBUTTONUP, WM_KEYUP, WM_RBUTTONUP, WM_LBUTTONDOWN, WM_KEYDOWN, WM_USER})
        PostMessageA(w, m, 0, 0);
    FlushInputMessages();
    std::vector<UINT> left;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message != WM_PAINT) left.push_back(msg.message);
    // Both key-downs and both button-ups are gone, and the rest keeps the order in which it was
    // posted. Paint messages are left out above because the system makes them whenever a window
    // needs drawing.
    EXPECT_EQ(left, (std::vector<UINT>{WM_KEYUP, WM_LBUTTONDOWN, WM_USER}));
}

}  // namespace

namespace {

// Runs once for each display format in the list at the end, with the format as the parameter.
class Greyscale : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        platform::headless::Reset();
        platform::headless::SetDisplayPixelFormat(GetParam());
        // Three pixels need at most 12 bytes, so rows aligned to 64 leave padding. A filter that
        // took the pitch for the width times the pixel size would then miss the second row.
        platform::headless::SetSurfacePitchAlign(64);
        ASSERT_EQ(GetDirectDrawManager()->Init(nullptr, 0, 0), 0);
        GetDirectDrawManager()->SetPixelFormat(GetParam());
    }
    void TearDown() override
    {
        // The manager is shared beyond this fixture, so the format and the list of surfaces are
        // put back for the tests that follow.
        GetDirectDrawManager()->SetPixelFormat(kPixelFormatDib);
        ClearSurfaceList();
    }
};

TEST_P(Greyscale, EachFormatTurnsGreyAcrossPaddedRows)
{
    const int format = GetParam();
    CDirectDrawSurface s;
    ASSERT_EQ(s.Create(3, 2, 2048), 0u);
    const LONG bpp = SurfaceBytesPerPixel(format);
    // Every pixel red 0x12, green 0x34, blue 0x56 (as the format keeps them).
    std::vector<BYTE> pixel;
    std::vector<BYTE> grey;
    if (format == 565) {
        // Low byte first: red 2, green 13 and blue 10 in 5, 6 and 5 bits. The cast drops the upper
        // bits of the green, which the second byte holds again as 13 >> 3.
        pixel = {static_cast<BYTE>(13 << 5 | 10), static_cast<BYTE>(2 << 3 | 13 >> 3)};
        // The parts are widened back to eight bits before averaging: 2 << 3 = 16, 13 << 2 = 52 and
        // 10 << 3 = 80. The bits lost in storing explain why the result is 49 and not 52.
        const int g = (16 + 52 + 80) / 3;  // 49
        const int w = (g >> 3) << 11 | (g >> 2) << 5 | g >> 3;
        grey = {static_cast<BYTE>(w), static_cast<BYTE>(w >> 8)};
    } else if (format == 555) {
        pixel = {static_cast<BYTE>(6 << 5 | 10), static_cast<BYTE>(2 << 2 | 6 >> 3)};
        // Green has five bits here, so 0x34 is kept as 6 and counts as 48. The average of 48 is
        // cut to 6, the same number for the three parts.
        const int g = (16 + 48 + 80) / 3 >> 3;  // 6
        const int w = g << 10 | g << 5 | g;
        grey = {static_cast<BYTE>(w), static_cast<BYTE>(w >> 8)};
    } else {
        pixel = {0x56, 0x34, 0x12, 0xFF};
        grey = {0x34, 0x34, 0x34, 0x00};  // (0x12 + 0x34 + 0x56) / 3, fourth byte 0
        // Cuts both patterns to the bytes one pixel takes in this format.
        pixel.resize(bpp);
        grey.resize(bpp);
    }
    BYTE* bits = s.Lock();
    ASSERT_NE(bits, nullptr);
    for (LONG y = 0; y < 2; ++y)
        for (LONG x = 0; x < 3; ++x) std::memcpy(bits + y * s.GetPitch() + x * bpp, pixel.data(), bpp);
    bits[3 * bpp] = 0xAB;  // padding behind the first row stays as it is
    s.Unlock();
    EXPECT_EQ(GreyscaleSurface(&s), 1u);
    bits = s.Lock();
    for (LONG y = 0; y < 2; ++y)
        for (LONG x = 0; x < 3; ++x)
            EXPECT_EQ(std::vector<BYTE>(bits + y * s.GetPitch() + x * bpp, bits + y * s.GetPitch() + (x + 1) * bpp),
                      grey)
                << x << "," << y;
    // The marked byte lies directly behind the third pixel, so it also catches a filter that runs
    // one pixel too far.
    EXPECT_EQ(bits[3 * bpp], 0xAB);
    s.Unlock();

    // A display format the filter does not know leaves the surface alone.
    GetDirectDrawManager()->SetPixelFormat(kPixelFormatDib);
    std::memcpy(bits, pixel.data(), bpp);
    GreyscaleSurface(&s);
    // The pixel was set back to its colours before the second call, so a filter that still ran
    // would show here.
    EXPECT_EQ(std::vector<BYTE>(bits, bits + bpp), pixel);
}

INSTANTIATE_TEST_SUITE_P(Formats, Greyscale, ::testing::Values(8888, 888, 565, 555));

}  // namespace
