/*
 * Checks that ParallelFor passes each index below count to the callback exactly once, and none for
 * a negative count.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/parallel.h"

namespace {

// Adds one to the slot of index i; the slots are atomic because calls may arrive on several
// threads at once.
void Count(int i, void* data) { (*static_cast<std::vector<std::atomic<int>>*>(data))[static_cast<size_t>(i)]++; }

TEST(ParallelFor, CallsEveryIndexExactlyOnce)
{
    for (const int count : {0, 1, 3, 8, 9, 1000}) {
        std::vector<std::atomic<int>> calls(static_cast<size_t>(count));
        platform::ParallelFor(count, Count, &calls);
        for (int i = 0; i < count; ++i) EXPECT_EQ(calls[static_cast<size_t>(i)].load(), 1) << count << " " << i;
    }
    platform::ParallelFor(-5, Count, nullptr);  // nothing to do, nothing touched
}

}  // namespace
