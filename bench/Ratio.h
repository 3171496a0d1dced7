// A main for the benchmark programs that prints, after Google Benchmark's own
// table, each measured case as a ratio to its reference case in the same run.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vktbench {

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (!r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

// pairs: {measured case, reference case}, by full benchmark name.
inline int RunWithRatios(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& pairs)
{
    benchmark::Initialize(&argc, argv);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-48s %-40s %8s\n", "case", "reference", "ratio");
    for (const auto& [measured, reference] : pairs) {
        auto m = reporter.times.find(measured);
        auto r = reporter.times.find(reference);
        if (m == reporter.times.end() || r == reporter.times.end() || r->second <= 0) continue;
        std::printf("%-48s %-40s %8.2f\n", measured.c_str(), reference.c_str(), m->second / r->second);
    }
    benchmark::Shutdown();
    return 0;
}

}  // namespace vktbench
