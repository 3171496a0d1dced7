// The demo installer: from the sources in demo/ it builds, into a folder,
// every archive the game opens, the loose files beside them and the registry
// file that points at the folder. mkdemo and the demo lint both call
// BuildInstallation, so what the lint checks is what mkdemo makes.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/ArcFile.h"
#include "engine/DataKeys.h"
#include "game/TextTable.h"
#include "tools/demo/DemoAnime.h"
#include "tools/demo/DemoManifest.h"
#include "tools/demo/DemoMovie.h"
#include "tools/demo/DemoPictures.h"
#include "tools/demo/DemoSound.h"
#include "tools/demo/DemoText.h"

namespace demo {

// The file names of the five main archives, as the registry names them.
struct SMainArchive {
    const char* value;  // registry value
    const char* file;   // in the install folder
};
// RegistryText takes the file names from this table, but BuildArchive takes them from the
// manifest. The archive lines of install.txt must therefore use these same names, or the registry
// would point at files that were not built.
inline constexpr SMainArchive kMainArchives[5] = {
    {"PICT_ARC", "gra.arc"}, {"SCRIPT_ARC", "msg.arc"}, {"SOUND_ARC", "snd.arc"}, {"DATA_ARC", "dat.arc"}, {"LIB_ARC", "sys.arc"}};

inline constexpr char kManifestName[] = "install.txt";
inline constexpr char kRegistryFileName[] = "registry.reg";
inline constexpr char kRegistryKey[] = "HKEY_CURRENT_USER\\Software\\NORVA\\ZoraviMH1";

// Layout tables are stored scrambled, with the game's own scrambler and key.
inline void ScrambleLayoutTable(std::vector<uint8_t>* bytes)
{
    // Works in place, so the size stays as it is. MakeEntry calls it after the text has become
    // Shift-JIS, because the scrambled bytes are no longer text that could be converted.
    Scramble(reinterpret_cast<char*>(bytes->data()), static_cast<DWORD>(bytes->size()), kLayoutTableKey);
}

// Reads the whole file in binary mode. When it cannot be opened *out keeps its old content; after
// a read error it holds the part read so far, so callers must check the result first.
inline bool ReadHostFile(const std::string& path, std::string* out, std::string* error)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    out->clear();
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
    // fread returns 0 both at the end of the file and on an error. Only ferror tells them apart,
    // and it must be asked before fclose ends the stream.
    const bool ok = !std::ferror(f);
    std::fclose(f);
    if (!ok) *error = path + ": read error";
    return ok;
}

// Written beside the target and renamed over it, so that a reader never
// sees half a file.
inline bool WriteHostFile(const std::string& path, const void* data, size_t size, std::string* error)
{
    // The temporary file lies in the target's own folder, so the rename stays within one file
    // system.
    const std::string tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) {
        *error = tmp + ": " + std::strerror(errno);
        return false;
    }
    const bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose stands first so that the file is closed even after a short write, and because
    // buffered bytes may fail only at that point. The rename runs only when both the write and the
    // close succeeded.
    if (std::fclose(f) != 0 || !ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        *error = path + ": cannot be written";
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

// Creates each leading part of the path in turn: "/a/b" gives "" (skipped), "/a" and "/a/b".
// Folders that already exist are accepted.
inline bool MakeFolders(const std::string& path, std::string* error)
{
    std::string sofar;
    size_t i = 0;
    while (i <= path.size()) {
        const size_t slash = path.find('/', i);
        const size_t end = slash == std::string::npos ? path.size() : slash;
        sofar = path.substr(0, end);
        if (!sofar.empty() && mkdir(sofar.c_str(), 0755) != 0 && errno != EEXIST) {
            *error = sofar + ": " + std::strerror(errno);
            return false;
        }
        i = end + 1;
    }
    // EEXIST also comes back when a plain file has the name, so the final path is checked here.
    // stat follows links, so a link to a folder passes. An empty path creates nothing and fails
    // here.
    struct stat st{};
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        *error = path + ": not a folder";
        return false;
    }
    return true;
}

// Whether a Shift-JIS name holds '\\', '/' or ':' (a trail byte 0x5C, as in
// "ソ", is not a separator).
inline bool HasFolderPart(const std::string& sjis)
{
    for (size_t i = 0; i < sjis.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(sjis[i]);
        // This step and the loop's own step together pass over both bytes of a double-byte
        // character, so the trail byte is not compared.
        if (platform::IsSjisLead(b)) ++i;
        else if (b == '\\' || b == '/' || b == ':') return true;
    }
    return false;
}

// A relative path inside the installation: no empty part, no "." or "..".
inline bool IsPlainRelativePath(const std::string& path)
{
    if (path.empty() || path.front() == '/' || path.find('\\') != std::string::npos) return false;
    size_t i = 0;
    // The test is <= so that a trailing slash is caught: for "a/" the second round starts at 2,
    // finds an empty part and refuses the path.
    while (i <= path.size()) {
        const size_t slash = path.find('/', i);
        const std::string part = path.substr(i, slash == std::string::npos ? std::string::npos : slash - i);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string::npos) break;
        i = slash + 1;
    }
    return true;
}

// The install folder as the game names it: the host path with '\' for '/',
// ending in '\'. Fails when the game could not name it.
inline bool GamePathOf(const std::string& hostFolder, std::string* out, std::string* error)
{
    if (hostFolder.empty() || hostFolder.front() != '/') {
        *error = "the install folder must be an absolute path";
        return false;
    }
    // hostFolder is UTF-8, where the byte 0x5C occurs only as a real backslash, so a plain byte
    // search is exact here, unlike in Shift-JIS.
    if (hostFolder.find('\\') != std::string::npos) {
        *error = "the install folder's path holds a '\\', which the game reads as a separator";
        return false;
    }
    // The Shift-JIS form serves only to test that the path can be written and to measure it; *out
    // keeps the host's bytes.
    std::string sjis, why;
    if (!Utf8PieceToCp932(hostFolder, &sjis, &why)) {
        *error = "the install folder's path cannot be written in Shift-JIS: " + why;
        return false;
    }
    *out = hostFolder;
    for (char& c : *out)
        if (c == '/') c = '\\';
    if (out->back() != '\\') *out += '\\';
    // Counts Shift-JIS bytes and keeps 16 free for what is added behind the folder. A path of 243
    // bytes passes (243 + 16 = 259, plus the ending zero makes 260); 244 is refused.
    if (sjis.size() + 16 > 259) {
        *error = "the install folder's path is too long for the game's 260-byte paths";
        return false;
    }
    return true;
}

// The .reg text naming the installation, with the eight values the game reads.
inline std::string RegistryText(const std::string& gamePath)
{
    auto quoted = [](const std::string& s) {
        std::string q = "\"";
        for (char c : s) {
            if (c == '\\' || c == '"') q += '\\';
            q += c;
        }
        return q + "\"";
    };
    std::string t = "Windows Registry Editor Version 5.00\n\n; The demo installation, made by mkdemo.\n[";
    t += kRegistryKey;
    t += "]\n";
    t += "\"INSTALL_PATH\"=" + quoted(gamePath) + "\n";
    t += "\"INSTALL_TYPE\"=dword:00000001\n";
    t += "\"MEDIA_TYPE\"=\"DL\"\n";
    // gamePath must end in a backslash, as GamePathOf leaves it, because the file name is joined
    // on directly.
    for (const SMainArchive& a : kMainArchives) t += std::string("\"") + a.value + "\"=" + quoted(gamePath + a.file) + "\n";
    return t;
}

// Carries one build from manifest to registry file. Archives are put together in memory and
// written whole; pictures made on the way are kept in m_pictures, from which the loose movies take
// their covers.
class CDemoInstaller {
public:
    CDemoInstaller(std::string sourceFolder, std::string installFolder)
        : m_src(std::move(sourceFolder)), m_dst(std::move(installFolder))
    {
    }

    // The whole manifest is checked before anything is written. Archives come before loose files
    // because a movie needs a picture already made, and the registry file comes last, so a failed
    // build does not write a new one. Files written before a failure stay in place.
    bool Build(std::string* error)
    {
        std::string text;
        if (!ReadHostFile(m_src + "/" + kManifestName, &text, error)) return false;
        if (!ReadManifest(text, &m_manifest, error)) {
            *error = std::string(kManifestName) + " " + *error;
            // ReadManifest's message starts with "line N:", so the result reads "install.txt line
            // N: reason", the same form that Fail gives.
            return false;
        }
        if (!MakeFolders(m_dst, error)) return false;
        char real[PATH_MAX];
        // realpath needs an existing folder, hence the call after MakeFolders. It turns a relative
        // folder into the absolute path that GamePathOf demands.
        if (!realpath(m_dst.c_str(), real)) {
            *error = m_dst + ": " + std::strerror(errno);
            return false;
        }
        std::string gamePath;
        if (!GamePathOf(real, &gamePath, error)) return false;
        for (const SDemoArchive& a : m_manifest.archives)
            if (!BuildArchive(a, error)) return false;
        for (const SDemoEntry& e : m_manifest.loose)
            if (!BuildLoose(e, error)) return false;
        const std::string reg = RegistryText(gamePath);
        return WriteHostFile(m_dst + "/" + kRegistryFileName, reg.data(), reg.size(), error);
    }

    const SDemoManifest& Manifest() const { return m_manifest; }

private:
    // Returns false in every case, so that callers can report and leave in one statement.
    bool Fail(const SDemoEntry& e, const std::string& why, std::string* error)
    {
        *error = std::string(kManifestName) + " line " + std::to_string(e.line) + " (" + e.name + "): " + why;
        return false;
    }

    bool ReadText(const SDemoEntry& e, const std::string& source, std::string* out, std::string* error)
    {
        std::string utf8, why;
        if (!ReadHostFile(m_src + "/" + source, &utf8, &why)) return Fail(e, why, error);
        if (!TextToCp932(utf8, out, &why)) return Fail(e, source + " " + why, error);
        return true;
    }

    // The kinds and argument counts were checked by CheckArgCount while the manifest was read, so
    // e.args[0] exists for each kind here. A new kind must be added there as well.
    bool MakeEntry(const SDemoEntry& e, std::vector<uint8_t>* out, std::string* error)
    {
        std::string why;
        if (e.kind == "text" || e.kind == "table") {
            std::string sjis;
            if (!ReadText(e, e.args[0], &sjis, error)) return false;
            out->assign(sjis.begin(), sjis.end());
            if (e.kind == "table") ScrambleLayoutTable(out);
            return true;
        }
        if (e.kind == "bytes") {
            out->clear();
            for (const std::string& b : e.args) {
                int v = 0;
                if (!ParseInt(b, 0, 255, &v)) return Fail(e, "bytes are decimal numbers 0 to 255", error);
                out->push_back(static_cast<uint8_t>(v));
            }
            return true;
        }
        if (e.kind == "anime") {
            std::string src;
            SAnimeSource anime;
            // The || chain stops at the first step that fails, so why holds that step's reason and
            // no later step sees unfinished input.
            if (!ReadHostFile(m_src + "/" + e.args[0], &src, &why) || !ReadAnimeSource(src, &anime, &why) ||
                !CompileAnime(anime, out, &why))
                return Fail(e, why, error);
            return true;
        }
        if (e.kind == "picture") {
            CCanvas canvas;
            // The first argument is the file format for EncodePicture and the rest describe the
            // painting. At least two arguments are required, so the painter gets one word or more.
            const std::vector<std::string> painter(e.args.begin() + 1, e.args.end());
            if (!PaintPicture(painter, &canvas, &why) || !EncodePicture(canvas, e.args[0], out, &why)) return Fail(e, why, error);
            // Keeps the encoded file, not the canvas, since a movie is stored behind these very
            // bytes. Names are unique only within one archive; a picture of the same name in a
            // later archive replaces this one.
            m_pictures[e.name] = *out;
            return true;
        }
        // Only "sound" can reach this point, because CheckArgCount refuses unknown kinds.
        if (!MakeSound(e.args, out, &why)) return Fail(e, why, error);
        return true;
    }

    // Checks and makes all entries before WriteArchive is called, so a bad entry stops the build
    // without touching this archive's file.
    bool BuildArchive(const SDemoArchive& a, std::string* error)
    {
        std::vector<SArcSource> files;
        std::set<std::string> folded;
        for (const SDemoEntry& e : a.entries) {
            SArcSource f;
            std::string why;
            if (!NameToCp932(e.name, &f.name, &why)) return Fail(e, why, error);
            // The limit counts Shift-JIS bytes, not characters: "ソ.txt" takes 2 + 4 = 6.
            if (f.name.size() >= CArcFile::kNameSize) return Fail(e, "longer than 31 bytes in Shift-JIS", error);
            if (HasFolderPart(f.name)) return Fail(e, "an entry name has no folder part", error);
            // ReadManifest refuses only exact repeats. The folded set also catches names that
            // differ just in case, which insert reports through second being false.
            if (!folded.insert(CArcFile::FoldName(f.name)).second)
                return Fail(e, "another entry of " + a.file + " has the same name without regard to case", error);
            if (!MakeEntry(e, &f.data, error)) return false;
            files.push_back(std::move(f));
        }
        std::string why;
        if (!WriteArchive(m_dst + "/" + a.file, files, a.packed, a.layoutKey ? kLayoutArchiveKey : kArchiveKey, &why)) {
            *error = a.file + ": " + why;
            return false;
        }
        return true;
    }

    bool BuildLoose(const SDemoEntry& e, std::string* error)
    {
        if (!IsPlainRelativePath(e.name)) return Fail(e, "a loose file is a plain path inside the installation", error);
        std::string why, sjis;
        // The converted name is only a test that Shift-JIS can express it; the file is created
        // under the UTF-8 name.
        if (!Utf8PieceToCp932(e.name, &sjis, &why)) return Fail(e, why, error);
        const std::string path = m_dst + "/" + e.name;
        // The path holds at least the slash joined on after m_dst, so rfind finds one. For
        // "a/b.txt" this creates the folder "a" first.
        if (const size_t slash = path.rfind('/'); !MakeFolders(path.substr(0, slash), &why)) return Fail(e, why, error);
        std::vector<uint8_t> bytes;
        if (e.kind == "text") {
            std::string text;
            if (!ReadText(e, e.args[0], &text, error)) return false;
            bytes.assign(text.begin(), text.end());
        } else {
            // Loose entries are either text or movie, so this branch is a movie with exactly two
            // arguments: what to paint and the entry name of its cover.
            if (e.args[0] != "memory") return Fail(e, "unknown movie \"" + e.args[0] + "\"", error);
            auto cover = m_pictures.find(e.args[1]);
            if (cover == m_pictures.end()) return Fail(e, "the cover " + e.args[1] + " is not a picture made before it", error);
            // The size follows from PaintMemoryMovie's 128 x 72 canvases, one pixel for each 8 x 8
            // block: 128 * 8 = 1024 and 72 * 8 = 576. Change them together, as the encoder indexes
            // the canvas by this size. 60 pictures at 25 a second last 2.4 seconds.
            const std::vector<uint8_t> movie = EncodeMpeg1Intra(PaintMemoryMovie(60), 1024, 576);
            if (!DisguiseMovie(movie, cover->second, &bytes, &why)) return Fail(e, why, error);
        }
        if (!WriteHostFile(path, bytes.data(), bytes.size(), &why)) return Fail(e, why, error);
        return true;
    }

    std::string m_src, m_dst;
    SDemoManifest m_manifest;
    std::map<std::string, std::vector<uint8_t>> m_pictures;  // by UTF-8 name, for movie covers
};

// Builds the installation described by sourceFolder/install.txt into
// installFolder (created when missing; files of an earlier build are
// replaced, files the game wrote are left alone).
inline bool BuildInstallation(const std::string& sourceFolder, const std::string& installFolder, std::string* error)
{
    // Each call gets a new installer, so pictures of an earlier build cannot serve as covers in
    // this one.
    CDemoInstaller installer(sourceFolder, installFolder);
    return installer.Build(error);
}

}  // namespace demo
