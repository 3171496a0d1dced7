#include "engine/Draw.h"

#include "engine/VKTApp.h"
#include "platform/window.h"

CDisplayMode::CDisplayMode() { m_name = "CDisplayMode"; }

void CDisplayMode::Init(HWND window, int width, int height, DWORD fullScreen)
{
    m_window = window;
    m_logicalWidth = width;
    m_logicalHeight = height;
    m_fullScreen = fullScreen;
    m_screenWidth = GetSystemMetrics(SM_CXSCREEN);
    m_screenHeight = GetSystemMetrics(SM_CYSCREEN);
}

LRESULT CDisplayMode::HandleMessage(HWND, UINT, WPARAM, LPARAM)
{
    return 0;
}

CDraw::CDraw()
{
    CTask::SetName("CDraw::Flip");
    CDisplayMode::m_name = "CDraw";
    SetHandler(0, static_cast<CTask::PhaseHandler>(&CDraw::OnFrame));
}

DWORD CDraw::Init(HWND window, int width, int height, DWORD fullScreen, DWORD, DWORD, DWORD centredMode)
{
    CDisplayMode::Init(window, width, height, fullScreen);
    m_backWidth = centredMode == 1 ? m_displayWidth : width;
    m_backHeight = centredMode == 1 ? m_displayHeight : height;
    if (CVKTApp* app = GetApp()) app->GetWindow().GetListenerList().Add(static_cast<CDisplayMode*>(this), 1);
    m_frameRate.SetFps(30);
    m_centredMode = centredMode;
    return 1;
}

void CDraw::OnFrame()
{
    if (!m_skipPresent) Flip();
    m_frameRate.Wait();
}

void CDraw::Flip() {}

POINT CDraw::GetPictureOffset() const
{
    RECT client{0, 0, 0, 0};
    GetClientRect(m_window, &client);
    return {(client.right - m_backWidth) / 2, (client.bottom - m_backHeight) / 2};
}

void CDraw::SetCentredGeometry(int barWidth, int barHeight, int gameWidth, int gameHeight, int displayWidth,
                               int displayHeight)
{
    m_barWidth = barWidth;
    m_barHeight = barHeight;
    m_gameWidth = gameWidth;
    m_gameHeight = gameHeight;
    m_displayWidth = displayWidth;
    m_displayHeight = displayHeight;
}
