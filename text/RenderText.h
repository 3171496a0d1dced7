// The glyph renderer: draws Shift-JIS strings into a surface and its alpha
// plane, one character at a time, in four styles (plain, anti-aliased,
// outlined, outlined anti-aliased) and every pixel format. Each character
// is drawn by GDI into a canvas at one or two times its size; what the
// style makes of the canvas is kept per glyph, so that drawing a glyph a
// second time is a pass over its cell without font work.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/font.h"
#include "platform/gdi.h"
#include "platform/types.h"

class CDirectDrawSurface;

class CRenderText {
public:
    static constexpr int kCanvasWidth = 640;
    static constexpr int kCanvasHeight = 480;
    static constexpr std::size_t kFaceNameSize = 260;
    static constexpr int kMaxCharacters = 1024;

    enum : DWORD { kStylePlain = 0, kStyleNone1 = 1, kStyleSmooth = 2, kStyleOutlined = 3, kStyleOutlinedSmooth = 4,
                   kStyleNone5 = 5 };

    CRenderText();
    CRenderText(const CRenderText&) = delete;
    CRenderText& operator=(const CRenderText&) = delete;
    virtual ~CRenderText();

    // Font lists from the window's device context, canvas and mask. 1, or 0
    // when a buffer could not be made (drawing then does nothing).
    DWORD Init(HWND window);

    void SetFaceName(const char* name);
    void SetColor(int red, int green, int blue);
    void SetSize(int width, int height);
    void SetPosition(int x, int y);
    void SetWeight(int level);
    void SetEscapement(int degrees);
    bool SetStyle(DWORD style);
    // Builds the font of the current settings and selects it into dc.
    bool CreateFont(HDC dc);
    // false when the first cell's position is refused (or no canvas).
    bool DrawText(CDirectDrawSurface* surface, const char* text);

    static int EnumFontProc(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD fontType, LPARAM data);

    int GetHorizontalFontCount() const { return static_cast<int>(m_horizontal.size()); }
    int GetVerticalFontCount() const { return static_cast<int>(m_vertical.size()); }
    // Null outside the list.
    const LOGFONTA* GetHorizontalFont(int i) const;
    const LOGFONTA* GetVerticalFont(int i) const;

    const char* GetFaceName() const { return m_face; }
    int GetWeight() const { return m_weight; }
    int GetEscapement() const { return m_escapement; }
    DWORD GetStyle() const { return m_style; }
    int GetCellWidth() const { return m_cellWidth; }
    int GetCellHeight() const { return m_cellHeight; }
    POINT GetPosition() const { return {m_x, m_y}; }
    void GetColor(int* red, int* green, int* blue) const;

    // Glyphs kept (for tests and benchmarks).
    std::size_t GetCachedGlyphCount() const { return m_cache.size(); }
    void ClearGlyphCache() { m_cache.clear(); }

private:
    // One destination pixel of a glyph cell and what the style puts there:
    // style 0 ink; style 2 coverage; style 3 the counts of text and rim
    // samples of the 2 x 2 average; style 4 both.
    struct CellPixel {
        std::uint16_t x, y;
        BYTE coverage;
        BYTE text;
        BYTE rim;
    };
    struct Glyph {
        std::vector<CellPixel> pixels;
    };
    using GlyphKey = std::tuple<std::string, int, int, int, int, DWORD, bool, std::uint16_t>;

    const Glyph* FindGlyph(DWORD style, int format, const char* character, int length);
    void RasteriseGlyph(DWORD style, int format, const char* character, int length, Glyph* out);
    void ClearCanvas(int rows);
    bool Ink(int x, int y) const;
    void DrawGlyph(CDirectDrawSurface* surface, const Glyph& glyph, DWORD style, int format, int x, int y);
    void FreeBuffers();

    char m_face[kFaceNameSize] = {};
    int m_weight = 400;
    int m_escapement = 0;
    int m_red = 255, m_green = 255, m_blue = 255;
    int m_x = 0, m_y = 0;
    int m_cellWidth = 20, m_cellHeight = 20;
    DWORD m_style = kStylePlain;
    std::vector<LOGFONTA> m_horizontal;
    std::vector<LOGFONTA> m_vertical;

    HBITMAP m_canvas = nullptr;
    BYTE* m_canvasBits = nullptr;
    HDC m_canvasDC = nullptr;
    HBITMAP m_mask = nullptr;
    BYTE* m_maskBits = nullptr;
    HDC m_maskDC = nullptr;
    int m_canvasUsedRows = 0;  // rows of the canvas that may hold ink

    HGDIOBJ m_font = nullptr;
    HGDIOBJ m_replacedFont = nullptr;

    std::map<GlyphKey, Glyph> m_cache;
};

// The renderer made reachable by its constructor; null when none exists.
CRenderText* GetRenderText();
