// The GDI pieces the engine draws with: 24-bit DIB sections with memory
// device contexts, device contexts of the window and of DirectDraw
// surfaces, BitBlt, StretchBlt and StretchDIBits (plain copies only).
//
// Pixel layouts: 24-bit DIBs and 888 surfaces are bytes B, G, R; 8888 is
// B, G, R, X; 565 and 555 are little-endian words. Copies between layouts
// convert through 8-bit channels:
//   to 565: (r & 0xF8) << 8 | (g & 0xFC) << 3 | b >> 3   (truncation)
//   to 555: (r & 0xF8) << 7 | (g & 0xF8) << 2 | b >> 3   (truncation)
//   to 8888: X = 0
//   from 565/555: each field is widened by repeating its top bits,
//   v8 = v5 << 3 | v5 >> 2 and v8 = v6 << 2 | v6 >> 4, so that 0 stays 0
//   and a full field becomes 255.
#pragma once

#include <cstdint>

#include "platform/types.h"

struct HDC__;
struct HBITMAP__;
using HDC = HDC__*;
using HBITMAP = HBITMAP__*;
using HGDIOBJ = void*;

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // negative: top-down rows
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40, "the file layout is 40 bytes");

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

// Room for a full 8-bit palette, so callers need no over-allocation.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[256];
};

struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
};

#define BI_RGB 0
#define DIB_RGB_COLORS 0
#define SRCCOPY 0x00CC0020

// Only 24-bit uncompressed sections; the pixel memory is zeroed.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset);
HDC CreateCompatibleDC(HDC dc);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
BOOL DeleteDC(HDC dc);
BOOL DeleteObject(HGDIOBJ object);

// The client area of a window.
HDC GetDC(HWND window);
int ReleaseDC(HWND window, HDC dc);
HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);

// SRCCOPY only; both rectangles are clipped to their bitmaps.
BOOL BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, DWORD rop);
// Nearest-pixel scaling; positive sizes only.
BOOL StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY, int srcWidth,
                int srcHeight, DWORD rop);
// 8-bit palettised or 24-bit source rows, each padded to a multiple of 4
// bytes. Returns the number of source rows used, 0 on failure.
int StretchDIBits(HDC dst, int x, int y, int width, int height, int srcX, int srcY, int srcWidth, int srcHeight,
                  const void* bits, const BITMAPINFO* info, UINT usage, DWORD rop);

namespace platform {

// Pixel formats by the decimal names the engine uses.
enum : int { kFormat8888 = 8888, kFormat888 = 888, kFormat565 = 565, kFormat555 = 555 };

inline int BytesPerPixel(int format)
{
    return format == kFormat8888 ? 4 : format == kFormat888 ? 3 : (format == kFormat565 || format == kFormat555) ? 2 : 0;
}

// Pixel memory in one of the formats above. Row y starts at bits + y * pitch.
struct PixelView {
    BYTE* bits = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    int format = 0;
};

// 0x00RRGGBB of a pixel, and a pixel from it, with the conversions above.
std::uint32_t ReadXrgb(int format, const BYTE* p);
void WriteXrgb(int format, std::uint32_t xrgb, BYTE* p);

// Copies a rectangle between views, converting the format, clipped to both.
void CopyPixels(const PixelView& dst, int x, int y, const PixelView& src, int srcX, int srcY, int width, int height);
// Nearest-pixel scaling of src rectangle onto dst rectangle, clipped to dst;
// source pixels outside src are not read.
void StretchPixels(const PixelView& dst, const RECT& to, const PixelView& src, const RECT& from);
// Fills a rectangle (clipped) with one 0x00RRGGBB colour.
void FillPixels(const PixelView& dst, const RECT& rect, std::uint32_t xrgb);

// A device context that draws into a view (the DirectDraw surfaces' GetDC).
HDC CreateViewDC(const PixelView& view);
// The pixels a device context draws into (false when it has none), and the
// note that they changed (a window's picture is then shown again); for the
// text drawing of platform/font.h.
bool DcPixels(HDC dc, PixelView* out);
void DcDrawn(HDC dc);

// What a window shows: its client area as 8888 pixels, kept at the client
// size (resized on access, keeping the overlapping part). Bits are null
// when the window does not exist.
PixelView WindowPicture(HWND window);
// Tells the back end that a window's picture changed.
void PictureChanged(HWND window);
// Back-end hooks: present the pictures changed since the last call; drop
// what belongs to a window about to be destroyed.
void PresentPendingPictures();
void ForgetWindowPicture(HWND window);

// How the back end shows window pictures.
class Presenter {
public:
    virtual ~Presenter() = default;
    // Pixel format of the display: 8888, 888, 565, 555, or 0 for a
    // palettised display.
    virtual int DisplayFormat() = 0;
    virtual void PictureChanged(HWND window) = 0;
    virtual void PresentPending() {}
    virtual void WindowGone(HWND) {}
};
Presenter& GetPresenter();

}  // namespace platform
