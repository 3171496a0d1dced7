// Text choices (buttons, hover, arrows, the decided-choice flash, the
// countdown, skip after a choice), mask choices, the zap list and tarot
// cards on a game screen running small scripts.
#include <cstring>

#include "GameMainFixture.h"
#include "game/ReadTextFlags.h"
#include "platform/window.h"
#include "tests/engine/ImageFixtures.h"

namespace {

using fixtures::MakeBmp;
using gamemaintest::GameMainTest;

// Edges belong to the button, so x = 100 is still a hit and x = 101 is the first miss.
constexpr int kButtonWidth = 100;

// 選択肢.BMP: three states of 48 rows each.
std::vector<unsigned char> ButtonImage()
{
    const std::vector<BYTE> b = MakeBmp(kButtonWidth, 144, 24, std::vector<std::uint32_t>(kButtonWidth * 144, 0x808080));
    return {b.begin(), b.end()};
}

// Choices 0 and 1 with labels L1 and L2, each label followed by its own page.
const std::string kPages = "[L1]\r\n一<KW>\r\n[L2]\r\n二<KW>\r\n[L9]\r\n九<KW>\r\n.";
// Built from kPages, so it has to stay below it: strings at namespace scope are initialised in the
// order of their definitions. Page L9 is reached by neither choice, which lets the countdown test
// tell its own jump from a chosen one.
const std::string kTwoChoices = "<SltAdd 0,L1,はい><SltAdd 1,L2,いいえ><SltRun>\r\n" + kPages;

// SendMessage returns after the window procedure has handled the move, so the new position is in
// force for the next line of the test without running a frame.
void MoveCursor(CGameApp& app, int x, int y)
{
    SendMessageA(app.GetWindow().GetHandle(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
}

class ChoicesTest : public GameMainTest {
protected:
    // The image is registered in the constructor, so it is there before any test body starts a
    // game.
    ChoicesTest() { AddImage("選択肢.BMP", ButtonImage()); }

    // Runs until the text choice shows (at most 10 frames).
    static bool RunToChoice(CGameApp& app, CGameMain& game)
    {
        // The state is tested before each frame, so a choice that already shows costs no frame and
        // its clock does not move on.
        for (int i = 0; i < 10 && !game.IsChoiceActive(); ++i) Frame(app);
        return game.IsChoiceActive() != 0;
    }
    // Frames of ms each until the flash is over (at most limit).
    static int RunFlash(CGameApp& app, CGameMain& game, DWORD ms = 50, int limit = 100)
    {
        // The limit keeps a flash that never ends from hanging the test: 100 frames of 50 ms are 5
        // seconds, far more than the one second a flash may last.
        int n = 0;
        while (game.m_flashActive && n < limit) Frame(app, ms), ++n;
        return n;
    }
};

// Each button covers its top row to top + 48 inclusive, and x from 0 to 100 inclusive. Where
// rectangles share points, the button with the higher index is the hit.
TEST_F(ChoicesTest, ButtonsAreHitByTheirRectanglesEdgesIncludedTheLastWinning)
{
    struct SCase {
        int enabled;
        int x, y;
        int button;
    };
    // With tops 130, 178, 226, 254 and 282 the lower buttons overlap. Row 260 lies in button 2
    // (226 to 274) and in button 3 (254 to 302), so 3 wins. With two entries enabled, nothing
    // reaches below 226 and the same row gives -1.
    const SCase cases[] = {
        {5, 0, 130, 0},           {5, kButtonWidth, 178, 1}, {5, kButtonWidth + 1, 178, -1}, {5, 50, 129, -1},
        {5, 50, 226, 2},  // the bottom edge of 1 and the top of 2
        {5, 50, 260, 3},          {5, 50, 290, 4},           {5, 50, 330, 4},                {5, 50, 331, -1},
        {2, 50, 260, -1},  // only as many buttons as enabled entries
        {2, 50, 200, 1},
    };
    // The script just waits for a click, so it adds no choices of its own and the test can set the
    // enabled flags by hand.
    AddScript("main.txt", "<KW>\r\n.");
    RunGame([&](CGameApp& app, CGameMain& game) {
        StartScript(game, "main.txt");
        const LONG tops[] = {130, 178, 226, 254, 282};
        for (int b = 0; b < CGameMain::kChoiceCount; ++b) {
            EXPECT_EQ(game.GetChoiceButtonPos(b).x, 0);
            EXPECT_EQ(game.GetChoiceButtonPos(b).y, tops[b]);
        }
        for (const SCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.enabled << " at " << c.x << "," << c.y);
            for (int i = 0; i < CGameMain::kChoiceCount; ++i) game.m_choices[i].enabled = i < c.enabled;
            MoveCursor(app, c.x, c.y);
            EXPECT_EQ(game.GetChoiceUnderCursor(), c.button);
        }
    });
}

TEST_F(ChoicesTest, RunShowsTheEnabledChoicesWithCentredTexts)
{
    AddScript("main.txt", "<WinFontSize 30>" + kTwoChoices);
    RunGame([&](CGameApp& app, CGameMain& game) {
        CReadTextFlags& readText = *app.GetReadTextFlags();
        StartScript(game, "main.txt");
        // Has to happen before the choice shows, because the size and colour of an entry are
        // settled when its text is laid out.
        readText.MarkChoiceRead(1);
        // Row 180 belongs to button 1 alone, as button 0 ends at 178. With the cursor already
        // resting there, the entry is hovered as soon as the choice opens, without another mouse
        // move.
        MoveCursor(app, 10, 180);
        ASSERT_TRUE(RunToChoice(app, game));
        EXPECT_EQ(game.m_hoverIndex, 1);
        EXPECT_EQ(std::string(game.m_choices[1].text), "いいえ");
        const CMessageBuffer& items = game.m_choiceBuffer.buffer;
        EXPECT_EQ(std::string(items.choices[0].text), "はい");
        EXPECT_EQ(std::string(items.choices[1].text), "いいえ");
        // A choice taken before is laid out at 24, its line break too; the
        // other at the window's size.
        EXPECT_EQ(items.lineHeights[0], 30 + 3);
        EXPECT_EQ(items.lineHeights[1], 24 + 3);
        // The end index is one past the entry's last glyph, so end - 1 is the line break that
        // closes it.
        const GlyphRecord& lineBreak = items.glyphs[items.choices[1].end - 1];
        EXPECT_EQ(lineBreak.kind, kGlyphBreak);
        EXPECT_EQ(lineBreak.color[0], 0);
        EXPECT_EQ(lineBreak.color[2], 255);

        // Each text starts at its centred x, 12 rows below its button's top.
        const CAlphaMap& plane = game.m_choiceTextLayer.GetAlphaMap();
        // Stops here when the text layer has no alpha plane, since the loops below read through
        // the row pointers.
        ASSERT_NE(plane.GetRow(0), nullptr);
        const struct {
            int top;
            int x;
        } rows[] = {{130, 488}, {178, 476}};
        // Both expected x values count 24 pixels a character, also for the entry laid out at 30:
        // (1024 - 2 * 24) / 2 = 488 and (1024 - 3 * 24) / 2 = 476. The scan covers the 48 rows
        // from the button's top and so stops just before the next button.
        for (const auto& r : rows) {
            SCOPED_TRACE(r.top);
            int first = 1024, lit = 0;
            for (int y = r.top; y < r.top + 48; ++y)
                for (int x = 0; x < 1024; ++x)
                    if (plane.GetRow(y)[x]) {
                        first = std::min(first, x);
                        ++lit;
                        EXPECT_GE(y, r.top + 12);
                    }
            // Without this check an empty row band would be reported merely as a wrong position,
            // because first would keep its starting value of 1024.
            EXPECT_GT(lit, 0);
            EXPECT_GE(first, r.x) << first;
            EXPECT_LT(first, r.x + 4) << first << " (a glyph's bearing is 2 pixels)";
        }
    });
}

// With no hover (-1), down goes to the first enabled entry and up to the last. Entries 2 to 4 are
// not enabled and are passed over, so up from 0 lands on 1. The frame also uses up the key, so one
// press moves one step.
TEST_F(ChoicesTest, ArrowKeysMoveTheHoverOverEnabledEntriesAndWrap)
{
    struct SCase {
        LONG from;
        DWORD key;  // 3 up, 4 down
        LONG to;
    };
    const SCase cases[] = {{-1, 4, 0}, {-1, 3, 1}, {0, 4, 1}, {1, 4, 0}, {0, 3, 1}, {1, 3, 0}};
    AddScript("main.txt", kTwoChoices);
    RunGame([&](CGameApp& app, CGameMain& game) {
        StartScript(game, "main.txt");
        ASSERT_TRUE(RunToChoice(app, game));
        for (const SCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.from << " key " << c.key);
            game.m_hoverIndex = c.from;
            game.m_arrowKey = c.key;
            Frame(app);
            EXPECT_EQ(game.m_hoverIndex, c.to);
            EXPECT_EQ(game.m_arrowKey, 0u);
        }
    });
}

// A confirm closes the choice at once but holds the jump back: the flash runs first, then the
// script continues at the label. The read mark is set for the chosen entry and not for its
// neighbour.
TEST_F(ChoicesTest, AConfirmFlashesTheChoiceInStagesThenJumpsAndMarksItRead)
{
    AddScript("main.txt", kTwoChoices);
    RunGame([&](CGameApp& app, CGameMain& game) {
        CReadTextFlags& readText = *app.GetReadTextFlags();
        StartScript(game, "main.txt");
        const LONG script = readText.GetCurrentScript();
        ASSERT_TRUE(RunToChoice(app, game));
        EXPECT_EQ(game.m_choices[1].readIndex, 1);
        game.m_hoverIndex = 1;
        Confirm(game);
        // A frame of 0 ms takes the confirm without moving the clock, so the time measured below
        // starts together with the flash.
        Frame(app, 0);
        EXPECT_EQ(game.IsChoiceActive(), 0u);
        ASSERT_EQ(game.m_flashActive, 1u);
        EXPECT_EQ(game.m_flashIndex, 1);

        const DWORD start = timeGetTime();
        DWORD lastStage = game.m_flashStage;
        // The 2000 ms bound ends the loop if the flash hangs; the check after it then reports the
        // failure.
        while (game.m_flashActive && timeGetTime() - start < 2000) {
            EXPECT_EQ(WindowText(game), "") << "the script waits for the flash";
            EXPECT_GE(game.m_flashStage, lastStage);
            lastStage = game.m_flashStage;
            Frame(app, 50);
        }
        EXPECT_EQ(game.m_flashActive, 0u);
        EXPECT_EQ(game.m_flashIndex, -1);
        // The flash must last between 800 and 1000 ms. The span of 200 ms leaves room for frames
        // of 50 ms, which notice the end of a stage a little late.
        EXPECT_GE(timeGetTime() - start, 4 * 200u);
        EXPECT_LE(timeGetTime() - start, 5 * 200u);
        EXPECT_EQ(readText.GetScript(script)->choiceFlags[1], 1);
        EXPECT_EQ(readText.GetScript(script)->choiceFlags[0], 0);
        EXPECT_EQ(game.m_choiceBuffer.buffer.glyphCount, 0);
        EXPECT_TRUE(RunToClickWait(app, game));
        EXPECT_EQ(WindowText(game), "二");
    });
}

TEST_F(ChoicesTest, ACountdownJumpsToItsTargetWhenTheTimeIsUp)
{
    AddScript("main.txt", "<SltAdd 0,L1,はい><SltAdd 1,L2,いいえ><SltRunCD3 L9>\r\n" + kPages);
    RunGame([&](CGameApp& app, CGameMain& game) {
        StartScript(game, "main.txt");
        ASSERT_TRUE(RunToChoice(app, game));
        ASSERT_EQ(game.m_countdownActive, 1u);
        // Works back from the deadline to the moment the countdown began, because the frames spent
        // in RunToChoice have already moved the clock by an amount the test does not know.
        const DWORD shown = game.m_countdownDeadline - 3000;
        while (game.IsChoiceActive() && timeGetTime() - shown < 4000) {
            // While the choice is still open, at most one frame of 100 ms may have passed beyond
            // the three seconds, since the expiry is noticed in a frame and not at the exact
            // moment.
            EXPECT_LT(timeGetTime() - shown, 3000u + 100u);
            Frame(app, 100);
        }
        EXPECT_EQ(game.IsChoiceActive(), 0u);
        EXPECT_GE(timeGetTime() - shown, 3000u);
        EXPECT_EQ(game.m_countdownActive, 0u);
        EXPECT_TRUE(RunToClickWait(app, game));
        EXPECT_EQ(WindowText(game), "九");
    });
}

// Two edges of the countdown: the full time left, where the seconds would index one past the last
// picture, and an expiry whose target label does not exist. The second must neither draw a picture
// nor close the choice.
TEST_F(ChoicesTest, TheCountdownPictureStaysInRangeAndAnExpiredCountdownRetries)
{
    AddScript("main.txt", "<SltAdd 0,L1,はい><SltRunCD5 nowhere>\r\n[L1]\r\n一<KW>\r\n.");
    RunGame([&](CGameApp& app, CGameMain& game) {
        StartScript(game, "main.txt");
        ASSERT_TRUE(RunToChoice(app, game));
        // The last picture, lit, so that drawing it shows.
        CDirectDrawSurface& last = game.m_countdown[CGameMain::kCountdownPictures - 1];
        ASSERT_EQ(last.Create(2560, 576, CDirectDrawSurface::kSystemMemory), 0u);
        last.FillRect(0, 0, 2560, 576, 255, 0, 0);
        last.GetAlphaMap().Create(2560, 576);
        last.GetAlphaMap().Fill(255);
        last.SetHasAlpha(1);
        CDirectDrawSurface target;
        ASSERT_EQ(target.Create(1024, 576, CDirectDrawSurface::kSystemMemory), 0u);
        // The countdown's place against a corner nothing draws on.
        auto red = [&] {
            // The comparison works on whole pixels of whatever size the surface has. Pixel (300,
            // 420) lies 420 pitches and 300 pixels past the base, and it counts as drawn when it
            // differs from pixel (0, 0).
            const LONG bpp = SurfaceBytesPerPixel(target.GetPixelFormat());
            const BYTE* base = target.Lock();
            const bool drawn = std::memcmp(base + 420 * target.GetPitch() + 300 * bpp, base, bpp) != 0;
            target.Unlock();
            return drawn;
        };

        game.m_countdownDeadline = timeGetTime() + 5000;  // picture 5 would be past the end
        // Cleared before each draw; red left from the first draw would make the second check fail.
        target.FillRect(0, 0, 1024, 576, 0, 0, 0);
        game.DrawChoices(&target);
        EXPECT_TRUE(red());

        // One millisecond past the deadline is enough to count as expired. As the jump finds no
        // label, both the choice and its countdown stay active.
        game.m_countdownDeadline = timeGetTime() - 1;  // expired, and its label is unknown
        target.FillRect(0, 0, 1024, 576, 0, 0, 0);
        game.DrawChoices(&target);
        EXPECT_FALSE(red());
        EXPECT_EQ(game.IsChoiceActive(), 1u);
        EXPECT_EQ(game.m_countdownActive, 1u) << "tried again each frame";
    });
}

// Showing a choice switches skip off in every case. It comes back after the flash only if it was
// on before and the option to stop at choices is off; the third case makes sure a choice does not
// switch on a skip nobody asked for.
TEST_F(ChoicesTest, SkipComesBackAfterAChoiceUnlessItStopsAtChoices)
{
    struct SCase {
        LONG stopsAtChoice;
        bool skipping;
        DWORD skipAfter;
    };
    const SCase cases[] = {{0, true, 1}, {1, true, 0}, {0, false, 0}};
    AddScript("main.txt", kTwoChoices);
    RunGame([&](CGameApp& app, CGameMain& game) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.stopsAtChoice << " " << c.skipping);
            StartScript(game, "main.txt");
            game.SystemButtons().ShowGroup(0, 1);
            // The pages have not been read yet, so skipping unread text must be allowed.
            game.m_options.skipUnread = 1;
            game.m_options.skipStopsAtChoice = c.stopsAtChoice;
            if (c.skipping) {
                ASSERT_EQ(game.SetSkip(1), 1u);
            }
            ASSERT_TRUE(RunToChoice(app, game));
            EXPECT_EQ(game.IsSkip(), 0u) << "every choice stops skip";
            game.m_hoverIndex = 0;
            Confirm(game);
            Frame(app, 0);
            RunFlash(app, game);
            EXPECT_EQ(game.IsSkip(), c.skipAfter);
            // The request to resume has to be used up in all three cases, or a later choice would
            // act on an old one.
            EXPECT_EQ(game.m_skipToResume, 0u);
            // All cases share one game, so a skip that came back must not leak into the next case.
            game.SetSkip(0);
        }
    });
}

// The refused numbers show the limits: text choices and zap entries end at 4 and 2, mask entries
// at 9, and 7 is too high for a tarot card. A refused tag still returns 0, so the script simply
// goes on.
TEST_F(ChoicesTest, EntryNumbersOutOfRangeChangeNothing)
{
    const char* const tags[] = {
        "<SltAdd 5,L,t>",         "<SltAdd -1,L,t>",         "<SltDel 5>",          "<SltDel -1>",
        "<SltMaskAdd 10,L,1,2,3>", "<SltMaskOverSet 10,m.bmp>", "<SltMaskDel 10>",     "<SltMaskDel -1>",
        "<ZapAdd 3,1,ON,L>",      "<ZapDel 3>",              "<ZapDel -1>",         "<TarotAdd 7,c,1,L>",
        "<TarotAdd -1,c,1,L>",
    };
    AddScript("main.txt", "<KW>\r\n.");
    RunGame([&](CGameApp& app, CGameMain& game) {
        StartScript(game, "main.txt");
        // Fills the entries first, so that a stray write or delete near a limit changes something
        // visible. The zap list has room for three, hence the check on i.
        for (int i = 0; i < 5; ++i) {
            const std::string n = std::to_string(i);
            game.ExecCommand(("<SltAdd " + n + ",L" + n + ",t>").c_str());
            game.ExecCommand(("<SltMaskAdd " + n + ",M" + n + ",1,2,3>").c_str());
            game.ExecCommand(("<TarotAdd " + n + ",c,1,T" + n + ">").c_str());
            if (i < 3) game.ExecCommand(("<ZapAdd " + n + ",1,ON,Z" + n + ">").c_str());
        }
        std::string before;
        // Copies the raw bytes of all five blocks, so a change in any field is noticed, including
        // fields this test does not name.
        auto snapshot = [&] {
            std::string s(reinterpret_cast<const char*>(game.m_choices), sizeof game.m_choices);
            s.append(reinterpret_cast<const char*>(game.m_masks), sizeof game.m_masks);
            s.append(reinterpret_cast<const char*>(&game.m_zapList), sizeof game.m_zapList);
            s.append(reinterpret_cast<const char*>(game.m_tarot), sizeof game.m_tarot);
            s.append(reinterpret_cast<const char*>(&game.m_zapState), sizeof game.m_zapState);
            return s;
        };
        before = snapshot();
        for (const char* tag : tags) {
            SCOPED_TRACE(tag);
            // Taken anew for each tag, because the two SltAdd tags in the list move the counter.
            const LONG choice = app.GetReadTextFlags()->GetCurrentChoice();
            EXPECT_EQ(game.ExecCommand(tag), 0);
            EXPECT_TRUE(snapshot() == before);
            // The read-text record counts every SltAdd tag, whatever its number.
            EXPECT_EQ(app.GetReadTextFlags()->GetCurrentChoice() - choice, std::strncmp(tag, "<SltAdd", 7) ? 0 : 1);
        }
    });
}

// Characters take two bytes and the field needs one for its terminator. Of 64 bytes 63 are usable:
// "ab" and 30 characters make 62, and the next one would need byte 64. In the same way a field of
// 32 holds "ab" and 14 characters, 30 bytes.
TEST_F(ChoicesTest, TextsAreCutAtACharacterBoundary)
{
    const std::string wide = [] {
        std::string s = "ab";
        for (int i = 0; i < 40; ++i) s += "あ";
        return s;
    }();
    AddScript("main.txt", "<KW>\r\n.");
    RunGame([&](CGameApp&, CGameMain& game) {
        StartScript(game, "main.txt");
        // In the form with four parts the file comes before the label, so this one tag fills both
        // the file and the text field with the overlong string.
        game.ExecCommand(("<SltAdd 0," + wide + ",L," + wide + ">").c_str());
        game.ExecCommand(("<TarotAdd 0," + wide + ",1,L>").c_str());
        game.ExecCommand(("<SltMaskAdd 0," + wide + ",1,2,3>").c_str());
        const struct {
            const char* field;
            size_t size;
        } fields[] = {{game.m_choices[0].text, 64},
                      {game.m_choices[0].file, 32},
                      {game.m_tarot[0].card, 32},
                      {game.m_masks[0].label, 64}};
        for (const auto& f : fields) {
            SCOPED_TRACE(f.size);
            const std::string s(f.field);
            // "ab" and whole characters: the last one that fits ends at an even length.
            EXPECT_EQ(s.size(), f.size - 2);
            EXPECT_EQ(s, wide.substr(0, f.size - 2));
        }
    });
}

// A 4 x 2 mask: red, green, black, blue on top; white below.
std::vector<unsigned char> MaskImage()
{
    const std::vector<BYTE> b =
        MakeBmp(4, 2, 24, {0xFF0000, 0x00FF00, 0x000000, 0x0000FF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF});
    return {b.begin(), b.end()};
}

// The hit is the lowest entry whose colour equals that of the pixel, or -1 if there is none.
// Points outside the picture count as black, so an entry with colour 0,0,0 is hit everywhere
// outside the mask.
TEST_F(ChoicesTest, MaskHitTestFindsTheFirstEntryOfThePixelsColour)
{
    struct SCase {
        int x, y;
        int hit;
    };
    const SCase cases[] = {
        {0, 0, 1},   // red
        {1, 0, 2},   // green: entries 2 and 3 share it, the first wins
        {2, 0, 0},   // black
        {3, 0, -1},  // blue: nobody's
        {0, 1, -1},  // white
        {-1, 0, 0},  {4, 0, 0}, {0, 2, 0}, {500, 500, 0},  // outside reads black
    };
    AddImage("m.bmp", MaskImage());
    AddScript("main.txt", "<KW>\r\n.");
    RunGame([&](CGameApp&, CGameMain& game) {
        StartScript(game, "main.txt");
        game.ExecCommand("<SltMaskHitSet m.bmp>");
        EXPECT_EQ(std::string(game.m_maskHitName), "m.bmp");
        game.ExecCommand("<SltMaskAdd 0,black,0,0,0>");
        // With six parts the file name stands before the label; with five, as for entry 0, the
        // file stays empty.
        game.ExecCommand("<SltMaskAdd 1,b.txt,red,255,0,0>");
        game.ExecCommand("<SltMaskAdd 2,green,0,255,0>");
        game.ExecCommand("<SltMaskAdd 3,green2,0,255,0>");
        EXPECT_EQ(std::string(game.m_masks[1].file), "b.txt");
        EXPECT_EQ(std::string(game.m_masks[1].label), "red");
        EXPECT_EQ(std::string(game.m_masks[0].file), "");
        for (const SCase& c : cases) {
            SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
            EXPECT_EQ(game.MaskHitTest(c.x, c.y), c.hit);
        }
        // With the black entry gone, outside points match nothing. The last check relies on this
        // too: a missing picture reads black everywhere, and no entry is black any more.
        game.ExecCommand("<SltMaskDel 0>");
        EXPECT_EQ(game.MaskHitTest(-1, 0), -1);
        game.ExecCommand("<SltMaskHitSet missing.bmp>");
        EXPECT_EQ(std::string(game.m_maskHitName), "");
        EXPECT_EQ(game.MaskHitTest(0, 0), -1) << "every point reads black";
    });
}

// A click on a colour without an entry, or on an entry whose label is unknown, leaves the choice
// open for another click. G comes last because its jump ends the mask choice.
TEST_F(ChoicesTest, AConfirmOnAMaskJumpsAndEndsTheMaskChoiceOnlyWhenTheLabelExists)
{
    AddImage("m.bmp", MaskImage());
    AddScript("main.txt",
              "<SltMaskHitSet m.bmp><SltMaskAdd 0,nowhere,255,0,0><SltMaskAdd 1,G,0,255,0><SltMaskRun>\r\n"
              "[G]\r\n緑<KW>\r\n.");
    RunGame([&](CGameApp& app, CGameMain& game) {
        StartScript(game, "main.txt");
        for (int i = 0; i < 10 && !game.IsMaskChoiceActive(); ++i) Frame(app);
        ASSERT_EQ(game.IsMaskChoiceActive(), 1u);
        const struct {
            int x;
            DWORD activeAfter;
        } clicks[] = {{3, 1}, {0, 1}, {1, 0}};  // nobody's, an unknown label, G
        for (const auto& c : clicks) {
            SCOPED_TRACE(c.x);
            MoveCursor(app, c.x, 0);
            Confirm(game);
            Frame(app);
            EXPECT_EQ(game.IsMaskChoiceActive(), c.activeAfter);
        }
        EXPECT_TRUE(RunToClickWait(app, game));
        EXPECT_EQ(WindowText(game), "緑");
    });
}

// The picture set for entry 1 appears only while the cursor is on that entry's colour. The script
// gives the picture before it adds the entry, so the two tags do not depend on that order.
TEST_F(ChoicesTest, TheHoverPictureOfTheMaskUnderTheCursorIsDrawnOverTheScene)
{
    AddImage("m.bmp", MaskImage());
    AddImage("h.bmp", MakeBmp(2, 1, 24, {0x102030, 0x102030}));
    AddScript("main.txt", "<SltMaskHitSet m.bmp><SltMaskOverSet 1,h.bmp><SltMaskAdd 1,G,0,255,0><SltMaskRun>\r\n[G]\r\n.");
    RunGame([&](CGameApp& app, CGameMain& game) {
        StartScript(game, "main.txt");
        for (int i = 0; i < 10 && !game.IsMaskChoiceActive(); ++i) Frame(app);
        ASSERT_EQ(game.IsMaskChoiceActive(), 1u);
        CDirectDrawSurface& target = app.GetDraw().GetBackBuffer();
        for (const int x : {0, 1}) {  // off the green area, then on it
            SCOPED_TRACE(x);
            MoveCursor(app, x, 0);
            // Clears the few pixels that are examined, so a hover picture drawn by an earlier
            // frame cannot pass for a new one.
            target.FillRect(0, 0, 4, 2, 0, 0, 0);
            game.DrawScene(&target, 1, 1);
            const BYTE* p = target.Lock() + 4;  // pixel (1, 0), blue green red
            // Evaluated before the surface is unlocked, since the pointer is valid only while the
            // lock is held.
            const bool hover = p[2] == 0x10 && p[1] == 0x20 && p[0] == 0x30;
            target.Unlock();
            EXPECT_EQ(hover, x == 1);
        }
    });
}

// A value of -1 marks an empty zap entry, both at the start and after ZapDel, which leaves the
// other entries alone. The list is then stepped by hand to its open state and confirmed.
TEST_F(ChoicesTest, ZapEntriesAndAConfirmedZapJump)
{
    AddScript("main.txt", "<KW>\r\n[Z]\r\nざ<KW>\r\n.");
    RunGame([&](CGameApp& app, CGameMain& game) {
        StartScript(game, "main.txt");
        EXPECT_EQ(game.m_zapState.values[0], -1);
        game.ExecCommand("<ZapAdd 0,7,ON,Z>");
        game.ExecCommand("<ZapAdd 1,8,OFF,main.txt,Z>");
        game.ExecCommand("<ZapAdd 3,9,ON,Z>");  // out of range
        EXPECT_EQ(game.m_zapList.entries[1].value, 8);
        EXPECT_EQ(std::string(game.m_zapList.entries[1].file), "main.txt");
        EXPECT_EQ(game.m_zapState.on[0], 1u);
        EXPECT_EQ(game.m_zapState.on[1], 0u);
        EXPECT_EQ(game.ExecCommand("<ZapDel 1>"), 0);
        EXPECT_EQ(game.m_zapState.values[1], -1);
        EXPECT_EQ(game.m_zapState.values[0], 7);

        EXPECT_EQ(game.ExecCommand("<ZapRun>"), 3);
        // Runs five steps more than the slide needs, to show that the counter stops at 40 and the
        // first entry rests at offset 0.
        for (int i = 0; i < 45; ++i) game.StepZap();
        EXPECT_EQ(game.m_zapState.slideCounter, 40);
        EXPECT_EQ(game.m_zapState.slide[0], 0);
        game.m_zapState.hover = 0;
        game.m_clickState = 2;
        game.StepZap();
        EXPECT_EQ(game.m_zapState.active, 0u);
        // The click was set by hand and is taken back by hand, so the frames that follow do not
        // meet it a second time.
        game.m_clickState = 0;
        EXPECT_TRUE(RunToClickWait(app, game));
        EXPECT_EQ(WindowText(game), "ざ");
    });
}

// The recorded card is the entry number plus one, so entry 1 gives 2, except that entry 5 records
// 1. The jump itself works with the label alone or with a file before it.
TEST_F(ChoicesTest, TarotCardsAndTheChosenCard)
{
    struct SCase {
        const char* tag;
        int entry;
        LONG chosen;
    };
    const SCase cases[] = {
        {"<TarotAdd 6,c,3,T>", 5, 1},  // the sixth card lives in entry 5 and records card 1
        {"<TarotAdd 1,c,3,main.txt,T>", 1, 2},
        {"<TarotAdd 0,c,3,T>", 0, 1},
    };
    AddScript("main.txt", "<KW>\r\n[T]\r\n札<KW>\r\n.");
    RunGame([&](CGameApp&, CGameMain& game) {
        StartScript(game, "main.txt");
        for (const SCase& c : cases) {
            SCOPED_TRACE(c.tag);
            // Without a number the tag empties all entries, so nothing from the previous case can
            // satisfy the checks.
            game.ExecCommand("<TarotDel>");
            game.ExecCommand(c.tag);
            const CTarotEntry& t = game.m_tarot[c.entry];
            EXPECT_EQ(t.value, 3);
            EXPECT_EQ(std::string(t.card), "c");
            EXPECT_EQ(std::string(t.label), "T");
            // Goes back to the start of the script, so a position above 0 afterwards can come only
            // from the jump.
            game.m_script->SetReadPosition(0);
            EXPECT_EQ(game.JumpToTarotCard(c.entry), 1u);
            EXPECT_EQ(game.m_chosenTarot, c.chosen);
            EXPECT_GT(game.m_script->GetReadPosition(), 0u);
        }
        game.ExecCommand("<TarotDel>");
        game.ExecCommand("<TarotAdd 7,c,3,T>");
        game.ExecCommand("<TarotAdd -1,c,3,T>");
        // The refused tags carry the value 3, so a write into any entry would show here as
        // something other than 0.
        for (const CTarotEntry& t : game.m_tarot) EXPECT_EQ(t.value, 0) << "out of range";
        EXPECT_EQ(game.ExecCommand("<TarotRun>"), 3) << "refused until the tarot screen exists";
        EXPECT_EQ(game.ExecCommand("<SaveRun>"), 3);
        EXPECT_EQ(game.m_saveFromScript, 1u);
    });
}

}  // namespace
