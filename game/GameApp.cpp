/*
 * Builds and owns the game's subsystems and takes the program from start to end. WinMain refuses a
 * second copy and reads the install settings before anything else is set up. Run has InitGame open
 * the archives and load the tables, starts the story and then steps the tasks frame by frame until
 * a quit is confirmed or the messages end; after that it writes the options and shuts down. The
 * path, registry and folder helpers supply the file names for this, and other code reaches the
 * object through GetGameApp.
 */
#include "game/GameApp.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include <dirent.h>
#include <sys/stat.h>

#include "engine/DirectDrawSurface.h"
#include "game/AnimePlayer.h"
#include "game/DataLists.h"
#include "game/ErrorLog.h"
#include "game/GameMain.h"
#include "game/GameScriptHost.h"
#include "game/InitSetting.h"
#include "game/KeyConfig.h"
#include "game/ReadTextFlags.h"
#include "game/ScriptParser.h"
#include "game/TextTable.h"
#include "game/Variables.h"
#include "engine/DataKeys.h"
#include "platform/charset.h"
#include "platform/desktop.h"
#include "platform/dialog.h"
#include "platform/display.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "platform/time.h"
#include "platform/window.h"
#include "text/DrawMessage.h"
#include "text/FontEdge.h"
#include "text/MessageLayout.h"
#include "text/RenderText.h"

namespace {

// Null until the constructor's last statement and again from the start of the destructor, so code
// that runs while the members are built or deleted must expect null.
CGameApp* g_gameApp = nullptr;

// Folder searches do not follow links and stop this deep, so that a loop
// in the folder tree cannot hang the game.
constexpr int kMaxFolderDepth = 32;

// Strictly less, because the closing zero needs a byte: 259 characters fit into 260 bytes, 260 do
// not.
bool Fits(std::size_t length, DWORD size) { return size > 0 && length < size; }

}  // namespace

CGameApp* GetGameApp() { return g_gameApp; }

DWORD MakeEditionFileName(const char* name, char* out)
{
    const std::string text = std::string("MH1_") + (name ? name : "");
    // The output must have room for MAX_PATH bytes; its size is not passed in.
    return CopyTextCut(out, MAX_PATH, text.data(), text.size());
}

// A size of 0 still allocates one byte, so an empty file gives a valid pointer and null means that
// memory ran out. Whatever the pointer held before is freed first.
DWORD AllocZeroedBuffer(char** buffer, DWORD size)
{
    if (!buffer) return 0;
    FreeBuffer(buffer);
    *buffer = new (std::nothrow) char[size ? size : 1]();
    return *buffer ? 1 : 0;
}

// Pairs with the new[] of AllocZeroedBuffer, so no buffer from another allocator may be passed.
// The pointer is nulled, which makes a second call harmless.
DWORD FreeBuffer(char** buffer)
{
    if (!buffer) return 1;
    delete[] *buffer;
    *buffer = nullptr;
    return 1;
}

// True for a bare name without drive or folder. ImageSource relies on it to keep a name that no
// archive holds from reaching other folders.
bool IsPlainFileName(const char* name)
{
    if (!name || !*name) return false;
    const std::size_t length = std::strlen(name);
    if (length >= MAX_PATH) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // A lead byte that ends the name has no trail byte to skip and is tested like a single
        // byte.
        if (platform::IsSjisLead(c) && i + 1 < length) {
            ++i;  // a trail byte 0x5C is part of a character, not a separator
            continue;
        }
        // "bg01.png" passes, while "..\bg01.png" is refused at its third byte.
        if (c == '\\' || c == '/' || c == ':') return false;
    }
    return true;
}

CGameApp::CGameApp()
{
    m_name = "CGameApp";
    // The owned objects in the application's order. Still to join, where
    // their subsystems are built: the panic screen after the start-up
    // settings record; the name table, the image-object operations and the
    // system buttons after the variables; the yes/no dialog, the movie
    // player and the five viewers after the read-text record; the second
    // sound manager, the ten transitions, the timed wait, the weather and
    // effect objects and the screens after the animation player, beside the
    // game screen; the affection screen last. The glyph renderer is made
    // for the window in InitGame.
    m_errorLog = new CErrorLog;
    m_keyConfig = new CKeyConfig;
    m_initSetting = new CInitSetting;
    m_scriptParser = new CScriptParser;
    m_variableTable = new CVariableTable;
    m_messageLayout = new CMessageLayout;
    m_scriptHost = new CGameScriptHost(this, nullptr);
    // Takes the script host, so the host has to be built first.
    m_readText = new CReadTextFlags(m_scriptHost);
    m_drawMessage = new CDrawMessage;
    m_animePlayer = new CAnimePlayer;
    m_gameMain = new CGameMain;
    m_gameMain->BindScript(m_scriptHost, m_readText);
    m_gameMain->SetMessageDrawer(m_drawMessage);
    m_drawMessage->SetScene(m_gameMain);
    // The options come from the game screen, so their address can be handed out only once that
    // exists.
    m_scriptHost->SetOptions(&m_gameMain->GetOptions());
    m_messageLayout->SetOptionsBlock(&m_gameMain->GetOptions());
    m_eventCgList = new CEventCgList;
    m_imageTable = new CImageTable;
    CreateMainArchives();
    m_pageSurface = new CDirectDrawSurface;
    m_previousSurface = new CDirectDrawSurface;
    m_panicSurface = new CDirectDrawSurface;
    // The flow chart joins after the animation list once it is built.
    m_animeList = new CAnimeList;
    m_fontEdge = new CFontEdge;
    // Stands for a version not read yet; ReadVersion replaces it with 0 or a digit.
    m_versionMajor = -1;
    // Last, so GetGameApp does not give out an application with members still unset.
    g_gameApp = this;
}

CGameApp::~CGameApp()
{
    // Leaves the pointer alone if it already names another application.
    if (g_gameApp == this) g_gameApp = nullptr;
    // Shutdown gives the mutex back; a start-up that stopped before it still
    // lets go of its handle.
    if (m_instanceMutex) CloseHandle(m_instanceMutex);
    // The task and listener lists go with the application and never look
    // at their members again, so the game screen and its drawer may still
    // be linked here.
    delete m_gameMain;
    m_gameMain = nullptr;
    delete m_drawMessage;
    delete m_fontEdge;
    delete m_messageLayout;
    // Still null when InitGame did not get as far as making it; deleting null does nothing.
    delete m_renderText;
    delete m_errorLog;
    delete m_keyConfig;
    delete m_initSetting;
    delete m_scriptParser;
    delete m_variableTable;
    // Goes before the script host that it was built with.
    delete m_readText;
    delete m_scriptHost;
    delete m_animePlayer;
    delete m_eventCgList;
    delete m_imageTable;
    DeleteArchives();
    delete m_pageSurface;
    delete m_previousSurface;
    delete m_panicSurface;
    delete m_animeList;
}

void CGameApp::SetInstallPath(const char* path)
{
    // No separator is added here. Callers must pass a path that ends in one, since file names are
    // simply appended to it.
    CopyTextCut(m_installPath, sizeof m_installPath, path ? path : "", path ? std::strlen(path) : 0);
}

// Stores the path alone. OpenMainArchives copies it, so a change after that opens nothing new; an
// unknown kind is ignored.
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
    // Static because a reference is returned: an unknown kind gets an empty string that outlives
    // the call.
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
    // Leaves room for a separator: 258 characters and a "\" make 259, which fits MAX_PATH with the
    // closing zero; 259 are refused.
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
    // Mode 1 appends, so the reports of a session gather in the file.
    if (m_errorLog) m_errorLog->Report(message, detail, 1);
}

DWORD CGameApp::GetDataFolder(char* out, DWORD size) const
{
    if (!out || !size) return 1;
    std::memset(out, 0, size);
    // A data folder from the start-up settings takes precedence over the install path.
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
    // A path that does not fit is refused and not cut, which could name another file; the output
    // is then an empty string.
    if (!Fits(path.size(), size)) return 0;
    std::memcpy(out, path.data(), path.size());
    return 1;
}

DWORD CGameApp::CreateInstallFolder(const char* folder) const
{
    char path[MAX_PATH];
    // The result is not looked at, so a folder that already exists is no error.
    if (MakeInstallFilePath(folder, sizeof path, path)) CreateDirectoryA(path, nullptr);
    return 1;
}

DWORD CGameApp::GetArchiveDateText(DWORD kind, char* out, DWORD size) const
{
    static const char* const kWeekdays[7] = {"日", "月", "火", "水", "木", "金", "土"};
    const long long seconds = GetArchiveTime(kind);
    // Without a buffer the call still tells whether the archive has a time.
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
    // Month and day are padded with a blank, hour and minute with a zero: month 3, day 7 and 9:05
    // print as " 3/ 7" and "09:05". tm_wday counts from Sunday as 0, the order of kWeekdays.
    std::snprintf(text, sizeof text, "%4d/%2d/%2d(%2s) %02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, kWeekdays[local.tm_wday % 7], local.tm_hour, local.tm_min);
    CopyTextCut(out, size, text, std::strlen(text));
    return 1;
}

DWORD CGameApp::FindFileInFolder(const char* name, const char* folder, char* out, DWORD size) const
{
    // Cleared before the tests, so a miss leaves an empty path.
    if (out && size) std::memset(out, 0, size);
    if (!name || !*name || !folder) return 0;
    return FindFileInFolderAt(name, folder, out, size, 0);
}

// Searches the folder and its sub-folders and stops at the first match. The folder must end in a
// separator, because names are appended directly. When two folders hold the same name, the order
// in which readdir lists the entries decides which is found.
DWORD CGameApp::FindFileInFolderAt(const char* name, const char* folder, char* out, DWORD size, int depth) const
{
    // The starting folder is depth 0, so folders up to 32 levels below it are searched.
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
        // lstat describes a link itself, so a link to a folder is not taken for a folder and not
        // entered; a link whose own name matches still counts as a file.
        if (lstat(hostPath.c_str(), &st) != 0) continue;
        // Names on disk are UTF-8 while the game's names are CP932, so they are converted before
        // the comparison.
        const std::string sjisName = platform::Utf8ToCp932(hostName);
        if (S_ISDIR(st.st_mode)) {
            const std::string sub = std::string(folder) + sjisName + "\\";
            if (sub.size() < MAX_PATH) found = FindFileInFolderAt(name, sub.c_str(), out, size, depth + 1);
        } else if (CompareNameNoCase(sjisName.c_str(), name, sjisName.size() + 1) == 0) {
            // Uses the name as asked for, not as spelled on disk: a search for "BG.PNG" that meets
            // "bg.png" yields a path ending in "BG.PNG".
            const std::string path = std::string(folder) + name;
            // A path that does not fit is not counted as found, and the search goes on.
            if (out && Fits(path.size(), size) && path.size() < MAX_PATH) {
                std::memcpy(out, path.data(), path.size());
                found = 1;
            }
        }
    }
    closedir(dir);
    return found;
}

// Gives the first word of "movie.ini", and 0 when the file cannot be opened. An empty file still
// returns 1, with an empty word.
DWORD CGameApp::ReadMovieWord(char* word, DWORD size) const
{
    std::memset(word, 0, size);
    char path[MAX_PATH];
    if (!MakeInstallFilePath("movie.ini", sizeof path, path)) return 0;
    std::FILE* f = std::fopen(platform::MapPath(path).c_str(), "r");
    if (!f) return 0;
    // At most 259 characters and a closing zero are stored, so the buffer needs 260 bytes whatever
    // size says.
    if (std::fscanf(f, "%259s", word) != 1) word[0] = 0;
    std::fclose(f);
    return 1;
}

DWORD CGameApp::AreMoviesEnabled() const
{
    char word[MAX_PATH];
    // Without the file movies are on; an empty word or one other than "off" leaves them on too.
    if (!ReadMovieWord(word, sizeof word)) return 1;
    return std::strcmp(word, "off") == 0 ? 0 : 1;
}

DWORD CGameApp::IsMpegMovieFormat() const
{
    char word[MAX_PATH];
    // A missing file counts as "mpg", but an empty word does not and gives 0.
    if (!ReadMovieWord(word, sizeof word)) return 1;
    if (std::strcmp(word, "off") == 0) return 0;
    return std::strcmp(word, "mpg") == 0 ? 1 : 0;
}

// ---- start-up, main loop, shutdown ----

namespace {

constexpr WORD kIconId = 103;
constexpr char kRegistryKey[] = "Software\\NORVA\\ZoraviMH1";
constexpr char kMenuMutexName[] = "ZoraviMH1_menu";
constexpr char kInstanceMutexName[] = "ZoraviMH_app";
constexpr char kBoxCaption[] = "霧鏡Moonhollow";
constexpr DWORD kPresenterPriority = 0xFFFFFFFE;

// The value as text; a value of another type counts as missing.
bool ReadTextValue(HKEY key, const char* name, char* out)
{
    // The output must be MAX_PATH bytes long, the size the query is told.
    std::memset(out, 0, MAX_PATH);
    DWORD type = REG_NONE, size = MAX_PATH;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &size) != ERROR_SUCCESS) return false;
    // A registry string may be stored without its closing zero, so one is forced at the end of the
    // buffer.
    out[MAX_PATH - 1] = 0;
    return type == REG_SZ;
}

bool ReadNumberValue(HKEY key, const char* name, DWORD* out)
{
    DWORD type = REG_NONE, size = sizeof *out;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(out), &size) != ERROR_SUCCESS) return false;
    return type == REG_DWORD && size == sizeof *out;
}

// Whether the text ends in a "\" that is not the trail byte of a character.
bool EndsInSeparator(const char* text)
{
    // Read from the front, because a trail byte cannot be told from a "\" when looking from the
    // end. For a text ending in the bytes 0x95 0x5C the lead byte 0x95 sets false and its trail
    // byte is stepped over, so the result is false.
    bool separator = false;
    for (std::size_t i = 0; text[i]; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        separator = c == '\\';
        if (platform::IsSjisLead(c) && text[i + 1]) ++i;
    }
    return separator;
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int showCommand)
{
    CGameApp app;
    // The instance check comes first, so a second copy shows its message and stops without
    // touching the registry.
    if (app.CheckSingleInstance() && app.LoadInstallSettings(1)) {
        const bool thisEdition = GetEdition() == 1;
        AppInit(instance, previous, commandLine, showCommand, kIconId, thisEdition ? 3 : 1, thisEdition ? 4 : 2);
        int width = 0, height = 0;
        GetGameScreenSize(&width, &height);
        app.CreateAndRun(width, height, CDirectDrawSurface::kSystemMemory, 0, 0, 1, 1360, 768);
    }
    return 0;
}

DWORD CGameApp::CheckSingleInstance()
{
    // The handle is opened merely to see whether the mutex exists, and is closed at once.
    if (HANDLE menu = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kMenuMutexName)) {
        CloseHandle(menu);
        MessageBoxA(nullptr, "起動メニューが起動されています、起動メニューを終了して再度起動して下さい。", kBoxCaption,
                    MB_ICONHAND);
        return 0;
    }
    HANDLE other = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kInstanceMutexName);
    HANDLE mine = nullptr;
    bool running = other != nullptr;
    if (!running) {
        // The create is the real test: a copy started at the same moment
        // may have made the mutex since the open looked.
        SetLastError(ERROR_SUCCESS);
        // CreateMutexA also succeeds when the name exists and then gives a handle to the existing
        // mutex, so the last error is what tells a second copy.
        mine = CreateMutexA(nullptr, FALSE, kInstanceMutexName);
        running = mine && GetLastError() == ERROR_ALREADY_EXISTS;
    }
    if (running) {
        if (other) CloseHandle(other);
        if (mine) CloseHandle(mine);
        MessageBoxA(nullptr, "既にゲームが起動されています。", kBoxCaption, MB_ICONHAND);
        return 0;
    }
    // Held open while the game runs: a named mutex vanishes with its last handle, and later copies
    // would no longer find it.
    m_instanceMutex = mine;
    return 1;
}

DWORD CGameApp::LoadInstallSettings(DWORD useRegistry)
{
    if (useRegistry != 1) return SetDefaultInstallSettings();

    static const char* const kTextValues[] = {"INSTALL_PATH", "PICT_ARC", "SCRIPT_ARC", "SOUND_ARC",
                                              "DATA_ARC",     "LIB_ARC",  "MEDIA_TYPE"};
    constexpr std::size_t kTextCount = sizeof kTextValues / sizeof kTextValues[0];
    char values[kTextCount][MAX_PATH];
    DWORD installType = 0;
    HKEY key = nullptr;
    bool ok = RegOpenKeyExA(HKEY_CURRENT_USER, kRegistryKey, 0, KEY_READ, &key) == ERROR_SUCCESS;
    // Stops at the first missing value. The values keep the order of kTextValues, and the
    // assignments further down rely on those positions.
    for (std::size_t i = 0; ok && i < kTextCount; ++i) ok = ReadTextValue(key, kTextValues[i], values[i]);
    ok = ok && ReadNumberValue(key, "INSTALL_TYPE", &installType);
    if (key) RegCloseKey(key);

    // Every path is install path + name, so the path must end in a
    // separator and leave room behind it.
    std::string install = ok ? values[0] : "";
    // An empty path stays empty, since adding "\" would turn it into the root folder. "C:\Game"
    // becomes "C:\Game\".
    if (ok && !install.empty() && !EndsInSeparator(install.c_str())) install += '\\';
    // Tested after the separator is added, which may be the character that makes the path too
    // long.
    ok = ok && install.size() < MAX_PATH;
    if (!ok) {
        MessageBoxA(nullptr, "『霧鏡Moonhollow』がインストールされていません。", kBoxCaption, MB_ICONHAND);
        return 0;
    }
    SetInstallPath(install.c_str());
    m_pictArc = values[1];
    m_scriptArc = values[2];
    m_soundArc = values[3];
    m_dataArc = values[4];
    m_libArc = values[5];
    m_mediaType = values[6];
    m_installType = installType;
    return 1;
}

DWORD CGameApp::InitGame()
{
    std::srand(GetTickCount());
    m_archiveMode = 1;
    const HWND window = m_window.GetHandle();
    char logPath[MAX_PATH];
    // If the path does not fit it is left empty, and the log then writes no file.
    MakeInstallFilePath("GameErrorLog.txt", sizeof logPath, logPath);
    // Comes before the archives, because opening them may report. The 1 asks for logging without
    // message boxes.
    m_errorLog->Init(1, window, logPath);
    for (long long& t : m_archiveTimes) t = 0;

    OpenMainArchives();
    // The tables loaded further down are read through the archives, so none of that is tried when
    // this fails.
    if (!OpenSubArchives()) return 0;
    if (const CArcFile* scripts = GetMainArchive(kDataScript)) {
        m_readText->Build(*scripts);
        m_readText->Load(*scripts, kReadTextFileName);
    }

    // The renderer becomes the one the text code draws with when it is
    // made, so it is made here, for the window, and not before.
    if (!m_renderText) m_renderText = new CRenderText;
    m_renderText->Init(window);
    m_fontEdge->Init();
    m_messageLayout->Init();

    LoadKeyTable();
    LoadSystemButtonTable();

    m_imageTable->Load("省略.csv");
    // The results of these loads are not tested: without its list the feature finds no entries,
    // and the game still starts.
    m_eventCgList->LoadDefault();
    m_animeList->LoadDefault();

    SetQuitRequest(0);
    m_draw.SetFrameRate(30);
    if (HWND ime = ImmGetDefaultIMEWnd(window)) DestroyWindow(ime);
    m_cursor = LoadCursorA(nullptr, IDC_ARROW);
    SetCursor(m_cursor);

    m_taskManager.PurgeKilled();
    m_taskManager.Insert(&m_draw, kPresenterPriority);
    m_draw.GetBackBuffer().FillRect(0, 0, m_screenWidth, m_screenHeight, 0, 0, 0);
    // The size was fetched by Run, so InitGame must not be called before that.
    m_pageSurface->Create(m_screenWidth, m_screenHeight, CDirectDrawSurface::kSystemMemory);
    m_previousSurface->Create(m_screenWidth, m_screenHeight, CDirectDrawSurface::kSystemMemory);
    return 1;
}

DWORD CGameApp::LoadKeyTable()
{
    static const char kName[] = "system2.lib";
    char* bytes = nullptr;
    DWORD size = 0;
    if (!ReadWholeFile(kName, kDataLayout, &bytes, &size)) {
        // Start-up goes on after this box, and the key configuration is left as its constructor
        // made it.
        MessageBoxA(m_window.GetHandle(), "system2.lib がありません。", "ERROR", MB_OK);
    } else {
        // ReadWholeFile returns the bytes as the archive holds them, so the descrambling that
        // ReadDataList does for tables is repeated here.
        if (HasExtension(kName, "lib")) Descramble(bytes, size, kLayoutTableKey);
        m_keyConfig->Load(bytes, size);
    }
    // Outside both branches, because a failed read can leave a buffer behind.
    FreeBuffer(&bytes);
    return 1;
}

DWORD CGameApp::LoadSystemButtonTable()
{
    // Seam: the system buttons (CSystemButtonManager) read "system1W.lib"
    // here, with the box "system1.lib がありません。" when it is missing, once
    // they are built; until then the game runs without them.
    return 1;
}

CGameOptions& CGameApp::GetOptions() { return m_gameMain->GetOptions(); }

BYTE* CGameApp::GetCgSeen() { return m_gameMain->GetCgSeen(); }

DWORD CGameApp::IsGameScreenLinked() const { return m_gameMain->IsLinked(); }

DWORD CGameApp::GetReplayMode() const { return m_gameMain->GetReplayMode(); }

DWORD CGameApp::AreShortcutsOff() const { return m_gameMain->GetSystemUse(1) == 1 ? 1 : 0; }

void CGameApp::ReadVersion()
{
    // Without the file the version reads 0.0; the file layer has logged why.
    m_versionMajor = 0;
    m_versionMinor = 0;
    char* bytes = nullptr;
    DWORD size = 0;
    if (ReadWholeFile("ver.txt", kDataScript, &bytes, &size) && size > 0) {
        // Read as unsigned so that a byte above 127 does not turn negative. Its last two decimal
        // digits are the version: a byte of 23 gives 2.3, and 123 gives the same.
        const unsigned b = static_cast<unsigned char>(bytes[0]);
        m_versionMinor = static_cast<int>(b % 10);
        m_versionMajor = static_cast<int>((b / 10) % 10);
    }
    FreeBuffer(&bytes);
}

DWORD CGameApp::Run()
{
    // InitGame clears the back buffer and creates two surfaces with this size, so it is fetched
    // first.
    GetScreenSize(&m_screenWidth, &m_screenHeight);
    if (!InitGame()) return 0;
    // A back buffer in DIB format is not accepted: the desktop's own display mode is restored and
    // the game ends before the story starts.
    if (m_draw.GetBackBuffer().GetPixelFormat() == kPixelFormatDib) {
        MessageBoxA(nullptr, "DirectDrawに対応していません。", "ERROR", MB_OK);
        ChangeDisplaySettingsA(nullptr, 0);
        return 0;
    }
    m_gameMain->LoadAppData();
    ReadVersion();
    // Seams: the title screen opens here at its logos (CTitle::Init (0)),
    // then the panic screen is given the back buffer and its picture.
    // Until the title screen exists the story starts at once, as the title
    // menu's first button would start it.
    m_gameMain->StartGame(nullptr, nullptr);

    // Tested once ahead of the loop, so a quit that is already waiting runs no frame.
    if (PumpMessage()) {
        for (;;) {
            m_taskManager.BeginFrame();
            m_taskManager.Run(0);
            m_taskManager.Run(1);
            m_taskManager.EndFrame();
            // Gives the processor up between frames, so that the loop does not keep it fully busy.
            Sleep(1);
            // A request is looked at between frames, once no question is open. It is cleared
            // either way; an answer of 1 leaves the loop and any other lets the game go on.
            if (m_quitRequested == 1 && !IsYesNoBusy()) {
                SetQuitRequest(0);
                if (m_yesNoAnswer == 1) {
                    m_yesNoAnswer = 0;
                    break;
                }
            }
            if (!PumpMessage()) break;
        }
    }

    // Both ways out of the loop lead here. The options must be written before Shutdown, which
    // releases the game screen they come from.
    WriteOptionFile("option.dat", *m_variableTable, m_gameMain->GetOptions(), m_gameMain->GetCgSeen());
    m_gameMain->m_replayMode = 0;
    for (int i = 0; i < 3; ++i) m_gameMain->m_countdown[i].Release();
    Shutdown();
    return 0;
}

DWORD CGameApp::AskYesNo(DWORD /*question*/)
{
    m_yesNoAnswer = 1;
    return 1;
}

DWORD CGameApp::IsPanicActive() const
{
    // Seam: the panic screen's active flag; nothing activates it in this game.
    return 0;
}

void CGameApp::SetQuitRequest(DWORD value)
{
    m_quitRequested = value;
    // Any value but 1 is just stored; 1 also puts the question whose answer the main loop waits
    // for.
    if (value != 1) return;
    if (IsPanicActive()) {
        const int answer = MessageBoxA(m_window.GetHandle(),
                                       "ファイル 無題 の内容は変更されています。\r\n変更を保存しますか?", "メモ帳",
                                       MB_YESNOCANCEL | MB_ICONEXCLAMATION);
        if (answer == IDNO) m_yesNoAnswer = 1;
        return;
    }
    const DWORD replay = GetReplayMode();
    // If the question cannot be put, the request is taken back, or the loop would act on an answer
    // that was not given.
    if (!AskYesNo(replay == 2 || replay == 4 ? 1 : 0)) m_quitRequested = 0;
}

DWORD CGameApp::RequestQuit()
{
    // Refused while a question is linked, so a second request cannot restart the first.
    if (IsYesNoLinked()) return 0;
    if (IsGameScreenLinked()) {
        m_gameMain->SkipOff();
        m_gameMain->AutoOff();
    }
    SetQuitRequest(1);
    return 1;
}

void CGameApp::ReturnToWindow(DWORD sizeMode)
{
    m_bilinear = 1;
    const bool changed = sizeMode != m_sizeMode;
    m_sizeMode = sizeMode;
    // A window that already has the wanted size is left alone, which spares a needless mode
    // change.
    if (m_draw.IsFullScreen() || changed) m_draw.SetDisplayMode(0);
}

HRESULT CGameApp::SetScreenMode(DWORD fullScreen, DWORD wide, DWORD sizeMode, DWORD bilinear, DWORD force)
{
    m_bilinear = bilinear;
    bool changed = false;
    // force makes the mode be set again even when the size is the same.
    if (sizeMode != m_sizeMode || force == 1) {
        m_sizeMode = sizeMode;
        changed = true;
    }
    // Returns 0, the value for success, when the game is already in a window of this size.
    if (fullScreen == 0) return m_draw.IsFullScreen() || changed ? m_draw.SetDisplayMode(0) : 0;

    // Full screen has no window size. Going back to a window of another size mode than 0 therefore
    // counts as a change.
    m_sizeMode = 0;
    if (wide == 1) {
        // 0 means success. The first try uses the geometry set so far, the second 1280 x 768; if
        // both fail, the plain full-screen mode below is used.
        if (m_draw.SetDisplayModeCentred(1) == 0) return 0;
        // The picture is centred: 1024 x 576 on 1280 x 768 leaves a margin of (1280 - 1024) / 2 =
        // 128 at the sides and (768 - 576) / 2 = 96 above and below.
        m_draw.SetCentredGeometry((1280 - m_width) / 2, (768 - m_height) / 2, m_width, m_height, 1280, 768);
        if (m_draw.SetDisplayModeCentred(1) == 0) return 0;
        // Sets the geometry to 1360 x 768 after the failed try, so the next wide request starts
        // from that size.
        m_draw.SetCentredGeometry((1360 - m_width) / 2, (768 - m_height) / 2, m_width, m_height, 1360, 768);
    }
    return m_draw.SetDisplayMode(1);
}

void CGameApp::ToggleScreenMode()
{
    // The window size is taken from the options because m_sizeMode is 0 during full screen.
    SetScreenMode(m_draw.IsFullScreen() ? 0 : 1, 0, static_cast<DWORD>(GetOptions().windowSizeMode), 1, 0);
}

void CGameApp::ReleaseGameScreen() { m_gameMain->ReleaseAndFinish(); }

DWORD CGameApp::Shutdown()
{
    // Comes first, while the window and the game screen's options still exist.
    ReturnToWindow(static_cast<DWORD>(GetOptions().windowSizeMode));
    if (m_instanceMutex) {
        ReleaseMutex(m_instanceMutex);
        CloseHandle(m_instanceMutex);
        // Nulled so that the destructor does not close the handle a second time.
        m_instanceMutex = nullptr;
    }
    m_pageSurface->Release();
    m_previousSurface->Release();
    ReleaseGameScreen();
    m_window.Destroy();
    PostQuitMessage(0);
    return 1;
}
