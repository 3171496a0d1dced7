// `.arc` archives: an entry count, a packed flag and a scrambled directory of
// 44-byte records at the front, then the stored bytes of the entries, either
// all unchanged or all LZSS-packed.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/FileCache.h"
#include "platform/types.h"

// One directory record as it reads once unscrambled.
struct SArcRecord {
    std::string name;  // Shift-JIS, as stored (up to 32 bytes)
    DWORD size = 0;        // unpacked
    DWORD storedSize = 0;
    DWORD offset = 0;
};

// Header and directory of an archive file.
struct SArcDirectory {
    DWORD packed = 0;
    std::vector<SArcRecord> records;  // in file order
    std::uint64_t fileSize = 0;
};

class CArcFile {
public:
    static constexpr DWORD kHeaderSize = 8;
    static constexpr DWORD kRecordSize = 44;
    static constexpr DWORD kNameSize = 32;

    struct SEntry {
        std::string name;  // folded
        DWORD size = 0;
        DWORD storedSize = 0;
        DWORD offset = 0;
        DWORD position = 0;  // index of the record in the directory
    };
    // Folded name to entry, in byte order of the folded names.
    using Directory = std::map<std::string, SEntry>;

    CArcFile() = default;
    CArcFile(const CArcFile&) = delete;
    CArcFile& operator=(const CArcFile&) = delete;
    virtual ~CArcFile() = default;

    // Takes effect at the next Open; empty means an unscrambled directory.
    int SetKey(const char* key);
    CFileCache& GetCache() { return m_cache; }

    // 1 on success. 0 when the file cannot be opened (after a message box) or
    // its directory does not fit in it; the object then stays as it was.
    int Open(const char* path);
    // Null when the name is not there, its stored size is 0 or its stored
    // bytes cannot be what it claims (outside the file, or too few for its
    // size).
    const SEntry* Find(const char* name) const;
    int GetSize(const char* name, DWORD* size) const;
    // buffer must hold the entry's unpacked size (see GetSize).
    int Read(const char* name, BYTE* buffer);
    int Exists(const char* name) const;

    // Every entry, ascending by folded name.
    const Directory& GetDirectory() const { return m_directory; }
    DWORD GetEntryCount() const { return m_entryCount; }
    DWORD IsPacked() const { return m_packed; }
    DWORD IsOpened() const { return m_opened; }
    const std::string& GetPath() const { return m_path; }

    static DWORD DecodeLzss(const BYTE* src, DWORD srcSize, BYTE* dst, DWORD dstSize);
    // Adds (unscramble) or subtracts (scramble) the key bytes, running on
    // across records.
    static void UnscrambleDirectory(BYTE* bytes, size_t size, std::string_view key);
    static void ScrambleDirectory(BYTE* bytes, size_t size, std::string_view key);
    // 'A'-'Z' to lower case; a Shift-JIS lead byte and its trail byte stay.
    static std::string FoldName(std::string_view name);
    // Whether a record's stored bytes can give what it claims in a file of
    // fileSize bytes (stored size 0 counts as absent).
    static bool IsReadable(DWORD packed, DWORD size, DWORD storedSize, DWORD offset, std::uint64_t fileSize);

private:
    std::string m_path;
    std::string m_key;
    DWORD m_packed = 0;
    DWORD m_entryCount = 0;
    DWORD m_opened = 0;
    std::uint64_t m_fileSize = 0;
    Directory m_directory;
    CFileCache m_cache;
};

// Reads and checks the header and directory of an open archive file. False
// with a reason in *error when the file is too short for what the header
// promises or cannot be read.
bool ReadArcDirectory(std::FILE* file, std::string_view key, SArcDirectory* out, std::string* error);

// One file to go into an archive.
struct SArcSource {
    std::string name;  // Shift-JIS, at most 31 bytes, no folder part
    std::vector<BYTE> data;
};

// Writes an archive at a host path: the directory scrambled with key, the
// entries in the given order, all LZSS-packed or all stored as they are.
// Every packed entry is decoded again and compared before the file is
// written. An empty file is stored as one byte that reads as nothing (a
// stored size of 0 would read as absent). False with a reason in *error.
bool WriteArchive(const std::string& hostPath, const std::vector<SArcSource>& files, bool packed,
                  std::string_view key, std::string* error);
