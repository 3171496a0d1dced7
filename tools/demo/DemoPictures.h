// A picture of the demo from its recipe: the painter's name and arguments,
// then the file format.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

#include "tools/demo/DemoCanvas.h"
#include "tools/demo/DemoImageFile.h"
#include "tools/demo/DemoPainters.h"

namespace demo {

// A whole decimal number in [lo, hi].
inline bool ParseInt(const std::string& text, int lo, int hi, int* out)
{
    // An empty string would otherwise parse as 0, because strtol would stop at once on the
    // terminator. Nine characters hold at most 999999999, so the value fits in an int and strtol
    // cannot overflow.
    if (text.empty() || text.size() > 9) return false;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // strtol stops at the first character it cannot use, so "12x" leaves end on the x and is
    // refused. *out is written only after this check, so a failed call leaves it as it was.
    if (*end != '\0' || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
}

// Reads exactly count numbers starting at args[from]; painters pass from = 1 to step over their
// own name. One range serves all the numbers, so a caller with tighter limits for some of them
// tests those afterwards. After a failure *out may hold the numbers read so far.
inline bool ParseInts(const std::vector<std::string>& args, size_t from, size_t count, int lo, int hi, std::vector<int>* out)
{
    // Too many arguments fail as well as too few. Callers rely on this when they index v without
    // looking at its size.
    if (args.size() != from + count) return false;
    out->clear();
    for (size_t i = from; i < args.size(); ++i) {
        int v = 0;
        if (!ParseInt(args[i], lo, hi, &v)) return false;
        out->push_back(v);
    }
    return true;
}

// args: the painter's name first, then its arguments.
inline bool PaintPicture(const std::vector<std::string>& args, CCanvas* out, std::string* error)
{
    // The conditional yields a temporary string, which the reference keeps alive until the
    // function ends. With no arguments p is empty, matches no painter and reaches the last else.
    const std::string& p = args.empty() ? std::string() : args[0];
    const size_t n = args.size() - (args.empty() ? 0 : 1);
    std::vector<int> v;
    // Accepts exactly one argument, which must be one of the listed words. n == 1 also guarantees
    // that args[1] exists.
    auto word = [&](std::initializer_list<const char*> allowed) {
        if (n != 1) return false;
        for (const char* a : allowed)
            if (args[1] == a) return true;
        return false;
    };
    // Returns false so that a branch can report and leave in one statement.
    auto bad = [&]() {
        *error = "bad arguments for painter \"" + p + "\"";
        return false;
    };
    // The comma runs the assignment first and the painter second, so the canvas has its size
    // before anything is drawn. Painters without arguments test n == 0 in the condition itself, so
    // a surplus argument falls through to the last else, whose message covers both cases.
    if (p == "message_window" && n == 0) *out = CCanvas(1024, 176), PaintMessageWindow(out);
    else if (p == "click_icon" && n == 0) *out = CCanvas(120, 24), PaintClickIcon(out);
    else if (p == "choice_buttons" && n == 0) *out = CCanvas(1024, 144), PaintChoiceButtons(out);
    else if (p == "clear") {
        // No painter follows here: the picture is the canvas as constructed.
        if (!ParseInts(args, 1, 2, 1, 4096, &v)) return bad();
        *out = CCanvas(v[0], v[1]);
    } else if (p == "icon") {
        if (!word({"heart", "star", "note"})) return bad();
        *out = CCanvas(48, 48), PaintIcon(out, args[1]);
    } else if (p == "key" && n == 0) *out = CCanvas(32, 32), PaintKey(out);
    else if (p == "mask_hit" && n == 0) *out = CCanvas(1024, 576), PaintMaskHit(out);
    else if (p == "mask_hover") {
        if (!word({"tower", "boat", "forest"})) return bad();
        *out = CCanvas(1024, 576), PaintMaskHover(out, args[1]);
    } else if (p == "flake") {
        // One number gives both sides, so the picture is square.
        if (!ParseInts(args, 1, 1, 2, 256, &v)) return bad();
        *out = CCanvas(v[0], v[0]), PaintFlake(out);
    } else if (p == "leaves") {
        // The shared range 0 to 1024 is the loosest of the four, and only v[3] uses all of it. The
        // first two need at least 8 and v[2] must be 1 to 16, since it multiplies the width: 32 24
        // 8 0 gives a canvas of 256 by 24.
        if (!ParseInts(args, 1, 4, 0, 1024, &v) || v[0] < 8 || v[1] < 8 || v[2] < 1 || v[2] > 16) return bad();
        *out = CCanvas(v[0] * v[2], v[1]), PaintLeaves(out, v[0], v[1], v[2], v[3]);
    } else if (p == "rule") {
        if (!word({"sweep", "ring"})) return bad();
        *out = CCanvas(1024, 576), PaintRule(out, args[1]);
    } else if (p == "pattern") {
        // v[2] multiplies the width here too, so its limit of 32 keeps the canvas at 512 * 32 =
        // 16384 pixels or less.
        if (!ParseInts(args, 1, 3, 2, 512, &v) || v[2] > 32) return bad();
        *out = CCanvas(v[0] * v[2], v[1]), PaintPattern(out, v[0], v[1], v[2]);
    } else if (p == "glow") {
        // The first two numbers may be 0 and may also exceed the 1024 by 576 canvas; only the
        // third must be at least 1.
        if (!ParseInts(args, 1, 3, 0, 2048, &v) || v[2] < 1) return bad();
        *out = CCanvas(1024, 576), PaintGlowPicture(out, static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
    } else if (p == "flat") {
        if (!ParseInts(args, 1, 3, 0, 255, &v)) return bad();
        *out = CCanvas(1024, 576), PaintFlat(out, Rgb(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])));
    } else if (p == "lakeside" && n == 0) *out = CCanvas(1024, 576), PaintLakeside(out);
    else if (p == "lamp_room" && n == 0) *out = CCanvas(1024, 576), PaintLampRoom(out);
    else if (p == "night_sky" && n == 0) *out = CCanvas(1024, 576), PaintNightSky(out);
    else if (p == "morning_pier" && n == 0) *out = CCanvas(1024, 576), PaintMorningPier(out);
    else if (p == "two_lanterns_cg" && n == 0) *out = CCanvas(1024, 576), PaintTwoLanterns(out);
    else if (p == "lantern_cg" && n == 0) *out = CCanvas(1024, 576), PaintLanternCloseUp(out);
    else if (p == "boat_cg" && n == 0) *out = CCanvas(1024, 576), PaintBoatAtDawn(out);
    else if (p == "poster" && n == 0) *out = CCanvas(1024, 576), PaintPoster(out);
    else if (p == "girl") {
        if (!word({"calm", "smile"})) return bad();
        *out = CCanvas(400, 540), PaintGirl(out, args[1] == "smile");
    } else if (p == "keeper" && n == 0) *out = CCanvas(380, 520), PaintKeeper(out);
    else if (p == "eyes" && n == 0) *out = CCanvas(288, 32), PaintEyeSheet(out);
    else if (p == "flame") {
        if (!ParseInts(args, 1, 1, 0, 2, &v)) return bad();
        *out = CCanvas(96, 128), PaintFlame(out, v[0]);
    } else if (p == "lantern" && n == 0) *out = CCanvas(120, 200), PaintLantern(out);
    else if (p == "window_light" && n == 0) *out = CCanvas(220, 260), PaintWindowLight(out);
    else if (p == "tarot") {
        if (!word({"star", "moon", "tower"})) return bad();
        *out = CCanvas(360, 540), PaintTarot(out, args[1]);
    } else {
        *error = "unknown painter \"" + p + "\" or wrong arguments";
        return false;
    }
    // Each branch that gets here has assigned *out. The failing ones return before that, so the
    // caller's canvas is then unchanged.
    return true;
}

// format: bmp, bmpa (with the appended alpha plane), png (with alpha), png24.
inline bool EncodePicture(const CCanvas& c, const std::string& format, std::vector<uint8_t>* out, std::string* error)
{
    // The BMP encoder hands back its bytes directly and the branch goes on to the final return,
    // while the PNG encoder reports its own success, which is passed on as it is.
    if (format == "bmp") *out = EncodeBmp(c, false);
    else if (format == "bmpa") *out = EncodeBmp(c, true);
    else if (format == "png") return EncodePng(c, true, out, error);
    else if (format == "png24") return EncodePng(c, false, out, error);
    else {
        *error = "unknown picture format \"" + format + "\"";
        return false;
    }
    return true;
}

}  // namespace demo
