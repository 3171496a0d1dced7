#include "game/GameApp.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include <dirent.h>
#include <sys/stat.h>

#include "game/AnimePlayer.h"
#include "game/DataLists.h"
#include "game/ErrorLog.h"
#include "game/InitSetting.h"
#include "game/TextTable.h"
#include "game/Variables.h"
#include "platform/charset.h"
#include "platform/files.h"

namespace {

CGameApp* g_gameApp = nullptr;

// Folder searches do not follow links and stop this deep, so that a loop
// in the folder tree cannot hang the game.
constexpr int kMaxFolderDepth = 32;

bool Fits(std::size_t length, DWORD size) { return size > 0 && length < size; }

}  // namespace

CGameApp* GetGameApp() { return g_gameApp; }

DWORD MakeEditionFileName(const char* name, char* out)
{
    const std::string text = std::string("MH1_") + (name ? name : "");
    return CopyTextCut(out, MAX_PATH, text.data(), text.size());
}

DWORD AllocZeroedBuffer(char** buffer, DWORD size)
{
    if (!buffer) return 0;
    FreeBuffer(buffer);
    *buffer = new (std::nothrow) char[size ? size : 1]();
    return *buffer ? 1 : 0;
}

DWORD FreeBuffer(char** buffer)
{
    if (!buffer) return 1;
    delete[] *buffer;
    *buffer = nullptr;
    return 1;
}

bool IsPlainFileName(const char* name)
{
    if (!name || !*name) return false;
    const std::size_t length = std::strlen(name);
    if (length >= MAX_PATH) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (platform::IsSjisLead(c) && i + 1 < length) {
            ++i;  // a trail byte 0x5C is part of a character, not a separator
            continue;
        }
        if (c == '\\' || c == '/' || c == ':') return false;
    }
    return true;
}

CGameApp::CGameApp()
{
    m_name = "CGameApp";
    m_errorLog = new CErrorLog;
    m_initSetting = new CInitSetting;
    m_variableTable = new CVariableTable;
    m_animePlayer = new CAnimePlayer;
    m_eventCgList = new CEventCgList;
    m_imageTable = new CImageTable;
    CreateMainArchives();
    m_animeList = new CAnimeList;
    g_gameApp = this;
}

CGameApp::~CGameApp()
{
    if (g_gameApp == this) g_gameApp = nullptr;
    delete m_errorLog;
    delete m_initSetting;
    delete m_variableTable;
    delete m_animePlayer;
    delete m_eventCgList;
    delete m_imageTable;
    DeleteArchives();
    delete m_animeList;
}

void CGameApp::SetInstallPath(const char* path)
{
    CopyTextCut(m_installPath, sizeof m_installPath, path ? path : "", path ? std::strlen(path) : 0);
}

void CGameApp::SetArchiveSetting(DWORD kind, const char* path)
{
    const std::string value = path ? path : "";
    switch (kind) {
    case kDataScript: m_scriptArc = value; break;
    case kDataImage: m_pictArc = value; break;
    case kDataSound: m_soundArc = value; break;
    case kDataTable: m_dataArc = value; break;
    case kDataLayout: m_libArc = value; break;
    default: break;
    }
}

const std::string& CGameApp::ArchiveSetting(DWORD kind) const
{
    static const std::string kNone;
    switch (kind) {
    case kDataScript: return m_scriptArc;
    case kDataImage: return m_pictArc;
    case kDataSound: return m_soundArc;
    case kDataTable: return m_dataArc;
    case kDataLayout: return m_libArc;
    default: return kNone;
    }
}

DWORD CGameApp::SetDefaultInstallSettings()
{
    char dir[MAX_PATH] = {};
    const DWORD n = GetCurrentDirectoryA(sizeof dir, dir);
    if (n == 0 || n >= sizeof dir - 1) return 0;
    std::string path = dir;
    if (path.back() != '\\') path += '\\';
    SetInstallPath(path.c_str());
    m_pictArc = path + "gra.arc";
    m_scriptArc = path + "msg.arc";
    m_soundArc = path + "snd.arc";
    m_dataArc = path + "dat.arc";
    m_libArc = path + "sys.arc";
    return 1;
}

DWORD CGameApp::GetInstallPath(char* out, DWORD size) const
{
    return CopyTextCut(out, size, m_installPath, std::strlen(m_installPath));
}

void CGameApp::Report(const char* message, const char* detail) const
{
    if (m_errorLog) m_errorLog->Report(message, detail, 1);
}

DWORD CGameApp::GetDataFolder(char* out, DWORD size) const
{
    if (!out || !size) return 1;
    std::memset(out, 0, size);
    if (m_initSetting && m_initSetting->HasDataFolder()) {
        m_initSetting->GetDataFolder(out, size);
        return 1;
    }
    return GetInstallPath(out, size);
}

DWORD CGameApp::MakeInstallFilePath(const char* name, DWORD size, char* out) const
{
    if (!out || !size) return 0;
    std::memset(out, 0, size);
    const std::string path = std::string(m_installPath) + (name ? name : "");
    if (!Fits(path.size(), size)) return 0;
    std::memcpy(out, path.data(), path.size());
    return 1;
}

DWORD CGameApp::CreateInstallFolder(const char* folder) const
{
    char path[MAX_PATH];
    if (MakeInstallFilePath(folder, sizeof path, path)) CreateDirectoryA(path, nullptr);
    return 1;
}

DWORD CGameApp::GetArchiveDateText(DWORD kind, char* out, DWORD size) const
{
    static const char* const kWeekdays[7] = {"日", "月", "火", "水", "木", "金", "土"};
    const long long seconds = GetArchiveTime(kind);
    if (!out || !size) return seconds ? 1 : 0;
    std::memset(out, 0, size);
    if (seconds == 0) {
        CopyTextCut(out, size, "ファイル実行", std::strlen("ファイル実行"));
        return 0;
    }
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    localtime_r(&t, &local);
    char text[64];
    std::snprintf(text, sizeof text, "%4d/%2d/%2d(%2s) %02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, kWeekdays[local.tm_wday % 7], local.tm_hour, local.tm_min);
    CopyTextCut(out, size, text, std::strlen(text));
    return 1;
}

DWORD CGameApp::FindFileInFolder(const char* name, const char* folder, char* out, DWORD size) const
{
    if (out && size) std::memset(out, 0, size);
    if (!name || !*name || !folder) return 0;
    return FindFileInFolderAt(name, folder, out, size, 0);
}

DWORD CGameApp::FindFileInFolderAt(const char* name, const char* folder, char* out, DWORD size, int depth) const
{
    if (depth > kMaxFolderDepth) return 0;
    const std::string hostFolder = platform::MapPath(folder);
    DIR* dir = opendir(hostFolder.empty() ? "." : hostFolder.c_str());
    if (!dir) return 0;
    DWORD found = 0;
    while (!found) {
        const dirent* entry = readdir(dir);
        if (!entry) break;
        const std::string hostName = entry->d_name;
        if (hostName == "." || hostName == "..") continue;
        struct stat st {};
        const std::string hostPath = (hostFolder.empty() ? std::string(".") : hostFolder) + "/" + hostName;
        if (lstat(hostPath.c_str(), &st) != 0) continue;
        const std::string sjisName = platform::Utf8ToCp932(hostName);
        if (S_ISDIR(st.st_mode)) {
            const std::string sub = std::string(folder) + sjisName + "\\";
            if (sub.size() < MAX_PATH) found = FindFileInFolderAt(name, sub.c_str(), out, size, depth + 1);
        } else if (CompareNameNoCase(sjisName.c_str(), name, sjisName.size() + 1) == 0) {
            const std::string path = std::string(folder) + name;
            if (out && Fits(path.size(), size) && path.size() < MAX_PATH) {
                std::memcpy(out, path.data(), path.size());
                found = 1;
            }
        }
    }
    closedir(dir);
    return found;
}

DWORD CGameApp::ReadMovieWord(char* word, DWORD size) const
{
    std::memset(word, 0, size);
    char path[MAX_PATH];
    if (!MakeInstallFilePath("movie.ini", sizeof path, path)) return 0;
    std::FILE* f = std::fopen(platform::MapPath(path).c_str(), "r");
    if (!f) return 0;
    if (std::fscanf(f, "%259s", word) != 1) word[0] = 0;
    std::fclose(f);
    return 1;
}

DWORD CGameApp::AreMoviesEnabled() const
{
    char word[MAX_PATH];
    if (!ReadMovieWord(word, sizeof word)) return 1;
    return std::strcmp(word, "off") == 0 ? 0 : 1;
}

DWORD CGameApp::IsMpegMovieFormat() const
{
    char word[MAX_PATH];
    if (!ReadMovieWord(word, sizeof word)) return 1;
    if (std::strcmp(word, "off") == 0) return 0;
    return std::strcmp(word, "mpg") == 0 ? 1 : 0;
}
