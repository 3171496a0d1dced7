// The image base: BMP and PNG reading, BMP writing, alpha planes, line
// clipping, lightening and the blend tables.
#include <unistd.h>
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/AlphaMap.h"
#include "engine/ArcFile.h"
#include "engine/DIB.h"
#include "engine/LogFile.h"
#include "platform/cpu.h"
#include "tests/engine/ImageFixtures.h"

namespace {

using fixtures::Bytes;

std::string TempDir(const char* name)
{
    // A folder per process: CTest runs the cases side by side.
    const auto dir = std::filesystem::path(VKT_BINARY_DIR) / ("test-images-" + std::to_string(getpid())) / name;
    std::filesystem::create_directories(dir);
    return dir.string();
}

void WriteFile(const std::string& path, const Bytes& data)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

Bytes ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), {});
}

// The bytes of a pixel lie in memory as blue, green, red. They are packed here as 0xRRGGBB, so
// that expected values can be written the way colours usually are.
std::uint32_t PixelOf(const CDIB& d, int x, int y)
{
    const BYTE* p = d.GetPixelAddress(x, y);
    return static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[0];
}

BYTE AlphaOf(const CDIB& d, int x, int y) { return d.GetAlphaMap().GetRow(y)[x]; }

DWORD DecodeBytes(CDIB& d, const Bytes& b, bool bmp)
{
    return d.Decode(b.data(), 0, static_cast<DWORD>(b.size()), bmp ? 1 : 0);
}

// ---- BMP ------------------------------------------------------------------------

TEST(BmpRead, RowOrderPaddingAndOpaquePlane)
{
    for (int w : {1, 3}) {
        // The two sizes are 1x1 and 3x2, and both need padding: a row of 3 bytes is rounded up to
        // 4 and a row of 9 bytes to 12, which is the pitch expected below.
        const int h = w == 1 ? 1 : 2;
        std::vector<std::uint32_t> px;
        // Each pixel is a different multiple of 0x010203, from 0x010203 up to 0x060C12 for the
        // sixth. No two pixels agree in any channel, so swapped rows, columns or channels show up
        // in the comparison.
        for (int i = 0; i < w * h; ++i) px.push_back(0x010203u * static_cast<std::uint32_t>(i + 1));
        CDIB d;
        ASSERT_EQ(DecodeBytes(d, fixtures::MakeBmp(w, h, 24, px), true), 0u);
        EXPECT_EQ(d.GetWidth(), w);
        EXPECT_EQ(d.GetHeight(), h);
        EXPECT_EQ(d.GetPitch(), w == 1 ? 4 : 12);
        EXPECT_EQ(d.HasAlpha(), 0u);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                EXPECT_EQ(PixelOf(d, x, y), px[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF) << x << "," << y;
                EXPECT_EQ(AlphaOf(d, x, y), 255);
            }
        // The two spare rows exist and are zero.
        const BYTE* spare = d.GetBits() + static_cast<std::size_t>(d.GetPitch()) * h;
        for (int i = 0; i < d.GetPitch() * 2; ++i) ASSERT_EQ(spare[i], 0) << i;
    }
}

TEST(BmpRead, AppendedPlaneAndThirtyTwoBit)
{
    // The top byte of an entry is its alpha and the rest its colour, with the top-left pixel
    // first. The same four values go in once as a 24-bit picture with a separate plane and once as
    // 32-bit pixels, and both must come out alike.
    const std::vector<std::uint32_t> px = {0x11A0B0C0, 0x22A1B1C1, 0x33A2B2C2, 0x44A3B3C3};
    CDIB planar;
    const Bytes bmp = fixtures::MakeBmp(2, 2, 24, px, true);
    ASSERT_EQ(DecodeBytes(planar, bmp, true), 0u);
    EXPECT_EQ(planar.HasAlpha(), 1u);
    // The top-left alpha is the first byte of the plane's last row.
    EXPECT_EQ(AlphaOf(planar, 0, 0), bmp[54 + 16 + 2]);
    EXPECT_EQ(AlphaOf(planar, 0, 0), 0x11);
    EXPECT_EQ(AlphaOf(planar, 1, 1), 0x44);
    EXPECT_EQ(PixelOf(planar, 1, 0), 0xA1B1C1u);

    CDIB wide;
    ASSERT_EQ(DecodeBytes(wide, fixtures::MakeBmp(2, 2, 32, px), true), 0u);
    EXPECT_EQ(wide.HasAlpha(), 1u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(PixelOf(wide, i % 2, i / 2), px[i] & 0xFFFFFF);
        EXPECT_EQ(AlphaOf(wide, i % 2, i / 2), px[i] >> 24);
    }
}

TEST(BmpRead, RefusedAndDamagedFiles)
{
    const std::vector<std::uint32_t> px(6, 0x00808080);
    const Bytes good = fixtures::MakeBmp(3, 2, 24, px);
    const Bytes planar = fixtures::MakeBmp(3, 2, 24, px, true);
    // The bytes are taken by value, so the good picture stays intact for the next case. The width
    // is that of the header field in bytes. The offsets used below are 6 for a reserved field that
    // flags the plane, 10 for the start of the pixels, 18 for the width and 22 for the height.
    auto with = [](Bytes b, std::size_t at, std::uint32_t v, int width) {
        if (width == 2) fixtures::Put16(b, at, v);
        else fixtures::Put32(b, at, v);
        return b;
    };
    // A depth the reader does not handle gives 3, damage gives 1. Some numbers are picked to wrap
    // in 32 bits: the offset 0xFFFFFFF0 plus 24 bytes of rows becomes 8, and 0x40000000 rows of 12
    // bytes become 0. A bounds check done in 32-bit arithmetic would let these files through.
    struct Case {
        const char* what;
        Bytes data;
        DWORD code;
    } cases[] = {
        {"16-bit", fixtures::MakeBmp(3, 2, 16, px), 3},
        {"8-bit", fixtures::MakeBmp(3, 2, 8, px), 3},
        {"shorter than its headers", Bytes(good.begin(), good.begin() + 40), 1},
        {"rows cut short", Bytes(good.begin(), good.end() - 1), 1},
        {"plane cut short", Bytes(planar.begin(), planar.end() - 1), 1},
        {"plane flag without a plane", with(good, 6, 1, 2), 1},
        {"pixel offset past the end", with(good, 10, 0xFFFFFFF0u, 4), 1},
        {"huge width", with(good, 18, 0x7FFFFFFF, 4), 1},
        {"huge height", with(good, 22, 0x40000000, 4), 1},
        {"top-down rows", with(good, 22, static_cast<std::uint32_t>(-2), 4), 1},
        {"zero width", with(good, 18, 0, 4), 1},
        {"empty", Bytes{}, 1},
    };
    for (const Case& c : cases) {
        CDIB d;
        // The data pointer of an empty vector may be null, so the empty case hands over a real
        // pointer with a length of 0. That way the length alone is what gets refused.
        const DWORD r = c.data.empty() ? d.Decode(reinterpret_cast<const BYTE*>(""), 0, 0, 1) : DecodeBytes(d, c.data, true);
        EXPECT_EQ(r, c.code) << c.what;
        // A refused file must leave the object without an image, not half set up.
        EXPECT_EQ(d.IsCreated(), 0u) << c.what;
    }
}

TEST(BmpRead, SecondDecodeKeepsTheFirstImage)
{
    CDIB d;
    ASSERT_EQ(DecodeBytes(d, fixtures::MakeBmp(1, 1, 24, {0x123456}), true), 0u);
    // An object that already holds an image answers 4. The second picture differs in both size and
    // colour, so the checks below would notice if any of it had replaced the first.
    EXPECT_EQ(DecodeBytes(d, fixtures::MakeBmp(2, 2, 24, std::vector<std::uint32_t>(4, 0)), true), 4u);
    EXPECT_EQ(d.GetWidth(), 1);
    EXPECT_EQ(PixelOf(d, 0, 0), 0x123456u);
}

// ---- PNG ------------------------------------------------------------------------

TEST(PngRead, EveryColourType)
{
    using fixtures::PngSpec;
    struct Case {
        const char* what;
        PngSpec spec;
        std::uint32_t pixel;  // expected (0, 0)
        int alpha;            // expected alpha of (0, 0)
    };
    // Builds a picture from one row of raw PNG samples. They are given in file order, so red comes
    // first and 16-bit samples have their high byte first.
    auto spec = [](int type, int depth, Bytes row) {
        PngSpec s;
        s.colorType = type;
        s.depth = depth;
        s.rows = {row};
        return s;
    };
    PngSpec palette = spec(PNG_COLOR_TYPE_PALETTE, 8, {1});
    palette.palette = {{0, 0, 0}, {0x12, 0x34, 0x56}};
    // The pixel uses palette entry 1, whose tRNS alpha is 7. The expected alpha is still 255,
    // which would fail if the reader applied the chunk.
    PngSpec paletteTrns = palette;
    paletteTrns.trnsAlpha = {255, 7};
    // The tRNS colour is exactly the colour of the pixel, so a reader that honoured it would make
    // the pixel transparent.
    PngSpec rgbTrns = spec(PNG_COLOR_TYPE_RGB, 8, {1, 2, 3});
    rgbTrns.trnsColour = true;
    rgbTrns.trnsValue.red = 1;
    rgbTrns.trnsValue.green = 2;
    rgbTrns.trnsValue.blue = 3;
    // Samples of 16 bits keep their high byte: grey 0xABCD becomes 0xAB in the three channels. In
    // the 1-bit case the leftmost pixel is the top bit of the byte, so 0x80 is white.
    const Case cases[] = {
        {"grey 8", spec(PNG_COLOR_TYPE_GRAY, 8, {0x40}), 0x404040, 255},
        {"grey 1", spec(PNG_COLOR_TYPE_GRAY, 1, {0x80}), 0xFFFFFF, 255},
        {"grey 16", spec(PNG_COLOR_TYPE_GRAY, 16, {0xAB, 0xCD}), 0xABABAB, 255},
        {"palette", palette, 0x123456, 255},
        // Transparency from tRNS alone is read as opaque.
        {"palette with tRNS", paletteTrns, 0x123456, 255},
        {"RGB with tRNS", rgbTrns, 0x010203, 255},
        {"RGB 8", spec(PNG_COLOR_TYPE_RGB, 8, {0x11, 0x22, 0x33}), 0x112233, 255},
        {"RGB 16", spec(PNG_COLOR_TYPE_RGB, 16, {0x11, 0, 0x22, 0, 0x33, 0}), 0x112233, 255},
        {"grey and alpha", spec(PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0x50, 0x60}), 0x505050, 0x60},
        {"RGBA", spec(PNG_COLOR_TYPE_RGB_ALPHA, 8, {0x11, 0x22, 0x33, 0x44}), 0x112233, 0x44},
        {"RGBA 16", spec(PNG_COLOR_TYPE_RGB_ALPHA, 16, {0x11, 0, 0x22, 0, 0x33, 0, 0x44, 0}), 0x112233, 0x44},
    };
    for (const Case& c : cases) {
        const Bytes png = fixtures::MakePng(c.spec);
        // An empty result means the fixture could not make the picture. Stopping here keeps that
        // from looking like a decoder error.
        ASSERT_FALSE(png.empty()) << c.what;
        CDIB d;
        ASSERT_EQ(DecodeBytes(d, png, false), 0u) << c.what;
        // A PNG counts as having alpha even when its colour type has none, unlike a 24-bit BMP
        // without a plane, which reports 0.
        EXPECT_EQ(d.HasAlpha(), 1u) << c.what;
        EXPECT_EQ(PixelOf(d, 0, 0), c.pixel) << c.what;
        EXPECT_EQ(AlphaOf(d, 0, 0), c.alpha) << c.what;
    }
}

TEST(PngRead, InterlacedAndLarger)
{
    fixtures::PngSpec s;
    s.width = 5;
    s.height = 3;
    s.interlace = PNG_INTERLACE_ADAM7;
    for (int y = 0; y < 3; ++y) {
        Bytes r;
        // A pixel carries its own position: x in red, y in green and a constant 9 in blue. If the
        // interlace passes were put together wrongly, the value found would tell where the pixel
        // came from.
        for (int x = 0; x < 5; ++x) r.insert(r.end(), {static_cast<BYTE>(x), static_cast<BYTE>(y), 9});
        s.rows.push_back(r);
    }
    CDIB d;
    ASSERT_EQ(DecodeBytes(d, fixtures::MakePng(s), false), 0u);
    EXPECT_EQ(PixelOf(d, 4, 2), 0x040209u);
    EXPECT_EQ(PixelOf(d, 1, 0), 0x010009u);
}

TEST(PngRead, BrokenAndTruncated)
{
    const Bytes good = fixtures::MakeGradientPng(16, 16);
    Bytes badCrc = good;
    badCrc[29] ^= 0xFF;  // inside the IHDR chunk, whose CRC then fails
    // A valid header claiming 16384 x 16384 (big-endian fields, CRC redone).
    Bytes huge = good;
    // The width field starts at byte 16 and the height at byte 20. The bytes 0, 0, 0x40, 0 read as
    // 0x00004000, which is 16384.
    for (int at : {16, 20}) huge[at] = 0, huge[at + 1] = 0, huge[at + 2] = 0x40, huge[at + 3] = 0;
    // A PNG chunk's CRC covers its type and its data but not its length: 4 + 13 = 17 bytes from
    // offset 12, after the 8-byte signature and the 4-byte length. The result goes back at offset
    // 29, highest byte first. Without this the file would be refused for its checksum and the size
    // would not be tested.
    const uLong crc = crc32(0, huge.data() + 12, 17);
    for (int i = 0; i < 4; ++i) huge[29 + i] = static_cast<BYTE>(crc >> (24 - 8 * i));
    // Code 5 means that the first eight bytes are not a complete PNG signature. Once the signature
    // is right, any later failure in these cases gives 1.
    struct Case {
        const char* what;
        Bytes data;
        DWORD code;
    } cases[] = {
        {"seven bytes", Bytes(good.begin(), good.begin() + 7), 5},
        {"not a PNG", fixtures::MakeBmp(1, 1, 24, {0}), 5},
        {"signature only", Bytes(good.begin(), good.begin() + 8), 1},
        {"cut in the header", Bytes(good.begin(), good.begin() + 20), 1},
        {"cut in the image data", Bytes(good.begin(), good.begin() + good.size() / 2), 1},
        {"damaged header", badCrc, 1},
        {"claims 16384 x 16384", huge, 1},
    };
    for (const Case& c : cases) {
        CDIB d;
        EXPECT_EQ(DecodeBytes(d, c.data, false), c.code) << c.what;
        EXPECT_EQ(d.IsCreated(), 0u) << c.what;
    }
}

// ---- files and archives ------------------------------------------------------

TEST(ImageRead, ExtensionPicksTheDecoder)
{
    const std::string dir = TempDir("names");
    const Bytes png = fixtures::MakeGradientPng(2, 2);
    const Bytes bmp = fixtures::MakeBmp(2, 2, 24, std::vector<std::uint32_t>(4, 0x00ABCDEF));
    // The extension is matched without regard to case, and a name without one goes to the BMP
    // reader.
    struct Case {
        const char* name;
        const Bytes* data;
    } cases[] = {{"a.PNG", &png}, {"b.Png", &png}, {"c.png", &png}, {"d.bmp", &bmp}, {"e.BMP", &bmp}, {"noext", &bmp}};
    for (const Case& c : cases) {
        WriteFile(dir + "/" + c.name, *c.data);
        CDIB d;
        EXPECT_EQ(d.Read((dir + "/" + c.name).c_str(), nullptr), 0u) << c.name;
        // The stored name is the last part of the path, with its case as it was given.
        EXPECT_STREQ(d.GetFileName(), c.name);
    }
    // PNG data under a BMP name goes to the BMP reader, which refuses it.
    WriteFile(dir + "/png.bmp", png);
    CDIB d;
    EXPECT_NE(d.Read((dir + "/png.bmp").c_str(), nullptr), 0u);
    // The object used for the refused read is used again here, and a missing file gives 1.
    EXPECT_EQ(d.Read((dir + "/missing.bmp").c_str(), nullptr), 1u);
}

TEST(ImageRead, FromAnArchive)
{
    const std::string dir = TempDir("archive");
    std::vector<SArcSource> files = {{"pic.bmp", fixtures::MakeBmp(1, 1, 24, {0x00102030})},
                                     {"deep.bmp", fixtures::MakeBmp(1, 1, 16, {0})},
                                     {"pic.png", fixtures::MakeGradientPng(3, 3)}};
    std::string error;
    ASSERT_TRUE(WriteArchive(dir + "/img.arc", files, true, "", &error)) << error;
    CArcFile arc;
    // The archive was written under a path with a forward slash and is opened with a backslash, so
    // opening must accept the Windows separator as well.
    ASSERT_EQ(arc.Open((dir + "\\img.arc").c_str()), 1);
    CDIB a, b, c;
    // The entry is stored as pic.bmp, so the lookup ignores case. The image then keeps the name as
    // the caller spelled it.
    EXPECT_EQ(a.Read("PIC.BMP", &arc), 0u);
    EXPECT_EQ(PixelOf(a, 0, 0), 0x102030u);
    EXPECT_STREQ(a.GetFileName(), "PIC.BMP");
    EXPECT_EQ(b.Read("pic.png", &arc), 0u);
    EXPECT_EQ(PixelOf(b, 2, 1), 0x020103u);
    EXPECT_EQ(c.Read("none.bmp", &arc), 1u);
    // This read must stay the last one before the log is checked, because the check looks at the
    // latest log text alone. A 16-bit picture gives 3 from an archive just as it does from memory.
    EXPECT_EQ(c.Read("deep.bmp", &arc), 3u);
    EXPECT_EQ(GetEngineLog()->GetLastText(), "CDIB::Readで無効なフォーマットのファイル deep.bmp");
}

// ---- writing ------------------------------------------------------------------

TEST(BmpWrite, ThreeByOneIsSixtySixBytes)
{
    const std::string path = TempDir("write") + "/three.bmp";
    CDIB d;
    ASSERT_EQ(d.Create(3, 1, 1, 24), 0u);
    for (int x = 0; x < 3; ++x) {
        BYTE* p = d.GetPixelAddress(x, 0);
        // Blue gets 1 to 3, green 10 to 12 and red 20 to 22, so the nine bytes differ and the row
        // check below fixes both the pixel order and the channel order.
        p[0] = static_cast<BYTE>(1 + x), p[1] = static_cast<BYTE>(10 + x), p[2] = static_cast<BYTE>(20 + x);
    }
    ASSERT_EQ(d.SaveBmp(path), 0u);
    const Bytes f = ReadFile(path);
    // The size is 54 header bytes plus one row of 9 bytes padded to 12, which makes 66. The header
    // checks that follow read the lowest byte of a little-endian field, which is enough for values
    // this small.
    ASSERT_EQ(f.size(), 66u);
    EXPECT_EQ(f[0], 'B');
    EXPECT_EQ(f[2], 66);
    EXPECT_EQ(f[10], 54);
    EXPECT_EQ(f[14], 40);
    EXPECT_EQ(f[18], 3);
    EXPECT_EQ(f[22], 1);
    EXPECT_EQ(f[28], 24);
    EXPECT_EQ(f[34], 12);
    const Bytes row(f.begin() + 54, f.end());
    // The last three bytes are padding and must be written as zeros.
    EXPECT_EQ(row, (Bytes{1, 10, 20, 2, 11, 21, 3, 12, 22, 0, 0, 0}));
    // What it writes, it reads back.
    CDIB back;
    ASSERT_EQ(back.Read(path.c_str(), nullptr), 0u);
    EXPECT_EQ(PixelOf(back, 2, 0), PixelOf(d, 2, 0));

    // Saving does not create missing folders. It fails with 1.
    EXPECT_EQ(d.SaveBmp(TempDir("write") + "/no/such/folder/x.bmp"), 1u);
}

// ---- alpha planes ---------------------------------------------------------------

TEST(AlphaMap, CreationAndBits)
{
    CAlphaMap m;
    const BYTE bytes[] = {1, 2, 3, 4};
    // The first bytes given are the bottom row, so {1, 2} ends up in row 1 and {3, 4} in row 0.
    ASSERT_EQ(m.CreateFromBottomUp(2, 2, bytes), 0u);
    EXPECT_EQ(m.GetRow(0)[0], 3);
    EXPECT_EQ(m.GetRow(0)[1], 4);
    EXPECT_EQ(m.GetRow(1)[0], 1);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(m.GetPlane()) % 8, 0u);
    // A map that already has a plane refuses to be created again and keeps its contents.
    EXPECT_EQ(m.Create(5, 5), 1u);
    EXPECT_EQ(m.GetRow(1)[1], 2);
    // The plane holds 2 x 2 = 4 bytes. A count of 3 is refused with 2 before anything is changed.
    EXPECT_EQ(m.SetBits(bytes, 3), 2u);
    EXPECT_EQ(m.GetRow(1)[1], 2);
    // SetBits takes the top row first, unlike CreateFromBottomUp. The same four bytes now put 4 at
    // the bottom right, where 2 was before.
    EXPECT_EQ(m.SetBits(bytes, 4), 0u);
    EXPECT_EQ(m.GetRow(1)[1], 4);

    CAlphaMap empty;
    EXPECT_EQ(empty.SetBits(bytes, 4), 1u);
    EXPECT_EQ(empty.GetRow(0), nullptr);
}

TEST(AlphaMap, SaturatingAddInEveryBytePosition)
{
    // The sums lie around the limits where byte arithmetic goes wrong. 128 + 128 is 256 and would
    // wrap to 0, 127 + 128 is exactly 255, and 100 + 27 = 127 stays just below the top bit.
    struct Case {
        BYTE d, s, out;
    } cases[] = {{200, 100, 255}, {128, 128, 255}, {100, 27, 127}, {0, 0, 0}, {255, 255, 255}, {127, 128, 255}, {1, 254, 255}};
    for (const Case& c : cases) {
        // A row of 7: one group of four and three single bytes.
        CAlphaMap d, s;
        d.Create(7, 1);
        s.Create(7, 1);
        d.Fill(c.d);
        s.Fill(c.s);
        ASSERT_EQ(d.BitBlt(0, 0, 7, 1, s, 0, 0, 1), 0u);
        for (int x = 0; x < 7; ++x) EXPECT_EQ(d.GetRow(0)[x], c.out) << int(c.d) << "+" << int(c.s) << " at " << x;
    }
}

TEST(AlphaMap, RectangleOperations)
{
    CAlphaMap m, src;
    m.Create(10, 10);
    src.Create(4, 4);
    src.Fill(127);
    src.GetRow(0)[0] = 9;
    // The rectangle runs from -5 up to but not including 5 on both axes, so columns and rows 0 to
    // 4 are filled. The checks look at the last filled pixel and at its neighbours below and to
    // the right.
    EXPECT_EQ(m.FillRect(-5, -5, 10, 10, 7), 0u);
    EXPECT_EQ(m.GetRow(4)[4], 7);
    EXPECT_EQ(m.GetRow(5)[4], 0);
    EXPECT_EQ(m.GetRow(4)[5], 0);
    EXPECT_EQ(m.FillRect(20, 0, 5, 5, 1), 1u);

    // The order of the checks shows here. With the unknown mode 9, a rectangle outside the map
    // gives 4, so clipping comes before the mode is looked at. Inside the map the same mode gives
    // 1.
    EXPECT_EQ(m.BitBlt(100, 100, 4, 4, src, 0, 0, 9), 4u);
    EXPECT_EQ(m.BitBlt(0, 0, 4, 4, src, 0, 0, 9), 1u);
    // Source pixels of 127 are written as the last argument, here 0, and others are copied, so the
    // 9 in the corner arrives unchanged.
    EXPECT_EQ(m.BltReplace127(6, 6, 4, 4, src, 0, 0, 0), 0u);
    EXPECT_EQ(m.GetRow(6)[6], 9);
    EXPECT_EQ(m.GetRow(7)[7], 0);
    // The general form names both values: source pixels of 9 are written as 55. The value 127 has
    // no special meaning here and is copied.
    EXPECT_EQ(m.BltReplaceValue(6, 6, 4, 4, src, 0, 0, 55, 9), 0u);
    EXPECT_EQ(m.GetRow(6)[6], 55);
    EXPECT_EQ(m.GetRow(6)[7], 127);
    CAlphaMap empty;
    // A missing plane is told apart by side: 2 for the destination, 3 for the source.
    EXPECT_EQ(empty.BitBlt(0, 0, 1, 1, src, 0, 0, 0), 2u);
    EXPECT_EQ(m.BitBlt(0, 0, 1, 1, empty, 0, 0, 0), 3u);
}

TEST(AlphaMap, SavedAsGreyPicture)
{
    // Width 3: the 8-bit rows handed to GDI need padding.
    CAlphaMap m;
    m.Create(3, 2);
    const BYTE v[] = {0, 100, 200, 50, 150, 250};
    m.SetBits(v, 6);
    const std::string path = TempDir("plane") + "/plane.bmp";
    m.SaveBmp(path);
    CDIB back;
    ASSERT_EQ(back.Read(path.c_str(), nullptr), 0u);
    // Multiplying by 0x010101 repeats the byte in the three channels, so 100 is expected as
    // 0x646464. The plane's top row must also be the top row of the picture.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(PixelOf(back, i % 3, i / 3), 0x010101u * v[i]) << i;
}

// ---- lines, lightening, tables -------------------------------------------------

TEST(ClipLine, OutcodesAndMovedEnds)
{
    // The result is 0 when the line is already inside, 1 when an end was moved and -1 when nothing
    // is left. The bounds 0 and 9 belong to the area, so a cut end may lie exactly on 9.
    struct Case {
        LONG x0, y0, x1, y1;
        int result;
        LONG ex0, ey0, ex1, ey1;
    } cases[] = {
        {2, 2, 5, 5, 0, 2, 2, 5, 5},
        {-5, 1, -1, 8, -1, -5, 1, -1, 8},      // wholly left
        {-10, 5, 20, 5, 1, 0, 5, 9, 5},        // across, outside to outside
        {5, -10, 5, 20, 1, 5, 0, 5, 9},
        {-5, -5, 14, 14, 1, 0, 0, 9, 9},       // the diagonal
        {3, 3, 30, 3, 1, 3, 3, 9, 3},          // one end inside
        {-3, 12, 12, -3, 1, 0, 9, 9, 0},
        {-20, 0, 0, -20, -1, -20, 0, 0, -20},  // misses the corner
    };
    for (const Case& c : cases) {
        LONG x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
        EXPECT_EQ(CDIB::ClipLine(x0, y0, x1, y1, 0, 0, 9, 9), c.result) << c.x0 << "," << c.y0;
        // After a miss the end points are not compared. In the last case one end is left of the
        // area and the other above it, so they share no outer side, and the miss cannot be told
        // from the sides alone.
        if (c.result >= 0) {
            EXPECT_EQ((std::vector<LONG>{x0, y0, x1, y1}), (std::vector<LONG>{c.ex0, c.ey0, c.ex1, c.ey1}));
        }
    }
}

TEST(BlendTables, ValuesAndLightening)
{
    // The tables must be filled before the loops below read them.
    BuildBlendTables();
    for (int v = 0; v < 256; ++v)
        for (int a = 0; a < 256; ++a) {
            ASSERT_EQ(BlendMulTable[v * 256 + a], v * a / 255);
            // The inverse entry is what the product leaves of v, not a separately rounded product,
            // so the two add up to v without loss. For v = 100 and a = 128 the product is 12800 /
            // 255 = 50 and the inverse is also 50.
            ASSERT_EQ(BlendMulTable[v * 256 + a] + BlendInvMulTable[v * 256 + a], v);
            ASSERT_EQ(BilinearMulTable[a * 256 + v], BlendMulTable[v * 256 + a]);
        }
    CDIB d;
    d.Create(2, 1, 1, 24);
    CAlphaMap mask;
    mask.Create(2, 1);
    // A mask of 255 protects the pixel completely, while 254 does not protect it at all. The two
    // neighbouring values fix the test as one for exactly 255.
    mask.GetRow(0)[0] = 255;
    mask.GetRow(0)[1] = 254;
    for (int x = 0; x < 2; ++x) std::memset(d.GetPixelAddress(x, 0), 100, 3);
    d.LightenPixelMasked(0, 0, 128, mask);
    d.LightenPixelMasked(1, 0, 128, mask);
    EXPECT_EQ(d.GetPixelAddress(0, 0)[0], 100);
    // With 100 and a strength of 128 this is 100 - 50 + 128 = 178, where the division drops the
    // fraction.
    EXPECT_EQ(d.GetPixelAddress(1, 0)[1], 100 - 100 * 128 / 255 + 128);
}

TEST(MmxFlag, FollowsTheProcessorAnswer)
{
    for (int answer : {0, 1}) {
        platform::SetMmxOverride(answer);
        CDIB d;
        // The flag is read after an image object has been made under the new override. Keep that
        // order when changing the loop.
        EXPECT_EQ(IsMMXEnabled(), static_cast<DWORD>(answer));
    }
    // Left at 1, the override would carry over to whatever runs next in the same process.
    platform::SetMmxOverride(-1);
}

}  // namespace
