// The file cache: budget, eviction order, hits and folded names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/FileCache.h"
#include "platform/headless/Headless.h"
#include "platform/time.h"

namespace {

using Bytes = std::vector<BYTE>;

class FileCache : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::headless::Reset();
        platform::UseVirtualClock(true);
        platform::SetVirtualTime(0);
    }
    // Adds `size` bytes of `fill` at virtual time t.
    DWORD AddAt(const char* name, DWORD size, DWORD t, BYTE fill = 0)
    {
        platform::SetVirtualTime(t);
        const Bytes data(size, fill);
        return cache.Add(name, data.data(), size);
    }
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const CFileCache::SEntry* e : cache.GetEntries()) names.push_back(e->name);
        return names;
    }

    CFileCache cache;
};

TEST_F(FileCache, BudgetZeroKeepsNothing)
{
    EXPECT_EQ(cache.GetLimit(), 20000000u);
    cache.SetLimit(0);
    EXPECT_EQ(AddAt("a", 10, 0), 0u);
    EXPECT_EQ(cache.Find("a"), 0u);
    EXPECT_EQ(cache.GetTotal(), 0u);

    // Switched off with an entry held: it stays, but nothing is copied out.
    cache.SetLimit(100);
    AddAt("b", 4, 0, 9);
    cache.SetLimit(0);
    BYTE buf[4] = {1, 1, 1, 1};
    EXPECT_EQ(cache.CopyOut(cache.Find("b"), buf, 4), 0u);
    EXPECT_EQ(buf[0], 1);
}

TEST_F(FileCache, NamesAreComparedFolded)
{
    EXPECT_EQ(AddAt("Title.BMP", 5, 0), 0u);
    EXPECT_EQ(AddAt("TITLE.bmp", 7, 1), 1u);  // already held: nothing changes
    EXPECT_EQ(cache.GetTotal(), 5u);
    EXPECT_EQ(cache.GetEntries().size(), 1u);
    EXPECT_EQ(cache.Find("title.bmp"), 1u);  // position + 1, never 0

    AddAt("\x83\x41.txt", 3, 2);  // trail byte 'A'
    EXPECT_EQ(cache.Contains("\x83\x41.TXT"), 1u);
    EXPECT_EQ(cache.Contains("\x83\x61.txt"), 0u);
}

TEST_F(FileCache, EvictionFromTheEndAfterSorting)
{
    struct Case {
        const char* what;
        DWORD secondTime;
        std::vector<std::string> left;
        std::uint64_t total;
    };
    const Case cases[] = {
        // The newer 30 sorts first; dropping the 60 is enough.
        {"distinct times", 10, {"b", "c"}, 80},
        // Equal keys are never exchanged: the 30 goes, then the 60.
        {"equal times", 0, {"c"}, 50},
    };
    for (const Case& c : cases) {
        cache.Clear();
        cache.SetLimit(100);
        AddAt("a", 60, 0);
        AddAt("b", 30, c.secondTime);
        EXPECT_EQ(AddAt("c", 50, 20), 0u) << c.what;
        EXPECT_EQ(Names(), c.left) << c.what;
        EXPECT_EQ(cache.GetTotal(), c.total) << c.what;
    }
}

TEST_F(FileCache, OversizedEntryIsKeptAlone)
{
    cache.SetLimit(100);
    AddAt("a", 40, 0);
    AddAt("b", 30, 1);
    AddAt("big", 150, 2);
    EXPECT_EQ(Names(), std::vector<std::string>{"big"});
    EXPECT_EQ(cache.GetTotal(), 150u);
}

TEST_F(FileCache, CopyOutCountsHitsAndChecksTheSize)
{
    cache.SetLimit(1000);
    AddAt("a", 4, 0, 0xA1);
    AddAt("b", 4, 1, 0xB2);
    AddAt("c", 4, 2, 0xC3);
    BYTE buf[8] = {};
    EXPECT_EQ(cache.CopyOut(cache.Find("a"), buf, 8), 0u);  // more than it holds
    EXPECT_EQ(buf[0], 0);
    EXPECT_EQ(cache.CopyOut(0, buf, 1), 0u);
    EXPECT_EQ(cache.CopyOut(9, buf, 1), 0u);

    EXPECT_EQ(cache.CopyOut(cache.Find("a"), buf, 4), 1u);
    EXPECT_EQ(Bytes(buf, buf + 5), (Bytes{0xA1, 0xA1, 0xA1, 0xA1, 0}));
    EXPECT_EQ(Names().front(), "a");
    EXPECT_EQ(cache.GetEntries().front()->hits, 1u);
    // Among equal hits the exchange passes leave b before c here.
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "b", "c"}));
}

}  // namespace
