// The plain copy, the colour-keyed copy and the colour fill of surfaces and
// their 24-bit twins. Mode 2 hands over to the alpha blit.
#include <cstring>
#include <functional>

#include "engine/DirectDrawSurface.h"

namespace {

// The colour key (pure green) in a pixel of each format.
inline bool IsKey(SurfacePixelFormat f, const BYTE* p)
{
    // The fourth byte of a 32-bit pixel plays no part in the test. An unlisted format has no key,
    // so each of its pixels counts as opaque.
    switch (f) {
    case kPixelFormat8888:
    case kPixelFormat888:
    case kPixelFormatDib: return p[0] == 0 && p[1] == 255 && p[2] == 0;
    case kPixelFormat565: return (p[0] | p[1] << 8) == 0x07E0;
    case kPixelFormat555: return (p[0] | p[1] << 8) == 0x03E0;
    default: return false;
    }
}

// Rows are walked so that a copy within one image never reads what it has
// already written: bottom up when the destination lies lower, and a keyed
// row right to left when it lies further right on the same row.
void CopyRows(BYTE* dst, LONG dstPitch, const BYTE* src, LONG srcPitch, LONG w, LONG h, LONG bpp,
              SurfacePixelFormat keyFormat, bool keyed)
{
    // std::greater orders pointers even when they belong to different images, where a plain > has
    // no specified result. For separate images either direction gives the same copy.
    const bool backward = std::greater<const BYTE*>{}(dst, src);
    for (LONG n = 0; n < h; ++n) {
        const LONG j = backward ? h - 1 - n : n;
        BYTE* d = dst + static_cast<std::ptrdiff_t>(j) * dstPitch;
        const BYTE* s = src + static_cast<std::ptrdiff_t>(j) * srcPitch;
        if (!keyed) {
            // memmove copes with overlap inside the row, so only the order of the rows matters
            // here.
            std::memmove(d, s, static_cast<std::size_t>(w) * bpp);
            continue;
        }
        if (backward) {
            // Going from the left, a row without key pixels that is shifted one pixel right would
            // repeat its first pixel all the way along.
            for (LONG i = w - 1; i >= 0; --i)
                if (!IsKey(keyFormat, s + i * bpp)) std::memmove(d + i * bpp, s + i * bpp, static_cast<std::size_t>(bpp));
        } else {
            for (LONG i = 0; i < w; ++i, d += bpp, s += bpp)
                if (!IsKey(keyFormat, s)) std::memmove(d, s, static_cast<std::size_t>(bpp));
        }
    }
}

// The colour (r, g, b) as written into a pixel of the format.
void ColourBytes(SurfacePixelFormat f, BYTE r, BYTE g, BYTE b, BYTE out[4])
{
    // Blue comes first in memory and 16-bit words are stored low byte first. For (255, 128, 0),
    // 565 gives 0xF800 | 0x0400 = 0xFC00, stored as 00 FC, and 555 gives 0x7E00. An unlisted
    // format leaves out untouched.
    switch (f) {
    case kPixelFormat8888:
        out[0] = b;
        out[1] = g;
        out[2] = r;
        out[3] = 0;
        break;
    case kPixelFormat888:
        out[0] = b;
        out[1] = g;
        out[2] = r;
        break;
    case kPixelFormat565: {
        const unsigned w = (r & 0xF8u) << 8 | (g & 0xFCu) << 3 | b >> 3;
        out[0] = static_cast<BYTE>(w);
        out[1] = static_cast<BYTE>(w >> 8);
        break;
    }
    case kPixelFormat555: {
        const unsigned w = (r & 0xF8u) << 7 | (g & 0xF8u) << 2 | b >> 3;
        out[0] = static_cast<BYTE>(w);
        out[1] = static_cast<BYTE>(w >> 8);
        break;
    }
    default: break;
    }
}

// Needs w and h of at least 1, since the first row is written without a check; the callers clip
// beforehand. The pitch must also span at least a row's bytes, or the memcpy ranges would overlap.
void FillRows(BYTE* dst, LONG pitch, LONG w, LONG h, LONG bpp, const BYTE colour[4])
{
    // The first row pixel by pixel, the others copied from it.
    const std::size_t rowBytes = static_cast<std::size_t>(w) * bpp;
    for (std::size_t i = 0; i < rowBytes; ++i) dst[i] = colour[i % static_cast<std::size_t>(bpp)];
    for (LONG j = 1; j < h; ++j) std::memcpy(dst + static_cast<std::ptrdiff_t>(j) * pitch, dst, rowBytes);
}

}  // namespace

// Mode 0 copies every pixel, 2 blends, and any other value skips key pixels. Returns 0 when done,
// 3 if either surface is missing, and 1 for a failed lock, differing formats or an empty clip. On
// a DIB the result is 0 even if nothing was drawn.
DWORD CDirectDrawSurface::BitBlt(LONG dx, LONG dy, LONG w, LONG h, CDirectDrawSurface& source, LONG sx, LONG sy,
                                 DWORD mode)
{
    if (m_format == kPixelFormatDib) {
        CDIB::BitBlt(dx, dy, w, h, source, sx, sy, mode);
        return 0;
    }
    if (!m_surface || !source.m_surface) return 3;
    BYTE* dst = Lock();
    BYTE* src = source.Lock();
    // Rows of another layout cannot be copied byte for byte.
    if (!dst || !src || source.m_format != m_format) {
        Unlock();
        source.Unlock();
        return 1;
    }
    BlitClipRecord c = MakeBlitClip(dx, dy, w, h, GetWidth(), GetHeight(), sx, sy, source.GetWidth(), source.GetHeight());
    if (!ClipBlitRect(c)) {
        Unlock();
        source.Unlock();
        return 1;
    }
    // Recorded before the mode is examined, so blended areas are marked as well.
    AddDirtyRect(c.outDstX, c.outDstY, c.outDstX + c.outWidth, c.outDstY + c.outHeight);
    if (mode == 2) {
        // Both locks taken here are given back before the blend, which receives the clipped
        // rectangle rather than the caller's.
        Unlock();
        source.Unlock();
        InnerAlphaBlt(c.outDstX, c.outDstY, c.outWidth, c.outHeight, source, c.outSrcX, c.outSrcY);
        return 0;
    }
    const LONG bpp = SurfaceBytesPerPixel(m_format);
    if (bpp) {
        const LONG dp = GetPitch(), sp = source.GetPitch();
        CopyRows(dst + static_cast<std::ptrdiff_t>(c.outDstY) * dp + static_cast<std::ptrdiff_t>(c.outDstX) * bpp, dp,
                 src + static_cast<std::ptrdiff_t>(c.outSrcY) * sp + static_cast<std::ptrdiff_t>(c.outSrcX) * bpp, sp,
                 c.outWidth, c.outHeight, bpp, m_format, mode != 0);
    }
    Unlock();
    source.Unlock();
    return 0;
}

// Returns 0 when done, 3 without a surface, 1 if the lock fails and 2 if the rectangle lies
// outside. A DIB returns 0 in all cases.
DWORD CDirectDrawSurface::FillRect(LONG x, LONG y, LONG w, LONG h, BYTE r, BYTE g, BYTE b)
{
    if (m_format == kPixelFormatDib) {
        // The DIB version takes its colour as blue, green, red, hence the reversed arguments.
        CDIB::FillRect(x, y, w, h, b, g, r);
        return 0;
    }
    if (!m_surface) return 3;
    BYTE* dst = Lock();
    if (!dst) return 1;
    // A fill has no source, so the rectangle's own size stands in for one and only the destination
    // edges can cut it.
    BlitClipRecord c = MakeBlitClip(x, y, w, h, GetWidth(), GetHeight(), 0, 0, w, h);
    if (!ClipBlitRect(c)) {
        Unlock();
        return 2;
    }
    AddDirtyRect(c.outDstX, c.outDstY, c.outDstX + c.outWidth, c.outDstY + c.outHeight);
    const LONG bpp = SurfaceBytesPerPixel(m_format);
    if (bpp) {
        BYTE colour[4] = {};
        ColourBytes(m_format, r, g, b, colour);
        FillRows(dst + static_cast<std::ptrdiff_t>(c.outDstY) * GetPitch() + static_cast<std::ptrdiff_t>(c.outDstX) * bpp,
                 GetPitch(), c.outWidth, c.outHeight, bpp, colour);
    }
    Unlock();
    return 0;
}

// Does nothing when source is this same image, so a DIB cannot be scrolled onto itself with this
// call. Missing pixels on either side and an empty clip also end it silently.
void CDIB::BitBlt(LONG dx, LONG dy, LONG w, LONG h, CDIB& source, LONG sx, LONG sy, DWORD mode)
{
    if (&source == this || !m_bits || !source.m_bits) return;
    BlitClipRecord c = MakeBlitClip(dx, dy, w, h, m_width, m_height, sx, sy, source.m_width, source.m_height);
    if (!ClipBlitRect(c)) return;
    if (mode == 2) {
        InnerAlphaBlt(c.outDstX, c.outDstY, c.outWidth, c.outHeight, source, c.outSrcX, c.outSrcY);
        return;
    }
    // m_rows gives just the first row; CopyRows steps on by m_pitch, so the row table must be
    // spaced by exactly that pitch.
    CopyRows(m_rows[c.outDstY] + static_cast<std::ptrdiff_t>(c.outDstX) * 3, m_pitch,
             source.m_rows[c.outSrcY] + static_cast<std::ptrdiff_t>(c.outSrcX) * 3, source.m_pitch, c.outWidth,
             c.outHeight, 3, kPixelFormatDib, mode != 0);
}

void CDIB::FillRect(LONG x, LONG y, LONG w, LONG h, BYTE b, BYTE g, BYTE r)
{
    if (!m_bits) return;
    BlitClipRecord c = MakeBlitClip(x, y, w, h, m_width, m_height, 0, 0, w, h);
    if (!ClipBlitRect(c)) return;
    // Pixels are 3 bytes here, so the fourth entry is never read.
    const BYTE colour[4] = {b, g, r, 0};
    FillRows(m_rows[c.outDstY] + static_cast<std::ptrdiff_t>(c.outDstX) * 3, m_pitch, c.outWidth, c.outHeight, 3, colour);
}
