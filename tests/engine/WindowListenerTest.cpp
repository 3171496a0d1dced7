// The listener list, the engine window, the mouse and the application's
// start-up on the headless back end.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Mouse.h"
#include "engine/VKTApp.h"
#include "engine/VKTWindow.h"
#include "platform/headless/Headless.h"
#include "platform/time.h"

namespace {

// Shared by the listeners of a test, so that it shows the order of calls between them.
std::vector<std::string> g_log;

// Recorded calls are UTF-8, while this file's plain literals are Shift-JIS.
std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// Logs its tag before it runs the hook, so a nested dispatch started in the hook appears after it.
// A nonzero result consumes the message.
class Listener : public CNamedObject {
public:
    explicit Listener(std::string tag, LRESULT result = 0) : tag(std::move(tag)), result(result) {}
    LRESULT HandleMessage(HWND w, UINT m, WPARAM wp, LPARAM lp) override
    {
        g_log.push_back(tag);
        if (onMessage) onMessage(w, m, wp, lp);
        return result;
    }
    std::string tag;
    LRESULT result;
    std::function<void(HWND, UINT, WPARAM, LPARAM)> onMessage;
};

class ListenerList : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::headless::Reset();
        g_log.clear();
    }
    CWndProcList list;
};

// a returns 0 and lets the message pass; b's 7 stops the walk and becomes the result of Dispatch,
// so c isn't asked. A disabled b is skipped without being removed, and c answers with 9.
TEST_F(ListenerList, OrderAndConsumption)
{
    Listener a("a"), b("b", 7), c("c", 9);
    list.Add(&a, 1);
    list.Add(&b, 0);
    list.Add(&c, 0);
    EXPECT_EQ(list.Dispatch(nullptr, WM_USER, 0, 0), 7);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a", "b"}));
    b.m_disabled = 1;
    g_log.clear();
    EXPECT_EQ(list.Dispatch(nullptr, WM_USER, 0, 0), 9);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a", "c"}));
}

TEST_F(ListenerList, SelfRemovalAndReAdding)
{
    Listener a("a"), b("b");
    list.Add(&a, 1);
    list.Add(&b, 0);
    // Removal is only a request, so a listener can make it from its own handler; the entry goes
    // when the dispatch ends.
    b.onMessage = [&](HWND, UINT, WPARAM, LPARAM) { b.SetRemoveRequest(1); };
    b.m_disabled = 0;
    list.Dispatch(nullptr, WM_USER, 0, 0);
    EXPECT_EQ(list.GetCount(), 1u);
    EXPECT_FALSE(list.Contains(&b));
    g_log.clear();
    list.Dispatch(nullptr, WM_USER, 0, 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a"}));

    // Asking for removal and being added again before the next dispatch
    // leaves one entry with the keep flag of the first addition.
    a.SetRemoveRequest(1);
    EXPECT_EQ(list.Add(&a, 0), 1u);
    EXPECT_EQ(a.m_keep, 1u);
    EXPECT_EQ(a.IsRemoveRequested(), 0u);
    // Adding a listener that is already in the list also reports 1, so the result does not tell
    // whether an entry was made.
    EXPECT_EQ(list.Add(&a, 0), 1u);
    EXPECT_EQ(list.GetCount(), 1u);
    list.Dispatch(nullptr, WM_USER, 0, 0);
    EXPECT_TRUE(list.Contains(&a));
}

// Being dropped resets the disabled flag unless the listener was added with keep, so a plain one
// starts enabled if it is added again.
TEST_F(ListenerList, DroppedListenerKeepsDisabledOnlyWithKeep)
{
    Listener kept("k"), plain("p");
    list.Add(&kept, 1);
    list.Add(&plain, 0);
    kept.m_disabled = plain.m_disabled = 1;
    kept.SetRemoveRequest(1);
    plain.SetRemoveRequest(1);
    list.Dispatch(nullptr, WM_USER, 0, 0);
    EXPECT_EQ(kept.m_disabled, 1u);
    EXPECT_EQ(plain.m_disabled, 0u);
    EXPECT_EQ(list.GetCount(), 0u);
}

// The list holds 256 entries, and one marked for removal keeps its place until a dispatch purges
// it. After that purge 255 are left and the extra one fits.
TEST_F(ListenerList, The257thIsRefusedUntilAPurge)
{
    std::vector<std::unique_ptr<Listener>> many;
    for (int i = 0; i < 256; ++i) {
        many.push_back(std::make_unique<Listener>("x"));
        ASSERT_EQ(list.Add(many.back().get(), 0), 1u);
    }
    Listener extra("extra");
    many[5]->SetRemoveRequest(1);  // pending removal still counts
    EXPECT_EQ(list.Add(&extra, 0), 0u);
    list.Dispatch(nullptr, WM_USER, 0, 0);
    EXPECT_EQ(list.Add(&extra, 0), 1u);
    EXPECT_EQ(list.GetCount(), 256u);
}

// The inner walk logs a, c and late, skipping b because of its request. The outer walk then goes
// on from a to c and late. Purging in the inner dispatch would shift entries under the outer
// walk's position, so b stays until the outermost dispatch ends.
TEST_F(ListenerList, NestedDispatchThatRemovesAListenerLeavesTheOuterWalkIntact)
{
    Listener a("a"), b("b"), c("c"), late("late");
    list.Add(&a, 1);
    list.Add(&b, 0);
    list.Add(&c, 0);
    a.onMessage = [&](HWND w, UINT m, WPARAM wp, LPARAM lp) {
        // The inner message has another number, so a's hook returns here and does not dispatch
        // forever.
        if (m != WM_USER) return;
        // A listener that sends a message: the inner dispatch removes b and
        // a listener joins during it.
        b.SetRemoveRequest(1);
        list.Add(&late, 0);
        list.Dispatch(w, WM_USER + 1, wp, lp);
        EXPECT_TRUE(list.Contains(&b));  // not purged under the outer walk
    };
    list.Dispatch(nullptr, WM_USER, 0, 0);
    EXPECT_EQ(g_log, (std::vector<std::string>{"a", "a", "c", "late", "c", "late"}));
    EXPECT_FALSE(list.Contains(&b));
    EXPECT_EQ(list.GetCount(), 3u);
}

class App : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::headless::Reset();
        AppInit(GetModuleHandleA(nullptr), nullptr, "", SW_SHOW, 103, 3, 4);
    }
};

// Stands in for the application's own loop with a short one that a test can watch. It ends when
// PumpMessage returns false, so each test has to bring about a close or a quit, or CreateAndRun
// would not return.
class LoopApp : public CVKTApp {
public:
    DWORD Run() override
    {
        // 0xFFFFFFFE is the highest priority Insert takes, so drawing comes after the tasks of
        // lower priority.
        GetTaskManager().Insert(&GetDraw(), 0xFFFFFFFE);
        for (;;) {
            if (!PumpMessage()) break;
            GetTaskManager().Run(0);
            GetTaskManager().Run(1);
            GetTaskManager().EndFrame();
            Sleep(1);
            // Called after the frame's message and both phases, so a hook sees their results.
            if (onFrame) onFrame();
        }
        return 0;
    }
    std::function<void()> onFrame;
};

TEST_F(App, WindowSizeModes)
{
    struct Case {
        DWORD mode;
        int w, h;
    };
    // Modes 1 and 2 shrink 1024x576 to 640x360 and 800x450, which keeps its shape; an unknown mode
    // such as 7 gives the full size.
    for (const Case c : {Case{0, 1024, 576}, Case{1, 640, 360}, Case{2, 800, 450}, Case{7, 1024, 576}}) {
        LoopApp app;
        app.SetSizeMode(c.mode);
        // GetWindowSize reads the game size that CreateAndRun stores.
        app.onFrame = [] {};
        platform::headless::Reset();
        AppInit(GetModuleHandleA(nullptr), nullptr, "", SW_SHOW, 103, 3, 4);
        // The scripted close is what ends the loop for this case.
        platform::headless::LoadScript("5 close\n", nullptr);
        app.CreateAndRun(1024, 576, 2048, 0, c.mode, 0, 1360, 768);
        int w = 0, h = 0;
        app.GetWindowSize(&w, &h);
        EXPECT_EQ(w, c.w) << c.mode;
        EXPECT_EQ(h, c.h) << c.mode;
    }
}

TEST_F(App, StartUpOpensTheTitledWindowRunsTheLoopAndEndsOnClose)
{
    LoopApp app;
    int frames = 0;
    app.onFrame = [&] { ++frames; };
    ASSERT_TRUE(platform::headless::LoadScript("1000 close\n", nullptr));
    EXPECT_EQ(app.CreateAndRun(1024, 576, 2048, 0, 0, 1, 1360, 768), 0u);
    EXPECT_EQ(GetApp(), &app);
    EXPECT_EQ(platform::headless::CountCalls(U8(u8"CreateWindow 霧鏡Moonhollow　「The Second Lantern」 style=0x00ca0000")), 1);
    EXPECT_EQ(platform::headless::CountCalls("RegisterClass VKT_ADV_SYSTEM_APP_ZORAVI_MH1_CLASS style=8 nocursor"), 1);
    // 5 is SW_SHOW, the show command given to AppInit in SetUp.
    EXPECT_EQ(platform::headless::CountCalls("ShowWindow 5"), 1);
    EXPECT_EQ(platform::headless::CountCalls("DestroyWindow"), 1);
    // The pacer holds the loop to 30 frames a second: about 30 frames.
    EXPECT_GE(frames, 29);
    EXPECT_LE(frames, 32);
    // The bars fill the display around the game on each side: (1360 - 1024) / 2 = 168 and (768 -
    // 576) / 2 = 96.
    EXPECT_EQ(app.GetDraw().GetBarWidth(), 168);
    EXPECT_EQ(app.GetDraw().GetBarHeight(), 96);
    // The window was sized to the game's client area and centred.
    EXPECT_EQ(platform::headless::CountCalls("SetWindowPos 445,237 1030x605"), 1);
}

TEST_F(App, FailedWindowCreationShowsTheBoxAndStartsNothing)
{
    for (const char* op : {"RegisterClass", "CreateWindow"}) {
        // Forgets the calls of the previous round, so that the counts below cover one failure
        // only.
        platform::headless::Reset();
        AppInit(GetModuleHandleA(nullptr), nullptr, "", SW_SHOW, 103, 3, 4);
        LoopApp app;
        bool ran = false;
        app.onFrame = [&] { ran = true; };
        platform::headless::FailNext(op);
        // 0 is also the result of a normal run, so the failure has to be told from the box, the
        // hook that never ran and the application that was not registered.
        EXPECT_EQ(app.CreateAndRun(1024, 576, 2048, 0, 0, 1, 1360, 768), 0u);
        EXPECT_FALSE(ran);
        EXPECT_NE(GetApp(), &app);
        EXPECT_EQ(platform::headless::CountCalls("MessageBox caption=\"err\" text=\"Create Window error.\" type=0"),
                  1)
            << op;
        EXPECT_EQ(platform::headless::CountCalls("ShowWindow"), 0);
    }
}

TEST_F(App, ApplicationFolderEndsInOneSeparatorAndNeverOverflows)
{
    SetAppDirectoryFrom("\\home\\game");
    EXPECT_STREQ(GetAppDirectory(), "\\home\\game\\");
    SetAppDirectoryFrom("C:\\");
    EXPECT_STREQ(GetAppDirectory(), "C:\\");
    // 258 characters, the separator and the terminating zero make 260, the Win32 MAX_PATH. One
    // character more gives an empty folder and not a cut path.
    const std::string fits(258, 'a');
    SetAppDirectoryFrom(fits.c_str());
    EXPECT_EQ(std::string(GetAppDirectory()), fits + "\\");
    const std::string tooLong(259, 'a');
    SetAppDirectoryFrom(tooLong.c_str());
    EXPECT_STREQ(GetAppDirectory(), "");
}

TEST_F(App, MouseScalingTable)
{
    struct Case {
        DWORD sizeMode;
        DWORD centred;
        int clientX, clientY;
        LONG x, y;
    };
    // Client positions are scaled back to game coordinates: in mode 1, 320 * 1024 / 640 = 512 and
    // 180 * 576 / 360 = 288; in mode 2, 400 * 1024 / 800 = 512. At full size they stay as they
    // are.
    const Case cases[] = {
        {1, 0, 320, 180, 512, 288}, {2, 0, 400, 225, 512, 288}, {0, 0, 300, 200, 300, 200},
    };
    for (const Case& c : cases) {
        platform::headless::Reset();
        AppInit(GetModuleHandleA(nullptr), nullptr, "", SW_SHOW, 103, 3, 4);
        LoopApp app;
        POINT got{};
        // The window handle and the scaling exist only while the application runs, so the message
        // is sent and the position copied from inside the loop.
        app.onFrame = [&] {
            GetGlobalMouse()->HandleMessage(app.GetWindow().GetHandle(), WM_MOUSEMOVE, 0,
                                            MAKELPARAM(c.clientX, c.clientY));
            got = GetGlobalMouse()->GetPos();
            PostQuitMessage(0);
        };
        app.CreateAndRun(1024, 576, 2048, 0, c.sizeMode, 1, 1360, 768);
        EXPECT_EQ(got.x, c.x) << c.clientX;
        EXPECT_EQ(got.y, c.y) << c.clientY;
    }
}

TEST_F(App, ScriptedInputReachesTheListenersInOrder)
{
    LoopApp app;
    Listener task("task");
    std::vector<std::pair<DWORD, UINT>> seen;
    task.onMessage = [&](HWND, UINT m, WPARAM, LPARAM) {
        // Keeps the moves and the left and right button messages; others, such as the close, would
        // upset the comparison.
        if (m >= WM_MOUSEMOVE && m <= WM_RBUTTONUP) seen.emplace_back(timeGetTime(), m);
    };
    bool added = false;
    app.onFrame = [&] {
        // Added from the first frame, when the window's list already has the mouse listener at its
        // front.
        if (!added) app.GetWindow().GetListenerList().Add(&task, 0);
        added = true;
    };
    // Each action puts a move to its position ahead of the button message, so the click yields
    // three messages and down and up two each.
    ASSERT_TRUE(platform::headless::LoadScript("100 click 200 100\n200 down 10 10\n250 up 900 500\n400 close\n",
                                               nullptr));
    app.CreateAndRun(1024, 576, 2048, 0, 0, 0, 1360, 768);
    const std::vector<std::pair<DWORD, UINT>> want = {{100, WM_MOUSEMOVE}, {100, WM_LBUTTONDOWN},
                                                      {100, WM_LBUTTONUP}, {200, WM_MOUSEMOVE},
                                                      {200, WM_LBUTTONDOWN}, {250, WM_MOUSEMOVE},
                                                      {250, WM_LBUTTONUP}};
    ASSERT_EQ(seen.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(seen[i].second, want[i].second) << i;
        // The loop takes one message a frame: the three messages of a click
        // arrive over three frames.
        EXPECT_GE(seen[i].first, want[i].first) << i;
        EXPECT_LE(seen[i].first, want[i].first + 3 * 34) << i;
    }
    // The mouse listener, ahead of the task, saw the last position.
    EXPECT_EQ(GetGlobalMouse()->GetPos().x, 900);
    EXPECT_EQ(GetGlobalMouse()->GetPos().y, 500);
}

}  // namespace
