// The engine's millisecond clock, the timer period held for the program's
// life, and the frame pacer of the main loop.
#pragma once

#include "platform/time.h"
#include "platform/types.h"

// Milliseconds, wrapping at 2^32: subtract times as unsigned values. Reads
// the multimedia clock when the timer is fine-grained, else the tick count.
DWORD GetTimeMs();

// Raises the timer resolution to 1 ms while it lives and picks the clock
// GetTimeMs reads. The engine has one, the first of its static objects.
class CTimePeriod {
public:
    CTimePeriod();
    CTimePeriod(const CTimePeriod&) = delete;
    CTimePeriod& operator=(const CTimePeriod&) = delete;
    virtual ~CTimePeriod();
};

// The capabilities the last CTimePeriod found, with the minimum period
// replaced by the 1 ms it asked for.
const TIMECAPS& GetTimerCaps();
DWORD IsMultimediaClockUsed();

// Holds the loop to a fixed rate. The frame length is kept in 1/65536 ms so
// that 30 frames take 1000 ms on average (33, 33, 33, 34, ...). A late frame
// is caught up by the following ones; 250 ms or more late, the lost time is
// given up and pacing starts again from the present.
class CFrameRate {
public:
    static constexpr DWORD kGiveUpLagMs = 250;

    CFrameRate();
    virtual ~CFrameRate() = default;

    // 0 switches pacing off; the step and the carried fraction are kept then.
    void SetFps(DWORD fps);
    DWORD GetFps() const { return m_fps; }
    // Called once per frame after presenting; never sleeps longer than one
    // frame.
    void Wait();

    DWORD m_fps = 60;
    DWORD m_step = 65536000 / 60;  // frame length, 16.16 ms
    DWORD m_schedule = 0;          // clock time the current frame was due
    DWORD m_accumulator = 0;       // 16.16; carries the fraction of a ms
};
