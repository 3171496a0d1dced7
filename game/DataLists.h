// The small tables that tell the game what its scripts may name: the event
// CG list, the image alias table, the highlight table and the list of
// animation images loaded once at start-up.
#pragma once

#include <cstdint>

#include "platform/types.h"

class CDirectDrawSurface;

// Reads a list whole from the data tables, descrambling it when its name
// ends in "lib"; 1 ok, 0 when it cannot be read (the file layer reports).
DWORD ReadDataList(const char* name, char** buffer, DWORD* size);

class CEventCgList {
public:
    static constexpr DWORD kMaxCount = 2000;
    static constexpr DWORD kNameSize = 32;
    static constexpr DWORD kHeaderLines = 3;

    CEventCgList() = default;
    virtual ~CEventCgList() = default;

    // 1 also for an empty list; 0 when the file cannot be read.
    DWORD Load(const char* fileName);
    DWORD Parse(const char* text, DWORD size);
    DWORD LoadDefault();
    // The CG's number (exact bytes), -1 when not loaded, empty or absent.
    int Find(const char* name) const;

    DWORD IsLoaded() const { return m_loaded; }
    int GetCount() const { return m_count; }
    const char* GetName(int index) const { return index >= 0 && index < m_count ? m_names[index] : nullptr; }

private:
    DWORD m_loaded = 0;
    std::int32_t m_count = 0;
    char m_names[kMaxCount][kNameSize] = {};
};

struct SImageAlias {
    char alias[260];
    char image[260];
    char overlay[260];
    std::int32_t overlayX;
    std::int32_t overlayY;
};
static_assert(sizeof(SImageAlias) == 788);

// "省略.csv": alias names of images for the Image command.
class CImageTable {
public:
    static constexpr DWORD kMaxCount = 300;

    CImageTable() = default;
    virtual ~CImageTable() = default;

    // 0 when the data tables hold no such file (nothing reported); else 1.
    DWORD Load(const char* fileName);
    DWORD Parse(const char* text, DWORD size);
    const SImageAlias* Find(const char* alias) const;
    int GetCount() const { return m_count; }

private:
    std::int32_t m_count = 0;
    SImageAlias m_entries[kMaxCount] = {};
};

struct SHighlight {
    char picture[32];
    char overlay[32];
};

// "highlight.csv": pictures paired with a white overlay. The game screen
// holds one.
class CHighlightTable {
public:
    static constexpr DWORD kMaxCount = 1024;

    CHighlightTable() = default;
    virtual ~CHighlightTable() = default;

    // 1 always; a missing file leaves the table empty.
    DWORD Load(const char* fileName);
    DWORD Parse(const char* text, DWORD size);
    // 1 and the overlay's name when the picture is listed.
    DWORD Find(const char* picture, char* out, DWORD size) const;
    // Lightens the 1024 x 576 target toward white through the overlay's
    // picture when the picture is listed; 1.
    DWORD Draw(CDirectDrawSurface* target, const char* picture);
    int GetCount() const { return m_count; }

private:
    std::int32_t m_count = 0;
    SHighlight m_entries[kMaxCount] = {};
};

// "先読みアニメリスト.csv": images of the parts animations, loaded at once.
class CAnimeList {
public:
    static constexpr DWORD kMaxCount = 1000;
    static constexpr DWORD kNameSize = 32;
    static constexpr DWORD kHeaderLines = 3;

    CAnimeList() = default;
    CAnimeList(const CAnimeList&) = delete;
    CAnimeList& operator=(const CAnimeList&) = delete;
    virtual ~CAnimeList();

    // Reads the list and loads every entry's image; 0 when the file cannot
    // be read.
    DWORD Load(const char* fileName);
    // The list alone, without the images.
    DWORD Parse(const char* text, DWORD size);
    DWORD LoadDefault();
    // -1 when no entry has that lookup name.
    int FindByName(const char* name) const;
    CDirectDrawSurface* GetSurface(int index) const;
    // 0 for n below 1.
    DWORD AllocSurfaces(int n);
    DWORD FreeSurfaces();

    DWORD IsLoaded() const { return m_loaded; }
    int GetCount() const { return m_count; }
    const char* GetFileName(int index) const { return index >= 0 && index < m_count ? m_files[index] : nullptr; }

private:
    CDirectDrawSurface* m_surfaces = nullptr;
    int m_surfaceCount = 0;
    DWORD m_loaded = 0;
    std::int32_t m_count = 0;
    char m_files[kMaxCount][kNameSize] = {};
    char m_names[kMaxCount][kNameSize] = {};
};
