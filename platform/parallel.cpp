/*
 * Runs a batch of calls on short-lived threads that draw the next index from one shared atomic
 * counter, so a slow call does not hold up the rest; the caller works too, then joins the helpers.
 */
#include "platform/parallel.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace platform {

void ParallelFor(int count, void (*work)(int i, void* data), void* data)
{
    if (count <= 0) return;
    std::atomic<int> next{0};
    const auto run = [&] {
        for (int i; (i = next.fetch_add(1)) < count;) work(i, data);
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // The caller is the extra worker: 16 cores and a count of 3 give two helpers.
    const int helpers = static_cast<int>(std::min({cores, 8u, static_cast<unsigned>(count)})) - 1;
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(std::max(helpers, 0)));
    for (int t = 0; t < helpers; ++t) {
        try {
            threads.emplace_back(run);
        } catch (...) {
            break;  // no thread to be had: the others, or the caller alone, do the work
        }
    }
    run();
    for (std::thread& t : threads) t.join();
}

}  // namespace platform
