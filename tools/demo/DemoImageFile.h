// Picture files as the game reads them: 24-bit BMP (bottom-up, rows padded
// to 4 bytes), the same with the game's appended alpha plane (marked by
// bfReserved1), and PNG with or without alpha. Output depends only on the
// pixels: no time stamps, no text chunks.
#pragma once

#include <png.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/demo/DemoCanvas.h"

namespace demo {

inline uint8_t ToByte(float v)
{
    const float r = std::floor(v + 0.5f);
    return static_cast<uint8_t>(r < 0 ? 0 : (r > 255 ? 255 : r));
}

inline void PutLe(std::vector<uint8_t>* out, uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i) out->push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// withAlpha: the alpha plane follows the rows (bottom row first, width bytes
// a row, no padding) and bfReserved1 is 1. Without it the picture is laid
// over black.
inline std::vector<uint8_t> EncodeBmp(const CCanvas& c, bool withAlpha)
{
    const int w = c.Width(), h = c.Height();
    const uint32_t pitch = (static_cast<uint32_t>(w) * 3 + 3) & ~3u;
    const uint32_t image = pitch * static_cast<uint32_t>(h);
    const uint32_t plane = withAlpha ? static_cast<uint32_t>(w) * h : 0;
    std::vector<uint8_t> out;
    out.reserve(54 + image + plane);
    out.push_back('B'), out.push_back('M');
    PutLe(&out, 54 + image + plane, 4);
    PutLe(&out, withAlpha ? 1 : 0, 2);  // bfReserved1: the alpha plane follows
    PutLe(&out, 0, 2);
    PutLe(&out, 54, 4);
    PutLe(&out, 40, 4);
    PutLe(&out, static_cast<uint32_t>(w), 4);
    PutLe(&out, static_cast<uint32_t>(h), 4);
    PutLe(&out, 1, 2);
    PutLe(&out, 24, 2);
    PutLe(&out, 0, 4);
    PutLe(&out, image, 4);
    PutLe(&out, 2835, 4);
    PutLe(&out, 2835, 4);
    PutLe(&out, 0, 4);
    PutLe(&out, 0, 4);
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const SPixel& p = c.At(x, y);
            const float k = withAlpha ? 1.0f : p.a;
            out.push_back(ToByte(p.c.b * k));
            out.push_back(ToByte(p.c.g * k));
            out.push_back(ToByte(p.c.r * k));
        }
        for (uint32_t pad = static_cast<uint32_t>(w) * 3; pad < pitch; ++pad) out.push_back(0);
    }
    if (withAlpha)
        for (int y = h - 1; y >= 0; --y)
            for (int x = 0; x < w; ++x) out.push_back(ToByte(c.At(x, y).a * 255));
    return out;
}

inline void PngWriteToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

inline void PngFlushNothing(png_structp) {}

// RGBA (colour type 6), or RGB laid over black (colour type 2).
inline bool EncodePng(const CCanvas& c, bool withAlpha, std::vector<uint8_t>* out, std::string* error)
{
    out->clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        *error = "the PNG library could not start";
        return false;
    }
    const int w = c.Width(), h = c.Height(), n = withAlpha ? 4 : 3;
    std::vector<uint8_t> rows(static_cast<size_t>(w) * h * n);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const SPixel& p = c.At(x, y);
            uint8_t* q = &rows[(static_cast<size_t>(y) * w + x) * n];
            const float k = withAlpha ? (p.a > 0 ? 1.0f : 0.0f) : p.a;
            q[0] = ToByte(p.c.r * k), q[1] = ToByte(p.c.g * k), q[2] = ToByte(p.c.b * k);
            if (withAlpha) q[3] = ToByte(p.a * 255);
        }
    std::vector<png_bytep> rowPointers(h);
    for (int y = 0; y < h; ++y) rowPointers[y] = &rows[static_cast<size_t>(y) * w * n];
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        *error = "the PNG library failed";
        return false;
    }
    png_set_write_fn(png, out, PngWriteToVector, PngFlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8,
                 withAlpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace demo
