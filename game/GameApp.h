// The game's one application object. It owns the long-lived objects of the
// game and, through the file layer, reaches every data file.
//
// Start-up (entry function, single instance, registry settings, InitGame),
// the main loop, input and shutdown come with the start-up code; the install
// settings they read are the fields below, which that code (or a test) fills.
#pragma once

#include <string>

#include "engine/VKTApp.h"
#include "platform/types.h"

class CArcFile;
class CAlphaMap;
class CDIB;
class CDirectDrawSurface;
class CErrorLog;
class CInitSetting;
class CVariableTable;
class CAnimePlayer;
class CEventCgList;
class CImageTable;
class CAnimeList;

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

// 1 for this edition: the "MH1_" file prefix, the "W" layout tables.
inline DWORD GetEdition() { return 1; }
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

    // Modification time (seconds since 1970) recorded when the main archive
    // of the kind was opened; 0 when it was not.
    long long GetArchiveTime(DWORD kind) const { return kind < kDataKindCount ? m_archiveTimes[kind] : 0; }

private:
    void Report(const char* message, const char* detail) const;
    DWORD FindFileInFolderAt(const char* name, const char* folder, char* out, DWORD size, int depth) const;
    DWORD ReadMovieWord(char* word, DWORD size) const;
    const std::string& ArchiveSetting(DWORD kind) const;

protected:
    DWORD m_archiveMode = 0;

    // The owned objects of this layer. The other subsystems' objects join
    // this list as they are built, in the order the application keeps.
    CErrorLog* m_errorLog = nullptr;
    CInitSetting* m_initSetting = nullptr;
    CVariableTable* m_variableTable = nullptr;
    CAnimePlayer* m_animePlayer = nullptr;
    CEventCgList* m_eventCgList = nullptr;
    CImageTable* m_imageTable = nullptr;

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
