// The read-text record: the count rules, where a position stands in the
// counts, "kidoku.dat" against a golden file of a three-script archive,
// damaged files, replacing the file, selecting scripts and the name key.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "GameTestSupport.h"
#include "engine/ArcFile.h"
#include "engine/DataKeys.h"
#include "game/GameOptions.h"
#include "game/GameScriptHost.h"
#include "game/PageRule.h"
#include "game/ReadTextFlags.h"
#include "game/Variables.h"
#include "platform/files.h"

namespace {

using Bytes = std::vector<BYTE>;

// With p at -1 the whole script is counted; otherwise only the tags passed before byte p.
LONG Messages(const std::string& s, LONG p = -1)
{
    return CReadTextFlags::CountMessages(s.data(), static_cast<DWORD>(s.size()), p);
}
LONG Choices(const std::string& s, LONG p = -1)
{
    return CReadTextFlags::CountChoices(s.data(), static_cast<DWORD>(s.size()), p);
}

// A KW tag ends a page in any case of letters but not with anything after the name, even a blank.
// TW and SltAdd go by their beginning, so <TwX> and <SLTADDX> count too. Tags inside either kind
// of comment are left out, while a tag straight after a closed comment counts.
TEST(ReadTextCounts, PageEndsAndChoicesByOneRule)
{
    struct Case {
        const char* script;
        LONG messages, choices;
    } cases[] = {
        {"a<KW>\r\n", 1, 0},
        {"a<kw>\r\n", 1, 0},  // the runner ends a page here too
        {"a<Kw>\r\n", 1, 0},
        {"a<KW 1>\r\n", 0, 0},
        {"a<KW >\r\n", 0, 0},
        {"<tw 500>\r\n<TW>\r\n<TwX>\r\n", 3, 0},
        {"<T 500>\r\n", 0, 0},
        {"<SltAdd a,b>\r\n<sltadd c>\r\n<SLTADDX>\r\n<Slt a>\r\n<SltRun>\r\n", 0, 3},
        {"// <KW>\r\n/* <SltAdd x> */<KW>\r\n", 1, 0},
        {"[top]x<KW>\r\n[end]", 1, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Messages(c.script), c.messages) << c.script;
        EXPECT_EQ(Choices(c.script), c.choices) << c.script;
    }
    EXPECT_TRUE(IsPageEndTag("<kW>"));
    EXPECT_FALSE(IsPageEndTag("<KWX>"));
    EXPECT_FALSE(IsPageEndTag("<K"));
    EXPECT_TRUE(IsChoiceTag("<sLTaDD"));
    EXPECT_FALSE(IsChoiceTag("<SltAd"));
}

// The index a jump or a save sets must be the one the runner reaches by
// reading from the start: the count of page ends (choices) already passed.
TEST(ReadTextCounts, APositionGetsTheIndexTheRunnerHasThere)
{
    // Three page ends (<KW>, <TW 10>, <kw>) and three choices; <KW 1> is there as a tag that must
    // not move the message index.
    const std::string script =
        "[top]一<KW>\r\n<SltAdd a><SltAdd b><SltRun>\r\n[mid]二<TW 10>\r\n<KW 1>\r\n<JumpR x>\r\n[last]三<kw>\r\n"
        "<SltAdd c>\r\n";
    CScriptParser parser;
    parser.SetOverflowBox(0);
    char unit[kScriptUnitSize];
    const DWORD length = static_cast<DWORD>(script.size());
    LONG messages = 0, choices = 0;
    std::vector<DWORD> checked;
    // The loop moves on by what ReadUnit returns, so it relies on each unit being at least one
    // byte long.
    for (DWORD at = 0; at < length;) {
        // Compared before the unit is read: a tag that starts exactly at this position is not
        // passed yet and must not be counted.
        EXPECT_EQ(Messages(script, static_cast<LONG>(at)), messages) << "at " << at;
        EXPECT_EQ(Choices(script, static_cast<LONG>(at)), choices) << "at " << at;
        checked.push_back(at);
        const DWORD next = parser.ReadUnit(script.data(), length, at, unit, sizeof unit, 0);
        if (IsPageEndTag(unit)) ++messages;
        if (IsChoiceTag(unit)) ++choices;
        at = next;
    }
    EXPECT_EQ(messages, 3);
    EXPECT_EQ(choices, 3);
    // Label positions fall inside a unit: still the count passed.
    for (const char* label : {"[top]", "[mid]", "[last]"}) {
        // Just behind the label, where a jump lands. The label holds no tag, so the count must
        // equal the one at its opening bracket.
        const LONG p = static_cast<LONG>(script.find(label) + std::strlen(label));
        const LONG before = static_cast<LONG>(script.find(label));
        EXPECT_EQ(Messages(script, p), Messages(script, before)) << label;
    }
    // One <KW> and two <SltAdd> tags stand before [mid].
    EXPECT_EQ(Messages(script, static_cast<LONG>(script.find("[mid]") + 5)), 1);
    EXPECT_EQ(Choices(script, static_cast<LONG>(script.find("[mid]") + 5)), 2);
}

// ------------------------------------------------------------ the file

class ArchiveHost : public CScriptHost {
public:
    // The size is asked first because the buffer has to be large enough before Read fills it. The
    // text gets no terminating zero; its length is the size of the vector. An unknown name returns
    // 0 and leaves the vector as it was.
    DWORD ReadScript(const char* name, std::vector<char>& text) override
    {
        DWORD size = 0;
        if (!archive.GetSize(name, &size)) return 0;
        text.resize(size);
        return archive.Read(name, reinterpret_cast<BYTE*>(text.data())) ? 1 : 0;
    }
    DWORD IsArchiveMode() override { return archiveMode; }
    DWORD IsReadTracking() override { return readTracking; }
    // No variables exist for this host: each lookup reports not found and leaves the output alone.
    DWORD FindNumberVariable(const char*, LONG*) override { return 0; }
    std::string MakeInstallFilePath(const char* name) override { return install + name; }
    void CreateInstallFolder(const char* folder) override { CreateDirectoryA((install + folder).c_str(), nullptr); }
    void LogError(const char* message, const char* detail) override
    {
        // Kept in a list instead of a log file, so that tests can count the reports and look at
        // how they begin.
        logs.push_back(std::string(message) + " [" + detail + "]");
    }

    CArcFile archive;
    std::string install;  // ends in "/"
    DWORD archiveMode = 1;
    DWORD readTracking = 1;
    std::vector<std::string> logs;
};

// The length is passed in, and the rest of the 32-byte field is filled with zeros, as the
// comparison with the saved file covers the whole field.
Bytes Name(const char* scrambled, size_t n)
{
    Bytes b(scrambled, scrambled + n);
    b.resize(32, 0);
    return b;
}

// Written by hand: a.txt (2 messages, 1 choice), b.txt (choices only),
// main.txt (3 messages), with the marks the test sets; names moved by 'z'.
Bytes Golden()
{
    Bytes g = {0, 0, 0, 0, 3, 0, 0, 0};
    auto add = [&g](const Bytes& b) { g.insert(g.end(), b.begin(), b.end()); };
    add({2, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    add(Name("\xDB\xA8\xEE\xF2\xEE", 5));
    add({0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 2, 0, 0, 0});
    add(Name("\xDC\xA8\xEE\xF2\xEE", 5));
    add({3, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 2, 0, 0, 0});
    add(Name("\xE7\xDB\xE3\xE8\xA8\xEE\xF2\xEE", 8));
    return g;
}

class ReadTextFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The golden names are scrambled with this letter. If the key changed, this line would say
        // so before a comparison of bytes fails without a clear reason.
        ASSERT_EQ(kReadTextKey[0], 'z');
        // A writable array, because mkdtemp puts the generated name in place of the X letters.
        char pattern[] = "/tmp/vkt-readtext-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        host.install = dir + "/";
        // Three of the six may enter the record. ver.txt and bg.bmp contain a page end, so taking
        // them by mistake would raise the script count; empty.txt is a script without messages or
        // choices and is left out as well. A.TXT is in capitals and main.txt comes first, to show
        // that the record folds names and lists a, b, main.
        const std::vector<SArcSource> files = {
            {"main.txt", Of("<TW 100>\r\n<KW>\r\n<KW 1>\r\n<KW>\r\n")},
            {"A.TXT", Of("一<KW>\r\n<SltAdd x,y>\r\n二<kw>\r\n")},
            {"b.txt", Of("<SltAdd p>\r\n<SltAdd q>\r\n<SltRun>\r\n")},
            {"ver.txt", Of("<KW>\r\n")},
            {"empty.txt", Of("text only<Wait 10>\r\n")},
            {"bg.bmp", Of("<KW>\r\n")},
        };
        std::string error;
        ASSERT_TRUE(WriteArchive(dir + "/msg.arc", files, true, kArchiveKey, &error)) << error;
        // The key must be the one the archive was written with, and it is set before the archive
        // is opened.
        host.archive.SetKey(kArchiveKey);
        ASSERT_EQ(host.archive.Open((dir + "/msg.arc").c_str()), 1);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    static Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }
    std::string RecordPath() const { return dir + "/sys/kidoku.dat"; }
    // A missing file gives an empty vector, which then differs from the golden bytes instead of
    // stopping the test.
    Bytes ReadRecord() const
    {
        std::ifstream in(RecordPath(), std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    void WriteRecord(const Bytes& b) const
    {
        std::filesystem::create_directories(dir + "/sys");
        std::ofstream(RecordPath(), std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                            static_cast<std::streamsize>(b.size()));
    }
    // Leaves the marks the golden file holds: message 1 of a.txt, choice 0 of b.txt, messages 0
    // and 2 of main.txt. Selecting a script also sets the current message from the position, and
    // the marking calls work on that current place, so the order of calls matters.
    void Mark(CReadTextFlags& r)
    {
        ASSERT_EQ(r.SelectScript("a.txt", 9), 1u);  // just after the first page end
        EXPECT_EQ(r.GetCurrentMessage(), 1);
        EXPECT_EQ(r.MarkCurrentMessageRead(), 1u);
        ASSERT_EQ(r.SelectScript("b.txt", 0), 1u);
        EXPECT_EQ(r.MarkChoiceRead(0), 1u);
        ASSERT_EQ(r.SelectScript("main.txt", 0), 1u);
        r.MarkCurrentMessageRead();
        // Two steps forward without a mark between them leave message 1 unread, so the file has a
        // gap that a mere "read up to here" could not describe.
        r.NextMessage();
        r.NextMessage();
        r.MarkCurrentMessageRead();
    }

    std::string dir;
    ArchiveHost host;
};

TEST_F(ReadTextFileTest, GoldenFileOfAThreeScriptArchive)
{
    CReadTextFlags record(&host);
    ASSERT_EQ(record.Build(host.archive), 1u);
    ASSERT_EQ(record.GetScriptCount(), 3);
    Mark(record);
    EXPECT_EQ(record.Save(kReadTextFileName), 1u);
    EXPECT_EQ(ReadRecord(), Golden());
    // The new file is written under this name first; after a good save it must be gone.
    EXPECT_FALSE(std::filesystem::exists(RecordPath() + ".new"));

    CReadTextFlags loaded(&host);
    EXPECT_EQ(loaded.Load(host.archive, kReadTextFileName), 1u);
    EXPECT_EQ(loaded.Serialize(), Golden());
    EXPECT_EQ(loaded.IsMessageRead(0, 0), 0u);
    EXPECT_EQ(loaded.IsMessageRead(0, 1), 1u);
    EXPECT_EQ(loaded.IsMessageRead(2, 2), 1u);
    // main.txt has messages 0 to 2 and the record scripts 0 to 2: an index just past either end
    // counts as unread and must not read beyond the tables.
    EXPECT_EQ(loaded.IsMessageRead(2, 3), 0u);
    EXPECT_EQ(loaded.IsMessageRead(3, 0), 0u);
    // The number of messages in all scripts before this one: 2 from a.txt and 0 from b.txt.
    EXPECT_EQ(loaded.GetScript(2)->firstMessage, 2u);
    EXPECT_TRUE(host.logs.empty());
}

// Load returns 1 in all these cases and falls back on tables built from the archive, with no
// message marked. The difference is in the report: a file that is absent is not logged, while one
// that exists but does not fit is logged once. The sizes inside the file are therefore checked
// against its real length, at both ends: too few bytes and one too many.
TEST_F(ReadTextFileTest, MissingShortOrDamagedFilesGiveFreshTables)
{
    const Bytes g = Golden();
    // Changes one byte in a copy, so that the cases do not affect each other.
    auto with = [&g](size_t at, BYTE v) {
        Bytes b = g;
        b[at] = v;
        return b;
    };
    struct Case {
        const char* what;
        Bytes file;
        bool reported;
    } cases[] = {
        {"missing", {}, false},
        {"empty", Bytes{}, true},
        {"header only", Bytes(g.begin(), g.begin() + 8), true},
        {"cut by one byte", Bytes(g.begin(), g.end() - 1), true},
        {"more scripts than bytes", with(4, 200), true},
        {"message count past the end", with(11, 0x7F), true},
        {"choice count past the end", with(14, 0xFF), true},
        {"a byte after the end", [&g] { Bytes b = g; b.push_back(0); return b; }(), true},
    };
    for (const Case& c : cases) {
        // Removed so that the missing case finds no file.
        std::filesystem::remove_all(dir + "/sys");
        if (std::string(c.what) != "missing") WriteRecord(c.file);
        host.logs.clear();
        CReadTextFlags record(&host);
        EXPECT_EQ(record.Load(host.archive, kReadTextFileName), 1u) << c.what;
        ASSERT_EQ(record.GetScriptCount(), 3) << c.what;
        for (LONG s = 0; s < 3; ++s)
            for (BYTE f : record.GetScript(s)->messageFlags) EXPECT_EQ(f, 0) << c.what;
        EXPECT_EQ(host.logs.size(), c.reported ? 1u : 0u) << c.what;
        if (c.reported && !host.logs.empty()) {
            // rfind with start 0 can match only at the beginning, so this checks how the report
            // starts.
            EXPECT_EQ(host.logs[0].rfind("[×]", 0), 0u);
        }
    }
}

// A folder in the place of the new file blocks the writing. The record in memory has no marks and
// so differs from the golden bytes: finding those on disk proves that the old file was not
// touched. Save returns 1 here too, so the bytes are what counts.
TEST_F(ReadTextFileTest, TheOldFileStaysUntilTheNewOneIsWhole)
{
    WriteRecord(Golden());
    std::filesystem::create_directories(RecordPath() + ".new");  // the new file cannot be written
    CReadTextFlags record(&host);
    record.Build(host.archive);
    EXPECT_EQ(record.Save(kReadTextFileName), 1u);
    EXPECT_EQ(ReadRecord(), Golden());
}

TEST_F(ReadTextFileTest, SelectFoldsTheNameAndAnUnknownScriptIsNotCurrent)
{
    CReadTextFlags record(&host);
    record.Build(host.archive);
    ASSERT_EQ(record.SelectScript("MAIN.TXT", 0), 1u);
    EXPECT_EQ(record.GetCurrentScript(), 2);
    // Folding is done by SelectScript, not by FindScript: a direct caller has to pass the name in
    // small letters.
    EXPECT_EQ(record.FindScript("MAIN.TXT"), -1);  // stored names are folded

    EXPECT_EQ(record.SelectScript("other.txt", 0), 0u);
    // A failed selection drops the earlier one. If main.txt stayed current, marks made in the
    // unknown script would land in its flags; here the calls return 0 and the loops below find all
    // flags clear.
    EXPECT_EQ(record.GetCurrentScript(), -1);
    EXPECT_EQ(record.IsCurrentMessageRead(), 0u);
    EXPECT_EQ(record.MarkCurrentMessageRead(), 0u);
    EXPECT_EQ(record.MarkChoiceRead(0), 0u);
    EXPECT_EQ(record.IsCurrentChoiceRead(), 0u);
    for (LONG s = 0; s < 3; ++s) {
        for (BYTE f : record.GetScript(s)->messageFlags) EXPECT_EQ(f, 0);
        for (BYTE f : record.GetScript(s)->choiceFlags) EXPECT_EQ(f, 0);
    }

    // Choices but no messages: the indices stay at 0.
    ASSERT_EQ(record.SelectScript("b.txt", 30), 1u);
    // Each SltAdd line is 12 bytes, so position 30 lies behind both choices and a plain count
    // would give 2. A script without messages skips that count.
    EXPECT_EQ(record.GetCurrentMessage(), 0);
    EXPECT_EQ(record.GetCurrentChoice(), 0);

    // Without read tracking, or in folder mode, everything counts as read.
    host.readTracking = 0;
    // The script index -1 does not exist, yet the answer is 1: the tracking switch is looked at
    // before the index.
    EXPECT_EQ(record.IsMessageRead(-1, 0), 1u);
    // Switched on again so that the next answer depends on the archive mode alone; message 0
    // itself has not been marked.
    host.readTracking = 1;
    host.archiveMode = 0;
    EXPECT_EQ(record.IsMessageRead(0, 0), 1u);
}

TEST(ReadTextNames, ScrambledByTheKeysFirstLetter)
{
    BYTE field[kScriptNameSize];
    char name[kScriptNameSize];
    // The last name has 31 characters, which with its end fills a 32-byte field exactly.
    for (const char* n : {"main.txt", "第一章.txt", "abcdefghijklmnopqrstuvwxyz01234"}) {
        CReadTextFlags::ScrambleName(n, field);
        // The sum is cut to one byte: 'm' is 0x6D and 'z' is 0x7A, so main.txt begins with 0xE7.
        EXPECT_EQ(field[0], static_cast<BYTE>(n[0] + 'z'));
        CReadTextFlags::UnscrambleName(field, name);
        EXPECT_STREQ(name, n);
    }
    // 0x86 + 'z' is 256: stored as 0, it ends the name when read back.
    CReadTextFlags::ScrambleName("x\x86\x40y.txt", field);
    EXPECT_EQ(field[1], 0);
    CReadTextFlags::UnscrambleName(field, name);
    EXPECT_STREQ(name, "x");

    // The ending is compared in small letters only, so a name has to be folded before it is asked
    // about, or A.TXT in an archive would be passed over. ver.txt is an exception by its full
    // name. The ending alone is enough, as ".txt" shows.
    struct Case {
        const char* name;
        DWORD script;
    } cases[] = {{"main.txt", 1}, {"ver.txt", 0}, {"a.TXT", 0}, {"a.txt.bak", 0}, {"txt", 0}, {".txt", 1},
                 {"a.text", 0}};
    for (const Case& c : cases) EXPECT_EQ(CReadTextFlags::IsScriptFile(c.name), c.script) << c.name;
}

// ------------------------------------------------------------ in the game

class GameScriptHostTest : public gametest::GameTest {};

// The same record, now behind the game's own host: scripts, variables, the install folder and the
// error log all come from the application. A jump through the script state must reach the record,
// because the state was given a pointer to it.
TEST_F(GameScriptHostTest, ScriptsVariablesTheRecordFileAndReportsGoThroughTheApplication)
{
    OpenMain({Entry("variable.csv", "type,name,value,min,max\r\nNUM,Count,7,0,99\r\n")},
             {Entry("Main.txt", "[start]a<KW>\r\n[next]b<KW>\r\n"), Entry("ver.txt", "1")});
    ASSERT_EQ(app->GetVariableTable()->Load("variable.csv"), 1u);
    CGameOptions options{};
    options.readTracking = 1;
    // The host is given the address of the options, so a later change to readTracking takes effect
    // without a new host.
    CGameScriptHost host(app.get(), &options);
    CReadTextFlags record(&host);
    ASSERT_EQ(record.Build(*app->GetMainArchive(kDataScript)), 1u);
    ASSERT_EQ(record.GetScriptCount(), 1);

    CScriptState state(&host, &record);
    state.LoadScript("MAIN.TXT");
    ASSERT_EQ(state.JumpLabel("next"), 1u);
    EXPECT_EQ(record.GetCurrentScript(), 0);
    // One page end stands before [next], so the jump sets index 1 without message 0 having been
    // shown.
    EXPECT_EQ(record.GetCurrentMessage(), 1);
    EXPECT_EQ(record.MarkCurrentMessageRead(), 1u);
    // The variable is called Count in the table: the lookup ignores case.
    EXPECT_EQ(state.GetArgValue("COUNT"), 7);

    EXPECT_EQ(record.Save(kReadTextFileName), 1u);
    CReadTextFlags loaded(&host);
    loaded.Load(*app->GetMainArchive(kDataScript), kReadTextFileName);
    EXPECT_EQ(loaded.Serialize(), record.Serialize());
    EXPECT_TRUE(std::filesystem::exists(dir / "sys" / "kidoku.dat"));

    EXPECT_EQ(state.JumpFile("none.txt", "start"), 0u);
    EXPECT_NE(ErrorLogText().find("[none.txt,start]"), std::string::npos) << ErrorLogText();
    // Only message 1 was marked before the save, so message 0 comes back unread; with tracking off
    // the same question is answered with 1.
    EXPECT_EQ(loaded.IsMessageRead(0, 0), 0u);
    options.readTracking = 0;
    EXPECT_EQ(loaded.IsMessageRead(0, 0), 1u);
}

}  // namespace
