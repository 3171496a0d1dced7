// The demo installation the demo tests stand on, built with mkdemo's own
// code. Each test runs in a process of its own, so the installation is built
// once per build folder and kept in VKT_BINARY_DIR/demo-lint, rebuilt when
// the demo sources or this test program change; a file lock keeps test
// processes running side by side from building it twice at once.
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <dirent.h>
#include <memory>
#include <string>
#include <vector>

#include "engine/ArcFile.h"
#include "engine/DataKeys.h"
#include "game/ErrorLog.h"
#include "game/GameApp.h"
#include "platform/charset.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/registry_file.h"
#include "tools/demo/DemoInstaller.h"

namespace demo_test {

inline std::string SourceFolder() { return std::string(VKT_SOURCE_DIR) + "/demo"; }

// Every file below a folder, as relative paths in byte order.
inline void ListFiles(const std::string& root, const std::string& rel, std::vector<std::string>* out)
{
    DIR* d = opendir((root + (rel.empty() ? "" : "/" + rel)).c_str());
    if (!d) return;
    std::vector<std::string> names;
    while (dirent* e = readdir(d))
        if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
    closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        const std::string path = rel.empty() ? n : rel + "/" + n;
        struct stat st{};
        if (stat((root + "/" + path).c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) ListFiles(root, path, out);
        else out->push_back(path);
    }
}

inline std::string ReadFileOrEmpty(const std::string& path)
{
    std::string text, error;
    demo::ReadHostFile(path, &text, &error);
    return text;
}

// FNV-1a over the demo sources (names and bytes) and this program's own file.
inline std::string Fingerprint()
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](const std::string& s) {
        for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
        h = (h ^ 0xFF) * 1099511628211ull;
    };
    std::vector<std::string> files;
    ListFiles(SourceFolder(), "", &files);
    for (const std::string& f : files) {
        mix(f);
        mix(ReadFileOrEmpty(SourceFolder() + "/" + f));
    }
    struct stat self{};
    if (stat("/proc/self/exe", &self) == 0)
        mix(std::to_string(self.st_size) + ":" + std::to_string(self.st_mtim.tv_sec) + "." + std::to_string(self.st_mtim.tv_nsec));
    return std::to_string(h);
}

inline int RemoveOne(const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); }

inline void RemoveTree(const std::string& path) { nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS); }

// A demo installation kept in base/install, built again when the demo
// sources or this program change; a file lock keeps side-by-side test
// processes from building it twice. "" with *error when it could not be built.
inline std::string InstallationIn(const std::string& base, std::string* error)
{
    if (!demo::MakeFolders(base, error)) return {};
    const int lock = open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        *error = "cannot lock " + base + ".lock";
        if (lock >= 0) close(lock);
        return {};
    }
    const std::string folder = base + "/install", stamp = base + "/stamp";
    const std::string want = Fingerprint();
    bool ok = true;
    if (ReadFileOrEmpty(stamp) != want) {
        RemoveTree(folder);
        std::remove(stamp.c_str());
        ok = demo::BuildInstallation(SourceFolder(), folder, error) &&
             demo::WriteHostFile(stamp, want.data(), want.size(), error);
    }
    flock(lock, LOCK_UN);
    close(lock);
    return ok ? folder : std::string();
}

// The lint's shared installation.
inline std::string SharedInstallation(std::string* error)
{
    return InstallationIn(std::string(VKT_BINARY_DIR) + "/demo-lint", error);
}

// A CP932 text of the game as UTF-8, for messages.
inline std::string U(const std::string& sjis) { return platform::Cp932ToUtf8(sjis); }

// The game's view of an installation: the registry file's values put into a
// CGameApp, whose archives are then opened as the game's start-up opens them.
// Whatever the file layer cannot find goes to GameErrorLog.txt in a folder
// of the test's own.
class CDemoGame {
public:
    bool Open(const std::string& installFolder, const std::string& logFolder, std::string* error)
    {
        const platform::CRegistryFile reg =
            platform::CRegistryFile::Parse(ReadFileOrEmpty(installFolder + "/" + demo::kRegistryFileName));
        auto value = [&](const char* name) -> std::string {
            const platform::RegistryValue* v = reg.FindValue(demo::kRegistryKey, name);
            if (!v || v->type != REG_SZ || v->data.empty()) return {};
            return v->data.substr(0, v->data.size() - 1);
        };
        const std::string install = value("INSTALL_PATH");
        if (install.empty()) {
            *error = "the registry file names no INSTALL_PATH";
            return false;
        }
        std::string logGame;
        if (!demo::MakeFolders(logFolder, error) || !demo::GamePathOf(logFolder, &logGame, error)) return false;
        m_logFile = logFolder + "/GameErrorLog.txt";
        std::remove(m_logFile.c_str());
        m_app = std::make_unique<CGameApp>();
        m_app->GetErrorLog()->Init(1, nullptr, (logGame + "GameErrorLog.txt").c_str());
        m_app->SetInstallPath(install.c_str());
        const char* settings[kDataKindCount] = {"SCRIPT_ARC", "PICT_ARC", "SOUND_ARC", "DATA_ARC", "LIB_ARC"};
        for (DWORD kind = 0; kind < kDataKindCount; ++kind) m_app->SetArchiveSetting(kind, value(settings[kind]).c_str());
        m_app->SetArchiveMode(1);
        m_app->OpenMainArchives();
        if (!m_app->OpenSubArchives()) {
            *error = "a sub-archive could not be opened";
            return false;
        }
        return true;
    }

    CGameApp& App() { return *m_app; }
    // What the file layer reported since Open, as UTF-8.
    std::string Log() const { return platform::Cp932ToUtf8(ReadFileOrEmpty(m_logFile)); }

    // Whole file of a kind through the file layer; false when it fails.
    bool Read(const std::string& name, DWORD kind, std::string* out)
    {
        char* buffer = nullptr;
        DWORD size = 0;
        const bool ok = m_app->ReadWholeFile(name.c_str(), kind, &buffer, &size) == 1;
        if (ok) out->assign(buffer, size);
        FreeBuffer(&buffer);
        return ok;
    }

private:
    std::unique_ptr<CGameApp> m_app;
    std::string m_logFile;
};

}  // namespace demo_test
