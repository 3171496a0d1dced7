// The glyph source that stands in for GDI's fonts: installed Japanese
// outline faces, listed under Shift-JIS names, and one character at a time
// rasterised for a cell height, weight and escapement.
//
// Placement follows GDI's TextOut with top-left alignment: the drawing
// position is the top-left corner of the character cell, whose height is the
// requested height (ascent plus descent). With escapement 2700 the text runs
// downward and the cell lies to the left of the drawing position. Faces whose
// name begins with '@' are the vertical-writing variants: with escapement 2700
// their full-width characters stand upright (punctuation in its vertical
// form) and half-width ones lie on their side, as GDI draws them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct GlyphRequest {
    std::string face;      // Shift-JIS face name, "@" first for vertical faces
    int height = 0;        // cell height in pixels
    int weight = 400;      // 100-1000; 600 and above draw bold
    int escapement = 0;    // tenths of a degree; 0 or 2700
    bool grey = false;     // 8-bit coverage instead of bilevel ink
    std::uint16_t code = 0;  // the character: one byte, or lead << 8 | trail
};

struct GlyphBitmap {
    int left = 0;   // offset of the bitmap from the drawing position
    int top = 0;
    int width = 0;
    int height = 0;
    int advance = 0;                   // pen advance along the line, pixels
    std::vector<std::uint8_t> pixels;  // width x height: 0 or 255 (bilevel), 0-255 (grey)
};

// Shift-JIS names of the installed Japanese outline faces in a stable order:
// "ＭＳ ゴシック" (served by IPAGothic) first, then the installed families by
// name. Each has its vertical variant at the same index of VerticalFaceNames.
std::vector<std::string> HorizontalFaceNames();
std::vector<std::string> VerticalFaceNames();

// Rasterises one character. Always succeeds for a height of 1 to 2048 (an
// unknown face falls back to the default one, a missing character draws the
// font's missing-glyph box); other heights give an empty bitmap. The result
// is cached: the same request returns the same bitmap without rasterising.
std::shared_ptr<const GlyphBitmap> RenderGlyph(const GlyphRequest& request);

// Tests: a synthetic face of fixed bitmaps replaces the real fonts. Every
// character is a solid block inset by max(1, height / 8) on each side of
// its cell (full width for double-byte codes, half for single bytes);
// bold widens the ink by one pixel to the right. Escapement and the vertical
// variants apply as for real faces.
void UseSyntheticGlyphs(bool on);

// Statistics of the glyph cache (for tests and benchmarks).
struct GlyphCacheStats {
    std::size_t hits = 0;
    std::size_t misses = 0;
    std::size_t entries = 0;
};
GlyphCacheStats GetGlyphCacheStats();
void ClearGlyphCache();

}  // namespace platform
