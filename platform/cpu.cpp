/*
 * Tells whether the processor has MMX, asking it once and keeping the answer, unless an override
 * is in force.
 */
#include "platform/cpu.h"

#include <atomic>

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace platform {
namespace {

std::atomic<int> g_override{-1};

bool AskProcessor()
{
#if defined(__i386__) || defined(__x86_64__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    return (edx & (1u << 23)) != 0;
#else
    return false;
#endif
}

}  // namespace

bool CpuHasMmx()
{
    const int o = g_override.load(std::memory_order_relaxed);
    // An override of 0 or 1 wins at once; -1 falls through to the processor.
    if (o >= 0) return o != 0;
    static const bool answer = AskProcessor();
    return answer;
}

void SetMmxOverride(int answer) { g_override.store(answer < 0 ? -1 : (answer ? 1 : 0), std::memory_order_relaxed); }

}  // namespace platform
