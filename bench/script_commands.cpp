// Commands per second through the game screen's runner and interpreter under
// skip, on a generated 200 KB script of labels and Mov/Add/If/Jump loops,
// beside only cutting the same script into units.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/Ratio.h"
#include "engine/ArcFile.h"
#include "engine/DataKeys.h"
#include "game/ErrorLog.h"
#include "game/GameApp.h"
#include "game/GameMain.h"
#include "game/GameScriptHost.h"
#include "game/ReadTextFlags.h"
#include "game/ScriptParser.h"
#include "game/Variables.h"
#include "platform/backend.h"
#include "text/MessageLayout.h"

namespace {

constexpr int kLoopsPerBlock = 4;
// Mov i, then each loop's Add, Mov and If, then the Jump over the dead tag.
constexpr int kCommandsPerBlock = 1 + 3 * kLoopsPerBlock + 1;

struct SScript {
    std::string text;
    long long commands = 0;  // executed by one run from the start
};

const SScript& Script()
{
    static const SScript script = [] {
        SScript s;
        for (int block = 0; s.text.size() < 200 * 1024; ++block) {
            const std::string n = std::to_string(block);
            s.text += "[B" + n + "]\r\n<Mov i,0>\r\n[L" + n + "]\r\n<Add i,1>\r\n<Mov s,abc>\r\n<If L" + n +
                      ",(i<" + std::to_string(kLoopsPerBlock) + ")>\r\n<Jump C" + n + ">\r\n<Mov j,99>\r\n[C" + n +
                      "]\r\n";
            s.commands += kCommandsPerBlock;
        }
        return s;
    }();
    return script;
}

// A game application on the headless back end with the script in its
// archive, and a game screen over it.
class CBenchGame {
public:
    CBenchGame()
    {
        platform::SelectBackend("headless");
        char pattern[] = "/tmp/vkt-bench-XXXXXX";
        m_dir = mkdtemp(pattern);
        std::string install = m_dir + "/";
        std::string error;
        const std::string csv = "type,name,value,min,max\r\nINT,i,0,0,100\r\nINT,j,0,0,100\r\nSTR,s,\r\n";
        WriteArchive(m_dir + "/msg.arc", {{"bench.txt", {Script().text.begin(), Script().text.end()}}}, false,
                     kArchiveKey, &error);
        WriteArchive(m_dir + "/dat.arc", {{"variable.csv", {csv.begin(), csv.end()}}}, false, kArchiveKey, &error);
        WriteArchive(m_dir + "/sys.arc", {{"placeholder", {'-'}}}, false, kLayoutArchiveKey, &error);
        app = std::make_unique<CGameApp>();
        app->SetInstallPath(install.c_str());
        app->SetArchiveMode(1);
        app->SetArchiveSetting(kDataScript, (install + "msg.arc").c_str());
        app->SetArchiveSetting(kDataImage, (install + "gra.arc").c_str());
        app->SetArchiveSetting(kDataSound, (install + "snd.arc").c_str());
        app->SetArchiveSetting(kDataTable, (install + "dat.arc").c_str());
        app->SetArchiveSetting(kDataLayout, (install + "sys.arc").c_str());
        app->OpenMainArchives();
        app->GetVariableTable()->Parse(csv.data(), static_cast<DWORD>(csv.size()));
        host = std::make_unique<CGameScriptHost>(app.get(), nullptr);
        layout = std::make_unique<CMessageLayout>();
        layout->Init();
        game = std::make_unique<CGameMain>();
        game->BindScript(host.get(), app->GetReadTextFlags());
        game->m_options.skipOn = 1;
        game->GetScript().LoadScript("bench.txt");
    }
    ~CBenchGame()
    {
        game.reset();
        layout.reset();
        app.reset();
        std::error_code ec;
        std::filesystem::remove_all(m_dir, ec);
    }

    std::unique_ptr<CGameApp> app;
    std::unique_ptr<CGameScriptHost> host;
    std::unique_ptr<CMessageLayout> layout;
    std::unique_ptr<CGameMain> game;

private:
    std::string m_dir;
};

void BM_RunCommands(benchmark::State& state)
{
    CBenchGame bench;
    CScriptState& script = bench.game->GetScript();
    if (script.GetRecord().length != static_cast<LONG>(Script().text.size())) {
        state.SkipWithError("the script did not load");
        return;
    }
    for (auto _ : state) {
        script.SetReadPosition(0);
        bench.game->RunScript();
        benchmark::DoNotOptimize(script.GetReadPosition());
    }
    if (script.GetReadPosition() < static_cast<DWORD>(script.GetRecord().length))
        state.SkipWithError(("the runner stopped at " + std::to_string(script.GetReadPosition()) + " of " + std::to_string(script.GetRecord().length)).c_str());
    state.counters["commands/s"] =
        benchmark::Counter(static_cast<double>(Script().commands), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RunCommands)->Unit(benchmark::kMillisecond);

// The reference: the same script cut into units once, front to back.
void BM_ReadUnits(benchmark::State& state)
{
    CScriptParser parser;
    char unit[kScriptUnitSize];
    const char* text = Script().text.data();
    const DWORD length = static_cast<DWORD>(Script().text.size());
    long long units = 0;
    for (auto _ : state) {
        units = 0;
        for (DWORD at = 0; at < length; ++units) at = parser.ReadUnit(text, length, at, unit, sizeof unit, 0);
        benchmark::DoNotOptimize(units);
    }
    state.counters["units/s"] =
        benchmark::Counter(static_cast<double>(units), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ReadUnits)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return vktbench::RunWithRatios(argc, argv, {{"BM_RunCommands", "BM_ReadUnits"}});
}
