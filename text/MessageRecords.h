// The records of a page of message text and of a message window. Save files
// store them byte for byte, so their layout is a file format: little-endian
// fields at the offsets checked below.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

enum GlyphKind : DWORD {
    kGlyphDouble = 0,   // a Shift-JIS lead byte and its trail byte
    kGlyphSingle = 1,   // a half-width byte
    kGlyphBreak = 2,    // line break: CR LF of the text, or empty when wrapping inserted it
    kGlyphDropped = 3,  // a CR LF right after an automatic wrap; takes no room
    kGlyphIcon = 4,     // inline icon
};

struct GlyphRecord {
    char bytes[4];  // NUL padded, at most 2 used
    DWORD kind;     // GlyphKind
    std::int32_t size;
    std::int32_t x;     // within the text area
    std::int32_t y;     // top of the line
    BYTE color[3];      // red, green, blue
    BYTE reserved;
    std::int32_t line;
    std::int32_t icon;  // kind 4: index into the icon table, -1 when unknown
    std::int32_t step;  // fade step: 0 hidden, 1-9 fading in, 10 and more shown
};

struct RubyRecord {
    DWORD used;
    std::int32_t first;  // base glyphs first..last
    std::int32_t last;
    char text[32];
    std::int32_t x;  // of the first base glyph, copied by every layout pass
    std::int32_t y;
    std::int32_t step;
};

struct ChoiceItem {
    DWORD used;
    std::int32_t first;  // first glyph of the item
    std::int32_t end;    // the glyph count after the item's text and its line break
    char text[260];
};

struct CMessageBuffer {
    static constexpr int kMaxGlyphs = 400;
    static constexpr int kMaxLines = 20;
    static constexpr int kMaxRuby = 20;
    static constexpr int kMaxChoices = 20;

    GlyphRecord glyphs[kMaxGlyphs];
    std::int32_t glyphCount;
    float columnCounter;  // columns used on the current line
    std::int32_t lineHeights[kMaxLines];
    std::int32_t lineEnds[kMaxLines];  // first glyph after the line's break; 0 without a break
    RubyRecord ruby[kMaxRuby];
    std::int32_t rubyCount;
    ChoiceItem choices[kMaxChoices];
    DWORD vertical;
    char speaker[64];
    std::int32_t revealPos;  // next glyph to start fading in
};

struct CMessageWindow {
    CMessageBuffer buffer;
    std::int32_t frameX;
    std::int32_t frameY;
    char frameImage[32];
    DWORD frameHidden;
    std::int32_t frameFade;  // 255 or 0 when set, lowered by 50 each drawn frame
    BYTE fontColor[3];
    BYTE defaultFontColor[3];
    BYTE reserved[2];
    std::int32_t fontSize;
    std::int32_t fontSizeCopy;
    std::int32_t defaultFontSize;
    std::int32_t defaultFontSizeCopy;
    std::int32_t originX;
    std::int32_t originY;
    DWORD vertical;
    DWORD alignment;  // 0 left, 1 centre, 2 right
};

static_assert(sizeof(float) == 4);
static_assert(sizeof(GlyphRecord) == 36);
static_assert(offsetof(GlyphRecord, color) == 20 && offsetof(GlyphRecord, line) == 24 &&
              offsetof(GlyphRecord, step) == 32);
static_assert(sizeof(RubyRecord) == 56);
static_assert(offsetof(RubyRecord, text) == 12 && offsetof(RubyRecord, x) == 44 && offsetof(RubyRecord, step) == 52);
static_assert(sizeof(ChoiceItem) == 272);
static_assert(offsetof(ChoiceItem, text) == 12);
static_assert(sizeof(CMessageBuffer) == 21204);
static_assert(offsetof(CMessageBuffer, glyphCount) == 14400 && offsetof(CMessageBuffer, columnCounter) == 14404 &&
              offsetof(CMessageBuffer, lineHeights) == 14408 && offsetof(CMessageBuffer, lineEnds) == 14488 &&
              offsetof(CMessageBuffer, ruby) == 14568 && offsetof(CMessageBuffer, rubyCount) == 15688 &&
              offsetof(CMessageBuffer, choices) == 15692 && offsetof(CMessageBuffer, vertical) == 21132 &&
              offsetof(CMessageBuffer, speaker) == 21136 && offsetof(CMessageBuffer, revealPos) == 21200);
static_assert(sizeof(CMessageWindow) == 21292);
static_assert(offsetof(CMessageWindow, frameX) == 21204 && offsetof(CMessageWindow, frameImage) == 21212 &&
              offsetof(CMessageWindow, frameHidden) == 21244 && offsetof(CMessageWindow, frameFade) == 21248 &&
              offsetof(CMessageWindow, fontColor) == 21252 && offsetof(CMessageWindow, defaultFontColor) == 21255 &&
              offsetof(CMessageWindow, fontSize) == 21260 && offsetof(CMessageWindow, defaultFontSize) == 21268 &&
              offsetof(CMessageWindow, originX) == 21276 && offsetof(CMessageWindow, vertical) == 21284 &&
              offsetof(CMessageWindow, alignment) == 21288);
