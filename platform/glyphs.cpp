/*
 * Turns one Shift-JIS character of a requested face into a placed bitmap, using fontconfig to find
 * Japanese outline fonts and FreeType to draw them. RenderGlyph looks in the cache first; on a
 * miss it converts the code to Unicode, rasterises it (or makes a plain block in synthetic mode),
 * applies the quarter turns of vertical writing and stores the result. One process-wide Fonts
 * object holds the font lists, open faces, cache and counters. The public functions work on it
 * under its mutex, and the helpers that receive it expect that mutex to be held already.
 */
#include "platform/glyphs.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

#include "platform/charset.h"

namespace platform {
namespace {

// "ＭＳ ゴシック" in Shift-JIS: the game's default face, served by IPAGothic.
const char kDefaultAlias[] = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";
const char kDefaultFamily[] = "IPAGothic";
// Once the cache holds this many bitmaps, the next new one empties it completely instead of
// pushing out single old entries.
constexpr std::size_t kCacheLimit = 8192;

using Key = std::tuple<std::string, int, int, int, bool, std::uint16_t>;

struct Fonts {
    std::mutex lock;
    bool synthetic = false;
    FT_Library library = nullptr;
    bool libraryFailed = false;
    std::map<std::string, FT_Face> faces;  // by font file
    std::map<std::string, std::string> files;  // family -> file
    std::vector<std::string> families;          // installed Japanese families, sorted
    bool listed = false;
    std::map<Key, std::shared_ptr<const GlyphBitmap>> cache;
    GlyphCacheStats stats;
};

Fonts& F()
{
    static Fonts f;
    return f;
}

void ListFamilies(Fonts& f)
{
    if (f.listed) return;
    // Set before the work, so a failed fontconfig start is not retried on later calls; the lists
    // then stay empty.
    f.listed = true;
    if (!FcInit()) return;
    FcPattern* pattern = FcPatternCreate();
    FcLangSet* langs = FcLangSetCreate();
    FcLangSetAdd(langs, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddLangSet(pattern, FC_LANG, langs);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, nullptr);
    FcFontSet* set = FcFontList(nullptr, pattern, objects);
    std::set<std::string> names;
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcChar8* family = nullptr;
            FcChar8* file = nullptr;
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch ||
                FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
                continue;
            // The strings belong to the font set, so name and path are copied before the set is
            // destroyed.
            const std::string name = reinterpret_cast<const char*>(family);
            // Names the game cannot hold in Shift-JIS are left out.
            if (Cp932ToUtf8(Utf8ToCp932(name)) != name) continue;
            names.insert(name);
            auto it = f.files.find(name);
            const std::string path = reinterpret_cast<const char*>(file);
            // Prefer a stable file when a family is installed twice.
            if (it == f.files.end() || path < it->second) f.files[name] = path;
        }
        FcFontSetDestroy(set);
    }
    FcObjectSetDestroy(objects);
    FcLangSetDestroy(langs);
    FcPatternDestroy(pattern);
    f.families.assign(names.begin(), names.end());
}

// Falls back in steps: the family asked for, then the default family, then the first installed one
// in name order. Returns null if no family is listed, FreeType does not start or the file cannot
// be opened.
FT_Face FaceFor(Fonts& f, const std::string& utf8Family)
{
    ListFamilies(f);
    auto it = f.files.find(utf8Family);
    if (it == f.files.end()) it = f.files.find(kDefaultFamily);
    if (it == f.files.end() && !f.files.empty()) it = f.files.begin();
    if (it == f.files.end()) return nullptr;
    auto face = f.faces.find(it->second);
    if (face != f.faces.end()) return face->second;
    if (!f.library && !f.libraryFailed && FT_Init_FreeType(&f.library) != 0) f.libraryFailed = true;
    if (!f.library) return nullptr;
    FT_Face ft = nullptr;
    if (FT_New_Face(f.library, it->second.c_str(), 0, &ft) != 0) ft = nullptr;
    // A failed open is stored as null too, so the same file is not tried again for each character.
    f.faces[it->second] = ft;
    return ft;
}

// The first code point of a UTF-8 text.
char32_t FirstCodePoint(const std::string& s)
{
    if (s.empty()) return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    if (p[0] < 0x80) return p[0];
    int n = p[0] >= 0xF0 ? 3 : p[0] >= 0xE0 ? 2 : 1;
    // The lead byte keeps 5, 4 or 3 payload bits for 1, 2 or 3 following bytes. E3 83 BC gives n =
    // 2, then 3, 0xC3 and at last U+30FC. The loop also stops at the end of a cut-off text.
    char32_t c = p[0] & (0x3F >> n);
    for (int i = 1; i <= n && i < static_cast<int>(s.size()); ++i) c = (c << 6) | (p[i] & 0x3F);
    return c;
}

char32_t ToUnicode(std::uint16_t code)
{
    std::string sjis;
    // A two-byte code goes lead byte first: 0x82A0 becomes 82 A0, which converts to U+3042.
    if (code > 0xFF) sjis = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    else sjis = {static_cast<char>(code)};
    return FirstCodePoint(Cp932ToUtf8(sjis));
}

// Full-width characters that lie along the line in vertical writing, as the
// half-width ones do: brackets, dashes and the long vowel mark, whose
// vertical forms are their shapes turned with the line.
bool RunsAlongTheLine(char32_t c)
{
    switch (c) {
    case U'ー': case U'－': case U'～': case U'…': case U'‥': case U'―': case U'─': case U'＝': case U'〜':
    case U'「': case U'」': case U'『': case U'』': case U'（': case U'）': case U'｛': case U'｝': case U'〔':
    case U'〕': case U'【': case U'】': case U'《': case U'》': case U'〈': case U'〉': case U'［': case U'］':
    case U'＜': case U'＞':
        return true;
    default:
        return false;
    }
}

// In vertical writing the comma and full stop stand in the upper right of
// their cell, and the small kana a little up and to the right.
void VerticalShift(char32_t c, int cell, int* dx, int* dy)
{
    *dx = *dy = 0;
    switch (c) {
    // A cell of 20 moves the mark 12 pixels right and 12 up; division truncates toward zero, so
    // both shifts have the same size. The small kana below move by 2.
    case U'、': case U'。': case U'，': case U'．':
        *dx = cell * 5 / 8;
        *dy = -cell * 5 / 8;
        return;
    case U'ぁ': case U'ぃ': case U'ぅ': case U'ぇ': case U'ぉ': case U'っ': case U'ゃ': case U'ゅ': case U'ょ':
    case U'ゎ': case U'ァ': case U'ィ': case U'ゥ': case U'ェ': case U'ォ': case U'ッ': case U'ャ': case U'ュ':
    case U'ョ': case U'ヮ': case U'ヵ': case U'ヶ':
        *dx = cell / 8;
        *dy = -cell / 8;
        return;
    default:
        return;
    }
}

// Turns a bitmap 90 degrees clockwise (screen coordinates, y down) about the
// drawing position.
void TurnClockwise(GlyphBitmap& g)
{
    GlyphBitmap r;
    r.width = g.height;
    r.height = g.width;
    // A point (x, y) goes to (-y, x), so the old bottom edge becomes the new left edge. A 12 x 12
    // bitmap at left 2, top 2 lands at left -14, top 2, inside a 16-pixel cell left of the drawing
    // position.
    r.left = -(g.top + g.height);
    r.top = g.left;
    r.advance = g.advance;
    r.pixels.assign(static_cast<std::size_t>(r.width) * r.height, 0);
    for (int j = 0; j < r.height; ++j)
        for (int i = 0; i < r.width; ++i) r.pixels[j * r.width + i] = g.pixels[(g.height - 1 - i) * g.width + j];
    g = std::move(r);
}

// Turns a bitmap 90 degrees counter-clockwise and moves it back into the
// cell of the given width (the upright glyph of a vertical face).
void TurnCounterClockwise(GlyphBitmap& g, int cellWidth)
{
    GlyphBitmap r;
    r.width = g.height;
    r.height = g.width;
    r.left = g.top;
    // A point (x, y) goes to (y, -x), which would lie above the drawing position; adding the cell
    // width brings it back down. With left 2, width 12 and a cell of 16 the new top is 2.
    r.top = -(g.left + g.width) + cellWidth;
    r.advance = g.advance;
    r.pixels.assign(static_cast<std::size_t>(r.width) * r.height, 0);
    for (int j = 0; j < r.height; ++j)
        for (int i = 0; i < r.width; ++i) r.pixels[j * r.width + i] = g.pixels[i * g.width + (g.width - 1 - j)];
    g = std::move(r);
}

GlyphBitmap Synthetic(const GlyphRequest& req)
{
    GlyphBitmap g;
    const int cell = req.code > 0xFF ? req.height : req.height / 2;
    // Height 16 gives an inset of 2: a double-byte block is 12 x 12, a single-byte one 4 x 12.
    // Very small heights would make the size negative, hence the clamps to 0 below.
    const int inset = std::max(1, req.height / 8);
    g.advance = cell;
    g.left = inset;
    g.top = inset;
    g.width = std::max(0, cell - 2 * inset + (req.weight >= 600 ? 1 : 0));
    g.height = std::max(0, req.height - 2 * inset);
    g.pixels.assign(static_cast<std::size_t>(g.width) * g.height, 255);
    return g;
}

bool Rasterise(Fonts& f, const GlyphRequest& req, char32_t c, GlyphBitmap& g)
{
    // Fonts are listed without the "@"; RenderGlyph does the turning that the prefix asks for.
    const std::string base = req.face[0] == '@' ? req.face.substr(1) : req.face;
    FT_Face face = FaceFor(f, base == kDefaultAlias ? std::string(kDefaultFamily) : Cp932ToUtf8(base));
    if (!face) return false;
    // The cell height is ascent plus descent, as a GDI font height is.
    const int span = face->ascender - face->descender;
    // FreeType wants the em size, not the cell height, so the height is scaled by em over span and
    // rounded. With 1000 units per em, ascender 900, descender -300 and height 24 the result is
    // 20.
    const int ppem = std::max(1, span > 0 ? (req.height * face->units_per_EM + span / 2) / span : req.height);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem)) != 0) return false;
    FT_UInt index = FT_Get_Char_Index(face, c);
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_BITMAP | (req.grey ? FT_LOAD_TARGET_NORMAL : FT_LOAD_TARGET_MONO)) != 0)
        return false;
    // Outline units are 1/64 pixel: the strokes grow by a twentieth of the em size, but by one
    // pixel at least, and only sideways. At 40 pixels per em that is 128 units, or 2 pixels.
    if (req.weight >= 600 && face->glyph->format == FT_GLYPH_FORMAT_OUTLINE)
        FT_Outline_EmboldenXY(&face->glyph->outline, std::max<FT_Pos>(64, ppem * 64 / 20), 0);
    if (FT_Render_Glyph(face->glyph, req.grey ? FT_RENDER_MODE_NORMAL : FT_RENDER_MODE_MONO) != 0) return false;
    const FT_Bitmap& bm = face->glyph->bitmap;
    // The baseline's distance from the cell top, rounded. FreeType measures bitmap_top upward from
    // the baseline, so subtracting it below gives an offset downward from the cell top.
    const int ascent = static_cast<int>((static_cast<long long>(face->ascender) * req.height + span / 2) / span);
    g.width = static_cast<int>(bm.width);
    g.height = static_cast<int>(bm.rows);
    g.left = face->glyph->bitmap_left;
    g.top = ascent - face->glyph->bitmap_top;
    g.advance = req.code > 0xFF ? req.height : req.height / 2;  // the layout's own cell advance
    g.pixels.assign(static_cast<std::size_t>(g.width) * g.height, 0);
    for (int y = 0; y < g.height; ++y) {
        // Rows are stepped by pitch because FreeType may pad them. The pixels are copied out since
        // the next glyph loaded into this face reuses the slot.
        const unsigned char* row = bm.buffer + static_cast<long>(y) * bm.pitch;
        for (int x = 0; x < g.width; ++x) {
            std::uint8_t v;
            // One bit per pixel, leftmost in the highest bit: x = 10 tests mask 0x20 of byte 1.
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                v = (row[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            else
                v = row[x];
            g.pixels[static_cast<std::size_t>(y) * g.width + x] = v;
        }
    }
    return true;
}

}  // namespace

std::vector<std::string> HorizontalFaceNames()
{
    Fonts& f = F();
    std::lock_guard<std::mutex> g(f.lock);
    std::vector<std::string> out = {kDefaultAlias};
    if (f.synthetic) return out;
    ListFamilies(f);
    for (const std::string& name : f.families) out.push_back(Utf8ToCp932(name));
    return out;
}

std::vector<std::string> VerticalFaceNames()
{
    std::vector<std::string> out = HorizontalFaceNames();
    // The lock was released when HorizontalFaceNames returned; holding it around that call would
    // deadlock, as the mutex is not recursive.
    for (std::string& name : out) name = "@" + name;
    return out;
}

std::shared_ptr<const GlyphBitmap> RenderGlyph(const GlyphRequest& request)
{
    Fonts& f = F();
    std::lock_guard<std::mutex> lock(f.lock);
    const Key key{request.face, request.height, request.weight, request.escapement, request.grey, request.code};
    auto hit = f.cache.find(key);
    if (hit != f.cache.end()) {
        ++f.stats.hits;
        return hit->second;
    }
    ++f.stats.misses;
    auto g = std::make_shared<GlyphBitmap>();
    // Other heights skip the drawing, yet their empty bitmap is cached and counted as a miss like
    // the rest.
    if (request.height >= 1 && request.height <= 2048) {
        const bool vertical = !request.face.empty() && request.face[0] == '@';
        const bool fullWidth = request.code > 0xFF;
        // Synthetic blocks need no character, and 0 matches none of the special cases, so each
        // double-byte code of a vertical face is turned and none is shifted.
        char32_t c = f.synthetic ? 0 : ToUnicode(request.code);
        // A vertical face holds its full-width glyphs turned a quarter to the
        // left, so that the line's quarter turn to the right stands them up.
        const bool turnedInFace = vertical && fullWidth && !RunsAlongTheLine(c);
        const bool ok = f.synthetic ? (*g = Synthetic(request), true) : (!request.face.empty() && Rasterise(f, request, c, *g));
        if (!ok && !f.synthetic) {
            GlyphRequest fallback = request;
            // The alias has no "@", but the turning was decided from the original request, so a
            // vertical face stays vertical. The result is cached under the original key.
            fallback.face = kDefaultAlias;
            Rasterise(f, fallback, c, *g);
        }
        if (turnedInFace) {
            int dx, dy;
            VerticalShift(c, g->advance, &dx, &dy);
            g->left += dx;
            g->top += dy;
            // With escapement 2700 the clockwise turn below undoes this one, leaving the glyph
            // upright and moved left by one cell width. The shift above therefore works in upright
            // directions and must come before the turns.
            TurnCounterClockwise(*g, g->advance);
        }
        if (request.escapement == 2700) TurnClockwise(*g);
    }
    // Bitmaps that callers still hold survive the clearing through their shared pointers.
    if (f.cache.size() >= kCacheLimit) f.cache.clear();
    f.cache[key] = g;
    f.stats.entries = f.cache.size();
    return g;
}

void UseSyntheticGlyphs(bool on)
{
    Fonts& f = F();
    std::lock_guard<std::mutex> g(f.lock);
    f.synthetic = on;
    // The key does not say whether a bitmap is synthetic, so entries from the other mode must go.
    f.cache.clear();
    f.stats.entries = 0;
}

GlyphCacheStats GetGlyphCacheStats()
{
    Fonts& f = F();
    std::lock_guard<std::mutex> g(f.lock);
    return f.stats;
}

void ClearGlyphCache()
{
    Fonts& f = F();
    std::lock_guard<std::mutex> g(f.lock);
    f.cache.clear();
    f.stats = GlyphCacheStats{};
}

}  // namespace platform

// fontconfig keeps its configuration for the life of the process; the leak
// checker of sanitizer builds is told so.
#if defined(__SANITIZE_ADDRESS__)
#define VKT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VKT_ASAN 1
#endif
#endif
#ifdef VKT_ASAN
// The leak checker's runtime looks this function up by its unmangled name, hence the C linkage.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
