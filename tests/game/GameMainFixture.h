// A game screen on the headless back end: the application started the way
// the program starts it (window, presenter, archives, text objects), over an
// install folder of the test's own with small scripts given inline, and
// frames run by hand on the virtual clock.
//
//   TEST_F(GameMainTest, Something) {
//       AddScript("main.txt", "Hello<KW>\r\n...<KW>\r\n");
//       RunGame([&](CGameApp& app, CGameMain& game) {
//           StartScript(game, "main.txt");
//           Frames(app, 3);
//           ...
//       });
//   }
//
// Scripts need text after their last tag: a tag that ends the file is never
// executed. Images go into "system.arc" (AddImage), where the image loaders
// find them by name.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "AppRunSupport.h"
#include "game/GameApp.h"
#include "game/GameMain.h"
#include "game/Variables.h"
#include "platform/time.h"
#include "text/MessageLayout.h"

namespace gamemaintest {

// A frame's virtual time: 30 frames a second.
inline constexpr DWORD kFrameMs = 33;

// A sound channel whose state the test sets, and which counts what the game
// asks of it.
class CFakeChannel : public CSoundChannel {
public:
    DWORD IsPlaying() override { return playing; }
    DWORD IsLooping() override { return looping; }
    DWORD Play(DWORD loop) override
    {
        ++plays;
        looping = loop;
        return 1;
    }
    DWORD Start() override { return Play(looping); }
    DWORD Load(const char* fileName, DWORD) override
    {
        loaded = fileName ? fileName : "";
        return 1;
    }
    DWORD Reset() override
    {
        ++resets;
        playing = 0;
        return 1;
    }
    DWORD Stop() override
    {
        ++stops;
        return 1;
    }
    DWORD SetMasterMute(DWORD f) override { return masterMute = f, 1; }
    DWORD SetMute(DWORD f) override { return mute = f, 1; }
    DWORD SetMasterVolume(LONG v) override { return master = v, 1; }
    DWORD SetGroupVolume(LONG v) override { return group = v, 1; }
    LONG GetVolume() override { return master + group; }

    DWORD playing = 0;
    DWORD looping = 0;
    int plays = 0;
    int resets = 0;
    int stops = 0;
    std::string loaded;
    DWORD masterMute = 0;
    DWORD mute = 0;
    LONG master = 12345;  // not set yet
    LONG group = 12345;
};

class GameMainTest : public apptest::AppTest {
protected:
    // Shift-JIS name and text (the literals of these tests are Shift-JIS).
    void AddScript(const std::string& name, const std::string& text) { scripts.push_back(Entry(name, text)); }
    void AddImage(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        images.push_back(SArcSource{name, std::vector<BYTE>(bytes.begin(), bytes.end())});
    }
    void AddData(const std::string& name, const std::string& text) { data.push_back(Entry(name, text)); }

    // Builds the installation, starts the application headless and runs
    // body once the start-up is done (InitGame, the game screen's
    // LoadAppData); the game screen is not started yet.
    void RunGame(const std::function<void(CGameApp&, CGameMain&)>& body)
    {
        MakeArchive("msg.arc", scripts);
        MakeArchive("dat.arc", data);
        MakeArchive("sys.arc", {KeyTable(keyTable)}, kLayoutArchiveKey);
        if (!images.empty()) MakeArchive("system.arc", images);
        apptest::CProbeApp app;
        ASSERT_EQ(app.LoadInstallSettings(1), 1u);
        bool ran = false;
        app.body = [&](apptest::CProbeApp& a) {
            ASSERT_EQ(a.InitGame(), 1u);
            a.GetGameMain()->LoadAppData();
            ran = true;
            body(a, *a.GetGameMain());
        };
        CreateAndRun(app);
        EXPECT_TRUE(ran);
    }

    // StartGame on the script (the game screen stays linked: no transition
    // runs with the default port).
    static void StartScript(CGameMain& game, const char* script) { game.StartGame(script, nullptr); }

    // One frame as the main loop runs it, then the clock moves on.
    static void Frame(CGameApp& app, DWORD ms = kFrameMs)
    {
        CTaskManager& tasks = app.GetTaskManager();
        tasks.BeginFrame();
        tasks.Run(0);
        tasks.Run(1);
        tasks.EndFrame();
        platform::AdvanceVirtualTime(ms);
    }
    static void Frames(CGameApp& app, int n, DWORD ms = kFrameMs)
    {
        for (int i = 0; i < n; ++i) Frame(app, ms);
    }
    // Frames until the game screen waits for a click (at most limit).
    static bool RunToClickWait(CGameApp& app, CGameMain& game, int limit = 100)
    {
        for (int i = 0; i < limit; ++i) {
            if (game.IsClickWait()) return true;
            Frame(app);
        }
        return game.IsClickWait() != 0;
    }
    // A confirm as the key table's "決定" gives it.
    static void Confirm(CGameMain& game) { game.Advance(0); }

    // Installs a fake channel in the bank and returns it.
    static CFakeChannel* Fake(CGameMain& game, DWORD bank, int channel)
    {
        auto fake = std::make_unique<CFakeChannel>();
        CFakeChannel* p = fake.get();
        game.SetSoundChannel(bank, channel, std::move(fake));
        return p;
    }

    // The characters of window i's glyphs, Shift-JIS, without line breaks.
    static std::string WindowText(CGameMain& game, int i = 0)
    {
        std::string s;
        const CMessageBuffer& b = game.GetMessageWindow(i)->buffer;
        for (int g = 0; g < b.glyphCount; ++g)
            if (b.glyphs[g].kind == kGlyphDouble || b.glyphs[g].kind == kGlyphSingle) s += b.glyphs[g].bytes;
        return s;
    }

    // A key table mapping the left button and Enter to "決定".
    std::string keyTable = "入力,動作\r\nホイール前,決定\r\n（なし）\r\n左ボタン,決定\r\n右ボタン,取消\r\nEnter,決定\r\n";
    std::vector<SArcSource> scripts;
    std::vector<SArcSource> images;
    std::vector<SArcSource> data;
};

}  // namespace gamemaintest
