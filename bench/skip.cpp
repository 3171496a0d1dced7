// Skip through read text: pages per second of the whole game in process
// (the per-frame step, the runner, the layout of each page, the scene and the
// message window drawn every frame), on the demo installation with a script
// of 400 read pages, beside the same number of frames drawn over one page
// that waits for a click.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <filesystem>
#include <functional>
#include <string>

#include "bench/Ratio.h"
#include "engine/ArcFile.h"
#include "engine/DataKeys.h"
#include "game/GameApp.h"
#include "game/GameMain.h"
#include "platform/backend.h"
#include "platform/headless/Headless.h"
#include "platform/window.h"
#include "tools/demo/DemoInstaller.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPages = 400;

std::string SourceRoot()
{
    const std::string file = __FILE__;
    return file.substr(0, file.rfind("/bench/"));
}

std::string Script()
{
    std::string s = "<SystemIcon ON><WinOn>\r\n";
    for (int i = 0; i < kPages; ++i) {
        if (i % 2)
            s += "【ユイ】「灯台の見張りは、夜ごとに交代で行うの。今夜はわたしの番だよ」<KW><WinClear>\r\n";
        else
            s += "湖の向こうで、二番目の灯がかすかに揺れた。霧は少しずつ晴れていく。<KW><WinClear>\r\n";
    }
    return s + "おわり<KW>\r\n.";
}

double Seconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string g_install;

// The game in process with the benchmark's loop as its main loop.
class CBenchApp : public CGameApp {
public:
    DWORD Run() override
    {
        GetScreenSize(&m_screenWidth, &m_screenHeight);
        if (!InitGame()) return 0;
        CGameMain& game = *GetGameMain();
        game.LoadAppData();
        game.m_options.readTracking = 0;  // every page counts as read
        game.StartGame("bench.txt", nullptr);
        Frame();
        body(*this, game);
        return 0;
    }
    void Frame()
    {
        m_taskManager.BeginFrame();
        m_taskManager.Run(0);
        m_taskManager.Run(1);
        m_taskManager.EndFrame();
    }
    std::function<void(CBenchApp&, CGameMain&)> body;
};

bool Prepare(std::string* error)
{
    char pattern[] = "/tmp/vkt-bench-skip-XXXXXX";
    if (!mkdtemp(pattern)) return *error = "no temporary folder", false;
    g_install = std::string(pattern) + "/game";
    if (!demo::BuildInstallation(SourceRoot() + "/demo", g_install, error)) return false;
    const std::string text = Script();
    if (!WriteArchive(g_install + "/msg.arc", {{"bench.txt", {text.begin(), text.end()}}}, true, kArchiveKey, error))
        return false;
    setenv("VKT_REGISTRY", (g_install + "/" + demo::kRegistryFileName).c_str(), 1);
    setenv("XDG_RUNTIME_DIR", pattern, 1);
    platform::SelectBackend("headless");
    return true;
}

// Runs the game and the body; false when it could not start.
bool RunGame(const std::function<void(CBenchApp&, CGameMain&)>& body)
{
    platform::headless::Reset();
    CBenchApp app;
    if (!app.LoadInstallSettings(1)) return false;
    bool ran = false;
    app.body = [&](CBenchApp& a, CGameMain& game) {
        ran = true;
        body(a, game);
    };
    AppInit(GetModuleHandleA(nullptr), nullptr, "", SW_SHOWNORMAL, 103, 3, 4);
    app.CreateAndRun(1024, 576, CDirectDrawSurface::kSystemMemory, 0, 0, 1, 1360, 768);
    return ran;
}

void BM_SkipReadPages(benchmark::State& state)
{
    for (auto _ : state) {
        double seconds = 0;
        bool done = false;
        const bool ran = RunGame([&](CBenchApp& app, CGameMain& game) {
            if (!game.SetSkip(1)) return;
            const double start = Seconds();
            const DWORD end = static_cast<DWORD>(game.GetScript().GetRecord().length);
            for (int frame = 0; frame < 4 * kPages && game.GetScript().GetReadPosition() < end; ++frame) app.Frame();
            seconds = Seconds() - start;
            done = game.GetScript().GetReadPosition() >= end;
        });
        if (!ran || !done) {
            state.SkipWithError("the game did not skip to the end of the script");
            return;
        }
        state.SetIterationTime(seconds / kPages);
    }
    state.counters["pages/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SkipReadPages)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);

// The reference: frames of the same game over a page that waits for a click.
void BM_DrawFrame(benchmark::State& state)
{
    for (auto _ : state) {
        double seconds = 0;
        const bool ran = RunGame([&](CBenchApp& app, CGameMain& game) {
            for (int i = 0; i < 60 && !game.IsClickWait(); ++i) app.Frame();
            const double start = Seconds();
            for (int frame = 0; frame < kPages; ++frame) app.Frame();
            seconds = Seconds() - start;
        });
        if (!ran) {
            state.SkipWithError("the game did not start");
            return;
        }
        state.SetIterationTime(seconds / kPages);
    }
}
BENCHMARK(BM_DrawFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    std::string error;
    if (!Prepare(&error)) std::fprintf(stderr, "skip: %s\n", error.c_str());
    const int result = vktbench::RunWithRatios(
        argc, argv, {{"BM_SkipReadPages/iterations:3/manual_time", "BM_DrawFrame/iterations:3/manual_time"}});
    std::error_code ec;
    if (!g_install.empty()) fs::remove_all(fs::path(g_install).parent_path(), ec);
    return result;
}
