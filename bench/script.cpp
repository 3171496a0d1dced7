// Script parsing speed on a 500 KB script, beside a memchr scan of the same
// bytes for "<" and a strlen over them; and the cost of selecting the script
// in the read-text record plus a jump to a label near its end, beside one
// parse of the script.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/Ratio.h"
#include "engine/ArcFile.h"
#include "engine/DataKeys.h"
#include "game/ReadTextFlags.h"
#include "game/ScriptParser.h"

namespace {

// About 500 KB of script in the shape of a story: speaker lines, narration,
// image and sound commands with arguments, choices, labels and comments.
const std::string& Script()
{
    static const std::string script = [] {
        std::string s;
        for (int block = 0; s.size() < 500 * 1024; ++block) {
            const std::string n = std::to_string(block);
            s += "[scene" + n + "]\r\n";
            s += "// 場面 " + n + "\r\n";
            s += "<ImageLoad 1, bg" + n + ".bmp, 0, 0, 10>\r\n<Update 500>\r\n";
            s += "【葵】\r\n「今日は、いい天気ですね。少し歩きませんか」<KW>\r\n";
            s += "風が木々の間を抜けていく。遠くで鳥が鳴いていた。\r\n";
            s += "ふたりは並んで、坂道をゆっくりと下りていった。<KW>\r\n";
            s += "<Image 2, chara" + n + ".bmp, 左, 3>/* 立ち絵 */\r\n";
            s += "【湊】\r\n「うん。駅のほうまで行ってみようか」<TW 1500>\r\n";
            s += "<SeLoad 1, se" + n + ".wav><SePlay 1, 0>\r\n";
            s += "<SltAdd 駅へ向かう, go" + n + "><SltAdd 家に帰る, home" + n + "><SltRun>\r\n";
            s += "<If (count > 3), skip" + n + ">\r\n";
        }
        return s;
    }();
    return script;
}

DWORD Length() { return static_cast<DWORD>(Script().size()); }

void BM_ReadUnits(benchmark::State& state)
{
    CScriptParser parser;
    char unit[kScriptUnitSize];
    const char* text = Script().data();
    for (auto _ : state) {
        DWORD units = 0;
        for (DWORD at = 0; at < Length(); ++units) at = parser.ReadUnit(text, Length(), at, unit, sizeof unit, 0);
        benchmark::DoNotOptimize(units);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Length());
}
BENCHMARK(BM_ReadUnits);

void BM_ReadUnitsAndArguments(benchmark::State& state)
{
    CScriptParser parser;
    char unit[kScriptUnitSize];
    char name[64];
    char arg[kScriptArgSize];
    const char* text = Script().data();
    for (auto _ : state) {
        DWORD bytes = 0;
        for (DWORD at = 0; at < Length();) {
            at = parser.ReadUnit(text, Length(), at, unit, sizeof unit, 0);
            if (IsTextUnit(unit)) continue;
            const LONG count = CScriptParser::GetArgCount(unit, name, sizeof name);
            for (LONG i = 0; i < count; ++i) bytes += CScriptParser::GetArgument(unit, i, arg, sizeof arg);
        }
        benchmark::DoNotOptimize(bytes);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Length());
}
BENCHMARK(BM_ReadUnitsAndArguments);

void BM_MemchrScan(benchmark::State& state)
{
    const char* text = Script().data();
    for (auto _ : state) {
        DWORD tags = 0;
        for (const char* p = text; (p = static_cast<const char*>(std::memchr(p, '<', text + Length() - p)));
             ++p)
            ++tags;
        benchmark::DoNotOptimize(tags);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Length());
}
BENCHMARK(BM_MemchrScan);

void BM_Strlen(benchmark::State& state)
{
    const char* text = Script().c_str();
    for (auto _ : state) {
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(std::strlen(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * Length());
}
BENCHMARK(BM_Strlen);

// The game's path: the script read from a packed archive, cache off.
class ArchiveHost : public CScriptHost {
public:
    ArchiveHost()
    {
        char pattern[] = "/tmp/vkt-bench-script-XXXXXX";
        if (!mkdtemp(pattern)) return;
        dir = pattern;
        const std::vector<SArcSource> files = {{"big.txt", std::vector<BYTE>(Script().begin(), Script().end())}};
        std::string error;
        if (WriteArchive(dir + "/msg.arc", files, true, kArchiveKey, &error)) {
            archive.SetKey(kArchiveKey);
            archive.GetCache().SetLimit(0);  // as the game opens its archives
            archive.Open((dir + "/msg.arc").c_str());
        }
    }
    ~ArchiveHost() override
    {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    DWORD ReadScript(const char* name, std::vector<char>& text) override
    {
        DWORD size = 0;
        if (!archive.GetSize(name, &size)) return 0;
        text.resize(size);
        return archive.Read(name, reinterpret_cast<BYTE*>(text.data())) ? 1 : 0;
    }
    DWORD IsArchiveMode() override { return 1; }
    DWORD IsReadTracking() override { return 1; }
    DWORD FindNumberVariable(const char*, LONG*) override { return 0; }
    std::string MakeInstallFilePath(const char* name) override { return dir + "/" + name; }
    void CreateInstallFolder(const char*) override {}
    void LogError(const char*, const char*) override {}

    std::string dir;
    CArcFile archive;
};

ArchiveHost& Host()
{
    static ArchiveHost host;
    return host;
}

const char* LateLabel()
{
    static const std::string label = [] {
        const size_t at = Script().rfind("[scene");
        return Script().substr(at + 1, Script().find(']', at) - at - 1);
    }();
    return label.c_str();
}

void BM_JumpLabelWithSelect(benchmark::State& state)
{
    CReadTextFlags record(&Host());
    record.Build(std::vector<std::string>{"big.txt"});
    CScriptState script(&Host(), &record);
    script.LoadScript("big.txt");
    for (auto _ : state) benchmark::DoNotOptimize(script.JumpLabel(LateLabel()));
    if (record.GetCurrentMessage() < 1) state.SkipWithError("the jump did not select the script");
}
BENCHMARK(BM_JumpLabelWithSelect);

void BM_SelectScriptFromArchive(benchmark::State& state)
{
    CReadTextFlags record(&Host());
    record.Build(std::vector<std::string>{"big.txt"});
    const DWORD position = Length() - 100;
    for (auto _ : state) benchmark::DoNotOptimize(record.SelectScript("big.txt", position));
    if (record.GetCurrentScript() != 0) state.SkipWithError("the script was not found");
}
BENCHMARK(BM_SelectScriptFromArchive);

}  // namespace

int main(int argc, char** argv)
{
    return vktbench::RunWithRatios(argc, argv,
                                   {{"BM_ReadUnits", "BM_MemchrScan"},
                                    {"BM_ReadUnits", "BM_Strlen"},
                                    {"BM_ReadUnitsAndArguments", "BM_MemchrScan"},
                                    {"BM_JumpLabelWithSelect", "BM_ReadUnits"},
                                    {"BM_SelectScriptFromArchive", "BM_ReadUnits"}});
}
