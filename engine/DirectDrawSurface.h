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
    // True when the surface holds a picture: a DirectDraw surface, or in GDI
    // mode its DIB, of some size.
    bool HasImage() const;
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


    // ---- The blit family. ----
    // Draws through the source's alpha; the rectangle must be clipped to
    // both surfaces. 0 done; 4 the source is this surface.
    DWORD InnerAlphaBlt(LONG dx, LONG dy, LONG w, LONG h, CDirectDrawSurface& source, LONG sx, LONG sy);
    // Through the source's alpha times an opacity (0-255). 0 done; 4 the
    // source is this surface; 1 nothing left after clipping.
    DWORD BitBltAlpha(LONG dx, LONG dy, LONG w, LONG h, CDirectDrawSurface& source, LONG sx, LONG sy, LONG opacity);
    // Mixes first (read at the destination position) and second by level
    // into this surface; fills and returns out with the rectangle written.
    RECT* BlendBlt(RECT* out, CDirectDrawSurface& first, LONG dx, LONG dy, LONG w, LONG h, CDirectDrawSurface& second,
                   LONG sx, LONG sy, BYTE level);
    // Mixes two whole surfaces weighted by a plane of the first one's size.
    // 0 done; 1 a lock failed or the pixel format is unknown.
    DWORD BlendByPlane(CDirectDrawSurface& first, CDirectDrawSurface& second, const BYTE* plane);

    // Lightening lines. 0 done or outside; 1 lock failed.
    DWORD DrawLine(LONG x1, LONG y1, LONG x2, LONG y2, BYTE level);
    DWORD DrawLineMasked(LONG x1, LONG y1, LONG x2, LONG y2, BYTE level, const CAlphaMap& mask);
    // Toward (r, g, b) by level. 0 done; 1 lock failed (FadeRect: or nothing left).
    DWORD Fade(BYTE level, BYTE r, BYTE g, BYTE b);
    DWORD FadeRect(LONG x, LONG y, LONG w, LONG h, BYTE level, BYTE r, BYTE g, BYTE b);
    // "Screen" of a colour-keyed source. 0 done; 1 destination lock failed;
    // 2 source lock failed; 3 nothing left after clipping.
    DWORD ScreenBlt(LONG dx, LONG dy, LONG w, LONG h, CDirectDrawSurface& source, LONG sx, LONG sy);
    void NegaPosi();
    // Grey noise from NoiseSeed. 0 done; 1 lock failed.
    DWORD Noise(LONG x, LONG y, LONG w, LONG h);
    // Colour-keyed copy that writes (r, g, b) where the source is magenta.
    // 0 done; 3 a side has no DirectDraw surface; 1 lock failed or nothing left.
    DWORD ColorKeyReplaceBlt(LONG dx, LONG dy, LONG w, LONG h, CDirectDrawSurface& source, LONG sx, LONG sy, BYTE r,
                             BYTE g, BYTE b);
    // The plane as grey. 0 done; 1 lock failed or nothing left.
    DWORD DrawAlphaMap(LONG dx, LONG dy, LONG w, LONG h, const CAlphaMap& plane, LONG sx, LONG sy);

    // Through DirectDraw. 1 dw or dh not positive (or the source size);
    // 2 clipped away; else the DirectDraw result.
    DWORD StretchBlt(LONG dx, LONG dy, LONG dw, LONG dh, CDirectDrawSurface& source, LONG sx, LONG sy, LONG sw, LONG sh);
    // The whole source stretched and added with saturation. 0 done; 3
    // clipped away; 1 destination lock failed; 2 source lock failed.
    DWORD StretchAddBlt(LONG dx, LONG dy, LONG dw, LONG dh, CDirectDrawSurface& source);
    DWORD StretchAddBltMasked(LONG dx, LONG dy, LONG dw, LONG dh, CDirectDrawSurface& source, const CAlphaMap& mask);
    // The whole source zoomed by zoom / 1024, filtered, through its alpha;
    // the alpha is added to this surface's plane. 0 done; 1 width 0 or
    // destination lock failed; 2 height 0 or source lock failed; 3 clipped away.
    DWORD ZoomAlphaBlt(LONG x, LONG y, CDirectDrawSurface& source, LONG zoom);
    // A source rectangle zoomed, through its alpha times an opacity (1-255).
    DWORD ZoomAlphaBltOpacity(LONG dx, LONG dy, CDirectDrawSurface& source, LONG sx, LONG sy, LONG sw, LONG sh,
                              LONG zoom, LONG opacity);
    // Turned by angle (1024 to the turn) and zoomed (1024.0 = 1:1) about the
    // rectangle's centre; the colour key is left out. 0 done; 1 zoom below
    // 4.0; 2 the turned image misses the surface.
    DWORD RotateBlt(LONG dx, LONG dy, CDirectDrawSurface& source, LONG sx, LONG sy, LONG w, LONG h, LONG angle,
                    float zoom);
    DWORD RotateBltMasked(LONG dx, LONG dy, CDirectDrawSurface& source, LONG sx, LONG sy, LONG w, LONG h, LONG angle,
                          float zoom, const CAlphaMap& mask);
    // Turned about a pivot (-1024: the centre) and mixed through the source's alpha.
    DWORD RotateAlphaBlt(LONG dx, LONG dy, CDirectDrawSurface& source, LONG sx, LONG sy, LONG w, LONG h, LONG angle,
                         float zoom, LONG pivotX, LONG pivotY);
    // ---- End of the blit family. ----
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
