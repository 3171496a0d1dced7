/*
 * Turns comma-separated lists from the data tables into fixed-size records and answers look-ups by
 * name in them. A Load fetches the whole file through ReadDataList, hands the bytes to Parse and
 * frees them, so the tables keep copies and no pointer into the file. Parse clears its table and
 * fills it until the text or the room runs out; the look-ups scan from the front, so the first of
 * two equal names wins. The animation list also loads a surface per entry, index for index with
 * its names.
 */
#include "game/DataLists.h"

#include <cstring>

#include "engine/DataKeys.h"
#include "engine/DirectDrawSurface.h"
#include "game/GameApp.h"
#include "game/TextTable.h"

namespace {

// Steps over count lines; the position may end beyond size.
DWORD SkipLines(const char* text, DWORD size, DWORD count)
{
    char line[kTokenSize];
    DWORD pos = 0;
    // Stops early when the text has fewer lines than count; the callers' loops test pos < size and
    // then find nothing to read.
    for (DWORD i = 0; i < count && pos < size; ++i) pos += ReadLine(text + pos, size, pos, line, sizeof line);
    return pos;
}

// Field n of the line into a fixed field, empty when the field is.
void ReadField(const char* line, DWORD n, char* out, DWORD size)
{
    // Zeroed first, so a field that GetCsvField leaves untouched comes out as an empty string.
    char field[kFieldSize] = {};
    // The line's size is passed as kTokenSize, not measured, so callers must hand in a buffer that
    // large.
    GetCsvField(line, kTokenSize, field, sizeof field, ",", n);
    CopyTextCut(out, size, field, std::strlen(field));
}

// Exact byte comparison of a fixed field with a name.
bool FieldEquals(const char* field, std::size_t fieldSize, const char* name)
{
    if (!name) return false;
    // strnlen stops at the field's end, so a field without a closing zero is still read within its
    // bounds. Lengths must agree before the bytes are compared: "ev01" does not match "ev012".
    const std::size_t n = strnlen(field, fieldSize);
    return std::strlen(name) == n && std::memcmp(field, name, n) == 0;
}

}  // namespace

// The caller owns the buffer and frees it with FreeBuffer, after a failure too, since an archive
// read can fail once the buffer is allocated.
DWORD ReadDataList(const char* name, char** buffer, DWORD* size)
{
    CGameApp* app = GetGameApp();
    if (!app || !app->ReadWholeFile(name, kDataTable, buffer, size)) return 0;
    if (HasExtension(name, "lib")) Descramble(*buffer, *size, kLayoutTableKey);
    return 1;
}

// ---- event CG list ----

DWORD CEventCgList::Load(const char* fileName)
{
    // Emptied before the read, so a failed reload leaves no old entries to be found.
    m_count = 0;
    char* data = nullptr;
    DWORD size = 0;
    if (!ReadDataList(fileName, &data, &size)) {
        FreeBuffer(&data);
        return 0;
    }
    Parse(data, size);
    FreeBuffer(&data);
    return 1;
}

DWORD CEventCgList::Parse(const char* text, DWORD size)
{
    m_count = 0;
    std::memset(m_names, 0, sizeof m_names);
    char line[kTokenSize];
    for (DWORD pos = SkipLines(text, size, kHeaderLines); pos < size && m_count < static_cast<int>(kMaxCount);) {
        pos += ReadLine(text + pos, size, pos, line, sizeof line);
        // An empty line ends the list, whatever follows it.
        if (!line[0]) break;
        ReadField(line, 0, m_names[m_count++], kNameSize);
    }
    return 1;
}

DWORD CEventCgList::LoadDefault()
{
    // Load alone does not set the flag, and Find answers -1 until it is set.
    if (!Load("イベントＣＧリスト.csv")) return 0;
    m_loaded = 1;
    return 1;
}

int CEventCgList::Find(const char* name) const
{
    if (!m_loaded || m_count <= 0) return -1;
    for (int i = 0; i < m_count; ++i)
        if (FieldEquals(m_names[i], kNameSize, name)) return i;
    return -1;
}

// ---- image alias table ----

DWORD CImageTable::Load(const char* fileName)
{
    CGameApp* app = GetGameApp();
    // Asked first because ReadDataList would log a missing file. On this way out the entries of an
    // earlier load stay in place.
    if (!app || !app->FileExists(fileName, kDataTable)) return 0;
    m_count = 0;
    char* data = nullptr;
    DWORD size = 0;
    if (ReadDataList(fileName, &data, &size)) Parse(data, size);
    FreeBuffer(&data);
    return 1;
}

DWORD CImageTable::Parse(const char* text, DWORD size)
{
    m_count = 0;
    std::memset(m_entries, 0, sizeof m_entries);
    char line[kTokenSize];
    for (DWORD pos = SkipLines(text, size, 1); pos < size && m_count < static_cast<int>(kMaxCount);) {
        pos += ReadLine(text + pos, size, pos, line, sizeof line);
        if (!line[0]) break;
        SImageAlias& e = m_entries[m_count++];
        // Column 1 is passed over. A line "a,x,b,c,10,20" gives alias a, image b and overlay c at
        // 10, 20.
        ReadField(line, 0, e.alias, sizeof e.alias);
        ReadField(line, 2, e.image, sizeof e.image);
        ReadField(line, 3, e.overlay, sizeof e.overlay);
        int x = 0, y = 0;
        GetCsvFieldInt(line, sizeof line, &x, ",", 4);
        GetCsvFieldInt(line, sizeof line, &y, ",", 5);
        e.overlayX = x;
        e.overlayY = y;
    }
    return 1;
}

// The pointer leads into the table itself, so the next Parse overwrites what it shows.
const SImageAlias* CImageTable::Find(const char* alias) const
{
    for (int i = 0; i < m_count; ++i)
        if (FieldEquals(m_entries[i].alias, sizeof m_entries[i].alias, alias)) return &m_entries[i];
    return nullptr;
}

// ---- highlight table ----

DWORD CHighlightTable::Load(const char* fileName)
{
    m_count = 0;
    char* data = nullptr;
    DWORD size = 0;
    if (ReadDataList(fileName, &data, &size)) Parse(data, size);
    FreeBuffer(&data);
    return 1;
}

DWORD CHighlightTable::Parse(const char* text, DWORD size)
{
    m_count = 0;
    std::memset(m_entries, 0, sizeof m_entries);
    char line[kTokenSize];
    // No header is skipped here: the first line is already an entry.
    for (DWORD pos = 0; pos < size && m_count < static_cast<int>(kMaxCount);) {
        pos += ReadLine(text + pos, size, pos, line, sizeof line);
        if (!line[0]) break;
        SHighlight& e = m_entries[m_count++];
        ReadField(line, 0, e.picture, sizeof e.picture);
        ReadField(line, 1, e.overlay, sizeof e.overlay);
    }
    return 1;
}

// The output is written on a match alone; after a 0 the caller must not read it.
DWORD CHighlightTable::Find(const char* picture, char* out, DWORD size) const
{
    for (int i = 0; i < m_count; ++i) {
        if (!FieldEquals(m_entries[i].picture, sizeof m_entries[i].picture, picture)) continue;
        const char* overlay = m_entries[i].overlay;
        CopyTextCut(out, size, overlay, strnlen(overlay, sizeof m_entries[i].overlay));
        return 1;
    }
    return 0;
}

DWORD CHighlightTable::Draw(CDirectDrawSurface* target, const char* picture)
{
    char overlay[kFieldSize];
    CGameApp* app = GetGameApp();
    if (!target || !app || !Find(picture, overlay, sizeof overlay)) return 1;
    // The overlay's picture becomes the alpha of a white sheet: where it is
    // bright, the target turns toward white.
    CDirectDrawSurface scratch;
    // Loaded as a picture first to give the scratch surface its size; the colours are then painted
    // over with white, and the same file is read again as the alpha plane.
    app->LoadSurfaceImage(overlay, &scratch, nullptr);
    scratch.FillRect(0, 0, scratch.GetWidth(), scratch.GetHeight(), 255, 255, 255);
    app->LoadAlphaMapImage(overlay, &scratch.GetAlphaMap(), nullptr);
    target->BitBlt(0, 0, 1024, 576, scratch, 0, 0, 2);
    return 1;
}

// ---- preloaded animation images ----

CAnimeList::~CAnimeList() { FreeSurfaces(); }

DWORD CAnimeList::Load(const char* fileName)
{
    // With the count at 0, GetSurface gives null after a failed read even though earlier surfaces
    // are still allocated.
    m_count = 0;
    char* data = nullptr;
    DWORD size = 0;
    if (!ReadDataList(fileName, &data, &size)) {
        FreeBuffer(&data);
        return 0;
    }
    Parse(data, size);
    FreeBuffer(&data);
    CGameApp* app = GetGameApp();
    // The surfaces are allocated after Parse because their number is the entry count. An empty
    // list still drops the old surfaces, and the loop is skipped.
    if (AllocSurfaces(m_count) && app)
        for (int i = 0; i < m_count; ++i) app->LoadSurfaceImage(m_files[i], &m_surfaces[i], nullptr);
    return 1;
}

DWORD CAnimeList::Parse(const char* text, DWORD size)
{
    m_count = 0;
    std::memset(m_files, 0, sizeof m_files);
    std::memset(m_names, 0, sizeof m_names);
    char line[kTokenSize];
    for (DWORD pos = SkipLines(text, size, kHeaderLines); pos < size && m_count < static_cast<int>(kMaxCount);) {
        pos += ReadLine(text + pos, size, pos, line, sizeof line);
        // An empty line names nothing: it is skipped rather than taken as a
        // copy of the line before.
        if (!line[0]) continue;
        ReadField(line, 0, m_files[m_count], kNameSize);
        ReadField(line, 1, m_names[m_count], kNameSize);
        ++m_count;
    }
    return 1;
}

DWORD CAnimeList::LoadDefault()
{
    if (!Load("先読みアニメリスト.csv")) return 0;
    m_loaded = 1;
    return 1;
}

int CAnimeList::FindByName(const char* name) const
{
    for (int i = 0; i < m_count; ++i)
        if (FieldEquals(m_names[i], kNameSize, name)) return i;
    return -1;
}

CDirectDrawSurface* CAnimeList::GetSurface(int index) const
{
    // Both limits are needed: after Parse alone the count can exceed the number of surfaces.
    return index >= 0 && index < m_count && index < m_surfaceCount ? &m_surfaces[index] : nullptr;
}

DWORD CAnimeList::AllocSurfaces(int n)
{
    // The old array goes first, also for n below 1, so that call leaves no surfaces.
    FreeSurfaces();
    if (n < 1) return 0;
    m_surfaces = new CDirectDrawSurface[n];
    m_surfaceCount = n;
    return 1;
}

DWORD CAnimeList::FreeSurfaces()
{
    for (int i = 0; i < m_surfaceCount; ++i) m_surfaces[i].Release();
    delete[] m_surfaces;
    // Null and a count of 0 make a second call, such as the destructor's, do nothing.
    m_surfaces = nullptr;
    m_surfaceCount = 0;
    return 1;
}
