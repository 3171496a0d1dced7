// The drawable image of every screen: an off-screen DirectDraw surface in
// system memory in the display's pixel format, or, without DirectDraw
// (pixel-format code 0), the 24-bit DIB of its CDIB part.
#pragma once

#include <string>

#include "engine/DIB.h"
#include "platform/ddraw.h"

// 0 (plain DIB), 555, 565, 888 or 8888: one for all surfaces of a run.
using SurfacePixelFormat = LONG;
constexpr SurfacePixelFormat kPixelFormatDib = 0;
constexpr SurfacePixelFormat kPixelFormat555 = 555;
constexpr SurfacePixelFormat kPixelFormat565 = 565;
constexpr SurfacePixelFormat kPixelFormat888 = 888;
constexpr SurfacePixelFormat kPixelFormat8888 = 8888;

inline LONG SurfaceBytesPerPixel(SurfacePixelFormat f)
{
    return f == kPixelFormat8888 ? 4 : f == kPixelFormat888 ? 3 : (f == kPixelFormat565 || f == kPixelFormat555) ? 2 : 0;
}

// One 8-bit channel sampled from its four neighbours a (top left), b (top
// right), c (bottom left), d (bottom right) with fractions fx, fy (0-255),
// through BilinearMulTable.
void InterpolateBilinear(BYTE* out, unsigned fx, unsigned fy, unsigned a, unsigned b, unsigned c, unsigned d,
                         const BYTE* table);

class CDirectDrawSurface : public CDIB {
public:
    static constexpr DWORD kSystemMemory = DDSCAPS_SYSTEMMEMORY;  // 2048
    static constexpr DWORD kVideoMemory = DDSCAPS_VIDEOMEMORY;    // 16384

    CDirectDrawSurface();
    ~CDirectDrawSurface() override;

    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    // 0 created; 1 a DirectDraw surface exists already; a DirectDraw error
    // when none could be made; in GDI mode the result of CDIB::Create.
    DWORD CreateSurface(IDirectDraw* directDraw, LONG w, LONG h, DWORD caps, SurfacePixelFormat format);
    // Through the DirectDraw manager; registered for restore. 0 or 1.
    DWORD Create(LONG w, LONG h, DWORD caps);
    // 0 loaded; 1 a DirectDraw surface exists already; the code of CDIB::Read
    // or the DirectDraw error.
    DWORD LoadImageFile(IDirectDraw* directDraw, const std::string& name, DWORD caps, SurfacePixelFormat format,
                        CArcFile* archive);
    // 0 loaded and registered for restore; 1 missing or unreadable.
    DWORD LoadFile(const std::string& name, CArcFile* archive);
    void Release();

    // Address of the first pixel row, or null.
    BYTE* Lock();
    DWORD Unlock();
    // 0, or 1 without a DirectDraw surface.
    DWORD GetDC(HDC* dc);
    DWORD ReleaseDC(HDC dc);
    // 0 restored; 1 no DirectDraw surface; otherwise the DirectDraw error.
    DWORD Restore();
    // Wraps a surface made elsewhere (the movie player's frames).
    void Attach(IDirectDrawSurface* surface);

    void AddDirtyRect(LONG left, LONG top, LONG right, LONG bottom);
    void ClearDirtyRect() { m_dirty = RECT{0, 0, 0, 0}; }
    DWORD IsDirty() const { return (m_dirty.left || m_dirty.top || m_dirty.right || m_dirty.bottom) ? 1 : 0; }
    RECT GetDirtyRect() const { return m_dirty; }

    DWORD Clear(BYTE r, BYTE g, BYTE b);
    // 0 written; 1 the work image could not be made; 2 no device context;
    // in GDI mode the result of CDIB::SaveBmp.
    DWORD SaveBmp(const std::string& name);
    // 0 copied; 1 sizes differ.
    DWORD CopyFromDIB(CDIB& dib);

    // Mode 0 copies; 2 draws through the source's alpha; others leave out
    // the colour key. 0 done; 3 a side has no DirectDraw surface; 1 a lock
    // failed, the formats differ or nothing is left after clipping.
    DWORD BitBlt(LONG dx, LONG dy, LONG w, LONG h, CDirectDrawSurface& source, LONG sx, LONG sy, DWORD mode);
    // 0 done; 3 no DirectDraw surface; 1 lock failed; 2 nothing left.
    DWORD FillRect(LONG x, LONG y, LONG w, LONG h, BYTE r, BYTE g, BYTE b);
    // The source's top-left sw x sh pixels smoothed onto (dx, dy, dw, dh).
    // 0 done (and in GDI mode, drawing nothing); 1 dw is 0 or the
    // destination lock failed; 2 dh is 0 or the source lock failed; 3
    // nothing left after clipping.
    DWORD BilinearStretchBlt(LONG dx, LONG dy, LONG dw, LONG dh, CDirectDrawSurface& source, LONG sw, LONG sh);

    LONG GetWidth() const;
    LONG GetHeight() const;
    LONG GetPitch() const;
    IDirectDrawSurface* GetDDSurface() const { return m_surface; }
    SurfacePixelFormat GetPixelFormat() const { return m_format; }
    void SetPixelFormat(SurfacePixelFormat format) { m_format = format; }
    void SetBackBuffer(DWORD flag) { m_backBuffer = flag; }
    DWORD IsBackBuffer() const { return m_backBuffer; }
    DWORD IsPrimary() const { return m_primary; }
    void SetPrimary(DWORD flag) { m_primary = flag; }
    DWORD GetCaps() const { return m_format == kPixelFormatDib ? kSystemMemory : m_caps; }
    void SetCaps(DWORD caps) { m_caps = caps; }
    const DDSURFACEDESC* GetSurfaceDesc() const { return &m_desc; }
    std::string GetFileName() const;
    void ReleaseDDSurface();
    // The DirectDraw manager keeps the surface it makes for the primary here.
    void SetDDSurface(IDirectDrawSurface* surface) { m_surface = surface; }

protected:
    // Lock and unlock once to learn the pixel address, then read the
    // description back without the two spare rows.
    void TakeAddress(DWORD lockFlags);

    IDirectDrawSurface* m_surface = nullptr;
    std::string m_sourceName;
    DWORD m_caps = kSystemMemory;
    BYTE* m_address = nullptr;
    DDSURFACEDESC m_desc{};
    DWORD m_backBuffer = 0;
    DWORD m_primary = 0;
    SurfacePixelFormat m_format = kPixelFormatDib;
    RECT m_dirty{0, 0, 0, 0};
};
