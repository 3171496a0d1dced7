// Inner loops shared by the blit family of surfaces and DIBs: rectangles of
// raw rows in one pixel layout, already clipped by the caller. Each mixing
// kernel has the vector path (taken when MMXEnabled is set) and the plain
// path; the two give the bytes of their own formulas, which differ by a step
// in places.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

namespace blit {

// The layouts the kernels know. Dib is the 24-bit DIB: the 888 layout, but
// with its own alpha and blend formulas.
enum class Layout { k8888, k888, k565, k555, kDib };

inline int BytesPer(Layout l)
{
    return l == Layout::k8888 ? 4 : (l == Layout::k565 || l == Layout::k555) ? 2 : 3;
}

// A rectangle of pixels: its first pixel and the distance between rows.
struct Rows {
    BYTE* at = nullptr;
    std::ptrdiff_t pitch = 0;
    BYTE* Row(LONG j) const { return at + static_cast<std::ptrdiff_t>(j) * pitch; }
};

inline Rows RowsAt(BYTE* bits, std::ptrdiff_t pitch, LONG x, LONG y, int bpp)
{
    return Rows{bits + static_cast<std::ptrdiff_t>(y) * pitch + static_cast<std::ptrdiff_t>(x) * bpp, pitch};
}

// Per-call work memory that lives on between calls, so that a frame's blits
// allocate nothing once it has grown. Main thread only; slot 0 and 1 may be
// used at the same time.
BYTE* Scratch(int slot, std::size_t bytes);

// Alpha blit: every pixel of d mixed with s by the alpha row a (one byte per
// pixel, rows a.pitch apart). opacity < 0: InnerAlphaBlt; 0-255: BitBltAlpha's
// effective alpha. Dib uses the DIB formula (same bytes on both paths).
void AlphaRect(Layout l, bool vector, Rows d, Rows s, Rows a, LONG w, LONG h, int opacity);

// Level blend: out = mix of the first image A and the second B by level.
// Surfaces pass levels 1-254 (they handle 0 and 255 themselves); Dib takes
// every level by its own rules.
void BlendRect(Layout l, bool vector, Rows out, Rows a, Rows b, LONG w, LONG h, int level);

// Blend by a plane of one weight per pixel: out = mix of A and B.
void PlaneBlendRect(Layout l, bool vector, Rows out, Rows a, Rows b, Rows plane, LONG w, LONG h);

// The 16-bit field layouts.
struct Fields16 {
    unsigned rMask, gMask, bMask;
    int rShift, gShift;
    unsigned rMax, gMax, bMax;
};
constexpr Fields16 k565Fields{0xF800u, 0x07E0u, 0x001Fu, 11, 5, 31, 63, 31};
constexpr Fields16 k555Fields{0x7C00u, 0x03E0u, 0x001Fu, 10, 5, 31, 31, 31};

inline unsigned Word(const BYTE* p) { return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8; }
inline void PutWord(BYTE* p, unsigned w)
{
    p[0] = static_cast<BYTE>(w);
    p[1] = static_cast<BYTE>(w >> 8);
}
inline std::uint32_t Load32(const BYTE* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline void Store32(BYTE* p, std::uint32_t v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}

}  // namespace blit

// State of the grey noise generator; 1 at program start, shared by all surfaces.
extern DWORD NoiseSeed;
