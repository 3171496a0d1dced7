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
    return demo_test::InstallationIn(std::string(VKT_BINARY_DIR) + "/text-demo", error);
}

}  // namespace texttest
