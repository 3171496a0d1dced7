// arcpack: packs files into an archive the game reads.
//
//   arcpack [-p] [-k common|layout|none] [-l LIST]... OUT.arc [FILE...]
//
// Options may stand anywhere ("--" ends them). Each FILE goes in under its own file name. A LIST has one entry a line,
// "NAME<TAB>FILE", with '#' starting a comment line; relative FILE paths are
// taken from the list's folder. Names are UTF-8 here and Shift-JIS in the
// archive. -p packs every entry with LZSS (the format packs all or none);
// -k picks the directory key (default: common).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/ArcFile.h"
#include "tools/ArcKeyName.h"
#include "engine/DataKeys.h"
#include "platform/charset.h"

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: arcpack [-p] [-k common|layout|none] [-l LIST]... OUT.arc [FILE...]\n");
    return 2;
}

bool Load(const std::filesystem::path& file, std::vector<BYTE>* data)
{
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    data->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool AddFile(const std::string& utf8Name, const std::filesystem::path& file, std::vector<SArcSource>* out)
{
    SArcSource s;
    s.name = platform::Utf8ToCp932(utf8Name);
    if (platform::Cp932ToUtf8(s.name) != utf8Name) {
        std::fprintf(stderr, "arcpack: %s: name has characters Shift-JIS lacks\n", utf8Name.c_str());
        return false;
    }
    if (!Load(file, &s.data)) {
        std::fprintf(stderr, "arcpack: cannot read %s\n", file.c_str());
        return false;
    }
    out->push_back(std::move(s));
    return true;
}

bool AddList(const std::filesystem::path& list, std::vector<SArcSource>* out)
{
    std::ifstream in(list);
    if (!in) {
        std::fprintf(stderr, "arcpack: cannot read %s\n", list.c_str());
        return false;
    }
    const std::filesystem::path base = list.parent_path();
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0 || tab + 1 == line.size()) {
            std::fprintf(stderr, "arcpack: %s:%d: expected NAME<TAB>FILE\n", list.c_str(), number);
            return false;
        }
        const std::filesystem::path file = line.substr(tab + 1);
        if (!AddFile(line.substr(0, tab), file.is_absolute() ? file : base / file, out)) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    bool packed = false;
    std::string key = kArchiveKey;
    std::vector<SArcSource> files;
    std::string out;
    std::vector<std::filesystem::path> loose;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (options && arg == "--") {
            options = false;
        } else if (options && arg == "-p") {
            packed = true;
        } else if (options && arg == "-k" && i + 1 < argc) {
            if (!ArcKeyByName(argv[++i], &key)) return Usage();
        } else if (options && arg == "-l" && i + 1 < argc) {
            if (!AddList(argv[++i], &files)) return 1;
        } else if (options && arg.size() > 1 && arg[0] == '-') {
            return Usage();
        } else if (out.empty()) {
            out = arg;
        } else {
            loose.push_back(arg);
        }
    }
    if (out.empty()) return Usage();
    for (const std::filesystem::path& file : loose)
        if (!AddFile(file.filename().string(), file, &files)) return 1;
    std::string error;
    if (!WriteArchive(out, files, packed, key, &error)) {
        std::fprintf(stderr, "arcpack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
