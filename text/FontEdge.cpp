/*
 * Draws a short text with a soft outline onto a surface, from two cached masks. DrawText asks
 * FindMaps for the masks, which on a miss come from rendering the text at double size, reducing it
 * to coverage and growing that into an edge mask. PaintEdge then lays down the edge colour and
 * raises alpha, and PaintText blends the text colour on top. The work bitmap and both planes are
 * scratch space that successive steps overwrite, so their order matters. Init must have created
 * the bitmap before anything can be drawn.
 */
#include "text/FontEdge.h"

#include <algorithm>
#include <cstring>

#include "engine/AlphaMap.h"
#include "engine/DirectDrawManager.h"
#include "engine/DirectDrawSurface.h"

namespace {

// The painter that last ran Init; its destructor clears this only if no other has taken over.
CFontEdge* g_fontEdge = nullptr;

// DIB rows are padded to 4 bytes, so this pitch holds only while kWorkWidth is a multiple of 4.
constexpr int kWorkPitch = CFontEdge::kWorkWidth * 3;
constexpr int kPlaneWidth = CFontEdge::kWorkWidth;
constexpr std::size_t kCacheLimit = 4096;

bool PaintedFormat(int f)
{
    // The layouts that FillRow and both paint passes can write; DrawText turns others away.
    return f == kPixelFormat555 || f == kPixelFormat565 || f == kPixelFormat888 || f == kPixelFormat8888;
}

inline unsigned Word(const BYTE* p) { return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8; }

inline void PutWord(BYTE* p, unsigned w)
{
    p[0] = static_cast<BYTE>(w);
    p[1] = static_cast<BYTE>(w >> 8);
}

// n pixels of one colour from p on, in a row of the format.
inline void FillRow(BYTE* p, int n, const BYTE* pixel, int bpp)
{
    // A count of zero or less writes nothing, which PaintEdge relies on when its square lies
    // wholly left or right of the surface.
    switch (bpp) {
    case 4:
        for (int i = 0; i < n; ++i) std::memcpy(p + 4 * i, pixel, 4);
        break;
    case 3:
        for (int i = 0; i < n; ++i) std::memcpy(p + 3 * i, pixel, 3);
        break;
    default:
        for (int i = 0; i < n; ++i) std::memcpy(p + 2 * i, pixel, 2);
        break;
    }
}

// Weight k runs from 0 (old value) to 255 (text value), rounding down: k 127 over old 10 with text
// 200 gives 26680 / 255 = 104.
inline unsigned Mix(unsigned k, unsigned old, unsigned text) { return std::min(255u, ((255 - k) * old + k * text) / 255); }

}  // namespace

CFontEdge* GetFontEdge() { return g_fontEdge; }

CFontEdge::CFontEdge() = default;

CFontEdge::~CFontEdge()
{
    FreeResources();
    if (g_fontEdge == this) g_fontEdge = nullptr;
}

CFontEdge* CFontEdge::Init()
{
    g_fontEdge = this;
    // A repeated call only makes this painter the current one; bitmap, planes and cache stay.
    if (m_work) return this;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kWorkWidth;
    // The negative height stores the top row first, so rows count downwards as on the surface.
    info.bmiHeader.biHeight = -kWorkHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_work = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!m_work) return this;
    m_workBits = static_cast<BYTE*>(bits);
    m_workDC = CreateCompatibleDC(nullptr);
    SelectObject(m_workDC, m_work);
    m_planeA.assign(static_cast<std::size_t>(kWorkWidth) * kWorkHeight, 0);
    m_planeB.assign(static_cast<std::size_t>(kWorkWidth) * kWorkHeight, 0);
    m_workUsedRows = 0;
    return this;
}

DWORD CFontEdge::Release() { return FreeResources(); }

DWORD CFontEdge::FreeResources()
{
    // The DC goes first because a bitmap still selected into one cannot be deleted.
    if (m_workDC) DeleteDC(m_workDC);
    if (m_work) DeleteObject(m_work);
    m_workDC = nullptr;
    m_work = nullptr;
    m_workBits = nullptr;
    m_planeA.clear();
    m_planeA.shrink_to_fit();
    m_planeB.clear();
    m_planeB.shrink_to_fit();
    m_cache.clear();
    return 1;
}

void CFontEdge::SetFace(const char* name)
{
    // Zeroing first and copying one byte less than the array keeps the name terminated; null
    // leaves it empty.
    std::memset(m_face, 0, sizeof m_face);
    if (name) std::strncpy(m_face, name, sizeof m_face - 1);
}

void CFontEdge::SetTextColor(DWORD red, DWORD green, DWORD blue)
{
    // The parameters are unsigned, so a negative argument arrives as a huge number and becomes
    // 255.
    m_text[0] = std::min<DWORD>(red, 255);
    m_text[1] = std::min<DWORD>(green, 255);
    m_text[2] = std::min<DWORD>(blue, 255);
}

void CFontEdge::SetEdgeColor(DWORD red, DWORD green, DWORD blue)
{
    m_edge[0] = std::min<DWORD>(red, 255);
    m_edge[1] = std::min<DWORD>(green, 255);
    m_edge[2] = std::min<DWORD>(blue, 255);
}

void CFontEdge::SetWork(int x, int y, BYTE v)
{
    BYTE* p = &Work(x, y);
    // All three channels get the same value, so reading one byte of a pixel through Work is
    // enough.
    p[0] = p[1] = p[2] = v;
}

void CFontEdge::ClearWork(int rows)
{
    std::memset(m_workBits, 0, static_cast<std::size_t>(std::min(rows, kWorkHeight)) * kWorkPitch);
}

DWORD CFontEdge::DrawText(CDirectDrawSurface* surface, const char* text, int x, int y, int size)
{
    // Refused arguments or a missing bitmap answer 0, while a format that is not painted answers 1
    // although nothing is drawn or cached.
    if (!surface || !text || !m_workBits || size < 1 || size > kMaxSize) return 0;
    const int format = GetDirectDrawManager()->GetPixelFormat();
    // A surface of another layout than the painter writes would be overrun.
    if (!PaintedFormat(format) || surface->GetPixelFormat() != format) return 1;
    const Maps* maps = FindMaps(text, size);
    // The edge pass overwrites the colour of its whole square, so it must come first; the text
    // then blends into the edge colour.
    PaintEdge(surface, *maps, format, x, y, size);
    PaintText(surface, *maps, format, x, y, size);
    return 1;
}

const CFontEdge::Maps* CFontEdge::FindMaps(const char* text, int s)
{
    // Colours are left out of the key because they are applied only when painting; changing them
    // keeps the cached masks usable.
    Key key{m_face, s, text};
    auto it = m_cache.find(key);
    if (it != m_cache.end()) return &it->second;
    // A full cache is emptied at once, so a returned pointer must not be kept across another
    // FindMaps call.
    if (m_cache.size() >= kCacheLimit) m_cache.clear();
    Maps& maps = m_cache[key];
    const int n = 2 * s;
    RenderGlyph(text, n);
    Downsample(s);
    const int k = s + 2;
    // Coverage has to be saved now, since GrowEdge replaces it in the work bitmap with the edge
    // mask.
    for (int r = 0; r < k; ++r)
        for (int c = 0; c < k; ++c) m_planeB[static_cast<std::size_t>(r) * kPlaneWidth + c] = Work(c, r);
    GrowEdge(s);
    // Row and column s of the reduced glyph are dropped here, though GrowEdge has already counted
    // them in the edge.
    maps.coverage.resize(static_cast<std::size_t>(s) * s);
    for (int r = 0; r < s; ++r)
        for (int c = 0; c < s; ++c)
            maps.coverage[static_cast<std::size_t>(r) * s + c] = m_planeB[static_cast<std::size_t>(r) * kPlaneWidth + c];
    maps.edge.resize(static_cast<std::size_t>(k) * k);
    for (int r = 0; r < k; ++r)
        for (int c = 0; c < k; ++c) maps.edge[static_cast<std::size_t>(r) * k + c] = Work(c, r);
    return &maps;
}

void CFontEdge::RenderGlyph(const char* text, int n)
{
    // The glyph lies within its cell below the drawing position; clear what
    // the last one may have inked and what this one will.
    const int rows = std::min(kWorkHeight, 2 * n + 2);
    // Taking the larger count also removes rows left by a bigger previous glyph.
    ClearWork(std::max(rows, m_workUsedRows));
    m_workUsedRows = rows;
    HFONT font = CreateFontA(n, 0, 0, 0, FW_BOLD, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, m_face);
    SelectObject(m_workDC, font);
    // White ink on cleared black, with no background box, lets each channel serve as coverage from
    // 0 to 255.
    SetBkMode(m_workDC, TRANSPARENT);
    ::SetTextColor(m_workDC, 0xFFFFFF);
    TextOutA(m_workDC, 0, 0, text, static_cast<int>(std::strlen(text)));
    // The stock font is selected again because a font still in use by the DC cannot be deleted.
    SelectObject(m_workDC, GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

void CFontEdge::Downsample(int s)
{
    // The last output row and column, index s, read inputs 2s and 2s + 1, hence two more than n.
    const int n = 2 * s, span = n + 2;
    for (int r = 0; r < span; ++r)
        for (int c = 0; c < span; ++c) m_planeA[static_cast<std::size_t>(r) * kPlaneWidth + c] = Work(c, r);
    // The result goes back into the same bitmap, so the source is copied to plane A before this
    // clears it.
    ClearWork(m_workUsedRows);
    m_workUsedRows = span;
    auto a = [&](int r, int c) { return static_cast<unsigned>(m_planeA[static_cast<std::size_t>(r) * kPlaneWidth + c]); };
    // Each output is the mean of a 2 x 2 block: with two samples at 255 and two at 0, 510 >> 2
    // gives 127.
    for (int i = 0; i <= s; ++i)
        for (int j = 0; j <= s; ++j)
            SetWork(j, i, static_cast<BYTE>((a(2 * i, 2 * j) + a(2 * i, 2 * j + 1) + a(2 * i + 1, 2 * j) +
                                             a(2 * i + 1, 2 * j + 1)) >> 2));
}

void CFontEdge::GrowEdge(int s)
{
    const int k = s + 2;
    // Sums are taken from this copy; reading the bitmap directly would mix in neighbours already
    // grown.
    for (int r = 0; r < k; ++r)
        for (int c = 0; c < k; ++c) m_planeA[static_cast<std::size_t>(r) * kPlaneWidth + c] = Work(c, r);
    // Neighbours outside the square count as empty: beyond it plane A still
    // holds the double-size rendering, which is not coverage.
    for (int r = 0; r < k; ++r)
        for (int c = 0; c < k; ++c) {
            // Each pixel adds half the coverage of itself and its neighbours, up to 255: one full
            // neighbour gives 127, two give 254, three reach the limit.
            unsigned sum = 0;
            for (int rr = std::max(0, r - 1); rr <= std::min(k - 1, r + 1); ++rr)
                for (int cc = std::max(0, c - 1); cc <= std::min(k - 1, c + 1); ++cc)
                    sum += m_planeA[static_cast<std::size_t>(rr) * kPlaneWidth + cc] >> 1;
            SetWork(c, r, static_cast<BYTE>(std::min(255u, sum)));
        }
}

void CFontEdge::PaintEdge(CDirectDrawSurface* surface, const Maps& maps, int format, int x, int y, int s)
{
    const LONG width = surface->GetWidth(), height = surface->GetHeight(), pitch = surface->GetPitch();
    CAlphaMap& plane = surface->GetAlphaMap();
    // Alpha rows are indexed with surface coordinates, so a missing or smaller plane skips the
    // whole edge pass, colour included.
    if (!plane.GetPlane() || plane.GetWidth() < width || plane.GetHeight() < height) return;
    BYTE* bits = surface->Lock();
    if (!bits) return;
    const int bpp = SurfaceBytesPerPixel(format);
    const unsigned r = m_edge[0], g = m_edge[1], b = m_edge[2];
    BYTE pixel[4] = {0, 0, 0, 0};
    // Each 8-bit channel is scaled to its field and rounded down: 200 becomes 200 * 31 / 255 = 24.
    if (format == kPixelFormat565) {
        PutWord(pixel, (r * 31 / 255) << 11 | (g * 63 / 255) << 5 | (b * 31 / 255));
    } else if (format == kPixelFormat555) {
        PutWord(pixel, (r * 31 / 255) << 10 | (g * 31 / 255) << 5 | (b * 31 / 255));
    } else {
        pixel[0] = static_cast<BYTE>(b);
        pixel[1] = static_cast<BYTE>(g);
        pixel[2] = static_cast<BYTE>(r);
    }
    // Colour fills s + 4 pixels each way but alpha changes only in the first s + 2; size 8 gives
    // 12 and 10.
    const int k = s + 2, side = s + 4;
    // The wide type keeps x + side from overflowing, and a position off the surface yields an
    // empty range.
    const long long x0 = std::max<long long>(x, 0), y0 = std::max<long long>(y, 0);
    const long long x1 = std::min<long long>(static_cast<long long>(x) + side, width);
    const long long y1 = std::min<long long>(static_cast<long long>(y) + side, height);
    for (long long Y = y0; Y < y1; ++Y) {
        FillRow(bits + Y * pitch + x0 * bpp, static_cast<int>(x1 - x0), pixel, bpp);
        const long long row = Y - y;
        if (row >= k) continue;  // the edge mask is 0 outside its square
        BYTE* a = plane.GetRow(static_cast<LONG>(Y));
        const BYTE* e = &maps.edge[static_cast<std::size_t>(row * k)];
        // The mask index counts from the unclipped x, so at x = -5 surface column 0 reads entry 5.
        // Alpha is added with a ceiling of 255, so what the layer already held is kept.
        for (long long X = x0, end = std::min<long long>(x1, static_cast<long long>(x) + k); X < end; ++X)
            a[X] = static_cast<BYTE>(std::min(255u, static_cast<unsigned>(a[X]) + e[X - x]));
    }
    surface->Unlock();
}

void CFontEdge::PaintText(CDirectDrawSurface* surface, const Maps& maps, int format, int x, int y, int s)
{
    const LONG width = surface->GetWidth(), height = surface->GetHeight(), pitch = surface->GetPitch();
    BYTE* bits = surface->Lock();
    if (!bits) return;
    const int bpp = SurfaceBytesPerPixel(format);
    const unsigned tr = m_text[0], tg = m_text[1], tb = m_text[2];
    // The text colour is reduced to field units up front, so the 16-bit branches can mix it with
    // fields taken straight from the pixel.
    const unsigned fr = tr * 31 / 255, fb = tb * 31 / 255, fg = tg * (format == kPixelFormat565 ? 63 : 31) / 255;
    // Where the text covers fully the blend gives the text colour itself.
    BYTE solid[4] = {static_cast<BYTE>(tb), static_cast<BYTE>(tg), static_cast<BYTE>(tr), 0};
    if (format == kPixelFormat565) PutWord(solid, fr << 11 | fg << 5 | fb);
    if (format == kPixelFormat555) PutWord(solid, fr << 10 | fg << 5 | fb);
    const long long x0 = std::max<long long>(x, 0), y0 = std::max<long long>(y, 0);
    const long long x1 = std::min<long long>(static_cast<long long>(x) + s, width);
    const long long y1 = std::min<long long>(static_cast<long long>(y) + s, height);
    for (long long Y = y0; Y < y1; ++Y) {
        // Coverage has its origin at the same x, y as the edge mask, which keeps the two aligned.
        // Alpha is not touched in this pass.
        const BYTE* kr = &maps.coverage[static_cast<std::size_t>((Y - y) * s)];
        for (long long X = x0; X < x1; ++X) {
            const unsigned k = kr[X - x];
            if (!k) continue;  // nothing changes where the text does not cover
            BYTE* p = bits + Y * pitch + X * bpp;
            if (k == 255) {
                FillRow(p, 1, solid, bpp);
            } else if (format == kPixelFormat565) {
                const unsigned w = Word(p);
                // In field units, an edge red of 1 and a text red of 24 at k 127 give (128 + 3048)
                // / 255 = 12.
                PutWord(p, Mix(k, w >> 11 & 31, fr) << 11 | Mix(k, w >> 5 & 63, fg) << 5 | Mix(k, w & 31, fb));
            } else if (format == kPixelFormat555) {
                const unsigned w = Word(p);
                PutWord(p, Mix(k, w >> 10 & 31, fr) << 10 | Mix(k, w >> 5 & 31, fg) << 5 | Mix(k, w & 31, fb));
            } else {
                p[0] = static_cast<BYTE>(Mix(k, p[0], tb));
                p[1] = static_cast<BYTE>(Mix(k, p[1], tg));
                p[2] = static_cast<BYTE>(Mix(k, p[2], tr));
                // Matches the zero fourth byte that PaintEdge and the solid pixel write.
                if (format == kPixelFormat8888) p[3] = 0;
            }
        }
    }
    surface->Unlock();
}
