// GDI's text pieces over the glyph source (platform/glyphs.h): the font
// enumeration, font objects selected into device contexts, and TextOutA
// drawing a Shift-JIS string into the pixels of a device context.
//
// A font's height is its cell height in pixels (a negative height is taken
// by its size); width, orientation, italic, underline, strike-out and the
// precisions are kept but do not change the glyphs. Quality 4
// (ANTIALIASED_QUALITY) draws grey coverage blended into the pixels; every
// other quality draws bilevel ink. Escapement 2700 writes downward; any
// other escapement writes along the line. A device context without a font
// of its own draws with the stock system font.
#pragma once

#include "platform/gdi.h"
#include "platform/types.h"

struct HFONT__;
using HFONT = HFONT__*;
using COLORREF = DWORD;

inline constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b)
{
    return static_cast<COLORREF>(r) | static_cast<COLORREF>(g) << 8 | static_cast<COLORREF>(b) << 16;
}

#define LF_FACESIZE 32

struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTA) == 60, "the 60-byte font record");

// The enumeration passes no text metrics (null): nothing reads them.
struct TEXTMETRICA;
using FONTENUMPROCA = int (*)(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD fontType, LPARAM data);

#define TRUETYPE_FONTTYPE 4
#define DEFAULT_CHARSET 1
#define SHIFTJIS_CHARSET 128
#define CLIP_LH_ANGLES 0x10
#define CLIP_EMBEDDED 0x80
#define ANTIALIASED_QUALITY 4
#define FW_NORMAL 400
#define FW_BOLD 700
#define TRANSPARENT 1
#define OPAQUE 2
#define SYSTEM_FONT 13

// Calls proc once per installed Japanese outline face (TrueType, Shift-JIS
// character set, height 16, weight 400), each horizontal face followed by
// its "@" vertical variant, or only for the named face when family is not
// null. Stops when proc returns 0; returns the last value proc returned (0
// when it was never called).
int EnumFontFamiliesA(HDC dc, const char* family, FONTENUMPROCA proc, LPARAM data);
HFONT CreateFontIndirectA(const LOGFONTA* font);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, const char* face);
// Stock objects: SYSTEM_FONT only (null for others). Never deleted.
HGDIOBJ GetStockObject(int object);
// The previous mode, 0 for a bad context. OPAQUE fills each character cell
// with white (the default background) before its ink.
int SetBkMode(HDC dc, int mode);
// The previous colour (black at first); 0xFFFFFFFF for a bad context.
COLORREF SetTextColor(HDC dc, COLORREF color);
// Draws length bytes of Shift-JIS text with the top-left of the first
// character cell at (x, y), clipped to the context's pixels. FALSE when the
// context has no pixels.
BOOL TextOutA(HDC dc, int x, int y, const char* text, int length);

namespace platform {

// What the GDI object calls of platform/gdi.cpp hand over for fonts.
bool IsFontObject(HGDIOBJ object);
// Selects a font into a context; returns the font it held (the stock
// system font when it held none).
HGDIOBJ SelectFontInto(HDC dc, HGDIOBJ font);
// Deletes a font (FALSE for stock fonts and unknown objects); contexts that
// held it fall back to the system font.
BOOL DeleteFontObject(HGDIOBJ font);
// Drops the text state of a context that is being deleted.
void ForgetDcText(HDC dc);

}  // namespace platform
