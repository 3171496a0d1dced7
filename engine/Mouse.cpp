#include "engine/Mouse.h"

#include "engine/Draw.h"
#include "engine/VKTApp.h"
#include "platform/window.h"

namespace {
// Shared by every instance: the last position in client pixels less the
// picture's offset.
int g_mouseX = 0;
int g_mouseY = 0;
}  // namespace

CMouse::CMouse()
{
    m_name = "CMouse";
    g_mouseX = 0;
    g_mouseY = 0;
}

LRESULT CMouse::HandleMessage(HWND window, UINT message, WPARAM, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEMOVE: {
        // Signed: while the mouse is captured, positions left of or above the
        // window arrive as negative coordinates.
        int x = GET_X_LPARAM(lParam);
        int y = GET_Y_LPARAM(lParam);
        if (CVKTApp* app = GetApp()) {
            CDraw& draw = app->GetDraw();
            if (draw.IsCentred()) {
                x -= draw.GetBarWidth();
                y -= draw.GetBarHeight();
            } else if (draw.IsFullScreen()) {
                const POINT off = draw.GetPictureOffset();
                x -= off.x;
                y -= off.y;
            }
        }
        g_mouseX = x;
        g_mouseY = y;
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        SetCapture(window);
        break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        ReleaseCapture();
        break;
    default:
        break;
    }
    return 0;
}

POINT CMouse::GetPos() const
{
    CVKTApp* app = GetApp();
    const DWORD mode = app ? app->GetSizeMode() : 0;
    if (mode == 0) return {g_mouseX, g_mouseY};
    const double factor = app->GetWidth() * (mode == 1 ? 0.0015625 : 0.00125);
    return {static_cast<LONG>(g_mouseX * factor), static_cast<LONG>(g_mouseY * factor)};
}

void CMouse::Register()
{
    if (CVKTApp* app = GetApp()) app->GetWindow().GetListenerList().Add(GetGlobalMouse(), 1);
}
