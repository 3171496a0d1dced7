// Operations that change pixels in place or write a plain colour: lightening
// lines, fades, the screen blend, inversion, noise, the colour-replacing
// copy and the plane drawn as grey, for surfaces and their DIB twins.
#include <algorithm>
#include <cstring>

#include "engine/BlitSurface.h"
#include "engine/LogFile.h"

// Changes pixels in place or writes colours computed from a level, a key or a plane. The public
// methods check the format, lock or test the bits, clip, and then hand row pointers to shared
// loops that switch on the layout and do no bounds checks of their own. Most surface methods
// forward to the CDIB twin when the format is kPixelFormatDib, while Noise and DrawAlphaMap just
// return 0 there. NoiseSeed is global state that carries on from one Noise call to the next, so
// the pattern depends on all earlier calls.
DWORD NoiseSeed = 1;

using namespace blit;

namespace {

// v selects a row of 256 table entries and a the column, so both must stay within 0 to 255.
inline BYTE Mul(unsigned v, unsigned a) { return BlendMulTable[v * 256 + a]; }
inline BYTE Inv(unsigned v, unsigned a) { return BlendInvMulTable[v * 256 + a]; }

// Green marks pixels to skip, magenta pixels to recolour. Both values read the same with red and
// blue swapped, so byte order does not matter for the comparison.
constexpr std::uint32_t kKey8 = 0x00FF00, kMagenta8 = 0xFF00FF;

// The colour (r, g, b) as a 16-bit word of the layout.
inline unsigned Word16(Layout l, unsigned r, unsigned g, unsigned b)
{
    // Low bits of each channel are cut, not rounded: (255, 128, 64) becomes 0xFC08 in 565 and
    // 0x7E08 in 555.
    return l == Layout::k565 ? (r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3 : (r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3;
}

// The 16-bit forms of the two keys: green field full, or red and blue full. They are compared with
// the whole word, so a 555 pixel with its top bit set matches neither.
inline unsigned Key16(Layout l) { return l == Layout::k565 ? 0x07E0u : 0x03E0u; }
inline unsigned Magenta16(Layout l) { return l == Layout::k565 ? 0xF81Fu : 0x7C1Fu; }

// Built byte by byte, so p needs no alignment and the fourth byte of an 8888 pixel is ignored.
inline std::uint32_t Low24(const BYTE* p) { return p[0] | p[1] << 8 | static_cast<std::uint32_t>(p[2]) << 16; }

// One pixel of a line lightened by level L.
void Lighten(Layout l, BYTE* p, unsigned L)
{
    switch (l) {
    case Layout::k8888:
    case Layout::k888:
    case Layout::kDib:
        // A mix toward white in which L itself is white's share. The loop covers every byte of the
        // pixel, including the fourth one in 8888.
        for (int k = 0; k < BytesPer(l); ++k) p[k] = static_cast<BYTE>(Inv(p[k], L) + L);
        break;
    case Layout::k555: {
        const unsigned w = Word(p);
        unsigned out = 0;
        for (int shift : {10, 5, 0}) {
            // Weighted mean of the field and full white (31). A field of 10 at level 128 gives (10
            // * 128 + 31 * 128) >> 8 = 20; a field already at 31 stays 31 at any level.
            const unsigned f = (w >> shift) & 31;
            out |= (((f * (256 - L) + 31 * L) >> 8) & 31) << shift;
        }
        PutWord(p, out);
        break;
    }
    case Layout::k565: {
        // Per-field saturating add of the grey (L >> 3, L >> 2, L >> 3).
        const unsigned w = Word(p);
        // The clamp keeps a carry from spilling into the neighbouring field: red 20 at level 128
        // would be 20 + 16 = 36 and is held at 31.
        const unsigned r = std::min(31u, (w >> 11) + (L >> 3));
        const unsigned g = std::min(63u, ((w >> 5) & 63) + (L >> 2));
        const unsigned b = std::min(31u, (w & 31) + (L >> 3));
        PutWord(p, r << 11 | g << 5 | b);
        break;
    }
    }
}

// The line's pixels after clipping, as the stepping rule visits them.
template <class Plot>
void StepLine(LONG x1, LONG y1, LONG x2, LONG y2, Plot plot)
{
    // Steps one pixel at a time along the longer axis, so the line has no gaps, and plots both end
    // points. e collects the shorter axis's share and triggers a side step once it reaches 0. From
    // (0,0) to (4,2) it visits (0,0), (1,1), (2,1), (3,2), (4,2). Equal end points plot one pixel.
    const LONG dx = x2 > x1 ? x2 - x1 : x1 - x2, dy = y2 > y1 ? y2 - y1 : y1 - y2;
    const LONG sx = x2 > x1 ? 1 : -1, sy = y2 > y1 ? 1 : -1;
    LONG x = x1, y = y1;
    if (dx < dy) {
        LONG e = -dy;
        for (LONG n = 0; n <= dy; ++n) {
            plot(x, y);
            y += sy;
            e += 2 * dx;
            // A tie steps sideways at once, so swapping the end points can give other pixels:
            // (4,2) to (0,0) passes (3,1) and (1,0) instead of (3,2) and (1,1).
            if (e >= 0) {
                x += sx;
                e -= 2 * dy;
            }
        }
    } else {
        LONG e = -dx;
        for (LONG n = 0; n <= dx; ++n) {
            plot(x, y);
            x += sx;
            e += 2 * dy;
            if (e >= 0) {
                y += sy;
                e -= 2 * dx;
            }
        }
    }
}

inline BYTE MaskAt(const CAlphaMap& m, LONG x, LONG y)
{
    // Pixels beyond the mask, or without any mask, count as 0 and are therefore drawn. Negative
    // coordinates are not tested, so the line must be clipped to start at 0 beforehand.
    return (m.GetPlane() && x < m.GetWidth() && y < m.GetHeight()) ? m.GetRow(y)[x] : 0;
}

// A line on locked pixels; skip(x, y) says which pixels stay.
template <class Skip>
void DrawLineOn(Layout l, Rows px, LONG x1, LONG y1, LONG x2, LONG y2, BYTE level, Skip skip)
{
    const int bpp = BytesPer(l);
    StepLine(x1, y1, x2, y2, [&](LONG x, LONG y) {
        if (!skip(x, y)) Lighten(l, px.Row(y) + static_cast<std::ptrdiff_t>(x) * bpp, level);
    });
}

// Each pixel moved toward (r, g, b) by L.
void FadeRows(Layout l, Rows px, LONG w, LONG h, unsigned L, unsigned r, unsigned g, unsigned b)
{
    const int bpp = BytesPer(l);
    if (bpp == 2) {
        // Fields are mixed in place, without shifting them down; the final mask drops fraction
        // bits that fall below the field.
        const Fields16& F = l == Layout::k565 ? k565Fields : k555Fields;
        const unsigned target = l == Layout::k565 ? (r >> 3) << 11 | (g >> 2) << 5 | b >> 3
                                                  : (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
        for (LONG j = 0; j < h; ++j) {
            BYTE* p = px.Row(j);
            for (LONG i = 0; i < w; ++i, p += 2) {
                const unsigned v = Word(p);
                unsigned out = 0;
                for (unsigned m : {F.rMask, F.gMask, F.bMask}) {
                    const int f = static_cast<int>(v & m), t = static_cast<int>(target & m);
                    // The shift rounds toward minus infinity, so the two directions differ at
                    // level 255: blue 31 fading to 0 arrives at 0, while blue 0 fading to 31 stops
                    // at 30.
                    out |= static_cast<unsigned>(f + (((t - f) * static_cast<int>(L)) >> 8)) & m;
                }
                PutWord(p, out);
            }
        }
        return;
    }
    // The target's share is the same for every pixel, so it is looked up once. Bytes lie in the
    // order blue, green, red; a fourth byte is left as it is.
    const BYTE mb = Mul(b, L), mg = Mul(g, L), mr = Mul(r, L);
    for (LONG j = 0; j < h; ++j) {
        BYTE* p = px.Row(j);
        for (LONG i = 0; i < w; ++i, p += bpp) {
            p[0] = static_cast<BYTE>(Inv(p[0], L) + mb);
            p[1] = static_cast<BYTE>(Inv(p[1], L) + mg);
            p[2] = static_cast<BYTE>(Inv(p[2], L) + mr);
        }
    }
}

void ScreenRows(Layout l, Rows d, Rows s, LONG w, LONG h)
{
    const int bpp = BytesPer(l);
    for (LONG j = 0; j < h; ++j) {
        BYTE* dp = d.Row(j);
        const BYTE* sp = s.Row(j);
        for (LONG i = 0; i < w; ++i, dp += bpp, sp += bpp) {
            if (bpp == 2) {
                const unsigned sv = Word(sp);
                // A key-coloured source pixel leaves the destination untouched.
                if (sv == Key16(l)) continue;
                const Fields16& F = l == Layout::k565 ? k565Fields : k555Fields;
                const unsigned dv = Word(dp);
                const unsigned sr = sv >> F.rShift & 31, dr = dv >> F.rShift & 31;
                const unsigned sg = (sv & F.gMask) >> 5, dg = (dv & F.gMask) >> 5;
                const unsigned sb = sv & 31, db = dv & 31;
                const unsigned gShift = l == Layout::k565 ? 6 : 5;
                // Screen formula d + s * (max - d) / 2^bits, which cannot exceed the field's
                // maximum. Source 16 over destination 10 gives 10 + (16 * 21 >> 5) = 20; full
                // source over black gives 30, not 31.
                const unsigned r = dr + ((sr * (31 - dr)) >> 5);
                const unsigned g = dg + ((sg * (F.gMax - dg)) >> gShift);
                const unsigned b = db + ((sb * (31 - db)) >> 5);
                PutWord(dp, r << F.rShift | g << 5 | b);
                continue;
            }
            // In 8888 the key is the whole value 0x0000FF00.
            const bool key = bpp == 4 ? Load32(sp) == kKey8 : Low24(sp) == kKey8;
            if (key) continue;
            // The same formula on bytes: 128 over 100 gives 100 + (128 * 155 >> 8) = 177.
            for (int k = 0; k < bpp; ++k) dp[k] = static_cast<BYTE>(dp[k] + ((sp[k] * (255u - dp[k])) >> 8));
        }
    }
}

void NegaPosiRows(Layout l, Rows px, LONG w, LONG h)
{
    for (LONG j = 0; j < h; ++j) {
        BYTE* p = px.Row(j);
        switch (l) {
        case Layout::k8888:
            // The mask clears the fourth byte, so inverting twice restores the colour but leaves
            // that byte 0.
            for (LONG i = 0; i < w; ++i, p += 4) Store32(p, ~Load32(p) & 0xFFFFFFu);
            break;
        case Layout::k888:
        case Layout::kDib:
            // Runs over exactly 3 * w bytes, leaving any padding at the row's end alone.
            for (LONG i = 0; i < 3 * w; ++i) p[i] = static_cast<BYTE>(~p[i]);
            break;
        case Layout::k565:
        case Layout::k555: {
            // Keeps the unused top bit of a 555 pixel clear; black 0x0000 becomes 0x7FFF.
            const unsigned keep = l == Layout::k565 ? 0xFFFFu : 0x7FFFu;
            for (LONG i = 0; i < w; ++i, p += 2) PutWord(p, ~Word(p) & keep);
            break;
        }
        }
    }
}

void KeyReplaceRows(Layout l, Rows d, Rows s, LONG w, LONG h, BYTE r, BYTE g, BYTE b)
{
    const int bpp = BytesPer(l);
    // The replacement is converted once in the layout of the rows, ready to be stored for each
    // magenta pixel.
    const unsigned word = bpp == 2 ? Word16(l, r, g, b) : 0;
    for (LONG j = 0; j < h; ++j) {
        BYTE* dp = d.Row(j);
        const BYTE* sp = s.Row(j);
        for (LONG i = 0; i < w; ++i, dp += bpp, sp += bpp) {
            if (bpp == 2) {
                const unsigned v = Word(sp);
                if (v == Key16(l)) continue;
                PutWord(dp, v == Magenta16(l) ? word : v);
                continue;
            }
            // Only the three colour bytes decide here, so an 8888 pixel matches a key whatever its
            // fourth byte holds, unlike in ScreenRows.
            const std::uint32_t v = Low24(sp);
            if (v == kKey8) continue;
            if (v == kMagenta8) {
                dp[0] = b;
                dp[1] = g;
                dp[2] = r;
                if (bpp == 4) dp[3] = 0;
            } else {
                // Ordinary pixels are copied whole, the fourth byte of 8888 included.
                std::memcpy(dp, sp, static_cast<std::size_t>(bpp));
            }
        }
    }
}

}  // namespace

// ---- surfaces ----------------------------------------------------------

DWORD CDirectDrawSurface::DrawLine(LONG x1, LONG y1, LONG x2, LONG y2, BYTE level)
{
    // The surface's own alpha plane is the mask, so the line shows only where that plane is 0 or
    // does not reach.
    return DrawLineMasked(x1, y1, x2, y2, level, m_alpha);
}

// Any nonzero mask value blocks the line here, while the DIB twin blocks only at 255. A mask value
// of 128 therefore hides the line on a surface and lets it through on a DIB.
DWORD CDirectDrawSurface::DrawLineMasked(LONG x1, LONG y1, LONG x2, LONG y2, BYTE level, const CAlphaMap& mask)
{
    if (m_format == kPixelFormatDib) return CDIB::DrawLineMasked(x1, y1, x2, y2, level, mask);
    // The limits are the last valid column and row, hence the - 1. A line wholly outside returns 0
    // before any lock is taken.
    if (CDIB::ClipLine(x1, y1, x2, y2, 0, 0, GetWidth() - 1, GetHeight() - 1) < 0) return 0;
    CLockGuard lock(*this);
    if (!lock.Bits()) return 1;
    Layout l;
    if (!LayoutOf(m_format, &l)) return 0;
    DrawLineOn(l, SurfaceRows(lock.Bits(), *this, 0, 0), x1, y1, x2, y2, level,
               [&](LONG x, LONG y) { return MaskAt(mask, x, y) != 0; });
    return 0;
}

DWORD CDirectDrawSurface::Fade(BYTE level, BYTE r, BYTE g, BYTE b)
{
    if (m_format == kPixelFormatDib) return CDIB::Fade(level, r, g, b);
    CLockGuard lock(*this);
    if (!lock.Bits()) return 1;
    Layout l;
    if (LayoutOf(m_format, &l)) FadeRows(l, SurfaceRows(lock.Bits(), *this, 0, 0), GetWidth(), GetHeight(), level, r, g, b);
    return 0;
}

DWORD CDirectDrawSurface::FadeRect(LONG x, LONG y, LONG w, LONG h, BYTE level, BYTE r, BYTE g, BYTE b)
{
    if (m_format == kPixelFormatDib) return CDIB::FadeRect(x, y, w, h, level, r, g, b);
    // A fade has no source, so the rectangle serves as its own source with the same bounds; that
    // side of the clip then cuts nothing further.
    BlitClipRecord c = MakeBlitClip(x, y, w, h, GetWidth(), GetHeight(), x, y, GetWidth(), GetHeight());
    // A rectangle wholly outside reports 1 here but 0 in the DIB twin.
    if (!Clip(c)) return 1;
    CLockGuard lock(*this);
    if (!lock.Bits()) return 1;
    Layout l;
    if (LayoutOf(m_format, &l))
        FadeRows(l, SurfaceRows(lock.Bits(), *this, c.outDstX, c.outDstY), c.outWidth, c.outHeight, level, r, g, b);
    return 0;
}

// Returns 1 when the destination cannot be locked, 2 when the source cannot be locked or has
// another format, and 3 when clipping leaves nothing.
DWORD CDirectDrawSurface::ScreenBlt(LONG dx, LONG dy, LONG w, LONG h, CDirectDrawSurface& source, LONG sx, LONG sy)
{
    if (m_format == kPixelFormatDib) return CDIB::ScreenBlt(dx, dy, w, h, source, sx, sy);
    CLockGuard dstLock(*this);
    CLockGuard srcLock(source);
    if (!dstLock.Bits()) return 1;
    // A source of another layout cannot be read in this one.
    if (!srcLock.Bits() || source.m_format != m_format) return 2;
    BlitClipRecord c = MakeBlitClip(dx, dy, w, h, GetWidth(), GetHeight(), sx, sy, source.GetWidth(), source.GetHeight());
    if (!Clip(c)) return 3;
    Layout l;
    if (LayoutOf(m_format, &l))
        ScreenRows(l, SurfaceRows(dstLock.Bits(), *this, c.outDstX, c.outDstY),
                   SurfaceRows(srcLock.Bits(), source, c.outSrcX, c.outSrcY), c.outWidth, c.outHeight);
    return 0;
}

void CDirectDrawSurface::NegaPosi()
{
    if (m_format == kPixelFormatDib) {
        CDIB::NegaPosi();
        return;
    }
    CLockGuard lock(*this);
    Layout l;
    if (lock.Bits() && LayoutOf(m_format, &l)) NegaPosiRows(l, SurfaceRows(lock.Bits(), *this, 0, 0), GetWidth(), GetHeight());
}

DWORD CDirectDrawSurface::Noise(LONG x, LONG y, LONG w, LONG h)
{
    if (m_format == kPixelFormatDib) return 0;
    // The made-up source is exactly w by h and starts at 0, so only the destination's edges can
    // cut the rectangle.
    BlitClipRecord c = MakeBlitClip(x, y, w, h, GetWidth(), GetHeight(), 0, 0, w, h);
    if (!Clip(c)) return 0;
    CLockGuard lock(*this);
    if (!lock.Bits()) return 1;
    Layout l;
    if (!LayoutOf(m_format, &l)) {
        CLogFile::Log(GetEngineLog(), "CDirectDrawSurface::Noiseで謎のピクセルフォーマットが… %d", static_cast<int>(m_format));
        return 0;
    }
    const Rows px = SurfaceRows(lock.Bits(), *this, c.outDstX, c.outDstY);
    const int bpp = BytesPer(l);
    for (LONG j = 0; j < c.outHeight; ++j) {
        BYTE* p = px.Row(j);
        // Noise is written in pairs of equal pixels. With an odd width the last column keeps its
        // content: a width of 5 changes 4 pixels.
        for (LONG i = 0; i + 2 <= c.outWidth; i += 2, p += 2 * bpp) {
            // Linear congruential step that relies on unsigned wrap-around. From seed 1 it gives
            // 1103527590, and bits 16 to 23 of that make v = 198. The higher bits are taken
            // because the low bits of such a generator repeat after short periods.
            NoiseSeed = NoiseSeed * 1103515245u + 12345u;
            const unsigned v = (NoiseSeed >> 16) & 255;
            switch (l) {
            case Layout::k8888:
                // 65793 is 0x010101, so the product puts v in the three colour bytes and 0 in the
                // fourth: 198 gives 0x00C6C6C6.
                Store32(p, v * 65793u);
                Store32(p + 4, v * 65793u);
                break;
            case Layout::k888:
            // Six bytes are two 3-byte pixels.
            case Layout::kDib: std::memset(p, static_cast<int>(v), 6); break;
            case Layout::k565:
            case Layout::k555: {
                // A v of 198 gives fields 24, 49 and 24 in 565, the word 0xC638.
                const unsigned word = l == Layout::k565 ? (v >> 3) << 11 | (v >> 2) << 5 | v >> 3
                                                        : (v >> 3) << 10 | (v >> 3) << 5 | v >> 3;
                PutWord(p, word);
                PutWord(p + 2, word);
                break;
            }
            }
        }
    }
    return 0;
}

DWORD CDirectDrawSurface::ColorKeyReplaceBlt(LONG dx, LONG dy, LONG w, LONG h, CDirectDrawSurface& source, LONG sx,
                                             LONG sy, BYTE r, BYTE g, BYTE b)
{
    if (m_format == kPixelFormatDib) {
        CDIB::ColorKeyReplaceBlt(dx, dy, w, h, source, sx, sy, r, g, b);
        return 0;
    }
    // Tested before locking, so a missing surface on either side gives 3, while failed locks,
    // differing formats and an empty clip all give 1.
    if (!m_surface || !source.m_surface) return 3;
    CLockGuard dstLock(*this);
    CLockGuard srcLock(source);
    if (!dstLock.Bits() || !srcLock.Bits() || source.m_format != m_format) return 1;
    BlitClipRecord c = MakeBlitClip(dx, dy, w, h, GetWidth(), GetHeight(), sx, sy, source.GetWidth(), source.GetHeight());
    if (!Clip(c)) return 1;
    // The right and bottom edges are exclusive, taken from the clipped rectangle so that nothing
    // outside the surface is marked.
    AddDirtyRect(c.outDstX, c.outDstY, c.outDstX + c.outWidth, c.outDstY + c.outHeight);
    Layout l;
    if (LayoutOf(m_format, &l))
        KeyReplaceRows(l, SurfaceRows(dstLock.Bits(), *this, c.outDstX, c.outDstY),
                       SurfaceRows(srcLock.Bits(), source, c.outSrcX, c.outSrcY), c.outWidth, c.outHeight, r, g, b);
    return 0;
}

DWORD CDirectDrawSurface::DrawAlphaMap(LONG dx, LONG dy, LONG w, LONG h, const CAlphaMap& plane, LONG sx, LONG sy)
{
    if (m_format == kPixelFormatDib) return 0;
    CLockGuard lock(*this);
    if (!lock.Bits()) return 1;
    // A plane never made has no size, so nothing is left of it.
    BlitClipRecord c = MakeBlitClip(dx, dy, w, h, GetWidth(), GetHeight(), sx, sy, plane.GetWidth(), plane.GetHeight());
    // The plane test comes before Clip and guards the row reads below.
    if (!plane.GetPlane() || !Clip(c)) return 1;
    Layout l;
    if (!LayoutOf(m_format, &l)) return 0;
    const Rows d = SurfaceRows(lock.Bits(), *this, c.outDstX, c.outDstY);
    const Rows a = PlaneRows(plane, c.outSrcX, c.outSrcY);
    const int bpp = BytesPer(l);
    for (LONG j = 0; j < c.outHeight; ++j) {
        BYTE* p = d.Row(j);
        const BYTE* ar = a.Row(j);
        for (LONG i = 0; i < c.outWidth; ++i, p += bpp) {
            const unsigned v = ar[i];
            if (bpp == 2) {
                // All three channels take the plane value, cut to the field widths: 128 becomes
                // 0x8410 in 565.
                PutWord(p, Word16(l, v, v, v));
            } else {
                // The fourth byte of an 8888 pixel keeps its value.
                p[0] = p[1] = p[2] = static_cast<BYTE>(v);
            }
        }
    }
    return 0;
}

// ---- DIB twins ---------------------------------------------------------

void CDIB::LightenPixel(LONG x, LONG y, BYTE level) { LightenPixelMasked(x, y, level, m_alpha); }

DWORD CDIB::DrawLine(LONG x1, LONG y1, LONG x2, LONG y2, BYTE level)
{
    return DrawLineMasked(x1, y1, x2, y2, level, m_alpha);
}

DWORD CDIB::DrawLineMasked(LONG x1, LONG y1, LONG x2, LONG y2, BYTE level, const CAlphaMap& mask)
{
    // Without bits there is nothing to draw on, which counts as success, as does a line that
    // misses the image.
    if (!m_bits || ClipLine(x1, y1, x2, y2, 0, 0, m_width - 1, m_height - 1) < 0) return 0;
    DrawLineOn(Layout::kDib, DibRows(*this, 0, 0), x1, y1, x2, y2, level,
               [&](LONG x, LONG y) { return MaskAt(mask, x, y) == 255; });
    return 0;
}

DWORD CDIB::Fade(BYTE level, BYTE r, BYTE g, BYTE b)
{
    if (!m_bits) return 1;
    FadeRows(Layout::kDib, DibRows(*this, 0, 0), m_width, m_height, level, r, g, b);
    return 0;
}

DWORD CDIB::FadeRect(LONG x, LONG y, LONG w, LONG h, BYTE level, BYTE r, BYTE g, BYTE b)
{
    if (!m_bits) return 1;
    BlitClipRecord c = MakeBlitClip(x, y, w, h, m_width, m_height, x, y, m_width, m_height);
    // An empty clip is no error here; only missing bits return 1.
    if (ClipBlitRect(c))
        FadeRows(Layout::kDib, DibRows(*this, c.outDstX, c.outDstY), c.outWidth, c.outHeight, level, r, g, b);
    return 0;
}

// Uses the same codes as the surface version: 1 for no destination bits, 2 for no source bits, 3
// for nothing left after clipping.
DWORD CDIB::ScreenBlt(LONG dx, LONG dy, LONG w, LONG h, CDIB& source, LONG sx, LONG sy)
{
    if (!m_bits) return 1;
    if (!source.m_bits) return 2;
    BlitClipRecord c = MakeBlitClip(dx, dy, w, h, m_width, m_height, sx, sy, source.m_width, source.m_height);
    if (!ClipBlitRect(c)) return 3;
    ScreenRows(Layout::kDib, DibRows(*this, c.outDstX, c.outDstY), DibRows(source, c.outSrcX, c.outSrcY), c.outWidth,
               c.outHeight);
    return 0;
}

void CDIB::NegaPosi()
{
    if (m_bits) NegaPosiRows(Layout::kDib, DibRows(*this, 0, 0), m_width, m_height);
}

void CDIB::ColorKeyReplaceBlt(LONG dx, LONG dy, LONG w, LONG h, CDIB& source, LONG sx, LONG sy, BYTE r, BYTE g, BYTE b)
{
    // Copying an image onto itself is refused, because KeyReplaceRows uses memcpy, which does not
    // allow overlapping pixels.
    if (&source == this || !m_bits || !source.m_bits) return;
    BlitClipRecord c = MakeBlitClip(dx, dy, w, h, m_width, m_height, sx, sy, source.m_width, source.m_height);
    if (!ClipBlitRect(c)) return;
    KeyReplaceRows(Layout::kDib, DibRows(*this, c.outDstX, c.outDstY), DibRows(source, c.outSrcX, c.outSrcY),
                   c.outWidth, c.outHeight, r, g, b);
}
