// Clock, sleep and timers (the multimedia-timer and tick-count services).
//
// Two clock sources exist: the real one (a monotonic millisecond count from
// process start) and a virtual one that only moves when Sleep() is called or
// a test advances it. The headless back end switches to the virtual clock.
#pragma once

#include "platform/types.h"

struct TIMECAPS {
    UINT wPeriodMin;
    UINT wPeriodMax;
};

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO 97
#define MMSYSERR_INVALPARAM 11
#define TIME_ONESHOT 0x0000
#define TIME_PERIODIC 0x0001
#define TIME_CALLBACK_FUNCTION 0x0000

using LPTIMECALLBACK = void (*)(UINT timerId, UINT msg, DWORD_PTR user, DWORD_PTR dw1, DWORD_PTR dw2);

DWORD timeGetTime();
DWORD GetTickCount();
MMRESULT timeGetDevCaps(TIMECAPS* caps, UINT size);
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);
void Sleep(DWORD ms);
void GetLocalTime(SYSTEMTIME* out);

// One-shot (or periodic) timer whose callback runs on the single timer
// thread. Returns 0 on failure. timeKillEvent may be called from inside the
// timer's own callback; it never waits for a callback that is running.
// It returns MMSYSERR_INVALPARAM for an id that is not (or no longer) armed.
// On the virtual clock, timers fire when the clock is moved, and the call that
// moved it returns once their callbacks have run (except on the timer thread).
UINT timeSetEvent(UINT delayMs, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
MMRESULT timeKillEvent(UINT timerId);

namespace platform {

// Virtual clock control (used by the headless back end and by tests).
void UseVirtualClock(bool on);
bool IsVirtualClock();
// Setting the clock forward fires the timers due on the way, like
// AdvanceVirtualTime; setting it back lets no time pass for pending timers.
void SetVirtualTime(DWORD ms);
void AdvanceVirtualTime(DWORD ms);
// Local date and time returned by GetLocalTime while set (tests); null clears.
void SetFixedLocalTime(const SYSTEMTIME* t);
// What timeGetDevCaps reports (tests); {0,0} restores the real answer {1, 1000000}.
void SetTimerCaps(UINT periodMin, UINT periodMax);
// Hook called with the number of milliseconds whenever Sleep() runs on the
// virtual clock, before the clock moves (the headless back end uses it to
// fire scripted events). Null removes it.
void SetSleepHook(void (*hook)(DWORD ms));

}  // namespace platform
