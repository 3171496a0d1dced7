// Shared by the clock (time.cpp) and the timer thread (timer.cpp). The
// virtual clock lives with the timer queue because moving it fires timers.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/types.h"

namespace platform {

using RealClock = std::chrono::steady_clock;

// The moment the process started, as far as the clock is concerned.
RealClock::time_point RealClockStart();
// Milliseconds of the real clock since then, not wrapped.
std::uint64_t RealClockMs();
// Current reading of the virtual clock.
DWORD VirtualClockNow();

}  // namespace platform
