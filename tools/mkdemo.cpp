// mkdemo DIR [SRC]: builds the demo installation from the sources in SRC
// (by default the demo/ folder of the repository this program was built
// from) into DIR, with the registry file DIR/registry.reg that points at it.
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "tools/demo/DemoInstaller.h"

namespace {

// The repository's demo/ folder, found from this source file's own path.
std::string DefaultSourceFolder()
{
    std::string here = __FILE__;
    const std::string tail = "/tools/mkdemo.cpp";
    if (here.size() <= tail.size() || here.compare(here.size() - tail.size(), tail.size(), tail) != 0) return {};
    return here.substr(0, here.size() - tail.size()) + "/demo";
}

bool IsFolder(const std::string& path)
{
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: mkdemo DIR [SRC]\n"
                             "  builds the demo installation from SRC (default: the repository's demo/) into DIR\n");
        return 2;
    }
    const std::string dst = argv[1];
    const std::string src = argc == 3 ? argv[2] : DefaultSourceFolder();
    if (src.empty() || !IsFolder(src)) {
        std::fprintf(stderr, "mkdemo: no source folder %s; give it as the second argument\n", src.c_str());
        return 2;
    }
    std::string error;
    if (!demo::BuildInstallation(src, dst, &error)) {
        std::fprintf(stderr, "mkdemo: %s\n", error.c_str());
        return 1;
    }
    std::printf("demo installation in %s; registry file %s/%s\n", dst.c_str(), dst.c_str(), demo::kRegistryFileName);
    return 0;
}
