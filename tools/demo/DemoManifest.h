// The recipe of the demo installation, demo/install.txt: which archives hold
// which entries and how each entry is made.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace demo {

struct SDemoEntry {
    std::string kind;               // text, table, bytes, anime, picture, sound; loose: text, movie
    std::string name;               // UTF-8: the entry name, or the path of a loose file
    std::vector<std::string> args;  // the rest of the line
    int line = 0;
};

struct SDemoArchive {
    std::string file;  // UTF-8 file name in the install folder
    bool packed = false;
    bool layoutKey = false;  // the layout-table archive's key, else the common one
    std::vector<SDemoEntry> entries;
    int line = 0;
};

struct SDemoManifest {
    std::vector<SDemoArchive> archives;  // in the order of the file
    std::vector<SDemoEntry> loose;
};

inline std::vector<std::string> SplitWords(std::string_view line)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) words.emplace_back(line.substr(start, i - start));
    }
    return words;
}

// Number of arguments each kind takes (at least, at most).
inline bool CheckArgCount(const SDemoEntry& e, bool loose, std::string* why)
{
    size_t lo = 0, hi = 0;
    if (loose) {
        if (e.kind == "text") lo = hi = 1;
        else if (e.kind == "movie") lo = hi = 2;
        else {
            *why = "unknown loose kind \"" + e.kind + "\"";
            return false;
        }
    } else if (e.kind == "text" || e.kind == "table" || e.kind == "anime") {
        lo = hi = 1;
    } else if (e.kind == "bytes") {
        lo = 1, hi = 1 << 16;
    } else if (e.kind == "picture") {
        lo = 2, hi = 16;
    } else if (e.kind == "sound") {
        lo = 1, hi = 16;
    } else {
        *why = "unknown entry kind \"" + e.kind + "\"";
        return false;
    }
    if (e.args.size() < lo || e.args.size() > hi) {
        *why = "wrong number of arguments for \"" + e.kind + "\"";
        return false;
    }
    return true;
}

// Reads the manifest text (UTF-8). False with "line N: reason" in *error.
inline bool ReadManifest(std::string_view text, SDemoManifest* out, std::string* error)
{
    *out = SDemoManifest();
    SDemoArchive* current = nullptr;
    int line = 0;
    while (!text.empty()) {
        ++line;
        const size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (const size_t hash = raw.find('#'); hash != std::string_view::npos) raw = raw.substr(0, hash);
        std::vector<std::string> words = SplitWords(raw);
        if (words.empty()) continue;
        auto fail = [&](const std::string& why) {
            *error = "line " + std::to_string(line) + ": " + why;
            return false;
        };
        if (words[0] == "archive") {
            if (words.size() != 4) return fail("archive FILE packed|stored common|layout");
            SDemoArchive a;
            a.file = words[1];
            a.line = line;
            if (words[2] == "packed") a.packed = true;
            else if (words[2] != "stored") return fail("packing is \"packed\" or \"stored\"");
            if (words[3] == "layout") a.layoutKey = true;
            else if (words[3] != "common") return fail("key is \"common\" or \"layout\"");
            for (const SDemoArchive& other : out->archives)
                if (other.file == a.file) return fail("archive " + a.file + " given twice");
            out->archives.push_back(a);
            current = &out->archives.back();
            continue;
        }
        const bool loose = words[0] == "loose";
        if (loose) words.erase(words.begin());
        if (words.size() < 2) return fail("an entry needs a kind and a name");
        SDemoEntry e;
        e.kind = words[loose ? 1 : 0];  // loose PATH KIND ..., else KIND NAME ...
        e.name = words[loose ? 0 : 1];
        e.args.assign(words.begin() + 2, words.end());
        e.line = line;
        std::string why;
        if (!CheckArgCount(e, loose, &why)) return fail(why);
        if (loose) {
            out->loose.push_back(e);
            continue;
        }
        if (!current) return fail("entry before the first archive");
        for (const SDemoEntry& other : current->entries)
            if (other.name == e.name) return fail("entry " + e.name + " given twice in " + current->file);
        current->entries.push_back(e);
    }
    return true;
}

}  // namespace demo
