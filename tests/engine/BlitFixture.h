// One fixture for the blit family's suites: run in every pixel format (and
// in GDI mode, where the surfaces live in their 24-bit DIBs) on both the
// vector and the plain path.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/DIB.h"
#include "engine/DirectDrawManager.h"
#include "engine/DirectDrawSurface.h"
#include "platform/cpu.h"
#include "platform/headless/Headless.h"

namespace blittest {

struct Path {
    int format;  // 8888, 888, 565, 555, or 0 for GDI mode
    bool vector;
};

inline std::string PathName(const ::testing::TestParamInfo<Path>& info)
{
    return (info.param.format ? "F" + std::to_string(info.param.format) : std::string("Dib")) +
           (info.param.vector ? "_Vector" : "_Plain");
}

inline const auto kAllPaths = ::testing::Values(Path{8888, true}, Path{8888, false}, Path{888, true}, Path{888, false},
                                                Path{565, true}, Path{565, false}, Path{555, true}, Path{555, false},
                                                Path{0, true}, Path{0, false});

// The kinds of layout whose formulas differ.
enum Kind { k8Bit, kDib, k16Bit };

// A pixel given for every kind of layout: every byte of the 8-bit layouts
// (B, G, R and, in 8888, X) is `byte`; the 16-bit layouts take the fields.
struct Px {
    int byte;
    int r = 0, g = 0, b = 0;
};

class BlitFixture : public ::testing::TestWithParam<Path> {
protected:
    void SetUp() override
    {
        platform::headless::Reset();
        platform::headless::SetDisplayPixelFormat(F() ? F() : 8888);
        // A padded pitch, so that a kernel walking rows by the width shows.
        platform::headless::SetSurfacePitchAlign(32);
        BuildBlendTables();
        ASSERT_EQ(GetDirectDrawManager()->Init(nullptr, 0, 0), 0);
        GetDirectDrawManager()->SetPixelFormat(F());
        // Every CDIB constructor asks the processor again, so the answer is
        // forced rather than the flag set.
        platform::SetMmxOverride(Vector() ? 1 : 0);
        MMXEnabled = Vector() ? 1 : 0;
    }
    void TearDown() override
    {
        platform::SetMmxOverride(-1);
        ClearSurfaceList();
    }

    int F() const { return GetParam().format; }
    bool Vector() const { return GetParam().vector; }
    Kind K() const { return F() == 0 ? kDib : (F() == 565 || F() == 555) ? k16Bit : k8Bit; }
    int Bpp() const { return F() ? SurfaceBytesPerPixel(F()) : 3; }
    bool Is16() const { return K() == k16Bit; }
    int GreenBits() const { return F() == 565 ? 6 : 5; }

    std::unique_ptr<CDirectDrawSurface> Make(int w, int h)
    {
        auto s = std::make_unique<CDirectDrawSurface>();
        EXPECT_EQ(s->Create(w, h, CDirectDrawSurface::kSystemMemory), 0u);
        return s;
    }

    BYTE* At(CDirectDrawSurface& s, int x, int y)
    {
        return s.Lock() + static_cast<std::ptrdiff_t>(y) * s.GetPitch() + static_cast<std::ptrdiff_t>(x) * Bpp();
    }
    // The pixel's bytes as a little-endian value.
    std::uint32_t Raw(CDirectDrawSurface& s, int x, int y)
    {
        const BYTE* p = At(s, x, y);
        std::uint32_t v = 0;
        for (int k = 0; k < Bpp(); ++k) v |= static_cast<std::uint32_t>(p[k]) << (8 * k);
        return v;
    }
    void SetRaw(CDirectDrawSurface& s, int x, int y, std::uint32_t v)
    {
        BYTE* p = At(s, x, y);
        for (int k = 0; k < Bpp(); ++k) p[k] = static_cast<BYTE>(v >> (8 * k));
    }
    std::uint32_t RawOf(Px p) const
    {
        switch (F()) {
        case 8888: return 0x01010101u * static_cast<std::uint32_t>(p.byte);
        case 565: return static_cast<std::uint32_t>(p.r << 11 | p.g << 5 | p.b);
        case 555: return static_cast<std::uint32_t>(p.r << 10 | p.g << 5 | p.b);
        default: return 0x010101u * static_cast<std::uint32_t>(p.byte);
        }
    }
    // 0x00RRGGBB of a pixel given as an 8-bit colour, in this layout.
    std::uint32_t RawColour(int r, int g, int b) const
    {
        switch (F()) {
        case 8888: return static_cast<std::uint32_t>(r << 16 | g << 8 | b);
        case 565: return static_cast<std::uint32_t>((r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3);
        case 555: return static_cast<std::uint32_t>((r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3);
        default: return static_cast<std::uint32_t>(r << 16 | g << 8 | b);
        }
    }
    void Fill(CDirectDrawSurface& s, int x, int y, int w, int h, std::uint32_t raw)
    {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) SetRaw(s, i, j, raw);
    }
    void FillAll(CDirectDrawSurface& s, std::uint32_t raw) { Fill(s, 0, 0, s.GetWidth(), s.GetHeight(), raw); }
    void SetAlpha(CDirectDrawSurface& s, int x, int y, BYTE a) { s.GetAlphaMap().GetRow(y)[x] = a; }
    void FillAlpha(CDirectDrawSurface& s, BYTE a) { s.GetAlphaMap().Fill(a); }
};

}  // namespace blittest
