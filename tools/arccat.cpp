// arccat: writes one entry of an archive out, through the game's reader.
//
//   arccat [-k common|layout|none] ARCHIVE NAME [OUT]
//
// NAME is UTF-8 and found without regard to letter case, as the game finds
// it; without OUT the bytes go to standard output.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/ArcFile.h"
#include "engine/DataKeys.h"
#include "tools/ArcKeyName.h"
#include "platform/backend.h"
#include "platform/charset.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: arccat [-k common|layout|none] ARCHIVE NAME [OUT]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    // Message boxes go to standard error, not to a window.
    platform::SelectBackend("headless");
    std::string key = kArchiveKey;
    int i = 1;
    if (i + 1 < argc && std::string(argv[i]) == "-k") {
        if (!ArcKeyByName(argv[i + 1], &key)) return Usage();
        i += 2;
    }
    if (argc - i != 2 && argc - i != 3) return Usage();
    const char* path = argv[i];
    const std::string name = platform::Utf8ToCp932(argv[i + 1]);

    // The reason first, when the directory is unreadable.
    if (std::FILE* f = std::fopen(path, "rb")) {
        SArcDirectory dir;
        std::string error;
        const bool ok = ReadArcDirectory(f, key, &dir, &error);
        std::fclose(f);
        if (!ok) {
            std::fprintf(stderr, "arccat: %s: %s\n", path, error.c_str());
            return 1;
        }
    }
    CArcFile arc;
    arc.SetKey(key.c_str());
    if (!arc.Open(platform::Utf8ToCp932(path).c_str())) return 1;
    DWORD size = 0;
    if (!arc.GetSize(name.c_str(), &size)) {
        std::fprintf(stderr, "arccat: %s: no entry %s\n", path, argv[i + 1]);
        return 1;
    }
    std::vector<BYTE> data(size ? size : 1);
    if (!arc.Read(name.c_str(), data.data())) {
        std::fprintf(stderr, "arccat: %s: cannot read %s\n", path, argv[i + 1]);
        return 1;
    }
    std::FILE* out = argc - i == 3 ? std::fopen(argv[i + 2], "wb") : stdout;
    if (!out) {
        std::perror(argv[i + 2]);
        return 1;
    }
    const bool written = std::fwrite(data.data(), 1, size, out) == size;
    if ((out != stdout ? std::fclose(out) : std::fflush(out)) != 0 || !written) {
        std::fprintf(stderr, "arccat: cannot write the entry out\n");
        return 1;
    }
    return 0;
}
