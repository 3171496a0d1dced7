// Drawing what the layout laid out: pages into text layers in both looks,
// read-text colours, ruby, strings, the fade-in copies, the glyph steps,
// ShowAll and the reveal rate.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/text/TextTestSupport.h"
#include "text/DrawMessage.h"

namespace {

using texttest::Alpha;
using texttest::Xrgb;

class Page : public ::testing::Test {
protected:
    void SetUp() override
    {
        texttest::UseFormat(888);
        platform::UseSyntheticGlyphs(true);
        renderer.Init(nullptr);
        painter.Init();
        SetDefaultOptions(&options);
        layout.SetOptionsBlock(&options);
        layout.SetFaceName("ＭＳ ゴシック");
        ASSERT_EQ(layer.Create(256, 128, CDirectDrawSurface::kSystemMemory), 0u);
        ASSERT_EQ(target.Create(256, 128, CDirectDrawSurface::kSystemMemory), 0u);
        buffer = std::make_unique<CMessageBuffer>();
        layout.ClearBuffer(buffer.get());
    }
    void TearDown() override
    {
        layer.Release();
        target.Release();
        platform::UseSyntheticGlyphs(false);
        ClearSurfaceList();
    }
    // Pixel (x, y) of glyph 0's cell.
    BYTE A0(int x, int y)
    {
        const POINT p = layout.GetGlyphPos(buffer.get(), 0);
        return Alpha(layer, p.x + x, p.y + y);
    }

    CRenderText renderer;
    CFontEdge painter;
    CGameOptions options;
    CMessageLayout layout;
    CDirectDrawSurface layer, target;
    std::unique_ptr<CMessageBuffer> buffer;
};

TEST_F(Page, OutlinedOrPlainByTheOption)
{
    layout.AddText(buffer.get(), "あ", 400);
    // Outlined (the default): the edge reaches a row above the ink.
    options.outlinedText = 1;
    ASSERT_EQ(layout.Draw(buffer.get(), &layer, 0, 1), 1u);
    EXPECT_EQ(A0(10, 1), 189);
    EXPECT_EQ(A0(10, 2), 255);
    // Plain: the renderer's anti-aliased style at weight 1000 (bold ink
    // reaches column 19 in full).
    options.outlinedText = 0;
    ASSERT_EQ(layout.Draw(buffer.get(), &layer, 0, 1), 1u);
    EXPECT_EQ(A0(10, 1), 0);
    EXPECT_EQ(A0(10, 2), 47);
    EXPECT_EQ(A0(19, 10), 255);
    EXPECT_EQ(renderer.GetWeight(), 1000);
}

TEST_F(Page, ReadTextColourFollowsItsOption)
{
    layout.SetColor(255, 255, 255);
    layout.AddText(buffer.get(), "あ", 400);
    options.readColour[0] = 0;
    options.readColour[1] = 255;
    options.readColour[2] = 0;
    layout.ApplyOptionColors();
    struct Case {
        int outlined, word0, word12, read;
        std::uint32_t colour;
    } cases[] = {
        {0, 1, 0, 1, 0x00FF00}, {0, 0, 1, 1, 0xFFFFFF}, {0, 1, 1, 0, 0xFFFFFF},
        {1, 0, 1, 1, 0x00FF00}, {1, 1, 0, 1, 0xFFFFFF}, {1, 1, 1, 0, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        options.outlinedText = c.outlined;
        options.plainReadColour = c.word0;
        options.readTracking = c.word12;
        layout.Draw(buffer.get(), &layer, c.read, 1);
        const POINT p = layout.GetGlyphPos(buffer.get(), 0);
        EXPECT_EQ(Xrgb(layer, p.x + 10, p.y + 10), c.colour) << c.outlined << c.word0 << c.word12 << c.read;
    }
}

TEST_F(Page, RubyIsDrawnOverItsBaseAndBreaksAreSkipped)
{
    options.outlinedText = 0;
    layout.AddRuby(buffer.get(), "霧鏡", 400, "きり");
    ASSERT_EQ(layout.Draw(buffer.get(), &layer, 0, 1), 1u);
    // Ruby characters are 10 high (plain style below 13): inset 1 blocks.
    const POINT q = layout.GetRubyPos(buffer.get(), 0, 0);
    EXPECT_EQ(std::vector<LONG>({q.x, q.y}), std::vector<LONG>({12, 6}));
    EXPECT_EQ(Alpha(layer, q.x + 1, q.y + 1), 255);
    EXPECT_EQ(Alpha(layer, q.x + 0, q.y + 0), 0);
    EXPECT_EQ(Alpha(layer, 22 + 8, q.y + 8), 255);
    // A layer without pixels draws nothing.
    CDirectDrawSurface none;
    EXPECT_EQ(layout.Draw(buffer.get(), &none, 0, 1), 0u);
}

TEST_F(Page, StringsWalkColumnsRowsAndTheVerticalTransform)
{
    ASSERT_EQ(layout.DrawStringAt("あa\r\nい", &layer, 5, 7, 20, 255, 255, 255, 0), 1u);
    // Inside each block (anti-aliased, so away from its edges).
    EXPECT_EQ(Alpha(layer, 5 + 8, 7 + 8), 255);   // あ
    EXPECT_EQ(Alpha(layer, 25 + 4, 7 + 8), 255);  // a after a full cell
    EXPECT_EQ(Alpha(layer, 25 + 9, 7 + 8), 0);    // a is half as wide
    EXPECT_EQ(Alpha(layer, 5 + 8, 27 + 8), 255);  // い on the next row
    layout.ClearLayer(&layer);
    layout.SetVertical(1);
    ASSERT_EQ(layout.DrawStringAt("あい", &layer, 5, 7, 20, 255, 255, 255, 0), 1u);
    // At (width - row - y - size, x + column), drawn downward.
    EXPECT_EQ(Alpha(layer, 256 - 7 - 20 + 10, 5 + 10), 255);
    EXPECT_EQ(Alpha(layer, 256 - 7 - 20 + 10, 25 + 10), 255);
    layout.SetVertical(0);
    // The name plate outlined: two bytes at a time at a pitch of its size.
    layout.ClearLayer(&layer);
    options.outlinedText = 1;
    ASSERT_EQ(layout.DrawStringStyled("ユイ", &layer, 0, 0, 26), 1u);
    EXPECT_EQ(Alpha(layer, 13, 13), 255);
    EXPECT_EQ(Alpha(layer, 26 + 13, 13), 255);
}

TEST(Reveal, FadeAlphaSequence)
{
    const int want[] = {0, 25, 51, 76, 102, 127, 153, 178, 204, 229, 255, 255};
    for (int step = 0; step <= 11; ++step) EXPECT_EQ(CMessageLayout::GetFadeAlpha(step, 255), want[step]) << step;
    EXPECT_EQ(CMessageLayout::GetFadeAlpha(10, 128), 127);
    EXPECT_EQ(CMessageLayout::GetFadeAlpha(5, 128), 51);
}

TEST_F(Page, DrawFadeRevealsStepByStep)
{
    options.outlinedText = 0;
    layout.AddText(buffer.get(), "あい\r\nう", 400);
    layout.SetColor(255, 255, 255);
    ASSERT_EQ(layout.Draw(buffer.get(), &layer, 0, 1), 1u);
    texttest::Fill(target, 0x000000, 255);
    const POINT p0 = layout.GetGlyphPos(buffer.get(), 0), p1 = layout.GetGlyphPos(buffer.get(), 1);
    // Every glyph at step 0: nothing is drawn.
    layout.DrawFade(buffer.get(), &target, 0, 0, &layer, 255);
    EXPECT_EQ(Xrgb(target, p0.x + 10, p0.y + 10), 0u);
    // A started glyph rises one step per drawn frame up to 10.
    layout.SetGlyphStep(buffer.get(), 0, 1);
    std::vector<int> steps;
    for (int frame = 0; frame < 10; ++frame) {
        layout.DrawFade(buffer.get(), &target, 0, 0, &layer, 255);
        steps.push_back(buffer->glyphs[0].step);
    }
    EXPECT_EQ(steps, std::vector<int>({2, 3, 4, 5, 6, 7, 8, 9, 10, 10}));
    EXPECT_EQ(Xrgb(target, p0.x + 10, p0.y + 10), 0xFFFFFFu);
    EXPECT_EQ(Xrgb(target, p1.x + 10, p1.y + 10), 0u);
    EXPECT_EQ(layout.IsAllShown(buffer.get()), 0u);
    // ShowAll completes the page once; then every glyph is drawn opaque.
    EXPECT_EQ(layout.ShowAll(buffer.get()), 1u);
    EXPECT_EQ(layout.ShowAll(buffer.get()), 0u);
    EXPECT_EQ(layout.IsAllShown(buffer.get()), 1u);
    layout.DrawFade(buffer.get(), &target, 0, 0, &layer, 255);
    EXPECT_EQ(Xrgb(target, p1.x + 10, p1.y + 10), 0xFFFFFFu);
    // A fading glyph is drawn partly: step 2 over black.
    texttest::Fill(target, 0x000000, 255);
    layout.SetGlyphStep(buffer.get(), 1, 1);
    layout.DrawFade(buffer.get(), &target, 0, 0, &layer, 255);
    const std::uint32_t grey = Xrgb(target, p1.x + 10, p1.y + 10) & 0xFF;
    EXPECT_NEAR(static_cast<int>(grey), 51, 2);
}

TEST_F(Page, RubyFollowsTheStepOfItsFirstBaseGlyph)
{
    layout.AddText(buffer.get(), "あ", 400);
    layout.AddRuby(buffer.get(), "霧鏡", 400, "きり");
    EXPECT_EQ(layout.SetGlyphStep(buffer.get(), 1, 4), 1u);
    EXPECT_EQ(buffer->ruby[0].step, 4);
    EXPECT_EQ(layout.SetGlyphStep(buffer.get(), 2, 7), 1u);
    EXPECT_EQ(buffer->ruby[0].step, 4);
    EXPECT_EQ(layout.SetGlyphStep(buffer.get(), 3, 1), 0u);
    EXPECT_EQ(layout.SetGlyphStep(buffer.get(), -1, 1), 0u);
    layout.ClearBuffer(buffer.get());
    EXPECT_EQ(layout.IsAllShown(buffer.get()), 1u);
}

TEST(Reveal, ShowAllReportsWhetherTheClickCompletedThePage)
{
    CMessageLayout layout;
    auto b = std::make_unique<CMessageBuffer>();
    struct Case {
        int glyphs, reveal;
        DWORD result;
    } cases[] = {{5, 0, 1}, {5, 4, 1}, {5, 5, 0}, {0, 0, 0}, {5, 9, 0}};
    for (const Case& c : cases) {
        layout.ClearBuffer(b.get());
        layout.AddText(b.get(), std::string(static_cast<std::size_t>(c.glyphs), 'a').c_str(), 400);
        b->revealPos = c.reveal;
        EXPECT_EQ(layout.ShowAll(b.get()), c.result) << c.glyphs << " " << c.reveal;
        EXPECT_EQ(b->revealPos, c.glyphs);
        EXPECT_EQ(layout.IsAllShown(b.get()), 1u);
    }
}

TEST(Reveal, RateStartsGlyphsPerFrame)
{
    CMessageLayout layout;
    auto b = std::make_unique<CMessageBuffer>();
    struct Case {
        int rate, frames;
        std::vector<int> started;  // reveal position after each frame
    } cases[] = {
        {12, 3, {3, 6, 9}},
        {7, 6, {0, 0, 1, 1, 1, 2}},
        {5, 10, {0, 0, 0, 0, 1, 1, 1, 1, 1, 2}},
        {9, 1, {20}},
        {200, 2, {20, 20}},  // never past the glyph count
    };
    for (const Case& c : cases) {
        layout.ClearBuffer(b.get());
        layout.AddText(b.get(), std::string(20, 'a').c_str(), 400);
        int counter = 0;
        std::vector<int> got;
        for (int f = 0; f < c.frames; ++f) {
            layout.StartGlyphs(b.get(), c.rate, &counter);
            got.push_back(b->revealPos);
        }
        EXPECT_EQ(got, c.started) << c.rate;
        if (c.rate == 12) {
            EXPECT_EQ(b->glyphs[8].step, 1);
            EXPECT_EQ(b->glyphs[9].step, 0);
        }
    }
    // At a fast rate the page ends complete, so the next click advances.
    layout.ClearBuffer(b.get());
    layout.AddText(b.get(), "abc", 400);
    int counter = 0;
    EXPECT_EQ(layout.StartGlyphs(b.get(), 50, &counter), 1u);
    EXPECT_EQ(b->revealPos, 3);
    EXPECT_EQ(layout.ShowAll(b.get()), 0u);
}

TEST(DrawMessageTask, NamesAndPriority)
{
    CDrawMessage task;
    EXPECT_EQ(static_cast<CNamedObject&>(task).m_name, "CDrawMessage");
    EXPECT_EQ(task.GetName(), "CDrawMessage::【メッセージ表示を管理】");
    // Drawing without a scene does nothing; the scene is drawn in order.
    task.DrawFrame();
    struct Scene : CMessageScene {
        std::string calls;
        void DrawImageSlots(CDirectDrawSurface*) override { calls += "I"; }
        void DrawZoomSlots(CDirectDrawSurface*) override { calls += "Z"; }
        void DrawWindows(CDirectDrawSurface*) override { calls += "W"; }
    } scene;
    task.SetScene(&scene);
    task.RunPhase(1);
    task.RunPhase(0);
    EXPECT_EQ(scene.calls, "IZW");
}

}  // namespace
