// Start-up of the real program: a headless run of ZoraviMH1 on the demo
// installation whose input script closes the window right after the first
// presented frame, from the spawn to the process's end (so the figure
// includes the shutdown that writes the system data), beside spawning
// /bin/true. Goal: under 150 ms.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/Ratio.h"
#include "tools/demo/DemoInstaller.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct SSetup {
    std::string program;
    std::string folder;
    std::vector<std::string> env;
    bool ok = false;
};

SSetup g_setup;

// The source tree from this file's own path, the build folder from the
// running program's.
std::string SourceRoot()
{
    const std::string file = __FILE__;
    return file.substr(0, file.rfind("/bench/"));
}

bool Prepare(std::string* error)
{
    char pattern[] = "/tmp/vkt-bench-start-XXXXXX";
    if (!mkdtemp(pattern)) return *error = "no temporary folder", false;
    g_setup.folder = pattern;
    const std::string install = g_setup.folder + "/game";
    if (!demo::BuildInstallation(SourceRoot() + "/demo", install, error)) return false;
    g_setup.program = fs::read_symlink("/proc/self/exe").parent_path() / "ZoraviMH1";
    if (!fs::exists(g_setup.program)) return *error = g_setup.program + " not built", false;
    const std::string script = g_setup.folder + "/close.script";
    const std::string text = "1 close\n";
    if (!demo::WriteHostFile(script, text.data(), text.size(), error)) return false;
    fs::create_directories(g_setup.folder + "/run");
    g_setup.env = {"VKT_PLATFORM=headless", "VKT_REGISTRY=" + install + "/" + demo::kRegistryFileName,
                   "VKT_HEADLESS_SCRIPT=" + script, "XDG_RUNTIME_DIR=" + g_setup.folder + "/run"};
    if (const char* path = std::getenv("PATH")) g_setup.env.push_back(std::string("PATH=") + path);
    g_setup.ok = true;
    return true;
}

// Spawns the program and waits for its end; its exit status.
int RunOnce(const std::string& program, std::vector<std::string> env)
{
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = program;
    char* argv[] = {path.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void BM_FirstFrame(benchmark::State& state)
{
    if (!g_setup.ok) {
        state.SkipWithError("no demo installation");
        return;
    }
    for (auto _ : state)
        if (RunOnce(g_setup.program, g_setup.env) != 0) {
            state.SkipWithError("the program failed");
            return;
        }
}
BENCHMARK(BM_FirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_SpawnTrue(benchmark::State& state)
{
    for (auto _ : state) RunOnce("/bin/true", {});
}
BENCHMARK(BM_SpawnTrue)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    std::string error;
    if (!Prepare(&error)) std::fprintf(stderr, "first_frame: %s\n", error.c_str());
    const int result = vktbench::RunWithRatios(argc, argv, {{"BM_FirstFrame/min_time:2.000/real_time", "BM_SpawnTrue/real_time"}});
    std::error_code ec;
    if (!g_setup.folder.empty()) fs::remove_all(g_setup.folder, ec);
    return result;
}
