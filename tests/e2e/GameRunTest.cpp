// The real program on the demo installation: it opens its window, runs until
// it is closed or quit, writes its system data; a second copy is refused.
#include "E2eSupport.h"

#include "game/GameOptions.h"

namespace {

using e2e::GameRunTest;
using e2e::U8;
namespace fs = std::filesystem;

const std::string kWindow = U8(u8"CreateWindow 霧鏡Moonhollow　「The Second Lantern」");

TEST_F(GameRunTest, OpensItsWindowAndEndsByTheCloseButton)
{
    const e2e::SRun run = Play("close", "0 shot first\n700 close\n");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Lines(run.calls, "CreateWindow").size(), 1u) << run.calls;
    EXPECT_EQ(Lines(run.calls, kWindow).size(), 1u) << run.calls;
    EXPECT_EQ(Lines(run.calls, "ImmGetDefaultIMEWnd -> none").size(), 1u);
    EXPECT_TRUE(Lines(run.calls, "MessageBox").empty()) << run.calls;
    EXPECT_TRUE(Lines(run.calls, "SetWindowText").empty()) << run.calls;  // nothing was reported
    EXPECT_EQ(Lines(run.calls, "DestroyWindow").size(), 1u);
    EXPECT_TRUE(fs::exists(dir / "out" / "close" / "first.png"));
    EXPECT_GE(fs::file_size(install / "sys" / "option.dat"), 8 + sizeof(CGameOptions) + kCgSeenBytes);
    EXPECT_TRUE(fs::exists(install / "sys" / "kidoku.dat"));
    EXPECT_FALSE(fs::exists(install / "GameErrorLog.txt"));
}

TEST_F(GameRunTest, TheDemoKeysToggleTheScreenAndQuit)
{
    // The demo's table: F11 "画面変更", Escape "ゲーム終了"; Enter and the
    // left button confirm, which needs the game screen.
    const e2e::SRun run = Play("keys", "200 key F11\n400 key RETURN\n500 down 512 300\n600 up 512 300\n900 key ESCAPE\n");
    EXPECT_EQ(run.status, 0);
    const std::vector<std::string> modes = Lines(run.calls, "DisplayMode");
    ASSERT_EQ(modes.size(), 2u) << run.calls;
    EXPECT_EQ(modes[0], "SetDisplayMode 1024x768x32 -> ok");
    EXPECT_EQ(modes[1], "RestoreDisplayMode");  // back to the window at the end
    EXPECT_TRUE(Lines(run.calls, "MessageBox").empty()) << run.calls;
    EXPECT_TRUE(fs::exists(install / "sys" / "option.dat"));
}

TEST_F(GameRunTest, ASecondCopyShowsItsBoxAndEnds)
{
    // The first copy runs until it is stopped.
    const pid_t first = Start("first", "", {"VKT_HEADLESS_LIMIT=0"});
    ASSERT_GT(first, 0);
    for (int waited = 0; Lines(Calls("first"), "ShowWindow").empty() && waited < 60000; waited += e2e::kStepMs)
        e2e::Step();
    ASSERT_FALSE(Lines(Calls("first"), "ShowWindow").empty()) << "the first copy did not open its window";

    const e2e::SRun second = Play("second", "0 close\n");
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(Lines(second.calls, "MessageBox"),
              std::vector<std::string>{"MessageBox caption=\"" + U8(u8"霧鏡Moonhollow") + "\" text=\"" +
                                       U8(u8"既にゲームが起動されています。") + "\" type=0x10 -> 1"});
    EXPECT_TRUE(Lines(second.calls, "CreateWindow").empty());

    int status = 0;
    EXPECT_EQ(waitpid(first, &status, WNOHANG), 0) << "the first copy ended";
    kill(first, SIGKILL);
    waitpid(first, &status, 0);
    // The first copy never quit: nobody wrote the system data.
    EXPECT_FALSE(fs::exists(install / "sys" / "option.dat"));
}

}  // namespace
