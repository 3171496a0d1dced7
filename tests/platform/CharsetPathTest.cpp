// CP932 conversion, Shift-JIS paths and the file calls built on them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/charset.h"
#include "platform/files.h"
#include "platform/sync.h"

namespace fs = std::filesystem;

namespace {

// Tests the conversion between UTF-8 and CP932, and the Windows file calls that take CP932 paths,
// on a POSIX host. MapPath is the link between the two: it converts the bytes, turns backslashes
// into slashes and matches components with the names on disk without regard to case. Table tests
// call the converters and MapPath directly; later tests go through calls such as MoveFileA and
// check the result, GetLastError and the files left behind. PathTest changes the current
// directory, which the whole process shares, so its tests cannot run side by side in one process.
TEST(CharsetTest, Cp932BothWays)
{
    const struct {
        const char* utf8;
        const char* sjis;
    } cases[] = {
        {"ASCII \\ ~", "ASCII \\ ~"},  // 0x5C stays a backslash, 0x7E a tilde
        {"表", "\x95\x5C"},
        {"ソフト", "\x83\x5C\x83\x74\x83\x67"},
        {"①", "\x87\x40"},   // NEC extension: CP932 only
        {"～", "\x81\x60"},   // FULLWIDTH TILDE, as Windows maps it
        {"ｱｲｳ", "\xB1\xB2\xB3"},
        {"『霧鏡Moonhollow』がインストールされていません。",
         "\x81\x77\x96\xB6\x8B\xBE" "Moonhollow\x81\x78\x82\xAA\x83\x43\x83\x93\x83\x58\x83\x67\x81\x5B\x83\x8B"
         "\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1\x81\x42"},
    };
    for (const auto& c : cases) {
        // Each row is checked in both directions, so a new row must be a pair that converts back
        // to itself exactly.
        EXPECT_EQ(platform::Utf8ToCp932(c.utf8), c.sjis) << c.utf8;
        EXPECT_EQ(platform::Cp932ToUtf8(c.sjis), c.utf8) << c.utf8;
    }
}

TEST(CharsetTest, WhatCannotBeConverted)
{
    const struct {
        std::string in;
        std::string out;
    } decode[] = {
        {"a\x81", "a\uFFFD"},            // lead byte cut off at the end
        {"\x81 b", "\uFFFD b"},          // bad trail byte: it is read again on its own
        {"\x85\x40", "\uFFFD@"},         // unassigned code
        {"\xA0\xFD\xFF", "\uFFFD\uFFFD\uFFFD"},
    };
    // A bad lead byte costs one U+FFFD and takes nothing else with it: in 85 40 the 40 is read
    // again and comes out as @.
    for (const auto& c : decode) EXPECT_EQ(platform::Cp932ToUtf8(c.in), c.out);
    const struct {
        std::string in;
        std::string out;
    } encode[] = {
        {"한국", "??"},
        {"a😀b", "a?b"},
        {"\xC3", "?"},          // cut short
        {"x\xE3\x81", "x?"},    // cut short after two bytes
        {"\xFF霧", "?\x96\xB6"},
    };
    // One question mark stands for a whole character, however many bytes it has: 한국 is six bytes
    // and gives two, the four-byte emoji gives one. A sequence cut short after E3 81 also gives
    // just one.
    for (const auto& c : encode) EXPECT_EQ(platform::Utf8ToCp932(c.in), c.out);
}

// Path cases run inside an empty temporary folder that is the current one.
class PathTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A writable array, because mkdtemp replaces the X characters in place.
        char tmpl[] = "/tmp/vkt-path-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        // Saved before the switch, since TearDown needs it to get back.
        m_old = fs::current_path();
        fs::current_path(m_dir);
    }
    void TearDown() override
    {
        // Leave the folder before deleting it, or the process would be left with a current
        // directory that no longer exists.
        fs::current_path(m_old);
        fs::remove_all(m_dir);
    }
    static void Touch(const std::string& path, const std::string& text = "x")
    {
        const fs::path parent = fs::path(path).parent_path();
        // A bare name such as a.txt has an empty parent, and then there is no folder to make.
        if (!parent.empty()) fs::create_directories(parent);
        std::ofstream(path) << text;
    }
    // A missing file gives an empty string just as an empty file does, so the tests compare with
    // text that is not empty.
    static std::string Read(const std::string& path)
    {
        std::ifstream f(path);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    std::string m_dir;
    fs::path m_old;
};

TEST_F(PathTest, SeparatorsAndTrailBytes)
{
    // The folder is empty, so no relative component finds a match and the results show conversion
    // and separators alone. A doubled separator becomes one, while one at the end is kept.
    const struct {
        const char* sjis;
        const char* host;
    } cases[] = {
        {"save\\save1.sav", "save/save1.sav"},
        {"\x95\x5C\\a.txt", "表/a.txt"},                       // 0x5C of 表 is not a separator
        {"\x83\x5C\x83\x74\x83\x67\\\x95\x5C", "ソフト/表"},
        {"a/b\\c", "a/b/c"},
        {"a\\\\b\\", "a/b/"},
        {"\\abs\\x", "/abs/x"},
        {"/abs/x", "/abs/x"},
        {".\\x\\..\\y", "./x/../y"},
        {"\\", "/"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::MapPath(c.sjis), c.host) << c.sjis;
}

TEST_F(PathTest, ComponentsMatchWithoutRegardToCase)
{
    Touch("Data/Save/File.DAT");
    // ABC and Abc have to be two separate files, so this test needs a file system that tells upper
    // and lower case apart.
    Touch("ABC");
    Touch("Abc");
    Touch("霧鏡/Sys/kidoku.dat");
    const struct {
        std::string sjis;
        std::string host;
    } cases[] = {
        {"data\\SAVE\\file.dat", "Data/Save/File.DAT"},
        {"DATA\\new\\x.txt", "Data/new/x.txt"},  // missing components are kept for creating
        {"Abc", "Abc"},                          // an exact match wins
        {"abc", "ABC"},                          // else the first in sorted order
        {platform::Utf8ToCp932("霧鏡\\SYS\\KIDOKU.DAT"), "霧鏡/Sys/kidoku.dat"},
        {"./data/../abc", "./Data/../ABC"},
        {m_dir + "/DATA/save", m_dir + "/Data/Save"},
    };
    // Dot components stay as written and matching goes on behind them: ./data/../abc finds Data,
    // steps back out and then finds ABC.
    for (const auto& c : cases) EXPECT_EQ(platform::MapPath(c.sjis), c.host) << c.sjis;
}

TEST_F(PathTest, CurrentDirectoryInShiftJis)
{
    fs::create_directories(m_dir + "/霧鏡/Sys");
    ASSERT_TRUE(SetCurrentDirectoryA(platform::Utf8ToCp932("霧鏡\\sys").c_str()));
    // The expected path ends in Sys as on disk, not in the sys that was passed in.
    std::string expected = platform::Utf8ToCp932(m_dir + "/霧鏡/Sys");
    // Replacing single bytes after the conversion works in this direction, because 0x2F is never a
    // trail byte in CP932. A search for 0x5C would hit the second half of 表.
    for (char& c : expected)
        if (c == '/') c = '\\';
    char buf[MAX_PATH];
    // On success the result leaves out the terminator; when the buffer is too small it is the size
    // needed, terminator included. That is why the two calls below expect one more.
    EXPECT_EQ(GetCurrentDirectoryA(sizeof buf, buf), expected.size());
    EXPECT_EQ(std::string(buf), expected);
    EXPECT_EQ(GetCurrentDirectoryA(static_cast<DWORD>(expected.size()), buf), expected.size() + 1);  // no room for NUL
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), expected.size() + 1);

    EXPECT_FALSE(SetCurrentDirectoryA("missing"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(PathTest, FolderAndFileCalls)
{
    EXPECT_TRUE(CreateDirectoryA("save", nullptr));
    EXPECT_FALSE(CreateDirectoryA("SAVE", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // The missing parent makes this a path error, not a file error.
    EXPECT_FALSE(CreateDirectoryA("no\\such", nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));

    Touch("save/Kidoku.dat");
    EXPECT_TRUE(DeleteFileA("SAVE\\kidoku.dat"));
    EXPECT_FALSE(fs::exists("save/Kidoku.dat"));
    EXPECT_FALSE(DeleteFileA("save\\kidoku.dat"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_FALSE(DeleteFileA("save"));  // a folder is no file
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
}

TEST_F(PathTest, MoveNeverReplaces)
{
    Touch("a.txt", "a");
    Touch("B.txt", "b");
    EXPECT_FALSE(MoveFileA("a.txt", "b.txt"));  // B.txt is the same name to Windows
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    EXPECT_EQ(Read("a.txt"), "a");
    EXPECT_EQ(Read("B.txt"), "b");
    // The source is matched without regard to case, while the new name has no match on disk and
    // keeps its spelling.
    EXPECT_TRUE(MoveFileA("A.TXT", "c.txt"));
    EXPECT_EQ(Read("c.txt"), "a");
    EXPECT_FALSE(fs::exists("a.txt"));
    EXPECT_FALSE(MoveFileA("a.txt", "d.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(PathTest, CopyReplacesOnlyWhenAllowed)
{
    Touch("Patch/MH1/msg.arc", "new");
    Touch("game/MSG.ARC", "old");
    // TRUE as the last argument means fail if the target exists, and MSG.ARC counts as the same
    // name.
    EXPECT_FALSE(CopyFileA("Patch\\MH1\\msg.arc", "game\\msg.arc", TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(Read("game/MSG.ARC"), "old");
    // The copy goes into the existing MSG.ARC and keeps that spelling; a second file named msg.arc
    // would raise the count at the end to 3.
    EXPECT_TRUE(CopyFileA("Patch\\MH1\\msg.arc", "game\\msg.arc", FALSE));
    EXPECT_EQ(Read("game/MSG.ARC"), "new");
    EXPECT_TRUE(CopyFileA("Patch\\MH1\\msg.arc", "game\\dat.arc", TRUE));
    EXPECT_EQ(Read("game/dat.arc"), "new");

    EXPECT_FALSE(CopyFileA("Patch\\MH1\\ev3.arc", "game\\ev3.arc", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // A missing target folder is reported as a path error, whereas the missing source above is a
    // file error.
    EXPECT_FALSE(CopyFileA("Patch\\MH1\\msg.arc", "nowhere\\msg.arc", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    int entries = 0;
    for (const auto& e : fs::directory_iterator("game")) entries += e.is_regular_file();
    // The two are MSG.ARC and dat.arc, so the failed copy of ev3.arc must not have left an empty
    // target either.
    EXPECT_EQ(entries, 2);  // no temporary copy left behind
}

}  // namespace
