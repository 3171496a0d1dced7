// Window and message-queue core with Win32 semantics, shared by both back
// ends. Windows live here; the back end only shows them and feeds input.
#include "platform/window.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/backend.h"
#include "platform/charset.h"
#include "platform/time.h"

namespace {

// Frame metrics of an overlapped window with a fixed border.
constexpr int kCaptionHeight = 23;
// Thickness on each side. With the caption, a framed window is 6 pixels wider and 29 taller than
// its client area, so a 640x480 client needs a 646x509 outer rectangle.
constexpr int kFixedFrame = 3;
// Inclusive limit: a second press exactly 500 ms after the first still counts.
constexpr DWORD kDoubleClickMs = 500;
// Full width of the double-click box. InputMouseButton halves it, so the second press may lie up
// to 2 pixels away on each axis.
constexpr int kDoubleClickSize = 4;

// A registered class. name owns the text that wc.lpszClassName is pointed at, so the caller's
// string need not outlive the registration. Copying the struct would leave the pointer on the old
// string.
struct WindowClass {
    WNDCLASSA wc;
    std::string name;
};

// State of one window. The client area is not stored but worked out from outer and style, so a
// change to either must be followed by SyncNative.
struct Window {
    std::string className;
    WNDPROC proc = nullptr;
    std::string title;
    DWORD style = 0;
    DWORD exStyle = 0;
    RECT outer{};   // screen coordinates
    HMENU menu = nullptr;
    HICON icon = nullptr;
    // Keys are compared exactly, so case matters here, unlike in class names. Removing an entry
    // does not free what the handle stands for.
    std::map<std::string, HANDLE> props;
    bool visible = false;
    bool minimized = false;
    // Asks for a WM_PAINT. Take builds that message from this flag, and ValidateRect clears it.
    bool invalid = false;
    // Set at the start of DestroyWindow, so a handler that calls DestroyWindow again during
    // teardown gets FALSE instead of recursing.
    bool destroying = false;
    bool systemMenuHasMove = true;
};

// The last press of one mouse button, kept to recognise a double click. armed is false when there
// is no press the next one could pair with.
struct ClickTrack {
    DWORD time = 0;
    POINT pos{};
    bool armed = false;
};

// State shared by the whole window layer. queueLock guards queue, quitPosted and quitCode; it does
// not cover the window map or the input state.
struct Core {
    std::map<std::string, WindowClass> classes;  // key: upper-cased name
    std::map<HWND, std::unique_ptr<Window>> windows;
    // Grows by 0x10 for each window, which keeps the low bit free for the system menu marker.
    // ResetWindows leaves it alone, so an old handle does not come to mean a new window.
    std::uintptr_t nextHandle = 0x10000;
    std::mutex queueLock;
    std::deque<MSG> queue;
    bool quitPosted = false;
    int quitCode = 0;
    HWND capture = nullptr;
    HWND active = nullptr;
    bool appActive = false;
    HWND mainWindow = nullptr;
    // Client coordinates. The far-off start value makes the first press differ from it, so a move
    // is posted before that press.
    POINT lastMouse{-100000, -100000};
    // Indexed by button: 0 left, 1 right, 2 middle.
    ClickTrack click[3];
    bool keyDown[256] = {};
    int cursorCount = 0;
    platform::PictureGeometry geometry{0, 0, {0, 0, 0, 0}};
    // While false, GetPictureGeometry derives its answer from the main window.
    bool geometrySet = false;
};

// The state is built on the first call, so code running during static initialisation can use it
// too.
Core& core()
{
    static Core c;
    return c;
}

// Used to make class names case-insensitive; null gives an empty string. The unsigned char cast is
// needed because toupper is undefined for negative values, which bytes from 0x80 up would be where
// char is signed.
std::string Upper(const char* s)
{
    std::string r = s ? s : "";
    for (char& ch : r) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return r;
}

// Returns nullptr for a handle that is not in the map. The pointer holds until that window is
// erased; adding other windows does not move it, since the map stores owning pointers.
Window* Find(HWND h)
{
    auto it = core().windows.find(h);
    return it == core().windows.end() ? nullptr : it->second.get();
}

// Client area in screen coordinates. An outer rectangle of {100, 100, 746, 609} with a caption
// gives {103, 126, 743, 606}, which is 640x480.
RECT ClientFromOuter(const Window& w)
{
    RECT r = w.outer;
    if (w.style & WS_CAPTION) {
        r.left += kFixedFrame;
        r.right -= kFixedFrame;
        r.top += kFixedFrame + kCaptionHeight;
        r.bottom -= kFixedFrame;
    }
    // A window smaller than its own frame yields an empty client area rather than a negative size.
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// Hands the back end the client rectangle, not the outer one. Call it after outer or style has
// changed.
void SyncNative(HWND h, Window& w)
{
    platform::GetBackend().SetClientRect(h, ClientFromOuter(w));
}

// Appends to the queue without running any window procedure. Move merging looks at the last entry
// alone, so a button message between two moves keeps both moves and their order.
void Post(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    MSG m{h, message, wParam, lParam, timeGetTime(), {}};
    Core& c = core();
    std::lock_guard<std::mutex> g(c.queueLock);
    // Consecutive mouse moves are merged into the latest, as Windows does.
    if (message == WM_MOUSEMOVE && !c.queue.empty() && c.queue.back().message == WM_MOUSEMOVE &&
        c.queue.back().hwnd == h) {
        c.queue.back() = m;
        return;
    }
    c.queue.push_back(m);
}

// Reads the key table as it stands now, so callers must update keyDown first. That way a left
// press carries MK_LBUTTON and its release does not.
WPARAM MouseKeyState()
{
    Core& c = core();
    WPARAM s = 0;
    if (c.keyDown[VK_LBUTTON]) s |= MK_LBUTTON;
    if (c.keyDown[VK_RBUTTON]) s |= MK_RBUTTON;
    if (c.keyDown[0x04]) s |= MK_MBUTTON;
    if (c.keyDown[VK_SHIFT]) s |= MK_SHIFT;
    if (c.keyDown[VK_CONTROL]) s |= MK_CONTROL;
    return s;
}

// A null filter accepts messages for any window, and a range of 0 to 0 accepts any message.
// Otherwise both ends of the range are included.
bool Matches(const MSG& m, HWND filter, UINT lo, UINT hi)
{
    if (filter && m.hwnd != filter) return false;
    if (lo == 0 && hi == 0) return true;
    return m.message >= lo && m.message <= hi;
}

// Takes the next message for Peek/Get: posted messages first, then WM_QUIT,
// then WM_PAINT for an invalid window when nothing else waits.
bool Take(MSG* out, HWND filter, UINT lo, UINT hi, bool remove)
{
    Core& c = core();
    {
        // The lock covers the queue scan and the quit flag, and no window procedure runs under it.
        // The mutex is not recursive, so a handler that posted a message while it was held would
        // deadlock.
        std::lock_guard<std::mutex> g(c.queueLock);
        for (auto it = c.queue.begin(); it != c.queue.end(); ++it) {
            // Messages the filter rejects stay in place and in order for a later call.
            if (!Matches(*it, filter, lo, hi)) continue;
            *out = *it;
            if (remove) c.queue.erase(it);
            return true;
        }
        // The filter is not applied to WM_QUIT, so a caller that asked for one window or a narrow
        // range can still receive it.
        if (c.quitPosted) {
            *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(c.quitCode), 0, timeGetTime(), {}};
            // Peeking without removal leaves the flag set, so the next call reports WM_QUIT again.
            if (remove) c.quitPosted = false;
            return true;
        }
    }
    // Walks the windows in handle order. The remove flag has no effect here: a procedure that
    // handles WM_PAINT without validating is offered it again on the next call.
    for (auto& [h, w] : c.windows) {
        if (w->invalid && w->visible && !w->minimized) {
            MSG m{h, WM_PAINT, 0, 0, timeGetTime(), {}};
            if (!Matches(m, filter, lo, hi)) continue;
            *out = m;  // stays pending until validated
            return true;
        }
    }
    return false;
}

// Calls the window procedure directly and returns its result, bypassing the queue. The procedure
// may destroy the window, so w must not be used after the call. An unknown window gives 0.
LRESULT Send(HWND h, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* w = Find(h);
    if (!w || !w->proc) return 0;
    return w->proc(h, message, wParam, lParam);
}

}  // namespace

namespace platform {

// The geometry given here takes precedence over the main window's size until ResetWindows.
void SetPictureGeometry(const PictureGeometry& geometry)
{
    core().geometry = geometry;
    core().geometrySet = true;
}

// Without an explicit geometry the picture fills the main window's client area at a scale of 1:1.
// With no main window either, the sizes are zero, which GameToClient checks for.
PictureGeometry GetPictureGeometry()
{
    Core& c = core();
    if (c.geometrySet) return c.geometry;
    PictureGeometry g{0, 0, {0, 0, 0, 0}};
    if (c.mainWindow) {
        RECT r;
        GetClientRect(c.mainWindow, &r);
        // A client rectangle starts at 0,0, so right and bottom are also its width and height.
        g = {r.right, r.bottom, r};
    }
    return g;
}

// Scales a game position into the picture rectangle. With a 640-wide game and a picture from 160
// to 1120, x = 320 becomes 160 + 320 * 960 / 640 = 640.
POINT GameToClient(int gameX, int gameY)
{
    PictureGeometry g = GetPictureGeometry();
    // Guards the divisions below; without a usable size the point passes through unchanged.
    if (g.gameWidth <= 0 || g.gameHeight <= 0) return {gameX, gameY};
    const long pw = g.picture.right - g.picture.left;
    const long ph = g.picture.bottom - g.picture.top;
    // The product is formed in long long so it cannot overflow where long is 32 bits. The division
    // drops the fraction.
    return {static_cast<LONG>(g.picture.left + static_cast<long long>(gameX) * pw / g.gameWidth),
            static_cast<LONG>(g.picture.top + static_cast<long long>(gameY) * ph / g.gameHeight)};
}

HWND MainWindow() { return core().mainWindow; }

// Drops the windows without sending WM_DESTROY or any other message. Native windows go first,
// while their handles are still in the map.
void ResetWindows()
{
    Core& c = core();
    for (auto& [h, w] : c.windows) GetBackend().DestroyNativeWindow(h);
    c.windows.clear();
    c.classes.clear();
    {
        std::lock_guard<std::mutex> g(c.queueLock);
        c.queue.clear();
        c.quitPosted = false;
    }
    // Cleared directly rather than through ReleaseCapture, which would notify a window that no
    // longer exists.
    c.capture = c.active = c.mainWindow = nullptr;
    c.appActive = false;
    c.lastMouse = {-100000, -100000};
    for (auto& k : c.click) k = ClickTrack{};
    std::memset(c.keyDown, 0, sizeof c.keyDown);
    c.cursorCount = 0;
    c.geometrySet = false;
}

void InputMouseMove(HWND window, int x, int y)
{
    Core& c = core();
    if (!Find(window)) return;
    // Stored before posting, for GetCursorPos and for the position check in InputMouseButton.
    c.lastMouse = {x, y};
    Post(window, WM_MOUSEMOVE, MouseKeyState(), MAKELPARAM(x, y));
}

// Feeds one button change in a fixed order: the missing move, the key table, the double-click
// test, then the post.
void InputMouseButton(HWND window, int button, bool down, int x, int y)
{
    Core& c = core();
    Window* w = Find(window);
    if (!w || button < 0 || button > 2) return;
    // A press at a new position is preceded by the move that got it there.
    if (c.lastMouse.x != x || c.lastMouse.y != y) InputMouseMove(window, x, y);
    static const int vk[3] = {VK_LBUTTON, VK_RBUTTON, 0x04};
    static const UINT downMsg[3] = {WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN};
    static const UINT upMsg[3] = {WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP};
    static const UINT dblMsg[3] = {WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, 0x0209};
    // Must come before MouseKeyState below, so that the message's flags include this change.
    c.keyDown[vk[button]] = down;
    UINT message = down ? downMsg[button] : upMsg[button];
    if (down) {
        // Presses on one spot at 1000, 1400 and 1700 ms give down, double click, down, provided
        // the class has CS_DBLCLKS.
        ClickTrack& t = c.click[button];
        const DWORD now = timeGetTime();
        // The unsigned subtraction stays right when the millisecond counter wraps: a press at
        // 0xFFFFFF9C followed by one at 100 is 200 ms apart.
        const bool dbl = t.armed && now - t.time <= kDoubleClickMs && std::abs(t.pos.x - x) <= kDoubleClickSize / 2 &&
                         std::abs(t.pos.y - y) <= kDoubleClickSize / 2;
        WindowClass* cls = nullptr;
        // The class is looked up at each press. If it has been unregistered since, the press is
        // treated as a plain one.
        auto it = c.classes.find(Upper(w->className.c_str()));
        if (it != c.classes.end()) cls = &it->second;
        if (dbl && cls && (cls->wc.style & CS_DBLCLKS)) {
            message = dblMsg[button];
            // Disarmed so that a third quick press starts a new pair instead of making another
            // double click.
            t.armed = false;
        } else {
            t = ClickTrack{now, {x, y}, true};
        }
    }
    Post(window, message, MouseKeyState(), MAKELPARAM(x, y));
}

// The position is converted to screen coordinates, unlike in the move and button messages, which
// carry client coordinates.
void InputWheel(HWND window, int notches, int x, int y)
{
    if (!Find(window) || notches == 0) return;
    POINT p{x, y};
    ClientToScreen(window, &p);
    // One notch down is -120, or 0xFF88 as a WORD. The cast to WORD keeps sign bits from spreading
    // above the high half of the parameter.
    const WPARAM delta = static_cast<WORD>(static_cast<short>(notches * WHEEL_DELTA));
    Post(window, WM_MOUSEWHEEL, (delta << 16) | MouseKeyState(), MAKELPARAM(p.x, p.y));
}

// Builds the message and the flag bits of its lParam. For an ordinary key held down these are 1
// for the first press, 0x40000001 for a repeat and 0xC0000001 for the release.
void InputKey(HWND window, int virtualKey, bool down, bool repeat)
{
    Core& c = core();
    if (!Find(window) || virtualKey <= 0 || virtualKey > 255) return;
    // Read before the table is overwritten, since it decides the previous-state bit below.
    const bool wasDown = c.keyDown[virtualKey];
    c.keyDown[virtualKey] = down;
    // Read after the update, so Alt's own release has alt false. The test on virtualKey still
    // makes it a WM_SYSKEYUP.
    const bool alt = c.keyDown[VK_MENU];
    const bool sys = virtualKey == VK_MENU || virtualKey == VK_F10 || alt;
    UINT message = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    LPARAM lp = 1;
    if (alt) lp |= 1L << 29;
    // Bit 30 is the previous state: set on a release, and on a press when the key was already
    // down.
    if (down ? (repeat || wasDown) : true) lp |= 1L << 30;
    if (!down) lp |= static_cast<LPARAM>(1UL << 31);
    Post(window, message, static_cast<WPARAM>(virtualKey), lp);
}

// Posted, so the close happens when the program takes the message. The window procedure can act on
// WM_SYSCOMMAND before DefWindowProcA turns it into WM_CLOSE.
void InputClose(HWND window)
{
    if (!Find(window)) return;
    Post(window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

void InputFocus(HWND window, bool active)
{
    Core& c = core();
    if (!Find(window)) return;
    // Repeated reports of the same state send nothing, so WM_ACTIVATEAPP marks real changes.
    if (active == c.appActive) return;
    // Both fields are set before the message is sent, so a handler that asks for the active window
    // sees the new state.
    c.appActive = active;
    c.active = active ? window : nullptr;
    Send(window, WM_ACTIVATEAPP, active ? 1 : 0, 0);
}

void InputExpose(HWND window) { InvalidateRect(window, nullptr, FALSE); }

}  // namespace platform

// Returns 0 on refusal: missing name or procedure, a failure requested by the back end, or a name
// already taken regardless of case.
ATOM RegisterClassA(const WNDCLASSA* wc)
{
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
    platform::Backend& b = platform::GetBackend();
    if (b.ShouldFail("RegisterClass")) {
        b.Record(std::string("RegisterClass ") + platform::Cp932ToUtf8(wc->lpszClassName) + " -> failed");
        return 0;
    }
    Core& c = core();
    const std::string key = Upper(wc->lpszClassName);
    if (c.classes.count(key)) return 0;
    c.classes[key] = WindowClass{*wc, wc->lpszClassName};
    // The copied pointer still refers to the caller's string; it is moved to the entry's own name
    // once that entry has its final place in the map.
    c.classes[key].wc.lpszClassName = c.classes[key].name.c_str();
    b.Record(std::string("RegisterClass ") + platform::Cp932ToUtf8(wc->lpszClassName) + " style=" +
             std::to_string(wc->style) + (wc->hCursor ? " cursor" : " nocursor"));
    return static_cast<ATOM>(0xC000 + c.classes.size());
}

// Windows of the class live on, because they hold their own copy of the procedure and icon. They
// stop receiving double-click messages, as that test needs the class entry.
BOOL UnregisterClassA(const char* className, HINSTANCE)
{
    return core().classes.erase(Upper(className)) ? TRUE : FALSE;
}

// Enters the window in the map before creating the native one and before any message, so handlers
// can already use the handle. width and height include the frame.
HWND CreateWindowExA(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, void* param)
{
    Core& c = core();
    platform::Backend& b = platform::GetBackend();
    auto it = c.classes.find(Upper(className));
    if (it == c.classes.end()) return nullptr;
    if (b.ShouldFail("CreateWindow")) {
        b.Record("CreateWindow -> failed");
        return nullptr;
    }
    auto w = std::make_unique<Window>();
    w->className = it->second.name;
    w->proc = it->second.wc.lpfnWndProc;
    w->title = title ? title : "";
    w->style = style;
    w->exStyle = exStyle;
    w->outer = {x, y, x + width, y + height};
    w->menu = menu;
    w->icon = it->second.wc.hIcon;
    HWND h = reinterpret_cast<HWND>(c.nextHandle);
    c.nextHandle += 0x10;
    Window* raw = w.get();
    c.windows[h] = std::move(w);
    if (!b.CreateNativeWindow(h, platform::Cp932ToUtf8(raw->title), ClientFromOuter(*raw), raw->icon)) {
        // No message has been sent yet, so erasing the entry is enough and DestroyWindow is not
        // needed.
        c.windows.erase(h);
        return nullptr;
    }
    char styleText[16];
    std::snprintf(styleText, sizeof styleText, "%#010x", style);
    b.Record("CreateWindow " + platform::Cp932ToUtf8(raw->title) + " style=" + styleText + " " + std::to_string(width) +
             "x" + std::to_string(height));
    // The structure has height before width and y before x. It lives on the stack, so a handler
    // must not keep the pointer after WM_CREATE.
    CREATESTRUCTA cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style), title, className,
                     exStyle};
    // A zero answer to WM_NCCREATE refuses the window, as does -1 from WM_CREATE below. Both paths
    // go through DestroyWindow, so the procedure still receives WM_DESTROY.
    if (!raw->proc(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(h);
        return nullptr;
    }
    if (raw->proc(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(h);
        return nullptr;
    }
    // The latest window without a parent becomes the main one. This follows WM_CREATE, so
    // MainWindow() does not yet return it inside that handler.
    if (!parent) c.mainWindow = h;
    if (style & WS_VISIBLE) {
        // Visibility lives in the visible flag. If the bit stayed in style, GetWindowLongA would
        // report the window as visible even after it was hidden.
        Find(h)->style &= ~WS_VISIBLE;
        ShowWindow(h, SW_SHOW);
    }
    return h;
}

BOOL IsWindow(HWND window) { return Find(window) ? TRUE : FALSE; }

// Tears down in order: capture, messages, native window, queued messages, map entry. FALSE means
// an unknown window or one already being destroyed.
BOOL DestroyWindow(HWND window)
{
    Core& c = core();
    Window* w = Find(window);
    if (!w || w->destroying) return FALSE;
    w->destroying = true;
    platform::GetBackend().Record("DestroyWindow");
    // Done first, while the window can still receive WM_CAPTURECHANGED.
    if (c.capture == window) ReleaseCapture();
    Send(window, WM_DESTROY, 0, 0);
    Send(window, WM_NCDESTROY, 0, 0);
    platform::GetBackend().DestroyNativeWindow(window);
    {
        std::lock_guard<std::mutex> g(c.queueLock);
        // Runs after the handlers, since they may have posted more. A quit requested in WM_DESTROY
        // survives, because it is a flag and not a queue entry.
        c.queue.erase(std::remove_if(c.queue.begin(), c.queue.end(), [&](const MSG& m) { return m.hwnd == window; }),
                      c.queue.end());
    }
    // Frees the Window, so w is dangling from here on.
    c.windows.erase(window);
    if (c.mainWindow == window) c.mainWindow = nullptr;
    if (c.active == window) c.active = nullptr;
    return TRUE;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    switch (message) {
    case WM_NCCREATE:
        // CreateWindowExA treats zero as a refusal, so this default must be nonzero.
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_PAINT:
        // Without this, Take would return WM_PAINT for the window over and over.
        ValidateRect(window, nullptr);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_SYSCOMMAND:
        // The low four bits of a system command are reserved for the system in Win32, so they are
        // masked off before comparing.
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            // Closing runs from SC_CLOSE to WM_CLOSE to DestroyWindow, and a procedure can stop it
            // by handling either message itself.
            return SendMessageA(window, WM_CLOSE, 0, 0);
        case SC_MINIMIZE:
            ShowWindow(window, SW_MINIMIZE);
            return 0;
        case SC_RESTORE:
            ShowWindow(window, SW_RESTORE);
            return 0;
        default:
            return 0;  // interactive move, size and the keyboard menu are not offered
        }
    case WM_SYSKEYDOWN:
        // Bit 29 is the Alt flag that InputKey sets.
        if (wParam == 0x73 && (lParam & (1L << 29))) PostMessageA(window, WM_SYSCOMMAND, SC_CLOSE, 0);  // Alt+F4
        return 0;
    default:
        return 0;
    }
}

BOOL SetPropA(HWND window, const char* name, HANDLE data)
{
    Window* w = Find(window);
    if (!w || !name) return FALSE;
    w->props[name] = data;
    return TRUE;
}

HANDLE GetPropA(HWND window, const char* name)
{
    Window* w = Find(window);
    if (!w || !name) return nullptr;
    auto it = w->props.find(name);
    return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemovePropA(HWND window, const char* name)
{
    Window* w = Find(window);
    if (!w || !name) return nullptr;
    auto it = w->props.find(name);
    if (it == w->props.end()) return nullptr;
    HANDLE v = it->second;
    w->props.erase(it);
    return v;
}

LONG GetWindowLongA(HWND window, int index)
{
    Window* w = Find(window);
    if (!w) return 0;
    switch (index) {
    case GWL_STYLE:
        // The visible and minimized flags are merged into the stored style, so the result follows
        // ShowWindow.
        return static_cast<LONG>(w->style | (w->visible ? WS_VISIBLE : 0) | (w->minimized ? WS_MINIMIZE : 0));
    case GWL_EXSTYLE:
        return static_cast<LONG>(w->exStyle);
    default:
        return 0;  // no dialog procedure, no extra bytes
    }
}

LONG SetWindowLongA(HWND window, int index, LONG value)
{
    Window* w = Find(window);
    if (!w) return 0;
    // Read before the change, because the previous value is what the caller gets back.
    LONG old = GetWindowLongA(window, index);
    if (index == GWL_STYLE) {
        // Both bits are stripped, so a style change neither shows nor minimises a window;
        // ShowWindow does that.
        w->style = static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_MINIMIZE);
        // The outer rectangle stays and the client area changes: without WS_CAPTION, a 646x509
        // window has a client area of 646x509. No WM_SIZE is sent.
        SyncNative(window, *w);
    } else if (index == GWL_EXSTYLE) {
        w->exStyle = static_cast<DWORD>(value);
        platform::GetBackend().SetTopmost(window, (w->exStyle & WS_EX_TOPMOST) != 0);
    }
    return old;
}

HMENU GetMenu(HWND window)
{
    Window* w = Find(window);
    return w ? w->menu : nullptr;
}

// A system menu handle is its window's handle with the low bit set.
HMENU GetSystemMenu(HWND window, BOOL revert)
{
    Window* w = Find(window);
    if (!w) return nullptr;
    if (revert) {
        w->systemMenuHasMove = true;
        platform::GetBackend().Record("GetSystemMenu revert");
        return nullptr;
    }
    // Handles are multiples of 0x10, so the low bit is free and RemoveMenu can mask it off to find
    // the window.
    return reinterpret_cast<HMENU>(reinterpret_cast<std::uintptr_t>(window) | 1);
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags)
{
    Window* w = Find(reinterpret_cast<HWND>(reinterpret_cast<std::uintptr_t>(menu) & ~std::uintptr_t{1}));
    // The Move entry, named by command, is the one item that can be removed. A second removal
    // fails until GetSystemMenu is called with revert.
    if (!w || (flags & MF_BYPOSITION) || position != SC_MOVE || !w->systemMenuHasMove) return FALSE;
    w->systemMenuHasMove = false;
    platform::GetBackend().Record("RemoveMenu SC_MOVE");
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return RemoveMenu(menu, position, flags); }

// Returns whether the window was visible before, not whether the call succeeded. The flags change
// first, then the back end, then messages go out, so handlers see the new state.
BOOL ShowWindow(HWND window, int command)
{
    Core& c = core();
    Window* w = Find(window);
    if (!w) return FALSE;
    const BOOL wasVisible = w->visible ? TRUE : FALSE;
    platform::GetBackend().Record("ShowWindow " + std::to_string(command));
    switch (command) {
    case SW_HIDE:
        w->visible = false;
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
        w->visible = true;
        w->minimized = true;
        break;
    // Commands not listed above show the window and undo a minimise.
    default:
        w->visible = true;
        w->minimized = false;
        break;
    }
    platform::GetBackend().Show(window, command);
    if (w->visible != static_cast<bool>(wasVisible)) Send(window, WM_SHOWWINDOW, w->visible ? 1 : 0, 0);
    if (w->visible && !w->minimized) {
        // A shown or restored window is repainted in full.
        w->invalid = true;
        if (!c.appActive && command != SW_SHOWNOACTIVATE) platform::InputFocus(window, true);
    } else if (w->minimized && c.appActive) {
        platform::InputFocus(window, false);
    }
    return wasVisible;
}

BOOL IsIconic(HWND window)
{
    Window* w = Find(window);
    return w && w->minimized ? TRUE : FALSE;
}

BOOL GetWindowRect(HWND window, RECT* out)
{
    Window* w = Find(window);
    if (!w || !out) return FALSE;
    *out = w->outer;
    return TRUE;
}

BOOL GetClientRect(HWND window, RECT* out)
{
    Window* w = Find(window);
    if (!w || !out) return FALSE;
    RECT c = ClientFromOuter(*w);
    *out = {0, 0, c.right - c.left, c.bottom - c.top};
    return TRUE;
}

BOOL ClientToScreen(HWND window, POINT* p)
{
    Window* w = Find(window);
    if (!w || !p) return FALSE;
    RECT c = ClientFromOuter(*w);
    p->x += c.left;
    p->y += c.top;
    return TRUE;
}

BOOL ScreenToClient(HWND window, POINT* p)
{
    Window* w = Find(window);
    if (!w || !p) return FALSE;
    RECT c = ClientFromOuter(*w);
    p->x -= c.left;
    p->y -= c.top;
    return TRUE;
}

// For a captioned window without a menu this reverses ClientFromOuter: {0, 0, 640, 480} becomes
// {-3, -26, 643, 483}, or 646x509. The origin turns negative, so take the size from the
// differences.
BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD)
{
    if (!rect) return FALSE;
    if (style & WS_CAPTION) {
        rect->left -= kFixedFrame;
        rect->right += kFixedFrame;
        rect->top -= kFixedFrame + kCaptionHeight;
        rect->bottom += kFixedFrame;
    }
    if (menu) rect->top -= 20;
    return TRUE;
}

BOOL SetWindowPos(HWND window, HWND after, int x, int y, int cx, int cy, UINT flags)
{
    Window* w = Find(window);
    if (!w) return FALSE;
    platform::Backend& b = platform::GetBackend();
    // Handles other than the two topmost markers leave the order unchanged.
    if (!(flags & SWP_NOZORDER)) {
        if (after == HWND_TOPMOST) {
            w->exStyle |= WS_EX_TOPMOST;
            b.SetTopmost(window, true);
        } else if (after == HWND_NOTOPMOST) {
            w->exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
            b.SetTopmost(window, false);
        }
    }
    RECT r = w->outer;
    if (!(flags & SWP_NOMOVE)) {
        const LONG wdt = r.right - r.left, hgt = r.bottom - r.top;
        r = {x, y, x + wdt, y + hgt};
    }
    if (!(flags & SWP_NOSIZE)) {
        // The window may not grow past the tracking size it answers with.
        int sw = 0, sh = 0;
        b.ScreenSize(&sw, &sh);
        // The default limit is the screen plus a sizing frame on each side: 1928x1088 for a
        // 1920x1080 screen. The window procedure may change it while handling WM_GETMINMAXINFO.
        MINMAXINFO mm{{0, 0}, {sw, sh}, {0, 0}, {1, 1}, {sw + 2 * (kFixedFrame + 1), sh + 2 * (kFixedFrame + 1)}};
        Send(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mm));
        // The minimum is applied last, so it wins over a smaller maximum, and a zero or negative
        // request becomes 1 by default.
        r.right = r.left + std::max<int>(std::min<int>(cx, mm.ptMaxTrackSize.x), mm.ptMinTrackSize.x);
        r.bottom = r.top + std::max<int>(std::min<int>(cy, mm.ptMaxTrackSize.y), mm.ptMinTrackSize.y);
    }
    // Both comparisons need the old rectangle, so they come before outer is replaced.
    const bool moved = r.left != w->outer.left || r.top != w->outer.top;
    const bool sized = (r.right - r.left) != (w->outer.right - w->outer.left) ||
                       (r.bottom - r.top) != (w->outer.bottom - w->outer.top);
    w->outer = r;
    b.Record("SetWindowPos " + std::to_string(r.left) + "," + std::to_string(r.top) + " " +
             std::to_string(r.right - r.left) + "x" + std::to_string(r.bottom - r.top) +
             ((w->exStyle & WS_EX_TOPMOST) ? " topmost" : ""));
    SyncNative(window, *w);
    if (flags & SWP_SHOWWINDOW) ShowWindow(window, SW_SHOW);
    if (moved) {
        RECT c = ClientFromOuter(*w);
        // WM_MOVE carries the client area's corner on the screen, not the frame's.
        Send(window, WM_MOVE, 0, MAKELPARAM(c.left, c.top));
    }
    if (sized) {
        RECT c;
        GetClientRect(window, &c);
        // WM_SIZE carries the client size. It is sent after outer is updated, so a handler that
        // queries the window gets the same numbers.
        Send(window, WM_SIZE, 0, MAKELPARAM(c.right, c.bottom));
    }
    if (!(flags & SWP_NOREDRAW)) w->invalid = true;
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

int GetSystemMetrics(int index)
{
    int w = 0, h = 0;
    switch (index) {
    case SM_CXSCREEN:
        platform::GetBackend().ScreenSize(&w, &h);
        return w;
    case SM_CYSCREEN:
        platform::GetBackend().ScreenSize(&w, &h);
        return h;
    case SM_CYCAPTION:
        return kCaptionHeight;
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME:
        return kFixedFrame;
    // One pixel wider than the fixed frame; SetWindowPos uses the same sum for its size limit.
    case SM_CXFRAME:
    case SM_CYFRAME:
        return kFixedFrame + 1;
    // The fixed frame is one border and one edge wide.
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXEDGE:
    case SM_CYEDGE:
        return kFixedFrame - 1;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
        return kDoubleClickSize;
    default:
        return 0;
    }
}

BOOL SetWindowTextA(HWND window, const char* text)
{
    Window* w = Find(window);
    if (!w) return FALSE;
    // The title keeps the caller's bytes, which GetWindowTextA returns. The UTF-8 copy is for the
    // back end.
    w->title = text ? text : "";
    const std::string utf8 = platform::Cp932ToUtf8(w->title);
    platform::GetBackend().SetTitle(window, utf8);
    platform::GetBackend().Record("SetWindowText " + utf8);
    return TRUE;
}

int GetWindowTextA(HWND window, char* buffer, int size)
{
    Window* w = Find(window);
    if (!w || !buffer || size <= 0) return 0;
    // One byte is kept for the terminator: with a size of 5, "Window" is cut to "Wind" and 4 is
    // returned.
    const int n = std::min<int>(size - 1, static_cast<int>(w->title.size()));
    std::memcpy(buffer, w->title.data(), static_cast<size_t>(n));
    buffer[n] = 0;
    return n;
}

// The rectangle is ignored and the whole window is marked. Several calls before the next paint
// lead to one WM_PAINT. A null window marks every window.
BOOL InvalidateRect(HWND window, const RECT*, BOOL)
{
    Core& c = core();
    if (!window) {
        for (auto& [h, w] : c.windows) w->invalid = true;
        return TRUE;
    }
    Window* w = Find(window);
    if (!w) return FALSE;
    w->invalid = true;
    return TRUE;
}

BOOL ValidateRect(HWND window, const RECT*)
{
    Window* w = Find(window);
    if (!w) return FALSE;
    w->invalid = false;
    return TRUE;
}

BOOL UpdateWindow(HWND window)
{
    Window* w = Find(window);
    if (!w) return FALSE;
    // Sent directly, ahead of anything in the queue. The flag is not cleared here; that is left to
    // the procedure's ValidateRect.
    if (w->invalid && w->visible) Send(window, WM_PAINT, 0, 0);
    return TRUE;
}

HWND GetActiveWindow() { return core().active; }
HWND GetForegroundWindow() { return core().active; }
BOOL SetForegroundWindow(HWND window) { return Find(window) ? TRUE : FALSE; }
// Focus and activation share one field. Setting it here sends no WM_ACTIVATEAPP and leaves
// appActive as it was.
HWND SetFocus(HWND window)
{
    HWND old = core().active;
    if (Find(window)) core().active = window;
    return old;
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT remove)
{
    if (!msg) return FALSE;
    // Runs before the queue is read, so input the back end delivers now can be returned by this
    // same call.
    platform::GetBackend().PumpEvents();
    return Take(msg, window, filterMin, filterMax, (remove & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax)
{
    if (!msg) return -1;
    for (;;) {
        platform::GetBackend().PumpEvents();
        if (Take(msg, window, filterMin, filterMax, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
        // Pauses between passes instead of spinning. The queue is read again after each wait, so
        // messages posted by another thread are found as well.
        platform::GetBackend().WaitEvents(10);
    }
}

BOOL TranslateMessage(const MSG* msg)
{
    // Character messages are not produced: nothing here reads WM_CHAR.
    return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) ? TRUE : FALSE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    // Messages without a window, such as WM_QUIT, have no procedure to go to and are dropped.
    if (!msg || !msg->hwnd) return 0;
    return Send(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null window is accepted. Such a message reaches the program's loop, but DispatchMessageA
    // will not deliver it.
    if (window && !Find(window)) return FALSE;
    Post(window, message, wParam, lParam);
    return TRUE;
}

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return Send(window, message, wParam, lParam);
}

void PostQuitMessage(int exitCode)
{
    Core& c = core();
    std::lock_guard<std::mutex> g(c.queueLock);
    // A flag rather than a queue entry, so messages already posted are still delivered first.
    // Repeated calls keep the last exit code.
    c.quitPosted = true;
    c.quitCode = exitCode;
}

HWND SetCapture(HWND window)
{
    Core& c = core();
    HWND old = c.capture;
    if (!Find(window)) return old;
    c.capture = window;
    platform::GetBackend().SetCapture(window, true);
    return old;
}

BOOL ReleaseCapture()
{
    Core& c = core();
    HWND old = c.capture;
    // Cleared before the message is sent, so a handler that calls ReleaseCapture again finds
    // nothing to release and does not recurse.
    c.capture = nullptr;
    if (old) {
        platform::GetBackend().SetCapture(old, false);
        Send(old, WM_CAPTURECHANGED, 0, 0);
    }
    return TRUE;
}

HWND GetCapture() { return core().capture; }

BOOL GetCursorPos(POINT* p)
{
    Core& c = core();
    if (!p) return FALSE;
    *p = c.lastMouse;
    // lastMouse is in client coordinates and is converted through the main window, giving a screen
    // position.
    if (c.mainWindow) ClientToScreen(c.mainWindow, p);
    return TRUE;
}

int ShowCursor(BOOL show)
{
    Core& c = core();
    // A counter, not a switch: it starts at 0, and the cursor shows while it is 0 or more. Two
    // hides need two shows to bring it back.
    c.cursorCount += show ? 1 : -1;
    platform::GetBackend().ShowCursor(c.cursorCount >= 0);
    platform::GetBackend().Record(std::string("ShowCursor ") + (show ? "1" : "0") + " -> " + std::to_string(c.cursorCount));
    return c.cursorCount;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    platform::GetBackend().ShowCursor(cursor != nullptr || core().cursorCount >= 0);
    return cursor;
}

// The arguments are ignored. The result is a non-null marker, not a pointer to be followed.
HCURSOR LoadCursorA(HINSTANCE, const char*) { return reinterpret_cast<HCURSOR>(32512); }

short GetAsyncKeyState(int vkey)
{
    if (vkey <= 0 || vkey > 255) return 0;
    // Reflects the input fed in so far, even when the matching message is still queued. 0x8000 is
    // the sign bit of a short, so a held key reads as negative.
    return core().keyDown[vkey] ? static_cast<short>(0x8000) : 0;
}

short GetKeyState(int vkey) { return GetAsyncKeyState(vkey); }
