// The blit family at the numeric edges of its formulas, in every pixel format
// and GDI mode, on the vector and the plain path.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/BlitKernels.h"
#include "engine/EffectTable.h"
#include "tests/engine/BlitFixture.h"

namespace {

using namespace blittest;
using Channels = std::vector<int>;

class Blits : public BlitFixture {
protected:
    // The bytes of an 8-bit pixel, or the red, green and blue fields of a
    // 16-bit one.
    Channels Chan(CDirectDrawSurface& s, int x, int y)
    {
        const std::uint32_t v = Raw(s, x, y);
        if (F() == 565) return {static_cast<int>(v >> 11), static_cast<int>(v >> 5 & 63), static_cast<int>(v & 31)};
        if (F() == 555) return {static_cast<int>(v >> 10 & 31), static_cast<int>(v >> 5 & 31), static_cast<int>(v & 31)};
        Channels c;
        for (int k = 0; k < Bpp(); ++k) c.push_back(static_cast<int>(v >> (8 * k) & 255));
        return c;
    }
    Channels Want(Px p) { return Is16() ? Channels{p.r, p.g, p.b} : Channels(static_cast<std::size_t>(Bpp()), p.byte); }
    // The full green field of the format, and a green given in 6 or 5 bits.
    int G(int g6, int g5) const { return F() == 565 ? g6 : g5; }
    // The expected pixel of this kind of layout and path.
    Px Pick(Px plain8, Px vector8, Px dibPlain, Px dibVector, Px sixteen) const
    {
        switch (K()) {
        case k8Bit: return Vector() ? vector8 : plain8;
        case kDib: return Vector() ? dibVector : dibPlain;
        default: return sixteen;
        }
    }
    void EnsureTrigTables()
    {
        if (!GetEffectTable().SinTable) GetEffectTable().Init(16, 16);
        ASSERT_NE(GetEffectTable().SinTable, nullptr);
    }
};

// Mode 2 over rows of 8 pixels (whole groups in every layout), read at the
// first and the last pixel.
TEST_P(Blits, AlphaBlitEnds)
{
    struct Case {
        const char* what;
        BYTE alpha;
        Px s, d;
        Px plain8, vector8, dib, sixteen;
    };
    const int g = G(63, 31);
    const Case cases[] = {
        {"alpha 0 leaves", 0, {200, 20, G(40, 20), 20}, {100, 10, 20, 10}, {100}, {100}, {100}, {0, 10, 20, 10}},
        {"alpha 255 copies (in whole groups too)", 255, {200, 20, G(40, 20), 20}, {100, 10, 20, 10}, {200}, {200},
         {200}, {0, 20, G(40, 20), 20}},
        // Vector groups: floor((s a + d (255 - a)) / 256); plain: M(s, a) + I(d, a).
        {"half over black", 128, {255, 31, g, 31}, {0, 0, 0, 0}, {128}, {127}, {128}, {0, 15, G(31, 15), 15}},
        // The 16-bit alpha is widened to a + 1: 2 x 128 / 256 = 1.
        {"widened alpha", 127, {2, 2, 2, 2}, {0, 0, 0, 0}, {0}, {0}, {1}, {0, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        auto src = Make(8, 2), dst = Make(8, 2);
        FillAll(*src, RawOf(c.s));
        FillAll(*dst, RawOf(c.d));
        FillAlpha(*src, c.alpha);
        EXPECT_EQ(dst->BitBlt(0, 0, 8, 2, *src, 0, 0, 2), 0u);
        const Px want = Pick(c.plain8, c.vector8, c.dib, c.dib, c.sixteen);
        EXPECT_EQ(Chan(*dst, 0, 0), Want(want)) << c.what;
        EXPECT_EQ(Chan(*dst, 7, 1), Want(want)) << c.what;
    }
}

// The vector path mixes eight bytes (four 16-bit pixels) at a time from the
// row's first byte; what is left after the last whole group takes the
// plain formula.
TEST_P(Blits, AlphaBlitGroupBoundaries)
{
    // A row of 3 pixels: 9 bytes in 888, whose ninth byte is a remainder.
    {
        auto src = Make(3, 1), dst = Make(3, 1);
        FillAll(*src, RawOf({255, 31, G(63, 31), 31}));
        FillAll(*dst, 0);
        FillAlpha(*src, 128);
        dst->BitBlt(0, 0, 3, 1, *src, 0, 0, 2);
        std::vector<Channels> want(3, Want(Pick({128}, {127}, {128}, {128}, {0, 15, G(31, 15), 15})));
        if (K() == k8Bit && Vector()) {
            if (F() == 888) want[2] = {127, 127, 128};
            else want[2] = {128, 128, 128, 128};  // 8888: the third pixel is the remainder
        }
        for (int x = 0; x < 3; ++x) EXPECT_EQ(Chan(*dst, x, 0), want[x]) << "9-byte row, pixel " << x;
    }
    // Alphas 255, 254, 255, 255: one alpha below 255 turns its whole group
    // into mixing, where 255 gives floor(s x 255 / 256).
    {
        auto src = Make(4, 1), dst = Make(4, 1);
        FillAll(*src, RawOf({200, 25, G(50, 25), 25}));
        FillAll(*dst, RawOf({100, 12, G(25, 12), 12}));
        const BYTE alphas[] = {255, 254, 255, 255};
        for (int x = 0; x < 4; ++x) SetAlpha(*src, x, 0, alphas[x]);
        dst->BitBlt(0, 0, 4, 1, *src, 0, 0, 2);
        std::vector<Channels> want;
        if (K() == k16Bit) {
            const Channels s{25, G(50, 25), 25};
            want = {s, {24, G(49, 24), 24}, s, s};
        } else if (K() == kDib) {
            want = {{200, 200, 200}, {199, 199, 199}, {200, 200, 200}, {200, 200, 200}};
        } else if (!Vector()) {
            want.assign(4, Want({200}));
        } else if (F() == 888) {
            want = {{199, 199, 199}, {198, 198, 198}, {199, 199, 200}, {200, 200, 200}};
        } else {
            want = {Want({199}), Want({198}), Want({200}), Want({200})};
        }
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Chan(*dst, x, 0), want[x]) << "alphas 255/254, pixel " << x;
    }
}

TEST_P(Blits, BitBltAlphaOpacity)
{
    struct Case {
        const char* what;
        BYTE alpha;
        LONG opacity;
        Px plain8, vector8, sixteen;
    };
    const Case cases[] = {
        {"opacity 0 draws nothing", 255, 0, {0}, {0}, {0, 0, 0, 0}},
        // floor(256 x 129 / 256) = 129.
        {"opacity 128 over alpha 255", 255, 128, {129}, {128}, {0, 15, G(31, 15), 15}},
        // Opacity 255 raises an 8-bit alpha by one and keeps the 16-bit one.
        {"opacity 255 over alpha 100", 100, 255, {101}, {100}, {0, 12, G(24, 12), 12}},
    };
    for (const Case& c : cases) {
        auto src = Make(8, 1), dst = Make(8, 1);
        FillAll(*src, RawOf({255, 31, G(63, 31), 31}));
        FillAll(*dst, 0);
        FillAlpha(*src, c.alpha);
        // GDI-mode surfaces have no description to clip against.
        EXPECT_EQ(dst->BitBltAlpha(0, 0, 8, 1, *src, 0, 0, c.opacity), K() == kDib ? 1u : 0u) << c.what;
        EXPECT_EQ(Chan(*dst, 0, 0), Want(Pick(c.plain8, c.vector8, {0}, {0}, c.sixteen))) << c.what;
    }
    auto s = Make(4, 4);
    EXPECT_EQ(s->BitBltAlpha(0, 0, 4, 4, *s, 0, 0, 255), 4u);
    EXPECT_EQ(s->InnerAlphaBlt(0, 0, 4, 4, *s, 0, 0), 4u);
}

TEST_P(Blits, CopiesOntoItself)
{
    auto s = Make(6, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) SetRaw(*s, x, y, RawOf({y * 6 + x + 1, y + 1, x + 1, 1}));
    std::vector<std::uint32_t> before;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x) before.push_back(Raw(*s, x, y));
    const auto old = [&](int x, int y) { return before[static_cast<std::size_t>(y * 6 + x)]; };

    // Mode 2 onto itself: nothing drawn, but the rectangle is dirty.
    FillAlpha(*s, 255);
    s->ClearDirtyRect();
    EXPECT_EQ(s->BitBlt(1, 1, 2, 2, *s, 0, 0, 2), 0u);
    if (K() != kDib) {
        EXPECT_EQ(s->IsDirty(), 1u);
        EXPECT_EQ(s->GetDirtyRect().right, 3);
    }
    EXPECT_EQ(Raw(*s, 1, 1), old(1, 1));

    // Down and right, overlapping: every pixel lands as if read first.
    s->BitBlt(1, 1, 5, 3, *s, 0, 0, 0);
    // Keyed, along one row to the right, overlapping.
    s->BitBlt(1, 0, 5, 1, *s, 0, 0, 1);
    if (K() == kDib) {
        // The DIB twin leaves an image that is its own source alone.
        EXPECT_EQ(Raw(*s, 5, 3), old(5, 3));
        return;
    }
    for (int y = 1; y < 4; ++y)
        for (int x = 1; x < 6; ++x) EXPECT_EQ(Raw(*s, x, y), old(x - 1, y - 1)) << x << "," << y;
    for (int x = 1; x < 6; ++x) EXPECT_EQ(Raw(*s, x, 0), old(x - 1, 0)) << x;
}

TEST_P(Blits, BlendBltLevels)
{
    auto a = Make(8, 2), b = Make(8, 2), out = Make(8, 2);
    FillAll(*a, 0);
    FillAll(*b, RawOf({255, 31, G(63, 31), 31}));
    FillAll(*out, RawOf({9, 9, 9, 9}));
    RECT r;

    // Levels 0 and 255 on a surface: nothing, or BitBlt's copy; no rectangle.
    if (K() != kDib) {
        out->ClearDirtyRect();
        EXPECT_EQ(out->BlendBlt(&r, *a, 0, 0, 8, 2, *b, 0, 0, 0)->right, 0);
        EXPECT_EQ(out->IsDirty(), 0u);
        EXPECT_EQ(Raw(*out, 0, 0), RawOf({9, 9, 9, 9}));
        EXPECT_EQ(out->BlendBlt(&r, *a, 0, 0, 8, 2, *b, 0, 0, 255)->right, 0);
        EXPECT_EQ(Raw(*out, 7, 1), Raw(*b, 7, 1));
        EXPECT_EQ(out->IsDirty(), 1u);
        FillAll(*out, RawOf({9, 9, 9, 9}));
    } else {
        // The DIB twin has no special levels: level 0 leaves the groups of the
        // destination on the vector path and writes the first image on the plain.
        // Three pixels: one whole group and a ninth byte.
        EXPECT_EQ(out->BlendBlt(&r, *a, 0, 0, 3, 1, *b, 0, 0, 0)->right, 3);
        EXPECT_EQ(Chan(*out, 0, 0), Want({Vector() ? 9 : 0}));
        EXPECT_EQ(Chan(*out, 2, 0), (Vector() ? Channels{9, 9, 0} : Channels{0, 0, 0}));
        FillAll(*out, RawOf({9, 9, 9, 9}));
    }

    // Level 128 from 0 to full: 127 on the 8-bit vector path, 128 on the plain.
    EXPECT_EQ(out->BlendBlt(&r, *a, 0, 0, 8, 2, *b, 0, 0, 128)->right, 8);
    EXPECT_EQ(Chan(*out, 0, 1), Want(Pick({128}, {127}, {128}, {127}, {0, 15, G(31, 15), 15})));

    // Two pixels of 888 are less than one group: all plain.
    FillAll(*out, 0);
    out->BlendBlt(&r, *a, 0, 0, 2, 1, *b, 0, 0, 128);
    if (F() == 888) {
        EXPECT_EQ(Chan(*out, 1, 0), Want({128}));
    }

    // The first image may be the destination: the second mixed in place.
    FillAll(*out, RawOf({100, 10, 20, 10}));
    out->BlendBlt(&r, *out, 2, 0, 2, 1, *b, 0, 0, 64);
    EXPECT_NE(Raw(*out, 2, 0), RawOf({100, 10, 20, 10}));
    EXPECT_EQ(Raw(*out, 1, 0), RawOf({100, 10, 20, 10}));

    // A first image smaller than the rectangle cuts it.
    auto small = Make(3, 1);
    FillAll(*small, 0);
    FillAll(*out, RawOf({9, 9, 9, 9}));
    const RECT* cut = out->BlendBlt(&r, *small, 0, 0, 8, 2, *b, 0, 0, 128);
    EXPECT_EQ((std::vector<LONG>{cut->left, cut->top, cut->right, cut->bottom}), (std::vector<LONG>{0, 0, 3, 1}));
    EXPECT_EQ(Raw(*out, 3, 0), RawOf({9, 9, 9, 9}));
    EXPECT_EQ(Raw(*out, 0, 1), RawOf({9, 9, 9, 9}));
}

TEST_P(Blits, BlendByPlaneEnds)
{
    const int w = 8, h = 2;
    auto a = Make(w, h), b = Make(w, h), out = Make(w, h);
    FillAll(*a, RawOf({40, 5, 10, 5}));
    FillAll(*b, RawOf({200, 25, G(50, 25), 25}));
    std::vector<BYTE> plane(w * h, 0);
    EXPECT_EQ(out->BlendByPlane(*a, *b, plane.data()), 0u);
    // floor(A x 255 / 256) on the 8-bit vector paths.
    EXPECT_EQ(Chan(*out, 0, 0), Want(Pick({40}, {39}, {40}, {39}, {0, 5, 10, 5})));
    plane.assign(plane.size(), 255);
    out->BlendByPlane(*a, *b, plane.data());
    EXPECT_EQ(Chan(*out, 7, 1), Want(Pick({200}, {199}, {200}, {199}, {0, 25, G(50, 25), 25})));
    if (K() != kDib) {
        const RECT d = out->GetDirtyRect();
        EXPECT_EQ((std::vector<LONG>{d.left, d.top, d.right, d.bottom}), (std::vector<LONG>{0, 0, w, h}));
    }
    // A second image smaller than the first is not read past its end.
    auto narrow = Make(3, 1);
    FillAll(*narrow, RawOf({200, 25, G(50, 25), 25}));
    FillAll(*out, 0);
    EXPECT_EQ(out->BlendByPlane(*a, *narrow, plane.data()), 0u);
    EXPECT_NE(Raw(*out, 2, 0), 0u);
    EXPECT_EQ(Raw(*out, 3, 0), 0u);
    EXPECT_EQ(Raw(*out, 0, 1), 0u);
}

// Lines as the stepping rule draws them, in four octants, as pixel lists.
TEST_P(Blits, LinesInFourOctants)
{
    struct Case {
        LONG x1, y1, x2, y2;
        std::vector<std::pair<int, int>> pixels;
    };
    const Case cases[] = {
        {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},           // x-major, right and down
        {1, 0, 0, 3, {{1, 0}, {1, 1}, {0, 2}, {0, 3}}},                   // y-major, left and down
        {4, 3, 0, 1, {{4, 3}, {3, 2}, {2, 2}, {1, 1}, {0, 1}}},           // x-major, left and up
        {2, 4, 3, 0, {{2, 4}, {2, 3}, {3, 2}, {3, 1}, {3, 0}}},           // y-major, right and up
        {3, 3, 3, 3, {{3, 3}}},                                           // one point
        {-3, 2, 9, 2, {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}},  // clipped at both ends
    };
    for (const Case& c : cases) {
        auto s = Make(6, 5);
        FillAll(*s, 0);
        EXPECT_EQ(s->DrawLine(c.x1, c.y1, c.x2, c.y2, 255), 0u);
        std::vector<std::pair<int, int>> drawn;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                if (Raw(*s, x, y) != 0) drawn.emplace_back(x, y);
        auto want = c.pixels;
        std::sort(want.begin(), want.end(), [](auto p, auto q) { return p.second != q.second ? p.second < q.second : p.first < q.first; });
        EXPECT_EQ(drawn, want) << c.x1 << "," << c.y1 << " to " << c.x2 << "," << c.y2;
    }
    auto s = Make(6, 5);
    EXPECT_EQ(s->DrawLine(-5, -5, -1, -9, 255), 0u);
}

TEST_P(Blits, LineLevelsAndMasks)
{
    auto s = Make(4, 1);
    FillAll(*s, RawOf({100, 30, G(62, 30), 30}));
    s->DrawLine(0, 0, 0, 0, 0);
    s->DrawLine(1, 0, 1, 0, 255);
    s->DrawLine(2, 0, 2, 0, 8);
    EXPECT_EQ(Chan(*s, 0, 0), Want(K() == k16Bit ? Px{0, 30, G(62, 30), 30} : Px{100}));
    if (K() != k16Bit) {
        EXPECT_EQ(Chan(*s, 1, 0), Want({255}));
    }
    // 565 adds the grey (1, 2, 1) and saturates; 555 moves each field by 8 / 256 toward 31.
    if (F() == 565) {
        EXPECT_EQ(Chan(*s, 2, 0), (Channels{31, 63, 31}));
    }
    if (F() == 555) {
        EXPECT_EQ(Chan(*s, 2, 0), (Channels{30, 30, 30}));
    }

    // A surface skips pixels of alpha 1-255; the DIB twin only those of 255.
    auto m = Make(3, 1);
    FillAll(*m, 0);
    SetAlpha(*m, 0, 0, 0);
    SetAlpha(*m, 1, 0, 1);
    SetAlpha(*m, 2, 0, 255);
    m->DrawLine(0, 0, 2, 0, 255);
    EXPECT_NE(Raw(*m, 0, 0), 0u);
    EXPECT_EQ(Raw(*m, 1, 0) != 0, K() == kDib);
    EXPECT_EQ(Raw(*m, 2, 0), 0u);
    CAlphaMap mask;
    mask.Create(3, 1);
    mask.GetRow(0)[0] = 255;
    FillAll(*m, 0);
    m->DrawLineMasked(0, 0, 2, 0, 255, mask);
    EXPECT_EQ(Raw(*m, 0, 0), 0u);
    EXPECT_NE(Raw(*m, 2, 0), 0u);
}

TEST_P(Blits, FadesTowardAColour)
{
    auto s = Make(5, 2);
    const std::uint32_t start = RawColour(40, 80, 120);
    FillAll(*s, start);
    EXPECT_EQ(s->Fade(0, 255, 0, 255), 0u);
    EXPECT_EQ(Raw(*s, 0, 0), start);
    EXPECT_EQ(s->FadeRect(1, 1, 10, 10, 255, 200, 100, 50), 0u);
    EXPECT_EQ(Raw(*s, 0, 1), start);
    EXPECT_EQ(Raw(*s, 0, 0), start);
    if (K() == k16Bit) {
        // At 255 a 16-bit field can stay a step short: 5 + floor(20 x 255 / 256) = 24.
        EXPECT_EQ(Chan(*s, 4, 1), (Channels{24, G(24, 11), 6}));
    } else {
        EXPECT_EQ(Raw(*s, 4, 1) & 0xFFFFFF, 0xC86432u);
    }
    EXPECT_EQ(s->FadeRect(9, 9, 2, 2, 128, 0, 0, 0), K() == kDib ? 0u : 1u);
}

TEST_P(Blits, ScreenBlend)
{
    auto src = Make(3, 1), dst = Make(3, 1);
    const std::uint32_t d = RawOf({100, 10, G(20, 10), 10});
    FillAll(*dst, d);
    FillAll(*src, 0);
    EXPECT_EQ(dst->ScreenBlt(0, 0, 3, 1, *src, 0, 0), 0u);
    EXPECT_EQ(Raw(*dst, 0, 0), d);
    FillAll(*src, RawOf({255, 31, G(63, 31), 31}));
    SetRaw(*src, 2, 0, RawColour(0, 255, 0));  // the key
    dst->ScreenBlt(0, 0, 3, 1, *src, 0, 0);
    // d + floor(255 x (255 - d) / 256) = 254; 16-bit: d + floor(31 x (31 - d) / 32).
    EXPECT_EQ(Chan(*dst, 0, 0), Want({254, 30, G(62, 30), 30}));
    EXPECT_EQ(Raw(*dst, 2, 0), d);
    EXPECT_EQ(dst->ScreenBlt(5, 0, 3, 1, *src, 0, 0), 3u);
}

TEST_P(Blits, NegaPosiTwice)
{
    auto s = Make(3, 2);
    std::vector<std::uint32_t> px;
    for (int i = 0; i < 6; ++i) {
        std::uint32_t v = 0x9A3C5E71u * static_cast<std::uint32_t>(i + 1);
        if (F() == 555) v &= 0x7FFF;
        SetRaw(*s, i % 3, i / 3, v);
        px.push_back(Raw(*s, i % 3, i / 3));
    }
    s->NegaPosi();
    EXPECT_EQ(Raw(*s, 0, 0) & 0xFFFFFF, ~px[0] & (F() == 555 ? 0x7FFFu : F() == 565 ? 0xFFFFu : 0xFFFFFFu));
    s->NegaPosi();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(Raw(*s, i % 3, i / 3), F() == 8888 ? px[i] & 0xFFFFFF : px[i]) << i;
}

TEST_P(Blits, NoiseFromTheSeed)
{
    auto s = Make(5, 2);
    FillAll(*s, RawOf({7, 7, 7, 7}));
    NoiseSeed = 1;
    EXPECT_EQ(s->Noise(0, 0, 1, 2), 0u);  // one pixel wide: no pair
    EXPECT_EQ(NoiseSeed, 1u);
    EXPECT_EQ(s->Noise(0, 0, 5, 2), 0u);
    if (K() == kDib) {
        EXPECT_EQ(Raw(*s, 0, 0), RawOf({7}));
        return;
    }
    const int greys[] = {198, 126, 129, 107};
    for (int i = 0; i < 4; ++i) {
        const int v = greys[i];
        for (int k = 0; k < 2; ++k) EXPECT_EQ(Raw(*s, (i % 2) * 2 + k, i / 2), RawColour(v, v, v)) << i;
    }
    EXPECT_EQ(Raw(*s, 4, 0), RawOf({7, 7, 7, 7}));  // the odd last pixel stays
    EXPECT_EQ(Raw(*s, 4, 1), RawOf({7, 7, 7, 7}));
}

TEST_P(Blits, ColourKeyReplace)
{
    auto src = Make(3, 1), dst = Make(3, 1);
    FillAll(*dst, RawColour(1, 2, 3));
    SetRaw(*src, 0, 0, RawColour(0, 255, 0));
    SetRaw(*src, 1, 0, RawColour(255, 0, 255));
    SetRaw(*src, 2, 0, RawColour(10, 20, 30));
    EXPECT_EQ(dst->ColorKeyReplaceBlt(0, 0, 3, 1, *src, 0, 0, 40, 80, 120), 0u);
    EXPECT_EQ(Raw(*dst, 0, 0), RawColour(1, 2, 3));
    EXPECT_EQ(Raw(*dst, 1, 0), RawColour(40, 80, 120));
    EXPECT_EQ(Raw(*dst, 2, 0), RawColour(10, 20, 30));
    // Magenta written as magenta: a plain keyed copy.
    dst->ColorKeyReplaceBlt(0, 0, 3, 1, *src, 0, 0, 255, 0, 255);
    EXPECT_EQ(Raw(*dst, 1, 0), RawColour(255, 0, 255));
}

TEST_P(Blits, AlphaPlaneAsGrey)
{
    auto s = Make(3, 1);
    FillAll(*s, RawOf({77, 1, 1, 1}));
    CAlphaMap plane;
    plane.Create(3, 1);
    plane.GetRow(0)[1] = 0x9C;
    EXPECT_EQ(s->DrawAlphaMap(0, 0, 3, 1, plane, 0, 0), 0u);
    if (K() == kDib) return;
    EXPECT_EQ(Raw(*s, 0, 0) & 0xFFFFFF, 0u);
    EXPECT_EQ(Raw(*s, 1, 0), RawColour(0x9C, 0x9C, 0x9C) | (F() == 8888 ? 77u << 24 : 0u));
    CAlphaMap none;
    EXPECT_EQ(s->DrawAlphaMap(0, 0, 3, 1, none, 0, 0), 1u);
}

TEST_P(Blits, ZoomAlphaBltUnscaled)
{
    auto src = Make(3, 2), dst = Make(3, 2);
    for (int i = 0; i < 6; ++i) SetRaw(*src, i % 3, i / 3, RawColour(40 * i, 255 - 30 * i, 17 * i));
    FillAlpha(*src, 255);
    FillAll(*dst, 0);
    FillAlpha(*dst, 10);
    EXPECT_EQ(dst->ZoomAlphaBlt(0, 0, *src, 1024), 0u);
    EXPECT_EQ(dst->GetAlphaMap().GetRow(1)[2], 255);  // 10 + 255 saturates
    if (K() != k16Bit) {
        for (int i = 0; i < 6; ++i) EXPECT_EQ(Raw(*dst, i % 3, i / 3) & 0xFFFFFF, Raw(*src, i % 3, i / 3) & 0xFFFFFF);
    } else {
        // Opaque white loses a step in the 16-bit fields.
        FillAll(*src, RawColour(255, 255, 255));
        dst->ZoomAlphaBlt(0, 0, *src, 1024);
        EXPECT_EQ(Raw(*dst, 1, 1), F() == 565 ? 0xF7DFu : 0x7BDCu);
    }
    auto wide = Make(100, 1);
    EXPECT_EQ(dst->ZoomAlphaBlt(0, 0, *wide, 1), 1u);
    EXPECT_EQ(dst->ZoomAlphaBlt(9, 0, *src, 1024), 3u);

    // A pixel whose top-left source alpha is 0 is skipped, except in 565,
    // which skips only when all four neighbours are 0.
    FillAll(*src, RawColour(255, 255, 255));
    FillAlpha(*src, 255);
    SetAlpha(*src, 0, 0, 0);
    FillAll(*dst, 0);
    dst->ZoomAlphaBlt(0, 0, *src, 2048);
    EXPECT_EQ(Raw(*dst, 1, 0) != 0, F() == 565);  // half way between alpha 0 and 255
    EXPECT_NE(Raw(*dst, 2, 0), 0u);
}

TEST_P(Blits, ZoomAlphaBltOpacity)
{
    auto src = Make(4, 2), dst = Make(4, 2);
    FillAll(*src, RawColour(200, 100, 50));
    FillAlpha(*src, 255);
    FillAll(*dst, 0);
    FillAlpha(*dst, 0);
    EXPECT_EQ(dst->ZoomAlphaBltOpacity(0, 0, *src, 0, 0, 4, 2, 1024, 0), 0u);
    EXPECT_EQ(dst->ZoomAlphaBltOpacity(0, 0, *src, 0, 0, 4, 2, 1024, 256), 0u);
    EXPECT_EQ(Raw(*dst, 0, 0), 0u);
    if (K() == kDib) {
        EXPECT_EQ(dst->ZoomAlphaBltOpacity(0, 0, *src, 0, 0, 4, 2, 1024, 255), 0u);
        EXPECT_EQ(Raw(*dst, 0, 0), 0u);
        return;
    }
    // Opacity 255 over alpha 255 weighs 255: the same as ZoomAlphaBlt,
    // without touching the destination's plane.
    EXPECT_EQ(dst->ZoomAlphaBltOpacity(0, 0, *src, 0, 0, 4, 2, 1024, 255), 0u);
    auto ref = Make(4, 2);
    FillAll(*ref, 0);
    ref->ZoomAlphaBlt(0, 0, *src, 1024);
    EXPECT_EQ(Raw(*dst, 3, 1), Raw(*ref, 3, 1));
    EXPECT_EQ(dst->GetAlphaMap().GetRow(0)[0], 0);
    // A zoom that leaves no width is refused; a rectangle past the source is cut.
    EXPECT_EQ(dst->ZoomAlphaBltOpacity(0, 0, *src, 0, 0, 4, 2, 100, 255), 1u);
    EXPECT_EQ(dst->ZoomAlphaBltOpacity(0, 0, *src, 9, 0, 4, 2, 1024, 255), 1u);
    EXPECT_EQ(dst->ZoomAlphaBltOpacity(0, 0, *src, 3, 1, 400, 400, 8192, 128), 0u);
    // A small rectangle far right, whose scaled position runs past the
    // source's last column: the samples stop at that column.
    auto wide = Make(100, 2);
    FillAlpha(*wide, 255);
    auto big = Make(8, 4);
    EXPECT_EQ(big->ZoomAlphaBltOpacity(0, 0, *wide, 97, 0, 3, 2, 1536, 255), 0u);
}

// The vector path of the zoom weighs each source row once for all the
// destination rows that read it; it must give the plain path's bytes.
TEST_P(Blits, ZoomPathsAgree)
{
    if (!Vector()) GTEST_SKIP() << "compares both paths itself";
    std::mt19937 rng(42);
    auto src = Make(37, 23);
    for (int y = 0; y < 23; ++y)
        for (int x = 0; x < 37; ++x) {
            SetRaw(*src, x, y, static_cast<std::uint32_t>(rng()) & (F() == 555 ? 0x7FFFu : 0xFFFFFFFFu));
            const unsigned r = rng() % 4;
            SetAlpha(*src, x, y, static_cast<BYTE>(r == 0 ? 0 : r == 1 ? 255 : rng()));
        }
    struct Case {
        LONG x, y, zoom, opacity;
    } cases[] = {{0, 0, 1024, -1}, {-3, 2, 1229, -1}, {5, -4, 700, -1}, {1, 1, 2048, -1},
                 {-20, -9, 3000, -1}, {2, 3, 1229, 200}, {-1, 0, 1800, 77}};
    for (const Case& c : cases) {
        std::vector<std::uint32_t> px[2];
        std::vector<BYTE> alpha[2];
        for (int path = 0; path < 2; ++path) {
            platform::SetMmxOverride(path);
            MMXEnabled = static_cast<DWORD>(path);
            auto dst = Make(41, 29);
            std::mt19937 fill(7);
            for (int y = 0; y < 29; ++y)
                for (int x = 0; x < 41; ++x) {
                    SetRaw(*dst, x, y, static_cast<std::uint32_t>(fill()) & (F() == 555 ? 0x7FFFu : 0xFFFFFFFFu));
                    SetAlpha(*dst, x, y, static_cast<BYTE>(fill()));
                }
            if (c.opacity < 0) dst->ZoomAlphaBlt(c.x, c.y, *src, c.zoom);
            else dst->ZoomAlphaBltOpacity(c.x, c.y, *src, 2, 1, 30, 20, c.zoom, c.opacity);
            for (int y = 0; y < 29; ++y)
                for (int x = 0; x < 41; ++x) {
                    px[path].push_back(Raw(*dst, x, y));
                    alpha[path].push_back(dst->GetAlphaMap().GetRow(y)[x]);
                }
        }
        EXPECT_EQ(px[0], px[1]) << "zoom " << c.zoom << " opacity " << c.opacity;
        EXPECT_EQ(alpha[0], alpha[1]) << "zoom " << c.zoom << " opacity " << c.opacity;
    }
}

TEST_P(Blits, StretchAdd)
{
    auto src = Make(2, 2), dst = Make(5, 3);
    const std::uint32_t d = RawColour(10, 200, 99);
    FillAll(*dst, d);
    FillAll(*src, 0);
    EXPECT_EQ(dst->StretchAddBlt(0, 0, 5, 3, *src), 0u);
    EXPECT_EQ(Raw(*dst, 4, 2), d);
    FillAll(*src, RawOf({255, 31, G(63, 31), 31}));
    EXPECT_EQ(dst->StretchAddBlt(-1, 1, 5, 3, *src), 0u);
    EXPECT_EQ(Chan(*dst, 3, 2), Want({255, 31, G(63, 31), 31}));
    EXPECT_EQ(Raw(*dst, 4, 0), d);
    EXPECT_EQ(dst->StretchAddBlt(0, 0, 0, 3, *src), 3u);
    if (K() != kDib) {
        CAlphaMap mask;
        mask.Create(5, 3);
        mask.Fill(255);
        FillAll(*dst, d);
        dst->StretchAddBltMasked(0, 0, 5, 3, *src, mask);
        EXPECT_EQ(Raw(*dst, 2, 1), d);
    }
    // A source of no size gives no scale.
    EXPECT_EQ(dst->StretchBlt(0, 0, 5, 3, *src, 0, 0, 0, 2), K() == kDib ? 0u : 1u);
    EXPECT_EQ(dst->StretchBlt(0, 0, 5, 3, *src, 0, 0, 2, -2), K() == kDib ? 0u : 1u);
}

TEST_P(Blits, RotateBltTurns)
{
    EnsureTrigTables();
    auto src = Make(4, 4), dst = Make(6, 6);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) SetRaw(*src, x, y, RawColour(16 * (y * 4 + x) + 8, 7, 3));
    SetRaw(*src, 3, 3, RawColour(0, 255, 0));
    const std::uint32_t bg = RawColour(1, 2, 3);

    // Angle 0 at 1:1: the rectangle unturned, the key left out.
    FillAll(*dst, bg);
    EXPECT_EQ(dst->RotateBlt(1, 1, *src, 0, 0, 4, 4, 0, 1024.0f), 0u);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Raw(*dst, x + 1, y + 1), x == 3 && y == 3 ? bg : Raw(*src, x, y)) << x << "," << y;

    // A quarter turn at (0, 0): (x, y) takes (y, 4 - x); column 0 stays.
    // 1024 steps more turn the same way.
    for (LONG angle : {256, 256 + 1024, 256 - 2048}) {
        FillAll(*dst, bg);
        EXPECT_EQ(dst->RotateBlt(0, 0, *src, 0, 0, 4, 4, angle, 1024.0f), 0u);
        for (int y = 0; y < 4; ++y) {
            EXPECT_EQ(Raw(*dst, 0, y), bg) << angle;
            for (int x = 1; x < 4; ++x)
                EXPECT_EQ(Raw(*dst, x, y), y == 3 && x == 1 ? bg : Raw(*src, y, 4 - x)) << angle << ": " << x << "," << y;
        }
    }
    EXPECT_EQ(dst->RotateBlt(0, 0, *src, 0, 0, 4, 4, 0, 3.9f), 1u);
    EXPECT_EQ(dst->RotateBlt(20, 0, *src, 0, 0, 4, 4, 0, 1024.0f), 2u);

    // A rectangle reaching past its source draws only what lies inside.
    FillAll(*dst, bg);
    EXPECT_EQ(dst->RotateBlt(0, 0, *src, 2, -1, 4, 4, 0, 1024.0f), 0u);
    EXPECT_EQ(Raw(*dst, 0, 1), Raw(*src, 2, 0));
    EXPECT_EQ(Raw(*dst, 0, 0), bg);
    EXPECT_EQ(Raw(*dst, 2, 1), bg);

    if (K() != kDib) {
        CAlphaMap mask;
        mask.Create(6, 6);
        mask.GetRow(1)[1] = 255;
        FillAll(*dst, bg);
        dst->RotateBltMasked(1, 1, *src, 0, 0, 4, 4, 0, 1024.0f, mask);
        EXPECT_EQ(Raw(*dst, 1, 1), bg);
        EXPECT_EQ(Raw(*dst, 2, 1), Raw(*src, 1, 0));
    }
}

// At zoom 4 the source offset of pixel (0, 0) is 256 times its distance
// from the centre; 200 pixels away that is out of 32-bit 16.16 range.
TEST_P(Blits, RotateSetUpFarFromTheOrigin)
{
    EnsureTrigTables();
    auto src = Make(512, 2), dst = Make(300, 4);
    for (int x = 0; x < 512; ++x) SetRaw(*src, x, 1, RawColour(x & 255, x >> 1, 9));
    const std::uint32_t bg = RawColour(1, 2, 3);
    FillAll(*dst, bg);
    // Centre (200, 2); the drawn square is 2 x 2 at (199, 1).
    EXPECT_EQ(dst->RotateBlt(-56, 1, *src, 0, 0, 512, 2, 0, 4.0f), 0u);
    EXPECT_EQ(Raw(*dst, 199, 2), Raw(*src, 0, 1));
    EXPECT_EQ(Raw(*dst, 200, 2), Raw(*src, 256, 1));
    EXPECT_EQ(Raw(*dst, 199, 1), bg);
    EXPECT_EQ(Raw(*dst, 198, 2), bg);
}

TEST_P(Blits, RotateAlphaBltAboutThePivot)
{
    EnsureTrigTables();
    auto src = Make(4, 4), a = Make(6, 6), b = Make(6, 6);
    for (int i = 0; i < 16; ++i) SetRaw(*src, i % 4, i / 4, RawColour(16 * i + 8, 100, 50));
    FillAlpha(*src, 255);
    FillAll(*a, 0);
    FillAll(*b, 0);
    a->RotateBlt(1, 0, *src, 0, 0, 4, 4, 256, 1024.0f);
    EXPECT_EQ(b->RotateAlphaBlt(1, 0, *src, 0, 0, 4, 4, 256, 1024.0f, -1024, -1024), K() == kDib ? 2u : 0u);
    if (K() == kDib) return;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) EXPECT_EQ(Raw(*b, x, y), Raw(*a, x, y)) << x << "," << y;
    // Half alpha mixes, and the pivot point stays where it is.
    FillAll(*src, RawOf({200, 20, G(40, 20), 20}));
    FillAlpha(*src, 128);
    FillAll(*b, 0);
    b->RotateAlphaBlt(0, 0, *src, 0, 0, 4, 4, 0, 1024.0f, 1, 1);
    EXPECT_EQ(Chan(*b, 1, 1), Want({100, 10, G(20, 10), 10}));
}

TEST_P(Blits, DirtyRectanglesStayOnTheSurface)
{
    if (K() == kDib) GTEST_SKIP() << "GDI mode has no dirty rectangle";
    auto s = Make(8, 6);
    s->ClearDirtyRect();
    s->AddDirtyRect(-5, -5, 1000, 1000);
    const RECT d = s->GetDirtyRect();
    EXPECT_EQ((std::vector<LONG>{d.left, d.top, d.right, d.bottom}), (std::vector<LONG>{0, 0, 8, 6}));
    s->ClearDirtyRect();
    s->AddDirtyRect(20, 20, 30, 30);
    EXPECT_EQ(s->IsDirty(), 0u);
}

INSTANTIATE_TEST_SUITE_P(FormatsAndPaths, Blits, kAllPaths, PathName);

}  // namespace
