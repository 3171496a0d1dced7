// libscramble: scrambles a layout table (".lib") as the installation stores
// it, or undoes that, with the game's own code and key.
//
//   libscramble scramble|descramble IN OUT
//
// IN and OUT are host paths; "-" stands for standard input or output.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/DataKeys.h"
#include "game/TextTable.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: libscramble scramble|descramble IN OUT\n");
    return 2;
}

bool ReadAll(const char* path, std::vector<char>* out)
{
    std::FILE* f = std::strcmp(path, "-") == 0 ? stdin : std::fopen(path, "rb");
    if (!f) return false;
    char chunk[65536];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) out->insert(out->end(), chunk, chunk + n);
    const bool ok = !std::ferror(f);
    if (f != stdin) std::fclose(f);
    return ok;
}

bool WriteAll(const char* path, const std::vector<char>& data)
{
    std::FILE* f = std::strcmp(path, "-") == 0 ? stdout : std::fopen(path, "wb");
    if (!f) return false;
    bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = (f == stdout ? std::fflush(f) == 0 : std::fclose(f) == 0) && ok;
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) return Usage();
    const std::string mode = argv[1];
    if (mode != "scramble" && mode != "descramble") return Usage();
    std::vector<char> data;
    if (!ReadAll(argv[2], &data)) {
        std::fprintf(stderr, "libscramble: cannot read %s\n", argv[2]);
        return 1;
    }
    if (data.size() > 0xFFFFFFFFu) {
        std::fprintf(stderr, "libscramble: %s is too large for a layout table\n", argv[2]);
        return 1;
    }
    const DWORD size = static_cast<DWORD>(data.size());
    if (mode == "scramble")
        Scramble(data.data(), size, kLayoutTableKey);
    else
        Descramble(data.data(), size, kLayoutTableKey);
    if (!WriteAll(argv[3], data)) {
        std::fprintf(stderr, "libscramble: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
