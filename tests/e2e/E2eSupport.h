// Runs of the real ZoraviMH1 program, headless, on the demo installation.
//
// The installation is built once per build of this test program (as the demo
// lint builds its own) in VKT_BINARY_DIR/demo-e2e and copied for each test,
// so that what one run writes (system data, read-text record, error log)
// never reaches another. Each test has its own folder for the named mutexes,
// so a game running beside the tests is neither seen nor disturbed.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <png.h>

#include "../demo/DemoFixture.h"

extern char** environ;

namespace e2e {

namespace fs = std::filesystem;

// Real waiting is counted in steps of 10 ms (<chrono> does not build with the
// Shift-JIS execution character set).
inline constexpr int kStepMs = 10;
inline void Step() { usleep(kStepMs * 1000); }

inline std::string U8(const char8_t* s) { return reinterpret_cast<const char*>(s); }

// The demo installation of this test program; "" with *error when it
// could not be built.
inline std::string DemoInstallation(std::string* error)
{
    return demo_test::InstallationIn(std::string(VKT_BINARY_DIR) + "/demo-e2e", error);
}

// A frame the program wrote, as 8-bit RGB.
struct SPicture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;
    const unsigned char* At(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * width + x) * 3]; }
};

inline bool ReadPicture(const std::string& path, SPicture* out)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGB;
    out->width = static_cast<int>(image.width);
    out->height = static_cast<int>(image.height);
    out->rgb.assign(PNG_IMAGE_SIZE(image), 0);
    if (!png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

struct SRun {
    int status = -1;  // exit status; -1 when it did not exit by itself
    std::string calls;  // calls.log, UTF-8
};

class GameRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        const std::string shared = DemoInstallation(&error);
        ASSERT_FALSE(shared.empty()) << error;
        char pattern[] = "/tmp/vkt-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        install = dir / "game";
        fs::copy(shared, install, fs::copy_options::recursive);
        fs::remove(install / demo::kRegistryFileName);
        std::string gamePath;
        ASSERT_TRUE(demo::GamePathOf(install.string(), &gamePath, &error)) << error;
        const std::string reg = demo::RegistryText(gamePath);
        ASSERT_TRUE(demo::WriteHostFile((dir / "registry.reg").string(), reg.data(), reg.size(), &error)) << error;
        fs::create_directories(dir / "run");
        // The tests hold mutexes in the same folder as the program sees.
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        if (old) savedRuntime = old;
        hadRuntime = old != nullptr;
        setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    }

    void TearDown() override
    {
        if (hadRuntime) setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Starts the program with an input script; its records go to out/NAME.
    pid_t Start(const std::string& name, const std::string& script, const std::vector<std::string>& extraEnv = {})
    {
        const fs::path out = dir / "out" / name;
        fs::create_directories(out);
        const fs::path scriptFile = dir / (name + ".script");
        std::string error;
        demo::WriteHostFile(scriptFile.string(), script.data(), script.size(), &error);
        std::vector<std::string> env = {"VKT_PLATFORM=headless",
                                        "VKT_REGISTRY=" + (dir / "registry.reg").string(),
                                        "VKT_HEADLESS_SCRIPT=" + scriptFile.string(),
                                        "VKT_HEADLESS_OUT=" + out.string(),
                                        "XDG_RUNTIME_DIR=" + (dir / "run").string()};
        for (const char* keep : {"PATH", "HOME", "LANG"})
            if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string program = Program();
        char* argv[] = {program.data(), nullptr};
        pid_t pid = -1;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, envp.data()) != 0) return -1;
        return pid;
    }

    // Waits for the program's end; a run that hangs is killed and fails.
    SRun Wait(pid_t pid, const std::string& name)
    {
        SRun run;
        int status = 0;
        for (int waited = 0;; waited += kStepMs) {
            const pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == pid) break;
            if (r < 0 || waited > 120000) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                ADD_FAILURE() << name << " did not end";
                status = -1;
                break;
            }
            Step();
        }
        if (status != -1 && WIFEXITED(status)) run.status = WEXITSTATUS(status);
        run.calls = demo_test::ReadFileOrEmpty((dir / "out" / name / "calls.log").string());
        return run;
    }

    SRun Play(const std::string& name, const std::string& script)
    {
        const pid_t pid = Start(name, script);
        if (pid < 0) {
            ADD_FAILURE() << "cannot start " << Program();
            return {};
        }
        return Wait(pid, name);
    }

    static std::string Program() { return std::string(VKT_BINARY_DIR) + "/ZoraviMH1"; }

    std::string Calls(const std::string& name) const
    {
        return demo_test::ReadFileOrEmpty((dir / "out" / name / "calls.log").string());
    }

    // The recorded lines that contain text, without their times.
    static std::vector<std::string> Lines(const std::string& calls, const std::string& text)
    {
        std::vector<std::string> out;
        std::size_t at = 0;
        while (at < calls.size()) {
            std::size_t end = calls.find('\n', at);
            if (end == std::string::npos) end = calls.size();
            const std::string line = calls.substr(at, end - at);
            if (line.find(text) != std::string::npos) out.push_back(line.substr(line.find(' ') + 1));
            at = end + 1;
        }
        return out;
    }

    fs::path dir;
    fs::path install;
    std::string savedRuntime;
    bool hadRuntime = false;
};

}  // namespace e2e
