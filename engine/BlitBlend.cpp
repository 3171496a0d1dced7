// Blends of two images into a third: by one level (cross-fades) and by a
// plane of weights (rule-image transitions), for surfaces and DIBs.
#include <algorithm>

#include "engine/BlitSurface.h"

using namespace blit;

namespace {

// Mixes two source images into a third, either with one level for the whole rectangle or with one
// weight per pixel from a plane. The surface methods hand over to their CDIB twins when the format
// is kPixelFormatDib; otherwise they lock all three images, clip, mark the dirty area and pass row
// pointers to BlendRect or PlaneBlendRect. Those kernels check no bounds, so clipping must be
// finished before they run.
RECT* Empty(RECT* out)
{
    *out = RECT{0, 0, 0, 0};
    return out;
}

// The first image is read at the destination's coordinates; a smaller one
// cuts the rectangle instead of being read past its end.
bool FitFirst(BlitClipRecord& c, LONG firstWidth, LONG firstHeight)
{
    // Must run after clipping, since it relies on outDstX and outDstY. With a first image 100
    // wide, a 50-wide blit at x 80 shrinks to 20; with one 60 wide the width becomes -20 and the
    // result is false.
    c.outWidth = std::min(c.outWidth, firstWidth - c.outDstX);
    c.outHeight = std::min(c.outHeight, firstHeight - c.outDstY);
    return c.outWidth > 0 && c.outHeight > 0;
}

}  // namespace

RECT* CDirectDrawSurface::BlendBlt(RECT* out, CDirectDrawSurface& first, LONG dx, LONG dy, LONG w, LONG h,
                                   CDirectDrawSurface& second, LONG sx, LONG sy, BYTE level)
{
    if (m_format == kPixelFormatDib) return CDIB::BlendBlt(out, first, dx, dy, w, h, second, sx, sy, level);
    // Level 0 writes nothing: the destination keeps its own pixels, and first is not copied in.
    if (level == 0) return Empty(out);
    // A plain copy gives second exactly. The 8-bit vector mix would not: 255 at level 255 comes
    // out as 255 * 255 >> 8 = 254.
    if (level == 255) {
        BitBlt(dx, dy, w, h, second, sx, sy, 0);
        return Empty(out);
    }
    CLockGuard firstLock(first);
    CLockGuard secondLock(second);
    CLockGuard thisLock(*this);
    if (!firstLock.Bits() || !secondLock.Bits() || !thisLock.Bits()) return Empty(out);
    BlitClipRecord c = MakeBlitClip(dx, dy, w, h, GetWidth(), GetHeight(), sx, sy, second.GetWidth(), second.GetHeight());
    if (!Clip(c) || !FitFirst(c, first.GetWidth(), first.GetHeight())) return Empty(out);
    AddDirtyRect(c.outDstX, c.outDstY, c.outDstX + c.outWidth, c.outDstY + c.outHeight);
    Layout l;
    // BlendRect steps through all three images with one layout, so images of different formats
    // must not reach it.
    if (LayoutOf(m_format, &l) && first.m_format == m_format && second.m_format == m_format)
        BlendRect(l, VectorPath(), SurfaceRows(thisLock.Bits(), *this, c.outDstX, c.outDstY),
                  SurfaceRows(firstLock.Bits(), first, c.outDstX, c.outDstY),
                  SurfaceRows(secondLock.Bits(), second, c.outSrcX, c.outSrcY), c.outWidth, c.outHeight, level);
    *out = RECT{c.outDstX, c.outDstY, c.outDstX + c.outWidth, c.outDstY + c.outHeight};
    return out;
}

DWORD CDirectDrawSurface::BlendByPlane(CDirectDrawSurface& first, CDirectDrawSurface& second, const BYTE* plane)
{
    if (m_format == kPixelFormatDib) {
        CDIB::BlendByPlane(first, second, plane);
        return 0;
    }
    CLockGuard firstLock(first);
    CLockGuard secondLock(second);
    CLockGuard thisLock(*this);
    if (!firstLock.Bits() || !secondLock.Bits() || !thisLock.Bits() || !plane) return 1;
    // The work is the first surface's size (the plane's rows are its width),
    // cut to what the other two hold.
    const LONG pw = first.GetWidth();
    // Only w shrinks when another image is narrower; the plane still advances by pw. With first
    // 640 wide and second 320, each row blends 320 weights and skips the other 320.
    const LONG w = std::min({pw, second.GetWidth(), GetWidth()});
    const LONG h = std::min({first.GetHeight(), second.GetHeight(), GetHeight()});
    if (w <= 0 || h <= 0) return 0;
    AddDirtyRect(0, 0, w, h);
    Layout l;
    if (!LayoutOf(m_format, &l) || first.m_format != m_format || second.m_format != m_format) return 1;
    // The cast only satisfies Rows; PlaneBlendRect reads the plane and never writes it.
    PlaneBlendRect(l, VectorPath(), SurfaceRows(thisLock.Bits(), *this, 0, 0), SurfaceRows(firstLock.Bits(), first, 0, 0),
                   SurfaceRows(secondLock.Bits(), second, 0, 0), Rows{const_cast<BYTE*>(plane), pw}, w, h);
    return 0;
}

// Has no early exit for levels 0 and 255; BlendRect treats them specially for kDib on its vector
// path.
RECT* CDIB::BlendBlt(RECT* out, CDIB& first, LONG dx, LONG dy, LONG w, LONG h, CDIB& second, LONG sx, LONG sy,
                     BYTE level)
{
    if (!m_bits || !first.m_bits || !second.m_bits) return Empty(out);
    BlitClipRecord c = MakeBlitClip(dx, dy, w, h, m_width, m_height, sx, sy, second.m_width, second.m_height);
    if (!ClipBlitRect(c) || !FitFirst(c, first.m_width, first.m_height)) return Empty(out);
    BlendRect(Layout::kDib, VectorPath(), DibRows(*this, c.outDstX, c.outDstY), DibRows(first, c.outDstX, c.outDstY),
              DibRows(second, c.outSrcX, c.outSrcY), c.outWidth, c.outHeight, level);
    *out = RECT{c.outDstX, c.outDstY, c.outDstX + c.outWidth, c.outDstY + c.outHeight};
    return out;
}

// The plane is laid out to this image's width here, but to first's width in the surface version,
// so one plane suits both only when those widths agree.
void CDIB::BlendByPlane(CDIB& first, CDIB& second, const BYTE* plane)
{
    if (!m_bits || !first.m_bits || !second.m_bits || !plane) return;
    // This image's size, the plane's rows its width; cut to the two sources.
    const LONG w = std::min({m_width, first.m_width, second.m_width});
    const LONG h = std::min({m_height, first.m_height, second.m_height});
    if (w <= 0 || h <= 0) return;
    PlaneBlendRect(Layout::kDib, VectorPath(), DibRows(*this, 0, 0), DibRows(first, 0, 0), DibRows(second, 0, 0),
                   Rows{const_cast<BYTE*>(plane), m_width}, w, h);
}
