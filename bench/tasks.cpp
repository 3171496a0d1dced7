// Cost of one CTaskManager::Run over 50 tasks with a trivial handler, beside
// a plain loop making the same virtual call over a vector of the same tasks.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Task.h"

namespace {

constexpr int kTasks = 50;

class CCounter : public CTask {
public:
    CCounter() { SetHandler(0, static_cast<PhaseHandler>(&CCounter::Update)); }
    void Update() { ++m_count; }
    DWORD m_count = 0;
};

std::vector<std::unique_ptr<CCounter>> MakeTasks()
{
    std::vector<std::unique_ptr<CCounter>> tasks;
    for (int i = 0; i < kTasks; ++i) tasks.push_back(std::make_unique<CCounter>());
    return tasks;
}

void BM_TaskManagerRun(benchmark::State& state)
{
    auto tasks = MakeTasks();
    CTaskManager manager;
    for (int i = 0; i < kTasks; ++i) manager.Insert(tasks[i].get(), 1 + i % 5);
    for (auto _ : state) manager.Run(0);
    benchmark::DoNotOptimize(tasks[0]->m_count);
    state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_TaskManagerRun);

void BM_VectorLoop(benchmark::State& state)
{
    auto tasks = MakeTasks();
    std::vector<CTask*> list;
    for (auto& t : tasks) list.push_back(t.get());
    for (auto _ : state) {
        for (CTask* t : list) t->RunPhase(0);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(tasks[0]->m_count);
    state.SetItemsProcessed(state.iterations() * kTasks);
}
BENCHMARK(BM_VectorLoop);

class CRatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                m_ns[r.benchmark_name()] = r.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                                           benchmark::GetTimeUnitMultiplier(r.time_unit);
    }
    std::map<std::string, double> m_ns;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto run = reporter.m_ns.find("BM_TaskManagerRun");
    const auto loop = reporter.m_ns.find("BM_VectorLoop");
    if (run != reporter.m_ns.end() && loop != reporter.m_ns.end() && loop->second > 0) {
        std::printf("CTaskManager::Run, %d tasks: %.1f ns per Run, %.2f ns per task\n", kTasks, run->second,
                    run->second / kTasks);
        std::printf("vector loop (reference):  %.1f ns per loop, %.2f ns per task\n", loop->second,
                    loop->second / kTasks);
        std::printf("Run / reference: %.2f\n", run->second / loop->second);
    }
    benchmark::Shutdown();
    return 0;
}
