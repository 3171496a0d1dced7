// The message layout: wrapping, the line-break rules, sizes, alignment,
// vertical text, ruby, icons, choices, the record limits, and records read
// back from save files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "tests/text/TextDemo.h"
#include "text/MessageLayout.h"

namespace {

// Builds pages through CMessageLayout's add calls, then compares the stored records and the
// positions computed from them with fixed numbers. Most placement checks are rows of one table,
// each with a small builder that fills a cleared buffer; one loop runs them. Separate tests cover
// the line-break sets, ruby, capacity, choice slots and repair of out-of-range records. The layout
// object holds settings such as origin and area while the buffer holds the records, so a buffer is
// cleared or zeroed before text goes in. The icon test also needs an opened demo installation.
std::string Repeat(const char* s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// One expected record. The index i counts break and dropped records as well as visible characters,
// so after 30 characters and an automatic break the next character is record 31, not 30.
struct Glyph {
    int i;
    DWORD kind;
    int line;
    LONG x, y;  // GetGlyphPos
};

// One table row: build fills the buffer, count is the expected number of records including breaks,
// and glyphs lists just the records worth checking.
struct LayoutCase {
    const char* name;
    std::function<void(CMessageLayout&, CMessageBuffer&)> build;
    int count;
    std::vector<Glyph> glyphs;
    // NAN marks a row that makes no claim about the counter. A double-byte character adds 1 and a
    // half-width one 0.5, so one of either after a wrap leaves 1.0 or 0.5.
    float column = NAN;  // the column counter afterwards, when given
};

// The 400 is the record limit passed to AddText, equal to the buffer's capacity, so rows using
// this helper are not cut short by a smaller limit.
void Add(CMessageLayout& l, CMessageBuffer& b, const std::string& text) { l.AddText(&b, text.c_str(), 400); }

// The expected numbers follow from the default size 22: a double-byte character advances 21, a
// half-width one 10, and a line is 22 + 3 = 25 high with 14 above it. Rows are thus 14 + 25 = 39
// apart, and a glyph sits at the bottom of its line, at 14 + 25 - 22 = 17. Alignment counts 22 per
// character, so ten take 220: centred starts at (1024 - 220) / 2 = 402, right aligned at 1024 -
// 220 = 804.
const LayoutCase kCases[] = {
    {"lines are 39 pixels apart", [](auto& l, auto& b) { Add(l, b, "あい\r\nう"); }, 4,
     {{0, kGlyphDouble, 0, 0, 17}, {1, kGlyphDouble, 0, 21, 17}, {2, kGlyphBreak, 0, 42, 17}, {3, kGlyphDouble, 1, 0, 56}}},
    {"30 double-byte characters fill a line", [](auto& l, auto& b) { Add(l, b, Repeat("あ", 31)); }, 32,
     {{29, kGlyphDouble, 0, 609, 17}, {30, kGlyphBreak, 0, 630, 17}, {31, kGlyphDouble, 1, 0, 56}}, 1.0f},
    {"60 half-width characters fill a line", [](auto& l, auto& b) { Add(l, b, Repeat("a", 61)); }, 62,
     {{59, kGlyphSingle, 0, 590, 17}, {60, kGlyphBreak, 0, 600, 17}, {61, kGlyphSingle, 1, 0, 56}}, 0.5f},
    {"a no-start character stays past the line length",
     [](auto& l, auto& b) { Add(l, b, Repeat("あ", 30) + "。い"); }, 33,
     {{30, kGlyphDouble, 0, 630, 17}, {31, kGlyphBreak, 0, 651, 17}, {32, kGlyphDouble, 1, 0, 56}}},
    {"a run of no-start characters stays", [](auto& l, auto& b) { Add(l, b, Repeat("あ", 30) + "。」い"); }, 34,
     {{30, kGlyphDouble, 0, 630, 17}, {31, kGlyphDouble, 0, 651, 17}, {33, kGlyphDouble, 1, 0, 56}}},
    {"a no-end character before CR LF moves down", [](auto& l, auto& b) { Add(l, b, "あ「\r\nい"); }, 4,
     {{0, kGlyphDouble, 0, 0, 17}, {1, kGlyphBreak, 0, 21, 17}, {2, kGlyphDouble, 1, 0, 56}, {3, kGlyphDouble, 1, 21, 56}}},
    {"a no-start character after CR LF moves up", [](auto& l, auto& b) { Add(l, b, "あ\r\n」い"); }, 4,
     {{1, kGlyphDouble, 0, 21, 17}, {2, kGlyphBreak, 0, 42, 17}, {3, kGlyphDouble, 1, 0, 56}}},
    {"CR LF after an automatic wrap is dropped", [](auto& l, auto& b) { Add(l, b, Repeat("あ", 31) + "\r\nい"); }, 34,
     {{31, kGlyphDouble, 1, 0, 56}, {32, kGlyphDropped, 1, 21, 56}, {33, kGlyphDouble, 1, 21, 56}}, 0.0f},
    {"LF alone is a half-width character", [](auto& l, auto& b) { Add(l, b, "あ\nい"); }, 3,
     {{1, kGlyphSingle, 0, 21, 17}, {2, kGlyphDouble, 0, 31, 17}}},
    {"a larger glyph raises the line only past size + 3",
     [](auto& l, auto& b) {
         // Size 22 gives a line height of 25, and 24 still fits in it. The larger glyph therefore
         // starts higher, at 14 + 25 - 24 = 15, and the next row stays at 56.
         l.AddString(&b, "あ", 400, 22, 255, 255, 255);
         l.AddString(&b, "い", 400, 24, 255, 255, 255);
         Add(l, b, "\r\nう");
     },
     4, {{1, kGlyphDouble, 0, 21, 15}, {3, kGlyphDouble, 1, 0, 56}}},
    {"size 26 after 22 makes the line 29 high",
     [](auto& l, auto& b) {
         // Here 26 exceeds 25, so the height becomes 26 + 3 = 29. The glyph lands at 14 + 29 - 26
         // = 17, and the next row moves down by the 4 extra pixels, from 56 to 60.
         l.AddString(&b, "あ", 400, 22, 255, 255, 255);
         l.AddString(&b, "い", 400, 26, 255, 255, 255);
         Add(l, b, "\r\nう");
     },
     4, {{1, kGlyphDouble, 0, 21, 17}, {3, kGlyphDouble, 1, 0, 60}}},
    {"the history's tight layout at 24",
     [](auto& l, auto& b) {
         // The relayout drops both allowances: characters advance by the full 24 instead of 23,
         // and the line is as high as the glyph, which puts it at y 14. The next row shows the
         // ordinary result for the same size.
         Add(l, b, "あい");
         l.RelayoutWithSize(&b, 24);
     },
     2, {{1, kGlyphDouble, 0, 24, 14}}},
    {"the ordinary layout at 24", [](auto& l, auto& b) { l.AddString(&b, "あい", 400, 24, 255, 255, 255); }, 2,
     {{1, kGlyphDouble, 0, 23, 17}}},
    {"centred", [](auto& l, auto& b) { l.SetArea(1, 1024, 576); Add(l, b, Repeat("あ", 10)); }, 10,
     {{0, kGlyphDouble, 0, 402, 17}}},
    {"right aligned", [](auto& l, auto& b) { l.SetArea(2, 1024, 576); Add(l, b, Repeat("あ", 10)); }, 10,
     {{0, kGlyphDouble, 0, 804, 17}}},
    {"origin", [](auto& l, auto& b) { l.SetOrigin(100, 50); Add(l, b, "あ"); }, 1, {{0, kGlyphDouble, 0, 100, 67}}},
    {"vertical: columns from the right edge, glyphs downward",
     [](auto& l, auto& b) {
         // Row and column swap roles, with rows counted from the right edge: 1024 - 17 - 22 = 985
         // for the first and 1024 - 56 - 22 = 946 for the second.
         b.vertical = 1;
         Add(l, b, "あい\r\nう");
     },
     4, {{0, kGlyphDouble, 0, 985, 0}, {1, kGlyphDouble, 0, 985, 21}, {3, kGlyphDouble, 1, 946, 0}}},
    {"vertical centring uses the area height",
     [](auto& l, auto& b) {
         // Two characters take 44 along the column, so centring in the height gives (576 - 44) / 2
         // = 266. Using the width here would give 490.
         b.vertical = 1;
         l.SetArea(1, 1024, 576);
         Add(l, b, "あい");
     },
     2, {{0, kGlyphDouble, 0, 985, 266}}},
    {"a limit of 3 records", [](auto& l, auto& b) { l.AddText(&b, "あいうえ", 3); }, 3, {{2, kGlyphDouble, 0, 42, 17}}},
    {"automatic breaks come on top of the limit", [](auto& l, auto& b) { l.AddText(&b, Repeat("あ", 40).c_str(), 31); },
     32, {{31, kGlyphDouble, 1, 0, 56}}},
    {"an icon takes a double-byte cell but no column",
     [](auto& l, auto& b) {
         // The icon advances x by 21 like a character, putting the next one at 42, yet the counter
         // ends at 2.0 for the two characters alone.
         Add(l, b, "あ");
         l.AddIcon(&b, "星");
         Add(l, b, "い");
     },
     3, {{1, kGlyphIcon, 0, 21, 17}, {2, kGlyphDouble, 0, 42, 17}}, 2.0f},
};

TEST(Layout, Cases)
{
    for (const LayoutCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh layout for each row keeps an origin, area or alignment set by one builder from
        // shifting the rows after it.
        CMessageLayout layout;
        auto buffer = std::make_unique<CMessageBuffer>();
        layout.ClearBuffer(buffer.get());
        c.build(layout, *buffer);
        EXPECT_EQ(buffer->glyphCount, c.count);
        for (const Glyph& g : c.glyphs) {
            SCOPED_TRACE(g.i);
            EXPECT_EQ(buffer->glyphs[g.i].kind, g.kind);
            EXPECT_EQ(buffer->glyphs[g.i].line, g.line);
            const POINT p = layout.GetGlyphPos(buffer.get(), g.i);
            EXPECT_EQ(std::vector<LONG>({p.x, p.y}), std::vector<LONG>({g.x, g.y}));
        }
        if (!std::isnan(c.column)) {
            // Exact comparison works because the counter moves in steps of 1 and 0.5, which a
            // float holds without rounding.
            EXPECT_EQ(buffer->columnCounter, c.column);
        }
    }
}

TEST(Layout, LineBreakSets)
{
    const std::string noStart = "°’”‰′″℃、％。々〉》」』】〕）゛゜ゝゞ・ヽヾ！？";
    const std::string noEnd = "‘“〈《「『￡【〔＄（［｛￥";
    // Two bytes per character is a precondition of the loops below, which step by 2. A source or
    // execution character set with another width would make them test halves of characters.
    ASSERT_EQ(noStart.size(), 27u * 2);
    ASSERT_EQ(noEnd.size(), 14u * 2);
    for (std::size_t i = 0; i < noStart.size(); i += 2) {
        // The pointer is followed by the rest of the set, so the answer has to come from the first
        // character alone.
        EXPECT_TRUE(CMessageLayout::IsNoLineStart(noStart.c_str() + i)) << i;
        EXPECT_FALSE(CMessageLayout::IsNoLineEnd(noStart.c_str() + i)) << i;
    }
    for (std::size_t i = 0; i < noEnd.size(); i += 2) {
        EXPECT_TRUE(CMessageLayout::IsNoLineEnd(noEnd.c_str() + i)) << i;
        EXPECT_FALSE(CMessageLayout::IsNoLineStart(noEnd.c_str() + i)) << i;
    }
    // Half-width punctuation, a line break and the empty string belong to neither set, so they
    // don't trigger the rules that move characters between lines.
    for (const char* other : {"あ", "ー", "…", ".", ")", "\r\n", ""}) {
        EXPECT_FALSE(CMessageLayout::IsNoLineStart(other)) << other;
        EXPECT_FALSE(CMessageLayout::IsNoLineEnd(other)) << other;
    }
}

TEST(Layout, RubyIsCentredOverItsBaseGlyphs)
{
    CMessageLayout layout;
    auto b = std::make_unique<CMessageBuffer>();
    layout.ClearBuffer(b.get());
    ASSERT_EQ(layout.AddRuby(b.get(), "霧鏡", 400, "きり"), 1u);
    EXPECT_EQ(b->rubyCount, 1);
    EXPECT_EQ(b->ruby[0].first, 0);
    EXPECT_EQ(b->ruby[0].last, 1);
    // The last argument is a byte offset into the ruby text, so 2 means its second character. The
    // base spans 44 pixels and the two ruby characters 20, giving (44 - 20) / 2 = 12 and then 22.
    POINT p = layout.GetRubyPos(b.get(), 0, 0), q = layout.GetRubyPos(b.get(), 0, 2);
    EXPECT_EQ(std::vector<LONG>({p.x, p.y, q.x, q.y}), std::vector<LONG>({12, 6, 22, 6}));
    EXPECT_EQ(layout.GetRubyPosUnshifted(b.get(), 0, 0).y, 4);
    // No relayout follows this change: the direction is applied when a position is asked for. The
    // x of 1010 equals 1024 - 4 - 10, which uses the unshifted row 4 rather than 6.
    b->vertical = 1;
    p = layout.GetRubyPos(b.get(), 0, 0);
    EXPECT_EQ(std::vector<LONG>({p.x, p.y}), std::vector<LONG>({1010, 12}));
    // At most 20 ruby records; the text is cut to 31 bytes.
    for (int i = 1; i < 20; ++i) EXPECT_EQ(layout.AddRuby(b.get(), "あ", 400, Repeat("か", 20).c_str()), 1u);
    // Twenty characters are 40 bytes. Fifteen whole ones fit in 31 bytes, and the odd byte left
    // over is not filled with half a character.
    EXPECT_EQ(std::strlen(b->ruby[19].text), 30u);
    EXPECT_EQ(layout.AddRuby(b.get(), "あ", 400, "か"), 0u);
    EXPECT_EQ(b->rubyCount, 20);
}

TEST(Layout, FourHundredRecordsAtMost)
{
    CMessageLayout layout;
    auto b = std::make_unique<CMessageBuffer>();
    layout.ClearBuffer(b.get());
    EXPECT_EQ(layout.AddText(b.get(), Repeat("a", 500).c_str(), 1000), 0u);
    EXPECT_EQ(b->glyphCount, 400);
    EXPECT_EQ(layout.AddText(b.get(), "あ", 400), 0u);
    EXPECT_EQ(layout.AddIcon(b.get(), "星"), 0u);
    EXPECT_EQ(b->glyphCount, 400);
    // Lines past the twentieth share the last slots.
    EXPECT_GT(b->glyphs[399].line, 5);
    // The result is not compared; the call exercises placement of the last possible record.
    layout.GetGlyphPos(b.get(), 399);
}

TEST(Layout, ChoiceItemsAndTextLimits)
{
    CMessageLayout layout;
    auto b = std::make_unique<CMessageBuffer>();
    layout.ClearBuffer(b.get());
    Add(layout, *b, "問い\r\n");
    // With -1 the boundary falls at the current end of the records. The question and its break
    // fill 0 to 2, so first is 3; the item adds three more, so end is 6, one past its last record.
    ASSERT_EQ(layout.BeginChoice(b.get(), 0, -1), 1u);
    Add(layout, *b, "はい\r\n");
    ASSERT_EQ(layout.EndChoice(b.get(), 0, -1), 1u);
    ASSERT_EQ(layout.SetChoiceText(b.get(), 0, Repeat("は", 200).c_str()), 1u);
    const ChoiceItem* c = layout.GetChoice(b.get(), 0);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::vector<int>({static_cast<int>(c->used), c->first, c->end}), std::vector<int>({1, 3, 6}));
    EXPECT_EQ(std::strlen(c->text), 258u);  // 259 bytes would split a character
    // These are the nearest indices outside the slots 0 to 19. The setters answer 0 and the getter
    // a null pointer, so callers must check before using the item.
    for (int bad : {-1, 20}) {
        EXPECT_EQ(layout.BeginChoice(b.get(), bad, -1), 0u);
        EXPECT_EQ(layout.EndChoice(b.get(), bad, -1), 0u);
        EXPECT_EQ(layout.SetChoiceText(b.get(), bad, "x"), 0u);
        EXPECT_EQ(layout.GetChoice(b.get(), bad), nullptr);
    }
    // A lead byte or CR as the text's last byte takes no byte past the end.
    layout.ClearBuffer(b.get());
    // The lone lead byte has no second byte before the terminator, so it is stored as a half-width
    // record and the count is 2.
    const char tail[] = {'a', '\x82', '\0', 'X'};
    Add(layout, *b, tail);
    EXPECT_EQ(b->glyphCount, 2);
    EXPECT_EQ(b->glyphs[1].kind, kGlyphSingle);
    Add(layout, *b, "\r");
    EXPECT_EQ(b->glyphCount, 3);
    EXPECT_EQ(b->glyphs[2].kind, kGlyphBreak);
}

TEST(Layout, SavedRecordsAreBroughtIntoRange)
{
    CMessageLayout layout;
    auto w = std::make_unique<CMessageWindow>();
    // Zeroing by memset relies on CMessageWindow being plain data. It also gives a valid starting
    // window, so the first validation returns 1, meaning nothing had to change.
    std::memset(w.get(), 0, sizeof *w);
    layout.AddText(&w->buffer, "あい\r\nう", 400);
    layout.AddRuby(&w->buffer, "霧", 400, "きり");
    EXPECT_EQ(layout.ValidateWindow(w.get()), 1u);

    CMessageBuffer& b = w->buffer;
    // From here each field is pushed out of range on its own. Numbers are clamped to the nearest
    // limit, an unknown icon becomes -1, and a full character array loses its last byte to a
    // terminator, so 64 bytes of speaker leave a length of 63.
    b.glyphCount = 5000;
    b.rubyCount = -3;
    b.glyphs[0].line = 1 << 30;
    b.glyphs[1].step = 99;
    b.glyphs[2].kind = kGlyphIcon;
    b.glyphs[2].icon = 7777;
    b.glyphs[3].size = 1 << 30;
    // Record 4 lies past the four the text made, but the count is raised to 400 above, so it is in
    // use by the time validation runs.
    std::memset(b.glyphs[4].bytes, 'x', 4);
    b.lineEnds[3] = 9999;
    b.revealPos = 123456;
    std::memset(b.speaker, 'x', sizeof b.speaker);
    std::memset(b.choices[5].text, 'x', sizeof b.choices[5].text);
    std::memset(w->frameImage, 'x', sizeof w->frameImage);
    w->frameFade = -7;
    EXPECT_EQ(layout.ValidateWindow(w.get()), 0u);
    EXPECT_EQ(b.glyphCount, 400);
    EXPECT_EQ(b.rubyCount, 0);
    EXPECT_EQ(b.glyphs[0].line, 400);
    EXPECT_EQ(b.glyphs[1].step, 10);
    EXPECT_EQ(b.glyphs[2].icon, -1);
    EXPECT_EQ(b.glyphs[3].size, CMessageLayout::kMaxGlyphSize);
    EXPECT_EQ(b.glyphs[4].bytes[2], 0);
    EXPECT_EQ(b.lineEnds[3], 400);
    EXPECT_EQ(b.revealPos, 400);
    EXPECT_EQ(std::strlen(b.speaker), 63u);
    EXPECT_EQ(std::strlen(b.choices[5].text), 259u);
    EXPECT_EQ(std::strlen(w->frameImage), 31u);
    EXPECT_EQ(w->frameFade, 0);

    // A ruby over glyphs the page does not hold is dropped.
    b.glyphCount = 3;
    b.rubyCount = 1;
    b.ruby[0].first = 2;
    b.ruby[0].last = 50;
    EXPECT_EQ(layout.ValidateBuffer(&b), 0u);
    EXPECT_EQ(b.ruby[0].first, -1);
    // A second pass returning 1 shows that -1 is itself an accepted value, so repaired records are
    // not reported as damaged again.
    EXPECT_EQ(layout.ValidateBuffer(&b), 1u);
    // What was mended lays out and places without leaving the records.
    layout.Relayout(&b);
    for (int i = 0; i < 3; ++i) layout.GetGlyphPos(&b, i);
    layout.GetRubyPos(&b, 0, 0);
}

class DemoIcons : public ::testing::Test {
protected:
    // A fatal assertion here makes the framework skip the test body, so the icon test does not run
    // against a game that failed to open.
    void SetUp() override
    {
        std::string error;
        install = texttest::DemoInstallation(&error);
        ASSERT_FALSE(install.empty()) << error;
        ASSERT_TRUE(game.Open(install, std::string(VKT_BINARY_DIR) + "/test-text-icons", &error)) << error;
    }
    std::string install;
    demo_test::CDemoGame game;
};

TEST_F(DemoIcons, IconListIsReadFromTheDataArchive)
{
    CMessageLayout layout;
    EXPECT_EQ(layout.Init(), 1u);
    // Init also registers the object as the one GetMessageLayout returns.
    EXPECT_EQ(GetMessageLayout(), &layout);
    ASSERT_EQ(layout.GetIconCount(), 3);
    EXPECT_EQ(layout.FindIcon("星"), 1);
    EXPECT_EQ(layout.FindIcon("無い"), -1);
    char file[260];
    ASSERT_EQ(layout.GetIconFile(1, file, sizeof file), 1u);
    EXPECT_STREQ(file, "icon_star.png");
    // Three icons have indices 0 to 2, so 3 is one past the end. Failure also empties the caller's
    // buffer, replacing the name left there by the previous call.
    EXPECT_EQ(layout.GetIconFile(3, file, sizeof file), 0u);
    EXPECT_STREQ(file, "");
    EXPECT_EQ(layout.GetIconFile(-1, file, sizeof file), 0u);
    // A list that cannot be read leaves the table empty.
    EXPECT_EQ(layout.LoadIconList("無い.csv"), 1u);
    EXPECT_EQ(layout.GetIconCount(), 0);
}

}  // namespace
