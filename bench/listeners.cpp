// Cost of one window message dispatched through a listener list of 20,
// beside a plain loop of virtual calls over the same 20 objects.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/Ratio.h"
#include "engine/VKTWindow.h"

namespace {

class Quiet : public CNamedObject {
public:
    LRESULT HandleMessage(HWND, UINT m, WPARAM w, LPARAM) override
    {
        sum += m + w;
        return 0;
    }
    unsigned long sum = 0;
};

void BM_Dispatch20(benchmark::State& state)
{
    CWndProcList list;
    std::vector<Quiet> objs(20);
    for (Quiet& q : objs) list.Add(&q, 1);
    for (auto _ : state) {
        // No window: unconsumed messages end in the default handling, which
        // does nothing for WM_USER.
        benchmark::DoNotOptimize(list.Dispatch(nullptr, WM_USER, 1, 0));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Dispatch20);

void BM_Reference_VirtualCalls20(benchmark::State& state)
{
    std::vector<Quiet> objs(20);
    std::vector<CNamedObject*> ptrs;
    for (Quiet& q : objs) ptrs.push_back(&q);
    for (auto _ : state) {
        LRESULT r = 0;
        for (CNamedObject* p : ptrs) {
            r = p->HandleMessage(nullptr, WM_USER, 1, 0);
            if (r) break;
        }
        benchmark::DoNotOptimize(r);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Reference_VirtualCalls20);

}  // namespace

int main(int argc, char** argv)
{
    return vktbench::RunWithRatios(argc, argv, {{"BM_Dispatch20", "BM_Reference_VirtualCalls20"}});
}
