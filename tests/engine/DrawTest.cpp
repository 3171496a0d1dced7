// The presenter on the headless primary: each Flip path, the display-mode
// switches and their fallbacks, activation and display changes.
#include <unistd.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "engine/DirectDrawManager.h"
#include "engine/Draw.h"
#include "engine/LogFile.h"
#include "engine/VKTApp.h"
#include "platform/backend.h"
#include "platform/gdi.h"
#include "platform/headless/Headless.h"
#include "platform/window.h"

namespace {

namespace hl = platform::headless;

// In C++20 a u8 literal is an array of char8_t, which std::string does not accept, so the bytes
// are taken over unchanged through a cast.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Colours are 0xRRGGBB. In each of them red differs from blue, so swapped channels would show, and
// none is black, the colour expected of the bars.
constexpr std::uint32_t kTopLeft = 0x204080, kTopRight = 0x40A020, kBottomLeft = 0xA02040, kBottomRight = 0xC0C000;

// Runs a test body in place of the application's own loop, so that window, draw object and
// surfaces exist for as long as the body runs.
class TestApp : public CVKTApp {
public:
    DWORD Run() override
    {
        if (body) body(*this);
        return 0;
    }
    std::function<void(TestApp&)> body;
};

// What a test may vary before start-up. With the defaults the desktop is 1920 x 1080 and 1360 x
// 768 is among the modes on offer, so the centred mode can be entered.
struct AppSetup {
    DWORD sizeMode = 0;
    DWORD centred = 1;
    DWORD noDirectDraw = 0;
    int format = 8888;
    std::vector<platform::DisplayMode> modes{{1024, 768, 32, 60}, {1360, 768, 32, 60}, {1920, 1080, 32, 60}};
    platform::DisplayMode desktop{1920, 1080, 32, 60};
    std::vector<std::string> failures;
};

// Sets up the headless platform, then creates the app and runs the body inside it. An ASSERT that
// fails in the body leaves only the lambda, so the app still ends in the normal way.
void RunApp(const AppSetup& s, const std::function<void(TestApp&)>& body)
{
    hl::Reset();
    hl::SetDisplayPixelFormat(s.format);
    hl::SetDisplayModes(s.modes, s.desktop);
    // Armed before the app is created, because these failures are meant for calls made during
    // start-up.
    for (const std::string& f : s.failures) hl::FailNext(f);
    AppInit(GetModuleHandleA(nullptr), nullptr, "", SW_SHOW, 103, 3, 4);
    TestApp app;
    // If start-up ended before Run, none of the body's expectations would be checked and the test
    // would pass without testing anything. The flag turns that into a failure.
    bool ran = false;
    app.body = [&](TestApp& a) {
        ran = true;
        body(a);
    };
    // 1024 x 576 is the size of the game area and 1360 x 768 that of the centred mode, the two
    // sizes the tests below calculate with.
    app.CreateAndRun(1024, 576, 2048, s.noDirectDraw, s.sizeMode, s.centred, 1360, 768);
    EXPECT_TRUE(ran);
}

// Four quadrants of the game area in their own colours.
void Paint(CDirectDrawSurface& back)
{
    // Each colour is split into its channels: 0x204080 gives red 0x20, green 0x40 and blue 0x80.
    // The four 512 x 288 blocks cover 1024 x 576 and leave the rest of a wider back buffer as it
    // was.
    back.FillRect(0, 0, 512, 288, kTopLeft >> 16, (kTopLeft >> 8) & 255, kTopLeft & 255);
    back.FillRect(512, 0, 512, 288, kTopRight >> 16, (kTopRight >> 8) & 255, kTopRight & 255);
    back.FillRect(0, 288, 512, 288, kBottomLeft >> 16, (kBottomLeft >> 8) & 255, kBottomLeft & 255);
    back.FillRect(512, 288, 512, 288, kBottomRight >> 16, (kBottomRight >> 8) & 255, kBottomRight & 255);
}

// The colour that is left after a trip through the given pixel format. 16-bit formats drop low
// bits, so expected colours take the same trip before they are compared. Format 0 stands for a
// back buffer without a DirectDraw format, where colours stay as they are.
std::uint32_t Kept(int format, std::uint32_t xrgb)
{
    if (format == 0) return xrgb;
    BYTE p[4];
    platform::WriteXrgb(format, xrgb, p);
    return platform::ReadXrgb(format, p);
}

struct Picture {
    platform::PixelView view;
    int Width() const { return view.width; }
    int Height() const { return view.height; }
    // The picture has 4 bytes per pixel, while the pitch counts bytes per row. There is no range
    // check, so x and y must lie within Width and Height.
    std::uint32_t At(int x, int y) const
    {
        return platform::ReadXrgb(8888, view.bits + static_cast<std::ptrdiff_t>(y) * view.pitch + x * 4);
    }
};

Picture Shown(TestApp& app) { return {platform::WindowPicture(app.GetWindow().GetHandle())}; }

// Compares channel by channel, because a plain difference would weigh red far more than blue:
// 0x204080 and 0x214080 are 0x10000 apart as numbers but only 1 apart in red. The top byte is
// ignored.
bool Near(std::uint32_t a, std::uint32_t b, int tolerance)
{
    for (int s = 0; s < 24; s += 8)
        if (std::abs(static_cast<int>((a >> s) & 255) - static_cast<int>((b >> s) & 255)) > tolerance) return false;
    return true;
}

// Writes the picture as a PNG among the test's frames and reads it back, so
// that the probes check the file people look at.
std::unique_ptr<CDIB> DumpAndReadBack(TestApp& app, const std::string& name)
{
    const auto dir = std::filesystem::path(VKT_BINARY_DIR) / "frames";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / (name + ".png")).string();
    // EXPECT and not ASSERT, here and below, since ASSERT can only be used in functions that
    // return void.
    EXPECT_TRUE(hl::WritePicturePng(app.GetWindow().GetHandle(), path));
    auto d = std::make_unique<CDIB>();
    EXPECT_EQ(d->Read(path.c_str(), nullptr), 0u) << path;
    return d;
}

// Joins the stored blue, green and red bytes to 0xRRGGBB. A null address gives 0xDEADBEEF, whose
// top byte is set, so it can't equal a real pixel.
std::uint32_t DibAt(const CDIB& d, int x, int y)
{
    const BYTE* p = d.GetPixelAddress(x, y);
    return p ? static_cast<std::uint32_t>(p[2] << 16 | p[1] << 8 | p[0]) : 0xDEADBEEF;
}

struct Probe {
    int x, y;
    std::uint32_t colour;
};

// Checks single pixels of the file that was read back. The wanted colours are given in full
// precision and reduced here to what the format can hold; a failure prints position and both
// values in hex.
void ExpectProbes(const CDIB& png, const std::vector<Probe>& probes, int format, int tolerance = 0)
{
    for (const Probe& p : probes)
        EXPECT_TRUE(Near(DibAt(png, p.x, p.y), Kept(format, p.colour), tolerance))
            << "at " << p.x << "," << p.y << ": " << std::hex << DibAt(png, p.x, p.y) << " wanted "
            << Kept(format, p.colour);
}

// Counts the logged blits that went to the primary, which is how the tests see whether a Flip
// presented anything. Call hl::ClearBlts first to count from a known point.
int BltsToPrimary()
{
    int n = 0;
    for (const auto& b : hl::Blts()) n += b.toPrimary ? 1 : 0;
    return n;
}

// The engine log written to a file of the test's own, to read every line.
class LogCapture {
public:
    // Must be constructed before RunApp if lines from start-up are to be counted. The log object
    // is shared, so its old file name is kept and put back at the end.
    LogCapture()
    {
        // One file per process: CTest runs the cases side by side.
        m_path = (std::filesystem::path(VKT_BINARY_DIR) / ("draw-test-errorlog-" + std::to_string(getpid()) + ".txt")).string();
        // Lines left in an old file of the same name would be added to the counts.
        std::filesystem::remove(m_path);
        m_oldName = GetEngineLog()->m_fileName;
        GetEngineLog()->m_fileName = m_path;
        GetEngineLog()->SetMode(1);
    }
    ~LogCapture()
    {
        // Undoes the constructor's steps in reverse order: mode, file name, file.
        GetEngineLog()->SetMode(0);
        GetEngineLog()->m_fileName = m_oldName;
        std::filesystem::remove(m_path);
    }
    // Counts the lines that end with the text, so whatever stands before the message on the line
    // does not matter. The length is compared first, as the unsigned subtraction would wrap on a
    // shorter line. The file is read from its start each time, so counts are totals since
    // construction.
    int Count(const std::string& text) const
    {
        std::ifstream f(m_path);
        std::string line;
        int n = 0;
        while (std::getline(f, line)) n += line.size() >= text.size() && line.compare(line.size() - text.size(), text.size(), text) == 0;
        return n;
    }

private:
    std::string m_path, m_oldName;
};

// ---- the Flip paths -----------------------------------------------------------

class WindowedFlip : public ::testing::TestWithParam<int> {};

// Runs once for each display format. The first Flip shows the whole game area; the later ones show
// that only what changed is sent.
TEST_P(WindowedFlip, PresentsTheDirtyPartInPlace)
{
    AppSetup s;
    s.format = GetParam();
    RunApp(s, [&](TestApp& app) {
        CDraw& draw = app.GetDraw();
        ASSERT_EQ(draw.GetBackBuffer().GetPixelFormat(), GetParam());
        EXPECT_EQ(draw.GetBackBuffer().GetWidth(), 1360);  // the centred back buffer, also in the window
        Paint(draw.GetBackBuffer());
        draw.Flip();
        EXPECT_EQ(Shown(app).Width(), 1024);
        EXPECT_EQ(Shown(app).Height(), 576);
        // The format is part of the file name, so cases running side by side don't write the same
        // PNG.
        const auto png = DumpAndReadBack(app, "windowed-" + std::to_string(GetParam()));
        // The probes sit on both sides of the quadrant border (511 and 512) and in the outer
        // corners, so a shift by a single pixel would be noticed.
        ExpectProbes(*png, {{0, 0, kTopLeft}, {511, 287, kTopLeft}, {512, 0, kTopRight}, {0, 575, kBottomLeft},
                           {1023, 575, kBottomRight}},
                     GetParam());
        // Flip uses up the dirty area. The next Flip relies on this to have nothing to do.
        EXPECT_EQ(draw.GetBackBuffer().IsDirty(), 0u);

        // Nothing dirty, nothing presented; a small change, a small blit.
        hl::ClearBlts();
        draw.Flip();
        EXPECT_EQ(BltsToPrimary(), 0);
        draw.GetBackBuffer().FillRect(100, 100, 100, 50, 255, 255, 255);
        draw.Flip();
        // An ASSERT, since the next line takes the last entry of the list.
        ASSERT_EQ(BltsToPrimary(), 1);
        // The source is exactly the filled area with right and bottom exclusive: 100 + 100 = 200
        // and 100 + 50 = 150.
        const RECT src = hl::Blts().back().src;
        EXPECT_EQ((std::vector<LONG>{src.left, src.top, src.right, src.bottom}), (std::vector<LONG>{100, 100, 200, 150}));
        EXPECT_EQ(Shown(app).At(150, 120), Kept(GetParam(), 0xFFFFFF));
        // One pixel left of the change, the colour of the first frame must still be there.
        EXPECT_EQ(Shown(app).At(99, 120), Kept(GetParam(), kTopLeft));
    });
}

INSTANTIATE_TEST_SUITE_P(Formats, WindowedFlip, ::testing::Values(8888, 888, 565, 555),
                         [](const auto& info) { return "f" + std::to_string(info.param); });

// Bars are (1360 - 1024) / 2 = 168 wide at each side and (768 - 576) / 2 = 96 high above and
// below.
TEST(CentredFlip, GameBetweenBlackBars)
{
    RunApp(AppSetup{}, [&](TestApp& app) {
        CDraw& draw = app.GetDraw();
        ASSERT_EQ(draw.SetDisplayModeCentred(1), DD_OK);
        EXPECT_EQ(draw.IsCentred(), 1u);
        EXPECT_EQ(draw.IsSwitching(), 0u);
        // Exclusive access and the mode are each asked for once, without a retry.
        EXPECT_EQ(hl::CountCalls("SetCooperativeLevel EXCLUSIVE|FULLSCREEN -> ok"), 1);
        EXPECT_EQ(hl::CountCalls("SetDisplayMode 1360x768x32 -> ok"), 1);
        // Whatever lies right of and below the game area is painted over.
        draw.GetBackBuffer().Clear(255, 0, 255);
        Paint(draw.GetBackBuffer());
        draw.Flip();
        ASSERT_EQ(Shown(app).Width(), 1360);
        ASSERT_EQ(Shown(app).Height(), 768);
        const auto png = DumpAndReadBack(app, "centred");
        // The game area covers columns 168 to 1191 and rows 96 to 671, so each pixel just outside
        // these must be black. Column 680 is 168 + 512, the first of the right half.
        ExpectProbes(*png, {{168, 96, kTopLeft}, {167, 96, 0}, {168, 95, 0}, {0, 0, 0}, {1191, 671, kBottomRight},
                           {1192, 671, 0}, {1191, 672, 0}, {1359, 767, 0}, {680, 200, kTopRight}, {100, 700, 0}},
                     8888);
        // Game coordinates are moved by the bars: the game's origin lies at client position 168,
        // 96.
        const POINT at = platform::GameToClient(0, 0);
        EXPECT_EQ((std::vector<LONG>{at.x, at.y}), (std::vector<LONG>{168, 96}));

        // Leaving gives back both the 1024 x 576 window and the desktop's own mode.
        ASSERT_EQ(draw.SetDisplayModeCentred(0), DD_OK);
        EXPECT_EQ(draw.IsCentred(), 0u);
        EXPECT_EQ(draw.IsFullScreen(), 0u);
        EXPECT_EQ(Shown(app).Width(), 1024);
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    });
}

TEST(PlainFullScreenFlip, CentredBackBufferShownWholeAndInPlace)
{
    AppSetup s;
    // 1360 x 768 is left out, and the test expects 1024 x 768 to be chosen.
    s.modes = {{1024, 768, 32, 60}, {1920, 1080, 32, 60}};
    RunApp(s, [&](TestApp& app) {
        CDraw& draw = app.GetDraw();
        ASSERT_EQ(draw.SetDisplayMode(1), DD_OK);
        EXPECT_EQ(hl::CountCalls("SetDisplayMode 1024x768x32 -> ok"), 1);
        EXPECT_EQ(hl::CountCalls("RemoveMenu SC_MOVE"), 1);
        EXPECT_EQ(draw.IsFullScreen(), 1u);
        // The mode is as wide as the game, so the picture only moves down, by (768 - 576) / 2 =
        // 96.
        const POINT off = draw.GetPictureOffset();
        EXPECT_EQ((std::vector<LONG>{off.x, off.y}), (std::vector<LONG>{0, 96}));
        draw.GetBackBuffer().Clear(255, 0, 255);
        Paint(draw.GetBackBuffer());
        draw.Flip();
        ASSERT_EQ(Shown(app).Width(), 1024);
        ASSERT_EQ(Shown(app).Height(), 768);
        const auto png = DumpAndReadBack(app, "fullscreen");
        // Rows 95 and 672 lie just outside the picture. They must be black, although the back
        // buffer was cleared to magenta before painting.
        ExpectProbes(*png, {{0, 96, kTopLeft}, {1023, 671, kBottomRight}, {0, 95, 0}, {0, 672, 0}, {1023, 0, 0},
                           {1023, 767, 0}, {600, 300, kTopRight}},
                     8888);
        const POINT at = platform::GameToClient(1023, 575);
        EXPECT_EQ((std::vector<LONG>{at.x, at.y}), (std::vector<LONG>{1023, 671}));
    });
}

TEST(PlainFullScreenFlip, SmallDirtyRectangleLeavesTheMargins)
{
    AppSetup s;
    s.centred = 0;
    s.modes = {{1024, 768, 32, 60}, {1920, 1080, 32, 60}};
    RunApp(s, [&](TestApp& app) {
        CDraw& draw = app.GetDraw();
        ASSERT_EQ(draw.SetDisplayMode(1), DD_OK);
        // Presents whatever start-up left dirty, so that the next Flip has just the small
        // rectangle to deal with.
        draw.Flip();
        hl::ClearBlts();
        draw.GetBackBuffer().FillRect(100, 100, 100, 50, 255, 255, 255);
        draw.Flip();
        ASSERT_EQ(BltsToPrimary(), 1);
        POINT origin{0, 0};
        // The logged destination is in screen coordinates. Taking off the client origin leaves the
        // place in the window, where rows 100 to 150 become 196 to 246 through the margin of 96.
        ClientToScreen(app.GetWindow().GetHandle(), &origin);
        const RECT dst = hl::Blts().back().dst;
        EXPECT_EQ((std::vector<LONG>{dst.left - origin.x, dst.top - origin.y, dst.right - origin.x, dst.bottom - origin.y}),
                  (std::vector<LONG>{100, 196, 200, 246}));
        EXPECT_EQ(Shown(app).At(150, 200), 0xFFFFFFu);
        // A wide change also clears the margins with colour fills.
        hl::ClearBlts();
        draw.GetBackBuffer().FillRect(0, 0, 1024, 10, 1, 2, 3);
        draw.Flip();
        int fills = 0;
        for (const auto& b : hl::Blts()) fills += (b.flags & DDBLT_COLORFILL) ? 1 : 0;
        EXPECT_EQ(fills, 2);  // above and below; the side margins are empty
    });
}

TEST(ScaledFlip, BothSizesPlainAndSmoothed)
{
    struct Case {
        DWORD sizeMode, bilinear;
        int width, height;
        const char* name;
    } cases[] = {{1, 0, 640, 360, "scaled-640"}, {2, 0, 800, 450, "scaled-800"},
                 {1, 1, 640, 360, "scaled-640-smooth"}, {2, 1, 800, 450, "scaled-800-smooth"}};
    for (const Case& c : cases) {
        AppSetup s;
        s.sizeMode = c.sizeMode;
        RunApp(s, [&](TestApp& app) {
            // Set before the first Flip, so that the frame under test is already drawn with the
            // chosen filter.
            app.SetBilinear(c.bilinear);
            CDraw& draw = app.GetDraw();
            Paint(draw.GetBackBuffer());
            draw.Flip();
            ASSERT_EQ(Shown(app).Width(), c.width) << c.name;
            ASSERT_EQ(Shown(app).Height(), c.height) << c.name;
            const auto png = DumpAndReadBack(app, c.name);
            // Smoothing may alter a colour slightly, so 3 per channel is allowed. The plain case
            // must match exactly.
            const int w = c.width, h = c.height, t = c.bilinear ? 3 : 0;
            // The inner probes keep 2 or 3 pixels away from the middle lines, where neighbouring
            // quadrants may be mixed.
            ExpectProbes(*png, {{0, 0, kTopLeft}, {w / 2 - 3, h / 2 - 3, kTopLeft}, {w / 2 + 3, 2, kTopRight},
                               {2, h / 2 + 3, kBottomLeft}, {w - 1, h - 1, kBottomRight}},
                         8888, t);
            // The corner just past the game area maps to the corner just past the window, which
            // checks the scale in both directions.
            const POINT at = platform::GameToClient(1024, 576);
            EXPECT_EQ((std::vector<LONG>{at.x, at.y}), (std::vector<LONG>{w, h}));
            hl::ClearBlts();
            draw.Flip();
            EXPECT_EQ(BltsToPrimary(), 0) << "nothing dirty in the window";
        });
    }
}

// DirectDraw is switched off by choice here, so unlike a failed back buffer it brings up no
// message box. The picture still arrives, but the list of DirectDraw blits stays empty.
TEST(GdiFlip, WithoutDirectDraw)
{
    AppSetup s;
    s.noDirectDraw = 1;
    RunApp(s, [&](TestApp& app) {
        CDraw& draw = app.GetDraw();
        EXPECT_EQ(draw.GetBackBuffer().GetPixelFormat(), 0);
        EXPECT_EQ(draw.GetBackBuffer().GetWidth(), 1360);
        EXPECT_EQ(hl::CountCalls("MessageBox"), 0);
        Paint(draw.GetBackBuffer());
        draw.Flip();
        EXPECT_EQ(hl::Blts().size(), 0u);
        const auto png = DumpAndReadBack(app, "gdi");
        ExpectProbes(*png, {{0, 0, kTopLeft}, {1023, 575, kBottomRight}}, 0);
    });
}

TEST(HeadlessShot, ScriptedShotWritesThePresentedPicture)
{
    RunApp(AppSetup{}, [&](TestApp& app) {
        const auto dir = std::filesystem::path(VKT_BINARY_DIR) / "frames" / "scripted";
        // A title.png from an earlier run would let the test pass even if no shot was written.
        std::filesystem::remove_all(dir);
        hl::SetOutDir(dir.string());
        std::string error;
        ASSERT_TRUE(hl::LoadScript("0 shot title\n", &error)) << error;
        Paint(app.GetDraw().GetBackBuffer());
        app.GetDraw().Flip();
        MSG m;
        // The script gets its turn when the app looks for messages. PM_NOREMOVE leaves a waiting
        // message in the queue.
        PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE);
        hl::SetOutDir("");
        CDIB shot;
        ASSERT_EQ(shot.Read((dir / "title.png").string().c_str(), nullptr), 0u);
        EXPECT_EQ(DibAt(shot, 1023, 0), kTopRight);
    });
}

// ---- start-up fallbacks ---------------------------------------------------------

TEST(DrawInit, FallsBackToGdi)
{
    // The first failure also labels the case in messages, so the list must not be empty. The
    // palettised case puts a mere label there and gets its effect from display = 0.
    struct Case {
        std::vector<std::string> failures;
        int format;  // of the back buffer
        bool box;
        // The end of the log line expected once, or null where the log is not checked.
        const char* log;
        int display = 8888;
        std::string boxText = U8(u8"SecondarySurfaceの作成に失敗-2147024882");
    } cases[] = {
        {{"DirectDrawCreate"}, 0, false, "DirectDrawManagerの初期化に失敗"},
        // The DirectDraw object stays but makes no surface without a
        // cooperative level, so no pixel format is derived: DIBs.
        {{"SetCooperativeLevel"}, 0, false, "DirectDrawManagerの初期化に失敗"},
        {{"CreateSurface1"}, 0, false, "PrimarySurfaceの作成に失敗"},
        {{"CreateSurface2"}, 8888, false, nullptr},  // the retry in system memory succeeds
        {{"CreateSurface2", "CreateSurface3"}, 0, true, "SecondarySurfaceの作成に失敗"},
        {{"(palettised display)"}, 0, false, nullptr, 0},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so every count starts from zero.
        LogCapture log;
        AppSetup s;
        s.failures = c.failures;
        s.format = c.display;
        RunApp(s, [&](TestApp& app) {
            CDraw& draw = app.GetDraw();
            EXPECT_EQ(draw.GetBackBuffer().GetPixelFormat(), c.format) << c.failures[0];
            EXPECT_EQ(draw.GetBackBuffer().IsBackBuffer(), 1u);
            // Made again at the game size only after a refused back buffer.
            EXPECT_EQ(draw.GetBackBuffer().GetWidth(), c.box ? 1024 : 1360);
            // Only the case in which both attempts at the back buffer fail shows the box.
            // Elsewhere the same text must not appear.
            EXPECT_EQ(hl::CountCalls("MessageBox caption=\"Error\" text=\"" + c.boxText + "\""), c.box ? 1 : 0)
                << c.failures[0];
            if (c.log) {
                EXPECT_EQ(log.Count(c.log), 1) << c.failures[0];
            }
            // It presents either way.
            Paint(draw.GetBackBuffer());
            draw.Flip();
            EXPECT_EQ(Shown(app).At(0, 0), Kept(c.format, kTopLeft));
        });
    }
}

// ---- loss, activation and display changes ---------------------------------------

TEST(DrawLoss, LostPrimaryIsRestoredForTheNextFrame)
{
    LogCapture log;
    RunApp(AppSetup{}, [&](TestApp& app) {
        CDraw& draw = app.GetDraw();
        Paint(draw.GetBackBuffer());
        // Armed after painting and right before Flip, so that the failure falls on the blit that
        // presents.
        hl::FailNext("Blt");
        draw.Flip();
        EXPECT_EQ(log.Count("flip DDERR_SURFACELOST"), 1);
        EXPECT_EQ(log.Count("Flip 887601c2"), 1);
        // The surface is usable again as soon as Flip returns, without a further call.
        EXPECT_EQ(draw.GetPrimary().GetDDSurface()->IsLost(), DD_OK);
        EXPECT_EQ(draw.GetBackBuffer().IsDirty(), 0u);
        // The frame is not repeated; the next one presents.
        EXPECT_NE(Shown(app).At(0, 0), kTopLeft);
        // The failed Flip has already emptied the dirty area, so it must be marked again or the
        // next Flip would present nothing.
        draw.GetBackBuffer().AddDirtyRect(0, 0, 1024, 576);
        draw.Flip();
        EXPECT_EQ(Shown(app).At(0, 0), kTopLeft);
    });
}

// Follows the picture from full screen through deactivation into the saved copy, and from there
// into newly made surfaces.
TEST(DrawActivation, DeactivationLeavesFullScreenAndKeepsThePicture)
{
    LogCapture log;
    AppSetup s;
    s.modes = {{1024, 768, 32, 60}, {1920, 1080, 32, 60}};
    RunApp(s, [&](TestApp& app) {
        CDraw& draw = app.GetDraw();
        HWND w = app.GetWindow().GetHandle();
        ASSERT_EQ(draw.SetDisplayMode(1), DD_OK);
        // The change message arrived during the switch: logged, no reload.
        EXPECT_EQ(log.Count("CDraw::WndProcにWM_DISPLAYCHANGEが来たよ"), 1);
        EXPECT_EQ(log.Count("CDirectDrawManager::Reload"), 0);
        Paint(draw.GetBackBuffer());
        // A wParam of 0 tells the window that its application is losing activation.
        SendMessageA(w, WM_ACTIVATEAPP, 0, 0);
        EXPECT_EQ(draw.IsFullScreen(), 0u);
        EXPECT_EQ(draw.IsSwitching(), 0u);
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
        EXPECT_EQ(DibAt(draw.GetSavedPicture(), 0, 0), kTopLeft);
        EXPECT_EQ(DibAt(draw.GetSavedPicture(), 1023, 575), kBottomRight);

        // A display change outside a switch re-makes the surfaces and puts
        // the saved picture back.
        SendMessageA(w, WM_DISPLAYCHANGE, 32, MAKELPARAM(1920, 1080));
        EXPECT_EQ(log.Count("CDirectDrawManager::Reload"), 1);
        // Nothing is painted after the reload, so the colours checked below can only come from the
        // saved picture. Marking the area makes Flip send all of it.
        draw.GetBackBuffer().AddDirtyRect(0, 0, 1024, 576);
        draw.Flip();
        EXPECT_EQ(Shown(app).At(0, 0), kTopLeft);
        EXPECT_EQ(Shown(app).At(1023, 575), kBottomRight);
    });
}

// On a desktop only 1024 wide, leaving the centred mode ends in full screen at 1024 x 768 instead
// of a window, and that counts as success.
TEST(DrawModes, LeavingCentredOnANarrowDesktopGoesToPlainFullScreen)
{
    AppSetup s;
    s.desktop = {1024, 768, 32, 60};
    s.modes = {{1024, 768, 32, 60}, {1360, 768, 32, 60}};
    RunApp(s, [&](TestApp& app) {
        CDraw& draw = app.GetDraw();
        ASSERT_EQ(draw.SetDisplayModeCentred(1), DD_OK);
        EXPECT_EQ(draw.SetDisplayModeCentred(0), DD_OK);
        EXPECT_EQ(draw.IsCentred(), 0u);
        EXPECT_EQ(draw.IsFullScreen(), 1u);
        EXPECT_EQ(draw.IsSwitching(), 0u);
        EXPECT_EQ(Shown(app).Width(), 1024);
        EXPECT_EQ(Shown(app).Height(), 768);
    });
}

TEST(DrawModes, NoAcceptedModeKeepsTheWindowWhereItIs)
{
    AppSetup s;
    s.modes = {{1920, 1080, 32, 60}, {1024, 768, 32, 60}};
    RunApp(s, [&](TestApp& app) {
        // The mode stays on the list but is refused when it is set, so the switch fails after a
        // mode was chosen.
        hl::RefuseDisplayMode(1024, 768, 0);
        CDraw& draw = app.GetDraw();
        RECT before{}, after{};
        GetWindowRect(app.GetWindow().GetHandle(), &before);
        EXPECT_NE(draw.SetDisplayMode(1), DD_OK);
        GetWindowRect(app.GetWindow().GetHandle(), &after);
        EXPECT_EQ((std::vector<LONG>{before.left, before.top, before.right, before.bottom}),
                  (std::vector<LONG>{after.left, after.top, after.right, after.bottom}));
        // A failed switch must not leave the switching state on.
        EXPECT_EQ(draw.IsSwitching(), 0u);
        EXPECT_EQ(hl::CountCalls("SetDisplayMode 1024x768x32 -> refused"), 1);
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1920);
    });
}

TEST(DrawModes, CentredRefusedThenAnotherSize)
{
    AppSetup s;
    s.modes = {{1280, 768, 32, 60}, {1920, 1080, 32, 60}};
    RunApp(s, [&](TestApp& app) {
        CDraw& draw = app.GetDraw();
        // The game's fallback: 1360 x 768 refused, then 1280 x 768 with bars of 128.
        EXPECT_NE(draw.SetDisplayModeCentred(1), DD_OK);
        // The centred flag stays set after the refusal, so the caller can change the geometry and
        // try again.
        EXPECT_EQ(draw.IsCentred(), 1u);
        // The new geometry has to be in place before the retry. The bars are (1280 - 1024) / 2 =
        // 128 wide, so the game ends at column 1151.
        draw.SetCentredGeometry(128, 96, 1024, 576, 1280, 768);
        ASSERT_EQ(draw.SetDisplayModeCentred(1), DD_OK);
        Paint(draw.GetBackBuffer());
        draw.Flip();
        ASSERT_EQ(Shown(app).Width(), 1280);
        EXPECT_EQ(Shown(app).At(128, 96), kTopLeft);
        EXPECT_EQ(Shown(app).At(127, 96), 0u);
        EXPECT_EQ(Shown(app).At(1151, 671), kBottomRight);
        EXPECT_EQ(Shown(app).At(1152, 671), 0u);
    });
}

}  // namespace
