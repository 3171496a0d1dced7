// The mixing loops of the alpha blits and the blends. The vector paths keep
// the grouping of the original eight-byte registers: a group is eight bytes
// (or four 16-bit pixels) counted from the first byte of the rectangle's
// row, and the bytes after the last whole group take the plain formula.
// SSE2 does two groups at once; the scalar group code below serves the row
// ends and hosts without SSE2.
#include "engine/BlitKernels.h"

#include <cstring>
#include <vector>

#include "engine/DIB.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define VKT_BLIT_SSE2 1
#endif

namespace blit {

BYTE* Scratch(int slot, std::size_t bytes)
{
    static std::vector<BYTE> buffers[2];
    std::vector<BYTE>& b = buffers[slot & 1];
    // Room for a 16-byte read past the end keeps the vector loops simple.
    if (b.size() < bytes + 16) b.resize(bytes + 16);
    return b.data();
}

namespace {

inline BYTE Mul(unsigned v, unsigned a) { return BlendMulTable[v * 256 + a]; }
inline BYTE Inv(unsigned v, unsigned a) { return BlendInvMulTable[v * 256 + a]; }
// The plain 8-bit mix of every alpha blit and blend: I(d, a) + M(s, a).
inline BYTE PlainMix(unsigned d, unsigned s, unsigned a) { return static_cast<BYTE>(Inv(d, a) + Mul(s, a)); }
// The vector 8-bit mix: floor((s x a + d x (255 - a)) / 256).
inline BYTE VectorMix(unsigned d, unsigned s, unsigned a) { return static_cast<BYTE>((s * a + d * (255 - a)) >> 8); }
// The DIB alpha mix, exact at both ends.
inline BYTE DibMix(unsigned d, unsigned s, unsigned a) { return static_cast<BYTE>((s * a + d * (255 - a) + 255) >> 8); }

// Effective alphas of an alpha blit: the 8-bit weight and the 16-bit one
// (0 to 256). Without an opacity they are a and a + 1 (0 for 0).
struct Alphas {
    BYTE a8[256];
    WORD a16[256];
    int factor;  // opacity + 1, 0 for opacity 0; -1 without opacity
};

const Alphas& AlphasFor(int opacity)
{
    static Alphas cache;
    static int cachedFor = -2;
    if (cachedFor != opacity) {
        cache.factor = opacity < 0 ? -1 : (opacity > 0 ? opacity + 1 : 0);
        for (unsigned a = 0; a < 256; ++a) {
            const unsigned wide = a ? a + 1 : 0;
            const unsigned e = opacity < 0 ? wide : (wide * static_cast<unsigned>(cache.factor)) >> 8;
            cache.a16[a] = static_cast<WORD>(e);
            cache.a8[a] = static_cast<BYTE>(opacity < 0 ? a : (e > 255 ? 255 : e));
        }
        cachedFor = opacity;
    }
    return cache;
}

// One eight-byte group of the vector alpha mix: all alphas 0 leaves it, all
// 255 copies it, anything else mixes every byte.
inline void AlphaGroupScalar(BYTE* d, const BYTE* s, const BYTE* a)
{
    bool zero = true, full = true;
    for (int k = 0; k < 8; ++k) {
        zero = zero && a[k] == 0;
        full = full && a[k] == 255;
    }
    if (zero) return;
    if (full) {
        std::memcpy(d, s, 8);
        return;
    }
    for (int k = 0; k < 8; ++k) d[k] = VectorMix(d[k], s[k], a[k]);
}

// Fields of a 16-bit pixel moved toward another by a weight of 0 to 256:
// floor((t x w + f x (256 - w)) / 256) for each field f of from, t of to.
inline unsigned MixWord(const Fields16& F, unsigned from, unsigned to, unsigned w)
{
    unsigned out = 0;
    for (unsigned m : {F.rMask, F.gMask, F.bMask}) {
        const int f = static_cast<int>(from & m), t = static_cast<int>(to & m);
        // Fields stay in place; the shifted product of the red field can
        // reach 2^24, well inside an int.
        out |= static_cast<unsigned>(f + (((t - f) * static_cast<int>(w)) >> 8)) & m;
    }
    return out;
}

#if VKT_BLIT_SSE2

inline __m128i Load(const BYTE* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void Store(BYTE* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i Load8(const BYTE* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }
inline __m128i Load4(const BYTE* p)
{
    int v;
    std::memcpy(&v, p, 4);
    return _mm_cvtsi32_si128(v);
}
inline __m128i Select(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

// floor((s x a + d x (255 - a)) / 256) in every byte; with bias 255 the DIB form.
template <int Bias>
inline __m128i Mix8(__m128i d, __m128i s, __m128i a)
{
    const __m128i z = _mm_setzero_si128(), k255 = _mm_set1_epi16(255), bias = _mm_set1_epi16(Bias);
    const __m128i al = _mm_unpacklo_epi8(a, z), ah = _mm_unpackhi_epi8(a, z);
    __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, z), al),
                               _mm_mullo_epi16(_mm_unpacklo_epi8(d, z), _mm_sub_epi16(k255, al)));
    __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, z), ah),
                               _mm_mullo_epi16(_mm_unpackhi_epi8(d, z), _mm_sub_epi16(k255, ah)));
    if (Bias) {
        lo = _mm_add_epi16(lo, bias);
        hi = _mm_add_epi16(hi, bias);
    }
    return _mm_packus_epi16(_mm_srli_epi16(lo, 8), _mm_srli_epi16(hi, 8));
}

// All-ones in each 64-bit half whose eight bytes all have the mask set.
inline __m128i WholeGroups(__m128i byteMask)
{
    const __m128i all = _mm_cmpeq_epi32(byteMask, _mm_set1_epi32(-1));
    return _mm_and_si128(all, _mm_shuffle_epi32(all, _MM_SHUFFLE(2, 3, 0, 1)));
}

// Two groups of the vector alpha mix, a holding one alpha per byte.
inline __m128i AlphaGroups(__m128i d, __m128i s, __m128i a)
{
    const __m128i m = Mix8<0>(d, s, a);
    const __m128i zero = WholeGroups(_mm_cmpeq_epi8(a, _mm_setzero_si128()));
    const __m128i full = WholeGroups(_mm_cmpeq_epi8(a, _mm_set1_epi8(-1)));
    return Select(zero, d, Select(full, s, m));
}

// Each of the low four bytes repeated four times.
inline __m128i Spread4(__m128i a)
{
    a = _mm_unpacklo_epi8(a, a);
    return _mm_unpacklo_epi16(a, a);
}

// 16 effective alpha bytes of an alpha blit with an opacity factor.
inline __m128i Effective8(__m128i a, int factor)
{
    if (factor < 0) return a;
    const __m128i z = _mm_setzero_si128(), one = _mm_set1_epi16(1), f = _mm_set1_epi16(static_cast<short>(factor << 1));
    __m128i lo = _mm_unpacklo_epi8(a, z), hi = _mm_unpackhi_epi8(a, z);
    lo = _mm_add_epi16(_mm_add_epi16(lo, one), _mm_cmpeq_epi16(lo, z));
    hi = _mm_add_epi16(_mm_add_epi16(hi, one), _mm_cmpeq_epi16(hi, z));
    lo = _mm_mulhi_epu16(_mm_slli_epi16(lo, 7), f);
    hi = _mm_mulhi_epu16(_mm_slli_epi16(hi, 7), f);
    return _mm_packus_epi16(lo, hi);
}

// Eight 16-bit weights (0 to 256) from eight alpha bytes in 16-bit lanes.
inline __m128i Effective16(__m128i a16, int factor)
{
    const __m128i z = _mm_setzero_si128();
    const __m128i wide = _mm_add_epi16(_mm_add_epi16(a16, _mm_set1_epi16(1)), _mm_cmpeq_epi16(a16, z));
    if (factor < 0) return wide;
    return _mm_mulhi_epu16(_mm_slli_epi16(wide, 7), _mm_set1_epi16(static_cast<short>(factor << 1)));
}

// Fields of eight pixels moved from toward to by signed weights w (0-256):
// f + ((t - f) x w >> 8), arithmetic shift.
template <bool Is565>
inline __m128i MixWords(__m128i from, __m128i to, __m128i w)
{
    const __m128i m5 = _mm_set1_epi16(31), mg = _mm_set1_epi16(Is565 ? 63 : 31);
    const int rs = Is565 ? 11 : 10;
    const __m128i fr = _mm_and_si128(_mm_srli_epi16(from, rs), m5), tr = _mm_and_si128(_mm_srli_epi16(to, rs), m5);
    const __m128i fg = _mm_and_si128(_mm_srli_epi16(from, 5), mg), tg = _mm_and_si128(_mm_srli_epi16(to, 5), mg);
    const __m128i fb = _mm_and_si128(from, m5), tb = _mm_and_si128(to, m5);
    const __m128i r = _mm_add_epi16(fr, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(tr, fr), w), 8));
    const __m128i g = _mm_add_epi16(fg, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(tg, fg), w), 8));
    const __m128i b = _mm_add_epi16(fb, _mm_srai_epi16(_mm_mullo_epi16(_mm_sub_epi16(tb, fb), w), 8));
    return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(r, rs), _mm_slli_epi16(g, 5)), b);
}

#endif  // VKT_BLIT_SSE2

// ---- alpha blits -------------------------------------------------------

// 8888 vector row: the alphas of a pixel pair form one group.
void AlphaRow8888Vector(BYTE* d, const BYTE* s, const BYTE* a, LONG w, const Alphas& e)
{
    LONG i = 0;
#if VKT_BLIT_SSE2
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(-1);
    for (; i + 16 <= w; i += 16) {
        const __m128i av = Effective8(Load(a + i), e.factor);
        const int z = _mm_movemask_epi8(_mm_cmpeq_epi8(av, zero));
        if (z == 0xFFFF) continue;
        BYTE* dp = d + 4 * i;
        const BYTE* sp = s + 4 * i;
        const int f = _mm_movemask_epi8(_mm_cmpeq_epi8(av, ones));
        if (f == 0xFFFF) {
            for (int k = 0; k < 4; ++k) Store(dp + 16 * k, Load(sp + 16 * k));
            continue;
        }
        // Each alpha over its pixel's four bytes, four pixels to a register.
        const __m128i lo = _mm_unpacklo_epi8(av, av), hi = _mm_unpackhi_epi8(av, av);
        const __m128i spread[4] = {_mm_unpacklo_epi16(lo, lo), _mm_unpackhi_epi16(lo, lo), _mm_unpacklo_epi16(hi, hi),
                                   _mm_unpackhi_epi16(hi, hi)};
        // Pairs whose two alphas are both 0 (or both 255), each over its group.
        const __m128i zp = _mm_cmpeq_epi16(av, zero), fp = _mm_cmpeq_epi16(av, ones);
        const bool fixes = _mm_movemask_epi8(_mm_or_si128(zp, fp)) != 0;
        __m128i zg[4], fg[4];
        if (fixes) {
            const __m128i zl = _mm_unpacklo_epi16(zp, zp), zh = _mm_unpackhi_epi16(zp, zp);
            const __m128i fl = _mm_unpacklo_epi16(fp, fp), fh = _mm_unpackhi_epi16(fp, fp);
            zg[0] = _mm_unpacklo_epi32(zl, zl), zg[1] = _mm_unpackhi_epi32(zl, zl);
            zg[2] = _mm_unpacklo_epi32(zh, zh), zg[3] = _mm_unpackhi_epi32(zh, zh);
            fg[0] = _mm_unpacklo_epi32(fl, fl), fg[1] = _mm_unpackhi_epi32(fl, fl);
            fg[2] = _mm_unpacklo_epi32(fh, fh), fg[3] = _mm_unpackhi_epi32(fh, fh);
        }
        for (int k = 0; k < 4; ++k) {
            const int zk = (z >> (4 * k)) & 15, fk = (f >> (4 * k)) & 15;
            if (zk == 15) continue;
            if (fk == 15) {
                Store(dp + 16 * k, Load(sp + 16 * k));
                continue;
            }
            const __m128i dv = Load(dp + 16 * k), sv = Load(sp + 16 * k);
            __m128i m = Mix8<0>(dv, sv, spread[k]);
            if (fixes) m = Select(zg[k], dv, Select(fg[k], sv, m));
            Store(dp + 16 * k, m);
        }
    }
    for (; i + 4 <= w; i += 4) {
        BYTE al[4];
        for (int k = 0; k < 4; ++k) al[k] = e.a8[a[i + k]];
        BYTE* dp = d + 4 * i;
        Store(dp, AlphaGroups(Load(dp), Load(s + 4 * i), Spread4(Load4(al))));
    }
#endif
    for (; i + 2 <= w; i += 2) {
        BYTE al[8];
        for (int k = 0; k < 8; ++k) al[k] = e.a8[a[i + k / 4]];
        AlphaGroupScalar(d + 4 * i, s + 4 * i, al);
    }
    if (i < w) {
        const unsigned ai = e.a8[a[i]];
        for (int k = 0; k < 4; ++k) d[4 * i + k] = PlainMix(d[4 * i + k], s[4 * i + k], ai);
    }
}

// Eight-byte groups over n bytes with one alpha per byte; Dib mixes with
// its own exact formula (the shortcuts give the same bytes there).
template <bool Dib>
void AlphaBytesVector(BYTE* d, const BYTE* s, const BYTE* a, LONG n)
{
    LONG i = 0;
#if VKT_BLIT_SSE2
    const __m128i zero = _mm_setzero_si128(), ones = _mm_set1_epi8(-1);
    for (; i + 16 <= n; i += 16) {
        const __m128i av = Load(a + i);
        const int z = _mm_movemask_epi8(_mm_cmpeq_epi8(av, zero));
        if (z == 0xFFFF) continue;
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(av, ones)) == 0xFFFF) {
            Store(d + i, Load(s + i));
            continue;
        }
        Store(d + i, Dib ? Mix8<255>(Load(d + i), Load(s + i), av) : AlphaGroups(Load(d + i), Load(s + i), av));
    }
#endif
    for (; i + 8 <= n; i += 8) {
        if (Dib) {
            for (int k = 0; k < 8; ++k) d[i + k] = DibMix(d[i + k], s[i + k], a[i + k]);
        } else {
            AlphaGroupScalar(d + i, s + i, a + i);
        }
    }
    for (; i < n; ++i) d[i] = Dib ? DibMix(d[i], s[i], a[i]) : PlainMix(d[i], s[i], a[i]);
}

template <int Bpp, bool Dib>
void AlphaRowPlain(BYTE* d, const BYTE* s, const BYTE* a, LONG w, const Alphas& e)
{
    for (LONG i = 0; i < w; ++i, d += Bpp, s += Bpp) {
        const unsigned ai = e.a8[a[i]];
        if (ai == 0) continue;
        if (ai == 255) {
            std::memcpy(d, s, Bpp);
            continue;
        }
        for (int k = 0; k < Bpp; ++k) d[k] = Dib ? DibMix(d[k], s[k], ai) : PlainMix(d[k], s[k], ai);
    }
}

// 565 and 555: floor((s x a' + d x (256 - a')) / 256) per field on both
// paths; a' = 0 leaves the pixel as it is.
template <bool Is565>
void AlphaRow16(bool vector, BYTE* d, const BYTE* s, const BYTE* a, LONG w, const Alphas& e)
{
    const Fields16& F = Is565 ? k565Fields : k555Fields;
    LONG i = 0;
#if VKT_BLIT_SSE2
    if (vector) {
        const __m128i z = _mm_setzero_si128(), full = _mm_set1_epi16(256);
        const __m128i keep = _mm_set1_epi16(static_cast<short>(Is565 ? 0xFFFF : 0x7FFF));
        for (; i + 8 <= w; i += 8) {
            const __m128i a8 = Load8(a + i);
            if (_mm_movemask_epi8(_mm_cmpeq_epi8(a8, z)) == 0xFFFF) continue;
            const __m128i wt = Effective16(_mm_unpacklo_epi8(a8, z), e.factor);
            const __m128i sv = Load(s + 2 * i);
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(wt, full)) == 0xFFFF) {
                Store(d + 2 * i, _mm_and_si128(sv, keep));
                continue;
            }
            const __m128i dv = Load(d + 2 * i);
            Store(d + 2 * i, Select(_mm_cmpeq_epi16(wt, z), dv, MixWords<Is565>(dv, sv, wt)));
        }
    }
#else
    (void)vector;
#endif
    for (; i < w; ++i) {
        const unsigned wt = e.a16[a[i]];
        if (wt == 0) continue;
        PutWord(d + 2 * i, MixWord(F, Word(d + 2 * i), Word(s + 2 * i), wt));
    }
}

// The alpha of every pixel repeated once per byte, for the byte-group loops.
const BYTE* SpreadAlphas(const BYTE* a, LONG w, int bpp, const Alphas& e)
{
    BYTE* out = Scratch(0, static_cast<std::size_t>(w) * bpp);
    for (LONG i = 0; i < w; ++i)
        for (int k = 0; k < bpp; ++k) out[i * bpp + k] = e.a8[a[i]];
    return out;
}

// ---- level blends ------------------------------------------------------

// 8-bit bytes: n8 bytes by the vector formula (the whole groups), the rest
// by the plain one.
void LevelBytes(BYTE* out, const BYTE* a, const BYTE* b, LONG n, LONG n8, unsigned level)
{
    LONG i = 0;
#if VKT_BLIT_SSE2
    const __m128i lv = _mm_set1_epi8(static_cast<char>(level));
    for (; i + 16 <= n8; i += 16) Store(out + i, Mix8<0>(Load(a + i), Load(b + i), lv));
#endif
    for (; i < n8; ++i) out[i] = VectorMix(a[i], b[i], level);
    for (; i < n; ++i) out[i] = PlainMix(a[i], b[i], level);
}

// 16-bit pixels: the first n4 with weight w4, the rest with wRest.
template <bool Is565>
void LevelWords(BYTE* out, const BYTE* a, const BYTE* b, LONG w, LONG n4, unsigned w4, unsigned wRest)
{
    const Fields16& F = Is565 ? k565Fields : k555Fields;
    LONG i = 0;
#if VKT_BLIT_SSE2
    const __m128i wv = _mm_set1_epi16(static_cast<short>(w4));
    for (; i + 8 <= n4; i += 8) Store(out + 2 * i, MixWords<Is565>(Load(a + 2 * i), Load(b + 2 * i), wv));
#endif
    for (; i < n4; ++i) PutWord(out + 2 * i, MixWord(F, Word(a + 2 * i), Word(b + 2 * i), w4));
    for (; i < w; ++i) PutWord(out + 2 * i, MixWord(F, Word(a + 2 * i), Word(b + 2 * i), wRest));
}

// ---- plane blends ------------------------------------------------------

// 8-bit bytes with one weight per byte: n8 bytes vector, the rest plain.
void PlaneBytes(BYTE* out, const BYTE* a, const BYTE* b, const BYTE* p, LONG n, LONG n8)
{
    LONG i = 0;
#if VKT_BLIT_SSE2
    for (; i + 16 <= n8; i += 16) Store(out + i, Mix8<0>(Load(a + i), Load(b + i), Load(p + i)));
#endif
    for (; i < n8; ++i) out[i] = VectorMix(a[i], b[i], p[i]);
    for (; i < n; ++i) out[i] = PlainMix(a[i], b[i], p[i]);
}

// 8888 vector row: the plane bytes spread over the pixels' four bytes.
void PlaneRow8888Vector(BYTE* out, const BYTE* a, const BYTE* b, const BYTE* p, LONG w)
{
    LONG i = 0;
#if VKT_BLIT_SSE2
    for (; i + 4 <= w; i += 4)
        Store(out + 4 * i, Mix8<0>(Load(a + 4 * i), Load(b + 4 * i), Spread4(Load4(p + i))));
#endif
    for (; i + 2 <= w; i += 2)
        for (int k = 0; k < 8; ++k) out[4 * i + k] = VectorMix(a[4 * i + k], b[4 * i + k], p[i + k / 4]);
    if (i < w)
        for (int k = 0; k < 4; ++k) out[4 * i + k] = PlainMix(a[4 * i + k], b[4 * i + k], p[i]);
}

template <bool Is565>
void PlaneRow16(bool vector, BYTE* out, const BYTE* a, const BYTE* b, const BYTE* p, LONG w)
{
    const Fields16& F = Is565 ? k565Fields : k555Fields;
    LONG i = 0;
#if VKT_BLIT_SSE2
    if (vector) {
        const __m128i z = _mm_setzero_si128();
        for (; i + 8 <= w; i += 8) {
            const __m128i wt = Effective16(_mm_unpacklo_epi8(Load8(p + i), z), -1);
            Store(out + 2 * i, MixWords<Is565>(Load(a + 2 * i), Load(b + 2 * i), wt));
        }
    }
#else
    (void)vector;
#endif
    for (; i < w; ++i) {
        const unsigned wt = p[i] ? p[i] + 1u : 0u;
        PutWord(out + 2 * i, MixWord(F, Word(a + 2 * i), Word(b + 2 * i), wt));
    }
}

}  // namespace

void AlphaRect(Layout l, bool vector, Rows d, Rows s, Rows a, LONG w, LONG h, int opacity)
{
    if (w <= 0 || h <= 0) return;
    const Alphas& e = AlphasFor(opacity);
    for (LONG j = 0; j < h; ++j) {
        BYTE* dr = d.Row(j);
        const BYTE* sr = s.Row(j);
        const BYTE* ar = a.Row(j);
        switch (l) {
        case Layout::k8888:
            if (vector) AlphaRow8888Vector(dr, sr, ar, w, e);
            else AlphaRowPlain<4, false>(dr, sr, ar, w, e);
            break;
        case Layout::k888:
            if (vector) AlphaBytesVector<false>(dr, sr, SpreadAlphas(ar, w, 3, e), 3 * w);
            else AlphaRowPlain<3, false>(dr, sr, ar, w, e);
            break;
        case Layout::kDib:
            if (vector) AlphaBytesVector<true>(dr, sr, SpreadAlphas(ar, w, 3, e), 3 * w);
            else AlphaRowPlain<3, true>(dr, sr, ar, w, e);
            break;
        case Layout::k565: AlphaRow16<true>(vector, dr, sr, ar, w, e); break;
        case Layout::k555: AlphaRow16<false>(vector, dr, sr, ar, w, e); break;
        }
    }
}

void BlendRect(Layout l, bool vector, Rows out, Rows a, Rows b, LONG w, LONG h, int level)
{
    if (w <= 0 || h <= 0) return;
    const unsigned L = static_cast<unsigned>(level) & 255;
    const int bpp = BytesPer(l);
    const LONG n = w * bpp;
    for (LONG j = 0; j < h; ++j) {
        BYTE* o = out.Row(j);
        const BYTE* ar = a.Row(j);
        const BYTE* br = b.Row(j);
        switch (l) {
        case Layout::k8888:
        case Layout::k888: LevelBytes(o, ar, br, n, vector ? n / 8 * 8 : 0, L); break;
        case Layout::kDib:
            if (!vector) {
                LevelBytes(o, ar, br, n, 0, L);
            } else if (L == 0) {
                // Whole groups keep what the destination holds.
                for (LONG i = n / 8 * 8; i < n; ++i) o[i] = ar[i];
            } else if (L == 255) {
                std::memmove(o, br, static_cast<std::size_t>(n));
            } else {
                LevelBytes(o, ar, br, n, n / 8 * 8, L);
            }
            break;
        case Layout::k565: LevelWords<true>(o, ar, br, w, vector ? w / 4 * 4 : 0, L, L + 1); break;
        case Layout::k555: LevelWords<false>(o, ar, br, w, vector ? w / 4 * 4 : 0, L, L + 1); break;
        }
    }
}

void PlaneBlendRect(Layout l, bool vector, Rows out, Rows a, Rows b, Rows plane, LONG w, LONG h)
{
    if (w <= 0 || h <= 0) return;
    for (LONG j = 0; j < h; ++j) {
        BYTE* o = out.Row(j);
        const BYTE* ar = a.Row(j);
        const BYTE* br = b.Row(j);
        const BYTE* p = plane.Row(j);
        switch (l) {
        case Layout::k8888:
            if (vector) {
                PlaneRow8888Vector(o, ar, br, p, w);
                break;
            }
            [[fallthrough]];
        case Layout::k888:
        case Layout::kDib: {
            const int bpp = BytesPer(l);
            const LONG n = w * bpp;
            const LONG unit = l == Layout::kDib ? 24 : 8;
            BYTE* spread = Scratch(0, static_cast<std::size_t>(n));
            for (LONG i = 0; i < w; ++i)
                for (int k = 0; k < bpp; ++k) spread[i * bpp + k] = p[i];
            PlaneBytes(o, ar, br, spread, n, vector ? n / unit * unit : 0);
            break;
        }
        case Layout::k565: PlaneRow16<true>(vector, o, ar, br, p, w); break;
        case Layout::k555: PlaneRow16<false>(vector, o, ar, br, p, w); break;
        }
    }
}

}  // namespace blit
