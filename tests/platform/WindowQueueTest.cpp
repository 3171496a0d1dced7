// The window and queue core on the headless back end: the Win32 behaviours
// the engine depends on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/headless/Headless.h"
#include "platform/time.h"
#include "platform/window.h"

namespace {

// One call of the window procedure, kept with its parameters.
struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Everything the window procedure received, whether dispatched from the queue or sent directly.
// Drain's result covers only the queued messages, so tests choose between the two.
std::vector<Seen> g_seen;
void* g_createParam = nullptr;
bool g_propDuringCreate = false;

// Records first and then hands on to the default procedure, so nested messages that default
// handling sends appear after the one that caused them. lParam points to a CREATESTRUCTA only in
// the two creation messages, so it is read only there.
LRESULT CALLBACK_Proc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    g_seen.push_back({m, w, l});
    if (m == WM_NCCREATE || m == WM_CREATE) {
        g_createParam = reinterpret_cast<CREATESTRUCTA*>(l)->lpCreateParams;
        g_propDuringCreate = GetPropA(h, "P") != nullptr;
    }
    return DefWindowProcA(h, m, w, l);
}

class WindowQueue : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::headless::Reset();
        g_seen.clear();
        WNDCLASSA wc{};
        // Without this style the window would get plain button presses and the double-click test
        // could not pass.
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = CALLBACK_Proc;
        wc.lpszClassName = "TestClass";
        ASSERT_NE(RegisterClassA(&wc), 0);
        int param = 0;
        window = CreateWindowExA(0, "TestClass", "T", WS_CAPTION | WS_SYSMENU, 0, 0, 400, 300, nullptr, nullptr,
                                 nullptr, &param);
        ASSERT_NE(window, nullptr);
        // Only the address is compared, to show that the creation parameter reached the window
        // procedure unchanged.
        EXPECT_EQ(g_createParam, &param);
        // Creation messages are dropped so that each test sees only what it causes itself.
        g_seen.clear();
    }

    // Drains the queue and returns the messages in order (WM_PAINT validated).
    std::vector<UINT> Drain()
    {
        std::vector<UINT> out;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            out.push_back(m.message);
            // WM_QUIT belongs to no window, so it goes into the result but is not dispatched.
            if (m.message == WM_QUIT) break;
            // Dispatching leads to the default procedure, which validates a paint. Without that,
            // WM_PAINT would be found again on each pass and the loop would not end.
            DispatchMessageA(&m);
        }
        return out;
    }

    HWND window = nullptr;
};

TEST_F(WindowQueue, CreateCarriesParameterBeforeProperties)
{
    EXPECT_FALSE(g_propDuringCreate);
    // The client area is what AdjustWindowRectEx adds the frame around.
    RECT c;
    GetClientRect(window, &c);
    // Growing the client rectangle by the frame for the same styles must give back the outer size
    // asked for at creation, 400 by 300.
    RECT r = c;
    AdjustWindowRectEx(&r, WS_CAPTION | WS_SYSMENU, FALSE, 0);
    EXPECT_EQ(r.right - r.left, 400);
    EXPECT_EQ(r.bottom - r.top, 300);
}

TEST_F(WindowQueue, PaintOnlyWhenQueueIsEmptyAndMovesMerge)
{
    // Showing the window makes a paint pending before anything is posted, yet it must come out
    // last.
    ShowWindow(window, SW_SHOW);
    PostMessageA(window, WM_USER, 1, 0);
    platform::InputMouseMove(window, 1, 1);
    platform::InputMouseMove(window, 2, 2);
    platform::InputMouseMove(window, 3, 3);
    PostMessageA(window, WM_USER, 2, 0);
    const std::vector<UINT> got = Drain();
    // Three moves in a row become one, which keeps its place between the two posted messages.
    const std::vector<UINT> want = {WM_USER, WM_MOUSEMOVE, WM_USER, WM_PAINT};
    EXPECT_EQ(got, want);
    // The merged move carries the latest position.
    bool found = false;
    for (const Seen& s : g_seen)
        if (s.message == WM_MOUSEMOVE) {
            EXPECT_EQ(GET_X_LPARAM(s.lParam), 3);
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST_F(WindowQueue, PressAtNewPositionIsPrecededByMoveAndSecondPressIsDoubleClick)
{
    // With the virtual clock the gaps between presses are exactly 200 and 600 ms, however slow the
    // machine is.
    platform::UseVirtualClock(true);
    platform::InputMouseButton(window, 0, true, 10, 20);
    platform::InputMouseButton(window, 0, false, 10, 20);
    platform::AdvanceVirtualTime(200);
    // One pixel to the right, so a move is delivered first, but still close enough in place and
    // time for a double click.
    platform::InputMouseButton(window, 0, true, 11, 20);
    platform::InputMouseButton(window, 0, false, 11, 20);
    platform::AdvanceVirtualTime(600);
    // The position has not changed, so no move comes first, and after 600 ms the press is an
    // ordinary one again.
    platform::InputMouseButton(window, 0, true, 11, 20);
    const std::vector<UINT> want = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP,  WM_MOUSEMOVE,
                                    WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN};
    EXPECT_EQ(Drain(), want);
}

TEST_F(WindowQueue, KeysAndSystemKeys)
{
    struct Case {
        int vk;
        bool down;
        UINT message;
    };
    // Order matters, since the queue tracks which keys are down. F10 is a system key by itself, X
    // is one only while Alt is held, and Return after Alt's release is ordinary again.
    const Case cases[] = {
        {VK_CONTROL, true, WM_KEYDOWN}, {VK_CONTROL, false, WM_KEYUP},  {VK_F10, true, WM_SYSKEYDOWN},
        {VK_F10, false, WM_SYSKEYUP},   {VK_MENU, true, WM_SYSKEYDOWN}, {'X', true, WM_SYSKEYDOWN},
        {'X', false, WM_SYSKEYUP},      {VK_MENU, false, WM_SYSKEYUP},  {VK_RETURN, true, WM_KEYDOWN},
    };
    for (const Case& c : cases) platform::InputKey(window, c.vk, c.down, false);
    std::vector<UINT> want;
    for (const Case& c : cases) want.push_back(c.message);
    EXPECT_EQ(Drain(), want);
    EXPECT_EQ(g_seen.front().wParam, static_cast<WPARAM>(VK_CONTROL));
    // Bit 30 of lParam tells whether the key was down before the message, which holds for a
    // release.
    EXPECT_EQ(g_seen[1].lParam & (1L << 30), 1L << 30);  // previous state: down
    // A held key repeats as further WM_KEYDOWN with the previous-state bit.
    g_seen.clear();
    // Return is still down from the last row of the table, so this is a repeat and not a first
    // press.
    platform::InputKey(window, VK_RETURN, true, true);
    Drain();
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, static_cast<UINT>(WM_KEYDOWN));
    EXPECT_NE(g_seen[0].lParam & (1L << 30), 0);
}

TEST_F(WindowQueue, CloseButtonDestroysThroughDefaultHandling)
{
    platform::InputClose(window);
    Drain();
    // Read from g_seen because the later messages may be sent straight to the window procedure and
    // would then be absent from Drain's result.
    std::vector<UINT> got;
    for (const Seen& s : g_seen) got.push_back(s.message);
    const std::vector<UINT> want = {WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY, WM_NCDESTROY};
    EXPECT_EQ(got, want);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(WindowQueue, QuitComesAfterPostedMessages)
{
    PostQuitMessage(3);
    PostMessageA(window, WM_USER, 0, 0);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
    // GetMessageA returns FALSE for WM_QUIT, the condition that ends a message loop. The exit code
    // 3 arrives in wParam, although the quit was requested before WM_USER was posted.
    EXPECT_FALSE(GetMessageA(&m, nullptr, 0, 0));
    EXPECT_EQ(m.wParam, 3u);
}

TEST_F(WindowQueue, CaptureKeepsSignedCoordinatesOutsideTheWindow)
{
    SetCapture(window);
    platform::InputMouseMove(window, -15, -7);
    platform::InputMouseButton(window, 0, false, -15, -7);
    Drain();
    // The release is at the position of the move, so no second move is added and the release is
    // entry 1.
    ASSERT_EQ(g_seen.size(), 2u);
    // Coordinates are 16-bit halves of lParam: -15 is stored as 0xFFF1, and these macros restore
    // the sign where LOWORD would give 65521.
    EXPECT_EQ(GET_X_LPARAM(g_seen[1].lParam), -15);
    EXPECT_EQ(GET_Y_LPARAM(g_seen[1].lParam), -7);
    EXPECT_EQ(GetCapture(), window);
    ReleaseCapture();
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowQueue, InjectedFailures)
{
    // The injected failure is used up by one call, so the same creation succeeds right after it.
    platform::headless::FailNext("CreateWindow");
    EXPECT_EQ(CreateWindowExA(0, "TestClass", "T", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_NE(CreateWindowExA(0, "TestClass", "T", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
    platform::headless::FailNext("RegisterClass");
    WNDCLASSA wc{};
    wc.lpfnWndProc = CALLBACK_Proc;
    wc.lpszClassName = "Other";
    EXPECT_EQ(RegisterClassA(&wc), 0);
    EXPECT_NE(RegisterClassA(&wc), 0);
}

TEST(HeadlessScript, EventsFireAtTheirTimesInGamePixels)
{
    platform::headless::Reset();
    g_seen.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = CALLBACK_Proc;
    wc.lpszClassName = "ScriptClass";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, "ScriptClass", "T", 0, 0, 0, 512, 288, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(w, nullptr);
    // The picture is a 1024 x 576 game shown at half size, 10 pixels in.
    platform::SetPictureGeometry({1024, 576, {10, 10, 522, 298}});
    std::string err;
    // Comments are allowed and events need not be in time order: the key at 50 is listed after the
    // click at 100.
    ASSERT_TRUE(platform::headless::LoadScript("# test\n"
                                               "100 click 512 400 right\n"
                                               "50  key RETURN\n"
                                               "200 msg 0x001C 1 0\n"
                                               "300 wheel -1\n",
                                               &err))
        << err;
    std::string bad;
    EXPECT_FALSE(platform::headless::LoadScript("10 jump 1 2\n", &bad));
    // The error text has to name the line that could not be read.
    EXPECT_NE(bad.find("line 1"), std::string::npos);
    // The expected list holds each event once, so a load must replace the script before it and not
    // add to it.
    ASSERT_TRUE(platform::headless::LoadScript("100 click 512 400 right\n50 key RETURN\n200 msg 0x001C 1 0\n"
                                               "300 wheel -1\n",
                                               &err));
    std::vector<std::pair<DWORD, UINT>> got;
    MSG m;
    // Runs until the script is done and the queue is empty as well, since the last event may still
    // be waiting to be read.
    while (!platform::headless::ScriptFinished() || PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE)) {
        if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            // Stamped when taken from the queue. Messages are not dispatched here, so the window
            // procedure plays no part in the result.
            got.emplace_back(timeGetTime(), m.message);
            if (m.message == WM_RBUTTONDOWN) {
                // Game pixels are scaled to the picture and then offset: 512 * 512 / 1024 + 10 =
                // 266 across and 400 * 288 / 576 + 10 = 210 down.
                EXPECT_EQ(GET_X_LPARAM(m.lParam), 266);
                EXPECT_EQ(GET_Y_LPARAM(m.lParam), 210);
            }
            if (m.message == WM_MOUSEWHEEL) {
                // One step toward the user is -120; the cast restores the sign of the upper half
                // of wParam.
                EXPECT_EQ(static_cast<short>(HIWORD(m.wParam)), -120);
            }
        } else {
            // Sleeping while the queue is empty lets time reach the next scripted event.
            Sleep(1);
        }
    }
    // A click or key is released 50 ms after its press.
    const std::vector<std::pair<DWORD, UINT>> want = {
        {50, WM_KEYDOWN},    {100, WM_MOUSEMOVE}, {100, WM_RBUTTONDOWN}, {100, WM_KEYUP},
        {150, WM_RBUTTONUP}, {200, 0x001C},       {300, WM_MOUSEWHEEL}};
    // At 100 ms two events meet: the click's move and press come before the release of the key
    // pressed at 50.
    EXPECT_EQ(got, want);
}

}  // namespace
