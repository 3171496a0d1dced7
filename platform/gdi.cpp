// GDI pieces over plain memory: bitmaps and device contexts are small heap
// objects whose handles are checked against the live sets before use.
#include "platform/gdi.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/backend.h"
#include "platform/font.h"
#include "platform/window.h"

namespace platform {

std::unique_ptr<Presenter> MakeSdlPresenter();
std::unique_ptr<Presenter> MakeHeadlessPresenter();

namespace {

constexpr long long kMaxSide = 65535;
constexpr long long kMaxBitmapBytes = 1LL << 30;

struct Bitmap {
    std::unique_ptr<BYTE[]> memory;
    PixelView view;
};

enum class DcKind { Memory, View, Window };

struct DeviceContext {
    DcKind kind = DcKind::Memory;
    Bitmap* bitmap = nullptr;  // Memory: the selected DIB section
    PixelView view;            // View
    HWND window = nullptr;     // Window
};

struct Picture {
    std::vector<std::uint32_t> pixels;
    int width = 0;
    int height = 0;
};

struct GdiState {
    std::set<Bitmap*> bitmaps;
    std::set<DeviceContext*> dcs;
    std::map<HWND, Picture> pictures;
    std::unique_ptr<Presenter> presenter;
};

// Never destroyed: the back ends reach it from their own destructors,
// whatever the order of static destruction.
GdiState& G()
{
    static GdiState* s = new GdiState;
    return *s;
}

DeviceContext* Dc(HDC h)
{
    auto* dc = reinterpret_cast<DeviceContext*>(h);
    return dc && G().dcs.count(dc) ? dc : nullptr;
}

Bitmap* Bmp(HGDIOBJ h)
{
    auto* b = static_cast<Bitmap*>(h);
    return b && G().bitmaps.count(b) ? b : nullptr;
}

// The pixels a device context draws into; false when it has none.
bool ViewOf(DeviceContext* dc, PixelView* out)
{
    if (!dc) return false;
    switch (dc->kind) {
    case DcKind::Memory:
        if (!dc->bitmap) return false;
        *out = dc->bitmap->view;
        return true;
    case DcKind::View:
        *out = dc->view;
        return out->bits != nullptr;
    case DcKind::Window:
        *out = WindowPicture(dc->window);
        return out->bits != nullptr;
    }
    return false;
}

void Touched(DeviceContext* dc)
{
    if (dc->kind == DcKind::Window) PictureChanged(dc->window);
}

template <int F>
inline std::uint32_t Read(const BYTE* p)
{
    if constexpr (F == kFormat8888 || F == kFormat888) {
        return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
               static_cast<std::uint32_t>(p[2]) << 16;
    } else {
        const unsigned w = static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8;
        unsigned r, g, b;
        if constexpr (F == kFormat565) {
            r = (w >> 11) & 31;
            g = (w >> 5) & 63;
            b = w & 31;
            r = r << 3 | r >> 2;
            g = g << 2 | g >> 4;
        } else {
            r = (w >> 10) & 31;
            g = (w >> 5) & 31;
            b = w & 31;
            r = r << 3 | r >> 2;
            g = g << 3 | g >> 2;
        }
        b = b << 3 | b >> 2;
        return r << 16 | g << 8 | b;
    }
}

template <int F>
inline void Write(BYTE* p, std::uint32_t c)
{
    const unsigned r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
    if constexpr (F == kFormat8888) {
        p[0] = static_cast<BYTE>(b);
        p[1] = static_cast<BYTE>(g);
        p[2] = static_cast<BYTE>(r);
        p[3] = 0;
    } else if constexpr (F == kFormat888) {
        p[0] = static_cast<BYTE>(b);
        p[1] = static_cast<BYTE>(g);
        p[2] = static_cast<BYTE>(r);
    } else {
        unsigned w;
        if constexpr (F == kFormat565)
            w = (r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3;
        else
            w = (r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3;
        p[0] = static_cast<BYTE>(w);
        p[1] = static_cast<BYTE>(w >> 8);
    }
}

template <int S, int D>
void ConvertRows(BYTE* dst, int dstPitch, const BYTE* src, int srcPitch, int width, int height)
{
    constexpr int sb = S == kFormat8888 ? 4 : S == kFormat888 ? 3 : 2;
    constexpr int db = D == kFormat8888 ? 4 : D == kFormat888 ? 3 : 2;
    for (int y = 0; y < height; ++y) {
        const BYTE* s = src + static_cast<std::ptrdiff_t>(y) * srcPitch;
        BYTE* d = dst + static_cast<std::ptrdiff_t>(y) * dstPitch;
        for (int x = 0; x < width; ++x, s += sb, d += db) Write<D>(d, Read<S>(s));
    }
}

template <int S>
void ConvertFrom(int dstFormat, BYTE* dst, int dstPitch, const BYTE* src, int srcPitch, int width, int height)
{
    switch (dstFormat) {
    case kFormat8888: ConvertRows<S, kFormat8888>(dst, dstPitch, src, srcPitch, width, height); break;
    case kFormat888: ConvertRows<S, kFormat888>(dst, dstPitch, src, srcPitch, width, height); break;
    case kFormat565: ConvertRows<S, kFormat565>(dst, dstPitch, src, srcPitch, width, height); break;
    case kFormat555: ConvertRows<S, kFormat555>(dst, dstPitch, src, srcPitch, width, height); break;
    default: break;
    }
}

inline BYTE* PixelAt(const PixelView& v, long long x, long long y)
{
    return v.bits + static_cast<std::ptrdiff_t>(y) * v.pitch + static_cast<std::ptrdiff_t>(x) * BytesPerPixel(v.format);
}

bool ValidView(const PixelView& v)
{
    return v.bits && v.width > 0 && v.height > 0 && BytesPerPixel(v.format) > 0;
}

// Source position of destination index i when n destination pixels cover m
// source pixels: the pixel under the centre of the destination pixel.
inline long long Sample(long long i, long long n, long long m) { return ((2 * i + 1) * m) / (2 * n); }

}  // namespace

std::uint32_t ReadXrgb(int format, const BYTE* p)
{
    switch (format) {
    case kFormat8888:
    case kFormat888: return Read<kFormat888>(p);
    case kFormat565: return Read<kFormat565>(p);
    case kFormat555: return Read<kFormat555>(p);
    default: return 0;
    }
}

void WriteXrgb(int format, std::uint32_t xrgb, BYTE* p)
{
    switch (format) {
    case kFormat8888: Write<kFormat8888>(p, xrgb); break;
    case kFormat888: Write<kFormat888>(p, xrgb); break;
    case kFormat565: Write<kFormat565>(p, xrgb); break;
    case kFormat555: Write<kFormat555>(p, xrgb); break;
    default: break;
    }
}

void CopyPixels(const PixelView& dst, int x, int y, const PixelView& src, int srcX, int srcY, int width, int height)
{
    if (!ValidView(dst) || !ValidView(src)) return;
    long long dx = x, dy = y, sx = srcX, sy = srcY, w = width, h = height;
    if (w <= 0 || h <= 0) return;
    if (dx < 0) { sx -= dx; w += dx; dx = 0; }
    if (dy < 0) { sy -= dy; h += dy; dy = 0; }
    if (sx < 0) { dx -= sx; w += sx; sx = 0; }
    if (sy < 0) { dy -= sy; h += sy; sy = 0; }
    w = std::min({w, dst.width - dx, src.width - sx});
    h = std::min({h, dst.height - dy, src.height - sy});
    if (w <= 0 || h <= 0) return;
    BYTE* d = PixelAt(dst, dx, dy);
    const BYTE* s = PixelAt(src, sx, sy);
    const int iw = static_cast<int>(w), ih = static_cast<int>(h);
    if (dst.format == src.format) {
        const std::size_t rowBytes = static_cast<std::size_t>(iw) * BytesPerPixel(dst.format);
        // Overlapping copies within one bitmap go from the far end.
        const bool backwards = dst.bits == src.bits && d > s;
        for (int i = 0; i < ih; ++i) {
            const int r = backwards ? ih - 1 - i : i;
            std::memmove(d + static_cast<std::ptrdiff_t>(r) * dst.pitch, s + static_cast<std::ptrdiff_t>(r) * src.pitch,
                         rowBytes);
        }
        return;
    }
    switch (src.format) {
    case kFormat8888: ConvertFrom<kFormat8888>(dst.format, d, dst.pitch, s, src.pitch, iw, ih); break;
    case kFormat888: ConvertFrom<kFormat888>(dst.format, d, dst.pitch, s, src.pitch, iw, ih); break;
    case kFormat565: ConvertFrom<kFormat565>(dst.format, d, dst.pitch, s, src.pitch, iw, ih); break;
    case kFormat555: ConvertFrom<kFormat555>(dst.format, d, dst.pitch, s, src.pitch, iw, ih); break;
    default: break;
    }
}

void StretchPixels(const PixelView& dst, const RECT& to, const PixelView& src, const RECT& from)
{
    if (!ValidView(dst) || !ValidView(src)) return;
    const long long dw = static_cast<long long>(to.right) - to.left, dh = static_cast<long long>(to.bottom) - to.top;
    const long long sw = static_cast<long long>(from.right) - from.left,
                    sh = static_cast<long long>(from.bottom) - from.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    const long long x0 = std::max<long long>(to.left, 0), x1 = std::min<long long>(to.right, dst.width);
    const long long y0 = std::max<long long>(to.top, 0), y1 = std::min<long long>(to.bottom, dst.height);
    if (x0 >= x1 || y0 >= y1) return;
    std::vector<int> columns(static_cast<std::size_t>(x1 - x0));
    for (long long x = x0; x < x1; ++x) {
        const long long s = from.left + Sample(x - to.left, dw, sw);
        columns[static_cast<std::size_t>(x - x0)] = s >= 0 && s < src.width ? static_cast<int>(s) : -1;
    }
    const int db = BytesPerPixel(dst.format), sb = BytesPerPixel(src.format);
    const bool same = dst.format == src.format;
    for (long long y = y0; y < y1; ++y) {
        const long long sy = from.top + Sample(y - to.top, dh, sh);
        if (sy < 0 || sy >= src.height) continue;
        BYTE* d = PixelAt(dst, x0, y);
        const BYTE* srow = PixelAt(src, 0, sy);
        for (std::size_t i = 0; i < columns.size(); ++i, d += db) {
            if (columns[i] < 0) continue;
            const BYTE* s = srow + static_cast<std::ptrdiff_t>(columns[i]) * sb;
            if (!same) {
                WriteXrgb(dst.format, ReadXrgb(src.format, s), d);
            } else if (db == 4) {
                std::memcpy(d, s, 4);
            } else if (db == 2) {
                std::memcpy(d, s, 2);
            } else {
                std::memcpy(d, s, 3);
            }
        }
    }
}

void FillPixels(const PixelView& dst, const RECT& rect, std::uint32_t xrgb)
{
    if (!ValidView(dst)) return;
    const long long x0 = std::max<long long>(rect.left, 0), x1 = std::min<long long>(rect.right, dst.width);
    const long long y0 = std::max<long long>(rect.top, 0), y1 = std::min<long long>(rect.bottom, dst.height);
    if (x0 >= x1 || y0 >= y1) return;
    const std::size_t bpp = static_cast<std::size_t>(BytesPerPixel(dst.format));
    BYTE pixel[4];
    WriteXrgb(dst.format, xrgb, pixel);
    // The first row pixel by pixel, the others copied from it.
    BYTE* first = PixelAt(dst, x0, y0);
    const std::size_t rowBytes = static_cast<std::size_t>(x1 - x0) * bpp;
    for (std::size_t i = 0; i < rowBytes; ++i) first[i] = pixel[i % bpp];
    for (long long y = y0 + 1; y < y1; ++y) std::memcpy(PixelAt(dst, x0, y), first, rowBytes);
}

bool DcPixels(HDC dc, PixelView* out) { return out && ViewOf(Dc(dc), out); }

void DcDrawn(HDC dc)
{
    if (DeviceContext* d = Dc(dc)) Touched(d);
}

HDC CreateViewDC(const PixelView& view)
{
    auto* dc = new DeviceContext;
    dc->kind = DcKind::View;
    dc->view = view;
    G().dcs.insert(dc);
    return reinterpret_cast<HDC>(dc);
}

PixelView WindowPicture(HWND window)
{
    GdiState& g = G();
    RECT client{0, 0, 0, 0};
    if (!IsWindow(window) || !GetClientRect(window, &client)) return {};
    auto it = g.pictures.find(window);
    if (it == g.pictures.end()) {
        // Windows come and go rarely; forget the pictures of destroyed ones.
        for (auto p = g.pictures.begin(); p != g.pictures.end();)
            p = IsWindow(p->first) ? std::next(p) : g.pictures.erase(p);
        it = g.pictures.emplace(window, Picture{}).first;
    }
    Picture& pic = it->second;
    const int w = std::max(0, static_cast<int>(client.right)), h = std::max(0, static_cast<int>(client.bottom));
    if (w != pic.width || h != pic.height) {
        std::vector<std::uint32_t> next(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0);
        const int cw = std::min(w, pic.width), ch = std::min(h, pic.height);
        for (int y = 0; y < ch; ++y)
            std::memcpy(&next[static_cast<std::size_t>(y) * w], &pic.pixels[static_cast<std::size_t>(y) * pic.width],
                        static_cast<std::size_t>(cw) * 4);
        pic.pixels = std::move(next);
        pic.width = w;
        pic.height = h;
    }
    if (w == 0 || h == 0) return {};
    return {reinterpret_cast<BYTE*>(pic.pixels.data()), w, h, w * 4, kFormat8888};
}

void PictureChanged(HWND window) { GetPresenter().PictureChanged(window); }

void PresentPendingPictures()
{
    if (G().presenter) G().presenter->PresentPending();
}

void ForgetWindowPicture(HWND window)
{
    if (G().presenter) G().presenter->WindowGone(window);
    G().pictures.erase(window);
}

Presenter& GetPresenter()
{
    GdiState& g = G();
    if (!g.presenter) g.presenter = IsHeadless() ? MakeHeadlessPresenter() : MakeSdlPresenter();
    return *g.presenter;
}

}  // namespace platform

using platform::PixelView;

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD)
{
    if (bits) *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const long long width = h.biWidth, height = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
    if (h.biBitCount != 24 || h.biCompression != BI_RGB || width <= 0 || height <= 0 || width > platform::kMaxSide ||
        height > platform::kMaxSide)
        return nullptr;
    const long long pitch = (width * 3 + 3) & ~3LL;
    if (pitch * height > platform::kMaxBitmapBytes) return nullptr;
    auto* b = new platform::Bitmap;
    b->memory.reset(new (std::nothrow) BYTE[static_cast<std::size_t>(pitch * height)]());
    if (!b->memory) {
        delete b;
        return nullptr;
    }
    BYTE* mem = b->memory.get();
    const bool topDown = h.biHeight < 0;
    b->view = {topDown ? mem : mem + (height - 1) * pitch, static_cast<int>(width), static_cast<int>(height),
               static_cast<int>(topDown ? pitch : -pitch), platform::kFormat888};
    platform::G().bitmaps.insert(b);
    if (bits) *bits = mem;
    return reinterpret_cast<HBITMAP>(b);
}

HDC CreateCompatibleDC(HDC)
{
    auto* dc = new platform::DeviceContext;
    platform::G().dcs.insert(dc);
    return reinterpret_cast<HDC>(dc);
}

HGDIOBJ SelectObject(HDC h, HGDIOBJ object)
{
    platform::DeviceContext* dc = platform::Dc(h);
    if (platform::IsFontObject(object)) return dc ? platform::SelectFontInto(h, object) : nullptr;
    if (!dc || dc->kind != platform::DcKind::Memory) return nullptr;
    platform::Bitmap* b = platform::Bmp(object);
    if (object && !b) return nullptr;
    platform::Bitmap* old = dc->bitmap;
    dc->bitmap = b;
    return old;
}

BOOL DeleteDC(HDC h)
{
    platform::DeviceContext* dc = platform::Dc(h);
    if (!dc) return FALSE;
    platform::ForgetDcText(h);
    platform::G().dcs.erase(dc);
    delete dc;
    return TRUE;
}

BOOL DeleteObject(HGDIOBJ object)
{
    if (platform::IsFontObject(object)) return platform::DeleteFontObject(object);
    platform::Bitmap* b = platform::Bmp(object);
    if (!b) return FALSE;
    // A bitmap still selected somewhere is taken out first, so that no
    // context is left pointing at freed memory.
    for (platform::DeviceContext* dc : platform::G().dcs)
        if (dc->bitmap == b) dc->bitmap = nullptr;
    platform::G().bitmaps.erase(b);
    delete b;
    return TRUE;
}

HDC GetDC(HWND window)
{
    if (!IsWindow(window)) return nullptr;
    auto* dc = new platform::DeviceContext;
    dc->kind = platform::DcKind::Window;
    dc->window = window;
    platform::G().dcs.insert(dc);
    return reinterpret_cast<HDC>(dc);
}

int ReleaseDC(HWND, HDC h)
{
    platform::DeviceContext* dc = platform::Dc(h);
    if (!dc || dc->kind != platform::DcKind::Window) return 0;
    platform::ForgetDcText(h);
    platform::G().dcs.erase(dc);
    delete dc;
    return 1;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    if (!paint) return nullptr;
    *paint = PAINTSTRUCT{};
    if (!IsWindow(window)) return nullptr;
    GetClientRect(window, &paint->rcPaint);
    ValidateRect(window, nullptr);
    paint->hdc = GetDC(window);
    return paint->hdc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint)
{
    if (paint && paint->hdc) ReleaseDC(window, paint->hdc);
    return TRUE;
}

BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop)
{
    platform::DeviceContext* d = platform::Dc(dst);
    platform::DeviceContext* s = platform::Dc(src);
    PixelView dv, sv;
    if (rop != SRCCOPY || !platform::ViewOf(d, &dv) || !platform::ViewOf(s, &sv)) return FALSE;
    platform::CopyPixels(dv, x, y, sv, srcX, srcY, width, height);
    platform::Touched(d);
    return TRUE;
}

BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop)
{
    platform::DeviceContext* d = platform::Dc(dst);
    platform::DeviceContext* s = platform::Dc(src);
    PixelView dv, sv;
    if (rop != SRCCOPY || width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0 ||
        !platform::ViewOf(d, &dv) || !platform::ViewOf(s, &sv))
        return FALSE;
    const RECT to{x, y, static_cast<LONG>(static_cast<long long>(x) + width),
                  static_cast<LONG>(static_cast<long long>(y) + height)};
    const RECT from{srcX, srcY, static_cast<LONG>(static_cast<long long>(srcX) + srcWidth),
                    static_cast<LONG>(static_cast<long long>(srcY) + srcHeight)};
    platform::StretchPixels(dv, to, sv, from);
    platform::Touched(d);
    return TRUE;
}

int StretchDIBits(HDC dst, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop)
{
    platform::DeviceContext* d = platform::Dc(dst);
    PixelView dv;
    if (!bits || !info || usage != DIB_RGB_COLORS || rop != SRCCOPY || width <= 0 || height <= 0 || srcWidth <= 0 ||
        srcHeight <= 0 || !platform::ViewOf(d, &dv))
        return 0;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const long long bw = h.biWidth, bh = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
    if ((h.biBitCount != 8 && h.biBitCount != 24) || h.biCompression != BI_RGB || bw <= 0 || bh <= 0 ||
        bw > platform::kMaxSide || bh > platform::kMaxSide)
        return 0;
    const int bpp = h.biBitCount / 8;
    const long long pitch = (bw * bpp + 3) & ~3LL;
    const bool topDown = h.biHeight < 0;
    const auto* base = static_cast<const BYTE*>(bits);
    std::uint32_t palette[256];
    for (int i = 0; i < 256; ++i) {
        const RGBQUAD& q = info->bmiColors[i];
        palette[i] = static_cast<std::uint32_t>(q.rgbRed) << 16 | static_cast<std::uint32_t>(q.rgbGreen) << 8 | q.rgbBlue;
    }
    // Source rectangle in top-first rows; a bottom-up DIB counts srcY from its bottom row.
    const long long top = topDown ? srcY : bh - static_cast<long long>(srcY) - srcHeight;
    const long long x0 = std::max<long long>(x, 0), x1 = std::min<long long>(static_cast<long long>(x) + width, dv.width);
    const long long y0 = std::max<long long>(y, 0), y1 = std::min<long long>(static_cast<long long>(y) + height, dv.height);
    const int db = platform::BytesPerPixel(dv.format);
    for (long long dy = y0; dy < y1; ++dy) {
        const long long sy = top + platform::Sample(dy - y, height, srcHeight);
        if (sy < 0 || sy >= bh) continue;
        const BYTE* row = base + (topDown ? sy : bh - 1 - sy) * pitch;
        BYTE* out = platform::PixelAt(dv, x0, dy);
        for (long long dx = x0; dx < x1; ++dx, out += db) {
            const long long sx = srcX + platform::Sample(dx - x, width, srcWidth);
            if (sx < 0 || sx >= bw) continue;
            const BYTE* p = row + sx * bpp;
            const std::uint32_t c = bpp == 1 ? palette[*p] : platform::ReadXrgb(platform::kFormat888, p);
            platform::WriteXrgb(dv.format, c, out);
        }
    }
    platform::Touched(d);
    return srcHeight;
}
