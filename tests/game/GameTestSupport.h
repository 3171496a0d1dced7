// A game application on the headless back end with an install folder of its
// own under /tmp, and small helpers to fill it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/ArcFile.h"
#include "engine/DataKeys.h"
#include "game/ErrorLog.h"
#include "game/GameApp.h"
#include "platform/charset.h"
#include "platform/headless/Headless.h"
#include "platform/time.h"

namespace gametest {

// Recorded calls are UTF-8, while the plain literals of these tests are
// Shift-JIS.
inline std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }
inline std::string Bytes(const std::vector<unsigned char>& b) { return std::string(b.begin(), b.end()); }

inline std::string ReadHostFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteHostFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class GameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::headless::Reset();
        char pattern[] = "/tmp/vkt-game-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        // The program's own form of the folder: Shift-JIS, '\' separators.
        installPath = platform::Utf8ToCp932(dir.string());
        for (char& c : installPath)
            if (c == '/') c = '\\';
        installPath += '\\';
        app = std::make_unique<CGameApp>();
        app->SetInstallPath(installPath.c_str());
        app->SetArchiveMode(1);
        app->GetErrorLog()->Init(1, nullptr, (installPath + "GameErrorLog.txt").c_str());
        static const SYSTEMTIME kNoon{2026, 3, 2, 4, 12, 34, 56, 0};
        platform::SetFixedLocalTime(&kNoon);
    }

    void TearDown() override
    {
        app.reset();
        platform::SetFixedLocalTime(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    // An archive in the install folder; names are Shift-JIS.
    void MakeArchive(const std::string& file, const std::vector<SArcSource>& entries, bool packed = false,
                     const char* key = kArchiveKey)
    {
        std::string error;
        // Never an archive without entries: the writer passes a null buffer
        // to fwrite for an empty directory.
        std::vector<SArcSource> some = entries;
        if (some.empty()) some.push_back(Entry("placeholder", "-"));
        ASSERT_TRUE(WriteArchive((dir / file).string(), some, packed, key, &error)) << error;
    }

    static SArcSource Entry(const std::string& name, const std::string& data)
    {
        return SArcSource{name, std::vector<BYTE>(data.begin(), data.end())};
    }

    // The data, script and layout archives from the given entries, opened.
    void OpenMain(const std::vector<SArcSource>& data, const std::vector<SArcSource>& scripts = {},
                  const std::vector<SArcSource>& layout = {})
    {
        MakeArchive("dat.arc", data);
        MakeArchive("msg.arc", scripts);
        MakeArchive("sys.arc", layout, false, kLayoutArchiveKey);
        app->SetArchiveSetting(kDataScript, (installPath + "msg.arc").c_str());
        app->SetArchiveSetting(kDataImage, (installPath + "gra.arc").c_str());
        app->SetArchiveSetting(kDataSound, (installPath + "snd.arc").c_str());
        app->SetArchiveSetting(kDataTable, (installPath + "dat.arc").c_str());
        app->SetArchiveSetting(kDataLayout, (installPath + "sys.arc").c_str());
        app->OpenMainArchives();
    }

    std::string ErrorLogText() const { return ReadHostFile(dir / "GameErrorLog.txt"); }

    std::filesystem::path dir;
    std::string installPath;
    std::unique_ptr<CGameApp> app;
};

}  // namespace gametest
