// The bilinear stretch the presenter smooths the scaled window with.
#include <algorithm>
#include <cstdint>

#include "engine/DirectDrawSurface.h"

namespace {

// top = M(a, 255 - fx) + M(b, fx), bottom likewise from c and d, then the
// two mixed by fy. The table rows are the weights.
inline BYTE Mix(const BYTE* table, unsigned fx, unsigned fy, unsigned a, unsigned b, unsigned c, unsigned d)
{
    // A table row is 256 bytes long, so weight x 256 is the start of its row. The weights of each
    // pair add up to 255. The table must keep left[a] + right[b] at 255 or below, because the sum
    // serves as a column index in the second step; a larger one would read from the next row.
    const BYTE* left = table + (255 - fx) * 256;
    const BYTE* right = table + fx * 256;
    const unsigned top = left[a] + right[b];
    const unsigned bottom = left[c] + right[d];
    return static_cast<BYTE>(table[(255 - fy) * 256 + top] + table[fy * 256 + bottom]);
}

// 16-bit pixels are read and written low byte first, one byte at a time, so the pointer needs no
// alignment.
inline unsigned Word(const BYTE* p) { return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8; }

inline void PutWord(BYTE* p, unsigned w)
{
    p[0] = static_cast<BYTE>(w);
    p[1] = static_cast<BYTE>(w >> 8);
}

// 565 mixing on fields kept in place: ((b - a) x f + (a + 1) x 255) >> 8.
inline int Lerp565(int a, int b, int f) { return ((b - a) * f + (a + 1) * 255) >> 8; }

}  // namespace

// Mixes a single channel just as the 24-bit and 32-bit paths of the stretch do, but with a table
// the caller passes in.
void InterpolateBilinear(BYTE* out, unsigned fx, unsigned fy, unsigned a, unsigned b, unsigned c, unsigned d,
                         const BYTE* table)
{
    *out = Mix(table, fx, fy, a, b, c, d);
}

// Stretches the top left sw x sh pixels of source over the destination rectangle. Returns 0 when
// done, 1 for zero width or a failed destination lock, 2 for zero height, a failed source lock or
// differing formats, and 3 when nothing is left to draw. A DIB surface returns 0 with nothing
// drawn.
DWORD CDirectDrawSurface::BilinearStretchBlt(LONG dx, LONG dy, LONG dw, LONG dh, CDirectDrawSurface& source, LONG sw,
                                             LONG sh)
{
    if (m_format == kPixelFormatDib) return 0;
    if (dw == 0) return 1;
    if (dh == 0) return 2;
    // The clip gets a source as large as the destination, so outSrcX and outSrcY count stretched
    // pixels; multiplied by the steps below they become source positions.
    BlitClipRecord c = MakeBlitClip(dx, dy, dw, dh, GetWidth(), GetHeight(), 0, 0, dw, dh);
    // The readers take the right and lower neighbours, which the spare rows
    // and the row padding hold, but never more of the source than it has.
    sw = std::min(sw, source.GetWidth());
    sh = std::min(sh, source.GetHeight());
    if (!ClipBlitRect(c) || sw <= 0 || sh <= 0) return 3;
    BYTE* dst = Lock();
    if (!dst) return 1;
    BYTE* src = source.Lock();
    if (!src || source.m_format != m_format) {
        Unlock();
        return 2;
    }
    // Source pixels per destination pixel in 16.16 fixed point: 640 stretched to 800 gives 52428,
    // about 0.8. Rounding down keeps the last position inside the source, and the 64-bit product
    // keeps sw << 16 from overflowing.
    const std::uint32_t xstep = static_cast<std::uint32_t>((static_cast<std::uint64_t>(sw) << 16) / static_cast<std::uint32_t>(dw));
    const std::uint32_t ystep = static_cast<std::uint32_t>((static_cast<std::uint64_t>(sh) << 16) / static_cast<std::uint32_t>(dh));
    const LONG bpp = SurfaceBytesPerPixel(m_format);
    const LONG dp = GetPitch(), sp = source.GetPitch();
    std::uint32_t ay = static_cast<std::uint32_t>(c.outSrcY) * ystep;
    for (LONG j = 0; j < c.outHeight; ++j, ay += ystep) {
        const std::uint32_t row = ay >> 16, fy = (ay >> 8) & 255;
        const BYTE* r0 = src + static_cast<std::ptrdiff_t>(row) * sp;
        const BYTE* r1 = r0 + sp;
        BYTE* d = dst + static_cast<std::ptrdiff_t>(c.outDstY + j) * dp + static_cast<std::ptrdiff_t>(c.outDstX) * bpp;
        std::uint32_t ax = static_cast<std::uint32_t>(c.outSrcX) * xstep;
        for (LONG i = 0; i < c.outWidth; ++i, ax += xstep, d += bpp) {
            const std::uint32_t col = ax >> 16, fx = (ax >> 8) & 255;
            const BYTE* p00 = r0 + static_cast<std::ptrdiff_t>(col) * bpp;
            const BYTE* p10 = r1 + static_cast<std::ptrdiff_t>(col) * bpp;
            const BYTE* p01 = p00 + bpp;
            const BYTE* p11 = p10 + bpp;
            switch (m_format) {
            case kPixelFormat8888:
            case kPixelFormat888:
                // Three colour bytes are mixed; the fourth byte of a 32-bit destination pixel
                // keeps its value.
                for (int k = 0; k < 3; ++k) d[k] = Mix(BilinearMulTable, fx, fy, p00[k], p01[k], p10[k], p11[k]);
                break;
            case kPixelFormat555: {
                const unsigned a = Word(p00), b = Word(p01), cc = Word(p10), dd = Word(p11);
                unsigned out = 0;
                // Each field is mixed without shifting it down, and the mask drops fraction bits
                // that would spill into the field below. As the weights add up to 255 but the
                // shift divides by 256, a full blue of 31 comes out as 29 after both passes.
                for (unsigned f : {0x7C00u, 0x03E0u, 0x001Fu}) {
                    const unsigned top = ((a & f) * (255 - fx) + (b & f) * fx) >> 8;
                    const unsigned bottom = ((cc & f) * (255 - fx) + (dd & f) * fx) >> 8;
                    out |= ((top * (255 - fy) + bottom * fy) >> 8) & f;
                }
                PutWord(d, out);
                break;
            }
            case kPixelFormat565: {
                const int a = static_cast<int>(Word(p00)), b = static_cast<int>(Word(p01));
                const int cc = static_cast<int>(Word(p10)), dd = static_cast<int>(Word(p11));
                const int ifx = static_cast<int>(fx), ify = static_cast<int>(fy);
                int out = 0;
                // The a + 1 in Lerp565 offsets the division by 256 in the lowest field: blue 31
                // mixed with itself gives (32 x 255) >> 8 = 31. The sum never goes negative, even
                // where b is less than a.
                for (int f : {0xF800, 0x07E0, 0x001F})
                    out |= Lerp565(Lerp565(a & f, b & f, ifx), Lerp565(cc & f, dd & f, ifx), ify) & f;
                PutWord(d, static_cast<unsigned>(out));
                break;
            }
            default: break;
            }
        }
    }
    Unlock();
    source.Unlock();
    return 0;
}
