// Arbitrary command tags and small scripts through the game screen's
// interpreter on the headless back end: the first byte picks the form.
// Even: every line is one tag for ExecCommand. Odd: the rest is the current
// script, run unit by unit through ExecCommand for a bounded number of
// units (a script may loop for ever by design), and through the real runner
// when it holds no command that jumps.
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/ArcFile.h"
#include "engine/DataKeys.h"
#include "game/GameApp.h"
#include "game/GameMain.h"
#include "game/GameScriptHost.h"
#include "game/ReadTextFlags.h"
#include "game/ScriptParser.h"
#include "game/Variables.h"
#include "platform/backend.h"
#include "text/MessageLayout.h"

namespace {

constexpr int kMaxUnits = 2000;

// The number a may take any int value while b is held to 0 to 10, so commands meet both a wide and
// a narrow range.
const char kVariables[] =
    "type,name,value,min,max\r\nINT,a,0,-2147483648,2147483647\r\nINT,b,5,0,10\r\nINT,g_gameover,0,0,1\r\n"
    "STR,s,abc\r\nSTR,DATE,2026\r\n";
// A second script with two labels, there for commands that name another script.
const char kOther[] = "[x]\r\n<Mov a,1>\r\n[y]\r\n<Return>\r\n<KW>\r\n";

struct SWorld {
    std::unique_ptr<CGameApp> app;
    std::unique_ptr<CGameScriptHost> host;
    std::unique_ptr<CMessageLayout> layout;
};

// Built on the first call and kept for the life of the process, so the archives are written only
// once. State in it carries over from one input to the next unless the caller resets it.
SWorld& World()
{
    static SWorld* world = [] {
        auto* w = new SWorld;
        platform::SelectBackend("headless");
        // mkdtemp writes the final name into this array, so it cannot be a constant string.
        char pattern[] = "/tmp/vkt-fuzz-cmd-XXXXXX";
        const std::string dir = mkdtemp(pattern);
        const std::string install = dir + "/";
        std::string error;
        // The ranges end at sizeof minus 1 to leave the terminating zero out of the stored file.
        WriteArchive(dir + "/msg.arc", {{"other.txt", {kOther, kOther + sizeof kOther - 1}}}, false, kArchiveKey,
                     &error);
        WriteArchive(dir + "/dat.arc", {{"variable.csv", {kVariables, kVariables + sizeof kVariables - 1}}}, false,
                     kArchiveKey, &error);
        WriteArchive(dir + "/sys.arc", {{"placeholder", {'-'}}}, false, kLayoutArchiveKey, &error);
        w->app = std::make_unique<CGameApp>();
        w->app->SetInstallPath(install.c_str());
        w->app->SetArchiveMode(1);
        w->app->SetArchiveSetting(kDataScript, (install + "msg.arc").c_str());
        // No gra.arc or snd.arc is written above, so image and sound requests run against archives
        // that do not exist.
        w->app->SetArchiveSetting(kDataImage, (install + "gra.arc").c_str());
        w->app->SetArchiveSetting(kDataSound, (install + "snd.arc").c_str());
        w->app->SetArchiveSetting(kDataTable, (install + "dat.arc").c_str());
        w->app->SetArchiveSetting(kDataLayout, (install + "sys.arc").c_str());
        w->app->OpenMainArchives();
        w->host = std::make_unique<CGameScriptHost>(w->app.get(), nullptr);
        w->layout = std::make_unique<CMessageLayout>();
        w->layout->Init();
        return w;
    }();
    return *world;
}

// Errs on the side of true: it matches parts of words in any case, so "Gift" counts as a jump
// because it contains "if". A false alarm only skips the RunScript pass.
bool HasJumps(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* word : {"jump", "if", "return", "demoend"})
        if (text.find(word) != std::string::npos) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    SWorld& world = World();
    // Undoes what the previous input did to the variables in the shared world.
    world.app->GetVariableTable()->Parse(kVariables, sizeof kVariables - 1);
    auto game = std::make_unique<CGameMain>();
    game->BindScript(world.host.get(), nullptr);
    // Bit 0 of the first byte picks the form and bit 1 the skip option, so a first byte of 3 means
    // a script run with skipping on.
    game->m_options.skipOn = data[0] & 2 ? 1 : 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

    if ((data[0] & 1) == 0) {
        size_t at = 0;
        // The bound includes the size itself, so empty text or a final newline still yields one
        // empty tag. For "a" and "b" split by a newline the tags start at 0 and 2, and the next
        // start, 4, ends the loop.
        while (at <= text.size()) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            const std::string tag = text.substr(at, end - at);
            const LONG yield = game->ExecCommand(tag.c_str());
            if (yield < 0 || yield > 8) __builtin_trap();
            at = end + 1;
        }
        return 0;
    }

    CScriptRecord& record = game->GetScript().GetRecord();
    record.text.assign(text.begin(), text.end());
    record.length = static_cast<LONG>(text.size());
    CScriptParser::BuildLabels(record);
    CScriptParser parser;
    parser.SetOverflowBox(0);
    char unit[kScriptUnitSize];
    CScriptState& script = game->GetScript();
    for (int n = 0; n < kMaxUnits; ++n) {
        // Length, position and text are fetched anew for each unit, because the command just run
        // may have jumped or changed the script.
        const DWORD length = static_cast<DWORD>(script.GetRecord().length);
        const DWORD at = script.GetReadPosition();
        if (at >= length) break;
        const DWORD next = parser.ReadUnit(script.GetRecord().text.data(), length, at, unit, sizeof unit, 0);
        // The position moves on before the command runs, so that a jump made by the command is not
        // overwritten.
        script.SetReadPosition(next);
        if (next >= length) break;
        if (!IsTextUnit(unit)) game->ExecCommand(unit);
    }
    if (!HasJumps(text)) {
        // The first pass may have left another script in the record, so the text, labels and
        // position are all put back. RunScript has no unit limit here, which is why HasJumps must
        // be false first.
        record.text.assign(text.begin(), text.end());
        record.length = static_cast<LONG>(text.size());
        CScriptParser::BuildLabels(record);
        script.SetReadPosition(0);
        game->RunScript();
    }
    return 0;
}
