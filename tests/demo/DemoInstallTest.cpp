// The demo installer: its text conversion, its recipe, and what it builds:
// the archives, the loose files and the registry file, the same bytes on
// every build.
#include <gtest/gtest.h>

#include <unistd.h>

#include "tests/demo/DemoFixture.h"
#include "tools/demo/DemoMovie.h"
#include "tools/demo/DemoText.h"

using demo_test::U;

namespace {

// Accepted text is compared byte for byte. For refused text only the line number in the message is
// checked, so the wording may change freely.
TEST(DemoText, ConvertsToShiftJisWithCrLf)
{
    // Exactly one of sjis and line is set in a case; sjis decides which branch of the loop below
    // checks it.
    struct Case {
        const char* utf8;
        const char* sjis;  // nullptr: an error naming the line
        const char* line;
    };
    // Inputs are UTF-8, written as escapes (the literals of this file are Shift-JIS).
    const Case cases[] = {
        {"abc\n", "abc\r\n", nullptr},
        {"a\r\nb", "a\r\nb", nullptr},
        {"\n\n", "\r\n\r\n", nullptr},
        {"\xE9\x9C\xA7\n", "\x96\xB6\r\n", nullptr},     // 霧
        {"\xE3\x82\xBD", "\x83\x5C", nullptr},              // ソ, whose trail byte is 0x5C
        {"\xEF\xBD\x9E", "\x81\x60", nullptr},              // the full-width tilde CP932 has
        {"ok\n\xE3\x80\x9C\n", nullptr, "line 2"},          // the wave dash, which comes back as the tilde
        {"\xE2\x80\x94", nullptr, "line 1"},                  // the em dash, which comes back as a bar
        {"\xF0\x9F\x8C\x99", nullptr, "line 1"},             // no Shift-JIS at all
        {"a\rb\n", nullptr, "line 1"},
        {"\xEF\xBB\xBFx", nullptr, "line 1"},
    };
    for (const Case& c : cases) {
        std::string out, error;
        const bool ok = demo::TextToCp932(c.utf8, &out, &error);
        if (c.sjis) {
            EXPECT_TRUE(ok) << c.utf8 << ": " << error;
            EXPECT_EQ(out, c.sjis) << c.utf8;
        } else {
            EXPECT_FALSE(ok) << c.utf8;
            EXPECT_NE(error.find(c.line), std::string::npos) << error;
        }
    }
}

// Each recipe has one fault and gets a manifest of its own, so nothing carries over from the case
// before. ReadManifest is given the text alone, without a source folder.
TEST(DemoManifest, RejectsWhatItCannotBuild)
{
    const char* bad[] = {
        "text main.txt a.txt\n",                                   // entry before any archive
        "archive a.arc packed common\nfrob x y\n",                  // unknown kind
        "archive a.arc zipped common\n",                            // packing
        "archive a.arc packed common\ntext x.txt a\ntext x.txt b\n",  // twice
        "archive a.arc packed common\narchive a.arc stored common\n",
        "loose movie.ini frob x\n",
    };
    for (const char* text : bad) {
        demo::SDemoManifest m;
        std::string error;
        EXPECT_FALSE(demo::ReadManifest(text, &m, &error)) << text;
        // Searching backwards from position 0 can only match at the start, so this demands that
        // the message begins with "line ".
        EXPECT_EQ(error.rfind("line ", 0), 0u) << error;
    }
}

// GamePathOf turns slashes into backslashes and ends the result with exactly one, whether or not
// the host path had one.
TEST(DemoRegistry, InstallFolderAsTheGameNamesIt)
{
    struct Case {
        const char* host;
        const char* game;  // nullptr: refused
    };
    const Case cases[] = {
        {"/home/a/demo", "\\home\\a\\demo\\"},
        {"/home/a/demo/", "\\home\\a\\demo\\"},
        {"/", "\\"},
        {"demo", nullptr},                   // relative
        {"/home/a\\b", nullptr},             // '\' would be a separator to the game
        {"/home/\xF0\x9F\x8C\x99", nullptr},  // no Shift-JIS form
    };
    for (const Case& c : cases) {
        std::string out, error;
        const bool ok = demo::GamePathOf(c.host, &out, &error);
        EXPECT_EQ(ok, c.game != nullptr) << c.host;
        if (ok && c.game) {
            EXPECT_EQ(out, c.game) << c.host;
        }
    }
    // The 260-byte path buffers of the game must still hold a file name behind it.
    std::string out, error;
    // The game's form would be 252 bytes: a backslash, 250 letters and the closing backslash. That
    // leaves 8 of 260 bytes, or 7 for a file name and one for the terminating zero.
    EXPECT_FALSE(demo::GamePathOf("/" + std::string(250, 'a'), &out, &error));
}

// The cover takes the place of the movie's first bytes, and those bytes move to the end.
TEST(DemoMovie, DisguiseKeepsTheSizeAndRestoresToTheMovie)
{
    const std::vector<uint8_t> movie = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const std::vector<uint8_t> cover = {0xA, 0xB, 0xC};
    std::vector<uint8_t> stored;
    std::string error;
    ASSERT_TRUE(demo::DisguiseMovie(movie, cover, &stored, &error));
    // A 10-byte movie behind a 3-byte cover: 3 cover bytes, movie bytes 4 to 10 in place, then the
    // displaced 1, 2, 3, together 13 bytes.
    EXPECT_EQ(stored, (std::vector<uint8_t>{0xA, 0xB, 0xC, 4, 5, 6, 7, 8, 9, 10, 1, 2, 3}));
    // A movie shorter than its cover has too few bytes at the front to displace, so it is refused.
    EXPECT_FALSE(demo::DisguiseMovie({1, 2}, cover, &stored, &error));
}

// The folder is shared by the tests and kept between runs, so a test must not write into it. Only
// the manifest is read anew for each test.
class DemoInstallation : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        m_folder = demo_test::SharedInstallation(&error);
        // A fatal failure in SetUp keeps the test body from running, so the bodies may rely on a
        // built folder and a parsed manifest.
        ASSERT_FALSE(m_folder.empty()) << error;
        ASSERT_TRUE(demo::ReadManifest(demo_test::ReadFileOrEmpty(demo_test::SourceFolder() + "/install.txt"), &m_manifest,
                                       &error))
            << error;
    }
    std::string m_folder;
    demo::SDemoManifest m_manifest;
};

// Building a second time in a different folder shows up output that depends on the time, the
// directory order or the target path.
TEST_F(DemoInstallation, TwoBuildsAreByteIdentical)
{
    char tmpl[] = "/tmp/vkt-demo-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so tmpl has to be a writable array and
    // not a pointer to a literal.
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string again = std::string(tmpl) + "/demo";
    std::string error;
    ASSERT_TRUE(demo::BuildInstallation(demo_test::SourceFolder(), again, &error)) << error;
    std::vector<std::string> a, b;
    demo_test::ListFiles(m_folder, "", &a);
    demo_test::ListFiles(again, "", &b);
    // Equal lists are what make the loop over the first list enough; a file present in only one
    // build is reported here.
    EXPECT_EQ(a, b);
    for (const std::string& f : a) {
        if (f == demo::kRegistryFileName) continue;  // names the folder it is in
        EXPECT_TRUE(demo_test::ReadFileOrEmpty(m_folder + "/" + f) == demo_test::ReadFileOrEmpty(again + "/" + f)) << f;
    }
    // The comparisons above are not fatal, so the temporary folder is removed even when files
    // differ.
    demo_test::RemoveTree(tmpl);
}

// Seven string values are checked in the loop and the eighth, INSTALL_TYPE, separately because it
// is a REG_DWORD.
TEST_F(DemoInstallation, RegistryFileNamesTheFolderWithAllEightValues)
{
    const platform::CRegistryFile reg =
        platform::CRegistryFile::Parse(demo_test::ReadFileOrEmpty(m_folder + "/" + demo::kRegistryFileName));
    const char* names[] = {"INSTALL_PATH", "PICT_ARC", "SCRIPT_ARC", "SOUND_ARC", "DATA_ARC", "LIB_ARC", "MEDIA_TYPE"};
    std::string install;
    for (const char* name : names) {
        const platform::RegistryValue* v = reg.FindValue(demo::kRegistryKey, name);
        ASSERT_NE(v, nullptr) << name;
        EXPECT_EQ(v->type, static_cast<DWORD>(REG_SZ)) << name;
        // The stored data includes the terminating zero, which is cut off here so that the text
        // can be joined with file names below.
        if (std::string(name) == "INSTALL_PATH") install = v->data.substr(0, v->data.size() - 1);
    }
    const platform::RegistryValue* type = reg.FindValue(demo::kRegistryKey, "INSTALL_TYPE");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->type, static_cast<DWORD>(REG_DWORD));
    ASSERT_FALSE(install.empty());
    EXPECT_EQ(install.front(), '\\');
    EXPECT_EQ(install.back(), '\\');
    char real[PATH_MAX];
    // The path is resolved first, because the folder may be reached through links or relative
    // parts. The game path loses its closing backslash below for the same comparison, as realpath
    // returns none.
    ASSERT_NE(realpath(m_folder.c_str(), real), nullptr);
    EXPECT_EQ(U(platform::MapPath(install.substr(0, install.size() - 1))), real);
    for (const demo::SMainArchive& a : demo::kMainArchives) {
        const platform::RegistryValue* v = reg.FindValue(demo::kRegistryKey, a.value);
        // The terminating zero is part of the expected data: install folder, file name, zero, with
        // no separator added since install already ends in one.
        EXPECT_EQ(v->data, install + a.file + '\0') << a.value;
    }
}

// Checks in two directions: the recipe must list the archives the game opens, and the built
// archives must match the recipe.
TEST_F(DemoInstallation, ArchivesHoldWhatTheRecipeLists)
{
    // Every archive the game opens: the script, data and layout archives and
    // the ten sub-archives.
    const char* opened[] = {"msg.arc",  "dat.arc", "sys.arc", "system.arc", "effect.arc", "ev1.arc", "ev2.arc",
                            "ev3.arc", "std.arc", "bg.arc",  "bgm.arc",    "se.arc",     "vo.arc"};
    for (const char* file : opened) {
        bool listed = false;
        for (const demo::SDemoArchive& a : m_manifest.archives) listed |= a.file == file;
        EXPECT_TRUE(listed) << file;
    }
    for (const demo::SDemoArchive& a : m_manifest.archives) {
        CArcFile arc;
        // The key has to be set before Open. Archives marked layoutKey in the recipe use a key of
        // their own.
        arc.SetKey(a.layoutKey ? kLayoutArchiveKey : kArchiveKey);
        ASSERT_EQ(arc.Open((m_folder + "/" + a.file).c_str()), 1) << a.file;
        EXPECT_EQ(arc.IsPacked() != 0, a.packed) << a.file;
        // An equal count, together with finding every recipe entry below, leaves no room for an
        // extra file, as ReadManifest refuses a name given twice.
        EXPECT_EQ(arc.GetEntryCount(), a.entries.size()) << a.file;
        for (const demo::SDemoEntry& e : a.entries) {
            const std::string name = platform::Utf8ToCp932(e.name);
            DWORD size = 0;
            // Read is given no buffer length, so the size must be fetched first and the buffer
            // made to fit.
            ASSERT_EQ(arc.GetSize(name.c_str(), &size), 1) << a.file << " " << e.name;
            std::vector<BYTE> bytes(size);
            ASSERT_EQ(arc.Read(name.c_str(), bytes.data()), 1) << e.name;
            if (e.kind == "sound") {
                // 16-bit PCM WAV.
                ASSERT_GE(size, 44u) << e.name;
                EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF") << e.name;
                EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ") << e.name;
                // Little-endian 16-bit fields of the WAV header: offset 20 is the format tag,
                // where 1 means PCM, and offset 34 the bits per sample.
                EXPECT_EQ(bytes[20] | bytes[21] << 8, 1) << e.name;
                EXPECT_EQ(bytes[34] | bytes[35] << 8, 16) << e.name;
            }
        }
    }
}

TEST_F(DemoInstallation, MovieIsDisguisedBehindItsCoverAndRestoresToMpeg)
{
    for (const demo::SDemoEntry& e : m_manifest.loose) {
        if (e.kind != "movie") continue;
        const std::string stored = demo_test::ReadFileOrEmpty(m_folder + "/" + e.name);
        // The cover is the picture the game finds first among the image archives.
        demo_test::CDemoGame game;
        std::string error;
        // The log goes beside the installation, not into it, where it would turn up in the file
        // list that TwoBuildsAreByteIdentical compares.
        ASSERT_TRUE(game.Open(m_folder, m_folder + "/../log-movie", &error)) << error;
        std::string cover;
        CArcFile* arc = game.App().FindImageArchive(platform::Utf8ToCp932(e.args[1]).c_str());
        ASSERT_NE(arc, nullptr) << e.args[1];
        DWORD n = 0;
        ASSERT_EQ(arc->GetSize(platform::Utf8ToCp932(e.args[1]).c_str(), &n), 1);
        cover.resize(n);
        arc->Read(platform::Utf8ToCp932(e.args[1]).c_str(), reinterpret_cast<BYTE*>(cover.data()));
        // More than two covers' worth means there is movie data between the cover and the moved
        // bytes, and keeps stored.size() - 2 * n below from wrapping.
        ASSERT_GT(stored.size(), 2 * cover.size());
        EXPECT_EQ(stored.substr(0, n), cover);
        // Restored as the player restores it: the last N bytes to the front, N zeros behind.
        const std::string restored = stored.substr(stored.size() - n) + stored.substr(n, stored.size() - 2 * n) + std::string(n, '\0');
        // The MPEG sequence header code must come first and the sequence end code must follow
        // somewhere. The explicit length 4 is needed because the codes begin with zero bytes.
        EXPECT_EQ(restored.substr(0, 4), std::string("\x00\x00\x01\xB3", 4));
        EXPECT_NE(restored.find(std::string("\x00\x00\x01\xB7", 4)), std::string::npos);
        EXPECT_EQ(e.name.substr(e.name.size() - 4), ".bmp");
    }
    EXPECT_EQ(demo_test::ReadFileOrEmpty(m_folder + "/movie.ini").substr(0, 3), "mpg");
}

}  // namespace
