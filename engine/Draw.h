// The presenter: a task linked last in the list that presents the back
// buffer to the window and then holds the loop to its frame rate; and its
// display-mode part, the presenter's window-message listener.
//
// Presentation itself (the primary surface, the back buffer, the five Flip
// paths and the display-mode switches) joins this class with the surface
// and DirectDraw code; until then Init sets up the window geometry, the
// listener and the pacer, and Flip presents nothing.
#pragma once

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

protected:
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    int m_logicalWidth = 0;
    int m_logicalHeight = 0;
    HWND m_window = nullptr;
    DWORD m_fullScreen = 0;
};

class CDraw : public CTask, public CDisplayMode {
public:
    CDraw();
    ~CDraw() override = default;

    DWORD Init(HWND window, int width, int height, DWORD fullScreen, DWORD backBufferCaps, DWORD noDirectDraw,
               DWORD centredMode);
    void OnFrame();
    void Flip();
    void SetFrameRate(DWORD fps) { m_frameRate.SetFps(fps); }
    void SetSkipPresent(DWORD flag) { m_skipPresent = flag; }
    DWORD IsCentred() const { return m_centredActive; }
    POINT GetPictureOffset() const;

    void SetCentredGeometry(int barWidth, int barHeight, int gameWidth, int gameHeight, int displayWidth,
                            int displayHeight);
    int GetBarWidth() const { return m_barWidth; }
    int GetBarHeight() const { return m_barHeight; }
    CFrameRate& GetFrameRate() { return m_frameRate; }

protected:
    DWORD m_skipPresent = 0;
    DWORD m_switching = 0;
    CFrameRate m_frameRate;
    DWORD m_centredMode = 0;
    DWORD m_centredActive = 0;
    int m_barWidth = 0;
    int m_barHeight = 0;
    int m_gameWidth = 0;
    int m_gameHeight = 0;
    int m_displayWidth = 0;
    int m_displayHeight = 0;
    int m_backWidth = 0;  // size of the back buffer
    int m_backHeight = 0;
};
