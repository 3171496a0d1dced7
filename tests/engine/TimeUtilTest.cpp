/*
 * Checks the frame pacer, the choice of clock and the log files against a controlled environment.
 * The pacer runs on a virtual clock that its own sleeps move forward, and a hook records their
 * lengths, so the results are exact to the millisecond. The log tests work in a temporary
 * directory under a fixed local time, so whole files can be compared. These settings are global,
 * which is why the fixtures set them before each test.
 */
#include "engine/TimeUtil.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/LogFile.h"
#include "platform/time.h"

namespace {

// Global because the sleep hook is a plain function pointer and can't carry a reference to the
// fixture.
std::vector<DWORD> g_sleeps;

void RecordSleep(DWORD ms) { g_sleeps.push_back(ms); }

class FrameRateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::UseVirtualClock(true);
        platform::SetVirtualTime(1000);
        g_sleeps.clear();
        platform::SetSleepHook(&RecordSleep);
    }
    void TearDown() override { platform::SetSleepHook(nullptr); }

    // Sleeps of the waits after `work` ms of frame work each; 0 = no sleep.
    std::vector<DWORD> Frames(CFrameRate& pacer, const std::vector<DWORD>& work)
    {
        std::vector<DWORD> sleeps;
        for (DWORD ms : work) {
            if (ms) platform::AdvanceVirtualTime(ms);
            g_sleeps.clear();
            pacer.Wait();
            // A wait sleeps at most once, so the first record is the whole wait.
            EXPECT_LE(g_sleeps.size(), 1u);
            sleeps.push_back(g_sleeps.empty() ? 0 : g_sleeps[0]);
        }
        return sleeps;
    }
};

using Ms = std::vector<DWORD>;

TEST_F(FrameRateTest, Construction)
{
    CFrameRate pacer;
    EXPECT_EQ(pacer.m_fps, 60u);
    // The step is the frame time in 1/65536 ms, rounded down: 1000 * 65536 / 60 = 1092266.67, and
    // for 30 fps 2184533.33.
    EXPECT_EQ(pacer.m_step, 1092266u);
    EXPECT_EQ(pacer.m_schedule, 1000u);
    EXPECT_EQ(pacer.m_accumulator, 0u);
    pacer.SetFps(30);
    EXPECT_EQ(pacer.m_step, 2184533u);
}

TEST_F(FrameRateTest, Pacing)
{
    struct Case {
        const char* name;
        DWORD start;
        DWORD fps;
        Ms work;    // ms spent in each frame before its wait
        Ms sleeps;  // what each wait slept
    };
    // At 30 fps the step is 33 ms and 21845/65536. Three fractions add up to 65535, one short of a
    // millisecond, so the first 34 comes at the fourth wait. In the 249 ms case the second wait is
    // due at 1066 but starts at 1315; the schedule runs on to 1333 at the tenth wait, which sleeps
    // the remaining 18. From 250 ms on, the schedule restarts at the present.
    const Case cases[] = {
        {"30 fps", 1000, 30, {0, 0, 0, 0, 0, 0, 0}, {33, 33, 33, 34, 33, 33, 34}},
        {"60 fps", 1000, 60, {0, 0, 0, 0, 0, 0}, {16, 17, 16, 17, 17, 16}},
        {"work is deducted", 1000, 30, {10, 20, 33, 0}, {23, 13, 0, 34}},
        {"100 ms late: caught up", 1000, 30, {0, 133, 0, 0, 0, 0}, {33, 0, 0, 0, 0, 33}},
        {"249 ms late: caught up", 1000, 30, {0, 282, 0, 0, 0, 0, 0, 0, 0, 0}, {33, 0, 0, 0, 0, 0, 0, 0, 0, 18}},
        {"250 ms late: given up", 1000, 30, {0, 283, 0}, {33, 0, 33}},
        {"300 ms late: given up", 1000, 30, {0, 333, 0}, {33, 0, 33}},
        {"across the clock's wrap", 0xFFFFFFF0, 30, {0, 10, 0}, {33, 23, 33}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::SetVirtualTime(c.start);
        // Created after the clock is set, because the constructor takes the start of its schedule
        // from it.
        CFrameRate pacer;
        pacer.SetFps(c.fps);
        EXPECT_EQ(Frames(pacer, c.work), c.sleeps);
    }
}

TEST_F(FrameRateTest, ScheduleLength)
{
    struct Case {
        DWORD fps;
        int frames;
        DWORD ms;
    };
    // The rounded-down step makes a second come out at 999 ms: 30 * 2184533 / 65536 = 999.99, and
    // only whole milliseconds are slept.
    const Case cases[] = {{30, 4, 133}, {30, 12, 399}, {30, 30, 999}, {60, 60, 999}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fps << " fps, " << c.frames << " frames");
        platform::SetVirtualTime(1000);
        CFrameRate pacer;
        pacer.SetFps(c.fps);
        for (int i = 0; i < c.frames; ++i) pacer.Wait();
        EXPECT_EQ(GetTimeMs() - 1000, c.ms);
    }
}

TEST_F(FrameRateTest, ZeroFpsSwitchesPacingOff)
{
    CFrameRate pacer;
    pacer.SetFps(30);
    Frames(pacer, {0, 0});
    pacer.SetFps(0);
    // Zero leaves the old step alone, so nothing is divided by zero.
    EXPECT_EQ(pacer.m_step, 2184533u);
    EXPECT_EQ(Frames(pacer, {0, 5, 0, 400}), (Ms{0, 0, 0, 0}));

    // Back on: the schedule starts from the present, not from when pacing
    // stopped.
    platform::AdvanceVirtualTime(5000);
    pacer.SetFps(30);
    // The 34 comes fourth again, so the fraction left from the two frames before the pause was
    // dropped too.
    EXPECT_EQ(Frames(pacer, {0, 0, 0, 0}), (Ms{33, 33, 33, 34}));
}

TEST(TimePeriodTest, ClockChoice)
{
    struct Case {
        UINT periodMin;
        DWORD multimedia;
    };
    // The limit lies between 9 and 10: a timer that can't go below 10 ms is not used as the clock.
    const Case cases[] = {{1, 1}, {9, 1}, {10, 0}, {16, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.periodMin);
        platform::SetTimerCaps(c.periodMin, 1000000);
        {
            CTimePeriod period;
            EXPECT_EQ(IsMultimediaClockUsed(), c.multimedia);
            EXPECT_EQ(GetTimerCaps().wPeriodMin, 1u);  // 1 ms is asked for in any case
            EXPECT_EQ(GetTimerCaps().wPeriodMax, 1000000u);
        }
    }
    platform::SetTimerCaps(0, 0);
    // The last case left the choice at 0 for the whole process; constructing another object makes
    // it again for the tests that follow.
    CTimePeriod restore;
    EXPECT_EQ(IsMultimediaClockUsed(), 1u);
}

// The logs open their files by relative name, so each test gets a current directory of its own,
// named after the random seed and the test.
class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = std::filesystem::current_path();
        m_dir = std::filesystem::temp_directory_path() /
                ("vkt-logfile-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        std::filesystem::current_path(m_dir);
        // The fourth value, 4, is the day of the week; the date is March 7, which the stamp shows
        // as 03/07/24.
        const SYSTEMTIME t{2024, 3, 4, 7, 9, 5, 2, 0};
        platform::SetFixedLocalTime(&t);
    }
    void TearDown() override
    {
        platform::SetFixedLocalTime(nullptr);
        // Leave the directory before removing it, as Windows refuses to delete the current one.
        std::filesystem::current_path(m_previous);
        std::filesystem::remove_all(m_dir);
    }

    std::string Contents(const char* name)
    {
        // Binary mode keeps line ends as they are on disk.
        std::ifstream in(m_dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    std::filesystem::path m_previous;
    std::filesystem::path m_dir;
};

TEST_F(LogFileTest, OnlyModeOneWrites)
{
    for (DWORD mode : {0u, 2u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(mode);
        CLogFile log;
        log.SetMode(mode);
        EXPECT_EQ(log.Write("text"), 0u);
        CLogFile::Log(&log, "%d", 5);
        // The text is remembered in each mode, even when nothing goes to the file.
        EXPECT_EQ(log.GetLastText(), "5");
        EXPECT_FALSE(std::filesystem::exists(m_dir / "errorlog.txt"));
    }
}

TEST_F(LogFileTest, ModeOneAppendsStampedLines)
{
    // The unnamed stream closes at the end of this statement, so the old line is on disk before
    // the log appends.
    std::ofstream(m_dir / "errorlog.txt", std::ios::binary) << "old\n";
    CLogFile log;
    EXPECT_EQ(log.GetFileName(), "errorlog.txt");
    log.SetMode(1);
    CLogFile::Log(&log, "CDraw %s", "Initializing");
    log.LogInt(-42);
    EXPECT_EQ(log.GetLastText(), "-42");
    EXPECT_EQ(Contents("errorlog.txt"), "old\n03/07/24 09:05:02 : CDraw Initializing\n03/07/24 09:05:02 : -42\n");

    CLogFile other("sentaku.txt");
    other.SetMode(1);
    other.Write("");
    EXPECT_EQ(Contents("sentaku.txt"), "03/07/24 09:05:02 : \n");
}

TEST_F(LogFileTest, LongTextsAreCutAt511WithoutOverflow)
{
    struct Case {
        const char* name;
        std::string text;
        std::string logged;
    };
    const std::string a511(511, 'a');
    // With 510 c's the two-byte character takes bytes 511 and 512, so the cut would leave its
    // first byte alone; with 509 it ends exactly at 511. The letter after it is a separate literal
    // because d and f would be read as part of the hex escape.
    const Case cases[] = {
        {"511 characters fit", a511, a511},
        {"longer is cut", std::string(2000, 'b'), std::string(511, 'b')},
        // A double-byte character split by the cut is dropped whole.
        {"cut character", std::string(510, 'c') + "\x82\xA0" + "d", std::string(510, 'c')},
        {"character ending at 511", std::string(509, 'e') + "\x82\xA0" + "f", std::string(509, 'e') + "\x82\xA0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_dir / "errorlog.txt");
        CLogFile log;
        log.SetMode(1);
        CLogFile::Log(&log, "%s", c.text.c_str());
        EXPECT_EQ(log.GetLastText(), c.logged);
        EXPECT_EQ(Contents("errorlog.txt"), "03/07/24 09:05:02 : " + c.logged + "\n");
    }
    // Write takes any length whole.
    CLogFile log;
    const std::string big(5000, 'x');
    log.Write(big.c_str());
    EXPECT_EQ(log.GetLastText(), big);
    // The stamp with its separator is 20 characters, and the line end adds one.
    EXPECT_EQ(CLogFile::FormatLine(big.c_str()).size(), 20 + big.size() + 1);
}

TEST_F(LogFileTest, EngineLogs)
{
    // A null log is accepted and ignored, so callers need no check of their own.
    CLogFile::Log(nullptr, "ignored %d", 1);
    ASSERT_NE(GetEngineLog(), nullptr);
    EXPECT_EQ(GetEngineLog()->GetFileName(), "errorlog.txt");
    EXPECT_EQ(GetSentakuLog()->GetFileName(), "sentaku.txt");
    EXPECT_EQ(GetEngineLog()->m_mode, 0u);
    CLogFile::Log(GetEngineLog(), "CreateWindow");
    EXPECT_EQ(GetEngineLog()->GetLastText(), "CreateWindow");
    EXPECT_FALSE(std::filesystem::exists(m_dir / "errorlog.txt"));
}

}  // namespace
