// Blits through the source's alpha plane: InnerAlphaBlt (BitBlt mode 2),
// BitBltAlpha with an overall opacity, and the DIB twin.
#include "engine/BlitSurface.h"
#include "engine/LogFile.h"

using namespace blit;

namespace {

// Both sides locked and in the same layout, with a plane behind the source.
bool Prepared(CDirectDrawSurface& dst, BYTE* d, CDirectDrawSurface& src, BYTE* s)
{
    return d && s && dst.GetPixelFormat() == src.GetPixelFormat() &&
           PlaneCovers(src.GetAlphaMap(), src.GetWidth(), src.GetHeight());
}

}  // namespace

DWORD CDirectDrawSurface::InnerAlphaBlt(LONG dx, LONG dy, LONG w, LONG h, CDirectDrawSurface& source, LONG sx, LONG sy)
{
    if (&source == this) return 4;
    CLockGuard srcLock(source);
    CLockGuard dstLock(*this);
    const bool vector = VectorPath();
    Layout l;
    if (!LayoutOf(m_format, &l)) {
        CLogFile::Log(GetEngineLog(), vector ? "CDirectDrawSurface::InnerAlphaBlt(MMX on)で謎のピクセルフォーマットが…"
                                             : "CDirectDrawSurface::InnerAlphaBlt(MMX off)で謎のピクセルフォーマットが…");
        return 0;
    }
    if (!Prepared(*this, dstLock.Bits(), source, srcLock.Bits())) return 1;
    // Callers pass a clipped rectangle; clipping again changes nothing then
    // and keeps a wrong one inside both surfaces.
    BlitClipRecord c = MakeBlitClip(dx, dy, w, h, GetWidth(), GetHeight(), sx, sy, source.GetWidth(), source.GetHeight());
    if (!Clip(c)) return 0;
    AlphaRect(l, vector, SurfaceRows(dstLock.Bits(), *this, c.outDstX, c.outDstY),
              SurfaceRows(srcLock.Bits(), source, c.outSrcX, c.outSrcY), PlaneRows(source.GetAlphaMap(), c.outSrcX, c.outSrcY),
              c.outWidth, c.outHeight, -1);
    return 0;
}

DWORD CDirectDrawSurface::BitBltAlpha(LONG dx, LONG dy, LONG w, LONG h, CDirectDrawSurface& source, LONG sx, LONG sy,
                                      LONG opacity)
{
    if (&source == this) return 4;
    // The descriptions' sizes: a surface in GDI mode has none, so nothing is
    // left there.
    BlitClipRecord c = MakeBlitClip(dx, dy, w, h, static_cast<LONG>(m_desc.dwWidth), static_cast<LONG>(m_desc.dwHeight),
                                    sx, sy, static_cast<LONG>(source.m_desc.dwWidth),
                                    static_cast<LONG>(source.m_desc.dwHeight));
    if (!Clip(c)) return 1;
    CLockGuard srcLock(source);
    CLockGuard dstLock(*this);
    const bool vector = VectorPath();
    Layout l;
    if (!LayoutOf(m_format, &l)) {
        if (!vector)
            CLogFile::Log(GetEngineLog(), "CDirectDrawSurface::BitBltAlpha(MMX off)で謎のピクセルフォーマットが…");
        return 0;
    }
    if (!Prepared(*this, dstLock.Bits(), source, srcLock.Bits())) return 1;
    opacity = opacity < 0 ? 0 : opacity > 255 ? 255 : opacity;
    if (opacity == 0) return 0;  // every effective alpha is 0
    AlphaRect(l, vector, SurfaceRows(dstLock.Bits(), *this, c.outDstX, c.outDstY),
              SurfaceRows(srcLock.Bits(), source, c.outSrcX, c.outSrcY), PlaneRows(source.GetAlphaMap(), c.outSrcX, c.outSrcY),
              c.outWidth, c.outHeight, static_cast<int>(opacity));
    return 0;
}

DWORD CDIB::InnerAlphaBlt(LONG dx, LONG dy, LONG w, LONG h, CDIB& source, LONG sx, LONG sy)
{
    if (&source == this) return 1;
    if (!m_bits || !source.m_bits || !PlaneCovers(source.m_alpha, source.m_width, source.m_height)) return 0;
    BlitClipRecord c = MakeBlitClip(dx, dy, w, h, m_width, m_height, sx, sy, source.m_width, source.m_height);
    if (!ClipBlitRect(c)) return 0;
    AlphaRect(Layout::kDib, VectorPath(), DibRows(*this, c.outDstX, c.outDstY), DibRows(source, c.outSrcX, c.outSrcY),
              PlaneRows(source.m_alpha, c.outSrcX, c.outSrcY), c.outWidth, c.outHeight, -1);
    return 0;
}
