// Millisecond clock, sleep, timer period and local time.
#include "platform/time.h"

#include <atomic>
#include <chrono>
#include <ctime>
#include <map>
#include <mutex>
#include <thread>

#include "platform/timer_queue.h"

namespace {

// Answers the clock, sleep, timer-period and local-time calls. Tick readings and Sleep follow the
// virtual clock while it is on and the real one otherwise; GetLocalTime ignores that switch and
// uses the system clock unless a fixed time is set. Caps, period counts and the fixed time share
// one mutex, while the sleep hook is a separate atomic, so Sleep runs it without holding that
// lock.
constexpr TIMECAPS kRealCaps{1, 1000000};

struct ClockState {
    std::mutex mu;
    TIMECAPS caps = kRealCaps;
    std::map<UINT, unsigned> periods;  // timeBeginPeriod nesting per period
    bool fixedLocal = false;
    SYSTEMTIME local{};
};

ClockState& State()
{
    static ClockState* s = new ClockState;  // never destroyed: used until the last thread ends
    return *s;
}

std::atomic<void (*)(DWORD)> g_sleepHook{nullptr};

// Reads the clock once while the program loads, so that "since start" means
// since the process started rather than since the first caller asked.
[[maybe_unused]] const bool g_clockAnchored = (platform::RealClockStart(), true);

}  // namespace

namespace platform {

RealClock::time_point RealClockStart()
{
    // Set by whichever call comes first and constant afterwards; the real-clock due times of
    // timers count from this same point.
    static const RealClock::time_point start = RealClock::now();
    return start;
}

std::uint64_t RealClockMs()
{
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(RealClock::now() - RealClockStart()).count());
}

void SetFixedLocalTime(const SYSTEMTIME* t)
{
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    s.fixedLocal = t != nullptr;
    if (t) s.local = *t;
}

void SetTimerCaps(UINT periodMin, UINT periodMax)
{
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    s.caps = (periodMin == 0 && periodMax == 0) ? kRealCaps : TIMECAPS{periodMin, periodMax};
}

void SetSleepHook(void (*hook)(DWORD ms)) { g_sleepHook.store(hook); }

}  // namespace platform

DWORD timeGetTime()
{
    if (platform::IsVirtualClock()) return platform::VirtualClockNow();
    // After 4294967295 ms, about 49.7 days, the next reading is 0, so intervals should be taken by
    // unsigned subtraction.
    return static_cast<DWORD>(platform::RealClockMs());  // wraps at 2^32 like the real counter
}

DWORD GetTickCount() { return timeGetTime(); }

MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size)
{
    if (!caps || size < sizeof(TIMECAPS)) return TIMERR_NOCANDO;
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    *caps = s.caps;
    return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT period)
{
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    // With the default caps, period 0 is refused and 1 to 1000000 pass. Accepted periods are only
    // counted; Sleep does not consult them.
    if (period < s.caps.wPeriodMin || period > s.caps.wPeriodMax) return TIMERR_NOCANDO;
    ++s.periods[period];
    return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period)
{
    ClockState& s = State();
    std::lock_guard<std::mutex> lock(s.mu);
    auto it = s.periods.find(period);
    if (it == s.periods.end()) return TIMERR_NOCANDO;
    // Two begins of period 5 need two ends; a third end finds no entry and gets TIMERR_NOCANDO.
    if (--it->second == 0) s.periods.erase(it);
    return TIMERR_NOERROR;
}

void Sleep(DWORD ms)
{
    if (platform::IsVirtualClock()) {
        // Loaded once, so a hook removed by another thread between the test and the call cannot
        // turn into a null call. The hook still reads the time before the sleep.
        if (auto hook = g_sleepHook.load()) hook(ms);
        // Timers due within the sleep fire during this call, unless it is made on the timer
        // thread, which fires them after its current callback returns.
        platform::AdvanceVirtualTime(ms);
        return;
    }
    if (ms == 0) {
        std::this_thread::yield();
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void GetLocalTime(SYSTEMTIME* out)
{
    if (!out) return;
    {
        ClockState& s = State();
        std::lock_guard<std::mutex> lock(s.mu);
        if (s.fixedLocal) {
            *out = s.local;
            return;
        }
    }
    const auto now = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(now);
    // The part within the second: a count ending in 123 gives 123. Before 1970 the remainder can
    // be negative, which is stored as 0 below.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    if (!localtime_r(&secs, &tm)) {
        *out = SYSTEMTIME{};
        return;
    }
    // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
    out->wYear = static_cast<WORD>(tm.tm_year + 1900);
    out->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    out->wDay = static_cast<WORD>(tm.tm_mday);
    out->wHour = static_cast<WORD>(tm.tm_hour);
    out->wMinute = static_cast<WORD>(tm.tm_min);
    out->wSecond = static_cast<WORD>(tm.tm_sec);
    out->wMilliseconds = static_cast<WORD>(ms < 0 ? 0 : ms);
}
