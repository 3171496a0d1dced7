/*
 * Turns text into positioned glyph records and keeps the settings they are made with. Adding text
 * appends records and wrap breaks, then runs Layout, which gives them page positions and may
 * reorder them around breaks. The position getters add origin, alignment, ruby space and vertical
 * writing when asked, so changing those needs no new layout. Ruby and choices refer to glyphs by
 * index. Buffers belong to the caller. Init makes the instance reachable and loads the icon list,
 * so it has to run before AddIcon can find a name.
 */
#include "text/MessageLayout.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "game/GameApp.h"
#include "game/TextTable.h"
#include "platform/charset.h"
#include "text/RenderText.h"

namespace {

CMessageLayout* g_layout = nullptr;

const char kIconList[] = "iconlist.csv";

// The line-break sets, by Shift-JIS code.
constexpr std::uint16_t kNoLineStart[] = {
    0x818B, 0x8166, 0x8168, 0x81F1, 0x818C, 0x818D, 0x818E, 0x8141, 0x8193, 0x8142, 0x8158, 0x8172, 0x8174, 0x8176,
    0x8178, 0x817A, 0x816C, 0x816A, 0x814A, 0x814B, 0x8154, 0x8155, 0x8145, 0x8152, 0x8153, 0x8149, 0x8148,
};
// A code must not appear in both sets: Layout would move such a character past a break by one rule
// and back by the other.
constexpr std::uint16_t kNoLineEnd[] = {
    0x8165, 0x8167, 0x8171, 0x8173, 0x8175, 0x8177, 0x8192, 0x8179, 0x816B, 0x8190, 0x8169, 0x816D, 0x816F, 0x818F,
};

template <std::size_t N>
bool InSet(const char* character, const std::uint16_t (&set)[N])
{
    if (!character) return false;
    const auto* c = reinterpret_cast<const unsigned char*>(character);
    if (!platform::IsSjisLead(c[0])) return false;
    const std::uint16_t code = static_cast<std::uint16_t>(c[0] << 8 | c[1]);
    return std::find(std::begin(set), std::end(set), code) != std::end(set);
}

int GlyphCount(const CMessageBuffer* b) { return std::clamp(b->glyphCount, 0, CMessageBuffer::kMaxGlyphs); }
int RubyCount(const CMessageBuffer* b) { return std::clamp(b->rubyCount, 0, CMessageBuffer::kMaxRuby); }

void CopyCut(char* out, std::size_t size, const char* text)
{
    std::memset(out, 0, size);
    if (text) CopyTextCut(out, static_cast<DWORD>(size), text, std::strlen(text));
}

LONG Saturate(long long v) { return static_cast<LONG>(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); }

template <class T>
bool Clamp(T* v, T lo, T hi)
{
    const T old = *v;
    *v = std::clamp(*v, lo, hi);
    return *v == old;
}

bool Terminate(char* text, std::size_t size)
{
    if (std::memchr(text, 0, size)) return true;
    text[size - 1] = 0;
    return false;
}

}  // namespace

CMessageLayout* GetMessageLayout() { return g_layout; }

CMessageLayout::CMessageLayout()
{
    SetDefaultOptions(&m_defaultOptions);
    m_options = &m_defaultOptions;
}

CMessageLayout::~CMessageLayout()
{
    if (g_layout == this) g_layout = nullptr;
}

// ---- settings ----

void CMessageLayout::SetColor(BYTE red, BYTE green, BYTE blue)
{
    m_color[0] = red;
    m_color[1] = green;
    m_color[2] = blue;
}

void CMessageLayout::SetFontSize(int size) { m_glyphSize = size; }

void CMessageLayout::SetOrigin(int x, int y)
{
    m_originX = x;
    m_originY = y;
}

void CMessageLayout::SetArea(DWORD alignment, int width, int height)
{
    m_alignment = alignment;
    m_areaWidth = width;
    m_areaHeight = height;
}

void CMessageLayout::SetAlignment(DWORD alignment) { m_alignment = alignment; }

// Turns the shared renderer and affects single strings and the font choice. A page follows the
// vertical flag of its own buffer instead.
void CMessageLayout::SetVertical(DWORD flag)
{
    m_vertical = flag == 1 ? 1 : 0;
    if (CRenderText* r = GetRenderText()) r->SetEscapement(m_vertical ? 270 : 0);
}

void CMessageLayout::SetFaceName(const char* name)
{
    std::memset(m_face, 0, sizeof m_face);
    if (name) std::strncpy(m_face, name, sizeof m_face - 1);
}

int CMessageLayout::FindFont(const char* name) const
{
    const CRenderText* r = GetRenderText();
    if (!r || !name) return 0;
    for (int i = 0; i < r->GetHorizontalFontCount(); ++i)
        if (std::strncmp(r->GetHorizontalFont(i)->lfFaceName, name, LF_FACESIZE) == 0 && std::strlen(name) < LF_FACESIZE)
            return i;
    return 0;
}

DWORD CMessageLayout::SetFontByIndex(int index, DWORD vertical)
{
    const CRenderText* r = GetRenderText();
    if (!r) return 1;
    const LOGFONTA* f = vertical ? r->GetVerticalFont(index) : r->GetHorizontalFont(index);
    if (f) {
        char face[LF_FACESIZE + 1] = {};
        std::memcpy(face, f->lfFaceName, LF_FACESIZE);
        SetFaceName(face);
    }
    return 1;
}

// The index comes from the horizontal list but may be used in the vertical one, so the two lists
// have to hold matching fonts at the same index.
DWORD CMessageLayout::SelectFont(const char* name) { return SetFontByIndex(FindFont(name), m_vertical); }

// Reads the colours by byte offset, text at 8 to 10 and read text at 11 to 13, so moving members
// at the start of the options block breaks it.
void CMessageLayout::ApplyOptionColors()
{
    const auto* block = reinterpret_cast<const BYTE*>(m_options);
    std::memcpy(m_color, block + 8, 3);
    std::memcpy(m_readColor, block + 11, 3);
}

// Keeps the pointer, not a copy, so the block must outlive its use here. Null goes back to the
// defaults.
void CMessageLayout::SetOptionsBlock(const CGameOptions* block) { m_options = block ? block : &m_defaultOptions; }

std::int32_t CMessageLayout::OptionWord(DWORD i) const { return m_options->GetWord(i); }

// ---- buffer contents ----

void CMessageLayout::ClearBuffer(CMessageBuffer* buffer)
{
    // Zero is the empty page: no records, reveal at the start, horizontal writing. The vertical
    // flag has to be set again after this.
    if (buffer) std::memset(buffer, 0, sizeof *buffer);
}

DWORD CMessageLayout::AddText(CMessageBuffer* buffer, const char* text, int limit)
{
    return AddString(buffer, text, limit, m_glyphSize, m_color[0], m_color[1], m_color[2]);
}

// Appends one record per character of Shift-JIS text, inserts breaks where a line is full, and
// lays out the whole page again. columnCounter lives in the buffer, so a line built by several
// calls wraps as one. Returns 0 when the page filled up before the text ended; what was added by
// then stays.
DWORD CMessageLayout::AddString(CMessageBuffer* buffer, const char* text, int limit, int size, BYTE red, BYTE green,
                                BYTE blue)
{
    if (!buffer) return 0;
    buffer->glyphCount = GlyphCount(buffer);
    size = std::clamp(size, 0, kMaxGlyphSize);
    long long end = static_cast<long long>(buffer->glyphCount) + limit;
    DWORD result = 1;
    bool wrapped = false;
    auto append = [&](DWORD kind, const unsigned char* bytes, int count) {
        GlyphRecord& g = buffer->glyphs[buffer->glyphCount++];
        std::memset(&g, 0, sizeof g);
        for (int i = 0; i < count; ++i) g.bytes[i] = static_cast<char>(bytes[i]);
        g.kind = kind;
        g.size = size;
        g.color[0] = red;
        g.color[1] = green;
        g.color[2] = blue;
        g.icon = 0;
    };
    const auto* p = reinterpret_cast<const unsigned char*>(text ? text : "");
    if (buffer->glyphCount < end) {
        while (*p) {
            if (buffer->glyphCount >= CMessageBuffer::kMaxGlyphs) {
                result = 0;
                break;
            }
            // Columns are full-width cells, 1 for a two-byte character and 0.5 for a one-byte one.
            // With a line length of 20, the 21st full-width character gets a break before it,
            // unless it may not start a line; then it hangs past the edge.
            if (buffer->columnCounter >= static_cast<float>(m_lineLength) &&
                !IsNoLineStart(reinterpret_cast<const char*>(p))) {
                append(kGlyphBreak, p, 0);
                buffer->columnCounter = 0.0f;
                wrapped = true;
                // A break added by wrapping does not use up the caller's limit.
                ++end;
                if (buffer->glyphCount >= CMessageBuffer::kMaxGlyphs) {
                    result = 0;
                    break;
                }
            }
            // A lead byte or CR at the very end has no second byte to take.
            const int pair = p[1] ? 2 : 1;
            if (platform::IsSjisLead(p[0]) && pair == 2) {
                append(kGlyphDouble, p, 2);
                buffer->columnCounter += 1.0f;
                p += 2;
            } else if (p[0] == '\r' && !wrapped) {
                append(kGlyphBreak, p, pair);
                buffer->columnCounter = 0.0f;
                p += pair;
            } else if (p[0] == '\r') {
                // The first CR after an automatic wrap in the same call, however far on, does not
                // break the line again. It leaves a record without bytes, which still takes an
                // index and counts towards the limit.
                append(kGlyphDropped, p, 0);
                buffer->columnCounter -= 2.0f;
                wrapped = false;
                p += pair;
            } else {
                append(kGlyphSingle, p, 1);
                buffer->columnCounter += 0.5f;
                p += 1;
            }
            if (buffer->glyphCount >= end) break;
        }
    }
    Relayout(buffer);
    return result;
}

// The count before the text goes in becomes the first index: with 10 glyphs on the page and a base
// of 3 that does not wrap, the ruby covers 10 to 12. No ruby is recorded when the page fills up
// before the base ends.
DWORD CMessageLayout::AddRuby(CMessageBuffer* buffer, const char* base, int limit, const char* ruby)
{
    if (!buffer) return 0;
    const int before = GlyphCount(buffer);
    if (AddText(buffer, base, limit) != 1) return 0;
    return AddRubyRecord(buffer, ruby, before, buffer->glyphCount - 1);
}

DWORD CMessageLayout::AddRubyRecord(CMessageBuffer* buffer, const char* ruby, int first, int last)
{
    if (!buffer) return 0;
    buffer->rubyCount = RubyCount(buffer);
    if (buffer->rubyCount >= CMessageBuffer::kMaxRuby) return 0;
    RubyRecord& r = buffer->ruby[buffer->rubyCount++];
    std::memset(&r, 0, sizeof r);
    r.used = 1;
    r.first = first;
    r.last = last;
    CopyCut(r.text, sizeof r.text, ruby);
    return 1;
}

// An unknown name gives icon -1, which draws nothing but keeps its cell. Icons do not move
// columnCounter, so they do not count towards AddString's wrap.
DWORD CMessageLayout::AddIcon(CMessageBuffer* buffer, const char* name)
{
    if (!buffer) return 0;
    buffer->glyphCount = GlyphCount(buffer);
    if (buffer->glyphCount >= CMessageBuffer::kMaxGlyphs) return 0;
    GlyphRecord& g = buffer->glyphs[buffer->glyphCount++];
    std::memset(&g, 0, sizeof g);
    g.kind = kGlyphIcon;
    g.size = std::clamp(m_glyphSize, 0, kMaxGlyphSize);
    std::memcpy(g.color, m_color, 3);
    g.icon = FindIcon(name);
    Relayout(buffer);
    return 1;
}

// Call it before the option's text is added and EndChoice after it, with -1 for the current end of
// the page. If 12 glyphs are followed by 5 more, first is 12 and end is 17, the first index
// outside the option.
DWORD CMessageLayout::BeginChoice(CMessageBuffer* buffer, int i, int first)
{
    if (!buffer || i < 0 || i >= CMessageBuffer::kMaxChoices) return 0;
    buffer->choices[i].used = 1;
    buffer->choices[i].first = first == -1 ? GlyphCount(buffer) : first;
    return 1;
}

DWORD CMessageLayout::EndChoice(CMessageBuffer* buffer, int i, int end)
{
    if (!buffer || i < 0 || i >= CMessageBuffer::kMaxChoices) return 0;
    buffer->choices[i].end = end == -1 ? GlyphCount(buffer) : end;
    return 1;
}

DWORD CMessageLayout::SetChoiceText(CMessageBuffer* buffer, int i, const char* text)
{
    if (!buffer || i < 0 || i >= CMessageBuffer::kMaxChoices) return 0;
    CopyCut(buffer->choices[i].text, sizeof buffer->choices[i].text, text);
    return 1;
}

ChoiceItem* CMessageLayout::GetChoice(CMessageBuffer* buffer, int i) const
{
    if (!buffer || i < 0 || i >= CMessageBuffer::kMaxChoices) return nullptr;
    return &buffer->choices[i];
}

// ---- layout ----

bool CMessageLayout::IsNoLineStart(const char* character) { return InSet(character, kNoLineStart); }
bool CMessageLayout::IsNoLineEnd(const char* character) { return InSet(character, kNoLineEnd); }

void CMessageLayout::Relayout(CMessageBuffer* buffer) const { Layout(buffer, false); }

// Records of size 0 are skipped, so after a call with size 0 no later call can bring the glyphs
// back. The tight layout drops the 3 extra pixels per line and the overlap of neighbours.
void CMessageLayout::RelayoutWithSize(CMessageBuffer* buffer, int size) const
{
    if (!buffer) return;
    size = std::clamp(size, 0, kMaxGlyphSize);
    const int count = GlyphCount(buffer);
    for (int i = 0; i < count; ++i)
        if (buffer->glyphs[i].size != 0) buffer->glyphs[i].size = size;
    Layout(buffer, true);
}

// Walks the records once with a pen position x, y and the height h of the current line. Positions
// are relative to the page, and a break is the last record of its line. Records may change places
// here, so a pointer to one may show another character afterwards.
void CMessageLayout::Layout(CMessageBuffer* buffer, bool tight) const
{
    if (!buffer) return;
    const int count = GlyphCount(buffer);
    constexpr int kLast = CMessageBuffer::kMaxLines - 1;
    // To GetLineOffset a zero in lineEnds means a line without a break, so leftovers of a longer
    // page must go.
    std::fill(std::begin(buffer->lineHeights), std::end(buffer->lineHeights), 0);
    std::fill(std::begin(buffer->lineEnds), std::end(buffer->lineEnds), 0);
    int x = 0, y = 0, line = 0, h = 0;
    auto put = [&](GlyphRecord& g) {
        g.x = x;
        g.y = y;
        g.line = line;
    };
    // Steps 1 to 3 of a record: its place, the line height, its advance.
    auto place = [&](GlyphRecord& g) {
        put(g);
        if (h < g.size) h = tight ? g.size : g.size + 3;
        return g.kind == kGlyphSingle ? g.size / 2 : g.size;
    };
    for (int i = 0; i < count; ++i) {
        int advance = place(buffer->glyphs[i]);
        if (buffer->glyphs[i].kind == kGlyphDropped) continue;
        // A character that may not end a line goes to the next one.
        if (buffer->glyphs[i].kind == kGlyphDouble && IsNoLineEnd(buffer->glyphs[i].bytes) && i + 1 < count &&
            buffer->glyphs[i + 1].kind == kGlyphBreak) {
            // The break takes this slot and the character the next one, where the following round
            // places it as the first of the new line. Its size has already counted towards this
            // line's height.
            std::swap(buffer->glyphs[i], buffer->glyphs[i + 1]);
            put(buffer->glyphs[i]);
        }
        GlyphRecord& g = buffer->glyphs[i];
        if (g.kind == kGlyphBreak) {
            if (i + 1 < count && IsNoLineStart(buffer->glyphs[i + 1].bytes)) {
                // A character that may not start a line ends this one.
                std::swap(buffer->glyphs[i], buffer->glyphs[i + 1]);
                // The break is now at i + 1 and is tested again in the next round, so several such
                // characters in a row join this line.
                advance = place(buffer->glyphs[i]);
                x += tight ? advance : advance - 1;
                continue;
            }
            buffer->lineHeights[std::min(line, kLast)] = h;
            buffer->lineEnds[std::min(line, kLast)] = i + 1;
            // The break's own size went into h, so an empty line still has a height.
            y += h;
            ++line;
            x = 0;
            h = 0;
            continue;
        }
        // Neighbours overlap by a pixel unless tight: 24 pixel glyphs stand at 0, 23 and 46.
        x += tight ? advance : advance - 1;
    }
    // No break closes the last line; its lineEnds stays 0, and GetLineOffset takes the glyph count
    // as its end.
    buffer->lineHeights[std::min(line, kLast)] = h;
    const int rubies = RubyCount(buffer);
    for (int r = 0; r < rubies; ++r) {
        RubyRecord& rb = buffer->ruby[r];
        if (rb.first >= 0 && rb.first < count) {
            rb.x = buffer->glyphs[rb.first].x;
            rb.y = buffer->glyphs[rb.first].y;
        }
    }
}

// Adds whole cells from a up to but not including b, without the overlap Layout uses, so two 24
// pixel glyphs give 48.
int CMessageLayout::GetLineWidth(const CMessageBuffer* buffer, int a, int b) const
{
    if (!buffer) return 0;
    a = std::max(a, 0);
    b = std::min(b, CMessageBuffer::kMaxGlyphs);
    long long w = 0;
    for (int i = a; i < b; ++i) {
        const GlyphRecord& g = buffer->glyphs[i];
        if (g.kind == kGlyphBreak) continue;
        w += g.kind == kGlyphSingle ? g.size / 2 : g.size;
    }
    return Saturate(w);
}

int CMessageLayout::LineHeight(const CMessageBuffer* buffer, int line) const
{
    if (line < 0) return 0;
    return buffer->lineHeights[std::min(line, CMessageBuffer::kMaxLines - 1)];
}

int CMessageLayout::GetLineOffset(const CMessageBuffer* buffer, int line) const
{
    if (!buffer) return 0;
    int w = 0;
    if (line >= 0 && line < CMessageBuffer::kMaxLines) {
        const int start = line == 0 ? 0 : buffer->lineEnds[line - 1];
        const int end = buffer->lineEnds[line] == 0 ? GlyphCount(buffer) : buffer->lineEnds[line];
        w = GetLineWidth(buffer, start, end);
    }
    const long long free = static_cast<long long>(buffer->vertical == 1 ? m_areaHeight : m_areaWidth) - w;
    switch (m_alignment) {
    case 1: return Saturate(free / 2);
    case 2: return Saturate(free);
    default: return 0;
    }
}

POINT CMessageLayout::GetGlyphPos(const CMessageBuffer* buffer, int i) const
{
    if (!buffer || i < 0 || i >= CMessageBuffer::kMaxGlyphs) return {0, 0};
    const GlyphRecord& g = buffer->glyphs[i];
    const int line = std::clamp(g.line, 0, CMessageBuffer::kMaxGlyphs), h = LineHeight(buffer, line);
    // In 64 bits: records read back from files may hold any values.
    const long long a = static_cast<long long>(m_originX) + GetLineOffset(buffer, line) + g.x;
    const long long b = static_cast<long long>(m_originY) + g.y + static_cast<long long>(line + 1) * GetRubyAllowance();
    const long long d = static_cast<long long>(g.size) - h;
    // Vertical lines are counted from the right edge, a line's height becoming its column's width:
    // an area 800 wide with b 30 and h 27 gives 743.
    if (buffer->vertical == 1) return {Saturate(m_areaWidth - b - h), Saturate(a)};
    return {Saturate(a), Saturate(b - d)};
}

POINT CMessageLayout::RubyPos(const CMessageBuffer* buffer, int r, int n, int lift) const
{
    if (!buffer || r < 0 || r >= CMessageBuffer::kMaxRuby) return {0, 0};
    const RubyRecord& rb = buffer->ruby[r];
    const int f = rb.first;
    if (f < 0 || f >= CMessageBuffer::kMaxGlyphs) return {0, 0};
    const POINT at = GetGlyphPos(buffer, f);
    const long long len = static_cast<long long>(strnlen(rb.text, sizeof rb.text));
    // The ruby's last index is inclusive while GetLineWidth's end is not; the largest int is left
    // alone because adding 1 would overflow.
    const long long w = GetLineWidth(buffer, rb.first, rb.last == INT32_MAX ? rb.last : rb.last + 1);
    const GlyphRecord& g = buffer->glyphs[f];
    const long long d = static_cast<long long>(g.size) - LineHeight(buffer, std::clamp(g.line, 0, CMessageBuffer::kMaxGlyphs));
    // Centres the ruby over its glyphs at 5 pixels a byte, whatever m_rubySize is. Four bytes over
    // 48 pixels start at 24 - 10 = 14, and a second two-byte character (n 2) is at 24.
    const long long o = static_cast<long long>(n) * 5 - (len * 5) / 2 + w / 2;
    if (buffer->vertical == 1) return {Saturate(at.x + g.size - d), Saturate(at.y + o)};
    // Adding d undoes the drop from GetGlyphPos, so the ruby follows the top of the line and not
    // the top of a small glyph.
    return {Saturate(at.x + o), Saturate(at.y - m_rubySize + d + lift)};
}

POINT CMessageLayout::GetRubyPos(const CMessageBuffer* buffer, int r, int n) const { return RubyPos(buffer, r, n, 2); }

POINT CMessageLayout::GetRubyPosUnshifted(const CMessageBuffer* buffer, int r, int n) const
{
    return RubyPos(buffer, r, n, 0);
}

// ---- records from save files ----

DWORD CMessageLayout::ValidateBuffer(CMessageBuffer* b) const
{
    // Repairs the buffer in place and returns 0 if anything had to change, so apart from null a 0
    // means mended, not unusable. The checks are joined with &= because && would skip the later
    // repairs after the first bad value.
    if (!b) return 0;
    constexpr int kMaxPos = 1 << 20;
    bool ok = Clamp(&b->glyphCount, 0, CMessageBuffer::kMaxGlyphs);
    const int count = b->glyphCount;
    // A NaN compares false in AddString's wrap test, and lines would not wrap until a CR resets
    // the counter.
    if (!std::isfinite(b->columnCounter) || std::fabs(b->columnCounter) > 1e6f) {
        b->columnCounter = 0.0f;
        ok = false;
    }
    // Covers the unused slots too, since GetGlyphPos accepts an index past the glyph count.
    for (int i = 0; i < CMessageBuffer::kMaxGlyphs; ++i) {
        GlyphRecord& g = b->glyphs[i];
        if (g.bytes[2] || g.bytes[3]) {
            g.bytes[2] = g.bytes[3] = 0;
            ok = false;
        }
        ok &= Clamp(&g.size, 0, kMaxGlyphSize);
        ok &= Clamp(&g.x, -kMaxPos, kMaxPos);
        ok &= Clamp(&g.y, -kMaxPos, kMaxPos);
        ok &= Clamp(&g.line, 0, CMessageBuffer::kMaxGlyphs);
        ok &= Clamp(&g.step, 0, 10);
        if (g.kind == kGlyphIcon && (g.icon < -1 || g.icon >= kMaxIcons)) {
            g.icon = -1;
            ok = false;
        }
    }
    for (int k = 0; k < CMessageBuffer::kMaxLines; ++k) {
        ok &= Clamp(&b->lineHeights[k], 0, kMaxGlyphSize + 3);
        ok &= Clamp(&b->lineEnds[k], 0, count);
    }
    ok &= Clamp(&b->rubyCount, 0, CMessageBuffer::kMaxRuby);
    for (int r = 0; r < CMessageBuffer::kMaxRuby; ++r) {
        RubyRecord& rb = b->ruby[r];
        ok &= Terminate(rb.text, sizeof rb.text);
        ok &= Clamp(&rb.x, -kMaxPos, kMaxPos);
        ok &= Clamp(&rb.y, -kMaxPos, kMaxPos);
        ok &= Clamp(&rb.step, 0, 10);
        // A ruby over glyphs the page does not hold is dropped (first and
        // last -1, which no glyph matches).
        const bool dropped = rb.first == -1 && rb.last == -1;
        // Rubies in use must keep 0 <= first <= last < count. One dropped earlier passes, so it is
        // not reported again when the page is validated a second time.
        if (r < b->rubyCount && !dropped &&
            (rb.first < 0 || rb.first >= count || rb.last < rb.first || rb.last >= count)) {
            rb.used = 0;
            rb.first = rb.last = -1;
            ok = false;
        }
    }
    for (ChoiceItem& c : b->choices) {
        ok &= Terminate(c.text, sizeof c.text);
        ok &= Clamp(&c.first, 0, count);
        ok &= Clamp(&c.end, 0, count);
    }
    ok &= Terminate(b->speaker, sizeof b->speaker);
    ok &= Clamp(&b->revealPos, 0, count);
    return ok ? 1 : 0;
}

DWORD CMessageLayout::ValidateWindow(CMessageWindow* w) const
{
    if (!w) return 0;
    bool ok = ValidateBuffer(&w->buffer) == 1;
    ok &= Terminate(w->frameImage, sizeof w->frameImage);
    ok &= Clamp(&w->frameFade, 0, 255);
    ok &= Clamp(&w->fontSize, 0, kMaxGlyphSize);
    ok &= Clamp(&w->fontSizeCopy, 0, kMaxGlyphSize);
    ok &= Clamp(&w->defaultFontSize, 0, kMaxGlyphSize);
    ok &= Clamp(&w->defaultFontSizeCopy, 0, kMaxGlyphSize);
    return ok ? 1 : 0;
}

// ---- icons ----

DWORD CMessageLayout::Init()
{
    g_layout = this;
    return LoadIconList(kIconList);
}

// Returns 1 on each path: a list that cannot be read leaves the table empty, and AddIcon then
// stores -1.
DWORD CMessageLayout::LoadIconList(const char* fileName)
{
    std::memset(m_icons, 0, sizeof m_icons);
    m_iconCount = 0;
    CGameApp* app = GetGameApp();
    if (!app || !fileName) return 1;
    char* data = nullptr;
    DWORD size = 0;
    if (app->ReadWholeFile(fileName, kDataTable, &data, &size) != 1 || !data) {
        FreeBuffer(&data);
        return 1;
    }
    char line[kTokenSize];
    DWORD pos = ReadLine(data, size, 0, line, sizeof line);  // the header
    while (pos < size && m_iconCount < kMaxIcons) {
        pos += ReadLine(data + pos, size, pos, line, sizeof line);
        // An empty line ends the list, even with entries after it.
        if (!line[0]) break;
        IconEntry& e = m_icons[m_iconCount++];
        GetCsvField(line, sizeof line, e.name, sizeof e.name, ",", 1);
        GetCsvField(line, sizeof line, e.file, sizeof e.file, ",", 2);
    }
    FreeBuffer(&data);
    return 1;
}

// The first match wins. Glyph records keep the index and not the name, so reordering the list
// changes the icons of records made before.
int CMessageLayout::FindIcon(const char* name) const
{
    if (!name) return -1;
    for (int i = 0; i < m_iconCount; ++i)
        if (std::strcmp(m_icons[i].name, name) == 0) return i;
    return -1;
}

DWORD CMessageLayout::GetIconFile(int i, char* out, DWORD outSize) const
{
    if (!out || outSize == 0) return 0;
    // Cleared before the index test, so a failed call leaves an empty string and not old contents.
    std::memset(out, 0, outSize);
    if (i < 0 || i >= m_iconCount) return 0;
    CopyTextCut(out, outSize, m_icons[i].file, std::strlen(m_icons[i].file));
    return 1;
}
