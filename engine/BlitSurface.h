// What the blit family's surface and DIB operations share: the kernels'
// layout of a surface, lock guards, row views of pixels and planes.
#pragma once

#include "engine/BlitKernels.h"
#include "engine/DIB.h"
#include "engine/DirectDrawSurface.h"

namespace blit {

// The kernels' layout of a surface format; false for a code it does not know.
inline bool LayoutOf(SurfacePixelFormat f, Layout* l)
{
    switch (f) {
    case kPixelFormat8888: *l = Layout::k8888; return true;
    case kPixelFormat888: *l = Layout::k888; return true;
    case kPixelFormat565: *l = Layout::k565; return true;
    case kPixelFormat555: *l = Layout::k555; return true;
    default: return false;
    }
}

// Holds a surface's lock for the time of the pixel work.
class CLockGuard {
public:
    explicit CLockGuard(CDirectDrawSurface& s) : m_surface(s), m_bits(s.Lock()) {}
    CLockGuard(const CLockGuard&) = delete;
    CLockGuard& operator=(const CLockGuard&) = delete;
    ~CLockGuard() { m_surface.Unlock(); }
    BYTE* Bits() const { return m_bits; }

private:
    CDirectDrawSurface& m_surface;
    BYTE* m_bits;
};

inline Rows SurfaceRows(BYTE* bits, const CDirectDrawSurface& s, LONG x, LONG y)
{
    return RowsAt(bits, s.GetPitch(), x, y, SurfaceBytesPerPixel(s.GetPixelFormat()));
}

inline Rows DibRows(const CDIB& d, LONG x, LONG y) { return RowsAt(d.GetBits(), d.GetPitch(), x, y, 3); }

// Rows of a plane at (x, y); its rows are exactly its width apart.
inline Rows PlaneRows(const CAlphaMap& m, LONG x, LONG y)
{
    return Rows{m.GetPlane() + static_cast<std::ptrdiff_t>(y) * m.GetWidth() + x, m.GetWidth()};
}

// True when the plane holds at least w x h bytes for an image of that size.
inline bool PlaneCovers(const CAlphaMap& m, LONG w, LONG h)
{
    return m.GetPlane() && m.GetWidth() >= w && m.GetHeight() >= h;
}

inline DWORD Clip(BlitClipRecord& c) { return CDIB::ClipBlitRect(c); }

inline bool VectorPath() { return MMXEnabled != 0; }

}  // namespace blit
