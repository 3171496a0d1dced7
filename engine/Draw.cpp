/*
 * Puts the back buffer on the screen once a frame and moves the program between window and full
 * screen. Init has to come first: it records the sizes and makes the primary, the back buffer and
 * the DIB that keeps a picture across deactivation; in centred mode SetCentredGeometry must have
 * run before it. A DirectDraw switch keeps one order: save the picture, change the mode, let the
 * manager restore lost surfaces, draw the picture back, place the window. m_switching marks that
 * time, so WndProc does not reload surfaces for display messages the switch itself causes.
 */
#include "engine/Draw.h"

#include <cstdio>
#include <cstring>

#include "engine/DirectDrawManager.h"
#include "engine/LogFile.h"
#include "engine/VKTApp.h"
#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/gdi.h"
#include "platform/window.h"

namespace {

const char* FlipErrorName(HRESULT r)
{
    switch (r) {
    case DDERR_GENERIC: return "DDERR_GENERIC";
    case DDERR_UNSUPPORTED: return "DDERR_UNSUPPORTED";
    case DDERR_INVALIDPARAMS: return "DDERR_INVALIDPARAMS";
    case DDERR_INVALIDCLIPLIST: return "DDERR_INVALIDCLIPLIST";
    case DDERR_INVALIDOBJECT: return "DDERR_INVALIDOBJECT";
    case DDERR_NOCLIPLIST: return "DDERR_NOCLIPLIST";
    case DDERR_NOALPHAHW: return "DDERR_NOALPHAHW";
    case DDERR_INVALIDRECT: return "DDERR_INVALIDRECT";
    case DDERR_NOMIRRORHW: return "DDERR_NOMIRRORHW";
    case DDERR_NOSTRETCHHW: return "DDERR_NOSTRETCHHW";
    case DDERR_NOROTATIONHW: return "DDERR_NOROTATIONHW";
    case DDERR_NORASTEROPHW: return "DDERR_NORASTEROPHW";
    case DDERR_NOZBUFFERHW: return "DDERR_NOZBUFFERHW";
    case DDERR_NODDROPSHW: return "DDERR_NODDROPSHW";
    case DDERR_SURFACEBUSY: return "DDERR_SURFACEBUSY";
    case DDERR_SURFACELOST: return "DDERR_SURFACELOST";
    default: return nullptr;
    }
}

// Also serves as a filter: a message with a name here makes WndProc reload the surfaces, unless a
// switch is under way.
const char* DisplayMessageName(UINT message)
{
    switch (message) {
    case WM_SYSCOLORCHANGE: return "WM_SYSCOLORCHANGE";
    case WM_DEVMODECHANGE: return "WM_DEVMODECHANGE";
    case WM_DISPLAYCHANGE: return "WM_DISPLAYCHANGE";
    case WM_QUERYNEWPALETTE: return "WM_QUERYNEWPALETTE";
    case WM_PALETTEISCHANGING: return "WM_PALETTEISCHANGING";
    case WM_PALETTECHANGED: return "WM_PALETTECHANGED";
    default: return nullptr;
    }
}

HRESULT BltToScreen(IDirectDrawSurface* primary, const RECT& screen, IDirectDrawSurface* source, const RECT& from)
{
    RECT to = screen, src = from;
    return primary->Blt(&to, source, &src, DDBLT_WAIT, nullptr);
}

HRESULT FillScreen(IDirectDrawSurface* primary, const RECT& screen)
{
    RECT to = screen;
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwFillColor = 0;
    return primary->Blt(&to, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
}

RECT Shifted(const RECT& r, LONG x, LONG y) { return RECT{r.left + x, r.top + y, r.right + x, r.bottom + y}; }

bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

}  // namespace

// ---- CDisplayMode ---------------------------------------------------------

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

LRESULT CDisplayMode::HandleMessage(HWND, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_GETMINMAXINFO && lParam) {
        // The full-screen window may be larger than the desktop.
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        info->ptMaxSize = POINT{2000, 2000};
        info->ptMaxTrackSize = POINT{2000, 2000};
    }
    return 0;
}

RECT CDisplayMode::GetFullScreenRect(int width, int height) const
{
    // Places the frame and caption outside the screen so that the client area starts at (0, 0).
    // With border 1, edge 2 and caption 19, a 640 x 480 client gives left -3 and top -22, and an
    // outer size of 646 x 505 gives the rectangle (-3, -22, 643, 483).
    const LONG left = -(GetSystemMetrics(SM_CXBORDER) + GetSystemMetrics(SM_CXEDGE));
    const LONG top = -(GetSystemMetrics(SM_CYEDGE) + GetSystemMetrics(SM_CYBORDER) + GetSystemMetrics(SM_CYCAPTION));
    RECT r{0, 0, width, height};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongA(m_window, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongA(m_window, GWL_EXSTYLE)));
    return RECT{left, top, left + (r.right - r.left), top + (r.bottom - r.top)};
}

void CDisplayMode::CentreWindow(int width, int height)
{
    // Only the size of this rectangle is used, so the frame counts in the centring; a window
    // larger than the screen gets a negative position.
    const RECT r = GetFullScreenRect(width, height);
    const int w = r.right - r.left, h = r.bottom - r.top;
    MoveWindow(m_window, (GetSystemMetrics(SM_CXSCREEN) - w) / 2, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, TRUE);
}

DWORD IsDisplayModeListed(int width, int height)
{
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    // Only width and height are compared, so any colour depth or refresh rate counts as a match.
    for (DWORD i = 0; EnumDisplaySettingsA(nullptr, i, &mode); ++i)
        if (static_cast<int>(mode.dmPelsWidth) == width && static_cast<int>(mode.dmPelsHeight) == height) return 1;
    return 0;
}

// ---- CDraw ----------------------------------------------------------------

CDraw::CDraw()
{
    CTask::SetName("CDraw::Flip");
    CDisplayMode::m_name = "CDraw";
    SetHandler(0, static_cast<CTask::PhaseHandler>(&CDraw::OnFrame));
}

LRESULT CDraw::HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return WndProc(window, message, wParam, lParam);
}

DWORD CDraw::Init(HWND window, int width, int height, DWORD fullScreen, DWORD backBufferCaps, DWORD noDirectDraw,
                  DWORD centredMode)
{
    CDisplayMode::Init(window, width, height, fullScreen);
    CDirectDrawManager* manager = GetDirectDrawManager();
    CWndProcList* listeners = GetApp() ? &GetApp()->GetWindow().GetListenerList() : nullptr;
    if (manager->Init(window, fullScreen, noDirectDraw) != 0) CLogFile::Log(GetEngineLog(), "DirectDrawManagerの初期化に失敗");
    if (listeners) listeners->Add(manager, 1);
    if (manager->CreatePrimary(&m_primary) != 0) CLogFile::Log(GetEngineLog(), "PrimarySurfaceの作成に失敗");
    // The centred back buffer is as large as the display; Flip uses the space beyond the game's
    // picture as the source of the black bars.
    const int backWidth = centredMode == 1 ? m_displayWidth : width;
    const int backHeight = centredMode == 1 ? m_displayHeight : height;
    const DWORD made = manager->CreateSurface(&m_backBuffer, backWidth, backHeight, backBufferCaps);
    if (made != 0) {
        CLogFile::Log(GetEngineLog(), "SecondarySurfaceの作成に失敗");
        char text[64];
        std::snprintf(text, sizeof text, "SecondarySurfaceの作成に失敗%d", static_cast<int>(made));
        MessageBoxA(nullptr, text, nullptr, MB_OK);
        // Falls back to GDI: with code 0 on the manager the second try makes a DIB, now at the
        // game's own size. Flip and SetDisplayMode take their GDI paths by the same code.
        manager->SetPixelFormat(kPixelFormatDib);
        m_primary.SetPixelFormat(kPixelFormatDib);
        manager->CreateSurface(&m_backBuffer, width, height, backBufferCaps);
    }
    m_backBuffer.SetBackBuffer(1);
    if (listeners) listeners->Add(static_cast<CDisplayMode*>(this), 1);
    m_frameRate.SetFps(30);
    if (fullScreen) SetDisplayMode(fullScreen);
    // A plain DIB in ordinary memory, which a lost DirectDraw surface does not take with it.
    m_savedPicture.Create(m_backBuffer.GetWidth(), m_backBuffer.GetHeight(), 1, 24);
    m_centredMode = centredMode;
    return 1;
}

void CDraw::OnFrame()
{
    if (!m_skipPresent) Flip();
    // Waits even when presenting is skipped, so the frame rate holds.
    m_frameRate.Wait();
}

SIZE CDraw::PictureSize() const
{
    // A centred back buffer is larger than the game, so its size would be wrong here; without a
    // game size it has to serve.
    if (m_centredMode == 1 && m_gameWidth > 0 && m_gameHeight > 0) return SIZE{m_gameWidth, m_gameHeight};
    return SIZE{m_backBuffer.GetWidth(), m_backBuffer.GetHeight()};
}

POINT CDraw::GetPictureOffset() const
{
    RECT client{0, 0, 0, 0};
    GetClientRect(m_window, &client);
    // Measured against the game's picture, not a centred back buffer that
    // is wider than the display it is shown on.
    const SIZE picture = PictureSize();
    // A 1024 x 576 picture in a 1024 x 768 client area gives (0, 96). The result is negative when
    // the picture is the larger one.
    return {(client.right - picture.cx) / 2, (client.bottom - picture.cy) / 2};
}

void CDraw::PublishGeometry(const RECT& picture)
{
    const SIZE game = PictureSize();
    platform::SetPictureGeometry({game.cx, game.cy, picture});
}

void CDraw::Flip()
{
    CDirectDrawSurface& back = m_backBuffer;
    if (back.GetPixelFormat() == kPixelFormatDib) {
        HDC dc = ::GetDC(m_window);
        ::BitBlt(dc, 0, 0, back.CDIB::GetWidth(), back.CDIB::GetHeight(), back.CDIB::GetDC(), 0, 0, SRCCOPY);
        ::ReleaseDC(m_window, dc);
        PublishGeometry(RECT{0, 0, back.CDIB::GetWidth(), back.CDIB::GetHeight()});
        return;
    }
    IDirectDrawSurface* primary = m_primary.GetDDSurface();
    IDirectDrawSurface* source = back.GetDDSurface();
    if (!primary || !source) return;

    CVKTApp* app = GetApp();
    // Stays 0 without an app, so the scaled branch at the end can use app unchecked.
    const DWORD sizeMode = app ? app->GetSizeMode() : 0;
    POINT origin{0, 0};
    // The primary covers the whole desktop, so each destination is moved from client to screen
    // coordinates.
    ClientToScreen(m_window, &origin);
    const SIZE picture = PictureSize();
    HRESULT last = DD_OK;

    if (m_centredActive) {
        // Blackens the back buffer beyond the game's picture, because the bars are copied from
        // there. With a 1024 x 576 game on a 1024 x 768 display and bars of 96, rows 576 to 767
        // turn black.
        if (m_barWidth > 0) back.FillRect(m_gameWidth, 0, m_displayWidth - m_gameWidth, m_displayHeight, 0, 0, 0);
        if (m_barHeight > 0) back.FillRect(0, m_gameHeight, m_displayWidth, m_displayHeight - m_gameHeight, 0, 0, 0);
        back.AddDirtyRect(0, 0, m_displayWidth, m_displayHeight);
        if (m_barWidth > 0)
            last = BltToScreen(primary, Shifted(RECT{0, 0, m_barWidth, m_displayHeight}, origin.x, origin.y), source,
                               RECT{m_gameWidth, 0, m_gameWidth + m_barWidth, m_displayHeight});
        if (m_barHeight > 0) {
            // Fills the top bar: in that example h is (768 - 576) / 2 = 96, and rows 576 to 671 go
            // to the top of the screen.
            const LONG h = (m_displayHeight - m_gameHeight) / 2;
            last = BltToScreen(primary, Shifted(RECT{0, 0, m_displayWidth, h}, origin.x, origin.y), source,
                               RECT{0, m_gameHeight, m_displayWidth, m_gameHeight + h});
        }
        const RECT dirty = back.GetDirtyRect();
        // The whole buffer lands 96 rows down, so the black rows just below the picture form the
        // bottom bar; what runs past the display is left to the primary's clipper.
        last = BltToScreen(primary, Shifted(dirty, origin.x + m_barWidth, origin.y + m_barHeight), source, dirty);
        PublishGeometry(RECT{m_barWidth, m_barHeight, m_barWidth + picture.cx, m_barHeight + picture.cy});
    } else if (IsFullScreen() && sizeMode == 0) {
        RECT dirty = back.GetDirtyRect();
        // Only the game's own area is shown; a centred back buffer is wider.
        if (dirty.right > picture.cx) dirty.right = picture.cx;
        if (dirty.bottom > picture.cy) dirty.bottom = picture.cy;
        const POINT off = GetPictureOffset();
        // When the client area is smaller than the picture the offset is negative, and a
        // destination beginning outside the client area is not drawn.
        if (!IsEmpty(dirty) && dirty.left + off.x >= 0 && dirty.top + off.y >= 0) {
            last = BltToScreen(primary, Shifted(dirty, origin.x + off.x, origin.y + off.y), source, dirty);
            // The margins are filled again only along with an update wider than 400 pixels;
            // smaller ones leave them alone.
            if (dirty.right - dirty.left > 400) {
                RECT client{0, 0, 0, 0};
                GetClientRect(m_window, &client);
                // For the offset (0, 96) in a 1024 x 768 client area these are rows 0 to 95 and
                // 672 to 767; the side strips have no width and are passed over.
                const RECT margins[4] = {{0, 0, client.right, off.y},
                                         {0, client.bottom - off.y, client.right, client.bottom},
                                         {0, 0, off.x, client.bottom},
                                         {client.right - off.x, 0, client.right, client.bottom}};
                for (const RECT& m : margins)
                    if (!IsEmpty(m)) last = FillScreen(primary, Shifted(m, origin.x, origin.y));
            }
        }
        PublishGeometry(RECT{off.x, off.y, off.x + picture.cx, off.y + picture.cy});
    } else if (sizeMode == 0) {
        if (back.IsDirty()) {
            const RECT dirty = back.GetDirtyRect();
            last = BltToScreen(primary, Shifted(dirty, origin.x, origin.y), source, dirty);
        }
        PublishGeometry(RECT{0, 0, picture.cx, picture.cy});
    } else {
        int cw = 0, ch = 0;
        app->GetWindowSize(&cw, &ch);
        // Full screen is drawn every frame, a window only after a change, and both with the whole
        // picture, since the dirty area is not scaled.
        if (IsFullScreen() || back.IsDirty()) {
            const RECT to = Shifted(RECT{0, 0, cw, ch}, origin.x, origin.y);
            if (!app->GetBilinear()) {
                last = BltToScreen(primary, to, source, RECT{0, 0, picture.cx, picture.cy});
            } else {
                CDirectDrawSurface smooth;
                // A temporary surface of the window's size, made and released for each such frame.
                // It is not registered, so the manager's restoring never meets it.
                last = static_cast<HRESULT>(smooth.CreateSurface(GetDirectDrawManager()->GetDirectDraw(), cw, ch,
                                                                 CDirectDrawSurface::kSystemMemory, back.GetPixelFormat()));
                if (last == DD_OK) {
                    smooth.BilinearStretchBlt(0, 0, cw, ch, back, picture.cx, picture.cy);
                    last = BltToScreen(primary, to, smooth.GetDDSurface(), RECT{0, 0, cw, ch});
                }
            }
        }
        PublishGeometry(RECT{0, 0, cw, ch});
    }

    back.ClearDirtyRect();
    if (last != DD_OK) {
        if (const char* name = FlipErrorName(last)) CLogFile::Log(GetEngineLog(), "flip %s", name);
        CLogFile::Log(GetEngineLog(), "Flip %x", static_cast<unsigned>(last));
        // Restoring gives the memory back but not the pixels, so the picture returns only with
        // later drawing.
        if (last == DDERR_SURFACELOST) {
            primary->Restore();
            source->Restore();
        }
    }
}

// ---- display modes -----------------------------------------------------------

void CDraw::MakeTopmost(bool topmost)
{
    SetWindowPos(m_window, topmost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

// FALSE asks for the window's own copy of the system menu; GetSystemMenu with TRUE, on the way
// back, brings the removed command back.
void CDraw::RemoveMoveCommand() { RemoveMenu(GetSystemMenu(m_window, FALSE), SC_MOVE, MF_BYCOMMAND); }

void CDraw::MoveTo(const RECT& r) { MoveWindow(m_window, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE); }

DWORD CDraw::BackBufferBits() const { return m_backBuffer.GetSurfaceDesc()->ddpfPixelFormat.dwRGBBitCount; }

void CDraw::SavePicture()
{
    // The copy sits in system memory because a mode change can lose surfaces in video memory. If
    // it cannot be made, RestorePicture finds no surface and draws nothing.
    m_keptPicture = std::make_unique<CDirectDrawSurface>();
    const LONG w = m_backBuffer.GetWidth(), h = m_backBuffer.GetHeight();
    if (m_keptPicture->CreateSurface(GetDirectDrawManager()->GetDirectDraw(), w, h, CDirectDrawSurface::kSystemMemory,
                                     m_backBuffer.GetPixelFormat()) == 0)
        m_keptPicture->BitBlt(0, 0, w, h, m_backBuffer, 0, 0, 0);
}

void CDraw::RestorePicture()
{
    if (m_keptPicture && m_keptPicture->GetDDSurface())
        m_backBuffer.BitBlt(0, 0, m_keptPicture->GetWidth(), m_keptPicture->GetHeight(), *m_keptPicture, 0, 0, 0);
    m_keptPicture.reset();
}

void CDraw::GdiSwitch(DWORD f)
{
    // This method can call itself: the inner call puts back 1, and only the outermost one ends the
    // switch.
    const DWORD wasSwitching = m_switching;
    m_switching = 1;
    // Kept here too, so that leaving full screen on deactivation works without DirectDraw.
    m_fullScreen = f;
    if (f == 1) {
        MakeTopmost(true);
        DEVMODEA mode{};
        mode.dmSize = sizeof mode;
        // Fills in the present mode; dmFields then limits the change to width and height.
        EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
        mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
        mode.dmPelsWidth = static_cast<DWORD>(m_logicalWidth);
        mode.dmPelsHeight = static_cast<DWORD>(m_logicalHeight);
        ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN);
        MoveTo(GetFullScreenRect());
    } else {
        MakeTopmost(false);
        // A null mode returns the display to the settings in the registry.
        ChangeDisplaySettingsA(nullptr, 0);
        CentreWindow();
        // A desktop as wide as the game sends it straight back to full screen. The nested call
        // takes the other branch, so it goes no deeper.
        if (GetSystemMetrics(SM_CXSCREEN) == m_logicalWidth) GdiSwitch(1);
    }
    m_switching = wasSwitching;
}

// Leaves exclusive full screen for the desktop's own mode and puts the window
// back in the middle of it, keeping the picture.
HRESULT CDraw::ReturnToDesktop(IDirectDraw* dd)
{
    MakeTopmost(false);
    GetSystemMenu(m_window, TRUE);
    // Must come before the mode change, which can lose the back buffer; the manager then restores
    // it before the picture is drawn back, as a lost surface cannot be drawn on.
    SavePicture();
    if (dd->SetCooperativeLevel(m_window, DDSCL_NORMAL) != DD_OK) CLogFile::Log(GetEngineLog(), "[ERROR] SetCooperativeLevel");
    const HRESULT result = dd->RestoreDisplayMode();
    if (result != DD_OK) CLogFile::Log(GetEngineLog(), "[ERROR] RestoreDisplayMode");
    GetDirectDrawManager()->RestoreLost();
    RestorePicture();
    CentreWindow();
    return result;
}

HRESULT CDraw::SetDisplayMode(DWORD f)
{
    if (m_centredMode == 1) m_centredActive = 0;
    CDirectDrawManager* manager = GetDirectDrawManager();
    if (manager->GetPixelFormat() == kPixelFormatDib) {
        GdiSwitch(f);
        return 0;
    }
    IDirectDraw* dd = manager->GetDirectDraw();
    if (!dd) return DDERR_INVALIDOBJECT;
    CVKTApp* app = GetApp();
    const DWORD sizeMode = app ? app->GetSizeMode() : 0;
    const DWORD bits = BackBufferBits();
    m_fullScreen = f;
    // Mode changes send WM_DISPLAYCHANGE, and without this flag WndProc would reload every
    // registered surface in the middle of the switch.
    m_switching = 1;
    HRESULT result = DD_OK;

    if (f == 1 && sizeMode == 0 && m_logicalHeight == 576) {
        static const SIZE kModes[] = {{1024, 576}, {1024, 600}, {1024, 768}, {1280, 600}, {1366, 768}};
        RemoveMoveCommand();
        SavePicture();
        bool accepted = false;
        RECT rect{};
        // Remains the result when none of the modes is listed.
        result = DDERR_INVALIDMODE;
        for (const SIZE& m : kModes) {
            if (!IsDisplayModeListed(m.cx, m.cy)) continue;
            // Sized for the mode, not the game: on 1024 x 768 the window fills the screen and Flip
            // sets the 576 rows 96 down.
            rect = GetFullScreenRect(m.cx, m.cy);
            CLogFile::Log(GetEngineLog(), "setdisplaymode fullscreen");
            result = dd->SetDisplayMode(static_cast<DWORD>(m.cx), static_cast<DWORD>(m.cy), bits);
            if (result == DD_OK) {
                accepted = true;
                break;
            }
        }
        manager->RestoreLost();
        RestorePicture();
        // With no mode accepted the display is unchanged; so is the window.
        if (accepted) MoveTo(rect);
    } else if (f == 1 && sizeMode == 0) {
        MakeTopmost(true);
        RemoveMoveCommand();
        SavePicture();
        const RECT rect = GetFullScreenRect();
        CLogFile::Log(GetEngineLog(), "setdisplaymode fullscreen");
        result = dd->SetDisplayMode(static_cast<DWORD>(m_logicalWidth), static_cast<DWORD>(m_logicalHeight), bits);
        manager->RestoreLost();
        RestorePicture();
        MoveTo(rect);
        CLogFile::Log(GetEngineLog(), "[Full-1][Client] %d,%d [Rect] %d,%d,%d,%d", m_logicalWidth, m_logicalHeight,
                      static_cast<int>(rect.left), static_cast<int>(rect.top), static_cast<int>(rect.right),
                      static_cast<int>(rect.bottom));
    } else if (f == 1) {
        // Scaled full screen: the mode takes the window size the app reports, and Flip stretches
        // the picture to it.
        int cw = 0, ch = 0;
        app->GetWindowSize(&cw, &ch);
        MakeTopmost(true);
        RemoveMoveCommand();
        SavePicture();
        const RECT rect = GetFullScreenRect(cw, ch);
        result = dd->SetDisplayMode(static_cast<DWORD>(cw), static_cast<DWORD>(ch), bits);
        manager->RestoreLost();
        RestorePicture();
        MoveTo(rect);
    } else if (sizeMode == 0) {
        result = ReturnToDesktop(dd);
        // If the desktop has exactly the game's size, full screen is entered again. The nested
        // call sets and clears m_switching itself and, with f == 1, cannot come back here.
        if (GetSystemMetrics(SM_CXSCREEN) == m_logicalWidth && GetSystemMetrics(SM_CYSCREEN) == m_logicalHeight) {
            m_switching = 0;
            return SetDisplayMode(1);
        }
    } else {
        int cw = 0, ch = 0;
        app->GetWindowSize(&cw, &ch);
        MakeTopmost(false);
        GetSystemMenu(m_window, TRUE);
        SavePicture();
        // Goes to the screen size noted by Init instead of calling RestoreDisplayMode, and leaves
        // the cooperative level alone.
        result = dd->SetDisplayMode(static_cast<DWORD>(m_screenWidth), static_cast<DWORD>(m_screenHeight), bits);
        manager->RestoreLost();
        RestorePicture();
        CentreWindow(cw, ch);
        if (GetSystemMetrics(SM_CXSCREEN) == cw && GetSystemMetrics(SM_CYSCREEN) == ch) {
            m_switching = 0;
            return SetDisplayMode(1);
        }
    }
    m_switching = 0;
    return result;
}

HRESULT CDraw::SetDisplayModeCentred(DWORD f)
{
    CDirectDrawManager* manager = GetDirectDrawManager();
    if (manager->GetPixelFormat() == kPixelFormatDib) {
        GdiSwitch(f);
        return 0;
    }
    IDirectDraw* dd = manager->GetDirectDraw();
    if (!dd) return DDERR_INVALIDOBJECT;
    if (CVKTApp* app = GetApp()) app->SetSizeMode(0);
    m_fullScreen = f;
    m_switching = 1;
    const DWORD bits = BackBufferBits();
    HRESULT result = DD_OK;
    if (f == 1) {
        MakeTopmost(true);
        RemoveMoveCommand();
        SavePicture();
        // These hold the display's size only while the window rectangle and mode are set, then get
        // the game's size back, which the other switches and their comparisons with the desktop
        // expect.
        const int logicalWidth = m_logicalWidth, logicalHeight = m_logicalHeight;
        m_logicalWidth = m_displayWidth;
        m_logicalHeight = m_displayHeight;
        const RECT rect = GetFullScreenRect();
        CLogFile::Log(GetEngineLog(), "setdisplaymode fullscreen");
        dd->SetCooperativeLevel(m_window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN);
        result = dd->SetDisplayMode(static_cast<DWORD>(m_displayWidth), static_cast<DWORD>(m_displayHeight), bits);
        manager->RestoreLost();
        RestorePicture();
        MoveTo(rect);
        if (m_centredMode == 1) m_centredActive = 1;
        m_logicalWidth = logicalWidth;
        m_logicalHeight = logicalHeight;
    } else {
        result = ReturnToDesktop(dd);
        if (GetSystemMetrics(SM_CXSCREEN) == m_logicalWidth) SetDisplayMode(1);
        if (m_centredMode == 1) m_centredActive = 0;
    }
    m_switching = 0;
    return result;
}

LRESULT CDraw::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    CDisplayMode::HandleMessage(window, message, wParam, lParam);
    if (message == WM_ACTIVATEAPP) {
        if (wParam == 0) {
            // Deactivation can cost the surfaces their memory, so the picture goes into the DIB
            // first and only then is full screen left.
            HDC dc = nullptr;
            if (m_backBuffer.GetDC(&dc) == 0) {
                ::BitBlt(m_savedPicture.GetDC(), 0, 0, m_savedPicture.GetWidth(), m_savedPicture.GetHeight(), dc, 0,
                         0, SRCCOPY);
                m_backBuffer.ReleaseDC(dc);
            }
            if (IsFullScreen()) SetDisplayMode(0);
        }
        return 0;
    }
    if (message == WM_DESTROY) {
        // The display mode goes back while the window still exists; the registry is emptied
        // afterwards, because the switch needs it for RestoreLost.
        if (IsFullScreen()) SetDisplayMode(0);
        ClearSurfaceList();
        return 0;
    }
    if (const char* name = DisplayMessageName(message)) {
        CLogFile::Log(GetEngineLog(), "CDraw::WndProcに%sが来たよ", name);
        // The change did not come from a switch here. Reload leaves surfaces without a file empty,
        // so the back buffer is filled again from the picture saved at the last deactivation.
        if (!m_switching) {
            GetDirectDrawManager()->Reload();
            HDC dc = nullptr;
            if (m_backBuffer.GetDC(&dc) == 0) {
                ::BitBlt(dc, 0, 0, m_savedPicture.GetWidth(), m_savedPicture.GetHeight(), m_savedPicture.GetDC(), 0,
                         0, SRCCOPY);
                m_backBuffer.ReleaseDC(dc);
            }
        }
    }
    return 0;
}

void CDraw::SetCentredGeometry(int barWidth, int barHeight, int gameWidth, int gameHeight, int displayWidth,
                               int displayHeight)
{
    // Init sizes the back buffer from these values and Flip places the bars by them. For a 1024 x
    // 576 game on 1024 x 768 the bars are 0 wide and 96 high.
    m_barWidth = barWidth;
    m_barHeight = barHeight;
    m_gameWidth = gameWidth;
    m_gameHeight = gameHeight;
    m_displayWidth = displayWidth;
    m_displayHeight = displayHeight;
}
