// The demo installation for the text suites, built with mkdemo's own code
// into a folder of this suite (VKT_BINARY_DIR/text-demo), so that it is
// never rebuilt under another suite's feet. Rebuilt when the demo sources
// or this program change; a file lock keeps side-by-side test processes
// from building it twice.
#pragma once

#include "tests/demo/DemoFixture.h"

namespace texttest {

inline std::string DemoInstallation(std::string* error)
{
    const std::string base = std::string(VKT_BINARY_DIR) + "/text-demo";
    if (!demo::MakeFolders(base, error)) return {};
    const int lock = open((base + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (lock < 0 || flock(lock, LOCK_EX) != 0) {
        *error = "cannot lock " + base + ".lock";
        if (lock >= 0) close(lock);
        return {};
    }
    const std::string folder = base + "/install", stamp = base + "/stamp";
    const std::string want = demo_test::Fingerprint();
    bool ok = true;
    if (demo_test::ReadFileOrEmpty(stamp) != want) {
        demo_test::RemoveTree(folder);
        std::remove(stamp.c_str());
        ok = demo::BuildInstallation(demo_test::SourceFolder(), folder, error) &&
             demo::WriteHostFile(stamp, want.data(), want.size(), error);
    }
    flock(lock, LOCK_UN);
    close(lock);
    return ok ? folder : std::string();
}

}  // namespace texttest
