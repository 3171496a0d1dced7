// Small image files made in memory for the image and surface tests: BMP in
// the layouts the reader knows (and some it refuses), PNG of any colour type.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

namespace fixtures {

using Bytes = std::vector<BYTE>;

inline void Put16(Bytes& b, std::size_t at, unsigned v)
{
    b[at] = static_cast<BYTE>(v);
    b[at + 1] = static_cast<BYTE>(v >> 8);
}

inline void Put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<BYTE>(v >> (8 * i));
}

// Pixels are 0xAARRGGBB, top row first. 24-bit rows are padded to 4 bytes
// and stored bottom row first; withPlane appends the alpha bytes (bottom
// row first, no padding) and sets the plane flag. 32-bit rows carry B, G,
// R, A. Other depths get zeroed rows of their size (for refusal tests).
inline Bytes MakeBmp(int w, int h, int bits, const std::vector<std::uint32_t>& argb, bool withPlane = false)
{
    const std::size_t row = bits == 24 ? (static_cast<std::size_t>(w) * 3 + 3) & ~std::size_t{3}
                                       : (static_cast<std::size_t>(w) * bits / 8 + 3) & ~std::size_t{3};
    const std::size_t pixels = row * h, plane = withPlane ? static_cast<std::size_t>(w) * h : 0;
    Bytes b(54 + pixels + plane, 0);
    b[0] = 'B';
    b[1] = 'M';
    Put32(b, 2, static_cast<std::uint32_t>(b.size()));
    Put16(b, 6, withPlane ? 1 : 0);
    Put32(b, 10, 54);
    Put32(b, 14, 40);
    Put32(b, 18, static_cast<std::uint32_t>(w));
    Put32(b, 22, static_cast<std::uint32_t>(h));
    Put16(b, 26, 1);
    Put16(b, 28, static_cast<unsigned>(bits));
    Put32(b, 34, static_cast<std::uint32_t>(pixels));
    for (int y = 0; y < h && (bits == 24 || bits == 32); ++y) {
        BYTE* r = &b[54 + row * static_cast<std::size_t>(h - 1 - y)];
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = argb[static_cast<std::size_t>(y) * w + x];
            BYTE* p = r + static_cast<std::size_t>(x) * (bits / 8);
            p[0] = static_cast<BYTE>(c);
            p[1] = static_cast<BYTE>(c >> 8);
            p[2] = static_cast<BYTE>(c >> 16);
            if (bits == 32) p[3] = static_cast<BYTE>(c >> 24);
        }
    }
    if (withPlane)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                b[54 + pixels + static_cast<std::size_t>(h - 1 - y) * w + x] =
                    static_cast<BYTE>(argb[static_cast<std::size_t>(y) * w + x] >> 24);
    return b;
}

struct PngSpec {
    int width = 1;
    int height = 1;
    int colorType = PNG_COLOR_TYPE_RGB;
    int depth = 8;
    std::vector<Bytes> rows;           // raw rows in the PNG's own layout
    std::vector<png_color> palette;    // for palette images
    std::vector<png_byte> trnsAlpha;   // palette transparency
    bool trnsColour = false;           // a tRNS colour for grey or RGB images
    png_color_16 trnsValue{};
    int interlace = PNG_INTERLACE_NONE;
};

inline Bytes MakePng(const PngSpec& s)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height), s.depth, s.colorType,
                 s.interlace, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
    if (!s.trnsAlpha.empty())
        png_set_tRNS(png, info, s.trnsAlpha.data(), static_cast<int>(s.trnsAlpha.size()), nullptr);
    if (s.trnsColour) png_set_tRNS(png, info, nullptr, 0, &s.trnsValue);
    png_write_info(png, info);
    std::vector<png_bytep> rows;
    for (const Bytes& r : s.rows) rows.push_back(const_cast<png_bytep>(r.data()));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An RGB PNG of w x h whose pixel (x, y) is (r, g, b) = (x, y, x + y) mod 256.
inline Bytes MakeGradientPng(int w, int h)
{
    PngSpec s;
    s.width = w;
    s.height = h;
    for (int y = 0; y < h; ++y) {
        Bytes r(static_cast<std::size_t>(w) * 3);
        for (int x = 0; x < w; ++x) {
            r[static_cast<std::size_t>(x) * 3] = static_cast<BYTE>(x);
            r[static_cast<std::size_t>(x) * 3 + 1] = static_cast<BYTE>(y);
            r[static_cast<std::size_t>(x) * 3 + 2] = static_cast<BYTE>(x + y);
        }
        s.rows.push_back(r);
    }
    return MakePng(s);
}

}  // namespace fixtures
