// The script runner and the per-frame step on small scripts: page ends and
// the read-text record, skip, voice wait, auto, confirms, speaker lines and
// the reveal.
#include <cstring>

#include "GameMainFixture.h"
#include "game/ReadTextFlags.h"

namespace {

using gamemaintest::CFakeChannel;
using gamemaintest::GameMainTest;

// The count is in repetitions, not bytes: a two-byte Shift-JIS character repeated 40 times gives
// 80 bytes.
std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// Waiting for a click and ending a page are separate properties. <KW 1> waits without counting a
// page, while <tw 500> counts one without a click wait, so each is checked on its own.
TEST_F(GameMainTest, PageEndTagsEndThePageAndMarkItRead)
{
    struct SCase {
        const char* tag;
        bool waitsForClick;
        bool pageEnd;  // counted and marked by the read-text record
    };
    const SCase cases[] = {
        {"<KW>", true, true},
        {"<kw>", true, true},
        {"<KW 1>", true, false},
        {"<tw 500>", false, true},
    };
    int n = 0;
    // Each case gets its own script, so a page marked read by one case cannot be taken for a page
    // of the next.
    for (const SCase& c : cases) AddScript("s" + std::to_string(n++) + ".txt", std::string("あ") + c.tag + "\r\nい<KW>\r\n.");
    RunGame([&](CGameApp& app, CGameMain& game) {
        CReadTextFlags& readText = *app.GetReadTextFlags();
        int i = 0;
        for (const SCase& c : cases) {
            SCOPED_TRACE(c.tag);
            const std::string name = "s" + std::to_string(i++) + ".txt";
            StartScript(game, name.c_str());
            // The script's number is taken before the frame runs, so the read mark is looked up
            // for the script that was started.
            const LONG script = readText.GetCurrentScript();
            Frame(app);
            EXPECT_EQ(game.IsClickWait(), c.waitsForClick ? 1u : 0u);
            EXPECT_EQ(WindowText(game), "あ");
            EXPECT_EQ(readText.IsMessageRead(script, 0), c.pageEnd ? 1u : 0u);
            // The message index moves on at the page end itself, before the click: message 0 is
            // already marked and 1 is current.
            EXPECT_EQ(readText.GetCurrentMessage(), c.pageEnd ? 1 : 0);
        }
    });
}

// Page 一 is marked read by hand and page 二 is not, so skip has to run through the first wait, show
// 二 and switch itself off there. The text of both pages stays in the window, which is why 一二 is
// expected.
TEST_F(GameMainTest, SkipStopsAtTheFirstUnreadPage)
{
    AddScript("main.txt", "一<KW>\r\n二<KW>\r\n三<KW>\r\n.");
    RunGame([&](CGameApp& app, CGameMain& game) {
        CReadTextFlags& readText = *app.GetReadTextFlags();
        StartScript(game, "main.txt");
        game.SystemButtons().ShowGroup(0, 1);
        EXPECT_EQ(game.SetSkip(1), 0u) << "the first page is unread";
        // No frame has run yet, so the current message is still the first page. Marking it is what
        // lets the second SetSkip succeed.
        readText.MarkCurrentMessageRead();
        ASSERT_EQ(game.SetSkip(1), 1u);
        // The limit of 10 frames keeps the test from hanging if skip never ends.
        for (int i = 0; i < 10 && game.IsSkip(); ++i) Frame(app);
        EXPECT_EQ(game.IsSkip(), 0u);
        EXPECT_EQ(game.IsClickWait(), 1u);
        EXPECT_EQ(WindowText(game), "一二");
        Frames(app, 5);
        EXPECT_EQ(WindowText(game), "一二") << "waits for a click";
    });
}

// With voice wait on, the same <KW> holds the script while a channel plays and lets it pass when
// none does. The first page is tested with a voice, the other two without.
TEST_F(GameMainTest, VoiceWaitRunsOnUnlessAVoicePlays)
{
    AddScript("main.txt", "一<KW>\r\n二<KW>\r\n三<KW>\r\n.");
    RunGame([&](CGameApp& app, CGameMain& game) {
        StartScript(game, "main.txt");
        CFakeChannel* voice = Fake(game, 0, 6);
        game.SystemButtons().ShowGroup(0, 1);
        ASSERT_EQ(game.SetVoiceWait(1), 1u);
        voice->playing = 1;
        Frame(app);
        EXPECT_EQ(game.IsClickWait(), 1u);
        EXPECT_EQ(WindowText(game), "一");
        // The voice ends before the confirms, so the pages after this one are met in silence and
        // their <KW> tags must not stop the script.
        voice->playing = 0;
        Confirm(game);
        Frame(app);  // completes the page
        Confirm(game);
        Frames(app, 2);
        EXPECT_EQ(game.IsClickWait(), 0u) << "unvoiced pages do not wait";
        EXPECT_EQ(WindowText(game), "一二三");
    });
}

// Measures the time from the end of the reveal to the advance. Level 9 is the shortest delay of
// the two and level 0 the longest, 4500 ms apart.
TEST_F(GameMainTest, AutoAdvancesAfterTheDelayOfItsLevel)
{
    struct SCase {
        LONG level;
        DWORD delayMs;
    };
    const SCase cases[] = {{9, 2000}, {0, 6500}};
    AddScript("main.txt", "一<KW>\r\n二<KW>\r\n.");
    RunGame([&](CGameApp& app, CGameMain& game) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(c.level);
            StartScript(game, "main.txt");
            // At rate 9 the single glyph appears within the first frame, so the reveal adds
            // nothing to the measured delay.
            game.GetOptions().revealRate = 9;
            game.GetOptions().autoDelay = c.level;
            game.SystemButtons().ShowGroup(0, 1);
            ASSERT_EQ(game.SetAuto(1), 1u);
            Frame(app);
            ASSERT_EQ(game.IsClickWait(), 1u);
            // autoTime holds the moment from which the delay is counted, on the same clock as
            // timeGetTime.
            const DWORD revealed = static_cast<DWORD>(game.GetOptions().autoTime);
            DWORD advancedAt = 0;
            // 100 frames of 100 ms give 10 seconds, enough for the 6500 ms case. Zero in
            // advancedAt means not advanced yet.
            for (int i = 0; i < 100 && !advancedAt; ++i) {
                // Read before the frame runs, because the frame itself moves the clock on.
                const DWORD now = timeGetTime();
                Frame(app, 100);
                if (!game.IsClickWait() || WindowText(game) != "一") advancedAt = now;
            }
            ASSERT_NE(advancedAt, 0u);
            // The advance comes in the first frame past the delay, so with steps of 100 ms it is
            // late by more than 0 and at most 100 ms.
            EXPECT_GT(advancedAt - revealed, c.delayMs);
            EXPECT_LE(advancedAt - revealed, c.delayMs + 100);
        }
    });
}

TEST_F(GameMainTest, FirstConfirmCompletesThePageAndTheSecondAdvances)
{
    AddScript("main.txt", "あいうえお<KW>\r\nか<KW>\r\n.");
    RunGame([&](CGameApp& app, CGameMain& game) {
        StartScript(game, "main.txt");
        // At rate 7 a glyph starts every third frame, so after one frame the five-glyph page is
        // still incomplete while the script already waits at <KW>.
        game.GetOptions().revealRate = 7;
        Frame(app);
        ASSERT_EQ(game.IsClickWait(), 1u);
        CMessageBuffer& page = game.GetMessageWindow(0)->buffer;
        ASSERT_LT(page.revealPos, page.glyphCount);
        Confirm(game);
        Frame(app);
        // The first confirm is used up by the reveal: the glyphs are all there, but the click wait
        // must still stand.
        EXPECT_EQ(page.revealPos, page.glyphCount);
        EXPECT_EQ(game.IsClickWait(), 1u);
        Confirm(game);
        Frame(app);
        Frame(app);
        EXPECT_EQ(WindowText(game), "あいうえおか");
    });
}

// Both fields are cut at whole characters. The 31 characters kept of the name take 62 bytes and
// the 129 kept of the text 258, and a line break straight after the closing bracket is not part of
// the text.
TEST_F(GameMainTest, SpeakerLinesFillTheSpeakerAndTheWindowWithinTheirFields)
{
    struct SCase {
        const char* what;
        std::string line;
        std::string speaker;
        std::string text;
    };
    const std::string longName = Repeat("名", 40);  // 80 bytes
    const std::string longText = Repeat("字", 200);  // 400 bytes
    const SCase cases[] = {
        {"CR LF after the name", "【A】\r\nText", "A", "Text"},
        {"text right after", "【A】Text", "A", "Text"},
        {"a name over the field", "【" + longName + "】x", Repeat("名", 31), "x"},
        {"a text over the buffer", "【B】" + longText, "B", Repeat("字", 129)},
    };
    int n = 0;
    for (const SCase& c : cases) AddScript("s" + std::to_string(n++) + ".txt", c.line + "<KW>\r\n.");
    RunGame([&](CGameApp& app, CGameMain& game) {
        int i = 0;
        for (const SCase& c : cases) {
            SCOPED_TRACE(c.what);
            StartScript(game, ("s" + std::to_string(i++) + ".txt").c_str());
            Frame(app);
            const CMessageBuffer& page = game.GetMessageWindow(0)->buffer;
            // strnlen stops at the field's size, so the check does not read past it even if no
            // terminator were there.
            EXPECT_EQ(std::string(page.speaker, strnlen(page.speaker, sizeof page.speaker)), c.speaker);
            EXPECT_EQ(WindowText(game), c.text);
        }
    });
}

// Rate 9 shows the ten glyphs in one frame. Rate 12 starts three a frame, so four frames would
// give 12 and stop at 10. Rate 7 starts one every third frame: none after two, one after three,
// two after six.
TEST_F(GameMainTest, RevealRateSetsHowFastGlyphsStart)
{
    struct SCase {
        LONG rate;
        int frames;
        int revealed;
    };
    const SCase cases[] = {
        {9, 1, 10},
        {12, 1, 3},
        {12, 2, 6},
        {12, 4, 10},
        {7, 2, 0},
        {7, 3, 1},
        {7, 6, 2},
    };
    AddScript("main.txt", "あいうえおかきくけこ<KW>\r\n.");
    RunGame([&](CGameApp& app, CGameMain& game) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(::testing::Message() << "rate " << c.rate << ", " << c.frames << " frames");
            StartScript(game, "main.txt");
            // The counter carries over between scripts, and the slow rates depend on it, so each
            // case starts it from zero.
            game.m_revealCounter = 0;
            game.GetOptions().revealRate = c.rate;
            Frames(app, c.frames);
            EXPECT_EQ(game.GetMessageWindow(0)->buffer.revealPos, c.revealed);
        }
    });
}

TEST_F(GameMainTest, ATimedWaitHoldsTheScriptUntilItsTimeAndSkipCancelsIt)
{
    AddScript("main.txt", "一<tw 500>\r\n二<KW>\r\n.");
    RunGame([&](CGameApp& app, CGameMain& game) {
        StartScript(game, "main.txt");
        Frame(app, 100);
        EXPECT_EQ(WindowText(game), "一");
        // Four frames of 100 ms have passed by now, still short of 500. The three that follow
        // bring it to 700.
        Frames(app, 3, 100);
        EXPECT_EQ(WindowText(game), "一");
        Frames(app, 3, 100);
        EXPECT_EQ(WindowText(game), "一二");

        StartScript(game, "main.txt");
        game.GetOptions().skipUnread = 1;
        game.SystemButtons().ShowGroup(0, 1);
        Frame(app, 10);
        ASSERT_EQ(game.SetSkip(1), 1u);
        // Only 20 ms have passed since the restart, so the second page can have come from the
        // cancelled wait alone.
        Frame(app, 10);
        EXPECT_EQ(WindowText(game), "一二");
    });
}

// The script never reaches a wait, so a frame has to break off by itself after a bounded amount of
// work. The second frame must do exactly as much as the first, without starting the script again.
TEST_F(GameMainTest, AScriptLoopingWithoutAPageEndRunsOnOverFrames)
{
    // The high maximum keeps the counter from being clamped, which would spoil the comparison with
    // twice the first count.
    AddData("variable.csv", "型,名前,初期値,最小,最大,説明\r\nNUM,n,0,0,2000000000,回数\r\n");
    AddScript("main.txt", "[a]<Inc n><Jump a>\r\n.");
    RunGame([&](CGameApp& app, CGameMain& game) {
        StartScript(game, "main.txt");
        Frame(app);
        const int first = app.GetVariableTable()->GetNumber("n");
        EXPECT_GT(first, 0);
        Frame(app);
        EXPECT_EQ(app.GetVariableTable()->GetNumber("n"), 2 * first) << "goes on where it stopped";
    });
}

}  // namespace
