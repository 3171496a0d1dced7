// The glyph source: face lists, placement, escapement, vertical faces,
// bold, the synthetic face and the cache.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "platform/charset.h"
#include "platform/glyphs.h"

namespace {

using platform::GlyphBitmap;
using platform::GlyphRequest;
using platform::RenderGlyph;

// The literal is UTF-8 but faces are named in code page 932, so the name is converted once here
// and compared byte for byte with the face lists below.
const std::string kGothic = platform::Utf8ToCp932("ＭＳ ゴシック");

// Packs one character into the code a request takes: a single byte stays as it is, two bytes
// become lead byte high and trail byte low. "A" gives 0x41, "あ" (bytes 82 A0) gives 0x82A0. The
// casts to unsigned char keep bytes above 0x7F from being sign-extended into the upper bits.
std::uint16_t Sjis(const char* utf8)
{
    const std::string s = platform::Utf8ToCp932(utf8);
    return s.size() == 1 ? static_cast<unsigned char>(s[0])
                         : static_cast<std::uint16_t>(static_cast<unsigned char>(s[0]) << 8 |
                                                      static_cast<unsigned char>(s[1]));
}

// Escapement counts tenths of a degree counterclockwise, so 2700 is 270 degrees, which is a
// quarter turn clockwise: text running downward. Fields not set here, such as grey, keep their
// defaults.
GlyphRequest Req(const std::string& face, const char* ch, int height, int escapement = 0, int weight = 400)
{
    GlyphRequest r;
    r.face = face;
    r.code = Sjis(ch);
    r.height = height;
    r.escapement = escapement;
    r.weight = weight;
    return r;
}

int Ink(const GlyphBitmap& g)
{
    return static_cast<int>(std::count_if(g.pixels.begin(), g.pixels.end(), [](std::uint8_t v) { return v != 0; }));
}

// Ink as a set of absolute positions relative to the drawing position.
std::vector<std::pair<int, int>> InkAt(const GlyphBitmap& g)
{
    // Positions come out row by row, so two glyphs that differ only by a shift list them in the
    // same order, while a turned glyph must be sorted before comparing.
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < g.height; ++y)
        for (int x = 0; x < g.width; ++x)
            if (g.pixels[y * g.width + x]) out.emplace_back(g.left + x, g.top + y);
    return out;
}

// The synthetic switch is global state, so it is put back both before and after each test; a test
// that stops early cannot leave it on for the next one.
class Glyphs : public ::testing::Test {
protected:
    void SetUp() override { platform::UseSyntheticGlyphs(false); }
    void TearDown() override { platform::UseSyntheticGlyphs(false); }
};

TEST_F(Glyphs, FaceListsPairHorizontalAndVerticalVariants)
{
    const auto h = platform::HorizontalFaceNames();
    const auto v = platform::VerticalFaceNames();
    ASSERT_FALSE(h.empty());
    ASSERT_EQ(h.size(), v.size());
    EXPECT_EQ(h[0], kGothic);
    for (std::size_t i = 0; i < h.size(); ++i) EXPECT_EQ(v[i], "@" + h[i]);
    EXPECT_NE(std::find(h.begin(), h.end(), "IPAGothic"), h.end());
    EXPECT_EQ(platform::HorizontalFaceNames(), h);  // stable
}

TEST_F(Glyphs, CellPlacementAndAdvance)
{
    for (int height : {10, 22, 24, 44}) {
        auto full = RenderGlyph(Req(kGothic, "漢", height));
        auto half = RenderGlyph(Req(kGothic, "A", height));
        EXPECT_EQ(full->advance, height);
        // Half-width cells take half the height: 5, 11, 12 and 22 for the four heights.
        EXPECT_EQ(half->advance, height / 2);
        for (auto* g : {full.get(), half.get()}) {
            ASSERT_GT(Ink(*g), 0) << height;
            // The ink lies inside the cell below and right of the drawing position.
            EXPECT_GE(g->left, 0) << height;
            EXPECT_GE(g->top, 0) << height;
            EXPECT_LE(g->top + g->height, height) << height;
            // Ink may run one pixel past the advance on the right, but not below the cell.
            EXPECT_LE(g->left + g->width, g->advance + 1) << height;
            // Bilevel: ink is 0 or 255.
            for (std::uint8_t p : g->pixels) EXPECT_TRUE(p == 0 || p == 255);
        }
    }
    GlyphRequest grey = Req(kGothic, "あ", 24);
    grey.grey = true;
    auto g = RenderGlyph(grey);
    EXPECT_TRUE(std::any_of(g->pixels.begin(), g->pixels.end(), [](std::uint8_t p) { return p > 0 && p < 255; }));
}

TEST_F(Glyphs, EscapementTurnsTheCellLeftOfTheDrawingPosition)
{
    auto flat = RenderGlyph(Req(kGothic, "A", 24));
    auto down = RenderGlyph(Req(kGothic, "A", 24, 2700));
    // A quarter turn only moves pixels, so the count must stay the same; any resampling would
    // change it.
    EXPECT_EQ(Ink(*flat), Ink(*down));
    EXPECT_LE(down->left + down->width, 0);
    EXPECT_GE(down->left, -24);
    EXPECT_GE(down->top, 0);
    // A quarter turn clockwise: (x, y) becomes (-y - 1, x).
    std::vector<std::pair<int, int>> turned;
    // The extra -1 is there because pixel row 0 lands in column -1, directly left of the drawing
    // position, and not in column 0. A pixel at (3, 5) goes to (-6, 3).
    for (auto [x, y] : InkAt(*flat)) turned.emplace_back(-y - 1, x);
    auto got = InkAt(*down);
    // Turning changes the scan order, so both lists are sorted to compare them as sets.
    std::sort(turned.begin(), turned.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, turned);
}

TEST_F(Glyphs, VerticalFaceStandsFullWidthGlyphsUpright)
{
    // A kana in the vertical face, written downward, is the upright glyph
    // moved one cell to the left.
    auto upright = RenderGlyph(Req(kGothic, "あ", 24));
    auto vertical = RenderGlyph(Req("@" + kGothic, "あ", 24, 2700));
    std::vector<std::pair<int, int>> moved;
    for (auto [x, y] : InkAt(*upright)) moved.emplace_back(x - 24, y);
    auto got = InkAt(*vertical);
    std::sort(moved.begin(), moved.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, moved);
    // The comma moves to the upper right of its cell; brackets and the long
    // vowel mark run along the line.
    std::vector<std::pair<int, int>> comma;
    // The comma is shifted one cell left like the kana, then 15 right and 15 up: a pixel at (3,
    // 18) goes to (-6, 3). A pure shift keeps the scan order, so no sort is needed. InkAt returns
    // its own vector, so the loop does not depend on the temporary glyph.
    for (auto [x, y] : InkAt(*RenderGlyph(Req(kGothic, "、", 24)))) comma.emplace_back(x - 24 + 15, y - 15);
    EXPECT_EQ(InkAt(*RenderGlyph(Req("@" + kGothic, "、", 24, 2700))), comma);
    for (const char* ch : {"ー", "「"})
        EXPECT_EQ(InkAt(*RenderGlyph(Req("@" + kGothic, ch, 24, 2700))), InkAt(*RenderGlyph(Req(kGothic, ch, 24, 2700))));
}

TEST_F(Glyphs, BoldAndUnknownFaces)
{
    EXPECT_GT(Ink(*RenderGlyph(Req(kGothic, "国", 24, 0, 700))), Ink(*RenderGlyph(Req(kGothic, "国", 24))));
    // An unknown face falls back to the default one.
    EXPECT_EQ(InkAt(*RenderGlyph(Req("NoSuchFace", "国", 24))), InkAt(*RenderGlyph(Req(kGothic, "国", 24))));
    // Heights that cannot be drawn still give a glyph object, one of zero width, so callers may
    // read its fields without a null check.
    EXPECT_EQ(RenderGlyph(Req(kGothic, "国", 0))->width, 0);
    EXPECT_EQ(RenderGlyph(Req(kGothic, "国", 5000))->width, 0);
}

TEST_F(Glyphs, SyntheticFaceAndCache)
{
    platform::UseSyntheticGlyphs(true);
    struct Case {
        const char* ch;
        int height, weight;
        int left, top, width, rows;
    };
    // The block is inset on all sides, by 2 at height 16 and by 1 at height 4. Full width at 16
    // gives 16 - 4 = 12 columns, half width 8 - 4 = 4, and bold adds one column. At height 4 the
    // half cell is 2 wide, so 2 - 2 leaves no columns while 2 rows remain.
    const Case cases[] = {{"あ", 16, 400, 2, 2, 12, 12}, {"A", 16, 400, 2, 2, 4, 12}, {"あ", 16, 700, 2, 2, 13, 12},
                          {"A", 4, 400, 1, 1, 0, 2}};
    for (const Case& c : cases) {
        auto g = RenderGlyph(Req(kGothic, c.ch, c.height, 0, c.weight));
        EXPECT_EQ(g->left, c.left) << c.ch << c.height;
        EXPECT_EQ(g->top, c.top) << c.ch << c.height;
        EXPECT_EQ(g->width, c.width) << c.ch << c.height;
        EXPECT_EQ(g->height, c.rows) << c.ch << c.height;
        // The block is solid, so ink equals its area: 12 * 12 = 144 for the first case and 0 * 2 =
        // 0 for the last.
        EXPECT_EQ(Ink(*g), c.width * c.rows);
    }
    // The counts checked below cover only the three requests that follow, so clearing has to reset
    // the counters along with the glyphs.
    platform::ClearGlyphCache();
    auto a = RenderGlyph(Req(kGothic, "あ", 16));
    auto b = RenderGlyph(Req(kGothic, "あ", 16));
    auto c = RenderGlyph(Req(kGothic, "あ", 16, 2700));
    // Equal pointers show that the second request got the cached object itself and not an equal
    // copy. The turned glyph differs only in escapement, so escapement must be part of the cache
    // key.
    EXPECT_EQ(a.get(), b.get());
    EXPECT_NE(a.get(), c.get());
    const auto stats = platform::GetGlyphCacheStats();
    EXPECT_EQ(stats.hits, 1u);
    EXPECT_EQ(stats.misses, 2u);
}

}  // namespace
