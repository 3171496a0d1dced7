// A page of the demo's text with ruby, a coloured word and an icon, drawn
// with the installed Japanese face in each look and revealed onto a
// background; the pictures go to VKT_BINARY_DIR/text-dumps for people to
// look at. The test itself checks only that ink lands in the cells.
#include <gtest/gtest.h>

#include "tests/text/TextDemo.h"
#include "tests/text/TextTestSupport.h"

namespace {

using texttest::Alpha;

class DemoPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        texttest::UseFormat(8888);
        platform::UseSyntheticGlyphs(false);
        std::string error;
        const std::string install = texttest::DemoInstallation(&error);
        ASSERT_FALSE(install.empty()) << error;
        ASSERT_TRUE(game.Open(install, std::string(VKT_BINARY_DIR) + "/test-text-dump", &error)) << error;
        renderer.Init(nullptr);
        painter.Init();
        ASSERT_EQ(layout.Init(), 1u);
        SetDefaultOptions(&options);
        layout.SetOptionsBlock(&options);
        layout.SetFaceName("ＭＳ ゴシック");
        ASSERT_EQ(layer.Create(1024, 576, CDirectDrawSurface::kSystemMemory), 0u);
        ASSERT_EQ(scene.Create(1024, 576, CDirectDrawSurface::kSystemMemory), 0u);
        page = std::make_unique<CMessageBuffer>();
    }
    void TearDown() override
    {
        layer.Release();
        scene.Release();
        ClearSurfaceList();
    }

    void Build()
    {
        layout.ClearBuffer(page.get());
        layout.SetOrigin(80, 40);
        layout.SetColor(255, 255, 255);
        layout.AddText(page.get(), "ここが", 400);
        layout.AddRuby(page.get(), "霧鏡", 400, "きりかがみ");
        layout.AddText(page.get(), "湖。地図の上では、ただ", 400);
        layout.SetColor(160, 200, 255);
        layout.AddText(page.get(), "Moonhollow", 400);
        layout.SetColor(255, 255, 255);
        layout.AddText(page.get(), "とだけ書かれていた場所だ。\r\n", 400);
        layout.AddText(page.get(), "「わたしはユイ。灯台守の孫だよ。灯台まで案内してあげる」", 400);
        layout.AddIcon(page.get(), "星");
    }

    // The scene: a dusk gradient with the revealed page over it.
    void Reveal(const std::string& name)
    {
        for (int y = 0; y < 576; ++y)
            scene.FillRect(0, y, 1024, 1, static_cast<BYTE>(20 + y / 12), static_cast<BYTE>(30 + y / 10),
                           static_cast<BYTE>(60 + y / 5));
        layout.ShowAll(page.get());
        layout.DrawFade(page.get(), &scene, 0, 0, &layer, 255);
        EXPECT_TRUE(texttest::WritePng(scene, texttest::DumpFolder() + "/page-" + name + ".png", false));
    }

    // Ink somewhere in glyph i's cell of the layer.
    bool Inked(int i)
    {
        const POINT p = layout.GetGlyphPos(page.get(), i);
        const int s = page->glyphs[i].size;
        for (int y = std::max(0, static_cast<int>(p.y)); y < p.y + s && y < 576; ++y)
            for (int x = std::max(0, static_cast<int>(p.x)); x < p.x + s && x < 1024; ++x)
                if (Alpha(layer, x, y)) return true;
        return false;
    }

    demo_test::CDemoGame game;
    CRenderText renderer;
    CFontEdge painter;
    CMessageLayout layout;
    CGameOptions options;
    CDirectDrawSurface layer, scene;
    std::unique_ptr<CMessageBuffer> page;
};

TEST_F(DemoPage, EachLook)
{
    Build();
    const int icon = page->glyphCount - 1;
    ASSERT_EQ(page->glyphs[icon].kind, kGlyphIcon);
    ASSERT_GE(page->glyphs[icon].icon, 0);
    struct Look {
        const char* name;
        int outlined;
        DWORD style;
    } looks[] = {{"outlined", 1, 2}, {"plain", 0, 0}, {"smooth", 0, 2}, {"rim", 0, 3}, {"rim-smooth", 0, 4}};
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        options.outlinedText = look.outlined;
        layout.SetGlyphStyle(look.style);
        ASSERT_EQ(layout.Draw(page.get(), &layer, 0, 1), 1u);
        for (int i : {0, 3, 20, page->glyphCount - 2}) EXPECT_TRUE(Inked(i)) << i;
        EXPECT_TRUE(Inked(icon));
        const POINT q = layout.GetRubyPos(page.get(), 0, 0);
        bool ruby = false;
        for (int y = q.y; y < q.y + 10; ++y)
            for (int x = q.x; x < q.x + 10; ++x) ruby |= Alpha(layer, x, y) != 0;
        EXPECT_TRUE(ruby);
        Reveal(look.name);
    }
}

// The demo's poem in its vertical window: outlined with the face the game
// screen pushes, and plain with the vertical face the layout selects.
TEST_F(DemoPage, Vertical)
{
    struct Look {
        const char* name;
        int outlined;
        bool selectVerticalFace;
    } looks[] = {{"vertical-outlined", 1, false}, {"vertical-plain", 0, true}};
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        layout.ClearBuffer(page.get());
        page->vertical = 1;
        layout.SetVertical(1);
        layout.SetFaceName("ＭＳ ゴシック");
        if (look.selectVerticalFace) layout.SelectFont("ＭＳ ゴシック");
        layout.SetOrigin(80, 140);
        layout.SetFontSize(24);
        layout.SetColor(220, 230, 255);
        layout.AddText(page.get(), "霧の夜には\r\n灯をふたつ数えよ\r\nひとつは塔に\r\nひとつは水に。", 400);
        options.outlinedText = look.outlined;
        layout.SetGlyphStyle(2);
        ASSERT_EQ(layout.Draw(page.get(), &layer, 0, 1), 1u);
        EXPECT_TRUE(Inked(0));
        EXPECT_GT(layout.GetGlyphPos(page.get(), 0).x, 800);
        Reveal(look.name);
    }
    layout.SetVertical(0);
}

}  // namespace
