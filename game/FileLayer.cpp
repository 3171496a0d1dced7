// The archive front end of the application: which archive holds what, and
// the whole-file, size, existence and image operations over them.
#include <cstdio>
#include <cstring>
#include <string>

#include <sys/stat.h>

#include "engine/AlphaMap.h"
#include "engine/ArcFile.h"
#include "engine/DIB.h"
#include "engine/DataKeys.h"
#include "engine/DirectDrawManager.h"
#include "engine/DirectDrawSurface.h"
#include "game/GameApp.h"
#include "game/TextTable.h"
#include "platform/files.h"

namespace {

// A name's position is its index in m_subArchives, the index that the kSub constants of the search
// orders use too, so names and constants must keep the same order.
constexpr const char* kSubArchiveNames[kSubArchiveCount] = {
    "system.arc", "effect.arc", "ev1.arc", "ev2.arc", "std.arc",
    "bg.arc",     "bgm.arc",    "se.arc",  "vo.arc",  "ev3.arc",
};
// The first archive that holds the name wins: an image in both kSubEv3 and kSubBg comes from
// kSubEv3.
constexpr DWORD kImageSearchOrder[] = {kSubEv3, kSubSystem, kSubEffect, kSubEv1, kSubEv2, kSubStd, kSubBg};
constexpr DWORD kSoundSearchOrder[] = {kSubBgm, kSubSe, kSubVo};

constexpr char kNotInArchive[] = "[×]ファイルがアーカイブファイル内に見つかりませんでした";
constexpr char kNoSize[] = "[×]ファイルのサイズが取得できませんでした";
constexpr char kSearchFolder[] = "[▽]検索フォルダ";
constexpr char kNotInFolder[] = "[×]ファイルが検索先から見つかりませんでした";

// Modification time of a file, 0 when it has none to give.
long long FileTime(const char* path)
{
    struct stat st {};
    if (stat(platform::MapPath(path).c_str(), &st) != 0) return 0;
    return static_cast<long long>(st.st_mtime);
}

bool FileStatus(const char* path, struct stat* st) { return stat(platform::MapPath(path).c_str(), st) == 0; }

}  // namespace

// Overwrites the pointers without deleting what they held, so it must run once, or again only
// after DeleteArchives.
DWORD CGameApp::CreateMainArchives()
{
    for (CArcFile*& archive : m_mainArchives) archive = new CArcFile;
    return CreateSubArchives();
}

DWORD CGameApp::CreateSubArchives()
{
    for (CArcFile*& archive : m_subArchives) archive = new CArcFile;
    return 1;
}

DWORD CGameApp::DeleteArchives()
{
    for (CArcFile*& archive : m_mainArchives) {
        delete archive;
        // Nulled because the look-ups test these pointers before they use them.
        archive = nullptr;
    }
    for (CArcFile*& archive : m_subArchives) {
        delete archive;
        archive = nullptr;
    }
    return 1;
}

DWORD CGameApp::OpenMainArchives()
{
    // Path and time are set for the closed kinds too; their time stays 0, which GetArchiveDateText
    // reports as having no archive date.
    for (DWORD kind = 0; kind < kDataKindCount; ++kind) {
        m_archivePaths[kind] = ArchiveSetting(kind);
        m_archiveTimes[kind] = 0;
    }
    // The image and sound main archives stay closed: images and sounds come
    // from the sub-archives.
    for (DWORD kind = 0; kind < kDataKindCount; ++kind) {
        if (kind == kDataImage || kind == kDataSound) continue;
        // The layout archive has a key of its own; the other archives opened here and the
        // sub-archives share kArchiveKey.
        OpenMainArchive(kind, m_archivePaths[kind].c_str(), kind == kDataLayout ? kLayoutArchiveKey : kArchiveKey);
    }
    // Lost surfaces are reloaded from the image main archive, which is never
    // opened: reloading finds nothing in it.
    if (CDirectDrawManager* manager = GetDirectDrawManager()) manager->SetArchive(m_mainArchives[kDataImage]);
    return 1;
}

DWORD CGameApp::OpenMainArchive(DWORD kind, const char* path, const char* key)
{
    CArcFile* archive = GetMainArchive(kind);
    if (!archive) return 1;
    archive->GetCache().SetLimit(0);
    archive->SetKey(key);
    char copy[MAX_PATH];
    CopyTextCut(copy, sizeof copy, path ? path : "", path ? std::strlen(path) : 0);
    if (archive->Open(copy)) {
        m_archiveTimes[kind] = FileTime(copy);
        return 1;
    }
    // A main archive that does not open is logged and start-up goes on, with its time left at 0.
    Report("[×]アーカイブデータがありませんでした", copy);
    return 1;
}

DWORD CGameApp::OpenSubArchives()
{
    for (DWORD i = 0; i < kSubArchiveCount; ++i) {
        CArcFile* archive = m_subArchives[i];
        archive->GetCache().SetLimit(0);
        archive->SetKey(kArchiveKey);
        char path[MAX_PATH];
        // An install path too long for the buffer skips the archive in the same way as an absent
        // file.
        if (!MakeInstallFilePath(kSubArchiveNames[i], sizeof path, path)) continue;
        struct stat st {};
        if (!FileStatus(path, &st)) continue;  // an absent sub-archive is no error
        // A sub-archive that is there but does not open is fatal: InitGame passes the 0 on and Run
        // ends before the game starts.
        if (!archive->Open(path)) {
            Report("[×]サブアーカイブデータがありませんでした", path);
            return 0;
        }
    }
    return 1;
}

// Returns null without logging, so callers decide whether a miss is an error; ImageSource still
// accepts a plain file name then.
CArcFile* CGameApp::FindImageArchive(const char* name) const
{
    if (!name) return nullptr;
    for (DWORD i : kImageSearchOrder)
        if (m_subArchives[i] && m_subArchives[i]->Find(name)) return m_subArchives[i];
    return nullptr;
}

CArcFile* CGameApp::FindSoundArchive(const char* name) const
{
    if (!name) return nullptr;
    for (DWORD i : kSoundSearchOrder)
        if (m_subArchives[i] && m_subArchives[i]->Find(name)) return m_subArchives[i];
    return nullptr;
}

DWORD CGameApp::ReadWholeFile(const char* name, DWORD kind, char** buffer, DWORD* size)
{
    // Frees what the caller's pointer held, so it must be null or come from an earlier read; an
    // uninitialised pointer would be deleted. A null buffer is let through here and refused on the
    // next line.
    FreeBuffer(buffer);
    if (!name || !buffer || kind >= kDataKindCount) return 0;
    // Layout files come from their archive even when the other kinds are read from the folder.
    if (kind == kDataLayout || IsArchiveMode()) return ReadArchiveFile(name, kind, buffer, size);
    return ReadFolderFile(name, buffer, size);
}

DWORD CGameApp::ReadArchiveFile(const char* name, DWORD kind, char** buffer, DWORD* size)
{
    if (!name || !buffer || kind >= kDataKindCount) return 0;
    // Sounds are spread over several sub-archives, so the name picks the archive; for the other
    // kinds the kind does.
    CArcFile* archive = kind == kDataSound ? FindSoundArchive(name) : m_mainArchives[kind];
    if (!archive) {
        Report(kNotInArchive, name);
        return 0;
    }
    DWORD length = 0;
    if (!archive->GetSize(name, &length)) {
        Report(kNoSize, name);
        return 0;
    }
    // The size has to be known before the read, since Read gets the bare buffer without a length.
    if (!AllocZeroedBuffer(buffer, length)) {
        Report(kNoSize, name);
        return 0;
    }
    // On this failure the buffer stays allocated and the caller still has to free it.
    if (!archive->Read(name, reinterpret_cast<BYTE*>(*buffer))) {
        Report(kNotInArchive, name);
        return 0;
    }
    // Set on success alone, so callers start their size at 0.
    if (size) *size = length;
    return 1;
}

DWORD CGameApp::ReadFolderFile(const char* name, char** buffer, DWORD* size)
{
    if (!name || !buffer) return 0;
    char folder[MAX_PATH];
    char path[MAX_PATH];
    GetDataFolder(folder, sizeof folder);
    if (!FindFileInFolder(name, folder, path, sizeof path)) {
        Report(kSearchFolder, folder);
        Report(kNotInFolder, name);
        return 0;
    }
    struct stat st {};
    // An empty file, one of 0xFFFFFFFF bytes or more and one whose status cannot be read count as
    // length 0; AllocZeroedBuffer still gives a valid one-byte buffer for it.
    const DWORD length = FileStatus(path, &st) && st.st_size > 0 && st.st_size < 0xFFFFFFFF
                             ? static_cast<DWORD>(st.st_size)
                             : 0;
    if (size) *size = length;
    if (!AllocZeroedBuffer(buffer, length)) return 0;
    std::FILE* f = std::fopen(platform::MapPath(path).c_str(), "rb");
    if (!f) {
        Report(kSearchFolder, folder);
        Report(kNotInFolder, path);
        return 1;
    }
    if (length) std::fread(*buffer, 1, length, f);
    std::fclose(f);
    return 1;
}

// Logs nothing, and 0 stands for an absent file and an empty one alike, so FileExists is the call
// that tells them apart.
DWORD CGameApp::GetFileSize(const char* name, DWORD kind) const
{
    if (!name || kind >= kDataKindCount) return 0;
    if (IsArchiveMode()) {
        DWORD length = 0;
        return m_mainArchives[kind] && m_mainArchives[kind]->GetSize(name, &length) ? length : 0;
    }
    char folder[MAX_PATH];
    char path[MAX_PATH];
    GetDataFolder(folder, sizeof folder);
    struct stat st {};
    if (!FindFileInFolder(name, folder, path, sizeof path) || !FileStatus(path, &st)) return 0;
    return st.st_size > 0 && st.st_size < 0xFFFFFFFF ? static_cast<DWORD>(st.st_size) : 0;
}

DWORD CGameApp::FileExists(const char* name, DWORD kind) const
{
    if (!name || kind >= kDataKindCount) return 0;
    // Quiet as well, which lets a caller such as CImageTable::Load probe for an optional file
    // without an entry in the log.
    if (IsArchiveMode()) return m_mainArchives[kind] && m_mainArchives[kind]->Exists(name) ? 1 : 0;
    char folder[MAX_PATH];
    char path[MAX_PATH];
    GetDataFolder(folder, sizeof folder);
    return FindFileInFolder(name, folder, path, sizeof path);
}

DWORD CGameApp::LoadSurfaceImage(const char* name, CDirectDrawSurface* surface, CArcFile* archive)
{
    if (!name || !surface) return 0;
    // A surface that holds an image (a DirectDraw surface, or in GDI mode its
    // DIB) is emptied first, or the loader would refuse.
    if (surface->GetDDSurface() || surface->IsCreated()) surface->Release();
    char path[MAX_PATH];
    CArcFile* from = nullptr;
    const char* source = ImageSource(name, archive, true, path, &from);
    // The surface has been released by now, so a name that is not found leaves it empty and not
    // with its old picture.
    if (!source) return 0;
    // The loader's result is not passed on: a 1 from here means that a source was found, not that
    // the picture was decoded.
    surface->LoadFile(source, from);
    return 1;
}

// Decides where an image is read from. In archive mode the result is the name, with from set to
// the archive or left null for a loose file; in folder mode it is the full path, with from null. A
// given archive is taken without checking that it holds the name.
const char* CGameApp::ImageSource(const char* name, CArcFile* archive, bool reportFolder, char (&path)[MAX_PATH],
                                  CArcFile** from)
{
    *from = nullptr;
    if (IsArchiveMode()) {
        *from = archive ? archive : FindImageArchive(name);
        // A name that no archive holds may only name a loose file beside the
        // program, never a path elsewhere.
        if (!*from && !IsPlainFileName(name)) {
            Report(kNotInArchive, name);
            return nullptr;
        }
        return name;
    }
    char folder[MAX_PATH];
    GetDataFolder(folder, sizeof folder);
    if (!FindFileInFolder(name, folder, path, sizeof path)) {
        if (reportFolder) Report(kSearchFolder, folder);
        Report(kNotInFolder, name);
        return nullptr;
    }
    // Points into the caller's array, which must outlive the load.
    return path;
}

DWORD CGameApp::LoadEditionSurfaceImage(const char* name, CDirectDrawSurface* surface, CArcFile* archive)
{
    char edition[MAX_PATH];
    // "bg.png" becomes "MH1_bg.png" and is then looked up like any other image.
    MakeEditionFileName(name, edition);
    return LoadSurfaceImage(edition, surface, archive);
}

DWORD CGameApp::LoadAlphaMapImage(const char* name, CAlphaMap* plane, CArcFile* archive)
{
    if (!name || !plane) return 0;
    if (plane->GetPlane()) plane->Free();
    char path[MAX_PATH];
    CArcFile* from = nullptr;
    // With false a miss logs the file name but not the folder that was searched.
    const char* source = ImageSource(name, archive, false, path, &from);
    if (!source) return 0;
    plane->LoadImageFile(source, from);
    return 1;
}

DWORD CGameApp::LoadDibImage(const char* name, CDIB* dib, CArcFile* archive)
{
    if (!name || !dib) return 0;
    // Freed before the search, so a miss leaves the DIB without its former picture.
    dib->Free();
    char path[MAX_PATH];
    CArcFile* from = nullptr;
    const char* source = ImageSource(name, archive, true, path, &from);
    if (!source) return 0;
    dib->Read(source, from);
    return 1;
}
