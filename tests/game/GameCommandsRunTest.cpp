// The interpreter inside the running game: scripts played frame by frame on
// the headless back end.
#include <string>

#include "FakeTransitions.h"
#include "GameMainFixture.h"

namespace {

using gamemaintest::GameMainTest;

// Plays whole scripts inside a running game instead of handing single tags to the interpreter. A
// test first adds its data and scripts, then RunGame passes the application and the game to a
// lambda, which starts the script and steps frames until it waits for a click. The results are
// read from the variables, the script record, the window text and the recorded platform calls.
const char kVariables[] = "type,name,value,min,max\r\nINT,n,0,0,99\r\nSTR,t,\r\n";

TEST_F(GameMainTest, LoopsCallsAndReturnsRunWithinAFrame)
{
    AddData("variable.csv", kVariables);
    // The jump back is taken while n is 1 to 4; at 5 the condition fails and the script goes on to
    // sub.txt. Its Return leads back behind the JumpR, where both variables are printed as "5済".
    AddScript("main.txt",
              "[top]\r\n<Mov n,0>\r\n[loop]\r\n<Add n,1>\r\n<If loop,(n<5)>\r\n<JumpR sub.txt,s>\r\n"
              "<WinString n><WinString t><KW>\r\nend\r\n");
    AddScript("sub.txt", "[s]\r\n<Mov t,済>\r\n<Return>\r\nx\r\n");
    RunGame([&](CGameApp& app, CGameMain& game) {
        StartScript(game, "main.txt");
        ASSERT_TRUE(RunToClickWait(app, game, 3));
        EXPECT_EQ(app.GetVariableTable()->GetNumber("n"), 5);
        EXPECT_STREQ(game.GetScript().GetRecord().name, "main.txt");
        // The Return has removed the entry that JumpR made, so nothing is left on the call stack.
        EXPECT_EQ(game.GetScript().GetRecord().calls.depth, 0);
        EXPECT_EQ(WindowText(game), "5済");
    });
}

// Plays one script with both answers of the port; the text after the Update must appear either
// way.
class UpdateRunTest : public GameMainTest {
protected:
    // The Update of the script asks the port, which answers `answer`.
    void Play(DWORD answer)
    {
        AddScript("main.txt", "[top]\r\n<Update Cross,500>\r\n画<KW>\r\nend\r\n");
        RunGame([&](CGameApp& app, CGameMain& game) {
            CFakeTransitions transitions;
            transitions.answer = answer;
            StartScript(game, "main.txt");
            game.SetTransitionPort(&transitions);
            Frames(app, 2);
            ASSERT_EQ(transitions.requests.size(), 1u);
            EXPECT_EQ(transitions.requests[0].ms, 500);
            // A started transition unlinks the game screen until the callback runs; without one it
            // stays linked.
            EXPECT_EQ(game.IsLinked(), answer ? 0u : 1u);
            if (answer) {
                // The transition ends: its callback brings the game screen back.
                (transitions.requests[0].owner->*transitions.requests[0].callback)();
                EXPECT_EQ(game.IsLinked(), 1u);
            }
            EXPECT_TRUE(RunToClickWait(app, game, 5));
            EXPECT_EQ(WindowText(game), "画");
            // The fake ends with this lambda while the game lives on outside it, so the pointer
            // must be taken back first.
            game.SetTransitionPort(nullptr);
        });
    }
};

TEST_F(UpdateRunTest, WithoutATransitionTheGameGoesOn) { Play(0); }
TEST_F(UpdateRunTest, AStartedTransitionSuspendsTheGameUntilItsCallback) { Play(1); }

TEST_F(GameMainTest, WebJumpIsRecordedInsteadOfOpened)
{
    AddScript("main.txt", "[top]\r\n<WebJump www.example.jp/ページ>\r\nA<KW>\r\nend\r\n");
    RunGame([&](CGameApp& app, CGameMain& game) {
        StartScript(game, "main.txt");
        ASSERT_TRUE(RunToClickWait(app, game, 3));
        EXPECT_EQ(apptest::hl::CountCalls(apptest::U8(u8"ShellExecute open http://www.example.jp/ページ")), 1);
    });
}

}  // namespace
