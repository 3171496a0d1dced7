// The game screen's record and drawing: the window frame's fade, the name
// plate and the click-wait icon, the letterbox, the channel kinds, the
// volumes and the history ring.
#include "../engine/ImageFixtures.h"
#include "GameMainFixture.h"

namespace {

using gamemaintest::CFakeChannel;
using gamemaintest::GameMainTest;
using fixtures::MakeBmp;

// 0x00RRGGBB of a pixel of a surface in the display's 8888 format.
std::uint32_t Pixel(CDirectDrawSurface& s, int x, int y)
{
    // The row offset uses the pitch, as a surface row may be longer than width times 4. The bytes
    // lie in the order blue, green, red, and the fourth is left out, so white reads as 0xFFFFFF.
    // The pixel is read before Unlock because the pointer holds only while the surface is locked.
    const BYTE* p = s.Lock() + static_cast<std::ptrdiff_t>(y) * s.GetPitch() + static_cast<std::ptrdiff_t>(x) * 4;
    const std::uint32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
    s.Unlock();
    return v;
}

// A window frame of 100 x 20: magenta (the window colour goes there) under
// an alpha of 127 (the window opacity goes there).
fixtures::Bytes FrameImage()
{
    // 0x7FFF00FF is alpha 0x7F, which is 127, with red and blue at 255 and green at 0.
    return MakeBmp(100, 20, 32, std::vector<std::uint32_t>(100 * 20, 0x7FFF00FF), true);
}

TEST_F(GameMainTest, AShownWindowFadesItsFrameInOverSixFrames)
{
    AddImage("messagewindow.BMP", FrameImage());
    AddScript("main.txt", "あ<KW>\r\n.");
    RunGame([&](CGameApp& app, CGameMain& game) {
        // White at full opacity makes the finished frame exactly 0xFFFFFF over black. The options
        // are set before the start because the frame surface is checked against them right after
        // it.
        CGameOptions& o = game.GetOptions();
        o.windowColour[0] = 255;
        o.windowColour[1] = 255;
        o.windowColour[2] = 255;
        o.windowAlpha = 255;
        StartScript(game, "main.txt");
        CDirectDrawSurface* frame = game.GetWindowFrameSurface(0);
        ASSERT_EQ(frame->GetWidth(), 100);
        EXPECT_EQ(frame->GetAlphaMap().GetRow(0)[0], 255) << "alpha 127 takes the window opacity";

        CDirectDrawSurface target;
        ASSERT_EQ(target.Create(1024, 576, CDirectDrawSurface::kSystemMemory), 0u);
        CMessageWindow& w = *game.GetMessageWindow(0);
        w.frameHidden = 0;
        // 255 is the fully faded-out end and 0 the fully shown one.
        w.frameFade = 255;
        // Each DrawWindow takes 50 off the fade and stops at 0: 255 becomes 205, and the last step
        // goes from 5 to 0 instead of -45.
        const LONG expected[] = {205, 155, 105, 55, 5, 0};
        std::uint32_t previous = 0;
        for (LONG level : expected) {
            // Back to black each time, so the grey comes from this frame's opacity alone and not
            // from layers added up.
            target.FillRect(0, 0, 1024, 576, 0, 0, 0);
            game.DrawWindow(&target, 0);
            EXPECT_EQ(w.frameFade, level);
            const std::uint32_t grey = Pixel(target, 50, 10) & 0xFF;
            // The first draw must already be brighter than 0, so the fade is lowered before the
            // frame is drawn.
            EXPECT_GT(grey, previous) << "brighter each frame";
            previous = grey;
        }
        EXPECT_EQ(Pixel(target, 50, 10), 0xFFFFFFu) << "white, opaque at the end";
        (void)app;
    });
}

TEST_F(GameMainTest, LetterboxBarsFollowTheOpacity)
{
    struct SCase {
        DWORD on;
        int frames;
        LONG opacity;
        int top;
        int bottom;
    };
    // The opacity moves by 10 a draw and is held within 0 and 255, so 26 draws give 255 and not
    // 260. The bars are 60 and 152 rows high at full opacity and scale with it, rounded down: at
    // 245 the top one is 60 * 245 / 255 = 57 and the bottom one 152 * 245 / 255 = 146.
    const SCase cases[] = {
        {1, 1, 10, 2, 5},
        {1, 26, 255, 60, 152},
        {0, 1, 245, 57, 146},
        {0, 25, 5, 1, 2},
        {0, 26, 0, 0, 0},
    };
    RunGame([&](CGameApp&, CGameMain& game) {
        CDirectDrawSurface target;
        ASSERT_EQ(target.Create(1024, 576, CDirectDrawSurface::kSystemMemory), 0u);
        for (const SCase& c : cases) {
            SCOPED_TRACE(::testing::Message() << "on " << c.on << ", " << c.frames << " frames");
            game.m_letterboxOn = c.on;
            // Each case starts from the opposite end: fading in from 0, fading out from 255.
            game.m_letterboxOpacity = c.on ? 0 : 255;
            for (int i = 0; i < c.frames; ++i) {
                // Without the refill a shrinking bar would leave black rows behind from the draws
                // before it.
                target.FillRect(0, 0, 1024, 576, 255, 255, 255);
                game.DrawLetterbox(&target);
            }
            EXPECT_EQ(game.m_letterboxOpacity, c.opacity);
            // With a height of 0 there is no black row to look at, and row -1 would lie outside
            // the surface. The bottom bar has the same guard, for row 576.
            if (c.top > 0) {
                EXPECT_EQ(Pixel(target, 500, c.top - 1), 0u);
            }
            EXPECT_EQ(Pixel(target, 500, c.top), 0xFFFFFFu);
            if (c.bottom > 0) {
                // The first row of the bottom bar. At a height of 152 that is row 424, and row 423
                // above it must still be white.
                EXPECT_EQ(Pixel(target, 500, 576 - c.bottom), 0u);
            }
            EXPECT_EQ(Pixel(target, 500, 575 - c.bottom), 0xFFFFFFu);
        }
    });
}

TEST_F(GameMainTest, ChannelKindsByNumber)
{
    // Tries the edges of the ranges: voices at 4 and 17, effects on both sides of them. Numbers
    // outside the channels, -1 and 22, count as music.
    const std::pair<int, DWORD> cases[] = {
        {0, kChannelMusic},  {1, kChannelMusic},  {2, kChannelEffect}, {3, kChannelEffect},
        {4, kChannelVoice},  {6, kChannelVoice},  {17, kChannelVoice}, {18, kChannelEffect},
        {19, kChannelEffect}, {21, kChannelEffect}, {-1, kChannelMusic}, {22, kChannelMusic},
    };
    for (const auto& [channel, kind] : cases) EXPECT_EQ(CGameMain::GetChannelKind(channel), kind) << channel;
}

TEST_F(GameMainTest, ApplyVolumesSetsEachChannelByItsKind)
{
    RunGame([&](CGameApp&, CGameMain& game) {
        game.SetupChannels(22);
        CFakeChannel* music = Fake(game, 0, 1);
        // Channel 6 takes its level and mute from voice slot 2, as slots are counted from channel
        // 4, the first voice.
        CFakeChannel* voice = Fake(game, 0, 6);
        CFakeChannel* effect = Fake(game, 0, 19);
        CFakeChannel* systemMusic = Fake(game, 1, 0);
        CFakeChannel* systemSlot = Fake(game, 1, 6);
        CGameOptions& o = game.GetOptions();
        o.masterVolume = 9;
        o.musicVolume = 5;
        o.voiceVolume = 6;
        o.effectVolume = 2;
        o.voiceSlotVolume[2] = 9;
        o.voiceSlotMute[2] = 1;
        o.effectMute = 1;
        // The option alone lowers nothing: the first ApplyVolumes leaves the music at -1250.
        o.lowerMusicForVoice = 1;

        game.ApplyVolumes();
        EXPECT_EQ(music->group, -1250);
        EXPECT_EQ(music->master, 0);
        EXPECT_EQ(voice->group, -750) << "slot level 9 scaled by the voice level 6";
        EXPECT_EQ(voice->mute, 1u);
        EXPECT_EQ(effect->group, -4000);
        EXPECT_EQ(effect->mute, 1u);
        EXPECT_EQ(systemMusic->group, -1250);
        EXPECT_EQ(systemSlot->group, 0) << "system slots take the slot level alone";
        // 12345 is the value a fake channel starts with, so finding it here shows that
        // SetMasterVolume was not called.
        EXPECT_EQ(systemSlot->master, 12345) << "and no master";

        game.m_voiceLowering = 1;
        game.ApplyVolumes();
        // With a voice lowering the music, channel 1 goes 437 below its own step of -1250.
        EXPECT_EQ(music->group, -1687);
        EXPECT_EQ(systemMusic->group, -1250) << "the system bank is never lowered";

        o.voiceMute = 1;
        o.masterVolume = 0;
        game.ApplyVolumes();
        // Muting goes through SetMute only; the level stays at the step for 6.
        EXPECT_EQ(voice->group, -750) << "the voice level's own step";
        EXPECT_EQ(voice->mute, 1u);
        // A master level of 0 gives -10000, while 9 gave 0 above.
        EXPECT_EQ(music->master, -10000);
    });
}

TEST_F(GameMainTest, HistoryRingKeepsNinetyNinePagesAndWraps)
{
    RunGame([&](CGameApp&, CGameMain& game) {
        CMessageWindow page{};
        page.frameX = 40;
        // More pages than the ring holds. The index wraps after 100 places, so 150 records leave
        // it at 50, while the count stops at 99.
        for (int i = 0; i < 150; ++i) game.RecordHistory(page);
        EXPECT_EQ(game.m_historyCount, 99);
        EXPECT_EQ(game.m_ringIndex, 50);
        // The index names the next place to write, so the newest page is in place 49. Its frameX
        // was 40 when handed over, and the stored copy has 0.
        EXPECT_EQ(game.GetHistoryRing()[49].frameX, 0) << "recorded at (0, 0)";
    });
}

TEST_F(GameMainTest, FlushPageRecordsOnlyVoicedPagesInVoiceWaitMode)
{
    struct SCase {
        LONG voiceWait;
        DWORD voiced;
        int recorded;
    };
    // Without voice wait a page is recorded even if it had no voice; with it, only a voiced page
    // is.
    const SCase cases[] = {{0, 0, 1}, {1, 0, 0}, {1, 1, 1}};
    AddScript("main.txt", "【名】あ<KW>\r\n.");
    RunGame([&](CGameApp& app, CGameMain& game) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(::testing::Message() << "voice wait " << c.voiceWait << ", voiced " << c.voiced);
            // Starting again also empties the history, so each case counts from 0 instead of
            // adding to the one before.
            StartScript(game, "main.txt");
            Frame(app);
            game.GetOptions().voiceWaitMode = c.voiceWait;
            // Set after the frame, because the <KW> run in it writes the flag too.
            game.m_pageVoiced = c.voiced;
            game.FlushPage(-1);
            EXPECT_EQ(game.m_historyCount, c.recorded);
            // The page is emptied whether or not it was recorded.
            EXPECT_EQ(game.GetMessageWindow(0)->buffer.glyphCount, 0);
        }
    });
}

TEST_F(GameMainTest, ClickWaitIconAndNamePlateShowOnlyWhenTheirConditionsHold)
{
    struct SCase {
        const char* what;
        DWORD clickWait;
        bool revealing;
        LONG skip;
        DWORD allHidden;
        DWORD frameHidden;
        bool icon;
        bool plate;
    };
    // The icon needs a click wait, a complete page, no skip and the windows not all hidden. The
    // plate depends on the two hidden flags alone. Hiding the single window takes away the plate
    // but leaves the icon, as the last case shows.
    const SCase cases[] = {
        {"waiting on a complete page", 1, false, 0, 0, 0, true, true},
        {"no click wait", 0, false, 0, 0, 0, false, true},
        {"a glyph still fading in", 1, true, 0, 0, 0, false, true},
        {"skip on", 1, false, 1, 0, 0, false, true},
        {"all windows hidden", 1, false, 0, 1, 0, false, false},
        {"the window hidden", 1, false, 0, 0, 1, true, false},
    };
    // An opaque black frame on a black target, so a white pixel can only come from the icon or the
    // name plate.
    AddImage("messagewindow.BMP", MakeBmp(100, 20, 32, std::vector<std::uint32_t>(100 * 20, 0xFF000000), true));
    AddImage("送りアイコン.bmp", MakeBmp(120, 24, 32, std::vector<std::uint32_t>(120 * 24, 0xFFFFFFFF), true));
    AddScript("main.txt", "あ<KW>\r\n.");
    RunGame([&](CGameApp& app, CGameMain& game) {
        StartScript(game, "main.txt");
        game.GetOptions().revealRate = 9;
        Frames(app, 2);
        ASSERT_EQ(game.IsClickWait(), 1u);
        CDirectDrawSurface target;
        ASSERT_EQ(target.Create(1024, 576, CDirectDrawSurface::kSystemMemory), 0u);
        CMessageWindow& w = *game.GetMessageWindow(0);
        w.frameX = 0;
        w.frameY = 300;
        for (const SCase& c : cases) {
            SCOPED_TRACE(c.what);
            game.m_clickWait = c.clickWait;
            // At step 1 the glyph is still fading in and the page counts as incomplete; at 10 it
            // is done.
            w.buffer.glyphs[0].step = c.revealing ? 1 : 10;
            game.GetOptions().skipOn = c.skip;
            game.m_windowsHidden = c.allHidden;
            w.frameHidden = c.frameHidden;
            w.frameFade = 0;
            // The plate is made solid white for each case, so its test pixel does not depend on
            // how the name was drawn.
            game.m_namePlate.FillRect(0, 0, 640, 36, 255, 255, 255);
            game.m_namePlate.GetAlphaMap().Fill(255);
            target.FillRect(0, 0, 1024, 576, 0, 0, 0);
            game.DrawWindow(&target, 0);
            // Taken 5 pixels inside the icon, whose corner is 810 to the right of and 128 below
            // the window's frameX and frameY. The plate is offset by 102 and 10.
            EXPECT_EQ(Pixel(target, 810 + 5, 300 + 128 + 5), c.icon ? 0xFFFFFFu : 0u) << "icon";
            EXPECT_EQ(Pixel(target, 102 + 5, 300 + 10 + 5), c.plate ? 0xFFFFFFu : 0u) << "name plate";
        }
    });
}

}  // namespace
