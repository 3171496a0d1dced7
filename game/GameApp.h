// The game's one application object. It owns the long-lived objects of the
// game, runs the start-up (single instance, install settings, initialisation),
// the main loop and the shutdown, turns raw input into the game's actions,
// and, through the file layer, reaches every data file.
#pragma once

#include <string>

#include "engine/VKTApp.h"
#include "game/GameOptions.h"
#include "platform/types.h"

class CArcFile;
class CAlphaMap;
class CKeyConfig;
class CScriptParser;
class CReadTextFlags;
class CGameScriptHost;
class CDIB;
class CDirectDrawSurface;
class CErrorLog;
class CInitSetting;
class CVariableTable;
class CAnimePlayer;
class CEventCgList;
class CImageTable;
class CAnimeList;
class CGameMain;
class CMessageLayout;
class CRenderText;
class CFontEdge;
class CDrawMessage;

// Data kinds: the index of the main archives.
enum : DWORD {
    kDataScript = 0,
    kDataImage = 1,
    kDataSound = 2,
    kDataTable = 3,
    kDataLayout = 4,
    kDataKindCount = 5,
};

// Sub-archives, by index.
enum : DWORD {
    kSubSystem = 0,
    kSubEffect = 1,
    kSubEv1 = 2,
    kSubEv2 = 3,
    kSubStd = 4,
    kSubBg = 5,
    kSubBgm = 6,
    kSubSe = 7,
    kSubVo = 8,
    kSubEv3 = 9,
    kSubArchiveCount = 10,
};

// 1 for this edition: the "MH1_" file prefix, the "W" layout tables, the
// string-table entries 3 (window title) and 4 (window class name).
inline DWORD GetEdition() { return 1; }
inline void GetGameScreenSize(int* width, int* height)
{
    *width = 1024;
    *height = 576;
}

// The program's entry: checks, settings, then the engine's create-and-run
// with the game. The command line is never read. Returns 0.
int WinMain(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int showCommand);
// "MH1_" + name into a 260-byte buffer; 1.
DWORD MakeEditionFileName(const char* name, char* out);

// Frees what *buffer holds, allocates size zeroed bytes (at least one, so
// that the pointer is never null) and stores them; 1.
DWORD AllocZeroedBuffer(char** buffer, DWORD size);
// Frees what *buffer holds and clears it; 1.
DWORD FreeBuffer(char** buffer);

// A name from data that may be opened as a loose file: no folder part, no
// drive, not "." or "..", not empty, and it fits a 260-byte path buffer.
bool IsPlainFileName(const char* name);

class CGameApp : public CVKTApp {
public:
    CGameApp();
    ~CGameApp() override;

    // ---- start-up, main loop, shutdown ----
    // 1 when no launcher menu and no other copy runs; this instance then
    // holds the game's mutex until Shutdown. 0 after a message box.
    DWORD CheckSingleInstance();
    // 1 with the eight registry values read (use registry 1), or the folder
    // defaults (any other value); 0 after a message box.
    DWORD LoadInstallSettings(DWORD useRegistry);
    // The game's initialisation on the created window; 0 ends the program
    // quietly.
    DWORD InitGame();
    // Initialisation, the main loop, the system data and the shutdown; 0.
    DWORD Run() override;
    DWORD Shutdown();
    // The presenter's result, 0 when nothing had to change.
    HRESULT SetScreenMode(DWORD fullScreen, DWORD wide, DWORD sizeMode, DWORD bilinear, DWORD force);
    void ToggleScreenMode();
    // The quit question: ask it (value 1) or drop it (0).
    void SetQuitRequest(DWORD value);
    // The close box, the window menu's close and the quit action: 0 while a
    // yes/no question is open, else asks and returns 1.
    DWORD RequestQuit();
    DWORD IsQuitRequested() const { return m_quitRequested; }
    DWORD IsPanicActive() const;
    DWORD LoadKeyTable();
    DWORD LoadSystemButtonTable();

    // ---- input ----
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    // The event's action through the key table and the shortcut filter.
    DWORD DispatchInput(LONG event, DWORD pressed);
    // 1 when an action code 1 to 32 (other than 9) was handled on release.
    DWORD OnAction(LONG code, DWORD pressed);

    int GetVersionMajor() const { return m_versionMajor; }
    int GetVersionMinor() const { return m_versionMinor; }
    CKeyConfig* GetKeyConfig() const { return m_keyConfig; }
    CReadTextFlags* GetReadTextFlags() const { return m_readText; }
    CScriptParser* GetScriptParser() const { return m_scriptParser; }
    CDirectDrawSurface* GetPageSurface() const { return m_pageSurface; }
    CDirectDrawSurface* GetPreviousSurface() const { return m_previousSurface; }
    CDirectDrawSurface* GetPanicSurface() const { return m_panicSurface; }
    // The settings block and the seen-CG bits: the game screen's.
    CGameOptions& GetOptions();
    BYTE* GetCgSeen();

    // ---- install settings (filled by the start-up code, or by tests) ----
    // Install path (ends in "\"), then the five archive settings by kind.
    void SetInstallPath(const char* path);
    void SetArchiveSetting(DWORD kind, const char* path);
    // The folder-mode defaults: install path = the current directory + "\",
    // the archives "msg.arc", "gra.arc", "snd.arc", "dat.arc", "sys.arc" in it.
    DWORD SetDefaultInstallSettings();
    DWORD GetInstallPath(char* out, DWORD size) const;
    const char* InstallPath() const { return m_installPath; }
    void SetArchiveMode(DWORD mode) { m_archiveMode = mode; }
    DWORD IsArchiveMode() const { return m_archiveMode == 1; }

    // ---- archives ----
    DWORD CreateMainArchives();
    DWORD CreateSubArchives();
    DWORD DeleteArchives();
    DWORD OpenMainArchives();
    DWORD OpenMainArchive(DWORD kind, const char* path, const char* key);
    // 0 when a sub-archive exists but cannot be opened.
    DWORD OpenSubArchives();
    CArcFile* GetMainArchive(DWORD kind) const { return kind < kDataKindCount ? m_mainArchives[kind] : nullptr; }
    CArcFile* GetSubArchive(DWORD index) const { return index < kSubArchiveCount ? m_subArchives[index] : nullptr; }
    CArcFile* FindImageArchive(const char* name) const;
    CArcFile* FindSoundArchive(const char* name) const;

    // ---- whole files ----
    // Frees *buffer, then reads the whole file into a new zeroed block that
    // the caller owns; 1 ok, 0 failed (reported to the error log).
    DWORD ReadWholeFile(const char* name, DWORD kind, char** buffer, DWORD* size);
    DWORD ReadArchiveFile(const char* name, DWORD kind, char** buffer, DWORD* size);
    DWORD ReadFolderFile(const char* name, char** buffer, DWORD* size);
    DWORD GetFileSize(const char* name, DWORD kind) const;
    DWORD FileExists(const char* name, DWORD kind) const;

    // ---- images ----
    DWORD LoadSurfaceImage(const char* name, CDirectDrawSurface* surface, CArcFile* archive);
    DWORD LoadEditionSurfaceImage(const char* name, CDirectDrawSurface* surface, CArcFile* archive);
    DWORD LoadAlphaMapImage(const char* name, CAlphaMap* plane, CArcFile* archive);
    DWORD LoadDibImage(const char* name, CDIB* dib, CArcFile* archive);
    // Where the image loaders read a name from: in archive mode the name
    // itself, in the given archive or the first image archive that holds it
    // (*from null: a loose plain name); in folder mode the path found in the
    // data folder, written to path. Null, reported, when refused or not found.
    const char* ImageSource(const char* name, CArcFile* archive, bool reportFolder, char (&path)[MAX_PATH],
                            CArcFile** from);

    // ---- paths, folders, dates, switches ----
    DWORD GetDataFolder(char* out, DWORD size) const;
    // 0 (and an empty output) when install path + name does not fit.
    DWORD MakeInstallFilePath(const char* name, DWORD size, char* out) const;
    DWORD CreateInstallFolder(const char* folder) const;
    DWORD GetArchiveDateText(DWORD kind, char* out, DWORD size) const;
    DWORD FindFileInFolder(const char* name, const char* folder, char* out, DWORD size) const;
    DWORD AreMoviesEnabled() const;
    DWORD IsMpegMovieFormat() const;

    // ---- owned objects ----
    CErrorLog* GetErrorLog() const { return m_errorLog; }
    CInitSetting* GetInitSetting() const { return m_initSetting; }
    CVariableTable* GetVariableTable() const { return m_variableTable; }
    CAnimePlayer* GetAnimePlayer() const { return m_animePlayer; }
    CEventCgList* GetEventCgList() const { return m_eventCgList; }
    CImageTable* GetImageTable() const { return m_imageTable; }
    CAnimeList* GetAnimeList() const { return m_animeList; }
    CGameMain* GetGameMain() const { return m_gameMain; }
    CMessageLayout* GetMessageLayout() const { return m_messageLayout; }
    CRenderText* GetRenderText() const { return m_renderText; }
    CDrawMessage* GetDrawMessage() const { return m_drawMessage; }

    // Modification time (seconds since 1970) recorded when the main archive
    // of the kind was opened; 0 when it was not.
    long long GetArchiveTime(DWORD kind) const { return kind < kDataKindCount ? m_archiveTimes[kind] : 0; }

private:
    void ReadVersion();
    void ReleaseGameScreen();
    void MinimiseWindow();
    // The actions that need the linked game screen.
    void GameAction(LONG code);
    void HandleCommand(WPARAM id);
    // Bilinear on and the size mode taken; the presenter goes back to the
    // window when it is in full screen or the size mode changed.
    void ReturnToWindow(DWORD sizeMode);

    // Seams of the parts that later subsystems build: the yes/no dialog
    // (CYesNoManager) and the system buttons. Until they exist, no question
    // is ever open, every question is answered yes at once (as with
    // confirmations switched off) and no system button lies under the mouse.
    DWORD IsYesNoLinked() const { return 0; }
    DWORD IsYesNoBusy() const { return 0; }
    DWORD AskYesNo(DWORD question);
    DWORD IsGameScreenLinked() const;
    DWORD GetReplayMode() const;
    // The script's switch: system-use word 1.
    DWORD AreShortcutsOff() const;
    LONG SystemButtonUnderMouse() const { return -1; }

    void Report(const char* message, const char* detail) const;
    DWORD FindFileInFolderAt(const char* name, const char* folder, char* out, DWORD size, int depth) const;
    DWORD ReadMovieWord(char* word, DWORD size) const;
    const std::string& ArchiveSetting(DWORD kind) const;

protected:
    int m_versionMajor = -1;
    int m_versionMinor = 0;
    DWORD m_quitRequested = 0;
    HANDLE m_instanceMutex = nullptr;
    HCURSOR m_cursor = nullptr;
    int m_screenWidth = 0;
    int m_screenHeight = 0;
    DWORD m_archiveMode = 0;
    CDirectDrawSurface* m_pageSurface = nullptr;
    CDirectDrawSurface* m_previousSurface = nullptr;
    CDirectDrawSurface* m_panicSurface = nullptr;

    // The owned objects, in the application's order. The other subsystems'
    // objects join this list where they belong as they are built.
    CErrorLog* m_errorLog = nullptr;
    CKeyConfig* m_keyConfig = nullptr;
    CInitSetting* m_initSetting = nullptr;
    CScriptParser* m_scriptParser = nullptr;
    CVariableTable* m_variableTable = nullptr;
    CReadTextFlags* m_readText = nullptr;
    CGameScriptHost* m_scriptHost = nullptr;  // the read-text record's way to the scripts
    CAnimePlayer* m_animePlayer = nullptr;
    CEventCgList* m_eventCgList = nullptr;
    CImageTable* m_imageTable = nullptr;

    // The game screen (its record is megabytes, so on the heap) and the
    // text objects it draws with.
    CGameMain* m_gameMain = nullptr;
    CMessageLayout* m_messageLayout = nullptr;
    CRenderText* m_renderText = nullptr;
    CFontEdge* m_fontEdge = nullptr;
    CDrawMessage* m_drawMessage = nullptr;
    // The yes/no dialog's answer (seam, see AskYesNo).
    DWORD m_yesNoAnswer = 0;

    CArcFile* m_mainArchives[kDataKindCount] = {};
    CArcFile* m_subArchives[kSubArchiveCount] = {};
    long long m_archiveTimes[kDataKindCount] = {};
    std::string m_archivePaths[kDataKindCount];

    char m_installPath[MAX_PATH] = {};
    DWORD m_installType = 0;
    std::string m_mediaType;
    std::string m_pictArc;
    std::string m_scriptArc;
    std::string m_soundArc;
    std::string m_dataArc;
    std::string m_libArc;

    CAnimeList* m_animeList = nullptr;
};

// The one application object (set by its constructor, cleared by its
// destructor); null when none exists.
CGameApp* GetGameApp();
