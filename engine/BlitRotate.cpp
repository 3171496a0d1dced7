// Rotate-and-scale blits: colour-keyed, colour-keyed through a mask, and
// through the source's alpha about a pivot, for surfaces and DIBs. Each
// destination pixel of a square about the centre is mapped back into the
// source by 16.16 positions that grow by constant steps.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/BlitSurface.h"
#include "engine/EffectTable.h"

using namespace blit;

namespace {

inline BYTE Mul(unsigned v, unsigned a) { return BlendMulTable[v * 256 + a]; }
inline BYTE Inv(unsigned v, unsigned a) { return BlendInvMulTable[v * 256 + a]; }

// The inverse map of a turn, set up once per call. Positions are 64-bit:
// at small zoom far from the origin they leave the 32-bit range.
struct Turn {
    std::int64_t u0, v0;    // 16.16 source offset of destination pixel (left, top)
    std::int64_t dUx, dVx;  // per destination column
    std::int64_t dUy, dVy;  // per destination row
    LONG left, top, right, bottom;  // the drawn square, cut to the destination
    // Offsets inside the rectangle that also lie inside the source image.
    std::int64_t uLow, uHigh, vLow, vHigh;
};

// 0 set up; 2 the square misses the destination (or there are no tables).
DWORD SetUpTurn(LONG dx, LONG dy, LONG w, LONG h, LONG angle, float zoom, LONG px, LONG py, LONG r0x, LONG r0y,
                LONG dstW, LONG dstH, LONG sx, LONG sy, LONG srcW, LONG srcH, Turn& t)
{
    const CEffectTable& tables = GetEffectTable();
    if (!tables.SinTable || !tables.CosTable) return 2;
    // 1024 steps to the turn, whatever the angle given.
    const unsigned index = static_cast<unsigned>(angle) & 1023;
    const double C = tables.CosTable[index], S = tables.SinTable[index];
    const double iz = static_cast<double>(1024.0f / zoom);
    const double cx = static_cast<double>(dx) + px, cy = static_cast<double>(dy) + py;
    const auto u = [&](double x, double y) { return px + (C * (x - cx) + S * (y - cy)) * iz / 1024.0; };
    const auto v = [&](double x, double y) { return py + (C * (y - cy) - S * (x - cx)) * iz / 1024.0; };
    const auto fixed = [](double f) {
        return static_cast<std::int64_t>(std::clamp(std::trunc(65536.0 * f), -9.0e18, 9.0e18));
    };
    const std::int64_t U0 = fixed(u(0, 0)), V0 = fixed(v(0, 0));
    t.dUx = fixed(u(1, 0)) - U0;
    t.dUy = fixed(u(0, 1)) - U0;
    t.dVx = fixed(v(1, 0)) - V0;
    t.dVy = fixed(v(0, 1)) - V0;

    const double r0 = std::max(std::trunc(static_cast<double>(r0x) * zoom / 1024.0),
                               std::trunc(static_cast<double>(r0y) * zoom / 1024.0));
    const double R = std::trunc(std::sqrt(2.0 * r0 * r0));
    const double left = cx - R, right = cx + R, top = cy - R, bottom = cy + R;
    if (left > dstW || top > dstH || right < 0 || bottom < 0) return 2;
    t.left = static_cast<LONG>(std::max(0.0, left));
    t.top = static_cast<LONG>(std::max(0.0, top));
    t.right = static_cast<LONG>(std::min<double>(dstW, right));
    t.bottom = static_cast<LONG>(std::min<double>(dstH, bottom));
    t.u0 = U0 + t.left * t.dUx + t.top * t.dUy;
    t.v0 = V0 + t.left * t.dVx + t.top * t.dVy;
    // A rectangle reaching outside its source draws only what is inside.
    t.uLow = std::max<std::int64_t>(0, -static_cast<std::int64_t>(sx)) << 16;
    t.uHigh = std::min<std::int64_t>(w, static_cast<std::int64_t>(srcW) - sx) << 16;
    t.vLow = std::max<std::int64_t>(0, -static_cast<std::int64_t>(sy)) << 16;
    t.vHigh = std::min<std::int64_t>(h, static_cast<std::int64_t>(srcH) - sy) << 16;
    return 0;
}

// floor(a / b) for b > 0.
inline std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The steps n in [0, count) for which low <= start + n x step < high.
void StepsInside(std::int64_t start, std::int64_t step, std::int64_t low, std::int64_t high, std::int64_t count,
                 std::int64_t& first, std::int64_t& end)
{
    if (step == 0) {
        first = 0;
        end = (start >= low && start < high) ? count : 0;
    } else if (step > 0) {
        first = start >= low ? 0 : FloorDiv(low - start + step - 1, step);
        end = start >= high ? 0 : FloorDiv(high - start - 1, step) + 1;
    } else {
        first = start < high ? 0 : FloorDiv(start - high, -step) + 1;
        end = start < low ? 0 : FloorDiv(start - low, -step) + 1;
    }
    first = std::max<std::int64_t>(first, 0);
    end = std::min(end, count);
}

// Calls draw(x, y, source column, source row) for every destination pixel
// of the square whose source lies inside the rectangle and the source. Each
// row's run of such pixels is found by solving the bounds, so the walk does
// no per-pixel tests.
template <class Draw>
void WalkTurn(const Turn& t, LONG sx, LONG sy, Draw draw)
{
    if (t.uHigh <= t.uLow || t.vHigh <= t.vLow) return;
    const std::int64_t count = t.right - t.left;
    std::int64_t ur = t.u0, vr = t.v0;
    for (LONG y = t.top; y < t.bottom; ++y, ur += t.dUy, vr += t.dVy) {
        std::int64_t u0, u1, v0, v1;
        StepsInside(ur, t.dUx, t.uLow, t.uHigh, count, u0, u1);
        StepsInside(vr, t.dVx, t.vLow, t.vHigh, count, v0, v1);
        const std::int64_t first = std::max(u0, v0), end = std::min(u1, v1);
        std::int64_t U = ur + first * t.dUx, V = vr + first * t.dVx;
        for (std::int64_t n = first; n < end; ++n, U += t.dUx, V += t.dVx)
            draw(static_cast<LONG>(t.left + n), y, sx + static_cast<LONG>(U >> 16), sy + static_cast<LONG>(V >> 16));
    }
}

inline bool IsKey(Layout l, const BYTE* p)
{
    switch (l) {
    case Layout::k565: return Word(p) == 0x07E0;
    case Layout::k555: return Word(p) == 0x03E0;
    default: return p[0] == 0 && p[1] == 255 && p[2] == 0;
    }
}

inline BYTE MaskAt(const CAlphaMap* m, LONG x, LONG y)
{
    return (m && m->GetPlane() && x < m->GetWidth() && y < m->GetHeight()) ? m->GetRow(y)[x] : 0;
}

// The colour-keyed turn on prepared pixels.
DWORD KeyedTurn(Layout l, Rows dst, LONG dstW, LONG dstH, Rows src, LONG srcW, LONG srcH, LONG dx, LONG dy, LONG sx,
                LONG sy, LONG w, LONG h, LONG angle, float zoom, const CAlphaMap* mask)
{
    Turn t;
    if (SetUpTurn(dx, dy, w, h, angle, zoom, w / 2, h / 2, w / 2, h / 2, dstW, dstH, sx, sy, srcW, srcH, t) != 0)
        return 2;
    const int bpp = BytesPer(l);
    WalkTurn(t, sx, sy, [&](LONG x, LONG y, LONG u, LONG v) {
        const BYTE* s = src.Row(v) + static_cast<std::ptrdiff_t>(u) * bpp;
        if (IsKey(l, s) || MaskAt(mask, x, y) == 255) return;
        std::memcpy(dst.Row(y) + static_cast<std::ptrdiff_t>(x) * bpp, s, static_cast<std::size_t>(bpp));
    });
    return 0;
}

// RotateAlphaBlt's mixing: 8-bit bytes I(d, a) + M(s, a), 16-bit fields
// with a' = a + 1; alpha 255 gives the source exactly.
template <int Bpp>
void TurnThroughAlpha(Layout l, const Turn& t, Rows dst, Rows src, Rows alpha, LONG sx, LONG sy)
{
    const Fields16& F = l == Layout::k565 ? k565Fields : k555Fields;
    const unsigned keep = l == Layout::k555 ? 0x7FFFu : 0xFFFFu;
    WalkTurn(t, sx, sy, [&](LONG x, LONG y, LONG u, LONG v) {
        const unsigned a = alpha.Row(v)[u];
        if (a == 0) return;
        const BYTE* s = src.Row(v) + static_cast<std::ptrdiff_t>(u) * Bpp;
        BYTE* d = dst.Row(y) + static_cast<std::ptrdiff_t>(x) * Bpp;
        if (Bpp == 2) {
            if (a == 255) {
                PutWord(d, Word(s) & keep);
                return;
            }
            const unsigned wt = a + 1, dv = Word(d), sv = Word(s);
            unsigned out = 0;
            for (unsigned m : {F.rMask, F.gMask, F.bMask}) out |= (((dv & m) * (256 - wt) + (sv & m) * wt) >> 8) & m;
            PutWord(d, out);
        } else if (a == 255) {
            std::memcpy(d, s, Bpp);
        } else {
            for (int k = 0; k < Bpp; ++k) d[k] = static_cast<BYTE>(Inv(d[k], a) + Mul(s[k], a));
        }
    });
}

}  // namespace

namespace {

DWORD RotateKeyed(CDirectDrawSurface& dst, LONG dx, LONG dy, CDirectDrawSurface& source, LONG sx, LONG sy, LONG w,
                  LONG h, LONG angle, float zoom, const CAlphaMap* mask)
{
    if (!(zoom >= 4.0f)) return 1;
    if (dst.GetPixelFormat() == kPixelFormatDib)
        return mask ? dst.CDIB::RotateBltMasked(dx, dy, source, sx, sy, w, h, angle, zoom, *mask)
                    : dst.CDIB::RotateBlt(dx, dy, source, sx, sy, w, h, angle, zoom);
    CLockGuard dstLock(dst);
    CLockGuard srcLock(source);
    Layout l;
    if (!dstLock.Bits() || !srcLock.Bits() || source.GetPixelFormat() != dst.GetPixelFormat() ||
        !LayoutOf(dst.GetPixelFormat(), &l))
        return 3;
    return KeyedTurn(l, SurfaceRows(dstLock.Bits(), dst, 0, 0), dst.GetWidth(), dst.GetHeight(),
                     SurfaceRows(srcLock.Bits(), source, 0, 0), source.GetWidth(), source.GetHeight(), dx, dy, sx, sy,
                     w, h, angle, zoom, mask);
}

}  // namespace

DWORD CDirectDrawSurface::RotateBlt(LONG dx, LONG dy, CDirectDrawSurface& source, LONG sx, LONG sy, LONG w, LONG h,
                                    LONG angle, float zoom)
{
    return RotateKeyed(*this, dx, dy, source, sx, sy, w, h, angle, zoom, nullptr);
}

DWORD CDirectDrawSurface::RotateBltMasked(LONG dx, LONG dy, CDirectDrawSurface& source, LONG sx, LONG sy, LONG w,
                                          LONG h, LONG angle, float zoom, const CAlphaMap& mask)
{
    return RotateKeyed(*this, dx, dy, source, sx, sy, w, h, angle, zoom, &mask);
}

DWORD CDirectDrawSurface::RotateAlphaBlt(LONG dx, LONG dy, CDirectDrawSurface& source, LONG sx, LONG sy, LONG w,
                                         LONG h, LONG angle, float zoom, LONG pivotX, LONG pivotY)
{
    if (!(zoom >= 4.0f)) return 1;
    if (m_format == kPixelFormatDib) return 2;
    const LONG px = pivotX == -1024 ? w / 2 : pivotX, py = pivotY == -1024 ? h / 2 : pivotY;
    CLockGuard dstLock(*this);
    CLockGuard srcLock(source);
    Layout l;
    if (!dstLock.Bits() || !srcLock.Bits() || source.m_format != m_format || !LayoutOf(m_format, &l) ||
        !PlaneCovers(source.GetAlphaMap(), source.GetWidth(), source.GetHeight()))
        return 3;
    Turn t;
    if (SetUpTurn(dx, dy, w, h, angle, zoom, px, py, std::max(w - px, px), std::max(h - py, py), GetWidth(),
                  GetHeight(), sx, sy, source.GetWidth(), source.GetHeight(), t) != 0)
        return 2;
    const Rows dst = SurfaceRows(dstLock.Bits(), *this, 0, 0), src = SurfaceRows(srcLock.Bits(), source, 0, 0);
    const Rows alpha = PlaneRows(source.GetAlphaMap(), 0, 0);
    switch (l) {
    case Layout::k8888: TurnThroughAlpha<4>(l, t, dst, src, alpha, sx, sy); break;
    case Layout::k888: TurnThroughAlpha<3>(l, t, dst, src, alpha, sx, sy); break;
    default: TurnThroughAlpha<2>(l, t, dst, src, alpha, sx, sy); break;
    }
    return 0;
}

DWORD CDIB::RotateBlt(LONG dx, LONG dy, CDIB& source, LONG sx, LONG sy, LONG w, LONG h, LONG angle, float zoom)
{
    if (!(zoom >= 4.0f)) return 1;
    if (!m_bits || !source.m_bits) return 2;
    return KeyedTurn(Layout::kDib, DibRows(*this, 0, 0), m_width, m_height, DibRows(source, 0, 0), source.m_width,
                     source.m_height, dx, dy, sx, sy, w, h, angle, zoom, nullptr);
}

DWORD CDIB::RotateBltMasked(LONG dx, LONG dy, CDIB& source, LONG sx, LONG sy, LONG w, LONG h, LONG angle, float zoom,
                            const CAlphaMap& mask)
{
    if (!(zoom >= 4.0f)) return 1;
    if (!m_bits || !source.m_bits) return 2;
    return KeyedTurn(Layout::kDib, DibRows(*this, 0, 0), m_width, m_height, DibRows(source, 0, 0), source.m_width,
                     source.m_height, dx, dy, sx, sy, w, h, angle, zoom, &mask);
}
