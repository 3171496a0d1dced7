// The message layout: turns Shift-JIS text into glyph records of a page
// (wrapping, line-break rules, ruby, inline icons, choice items), places
// them in lines, and draws pages and strings into text layers with the
// per-glyph fade-in that reveals them.
//
// It works on records it does not own (CMessageBuffer, CMessageWindow);
// its own state is the current font settings, origin, alignment area,
// vertical flag, ruby settings and the icon table of "iconlist.csv".
#pragma once

#include <cstdint>

#include "game/GameOptions.h"
#include "platform/types.h"
#include "text/MessageRecords.h"

class CDirectDrawSurface;

class CMessageLayout {
public:
    static constexpr int kMaxIcons = 100;
    static constexpr int kNameSize = 260;
    // Glyph sizes are kept to this range, so that no position overflows.
    static constexpr int kMaxGlyphSize = 1024;

    CMessageLayout();
    ~CMessageLayout();
    CMessageLayout(const CMessageLayout&) = delete;
    CMessageLayout& operator=(const CMessageLayout&) = delete;

    // ---- settings ----
    void SetColor(BYTE red, BYTE green, BYTE blue);
    void SetFontSize(int size);
    void SetOrigin(int x, int y);
    void SetArea(DWORD alignment, int width, int height);
    void SetAlignment(DWORD alignment);
    // Also turns the renderer's escapement to 270 degrees (on) or 0.
    void SetVertical(DWORD flag);
    void SetFaceName(const char* name);
    // Index in the renderer's horizontal face list, 0 when not there.
    int FindFont(const char* name) const;
    // Face index of the renderer's vertical or horizontal list; an index
    // outside the list leaves the face. 1.
    DWORD SetFontByIndex(int index, DWORD vertical);
    DWORD SelectFont(const char* name);
    // Text and read-text colours from the options block (bytes 8-10, 11-13).
    void ApplyOptionColors();
    // The options block that drawing reads. The game screen holds it and
    // hands it over; until then the defaults serve.
    void SetOptionsBlock(const CGameOptions* block);

    // ---- buffer contents ----
    void ClearBuffer(CMessageBuffer* buffer);
    DWORD AddText(CMessageBuffer* buffer, const char* text, int limit);
    // 0 when the 400-record limit stopped it, else 1; lays the page out.
    DWORD AddString(CMessageBuffer* buffer, const char* text, int limit, int size, BYTE red, BYTE green, BYTE blue);
    DWORD AddRuby(CMessageBuffer* buffer, const char* base, int limit, const char* ruby);
    // 0 when 20 ruby records exist.
    DWORD AddRubyRecord(CMessageBuffer* buffer, const char* ruby, int first, int last);
    // 0 when the buffer holds 400 records.
    DWORD AddIcon(CMessageBuffer* buffer, const char* name);
    // first or end -1: the current glyph count. 0 for i outside 0-19.
    DWORD BeginChoice(CMessageBuffer* buffer, int i, int first);
    DWORD EndChoice(CMessageBuffer* buffer, int i, int end);
    DWORD SetChoiceText(CMessageBuffer* buffer, int i, const char* text);
    ChoiceItem* GetChoice(CMessageBuffer* buffer, int i) const;

    // ---- layout and positions ----
    void Relayout(CMessageBuffer* buffer) const;
    // The tight pass of the history pages: every sized record gets size.
    void RelayoutWithSize(CMessageBuffer* buffer, int size) const;
    int GetLineWidth(const CMessageBuffer* buffer, int a, int b) const;
    int GetLineOffset(const CMessageBuffer* buffer, int line) const;
    POINT GetGlyphPos(const CMessageBuffer* buffer, int i) const;
    POINT GetRubyPos(const CMessageBuffer* buffer, int r, int n) const;
    POINT GetRubyPosUnshifted(const CMessageBuffer* buffer, int r, int n) const;
    static bool IsNoLineStart(const char* character);
    static bool IsNoLineEnd(const char* character);

    // Records read back from a save file: counts, indices, lines, steps and
    // positions brought into range and texts terminated, so that drawing
    // and layout stay inside the records. 1 when nothing had to change.
    DWORD ValidateBuffer(CMessageBuffer* buffer) const;
    DWORD ValidateWindow(CMessageWindow* window) const;

    // ---- icons ----
    // Makes the layout reachable through GetMessageLayout and reads
    // "iconlist.csv".
    DWORD Init();
    DWORD LoadIconList(const char* fileName);
    int FindIcon(const char* name) const;
    // Clears out and copies icon i's image file name; 0 for an index outside
    // the table.
    DWORD GetIconFile(int i, char* out, DWORD outSize) const;
    int GetIconCount() const { return m_iconCount; }

    // ---- drawing pages ----
    // Outlined when options word 16 is 1, else plain; offset (0, 0).
    DWORD Draw(const CMessageBuffer* buffer, CDirectDrawSurface* layer, DWORD read, DWORD clear);
    // 0 without drawing when the layer has no pixels, else 1.
    DWORD DrawPlain(const CMessageBuffer* buffer, CDirectDrawSurface* layer, int xOffset, int yOffset, DWORD read,
                    DWORD clear);
    DWORD DrawOutlined(const CMessageBuffer* buffer, CDirectDrawSurface* layer, int xOffset, int yOffset, DWORD read,
                       DWORD clear);
    // DrawPlain with positions relative to the origin (the backlog's pages).
    DWORD DrawAtOrigin(const CMessageBuffer* buffer, CDirectDrawSurface* layer, int xOffset, int yOffset, DWORD read,
                       DWORD clear);
    void ClearLayer(CDirectDrawSurface* surface);
    // Copies each revealed glyph and ruby from the layer onto the target at
    // (x, y) with its fade alpha, and moves the fading steps on. 1.
    DWORD DrawFade(CMessageBuffer* buffer, CDirectDrawSurface* target, int x, int y, CDirectDrawSurface* layer,
                   int alpha);
    // The copy alpha of a glyph at fade step `step` in a window drawn at
    // `alpha`: ((step x alpha) / 255) x 255 / 10, steps above 10 as 10.
    static int GetFadeAlpha(int step, int alpha);
    DWORD SetGlyphStep(CMessageBuffer* buffer, int i, int step);
    // 1 when this completed the page, 0 when it was complete already.
    DWORD ShowAll(CMessageBuffer* buffer);
    DWORD IsAllShown(const CMessageBuffer* buffer) const;
    // The glyphs the game screen starts in one frame after DrawFade, at
    // reveal rate `rate` (options word 22) with the frame counter shared by
    // all windows. The reveal position never runs past the glyph count.
    // 1 when every glyph has been started.
    DWORD StartGlyphs(CMessageBuffer* buffer, int rate, int* frameCounter);

    // ---- drawing strings ----
    DWORD DrawStringAt(const char* text, CDirectDrawSurface* surface, int x, int y, int size, BYTE red, BYTE green,
                       BYTE blue, DWORD outlined);
    DWORD DrawString(const char* text, CDirectDrawSurface* surface, int x, int y);
    // The name plate.
    DWORD DrawStringStyled(const char* text, CDirectDrawSurface* surface, int x, int y, int size);
    DWORD DrawEdgeString(CDirectDrawSurface* surface, const char* text, int x, int y, int size, BYTE red, BYTE green,
                         BYTE blue);

    // ---- accessors ----
    const char* GetFaceName() const { return m_face; }
    int GetFontSize() const { return m_glyphSize; }
    DWORD GetGlyphStyle() const { return m_glyphStyle; }
    void SetGlyphStyle(DWORD style) { m_glyphStyle = style; }
    DWORD IsVertical() const { return m_vertical; }
    int GetRubyAllowance() const { return (m_rubyFlag1 == 1 ? m_rubyGap : 0) + (m_rubyFlag2 == 1 ? m_rubySize : 0); }
    const BYTE* GetColor() const { return m_color; }
    const BYTE* GetReadColor() const { return m_readColor; }

private:
    struct IconEntry {
        char name[kNameSize];
        char file[kNameSize];
    };
    enum class PageStyle { Plain, Outlined, AtOrigin };

    void Layout(CMessageBuffer* buffer, bool tight) const;
    int LineHeight(const CMessageBuffer* buffer, int line) const;
    POINT RubyPos(const CMessageBuffer* buffer, int r, int n, int lift) const;
    DWORD DrawPage(const CMessageBuffer* buffer, CDirectDrawSurface* layer, int xOffset, int yOffset, DWORD read,
                   DWORD clear, PageStyle style);
    void DrawIcon(const GlyphRecord& glyph, CDirectDrawSurface* layer, POINT at);
    std::int32_t OptionWord(DWORD i) const;

    DWORD m_glyphStyle = 2;
    int m_originX = 0;
    int m_originY = 0;
    int m_lineLength = 30;
    int m_glyphSize = 22;
    BYTE m_color[3] = {255, 255, 255};
    BYTE m_readColor[3] = {0, 255, 255};
    DWORD m_alignment = 0;
    int m_areaWidth = 1024;
    int m_areaHeight = 576;
    char m_face[kNameSize] = {};
    DWORD m_vertical = 0;
    DWORD m_rubyFlag1 = 1;
    DWORD m_rubyFlag2 = 1;
    int m_rubyGap = 4;
    int m_rubySize = 10;
    IconEntry m_icons[kMaxIcons] = {};
    int m_iconCount = 0;

    CGameOptions m_defaultOptions{};
    const CGameOptions* m_options = nullptr;
};

// The layout made reachable by CMessageLayout::Init; null before.
CMessageLayout* GetMessageLayout();
