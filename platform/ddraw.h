// The DirectDraw stand-in (first-version interfaces): one DirectDraw
// object per program, a primary surface that shows in the main window
// through a clipper, off-screen system-memory surfaces in the display's
// pixel format, Lock/Unlock, Blt copies, stretches and colour fills,
// display modes with exclusive full screen, and lost surfaces.
//
// The primary draws into the picture of its clipper's window (platform/gdi.h),
// which the back end shows; its blit rectangles are in screen coordinates.
// Off-screen surfaces are zeroed heap memory whose address stays valid from
// creation to release, also after Unlock. A display-mode change loses the
// primary; Restore then answers DDERR_WRONGMODE until the mode it was made
// in returns, so the owner makes a new one.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi.h"
#include "platform/types.h"

// Results, with the values that logs show.
#define DD_OK 0
#define DDERR_GENERIC static_cast<HRESULT>(0x80004005)
#define DDERR_UNSUPPORTED static_cast<HRESULT>(0x80004001)
#define DDERR_INVALIDPARAMS static_cast<HRESULT>(0x80070057)
#define DDERR_OUTOFMEMORY static_cast<HRESULT>(0x8007000E)
#define DDERR_INVALIDCLIPLIST static_cast<HRESULT>(0x8876006E)
#define DDERR_INVALIDMODE static_cast<HRESULT>(0x88760078)
#define DDERR_INVALIDOBJECT static_cast<HRESULT>(0x88760082)
#define DDERR_INVALIDPIXELFORMAT static_cast<HRESULT>(0x88760091)
#define DDERR_INVALIDRECT static_cast<HRESULT>(0x88760096)
#define DDERR_NOALPHAHW static_cast<HRESULT>(0x887600B4)
#define DDERR_NOCLIPLIST static_cast<HRESULT>(0x887600CD)
#define DDERR_NOCOOPERATIVELEVELSET static_cast<HRESULT>(0x887600D4)
#define DDERR_NOEXCLUSIVEMODE static_cast<HRESULT>(0x887600E1)
#define DDERR_NOMIRRORHW static_cast<HRESULT>(0x887600FA)
#define DDERR_NORASTEROPHW static_cast<HRESULT>(0x88760118)
#define DDERR_NOROTATIONHW static_cast<HRESULT>(0x88760122)
#define DDERR_NOSTRETCHHW static_cast<HRESULT>(0x88760136)
#define DDERR_NOZBUFFERHW static_cast<HRESULT>(0x88760154)
#define DDERR_OUTOFVIDEOMEMORY static_cast<HRESULT>(0x8876017C)
#define DDERR_SURFACEBUSY static_cast<HRESULT>(0x887601AE)
#define DDERR_SURFACELOST static_cast<HRESULT>(0x887601C2)
#define DDERR_INVALIDDIRECTDRAWGUID static_cast<HRESULT>(0x88760231)
#define DDERR_DIRECTDRAWALREADYCREATED static_cast<HRESULT>(0x88760232)
#define DDERR_NODIRECTDRAWHW static_cast<HRESULT>(0x88760233)
#define DDERR_PRIMARYSURFACEALREADYEXISTS static_cast<HRESULT>(0x88760234)
#define DDERR_NODDROPSHW static_cast<HRESULT>(0x88760240)
#define DDERR_NOTLOCKED static_cast<HRESULT>(0x88760248)
#define DDERR_WRONGMODE static_cast<HRESULT>(0x8876024B)
#define DDERR_IMPLICITLYCREATED static_cast<HRESULT>(0x8876024C)

// Cooperative levels.
#define DDSCL_FULLSCREEN 0x00000001
#define DDSCL_NORMAL 0x00000008
#define DDSCL_EXCLUSIVE 0x00000010

// Surface description fields and capabilities.
#define DDSD_CAPS 0x00000001
#define DDSD_HEIGHT 0x00000002
#define DDSD_WIDTH 0x00000004
#define DDSD_PITCH 0x00000008
#define DDSD_LPSURFACE 0x00000800
#define DDSD_PIXELFORMAT 0x00001000
#define DDSCAPS_OFFSCREENPLAIN 0x00000040
#define DDSCAPS_PRIMARYSURFACE 0x00000200
#define DDSCAPS_SYSTEMMEMORY 0x00000800
#define DDSCAPS_VIDEOMEMORY 0x00004000

#define DDPF_PALETTEINDEXED8 0x00000020
#define DDPF_RGB 0x00000040

#define DDLOCK_WAIT 0x00000001
#define DDBLT_COLORFILL 0x00000400
#define DDBLT_WAIT 0x01000000

struct GUID;

struct DDPIXELFORMAT {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwFourCC;
    DWORD dwRGBBitCount;
    DWORD dwRBitMask;
    DWORD dwGBitMask;
    DWORD dwBBitMask;
    DWORD dwRGBAlphaBitMask;
};
static_assert(sizeof(DDPIXELFORMAT) == 32, "32-byte pixel format record");

struct DDSCAPS {
    DWORD dwCaps;
};

struct DDSURFACEDESC {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwHeight;
    DWORD dwWidth;
    LONG lPitch;
    void* lpSurface;
    DDPIXELFORMAT ddpfPixelFormat;
    DDSCAPS ddsCaps;
};

struct DDBLTFX {
    DWORD dwSize;
    DWORD dwFillColor;  // in the destination's pixel format
};

class IDirectDrawClipper {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT SetHWnd(DWORD flags, HWND window) = 0;

protected:
    virtual ~IDirectDrawClipper() = default;
};

class IDirectDrawSurface {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    // Null rectangles mean the whole surface. Source and destination sizes
    // may differ (nearest-pixel stretch).
    virtual HRESULT Blt(RECT* dst, IDirectDrawSurface* src, RECT* srcRect, DWORD flags, DDBLTFX* fx) = 0;
    virtual HRESULT GetDC(HDC* dc) = 0;
    virtual HRESULT ReleaseDC(HDC dc) = 0;
    virtual HRESULT GetPixelFormat(DDPIXELFORMAT* format) = 0;
    virtual HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) = 0;
    virtual HRESULT IsLost() = 0;
    virtual HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD flags, HANDLE event) = 0;
    virtual HRESULT Unlock(void* bits) = 0;
    virtual HRESULT Restore() = 0;
    virtual HRESULT SetClipper(IDirectDrawClipper* clipper) = 0;

protected:
    virtual ~IDirectDrawSurface() = default;
};

class IDirectDraw {
public:
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
    virtual HRESULT CreateClipper(DWORD flags, IDirectDrawClipper** clipper, void* outer) = 0;
    virtual HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** surface, void* outer) = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel) = 0;
    virtual HRESULT RestoreDisplayMode() = 0;

protected:
    virtual ~IDirectDraw() = default;
};

HRESULT DirectDrawCreate(GUID* driver, IDirectDraw** out, void* outer);

namespace platform::ddraw {

// One call of IDirectDrawSurface::Blt, as the headless back end logs it.
struct BltRecord {
    bool toPrimary;
    int target;  // surface number (in order of creation, from 1)
    int source;  // 0: none (colour fill)
    RECT dst;    // as given (screen coordinates for the primary); the whole surface for null
    RECT src;
    DWORD flags;
    DWORD fillColor;
    HRESULT result;
};

// Controls for tests (reached through platform/headless/Headless.h).
void SetPitchAlign(int bytes);
void SetRestoreError(HRESULT error);
const std::vector<BltRecord>& BltLog();
void ClearBltLog();
void ResetControls();
// Pixel format code of the display as DirectDraw reports it now.
int CurrentDisplayFormat();

}  // namespace platform::ddraw
