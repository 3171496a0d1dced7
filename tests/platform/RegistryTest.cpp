// The registry file and the calls the game and the patcher make on it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/charset.h"
#include "platform/registry.h"
#include "platform/registry_file.h"
#include "platform/sync.h"

namespace {

// Path below HKEY_CURRENT_USER; it must match the section header that Write puts into the file.
const char* const kGameKey = "Software\\NORVA\\ZoraviMH1";

// The values of a complete installation, one file line each. Entry i here and entry i of
// kInstallNames describe the same value, and the test that leaves out one line at a time relies on
// that.
const std::vector<std::string> kInstallLines = {
    "\"INSTALL_PATH\"=\"/home/me/霧鏡/\"",
    "\"PICT_ARC\"=\"gra.arc\"",
    "\"SCRIPT_ARC\"=\"msg.arc\"",
    "\"SOUND_ARC\"=\"snd.arc\"",
    "\"DATA_ARC\"=\"dat.arc\"",
    "\"LIB_ARC\"=\"sys.arc\"",
    "\"MEDIA_TYPE\"=\"DVD\"",
    "\"INSTALL_TYPE\"=dword:01020304",
};
const char* const kInstallNames[] = {"INSTALL_PATH", "PICT_ARC",   "SCRIPT_ARC", "SOUND_ARC",
                                     "DATA_ARC",     "LIB_ARC",    "MEDIA_TYPE", "INSTALL_TYPE"};

// Each test works on a registry file of its own, found through VKT_REGISTRY. SetUp only sets the
// path and creates no file; a test has to call Write or ReloadRegistry before it opens keys, so
// that the new path and contents take effect.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/vkt-registry-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        m_dir = tmpl;
        m_file = m_dir + "/registry.reg";
        setenv("VKT_REGISTRY", m_file.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("VKT_REGISTRY");
        // Reloading after the variable is gone keeps this test's path and values from reaching
        // later tests.
        platform::ReloadRegistry();
        std::filesystem::remove_all(m_dir);
    }

    void Write(const std::vector<std::string>& lines, const char* eol = "\n")
    {
        // Binary mode writes the line ends exactly as passed, which the CR LF test needs.
        std::ofstream f(m_file, std::ios::binary);
        f << "Windows Registry Editor Version 5.00" << eol << eol << "[HKEY_CURRENT_USER\\Software\\NORVA\\ZoraviMH1]"
          << eol;
        for (const std::string& l : lines) f << l << eol;
        // The text must be flushed to the file before the reload reads it back.
        f.close();
        platform::ReloadRegistry();
    }

    // Reads a value into a 260-byte buffer as the game does.
    LONG Query(HKEY key, const char* name, std::string* data, DWORD* type = nullptr)
    {
        BYTE buf[260] = {};
        DWORD size = sizeof buf;
        const LONG r = RegQueryValueExA(key, name, nullptr, type, buf, &size);
        // The string is built from the returned size and not up to the first NUL, so terminators
        // and zero bytes inside a value stay visible to the tests. On failure the caller's string
        // is left untouched.
        if (r == ERROR_SUCCESS) data->assign(reinterpret_cast<char*>(buf), size);
        return r;
    }

    std::string m_dir;
    std::string m_file;
};

TEST_F(RegistryTest, CompleteInstallationReadsAsTheGameExpects)
{
    Write(kInstallLines);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kGameKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    std::string data;
    DWORD type = 0;
    ASSERT_EQ(Query(key, "INSTALL_PATH", &data, &type), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // The file holds UTF-8, while callers get code page 932 with the terminating NUL counted in
    // the size.
    EXPECT_EQ(data, platform::Utf8ToCp932("/home/me/霧鏡/") + '\0');  // Shift-JIS and its NUL
    ASSERT_EQ(Query(key, "LIB_ARC", &data), ERROR_SUCCESS);
    // Seven characters and the NUL make 8 bytes; the explicit length keeps the NUL in the expected
    // string.
    EXPECT_EQ(data, std::string("sys.arc\0", 8));
    ASSERT_EQ(Query(key, "INSTALL_TYPE", &data, &type), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    // A dword is handed out in little-endian order, so 01020304 reads as the bytes 04 03 02 01.
    // None of them is zero, so a plain literal can stand for the data.
    EXPECT_EQ(data, "\x04\x03\x02\x01");
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // The registry calls return their error code directly, so a second close is judged by the
    // result and not by GetLastError.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_STREQ(platform::RegistryFilePath(), m_file.c_str());
}

TEST_F(RegistryTest, EachMissingValueIsNotFoundAndTheOthersStillRead)
{
    // Eight rounds, each with another line left out and all eight names queried, so a gap may
    // affect only its own value.
    for (size_t missing = 0; missing < kInstallLines.size(); ++missing) {
        std::vector<std::string> lines = kInstallLines;
        lines.erase(lines.begin() + static_cast<long>(missing));
        Write(lines);
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kGameKey, 0, KEY_READ, &key), ERROR_SUCCESS);
        for (size_t i = 0; i < std::size(kInstallNames); ++i) {
            std::string data;
            EXPECT_EQ(Query(key, kInstallNames[i], &data), i == missing ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS)
                << kInstallNames[i] << " with " << kInstallNames[missing] << " missing";
        }
        RegCloseKey(key);
    }
}

TEST_F(RegistryTest, MissingKeyOrUnreadableFile)
{
    // Starts as a non-null dummy so that the null check after the failed open proves the call
    // cleared it.
    HKEY key = reinterpret_cast<HKEY>(1);
    {
        std::ofstream f(m_file);
        // Only a sibling key exists. It differs from the wanted one in the last character alone,
        // so a match by prefix would be caught here.
        f << "[HKEY_CURRENT_USER\\Software\\NORVA\\ZoraviMHM]\n\"INSTALL_PATH\"=\"/x/\"\n";
    }
    platform::ReloadRegistry();
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kGameKey, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    // The path does exist, but under the other root key, so the root has to take part in the
    // lookup.
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\NORVA\\ZoraviMHM", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);

    // A file that is not there, or is a folder, is an empty registry.
    for (const std::string& path : {m_dir + "/absent.reg", m_dir}) {
        // The variable is read again only on reload, so each path needs both calls.
        setenv("VKT_REGISTRY", path.c_str(), 1);
        platform::ReloadRegistry();
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\NORVA\\ZoraviMHM", 0, KEY_READ, &key),
                  ERROR_FILE_NOT_FOUND)
            << path;
    }
}

TEST_F(RegistryTest, BufferSizesAndTypes)
{
    Write({"\"PICT_ARC\"=\"gra.arc\"", "\"INSTALL_TYPE\"=\"1\""});
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kGameKey, 0, KEY_READ, &key), ERROR_SUCCESS);
    // Each row gives the size passed in and the size expected back. "gra.arc" needs 7 bytes and
    // its NUL, so 8 comes back in each row, even when the buffer is too small, and a caller can
    // use it to retry.
    const struct {
        bool withBuffer;
        DWORD size;
        LONG result;
        DWORD sizeAfter;
    } cases[] = {
        {false, 0, ERROR_SUCCESS, 8},  // no buffer: the size needed
        {true, 7, ERROR_MORE_DATA, 8}, // no room for the NUL
        {true, 8, ERROR_SUCCESS, 8},
        {true, 260, ERROR_SUCCESS, 8},
    };
    for (const auto& c : cases) {
        BYTE buf[260];
        DWORD size = c.size;
        DWORD type = 0;
        EXPECT_EQ(RegQueryValueExA(key, "PICT_ARC", nullptr, &type, c.withBuffer ? buf : nullptr, &size), c.result)
            << "size " << c.size;
        EXPECT_EQ(size, c.sizeAfter) << "size " << c.size;
        EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    }
    // A number written as text keeps its type: the caller sees REG_SZ.
    DWORD type = 0;
    std::string data;
    ASSERT_EQ(Query(key, "INSTALL_TYPE", &data, &type), ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    // A buffer without a size pointer is refused, since its capacity is unknown; type only lends
    // its address here.
    EXPECT_EQ(RegQueryValueExA(key, "PICT_ARC", nullptr, nullptr, reinterpret_cast<BYTE*>(&type), nullptr),
              ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
    // The handle is checked before the value is looked up, so a closed key gives an invalid handle
    // and not a missing value.
    EXPECT_EQ(Query(key, "PICT_ARC", &data), ERROR_INVALID_HANDLE);
}

TEST_F(RegistryTest, CrLfFileWithNestedOpensAndReload)
{
    Write(kInstallLines, "\r\n");
    HKEY norva = nullptr, game = nullptr;
    // A key with only keys below it exists too; names ignore ASCII case.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "software\\norva", 0, KEY_READ, &norva), ERROR_SUCCESS);
    // Opens relative to another open key, so the two names together form Software\NORVA\ZoraviMH1.
    ASSERT_EQ(RegOpenKeyExA(norva, "ZORAVIMH1", 0, KEY_READ, &game), ERROR_SUCCESS);
    std::string data;
    ASSERT_EQ(Query(game, "media_type", &data), ERROR_SUCCESS);
    EXPECT_EQ(data, std::string("DVD\0", 4));  // no CR left in the text
    RegCloseKey(game);
    RegCloseKey(norva);

    // Replaces the whole file with a shorter one; the old values must vanish on reload instead of
    // being merged with the new.
    Write({"\"MEDIA_TYPE\"=\"CD\""});
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kGameKey, 0, KEY_READ, &game), ERROR_SUCCESS);
    ASSERT_EQ(Query(game, "MEDIA_TYPE", &data), ERROR_SUCCESS);
    EXPECT_EQ(data, std::string("CD\0", 3));
    RegCloseKey(game);
}

TEST(RegistryPathTest, FileFromTheEnvironment)
{
    const char* home = std::getenv("HOME");
    // Copied because the cases below overwrite HOME. Whether it was set at all is still told by
    // the pointer being null.
    const std::string savedHome = home ? home : "";
    // A null entry means the variable is unset for that case. The rows go down the order of
    // precedence: VKT_REGISTRY as a full path, then XDG_CONFIG_HOME if absolute, then .config
    // below HOME.
    const struct {
        const char* registry;
        const char* config;
        const char* home;
        const char* expected;
    } cases[] = {
        {"/etc/x.reg", "/cfg", "/h", "/etc/x.reg"},
        {nullptr, "/cfg", "/h", "/cfg/vkt/registry.reg"},
        {nullptr, "relative", "/h", "/h/.config/vkt/registry.reg"},  // relative XDG values are ignored
        {nullptr, nullptr, "/h", "/h/.config/vkt/registry.reg"},
    };
    auto set = [](const char* var, const char* value) { value ? setenv(var, value, 1) : unsetenv(var); };
    for (const auto& c : cases) {
        set("VKT_REGISTRY", c.registry);
        set("XDG_CONFIG_HOME", c.config);
        set("HOME", c.home);
        // The path is worked out anew on reload, so it has to follow the changes to the
        // environment.
        platform::ReloadRegistry();
        EXPECT_STREQ(platform::RegistryFilePath(), c.expected);
    }
    unsetenv("VKT_REGISTRY");
    unsetenv("XDG_CONFIG_HOME");
    set("HOME", home ? savedHome.c_str() : nullptr);
    platform::ReloadRegistry();
}

// One value line under a key, and what the reader makes of it.
TEST(RegistryFileTest, ValueLines)
{
    const struct {
        const char* line;
        const char* name;  // null: the line is skipped
        DWORD type;
        // Expected bytes as stored: text with its NUL, a dword in little-endian order, so 0000002a
        // becomes 2A 00 00 00. The explicit string lengths keep the zero bytes, which a plain
        // literal would cut off.
        std::string data;
    } cases[] = {
        {R"("X"="plain")", "x", REG_SZ, std::string("plain\0", 6)},
        {R"("X"="a\\b\"c")", "X", REG_SZ, std::string("a\\b\"c\0", 6)},
        {R"("X"="C:\path")", "X", REG_SZ, std::string("C:\\path\0", 8)},  // a lone backslash stays
        {R"("X"=dword:0000002a)", "X", REG_DWORD, std::string("\x2a\0\0\0", 4)},
        {R"("X"=DWORD:FFFFFFFF)", "X", REG_DWORD, "\xFF\xFF\xFF\xFF"},
        {R"( "X" = "spaced" ; note)", "X", REG_SZ, std::string("spaced\0", 7)},
        {R"(@="default")", "", REG_SZ, std::string("default\0", 8)},
        {R"("X"="")", "X", REG_SZ, std::string("\0", 1)},
        {R"("X"=dword:123456789)", nullptr, 0, ""},
        {R"("X"=dword:)", nullptr, 0, ""},
        {R"("X"=dword:12zz)", nullptr, 0, ""},
        {R"("X"="open)", nullptr, 0, ""},
        {R"("X"=hex:01,02)", nullptr, 0, ""},
        {R"("X"=-)", nullptr, 0, ""},
        {R"(X="y")", nullptr, 0, ""},
        {R"("X")", nullptr, 0, ""},
        {R"(;"X"="comment")", nullptr, 0, ""},
    };
    for (const auto& c : cases) {
        // Each line is parsed alone under one valid section, so a rejected line can only be the
        // fault of the line itself. The header is the older REGEDIT4 form, while Write uses the
        // newer one.
        const std::string text = std::string("REGEDIT4\n[HKEY_CURRENT_USER\\Software\\K]\n") + c.line + "\n";
        const platform::CRegistryFile file = platform::CRegistryFile::Parse(text);
        // Rows with a null name are still looked up as "X", the name the malformed line would have
        // set. The first row asks for "x" to show that value names ignore case.
        const platform::RegistryValue* v = file.FindValue("HKEY_CURRENT_USER\\Software\\K", c.name ? c.name : "X");
        if (!c.name) {
            EXPECT_EQ(v, nullptr) << c.line;
            continue;
        }
        ASSERT_NE(v, nullptr) << c.line;
        EXPECT_EQ(v->type, c.type) << c.line;
        EXPECT_EQ(v->data, c.data) << c.line;
    }
}

TEST(RegistryFileTest, SectionsAndDuplicates)
{
    // The text starts with a UTF-8 byte order mark, which must be skipped or the first section
    // header would not be recognised.
    const platform::CRegistryFile file = platform::CRegistryFile::Parse(
        "\xEF\xBB\xBF[HKEY_CURRENT_USER\\Software\\A]\n"
        "\"V\"=\"first\"\n"
        "\"v\"=\"second\"\n"   // same name in another case: the later one wins
        "[broken\n"            // not a section: what follows belongs to no key
        "\"W\"=\"lost\"\n"
        "[-HKEY_CURRENT_USER\\Software\\B]\n"
        "\"W\"=\"lost too\"\n"
        "[hkey_current_user\\software\\a\\]\n"  // the same key again
        "\"W\"=\"kept\"\n");
    const char* key = "HKEY_CURRENT_USER\\Software\\A";
    // Asserted before the value is dereferenced below, since a missing value is reported as a null
    // pointer.
    ASSERT_NE(file.FindValue(key, "V"), nullptr);
    EXPECT_EQ(file.FindValue(key, "V")->data, std::string("second\0", 7));
    ASSERT_NE(file.FindValue(key, "W"), nullptr);
    // The last section names the same key in lower case and with a trailing backslash, so its
    // value has to join the ones read earlier. The two values called W before it belong to no key
    // and must not show up.
    EXPECT_EQ(file.FindValue(key, "W")->data, std::string("kept\0", 5));
    // A parent exists through the keys below it, but only at whole path components: "Soft" is a
    // prefix of the text and not a key.
    EXPECT_TRUE(file.HasKey("HKEY_CURRENT_USER\\Software"));
    EXPECT_FALSE(file.HasKey("HKEY_CURRENT_USER\\Soft"));
    // A header with a leading minus asks for deletion and must not create the key.
    EXPECT_FALSE(file.HasKey("HKEY_CURRENT_USER\\Software\\B"));
}

}  // namespace
