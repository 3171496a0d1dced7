// The interface between the window/queue core (platform/window.cpp) and the
// two back ends: SDL2 (a real window) and headless (tests and scripted runs).
// The core keeps Win32 semantics; a back end only shows native windows and
// feeds input into the core through the Input* functions below.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

namespace platform {

struct DisplayMode {
    int width;
    int height;
    int bitsPerPixel;
    int refresh;
};

class Backend {
public:
    virtual ~Backend() = default;
    virtual const char* Name() const = 0;

    // Native window of a top-level window. `client` is the client area in
    // screen coordinates. Returns false when the window cannot be made.
    virtual bool CreateNativeWindow(HWND window, const std::string& titleUtf8, const RECT& client, HICON icon) = 0;
    virtual void DestroyNativeWindow(HWND window) = 0;
    virtual void SetTitle(HWND window, const std::string& titleUtf8) = 0;
    virtual void SetClientRect(HWND window, const RECT& client) = 0;
    virtual void Show(HWND window, int command) = 0;
    virtual void SetTopmost(HWND window, bool topmost) = 0;
    virtual void SetCapture(HWND window, bool on) = 0;
    virtual void ShowCursor(bool visible) = 0;

    // Feeds pending native events into the core. Never blocks.
    virtual void PumpEvents() = 0;
    // Blocks until a native event may be waiting, or about timeoutMs passed.
    virtual void WaitEvents(DWORD timeoutMs) = 0;

    virtual int MessageBox(HWND owner, const std::string& textUtf8, const std::string& captionUtf8, UINT type,
                           bool captionGiven) = 0;
    virtual void ScreenSize(int* width, int* height) = 0;

    // Display modes of the primary display.
    virtual std::vector<DisplayMode> DisplayModes() = 0;
    virtual DisplayMode CurrentDisplayMode() = 0;
    // Returns false when the mode is refused.
    virtual bool SetDisplayMode(const DisplayMode& mode, bool test) = 0;
    virtual void RestoreDisplayMode() = 0;

    // One recorded call (headless: calls.log and the test record; SDL: nothing).
    virtual void Record(const std::string& line) = 0;
    // Failure injection point: true when the named operation is to fail once.
    virtual bool ShouldFail(const char* operation) = 0;
};

// The back end in use: chosen by VKT_PLATFORM (sdl, the default, or
// headless) the first time it is needed, or by SelectBackend before that.
Backend& GetBackend();
bool SelectBackend(const char* name);
bool IsHeadless();

// Input from a back end, in client coordinates of `window`.
void InputMouseMove(HWND window, int x, int y);
void InputMouseButton(HWND window, int button, bool down, int x, int y);  // 0 left, 1 right, 2 middle
void InputWheel(HWND window, int notches, int x, int y);
void InputKey(HWND window, int virtualKey, bool down, bool repeat);
void InputClose(HWND window);
void InputFocus(HWND window, bool active);
void InputExpose(HWND window);

// Where the presented game picture lies in the client area, so that a
// scripted click at game coordinates lands where a real one would. Until a
// presenter sets it, game pixels are client pixels.
struct PictureGeometry {
    int gameWidth;
    int gameHeight;
    RECT picture;  // in client pixels
};
void SetPictureGeometry(const PictureGeometry& geometry);
PictureGeometry GetPictureGeometry();
POINT GameToClient(int gameX, int gameY);

// The one top-level window (the last created), or null.
HWND MainWindow();
// Forgets every window, class and queued message (tests).
void ResetWindows();

}  // namespace platform
