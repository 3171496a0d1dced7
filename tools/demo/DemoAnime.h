// Animation files (1392 bytes: 40 frames of 28 bytes, the loop limit, the
// sheet's name and the blend) compiled from a small text source:
//   sheet NAME        the picture that holds the frames
//   blend alpha|screen
//   loop N            0 repeats for ever
//   frame X Y W H N   a rectangle of the sheet shown for N frames
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tools/demo/DemoManifest.h"
#include "tools/demo/DemoPictures.h"
#include "tools/demo/DemoText.h"

namespace demo {

constexpr size_t kAnimeFileSize = 1392;
constexpr size_t kAnimeFrames = 40;
constexpr size_t kAnimeSheetOffset = 1129;
constexpr size_t kAnimeSheetSize = 260;

struct SAnimeSource {
    std::string sheet;  // UTF-8
    int blend = 0;      // 1 screen, 0 per-pixel alpha
    int loop = 0;
    std::vector<std::vector<int>> frames;  // x, y, w, h, duration
};

inline bool ReadAnimeSource(std::string_view text, SAnimeSource* out, std::string* error)
{
    *out = SAnimeSource();
    int line = 0;
    while (!text.empty()) {
        ++line;
        const size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (const size_t hash = raw.find('#'); hash != std::string_view::npos) raw = raw.substr(0, hash);
        const std::vector<std::string> w = SplitWords(raw);
        if (w.empty()) continue;
        auto fail = [&](const char* why) {
            *error = "line " + std::to_string(line) + ": " + why;
            return false;
        };
        std::vector<int> v;
        if (w[0] == "sheet" && w.size() == 2) out->sheet = w[1];
        else if (w[0] == "blend" && w.size() == 2 && (w[1] == "alpha" || w[1] == "screen")) out->blend = w[1] == "screen";
        else if (w[0] == "loop" && ParseInts(w, 1, 1, 0, 1000000, &v)) out->loop = v[0];
        else if (w[0] == "frame" && ParseInts(w, 1, 5, 0, 100000, &v)) {
            if (out->frames.size() == kAnimeFrames) return fail("more than 40 frames");
            out->frames.push_back(v);
        } else return fail("sheet NAME, blend alpha|screen, loop N or frame X Y W H N");
    }
    if (out->sheet.empty()) {
        *error = "no sheet";
        return false;
    }
    if (out->frames.empty()) {
        *error = "no frame";
        return false;
    }
    return true;
}

inline bool CompileAnime(const SAnimeSource& src, std::vector<uint8_t>* out, std::string* error)
{
    std::string sheet;
    if (!NameToCp932(src.sheet, &sheet, error)) return false;
    if (sheet.size() >= kAnimeSheetSize) {
        *error = "sheet name too long";
        return false;
    }
    out->assign(kAnimeFileSize, 0);
    auto put = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) (*out)[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    for (size_t k = 0; k < src.frames.size(); ++k) {
        const std::vector<int>& f = src.frames[k];
        put(28 * k + 0, static_cast<uint32_t>(f[0]));
        put(28 * k + 4, static_cast<uint32_t>(f[1]));
        put(28 * k + 8, static_cast<uint32_t>(f[2]));
        put(28 * k + 12, static_cast<uint32_t>(f[3]));
        put(28 * k + 24, static_cast<uint32_t>(f[4]));
    }
    put(1124, static_cast<uint32_t>(src.loop));
    std::copy(sheet.begin(), sheet.end(), out->begin() + kAnimeSheetOffset);
    (*out)[1389] = static_cast<uint8_t>(src.blend);
    return true;
}

}  // namespace demo
