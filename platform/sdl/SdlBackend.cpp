// The SDL2 back end: real windows, input translated into window messages,
// message boxes and display modes.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>

#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/gdi.h"
#include "platform/resources.h"
#include "platform/sdl/SdlWindows.h"
#include "platform/window.h"

namespace platform {
namespace {

// Gives the virtual key code for an SDL key, or 0 for a key without one, which Handle then drops.
// Letters and digits use their ASCII capitals and digits as codes: SDLK_c is 'A' + 2, that is 'C'.
int TranslateKey(SDL_Keycode k)
{
    if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
    if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
    if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + (k - SDLK_F1);
    // SDL numbers the keypad 1 to 9 in a row with 0 after the 9, so keypad 0 cannot join this
    // range and has its own case below.
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return VK_NUMPAD0 + 1 + (k - SDLK_KP_1);
    switch (k) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_TAB: return VK_TAB;
    case SDLK_BACKSPACE: return VK_BACK;
    // Left and right modifier keys share one code, so the program cannot tell them apart.
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_UP: return VK_UP;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_HOME: return VK_HOME;
    case SDLK_END: return VK_END;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_KP_0: return VK_NUMPAD0;
    default: return 0;
    }
}

class SdlBackend;
// The live back end, set by its constructor and cleared by its destructor, so that
// sdl::NativeWindow can reach it from outside the class.
SdlBackend* g_sdl = nullptr;

// Ties each HWND to an SDL window and back. SDL video starts on first need through VideoUp. Events
// come in through PumpEvents or WaitEvents, and Handle turns them into the Input calls of the
// window layer. While m_fullscreen is set, the size and mode queries answer from m_mode instead of
// the desktop.
class SdlBackend final : public Backend {
public:
    SdlBackend() { g_sdl = this; }

    ~SdlBackend() override
    {
        g_sdl = nullptr;
        for (auto& [h, w] : m_windows) {
            // The picture is dropped while its SDL window still exists, and the windows go before
            // the video subsystem that owns them.
            ForgetWindowPicture(h);
            SDL_DestroyWindow(w);
        }
        m_windows.clear();
        if (m_videoUp) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    const char* Name() const override { return "sdl"; }

    bool CreateNativeWindow(HWND window, const std::string& title, const RECT& client, HICON icon) override
    {
        if (!VideoUp()) return false;
        // Created hidden; Show makes it visible. An empty or inverted rectangle still gives a
        // window of at least 1 by 1.
        SDL_Window* w = SDL_CreateWindow(title.c_str(), client.left, client.top, std::max(1L, long(client.right - client.left)),
                                         std::max(1L, long(client.bottom - client.top)), SDL_WINDOW_HIDDEN);
        if (!w) {
            std::fprintf(stderr, "SDL_CreateWindow: %s\n", SDL_GetError());
            return false;
        }
        if (const IconResource* ic = IconFromHandle(icon)) {
            // The surface borrows the resource's pixels, and its pitch is four bytes a pixel. SDL
            // makes its own copy for the icon, so the surface can be freed at once.
            SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(ic->argb), ic->width,
                                                                ic->height, 32, ic->width * 4, SDL_PIXELFORMAT_ARGB8888);
            if (s) {
                SDL_SetWindowIcon(w, s);
                SDL_FreeSurface(s);
            }
        }
        m_windows[window] = w;
        // SDL events carry only the window's number, so this second map is needed to find the
        // HWND; both maps must change together.
        m_ids[SDL_GetWindowID(w)] = window;
        return true;
    }

    void DestroyNativeWindow(HWND window) override
    {
        auto it = m_windows.find(window);
        if (it == m_windows.end()) return;
        // The number has to be asked for before the window is destroyed.
        m_ids.erase(SDL_GetWindowID(it->second));
        ForgetWindowPicture(window);
        SDL_DestroyWindow(it->second);
        m_windows.erase(it);
    }

    void SetTitle(HWND window, const std::string& title) override
    {
        if (SDL_Window* w = Native(window)) SDL_SetWindowTitle(w, title.c_str());
    }

    void SetClientRect(HWND window, const RECT& client) override
    {
        SDL_Window* w = Native(window);
        if (!w) return;
        // Width and height are held to at least 1, as at creation.
        SDL_SetWindowSize(w, std::max(1L, long(client.right - client.left)), std::max(1L, long(client.bottom - client.top)));
        SDL_SetWindowPosition(w, client.left, client.top);
    }

    void Show(HWND window, int command) override
    {
        SDL_Window* w = Native(window);
        if (!w) return;
        switch (command) {
        case SW_HIDE: SDL_HideWindow(w); break;
        case SW_MINIMIZE:
        case SW_SHOWMINIMIZED: SDL_MinimizeWindow(w); break;
        case SW_RESTORE: SDL_RestoreWindow(w); break;
        // Every other command, the plain show ones included, shows the window and brings it to the
        // front.
        default:
            SDL_ShowWindow(w);
            SDL_RaiseWindow(w);
            break;
        }
    }

    void SetTopmost(HWND window, bool topmost) override
    {
        if (SDL_Window* w = Native(window)) SDL_SetWindowAlwaysOnTop(w, topmost ? SDL_TRUE : SDL_FALSE);
    }

    void SetCapture(HWND, bool on) override
    {
        // Does nothing before video is up, and does not start it just for this.
        if (m_videoUp) SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
    }

    void ShowCursor(bool visible) override
    {
        if (m_videoUp) SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }

    void PumpEvents() override
    {
        if (!m_videoUp) return;
        // Done on each pump, ahead of the events, so waiting pictures are shown even when no input
        // arrives.
        PresentPendingPictures();
        SDL_Event e;
        while (SDL_PollEvent(&e)) Handle(e);
    }

    void WaitEvents(DWORD timeoutMs) override
    {
        if (!m_videoUp) {
            // Without video there are no events to wait for; sleeping the full time keeps a
            // waiting loop from spinning.
            SDL_Delay(timeoutMs);
            return;
        }
        SDL_Event e;
        // Takes at most one event, so the wait ends as soon as something happens. Others stay
        // queued for the next PumpEvents or WaitEvents.
        if (SDL_WaitEventTimeout(&e, static_cast<int>(timeoutMs))) Handle(e);
    }

    int MessageBox(HWND owner, const std::string& text, const std::string& caption, UINT type, bool) override
    {
        // Printed first, so the text reaches the terminal even where no box can be shown.
        std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
        // Three is the most that a case below adds.
        SDL_MessageBoxButtonData buttons[3];
        int count = 0;
        auto add = [&](int id, const char* label) { buttons[count++] = SDL_MessageBoxButtonData{0, id, label}; };
        // The low four bits of the type choose the buttons, the next four the icon. An unlisted
        // button set gets a lone OK.
        switch (type & 0xF) {
        case MB_OKCANCEL: add(IDOK, "OK"); add(IDCANCEL, "Cancel"); break;
        case MB_YESNOCANCEL: add(IDYES, "Yes"); add(IDNO, "No"); add(IDCANCEL, "Cancel"); break;
        case MB_YESNO: add(IDYES, "Yes"); add(IDNO, "No"); break;
        case MB_RETRYCANCEL: add(IDRETRY, "Retry"); add(IDCANCEL, "Cancel"); break;
        case MB_ABORTRETRYIGNORE: add(IDABORT, "Abort"); add(IDRETRY, "Retry"); add(IDIGNORE, "Ignore"); break;
        default: add(IDOK, "OK"); break;
        }
        // The second button is the default only if there is one: MB_YESNO with MB_DEFBUTTON2 makes
        // it No, while a lone OK stays the default.
        const int def = (type & MB_DEFBUTTON2) && count > 1 ? 1 : 0;
        buttons[def].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        // Escape picks the last button, such as Cancel or No. With a single OK both flags land on
        // the same button, hence the |=.
        buttons[count - 1].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
        switch (type & 0xF0) {
        case MB_ICONHAND: flags = SDL_MESSAGEBOX_ERROR; break;
        case MB_ICONEXCLAMATION: flags = SDL_MESSAGEBOX_WARNING; break;
        default: break;
        }
        SDL_MessageBoxData data{flags, VideoUp() ? Native(owner) : nullptr, caption.c_str(), text.c_str(), count, buttons, nullptr};
        int answer = buttons[def].buttonid;
        // With no video, a failed call or a box closed without a choice (a negative answer), the
        // default button counts as pressed, so the caller gets one of the offered ids.
        if (!VideoUp() || SDL_ShowMessageBox(&data, &answer) != 0 || answer < 0) answer = buttons[def].buttonid;
        return answer;
    }

    void ScreenSize(int* width, int* height) override
    {
        SDL_DisplayMode m{};
        // The desktop size counts only while windowed. In full screen the program gets the mode it
        // set, and without a usable desktop mode it gets 1024 by 768.
        if (VideoUp() && SDL_GetDesktopDisplayMode(0, &m) == 0 && m_fullscreen == false) {
            *width = m.w;
            *height = m.h;
        } else if (m_fullscreen) {
            *width = m_mode.width;
            *height = m_mode.height;
        } else {
            *width = 1024;
            *height = 768;
        }
    }

    std::vector<DisplayMode> DisplayModes() override
    {
        std::vector<DisplayMode> modes;
        if (!VideoUp()) return modes;
        const int n = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < n; ++i) {
            SDL_DisplayMode m{};
            // SDL counts 24 used bits for formats that store a pixel in 32, so 24 is reported as
            // 32. Modes that cannot be read are left out.
            if (SDL_GetDisplayMode(0, i, &m) == 0)
                modes.push_back({m.w, m.h, static_cast<int>(SDL_BITSPERPIXEL(m.format) == 24 ? 32 : SDL_BITSPERPIXEL(m.format)), m.refresh_rate});
        }
        return modes;
    }

    DisplayMode CurrentDisplayMode() override
    {
        if (m_fullscreen) return m_mode;
        SDL_DisplayMode m{};
        // With no desktop mode to read, the fallback has the same size as the one in ScreenSize.
        if (!VideoUp() || SDL_GetDesktopDisplayMode(0, &m) != 0) return {1024, 768, 32, 60};
        return {m.w, m.h, 32, m.refresh_rate};
    }

    bool SetDisplayMode(const DisplayMode& mode, bool test) override
    {
        if (!VideoUp()) return false;
        // The unknown format and the refresh rate of 0 leave both to SDL; only the size is asked
        // for.
        SDL_DisplayMode want{SDL_PIXELFORMAT_UNKNOWN, mode.width, mode.height, 0, nullptr};
        SDL_DisplayMode got{};
        // SDL may answer with a larger mode, so the size is compared: a request for 640x480 that
        // yields 800x600 is refused.
        if (!SDL_GetClosestDisplayMode(0, &want, &got) || got.w != mode.width || got.h != mode.height) return false;
        // A test ends here, before the window or the stored mode is touched.
        if (test) return true;
        SDL_Window* w = Native(MainWindow());
        if (w) {
            // The mode is set first because SDL uses the window's display mode when it goes full
            // screen. If either call fails, m_fullscreen and m_mode keep their old values.
            if (SDL_SetWindowDisplayMode(w, &got) != 0 || SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN) != 0)
                return false;
        }
        // Also reached without a main window; the mode is then only remembered and reported by the
        // queries.
        m_fullscreen = true;
        m_mode = mode;
        return true;
    }

    void RestoreDisplayMode() override
    {
        // Makes a second call, or one without a mode set before, harmless to the window.
        if (!m_fullscreen) return;
        m_fullscreen = false;
        if (SDL_Window* w = Native(MainWindow())) SDL_SetWindowFullscreen(w, 0);
    }

    void Record(const std::string&) override {}
    bool ShouldFail(const char*) override { return false; }

    SDL_Window* Native(HWND window)
    {
        auto it = m_windows.find(window);
        return it == m_windows.end() ? nullptr : it->second;
    }

private:
    // Starts SDL video on first need and remembers the outcome either way. A failure is not tried
    // again, so its message is printed once and later callers go straight to their fallbacks.
    bool VideoUp()
    {
        if (m_videoUp) return true;
        if (m_videoFailed) return false;
        // Hints go before the start of video. The first keeps a drag reporting to the window when
        // the mouse leaves it; the second keeps a full-screen window from being minimised when it
        // loses focus.
        SDL_SetHint(SDL_HINT_MOUSE_AUTO_CAPTURE, "1");
        SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            std::fprintf(stderr, "SDL video: %s\n", SDL_GetError());
            m_videoFailed = true;
            return false;
        }
        m_videoUp = true;
        return true;
    }

    // Null for a window not in the map, for example one destroyed while its events were still
    // queued; Handle drops those events.
    HWND ById(Uint32 id)
    {
        auto it = m_ids.find(id);
        return it == m_ids.end() ? nullptr : it->second;
    }

    void Handle(const SDL_Event& e)
    {
        switch (e.type) {
        case SDL_WINDOWEVENT: {
            HWND h = ById(e.window.windowID);
            if (!h) return;
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE: InputClose(h); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: InputFocus(h, true); break;
            case SDL_WINDOWEVENT_FOCUS_LOST: InputFocus(h, false); break;
            case SDL_WINDOWEVENT_EXPOSED:
            // A changed size is treated like an uncovered window: both ask for a repaint.
            case SDL_WINDOWEVENT_SIZE_CHANGED: InputExpose(h); break;
            default: break;
            }
            break;
        }
        case SDL_MOUSEMOTION:
            if (HWND h = ById(e.motion.windowID)) InputMouseMove(h, e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            HWND h = ById(e.button.windowID);
            // Numbers the buttons left 0, right 1, middle 2. Extra buttons get -1 and are ignored.
            const int button = e.button.button == SDL_BUTTON_LEFT    ? 0
                               : e.button.button == SDL_BUTTON_RIGHT ? 1
                               : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                      : -1;
            if (h && button >= 0) InputMouseButton(h, button, e.type == SDL_MOUSEBUTTONDOWN, e.button.x, e.button.y);
            break;
        }
        case SDL_MOUSEWHEEL: {
            HWND h = ById(e.wheel.windowID);
            int x = 0, y = 0;
            // The wheel event is handled without a position of its own, so the mouse state
            // supplies one, relative to the focused window.
            SDL_GetMouseState(&x, &y);
            // With a flipped wheel SDL reports the opposite sign, so -1 becomes 1 and the
            // direction stays the same for the program.
            const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            if (h) InputWheel(h, notches, x, y);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            HWND h = ById(e.key.windowID);
            const int vk = TranslateKey(e.key.keysym.sym);
            // Held keys come as repeated key-down events; the repeat flag is passed on so that
            // they can be told from a first press.
            if (h && vk) InputKey(h, vk, e.type == SDL_KEYDOWN, e.key.repeat != 0);
            break;
        }
        default:
            break;
        }
    }

    std::map<HWND, SDL_Window*> m_windows;
    std::map<Uint32, HWND> m_ids;
    bool m_videoUp = false;
    bool m_videoFailed = false;
    bool m_fullscreen = false;
    // Meaningful only while m_fullscreen is set. It holds the mode as requested, not the one SDL
    // matched to it.
    DisplayMode m_mode{};
};

}  // namespace

std::unique_ptr<Backend> MakeSdlBackend() { return std::make_unique<SdlBackend>(); }

// Null when no SDL back end is alive or the window has no SDL counterpart, so callers must check.
SDL_Window* sdl::NativeWindow(HWND window) { return g_sdl ? g_sdl->Native(window) : nullptr; }

}  // namespace platform
