/*
 * Draws Shift-JIS strings into surfaces of the display's pixel format. Init lists the fonts and
 * makes two off-screen bitmaps, a canvas and a mask, without which DrawText refuses to work.
 * DrawText walks the string and asks FindGlyph for each character; on a cache miss, RasteriseGlyph
 * has GDI write the character into the canvas and reduces it to a list of cell pixels with
 * coverage. DrawGlyph then mixes that list with the current colour into the surface and its alpha
 * map. The cached lists hold no colour, so a change of colour reuses them, while a change of face,
 * size, weight, escapement or style makes new ones.
 */
#include "text/RenderText.h"

#include <algorithm>
#include <cstring>

#include "engine/AlphaMap.h"
#include "engine/DirectDrawManager.h"
#include "engine/DirectDrawSurface.h"
#include "platform/charset.h"

namespace {

// The renderer constructed last; the destructor clears it only if it still points to the one being
// destroyed.
CRenderText* g_renderText = nullptr;

// Bytes per canvas row. DIB rows are padded to a multiple of four bytes, so this matches the
// bitmap only while the width times 3 divides by four.
constexpr int kCanvasPitch = CRenderText::kCanvasWidth * 3;
// At this many glyphs the whole cache is dropped rather than single entries.
constexpr std::size_t kCacheLimit = 4096;
const char kDefaultFace[] = "ＭＳ ゴシック";

bool KnownFormat(int f)
{
    return f == kPixelFormatDib || f == kPixelFormat555 || f == kPixelFormat565 || f == kPixelFormat888 ||
           f == kPixelFormat8888;
}

// Makes a 24-bit bitmap with its own memory DC. The bitmap stays selected in that DC for its whole
// life, and both outputs are left alone when the bitmap cannot be made.
HBITMAP MakeCanvas(HDC* dc, BYTE** bits)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = CRenderText::kCanvasWidth;
    // A negative height makes the rows run top-down, so that row y starts at y * kCanvasPitch.
    info.bmiHeader.biHeight = -CRenderText::kCanvasHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* p = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &p, nullptr, 0);
    if (!bitmap) return nullptr;
    *dc = CreateCompatibleDC(nullptr);
    SelectObject(*dc, bitmap);
    *bits = static_cast<BYTE*>(p);
    return bitmap;
}

// The blend of the anti-aliased styles in 8-bit channels: coverage c over
// the destination's alpha a, colour d toward the text colour t.
inline void Blend(unsigned c, BYTE* alpha, unsigned d[3], const unsigned t[3])
{
    // k is the share the destination keeps. With c = 127 over an opaque pixel, k = 128 and a =
    // 255, so a channel going from 0 toward 255 becomes 127. As k is at most 255 - c, the new
    // alpha fits a byte.
    const unsigned k = ((255 - c) * *alpha) / 255;
    const unsigned a = c + k;  // c is at least 15, so never 0
    for (int i = 0; i < 3; ++i) d[i] = (d[i] * k + t[i] * c) / a;
    *alpha = static_cast<BYTE>(a);
}

inline void PutSolid(BYTE* p, const BYTE* pixel, int bpp)
{
    if (bpp == 4)
        std::memcpy(p, pixel, 4);
    else if (bpp == 3)
        std::memcpy(p, pixel, 3);
    else
        std::memcpy(p, pixel, 2);
}

inline unsigned Word(const BYTE* p) { return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8; }

inline void PutWord(BYTE* p, unsigned w)
{
    p[0] = static_cast<BYTE>(w);
    p[1] = static_cast<BYTE>(w >> 8);
}

// Channels red, green, blue of a destination pixel, 8 bits each.
inline void Unpack(int format, const BYTE* p, unsigned d[3])
{
    // The 16-bit fields move to the top of each byte with the low bits zero, so a full 5-bit field
    // reads as 248, not 255. Pack drops the same low bits, so unpacking and packing leaves a
    // pixel's colour unchanged.
    if (format == kPixelFormat555) {
        const unsigned w = Word(p);
        d[0] = (w >> 7) & 0xF8;
        d[1] = (w >> 2) & 0xF8;
        d[2] = (w & 0x1F) << 3;
    } else if (format == kPixelFormat565) {
        const unsigned w = Word(p);
        d[0] = (w >> 8) & 0xF8;
        d[1] = (w >> 3) & 0xFC;
        d[2] = (w & 0x1F) << 3;
    } else {
        d[0] = p[2];
        d[1] = p[1];
        d[2] = p[0];
    }
}

// Takes 8-bit channels of at most 255; a larger value would spill into the neighbouring field of
// the 16-bit formats.
inline void Pack(int format, BYTE* p, const unsigned d[3])
{
    if (format == kPixelFormat555) {
        PutWord(p, (d[0] >> 3) << 10 | (d[1] >> 3) << 5 | d[2] >> 3);
    } else if (format == kPixelFormat565) {
        PutWord(p, (d[0] >> 3) << 11 | (d[1] >> 2) << 5 | d[2] >> 3);
    } else {
        p[0] = static_cast<BYTE>(d[2]);
        p[1] = static_cast<BYTE>(d[1]);
        p[2] = static_cast<BYTE>(d[0]);
        // Coverage is kept in the surface's alpha map, not in the fourth byte of the pixel.
        if (format == kPixelFormat8888) p[3] = 0;
    }
}

}  // namespace

CRenderText* GetRenderText() { return g_renderText; }

CRenderText::CRenderText() { g_renderText = this; }

CRenderText::~CRenderText()
{
    FreeBuffers();
    if (g_renderText == this) g_renderText = nullptr;
}

// Releases the font, DCs, bitmaps and cached glyphs, and clears the handles so that a second call
// does nothing and Init can build them again.
void CRenderText::FreeBuffers()
{
    if (m_font) DeleteObject(m_font);
    m_font = nullptr;
    // The DCs go before the bitmaps, because GDI does not delete a bitmap that is still selected
    // into a DC.
    if (m_canvasDC) DeleteDC(m_canvasDC);
    if (m_maskDC) DeleteDC(m_maskDC);
    if (m_canvas) DeleteObject(m_canvas);
    if (m_mask) DeleteObject(m_mask);
    m_canvasDC = m_maskDC = nullptr;
    m_canvas = m_mask = nullptr;
    m_canvasBits = m_maskBits = nullptr;
    m_cache.clear();
}

// Keeps TrueType fonts of the Shift-JIS character set and sorts them by name: Windows marks the
// faces for vertical writing with a leading '@'. The result 1 keeps the enumeration going, also
// for fonts that are passed over.
int CRenderText::EnumFontProc(const LOGFONTA* font, const TEXTMETRICA*, DWORD fontType, LPARAM data)
{
    auto* self = reinterpret_cast<CRenderText*>(data);
    if (!self || !font || !(fontType & TRUETYPE_FONTTYPE) || font->lfCharSet != SHIFTJIS_CHARSET) return 1;
    (font->lfFaceName[0] == '@' ? self->m_vertical : self->m_horizontal).push_back(*font);
    return 1;
}

// May be called again: the font lists are rebuilt and the settings go back to their defaults, but
// canvases that exist are kept. Returns 0 when either canvas cannot be made.
DWORD CRenderText::Init(HWND window)
{
    m_horizontal.clear();
    m_vertical.clear();
    HDC dc = window ? GetDC(window) : nullptr;
    EnumFontFamiliesA(dc, nullptr, &CRenderText::EnumFontProc, reinterpret_cast<LPARAM>(this));
    if (dc) ReleaseDC(window, dc);
    SetFaceName(kDefaultFace);
    m_weight = 400;
    m_escapement = 0;
    m_red = m_green = m_blue = 255;
    m_x = m_y = 0;
    m_cellWidth = m_cellHeight = 20;
    m_style = kStylePlain;
    if (!m_canvas) m_canvas = MakeCanvas(&m_canvasDC, &m_canvasBits);
    if (!m_canvas) return 0;
    if (!m_mask) m_mask = MakeCanvas(&m_maskDC, &m_maskBits);
    return m_mask ? 1 : 0;
}

void CRenderText::SetFaceName(const char* name)
{
    std::memset(m_face, 0, sizeof m_face);
    // One byte less than the array is copied, so the cleared last byte ends a name that is too
    // long.
    if (name) std::strncpy(m_face, name, sizeof m_face - 1);
}

void CRenderText::SetColor(int red, int green, int blue)
{
    m_red = std::clamp(red, 0, 255);
    m_green = std::clamp(green, 0, 255);
    m_blue = std::clamp(blue, 0, 255);
}

void CRenderText::GetColor(int* red, int* green, int* blue) const
{
    *red = m_red;
    *green = m_green;
    *blue = m_blue;
}

void CRenderText::SetSize(int width, int height)
{
    m_cellWidth = std::max(width, 0);
    m_cellHeight = std::max(height, 0);
}

void CRenderText::SetPosition(int x, int y)
{
    m_x = x;
    m_y = y;
}

// Turns a level of 0 to 10 into a GDI weight of 0 to 1000; level 4 gives 400, the weight Init
// sets.
void CRenderText::SetWeight(int level) { m_weight = level > 10 ? 1000 : level < 0 ? 0 : level * 100; }

void CRenderText::SetEscapement(int degrees)
{
    // GDI counts escapement in tenths of a degree, so 270 becomes 2700, the value RasteriseGlyph
    // tests for. The product is taken in 64 bits so that it cannot overflow before the clamp.
    m_escapement = static_cast<int>(std::clamp<long long>(static_cast<long long>(degrees) * 10, -36000, 36000));
}

bool CRenderText::SetStyle(DWORD style)
{
    if (style > kStyleNone5) return false;
    m_style = style;
    return true;
}

const LOGFONTA* CRenderText::GetHorizontalFont(int i) const
{
    return i >= 0 && i < GetHorizontalFontCount() ? &m_horizontal[static_cast<std::size_t>(i)] : nullptr;
}

const LOGFONTA* CRenderText::GetVerticalFont(int i) const
{
    return i >= 0 && i < GetVerticalFontCount() ? &m_vertical[static_cast<std::size_t>(i)] : nullptr;
}

// Selects a font built from the current settings into the DC and remembers the one it replaces;
// the caller must select that back and delete m_font. The cell width is not passed on, so GDI
// picks the width that suits the height. The result is true even when no font was created, and the
// DC then keeps the font it had.
bool CRenderText::CreateFont(HDC dc)
{
    LOGFONTA lf{};
    lf.lfHeight = m_cellHeight;
    lf.lfEscapement = m_escapement;
    lf.lfWeight = m_weight;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfClipPrecision = CLIP_LH_ANGLES | CLIP_EMBEDDED;
    std::memcpy(lf.lfFaceName, m_face, strnlen(m_face, LF_FACESIZE - 1));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(static_cast<BYTE>(m_red), static_cast<BYTE>(m_green), static_cast<BYTE>(m_blue)));
    if (HFONT font = CreateFontIndirectA(&lf)) {
        m_font = font;
        m_replacedFont = SelectObject(dc, font);
    }
    return true;
}

// Returns false when the drawing is refused: missing arguments or canvases, a first cell that does
// not fit, or a size too large for the canvas. True also covers cases where nothing is drawn. Only
// the first cell is tested against the surface here; DrawGlyph clips the later ones pixel by
// pixel.
bool CRenderText::DrawText(CDirectDrawSurface* surface, const char* text)
{
    if (!surface || !text || !m_canvasBits || !m_maskBits) return false;
    if (m_x < 0 || m_y < 0 || static_cast<long long>(m_x) + m_cellWidth >= surface->GetWidth() ||
        static_cast<long long>(m_y) + m_cellHeight >= surface->GetHeight())
        return false;
    // Cells less than 13 high are drawn plain whatever style is set, and this is decided before
    // the styles that draw nothing are sorted out.
    const DWORD style = m_cellHeight < 13 ? kStylePlain : m_style;
    if (style == kStyleNone1 || style == kStyleNone5) return true;
    const int format = GetDirectDrawManager()->GetPixelFormat();
    // A surface of another layout than the routine writes would be
    // overrun: nothing is drawn into it.
    if (!KnownFormat(format) || surface->GetPixelFormat() != format) return true;
    // The canvas must hold the character at the sampling factor with the
    // neighbours the styles read; script sizes beyond it are refused.
    const long long s = style == kStylePlain ? 1 : 2;
    // The width counts the cell twice because RasteriseGlyph scans two cell widths. A 22 by 22
    // cell at factor 2 needs 8 + 88 + 4 + 2 = 102 columns and 8 + 44 + 4 + 2 = 58 rows.
    if (4 * s + 2 * s * m_cellWidth + 2 * s + 2 > kCanvasWidth || 4 * s + s * m_cellHeight + 2 * s + 2 > kCanvasHeight)
        return false;
    if (m_cellWidth == 0 || m_cellHeight == 0) return true;

    const int x = m_x, y = m_y;
    const int red = m_red, green = m_green, blue = m_blue;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    long long pen = 0;
    for (int n = 0; *p && n < kMaxCharacters; ++n) {
        // A lead byte directly before the terminator counts as one byte, so p cannot step past the
        // end of the string.
        const int length = platform::IsSjisLead(p[0]) && p[1] ? 2 : 1;
        const long long at = x + pen;
        if (at >= surface->GetWidth()) break;  // later characters lie past the edge too
        if (const Glyph* glyph = FindGlyph(style, format, reinterpret_cast<const char*>(p), length))
            DrawGlyph(surface, *glyph, style, format, static_cast<int>(at), y);
        // A single-byte character moves the pen by half a cell, rounded down: 11 for a cell of 22.
        pen += length == 2 ? m_cellWidth : m_cellWidth >> 1;
        p += length;
    }
    m_x = x;
    m_y = y;
    m_red = red;
    m_green = green;
    m_blue = blue;
    return true;
}

// Returns the cached glyph, rasterising it first if needed. The pointer holds until the cache is
// next cleared, which a later miss can do, so DrawText uses each glyph before it looks up the
// next.
const CRenderText::Glyph* CRenderText::FindGlyph(DWORD style, int format, const char* character, int length)
{
    const auto* c = reinterpret_cast<const unsigned char*>(character);
    // Single bytes stay below 256, while a double-byte code has its lead byte on top, so the two
    // kinds cannot share a key.
    const std::uint16_t code = length == 2 ? static_cast<std::uint16_t>(c[0] << 8 | c[1]) : c[0];
    // Kernel B in the DIB mode makes the anti-aliased style differ there.
    const bool dib = style == kStyleSmooth && format == kPixelFormatDib;
    GlyphKey key{m_face, m_cellWidth, m_cellHeight, m_weight, m_escapement, style, dib, code};
    auto it = m_cache.find(key);
    if (it != m_cache.end()) return &it->second;
    if (m_cache.size() >= kCacheLimit) m_cache.clear();
    Glyph& g = m_cache[key];
    RasteriseGlyph(style, format, character, length, &g);
    return &g;
}

void CRenderText::ClearCanvas(int rows)
{
    std::memset(m_canvasBits, 0, static_cast<std::size_t>(std::clamp(rows, 0, kCanvasHeight)) * kCanvasPitch);
}

// Text is written with all channels at 1 on a zeroed canvas, so testing one byte is enough. Points
// outside the canvas count as empty, which lets the neighbourhood reads go over the edge.
bool CRenderText::Ink(int x, int y) const
{
    if (x < 0 || y < 0 || x >= kCanvasWidth || y >= kCanvasHeight) return false;
    return m_canvasBits[static_cast<std::size_t>(y) * kCanvasPitch + static_cast<std::size_t>(x) * 3] != 0;
}

// Writes the character into the canvas, at double size for all but the plain style, and appends to
// out each cell pixel that gets coverage. The outline styles also record how many of a pixel's
// four samples are text and how many are rim.
void CRenderText::RasteriseGlyph(DWORD style, int format, const char* character, int length, Glyph* out)
{
    const int s = style == kStylePlain ? 1 : 2;
    const int w = m_cellWidth, h = m_cellHeight;
    // A glyph turned for vertical writing extends to the left of its origin.
    const int ox = 4 * s + (m_escapement == 2700 ? s * h : 0), oy = 4 * s;
    // Rows the glyph can touch: its cell at the sampling factor with room to
    // spare, and those the neighbourhoods read. Whole rows are cleared.
    const int touchH = std::min(kCanvasHeight, std::max(4 * s + s * h + 2 * s + 2, oy + 2 * s * h + 2));
    // The rows used by the previous glyph are cleared too, or the lower part of a taller one would
    // show up in this one.
    ClearCanvas(std::max(touchH, m_canvasUsedRows));
    m_canvasUsedRows = touchH;

    const int red = m_red, green = m_green, blue = m_blue;
    // CreateFont reads size and colour from the members, so they are replaced for the call and put
    // back afterwards. With colour 1 a smoothed edge can only come out as 0 or 1.
    m_cellWidth = s * w;
    m_cellHeight = s * h;
    m_red = m_green = m_blue = 1;
    CreateFont(m_canvasDC);
    TextOutA(m_canvasDC, ox, oy, character, length);
    // The font must leave the DC before it can be deleted.
    if (m_font) {
        SelectObject(m_canvasDC, m_replacedFont);
        DeleteObject(m_font);
        m_font = nullptr;
    }
    m_cellWidth = w;
    m_cellHeight = h;
    m_red = red;
    m_green = green;
    m_blue = blue;

    std::vector<CellPixel>& px = out->pixels;
    auto add = [&](int X, int Y, int coverage, int text, int rim) {
        px.push_back({static_cast<std::uint16_t>(X), static_cast<std::uint16_t>(Y), static_cast<BYTE>(coverage),
                      static_cast<BYTE>(text), static_cast<BYTE>(rim)});
    };
    // Two cell widths are scanned, so that ink reaching beyond the cell on the right is kept.
    const int cellW = 2 * w;
    if (style == kStylePlain) {
        for (int Y = 0; Y < h; ++Y)
            for (int X = 0; X < cellW; ++X)
                if (Ink(4 + X, 4 + Y)) add(X, Y, 255, 0, 0);
        return;
    }
    if (style == kStyleSmooth) {
        const bool kernelB = format == kPixelFormatDib;
        for (int Y = 0; Y < h; ++Y)
            for (int X = 0; X < cellW; ++X) {
                // Cell pixel (X, Y) is centred on one sample of the double-size canvas, past the
                // margin of 8: X = 3 reads column 14 and its neighbours 13 and 15.
                const int cx = 8 + 2 * X, cy = 8 + 2 * Y;
                auto sv = [&](int dx, int dy) { return Ink(cx + dx, cy + dy) ? 1 : 0; };
                const int c = sv(0, 0), u = sv(0, -1), d = sv(0, 1), l = sv(-1, 0), r = sv(1, 0);
                const int ul = sv(-1, -1), ur = sv(1, -1), dl = sv(-1, 1), dr = sv(1, 1);
                int t;
                if (!kernelB) {
                    // The weights add up to 16: 4 for the centre, 8 for the neighbours and 2 for
                    // each full line through the centre. All set gives 255, the centre alone 63
                    // and one neighbour alone 15.
                    t = 4 * c + u + d + l + r + ul + ur + dl + dr + (u && c && d ? 2 : 0) + (l && c && r ? 2 : 0);
                    if (t) add(X, Y, (255 * t) >> 4, 0, 0);
                } else {
                    // Here the sum reaches at most 8, seven samples and one for a line through the
                    // centre, so one sample gives 31. The upper left and lower right samples count
                    // only as a pair that forms such a line.
                    t = c + u + d + l + r + dl + ur + (c && ((ul && dr) || (u && d) || (l && r) || (dl && ur)) ? 1 : 0);
                    if (t) add(X, Y, (255 * t) >> 3, 0, 0);
                }
            }
        return;
    }

    // Outline styles, first pass: each canvas pixel of the cell is text (2),
    // rim (1) or outside (0) in the mask's second byte, and its mask bit is
    // in the first.
    const int x0 = 7, y0 = 7, x1 = std::min(kCanvasWidth, 8 + 2 * cellW), y1 = std::min(kCanvasHeight, 8 + 2 * h);
    auto maskAt = [&](int x, int y) -> BYTE* {
        return m_maskBits + static_cast<std::size_t>(y) * kCanvasPitch + static_cast<std::size_t>(x) * 3;
    };
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            BYTE* m = maskAt(x, y);
            if (Ink(x, y)) {
                m[0] = 1;
                m[1] = 2;
            } else if (Ink(x - 1, y) || Ink(x + 1, y) || Ink(x, y - 1) || Ink(x, y + 1)) {
                m[0] = 1;
                m[1] = 1;
            } else {
                // Pixels two steps from the ink enter the mask without being text or rim. They add
                // coverage but no colour, which gives the outline its black outer edge.
                m[0] = Ink(x - 2, y) || Ink(x + 2, y) || Ink(x, y - 2) || Ink(x, y + 2) ? 1 : 0;
                m[1] = 0;
            }
        }
    for (int Y = 0; Y < h; ++Y)
        for (int X = 0; X < cellW; ++X) {
            const int cx = 8 + 2 * X, cy = 8 + 2 * Y;
            int text = 0, rim = 0;
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    const BYTE cls = maskAt(cx + i, cy + j)[1];
                    text += cls == 2;
                    rim += cls == 1;
                }
            if (style == kStyleOutlined) {
                // The first of the four samples alone decides whether the pixel is drawn; the
                // other three only affect its colour.
                if (maskAt(cx, cy)[0]) add(X, Y, 255, text, rim);
                continue;
            }
            auto mv = [&](int dx, int dy) { return static_cast<int>(maskAt(cx + dx, cy + dy)[0]); };
            const int c = mv(0, 0), u = mv(0, -1), d = mv(0, 1), l = mv(-1, 0), r = mv(1, 0);
            const int ul = mv(-1, -1), ur = mv(1, -1), dl = mv(-1, 1), dr = mv(1, 1);
            // The same weights as kernel B above, taken over the mask bits instead of the ink.
            const int t = c + u + d + l + r + dl + ur + (c && ((ul && dr) || (u && d) || (l && r) || (dl && ur)) ? 1 : 0);
            if (t) add(X, Y, (255 * t) >> 3, text, rim);
        }
}

// Writes a glyph's pixels with its cell at (x, y), clipped to the surface. Nothing is drawn when
// the alpha map is absent or smaller than the surface, since both are written at the same
// coordinates.
void CRenderText::DrawGlyph(CDirectDrawSurface* surface, const Glyph& glyph, DWORD style, int format, int x, int y)
{
    if (glyph.pixels.empty()) return;
    const LONG width = surface->GetWidth(), height = surface->GetHeight(), pitch = surface->GetPitch();
    CAlphaMap& plane = surface->GetAlphaMap();
    if (!plane.GetPlane() || plane.GetWidth() < width || plane.GetHeight() < height) return;
    BYTE* bits = surface->Lock();
    if (!bits) return;
    const int bpp = format == kPixelFormatDib ? 3 : SurfaceBytesPerPixel(format);
    const unsigned text[3] = {static_cast<unsigned>(m_red), static_cast<unsigned>(m_green),
                              static_cast<unsigned>(m_blue)};
    // The colour buffer of the outline styles holds the text colour and the
    // rim grey in the display format: 5- and 6-bit fields in 555 and 565.
    unsigned field[3], rimField[3];
    // The shifts that bring 5- and 6-bit fields back to 8 bits for Blend and Pack; zero where the
    // fields are 8 bits already.
    int widen[3] = {0, 0, 0};
    if (format == kPixelFormat555 || format == kPixelFormat565) {
        const bool g6 = format == kPixelFormat565;
        field[0] = text[0] * 31 / 255;
        field[1] = text[1] * (g6 ? 63 : 31) / 255;
        field[2] = text[2] * 31 / 255;
        rimField[0] = 15;
        rimField[1] = g6 ? 31 : 15;
        rimField[2] = 15;
        widen[0] = 3;
        widen[1] = g6 ? 2 : 3;
        widen[2] = 3;
    } else {
        const unsigned grey = format == kPixelFormat8888 ? 170 : 128;
        for (int i = 0; i < 3; ++i) {
            field[i] = text[i];
            rimField[i] = grey;
        }
    }
    BYTE solid[4] = {0, 0, 0, 0};
    Pack(format, solid, text);

    for (const CellPixel& c : glyph.pixels) {
        // Clipping is needed for each pixel, as characters after the first may cross the right
        // edge and a glyph can be wider than its cell.
        const long long X = static_cast<long long>(x) + c.x, Y = static_cast<long long>(y) + c.y;
        if (X < 0 || Y < 0 || X >= width || Y >= height) continue;
        BYTE* p = bits + Y * pitch + X * bpp;
        BYTE* a = plane.GetRow(static_cast<LONG>(Y)) + X;
        switch (style) {
        case kStylePlain:
            PutSolid(p, solid, bpp);
            *a = 255;
            break;
        case kStyleSmooth: {
            // Full coverage, or an empty pixel, takes the text colour as it is.
            if (c.coverage == 255 || *a == 0) {
                PutSolid(p, solid, bpp);
                *a = c.coverage;
                break;
            }
            unsigned d[3];
            Unpack(format, p, d);
            Blend(c.coverage, a, d, text);
            Pack(format, p, d);
            break;
        }
        case kStyleOutlined: {
            unsigned f[3];
            // Averages the four samples, those outside text and rim counting as black. One text
            // and two rim samples of white text in the 8888 format give (255 + 2 * 170) >> 2 =
            // 148. The two counts never exceed 4 together, so no field overflows.
            for (int i = 0; i < 3; ++i) f[i] = (c.text * field[i] + c.rim * rimField[i]) >> 2;
            if (format == kPixelFormat555) {
                PutWord(p, f[0] << 10 | f[1] << 5 | f[2]);
            } else if (format == kPixelFormat565) {
                PutWord(p, f[0] << 11 | f[1] << 5 | f[2]);
            } else {
                Pack(format, p, f);
            }
            *a = 255;
            break;
        }
        default: {  // outlined anti-aliased
            unsigned colour[3], d[3];
            // The average is taken in display fields first and widened after, so in the 16-bit
            // formats a full 5-bit field enters the blend as 248.
            for (int i = 0; i < 3; ++i) colour[i] = ((c.text * field[i] + c.rim * rimField[i]) >> 2) << widen[i];
            if (c.coverage == 255 || *a == 0) {
                Pack(format, p, colour);
                *a = c.coverage;
                break;
            }
            Unpack(format, p, d);
            Blend(c.coverage, a, d, colour);
            Pack(format, p, d);
            break;
        }
        }
    }
    surface->Unlock();
}
