// The game screen's modes: the refusals of skip, auto and voice wait, the
// hidden windows and the confirm, the window messages, starting a game with
// and without a transition, and what the release writes.
#include <filesystem>

#include "FakeTransitions.h"
#include "GameMainFixture.h"
#include "game/KeyConfig.h"
#include "game/ReadTextFlags.h"
#include "platform/window.h"

namespace {

using gamemaintest::GameMainTest;

TEST_F(GameMainTest, ModesAreRefusedWithoutTheirConditions)
{
    // Names the one condition a case takes away, so that a refusal can be put down to it.
    enum EBlock { kNone, kUnlinked, kButtonsHidden, kChoice };
    struct SCase {
        const char* what;
        EBlock block;
        DWORD skip, autoMode, voiceWait;
    };
    // A waiting text choice refuses skip and auto but still lets voice wait be switched on.
    const SCase cases[] = {
        {"all conditions met", kNone, 1, 1, 1},
        {"game screen not linked", kUnlinked, 0, 0, 0},
        {"system buttons hidden", kButtonsHidden, 0, 0, 0},
        {"a text choice waits", kChoice, 0, 0, 1},
    };
    AddScript("main.txt", "あ<KW>\r\n.");
    RunGame([&](CGameApp& app, CGameMain& game) {
        for (const SCase& c : cases) {
            SCOPED_TRACE(c.what);
            // Started anew for each case, as the unlinked one takes the game screen off the task
            // list and the next needs it there.
            StartScript(game, "main.txt");
            game.GetOptions().skipUnread = 1;
            game.SystemButtons().ShowGroup(0, c.block == kButtonsHidden ? 0 : 1);
            if (c.block == kUnlinked) {
                // Finish followed by PurgeKilled takes the screen out of the task list, so that
                // the calls below find it unlinked.
                game.Finish();
                app.GetTaskManager().PurgeKilled();
            }
            game.m_textChoiceActive = c.block == kChoice ? 1 : 0;
            // The setters return 1 if the mode was taken and 0 if refused. The mode itself and the
            // button indicators must agree with that answer.
            EXPECT_EQ(game.SetSkip(1), c.skip);
            EXPECT_EQ(game.SetAuto(1), c.autoMode);
            EXPECT_EQ(game.SetVoiceWait(1), c.voiceWait);
            EXPECT_EQ(game.IsSkip(), c.skip);
            EXPECT_EQ(game.SystemButtons().GetSkipIndicator(), c.skip);
            EXPECT_EQ(game.SystemButtons().GetAutoIndicator(), c.autoMode);
            game.m_textChoiceActive = 0;
            game.SetSkip(0);
            // Skip is already off at this point, and the call still reports 1.
            EXPECT_EQ(game.SetSkip(0), 1u) << "switching off is never refused";
        }
    });
}

TEST_F(GameMainTest, AConfirmWhileTheWindowsAreHiddenOnlyShowsThem)
{
    AddScript("main.txt", "あ<KW>\r\nい<KW>\r\n.");
    RunGame([&](CGameApp& app, CGameMain& game) {
        StartScript(game, "main.txt");
        game.GetOptions().revealRate = 9;
        // Enough frames at this reveal rate to show the first page and reach its click wait.
        Frames(app, 2);
        game.m_systemIcons = 1;
        game.HideWindowsAction();
        EXPECT_EQ(game.m_windowsHidden, 1u);
        EXPECT_EQ(game.SystemButtons().IsGroupVisible(0), 0u);
        // Returns 0 because this confirm is used up by bringing the windows and the button group
        // back.
        EXPECT_EQ(game.Advance(0), 0u);
        EXPECT_EQ(game.m_windowsHidden, 0u);
        EXPECT_EQ(game.SystemButtons().IsGroupVisible(0), 1u);
        // Gives the script time to run on, so that a page wrongly advanced would show in the text.
        Frames(app, 2);
        EXPECT_EQ(WindowText(game), "あ") << "the page did not advance";
        EXPECT_EQ(game.Advance(0), 1u);
        Frames(app, 2);
        // The second text joins the first, since <KW> waits for a click without clearing the
        // window.
        EXPECT_EQ(WindowText(game), "あい");
    });
}

TEST_F(GameMainTest, WindowMessagesSetTheClickStateArrowsAndModes)
{
    struct SCase {
        const char* what;
        UINT message;
        WPARAM key;
        DWORD clickState;
        DWORD arrow;
        DWORD skipAfter;
        LRESULT consumed;
    };
    // Mouse messages end skip while key presses leave it on. The arrows are stored as 1 to 4 in
    // the order left, right, up, down, and another key stores 0. Only the right button's release
    // is consumed.
    const SCase cases[] = {
        {"left down", WM_LBUTTONDOWN, 0, 3, 0, 0, 0},
        {"right up", WM_RBUTTONUP, 0, 0, 0, 0, 1},
        {"left key", WM_KEYDOWN, VK_LEFT, 0, 1, 1, 0},
        {"right key", WM_KEYDOWN, VK_RIGHT, 0, 2, 1, 0},
        {"up key", WM_KEYDOWN, VK_UP, 0, 3, 1, 0},
        {"down key", WM_KEYDOWN, VK_DOWN, 0, 4, 1, 0},
        {"other key", WM_KEYDOWN, VK_SPACE, 0, 0, 1, 0},
    };
    AddScript("main.txt", "あ<KW>\r\n.");
    RunGame([&](CGameApp&, CGameMain& game) {
        StartScript(game, "main.txt");
        game.SystemButtons().ShowGroup(0, 1);
        game.GetOptions().skipUnread = 1;
        game.GetOptions().rightClickAction = 3;  // does nothing
        for (const SCase& c : cases) {
            SCOPED_TRACE(c.what);
            // Both are cleared first, so the values checked come from this message and not from
            // the case before.
            game.m_clickState = 0;
            game.m_arrowKey = 0;
            // Switched on again for each case, because the mouse cases end it.
            ASSERT_EQ(game.SetSkip(1), 1u);
            EXPECT_EQ(game.HandleMessage(nullptr, c.message, c.key, 0), c.consumed);
            EXPECT_EQ(game.m_clickState, c.clickState);
            EXPECT_EQ(game.m_arrowKey, c.arrow);
            EXPECT_EQ(game.IsSkip(), c.skipAfter);
        }
    });
}

TEST_F(GameMainTest, StartGameFinishesOnlyWhileItsFadeRuns)
{
    AddScript("main.txt", "あ<KW>\r\n.");
    RunGame([&](CGameApp& app, CGameMain& game) {
        StartScript(game, "main.txt");
        EXPECT_EQ(game.IsLinked(), 1u) << "no fade started: the game goes on at once";
        Frame(app);
        EXPECT_EQ(WindowText(game), "あ");

        CFakeTransitions fades;
        // The fake port records the request instead of running a fade, so the test decides when
        // the fade ends.
        game.SetTransitionPort(&fades);
        StartScript(game, "main.txt");
        app.GetTaskManager().PurgeKilled();
        ASSERT_EQ(fades.requests.size(), 1u);
        EXPECT_EQ(fades.requests[0].ms, 1000);
        EXPECT_EQ(fades.requests[0].to, &game.GetSceneSurface());
        // While the fade runs the screen is off the task list. Calling the recorded callback on
        // its owner ends the fade, and the screen is linked again.
        EXPECT_EQ(game.IsLinked(), 0u);
        (fades.requests[0].owner->*fades.requests[0].callback)();
        EXPECT_EQ(game.IsLinked(), 1u);
        Frame(app);
        EXPECT_EQ(WindowText(game), "あ");
        // The fake is local to this body and the game screen outlives it, so the pointer must be
        // taken back before the body returns.
        game.SetTransitionPort(nullptr);
    });
}

TEST_F(GameMainTest, ReleaseWritesTheReadTextRecordAndReturnToTitleTheSystemData)
{
    AddScript("main.txt", "あ<KW>\r\n.");
    RunGame([&](CGameApp& app, CGameMain& game) {
        StartScript(game, "main.txt");
        Frame(app);
        game.ReleaseAndFinish();
        EXPECT_TRUE(std::filesystem::exists(install / "sys" / "kidoku.dat"));
        // Message 0 of the current script counts as read once it has been shown and the screen
        // released.
        EXPECT_EQ(app.GetReadTextFlags()->IsMessageRead(app.GetReadTextFlags()->GetCurrentScript(), 0), 1u);

        // The release above finished the screen, so it is started again before the return to the
        // title is tried.
        StartScript(game, "main.txt");
        // Any nonzero mode would do here: the return to the title has to set it back to 0.
        game.SetReplayMode(6);
        EXPECT_EQ(game.ReturnToTitle(), 0u);
        app.GetTaskManager().PurgeKilled();
        EXPECT_EQ(game.GetReplayMode(), 0u);
        EXPECT_EQ(game.IsLinked(), 0u);
        EXPECT_TRUE(std::filesystem::exists(install / "sys" / "option.dat"));
        Frames(app, 2);  // the drawer, resumed, draws the released windows
    });
}

}  // namespace

namespace {

TEST_F(GameMainTest, InputActionsReachTheGameScreen)
{
    // Set before RunGame, which packs the table into sys.arc. The line's position decides the
    // event, not its label, so a line added in the middle would move the keys after it.
    keyTable = "入力,動作\r\nホイール前,決定\r\n（なし）\r\n左ボタン,決定\r\n右ボタン,取消\r\n"
               "Enter,決定\r\nSpace,オート\r\nCtrl,スキップ２\r\n";
    AddScript("main.txt", "あ<KW>\r\n.");
    RunGame([&](CGameApp& app, CGameMain& game) {
        StartScript(game, "main.txt");
        game.SystemButtons().ShowGroup(0, 1);
        game.GetOptions().skipUnread = 1;

        // With holdToSkip on, skip follows the key: on at the press, off at the release. With it
        // off, only releases count, and each one switches skip over.
        game.GetOptions().holdToSkip = 1;
        app.DispatchInput(kEventControl, 1);
        EXPECT_EQ(game.IsSkip(), 1u) << "held";
        app.DispatchInput(kEventControl, 0);
        EXPECT_EQ(game.IsSkip(), 0u) << "let go";
        game.GetOptions().holdToSkip = 0;
        app.DispatchInput(kEventControl, 1);
        EXPECT_EQ(game.IsSkip(), 0u) << "a press does nothing";
        app.DispatchInput(kEventControl, 0);
        EXPECT_EQ(game.IsSkip(), 1u) << "each release toggles";
        app.DispatchInput(kEventControl, 0);
        EXPECT_EQ(game.IsSkip(), 0u);

        // Auto is switched by the release alone, on with the first and off with the second.
        app.DispatchInput(kEventSpace, 0);
        EXPECT_EQ(game.IsAuto(), 1u);
        app.DispatchInput(kEventSpace, 0);
        EXPECT_EQ(game.IsAuto(), 0u);

        // Cleared so that the 2 below can only come from the confirm. A left button press stores 3
        // instead.
        game.m_clickState = 0;
        app.DispatchInput(kEventReturn, 0);
        EXPECT_EQ(game.m_clickState, 2u) << "confirm";

        // The wheel turned backward confirms, except while a text choice waits.
        const WPARAM backward = static_cast<WPARAM>(static_cast<WORD>(-120)) << 16;
        // One notch backward is -120. The cast to WORD makes it 0xFF88, so the wParam above is
        // 0xFF880000, with the distance in the high word.
        game.m_clickState = 0;
        game.m_textChoiceActive = 1;
        // Consumed although nothing is confirmed: the click state stays 0 while the choice waits.
        EXPECT_EQ(app.HandleMessage(nullptr, WM_MOUSEWHEEL, backward, 0), 1);
        EXPECT_EQ(game.m_clickState, 0u);
        game.m_textChoiceActive = 0;
        app.HandleMessage(nullptr, WM_MOUSEWHEEL, backward, 0);
        EXPECT_EQ(game.m_clickState, 2u);
    });
}

}  // namespace
