// Clock, sleep, timer period and the multimedia timers, on both clocks.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/time.h"

namespace {

// What the callbacks saw, shared with the test.
struct Log {
    // Guards fired, which callbacks fill from the timer thread while the test reads it.
    std::mutex mu;
    std::condition_variable changed;
    std::vector<std::string> fired;  // "tag@time"

    void Add(const std::string& tag)
    {
        std::lock_guard<std::mutex> lock(mu);
        // The clock is read inside the callback, so an entry such as b@1010 shows the time the
        // callback itself saw.
        fired.push_back(tag + "@" + std::to_string(timeGetTime()));
        changed.notify_all();
    }
    // Returns a copy, so the caller can compare it without the lock while timers may still be
    // adding entries.
    std::vector<std::string> Fired()
    {
        std::lock_guard<std::mutex> lock(mu);
        return fired;
    }
    // Generous bound: only a broken timer takes this long.
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(mu);
        // The condition is tested before waiting, so entries added before the call are not missed.
        // The result is false if the time runs out.
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return fired.size() >= count; });
    }
};

// Passed to timers by address, so it must outlive every timer armed with it.
struct Tagged {
    Log* log;
    std::string tag;
};

void RecordTag(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
{
    auto* t = reinterpret_cast<Tagged*>(user);
    t->log->Add(t->tag);
}

DWORD_PTR User(void* p) { return reinterpret_cast<DWORD_PTR>(p); }

class VirtualClockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::UseVirtualClock(true);
        // Times expected in the tests count from here: a 10 ms timer fires at 1010.
        platform::SetVirtualTime(1000);
    }
    // The hook belongs to the process, not to the fixture, and would otherwise be called by Sleep
    // in later tests.
    void TearDown() override { platform::SetSleepHook(nullptr); }
    Log log;
};

// Global because the hook gets no user argument through which it could reach the test.
std::vector<std::pair<DWORD, DWORD>> g_hookCalls;  // (ms asked, clock at the call)
void SleepHook(DWORD ms) { g_hookCalls.push_back({ms, timeGetTime()}); }

TEST_F(VirtualClockTest, SleepCallsTheHookThenAdvancesAtOnce)
{
    // Entries from an earlier run in the same process would still be here, for example when the
    // tests are repeated.
    g_hookCalls.clear();
    platform::SetSleepHook(SleepHook);
    Sleep(25);
    Sleep(0);
    EXPECT_EQ(timeGetTime(), 1025u);
    EXPECT_EQ(GetTickCount(), 1025u);
    // The first pair holds 1000 and not 1025, which shows that the hook runs before the clock
    // moves. Sleep(0) calls it too, though no time passes.
    EXPECT_EQ(g_hookCalls, (std::vector<std::pair<DWORD, DWORD>>{{25, 1000}, {0, 1025}}));
}

TEST_F(VirtualClockTest, DueTimersFireInOrderAtTheirOwnTimes)
{
    Tagged a{&log, "a"}, b{&log, "b"}, c{&log, "c"}, d{&log, "d"}, late{&log, "late"};
    // Armed out of order on purpose: the order of firing must come from the due times 1010, 1020
    // and 1030, not from the order of these calls.
    ASSERT_NE(timeSetEvent(30, 1, RecordTag, User(&a), TIME_ONESHOT), 0u);
    ASSERT_NE(timeSetEvent(10, 1, RecordTag, User(&b), TIME_ONESHOT), 0u);
    ASSERT_NE(timeSetEvent(20, 1, RecordTag, User(&c), TIME_ONESHOT), 0u);
    ASSERT_NE(timeSetEvent(10, 1, RecordTag, User(&d), TIME_ONESHOT), 0u);  // same time as b: armed later, fires later
    const UINT lateId = timeSetEvent(100, 1, RecordTag, User(&late), TIME_ONESHOT);
    Sleep(50);  // returns once the callbacks due by then have run
    // The clock stops at each due time on its way to 1050, so no callback sees the final time.
    EXPECT_EQ(log.Fired(), (std::vector<std::string>{"b@1010", "d@1010", "c@1020", "a@1030"}));
    EXPECT_EQ(timeGetTime(), 1050u);
    // Due at 1100, so it is still armed and the kill succeeds. It must not stay armed, since it
    // points to a local variable.
    EXPECT_EQ(timeKillEvent(lateId), static_cast<MMRESULT>(TIMERR_NOERROR));
}

TEST_F(VirtualClockTest, PeriodicAndRearmedTimersFireEachTimeTheyAreDue)
{
    Tagged p{&log, "p"};
    const UINT periodic = timeSetEvent(10, 1, RecordTag, User(&p), TIME_PERIODIC);
    // Ends at 1035, between the third tick and the one due at 1040.
    platform::AdvanceVirtualTime(35);
    EXPECT_EQ(log.Fired(), (std::vector<std::string>{"p@1010", "p@1020", "p@1030"}));
    // Must come before the jump to 2000 below, or the timer would keep ticking into the log.
    EXPECT_EQ(timeKillEvent(periodic), static_cast<MMRESULT>(TIMERR_NOERROR));

    // A one-shot timer that arms the next one from its callback, as the
    // sound refill does.
    struct Chain {
        Log* log;
        // Atomic because the callback stores each new id on the timer thread while the test reads
        // it.
        std::atomic<UINT> id{0};
        static void Tick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
        {
            auto* c = reinterpret_cast<Chain*>(user);
            c->log->Add("r");
            // The new delay counts from the time the callback runs at, so the ticks stay exactly
            // 500 ms apart.
            c->id = timeSetEvent(500, 1, Tick, user, TIME_ONESHOT);
        }
    } chain{&log};
    platform::SetVirtualTime(2000);
    chain.id = timeSetEvent(500, 1, Chain::Tick, User(&chain), TIME_ONESHOT);
    // Reaches 3600: the ticks at 2500, 3000 and 3500 run and the last one arms a timer for 4000.
    // That one is still pending, so the kill at the end finds a valid id.
    platform::AdvanceVirtualTime(1600);
    const std::vector<std::string> fired = log.Fired();
    // Skips the three entries of the periodic timer above.
    EXPECT_EQ(std::vector<std::string>(fired.begin() + 3, fired.end()),
              (std::vector<std::string>{"r@2500", "r@3000", "r@3500"}));
    EXPECT_EQ(timeKillEvent(chain.id), static_cast<MMRESULT>(TIMERR_NOERROR));
}

TEST_F(VirtualClockTest, KilledTimerNeverFiresAndStaleIdsAreRefused)
{
    Tagged k{&log, "k"}, once{&log, "once"};
    // Both timers are due at 1010, so the missing entry for k can only come from the kill.
    const UINT killed = timeSetEvent(10, 1, RecordTag, User(&k), TIME_ONESHOT);
    const UINT fired = timeSetEvent(10, 1, RecordTag, User(&once), TIME_ONESHOT);
    EXPECT_EQ(timeKillEvent(killed), static_cast<MMRESULT>(TIMERR_NOERROR));
    platform::AdvanceVirtualTime(100);
    EXPECT_EQ(log.Fired(), (std::vector<std::string>{"once@1010"}));
    EXPECT_EQ(timeKillEvent(killed), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
    // A one-shot timer's id ends with its callback, so killing it afterwards is refused just like
    // a second kill.
    EXPECT_EQ(timeKillEvent(fired), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
    EXPECT_EQ(timeKillEvent(0), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
    // Bad arguments give id 0, which is never a usable timer: here no callback, and below a
    // periodic timer without a delay.
    EXPECT_EQ(timeSetEvent(10, 1, nullptr, 0, TIME_ONESHOT), 0u);
    EXPECT_EQ(timeSetEvent(0, 1, RecordTag, User(&k), TIME_PERIODIC), 0u);
}

TEST_F(VirtualClockTest, ClockWrapsAndSettingItBackLetsNoTimePass)
{
    Tagged w{&log, "w"}, back{&log, "back"};
    platform::SetVirtualTime(0xFFFFFFF0u);
    // The due time wraps: 0xFFFFFFF0 + 0x20 is 0x10, or 16. Comparing the plain numbers would make
    // the timer look overdue at once.
    timeSetEvent(0x20, 1, RecordTag, User(&w), TIME_ONESHOT);
    platform::AdvanceVirtualTime(0x20);
    EXPECT_EQ(log.Fired(), (std::vector<std::string>{"w@16"}));

    platform::SetVirtualTime(5000);
    timeSetEvent(100, 1, RecordTag, User(&back), TIME_ONESHOT);
    platform::SetVirtualTime(0);  // back: the timer still has 100 ms to go
    platform::AdvanceVirtualTime(99);
    // The single entry is the one from w; at 99 the second timer is still 1 ms short.
    EXPECT_EQ(log.Fired().size(), 1u);
    // Setting the clock forward lets time pass and fires what is due, as advancing it does.
    platform::SetVirtualTime(100);
    EXPECT_EQ(log.Fired().back(), "back@100");
}

TEST_F(VirtualClockTest, CallbackMayMoveTheClockItself)
{
    // Sleep on the timer thread must not wait for the timer thread.
    struct Sleeper {
        static void Tick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
        {
            Sleep(5);
            reinterpret_cast<Log*>(user)->Add("s");
        }
    };
    timeSetEvent(10, 1, Sleeper::Tick, User(&log), TIME_ONESHOT);
    platform::AdvanceVirtualTime(10);
    // The timer fires at 1010 and its own Sleep moves the clock on to 1015, beyond the 1010 that
    // the test asked for.
    EXPECT_EQ(log.Fired(), (std::vector<std::string>{"s@1015"}));
}

class RealClockTest : public ::testing::Test {
protected:
    void SetUp() override { platform::UseVirtualClock(false); }
    // The choice of clock is global, so it goes back to the virtual one, which VirtualClockTest
    // also leaves in place.
    void TearDown() override { platform::UseVirtualClock(true); }
    Log log;
};

TEST_F(RealClockTest, SleepLetsAtLeastThatMuchTimePass)
{
    const DWORD before = timeGetTime();
    Sleep(20);
    // The unsigned difference stays right even if the clock wraps in between. There is no upper
    // bound, because a busy machine may sleep longer.
    EXPECT_GE(timeGetTime() - before, 20u);
}

TEST_F(RealClockTest, TimerKilledFromInsideItsOwnCallback)
{
    struct Self {
        Log* log;
        UINT id = 0;
        // Starts at a value that is not success, so a callback that stored nothing cannot pass the
        // check.
        std::atomic<MMRESULT> result{~0u};
        static void Tick(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
        {
            auto* s = reinterpret_cast<Self*>(user);
            // Uses the id from the parameter, since with a 1 ms delay the callback may run before
            // the test has stored the one returned. The result is stored before Add, because Add
            // is what wakes the test to read it.
            s->result = timeKillEvent(id);
            s->log->Add("tick");
        }
    };
    for (UINT flags : {TIME_PERIODIC, TIME_ONESHOT}) {
        // A new log for each round, so the count of one tick holds for both kinds of timer.
        Log fresh;
        Self self{&fresh};
        self.id = timeSetEvent(1, 1, Self::Tick, User(&self), flags);
        ASSERT_TRUE(fresh.WaitFor(1));
        EXPECT_EQ(self.result.load(), static_cast<MMRESULT>(TIMERR_NOERROR)) << "flags " << flags;
        Sleep(30);  // a periodic timer still armed would have ticked again by now
        EXPECT_EQ(fresh.Fired().size(), 1u) << "flags " << flags;
    }
}

TEST_F(RealClockTest, KillNeverWaitsForARunningCallback)
{
    // The callback needs a lock that the killing thread holds: waiting for
    // the callback would deadlock.
    std::mutex shared;
    struct Blocked {
        std::mutex* shared;
        Log* log;
        static void Tick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR)
        {
            auto* b = reinterpret_cast<Blocked*>(user);
            // Logged before the lock is taken, which tells the test that the callback is running
            // and about to block.
            b->log->Add("entered");
            std::lock_guard<std::mutex> lock(*b->shared);
            b->log->Add("done");
        }
    } blocked{&shared, &log};
    Tagged never{&log, "never"};

    // Held before the timer is armed, so the callback cannot get through early.
    std::unique_lock<std::mutex> hold(shared);
    const UINT running = timeSetEvent(1, 1, Blocked::Tick, User(&blocked), TIME_ONESHOT);
    const UINT pending = timeSetEvent(40, 1, RecordTag, User(&never), TIME_ONESHOT);
    ASSERT_TRUE(log.WaitFor(1));
    // A one-shot timer can still be killed while its callback runs; the id only goes stale
    // afterwards.
    EXPECT_EQ(timeKillEvent(running), static_cast<MMRESULT>(TIMERR_NOERROR));
    MMRESULT fromOther = ~0u;
    // Kills from a thread that did not arm the timer, while the callback is still stuck. If the
    // kill waited for it, join would never return.
    std::thread other([&] { fromOther = timeKillEvent(pending); });
    other.join();
    EXPECT_EQ(fromOther, static_cast<MMRESULT>(TIMERR_NOERROR));
    hold.unlock();
    // Also keeps shared and blocked alive until the callback has finished with them.
    ASSERT_TRUE(log.WaitFor(2));
    Sleep(60);  // past the killed timer's time
    EXPECT_EQ(log.Fired().size(), 2u);
    // Only the tag is compared, since the time behind it differs from run to run on the real
    // clock.
    EXPECT_EQ(log.Fired()[1].substr(0, 5), "done@");
}

TEST(TimerPeriodTest, CapsAndNestedPeriods)
{
    TIMECAPS caps{};
    ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), static_cast<MMRESULT>(TIMERR_NOERROR));
    EXPECT_EQ(caps.wPeriodMin, 1u);
    EXPECT_EQ(caps.wPeriodMax, 1000000u);
    // A structure size even one byte short is refused.
    EXPECT_EQ(timeGetDevCaps(&caps, sizeof caps - 1), static_cast<MMRESULT>(TIMERR_NOCANDO));

    platform::SetTimerCaps(10, 500);
    ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), static_cast<MMRESULT>(TIMERR_NOERROR));
    EXPECT_EQ(caps.wPeriodMin, 10u);
    // The steps build on each other: two begins of 10 allow two ends, and the third end fails.
    // Period 1 is below the minimum of 10 and is refused both ways.
    const struct {
        MMRESULT (*call)(UINT);
        UINT period;
        MMRESULT expected;
    } steps[] = {
        {timeBeginPeriod, 1, TIMERR_NOCANDO},  // below the minimum
        {timeBeginPeriod, 10, TIMERR_NOERROR},
        {timeBeginPeriod, 10, TIMERR_NOERROR},
        {timeEndPeriod, 10, TIMERR_NOERROR},
        {timeEndPeriod, 10, TIMERR_NOERROR},
        {timeEndPeriod, 10, TIMERR_NOCANDO},  // more ends than begins
        {timeEndPeriod, 1, TIMERR_NOCANDO},
    };
    for (size_t i = 0; i < std::size(steps); ++i)
        EXPECT_EQ(steps[i].call(steps[i].period), steps[i].expected) << "step " << i;
    // Zeros bring back the default limits, which are global and would otherwise stay changed for
    // later tests.
    platform::SetTimerCaps(0, 0);
    ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), static_cast<MMRESULT>(TIMERR_NOERROR));
    EXPECT_EQ(caps.wPeriodMin, 1u);
}

TEST(LocalTimeTest, FixedTimeWhileSetThenTheRealOne)
{
    // The day of the week comes before the day in this structure, so 0 means Sunday and 29 is the
    // day.
    const SYSTEMTIME fixed{2004, 2, 0, 29, 23, 59, 58, 999};
    platform::SetFixedLocalTime(&fixed);
    SYSTEMTIME t{};
    GetLocalTime(&t);
    EXPECT_EQ(t.wYear, 2004);
    EXPECT_EQ(t.wDay, 29);
    EXPECT_EQ(t.wMilliseconds, 999);
    // Null ends the fixed time; without this call later tests would go on seeing it.
    platform::SetFixedLocalTime(nullptr);
    GetLocalTime(&t);
    EXPECT_GE(t.wYear, 2024);
    EXPECT_TRUE(t.wMonth >= 1 && t.wMonth <= 12);
    EXPECT_LE(t.wDayOfWeek, 6);
}

}  // namespace
