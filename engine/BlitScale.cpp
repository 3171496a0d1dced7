// Scaled blits: the DirectDraw and GDI stretch, the stretched saturating add
// (plain and masked), and the filtered zoom through the source's alpha (with
// or without an overall opacity), for surfaces and their DIB twins.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/BlitSurface.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace blit;

namespace {

// The first argument picks a row of 256 entries and the second a place in it, so both must be
// 0..255; a larger second argument would land in the next row.
inline BYTE Mul(unsigned v, unsigned a) { return BlendMulTable[v * 256 + a]; }
inline BYTE Inv(unsigned v, unsigned a) { return BlendInvMulTable[v * 256 + a]; }

// floor((s << 16) / d) for positive sizes.
inline std::uint64_t Step(LONG s, LONG d)
{
    // Floored, so for i < d the position (i x step) >> 16 stays at or below s - 1. With s = 100
    // and d = 300 the step is 21845, and i = 299 reads column 99.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(s)) << 16) / static_cast<std::uint32_t>(d);
}

// 565 mixing of fields in place: ((b - a) x f + (a + 1) x 255) >> 8.
inline int L565(int a, int b, int f) { return ((b - a) * f + (a + 1) * 255) >> 8; }

// Callers pass the upper pair as a, b and the lower pair as c, d, with fx the fraction across and
// fy the fraction down.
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
        // The sum is made in int, so 200 + 100 reaches the cap as 300 instead of wrapping to 44.
        // The loop covers each byte of the pixel, a fourth one included where the layout has it.
        for (int k = 0; k < BytesPer(l); ++k) d[k] = static_cast<BYTE>(std::min(255, d[k] + s[k]));
        return;
    }
    // A two-byte layout other than 565 is taken as 555.
    const Fields16& F = l == Layout::k565 ? k565Fields : k555Fields;
    const unsigned dv = Word(d), sv = Word(s);
    const unsigned r = std::min(F.rMax, (dv >> F.rShift & 31) + (sv >> F.rShift & 31));
    // Green starts at bit 5 in both layouts; only its mask and its cap differ, so the shift can be
    // fixed.
    const unsigned g = std::min(F.gMax, ((dv & F.gMask) >> 5) + ((sv & F.gMask) >> 5));
    // The fields are summed apart and capped before packing, so a carry can't spill into the next
    // field: blue 20 + 15 = 35 is stored as 31.
    const unsigned b = std::min(31u, (dv & 31) + (sv & 31));
    PutWord(d, r << F.rShift | g << 5 | b);
}

struct Image {
    Rows px;  // pixel (0, 0)
    LONG width, height;
};

// Rows are map-width bytes apart with no padding. Row checks neither y nor the plane pointer: the
// zooms ask for the row after the last one, and callers test the plane with PlaneCovers first. The
// map is borrowed, not owned.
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
    // The steps come from the full, unclipped size, so clipping a picture at an edge doesn't
    // change its scale.
    const std::uint64_t xstep = Step(src.width, dw), ystep = Step(src.height, dh);
    // Starts as if the cut rows had been walked. Across, with a step of 21845 and 30 pixels cut at
    // the left, the start is 655350, which is column 9.
    std::uint64_t ay = static_cast<std::uint64_t>(c.outSrcY) * ystep;
    for (LONG j = 0; j < c.outHeight; ++j, ay += ystep) {
        const LONG y = c.outDstY + j;
        const BYTE* sr = src.px.Row(static_cast<LONG>(ay >> 16));
        BYTE* d = dst.Row(y) + static_cast<std::ptrdiff_t>(c.outDstX) * bpp;
        std::uint64_t ax = static_cast<std::uint64_t>(c.outSrcX) * xstep;
        // skip gets destination coordinates, not offsets into the clipped rectangle, because a
        // mask is laid over the destination. A skipped pixel still advances ax and d.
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
    // 565 has its own rounding and its own rule for which pixels to leave alone; the other layouts
    // share the second rule.
    const bool wide = l == Layout::k565;
    // Positions past the source's last row or column are held on it, so
    // that the right and lower neighbours stay inside the spare rows.
    const std::uint64_t lastCol = static_cast<std::uint64_t>(src.width - 1), lastRow = static_cast<std::uint64_t>(src.height - 1);
    std::uint64_t ay = static_cast<std::uint64_t>(y0) * ystep;
    for (LONG j = 0; j < c.outHeight; ++j, ay += ystep) {
        const std::uint64_t row = std::min(ay >> 16, lastRow);
        // The top eight bits of the 16.16 fraction: 0x18000 is row 1 with fy = 128. It is taken
        // from the position before the row is held, so on a held row it keeps moving between the
        // last row and the one after it.
        const unsigned fy = static_cast<unsigned>(ay >> 8) & 255;
        const BYTE* r0 = src.px.Row(static_cast<LONG>(row));
        const BYTE* r1 = src.px.Row(static_cast<LONG>(row + 1));
        const BYTE* a0 = srcAlpha.Row(static_cast<LONG>(row));
        const BYTE* a1 = srcAlpha.Row(static_cast<LONG>(row + 1));
        BYTE* d = dst.Row(c.outDstY + j) + static_cast<std::ptrdiff_t>(c.outDstX) * bpp;
        // Already moved to the first clipped column, so it is indexed by i, while d is advanced
        // pixel by pixel.
        BYTE* da = dstAlpha ? dstAlpha->GetRow(c.outDstY + j) + c.outDstX : nullptr;
        std::uint64_t ax = static_cast<std::uint64_t>(x0) * xstep;
        for (LONG i = 0; i < c.outWidth; ++i, ax += xstep, d += bpp) {
            const std::ptrdiff_t col = static_cast<std::ptrdiff_t>(std::min(ax >> 16, lastCol));
            const unsigned fx = static_cast<unsigned>(ax >> 8) & 255;
            const unsigned a00 = a0[col], a01 = a0[col + 1], a10 = a1[col], a11 = a1[col + 1];
            // With alphas 0, 200, 200, 200 a 565 pixel is drawn, while the other layouts leave it
            // because the top-left alpha is 0. A pixel left here keeps its plane byte as well.
            if (wide ? (a00 | a01 | a10 | a11) == 0 : a00 == 0) continue;
            const unsigned A = wide ? static_cast<unsigned>(L565(L565(a00, a01, fx) & 255, L565(a10, a11, fx) & 255, fy) & 255)
                                    : Bilinear(fx, fy, a00, a01, a10, a11);
            // Only the colours use the weight e; the destination plane below receives the
            // unweighted A.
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
                    // Each field is mixed without shifting it down. The low bits carried between
                    // the stages take part in the rounding, so the mask comes only after the last
                    // one.
                    for (int F : {0xF800, 0x07E0, 0x001F}) {
                        const int v = L565(L565(q00 & F, q01 & F, static_cast<int>(fx)),
                                           L565(q10 & F, q11 & F, static_cast<int>(fx)), static_cast<int>(fy));
                        out |= L565(dv & F, v, ie) & F;
                    }
                } else {
                    for (int F : {0x7C00, 0x03E0, 0x001F}) {
                        // Across, then down, then the blend, each truncated by its own shift.
                        // MixWords16 repeats these stages in the same order; merging two of them
                        // would make the two paths differ.
                        const int top = ((q00 & F) * (255 - static_cast<int>(fx)) + (q01 & F) * static_cast<int>(fx)) >> 8;
                        const int bottom = ((q10 & F) * (255 - static_cast<int>(fx)) + (q11 & F) * static_cast<int>(fx)) >> 8;
                        const int v = (top * (255 - static_cast<int>(fy)) + bottom * static_cast<int>(fy)) >> 8;
                        out |= ((v * ie + (dv & F) * (255 - ie)) >> 8) & F;
                    }
                }
                // Built from masked fields alone, so in 555 bit 15 of the destination becomes 0.
                PutWord(d, static_cast<unsigned>(out));
            } else {
                // Only three bytes are blended, so a fourth destination byte keeps its value.
                for (int k = 0; k < 3; ++k)
                    d[k] = static_cast<BYTE>(Inv(d[k], e) + Mul(Bilinear(fx, fy, p00[k], p01[k], p10[k], p11[k]), e));
            }
            if (da) da[i] = static_cast<BYTE>(std::min(255u, da[i] + A));
        }
    }
}

// ---- the zoom's vector path ---------------------------------------------
//
// The same bytes as Zoom, computed in two passes: the horizontal weighing
// of a source row is the same for every destination row that reads it, so
// each needed source row is weighed once, into one of two row buffers, and
// each destination row then mixes its two rows vertically and blends. In
// 8888 both passes run four channels (the fourth carrying the alpha) in SSE2
// lanes; 565 weighs eight pixels at a time. `simd` below means the 8888 passes.

struct ZoomPlan {
    LONG width;           // destination pixels per row
    std::uint32_t* col;   // source column of each
    std::uint16_t* fx;    // its fraction
    std::uint16_t* wx;    // 8888: 255 - fx four times, then fx four times, per column
    BYTE* rows[2];        // weighed source rows: 4 bytes per pixel, or (16 bits) four planes of words
    BYTE* flags[2];       // per pixel: top-left alpha (8-bit and 555), or either alpha (565)
    LONG rowOf[2];        // which source row each buffer holds
    BYTE* merged;         // 8888: a source row with its alphas as fourth bytes
    std::size_t stride;   // 16 bits: entries per plane of a weighed row
};

ZoomPlan Plan(Layout l, LONG w, std::uint64_t ax0, std::uint64_t xstep, std::uint64_t lastCol, bool simd)
{
    // n is also the stride between the planes of a 16-bit weighed row, so writer and reader must
    // both take it from the plan.
    const std::size_t n = static_cast<std::size_t>(w) + 4;
    // Bytes per weighed pixel: four 16-bit entries for the two-byte layouts, otherwise three
    // colours and the alpha as bytes.
    const std::size_t entry = BytesPer(l) == 2 ? 8 : 4;
    // The order here must match the use of parts[] below. The last entry must hold lastCol + 2
    // pixels at least, since the last column's right neighbour is merged too.
    const std::size_t sizes[] = {n * 4, n * 2, simd ? n * 16 : 0, n * entry, n * entry, n, n,
                                 simd ? (static_cast<std::size_t>(lastCol) + 8) * 4 : 0};
    std::size_t total = 0;
    // Rounding each size up to 16 keeps the start of each part aligned: 20 bytes take 32.
    for (std::size_t sz : sizes) total += (sz + 15) & ~std::size_t{15};
    // One scratch block holds all the arrays; the plan only points into it and frees nothing. The
    // extra 16 bytes pay for moving the base up by as much as 15.
    BYTE* base = Scratch(1, total + 16);
    // WeighRow reads wx with an aligned load, which faults on an address that isn't a multiple of
    // 16. The outer remainder turns a shift of 16 into 0 for a base already aligned.
    base += (16 - reinterpret_cast<std::uintptr_t>(base) % 16) % 16;
    BYTE* parts[8];
    for (int k = 0; k < 8; ++k) {
        parts[k] = base;
        base += (sizes[k] + 15) & ~std::size_t{15};
    }
    // Both buffers start as holding row -1, which no source row equals, so the first destination
    // row weighs both of its rows.
    ZoomPlan p{w, reinterpret_cast<std::uint32_t*>(parts[0]), reinterpret_cast<std::uint16_t*>(parts[1]),
               reinterpret_cast<std::uint16_t*>(parts[2]), {parts[3], parts[4]}, {parts[5], parts[6]}, {-1, -1},
               parts[7], n};
    std::uint64_t ax = ax0;
    for (LONG i = 0; i < w; ++i, ax += xstep) {
        // The column is held on the last one but the fraction is not, just as in Zoom, so both
        // paths pick the same samples.
        p.col[i] = static_cast<std::uint32_t>(std::min(ax >> 16, lastCol));
        p.fx[i] = static_cast<std::uint16_t>((ax >> 8) & 255);
        // The left pixel's weights fill the low four lanes and the right pixel's the high four. An
        // fx of 64 gives 191 four times, then 64 four times.
        if (simd)
            for (int k = 0; k < 8; ++k) p.wx[8 * i + k] = static_cast<std::uint16_t>(k < 4 ? 255 - p.fx[i] : p.fx[i]);
    }
    return p;
}

// The weight picks the table row and the value the column, the reverse of the argument order; both
// must be 0..255.
inline unsigned BM(unsigned v, unsigned w) { return BilinearMulTable[w * 256 + v]; }

// The 16-bit horizontal weighing into four planes of 16-bit entries (the
// three fields in place, then the alpha), each `stride` entries long.
template <bool Wide>
void WeighWords16(const std::uint32_t* col, const std::uint16_t* fx, const LONG width, const BYTE* px, const BYTE* a,
                  std::uint16_t* out, std::size_t stride, BYTE* flag, bool simd)
{
    constexpr int R = Wide ? 0xF800 : 0x7C00, G = Wide ? 0x07E0 : 0x03E0, B = 0x001F;
    // Shared by both loops: the scalar one takes up where the vector one stops, or does the whole
    // row when that didn't run.
    LONG i = 0;
#if defined(__SSE2__)
    if (Wide && simd) {
        // With whole fields in place, L of the red field is 8 X, X = (b - a) f
        // + 255 a on the 5-bit values; of green, ceil(Y / 8) with Y the same
        // on the 6-bit values; of blue and alpha, (Z + 255) >> 8.
        const __m128i m5 = _mm_set1_epi16(31), m6 = _mm_set1_epi16(63), k255 = _mm_set1_epi16(255);
        // The difference may be negative and wrap, but the true sum lo x (255 - f) + hi x f is at
        // most 255 x 255 = 65025, so the 16-bit result is exact when read as unsigned.
        const auto affine = [&](__m128i lo, __m128i hi, __m128i f) {
            return _mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(hi, lo), f), _mm_mullo_epi16(lo, k255));
        };
        for (; i + 8 <= width; i += 8) {
            __m128i q0 = _mm_setzero_si128(), q1 = q0, a0 = q0, a1 = q0;
// The lane number of an insert must be a compile-time constant, so the eight lanes are written out
// by macro instead of a loop. Each lane takes a pixel and its right neighbour with their alphas.
#define VKT_GATHER(k)                                                                     \
    {                                                                                     \
        const std::uint32_t c = col[i + k];                                               \
        q0 = _mm_insert_epi16(q0, static_cast<int>(Word(px + 2 * c)), k);                 \
        q1 = _mm_insert_epi16(q1, static_cast<int>(Word(px + 2 * c + 2)), k);             \
        a0 = _mm_insert_epi16(a0, a[c], k);                                               \
        a1 = _mm_insert_epi16(a1, a[c + 1], k);                                           \
    }
            VKT_GATHER(0) VKT_GATHER(1) VKT_GATHER(2) VKT_GATHER(3) VKT_GATHER(4) VKT_GATHER(5) VKT_GATHER(6) VKT_GATHER(7)
#undef VKT_GATHER
            const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(fx + i));
            const __m128i x = affine(_mm_srli_epi16(q0, 11), _mm_srli_epi16(q1, 11), f);
            const __m128i y = affine(_mm_and_si128(_mm_srli_epi16(q0, 5), m6), _mm_and_si128(_mm_srli_epi16(q1, 5), m6), f);
            const __m128i zb = affine(_mm_and_si128(q0, m5), _mm_and_si128(q1, m5), f);
            const __m128i w = affine(a0, a1, f);
            // At most 31 x 255 x 8 = 63240, which still fits an unsigned word.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_slli_epi16(x, 3));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + stride + i), _mm_srli_epi16(_mm_add_epi16(y, _mm_set1_epi16(7)), 3));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * stride + i), _mm_srli_epi16(_mm_add_epi16(zb, k255), 8));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * stride + i), _mm_srli_epi16(_mm_add_epi16(w, k255), 8));
            const __m128i any = _mm_or_si128(a0, a1);
            // The alphas are at most 255, so packing keeps them exact and an entry is 0 only when
            // both neighbours are 0.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(flag + i), _mm_packus_epi16(any, any));
        }
    }
#else
    (void)simd;
#endif
    for (; i < width; ++i) {
        const std::uint32_t c = col[i];
        const int f = fx[i];
        const int q0 = static_cast<int>(Word(px + 2 * c)), q1 = static_cast<int>(Word(px + 2 * c + 2));
        const auto H = [&](int F) {
            // Results are stored unmasked, low bits included, because the vertical pass needs them
            // to round as Zoom does.
            return static_cast<std::uint16_t>(Wide ? L565(q0 & F, q1 & F, f) : ((q0 & F) * (255 - f) + (q1 & F) * f) >> 8);
        };
        out[i] = H(R);
        out[stride + i] = H(G);
        out[2 * stride + i] = H(B);
        out[3 * stride + i] = static_cast<std::uint16_t>(
            Wide ? L565(a[c], a[c + 1], f) & 255 : BM(a[c], 255 - static_cast<unsigned>(f)) + BM(a[c + 1], static_cast<unsigned>(f)));
        // For 565 this covers two of the four alphas; MixWords16 ORs in the other row's flag to
        // cover all four.
        flag[i] = Wide ? static_cast<BYTE>(a[c] | a[c + 1]) : a[c];
    }
}

// Weighs source row r (pixels px, alphas a) horizontally into buffer b.
void WeighRow(Layout l, ZoomPlan& p, int b, const BYTE* px, const BYTE* a, bool simd)
{
    BYTE* out = p.rows[b];
    BYTE* flag = p.flags[b];
    const int bpp = BytesPer(l);
    LONG i = 0;
#if defined(__SSE2__)
    if (simd) {
        // The row's pixels with their alphas in place of the fourth byte,
        // over the columns the plan reads.
        BYTE* merged = p.merged;
        // Positions only grow along a row, so the first and last columns bound what is read; the 1
        // adds the last pixel's right neighbour.
        const std::uint32_t first = p.col[0], last = p.col[p.width - 1] + 1;
        const __m128i z = _mm_setzero_si128(), low24 = _mm_set1_epi32(0x00FFFFFF);
        std::uint32_t c = first;
        // Runs only while four whole pixels remain up to last, so neither the pixel nor the alpha
        // load reads past it; the loop after it takes the rest.
        for (; c + 4 <= last + 1; c += 4) {
            int a4;
            std::memcpy(&a4, a + c, 4);
            // Interleaving with zeros on the low side twice lifts each alpha to the top byte of
            // its pixel: 0x80 becomes 0x80000000.
            const __m128i av = _mm_unpacklo_epi16(z, _mm_unpacklo_epi8(z, _mm_cvtsi32_si128(a4)));
            const __m128i pv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + 4 * c));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(merged + 4 * c), _mm_or_si128(_mm_and_si128(pv, low24), av));
        }
        for (; c <= last; ++c) {
            std::memcpy(merged + 4 * c, px + 4 * c, 3);
            merged[4 * c + 3] = a[c];
        }
        // Locals, since the byte stores below could alias the plan's fields.
        const __m128i k8081 = _mm_set1_epi16(static_cast<short>(0x8081));
        const std::uint32_t* col = p.col;
        const std::uint16_t* wx = p.wx;
        const LONG width = p.width;
        const BYTE* const row = merged;
        // One 8-byte load takes a pixel and its right neighbour, which lie side by side in the
        // merged row, and wx weighs both at once.
        const auto weigh = [=](LONG n) {
            const __m128i v = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 4 * col[n])), z);
            const __m128i wgt = _mm_load_si128(reinterpret_cast<const __m128i*>(wx + 8 * n));
            // Multiplying by 0x8081 and dropping 23 bits in all is an exact floor(x / 255) for
            // 16-bit x: 200 x 128 = 25600 gives 100.
            return _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(v, wgt), k8081), 7);
        };
        for (; i + 2 <= width; i += 2) {
            const __m128i m0 = weigh(i), m1 = weigh(i + 1);
            // Regroups the two results into left halves and right halves, so one addition finishes
            // both pixels. The two weights sum to 255, so no lane exceeds 255 and the pack doesn't
            // clip.
            const __m128i tops = _mm_add_epi16(_mm_unpacklo_epi64(m0, m1), _mm_unpackhi_epi64(m0, m1));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 4 * i), _mm_packus_epi16(tops, tops));
            // The fourth merged byte is the alpha of the left source pixel, which decides later
            // whether the destination pixel is touched.
            flag[i] = row[4 * col[i] + 3];
            flag[i + 1] = row[4 * col[i + 1] + 3];
        }
        for (; i < width; ++i) {
            const __m128i m = weigh(i);
            // An odd last pixel: the shift by eight bytes brings the right neighbour's lanes over
            // the left one's.
            const __m128i top = _mm_add_epi16(m, _mm_srli_si128(m, 8));
            const int word = _mm_cvtsi128_si32(_mm_packus_epi16(top, top));
            std::memcpy(out + 4 * i, &word, 4);
            flag[i] = row[4 * col[i] + 3];
        }
        return;
    }
#else
    (void)simd;
#endif
    if (bpp == 2) {
        std::uint16_t* planes = reinterpret_cast<std::uint16_t*>(out);
        // The simd argument of this function stands for the 8888 passes, so it is not handed on;
        // 565 asks for its eight-pixel loop itself.
        if (l == Layout::k565) WeighWords16<true>(p.col, p.fx, p.width, px, a, planes, p.stride, flag, true);
        else WeighWords16<false>(p.col, p.fx, p.width, px, a, planes, p.stride, flag, false);
        return;
    }
    // Serves the three-byte layout, and 8888 in builds without SSE2. The output is four bytes per
    // pixel whatever bpp is, as MixRow expects.
    for (; i < p.width; ++i) {
        const std::uint32_t c = p.col[i];
        const unsigned f = p.fx[i];
        const BYTE* p0 = px + static_cast<std::ptrdiff_t>(c) * bpp;
        const BYTE* p1 = p0 + bpp;
        for (int k = 0; k < 3; ++k) out[4 * i + k] = static_cast<BYTE>(BM(p0[k], 255 - f) + BM(p1[k], f));
        out[4 * i + 3] = static_cast<BYTE>(BM(a[c], 255 - f) + BM(a[c + 1], f));
        flag[i] = a[c];
    }
}

// The 16-bit tail of MixRow, from pixel i on, with the field masks fixed.
template <bool Wide, class Weight>
void MixWords16(const std::uint16_t* ht, const std::uint16_t* hb, std::size_t stride, const BYTE* ft, const BYTE* fb,
                LONG i, const LONG width, unsigned fy, BYTE* d, BYTE* da, Weight weight)
{
    constexpr int R = Wide ? 0xF800 : 0x7C00, G = Wide ? 0x07E0 : 0x03E0, B = 0x001F;
    const int ify = static_cast<int>(fy);
    for (; i < width; ++i) {
        // The same test as in Zoom, made from stored flags: for 565 the two ORed flags cover all
        // four alphas, for 555 only the top-left one counts.
        if (Wide ? (ft[i] | fb[i]) == 0 : ft[i] == 0) continue;
        // T reads plane k of the upper row and Bt of the lower; planes 0 to 2 are the fields and 3
        // is the alpha.
        const auto T = [&](int k) { return static_cast<int>(ht[k * stride + i]); };
        const auto Bt = [&](int k) { return static_cast<int>(hb[k * stride + i]); };
        const unsigned A = Wide ? static_cast<unsigned>(L565(T(3), Bt(3), ify) & 255)
                                : BM(static_cast<unsigned>(T(3)), 255 - fy) + BM(static_cast<unsigned>(Bt(3)), fy);
        const int e = static_cast<int>(weight(A));
        BYTE* dp = d + 2 * i;
        const int dv = static_cast<int>(Word(dp));
        int out;
        // The planes still hold bits below their fields, so the mask goes on after the blend, not
        // before.
        if (Wide) {
            out = (L565(dv & R, L565(T(0), Bt(0), ify), e) & R) | (L565(dv & G, L565(T(1), Bt(1), ify), e) & G) |
                  (L565(dv & B, L565(T(2), Bt(2), ify), e) & B);
        } else {
            const auto V = [&](int k) { return (T(k) * (255 - ify) + Bt(k) * ify) >> 8; };
            const auto Mix = [&](int v, int F) { return ((v * e + (dv & F) * (255 - e)) >> 8) & F; };
            out = Mix(V(0), R) | Mix(V(1), G) | Mix(V(2), B);
        }
        PutWord(dp, static_cast<unsigned>(out));
        if (da) da[i] = static_cast<BYTE>(std::min(255u, da[i] + A));
    }
}

// Mixes the weighed rows top and bottom by fy and blends the samples into
// the destination row d (plane row da, or null).
template <class Weight>
void MixRow(Layout l, const ZoomPlan& p, int top, int bottom, unsigned fy, BYTE* d, BYTE* da, Weight weight, bool simd)
{
    const BYTE* ht = p.rows[top];
    const BYTE* hb = p.rows[bottom];
    const BYTE* ft = p.flags[top];
    const BYTE* fb = p.flags[bottom];
    const int bpp = BytesPer(l);
    // Stays 0 unless the 8888 loop runs; the scalar code below continues from wherever it stops.
    LONG i = 0;
#if defined(__SSE2__)
    if (simd) {
        const __m128i z = _mm_setzero_si128(), k8081 = _mm_set1_epi16(static_cast<short>(0x8081));
        const __m128i wt = _mm_set1_epi16(static_cast<short>(255 - fy)), wb = _mm_set1_epi16(static_cast<short>(fy));
        // The fourth lanes get weight 0, which keeps the destination's X.
        const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
        const __m128i xBytes = _mm_set1_epi32(static_cast<int>(0xFF000000u)), k255 = _mm_set1_epi16(255);
        const auto M = [&](__m128i v, __m128i w) { return _mm_srli_epi16(_mm_mulhi_epu16(_mm_mullo_epi16(v, w), k8081), 7); };
        const LONG width = p.width;
        for (; i + 4 <= width; i += 4) {
            // Four flags are read as one word, so a fully transparent group costs a single test.
            std::uint32_t flags;
            std::memcpy(&flags, ft + i, 4);
            if (flags == 0) continue;
            // Nonzero exactly when one of the four bytes is 0. For 0x40FF0012 the result is
            // 0x00008000, from the zero in the second byte.
            const bool someSkipped = ((flags - 0x01010101u) & ~flags & 0x80808080u) != 0;
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(ht + 4 * i));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hb + 4 * i));
            // The low half holds the first two pixels and the high half the last two, each as four
            // 16-bit lanes with the alpha in the fourth.
            const __m128i clo = _mm_add_epi16(M(_mm_unpacklo_epi8(t, z), wt), M(_mm_unpacklo_epi8(b, z), wb));
            const __m128i chi = _mm_add_epi16(M(_mm_unpackhi_epi8(t, z), wt), M(_mm_unpackhi_epi8(b, z), wb));
            // Each pixel's sample alpha over its colour lanes, then its weight.
            const __m128i elo = _mm_and_si128(weight.Vec(_mm_shufflehi_epi16(_mm_shufflelo_epi16(clo, 0xFF), 0xFF)), colourLanes);
            const __m128i ehi = _mm_and_si128(weight.Vec(_mm_shufflehi_epi16(_mm_shufflelo_epi16(chi, 0xFF), 0xFF)), colourLanes);
            BYTE* dp = d + 4 * i;
            const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dp));
            __m128i r;
            const __m128i full = _mm_and_si128(_mm_cmpeq_epi16(elo, k255), _mm_cmpeq_epi16(ehi, k255));
            // The byte mask has two bits per lane, so 0x3F covers the three colour lanes of a
            // pixel pair's first pixel and 0x3F3F both pixels. The fourth lanes are left out since
            // their weight was cleared and can't be 255.
            if ((_mm_movemask_epi8(full) & 0x3F3F) == 0x3F3F) {
                // Weight 255 gives the sample itself.
                const __m128i cb = _mm_packus_epi16(clo, chi);
                r = _mm_or_si128(_mm_and_si128(xBytes, dv), _mm_andnot_si128(xBytes, cb));
            } else {
                const __m128i dlo = _mm_unpacklo_epi8(dv, z), dhi = _mm_unpackhi_epi8(dv, z);
                // d - floor(d x e / 255) + floor(c x e / 255): with d = 200, c = 100 and e = 128
                // this is 200 - 100 + 50 = 150. A lane of weight 0 returns d itself.
                const __m128i rlo = _mm_add_epi16(_mm_sub_epi16(dlo, M(dlo, elo)), M(clo, elo));
                const __m128i rhi = _mm_add_epi16(_mm_sub_epi16(dhi, M(dhi, ehi)), M(chi, ehi));
                r = _mm_packus_epi16(rlo, rhi);
            }
            __m128i skip = z;
            if (someSkipped) {
                // Pixels whose top-left alpha is 0 stay.
                skip = _mm_cmpeq_epi8(_mm_cvtsi32_si128(static_cast<int>(flags)), z);
                // Doubling each flag byte twice widens it to the 32 bits of its pixel.
                const __m128i s16 = _mm_unpacklo_epi8(skip, skip);
                r = _mm_or_si128(_mm_and_si128(_mm_unpacklo_epi16(s16, s16), dv),
                                 _mm_andnot_si128(_mm_unpacklo_epi16(s16, s16), r));
            }
            // The whole group is written back, so a pixel to be left alone must have been given
            // its old value above.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dp), r);
            if (da) {
                // The four sample alphas as bytes, added with saturation.
                const __m128i a32 = _mm_srli_epi32(_mm_packus_epi16(clo, chi), 24);
                const __m128i ab = _mm_packus_epi16(_mm_packs_epi32(a32, z), z);
                int old;
                std::memcpy(&old, da + i, 4);
                const __m128i ov = _mm_cvtsi32_si128(old);
                __m128i nv = _mm_adds_epu8(ov, ab);
                // The plane bytes of untouched pixels stay as well, as the scalar loop's continue
                // leaves them.
                if (someSkipped) nv = _mm_or_si128(_mm_and_si128(skip, ov), _mm_andnot_si128(skip, nv));
                const int out = _mm_cvtsi128_si32(nv);
                std::memcpy(da + i, &out, 4);
            }
        }
    }
#else
    (void)simd;
#endif
    if (bpp == 2) {
        const auto* t16 = reinterpret_cast<const std::uint16_t*>(ht);
        const auto* b16 = reinterpret_cast<const std::uint16_t*>(hb);
        if (l == Layout::k565) MixWords16<true>(t16, b16, p.stride, ft, fb, i, p.width, fy, d, da, weight);
        else MixWords16<false>(t16, b16, p.stride, ft, fb, i, p.width, fy, d, da, weight);
        return;
    }
    // Takes the last one to three pixels of an 8888 row after the vector loop, or the whole row
    // for the three-byte layout. The weighed rows step by 4 here, the destination by bpp.
    for (; i < p.width; ++i) {
        if (ft[i] == 0) continue;
        const BYTE* et = ht + 4 * i;
        const BYTE* eb = hb + 4 * i;
        const unsigned A = BM(et[3], 255 - fy) + BM(eb[3], fy);
        const unsigned e = weight(A);
        BYTE* dp = d + static_cast<std::ptrdiff_t>(i) * bpp;
        for (int k = 0; k < 3; ++k) dp[k] = static_cast<BYTE>(Inv(dp[k], e) + Mul(BM(et[k], 255 - fy) + BM(eb[k], fy), e));
        if (da) da[i] = static_cast<BYTE>(std::min(255u, da[i] + A));
    }
}

template <class Weight>
void ZoomSeparable(Layout l, Rows dst, const BlitClipRecord& c, const Image& src, PlaneView srcAlpha,
                   std::uint64_t xstep, std::uint64_t ystep, LONG x0, LONG y0, const CAlphaMap* dstAlpha, Weight weight)
{
    // The other layouts still gain from weighing each source row once; they just use the other
    // loops.
    const bool simd = l == Layout::k8888;
    ZoomPlan p = Plan(l, c.outWidth, static_cast<std::uint64_t>(x0) * xstep, xstep,
                      static_cast<std::uint64_t>(src.width - 1), simd);
    const std::uint64_t lastRow = static_cast<std::uint64_t>(src.height - 1);
    const int bpp = BytesPer(l);
    std::uint64_t ay = static_cast<std::uint64_t>(y0) * ystep;
    for (LONG j = 0; j < c.outHeight; ++j, ay += ystep) {
        // Held on the last row as in Zoom, so the lower row may be the one just after the source's
        // last.
        const LONG row = static_cast<LONG>(std::min(ay >> 16, lastRow));
        // A row lives in the buffer of its parity. Moving from source row 4 to 5, row 5 is already
        // in buffer 1 as the old lower row, so only row 6 is weighed, over row 4 in buffer 0.
        const int top = row & 1, bottom = (row + 1) & 1;
        for (int k : {top, bottom}) {
            const LONG r = k == top ? row : row + 1;
            // When enlarging, several destination rows fall between the same two source rows and
            // nothing is weighed again.
            if (p.rowOf[k] != r) {
                WeighRow(l, p, k, src.px.Row(r), srcAlpha.Row(r), simd);
                p.rowOf[k] = r;
            }
        }
        BYTE* d = dst.Row(c.outDstY + j) + static_cast<std::ptrdiff_t>(c.outDstX) * bpp;
        BYTE* da = dstAlpha ? dstAlpha->GetRow(c.outDstY + j) + c.outDstX : nullptr;
        MixRow(l, p, top, bottom, static_cast<unsigned>(ay >> 8) & 255, d, da, weight, simd);
    }
}

// The blend weight of a sample alpha: the alpha itself, or through an opacity.
struct PlainWeight {
    unsigned operator()(unsigned A) const { return A; }
#if defined(__SSE2__)
    __m128i Vec(__m128i a) const { return a; }
#endif
};

struct OpacityWeight {
    unsigned factor;  // opacity + 1
    // Nonzero alphas are raised by one so that 255 acts as 256, while 0 stays 0. With opacity 127
    // the factor is 128 and alpha 255 gives 128; at opacity 255, alpha 255 would give 256, hence
    // the cap.
    unsigned operator()(unsigned A) const { return std::min(255u, ((A + (A ? 1u : 0u)) * factor) >> 8); }
#if defined(__SSE2__)
    __m128i Vec(__m128i a) const
    {
        // The compare yields -1 where the alpha is 0, which cancels the added 1.
        const __m128i wide = _mm_add_epi16(_mm_add_epi16(a, _mm_set1_epi16(1)), _mm_cmpeq_epi16(a, _mm_setzero_si128()));
        // The plain product can reach 256 x 256, too big for 16 bits. Shifting the operands by 7
        // and 1 and keeping the high word gives the same product >> 8, and 256 << 7 still fits an
        // unsigned word.
        const __m128i e = _mm_mulhi_epu16(_mm_slli_epi16(wide, 7), _mm_set1_epi16(static_cast<short>(factor << 1)));
        return _mm_min_epi16(e, _mm_set1_epi16(255));
    }
#endif
};

// The zoom by path: the literal per-pixel formulas on the plain path.
template <class Weight>
void ZoomBy(bool vector, Layout l, Rows dst, const BlitClipRecord& c, const Image& src, PlaneView srcAlpha,
            std::uint64_t xstep, std::uint64_t ystep, LONG x0, LONG y0, const CAlphaMap* dstAlpha, Weight weight)
{
    // Both branches must write the same bytes; a change to rounding, clamping or the skip rule in
    // one has to be made in the other.
    if (vector) ZoomSeparable(l, dst, c, src, srcAlpha, xstep, ystep, x0, y0, dstAlpha, weight);
    else Zoom(l, dst, c, src, srcAlpha, xstep, ystep, x0, y0, dstAlpha, weight);
}

inline BYTE MaskAt(const CAlphaMap& m, LONG x, LONG y)
{
    // Outside the mask, or without a plane, the answer is 0, so those pixels are drawn. Negative
    // coordinates aren't tested, so callers must pass clipped ones.
    return (m.GetPlane() && x < m.GetWidth() && y < m.GetHeight()) ? m.GetRow(y)[x] : 0;
}

// The zoomed size of a source side: trunc(side x zoom / 1024).
inline LONG Zoomed(LONG side, LONG zoom)
{
    // Multiplied in 64 bits before dividing: side 100 at zoom 512 gives 50, and side 1 at zoom
    // 1023 gives 0, which callers report as an empty picture.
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
    // Clamped before the cast, because converting a double outside the range of LONG is undefined.
    const auto T = [](double v) { return static_cast<LONG>(std::clamp(std::trunc(v), -2147483647.0, 2147483647.0)); };
    BlitClipRecord c{};
    c.dstX = c.dstRectX = dx;
    c.dstY = c.dstRectY = dy;
    c.dstRectWidth = dw;
    c.dstRectHeight = dh;
    c.dstImageWidth = GetWidth();
    c.dstImageHeight = GetHeight();
    // The source rectangle and image are given to Clip in destination pixels, so one cut applies
    // to both sides. At xs = 2 an sx of 10 becomes 20.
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
    // Back to source pixels after clipping: at a scale of 2, an offset of 20 is source row 10.
    from.top = T(c.outSrcY * (1 / ys));
    // What the clip took off the destination width comes off the source too. With dw = 100, 80
    // pixels left and xs = 2, (100 - 20) / 2 = 40 source columns remain.
    from.right = from.left + T((c.srcRectWidth - (dw - c.outWidth)) * (1 / xs));
    from.bottom = from.top + T((c.srcRectHeight - (dh - c.outHeight)) * (1 / ys));
    // Passes on DirectDraw's own result, so a caller can see an HRESULT here besides the small
    // codes above. DDBLT_WAIT keeps trying while the blitter is busy.
    return static_cast<DWORD>(m_surface->Blt(&to, source.m_surface, &from, DDBLT_WAIT, nullptr));
}

DWORD CDirectDrawSurface::StretchAddBlt(LONG dx, LONG dy, LONG dw, LONG dh, CDirectDrawSurface& source)
{
    // Relies on MaskAt answering 0 for a map without a plane, so that no pixel is held back.
    // Static, so it is built only once.
    static const CAlphaMap noMask;
    return StretchAddBltMasked(dx, dy, dw, dh, source, noMask);
}

DWORD CDirectDrawSurface::StretchAddBltMasked(LONG dx, LONG dy, LONG dw, LONG dh, CDirectDrawSurface& source,
                                              const CAlphaMap& mask)
{
    if (m_format == kPixelFormatDib) return CDIB::StretchAddBlt(dx, dy, dw, dh, source);
    // The source rectangle is given as dw x dh from 0, so its clipped offset counts destination
    // pixels, the unit StretchAdd scales by its steps.
    BlitClipRecord c = MakeBlitClip(dx, dy, dw, dh, GetWidth(), GetHeight(), 0, 0, dw, dh);
    if (!Clip(c) || source.GetWidth() <= 0 || source.GetHeight() <= 0) return 3;
    // The guards are locals, so they are destroyed at each return below, the failing ones
    // included.
    CLockGuard dstLock(*this);
    CLockGuard srcLock(source);
    if (!dstLock.Bits()) return 1;
    if (!srcLock.Bits() || source.m_format != m_format) return 2;
    Layout l;
    // A format without a layout draws nothing but still returns 0.
    if (!LayoutOf(m_format, &l)) return 0;
    // Only a mask value of exactly 255 holds a pixel back; 254 and below let it be added in full.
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
    // The zoom reads both surfaces through one layout, so the formats must match, and it can't run
    // without a source alpha plane covering the whole picture.
    if (!srcLock.Bits() || source.m_format != m_format ||
        !PlaneCovers(source.GetAlphaMap(), source.GetWidth(), source.GetHeight()))
        return 2;
    Layout l;
    if (!LayoutOf(m_format, &l)) return 0;
    // The destination's plane is optional: when it doesn't cover the surface, only the colours are
    // drawn.
    const CAlphaMap* dstAlpha = PlaneCovers(m_alpha, GetWidth(), GetHeight()) ? &m_alpha : nullptr;
    ZoomBy(VectorPath(), l, SurfaceRows(dstLock.Bits(), *this, 0, 0), c,
           Image{SurfaceRows(srcLock.Bits(), source, 0, 0), source.GetWidth(), source.GetHeight()},
           PlaneView{&source.GetAlphaMap()}, Step(source.GetWidth(), dw), Step(source.GetHeight(), dh), c.outSrcX,
           c.outSrcY, dstAlpha, PlainWeight{});
    return 0;
}

DWORD CDirectDrawSurface::ZoomAlphaBltOpacity(LONG dx, LONG dy, CDirectDrawSurface& source, LONG sx, LONG sy, LONG sw,
                                              LONG sh, LONG zoom, LONG opacity)
{
    // An opacity outside 1..255 draws nothing and counts as success; the range also keeps the
    // weight factor within 2..256.
    if (opacity < 1 || opacity > 255 || m_format == kPixelFormatDib) return 0;
    const LONG srcW = source.GetWidth(), srcH = source.GetHeight();
    // Summed in 64 bits so a huge sw can't overflow. A source 64 wide with sx = 50 and sw = 30
    // leaves 14; sx = 70 leaves -6, which the size test below turns into a return of 1.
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
    // All source measures are scaled to zoomed pixels before clipping. At zoom 2048 an sx of 10
    // becomes 20, and with a step of 32768 the walk starts at (20 x 32768) >> 16, column 10 again.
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
    // The null plane means this zoom leaves the destination's alpha plane as it is. The steps use
    // the trimmed rectangle, while Image carries the full source size for holding the last row and
    // column.
    ZoomBy(VectorPath(), l, SurfaceRows(dstLock.Bits(), *this, 0, 0), c,
           Image{SurfaceRows(srcLock.Bits(), source, 0, 0), srcW, srcH}, PlaneView{&source.GetAlphaMap()}, Step(sw, dw),
           Step(sh, dh), c.outSrcX, c.outSrcY, nullptr, OpacityWeight{static_cast<unsigned>(opacity) + 1});
    return 0;
}

// ---- DIB twins ---------------------------------------------------------

void CDIB::StretchBlt(LONG dx, LONG dy, LONG dw, LONG dh, CDIB& source, LONG sx, LONG sy, LONG sw, LONG sh)
{
    // GDI mirrors a picture for sizes of opposite sign; here a size of zero or less draws nothing
    // instead.
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0 || !m_dc || !source.m_dc) return;
    ::StretchBlt(m_dc, dx, dy, dw, dh, source.m_dc, sx, sy, sw, sh, SRCCOPY);
}

DWORD CDIB::StretchAddBlt(LONG dx, LONG dy, LONG dw, LONG dh, CDIB& source)
{
    // As in the surface version, the source offset is counted in destination pixels. The DIB's
    // bits are used directly, with no lock to take.
    BlitClipRecord c = MakeBlitClip(dx, dy, dw, dh, m_width, m_height, 0, 0, dw, dh);
    if (!ClipBlitRect(c)) return 3;
    if (!m_bits) return 1;
    if (!source.m_bits) return 2;
    // No pixel is held back, so the whole clipped rectangle is added.
    StretchAdd(Layout::kDib, DibRows(*this, 0, 0), c, Image{DibRows(source, 0, 0), source.m_width, source.m_height}, dw,
               dh, [](LONG, LONG) { return false; });
    return 0;
}

DWORD CDIB::ZoomAlphaBlt(LONG x, LONG y, CDIB& source, LONG zoom)
{
    const LONG dw = Zoomed(source.m_width, zoom), dh = Zoomed(source.m_height, zoom);
    // Tested before the division in Step, which a zero size would break.
    if (dw == 0) return 1;
    if (dh == 0) return 2;
    BlitClipRecord c = MakeBlitClip(x, y, dw, dh, m_width, m_height, 0, 0, dw, dh);
    if (!ClipBlitRect(c)) return 3;
    if (!m_bits) return 1;
    if (!source.m_bits || !PlaneCovers(source.m_alpha, source.m_width, source.m_height)) return 2;
    // As for surfaces, a plane that doesn't cover the picture is ignored, and the colours are
    // still drawn.
    const CAlphaMap* dstAlpha = PlaneCovers(m_alpha, m_width, m_height) ? &m_alpha : nullptr;
    // On the vector path this layout runs the two-pass zoom through its scalar loops, since the
    // SSE2 passes there take 8888 only.
    ZoomBy(VectorPath(), Layout::kDib, DibRows(*this, 0, 0), c,
           Image{DibRows(source, 0, 0), source.m_width, source.m_height}, PlaneView{&source.m_alpha},
           Step(source.m_width, dw), Step(source.m_height, dh), c.outSrcX, c.outSrcY, dstAlpha, PlainWeight{});
    return 0;
}
