// The drawing half of the message layout: pages drawn once into their text
// layers, the per-glyph fade-in that copies them onto the screen, the reveal
// and single strings.
#include <algorithm>
#include <cstring>

#include "engine/AlphaMap.h"
#include "engine/DirectDrawSurface.h"
#include "game/GameApp.h"
#include "platform/charset.h"
#include "text/FontEdge.h"
#include "text/MessageLayout.h"
#include "text/RenderText.h"

namespace {

// A record's step goes from 0 (hidden) through 1 to 9 (fading in) up to this value, where the
// glyph counts as fully shown.
constexpr int kShown = 10;

int GlyphCount(const CMessageBuffer* b) { return std::clamp(b->glyphCount, 0, CMessageBuffer::kMaxGlyphs); }
int RubyCount(const CMessageBuffer* b) { return std::clamp(b->rubyCount, 0, CMessageBuffer::kMaxRuby); }

// Bytes of one character starting at text (1 or 2), never past its end.
int CharLength(const char* text)
{
    // A lead byte with nothing after it counts as one byte, so a caller stepping by the result
    // lands on the terminator and cannot jump over it.
    const auto* c = reinterpret_cast<const unsigned char*>(text);
    return platform::IsSjisLead(c[0]) && c[1] ? 2 : 1;
}

// Positions from records and scripts added without leaving the int range.
LONG Add(long long a, long long b, long long c = 0)
{
    return static_cast<LONG>(std::clamp<long long>(a + b + c, INT32_MIN, INT32_MAX));
}

// A glyph's bytes as a terminated string.
struct GlyphText {
    // The member is zeroed before this copy, so the third byte stays the terminator; a one-byte
    // character has a zero second byte and ends there.
    explicit GlyphText(const GlyphRecord& g) { std::memcpy(text, g.bytes, 2); }
    char text[3] = {};
};

}  // namespace

// ---- pages ----

DWORD CMessageLayout::Draw(const CMessageBuffer* buffer, CDirectDrawSurface* layer, DWORD read, DWORD clear)
{
    // Only the value 1 chooses the outline here, while DrawStringStyled goes plain only for 0.
    if (OptionWord(16) == 1) return DrawOutlined(buffer, layer, 0, 0, read, clear);
    return DrawPlain(buffer, layer, 0, 0, read, clear);
}

DWORD CMessageLayout::DrawPlain(const CMessageBuffer* buffer, CDirectDrawSurface* layer, int xOffset, int yOffset,
                                DWORD read, DWORD clear)
{
    return DrawPage(buffer, layer, xOffset, yOffset, read, clear, PageStyle::Plain);
}

DWORD CMessageLayout::DrawOutlined(const CMessageBuffer* buffer, CDirectDrawSurface* layer, int xOffset, int yOffset,
                                   DWORD read, DWORD clear)
{
    return DrawPage(buffer, layer, xOffset, yOffset, read, clear, PageStyle::Outlined);
}

DWORD CMessageLayout::DrawAtOrigin(const CMessageBuffer* buffer, CDirectDrawSurface* layer, int xOffset, int yOffset,
                                   DWORD read, DWORD clear)
{
    return DrawPage(buffer, layer, xOffset, yOffset, read, clear, PageStyle::AtOrigin);
}

void CMessageLayout::ClearLayer(CDirectDrawSurface* surface)
{
    if (!surface || !surface->GetDDSurface()) return;
    surface->FillRect(0, 0, surface->GetWidth(), surface->GetHeight(), 0, 0, 0);
    surface->GetAlphaMap().FillRect(0, 0, surface->GetWidth(), surface->GetHeight(), 0);
}

// Draws a page into its layer in one pass over the records, the ruby of a glyph right after the
// glyph itself. Steps are ignored here: the layer gets the finished page, and DrawFade goes by the
// steps when it copies from it. Returns 0 without a buffer or a layer surface, otherwise 1, even
// when no renderer exists and the layer was at most cleared.
DWORD CMessageLayout::DrawPage(const CMessageBuffer* buffer, CDirectDrawSurface* layer, int xOffset, int yOffset,
                               DWORD read, DWORD clear, PageStyle style)
{
    if (!buffer || !layer || !layer->GetDDSurface()) return 0;
    if (clear == 1) ClearLayer(layer);
    CRenderText* renderer = GetRenderText();
    if (!renderer) return 1;
    renderer->SetWeight(10);
    renderer->SetStyle(m_glyphStyle);
    renderer->SetFaceName(m_face);
    const bool outlined = style == PageStyle::Outlined;
    const bool useRead = read != 0 && OptionWord(outlined ? 12 : 0) != 0;
    // Positions of the backlog's pages are taken from the origin.
    const LONG ox = style == PageStyle::AtOrigin ? m_originX : 0, oy = style == PageStyle::AtOrigin ? m_originY : 0;
    const int count = GlyphCount(buffer), rubies = RubyCount(buffer);
    for (int i = 0; i < count; ++i) {
        const GlyphRecord& g = buffer->glyphs[i];
        // A break made from a CR keeps its control bytes in the record, and they must not reach
        // the renderer as text.
        if (g.kind == kGlyphBreak) continue;
        POINT p = GetGlyphPos(buffer, i);
        // GetGlyphPos has already added the origin. For AtOrigin on a horizontal page this takes
        // it off again, so a glyph at 40 + 23 with an origin of 40 lands at 23 plus xOffset.
        p.x = Add(p.x, -ox, xOffset);
        p.y = Add(p.y, -oy, yOffset);
        const BYTE* colour = useRead ? m_readColor : g.color;
        const int width = g.kind == kGlyphSingle ? g.size / 2 : g.size;
        const GlyphText text(g);
        if (g.kind == kGlyphIcon) {
            DrawIcon(g, layer, p);
        } else if (outlined) {
            DrawEdgeString(layer, text.text, p.x, p.y, g.size, colour[0], colour[1], colour[2]);
        } else {
            renderer->SetColor(colour[0], colour[1], colour[2]);
            renderer->SetSize(width, g.size);
            renderer->SetPosition(p.x, p.y);
            renderer->DrawText(layer, text.text);
        }
        // A ruby is found by the index of its first glyph and borrows that glyph's colour, so both
        // change to the read colour together.
        for (int r = 0; r < rubies; ++r) {
            const RubyRecord& rb = buffer->ruby[r];
            if (rb.first != i) continue;
            char ruby[sizeof rb.text + 1] = {};
            std::memcpy(ruby, rb.text, sizeof rb.text);
            for (int n = 0; ruby[n];) {
                const int length = CharLength(ruby + n);
                char ch[3] = {ruby[n], length == 2 ? ruby[n + 1] : '\0', '\0'};
                // n is a byte offset, not a character number. The unshifted position is two pixels
                // higher on a horizontal page.
                POINT q = style == PageStyle::AtOrigin ? GetRubyPosUnshifted(buffer, r, n) : GetRubyPos(buffer, r, n);
                q.x = Add(q.x, -ox, xOffset);
                q.y = Add(q.y, -oy, yOffset);
                if (outlined) {
                    if (CFontEdge* edge = GetFontEdge()) {
                        edge->SetFace(m_face);
                        edge->SetTextColor(colour[0], colour[1], colour[2]);
                        edge->SetEdgeColor(0, 0, 0);
                        edge->DrawText(layer, ch, q.x, q.y, m_rubySize);
                    }
                } else {
                    // The glyph above left its own size in the shared renderer, so the ruby size
                    // is set here; the next glyph sets its own again.
                    renderer->SetSize(m_rubySize, m_rubySize);
                    renderer->SetColor(colour[0], colour[1], colour[2]);
                    renderer->SetPosition(q.x, q.y);
                    renderer->DrawText(layer, ch);
                }
                n += length;
            }
        }
    }
    return 1;
}

void CMessageLayout::DrawIcon(const GlyphRecord& glyph, CDirectDrawSurface* layer, POINT at)
{
    char file[kNameSize];
    CGameApp* app = GetGameApp();
    // An icon index of -1 or past the loaded list makes GetIconFile fail, and the cell stays
    // empty.
    if (!app || !GetIconFile(glyph.icon, file, sizeof file) || !file[0]) return;
    CDirectDrawSurface image;
    app->LoadSurfaceImage(file, &image, nullptr);
    if (!image.GetDDSurface() || image.GetWidth() <= 0) return;
    // Scaled to the glyph size in width, keeping its proportions.
    const LONG zoom = static_cast<LONG>(static_cast<long long>(glyph.size) * 1024 / image.GetWidth());
    // A zoom of 1024 is the image's own size: an image 48 pixels wide for a 24 pixel glyph gives
    // 24 * 1024 / 48 = 512.
    layer->ZoomAlphaBlt(at.x, at.y, image, zoom);
    image.Release();
}

// ---- reveal ----

DWORD CMessageLayout::DrawFade(CMessageBuffer* buffer, CDirectDrawSurface* target, int x, int y,
                               CDirectDrawSurface* layer, int alpha)
{
    if (!buffer || !target || !layer) return 1;
    alpha = std::clamp(alpha, 0, 255);
    const int count = GlyphCount(buffer), rubies = RubyCount(buffer);
    for (int i = 0; i < count; ++i) {
        GlyphRecord& g = buffer->glyphs[i];
        if (g.step <= 0) continue;
        const POINT p = GetGlyphPos(buffer, i);
        const LONG s = g.size;
        if (g.step >= kShown) {
            if (alpha == 255)
                target->BitBlt(Add(x, p.x), Add(y, p.y), s, s, *layer, p.x, p.y, 2);
            else
                target->BitBltAlpha(Add(x, p.x), Add(y, p.y), s, s, *layer, p.x, p.y, GetFadeAlpha(g.step, alpha));
            continue;
        }
        // Drawing is what advances the fade. A glyph started at step 1 is first drawn at step 2
        // (alpha 51 in an opaque window) and reaches 10 on its ninth call, so an extra call in the
        // same frame would speed the fade up.
        const int a = GetFadeAlpha(++g.step, alpha);
        const LONG px = std::max<LONG>(p.x, 0), py = std::max<LONG>(p.y, 0);
        target->BitBltAlpha(Add(x, px), Add(y, py), s, s, *layer, px, py, a);
    }
    for (int r = 0; r < rubies; ++r) {
        const RubyRecord& rb = buffer->ruby[r];
        // The ruby's own step is only a switch; how far it has faded comes from its first glyph,
        // which the loop above has already advanced.
        if (rb.step <= 0 || rb.first < 0 || rb.first >= count) continue;
        const int baseStep = std::min(buffer->glyphs[rb.first].step, kShown);
        // Unlike the glyphs' alpha, the window's alpha scales the ruby's last.
        const int r0 = baseStep * 255 / kShown;
        // Step 5 gives 127, and a window alpha of 128 then makes it 127 * 128 / 255 = 63;
        // GetFadeAlpha would give 51 for the same pair.
        const int a = alpha != 255 ? (r0 * alpha) / 255 : r0;
        char ruby[sizeof rb.text + 1] = {};
        std::memcpy(ruby, rb.text, sizeof rb.text);
        for (int n = 0; ruby[n];) {
            const int length = CharLength(ruby + n);
            const POINT q = GetRubyPos(buffer, r, n);
            const LONG w = m_rubySize / 2 * length, h = m_rubySize;
            if (alpha == 255 && baseStep >= kShown)
                target->BitBlt(Add(x, q.x), Add(y, q.y), w, h, *layer, q.x, q.y, 2);
            else
                target->BitBltAlpha(Add(x, q.x), Add(y, q.y), w, h, *layer, q.x, q.y, a);
            n += length;
        }
    }
    return 1;
}

// The first division rounds down to a whole step before scaling, so the result is one of eleven
// levels from 0 to 255. Step 10 at alpha 128 gives 1280 / 255 = 5 and then 127; step 1 at alpha
// 128 gives 0.
int CMessageLayout::GetFadeAlpha(int step, int alpha)
{
    step = std::clamp(step, 0, kShown);
    alpha = std::clamp(alpha, 0, 255);
    return ((step * alpha) / 255) * 255 / kShown;
}

// Sets the rubies that begin at this glyph along with it, since DrawFade skips a ruby whose own
// step is 0. The step is stored unclamped.
DWORD CMessageLayout::SetGlyphStep(CMessageBuffer* buffer, int i, int step)
{
    if (!buffer || i < 0 || i >= GlyphCount(buffer)) return 0;
    buffer->glyphs[i].step = step;
    const int rubies = RubyCount(buffer);
    for (int r = 0; r < rubies; ++r)
        if (buffer->ruby[r].first == i) buffer->ruby[r].step = step;
    return 1;
}

// Returns 1 only when some glyph had not been started yet. With the reveal position already at the
// end it still completes glyphs that are fading, but answers 0.
DWORD CMessageLayout::ShowAll(CMessageBuffer* buffer)
{
    if (!buffer) return 0;
    const int count = GlyphCount(buffer);
    for (int i = 0; i < count; ++i) SetGlyphStep(buffer, i, kShown);
    // A reveal position past the end (an old save) counts as complete too.
    if (buffer->revealPos >= count) {
        buffer->revealPos = count;
        return 0;
    }
    buffer->revealPos = count;
    return 1;
}

// Looks at the steps and not at revealPos, because a glyph that has just started still needs
// several DrawFade calls. A null or empty page counts as shown.
DWORD CMessageLayout::IsAllShown(const CMessageBuffer* buffer) const
{
    if (!buffer) return 1;
    const int count = GlyphCount(buffer);
    for (int i = 0; i < count; ++i)
        if (buffer->glyphs[i].step < kShown) return 0;
    return 1;
}

// Starts glyphs by giving them step 1, from where DrawFade carries them on. A rate of 0 to 8
// starts one glyph every 10 - rate calls, 9 completes the page at once, and above 9 a call starts
// up to rate - 9 of them. Returns 1 once no glyph is left to start, which can be earlier than
// IsAllShown turning true.
DWORD CMessageLayout::StartGlyphs(CMessageBuffer* buffer, int rate, int* frameCounter)
{
    if (!buffer) return 1;
    const int count = GlyphCount(buffer);
    if (buffer->revealPos >= count) return 1;
    buffer->revealPos = std::max(buffer->revealPos, 0);
    auto start = [&] {
        SetGlyphStep(buffer, buffer->revealPos, 1);
        ++buffer->revealPos;
    };
    rate = std::max(rate, 0);
    if (rate == 9) {
        ShowAll(buffer);
    } else if (rate > 9) {
        // Never past the glyph count: a position beyond it would make the
        // next click's ShowAll look like news and swallow the click.
        for (long long k = 0; k < static_cast<long long>(rate) - 9 && buffer->revealPos < count; ++k) start();
    } else {
        // Below rate 9 the count has to live in the caller between calls: the local fallback
        // begins at 0 each time and reaches 1, which is not above 9 - rate.
        int dummy = 0;
        int& counter = frameCounter ? *frameCounter : dummy;
        if (++counter > 9 - rate) {
            counter = 0;
            start();
        }
    }
    return buffer->revealPos >= count ? 1 : 0;
}

// ---- strings ----

DWORD CMessageLayout::DrawStringAt(const char* text, CDirectDrawSurface* surface, int x, int y, int size, BYTE red,
                                   BYTE green, BYTE blue, DWORD outlined)
{
    if (!surface || !surface->GetDDSurface()) return 0;
    CRenderText* renderer = GetRenderText();
    if (!renderer || !text) return 1;
    renderer->SetStyle(m_glyphStyle);
    renderer->SetFaceName(m_face);
    long long c = 0, r = 0;
    for (const char* p = text; *p;) {
        // CR takes whatever byte follows it along; a CR at the very end goes alone, or p would
        // pass the terminator.
        if (*p == '\r') {
            p += p[1] ? 2 : 1;
            r += size;
            c = 0;
            continue;
        }
        const int length = CharLength(p);
        const char ch[3] = {p[0], length == 2 ? p[1] : '\0', '\0'};
        long long px = x + c, py = y + r;
        // Vertical text starts at the right edge and its lines go left. On a surface 800 wide with
        // y 20 and size 24, the first column is at 756 and the next at 732.
        if (m_vertical == 1) {
            px = surface->GetWidth() - r - y - size;
            py = x + c;
        }
        if (px > INT32_MAX || py > INT32_MAX || px < INT32_MIN || py < INT32_MIN) break;
        if (outlined) {
            DrawEdgeString(surface, ch, static_cast<int>(px), static_cast<int>(py), size, red, green, blue);
        } else {
            renderer->SetColor(red, green, blue);
            renderer->SetSize(size, size);
            renderer->SetPosition(static_cast<int>(px), static_cast<int>(py));
            renderer->DrawText(surface, ch);
        }
        c += length == 2 ? size : size / 2;
        p += length;
    }
    return 1;
}

DWORD CMessageLayout::DrawString(const char* text, CDirectDrawSurface* surface, int x, int y)
{
    return DrawStringAt(text, surface, x, y, m_glyphSize, m_color[0], m_color[1], m_color[2], 0);
}

DWORD CMessageLayout::DrawStringStyled(const char* text, CDirectDrawSurface* surface, int x, int y, int size)
{
    if (OptionWord(16) == 0) return DrawStringAt(text, surface, x, y, size, m_color[0], m_color[1], m_color[2], 0);
    if (!surface || !surface->GetDDSurface()) return 0;
    if (!text) return 1;
    // Two bytes at a time: names are double-byte.
    const std::size_t pieces = std::strlen(text) / 2;
    // Each pair takes one cell of full size, in a row to the right whatever m_vertical says. A
    // one-byte character would be paired with its neighbour, so the text must be double-byte
    // throughout.
    for (std::size_t k = 0; k < pieces; ++k) {
        const char piece[3] = {text[2 * k], text[2 * k + 1], '\0'};
        const long long px = x + static_cast<long long>(k) * size;
        if (px > INT32_MAX) break;
        DrawEdgeString(surface, piece, static_cast<int>(px), y, size, m_color[0], m_color[1], m_color[2]);
    }
    return 1;
}

// The painter is shared through GetFontEdge, so face and colours are set again before each string,
// with a black edge. Returns 0 when there is no painter or it could draw nothing.
DWORD CMessageLayout::DrawEdgeString(CDirectDrawSurface* surface, const char* text, int x, int y, int size, BYTE red,
                                     BYTE green, BYTE blue)
{
    CFontEdge* edge = GetFontEdge();
    if (!edge) return 0;
    edge->SetFace(m_face);
    edge->SetTextColor(red, green, blue);
    edge->SetEdgeColor(0, 0, 0);
    return edge->DrawText(surface, text, x, y, size);
}
