/*
 * Reads named entries out of a single archive file and writes such files. The layout is an 8-byte
 * header with the entry count and a packed flag, a directory of fixed-size records scrambled with
 * a key, and then the entries' data. SetKey must come before Open, which loads the directory into
 * a map by folded name; GetSize, Exists and Read then look names up through Find. The archive is
 * not held open: Exists and Read open it again by its path. WriteArchive produces the same layout
 * and checks names and packed data before it creates the file.
 */
#include "engine/ArcFile.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <set>

#include "engine/Lzss.h"
#include "platform/charset.h"
#include "platform/dialog.h"
#include "platform/files.h"

namespace {

constexpr DWORD kMaxKey = 255;
// No flag group of LZSS gives more than 144 bytes from 17, so no entry can
// unpack to more than 9 bytes for each stored one.
constexpr std::uint64_t kMaxExpansion = 9;

DWORD GetU32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }

void PutU32(BYTE* p, DWORD v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
    p[2] = static_cast<BYTE>(v >> 16);
    p[3] = static_cast<BYTE>(v >> 24);
}

// Opens a regular file of the program's (Shift-JIS) path for reading.
std::FILE* OpenArchive(const std::string& path, std::uint64_t* size)
{
    std::FILE* f = std::fopen(platform::MapPath(path).c_str(), "rb");
    if (!f) return nullptr;
    struct stat st{};
    // fopen can succeed on a folder, so anything but a regular file is turned away here.
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        return nullptr;
    }
    if (size) *size = static_cast<std::uint64_t>(st.st_size);
    return f;
}

// False means only that the seek failed. A short read still returns true and shows in got, so a
// caller that needs every byte must compare it.
bool ReadAt(std::FILE* f, std::uint64_t offset, BYTE* buffer, size_t size, size_t* got)
{
    *got = 0;
    if (fseeko(f, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
    *got = std::fread(buffer, 1, size, f);
    return true;
}

void ShowMissing(const std::string& path)
{
    const std::string text = path + "ファイルが見当たりません\n";
    MessageBoxA(nullptr, text.c_str(), nullptr, MB_OK);
}

}  // namespace

// A null key becomes an empty one, which leaves the directory bytes as they are. Longer keys are
// cut to 255 bytes.
int CArcFile::SetKey(const char* key)
{
    m_key.assign(key ? key : "", key ? strnlen(key, kMaxKey) : 0);
    return 0;
}

std::string CArcFile::FoldName(std::string_view name)
{
    std::string out(name);
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        // Trail bytes can have the values of ASCII letters: ア is hex 83 41 in Shift-JIS, and
        // folding its 41 would turn it into another character.
        if (platform::IsSjisLead(c))
            ++i;  // the trail byte stays as it is
        else if (c >= 'A' && c <= 'Z')
            out[i] = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// Adds the key bytes modulo 256, with the key running on across record boundaries: for a key byte
// of hex 41, F0 becomes 31. ScrambleDirectory subtracts the same sequence, so both must start at
// the directory's first byte.
void CArcFile::UnscrambleDirectory(BYTE* bytes, size_t size, std::string_view key)
{
    if (key.empty()) return;
    for (size_t p = 0, k = 0; p < size; ++p) {
        bytes[p] = static_cast<BYTE>(bytes[p] + static_cast<BYTE>(key[k]));
        if (++k == key.size()) k = 0;
    }
}

void CArcFile::ScrambleDirectory(BYTE* bytes, size_t size, std::string_view key)
{
    if (key.empty()) return;
    for (size_t p = 0, k = 0; p < size; ++p) {
        bytes[p] = static_cast<BYTE>(bytes[p] - static_cast<BYTE>(key[k]));
        if (++k == key.size()) k = 0;
    }
}

// With 100 stored bytes, a packed entry may claim up to 900 bytes and an unpacked one up to 100.
bool CArcFile::IsReadable(DWORD packed, DWORD size, DWORD storedSize, DWORD offset, std::uint64_t fileSize)
{
    // An entry with no stored bytes counts as unreadable, which is why WriteArchive stores one
    // byte for an empty file.
    if (!storedSize) return false;
    if (std::uint64_t{offset} + storedSize > fileSize) return false;
    // Claims that the stored bytes cannot meet would have callers size
    // buffers after them; a stored size above the unpacked one is fine.
    return packed ? size <= kMaxExpansion * storedSize : size <= storedSize;
}

DWORD CArcFile::DecodeLzss(const BYTE* src, DWORD srcSize, BYTE* dst, DWORD dstSize)
{
    return LzssDecode(src, srcSize, dst, dstSize);
}

// Leaves the file open for the caller and touches out only after both the header and the directory
// have been read. The error pointer may be null.
bool ReadArcDirectory(std::FILE* file, std::string_view key, SArcDirectory* out, std::string* error)
{
    auto fail = [error](const char* why) {
        if (error) *error = why;
        return false;
    };
    struct stat st{};
    if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) return fail("not a regular file");
    const std::uint64_t fileSize = static_cast<std::uint64_t>(st.st_size);
    if (fileSize < CArcFile::kHeaderSize) return fail("shorter than the 8-byte header");
    BYTE header[CArcFile::kHeaderSize];
    size_t got = 0;
    if (!ReadAt(file, 0, header, sizeof header, &got) || got != sizeof header) return fail("cannot read the header");
    const DWORD count = GetU32(header);
    const std::uint64_t dirSize = std::uint64_t{count} * CArcFile::kRecordSize;
    // Tested before the vector is sized, so a wrong count cannot ask for more memory than the file
    // is long.
    if (CArcFile::kHeaderSize + dirSize > fileSize) return fail("the directory runs past the end of the file");

    std::vector<BYTE> bytes(static_cast<size_t>(dirSize));
    if (!ReadAt(file, CArcFile::kHeaderSize, bytes.data(), bytes.size(), &got) || got != bytes.size())
        return fail("cannot read the directory");
    CArcFile::UnscrambleDirectory(bytes.data(), bytes.size(), key);

    out->packed = GetU32(header + 4);
    out->fileSize = fileSize;
    out->records.clear();
    out->records.resize(count);
    for (DWORD i = 0; i < count; ++i) {
        const BYTE* r = bytes.data() + size_t{i} * CArcFile::kRecordSize;
        const char* name = reinterpret_cast<const char*>(r);
        SArcRecord& rec = out->records[i];
        rec.name.assign(name, strnlen(name, CArcFile::kNameSize));  // a name may fill its field
        rec.size = GetU32(r + 32);
        rec.storedSize = GetU32(r + 36);
        rec.offset = GetU32(r + 40);
    }
    return true;
}

int CArcFile::Open(const char* path)
{
    const std::string p = path ? path : "";
    std::uint64_t fileSize = 0;
    std::FILE* f = OpenArchive(p, &fileSize);
    if (!f) {
        ShowMissing(p);
        return 0;
    }
    // Read into a local first: on failure the directory of the archive opened before stays in use.
    SArcDirectory dir;
    const bool ok = ReadArcDirectory(f, m_key, &dir, nullptr);
    std::fclose(f);
    if (!ok) return 0;

    m_directory.clear();
    m_cache.Clear();  // its copies belong to the archive read before
    for (DWORD i = 0; i < dir.records.size(); ++i) {
        const SArcRecord& r = dir.records[i];
        SEntry e;
        e.name = FoldName(r.name);
        e.size = r.size;
        e.storedSize = r.storedSize;
        e.offset = r.offset;
        e.position = i;
        std::string key = e.name;
        m_directory.insert_or_assign(std::move(key), std::move(e));  // a later record of the same name wins
    }
    m_packed = dir.packed;
    m_entryCount = static_cast<DWORD>(dir.records.size());
    m_fileSize = dir.fileSize;
    m_opened = 1;
    m_path = p;
    return 1;
}

// The returned pointer aims into the directory map, so it lasts until the next successful Open. An
// entry whose sizes do not fit the file is treated as absent.
const CArcFile::SEntry* CArcFile::Find(const char* name) const
{
    if (!name || m_directory.empty()) return nullptr;
    const auto it = m_directory.find(FoldName(name));
    if (it == m_directory.end()) return nullptr;
    const SEntry& e = it->second;
    return IsReadable(m_packed, e.size, e.storedSize, e.offset, m_fileSize) ? &e : nullptr;
}

int CArcFile::GetSize(const char* name, DWORD* size) const
{
    const SEntry* e = Find(name);
    if (size) *size = e ? e->size : 0;
    return e ? 1 : 0;
}

int CArcFile::Exists(const char* name) const
{
    if (!Find(name)) return 0;
    // The entry is known from Open; this checks that the file itself can still be opened.
    std::FILE* f = OpenArchive(m_path, nullptr);
    if (!f) return 0;
    std::fclose(f);
    return 1;
}

// The caller's buffer must hold as many bytes as GetSize reports, since both ways of reading may
// fill it up to that size.
int CArcFile::Read(const char* name, BYTE* buffer)
{
    const SEntry* e = Find(name);
    if (!e) return 0;
    std::uint64_t fileSize = 0;
    std::FILE* f = OpenArchive(m_path, &fileSize);
    if (!f) {
        ShowMissing(m_path);
        return 0;
    }
    // The file may have changed since Open.
    if (!IsReadable(m_packed, e->size, e->storedSize, e->offset, fileSize)) {
        std::fclose(f);
        return 0;
    }
    size_t got = 0;
    if (m_packed) {
        // Consulted only after the file was opened and checked, so a cached copy is not served for
        // an archive that has gone. If CopyOut fails, the entry is read from the file.
        if (const DWORD handle = m_cache.Find(name); handle && m_cache.CopyOut(handle, buffer, e->size)) {
            std::fclose(f);
            return 1;
        }
        std::unique_ptr<BYTE[]> stored(new (std::nothrow) BYTE[e->storedSize]);
        if (!stored || !ReadAt(f, e->offset, stored.get(), e->storedSize, &got)) {
            std::fclose(f);
            return 0;
        }
        DecodeLzss(stored.get(), static_cast<DWORD>(got), buffer, e->size);
        m_cache.Add(name, buffer, e->size);
    } else {
        // Never more than the caller's buffer holds, whatever the stored size says.
        if (!ReadAt(f, e->offset, buffer, e->size, &got)) {
            std::fclose(f);
            return 0;
        }
    }
    std::fclose(f);
    return 1;
}

bool WriteArchive(const std::string& hostPath, const std::vector<SArcSource>& files, bool packed,
                  std::string_view key, std::string* error)
{
    auto fail = [error](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    const size_t count = files.size();
    // Keeps the header and directory within 32 bits, the width of the stored offsets.
    if (count > (0xFFFFFFFFull - CArcFile::kHeaderSize) / CArcFile::kRecordSize) return fail("too many entries");

    std::set<std::string> seen;
    for (const SArcSource& s : files) {
        const std::string shown = platform::Cp932ToUtf8(s.name);
        if (s.name.empty()) return fail("an entry has no name");
        // A name that would fill its field is refused, so at least one zero follows each name in
        // the zeroed directory.
        if (s.name.size() >= CArcFile::kNameSize)
            return fail("name longer than 31 bytes: " + shown);
        for (size_t i = 0; i < s.name.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(s.name[i]);
            if (c == 0 || c == '/' || c == '\\') return fail("name with a folder part or a NUL: " + shown);
            // Steps over the trail byte, which may look like a backslash: ソ is hex 83 5C in
            // Shift-JIS. The increment runs for lead bytes only.
            if (platform::IsSjisLead(c) && ++i == s.name.size())
                return fail("name ends inside a double-byte character: " + shown);
        }
        // Compares folded names, because Open would keep only the last of two that match.
        if (!seen.insert(CArcFile::FoldName(s.name)).second)
            return fail("two entries of the same name (letter case aside): " + shown);
        if (s.data.size() > 0xFFFFFFFFull) return fail("file larger than 4 GB: " + shown);
    }

    std::vector<std::vector<BYTE>> packedData(packed ? count : 0);
    std::vector<BYTE> directory(count * CArcFile::kRecordSize);
    std::uint64_t offset = CArcFile::kHeaderSize + directory.size();
    static const BYTE kNothing[1] = {0};  // an empty file: one byte that gives no output
    for (size_t i = 0; i < count; ++i) {
        const SArcSource& s = files[i];
        size_t storedSize = s.data.size();
        if (packed) {
            packedData[i] = LzssEncode(s.data.data(), s.data.size());
            // Each packed entry is decoded and compared with its source before anything is
            // written.
            std::vector<BYTE> check(s.data.size());
            const DWORD n = LzssDecode(packedData[i].data(), static_cast<DWORD>(packedData[i].size()), check.data(),
                                       static_cast<DWORD>(check.size()));
            if (n != s.data.size() || check != s.data)
                return fail("packed entry does not decode back: " + platform::Cp932ToUtf8(s.name));
            storedSize = packedData[i].size();
        }
        if (!storedSize) storedSize = sizeof kNothing;
        if (offset + storedSize > 0xFFFFFFFFull) return fail("archive larger than 4 GB");
        BYTE* r = directory.data() + i * CArcFile::kRecordSize;
        std::memcpy(r, s.name.data(), s.name.size());
        PutU32(r + 32, static_cast<DWORD>(s.data.size()));
        PutU32(r + 36, static_cast<DWORD>(storedSize));
        PutU32(r + 40, static_cast<DWORD>(offset));
        offset += storedSize;
    }
    CArcFile::ScrambleDirectory(directory.data(), directory.size(), key);

    // Created only after all the checks, so a refused entry leaves an existing file at this path
    // untouched.
    std::FILE* f = std::fopen(hostPath.c_str(), "wb");
    if (!f) return fail("cannot create " + hostPath + ": " + std::strerror(errno));
    BYTE header[CArcFile::kHeaderSize];
    PutU32(header, static_cast<DWORD>(count));
    PutU32(header + 4, packed ? 1 : 0);
    bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header &&
              (directory.empty() || std::fwrite(directory.data(), 1, directory.size(), f) == directory.size());
    for (size_t i = 0; ok && i < count; ++i) {
        // The bytes written must match the stored size chosen above, one byte for an empty entry,
        // or every later offset would be wrong.
        const std::vector<BYTE>& data = packed ? packedData[i] : files[i].data;
        const BYTE* p = data.empty() ? kNothing : data.data();
        const size_t n = data.empty() ? 1 : data.size();
        ok = std::fwrite(p, 1, n, f) == n;
    }
    // fclose stands first so that it runs even after a failed write, and its own failure, such as
    // buffered data that could not be written, counts too.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) {
        std::remove(hostPath.c_str());
        return fail("cannot write " + hostPath);
    }
    return true;
}
