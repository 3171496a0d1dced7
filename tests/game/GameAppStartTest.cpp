// Start-up of the game application: the refusals before any window, the
// registry settings, the key table, the DirectDraw check, the screen modes,
// and the system data written when the game ends.
#include <sys/wait.h>
#include <unistd.h>

#include "AppRunSupport.h"
#include "game/ErrorLog.h"
#include "game/GameOptions.h"
#include "game/KeyConfig.h"
#include "platform/sync.h"

namespace {

using apptest::AppTest;
using apptest::CProbeApp;
using apptest::U8;
namespace hl = platform::headless;

// Box texts are compared as UTF-8, so these are u8 literals passed through U8. Plain literals in
// this file, such as the key table, are in Shift-JIS, so the two kinds must not be mixed in one
// comparison.
const std::string kCaption = U8(u8"霧鏡Moonhollow");
const std::string kNotInstalled = U8(u8"『霧鏡Moonhollow』がインストールされていません。");
const std::string kAlreadyRunning = U8(u8"既にゲームが起動されています。");
const std::string kMenuRunning = U8(u8"起動メニューが起動されています、起動メニューを終了して再度起動して下さい。");

// A header, then event 0, 1, 2 ... one line each.
const char kKeyTable[] = "入力,動作\r\nホイール前,履歴上へ\r\n（なし）\r\n左ボタン,決定\r\n";

// Opening by name finds an existing mutex but never creates one. The handle is closed again at
// once, because a handle left open here would keep the mutex alive and make the next call report
// it as held.
bool MutexHeld(const char* name)
{
    HANDLE h = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, name);
    if (h) CloseHandle(h);
    return h != nullptr;
}

// Each case goes through WinMain as a real start would. The expected box list has exactly one
// element, so a second box fails the test just as a missing one does.
TEST_F(AppTest, StartUpRefusalsShowTheirBoxAndOpenNoWindow)
{
    struct SCase {
        const char* what;
        const char* heldMutex;
        std::string registry;
        std::string text;
    };
    // The two wrong-type cases leave the value out of the generated text and append it again with
    // the other type, so everything else in the registry stays valid and the refusal can come from
    // that one value.
    std::vector<SCase> cases = {
        {"launcher menu running", "ZoraviMH1_menu", RegistryText(nullptr), kMenuRunning},
        {"another copy running", "ZoraviMH_app", RegistryText(nullptr), kAlreadyRunning},
        {"no key", nullptr, "[HKEY_CURRENT_USER\\Software\\NORVA\\ZoraviMH2]\n\"INSTALL_PATH\"=\"x\"\n", kNotInstalled},
        {"INSTALL_TYPE as text", nullptr, RegistryText("INSTALL_TYPE") + "\"INSTALL_TYPE\"=\"1\"\n", kNotInstalled},
        {"INSTALL_PATH as number", nullptr, RegistryText("INSTALL_PATH") + "\"INSTALL_PATH\"=dword:00000001\n",
         kNotInstalled},
    };
    for (const apptest::SRegistryValue& v : RegistryValues())
        cases.push_back({v.name, nullptr, RegistryText(v.name), kNotInstalled});

    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The recorded calls are compared in full for each case, so the record has to start empty.
        // Otherwise the box of the previous case would be counted again.
        hl::Reset();
        WriteRegistry(c.registry);
        // The test itself plays the other program by holding a handle of that name until WinMain
        // has returned.
        HANDLE held = c.heldMutex ? CreateMutexA(nullptr, FALSE, c.heldMutex) : nullptr;
        EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, "", SW_SHOWNORMAL), 0);
        EXPECT_EQ(CallsOf("MessageBox"), std::vector<std::string>{Box(kCaption, c.text, "0x10")});
        EXPECT_TRUE(CallsOf("CreateWindow").empty());
        // Must come before the check below: in the "another copy running" case the test's own
        // handle has the same name and would be found there.
        if (held) CloseHandle(held);
        // A refused start keeps nothing: the next one is not taken for a copy.
        EXPECT_FALSE(MutexHeld("ZoraviMH_app"));
    }
}

// Real processes compete here, since the mutex has to work between processes. Three pipes order
// them: closing go starts all copies, results carries one byte from each, and closing done lets
// them leave.
TEST_F(AppTest, OfCopiesStartedAtOnceExactlyOneRuns)
{
    constexpr int kCopies = 6;
    int go[2], results[2], done[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(results), 0);
    ASSERT_EQ(pipe(done), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < kCopies; ++i) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // A read on a pipe reports end of file once no write end is open anywhere. Each child
            // therefore drops its inherited write ends of go and done; one copy left open would
            // block every waiting child for good.
            close(go[1]);
            close(results[0]);
            close(done[1]);
            char c;
            (void)!read(go[0], &c, 1);  // every copy waits for the same moment
            CGameApp app;
            const char ran = app.CheckSingleInstance() ? '1' : '0';
            (void)!write(results[1], &ran, 1);
            (void)!read(done[0], &c, 1);  // keep the mutex until all have looked
            // Leaves without running destructors or the test framework's exit code, both of which
            // the child inherited from the parent. The mutex therefore goes away with the process
            // and not through the destructor of app.
            _exit(0);
        }
        children.push_back(pid);
    }
    close(go[0]);
    close(results[1]);
    close(done[0]);
    // No byte is ever written to go. Closing the last write end makes the read of all six children
    // return at the same time.
    close(go[1]);
    int running = 0;
    for (int i = 0; i < kCopies; ++i) {
        char r = 0;
        ASSERT_EQ(read(results[0], &r, 1), 1);
        running += r == '1';
    }
    // Released only after all six answers are in. A winner that left earlier would free the mutex,
    // and a slow copy could then win as well, giving a count of 2.
    close(done[1]);
    // The children must have ended before the mutex is looked for below, because the winner holds
    // it until its process is gone.
    for (pid_t pid : children) waitpid(pid, nullptr, 0);
    close(results[0]);
    EXPECT_EQ(running, 1);
    EXPECT_FALSE(MutexHeld("ZoraviMH_app"));
}

TEST_F(AppTest, InstallPathAlwaysEndsInOneSeparator)
{
    struct SCase {
        std::string registryPath;  // UTF-8, as the registry file holds it
        std::string expected;      // Shift-JIS
    };
    // In Shift-JIS 表 is 0x95 0x5C. Looking at the last byte alone would take that path as already
    // ended, so the expected result has 0x5C twice at its end: once as half of the character, once
    // as the separator.
    const SCase cases[] = {
        {"\\games\\moon\\", "\\games\\moon\\"},
        {"\\games\\moon", "\\games\\moon\\"},
        // The second byte of 表 is 0x5C: no separator.
        {U8(u8"\\games\\表"), "\\games\\表\\"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.registryPath);
        WriteRegistry(RegistryText("INSTALL_PATH") + "\"INSTALL_PATH\"=" + Quoted(c.registryPath) + "\n");
        CGameApp app;
        ASSERT_EQ(app.LoadInstallSettings(1), 1u);
        EXPECT_EQ(std::string(app.InstallPath()), c.expected);
    }
    EXPECT_TRUE(CallsOf("MessageBox").empty());
}

// The table is positional: the line after the header belongs to slot 0, the next to slot 1, and so
// on. A line with no action gives kActionNone, and slots beyond the last line stay 0. A missing
// table brings up a box, yet InitGame still succeeds.
TEST_F(AppTest, KeyTableComesFromTheLayoutArchive)
{
    struct SCase {
        const char* what;
        std::string table;
        std::vector<LONG> slots;  // slots 0, 1, 2
        std::vector<std::string> boxes;
    };
    const SCase cases[] = {
        {"present", kKeyTable, {kActionBacklogUp, kActionNone, kActionConfirm}, {}},
        {"missing", "", {0, 0, 0}, {Box("ERROR", U8(u8"system2.lib がありません。"), "0")}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        hl::Reset();
        MakeInstallation(c.table);
        CProbeApp app;
        ASSERT_EQ(app.LoadInstallSettings(1), 1u);
        // Runs inside CreateAndRun, while the window exists. A failing ASSERT in it leaves just
        // the lambda, so the checks after CreateAndRun are still made.
        app.body = [&](CProbeApp& a) {
            ASSERT_EQ(a.InitGame(), 1u);
            for (LONG i = 0; i < 3; ++i) EXPECT_EQ(a.GetKeyConfig()->Get(i), c.slots[i]) << "slot " << i;
            for (LONG i = 3; i < CKeyConfig::kSlotCount; ++i) EXPECT_EQ(a.GetKeyConfig()->Get(i), 0) << "slot " << i;
        };
        CreateAndRun(app);
        EXPECT_EQ(CallsOf("MessageBox"), c.boxes);
        EXPECT_EQ(CallsOf("ImmGetDefaultIMEWnd"), std::vector<std::string>{"ImmGetDefaultIMEWnd -> none"});
    }
}

TEST_F(AppTest, WithoutDirectDrawTheGameStopsAfterItsBox)
{
    MakeInstallation(kKeyTable);
    hl::SetDisplayPixelFormat(0);  // a palettised display: no usable surface format
    EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, "", SW_SHOWNORMAL), 0);
    EXPECT_EQ(CallsOf("MessageBox"), std::vector<std::string>{Box("ERROR", U8(u8"DirectDrawに対応していません。"), "0")});
    const auto& calls = hl::Calls();
    auto box = std::find_if(calls.begin(), calls.end(), [](const std::string& c) { return c.find("MessageBox") != c.npos; });
    ASSERT_NE(box, calls.end());
    // The search starts at the box, not at the beginning of the record, so a restore made before
    // the box does not satisfy it. The order matters: the display is put back after the message.
    EXPECT_NE(std::find_if(box, calls.end(),
                           [](const std::string& c) { return c.find("ChangeDisplaySettings restore") != c.npos; }),
              calls.end());
    EXPECT_FALSE(std::filesystem::exists(install / "sys" / "option.dat"));
    EXPECT_FALSE(MutexHeld("ZoraviMH_app"));
}

// Both ways out, the window's close button and the key bound to quitting, have to end in the same
// state: one destroyed window, a written option file and a free mutex.
TEST_F(AppTest, QuittingWritesTheSystemDataAndLetsGoOfTheMutex)
{
    // Escape is event 15.
    std::string table = "入力,動作\r\n";
    // Fifteen lines with an empty action fill events 0 to 14, which puts the Escape line at
    // position 15.
    for (int event = 0; event < 15; ++event) table += "キー,\r\n";
    table += "Escape,ゲーム終了\r\n";
    const struct {
        const char* what;
        const char* script;
    } cases[] = {{"close button", "300 close\n"}, {"quit key", "300 key ESCAPE\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hl::Reset();
        // Removes the option file of the previous case, which would otherwise satisfy the
        // existence check even if this run wrote nothing.
        std::filesystem::remove_all(install);
        MakeInstallation(table);
        Script(c.script);
        EXPECT_EQ(WinMain(GetModuleHandleA(nullptr), nullptr, "", SW_SHOWNORMAL), 0);
        EXPECT_TRUE(CallsOf("MessageBox").empty());
        EXPECT_EQ(CallsOf("DestroyWindow").size(), 1u);
        const std::filesystem::path option = install / "sys" / "option.dat";
        ASSERT_TRUE(std::filesystem::exists(option));
        // No variables: the two counts, the options block, the seen-CG bits.
        EXPECT_EQ(std::filesystem::file_size(option), 8 + sizeof(CGameOptions) + kCgSeenBytes);
        EXPECT_FALSE(MutexHeld("ZoraviMH_app"));
    }
}

// The byte is read as an unsigned number whose tens and units become major and minor: 0x0C is 12,
// giving 1 and 2; 0xFF is 255, giving 5 and 5 with the hundreds dropped. The second byte of that
// case has no effect. Before loading, the major number is -1.
TEST_F(AppTest, VersionDigitsComeFromTheFirstByteOfVerTxt)
{
    const struct {
        const char* what;
        std::vector<SArcSource> scripts;
        int major, minor;
        bool logged;
    } cases[] = {
        {"0x0C", {Entry("ver.txt", "\x0C")}, 1, 2, false},
        {"0xFF", {Entry("ver.txt", "\xFF\x01")}, 5, 5, false},
        {"missing", {}, 0, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hl::Reset();
        std::filesystem::remove_all(install);
        MakeInstallation(kKeyTable, c.scripts);
        Script("0 close\n");
        CGameApp app;
        EXPECT_EQ(app.GetVersionMajor(), -1);
        ASSERT_EQ(app.LoadInstallSettings(1), 1u);
        CreateAndRun(app);
        EXPECT_EQ(app.GetVersionMajor(), c.major);
        EXPECT_EQ(app.GetVersionMinor(), c.minor);
        // If no log was written the stream fails to open and text stays empty, which is the right
        // outcome for the cases that log nothing.
        std::ifstream log(install / "GameErrorLog.txt", std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find("[ver.txt]") != std::string::npos, c.logged) << text;
    }
}

// The picture is 1024 x 576, and each bar is half of what remains: (1360 - 1024) / 2 = 168, (1280
// - 1024) / 2 = 128 and (768 - 576) / 2 = 96. When both wide modes are refused, the width and bar
// getters still give the values for 1360, so they mean something only together with IsCentred.
TEST_F(AppTest, WideFullScreenFallsBackToNarrowerModesThenPlain)
{
    const struct {
        const char* what;
        std::vector<std::pair<int, int>> refused;
        DWORD centred;
        int displayWidth, barWidth;
    } cases[] = {
        {"1360 x 768 offered", {}, 1, 1360, 168},
        {"1280 x 768 offered", {{1360, 768}}, 1, 1280, 128},
        {"neither", {{1360, 768}, {1280, 768}}, 0, 1360, 168},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hl::Reset();
        hl::SetDisplayModes({{1024, 768, 32, 60}, {1280, 768, 32, 60}, {1360, 768, 32, 60}, {1920, 1080, 32, 60}},
                            {1920, 1080, 32, 60});
        // The refused modes stay in the offered list, so the fallback is driven by the failed mode
        // change and not by a missing list entry.
        for (const auto& [w, h] : c.refused) hl::RefuseDisplayMode(w, h, 0);
        CProbeApp app;
        app.body = [&](CProbeApp& a) {
            CDraw& draw = a.GetDraw();
            a.SetScreenMode(1, 1, 0, 1, 0);
            EXPECT_EQ(draw.IsFullScreen(), 1u);
            EXPECT_EQ(draw.IsCentred(), c.centred);
            EXPECT_EQ(draw.GetDisplayWidth(), c.displayWidth);
            EXPECT_EQ(draw.GetBarWidth(), c.barWidth);
            EXPECT_EQ(draw.GetBarHeight(), 96);
            // The toggle goes to the window, and from there to plain full screen.
            a.ToggleScreenMode();
            EXPECT_EQ(draw.IsFullScreen(), 0u);
            a.ToggleScreenMode();
            EXPECT_EQ(draw.IsFullScreen(), 1u);
            EXPECT_EQ(draw.IsCentred(), 0u);
        };
        CreateAndRun(app);
    }
}

}  // namespace
