// The DirectDraw stand-in over heap memory and the window pictures.
#include "platform/ddraw.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "platform/backend.h"
#include "platform/window.h"

namespace platform::ddraw {
namespace {

// The two limits meet: 16384 x 16384 pixels at 4 bytes are exactly 1 << 30 bytes, which Allocate
// still accepts. A pitch alignment that widens such rows pushes the surface over the limit.
constexpr long long kMaxSide = 16384;
constexpr long long kMaxSurfaceBytes = 1LL << 30;
constexpr std::size_t kMaxLogged = 8192;

struct Controls {
    int pitchAlign = 16;
    // What Surface::Restore returns when the back end injects a failure there.
    HRESULT restoreError = DDERR_GENERIC;
    std::vector<BltRecord> log;
    int modeBits = 0;  // bits per pixel of the mode set through DirectDraw; 0 = the desktop's
};

// The shared state is never destroyed: surfaces may be released from the
// destructors of static objects, after function statics are gone.
Controls& C()
{
    static Controls* c = new Controls;
    return *c;
}

std::string Hex(HRESULT r)
{
    char b[16];
    std::snprintf(b, sizeof b, "%08X", static_cast<unsigned>(r));
    return b;
}

void FillPixelFormat(int format, DDPIXELFORMAT* pf)
{
    *pf = DDPIXELFORMAT{};
    pf->dwSize = sizeof(DDPIXELFORMAT);
    switch (format) {
    case kFormat8888:
    case kFormat888:
        pf->dwFlags = DDPF_RGB;
        pf->dwRGBBitCount = format == kFormat8888 ? 32 : 24;
        pf->dwRBitMask = 0x00FF0000;
        pf->dwGBitMask = 0x0000FF00;
        pf->dwBBitMask = 0x000000FF;
        break;
    case kFormat565:
        pf->dwFlags = DDPF_RGB;
        pf->dwRGBBitCount = 16;
        pf->dwRBitMask = 0xF800;
        pf->dwGBitMask = 0x07E0;
        pf->dwBBitMask = 0x001F;
        break;
    case kFormat555:
        pf->dwFlags = DDPF_RGB;
        pf->dwRGBBitCount = 16;
        pf->dwRBitMask = 0x7C00;
        pf->dwGBitMask = 0x03E0;
        pf->dwBBitMask = 0x001F;
        break;
    // Any other format, such as the 0 that CurrentDisplayFormat gives for an 8-bit mode, is
    // described as palettized.
    default:
        pf->dwFlags = DDPF_RGB | DDPF_PALETTEINDEXED8;
        pf->dwRGBBitCount = 8;
        break;
    }
}

class Clipper;
class Surface;

// Surfaces of all DirectDraw objects: the constructor adds each one and the destructor removes it.
// The set is left undestroyed like the controls, because a late destructor still erases from it.
std::set<Surface*>& LiveSurfaces()
{
    static std::set<Surface*>* s = new std::set<Surface*>;
    return *s;
}

// The first surface gets 1, which leaves 0 in the blit log to mean that no source was used.
int& SurfaceCounter()
{
    static int n = 0;
    return n;
}

// Names the window that blits to a primary surface land in. It starts with one reference, which
// belongs to the caller of CreateClipper; a surface it is set on holds another.
class Clipper final : public IDirectDrawClipper {
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG r = --m_refs;
        if (r == 0) delete this;
        return r;
    }
    HRESULT SetHWnd(DWORD, HWND window) override
    {
        if (GetBackend().ShouldFail("SetHWnd")) return DDERR_GENERIC;
        // A null window is accepted and detaches the clipper, after which TargetWindow falls back
        // to the main window.
        if (window && !IsWindow(window)) return DDERR_INVALIDPARAMS;
        m_window = window;
        return DD_OK;
    }
    HWND Window() const { return m_window; }

private:
    ULONG m_refs = 1;
    HWND m_window = nullptr;
};

struct ScreenMode {
    int width, height, format;
    bool operator==(const ScreenMode&) const = default;
};

// Size and format together, so that Restore can compare the screen of now with the one the primary
// was created on.
ScreenMode CurrentScreen()
{
    int w = 0, h = 0;
    GetBackend().ScreenSize(&w, &h);
    return {w, h, CurrentDisplayFormat()};
}

// Either the primary, which owns no pixels and draws into a window's picture, or an off-screen
// surface with heap memory of its own. An off-screen surface is usable only after Allocate has
// succeeded.
class Surface final : public IDirectDrawSurface {
public:
    Surface(bool primary, int width, int height, int format, DWORD caps) : m_primary(primary), m_format(format)
    {
        m_id = ++SurfaceCounter();
        m_desc.dwSize = sizeof(DDSURFACEDESC);
        m_desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | (primary ? 0 : DDSD_PITCH);
        m_desc.dwWidth = static_cast<DWORD>(width);
        m_desc.dwHeight = static_cast<DWORD>(height);
        m_desc.ddsCaps.dwCaps = caps;
        FillPixelFormat(format, &m_desc.ddpfPixelFormat);
        if (primary) m_mode = CurrentScreen();
        LiveSurfaces().insert(this);
    }

    bool Allocate(int pitchAlign)
    {
        const long long align = std::max(1, pitchAlign);
        const long long row = static_cast<long long>(m_desc.dwWidth) * BytesPerPixel(m_format);
        // Rounds the row up to the alignment: 101 pixels at 2 bytes are 202 bytes, and an
        // alignment of 16 makes the pitch 208. The sums are 64-bit so that an oversized surface is
        // caught by the limit below and does not wrap.
        const long long pitch = (row + align - 1) / align * align;
        const long long bytes = pitch * m_desc.dwHeight;
        if (bytes <= 0 || bytes > kMaxSurfaceBytes) return false;
        // The memory starts zeroed, and nothrow turns a failed allocation into a false result that
        // CreateSurface can report.
        m_memory.reset(new (std::nothrow) BYTE[static_cast<std::size_t>(bytes)]());
        if (!m_memory) return false;
        m_desc.lPitch = static_cast<LONG>(pitch);
        return true;
    }

    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG r = --m_refs;
        if (r == 0) delete this;
        return r;
    }

    HRESULT Blt(RECT* dst, IDirectDrawSurface* src, RECT* srcRect, DWORD flags, DDBLTFX* fx) override;

    HRESULT GetDC(HDC* dc) override
    {
        if (!dc) return DDERR_INVALIDPARAMS;
        *dc = nullptr;
        // The handle has been cleared by now, so a refused call leaves the caller with null. The
        // primary has no memory that a DC could view.
        if (m_primary) return DDERR_UNSUPPORTED;
        if (m_lost) return DDERR_SURFACELOST;
        *dc = CreateViewDC(View());
        return DD_OK;
    }

    HRESULT ReleaseDC(HDC dc) override { return DeleteDC(dc) ? DD_OK : DDERR_INVALIDPARAMS; }

    HRESULT GetPixelFormat(DDPIXELFORMAT* pf) override
    {
        if (!pf) return DDERR_INVALIDPARAMS;
        // The primary answers with the display's format of the moment, which can differ after a
        // mode change from the one GetSurfaceDesc still gives.
        FillPixelFormat(m_primary ? CurrentDisplayFormat() : m_format, pf);
        return DD_OK;
    }

    HRESULT GetSurfaceDesc(DDSURFACEDESC* desc) override
    {
        if (!desc) return DDERR_INVALIDPARAMS;
        *desc = m_desc;
        desc->lpSurface = nullptr;
        return DD_OK;
    }

    HRESULT IsLost() override { return m_lost ? DDERR_SURFACELOST : DD_OK; }

    HRESULT Lock(RECT* rect, DDSURFACEDESC* desc, DWORD, HANDLE) override
    {
        if (!desc) return DDERR_INVALIDPARAMS;
        if (m_primary) return DDERR_UNSUPPORTED;
        if (m_lost) return DDERR_SURFACELOST;
        BYTE* p = m_memory.get();
        if (rect) {
            if (rect->left < 0 || rect->top < 0 || rect->right > static_cast<LONG>(m_desc.dwWidth) ||
                rect->bottom > static_cast<LONG>(m_desc.dwHeight) || rect->left >= rect->right ||
                rect->top >= rect->bottom)
                return DDERR_INVALIDRECT;
            // Only the pointer moves to the rectangle's corner; the size in desc stays that of the
            // whole surface. With a pitch of 208 and 2 bytes per pixel, left 10 and top 2 give 2 *
            // 208 + 10 * 2 = 436 bytes.
            p += static_cast<std::ptrdiff_t>(rect->top) * m_desc.lPitch +
                 static_cast<std::ptrdiff_t>(rect->left) * BytesPerPixel(m_format);
        }
        *desc = m_desc;
        desc->dwFlags |= DDSD_LPSURFACE;
        desc->lpSurface = p;
        // Locks are counted, not exclusive, so each successful Lock needs its own Unlock.
        m_locks++;
        return DD_OK;
    }

    HRESULT Unlock(void*) override
    {
        if (m_locks == 0) return DDERR_NOTLOCKED;
        --m_locks;
        return DD_OK;
    }

    HRESULT Restore() override
    {
        // Asked before the lost test, so an injected failure is reported even for a surface that
        // is not lost.
        if (GetBackend().ShouldFail("Restore")) return C().restoreError;
        if (!m_lost) return DD_OK;
        // A primary comes back only in the size and format it was created with; otherwise it stays
        // lost. Off-screen surfaces have no such condition, and their memory is left as it was.
        if (m_primary && !(CurrentScreen() == m_mode)) return DDERR_WRONGMODE;
        m_lost = false;
        return DD_OK;
    }

    HRESULT SetClipper(IDirectDrawClipper* clipper) override
    {
        if (GetBackend().ShouldFail("SetClipper")) return DDERR_GENERIC;
        // The new reference is taken before the old one is dropped: setting the same clipper again
        // could otherwise destroy it when this surface holds the last reference.
        if (clipper) clipper->AddRef();
        if (m_clipper) m_clipper->Release();
        // The cast holds only for clippers made by CreateClipper.
        m_clipper = static_cast<Clipper*>(clipper);
        return DD_OK;
    }

    PixelView View() const
    {
        return {m_memory.get(), static_cast<int>(m_desc.dwWidth), static_cast<int>(m_desc.dwHeight), m_desc.lPitch,
                m_format};
    }
    bool IsPrimary() const { return m_primary; }
    void MarkLost() { m_lost = true; }
    int Id() const { return m_id; }

private:
    // Private, so that outside code must go through Release.
    ~Surface() override
    {
        if (m_clipper) m_clipper->Release();
        LiveSurfaces().erase(this);
    }

    HWND TargetWindow() const
    {
        if (m_clipper && m_clipper->Window()) return m_clipper->Window();
        return MainWindow();
    }

    HRESULT BltToPrimary(RECT to, Surface* src, const RECT& from, bool fill, DWORD fillColor);

    ULONG m_refs = 1;
    int m_id = 0;
    bool m_primary;
    int m_format;
    bool m_lost = false;
    int m_locks = 0;
    ScreenMode m_mode{0, 0, 0};  // the primary's display at creation
    DDSURFACEDESC m_desc{};
    std::unique_ptr<BYTE[]> m_memory;
    Clipper* m_clipper = nullptr;
};

// Right and bottom are exclusive: 0,0,640,480 fits a 640x480 area. Empty and inverted rectangles
// are refused.
bool RectInside(const RECT& r, long long w, long long h)
{
    return r.left >= 0 && r.top >= 0 && r.right <= w && r.bottom <= h && r.left < r.right && r.top < r.bottom;
}

// Expects `to` in screen coordinates and draws into the target window's picture. Blt has already
// checked `from` against the source; for a fill neither `src` nor `from` is used, and `src` may be
// null.
HRESULT Surface::BltToPrimary(RECT to, Surface* src, const RECT& from, bool fill, DWORD fillColor)
{
    HWND window = TargetWindow();
    if (!m_clipper) {
        // Without a clipper the rectangle must lie on the screen.
        int sw = 0, sh = 0;
        GetBackend().ScreenSize(&sw, &sh);
        if (!RectInside(to, sw, sh)) return DDERR_INVALIDRECT;
    }
    // With a clipper the rectangle may reach beyond the screen, but it must still have an area.
    if (to.left >= to.right || to.top >= to.bottom) return DDERR_INVALIDRECT;
    const PixelView picture = WindowPicture(window);
    if (!picture.bits) return DD_OK;  // nothing of the window is visible
    // Turns screen into client coordinates: with the client area at 100,50 the target
    // 100,50,740,530 becomes 0,0,640,480.
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    to.left -= origin.x;
    to.right -= origin.x;
    to.top -= origin.y;
    to.bottom -= origin.y;
    if (fill) {
        // Lays the colour out low byte first, as a pixel lies in memory, so that ReadXrgb can
        // decode it in the display's format: a 16-bit 0xF800 becomes the bytes 00 F8.
        BYTE bytes[4] = {static_cast<BYTE>(fillColor), static_cast<BYTE>(fillColor >> 8),
                         static_cast<BYTE>(fillColor >> 16), static_cast<BYTE>(fillColor >> 24)};
        FillPixels(picture, to, ReadXrgb(CurrentDisplayFormat(), bytes));
    } else if (to.right - to.left == from.right - from.left && to.bottom - to.top == from.bottom - from.top) {
        // The clip of CopyPixels cuts what lies outside the client area and the
        // matching part of the source.
        CopyPixels(picture, to.left, to.top, src->View(), from.left, from.top, from.right - from.left,
                   from.bottom - from.top);
    } else {
        StretchPixels(picture, to, src->View(), from);
    }
    // Reached only after drawing; the early returns above leave the window unnotified.
    PictureChanged(window);
    return DD_OK;
}

// The chain below checks in a fixed order and the first match decides the result, so at most one
// drawing call is made. Refused calls are logged as well. Of the flags only DDBLT_COLORFILL
// changes what is done.
HRESULT Surface::Blt(RECT* dstRect, IDirectDrawSurface* srcBase, RECT* srcRect, DWORD flags, DDBLTFX* fx)
{
    auto* src = static_cast<Surface*>(srcBase);
    const bool fill = (flags & DDBLT_COLORFILL) != 0;
    int sw = 0, sh = 0;
    if (m_primary) GetBackend().ScreenSize(&sw, &sh);
    // Without a target rectangle the primary covers the screen as it is now, not as it was when
    // the surface was created.
    const RECT whole = m_primary ? RECT{0, 0, sw, sh}
                                 : RECT{0, 0, static_cast<LONG>(m_desc.dwWidth), static_cast<LONG>(m_desc.dwHeight)};
    const RECT to = dstRect ? *dstRect : whole;
    RECT from{0, 0, 0, 0};
    if (src) from = srcRect ? *srcRect : RECT{0, 0, static_cast<LONG>(src->m_desc.dwWidth),
                                             static_cast<LONG>(src->m_desc.dwHeight)};

    HRESULT r = DD_OK;
    if (GetBackend().ShouldFail("Blt")) {
        // An injected failure really loses the surface, so later blits fail too until Restore
        // succeeds.
        m_lost = true;
        r = DDERR_SURFACELOST;
    } else if (fill ? !fx : (!src || src->m_primary)) {
        // A fill without fx or a copy without a source is a bad parameter; what remains is a copy
        // from the primary, which has no pixels to read.
        r = fill || !src ? DDERR_INVALIDPARAMS : DDERR_UNSUPPORTED;
    } else if (m_lost || (src && !fill && src->m_lost)) {
        r = DDERR_SURFACELOST;
    } else if (!fill && !RectInside(from, src->m_desc.dwWidth, src->m_desc.dwHeight)) {
        r = DDERR_INVALIDRECT;
    } else if (m_primary) {
        // Comes before the bounds check below because a clipped primary accepts targets that reach
        // off the screen.
        r = BltToPrimary(to, src, from, fill, fill ? fx->dwFillColor : 0);
    } else if (!RectInside(to, m_desc.dwWidth, m_desc.dwHeight)) {
        r = DDERR_INVALIDRECT;
    } else if (fill) {
        BYTE bytes[4] = {static_cast<BYTE>(fx->dwFillColor), static_cast<BYTE>(fx->dwFillColor >> 8),
                         static_cast<BYTE>(fx->dwFillColor >> 16), static_cast<BYTE>(fx->dwFillColor >> 24)};
        // The fill value is read in this surface's own format, which it keeps when the display
        // mode changes.
        FillPixels(View(), to, ReadXrgb(m_format, bytes));
    } else if (to.right - to.left == from.right - from.left && to.bottom - to.top == from.bottom - from.top) {
        CopyPixels(View(), to.left, to.top, src->View(), from.left, from.top, to.right - to.left, to.bottom - to.top);
    } else {
        StretchPixels(View(), to, src->View(), from);
    }

    if (IsHeadless()) {
        std::vector<BltRecord>& log = C().log;
        // A full log of 8192 entries loses its oldest 4096 at once, so it stays bounded and the
        // latest calls are kept.
        if (log.size() >= kMaxLogged) log.erase(log.begin(), log.begin() + kMaxLogged / 2);
        log.push_back({m_primary, m_id, src && !fill ? src->m_id : 0, to, from, flags, fill && fx ? fx->dwFillColor : 0,
                       r});
    }
    return r;
}

class DirectDraw final : public IDirectDraw {
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override
    {
        const ULONG r = --m_refs;
        if (r == 0) delete this;
        return r;
    }

    HRESULT CreateClipper(DWORD, IDirectDrawClipper** out, void*) override
    {
        if (!out) return DDERR_INVALIDPARAMS;
        *out = nullptr;
        if (GetBackend().ShouldFail("CreateClipper")) return DDERR_GENERIC;
        *out = new Clipper;
        return DD_OK;
    }

    HRESULT CreateSurface(DDSURFACEDESC* desc, IDirectDrawSurface** out, void*) override
    {
        if (!out || !desc) return DDERR_INVALIDPARAMS;
        *out = nullptr;
        const DWORD caps = (desc->dwFlags & DDSD_CAPS) ? desc->ddsCaps.dwCaps : 0;
        // Counted before the call can be refused below, so an injected "CreateSurface3" hits this
        // object's third call even if the first two failed.
        ++m_created;
        if (GetBackend().ShouldFail("CreateSurface") ||
            GetBackend().ShouldFail(("CreateSurface" + std::to_string(m_created)).c_str()))
            return (caps & DDSCAPS_VIDEOMEMORY) ? DDERR_OUTOFVIDEOMEMORY : DDERR_OUTOFMEMORY;
        // As DirectDraw does, no surface before a cooperative level is set.
        if (!m_levelSet) return DDERR_NOCOOPERATIVELEVELSET;
        if (caps & DDSCAPS_PRIMARYSURFACE) {
            // Walking the live surfaces means that a released primary no longer blocks a new one,
            // though its address stays in m_primaries. The IsPrimary test covers an off-screen
            // surface that was given such an address again.
            for (Surface* s : LiveSurfaces())
                if (s->IsPrimary() && m_primaries.count(s)) return DDERR_PRIMARYSURFACEALREADYEXISTS;
            const ScreenMode m = CurrentScreen();
            // The primary takes its size and format from the screen; those in desc are not read.
            auto* s = new Surface(true, m.width, m.height, m.format, caps | DDSCAPS_VIDEOMEMORY);
            m_primaries.insert(s);
            *out = s;
            GetBackend().Record("CreateSurface primary " + std::to_string(m.width) + "x" + std::to_string(m.height) +
                                " format " + std::to_string(m.format));
            return DD_OK;
        }
        if ((desc->dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != (DDSD_WIDTH | DDSD_HEIGHT)) return DDERR_INVALIDPARAMS;
        const long long w = desc->dwWidth, h = desc->dwHeight;
        if (w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return DDERR_INVALIDPARAMS;
        // There is no video memory: every surface lives in system memory.
        if (caps & DDSCAPS_VIDEOMEMORY) return DDERR_OUTOFVIDEOMEMORY;
        // Off-screen surfaces get the display's current format; a pixel format asked for in desc
        // is not read.
        const int format = CurrentDisplayFormat();
        if (BytesPerPixel(format) == 0) return DDERR_INVALIDPIXELFORMAT;
        auto* s = new Surface(false, static_cast<int>(w), static_cast<int>(h), format,
                              (caps & ~static_cast<DWORD>(DDSCAPS_PRIMARYSURFACE)) | DDSCAPS_SYSTEMMEMORY);
        if (!s->Allocate(C().pitchAlign)) {
            // Drops the only reference, which also takes the surface out of the live set.
            s->Release();
            return DDERR_OUTOFMEMORY;
        }
        *out = s;
        return DD_OK;
    }

    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override
    {
        // Exclusive mode must come with DDSCL_FULLSCREEN, and any other request with DDSCL_NORMAL.
        // A refused call keeps the level set before. A null window is accepted.
        const bool exclusive = (flags & DDSCL_EXCLUSIVE) != 0;
        HRESULT r = DD_OK;
        if (GetBackend().ShouldFail("SetCooperativeLevel"))
            r = DDERR_GENERIC;
        else if (exclusive ? !(flags & DDSCL_FULLSCREEN) : !(flags & DDSCL_NORMAL))
            r = DDERR_INVALIDPARAMS;
        else if (window && !IsWindow(window))
            r = DDERR_INVALIDPARAMS;
        else {
            m_exclusive = exclusive;
            m_levelSet = true;
        }
        GetBackend().Record(std::string("SetCooperativeLevel ") + (exclusive ? "EXCLUSIVE|FULLSCREEN" : "NORMAL") +
                            (r == DD_OK ? " -> ok" : " -> " + Hex(r)));
        return r;
    }

    HRESULT SetDisplayMode(DWORD width, DWORD height, DWORD bits) override
    {
        const DisplayMode mode{static_cast<int>(width), static_cast<int>(height), static_cast<int>(bits), 0};
        // An injected failure stops here, before the back end is asked to change anything.
        const bool ok = !GetBackend().ShouldFail("SetDisplayMode") && GetBackend().SetDisplayMode(mode, false);
        GetBackend().Record("SetDisplayMode " + std::to_string(width) + "x" + std::to_string(height) + "x" +
                            std::to_string(bits) + (ok ? " -> ok" : " -> refused"));
        if (!ok) return DDERR_INVALIDMODE;
        // Stored before the windows are told, so that a handler that creates or restores surfaces
        // already sees the new format.
        C().modeBits = static_cast<int>(bits);
        DisplayChanged(static_cast<int>(bits), static_cast<int>(width), static_cast<int>(height));
        return DD_OK;
    }

    HRESULT RestoreDisplayMode() override
    {
        GetBackend().RestoreDisplayMode();
        GetBackend().Record("RestoreDisplayMode");
        // Back to the desktop's format; the size is asked for only after the back end has restored
        // the mode.
        C().modeBits = 0;
        int w = 0, h = 0;
        GetBackend().ScreenSize(&w, &h);
        DisplayChanged(0, w, h);
        return DD_OK;
    }

private:
    ~DirectDraw() override = default;

    // Every primary is lost, and the windows hear of it at once, as they
    // would from the system while the change is being made.
    void DisplayChanged(int bits, int width, int height)
    {
        // Covers the primaries of all DirectDraw objects, and ends before the message goes out, so
        // a handler finds them lost and may create or release surfaces without disturbing the
        // loop.
        for (Surface* s : LiveSurfaces())
            if (s->IsPrimary()) s->MarkLost();
        // The size is packed with the width in the low word: 640x480 is sent as 0x01E00280.
        if (HWND w = MainWindow()) SendMessageA(w, WM_DISPLAYCHANGE, static_cast<WPARAM>(bits), MAKELPARAM(width, height));
    }

    ULONG m_refs = 1;
    int m_created = 0;
    bool m_levelSet = false;
    bool m_exclusive = false;
    std::set<Surface*> m_primaries;  // identities only; never dereferenced
};

}  // namespace

// Acts on surfaces created from now on; existing ones keep their pitch.
void SetPitchAlign(int bytes) { C().pitchAlign = std::clamp(bytes, 1, 4096); }
void SetRestoreError(HRESULT error) { C().restoreError = error; }
const std::vector<BltRecord>& BltLog() { return C().log; }
void ClearBltLog() { C().log.clear(); }

// Surfaces, their numbers and their lost state are not touched.
void ResetControls()
{
    Controls& c = C();
    c.pitchAlign = 16;
    c.restoreError = DDERR_GENERIC;
    c.log.clear();
    c.modeBits = 0;
}

int CurrentDisplayFormat()
{
    const int desktop = GetPresenter().DisplayFormat();
    switch (C().modeBits) {
    case 32: return kFormat8888;
    case 24: return kFormat888;
    // A depth of 16 bits does not tell the two layouts apart, so the desktop's 555 is kept and
    // anything else becomes 565.
    case 16: return desktop == kFormat555 ? kFormat555 : kFormat565;
    case 8: return 0;
    default: return desktop;
    }
}

}  // namespace platform::ddraw

// Each call makes a separate object with its own cooperative level and creation count, while the
// controls and the live surfaces are shared by all. The caller owns the one reference.
HRESULT DirectDrawCreate(GUID*, IDirectDraw** out, void*)
{
    if (!out) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    if (platform::GetBackend().ShouldFail("DirectDrawCreate")) return DDERR_NODIRECTDRAWHW;
    *out = new platform::ddraw::DirectDraw;
    return DD_OK;
}
