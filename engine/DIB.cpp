/*
 * Owns a 24-bit image and its GDI objects, and writes, paints, clips lines for and lightens pixels
 * of it. MakeSection builds the pixels, memory context and row table, Create adds the alpha plane,
 * and Free undoes both; m_created tells whether there is anything to free. The blend tables and
 * the MMX flag are shared by all images, and BuildBlendTables must have run before
 * LightenPixelMasked can give a proper result.
 */
#include "engine/DIB.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/DirectDrawSurface.h"
#include "platform/cpu.h"
#include "platform/files.h"
#include "platform/window.h"

DWORD MMXEnabled = 0;
BYTE BlendMulTable[65536];
BYTE BlendInvMulTable[65536];
BYTE BilinearMulTable[65536];

DWORD IsMMXEnabled() { return MMXEnabled; }

void BuildBlendTables()
{
    for (unsigned v = 0; v < 256; ++v)
        for (unsigned a = 0; a < 256; ++a) {
            // For v 200 and a 64 this is 12800 / 255 = 50, and the inverse entry is 150.
            // Subtracting, rather than dividing a second time, makes the two shares add up to v
            // exactly.
            const unsigned m = v * a / 255;
            BlendMulTable[v * 256 + a] = static_cast<BYTE>(m);
            BlendInvMulTable[v * 256 + a] = static_cast<BYTE>(v - m);
            BilinearMulTable[a * 256 + v] = static_cast<BYTE>(m);
        }
}

CDIB::CDIB()
{
    m_name = "CDIB";
    std::memset(m_fileName, 0, sizeof m_fileName);
    std::strcpy(m_fileName, "none");
    // Every new image sets the global flag again, so a value forced by hand lasts only until the
    // next construction.
    MMXEnabled = platform::CpuHasMmx() ? 1 : 0;
}

// The qualified name spells out that no derived Free runs here; the derived part is already
// destroyed.
CDIB::~CDIB() { CDIB::Free(); }

void CDIB::SetFileName(const char* name)
{
    std::memset(m_fileName, 0, sizeof m_fileName);
    // Copying one byte less than the buffer keeps the zero from the memset as terminator; a null
    // name leaves an empty string.
    if (name) std::strncpy(m_fileName, name, sizeof m_fileName - 1);
}

DWORD CDIB::MakeSection(LONG width, LONG height)
{
    // The limit leaves room for the two spare rows: 65533 + 2 = 65535.
    if (width <= 0 || height <= 0 || height > 65533) return 1;
    // A plane left from an earlier life of the object has another size.
    m_alpha.Free();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the section top-down, so row 0 comes first in memory, as the row
    // table and GetPixelAddress assume.
    info.bmiHeader.biHeight = -(height + 2);
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return 1;
    // Allocated before the bitmap is stored in a member, so a failure here has only the local
    // bitmap to delete.
    BYTE** rows = new (std::nothrow) BYTE*[static_cast<std::size_t>(height)];
    if (!rows) {
        DeleteObject(bitmap);
        return 1;
    }
    m_bitmap = bitmap;
    m_bits = static_cast<BYTE*>(bits);
    m_width = width;
    m_height = height;
    // Rows are padded to a multiple of 4 bytes, as GDI lays them out: width 5 needs 15 bytes and
    // gets a pitch of 16.
    m_pitch = (width * 3 + 3) & ~3;
    // Leaves out the spare rows, so SaveBmp can use it as the size of the pixel data.
    m_imageBytes = static_cast<DWORD>(m_pitch) * static_cast<DWORD>(height);
    m_dc = CreateCompatibleDC(nullptr);
    SelectObject(m_dc, m_bitmap);
    m_created = 1;
    m_rows = rows;
    for (LONG y = 0; y < height; ++y) m_rows[y] = m_bits + static_cast<std::size_t>(y) * m_pitch;
    return 0;
}

DWORD CDIB::Create(LONG width, LONG height, WORD, WORD)
{
    // An existing image is kept whatever size is asked for; call Free first to change the size.
    if (m_created) return 0;
    if (MakeSection(width, height)) return 1;
    // MakeSection has already set m_created, so Free really does take the section down again.
    if (m_alpha.Create(width, height) == 2) {
        Free();
        return 1;
    }
    return 0;
}

DWORD CDIB::Free()
{
    if (!m_created) return 0;
    m_alpha.Free();
    delete[] m_rows;
    m_rows = nullptr;
    // The context goes first: GDI does not delete a bitmap that is still selected into one.
    DeleteDC(m_dc);
    DeleteObject(m_bitmap);
    m_bits = nullptr;
    m_dc = nullptr;
    m_bitmap = nullptr;
    m_imageBytes = 0;
    m_width = 0;
    m_height = 0;
    m_pitch = 0;
    m_created = 0;
    // The name is lost as well, so a caller that needs it afterwards has to copy it first.
    std::memset(m_fileName, 0, sizeof m_fileName);
    return 0;
}

namespace {

void Put16(BYTE* p, unsigned v)
{
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}

void Put32(BYTE* p, std::uint32_t v)
{
    // Low byte first by shifting, as BMP wants it, whatever the byte order of the processor.
    for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

}  // namespace

DWORD CDIB::SaveBmp(const std::string& name) const
{
    BYTE header[54] = {};
    header[0] = 'B';
    header[1] = 'M';
    // 54 is the 14-byte file header plus the 40-byte info header, and so also the offset of the
    // pixels.
    Put32(header + 2, 54 + m_imageBytes);
    Put32(header + 10, 54);
    Put32(header + 14, 40);
    Put32(header + 18, static_cast<std::uint32_t>(m_width));
    Put32(header + 22, static_cast<std::uint32_t>(m_height));
    Put16(header + 26, 1);
    Put16(header + 28, 24);
    Put32(header + 34, m_imageBytes);
    FILE* f = std::fopen(platform::MapPath(name).c_str(), "wb");
    if (!f) return 1;
    bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
    // The positive height in the header promises bottom-up rows, so the last row is written first.
    // The pitch already has the padding that BMP demands.
    for (LONG y = m_height - 1; ok && y >= 0; --y)
        ok = std::fwrite(m_rows[y], 1, static_cast<std::size_t>(m_pitch), f) == static_cast<std::size_t>(m_pitch);
    // Closing flushes buffered data, so a full disk may show up only here.
    if (std::fclose(f) != 0) ok = false;
    return ok ? 0 : 1;
}

LRESULT CDIB::HandleMessage(HWND window, UINT message, WPARAM, LPARAM)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        ::BitBlt(dc, 0, 0, m_width, m_height, m_dc, 0, 0, SRCCOPY);
        EndPaint(window, &ps);
    }
    return 0;
}

BYTE* CDIB::GetPixelAddress(LONG x, LONG y) const
{
    if (!m_bits || x < 0 || x >= m_width || y < 0 || y >= m_height) return nullptr;
    return m_bits + static_cast<std::size_t>(y) * m_pitch + static_cast<std::size_t>(x) * 3;
}

namespace {

int OutCode(LONG x, LONG y, LONG left, LONG top, LONG right, LONG bottom)
{
    return (x < left ? 1 : 0) | (x > right ? 2 : 0) | (y < top ? 4 : 0) | (y > bottom ? 8 : 0);
}

}  // namespace

int ClipLinePoint(int code, LONG x0, LONG y0, LONG x1, LONG y1, LONG* outX, LONG* outY, LONG left, LONG top,
                  LONG right, LONG bottom)
{
    // Widened because the product of two coordinate differences can exceed 32 bits.
    const long long dx = static_cast<long long>(x1) - x0, dy = static_cast<long long>(y1) - y0;
    if ((code & 1) && dx != 0) {
        // For a line from (-10, 0) to (10, 20) and left 0, y is 0 + 20 * 10 / 20 = 10. If the
        // crossing lies outside top to bottom, the next edge in the code is tried.
        const long long y = y0 + dy * (left - static_cast<long long>(x0)) / dx;
        if (y >= top && y <= bottom) {
            *outX = left;
            *outY = static_cast<LONG>(y);
            return 1;
        }
    }
    if ((code & 2) && dx != 0) {
        const long long y = y0 + dy * (right - static_cast<long long>(x0)) / dx;
        if (y >= top && y <= bottom) {
            *outX = right;
            *outY = static_cast<LONG>(y);
            return 1;
        }
    }
    if ((code & 4) && dy != 0) {
        const long long x = x0 + dx * (top - static_cast<long long>(y0)) / dy;
        if (x >= left && x <= right) {
            *outX = static_cast<LONG>(x);
            *outY = top;
            return 1;
        }
    }
    if ((code & 8) && dy != 0) {
        const long long x = x0 + dx * (bottom - static_cast<long long>(y0)) / dy;
        if (x >= left && x <= right) {
            *outX = static_cast<LONG>(x);
            *outY = bottom;
            return 1;
        }
    }
    return -1;
}

int CDIB::ClipLine(LONG& x0, LONG& y0, LONG& x1, LONG& y1, LONG left, LONG top, LONG right, LONG bottom)
{
    const int c0 = OutCode(x0, y0, left, top, right, bottom);
    const int c1 = OutCode(x1, y1, left, top, right, bottom);
    if (c0 == 0 && c1 == 0) return 0;
    // Both ends lie beyond the same edge, so no part of the line can be inside.
    if (c0 & c1) return -1;
    if (c0 != 0) {
        LONG nx, ny;
        if (ClipLinePoint(c0, x0, y0, x1, y1, &nx, &ny, left, top, right, bottom) < 0) return -1;
        x0 = nx;
        y0 = ny;
    }
    if (c1 == 0) return 1;
    LONG nx, ny;
    // Works from the first end as already moved, which lies on the same line but for rounding. If
    // this fails, x0 and y0 may have changed although the result is -1.
    if (ClipLinePoint(c1, x0, y0, x1, y1, &nx, &ny, left, top, right, bottom) < 0) return -1;
    x1 = nx;
    y1 = ny;
    return 1;
}

void CDIB::LightenPixelMasked(LONG x, LONG y, BYTE level, const CAlphaMap& mask)
{
    BYTE* p = GetPixelAddress(x, y);
    if (!p) return;
    // A missing mask, or one too small to reach the pixel, protects nothing. The address check
    // above has already ruled out negative coordinates.
    if (mask.GetPlane() && x < mask.GetWidth() && y < mask.GetHeight() && mask.GetRow(y)[x] == 255) return;
    // Moves each channel towards 255 and cannot overflow: 200 at level 100 gives 200 - 78 + 100 =
    // 222, and 255 stays 255.
    for (int i = 0; i < 3; ++i) p[i] = static_cast<BYTE>(BlendInvMulTable[p[i] * 256 + level] + level);
}

DWORD CDIB::CopyFromSurface(CDirectDrawSurface& surface)
{
    if (surface.GetWidth() != m_width || surface.GetHeight() != m_height) return 1;
    HDC dc = nullptr;
    // A context that cannot be had also returns 1; once obtained, it must be given back with
    // ReleaseDC.
    if (surface.GetDC(&dc) != 0) return 1;
    ::BitBlt(m_dc, 0, 0, m_width, m_height, dc, 0, 0, SRCCOPY);
    surface.ReleaseDC(dc);
    return 0;
}
