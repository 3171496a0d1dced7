// Surfaces and the DirectDraw manager on the headless DirectDraw stand-in:
// formats, clipping, the dirty rectangle, loading, the registry, loss and
// restore.
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/ArcFile.h"
#include "engine/DirectDrawManager.h"
#include "engine/DirectDrawSurface.h"
#include "engine/LogFile.h"
#include "platform/gdi.h"
#include "platform/headless/Headless.h"
#include "platform/window.h"
#include "tests/engine/ImageFixtures.h"

namespace {

using fixtures::Bytes;

std::string WriteTemp(const char* name, const Bytes& data)
{
    // A folder per process: CTest runs the cases side by side.
    const auto dir = std::filesystem::path(VKT_BINARY_DIR) / ("test-surfaces-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the caller gets the path and opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data.data()),
                                                 static_cast<std::streamsize>(data.size()));
    return path;
}

// Finds the pixel through the pitch and the bytes per pixel, then converts it to 0xRRGGBB, so one
// expected value can serve for the four formats.
std::uint32_t Xrgb(CDirectDrawSurface& s, int x, int y)
{
    const BYTE* p = s.Lock() + static_cast<std::ptrdiff_t>(y) * s.GetPitch() +
                    static_cast<std::ptrdiff_t>(x) * SurfaceBytesPerPixel(s.GetPixelFormat());
    return platform::ReadXrgb(s.GetPixelFormat(), p);
}

// What the surface format keeps of an 8-bit colour, read back as 8 bits.
std::uint32_t Kept(int format, std::uint32_t xrgb)
{
    // The 16-bit formats drop the low bits of a colour: 0x56 keeps just its top five bits as blue.
    // Sending the expected colour through the same round trip lets tests compare exactly instead
    // of with a tolerance.
    BYTE p[4];
    platform::WriteXrgb(format, xrgb, p);
    return platform::ReadXrgb(format, p);
}

DDPIXELFORMAT Format(DWORD bits, DWORD r, DWORD g, DWORD b)
{
    // The fields not set below must be zero, and DirectDraw structures carry their own size.
    DDPIXELFORMAT f{};
    f.dwSize = sizeof f;
    f.dwRGBBitCount = bits;
    f.dwRBitMask = r;
    f.dwGBitMask = g;
    f.dwBBitMask = b;
    return f;
}

TEST(PixelFormatCode, FromTheDisplayLayout)
{
    CDirectDrawManager m;
    // Depth and masks must both fit. The 565 masks at 24 bits, red and blue swapped at 32 bits,
    // and four bits per channel at 16 bits all give 0, the code for a layout that is not
    // supported.
    struct Case {
        DDPIXELFORMAT f;
        SurfacePixelFormat code;
    } cases[] = {
        {Format(32, 0xFF0000, 0xFF00, 0xFF), 8888}, {Format(24, 0xFF0000, 0xFF00, 0xFF), 888},
        {Format(16, 0xF800, 0x07E0, 0x1F), 565},    {Format(16, 0x7C00, 0x03E0, 0x1F), 555},
        {Format(8, 0, 0, 0), 0},                    {Format(32, 0xFF, 0xFF00, 0xFF0000), 0},
        {Format(16, 0x0F00, 0xF0, 0x0F), 0},        {Format(24, 0xF800, 0x07E0, 0x1F), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(m.PixelFormatCode(c.f), c.code) << c.f.dwRGBBitCount;
    // A last argument of 1 starts the manager without DirectDraw. The layout that gave 8888 above
    // must then give 0.
    m.Init(nullptr, 0, 1);
    EXPECT_EQ(m.PixelFormatCode(cases[0].f), 0);
}

// Every blit rectangle against the pixels that would really land: a pixel
// (i, j) of the rectangle is drawn when both its destination and its source
// lie inside their images.
TEST(ClipRecords, MatchThePerPixelReference)
{
    // The two images differ in size on both axes, so mixing up source and destination limits, or
    // width and height, changes the result. The blit sizes include a negative one, zero, and some
    // larger than both images.
    const LONG dw = 5, dh = 4, sw = 4, sh = 3;
    const LONG sizes[] = {-1, 0, 1, 2, 3, 5, 7};
    long checked = 0;
    for (LONG dx = -5; dx <= 5; ++dx)
        for (LONG dy = -5; dy <= 5; ++dy)
            for (LONG sx = -4; sx <= 4; ++sx)
                for (LONG sy = -4; sy <= 4; ++sy)
                    for (LONG w : sizes)
                        for (LONG h : sizes) {
                            // Works out one axis by trying each offset. With d = -2, s = 1, n = 5
                            // and limits 5 and 4, offset 2 is the first to reach the destination,
                            // and offset 3 would already read source column 4. So first is 2 and
                            // count is 1. With nothing visible, or n not above zero, first stays
                            // -1.
                            auto axis = [](LONG d, LONG s, LONG n, LONG dmax, LONG smax, LONG* first) {
                                LONG count = 0;
                                *first = -1;
                                for (LONG i = 0; i < n; ++i)
                                    if (d + i >= 0 && d + i < dmax && s + i >= 0 && s + i < smax) {
                                        if (*first < 0) *first = i;
                                        ++count;
                                    }
                                return count;
                            };
                            LONG fi, fj;
                            // The axes can be counted separately because a pixel is drawn exactly
                            // when its column and its row are both visible.
                            const LONG cw = axis(dx, sx, w, dw, sw, &fi), ch = axis(dy, sy, h, dh, sh, &fj);
                            BlitClipRecord r = MakeBlitClip(dx, dy, w, h, dw, dh, sx, sy, sw, sh);
                            const DWORD got = ClipBlitRecord(r);
                            ASSERT_EQ(got, cw > 0 && ch > 0 ? 1u : 0u) << dx << " " << dy << " " << sx << " " << sy << " " << w << " " << h;
                            // The output fields are compared just for blits that draw something. A
                            // rejected record promises nothing about them.
                            if (!got) continue;
                            // Both corners must move by the same offset. If clipping shifted the
                            // destination alone, the right area would be drawn with the wrong part
                            // of the source.
                            ASSERT_EQ((std::vector<LONG>{r.outDstX, r.outDstY, r.outSrcX, r.outSrcY, r.outWidth, r.outHeight}),
                                      (std::vector<LONG>{dx + fi, dy + fj, sx + fi, sy + fj, cw, ch}))
                                << dx << " " << dy << " " << sx << " " << sy << " " << w << " " << h;
                            ++checked;
                        }
    // Guards the test itself: if the loops stopped reaching the comparison above, the test would
    // otherwise still pass.
    EXPECT_GT(checked, 10000);
    // Extreme values stay in range.
    BlitClipRecord r = MakeBlitClip(-2147483647, 0, 2147483647, 1, 10, 10, 2147483647, 0, 10, 10);
    // The right edge in the destination is -2147483647 + 2147483647 = 0, so nothing is visible.
    // The same sum on the source side does not fit into 32 bits and must not wrap into the valid
    // range.
    EXPECT_EQ(ClipBlitRecord(r), 0u);
}

TEST(DirtyRect, GrowsFromEmpty)
{
    // The first rectangle replaces the empty one. Joining it with {0, 0, 0, 0} would give {0, 0,
    // 7, 8} instead of {5, 6, 7, 8}. Later ones take the smaller left and top and the larger right
    // and bottom, and are not cut at zero.
    struct Case {
        std::vector<RECT> added;
        RECT expected;
    } cases[] = {
        {{{0, 0, 0, 0}}, {0, 0, 0, 0}},
        {{{5, 6, 7, 8}}, {5, 6, 7, 8}},
        {{{5, 6, 7, 8}, {1, 9, 3, 10}}, {1, 6, 7, 10}},
        {{{10, 10, 20, 20}, {12, 12, 15, 15}}, {10, 10, 20, 20}},
        {{{-4, -3, 2, 2}, {0, 0, 1, 1}}, {-4, -3, 2, 2}},
    };
    for (const Case& c : cases) {
        // The surface is never created: the dirty rectangle can be kept without pixels behind it.
        CDirectDrawSurface s;
        for (const RECT& r : c.added) s.AddDirtyRect(r.left, r.top, r.right, r.bottom);
        const RECT d = s.GetDirtyRect();
        EXPECT_EQ((std::vector<LONG>{d.left, d.top, d.right, d.bottom}),
                  (std::vector<LONG>{c.expected.left, c.expected.top, c.expected.right, c.expected.bottom}));
        EXPECT_EQ(s.IsDirty(), c.expected.right != 0 || c.expected.left != 0 ? 1u : 0u);
    }
}

class Surfaces : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        // The reset comes first so that it cannot undo the settings that follow, and the display
        // format is set before the manager starts. Aligning the pitch to 64 makes rows longer than
        // their pixels, which exposes code that steps by width times pixel size.
        platform::headless::Reset();
        platform::headless::SetDisplayPixelFormat(GetParam());
        platform::headless::SetSurfacePitchAlign(64);
        BuildBlendTables();
        ASSERT_EQ(GetDirectDrawManager()->Init(nullptr, 0, 0), 0);
        GetDirectDrawManager()->SetPixelFormat(GetParam());
    }
    // The registry outlives the test, so it is emptied here rather than left with entries for the
    // next one.
    void TearDown() override { ClearSurfaceList(); }
    int F() const { return GetParam(); }
};

TEST_P(Surfaces, CreationPitchAndSpareRows)
{
    CDirectDrawSurface s;
    ASSERT_EQ(s.Create(5, 3, CDirectDrawSurface::kSystemMemory), 0u);
    EXPECT_EQ(s.GetWidth(), 5);
    EXPECT_EQ(s.GetHeight(), 3);
    // Five pixels take at most 20 bytes, and the alignment set up by the fixture turns that into
    // 64 in the four formats.
    EXPECT_EQ(s.GetPitch(), 64);
    EXPECT_EQ(s.GetPixelFormat(), F());
    DDSURFACEDESC desc{};
    s.GetDDSurface()->GetSurfaceDesc(&desc);
    // The underlying surface has two rows more than asked for, 3 + 2 = 5, while GetHeight keeps
    // reporting 3.
    EXPECT_EQ(desc.dwHeight, 5u);
    EXPECT_TRUE(IsSurfaceRegistered(&s));
    EXPECT_EQ(s.GetAlphaMap().GetRow(2)[4], 0);
    // The fill reaches far past all four edges. It must stop at the visible height and leave the
    // spare rows black, which are the 2 x 64 = 128 bytes read below.
    EXPECT_EQ(s.FillRect(-10, -10, 100, 100, 255, 255, 255), 0u);
    const BYTE* spare = s.Lock() + 3 * 64;
    for (int i = 0; i < 128; ++i) ASSERT_EQ(spare[i], 0) << i;
    // Creating over an existing surface is refused with 1. It has to be released first, which also
    // takes it out of the registry.
    EXPECT_EQ(s.CreateSurface(GetDirectDrawManager()->GetDirectDraw(), 2, 2, 2048, F()), 1u);
    s.Release();
    EXPECT_FALSE(IsSurfaceRegistered(&s));
    EXPECT_EQ(s.GetDDSurface(), nullptr);
}

TEST_P(Surfaces, FillWritesTheColourAndMarksTheClippedPart)
{
    CDirectDrawSurface s;
    ASSERT_EQ(s.Create(8, 8, 2048), 0u);
    // A fill that lies wholly outside gives 2 and must not mark anything dirty. It runs first,
    // while the dirty rectangle is still empty.
    EXPECT_EQ(s.FillRect(20, 20, 4, 4, 1, 2, 3), 2u);
    EXPECT_EQ(s.IsDirty(), 0u);
    // Columns 6 to 9 and rows -2 to 1 are cut to columns 6 and 7 and rows 0 and 1. The right and
    // bottom of the dirty rectangle are exclusive, hence 8 and 2.
    EXPECT_EQ(s.FillRect(6, -2, 4, 4, 0x12, 0x34, 0x56), 0u);
    const RECT d = s.GetDirtyRect();
    EXPECT_EQ((std::vector<LONG>{d.left, d.top, d.right, d.bottom}), (std::vector<LONG>{6, 0, 8, 2}));
    EXPECT_EQ(Xrgb(s, 7, 1), Kept(F(), 0x123456));
    EXPECT_EQ(Xrgb(s, 5, 1), 0u);
    // Looks at the raw bytes, because Kept and Xrgb share the same conversion and would agree even
    // if it were wrong. For 0x123456 the low byte first gives 0x11AA in 565 and 0x08CA in 555. At
    // 32 bits the unused fourth byte must be 0.
    const BYTE* p = s.Lock() + s.GetPitch() + 7 * SurfaceBytesPerPixel(F());
    if (F() == 565) {
        EXPECT_EQ(p[0] | p[1] << 8, (0x12 & 0xF8) << 8 | (0x34 & 0xFC) << 3 | 0x56 >> 3);
    } else if (F() == 555) {
        EXPECT_EQ(p[0] | p[1] << 8, (0x12 & 0xF8) << 7 | (0x34 & 0xF8) << 2 | 0x56 >> 3);
    } else if (F() == 8888) {
        EXPECT_EQ(p[3], 0);
    }
}

TEST_P(Surfaces, LoadedImagesConvertAndKeepTheirAlpha)
{
    // The top bytes are alpha values. The plain file has no place for them, so its pixels must
    // load as opaque, while the planar file carries them in its plane.
    const std::vector<std::uint32_t> px = {0x80FF8040, 0x10123456, 0xFF00FF00, 0x00FFFFFF};
    const std::string plain = WriteTemp("plain.bmp", fixtures::MakeBmp(2, 2, 24, px));
    const std::string planar = WriteTemp("planar.bmp", fixtures::MakeBmp(2, 2, 24, px, true));
    CDirectDrawSurface a, b;
    ASSERT_EQ(a.LoadFile(plain, nullptr), 0u);
    ASSERT_EQ(b.LoadFile(planar, nullptr), 0u);
    EXPECT_EQ(a.GetFileName(), plain);
    // Loading does not count as drawing, so the dirty rectangle stays empty.
    EXPECT_EQ(a.IsDirty(), 0u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(Xrgb(a, i % 2, i / 2), Kept(F(), px[i] & 0xFFFFFF)) << i;
        EXPECT_EQ(a.GetAlphaMap().GetRow(i / 2)[i % 2], 255);
        EXPECT_EQ(b.GetAlphaMap().GetRow(i / 2)[i % 2], px[i] >> 24);
    }
    // A surface that is already in use refuses a second load with 1. The first alpha in the planar
    // file is 0x80, so finding 255 shows that the old plane is still there.
    EXPECT_EQ(a.LoadImageFile(GetDirectDrawManager()->GetDirectDraw(), planar, 2048, F(), nullptr), 1u);
    EXPECT_EQ(a.GetAlphaMap().GetRow(0)[0], 255);
    CDirectDrawSurface c;
    EXPECT_EQ(c.LoadFile(plain + ".missing", nullptr), 1u);
    // A failed load must not leave an entry for a surface that has nothing to restore.
    EXPECT_FALSE(IsSurfaceRegistered(&c));
}

TEST_P(Surfaces, CopiesClipAndLeaveOutTheKey)
{
    CDirectDrawSurface src, dst;
    ASSERT_EQ(src.Create(20, 2, 2048), 0u);
    ASSERT_EQ(dst.Create(20, 2, 2048), 0u);
    // The red value rises by 8 from column to column, which is one step in a five-bit channel. The
    // 20 columns therefore stay different in the 16-bit formats too.
    for (int x = 0; x < 20; ++x) src.FillRect(x, 0, 1, 2, static_cast<BYTE>(x * 8), 0x40, 0x80);
    // A blit at dx = -10 draws source columns 10 to 19 at 0 to 9.
    EXPECT_EQ(dst.BitBlt(-10, 0, 20, 2, src, 0, 0, 0), 0u);
    EXPECT_EQ(Xrgb(dst, 0, 1), Xrgb(src, 10, 1));
    EXPECT_EQ(Xrgb(dst, 9, 0), Xrgb(src, 19, 0));
    EXPECT_EQ(Xrgb(dst, 10, 0), 0u);
    const RECT d = dst.GetDirtyRect();
    EXPECT_EQ((std::vector<LONG>{d.left, d.right}), (std::vector<LONG>{0, 10}));

    // Mode 1 leaves out pure green; a green one step off is copied.
    src.FillRect(0, 0, 1, 1, 0, 255, 0);
    // A blue of 8 is the smallest that survives five bits, since 8 >> 3 = 1. Anything less would
    // turn into pure green in the 16-bit formats and be left out as well.
    src.FillRect(1, 0, 1, 1, 0, 255, 8);
    dst.FillRect(0, 0, 2, 1, 9, 9, 9);
    if (F() == 8888) src.Lock()[3] = 0x77;  // the fourth byte does not matter
    EXPECT_EQ(dst.BitBlt(0, 0, 2, 1, src, 0, 0, 1), 0u);
    EXPECT_EQ(Xrgb(dst, 0, 0), Kept(F(), 0x090909));
    EXPECT_EQ(Xrgb(dst, 1, 0), Kept(F(), 0x00FF08));
    EXPECT_EQ(dst.BitBlt(30, 0, 2, 1, src, 0, 0, 0), 1u);
    CDirectDrawSurface none;
    // The empty surface gets the same format as the target, so a difference in format cannot be
    // the cause of the refusal with 3.
    none.SetPixelFormat(F());
    EXPECT_EQ(dst.BitBlt(0, 0, 1, 1, none, 0, 0, 0), 3u);
    EXPECT_EQ(none.FillRect(0, 0, 1, 1, 0, 0, 0), 3u);
}

TEST_P(Surfaces, DibCopiesBothWays)
{
    CDirectDrawSurface s;
    ASSERT_EQ(s.Create(3, 2, 2048), 0u);
    CDIB dib, odd;
    dib.Create(3, 2, 1, 24);
    odd.Create(3, 3, 1, 24);
    BYTE* p = dib.GetPixelAddress(2, 1);
    p[0] = 0x33, p[1] = 0x66, p[2] = 0x99;
    // The picture is one row taller than the surface. Sizes must match exactly, and a refused copy
    // leaves the surface clean of dirty marks.
    EXPECT_EQ(s.CopyFromDIB(odd), 1u);
    EXPECT_EQ(s.IsDirty(), 0u);
    EXPECT_EQ(s.CopyFromDIB(dib), 0u);
    EXPECT_EQ(s.IsDirty(), 1u);
    EXPECT_EQ(Xrgb(s, 2, 1), Kept(F(), 0x996633));
    CDIB back;
    back.Create(3, 2, 1, 24);
    EXPECT_EQ(back.CopyFromSurface(s), 0u);
    const BYTE* q = back.GetPixelAddress(2, 1);
    // Going back to 24 bits does not bring back what the surface format dropped, so the expected
    // colour is the reduced one.
    EXPECT_EQ(static_cast<std::uint32_t>(q[2] << 16 | q[1] << 8 | q[0]), Kept(F(), 0x996633));
    EXPECT_EQ(odd.CopyFromSurface(s), 1u);

    // The empty file is written just to obtain a path in the test folder. Saving then replaces it.
    const std::string path = WriteTemp("surface.bmp", {});
    EXPECT_EQ(s.SaveBmp(path), 0u);
    CDIB saved;
    ASSERT_EQ(saved.Read(path.c_str(), nullptr), 0u);
    const BYTE* r = saved.GetPixelAddress(2, 1);
    EXPECT_EQ(static_cast<std::uint32_t>(r[2] << 16 | r[1] << 8 | r[0]), Kept(F(), 0x996633));
}

TEST_P(Surfaces, BilinearStretch)
{
    CDirectDrawSurface src, same, big;
    ASSERT_EQ(src.Create(4, 4, 2048), 0u);
    ASSERT_EQ(same.Create(4, 4, 2048), 0u);
    ASSERT_EQ(big.Create(8, 8, 2048), 0u);
    // Red rises and blue falls by 16 from pixel to pixel while green stays full, so the 16 pixels
    // differ and a shifted sample is noticed.
    for (int i = 0; i < 16; ++i) src.FillRect(i % 4, i / 4, 1, 1, static_cast<BYTE>(i * 16), 0xFF, static_cast<BYTE>(255 - i * 16));
    EXPECT_EQ(same.BilinearStretchBlt(0, 0, 4, 4, src, 4, 4), 0u);
    if (F() == 888 || F() == 8888) {
        for (int i = 0; i < 16; ++i) EXPECT_EQ(Xrgb(same, i % 4, i / 4), Xrgb(src, i % 4, i / 4)) << i;
        // One colour, half a step between columns: 100 becomes 99.
        src.Clear(100, 100, 100);
        big.BilinearStretchBlt(0, 0, 8, 8, src, 4, 4);
        EXPECT_EQ(Xrgb(big, 1, 0), 0x636363u);
        // Column 1 lies between two source columns and loses one step to rounding, 100 to 99. This
        // pixel also lies between two rows and loses another, which makes 98, or 0x62.
        EXPECT_EQ(Xrgb(big, 1, 1), 0x626262u);
    } else {
        src.Clear(255, 255, 255);
        same.BilinearStretchBlt(0, 0, 4, 4, src, 4, 4);
        const BYTE* p = same.Lock();
        // In the 16-bit formats even a stretch to the same size is not an exact copy. White comes
        // out as red 30, green 62 and blue 31 in 565, and as 30, 30 and 29 in 555. These exact
        // values are fixed here, so a change in rounding will show.
        EXPECT_EQ(p[0] | p[1] << 8, F() == 565 ? 0xF7DF : (30 << 10 | 30 << 5 | 29));
    }
    // Zero width, zero height and a place outside the target have separate codes. Column 9 is
    // already past the eight columns of the target.
    EXPECT_EQ(big.BilinearStretchBlt(0, 0, 0, 4, src, 4, 4), 1u);
    EXPECT_EQ(big.BilinearStretchBlt(0, 0, 4, 0, src, 4, 4), 2u);
    EXPECT_EQ(big.BilinearStretchBlt(9, 0, 4, 4, src, 4, 4), 3u);
}

TEST_P(Surfaces, RestoreAnswersAndLogs)
{
    CDirectDrawSurface s;
    ASSERT_EQ(s.Create(2, 2, 2048), 0u);
    EXPECT_EQ(s.Restore(), 0u);
    struct Case {
        HRESULT error;
        const char* log;
    } cases[] = {{DDERR_WRONGMODE, "Restore DDERR_WRONGMODE"},
                 {DDERR_NOEXCLUSIVEMODE, "Restore DDERR_NOEXCLUSIVEMODE"},
                 {DDERR_IMPLICITLYCREATED, "Restore DDERR_IMPLICITLYCREATED"},
                 {DDERR_INVALIDOBJECT, "Restore DDERR_INVALIDOBJECT"},
                 {DDERR_INVALIDPARAMS, "Restore DDERR_INVALIDPARAMS"},
                 {DDERR_OUTOFMEMORY, "Restore DDERR_OUTOFMEMORY"},
                 {DDERR_UNSUPPORTED, "Restore DDERR_UNSUPPORTED"},
                 {DDERR_GENERIC, "Restore DDERR_GENERIC"},
                 {DDERR_SURFACELOST, "(none)"}};
    for (const Case& c : cases) {
        // The marker shows whether Restore wrote anything. For DDERR_SURFACELOST it must still be
        // the last text, because that error is returned without being logged.
        CLogFile::Log(GetEngineLog(), "(none)");
        platform::headless::SetRestoreError(c.error);
        // The failure applies to the next call, so it has to be armed again for each error.
        platform::headless::FailNext("Restore");
        EXPECT_EQ(s.Restore(), static_cast<DWORD>(c.error));
        EXPECT_EQ(GetEngineLog()->GetLastText(), c.log);
    }
    CDirectDrawSurface none;
    EXPECT_EQ(none.Restore(), 1u);
}

TEST_P(Surfaces, RestoreLostMakesAgainWhatCannotBeRestored)
{
    CDirectDrawManager& m = *GetDirectDrawManager();
    CDirectDrawSurface primary, image, plain;
    ASSERT_EQ(m.CreatePrimary(&primary), 0u);
    EXPECT_EQ(m.GetPixelFormat(), F());
    const std::string path = WriteTemp("lost.bmp", fixtures::MakeBmp(2, 1, 24, {0x00204060, 0x00102030}));
    ASSERT_EQ(image.LoadFile(path, nullptr), 0u);
    ASSERT_EQ(plain.Create(3, 3, 2048), 0u);
    // The surfaces are painted over so that the two ways back can be told apart. A restored image
    // still shows 0x010101, while one read again from its file shows 0x204060.
    image.Clear(1, 1, 1);
    plain.Clear(7, 7, 7);
    // The count is taken before the display change, so that one more creation afterwards can be
    // put down to RestoreLost.
    const int made = platform::headless::CountCalls("CreateSurface primary");

    // A display change loses the primary (DDERR_WRONGMODE): it is made
    // again; the others restore and keep their pixels.
    const int bits = F() == 8888 ? 32 : F() == 888 ? 24 : 16;
    platform::headless::SetDisplayModes({{1920, 1080, bits, 60}, {1024, 768, bits, 60}}, {1920, 1080, bits, 60});
    ASSERT_EQ(m.GetDirectDraw()->SetDisplayMode(1024, 768, static_cast<DWORD>(bits)), DD_OK);
    m.RestoreLost();
    EXPECT_EQ(platform::headless::CountCalls("CreateSurface primary"), made + 1);
    EXPECT_EQ(m.GetPixelFormat(), F());
    EXPECT_EQ(primary.IsPrimary(), 1u);
    EXPECT_EQ(primary.GetDDSurface()->IsLost(), DD_OK);
    EXPECT_EQ(Xrgb(image, 0, 0), Kept(F(), 0x010101));
    EXPECT_EQ(Xrgb(plain, 1, 1), Kept(F(), 0x070707));

    // Every restore failing: the image is read again, the plain surface
    // made again empty, all still registered once.
    platform::headless::FailNext("Restore", 3);
    m.RestoreLost();
    EXPECT_EQ(GetSurfaceCount(), 3u);
    EXPECT_TRUE(IsSurfaceRegistered(&primary) && IsSurfaceRegistered(&image) && IsSurfaceRegistered(&plain));
    EXPECT_EQ(Xrgb(image, 0, 0), Kept(F(), 0x204060));
    EXPECT_EQ(image.GetFileName(), path);
    EXPECT_EQ(plain.GetWidth(), 3);
    EXPECT_EQ(Xrgb(plain, 1, 1), 0u);
    m.GetDirectDraw()->RestoreDisplayMode();
}

TEST_P(Surfaces, ReloadMakesEverySurfaceAgain)
{
    CDirectDrawManager& m = *GetDirectDrawManager();
    const std::string path = WriteTemp("reload.bmp", fixtures::MakeBmp(1, 1, 24, {0x00405060}));
    CDirectDrawSurface image, plain;
    ASSERT_EQ(image.LoadFile(path, nullptr), 0u);
    ASSERT_EQ(plain.Create(2, 2, 2048), 0u);
    // The image is cleared to black so that 0x405060 can only have come from reading the file
    // again. Unlike RestoreLost, Reload does not try to keep the pixels, so the plain surface ends
    // up empty.
    image.Clear(0, 0, 0);
    plain.Clear(5, 5, 5);
    m.Reload();
    EXPECT_EQ(Xrgb(image, 0, 0), Kept(F(), 0x405060));
    EXPECT_EQ(Xrgb(plain, 1, 1), 0u);
    EXPECT_EQ(GetSurfaceCount(), 2u);
}

// Runs the tests of the fixture once per format. The generated names start with a letter, such as
// f565, and contain nothing but letters and digits, as test names require.
INSTANTIATE_TEST_SUITE_P(Formats, Surfaces, ::testing::Values(8888, 888, 565, 555),
                         [](const auto& info) { return "f" + std::to_string(info.param); });

TEST(SurfaceRegistry, CountsWhatItHolds)
{
    platform::headless::Reset();
    CDirectDrawManager& m = *GetDirectDrawManager();
    ASSERT_EQ(m.Init(nullptr, 0, 0), 0);
    m.SetPixelFormat(8888);
    CDirectDrawSurface a, b;
    RegisterSurface(&a);
    // Registering the same surface twice keeps one entry, and removing it twice does no harm.
    // Neither needs a real surface behind the object.
    RegisterSurface(&a);
    RegisterSurface(&b);
    EXPECT_EQ(GetSurfaceCount(), 2u);
    UnregisterSurface(&a);
    UnregisterSurface(&a);
    EXPECT_EQ(GetSurfaceCount(), 1u);
    // Starting the manager again empties the registry, so surfaces made earlier are no longer
    // restored or reloaded.
    m.Init(nullptr, 0, 0);
    EXPECT_EQ(GetSurfaceCount(), 0u);

    // An archive that lacks the name: nothing made, nothing registered.
    // A folder per process: CTest runs the cases side by side.
    const auto dir = std::filesystem::path(VKT_BINARY_DIR) / ("test-surfaces-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    std::string error;
    ASSERT_TRUE(WriteArchive((dir / "one.arc").string(), {{"one.bmp", fixtures::MakeBmp(1, 1, 24, {0})}}, false, "",
                             &error))
        << error;
    CArcFile arc;
    ASSERT_EQ(arc.Open((dir / "one.arc").string().c_str()), 1);
    EXPECT_EQ(a.LoadFile("two.bmp", &arc), 1u);
    EXPECT_EQ(GetSurfaceCount(), 0u);
    // The failed load left the object empty, so the same object can load now. The name in the
    // archive is found in spite of its case.
    EXPECT_EQ(a.LoadFile("ONE.BMP", &arc), 0u);
    EXPECT_EQ(GetSurfaceCount(), 1u);

    // Without DirectDraw, Reload and RestoreLost leave everything alone.
    m.Init(nullptr, 0, 1);
    m.SetPixelFormat(0);
    RegisterSurface(&b);
    m.Reload();
    m.RestoreLost();
    // The restart dropped the image loaded above, so the one entry is b. It has no file and no
    // pixels, and both calls must leave it registered.
    EXPECT_EQ(GetSurfaceCount(), 1u);
    ClearSurfaceList();
}

TEST(GdiModeSurface, LivesInItsDib)
{
    platform::headless::Reset();
    GetDirectDrawManager()->Init(nullptr, 0, 1);
    GetDirectDrawManager()->SetPixelFormat(0);
    CDirectDrawSurface s;
    ASSERT_EQ(s.Create(3, 2, 16384), 0u);
    EXPECT_EQ(s.GetDDSurface(), nullptr);
    // The capabilities asked for were 16384, but without DirectDraw the surface always records
    // 2048.
    EXPECT_EQ(s.GetCaps(), 2048u);
    EXPECT_EQ(s.Lock(), s.GetBits());
    EXPECT_EQ(s.Clear(1, 2, 3), 0u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(s.GetPixelAddress(x, y)[0], 3);
    HDC dc = nullptr;
    EXPECT_EQ(s.GetDC(&dc), 0u);
    // The qualified call reaches the device context of the underlying picture. Both must be the
    // same, since the surface has no other storage in this mode.
    EXPECT_EQ(dc, s.CDIB::GetDC());
    EXPECT_EQ(s.HandleMessage(nullptr, WM_PAINT, 0, 0), 0);
    ClearSurfaceList();
}

TEST(SurfaceMessages, PaintOnAnOrdinarySurfaceDoesNothing)
{
    platform::headless::Reset();
    GetDirectDrawManager()->Init(nullptr, 0, 0);
    GetDirectDrawManager()->SetPixelFormat(8888);
    CDirectDrawSurface s;
    ASSERT_EQ(s.Create(4, 4, 2048), 0u);
    // The surface is not the primary one, so a paint message is answered with 0 and must not leave
    // a dirty rectangle behind.
    EXPECT_EQ(s.HandleMessage(nullptr, WM_PAINT, 0, 0), 0);
    EXPECT_EQ(s.IsDirty(), 0u);
    ClearSurfaceList();
}

}  // namespace
