// Surfaces in a chosen pixel format on the headless back end, the renderer,
// painter and layout over the synthetic glyphs, and pixel reading.
#pragma once

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/DIB.h"
#include "engine/DirectDrawManager.h"
#include "engine/DirectDrawSurface.h"
#include "platform/gdi.h"
#include "platform/glyphs.h"
#include "platform/headless/Headless.h"
#include "text/FontEdge.h"
#include "text/MessageLayout.h"
#include "text/RenderText.h"

namespace texttest {

// The display's format for the run: 8888, 888, 565, 555, or 0 for the
// plain DIB mode.
inline void UseFormat(int format)
{
    platform::headless::Reset();
    BuildBlendTables();
    if (format == 0) {
        GetDirectDrawManager()->Init(nullptr, 0, 1);
        GetDirectDrawManager()->SetPixelFormat(0);
        return;
    }
    platform::headless::SetDisplayPixelFormat(format);
    GetDirectDrawManager()->Init(nullptr, 0, 0);
    GetDirectDrawManager()->SetPixelFormat(format);
}

inline BYTE* PixelAt(CDirectDrawSurface& s, int x, int y)
{
    const int bpp = s.GetPixelFormat() == 0 ? 3 : SurfaceBytesPerPixel(s.GetPixelFormat());
    return s.Lock() + static_cast<std::ptrdiff_t>(y) * s.GetPitch() + static_cast<std::ptrdiff_t>(x) * bpp;
}

inline int LayoutOf(int format) { return format == 0 ? platform::kFormat888 : format; }

// 0x00RRGGBB as the format holds it (16-bit fields widened).
inline std::uint32_t Xrgb(CDirectDrawSurface& s, int x, int y)
{
    return platform::ReadXrgb(LayoutOf(s.GetPixelFormat()), PixelAt(s, x, y));
}

inline BYTE Alpha(CDirectDrawSurface& s, int x, int y) { return s.GetAlphaMap().GetRow(y)[x]; }

// What the format keeps of an 8-bit colour, read back.
inline std::uint32_t Kept(int format, std::uint32_t xrgb)
{
    BYTE p[4];
    platform::WriteXrgb(LayoutOf(format), xrgb, p);
    return platform::ReadXrgb(LayoutOf(format), p);
}

inline void Fill(CDirectDrawSurface& s, std::uint32_t xrgb, BYTE alpha)
{
    for (int y = 0; y < s.GetHeight(); ++y)
        for (int x = 0; x < s.GetWidth(); ++x) platform::WriteXrgb(LayoutOf(s.GetPixelFormat()), xrgb, PixelAt(s, x, y));
    s.GetAlphaMap().Fill(alpha);
}

// A picture for people to look at: the surface over its alpha plane
// (opaque where the plane is 255) on a grey checkerboard.
inline bool WritePng(CDirectDrawSurface& s, const std::string& path, bool useAlpha)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    const int w = s.GetWidth(), h = s.GetHeight();
    png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(static_cast<std::size_t>(w) * 3);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = Xrgb(s, x, y);
            const unsigned a = useAlpha ? Alpha(s, x, y) : 255;
            const unsigned back = ((x / 8 + y / 8) & 1) ? 96 : 64;
            for (int i = 0; i < 3; ++i) {
                const unsigned v = c >> (16 - 8 * i) & 255;
                row[static_cast<std::size_t>(x) * 3 + i] = static_cast<png_byte>((v * a + back * (255 - a)) / 255);
            }
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return true;
}

inline std::string DumpFolder()
{
    const std::string dir = std::string(VKT_BINARY_DIR) + "/text-dumps";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    return dir;
}

}  // namespace texttest
