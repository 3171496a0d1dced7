// Raw input to actions: the key table, the events of the mouse, wheel and
// keys as the window's listener list delivers them, and the actions on
// release. Minimising is the action the tests watch: it leaves a
// "CloseWindow" in the recorded calls.
#include "AppRunSupport.h"
#include "game/KeyConfig.h"

namespace {

using apptest::AppTest;
using apptest::CProbeApp;
namespace hl = platform::headless;

// A key table whose listed events (every one for -1) perform the action.
std::string TableFor(LONG event, const std::string& action)
{
    std::string t = "入力,動作\r\n";
    // An event's number is its line's position after the header. TableFor(1, "A") gives the
    // header, then "x,", "x,A" and "x," for each remaining slot, so other events have an empty
    // action.
    for (LONG i = 0; i < CKeyConfig::kSlotCount; ++i) t += (event < 0 || i == event ? "x," + action : "x,") + "\r\n";
    return t;
}

void LoadTable(CGameApp& app, const std::string& text)
{
    app.GetKeyConfig()->Load(text.data(), static_cast<DWORD>(text.size()));
}

// Gives the total recorded so far, so a test has to compare it before and after a step or expect a
// running total.
int Minimised() { return hl::CountCalls("CloseWindow"); }

TEST(KeyConfig, ReadsOneActionNamePerEventLine)
{
    // Longer than the line the loader keeps. The cut name matches no action, so event 0 stays 0,
    // and the rest of the line must not be taken for event 1.
    const std::string longName(300, 'x');
    const struct {
        const char* what;
        std::string bytes;
        // Only the exceptions are listed. Lines that name no action still use up a slot: in the
        // near-miss case three bad lines leave events 0 to 2 at 0 and オート lands in slot 3.
        std::vector<std::pair<LONG, LONG>> slots;  // event, code; every other slot 0
    } cases[] = {
        {"CR LF lines", "h\r\na,決定\r\nb,取消\r\n", {{0, 1}, {1, 3}}},
        {"LF lines", "h\na,決定\nb,ログ\n", {{0, 1}, {1, 17}}},
        {"last line without an end", "h\r\na,決定\r\nb,VOM", {{0, 1}, {1, 32}}},
        {"the label is not read", "h\r\n決定,取消\r\n", {{0, 3}}},
        {"no comma, unknown, near miss", "h\r\n決定\r\nb,決定する\r\nc,決定 \r\nd,オート\r\n", {{3, 7}}},
        {"a long line is cut and the next read", "h\r\na," + longName + "\r\nb,決定\r\n", {{1, 1}}},
        {"header only", "入力,動作", {}},
        {"lines past slot 35", "h\r\n" + [] {
             std::string s;
             for (int i = 0; i < 40; ++i) s += "k,スキップ\r\n";
             return s;
         }(), [] {
             std::vector<std::pair<LONG, LONG>> v;
             for (LONG i = 0; i < 36; ++i) v.push_back({i, 8});
             return v;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CKeyConfig keys;
        // The length is in Shift-JIS bytes: 3 for the header line, 2 for "x,", 4 for the two
        // characters and 2 for the line end make 11. Slot 0 then holds 1, which even the
        // header-only case must clear.
        keys.Load("h\r\nx,決定\r\n", 11);  // what the load must clear first
        keys.Load(c.bytes.data(), static_cast<DWORD>(c.bytes.size()));
        // Starts one below the first slot and ends one past the last. No case lists those two
        // numbers, so Get has to answer 0 for them.
        for (LONG i = -1; i <= CKeyConfig::kSlotCount; ++i) {
            LONG want = 0;
            for (const auto& [event, code] : c.slots)
                if (event == i) want = code;
            EXPECT_EQ(keys.Get(i), want) << "event " << i;
        }
    }
    CKeyConfig keys;
    keys.Load("h\r\nx,決定\r\n", 11);
    // A null pointer with length 0 still empties the table: slot 0 goes from 1 to 0.
    keys.Load(nullptr, 0);
    EXPECT_EQ(keys.Get(0), 0);
}

TEST(KeyConfig, ActionNamesGiveTheirCodes)
{
    // Names have to match exactly. 決定2 is known with a half-width digit and スキップ２ with a
    // full-width one, so 決定２ gives 0, as does the lower-case vom. Two names share code 17.
    const std::pair<const char*, LONG> names[] = {
        {"決定", 1},           {"決定2", 2},          {"取消", 3},          {"ウィンドウ消去", 4},
        {"フロー", 5},         {"マップ", 6},         {"オート", 7},        {"スキップ", 8},
        {"スキップ２", 9},     {"セーブ", 10},        {"ロード", 11},       {"クイックセーブ", 12},
        {"クイックロード", 13}, {"メニュー", 14},      {"メニューを閉じる", 15}, {"コンフィグ", 16},
        {"履歴スクロール", 17}, {"ログ", 17},          {"履歴上へ", 18},     {"履歴下へ", 19},
        {"タイトルへ戻る", 20}, {"ゲーム終了", 21},    {"パニックボタン", 22}, {"サーフェイスビュア", 23},
        {"サウンドビュア", 24}, {"スクリプトビュア", 25}, {"タスクビュア", 26}, {"直前選択肢へ", 27},
        {"画面変更", 28},      {"最小化", 29},        {"ボイス再生", 30},   {"好感度", 31},
        {"VOM", 32},           {"vom", 0},            {"決定２", 0},        {"", 0},
    };
    for (const auto& [name, code] : names) EXPECT_EQ(CKeyConfig::ActionCode(name), code) << name;
    EXPECT_EQ(CKeyConfig::ActionCode(nullptr), 0);
}

TEST_F(AppTest, EventsReachTheirSlotsAndActOnRelease)
{
    // One message and the slot it should reach. A row expects a single minimise if it has an event
    // and is a release, and none otherwise.
    struct SRow {
        const char* what;
        UINT message;
        WPARAM wParam;
        LONG event;  // -1: no event
        DWORD pressed;
    };
    // Delete shares the middle button's slot. The backward wheel row casts -120 to WORD first,
    // which gives 0xFF88, so the shift puts only those 16 bits into the high word and no sign bits
    // above it.
    std::vector<SRow> rows = {
        {"left down", WM_LBUTTONDOWN, 0, kEventLeftButton, 1},
        {"left up", WM_LBUTTONUP, 0, kEventLeftButton, 0},
        {"right down", WM_RBUTTONDOWN, 0, kEventRightButton, 1},
        {"right up", WM_RBUTTONUP, 0, kEventRightButton, 0},
        {"middle down", WM_MBUTTONDOWN, 0, kEventMiddle, 1},
        {"middle up", WM_MBUTTONUP, 0, kEventMiddle, 0},
        {"Delete up", WM_KEYUP, VK_DELETE, kEventMiddle, 0},
        {"Enter down", WM_KEYDOWN, VK_RETURN, kEventReturn, 1},
        {"Space up", WM_KEYUP, VK_SPACE, kEventSpace, 0},
        {"Ctrl up", WM_KEYUP, VK_CONTROL, kEventControl, 0},
        {"Shift up", WM_KEYUP, VK_SHIFT, kEventShift, 0},
        {"Backspace up", WM_KEYUP, VK_BACK, kEventBackspace, 0},
        {"Insert up", WM_KEYUP, VK_INSERT, kEventInsert, 0},
        {"Home up", WM_KEYUP, VK_HOME, kEventHome, 0},
        {"End up", WM_KEYUP, VK_END, kEventEnd, 0},
        {"Page Up up", WM_KEYUP, VK_PRIOR, kEventPageUp, 0},
        {"Page Down up", WM_KEYUP, VK_NEXT, kEventPageDown, 0},
        {"Escape up", WM_KEYUP, VK_ESCAPE, kEventEscape, 0},
        {"S up", WM_KEYUP, 'S', kEventKeyS, 0},
        {"L up", WM_KEYUP, 'L', kEventKeyL, 0},
        {"O down", WM_KEYDOWN, 'O', kEventKeyO, 1},
        {"O up", WM_KEYUP, 'O', kEventKeyO, 0},
        {"A up", WM_KEYUP, 'A', -1, 0},
        {"Left up", WM_KEYUP, VK_LEFT, -1, 0},
        {"Tab up", WM_KEYUP, VK_TAB, -1, 0},
        {"F10 as a system key", WM_SYSKEYUP, VK_F10, -1, 0},
        // Without the game screen the wheel does nothing.
        {"wheel forward", WM_MOUSEWHEEL, static_cast<WPARAM>(WHEEL_DELTA) << 16, -1, 0},
        {"wheel backward", WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(-WHEEL_DELTA)) << 16, -1, 0},
    };
    // Relies on both the virtual key codes and the kEventF1 numbers running on without gaps for
    // the twelve keys.
    for (int f = 0; f < 12; ++f)
        rows.push_back({"F key up", WM_KEYUP, static_cast<WPARAM>(VK_F1 + f), kEventF1 + f, 0});

    CProbeApp app;
    // The body is only stored here. CreateAndRun calls it later, when the window exists, so rows
    // must outlive that call.
    app.body = [&](CProbeApp& a) {
        const HWND window = a.GetWindow().GetHandle();
        for (const SRow& r : rows) {
            SCOPED_TRACE(std::string(r.what) + " " + std::to_string(r.wParam));
            // Reloaded for each row so that only the expected slot holds the action, and a key
            // reaching another slot would count nothing. For -1 every slot holds it, so a message
            // reaching any slot at all would show up.
            LoadTable(a, TableFor(r.event, "最小化"));
            const int before = Minimised();
            // Never consumed: the listeners after the application see it too.
            EXPECT_EQ(SendMessageA(window, r.message, r.wParam, 0), 0);
            // "left up" expects a difference of 1. "left down" has the same event but is a press,
            // and "A up" has no event, so both expect 0.
            EXPECT_EQ(Minimised() - before, r.event >= 0 && !r.pressed ? 1 : 0);
        }
    };
    CreateAndRun(app);
}

TEST_F(AppTest, APressActsOnNothingAndAQueuedReleaseIsDroppedByItsPress)
{
    CProbeApp app;
    app.body = [&](CProbeApp& a) {
        const HWND window = a.GetWindow().GetHandle();
        // Handles what is queued and looks without removing, so that PumpMessage still finds the
        // message. It stops at WM_PAINT because Windows keeps reporting that message while part of
        // the window is invalid, and waiting for an empty queue might never end.
        auto drain = [&] {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE) && m.message != WM_PAINT) a.PumpMessage();
        };
        // Every slot holds the action, so whichever event acts is counted.
        LoadTable(a, TableFor(-1, "最小化"));

        // Enter held: repeated presses do nothing, the release acts once.
        for (int i = 0; i < 3; ++i) platform::InputKey(window, VK_RETURN, true, i > 0);
        platform::InputKey(window, VK_RETURN, false, false);
        drain();
        EXPECT_EQ(Minimised(), 1);

        // Press and release queued together: the press flushes the release.
        platform::InputMouseButton(window, 0, true, 10, 10);
        platform::InputMouseButton(window, 0, false, 10, 10);
        drain();
        // Still 1 from the Enter release: neither the button's press nor the release queued behind
        // it added an action.
        EXPECT_EQ(Minimised(), 1);

        // Released after the press was handled: one action.
        platform::InputMouseButton(window, 1, true, 10, 10);
        // Handling the press before the release is queued is what keeps the release from being
        // flushed with it.
        drain();
        platform::InputMouseButton(window, 1, false, 10, 10);
        drain();
        EXPECT_EQ(Minimised(), 2);
    };
    CreateAndRun(app);
}

TEST_F(AppTest, ActionsRunOnReleaseAndReportWhetherHandled)
{
    CProbeApp app;
    app.body = [&](CProbeApp& a) {
        // Runs from below the first code to one past the last, so -1, 0 and kActionLast + 1 are
        // tried as unknown codes.
        for (LONG code = -1; code <= kActionLast + 1; ++code) {
            SCOPED_TRACE(code);
            const int minimised = Minimised();
            const DWORD fullScreen = a.GetDraw().IsFullScreen();
            // The second argument is 1 for a press. It must report 0 and request no quit whatever
            // the code is.
            EXPECT_EQ(a.OnAction(code, 1), 0u);
            EXPECT_EQ(a.IsQuitRequested(), 0u);
            // On release each known code reports 1 except kActionHoldSkip, which reports 0 like
            // the unknown ones.
            const DWORD handled = code >= 1 && code <= kActionLast && code != kActionHoldSkip;
            EXPECT_EQ(a.OnAction(code, 0), handled);
            // The quit action only sets the request, so the loop can go on to the codes after it.
            EXPECT_EQ(a.IsQuitRequested(), code == kActionQuit ? 1u : 0u);
            EXPECT_EQ(a.GetDraw().IsFullScreen() != fullScreen, code == kActionScreenMode);
            EXPECT_EQ(Minimised() - minimised, code == kActionMinimise ? 1 : 0);
            // Cleared for the next code, whose press is expected to find no quit request.
            a.SetQuitRequest(0);
            // Switches back, so that the codes after this one start in the same screen mode.
            if (code == kActionScreenMode) a.ToggleScreenMode();
        }
    };
    CreateAndRun(app);
}

TEST_F(AppTest, WindowMessagesTheApplicationAnswers)
{
    CProbeApp app;
    app.body = [&](CProbeApp& a) {
        const HWND window = a.GetWindow().GetHandle();
        // Under Windows a nonzero answer to WM_ERASEBKGND means that the background needs no
        // further erasing.
        EXPECT_EQ(a.HandleMessage(window, WM_ERASEBKGND, 0, 0), 1);
        // The screen saver does not start, the close box only asks.
        EXPECT_EQ(SendMessageA(window, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 1);
        EXPECT_EQ(SendMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0), 1);
        EXPECT_TRUE(IsWindow(window));
        EXPECT_EQ(a.IsQuitRequested(), 1u);
        // Takes back the request made by the close box, so the rest of the body runs without a
        // pending quit.
        a.SetQuitRequest(0);
        // Minimising is not consumed: 0 lets the message go on to its usual handling.
        EXPECT_EQ(a.HandleMessage(window, WM_SYSCOMMAND, SC_MINIMIZE, 0), 0);
        // Starts zeroed, so the 2000s read below can only have been written by the handler through
        // the pointer in lParam.
        MINMAXINFO info{};
        EXPECT_EQ(a.HandleMessage(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info)), 0);
        EXPECT_EQ(info.ptMaxSize.x, 2000);
        EXPECT_EQ(info.ptMaxTrackSize.y, 2000);
        // Losing the focus in full screen goes back to the window for good.
        a.GetOptions().windowed = 0;
        a.ToggleScreenMode();
        ASSERT_EQ(a.GetDraw().IsFullScreen(), 1u);
        // A wParam of 0 means that the application is being deactivated.
        EXPECT_EQ(a.HandleMessage(window, WM_ACTIVATEAPP, 0, 0), 0);
        EXPECT_EQ(a.GetDraw().IsFullScreen(), 0u);
        // The option changes along with the display, from the 0 set above to 1, so the window mode
        // stays chosen afterwards.
        EXPECT_EQ(a.GetOptions().windowed, 1);
    };
    CreateAndRun(app);
}

}  // namespace
