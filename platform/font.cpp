/*
 * Keeps GDI-style font objects and each device context's text settings, and draws Shift-JIS text
 * into the context's pixels. Creating a font registers it, selecting it ties it to a context, and
 * TextOutA looks both up, asks for one glyph bitmap per character and blends it in. All of this
 * shares one state object, which has no lock of its own.
 */
#include "platform/font.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/charset.h"
#include "platform/glyphs.h"

namespace platform {
namespace {

constexpr int kSystemFontHeight = 16;

struct FontObject {
    LOGFONTA font{};
};

// These defaults also apply to a context that has no entry yet: system font, black text, opaque
// background.
struct DcText {
    HGDIOBJ font = nullptr;  // null: the stock system font
    COLORREF color = 0;
    int bkMode = OPAQUE;
};

// The set owns the fonts made by CreateFontIndirectA. The system font stays outside it, so
// DeleteFontObject refuses to free it.
struct FontState {
    std::set<FontObject*> fonts;
    std::map<HDC, DcText> dcs;
    FontObject system;
};

// Never destroyed, as the GDI state it serves.
FontState& S()
{
    static FontState* s = [] {
        auto* st = new FontState;
        st->system.font.lfHeight = kSystemFontHeight;
        st->system.font.lfWeight = FW_BOLD;
        st->system.font.lfCharSet = SHIFTJIS_CHARSET;
        return st;
    }();
    return *s;
}

// Looks the pointer up before anyone reads through it, so a deleted or foreign handle gives null
// instead of a stray access.
FontObject* Font(HGDIOBJ h)
{
    auto* f = static_cast<FontObject*>(h);
    if (!f) return nullptr;
    if (f == &S().system) return f;
    return S().fonts.count(f) ? f : nullptr;
}

void WriteFace(char (&out)[LF_FACESIZE], const char* face)
{
    // Zeroing first matters: strncpy copies at most 31 bytes and adds no NUL when the name fills
    // them.
    std::memset(out, 0, sizeof out);
    if (face) std::strncpy(out, face, sizeof out - 1);
}

// COLORREF holds red in the low byte, XRGB holds it in the high one: 0x112233 becomes 0x332211.
std::uint32_t Xrgb(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF); }

inline BYTE* PixelOf(const PixelView& v, int x, int y)
{
    return v.bits + static_cast<std::ptrdiff_t>(y) * v.pitch + static_cast<std::ptrdiff_t>(x) * BytesPerPixel(v.format);
}

// One glyph bitmap with its top-left at (x, y), clipped to the view.
void PutGlyph(const PixelView& v, const GlyphBitmap& g, int x, int y, std::uint32_t xrgb, bool grey)
{
    // Clipping is worked out in glyph coordinates. At x = -3 drawing starts at column 3; at x = 8
    // in a view 10 wide, a glyph 6 wide stops before column 2. A glyph wholly outside gives an
    // empty range.
    const int x0 = std::max(0, -x), y0 = std::max(0, -y);
    const int x1 = std::min(g.width, v.width - x), y1 = std::min(g.height, v.height - y);
    for (int j = y0; j < y1; ++j) {
        const std::uint8_t* src = &g.pixels[static_cast<std::size_t>(j) * g.width];
        for (int i = x0; i < x1; ++i) {
            const unsigned c = src[i];
            if (!c) continue;
            BYTE* p = PixelOf(v, x + i, y + j);
            // Without grey, any non-zero coverage paints the full colour.
            if (!grey || c == 255) {
                WriteXrgb(v.format, xrgb, p);
                continue;
            }
            const std::uint32_t d = ReadXrgb(v.format, p);
            std::uint32_t out = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const unsigned dv = d >> shift & 255, tv = xrgb >> shift & 255;
                // Mixes each channel by coverage: 255 under black text at coverage 128 gives 255 *
                // 127 / 255 = 127.
                out |= ((dv * (255 - c) + tv * c) / 255) << shift;
            }
            WriteXrgb(v.format, out, p);
        }
    }
}

}  // namespace

bool IsFontObject(HGDIOBJ object) { return Font(object) != nullptr; }

HGDIOBJ SelectFontInto(HDC dc, HGDIOBJ font)
{
    if (!Font(font)) return nullptr;
    DcText& t = S().dcs[dc];
    // The system font is stored as null but reported by its address, so the caller can select the
    // result back later.
    HGDIOBJ old = t.font ? t.font : &S().system;
    t.font = font == &S().system ? nullptr : font;
    return old;
}

BOOL DeleteFontObject(HGDIOBJ font)
{
    FontState& s = S();
    auto* f = static_cast<FontObject*>(font);
    if (!f || !s.fonts.count(f)) return FALSE;
    // Contexts still using the font fall back to the system font, so none keeps a pointer to freed
    // memory.
    for (auto& [dc, t] : s.dcs)
        if (t.font == font) t.font = nullptr;
    s.fonts.erase(f);
    delete f;
    return TRUE;
}

void ForgetDcText(HDC dc) { S().dcs.erase(dc); }

}  // namespace platform

int EnumFontFamiliesA(HDC, const char* family, FONTENUMPROCA proc, LPARAM data)
{
    if (!proc) return 0;
    const auto horizontal = platform::HorizontalFaceNames();
    const auto vertical = platform::VerticalFaceNames();
    int result = 0;
    // Returns false only when the callback answers 0, which stops the enumeration. Skipped names
    // return true so that the walk goes on.
    auto offer = [&](const std::string& name) {
        // GDI's face names hold 31 bytes; longer ones cannot be asked for.
        if (name.size() >= LF_FACESIZE) return true;
        if (family && name != family) return true;
        LOGFONTA f{};
        f.lfHeight = platform::kSystemFontHeight;
        f.lfWeight = FW_NORMAL;
        f.lfCharSet = SHIFTJIS_CHARSET;
        platform::WriteFace(f.lfFaceName, name.c_str());
        result = proc(&f, nullptr, TRUETYPE_FONTTYPE, data);
        return result != 0;
    };
    for (std::size_t i = 0; i < horizontal.size(); ++i) {
        if (!offer(horizontal[i])) break;
        if (i < vertical.size() && !offer(vertical[i])) break;
    }
    return result;
}

HFONT CreateFontIndirectA(const LOGFONTA* font)
{
    if (!font) return nullptr;
    auto* f = new platform::FontObject;
    f->font = *font;
    // The caller's array may be full without a NUL; this one ends the name.
    f->font.lfFaceName[LF_FACESIZE - 1] = 0;
    platform::S().fonts.insert(f);
    return reinterpret_cast<HFONT>(f);
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, const char* face)
{
    LOGFONTA f{};
    f.lfHeight = height;
    f.lfWidth = width;
    f.lfEscapement = escapement;
    f.lfOrientation = orientation;
    f.lfWeight = weight;
    f.lfItalic = static_cast<BYTE>(italic);
    f.lfUnderline = static_cast<BYTE>(underline);
    f.lfStrikeOut = static_cast<BYTE>(strikeOut);
    f.lfCharSet = static_cast<BYTE>(charSet);
    f.lfOutPrecision = static_cast<BYTE>(outPrecision);
    f.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    f.lfQuality = static_cast<BYTE>(quality);
    f.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    platform::WriteFace(f.lfFaceName, face);
    return CreateFontIndirectA(&f);
}

HGDIOBJ GetStockObject(int object) { return object == SYSTEM_FONT ? &platform::S().system : nullptr; }

int SetBkMode(HDC dc, int mode)
{
    if (!dc) return 0;
    platform::DcText& t = platform::S().dcs[dc];
    const int old = t.bkMode;
    // The mode is stored unchecked; TextOutA treats everything but OPAQUE as transparent.
    t.bkMode = mode;
    return old;
}

COLORREF SetTextColor(HDC dc, COLORREF color)
{
    // This error value cannot be mistaken for an old colour, since stored colours are cut to 24
    // bits.
    if (!dc) return 0xFFFFFFFF;
    platform::DcText& t = platform::S().dcs[dc];
    const COLORREF old = t.color;
    t.color = color & 0xFFFFFF;
    return old;
}

BOOL TextOutA(HDC dc, int x, int y, const char* text, int length)
{
    platform::PixelView v;
    if (!platform::DcPixels(dc, &v) || platform::BytesPerPixel(v.format) == 0) return FALSE;
    if (!text || length <= 0) return TRUE;
    platform::FontState& s = platform::S();
    const auto it = s.dcs.find(dc);
    // Uses find and a copy, so drawing with default settings adds no entry to the map.
    const platform::DcText t = it != s.dcs.end() ? it->second : platform::DcText{};
    const platform::FontObject* f = platform::Font(t.font ? t.font : &s.system);
    if (!f) f = &s.system;
    const LOGFONTA& lf = f->font;
    platform::GlyphRequest req;
    req.face = lf.lfFaceName;
    // The sign is dropped, so -16 and 16 ask for the same height. Widening first keeps the
    // negation of the smallest LONG from overflowing.
    const long long height = lf.lfHeight < 0 ? -static_cast<long long>(lf.lfHeight) : lf.lfHeight;
    req.height = height == 0 ? platform::kSystemFontHeight : static_cast<int>(std::min<long long>(height, 1 << 20));
    req.weight = lf.lfWeight == 0 ? FW_NORMAL : lf.lfWeight;
    // Escapement counts tenths of a degree: 2700 runs the line downwards. Other angles are drawn
    // as level text.
    req.escapement = lf.lfEscapement == 2700 ? 2700 : 0;
    req.grey = lf.lfQuality == ANTIALIASED_QUALITY;
    const std::uint32_t xrgb = platform::Xrgb(t.color);
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    long long pen = 0;
    for (int i = 0; i < length;) {
        // A lead byte at the very end has no partner and is drawn as a single byte. Otherwise 0x82
        // 0xA0 becomes code 0x82A0.
        const bool pair = platform::IsSjisLead(p[i]) && i + 1 < length;
        req.code = pair ? static_cast<std::uint16_t>(p[i] << 8 | p[i + 1]) : p[i];
        i += pair ? 2 : 1;
        const auto glyph = platform::RenderGlyph(req);
        const bool down = req.escapement == 2700;
        const long long cx = down ? x : x + pen, cy = down ? y + pen : y;
        // The pen moves before the range check, so a skipped glyph still takes up its space. The
        // check continues rather than breaks because a line starting far to the left may yet reach
        // the view.
        pen += glyph->advance;
        if (cx < -(1LL << 24) || cx > (1LL << 24) || cy < -(1LL << 24) || cy > (1LL << 24)) continue;
        const int ox = static_cast<int>(cx), oy = static_cast<int>(cy);
        if (t.bkMode == OPAQUE) {
            // The cell: along the line by the advance, across it by the height.
            const RECT cell = down ? RECT{ox - req.height, oy, ox, oy + glyph->advance}
                                   : RECT{ox, oy, ox + glyph->advance, oy + req.height};
            // The background is always white and goes down before the glyph, which would otherwise
            // be covered. In downward text x is the cell's right edge: x = 100 and height 16 fill
            // columns 84 to 99.
            platform::FillPixels(v, cell, 0xFFFFFF);
        }
        platform::PutGlyph(v, *glyph, ox + glyph->left, oy + glyph->top, xrgb, req.grey);
    }
    // Reported once for the whole string, after the last glyph.
    platform::DcDrawn(dc);
    return TRUE;
}
