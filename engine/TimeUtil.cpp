/*
 * Provides the millisecond clock and paces the main loop with it. Constructing CTimePeriod chooses
 * the clock that GetTimeMs reads; until then it is the tick count. CFrameRate keeps the time a
 * frame was due, and Wait sleeps off whatever remains of the frame.
 */
#include "engine/TimeUtil.h"

namespace {

// Constant-initialised: statics of other files may read the clock before
// the engine's CTimePeriod exists, and get the tick count then.
TIMECAPS g_timerCaps{0, 0};
DWORD g_useMultimediaClock = 0;

constexpr DWORD kFineTimerPeriodMs = 10;

}  // namespace

DWORD GetTimeMs()
{
    return g_useMultimediaClock ? timeGetTime() : GetTickCount();
}

CTimePeriod::CTimePeriod()
{
    if (timeGetDevCaps(&g_timerCaps, sizeof g_timerCaps) != TIMERR_NOERROR) g_timerCaps = {0, 0};
    g_useMultimediaClock = g_timerCaps.wPeriodMin < kFineTimerPeriodMs ? 1 : 0;
    // Stored because the destructor must end the same period that was begun.
    g_timerCaps.wPeriodMin = 1;
    timeBeginPeriod(g_timerCaps.wPeriodMin);
}

CTimePeriod::~CTimePeriod()
{
    timeEndPeriod(g_timerCaps.wPeriodMin);
}

const TIMECAPS& GetTimerCaps() { return g_timerCaps; }

DWORD IsMultimediaClockUsed() { return g_useMultimediaClock; }

CFrameRate::CFrameRate() : m_schedule(GetTimeMs()) {}

void CFrameRate::SetFps(DWORD fps)
{
    m_schedule = GetTimeMs();
    m_fps = fps;
    if (fps) {
        m_accumulator = 0;
        m_step = 65536000 / fps;
    }
}

void CFrameRate::Wait()
{
    const DWORD now = GetTimeMs();
    if (!m_fps) return;
    // Only the fraction is carried over: at 60 fps the step is 1092266, giving frames of 16, 17,
    // 16 ms.
    m_accumulator = (m_accumulator & 0xFFFF) + m_step;
    const DWORD frame = m_accumulator >> 16;
    const DWORD elapsed = now - m_schedule;
    if (elapsed < frame) {
        Sleep(frame - elapsed);
        m_schedule += frame;
        return;
    }
    const DWORD lag = elapsed - frame;
    // now - lag equals the old schedule plus frame, so a slightly late frame does not shift the
    // later due times.
    m_schedule = lag < kGiveUpLagMs ? now - lag : now;
}
