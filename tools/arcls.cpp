// arcls: lists the directory of an archive in file order.
//
//   arcls [-k common|layout|none] ARCHIVE
//
// One line per record: name (UTF-8), unpacked size, stored size, offset,
// tab-separated, and "absent" for a record the game cannot read (stored
// size 0, or bytes that do not fit its claims) or "replaced" for one that a
// later record of the same folded name hides.
#include <cstdio>
#include <map>
#include <string>

#include "engine/ArcFile.h"
#include "engine/DataKeys.h"
#include "tools/ArcKeyName.h"
#include "platform/charset.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: arcls [-k common|layout|none] ARCHIVE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string key = kArchiveKey;
    int i = 1;
    if (i + 1 < argc && std::string(argv[i]) == "-k") {
        if (!ArcKeyByName(argv[i + 1], &key)) return Usage();
        i += 2;
    }
    if (i + 1 != argc) return Usage();
    const char* path = argv[i];
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::perror(path);
        return 1;
    }
    SArcDirectory dir;
    std::string error;
    const bool ok = ReadArcDirectory(f, key, &dir, &error);
    std::fclose(f);
    if (!ok) {
        std::fprintf(stderr, "arcls: %s: %s\n", path, error.c_str());
        return 1;
    }

    std::map<std::string, size_t> last;  // folded name -> last record
    for (size_t r = 0; r < dir.records.size(); ++r) last[CArcFile::FoldName(dir.records[r].name)] = r;
    std::printf("# %zu entries, %s\n", dir.records.size(), dir.packed ? "packed" : "stored");
    for (size_t r = 0; r < dir.records.size(); ++r) {
        const SArcRecord& rec = dir.records[r];
        const char* note = last[CArcFile::FoldName(rec.name)] != r ? "\treplaced"
                           : !CArcFile::IsReadable(dir.packed, rec.size, rec.storedSize, rec.offset, dir.fileSize)
                               ? "\tabsent"
                               : "";
        std::printf("%s\t%u\t%u\t%u%s\n", platform::Cp932ToUtf8(rec.name).c_str(), rec.size, rec.storedSize,
                    rec.offset, note);
    }
    return 0;
}
