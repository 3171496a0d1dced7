// A game screen for the interpreter's tests: a game application on the
// headless back end with a script archive and variables of the test's own,
// recording sound channels and ports.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "FakeTransitions.h"
#include "GameTestSupport.h"
#include "game/GameMain.h"
#include "game/GameScriptHost.h"
#include "game/ReadTextFlags.h"
#include "game/Variables.h"
#include "text/MessageLayout.h"

namespace cmdtest {

// Every call of interest, as "Name(arguments)".
class CRecordingChannel : public CSoundChannel {
public:
    // The log belongs to the caller and must outlive the channel.
    explicit CRecordingChannel(std::vector<std::string>* log) : m_log(log) {}
    DWORD Load(const char* file, DWORD mode) override { return Note("Load(" + std::string(file) + "," + N(mode) + ")"); }
    DWORD LoadStream(const char* file) override { return Note("LoadStream(" + std::string(file) + ")"); }
    DWORD Play(DWORD loop) override
    {
        playing = 1;
        return Note("Play(" + N(loop) + ")");
    }
    DWORD Start() override
    {
        playing = 1;
        return Note("Start");
    }
    DWORD Stop() override { return Note("Stop"); }
    DWORD TogglePause() override { return Note("TogglePause"); }
    DWORD Release() override { return Note("Release"); }
    DWORD Reset() override { return Note("Reset"); }
    DWORD IsPlaying() override { return playing; }
    DWORD SetLoop(DWORD flag) override { return Note("SetLoop(" + N(flag) + ")"); }
    DWORD SetLoopPosition(DWORD on, DWORD ms) override { return Note("SetLoopPosition(" + N(on) + "," + N(ms) + ")"); }
    DWORD SetPan(LONG pan) override { return Note("SetPan(" + N(pan) + ")"); }
    DWORD SetMute(DWORD flag) override { return Note("SetMute(" + N(flag) + ")"); }
    DWORD SetVolume(LONG v) override { return Note("SetVolume(" + N(v) + ")"); }
    DWORD SetFadeLevel(LONG v) override { return Note("SetFadeLevel(" + N(v) + ")"); }
    DWORD FadeIn(DWORD ms, DWORD fromSilence) override { return Note("FadeIn(" + N(ms) + "," + N(fromSilence) + ")"); }
    DWORD FadeOut(DWORD ms, DWORD fromBase) override { return Note("FadeOut(" + N(ms) + "," + N(fromBase) + ")"); }
    DWORD FadeOutAndStop(DWORD ms, DWORD fromBase) override
    {
        return Note("FadeOutAndStop(" + N(ms) + "," + N(fromBase) + ")");
    }
    DWORD RampVolume(DWORD ms, LONG target) override { return Note("RampVolume(" + N(ms) + "," + N(target) + ")"); }

    // Set by Play and Start and not cleared by Stop or Release, which just log. A test that needs
    // a silent channel has to set it back to 0 itself.
    DWORD playing = 0;

private:
    // Keeps the sign of the value's own type, so a LONG of -500 is logged as "-500" and not as a
    // large unsigned number.
    template <typename T>
    static std::string N(T v) { return std::to_string(v); }
    // Answers 1 for each logged call, so the interpreter sees its sound calls succeed.
    DWORD Note(const std::string& call)
    {
        m_log->push_back(call);
        return 1;
    }
    std::vector<std::string>* m_log;
};

// Remembers the latest call and plays nothing. A looping movie is kept as its name with ",loop"
// added, as in "op.mpg,loop".
class CFakeMovie : public CMoviePort {
public:
    DWORD Play(const char* file, DWORD loop, CDirectDrawSurface*) override
    {
        played = std::string(file) + (loop ? ",loop" : "");
        return 1;
    }
    void SetSkipAllowed(DWORD flag) override { skipAllowed = static_cast<int>(flag); }
    std::string played;
    // Starts at -1, which tells "not set yet" from the 0 and 1 that the game passes.
    int skipAllowed = -1;
};

// Drives a game screen without running frames. A derived fixture calls Prepare once the base
// set-up is done; until then game and host are null and the helpers below must not be used. The
// tests then send tags with Exec and read the logs, the variables and the game's own members.
class CommandsTest : public gametest::GameTest {
protected:
    // The game screen over the given scripts ("name", text) and variables
    // (the data lines of "variable.csv"); the first script is current.
    void Prepare(const std::vector<std::pair<std::string, std::string>>& scripts, const std::string& variables = "")
    {
        std::vector<SArcSource> entries;
        for (const auto& [name, text] : scripts) entries.push_back(Entry(name, text));
        OpenMain({Entry("variable.csv", "type,name,value,min,max\r\n" + variables)}, entries);
        const std::string csv = "type,name,value,min,max\r\n" + variables;
        // Fills the variable table straight from the same text that went into the archive, so
        // names and limits are known before the first command runs.
        app->GetVariableTable()->Parse(csv.data(), static_cast<DWORD>(csv.size()));
        host = std::make_unique<CGameScriptHost>(app.get(), nullptr);
        game = std::make_unique<CGameMain>();
        game->BindScript(host.get(), app->GetReadTextFlags());
        // The game gets plain pointers to members of this fixture, so it must be gone before they
        // are; TearDown sees to that.
        game->m_transitions = &transitions;
        game->m_movie = &movie;
        // The channel count stays 0 (no SetupChannels), so applying the
        // volumes leaves the script bank's logs to the commands.
        for (int c = 0; c < CGameMain::kChannelCount; ++c)
            game->m_scriptBank[c] = std::make_unique<CRecordingChannel>(&sound[c]);
        // The system channel has a log apart from the script channels, so a system sound cannot be
        // mistaken for a script sound.
        game->m_systemBank[1] = std::make_unique<CRecordingChannel>(&systemSound);
        // The first entry becomes the current script; with an empty list no script is loaded.
        if (!scripts.empty()) game->GetScript().LoadScript(scripts.front().first.c_str());
    }

    // Hands the tag to the interpreter directly, not by way of the script text, and returns the
    // command's result, such as 0 for Mov and 1 for KW.
    LONG Exec(const std::string& tag) { return game->ExecCommand(tag.c_str()); }
    // The cast holds because Prepare fills the whole script bank with recording channels.
    CRecordingChannel& Channel(int c) { return static_cast<CRecordingChannel&>(*game->m_scriptBank[c]); }

    int Number(const char* name) const { return app->GetVariableTable()->GetNumber(name); }
    std::string Text(const char* name) const
    {
        // Zeroed first, so the result is an empty string if nothing is written to it.
        char out[kVariableTextSize] = {};
        app->GetVariableTable()->GetText(name, out, sizeof out);
        return out;
    }
    DWORD Position() { return game->GetScript().GetReadPosition(); }
    // Searches the script that is current at the time of the call. After a jump into another file
    // it finds that file's labels, so it has to be called after the jump.
    LONG LabelPosition(const char* label) { return CScriptParser::FindLabel(game->GetScript().GetRecord(), label); }
    std::string ScriptName() { return game->GetScript().GetRecord().name; }

    // The game goes first, as it was bound to the host, and the base follows last because the host
    // was made with its application. Left to the destructor, the logs and fakes would end before
    // the game, since members are destroyed in reverse order of declaration.
    void TearDown() override
    {
        game.reset();
        host.reset();
        gametest::GameTest::TearDown();
    }

    std::unique_ptr<CGameScriptHost> host;
    std::unique_ptr<CGameMain> game;
    CFakeTransitions transitions;
    CFakeMovie movie;
    std::vector<std::string> sound[CGameMain::kChannelCount];
    std::vector<std::string> systemSound;
};

}  // namespace cmdtest
