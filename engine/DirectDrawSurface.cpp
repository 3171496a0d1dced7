/*
 * Keeps one image either as an off-screen DirectDraw surface or, at format code 0, as the 24-bit
 * DIB it inherits, so most methods look at m_format first and leave the DIB case to CDIB. Both
 * creation paths ask DirectDraw for two rows more than the image has, and TakeAddress then fills
 * in the pixel address and the description that Lock and the size getters rely on. Create and
 * LoadFile work through the manager and register the surface; Release and the destructor take it
 * out again. Drawn areas gather in one dirty rectangle, which the presenter reads and clears.
 */
#include "engine/DirectDrawSurface.h"

#include <algorithm>
#include <cstring>

#include "engine/ArcFile.h"
#include "engine/DirectDrawManager.h"
#include "engine/LogFile.h"
#include "engine/VKTApp.h"
#include "platform/window.h"

CDirectDrawSurface::CDirectDrawSurface() { m_name = "CDirectDrawSurface"; }

CDirectDrawSurface::~CDirectDrawSurface()
{
    ReleaseDDSurface();
    UnregisterSurface(this);
}

bool CDirectDrawSurface::HasImage() const
{
    if (GetWidth() <= 0 || GetHeight() <= 0) return false;
    // m_desc keeps its size after ReleaseDDSurface, so a size alone does not prove a picture; the
    // surface pointer or the DIB must be there too.
    return m_surface != nullptr || (m_format == kPixelFormatDib && IsCreated());
}

LONG CDirectDrawSurface::GetWidth() const
{
    return m_format == kPixelFormatDib ? CDIB::GetWidth() : static_cast<LONG>(m_desc.dwWidth);
}

LONG CDirectDrawSurface::GetHeight() const
{
    return m_format == kPixelFormatDib ? CDIB::GetHeight() : static_cast<LONG>(m_desc.dwHeight);
}

LONG CDirectDrawSurface::GetPitch() const { return m_format == kPixelFormatDib ? CDIB::GetPitch() : m_desc.lPitch; }

std::string CDirectDrawSurface::GetFileName() const
{
    return m_format == kPixelFormatDib ? std::string(CDIB::GetFileName()) : m_sourceName;
}

void CDirectDrawSurface::ReleaseDDSurface()
{
    if (m_surface) m_surface->Release();
    m_surface = nullptr;
}

void CDirectDrawSurface::TakeAddress(DWORD lockFlags)
{
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    m_address = nullptr;
    // Closing the lock at once leaves only the address, which Lock later hands out for
    // system-memory surfaces without locking again. When this lock fails the address stays null,
    // and Lock passes that null on.
    if (m_surface->Lock(nullptr, &desc, lockFlags, nullptr) == DD_OK) {
        m_address = static_cast<BYTE*>(desc.lpSurface);
        m_surface->Unlock(nullptr);
    }
    m_desc = DDSURFACEDESC{};
    m_desc.dwSize = sizeof m_desc;
    m_surface->GetSurfaceDesc(&m_desc);
    // Takes the spare rows off again: a 480-row image is created with 482 rows and reports 480.
    // Below 2 the unsigned subtraction would wrap, so it stops at 0.
    m_desc.dwHeight = m_desc.dwHeight >= 2 ? m_desc.dwHeight - 2 : 0;
}

DWORD CDirectDrawSurface::CreateSurface(IDirectDraw* directDraw, LONG w, LONG h, DWORD caps,
                                        SurfacePixelFormat format)
{
    if (format == kPixelFormatDib) {
        m_format = kPixelFormatDib;
        m_caps = caps;
        return CDIB::Create(w, h, 1, 24);
    }
    if (m_surface) return 1;
    if (!directDraw) return static_cast<DWORD>(DDERR_INVALIDOBJECT);
    // The upper bound leaves room for the spare rows: 0x7FFFFFFD + 2 is 0x7FFFFFFF, the largest
    // LONG.
    if (w <= 0 || h <= 0 || h > 0x7FFFFFFD) return static_cast<DWORD>(DDERR_INVALIDPARAMS);
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.dwWidth = static_cast<DWORD>(w);
    desc.dwHeight = static_cast<DWORD>(h) + 2;  // two spare rows below the image
    desc.ddsCaps.dwCaps = caps | DDSCAPS_OFFSCREENPLAIN;
    HRESULT r = directDraw->CreateSurface(&desc, &m_surface, nullptr);
    // Any failure, not just a shortage of video memory, gets a second try in system memory. caps
    // changes with it, because Lock and Unlock choose their way by m_caps.
    if (r != DD_OK) {
        desc.ddsCaps.dwCaps = DDSCAPS_SYSTEMMEMORY | DDSCAPS_OFFSCREENPLAIN;
        caps = kSystemMemory;
        r = directDraw->CreateSurface(&desc, &m_surface, nullptr);
    }
    if (!m_surface) return static_cast<DWORD>(r);
    m_alpha.Free();
    // Without its alpha plane the surface is given up again, so a failed call leaves m_surface
    // null and can be repeated.
    if (m_alpha.Create(w, h) != 0) {
        ReleaseDDSurface();
        return static_cast<DWORD>(DDERR_OUTOFMEMORY);
    }
    m_format = format;
    m_hasAlpha = 1;
    TakeAddress(0);
    m_caps = caps;
    ClearDirtyRect();
    return 0;
}

DWORD CDirectDrawSurface::Create(LONG w, LONG h, DWORD caps)
{
    CDirectDrawManager* m = GetDirectDrawManager();
    if (CreateSurface(m->GetDirectDraw(), w, h, caps, m->GetPixelFormat()) != 0) return 1;
    RegisterSurface(this);
    ClearDirtyRect();
    return 0;
}

DWORD CDirectDrawSurface::LoadImageFile(IDirectDraw* directDraw, const std::string& name, DWORD caps,
                                        SurfacePixelFormat format, CArcFile* archive)
{
    if (format == kPixelFormatDib) {
        m_format = kPixelFormatDib;
        m_caps = caps;
        return CDIB::Read(name.c_str(), archive);
    }
    if (m_surface) return 1;
    CDIB image;
    // Read before a surface is made, so a file that cannot be read leaves m_surface null and the
    // old format in place.
    const DWORD read = image.Read(name.c_str(), archive);
    if (read != 0) return read;
    if (!directDraw) return static_cast<DWORD>(DDERR_INVALIDOBJECT);
    const LONG w = image.GetWidth(), h = image.GetHeight();
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.dwWidth = static_cast<DWORD>(w);
    desc.dwHeight = static_cast<DWORD>(h) + 2;
    desc.ddsCaps.dwCaps = caps | DDSCAPS_OFFSCREENPLAIN;
    HRESULT r = directDraw->CreateSurface(&desc, &m_surface, nullptr);
    if (r == DDERR_OUTOFVIDEOMEMORY) {
        desc.ddsCaps.dwCaps = DDSCAPS_SYSTEMMEMORY | DDSCAPS_OFFSCREENPLAIN;
        caps = kSystemMemory;
        r = directDraw->CreateSurface(&desc, &m_surface, nullptr);
    }
    if (!m_surface) return static_cast<DWORD>(r);
    m_format = format;
    TakeAddress(DDLOCK_WAIT);
    HDC dc = nullptr;
    // GDI converts the 24-bit image to the surface's pixel format during the copy. Only w x h
    // pixels are written, so the spare rows stay untouched.
    if (m_surface->GetDC(&dc) == DD_OK) {
        ::BitBlt(dc, 0, 0, w, h, image.CDIB::GetDC(), 0, 0, SRCCOPY);
        m_surface->ReleaseDC(dc);
    }
    m_hasAlpha = 1;
    m_alpha.Free();
    if (m_alpha.Create(w, h) != 0) {
        ReleaseDDSurface();
        return static_cast<DWORD>(DDERR_OUTOFMEMORY);
    }
    if (image.HasAlpha())
        m_alpha.SetBits(image.GetAlphaMap().GetPlane(), static_cast<DWORD>(w) * static_cast<DWORD>(h));
    else
        m_alpha.Fill(255);
    m_caps = caps;
    m_sourceName = name;
    ClearDirtyRect();
    return 0;
}

DWORD CDirectDrawSurface::LoadFile(const std::string& name, CArcFile* archive)
{
    CDirectDrawManager* m = GetDirectDrawManager();
    if (archive && !archive->Exists(name.c_str())) return 1;
    if (LoadImageFile(m->GetDirectDraw(), name, kSystemMemory, m->GetPixelFormat(), archive) != 0) return 1;
    RegisterSurface(this);
    ClearDirtyRect();
    return 0;
}

void CDirectDrawSurface::Release()
{
    if (m_format == kPixelFormatDib) CDIB::Free();
    m_alpha.Free();
    m_sourceName.clear();
    ReleaseDDSurface();
    UnregisterSurface(this);
}

BYTE* CDirectDrawSurface::Lock()
{
    if (m_format == kPixelFormatDib) return m_bits;
    // No DirectDraw lock is held on this path: the address learned in TakeAddress or Attach is
    // used. Video memory is locked for real below and needs Unlock before DirectDraw can blit with
    // it.
    if (m_caps == kSystemMemory) return m_address;
    if (!m_surface) return nullptr;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    if (m_surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return nullptr;
    return static_cast<BYTE*>(desc.lpSurface);
}

DWORD CDirectDrawSurface::Unlock()
{
    // Only video memory has an open lock to close; for system memory and the DIB the call does
    // nothing.
    if (m_caps != kVideoMemory || !m_surface) return 0;
    return static_cast<DWORD>(m_surface->Unlock(nullptr));
}

DWORD CDirectDrawSurface::GetDC(HDC* dc)
{
    if (m_format == kPixelFormatDib) {
        *dc = CDIB::GetDC();
        return 0;
    }
    if (!m_surface) return 1;
    *dc = nullptr;
    // A surface that cannot give a context reports it like one without a surface.
    return m_surface->GetDC(dc) == DD_OK ? 0 : 1;
}

DWORD CDirectDrawSurface::ReleaseDC(HDC dc)
{
    if (m_format == kPixelFormatDib) return 0;
    if (!m_surface) return 1;
    m_surface->ReleaseDC(dc);
    return 0;
}

DWORD CDirectDrawSurface::Restore()
{
    if (!m_surface) return 1;
    // DirectDraw gives back the memory but not the pixels, so the caller has to draw or load the
    // picture again.
    const HRESULT r = m_surface->Restore();
    if (r == DD_OK) return 0;
    const char* text = nullptr;
    switch (r) {
    case DDERR_NOEXCLUSIVEMODE: text = "Restore DDERR_NOEXCLUSIVEMODE"; break;
    case DDERR_WRONGMODE: text = "Restore DDERR_WRONGMODE"; break;
    case DDERR_IMPLICITLYCREATED: text = "Restore DDERR_IMPLICITLYCREATED"; break;
    case DDERR_INVALIDOBJECT: text = "Restore DDERR_INVALIDOBJECT"; break;
    case DDERR_INVALIDPARAMS: text = "Restore DDERR_INVALIDPARAMS"; break;
    case DDERR_OUTOFMEMORY: text = "Restore DDERR_OUTOFMEMORY"; break;
    case DDERR_UNSUPPORTED: text = "Restore DDERR_UNSUPPORTED"; break;
    case DDERR_GENERIC: text = "Restore DDERR_GENERIC"; break;
    default: break;
    }
    if (text) CLogFile::Log(GetEngineLog(), "%s", text);
    return static_cast<DWORD>(r);
}

void CDirectDrawSurface::Attach(IDirectDrawSurface* surface)
{
    if (!surface) return;
    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    surface->GetSurfaceDesc(&desc);
    m_width = static_cast<LONG>(desc.dwWidth);
    m_height = static_cast<LONG>(desc.dwHeight);
    // The caller's reference is taken over without AddRef, so this object releases it later.
    // Attaching the surface already held must not release it first, or the pointer kept below
    // could dangle.
    if (m_surface != surface) ReleaseDDSurface();
    m_surface = surface;
    m_caps = kSystemMemory;
    if (CVKTApp* app = GetApp()) m_format = app->GetDraw().GetBackBuffer().GetPixelFormat();
    DDSURFACEDESC locked{};
    locked.dwSize = sizeof locked;
    m_address = nullptr;
    if (surface->Lock(nullptr, &locked, 0, nullptr) == DD_OK) {
        m_address = static_cast<BYTE*>(locked.lpSurface);
        m_pitch = locked.lPitch;
        surface->Unlock(nullptr);
    }
}

void CDirectDrawSurface::AddDirtyRect(LONG left, LONG top, LONG right, LONG bottom)
{
    // The presenter copies what the rectangle covers, so it stays on the
    // surface (one that has a size).
    const LONG w = GetWidth(), h = GetHeight();
    if (w > 0 && h > 0) {
        left = std::clamp(left, 0, w);
        right = std::clamp(right, 0, w);
        top = std::clamp(top, 0, h);
        bottom = std::clamp(bottom, 0, h);
        // A rectangle wholly outside clamps to zero width or height; on a 640 x 480 surface, x
        // from -50 to -10 becomes 0 to 0. Merging it would stretch the dirty area to the edge for
        // nothing.
        if (left >= right || top >= bottom) return;
    }
    // All zeros stand for clean, so the first rectangle is stored as it is; merging it with the
    // zeros would pin left and top to 0.
    if (!IsDirty()) {
        m_dirty = RECT{left, top, right, bottom};
        return;
    }
    // One bounding box is kept, not a list: (0, 0, 10, 10) and (100, 100, 110, 110) give (0, 0,
    // 110, 110).
    if (left < m_dirty.left) m_dirty.left = left;
    if (top < m_dirty.top) m_dirty.top = top;
    if (right > m_dirty.right) m_dirty.right = right;
    if (bottom > m_dirty.bottom) m_dirty.bottom = bottom;
}

DWORD CDirectDrawSurface::Clear(BYTE r, BYTE g, BYTE b) { return FillRect(0, 0, GetWidth(), GetHeight(), r, g, b); }

DWORD CDirectDrawSurface::SaveBmp(const std::string& name)
{
    if (m_format == kPixelFormatDib) return CDIB::SaveBmp(name);
    CDIB image;
    // A 24-bit DIB is the go-between, so GDI does the conversion from the display's format and
    // CDIB writes the file.
    if (image.Create(GetWidth(), GetHeight(), 1, 24) != 0) return 1;
    HDC dc = nullptr;
    if (GetDC(&dc) != 0) return 2;
    ::BitBlt(image.CDIB::GetDC(), 0, 0, GetWidth(), GetHeight(), dc, 0, 0, SRCCOPY);
    ReleaseDC(dc);
    image.SaveBmp(name);
    return 0;
}

DWORD CDirectDrawSurface::CopyFromDIB(CDIB& dib)
{
    if (dib.GetWidth() != GetWidth() || dib.GetHeight() != GetHeight()) return 1;
    AddDirtyRect(0, 0, GetWidth(), GetHeight());
    HDC dc = nullptr;
    if (GetDC(&dc) != 0) return 0;
    ::BitBlt(dc, 0, 0, GetWidth(), GetHeight(), dib.CDIB::GetDC(), 0, 0, SRCCOPY);
    ReleaseDC(dc);
    return 0;
}

LRESULT CDirectDrawSurface::HandleMessage(HWND, UINT message, WPARAM, LPARAM)
{
    if (message != WM_PAINT) return 0;
    // Only the back buffer answers a paint here, and it marks itself dirty as a whole because Flip
    // mostly copies just the dirty area. The DIB needs no marking, since Flip copies all of it
    // every time.
    if (m_format != kPixelFormatDib) {
        if (!m_backBuffer) return 0;
        m_dirty = RECT{0, 0, GetWidth(), GetHeight()};
    }
    if (CVKTApp* app = GetApp()) app->GetDraw().OnFrame();
    return 0;
}
