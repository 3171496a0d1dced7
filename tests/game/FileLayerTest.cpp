// The archive front end: which archive is asked, whole-file reads and their
// reports, sizes, paths, dates, movie switches and loose files.
#include <sys/stat.h>
#include <utime.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "GameTestSupport.h"
#include "engine/DirectDrawSurface.h"
#include "game/InitSetting.h"

namespace {

using gametest::GameTest;
using gametest::ReadHostFile;
using gametest::WriteHostFile;

// A 2 x 1 24-bit BMP, bottom-up.
std::string TinyBmp()
{
    // The sizes add up to 62 bytes: a 14-byte file header, a 40-byte info header and 8 bytes of
    // pixels. Two pixels of three bytes make 6, padded to 8 because BMP rows are multiples of four
    // bytes.
    std::string b = "BM";
    // BMP fields are little-endian, so the lowest byte is written first.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) b += static_cast<char>(v >> (8 * i));
    };
    auto u16 = [&](std::uint16_t v) {
        b += static_cast<char>(v);
        b += static_cast<char>(v >> 8);
    };
    u32(14 + 40 + 8);
    u32(0);
    u32(14 + 40);
    u32(40);
    u32(2);
    u32(1);
    u16(1);
    u16(24);
    u32(0);
    u32(8);
    u32(0);
    u32(0);
    u32(0);
    u32(0);
    // Pixels are stored blue, green, red, so the first one has blue 0x10, which the alpha plane
    // test relies on. The explicit length keeps the two zero padding bytes, at which a plain C
    // string would end.
    b += std::string("\x10\x20\x30\x40\x50\x60\0\0", 8);
    return b;
}

class FileLayer : public GameTest {
protected:
    // An empty string can mean an empty file or a failed read, so the outcome is handed back
    // separately in `result`. The data is copied before FreeBuffer releases it.
    std::string Read(const char* name, DWORD kind, DWORD* result)
    {
        char* data = nullptr;
        DWORD size = 0;
        *result = app->ReadWholeFile(name, kind, &data, &size);
        std::string s = *result && data ? std::string(data, size) : "";
        FreeBuffer(&data);
        return s;
    }
};

TEST_F(FileLayer, KindsPickTheirArchives)
{
    // The three lists fill the table, script and layout archives, in that order.
    OpenMain({Entry("list.csv", "data")}, {Entry("main.txt", "script")}, {Entry("system2.lib", "layout")});
    // hit.wav is in both sound archives with different contents, so the data read tells which one
    // was asked first.
    MakeArchive("se.arc", {Entry("hit.wav", "se")});
    MakeArchive("vo.arc", {Entry("hit.wav", "vo"), Entry("v1.ogg", "voice")});
    ASSERT_EQ(app->OpenSubArchives(), 1u) << "the missing sub-archives are skipped";
    EXPECT_EQ(ErrorLogText(), "") << "without a report";

    DWORD ok = 0;
    // Names in archives are matched without regard to case.
    EXPECT_EQ(Read("LIST.CSV", kDataTable, &ok), "data");
    EXPECT_EQ(Read("main.txt", kDataScript, &ok), "script");
    EXPECT_EQ(Read("system2.lib", kDataLayout, &ok), "layout");
    EXPECT_EQ(Read("hit.wav", kDataSound, &ok), "se") << "bgm, se, vo in that order";
    EXPECT_EQ(Read("v1.ogg", kDataSound, &ok), "voice");
    // Each kind looks only in its own archive: list.csv exists, but not among the scripts.
    EXPECT_EQ(Read("list.csv", kDataScript, &ok), "");
    EXPECT_EQ(ok, 0u);
    EXPECT_EQ(app->GetFileSize("main.txt", kDataScript), 6u);
    // ReadWholeFile has just delivered this same file, so a size of 0 here does not prove that a
    // sound is absent.
    EXPECT_EQ(app->GetFileSize("v1.ogg", kDataSound), 0u) << "no sub-archive search for sizes";
    EXPECT_EQ(app->FileExists("list.csv", kDataTable), 1u);
    EXPECT_EQ(app->FileExists("list.csv", kDataLayout), 0u);
}

TEST_F(FileLayer, FailedReadsAreReported)
{
    OpenMain({Entry("list.csv", "data")});
    app->OpenSubArchives();
    const std::string stamp = "2026/03/04 12:34 : ";
    // The odd start value shows that a failed read really sets the result to 0.
    DWORD ok = 9;
    Read("nothing.csv", kDataTable, &ok);
    EXPECT_EQ(ok, 0u);
    Read("pic.png", kDataImage, &ok);
    // A missing sound is reported as not found in the archive, whereas tables and images are
    // reported through their failed size query.
    Read("bgm01.ogg", kDataSound, &ok);
    EXPECT_EQ(ErrorLogText(), stamp + "[×]ファイルのサイズが取得できませんでした [nothing.csv]\r\n" + stamp +
                                  "[×]ファイルのサイズが取得できませんでした [pic.png]\r\n" + stamp +
                                  "[×]ファイルがアーカイブファイル内に見つかりませんでした [bgm01.ogg]\r\n");
}

TEST_F(FileLayer, MissingAndDamagedArchives)
{
    // The paths are set by hand so that dat.arc can be left out while the other two archives are
    // present.
    app->SetArchiveSetting(kDataScript, (installPath + "msg.arc").c_str());
    app->SetArchiveSetting(kDataTable, (installPath + "dat.arc").c_str());
    app->SetArchiveSetting(kDataLayout, (installPath + "sys.arc").c_str());
    MakeArchive("msg.arc", {Entry("main.txt", "s")});
    MakeArchive("sys.arc", {Entry("a.lib", "l")}, false, kLayoutArchiveKey);
    EXPECT_EQ(app->OpenMainArchives(), 1u) << "a missing main archive does not stop start-up";
    EXPECT_EQ(ErrorLogText(), "2026/03/04 12:34 : [×]アーカイブデータがありませんでした [" + installPath + "dat.arc]\r\n");
    DWORD ok = 0;
    EXPECT_EQ(Read("a.lib", kDataLayout, &ok), "l") << "the layout archive has its own key";

    // A sub-archive that is absent is skipped in silence, but one that exists and cannot be opened
    // makes the call fail and is reported. Four bytes of 0xFF serve as such a file.
    WriteHostFile(dir / "bg.arc", "\xFF\xFF\xFF\xFF");
    EXPECT_EQ(app->OpenSubArchives(), 0u);
    EXPECT_NE(ErrorLogText().find("[×]サブアーカイブデータがありませんでした [" + installPath + "bg.arc]"),
              std::string::npos);
}

TEST_F(FileLayer, ImageSearchOrder)
{
    OpenMain({});
    // Each name is put into two archives to show the order: ev3 is asked before bg, and so is
    // system. "only_bg.bmp" is therefore found in system, whatever its name suggests. The entries
    // need not be real pictures, since only their names are searched.
    MakeArchive("bg.arc", {Entry("pic.bmp", "bg"), Entry("only_bg.bmp", "bg")});
    MakeArchive("ev3.arc", {Entry("pic.bmp", "ev3")});
    MakeArchive("system.arc", {Entry("only_bg.bmp", "sys")});
    ASSERT_EQ(app->OpenSubArchives(), 1u);
    EXPECT_EQ(app->FindImageArchive("PIC.BMP"), app->GetSubArchive(kSubEv3));
    EXPECT_EQ(app->FindImageArchive("only_bg.bmp"), app->GetSubArchive(kSubSystem));
    EXPECT_EQ(app->FindImageArchive("none.bmp"), nullptr);
    // The sound search does not look into the picture archives, even for a name they hold.
    EXPECT_EQ(app->FindSoundArchive("pic.bmp"), nullptr);
}

TEST_F(FileLayer, ImagesComeFromTheSubArchives)
{
    OpenMain({});
    MakeArchive("ev1.arc", {Entry("tiny.bmp", TinyBmp()), Entry("MH1_tiny.bmp", TinyBmp())});
    ASSERT_EQ(app->OpenSubArchives(), 1u);
    CDirectDrawSurface surface;
    EXPECT_EQ(app->LoadSurfaceImage("tiny.bmp", &surface, nullptr), 1u);
    EXPECT_EQ(surface.GetWidth(), 2);
    // The same surface is passed again while it still holds the first picture.
    EXPECT_EQ(app->LoadEditionSurfaceImage("tiny.bmp", &surface, nullptr), 1u) << "reloading releases first";
    EXPECT_EQ(surface.GetWidth(), 2);
    CAlphaMap plane;
    EXPECT_EQ(app->LoadAlphaMapImage("tiny.bmp", &plane, nullptr), 1u);
    ASSERT_NE(plane.GetPlane(), nullptr);
    EXPECT_EQ(plane.GetPlane()[0], 0x10) << "the plane is the picture's blue";
    CDIB dib;
    EXPECT_EQ(app->LoadDibImage("tiny.bmp", &dib, nullptr), 1u);
    EXPECT_EQ(dib.GetHeight(), 1);
}

TEST_F(FileLayer, LooseFilesOnlyForPlainNames)
{
    struct Case {
        const char* name;
        bool plain;
    };
    // In Shift-JIS the second byte of 表 equals the backslash, so the check must step over whole
    // characters or it would refuse a valid name. Separators, drive colons, dot names and the
    // empty name are all refused.
    for (const Case c : {Case{"a.png", true}, Case{"表.png", true}, Case{"..\\a.png", false}, Case{"sub/a.png", false},
                         Case{"C:a.png", false}, Case{"..", false}, Case{".", false}, Case{"", false},
                         Case{"\\etc\\passwd", false}}) {
        EXPECT_EQ(IsPlainFileName(c.name), c.plain) << c.name;
    }
    EXPECT_FALSE(IsPlainFileName(std::string(300, 'a').c_str()));

    OpenMain({});
    // A picture beside the install folder that data must not reach.
    WriteHostFile(dir.parent_path() / "vkt-outside.bmp", TinyBmp());
    CDirectDrawSurface surface;
    // The file exists and is a valid picture, so a failed load can only come from refusing the
    // path. It is tried as a full path here and as a relative one below.
    const std::string outside = installPath + "..\\vkt-outside.bmp";
    EXPECT_EQ(app->LoadSurfaceImage(outside.c_str(), &surface, nullptr), 0u);
    EXPECT_EQ(surface.GetWidth(), 0);
    CAlphaMap plane;
    EXPECT_EQ(app->LoadAlphaMapImage("..\\vkt-outside.bmp", &plane, nullptr), 0u);
    EXPECT_EQ(plane.GetPlane(), nullptr);
    EXPECT_NE(ErrorLogText().find("[×]ファイルがアーカイブファイル内に見つかりませんでした [..\\vkt-outside.bmp]"),
              std::string::npos);
    // This file lies outside the test's own folder, so it is removed by hand.
    std::filesystem::remove(dir.parent_path() / "vkt-outside.bmp");
}

TEST_F(FileLayer, PathsAndFolders)
{
    char out[MAX_PATH];
    EXPECT_EQ(app->MakeInstallFilePath("sys\\option.dat", sizeof out, out), 1u);
    EXPECT_EQ(std::string(out), installPath + "sys\\option.dat");
    // The buffer holds MAX_PATH bytes, and 300 characters cannot fit. The call then returns 0 and
    // empties the output, so no shortened path can be used by mistake.
    EXPECT_EQ(app->MakeInstallFilePath(std::string(300, 'x').c_str(), sizeof out, out), 0u);
    EXPECT_STREQ(out, "") << "a path that does not fit is not cut";
    EXPECT_EQ(app->CreateInstallFolder("save\\"), 1u);
    // Creating a folder that already exists counts as success.
    EXPECT_EQ(app->CreateInstallFolder("save\\"), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "save"));

    app->GetDataFolder(out, sizeof out);
    EXPECT_EQ(std::string(out), installPath);
    CInitSetting& init = *app->GetInitSetting();
    // The folder text alone has no effect. Until m_hasDataFolder is set the setting returns 0 and
    // the application uses the install folder.
    std::strcpy(init.m_dataFolder, "\\data\\");
    EXPECT_EQ(init.GetDataFolder(out, sizeof out), 0u);
    init.m_hasDataFolder = 1;
    app->GetDataFolder(out, sizeof out);
    EXPECT_STREQ(out, "\\data\\");
}

TEST_F(FileLayer, FolderModeSearchesTheDataFolder)
{
    // The disk name is Deep.TXT and the request is deep.txt: subfolders are searched without
    // regard to case, but the result carries the spelling that was asked for.
    WriteHostFile(dir / "a" / "b" / "Deep.TXT", "deep");
    WriteHostFile(dir / "top.txt", "top");
    app->SetArchiveMode(0);
    char out[MAX_PATH];
    ASSERT_EQ(app->FindFileInFolder("deep.txt", installPath.c_str(), out, sizeof out), 1u);
    EXPECT_EQ(std::string(out), installPath + "a\\b\\deep.txt") << "the folder found and the name as asked";
    DWORD ok = 0;
    EXPECT_EQ(Read("TOP.TXT", kDataTable, &ok), "top");
    EXPECT_EQ(app->GetFileSize("deep.txt", kDataScript), 4u);
    EXPECT_EQ(app->FileExists("gone.txt", kDataScript), 0u);
    Read("gone.txt", kDataTable, &ok);
    EXPECT_EQ(ok, 0u);
    const std::string stamp = "2026/03/04 12:34 : ";
    // A failed read writes two lines, the folder searched and then the file. FileExists asked for
    // the same missing name earlier and added nothing.
    EXPECT_EQ(ErrorLogText(), stamp + "[▽]検索フォルダ [" + installPath + "]\r\n" + stamp +
                                  "[×]ファイルが検索先から見つかりませんでした [gone.txt]\r\n");
}

TEST_F(FileLayer, ArchiveDates)
{
    OpenMain({Entry("x", "y")});
    char out[64];
    // Without an archive date the call returns 0 but still fills the buffer with a text to show.
    EXPECT_EQ(app->GetArchiveDateText(kDataImage, out, sizeof out), 0u);
    EXPECT_STREQ(out, "ファイル実行");

    // The old value is copied at once because setenv may invalidate the pointer from getenv.
    // Afterwards `oldTz` is only tested for null, to tell an unset variable from an empty one.
    const char* oldTz = std::getenv("TZ");
    const std::string savedTz = oldTz ? oldTz : "";
    // The expected text is in local time, so the zone is fixed to UTC, and tzset makes the C
    // library take up the change.
    setenv("TZ", "UTC", 1);
    tzset();
    // 2024-01-02 03:04 UTC, a Tuesday.
    utimbuf times{1704164640, 1704164640};
    ASSERT_EQ(utime((dir / "dat.arc").c_str(), &times), 0);
    app->OpenMainArchives();
    // Month and day are padded with a space, hour and minute with a zero.
    EXPECT_EQ(app->GetArchiveDateText(kDataTable, out, sizeof out), 1u);
    EXPECT_STREQ(out, "2024/ 1/ 2(火) 03:04");
    if (oldTz)
        setenv("TZ", savedTz.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

TEST_F(FileLayer, MovieSwitches)
{
    struct Case {
        const char* content;  // null: no movie.ini
        DWORD enabled;
        DWORD mpeg;
    };
    // The first word decides and its case matters: "OFF" does not switch movies off, and "mpgx" is
    // not "mpg". A missing file gives MPEG, while an empty one does not.
    for (const Case c : {Case{nullptr, 1, 1}, Case{"off", 0, 0}, Case{"OFF", 1, 0}, Case{"mpg\r\n", 1, 1},
                         Case{"  mpg extra", 1, 1}, Case{"", 1, 0}, Case{"avi", 1, 0}, Case{"mpgx", 1, 0}}) {
        // The file left by the previous case must go, or the case without a file would read it.
        // All cases share one application, so the answers have to follow the file as it changes.
        std::filesystem::remove(dir / "movie.ini");
        if (c.content) WriteHostFile(dir / "movie.ini", c.content);
        EXPECT_EQ(app->AreMoviesEnabled(), c.enabled) << (c.content ? c.content : "(none)");
        EXPECT_EQ(app->IsMpegMovieFormat(), c.mpeg) << (c.content ? c.content : "(none)");
    }
}

TEST_F(FileLayer, InitSettingFlagReset)
{
    CInitSetting init;
    // The path is shortened before the copy, and the next line skips the test if the full path,
    // "i.dat" being five characters, would not fit with its terminator.
    std::strcpy(init.m_filePath, (installPath + "i.dat").substr(0, 35).c_str());
    if (installPath.size() + 5 >= CInitSetting::kFilePathSize) GTEST_SKIP() << "install path too long for the field";
    // Every byte is 0x11, so any change outside the four flag bytes at offset 36 would show in the
    // comparison.
    std::string bytes(304, '\x11');
    WriteHostFile(dir / "i.dat", bytes);
    EXPECT_EQ(init.ResetFileFlag(), 1u);
    bytes.replace(36, 4, std::string(4, '\0'));
    EXPECT_EQ(ReadHostFile(dir / "i.dat"), bytes);
    // Five bytes end well before offset 36, so there is no flag to clear. The call still returns
    // 1.
    WriteHostFile(dir / "i.dat", "short");
    EXPECT_EQ(init.ResetFileFlag(), 1u);
    EXPECT_EQ(ReadHostFile(dir / "i.dat"), "short") << "neither padded nor grown";
}

}  // namespace
