// The error log's lines, line ends and title, on a fixed clock.
#include "game/ErrorLog.h"

#include "GameTestSupport.h"
#include "engine/VKTApp.h"
#include "platform/window.h"

namespace {

using gametest::GameTest;
using gametest::U8;

class ErrorLogTest : public GameTest {
protected:
    // The base set-up comes first because `app` and `installPath` are taken from it. The window
    // has to exist before its handle is stored for the logs.
    void SetUp() override
    {
        GameTest::SetUp();
        AppInit(GetModuleHandleA(nullptr), nullptr, "", SW_SHOW, 103, 3, 4);
        ASSERT_TRUE(app->GetWindow().Create());
        window = app->GetWindow().GetHandle();
        logPath = installPath + "GameErrorLog.txt";
    }
    HWND window = nullptr;
    std::string logPath;
};

TEST_F(ErrorLogTest, AppendsStampedLinesWithCrLfAndSetsTheTitle)
{
    CErrorLog log;
    // With a first argument of 1 reports go to the file and the title, without a box. The title
    // holds only the latest line and has no line end, while the file keeps both.
    log.Init(1, window, logPath.c_str());
    log.Report("[×]ファイルのサイズが取得できませんでした", "a.csv", 1);
    log.Report("[▽]検索フォルダ", "", 1);
    EXPECT_EQ(ErrorLogText(), "2026/03/04 12:34 : [×]ファイルのサイズが取得できませんでした [a.csv]\r\n"
                              "2026/03/04 12:34 : [▽]検索フォルダ []\r\n");
    EXPECT_EQ(platform::headless::CountCalls(U8(u8"SetWindowText 2026/03/04 12:34 : [▽]検索フォルダ []")), 1);
    EXPECT_EQ(platform::headless::CountCalls("MessageBox"), 0);
    char title[300] = {};
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "2026/03/04 12:34 : [▽]検索フォルダ []");
}

TEST_F(ErrorLogTest, OtherModesStartTheFileAfreshWithLf)
{
    CErrorLog log;
    log.Init(1, nullptr, logPath.c_str());
    log.Report("first", "1", 1);
    // The last argument 0 replaces the file's contents, so "first" is lost, and the line ends in
    // LF alone.
    log.Report("second", "2", 0);
    EXPECT_EQ(ErrorLogText(), "2026/03/04 12:34 : second [2]\n");
    EXPECT_EQ(platform::headless::CountCalls("SetWindowText"), 0) << "no window, no title";
}

TEST_F(ErrorLogTest, LongReportsAreCutInsideTheReportBuffer)
{
    CErrorLog log;
    log.Init(1, nullptr, logPath.c_str());
    // The cut falls between characters, never inside one, and the closing bracket is lost with the
    // rest. The stamp and the line end are not counted in the limit.
    log.Report(std::string(200, 'm').c_str(), (std::string(57, 'd') + "表表").c_str(), 1);
    const std::string line = ErrorLogText();
    const std::string stamp = "2026/03/04 12:34 : ";
    // 200 + " [" + 57 = 259 bytes: the first double-byte character no longer fits.
    EXPECT_EQ(line, stamp + std::string(200, 'm') + " [" + std::string(57, 'd') + "\r\n");
}

TEST_F(ErrorLogTest, BoxesShowTheStampedText)
{
    CErrorLog log;
    // A first argument of 0 adds a message box; the line is still written to the file.
    log.Init(0, window, logPath.c_str());
    log.Report("msg", "x", 1);
    EXPECT_EQ(platform::headless::CountCalls("MessageBox caption=\"Error\" text=\"2026/03/04 12:34 : msg [x]\""), 1);
    EXPECT_EQ(ErrorLogText(), "2026/03/04 12:34 : msg [x]\r\n");

    // Before Init: a box without owner, and the line goes nowhere.
    platform::headless::ClearCalls();
    // The recorded calls were cleared just before, so the counts below concern this log alone.
    CErrorLog early;
    early.Report("early", "y", 1);
    EXPECT_EQ(platform::headless::CountCalls("MessageBox caption=\"Error\" text=\"2026/03/04 12:34 : early [y]\""), 1);
    EXPECT_EQ(platform::headless::CountCalls("SetWindowText"), 0);
}

}  // namespace
