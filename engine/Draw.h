// The presenter: a task linked last in the list that presents the back
// buffer to the window and then holds the loop to its frame rate; it owns
// the primary surface, the back buffer every screen draws into and a copy
// of the picture kept while the program is inactive, and it switches
// between the window and the full-screen modes. Its display-mode part is
// the presenter's window-message listener.
#pragma once

#include <memory>

#include "engine/DIB.h"
#include "engine/DirectDrawSurface.h"
#include "engine/NamedObject.h"
#include "engine/Task.h"
#include "engine/TimeUtil.h"

class CDisplayMode : public CNamedObject {
public:
    CDisplayMode();
    ~CDisplayMode() override = default;

    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    void Init(HWND window, int width, int height, DWORD fullScreen);
    DWORD IsFullScreen() const { return m_fullScreen; }
    // The outer window rectangle whose client area covers the screen from
    // (0, 0) to (width, height); without arguments the logical size.
    RECT GetFullScreenRect(int width, int height) const;
    RECT GetFullScreenRect() const { return GetFullScreenRect(m_logicalWidth, m_logicalHeight); }
    // Sizes the window to that rectangle, centred on the screen.
    void CentreWindow(int width, int height);
    void CentreWindow() { CentreWindow(m_logicalWidth, m_logicalHeight); }

protected:
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    int m_logicalWidth = 0;
    int m_logicalHeight = 0;
    HWND m_window = nullptr;
    DWORD m_fullScreen = 0;
};

// 1 when the adapter offers a mode of exactly this size (any depth).
DWORD IsDisplayModeListed(int width, int height);

class CDraw : public CTask, public CDisplayMode {
public:
    CDraw();
    ~CDraw() override = default;

    // Calls WndProc.
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    DWORD Init(HWND window, int width, int height, DWORD fullScreen, DWORD backBufferCaps, DWORD noDirectDraw,
               DWORD centredMode);
    CDirectDrawSurface& GetBackBuffer() { return m_backBuffer; }
    CDirectDrawSurface& GetPrimary() { return m_primary; }
    CDIB& GetSavedPicture() { return m_savedPicture; }
    void SetFrameRate(DWORD fps) { m_frameRate.SetFps(fps); }
    CFrameRate& GetFrameRate() { return m_frameRate; }
    void SetSkipPresent(DWORD flag) { m_skipPresent = flag; }
    DWORD IsCentred() const { return m_centredActive; }
    DWORD IsSwitching() const { return m_switching; }
    // Where the picture lies in the client area: half the difference between
    // the client size and the picture's size.
    POINT GetPictureOffset() const;

    void OnFrame();
    void Flip();
    // Results of the last display-mode call (0 = success).
    HRESULT SetDisplayMode(DWORD fullScreen);
    HRESULT SetDisplayModeCentred(DWORD fullScreen);
    LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    void SetCentredGeometry(int barWidth, int barHeight, int gameWidth, int gameHeight, int displayWidth,
                            int displayHeight);
    int GetBarWidth() const { return m_barWidth; }
    int GetBarHeight() const { return m_barHeight; }
    int GetDisplayWidth() const { return m_displayWidth; }
    int GetDisplayHeight() const { return m_displayHeight; }
    DWORD GetCentredMode() const { return m_centredMode; }

private:
    // The area the game draws: its game size inside a centred back buffer,
    // else the whole back buffer.
    SIZE PictureSize() const;
    void GdiSwitch(DWORD fullScreen);
    void MakeTopmost(bool topmost);
    void RemoveMoveCommand();
    void MoveTo(const RECT& outer);
    DWORD BackBufferBits() const;
    // The back buffer kept across a display change in a temporary surface.
    void SavePicture();
    void RestorePicture();
    HRESULT ReturnToDesktop(IDirectDraw* dd);
    void PublishGeometry(const RECT& picture);

    DWORD m_skipPresent = 0;
    DWORD m_switching = 0;
    CFrameRate m_frameRate;
    CDirectDrawSurface m_primary;
    CDirectDrawSurface m_backBuffer;
    CDIB m_savedPicture;
    DWORD m_centredMode = 0;
    DWORD m_centredActive = 0;
    int m_barWidth = 0;
    int m_barHeight = 0;
    int m_gameWidth = 0;
    int m_gameHeight = 0;
    int m_displayWidth = 0;
    int m_displayHeight = 0;
    std::unique_ptr<CDirectDrawSurface> m_keptPicture;
};
