// Scaled blits: the DirectDraw and GDI stretch, the stretched saturating add
// (plain and masked), and the filtered zoom through the source's alpha (with
// or without an overall opacity), for surfaces and their DIB twins.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/BlitSurface.h"

using namespace blit;

namespace {

inline BYTE Mul(unsigned v, unsigned a) { return BlendMulTable[v * 256 + a]; }
inline BYTE Inv(unsigned v, unsigned a) { return BlendInvMulTable[v * 256 + a]; }

// floor((s << 16) / d) for positive sizes.
inline std::uint64_t Step(LONG s, LONG d)
{
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(s)) << 16) / static_cast<std::uint32_t>(d);
}

// 565 mixing of fields in place: ((b - a) x f + (a + 1) x 255) >> 8.
inline int L565(int a, int b, int f) { return ((b - a) * f + (a + 1) * 255) >> 8; }

inline BYTE Bilinear(unsigned fx, unsigned fy, unsigned a, unsigned b, unsigned c, unsigned d)
{
    BYTE out;
    InterpolateBilinear(&out, fx, fy, a, b, c, d, BilinearMulTable);
    return out;
}

// Per-field (or per-byte) saturating add of s onto d.
void AddPixel(Layout l, BYTE* d, const BYTE* s)
{
    if (BytesPer(l) != 2) {
        for (int k = 0; k < BytesPer(l); ++k) d[k] = static_cast<BYTE>(std::min(255, d[k] + s[k]));
        return;
    }
    const Fields16& F = l == Layout::k565 ? k565Fields : k555Fields;
    const unsigned dv = Word(d), sv = Word(s);
    const unsigned r = std::min(F.rMax, (dv >> F.rShift & 31) + (sv >> F.rShift & 31));
    const unsigned g = std::min(F.gMax, ((dv & F.gMask) >> 5) + ((sv & F.gMask) >> 5));
    const unsigned b = std::min(31u, (dv & 31) + (sv & 31));
    PutWord(d, r << F.rShift | g << 5 | b);
}

struct Image {
    Rows px;  // pixel (0, 0)
    LONG width, height;
};

struct PlaneView {
    const CAlphaMap* map;
    BYTE* Row(LONG y) const { return map->GetPlane() + static_cast<std::ptrdiff_t>(y) * map->GetWidth(); }
};

// The whole source stretched onto the clipped rectangle c (whose source
// half counts destination pixels cut at the left and top), nearest pixel,
// added with saturation; skip(x, y) keeps destination pixels.
template <class Skip>
void StretchAdd(Layout l, Rows dst, const BlitClipRecord& c, const Image& src, LONG dw, LONG dh, Skip skip)
{
    const int bpp = BytesPer(l);
    const std::uint64_t xstep = Step(src.width, dw), ystep = Step(src.height, dh);
    std::uint64_t ay = static_cast<std::uint64_t>(c.outSrcY) * ystep;
    for (LONG j = 0; j < c.outHeight; ++j, ay += ystep) {
        const LONG y = c.outDstY + j;
        const BYTE* sr = src.px.Row(static_cast<LONG>(ay >> 16));
        BYTE* d = dst.Row(y) + static_cast<std::ptrdiff_t>(c.outDstX) * bpp;
        std::uint64_t ax = static_cast<std::uint64_t>(c.outSrcX) * xstep;
        for (LONG i = 0; i < c.outWidth; ++i, ax += xstep, d += bpp)
            if (!skip(c.outDstX + i, y)) AddPixel(l, d, sr + static_cast<std::ptrdiff_t>(ax >> 16) * bpp);
    }
}

// The filtered zoom. The source position of destination pixel (i, j) of c
// is ((x0 + i) x xstep, (y0 + j) x ystep) in 16.16; weight(A) is the blend
// weight of a sample alpha A; the destination plane, when given, adds A.
template <class Weight>
void Zoom(Layout l, Rows dst, const BlitClipRecord& c, const Image& src, PlaneView srcAlpha, std::uint64_t xstep,
          std::uint64_t ystep, LONG x0, LONG y0, const CAlphaMap* dstAlpha, Weight weight)
{
    const int bpp = BytesPer(l);
    const bool wide = l == Layout::k565;
    // Positions past the source's last row or column are held on it, so
    // that the right and lower neighbours stay inside the spare rows.
    const std::uint64_t lastCol = static_cast<std::uint64_t>(src.width - 1), lastRow = static_cast<std::uint64_t>(src.height - 1);
    std::uint64_t ay = static_cast<std::uint64_t>(y0) * ystep;
    for (LONG j = 0; j < c.outHeight; ++j, ay += ystep) {
        const std::uint64_t row = std::min(ay >> 16, lastRow);
        const unsigned fy = static_cast<unsigned>(ay >> 8) & 255;
        const BYTE* r0 = src.px.Row(static_cast<LONG>(row));
        const BYTE* r1 = src.px.Row(static_cast<LONG>(row + 1));
        const BYTE* a0 = srcAlpha.Row(static_cast<LONG>(row));
        const BYTE* a1 = srcAlpha.Row(static_cast<LONG>(row + 1));
        BYTE* d = dst.Row(c.outDstY + j) + static_cast<std::ptrdiff_t>(c.outDstX) * bpp;
        BYTE* da = dstAlpha ? dstAlpha->GetRow(c.outDstY + j) + c.outDstX : nullptr;
        std::uint64_t ax = static_cast<std::uint64_t>(x0) * xstep;
        for (LONG i = 0; i < c.outWidth; ++i, ax += xstep, d += bpp) {
            const std::ptrdiff_t col = static_cast<std::ptrdiff_t>(std::min(ax >> 16, lastCol));
            const unsigned fx = static_cast<unsigned>(ax >> 8) & 255;
            const unsigned a00 = a0[col], a01 = a0[col + 1], a10 = a1[col], a11 = a1[col + 1];
            if (wide ? (a00 | a01 | a10 | a11) == 0 : a00 == 0) continue;
            const unsigned A = wide ? static_cast<unsigned>(L565(L565(a00, a01, fx) & 255, L565(a10, a11, fx) & 255, fy) & 255)
                                    : Bilinear(fx, fy, a00, a01, a10, a11);
            const unsigned e = weight(A);
            const BYTE* p00 = r0 + col * bpp;
            const BYTE* p01 = p00 + bpp;
            const BYTE* p10 = r1 + col * bpp;
            const BYTE* p11 = p10 + bpp;
            if (bpp == 2) {
                const int q00 = static_cast<int>(Word(p00)), q01 = static_cast<int>(Word(p01));
                const int q10 = static_cast<int>(Word(p10)), q11 = static_cast<int>(Word(p11));
                const int dv = static_cast<int>(Word(d));
                const int ie = static_cast<int>(e);
                int out = 0;
                if (wide) {
                    for (int F : {0xF800, 0x07E0, 0x001F}) {
                        const int v = L565(L565(q00 & F, q01 & F, static_cast<int>(fx)),
                                           L565(q10 & F, q11 & F, static_cast<int>(fx)), static_cast<int>(fy));
                        out |= L565(dv & F, v, ie) & F;
                    }
                } else {
                    for (int F : {0x7C00, 0x03E0, 0x001F}) {
                        const int top = ((q00 & F) * (255 - static_cast<int>(fx)) + (q01 & F) * static_cast<int>(fx)) >> 8;
                        const int bottom = ((q10 & F) * (255 - static_cast<int>(fx)) + (q11 & F) * static_cast<int>(fx)) >> 8;
                        const int v = (top * (255 - static_cast<int>(fy)) + bottom * static_cast<int>(fy)) >> 8;
                        out |= ((v * ie + (dv & F) * (255 - ie)) >> 8) & F;
                    }
                }
                PutWord(d, static_cast<unsigned>(out));
            } else {
                for (int k = 0; k < 3; ++k)
                    d[k] = static_cast<BYTE>(Inv(d[k], e) + Mul(Bilinear(fx, fy, p00[k], p01[k], p10[k], p11[k]), e));
            }
            if (da) da[i] = static_cast<BYTE>(std::min(255u, da[i] + A));
        }
    }
}

inline BYTE MaskAt(const CAlphaMap& m, LONG x, LONG y)
{
    return (m.GetPlane() && x < m.GetWidth() && y < m.GetHeight()) ? m.GetRow(y)[x] : 0;
}

// The zoomed size of a source side: trunc(side x zoom / 1024).
inline LONG Zoomed(LONG side, LONG zoom)
{
    const long long v = static_cast<long long>(side) * zoom / 1024;
    return static_cast<LONG>(std::clamp<long long>(v, -0x7FFFFFFF, 0x7FFFFFFF));
}

}  // namespace

DWORD CDirectDrawSurface::StretchBlt(LONG dx, LONG dy, LONG dw, LONG dh, CDirectDrawSurface& source, LONG sx, LONG sy,
                                     LONG sw, LONG sh)
{
    if (m_format == kPixelFormatDib) {
        CDIB::StretchBlt(dx, dy, dw, dh, source, sx, sy, sw, sh);
        return 0;
    }
    // A source of no size has no scale.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return 1;
    if (!m_surface || !source.m_surface) return 3;
    const double xs = static_cast<double>(dw) / sw, ys = static_cast<double>(dh) / sh;
    const auto T = [](double v) { return static_cast<LONG>(std::clamp(std::trunc(v), -2147483647.0, 2147483647.0)); };
    BlitClipRecord c{};
    c.dstX = c.dstRectX = dx;
    c.dstY = c.dstRectY = dy;
    c.dstRectWidth = dw;
    c.dstRectHeight = dh;
    c.dstImageWidth = GetWidth();
    c.dstImageHeight = GetHeight();
    c.srcRectX = T(sx * xs);
    c.srcRectY = T(sy * ys);
    c.srcRectWidth = T(sw * xs);
    c.srcRectHeight = T(sh * ys);
    c.srcImageWidth = T(source.GetWidth() * xs);
    c.srcImageHeight = T(source.GetHeight() * ys);
    if (!Clip(c)) return 2;
    RECT to{c.outDstX, c.outDstY, c.outDstX + c.outWidth, c.outDstY + c.outHeight};
    RECT from;
    from.left = T(c.outSrcX * (1 / xs));
    from.top = T(c.outSrcY * (1 / ys));
    from.right = from.left + T((c.srcRectWidth - (dw - c.outWidth)) * (1 / xs));
    from.bottom = from.top + T((c.srcRectHeight - (dh - c.outHeight)) * (1 / ys));
    return static_cast<DWORD>(m_surface->Blt(&to, source.m_surface, &from, DDBLT_WAIT, nullptr));
}

DWORD CDirectDrawSurface::StretchAddBlt(LONG dx, LONG dy, LONG dw, LONG dh, CDirectDrawSurface& source)
{
    static const CAlphaMap noMask;
    return StretchAddBltMasked(dx, dy, dw, dh, source, noMask);
}

DWORD CDirectDrawSurface::StretchAddBltMasked(LONG dx, LONG dy, LONG dw, LONG dh, CDirectDrawSurface& source,
                                              const CAlphaMap& mask)
{
    if (m_format == kPixelFormatDib) return CDIB::StretchAddBlt(dx, dy, dw, dh, source);
    BlitClipRecord c = MakeBlitClip(dx, dy, dw, dh, GetWidth(), GetHeight(), 0, 0, dw, dh);
    if (!Clip(c) || source.GetWidth() <= 0 || source.GetHeight() <= 0) return 3;
    CLockGuard dstLock(*this);
    CLockGuard srcLock(source);
    if (!dstLock.Bits()) return 1;
    if (!srcLock.Bits() || source.m_format != m_format) return 2;
    Layout l;
    if (!LayoutOf(m_format, &l)) return 0;
    StretchAdd(l, SurfaceRows(dstLock.Bits(), *this, 0, 0), c,
               Image{SurfaceRows(srcLock.Bits(), source, 0, 0), source.GetWidth(), source.GetHeight()}, dw, dh,
               [&](LONG x, LONG y) { return MaskAt(mask, x, y) == 255; });
    return 0;
}

DWORD CDirectDrawSurface::ZoomAlphaBlt(LONG x, LONG y, CDirectDrawSurface& source, LONG zoom)
{
    if (m_format == kPixelFormatDib) return CDIB::ZoomAlphaBlt(x, y, source, zoom);
    const LONG dw = Zoomed(source.GetWidth(), zoom), dh = Zoomed(source.GetHeight(), zoom);
    if (dw == 0) return 1;
    if (dh == 0) return 2;
    BlitClipRecord c = MakeBlitClip(x, y, dw, dh, GetWidth(), GetHeight(), 0, 0, dw, dh);
    if (!Clip(c)) return 3;
    CLockGuard dstLock(*this);
    CLockGuard srcLock(source);
    if (!dstLock.Bits()) return 1;
    if (!srcLock.Bits() || source.m_format != m_format ||
        !PlaneCovers(source.GetAlphaMap(), source.GetWidth(), source.GetHeight()))
        return 2;
    Layout l;
    if (!LayoutOf(m_format, &l)) return 0;
    const CAlphaMap* dstAlpha = PlaneCovers(m_alpha, GetWidth(), GetHeight()) ? &m_alpha : nullptr;
    Zoom(l, SurfaceRows(dstLock.Bits(), *this, 0, 0), c,
         Image{SurfaceRows(srcLock.Bits(), source, 0, 0), source.GetWidth(), source.GetHeight()},
         PlaneView{&source.GetAlphaMap()}, Step(source.GetWidth(), dw), Step(source.GetHeight(), dh), c.outSrcX,
         c.outSrcY, dstAlpha, [](unsigned A) { return A; });
    return 0;
}

DWORD CDirectDrawSurface::ZoomAlphaBltOpacity(LONG dx, LONG dy, CDirectDrawSurface& source, LONG sx, LONG sy, LONG sw,
                                              LONG sh, LONG zoom, LONG opacity)
{
    if (opacity < 1 || opacity > 255 || m_format == kPixelFormatDib) return 0;
    const LONG srcW = source.GetWidth(), srcH = source.GetHeight();
    if (static_cast<long long>(sx) + sw > srcW) sw = srcW - sx;
    if (static_cast<long long>(sy) + sh > srcH) sh = srcH - sy;
    const float s = static_cast<float>(zoom) * (1.0f / 1024.0f);
    const auto T = [](double v) { return static_cast<LONG>(std::clamp(std::trunc(v), -2147483647.0, 2147483647.0)); };
    const LONG dw = T(static_cast<double>(sw) * s), dh = T(static_cast<double>(sh) * s);
    // A source rectangle of no size (or off the source) gives no picture.
    if (dw <= 0 || sw <= 0) return 1;
    if (dh <= 0 || sh <= 0) return 2;
    BlitClipRecord c{};
    c.dstX = c.dstRectX = dx;
    c.dstY = c.dstRectY = dy;
    c.dstRectWidth = c.srcRectWidth = dw;
    c.dstRectHeight = c.srcRectHeight = dh;
    c.dstImageWidth = GetWidth();
    c.dstImageHeight = GetHeight();
    c.srcRectX = T(static_cast<double>(sx) * s);
    c.srcRectY = T(static_cast<double>(sy) * s);
    c.srcImageWidth = T(static_cast<double>(srcW) * s);
    c.srcImageHeight = T(static_cast<double>(srcH) * s);
    if (!Clip(c)) return 3;
    CLockGuard dstLock(*this);
    CLockGuard srcLock(source);
    if (!dstLock.Bits()) return 1;
    if (!srcLock.Bits() || source.m_format != m_format || !PlaneCovers(source.GetAlphaMap(), srcW, srcH)) return 2;
    Layout l;
    if (!LayoutOf(m_format, &l)) return 0;
    const unsigned factor = static_cast<unsigned>(opacity) + 1;
    Zoom(l, SurfaceRows(dstLock.Bits(), *this, 0, 0), c, Image{SurfaceRows(srcLock.Bits(), source, 0, 0), srcW, srcH},
         PlaneView{&source.GetAlphaMap()}, Step(sw, dw), Step(sh, dh), c.outSrcX, c.outSrcY, nullptr,
         [factor](unsigned A) { return std::min(255u, ((A + (A ? 1u : 0u)) * factor) >> 8); });
    return 0;
}

// ---- DIB twins ---------------------------------------------------------

void CDIB::StretchBlt(LONG dx, LONG dy, LONG dw, LONG dh, CDIB& source, LONG sx, LONG sy, LONG sw, LONG sh)
{
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || !m_dc || !source.m_dc) return;
    ::StretchBlt(m_dc, dx, dy, dw, dh, source.m_dc, sx, sy, sw, sh, SRCCOPY);
}

DWORD CDIB::StretchAddBlt(LONG dx, LONG dy, LONG dw, LONG dh, CDIB& source)
{
    BlitClipRecord c = MakeBlitClip(dx, dy, dw, dh, m_width, m_height, 0, 0, dw, dh);
    if (!ClipBlitRect(c)) return 3;
    if (!m_bits) return 1;
    if (!source.m_bits) return 2;
    StretchAdd(Layout::kDib, DibRows(*this, 0, 0), c, Image{DibRows(source, 0, 0), source.m_width, source.m_height}, dw,
               dh, [](LONG, LONG) { return false; });
    return 0;
}

DWORD CDIB::ZoomAlphaBlt(LONG x, LONG y, CDIB& source, LONG zoom)
{
    const LONG dw = Zoomed(source.m_width, zoom), dh = Zoomed(source.m_height, zoom);
    if (dw == 0) return 1;
    if (dh == 0) return 2;
    BlitClipRecord c = MakeBlitClip(x, y, dw, dh, m_width, m_height, 0, 0, dw, dh);
    if (!ClipBlitRect(c)) return 3;
    if (!m_bits) return 1;
    if (!source.m_bits || !PlaneCovers(source.m_alpha, source.m_width, source.m_height)) return 2;
    const CAlphaMap* dstAlpha = PlaneCovers(m_alpha, m_width, m_height) ? &m_alpha : nullptr;
    Zoom(Layout::kDib, DibRows(*this, 0, 0), c, Image{DibRows(source, 0, 0), source.m_width, source.m_height},
         PlaneView{&source.m_alpha}, Step(source.m_width, dw), Step(source.m_height, dh), c.outSrcX, c.outSrcY,
         dstAlpha, [](unsigned A) { return A; });
    return 0;
}
