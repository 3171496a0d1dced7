#include "engine/FileCache.h"

#include <cstring>
#include <new>
#include <utility>

#include "engine/ArcFile.h"
#include "platform/time.h"

CFileCache::~CFileCache() { Clear(); }

void CFileCache::Clear()
{
    for (SEntry* e : m_entries) {
        delete[] e->copy;
        delete e;
    }
    std::vector<SEntry*>().swap(m_entries);
    m_total = 0;
}

DWORD CFileCache::Find(std::string_view name) const
{
    if (m_entries.empty()) return 0;
    // Folded as the directory folds, so trail bytes of double-byte
    // characters are compared exactly.
    const std::string key = CArcFile::FoldName(name);
    for (size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i]->name == key) return static_cast<DWORD>(i + 1);
    return 0;
}

DWORD CFileCache::Contains(std::string_view name) const { return Find(name) ? 1 : 0; }

DWORD CFileCache::CopyOut(DWORD handle, BYTE* buffer, DWORD size)
{
    if (!m_budget || handle == 0 || handle > m_entries.size()) return 0;
    SEntry* e = m_entries[handle - 1];
    if (size > e->size) return 0;
    if (size) std::memcpy(buffer, e->copy, size);
    ++e->hits;
    Sort();
    Evict();
    return 1;
}

DWORD CFileCache::Add(std::string_view name, const BYTE* data, DWORD size)
{
    if (!m_budget) return 0;
    if (Contains(name)) return 1;
    BYTE* copy = new (std::nothrow) BYTE[size ? size : 1];
    SEntry* e = copy ? new (std::nothrow) SEntry : nullptr;
    if (!e) {
        delete[] copy;
        return 0;  // no room: the caller has its data, only the copy is lost
    }
    m_total += size;
    Sort();
    Evict();
    e->name = CArcFile::FoldName(name);
    e->size = size;
    if (size) std::memcpy(copy, data, size);
    e->copy = copy;
    e->time = timeGetTime();
    m_entries.push_back(e);
    return 0;
}

void CFileCache::Sort()
{
    if (m_entries.size() < 2) return;
    // Two passes of the same exchange sort, by time and then by hits; the
    // order among equal hits is what the first pass leaves.
    auto pass = [this](DWORD SEntry::*key) {
        for (size_t i = 0; i < m_entries.size(); ++i)
            for (size_t j = i; j < m_entries.size(); ++j)
                if (m_entries[i]->*key < m_entries[j]->*key) std::swap(m_entries[i], m_entries[j]);
    };
    pass(&SEntry::time);
    pass(&SEntry::hits);
}

void CFileCache::Evict()
{
    while (m_total > m_budget && !m_entries.empty()) {
        SEntry* e = m_entries.back();
        m_entries.pop_back();
        m_total -= e->size;
        delete[] e->copy;
        delete e;
    }
}
