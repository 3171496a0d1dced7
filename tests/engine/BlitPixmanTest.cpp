// The blit family against pixman on the same random pictures: exact where an
// operation is the same as a pixman one, within a step or two where only the
// rounding differs (the system floors, pixman rounds).
#include <gtest/gtest.h>
#include <pixman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "engine/EffectTable.h"
#include "tests/engine/BlitFixture.h"

namespace {

using namespace blittest;

// A pixman picture over a surface's own memory, or over a copy of it.
struct Pic {
    pixman_image_t* image = nullptr;
    Pic() = default;
    explicit Pic(pixman_image_t* i) : image(i) {}
    Pic(const Pic&) = delete;
    Pic& operator=(const Pic&) = delete;
    Pic(Pic&& o) noexcept : image(o.image) { o.image = nullptr; }
    Pic& operator=(Pic&& o) noexcept
    {
        std::swap(image, o.image);
        return *this;
    }
    ~Pic()
    {
        if (image) pixman_image_unref(image);
    }
};

pixman_color_t Colour16(int r, int g, int b, int a = 255)
{
    return pixman_color_t{static_cast<uint16_t>(r * 257), static_cast<uint16_t>(g * 257), static_cast<uint16_t>(b * 257),
                          static_cast<uint16_t>(a * 257)};
}

class Pixman : public BlitFixture {
protected:
    // opaque: 8888 read as x8r8g8b8 (no alpha); else a8r8g8b8, whose alpha
    // byte is the fourth byte that copies and adds carry.
    pixman_format_code_t Format(bool opaque) const
    {
        switch (F()) {
        case 8888: return opaque ? PIXMAN_x8r8g8b8 : PIXMAN_a8r8g8b8;
        case 565: return PIXMAN_r5g6b5;
        case 555: return PIXMAN_x1r5g5b5;
        default: return PIXMAN_r8g8b8;
        }
    }
    Pic Wrap(CDirectDrawSurface& s, bool opaque = true)
    {
        return Pic(pixman_image_create_bits(Format(opaque), s.GetWidth(), s.GetHeight(),
                                            reinterpret_cast<uint32_t*>(s.Lock()), s.GetPitch()));
    }
    // A copy of the surface's rows for pixman to work on.
    struct Copy {
        std::vector<uint32_t> bits;
        int pitch = 0;
    };
    Copy CopyOf(CDirectDrawSurface& s)
    {
        Copy c;
        c.pitch = s.GetPitch();
        c.bits.resize(static_cast<std::size_t>(c.pitch) * s.GetHeight() / 4);
        std::memcpy(c.bits.data(), s.Lock(), c.bits.size() * 4);
        return c;
    }
    Pic Wrap(Copy& c, int w, int h, bool opaque = true)
    {
        return Pic(pixman_image_create_bits(Format(opaque), w, h, c.bits.data(), c.pitch));
    }
    // A copy of a plane as a pixman a8 picture, whose rows pixman wants in
    // whole words.
    struct PlanePic {
        std::vector<uint32_t> bits;
        Pic pic;
    };
    static PlanePic Plane(const CAlphaMap& m)
    {
        PlanePic p;
        const int stride = (m.GetWidth() + 3) & ~3;
        p.bits.assign(static_cast<std::size_t>(stride) * m.GetHeight() / 4, 0);
        for (int y = 0; y < m.GetHeight(); ++y)
            std::memcpy(reinterpret_cast<BYTE*>(p.bits.data()) + static_cast<std::ptrdiff_t>(y) * stride, m.GetRow(y),
                        static_cast<std::size_t>(m.GetWidth()));
        p.pic = Pic(pixman_image_create_bits(PIXMAN_a8, m.GetWidth(), m.GetHeight(), p.bits.data(), stride));
        return p;
    }

    void Randomise(CDirectDrawSurface& s, std::mt19937& rng)
    {
        for (int y = 0; y < s.GetHeight(); ++y) {
            BYTE* p = At(s, 0, y);
            for (int i = 0; i < s.GetWidth() * Bpp(); ++i) p[i] = static_cast<BYTE>(rng());
            if (F() == 555)
                for (int x = 0; x < s.GetWidth(); ++x) p[2 * x + 1] &= 0x7F;
        }
    }
    // A smooth picture (a few slow waves), for the filtered comparisons.
    void Smooth(CDirectDrawSurface& s, std::mt19937& rng)
    {
        const int ox = static_cast<int>(rng() % 64), oy = static_cast<int>(rng() % 64);
        for (int y = 0; y < s.GetHeight(); ++y)
            for (int x = 0; x < s.GetWidth(); ++x)
                SetRaw(s, x, y, RawColour((x + ox) * 5 & 255, (y + oy) * 7 & 255, (x + y) * 3 & 255));
    }

    // Channels: B, G, R (and X when asked) of the 8-bit layouts, the fields
    // of the 16-bit ones.
    std::vector<int> Chan(const BYTE* p, bool withX) const
    {
        if (F() == 565 || F() == 555) {
            const unsigned v = p[0] | p[1] << 8;
            return F() == 565 ? std::vector<int>{int(v >> 11), int(v >> 5 & 63), int(v & 31)}
                              : std::vector<int>{int(v >> 10 & 31), int(v >> 5 & 31), int(v & 31)};
        }
        std::vector<int> c{p[0], p[1], p[2]};
        if (withX && F() == 8888) c.push_back(p[3]);
        return c;
    }
    // Largest channel difference between the surface and the copy over
    // (x, y, w, h).
    int MaxDiff(CDirectDrawSurface& s, const Copy& c, int x, int y, int w, int h, bool withX = false)
    {
        int worst = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) {
                const auto a = Chan(At(s, i, j), withX);
                const auto b = Chan(reinterpret_cast<const BYTE*>(c.bits.data()) + static_cast<std::ptrdiff_t>(j) * c.pitch +
                                        static_cast<std::ptrdiff_t>(i) * Bpp(),
                                    withX);
                for (std::size_t k = 0; k < a.size(); ++k) worst = std::max(worst, std::abs(a[k] - b[k]));
            }
        return worst;
    }
    // The whole surface.
    int MaxDiff(CDirectDrawSurface& s, const Copy& c, bool withX = false)
    {
        return MaxDiff(s, c, 0, 0, s.GetWidth(), s.GetHeight(), withX);
    }
};

constexpr int kW = 67, kH = 23;  // odd sizes: every group boundary and remainder

TEST_P(Pixman, CopyIsSrc)
{
    std::mt19937 rng(1);
    auto src = Make(kW, kH), dst = Make(kW, kH);
    Randomise(*src, rng);
    Randomise(*dst, rng);
    Copy ref = CopyOf(*dst);
    dst->BitBlt(3, 2, 50, 17, *src, 9, 4, 0);
    Pic s = Wrap(*src, false), d = Wrap(ref, kW, kH, false);
    pixman_image_composite32(PIXMAN_OP_SRC, s.image, nullptr, d.image, 9, 4, 0, 0, 3, 2, 50, 17);
    EXPECT_EQ(MaxDiff(*dst, ref, true), 0);
}

TEST_P(Pixman, FillRectIsSolidSrc)
{
    if (K() == kDib) GTEST_SKIP() << "the DIB fill is the 888 one, taken by FillRect in 888";
    auto dst = Make(kW, kH);
    std::mt19937 rng(2);
    Randomise(*dst, rng);
    Copy ref = CopyOf(*dst);
    dst->FillRect(-4, 5, 40, 40, 0x9B, 0x37, 0xE2);
    Pic d = Wrap(ref, kW, kH, false);
    const pixman_color_t c = Colour16(0x9B, 0x37, 0xE2, 0);
    const pixman_rectangle16_t r{0, 5, 36, 18};
    // 8888 writes X = 0, which a8r8g8b8 takes as alpha 0.
    pixman_image_fill_rectangles(PIXMAN_OP_SRC, d.image, &c, 1, &r);
    EXPECT_EQ(MaxDiff(*dst, ref, true), 0);
}

TEST_P(Pixman, DrawAlphaMapIsWhiteThroughThePlane)
{
    if (K() == kDib) GTEST_SKIP() << "GDI mode draws no plane";
    auto dst = Make(kW, kH);
    std::mt19937 rng(3);
    Randomise(*dst, rng);
    CAlphaMap plane;
    plane.Create(64, 20);
    for (int i = 0; i < 64 * 20; ++i) plane.GetPlane()[i] = static_cast<BYTE>(rng());
    Copy ref = CopyOf(*dst);
    EXPECT_EQ(dst->DrawAlphaMap(5, -3, 70, 30, plane, 2, 0), 0u);
    const pixman_color_t white = Colour16(255, 255, 255);
    Pic solid(pixman_image_create_solid_fill(&white)), d = Wrap(ref, kW, kH);
    PlanePic m = Plane(plane);
    pixman_image_composite32(PIXMAN_OP_SRC, solid.image, m.pic.image, d.image, 0, 0, 2, 3, 5, 0, 62, 17);
    EXPECT_EQ(MaxDiff(*dst, ref), 0);
}

TEST_P(Pixman, StretchAddIsNearestAdd)
{
    std::mt19937 rng(4);
    auto src = Make(19, 7), dst = Make(kW, kH);
    Randomise(*src, rng);
    Randomise(*dst, rng);
    Copy ref = CopyOf(*dst);
    const int dw = 61, dh = 20;
    EXPECT_EQ(dst->StretchAddBlt(-2, 1, dw, dh, *src), 0u);
    // Dest pixel i samples column floor(i x step / 65536): pixman's nearest
    // sample of pixel centres, shifted back by half a step.
    const int32_t xs = (19 << 16) / dw, ys = (7 << 16) / dh;
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    t.matrix[0][0] = xs;
    t.matrix[1][1] = ys;
    t.matrix[0][2] = 1 - ((xs + 1) >> 1);
    t.matrix[1][2] = 1 - ((ys + 1) >> 1);
    Pic s = Wrap(*src, false), d = Wrap(ref, kW, kH, false);
    pixman_image_set_transform(s.image, &t);
    pixman_image_set_filter(s.image, PIXMAN_FILTER_NEAREST, nullptr, 0);
    pixman_image_composite32(PIXMAN_OP_ADD, s.image, nullptr, d.image, 0, 0, 0, 0, -2, 1, dw, dh);
    EXPECT_EQ(MaxDiff(*dst, ref, true), 0);
}

// Alpha 0 or 255 only: on the plain path a copy or nothing, as OVER of an
// opaque picture through the plane. The vector path mixes any group that
// holds both, a step below the source.
TEST_P(Pixman, BinaryAlphaIsOverThroughThePlane)
{
    std::mt19937 rng(5);
    auto src = Make(kW, kH), dst = Make(kW, kH);
    Randomise(*src, rng);
    Randomise(*dst, rng);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) SetAlpha(*src, x, y, (rng() & 1) ? 255 : 0);
    Copy ref = CopyOf(*dst);
    dst->BitBlt(-3, 2, kW, kH, *src, 0, 0, 2);
    Pic s = Wrap(*src), d = Wrap(ref, kW, kH);
    PlanePic m = Plane(src->GetAlphaMap());
    pixman_image_composite32(PIXMAN_OP_OVER, s.image, m.pic.image, d.image, 3, 0, 3, 0, 0, 2, kW - 3, kH - 2);
    const bool grouped = Vector() && K() == k8Bit;
    EXPECT_LE(MaxDiff(*dst, ref), grouped ? 1 : 0);
}

TEST_P(Pixman, AlphaBlitsAreOverThroughThePlane)
{
    std::mt19937 rng(6);
    for (LONG opacity : {-1L, 200L, 77L}) {
        auto src = Make(kW, kH), dst = Make(kW, kH);
        Randomise(*src, rng);
        Randomise(*dst, rng);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) SetAlpha(*src, x, y, static_cast<BYTE>(rng()));
        Copy ref = CopyOf(*dst);
        if (opacity < 0) {
            dst->BitBlt(0, 0, kW, kH, *src, 0, 0, 2);
        } else {
            if (K() == kDib) continue;  // GDI-mode surfaces have no description to clip against
            dst->BitBltAlpha(0, 0, kW, kH, *src, 0, 0, opacity);
        }
        // The mask: the plane, times the opacity.
        Pic s = Wrap(*src), d = Wrap(ref, kW, kH);
        PlanePic m = Plane(src->GetAlphaMap());
        if (opacity >= 0) {
            const pixman_color_t o = Colour16(0, 0, 0, static_cast<int>(opacity));
            Pic solid(pixman_image_create_solid_fill(&o));
            pixman_image_composite32(PIXMAN_OP_IN, solid.image, nullptr, m.pic.image, 0, 0, 0, 0, 0, 0, kW, kH);
        }
        pixman_image_composite32(PIXMAN_OP_OVER, s.image, m.pic.image, d.image, 0, 0, 0, 0, 0, 0, kW, kH);
        // Floors against pixman's rounding: two steps; the vector path's
        // opacity weight, a step high at times, adds one.
        EXPECT_LE(MaxDiff(*dst, ref), opacity >= 0 && Vector() && K() == k8Bit ? 3 : 2) << "opacity " << opacity;
    }
}

TEST_P(Pixman, BlendsAreOverByLevelAndByPlane)
{
    std::mt19937 rng(7);
    auto a = Make(kW, kH), b = Make(kW, kH), out = Make(kW, kH);
    Randomise(*a, rng);
    Randomise(*b, rng);
    for (int level : {1, 64, 128, 200, 254}) {
        Randomise(*out, rng);
        Copy ref = CopyOf(*a);
        RECT r;
        out->BlendBlt(&r, *a, 2, 1, 60, 20, *b, 5, 3, static_cast<BYTE>(level));
        const pixman_color_t l = Colour16(0, 0, 0, level);
        Pic sb = Wrap(*b), m(pixman_image_create_solid_fill(&l)), d = Wrap(ref, kW, kH);
        pixman_image_composite32(PIXMAN_OP_OVER, sb.image, m.image, d.image, 5, 3, 0, 0, 2, 1, 60, 20);
        EXPECT_LE(MaxDiff(*out, ref, 2, 1, 60, 20), K() == k16Bit ? 1 : 2) << "level " << level;
    }
    std::vector<BYTE> plane(kW * kH);
    for (BYTE& p : plane) p = static_cast<BYTE>(rng());
    Copy ref = CopyOf(*a);
    out->BlendByPlane(*a, *b, plane.data());
    CAlphaMap m;
    m.Create(kW, kH);
    m.SetBits(plane.data(), static_cast<DWORD>(plane.size()));
    Pic sb = Wrap(*b), d = Wrap(ref, kW, kH);
    PlanePic pm = Plane(m);
    pixman_image_composite32(PIXMAN_OP_OVER, sb.image, pm.pic.image, d.image, 0, 0, 0, 0, 0, 0, kW, kH);
    EXPECT_LE(MaxDiff(*out, ref), K() == k16Bit ? 1 : 2) << "by plane";
}

TEST_P(Pixman, FadesAreOverOfAColour)
{
    std::mt19937 rng(8);
    for (int level : {1, 100, 255}) {
        auto s = Make(kW, kH);
        Randomise(*s, rng);
        Copy ref = CopyOf(*s);
        s->FadeRect(4, 3, 50, 50, static_cast<BYTE>(level), 30, 140, 250);
        const pixman_color_t c = Colour16(30, 140, 250), l = Colour16(0, 0, 0, level);
        Pic solid(pixman_image_create_solid_fill(&c)), m(pixman_image_create_solid_fill(&l)), d = Wrap(ref, kW, kH);
        pixman_image_composite32(PIXMAN_OP_OVER, solid.image, m.image, d.image, 0, 0, 0, 0, 4, 3, 50, kH - 3);
        EXPECT_LE(MaxDiff(*s, ref), 1) << "level " << level;
    }
}

TEST_P(Pixman, ScreenBltIsScreen)
{
    std::mt19937 rng(9);
    auto src = Make(kW, kH), dst = Make(kW, kH);
    Randomise(*src, rng);
    Randomise(*dst, rng);
    // No key pixels in the source.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if ((Raw(*src, x, y) & (F() == 8888 ? 0xFFFFFFFFu : 0xFFFFFFu)) == RawColour(0, 255, 0)) SetRaw(*src, x, y, 0);
    if (F() == 8888)
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) At(*src, x, y)[3] = 0;  // X mixes too; keep it out of the comparison
    Copy ref = CopyOf(*dst);
    EXPECT_EQ(dst->ScreenBlt(0, 0, kW, kH, *src, 0, 0), 0u);
    Pic s = Wrap(*src), d = Wrap(ref, kW, kH);
    pixman_image_composite32(PIXMAN_OP_SCREEN, s.image, nullptr, d.image, 0, 0, 0, 0, 0, 0, kW, kH);
    // Divisions by 256 (or the field's size) where screen divides by 255.
    EXPECT_LE(MaxDiff(*dst, ref), 2);
}

// An opaque source zoomed by 1.5: the filtered inside (away from the last
// row and column, where the system reads the spare rows) against pixman's
// bilinear filter at the same sample positions.
TEST_P(Pixman, ZoomInsideIsBilinear)
{
    std::mt19937 rng(10);
    auto src = Make(40, 14), dst = Make(kW, kH);
    Smooth(*src, rng);
    FillAlpha(*src, 255);
    Randomise(*dst, rng);
    Copy ref = CopyOf(*dst);
    EXPECT_EQ(dst->ZoomAlphaBlt(-1, 0, *src, 1536), 0u);
    const int32_t xs = (40 << 16) / 60, ys = (14 << 16) / 21;
    pixman_transform_t t;
    pixman_transform_init_identity(&t);
    t.matrix[0][0] = xs;
    t.matrix[1][1] = ys;
    t.matrix[0][2] = 32768 - ((xs + 1) >> 1);
    t.matrix[1][2] = 32768 - ((ys + 1) >> 1);
    Pic s = Wrap(*src), d = Wrap(ref, kW, kH);
    pixman_image_set_transform(s.image, &t);
    pixman_image_set_filter(s.image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_composite32(PIXMAN_OP_SRC, s.image, nullptr, d.image, 0, 0, 0, 0, -1, 0, 60, 21);
    // Inside: destination columns whose right neighbour is a source column.
    // The 16-bit filters lose a step at each of their weighings.
    EXPECT_LE(MaxDiff(*dst, ref, 0, 0, 56, 19), F() == 555 ? 3 : 2);
}

INSTANTIATE_TEST_SUITE_P(FormatsAndPaths, Pixman, kAllPaths, PathName);

// Planes have one layout: copy, saturating add and fill are pixman's a8 SRC,
// ADD and fill.
TEST(PixmanPlanes, CopyAddFill)
{
    constexpr int kW = 68;  // plane rows are the width, pixman's whole words
    std::mt19937 rng(11);
    CAlphaMap a, b;
    a.Create(kW, kH);
    b.Create(kW, kH);
    std::vector<BYTE> ref(kW * kH);
    for (int mode : {0, 1}) {
        for (int i = 0; i < kW * kH; ++i) {
            a.GetPlane()[i] = static_cast<BYTE>(rng());
            b.GetPlane()[i] = static_cast<BYTE>(rng());
        }
        std::memcpy(ref.data(), a.GetPlane(), ref.size());
        ASSERT_EQ(a.BitBlt(-2, 3, 50, 30, b, 1, 0, static_cast<DWORD>(mode)), 0u);
        Pic s(pixman_image_create_bits(PIXMAN_a8, kW, kH, reinterpret_cast<uint32_t*>(b.GetPlane()), kW));
        Pic d(pixman_image_create_bits(PIXMAN_a8, kW, kH, reinterpret_cast<uint32_t*>(ref.data()), kW));
        pixman_image_composite32(mode ? PIXMAN_OP_ADD : PIXMAN_OP_SRC, s.image, nullptr, d.image, 3, 0, 0, 0, 0, 3, 48,
                                 20);
        EXPECT_EQ(std::memcmp(ref.data(), a.GetPlane(), ref.size()), 0) << "mode " << mode;
    }
    std::memcpy(ref.data(), a.GetPlane(), ref.size());
    a.FillRect(-5, -5, 30, 12, 0xA7);
    const pixman_color_t c = Colour16(0, 0, 0, 0xA7);
    const pixman_rectangle16_t r{0, 0, 25, 7};
    Pic d(pixman_image_create_bits(PIXMAN_a8, kW, kH, reinterpret_cast<uint32_t*>(ref.data()), kW));
    pixman_image_fill_rectangles(PIXMAN_OP_SRC, d.image, &c, 1, &r);
    EXPECT_EQ(std::memcmp(ref.data(), a.GetPlane(), ref.size()), 0) << "fill";
}

}  // namespace
