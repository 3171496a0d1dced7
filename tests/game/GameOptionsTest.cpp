// The options block's defaults and the system data "option.dat".
#include "game/GameOptions.h"

#include <cstring>
#include <string>
#include <vector>

#include "GameTestSupport.h"
#include "game/Variables.h"

namespace {

using gametest::ReadHostFile;
using gametest::WriteHostFile;

// Little-endian bytes written by hand, apart from the code under test.
struct Bytes {
    std::string s;
    // Shifting by 0, 8, 16 and 24 bits puts the lowest byte first whatever the host's byte order:
    // 0x01020304 becomes 04 03 02 01.
    Bytes& U32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return *this;
    }
    // Pads the text with NUL bytes up to the field width, or cuts it there, so whatever follows
    // stays at a fixed offset.
    Bytes& Text(const std::string& t, std::size_t field)
    {
        std::string f = t;
        f.resize(field, '\0');
        s += f;
        return *this;
    }
    // One number record of 48 bytes: 4 for the line, 32 for the name and 4 each for value, minimum
    // and maximum. A negative int would be stored in two's complement through the unsigned
    // parameter.
    Bytes& Number(std::uint32_t line, const std::string& name, int value, int lo, int hi)
    {
        return U32(line).Text(name, 32).U32(value).U32(lo).U32(hi);
    }
    // One string record of 292 bytes: 4 + 32 + 256. It carries no limits, unlike a number record.
    Bytes& String(std::uint32_t line, const std::string& name, const std::string& text)
    {
        return U32(line).Text(name, 32).Text(text, 256);
    }
};

// Builds the expected defaults as 78 words, 312 bytes, without touching the structure, so a field
// that moves or changes size makes the comparison fail. Words not set below are expected to be
// zero.
std::string DefaultBlockBytes()
{
    std::uint32_t w[78] = {};
    w[0] = 1;
    w[1] = 119 | 119 << 8 | 119 << 16 | 153u << 24;
    w[2] = 255 | 255 << 8 | 255 << 16 | 0u << 24;  // text white, read colour red 0
    w[3] = 255 | 0 << 8;                           // read colour green 255, blue 0
    w[9] = 1;
    w[12] = 1;
    w[16] = 1;
    w[22] = 5;
    w[23] = 5;
    w[24] = 9;
    w[25] = 4;
    w[26] = 9;
    w[27] = 5;
    w[30] = 1;
    w[31] = 1;
    w[32] = 1;
    w[36] = 1;
    w[37] = 1;
    for (int i = 38; i <= 55; ++i) w[i] = 5;
    w[74] = 5;
    w[75] = 1;
    w[76] = 1;
    w[77] = 85;
    Bytes b;
    for (std::uint32_t v : w) b.U32(v);
    return b.s;
}

// Takes the raw bytes, padding included, which is what the option file stores.
std::string BlockBytes(const CGameOptions& o) { return std::string(reinterpret_cast<const char*>(&o), sizeof o); }

TEST(Options, DefaultsByteForByte)
{
    CGameOptions o;
    // Filling the block with 0xCD first exposes any byte that SetDefaultOptions leaves unset, even
    // one whose default is zero.
    std::memset(&o, 0xCD, sizeof o);
    SetDefaultOptions(&o);
    EXPECT_EQ(BlockBytes(o), DefaultBlockBytes());
    EXPECT_EQ(o.GetWord(24), 9);
    EXPECT_EQ(o.GetWord(77), 85);
    // Index 77 is the last word of the block, so 78 lies just past it and has to read as 0.
    EXPECT_EQ(o.GetWord(78), 0);
    o.SetWord(11, 2);
    EXPECT_EQ(o.windowSizeMode, 2);
}

class OptionFile : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        // sizeof counts the literal's closing NUL, so 1 is taken off to parse the text alone.
        table.Parse(kCsv, sizeof kCsv - 1);
        SetDefaultOptions(&defaults);
        block = defaults;
        // A non-zero fill makes it visible whether reading clears the seen bits.
        std::memset(bits, 0xEE, sizeof bits);
    }

    // The file of a player who kept G_Score 42 and G_Name "保存", with the
    // block changed in two places and CGs 0, 9 and 2007 seen.
    std::string Golden() const
    {
        // Starts from the defaults so that the two changed fields are the only differences in the
        // stored block.
        CGameOptions o = defaults;
        o.masterVolume = 3;
        o.windowColour[0] = 1;
        Bytes b;
        // The header holds two counts, numbers then strings, and the records follow in that same
        // order. A reader needs both counts to find where the block starts.
        b.U32(2).U32(1);
        b.Number(0, "G_Score", 42, 0, 100);
        b.Number(1, "Local", 7, 0, 100);
        b.String(2, "G_Name", "保存");
        b.s += BlockBytes(o);
        std::string seen(kCgSeenBytes, '\0');
        seen[0] = 0x01;
        seen[1] = 0x02;
        // CG n is bit n % 8 of byte n / 8: 2007 is bit 7 of byte 250, the last byte of the 251.
        seen[250] = static_cast<char>(0x80);
        b.s += seen;
        return b.s;
    }

    std::filesystem::path OptionPath() const { return dir / "sys" / "option.dat"; }

    static constexpr char kCsv[] = "type,name,value,min,max\r\n"
                                   "INT,G_Score,0,0,100\r\n"
                                   "INT,Local,7,0,100\r\n"
                                   "STR,G_Name,\r\n";
    CVariableTable table;
    CGameOptions defaults;
    CGameOptions block;
    BYTE bits[kCgSeenBytes];
};

TEST_F(OptionFile, GoldenFileReadsAndWritesBackIdentically)
{
    const std::string golden = Golden();
    // 8 for the header, 2 x 48 for the numbers, 292 for the string, 312 for the block and 251 for
    // the seen bits make 959.
    ASSERT_EQ(golden.size(), 959u);
    WriteHostFile(OptionPath(), golden);
    table.SetNumber("Local", 1, 0);  // not global: the file's 7 is not taken
    ASSERT_EQ(ReadOptionFile("option.dat", &table, &block, bits), 1u);
    EXPECT_EQ(table.GetNumber("G_Score"), 42);
    EXPECT_EQ(table.GetNumber("Local"), 1);
    char name[64];
    table.GetText("G_Name", name, sizeof name);
    EXPECT_STREQ(name, "保存");
    EXPECT_EQ(block.masterVolume, 3);
    EXPECT_EQ(bits[0], 0x01);
    EXPECT_EQ(bits[1], 0x02);
    EXPECT_EQ(bits[2], 0x00) << "cleared before reading";
    EXPECT_EQ(bits[250], 0x80);

    // The golden file holds 7 for Local. Writing stores non-global variables too, so the value
    // must be put back before the bytes are compared.
    table.SetNumber("Local", 7, 0);
    std::filesystem::remove(OptionPath());
    // A folder can be removed this way only when it is empty, so the file has to go first.
    std::filesystem::remove(dir / "sys");
    ASSERT_EQ(WriteOptionFile("option.dat", table, block, bits), 1u) << "creates the folder";
    EXPECT_EQ(ReadHostFile(OptionPath()), golden);
}

TEST_F(OptionFile, OnlyGlobalNamesAreRestored)
{
    struct Case {
        const char* name;
        bool restored;
    };
    const Case cases[] = {{"G_flag", true}, {"g_flag2", true}, {"flag", false}, {"xG_flag", false}};
    CVariableTable t;
    const std::string csv = "h\r\nINT,G_flag,0,0,99\r\nINT,g_flag2,0,0,99\r\nINT,flag,0,0,99\r\nINT,xG_flag,0,0,99\r\n"
                            "INT,G_clamped,0,0,5\r\n";
    t.Parse(csv.data(), static_cast<DWORD>(csv.size()));
    Bytes b;
    // Six number records, the four cases and the two added below, and no strings. The count must
    // match or the block would be looked for at the wrong offset.
    b.U32(6).U32(0);
    for (const Case& c : cases) b.Number(0, c.name, 11, 0, 99);
    b.Number(0, "G_unknown", 11, 0, 99);
    // Found as G_clamped despite the case. The file's own maximum of 99 would let 11 through, but
    // the table's maximum of 5 decides.
    b.Number(0, "G_CLAMPED", 11, 0, 99);
    b.s += BlockBytes(defaults) + std::string(kCgSeenBytes, '\0');
    WriteHostFile(OptionPath(), b.s);
    ASSERT_EQ(ReadOptionFile("option.dat", &t, &block, bits), 1u);
    for (const Case& c : cases) EXPECT_EQ(t.GetNumber(c.name), c.restored ? 11 : 0) << c.name;
    EXPECT_EQ(t.GetNumber("G_clamped"), 5) << "clamped to the table's limits";
}

TEST_F(OptionFile, FewerRecordsThanTheTableStillFindTheBlock)
{
    CGameOptions stored = defaults;
    stored.revealRate = 8;
    Bytes b;
    // The table has two numbers and a string, the file one number. The block must be found from
    // the file's counts, at 8 + 48 = 56.
    b.U32(1).U32(0).Number(0, "G_Score", 9, 0, 100);
    b.s += BlockBytes(stored) + std::string(kCgSeenBytes, '\x05');
    WriteHostFile(OptionPath(), b.s);
    ASSERT_EQ(ReadOptionFile("option.dat", &table, &block, bits), 1u);
    EXPECT_EQ(table.GetNumber("G_Score"), 9);
    EXPECT_EQ(block.revealRate, 8);
    EXPECT_EQ(bits[250], 0x05);
}

TEST_F(OptionFile, ShortOrDamagedFilesChangeNothing)
{
    const std::string golden = Golden();
    std::string huge = golden;
    // Turns the number count into 0xFFFFFFFF, so a record size computed in 32 bits would overflow.
    huge[0] = huge[1] = huge[2] = huge[3] = '\xFF';
    // The 8-byte file promises three records and holds none. The 958-byte file lacks just its last
    // byte, so nothing may be applied before the whole length is known to be there.
    const std::vector<std::string> files = {"", "\x01\x00\x00", golden.substr(0, 8), golden.substr(0, 958), huge};
    for (const std::string& f : files) {
        WriteHostFile(OptionPath(), f);
        CVariableTable t;
        t.Parse(kCsv, sizeof kCsv - 1);
        CGameOptions o = defaults;
        std::memset(bits, 0xEE, sizeof bits);
        EXPECT_EQ(ReadOptionFile("option.dat", &t, &o, bits), 0u) << f.size();
        EXPECT_EQ(BlockBytes(o), BlockBytes(defaults)) << f.size();
        EXPECT_EQ(t.GetNumber("G_Score"), 0) << f.size();
        EXPECT_EQ(bits[0], 0) << "the bits are cleared all the same";
    }
    EXPECT_NE(ErrorLogText().find("[×]システムデータが壊れています [option.dat]\r\n"), std::string::npos);

    std::filesystem::remove(OptionPath());
    CGameOptions o = defaults;
    EXPECT_EQ(ReadOptionFile("option.dat", &table, &o, bits), 0u) << "missing";
}

TEST_F(OptionFile, WritingReplacesTheOldFileWhole)
{
    // Longer than the 959 bytes to be written, so a write over the old file without truncation
    // would leave a tail.
    WriteHostFile(OptionPath(), std::string(5000, 'x'));
    ASSERT_EQ(WriteOptionFile("option.dat", table, block, bits), 1u);
    EXPECT_EQ(std::filesystem::file_size(OptionPath()), 959u);
    EXPECT_FALSE(std::filesystem::exists(OptionPath().string() + ".new"));
    // A folder in the way of the new file: nothing is written, the old stays.
    std::filesystem::create_directories(OptionPath().string() + ".new");
    const std::string before = ReadHostFile(OptionPath());
    EXPECT_EQ(WriteOptionFile("option.dat", table, block, bits), 0u);
    EXPECT_EQ(ReadHostFile(OptionPath()), before);
}

}  // namespace
