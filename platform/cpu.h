// Processor feature query: the answer that picks the vector or the plain
// path of the pixel blends.
#pragma once

namespace platform {

// True when the processor reports MMX (CPUID function 1, EDX bit 23), unless
// an override is set. Processors without CPUID (non-x86 hosts) answer false.
bool CpuHasMmx();

// Tests run both pixel paths: 1 forces the answer true, 0 false, -1 goes
// back to asking the processor.
void SetMmxOverride(int answer);

}  // namespace platform
