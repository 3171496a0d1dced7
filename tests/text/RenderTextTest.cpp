// The glyph renderer and the outlined painter on the synthetic glyphs, whose
// characters are solid blocks inset by max(1, height / 8) in their cells,
// in every pixel format; and the GDI text calls they stand on.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/text/TextTestSupport.h"

namespace {

using texttest::Alpha;
using texttest::Kept;
using texttest::Xrgb;

constexpr std::uint32_t kText = 0xC86432;  // (200, 100, 50)

// A pixel made of format fields (5 or 6 bits in 555 and 565, else 8), read back.
std::uint32_t FromFields(int format, unsigned r, unsigned g, unsigned b)
{
    BYTE p[4] = {};
    if (format == 555 || format == 565) {
        const unsigned w = format == 555 ? (r << 10 | g << 5 | b) : (r << 11 | g << 5 | b);
        p[0] = static_cast<BYTE>(w);
        p[1] = static_cast<BYTE>(w >> 8);
        return platform::ReadXrgb(format, p);
    }
    return r << 16 | g << 8 | b;
}

// The text colour as the outline styles' colour buffer holds it.
std::uint32_t OutlinedText(int format)
{
    if (format == 555) return FromFields(555, 200 * 31 / 255, 100 * 31 / 255, 50 * 31 / 255);
    if (format == 565) return FromFields(565, 200 * 31 / 255, 100 * 63 / 255, 50 * 31 / 255);
    return kText;
}

// Two of four samples on the grey rim: (2 x grey) >> 2 in each field.
std::uint32_t HalfRim(int format)
{
    switch (format) {
    case 555: return FromFields(555, 7, 7, 7);
    case 565: return FromFields(565, 7, 15, 7);
    case 8888: return FromFields(8888, 85, 85, 85);
    default: return FromFields(888, 64, 64, 64);
    }
}

class Renderer : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        texttest::UseFormat(F());
        platform::UseSyntheticGlyphs(true);
        ASSERT_EQ(renderer.Init(nullptr), 1u);
        ASSERT_EQ(layer.Create(64, 48, CDirectDrawSurface::kSystemMemory), 0u);
        renderer.SetColor(200, 100, 50);
        renderer.SetPosition(10, 5);
    }
    void TearDown() override
    {
        layer.Release();
        platform::UseSyntheticGlyphs(false);
        ClearSurfaceList();
    }
    int F() const { return GetParam(); }
    bool Draw(DWORD style, int size, const char* text)
    {
        renderer.SetStyle(style);
        renderer.SetSize(size, size);
        return renderer.DrawText(&layer, text);
    }
    // Destination pixel (X, Y) of the cell at (10, 5).
    std::uint32_t C(int x, int y) { return Xrgb(layer, 10 + x, 5 + y); }
    BYTE A(int x, int y) { return Alpha(layer, 10 + x, 5 + y); }

    CRenderText renderer;
    CDirectDrawSurface layer;
};

TEST_P(Renderer, PlainInksTheBlockAndAdvancesByCharacterWidth)
{
    // Below 13 pixels the plain style is used whatever is set.
    ASSERT_TRUE(Draw(CRenderText::kStyleSmooth, 12, "あA"));
    EXPECT_EQ(A(1, 1), 255);
    EXPECT_EQ(C(1, 1), Kept(F(), kText));
    EXPECT_EQ(C(10, 10), Kept(F(), kText));
    for (auto [x, y] : {std::pair{0, 5}, {11, 5}, {5, 0}, {5, 11}}) EXPECT_EQ(A(x, y), 0) << x << "," << y;
    // "A" is half width: 6 wide, at pen 12, ink 4 wide.
    EXPECT_EQ(A(12 + 1, 5), 255);
    EXPECT_EQ(A(12 + 4, 5), 255);
    EXPECT_EQ(A(12 + 5, 5), 0);
    // Bold widens the synthetic ink by one pixel.
    layer.GetAlphaMap().Fill(0);
    renderer.SetWeight(10);
    ASSERT_TRUE(Draw(CRenderText::kStylePlain, 12, "あ"));
    EXPECT_EQ(A(11, 5), 255);
    EXPECT_EQ(A(12, 5), 0);
}

TEST_P(Renderer, SmoothKeepsTheColourInsideAndFadesTheEdge)
{
    ASSERT_TRUE(Draw(CRenderText::kStyleSmooth, 16, "あ"));
    const bool dib = F() == 0;  // the DIB mode has its own kernel
    struct Case {
        int x, y;
        int alphaA, alphaB;
    } cases[] = {
        {5, 5, 255, 255}, {2, 5, 175, 191}, {2, 2, 111, 95}, {14, 5, 47, 63}, {1, 5, 0, 0}, {15, 5, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(A(c.x, c.y), dib ? c.alphaB : c.alphaA) << c.x << "," << c.y;
        // On an empty layer the colour is the text colour exactly.
        if (A(c.x, c.y)) {
            EXPECT_EQ(C(c.x, c.y), Kept(F(), kText)) << c.x << "," << c.y;
        }
    }
    // Over an opaque pixel it is ordinary alpha blending.
    texttest::Fill(layer, 0x0000FF, 255);
    ASSERT_TRUE(Draw(CRenderText::kStyleSmooth, 16, "あ"));
    const unsigned cov = dib ? 191 : 175, k = 255 - cov;
    const unsigned blue = (F() == 555 || F() == 565) ? 248 : 255;
    const std::uint32_t want = (200 * cov / 255) << 16 | (100 * cov / 255) << 8 | (blue * k + 50 * cov) / 255;
    EXPECT_EQ(C(2, 5), Kept(F(), want));
    EXPECT_EQ(A(2, 5), 255);
    // At 13 pixels the style applies.
    layer.GetAlphaMap().Fill(0);
    ASSERT_TRUE(Draw(CRenderText::kStyleSmooth, 13, "あ"));
    EXPECT_LT(A(1, 1), 255);
}

TEST_P(Renderer, OutlinedDrawsTextGreyRimAndBlackOuterRim)
{
    ASSERT_TRUE(Draw(CRenderText::kStyleOutlined, 16, "あ"));
    EXPECT_EQ(C(5, 5), OutlinedText(F()));
    EXPECT_EQ(C(2, 5), OutlinedText(F()));
    EXPECT_EQ(C(1, 5), HalfRim(F()));   // rim and outer rim samples
    EXPECT_EQ(C(14, 5), HalfRim(F()));
    EXPECT_EQ(C(5, 1), HalfRim(F()));
    for (auto [x, y] : {std::pair{5, 5}, {1, 5}, {14, 5}, {5, 1}}) EXPECT_EQ(A(x, y), 255) << x << "," << y;
    for (auto [x, y] : {std::pair{0, 5}, {15, 5}, {5, 0}, {5, 15}}) EXPECT_EQ(A(x, y), 0) << x << "," << y;
}

TEST_P(Renderer, OutlinedSmoothBlendsTheOutlineByItsMask)
{
    ASSERT_TRUE(Draw(CRenderText::kStyleOutlinedSmooth, 16, "あ"));
    EXPECT_EQ(C(5, 5), OutlinedText(F()));
    EXPECT_EQ(A(5, 5), 255);
    EXPECT_EQ(C(1, 5), HalfRim(F()));
    EXPECT_EQ(A(1, 5), 191);
    EXPECT_EQ(A(0, 5), 0);
}

TEST_P(Renderer, RefusesPositionsAndSizesAndRestoresItsSettings)
{
    renderer.SetStyle(CRenderText::kStylePlain);
    renderer.SetSize(12, 12);
    struct Case {
        int x, y;
        bool drawn;
    } cases[] = {{0, 0, true}, {51, 35, true}, {52, 5, false}, {5, 36, false}, {-1, 5, false}, {5, -1, false}};
    for (const Case& c : cases) {
        renderer.SetPosition(c.x, c.y);
        EXPECT_EQ(renderer.DrawText(&layer, "あ"), c.drawn) << c.x << "," << c.y;
    }
    renderer.SetPosition(3, 4);
    renderer.SetColor(300, -5, 7);
    ASSERT_TRUE(renderer.DrawText(&layer, "ああ"));
    EXPECT_EQ(renderer.GetPosition().x, 3);
    EXPECT_EQ(renderer.GetPosition().y, 4);
    int r, g, b;
    renderer.GetColor(&r, &g, &b);
    EXPECT_EQ(std::vector<int>({r, g, b}), std::vector<int>({255, 0, 7}));
    EXPECT_FALSE(renderer.SetStyle(6));
    EXPECT_EQ(renderer.GetStyle(), CRenderText::kStylePlain);
    renderer.SetWeight(11);
    EXPECT_EQ(renderer.GetWeight(), 1000);
    renderer.SetWeight(-1);
    EXPECT_EQ(renderer.GetWeight(), 0);

    // A script size whose double-size rendering would not fit the canvas.
    CDirectDrawSurface big;
    ASSERT_EQ(big.Create(1024, 576, CDirectDrawSurface::kSystemMemory), 0u);
    renderer.SetPosition(0, 0);
    renderer.SetStyle(CRenderText::kStyleSmooth);
    renderer.SetSize(300, 300);
    EXPECT_FALSE(renderer.DrawText(&big, "あ"));
    EXPECT_EQ(Alpha(big, 100, 100), 0);
    renderer.SetStyle(CRenderText::kStylePlain);  // once the size fits
    EXPECT_TRUE(renderer.DrawText(&big, "あ"));
    EXPECT_EQ(Alpha(big, 150, 150), 255);
}

TEST_P(Renderer, TurnedGlyphsStayInTheirCell)
{
    renderer.SetEscapement(270);
    ASSERT_TRUE(Draw(CRenderText::kStylePlain, 12, "あ"));
    int ink = 0, outside = 0;
    for (int y = 0; y < layer.GetHeight(); ++y)
        for (int x = 0; x < layer.GetWidth(); ++x)
            if (Alpha(layer, x, y)) (x >= 10 && x < 22 && y >= 5 && y < 17 ? ink : outside)++;
    EXPECT_EQ(ink, 100);
    EXPECT_EQ(outside, 0);
}

TEST_P(Renderer, SecondDrawingOfAGlyphIsTakenFromTheCache)
{
    ASSERT_TRUE(Draw(CRenderText::kStyleSmooth, 16, "あ"));
    const auto before = platform::GetGlyphCacheStats();
    renderer.SetColor(1, 2, 3);
    renderer.SetPosition(30, 20);
    ASSERT_TRUE(Draw(CRenderText::kStyleSmooth, 16, "あ"));
    const auto after = platform::GetGlyphCacheStats();
    EXPECT_EQ(after.hits + after.misses, before.hits + before.misses);
    EXPECT_EQ(renderer.GetCachedGlyphCount(), 1u);
    EXPECT_EQ(Alpha(layer, 30 + 5, 20 + 5), 255);
    ASSERT_TRUE(Draw(CRenderText::kStyleSmooth, 18, "あ"));
    EXPECT_EQ(renderer.GetCachedGlyphCount(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Formats, Renderer, ::testing::Values(8888, 888, 565, 555, 0),
                         [](const auto& info) { return "F" + std::to_string(info.param); });

// ---- the outlined painter ----

class Painter : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override
    {
        texttest::UseFormat(F());
        platform::UseSyntheticGlyphs(true);
        ASSERT_EQ(painter.Init(), &painter);
        ASSERT_EQ(layer.Create(64, 48, CDirectDrawSurface::kSystemMemory), 0u);
        painter.SetFace("ＭＳ ゴシック");
        painter.SetTextColor(200, 100, 50);
        painter.SetEdgeColor(10, 20, 30);
    }
    void TearDown() override
    {
        layer.Release();
        platform::UseSyntheticGlyphs(false);
        ClearSurfaceList();
    }
    int F() const { return GetParam(); }
    // The edge colour as the format packs it.
    std::uint32_t Edge() const
    {
        if (F() == 555) return FromFields(555, 10 * 31 / 255, 20 * 31 / 255, 30 * 31 / 255);
        if (F() == 565) return FromFields(565, 10 * 31 / 255, 20 * 63 / 255, 30 * 31 / 255);
        return 0x0A141E;
    }
    CFontEdge painter;
    CDirectDrawSurface layer;
};

TEST_P(Painter, EdgeMaskCoverageAndColours)
{
    // Size 8: rendered 16 high, bold (ink rows 2-13, columns 2-14), so the
    // coverage is full in rows and columns 1-6 of the 10 x 10 square and half
    // in column 7; the edge square is 12 x 12.
    texttest::Fill(layer, 0xFFFFFF, 0);
    ASSERT_EQ(painter.DrawText(&layer, "あ", 5, 5, 8), 1u);
    if (F() == 0) {  // the DIB mode paints nothing
        EXPECT_EQ(Alpha(layer, 8, 8), 0);
        EXPECT_EQ(Xrgb(layer, 8, 8), 0xFFFFFFu);
        return;
    }
    struct Case {
        int x, y;
        int alpha;
    } cases[] = {{0, 0, 127}, {1, 0, 254}, {2, 0, 255}, {1, 1, 255}, {6, 6, 255}, {7, 7, 190}, {8, 8, 0}, {9, 3, 0}, {11, 11, 0}};
    for (const Case& c : cases) EXPECT_EQ(Alpha(layer, 5 + c.x, 5 + c.y), c.alpha) << c.x << "," << c.y;
    // The text colour where the glyph covers, the edge colour around it,
    // also where the edge mask is 0 (which keeps those pixels invisible).
    const std::uint32_t text = OutlinedText(F());
    EXPECT_EQ(Xrgb(layer, 5 + 3, 5 + 3), text);
    EXPECT_EQ(Xrgb(layer, 5 + 0, 5 + 0), Edge());
    EXPECT_EQ(Xrgb(layer, 5 + 11, 5 + 11), Edge());
    EXPECT_EQ(Xrgb(layer, 5 + 12, 5 + 5), 0xFFFFFFu);
    // Column s + 1 of the grown square counts only coverage, so it stays 0.
    for (int y = 0; y < 10; ++y) EXPECT_EQ(Alpha(layer, 5 + 9, 5 + y), 0) << y;
}

TEST_P(Painter, PartialCoverageBlendsTextIntoEdge)
{
    if (F() == 0) GTEST_SKIP() << "the DIB mode paints nothing";
    // Size 13: ink columns 3-22 of 26, so coverage column 1 holds half.
    ASSERT_EQ(painter.DrawText(&layer, "あ", 5, 5, 13), 1u);
    const unsigned k = 127;
    std::uint32_t want;
    if (F() == 555 || F() == 565) {
        const unsigned g6 = F() == 565 ? 63 : 31;
        auto mix = [&](unsigned edge, unsigned text, unsigned bits) {
            return ((255 - k) * (edge * bits / 255) + k * (text * bits / 255)) / 255;
        };
        want = FromFields(F(), mix(10, 200, 31), mix(20, 100, g6), mix(30, 50, 31));
    } else {
        auto mix = [&](unsigned edge, unsigned text) { return ((255 - k) * edge + k * text) / 255; };
        want = mix(10, 200) << 16 | mix(20, 100) << 8 | mix(30, 50);
    }
    EXPECT_EQ(Xrgb(layer, 5 + 1, 5 + 5), want);
}

TEST_P(Painter, RefusedSizesAndClippedPositions)
{
    for (int size : {0, -3, CFontEdge::kMaxSize + 1}) EXPECT_EQ(painter.DrawText(&layer, "あ", 5, 5, size), 0u) << size;
    EXPECT_EQ(Alpha(layer, 6, 6), 0);
    // Left of and above the surface, and past its far edges: cut, not overrun.
    for (auto [x, y] : {std::pair{-20, -20}, {50, 40}, {-5, 30}})
        EXPECT_EQ(painter.DrawText(&layer, "あ", x, y, 22), 1u) << x << "," << y;
    const auto before = platform::GetGlyphCacheStats();
    painter.DrawText(&layer, "あ", 0, 0, 22);
    EXPECT_EQ(platform::GetGlyphCacheStats().misses, before.misses);
    EXPECT_EQ(painter.GetCachedTextCount(), F() == 0 ? 0u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Formats, Painter, ::testing::Values(8888, 888, 565, 555, 0),
                         [](const auto& info) { return "F" + std::to_string(info.param); });

// ---- the GDI text calls ----

TEST(GdiText, EnumeratesFontsAndDrawsIntoAContext)
{
    platform::UseSyntheticGlyphs(true);
    std::vector<std::string> names;
    EnumFontFamiliesA(
        nullptr, nullptr,
        [](const LOGFONTA* f, const TEXTMETRICA*, DWORD type, LPARAM data) {
            if (type == TRUETYPE_FONTTYPE && f->lfCharSet == SHIFTJIS_CHARSET)
                reinterpret_cast<std::vector<std::string>*>(data)->push_back(f->lfFaceName);
            return 1;
        },
        reinterpret_cast<LPARAM>(&names));
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], "ＭＳ ゴシック");
    EXPECT_EQ(names[1], "@ＭＳ ゴシック");

    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), 40, -20, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bitmap);
    HFONT font = CreateFontA(16, 0, 0, 0, 400, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, "ＭＳ ゴシック");
    HGDIOBJ old = SelectObject(dc, font);
    EXPECT_EQ(old, GetStockObject(SYSTEM_FONT));
    SetBkMode(dc, TRANSPARENT);
    EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), 0u);
    ASSERT_TRUE(TextOutA(dc, 2, 1, "あ", 2));
    auto* p = static_cast<BYTE*>(bits);
    const int pitch = 120;
    // Inset 2 of a 16-pixel cell at (2, 1).
    EXPECT_EQ(p[(1 + 2) * pitch + (2 + 2) * 3 + 0], 3);
    EXPECT_EQ(p[(1 + 2) * pitch + (2 + 2) * 3 + 2], 1);
    EXPECT_EQ(p[(1 + 1) * pitch + (2 + 2) * 3], 0);
    EXPECT_EQ(SelectObject(dc, old), font);
    EXPECT_FALSE(DeleteObject(GetStockObject(SYSTEM_FONT)));
    EXPECT_TRUE(DeleteObject(font));
    EXPECT_FALSE(DeleteObject(font));
    DeleteDC(dc);
    DeleteObject(bitmap);
    EXPECT_FALSE(TextOutA(dc, 0, 0, "a", 1));
    platform::UseSyntheticGlyphs(false);
}

}  // namespace
