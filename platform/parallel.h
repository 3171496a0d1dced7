// Spreading independent pieces of work over the processor's cores.
#pragma once

namespace platform {

// Calls work(i, data) once for every i in [0, count), on up to eight
// threads (the caller's among them), and returns when all calls are done.
// The calls must not depend on each other's order.
void ParallelFor(int count, void (*work)(int i, void* data), void* data);

}  // namespace platform
