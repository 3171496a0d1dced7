// Copies of decoded archive entries, kept within a byte budget so that a
// second read of the same name copies instead of decoding again.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

class CFileCache {
public:
    struct SEntry {
        std::string name;  // folded as the archive directory folds names
        DWORD size = 0;
        DWORD hits = 0;
        BYTE* copy = nullptr;
        DWORD time = 0;  // timeGetTime() when added
    };

    static constexpr DWORD kDefaultLimit = 20000000;

    CFileCache() = default;
    CFileCache(const CFileCache&) = delete;
    CFileCache& operator=(const CFileCache&) = delete;
    virtual ~CFileCache();

    // 0 switches the cache off; entries already held stay until the next eviction.
    void SetLimit(DWORD budget) { m_budget = budget; }
    DWORD GetLimit() const { return m_budget; }

    DWORD Contains(std::string_view name) const;
    // Position of the entry + 1 (never 0), or 0 when the name is not held.
    DWORD Find(std::string_view name) const;
    // Copies `size` bytes of the entry into buffer, counts a hit and reorders.
    // 1 when copied; 0 (nothing copied) when the cache is off, the handle is
    // not valid or the entry holds fewer than `size` bytes.
    DWORD CopyOut(DWORD handle, BYTE* buffer, DWORD size);
    // 1 when the name was already held (nothing added), else 0.
    DWORD Add(std::string_view name, const BYTE* data, DWORD size);
    void Clear();

    std::uint64_t GetTotal() const { return m_total; }
    const std::vector<SEntry*>& GetEntries() const { return m_entries; }

private:
    void Sort();
    void Evict();

    DWORD m_budget = kDefaultLimit;
    std::uint64_t m_total = 0;        // may pass 4 GB for a moment: one entry can be that large
    std::vector<SEntry*> m_entries;   // eviction order: the last goes first
};
