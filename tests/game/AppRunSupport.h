// The game application started the way the program starts it, on the
// headless back end: an install folder and a registry file of the test's own,
// and a folder of its own for the named mutexes, so that a game running
// beside the tests is never seen (nor disturbed).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/ArcFile.h"
#include "engine/DataKeys.h"
#include "game/GameApp.h"
#include "game/TextTable.h"
#include "platform/headless/Headless.h"
#include "platform/registry.h"
#include "platform/window.h"

namespace apptest {

namespace hl = platform::headless;

// Recorded calls are UTF-8, while the plain literals here are Shift-JIS.
inline std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// A game application whose main loop is the test's body, run on the created
// window with the presenter ready.
class CProbeApp : public CGameApp {
public:
    DWORD Run() override
    {
        GetScreenSize(&m_screenWidth, &m_screenHeight);
        if (body) body(*this);
        return 0;
    }
    std::function<void(CProbeApp&)> body;
};

// The eight registry values and how the registry file states them.
struct SRegistryValue {
    const char* name;
    std::string line;  // the .reg line, without its name
};

class AppTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        hl::Reset();
        char pattern[] = "/tmp/vkt-app-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        install = dir / "game";
        std::filesystem::create_directories(install);
        std::filesystem::create_directories(dir / "run");
        SaveEnv("XDG_RUNTIME_DIR", (dir / "run").string());
        SaveEnv("VKT_REGISTRY", (dir / "registry.reg").string());
        WriteRegistry(RegistryText(nullptr));
    }

    void TearDown() override
    {
        for (const auto& [name, value] : savedEnv) {
            if (value.has_value()) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
        platform::ReloadRegistry();
        hl::Reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void SaveEnv(const std::string& name, const std::string& value)
    {
        const char* old = std::getenv(name.c_str());
        savedEnv.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        setenv(name.c_str(), value.c_str(), 1);
    }

    // The game's form of the install folder: '\' separators, ending in one.
    std::string InstallPath() const
    {
        std::string p = install.string();
        for (char& c : p)
            if (c == '/') c = '\\';
        return p + "\\";
    }

    static std::string Quoted(const std::string& s)
    {
        std::string q = "\"";
        for (char c : s) {
            if (c == '\\' || c == '"') q += '\\';
            q += c;
        }
        return q + "\"";
    }

    std::vector<SRegistryValue> RegistryValues() const
    {
        const std::string p = InstallPath();
        return {{"INSTALL_PATH", Quoted(p)},           {"PICT_ARC", Quoted(p + "gra.arc")},
                {"SCRIPT_ARC", Quoted(p + "msg.arc")}, {"SOUND_ARC", Quoted(p + "snd.arc")},
                {"DATA_ARC", Quoted(p + "dat.arc")},   {"LIB_ARC", Quoted(p + "sys.arc")},
                {"MEDIA_TYPE", "\"DL\""},              {"INSTALL_TYPE", "dword:00000001"}};
    }

    // The registry file without the named value (none: complete).
    std::string RegistryText(const char* without) const
    {
        std::string t = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\NORVA\\ZoraviMH1]\n";
        for (const SRegistryValue& v : RegistryValues())
            if (!without || std::string(without) != v.name) t += "\"" + std::string(v.name) + "\"=" + v.line + "\n";
        return t;
    }

    void WriteRegistry(const std::string& text)
    {
        WriteFile(dir / "registry.reg", text);
        platform::ReloadRegistry();
    }

    static void WriteFile(const std::filesystem::path& path, const std::string& bytes)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    static SArcSource Entry(const std::string& name, const std::string& data)
    {
        return SArcSource{name, std::vector<BYTE>(data.begin(), data.end())};
    }

    void MakeArchive(const std::string& file, std::vector<SArcSource> entries, const char* key = kArchiveKey)
    {
        if (entries.empty()) entries.push_back(Entry("placeholder", "-"));
        std::string error;
        ASSERT_TRUE(WriteArchive((install / file).string(), entries, false, key, &error)) << error;
    }

    // A key table as the layout archive stores it: scrambled.
    static SArcSource KeyTable(const std::string& text)
    {
        std::string bytes = text;
        Scramble(bytes.data(), static_cast<DWORD>(bytes.size()), kLayoutTableKey);
        return Entry("system2.lib", bytes);
    }

    // The three main archives the game opens; the key table only when given.
    void MakeInstallation(const std::string& keyTable, const std::vector<SArcSource>& scripts = {})
    {
        std::filesystem::create_directories(install);
        MakeArchive("msg.arc", scripts);
        MakeArchive("dat.arc", {});
        MakeArchive("sys.arc", keyTable.empty() ? std::vector<SArcSource>{} : std::vector<SArcSource>{KeyTable(keyTable)},
                    kLayoutArchiveKey);
    }

    // What the entry function does once the checks have passed.
    static void CreateAndRun(CGameApp& app)
    {
        AppInit(GetModuleHandleA(nullptr), nullptr, "", SW_SHOWNORMAL, 103, 3, 4);
        app.CreateAndRun(1024, 576, 2048, 0, 0, 1, 1360, 768);
    }

    static void Script(const std::string& text)
    {
        std::string error;
        ASSERT_TRUE(hl::LoadScript(text, &error)) << error;
    }

    // The recorded calls whose text starts with prefix, without their times.
    static std::vector<std::string> CallsOf(const std::string& prefix)
    {
        std::vector<std::string> out;
        for (const std::string& c : hl::Calls()) {
            const std::string text = c.substr(c.find(' ') + 1);
            if (text.compare(0, prefix.size(), prefix) == 0) out.push_back(text);
        }
        return out;
    }

    static std::string Box(const std::string& captionUtf8, const std::string& textUtf8, const char* type, int answer = 1)
    {
        return "MessageBox caption=\"" + captionUtf8 + "\" text=\"" + textUtf8 + "\" type=" + type + " -> " +
               std::to_string(answer);
    }

    std::filesystem::path dir;
    std::filesystem::path install;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnv;
};

}  // namespace apptest
