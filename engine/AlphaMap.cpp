/*
 * Keeps one byte per pixel in a single zeroed block, with a table of row pointers into it. The
 * Create functions and LoadImageFile go through Allocate, which refuses to replace an existing
 * plane, so Free must come before a second creation. Rectangle operations are clipped first and
 * then run row by row; BitBlt and the replacing copies share RectOp and hand it just the work for
 * one row. Because rows follow one another without gaps, SetBits and Fill treat the plane as one
 * run of bytes.
 */
#include "engine/AlphaMap.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "engine/DIB.h"
#include "platform/gdi.h"

namespace {

// Saturating add of four bytes at once without carries between them.
inline std::uint32_t AddSaturate4(std::uint32_t a, std::uint32_t b)
{
    // The low seven bits of each byte are added with the top bits masked off, so no carry crosses
    // into the next byte. The following line puts the top bits back by exclusive or.
    const std::uint32_t low = (a & 0x7F7F7F7Fu) + (b & 0x7F7F7F7Fu);
    const std::uint32_t sum = low ^ ((a ^ b) & 0x80808080u);
    // Marks the bytes that passed 255, then widens each mark to FF. For 200 + 100 the byte holds
    // 44, its mark of hex 80 is shifted down to 1 and multiplied to FF, and the result is 255.
    const std::uint32_t over = ((a & b) | ((a | b) & ~sum)) & 0x80808080u;
    return sum | ((over >> 7) * 0xFFu);
}

}  // namespace

CAlphaMap::~CAlphaMap() { Free(); }

DWORD CAlphaMap::Allocate(LONG width, LONG height)
{
    if (m_plane) return 1;
    if (width < 0 || height < 0) return 2;
    // The plane, two spare rows for the readers that look one row down, and
    // room to start the plane on an 8-byte boundary.
    const std::uint64_t bytes = static_cast<std::uint64_t>(width) * (static_cast<std::uint64_t>(height) + 2) + 8;
    if (bytes > (std::uint64_t{1} << 31)) return 2;
    BYTE* block = new (std::nothrow) BYTE[bytes]();
    if (!block) return 2;
    BYTE** rows = new (std::nothrow) BYTE*[static_cast<std::size_t>(height) + 1];
    if (!rows) {
        delete[] block;
        return 2;
    }
    // Members change only after both allocations have succeeded, so a failure leaves the object
    // empty.
    m_block = block;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(block);
    // Moves on by 1 to 8 bytes: a block that is already aligned is shifted by 8, which the extra 8
    // bytes cover.
    m_plane = block + (8 - (start & 7));
    m_width = width;
    m_height = height;
    m_rows = rows;
    for (LONG y = 0; y < height; ++y) m_rows[y] = m_plane + static_cast<std::size_t>(y) * width;
    return 0;
}

DWORD CAlphaMap::Create(LONG width, LONG height) { return Allocate(width, height); }

DWORD CAlphaMap::CreateFromBottomUp(LONG width, LONG height, const BYTE* source)
{
    const DWORD r = Allocate(width, height);
    if (r) return r;
    if (source)
        for (LONG y = 0; y < height; ++y)
            std::memcpy(m_rows[y], source + static_cast<std::size_t>(height - 1 - y) * width, static_cast<std::size_t>(width));
    return 0;
}

DWORD CAlphaMap::CreateFrom24Bit(const BYTE* source, LONG width, LONG height)
{
    const DWORD r = Allocate(width, height);
    if (r) return r;
    // Source rows are padded to a multiple of 4 bytes: a width of 5 takes 15 bytes and has a pitch
    // of 16.
    const std::size_t pitch = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    if (source)
        for (LONG y = 0; y < height; ++y) {
            const BYTE* s = source + static_cast<std::size_t>(y) * pitch;
            BYTE* d = m_rows[y];
            for (LONG x = 0; x < width; ++x) d[x] = s[static_cast<std::size_t>(x) * 3];
        }
    return 0;
}

DWORD CAlphaMap::LoadImageFile(const std::string& name, CArcFile* archive)
{
    CDIB image;
    // Reading comes first, so a failed read makes no plane. A plane already present also gives 1,
    // passed on from Allocate.
    if (image.Read(name.c_str(), archive) != 0) return 1;
    return CreateFrom24Bit(image.GetBits(), image.GetWidth(), image.GetHeight());
}

DWORD CAlphaMap::SetBits(const BYTE* source, DWORD count)
{
    if (!m_plane) return 1;
    if (count != static_cast<std::uint64_t>(m_width) * static_cast<std::uint64_t>(m_height)) return 2;
    if (count) std::memcpy(m_plane, source, count);
    return 0;
}

DWORD CAlphaMap::Fill(BYTE value)
{
    if (m_plane) std::memset(m_plane, value, static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height));
    return 0;
}

DWORD CAlphaMap::FillRect(LONG x, LONG y, LONG w, LONG h, BYTE value)
{
    BlitClipRecord c = MakeBlitClip(x, y, w, h, m_width, m_height, 0, 0, w, h);
    if (!m_plane || !ClipPlaneBlitRect(c)) return 1;
    for (LONG j = 0; j < c.outHeight; ++j) std::memset(m_rows[c.outDstY + j] + c.outDstX, value, static_cast<std::size_t>(c.outWidth));
    return 0;
}

template <class Op>
DWORD CAlphaMap::RectOp(LONG dx, LONG dy, LONG w, LONG h, const CAlphaMap& source, LONG sx, LONG sy, Op op)
{
    if (!m_plane) return 2;
    if (!source.m_plane) return 3;
    BlitClipRecord c = MakeBlitClip(dx, dy, w, h, m_width, m_height, sx, sy, source.m_width, source.m_height);
    if (!ClipPlaneBlitRect(c)) return 4;
    for (LONG j = 0; j < c.outHeight; ++j) {
        BYTE* d = m_rows[c.outDstY + j] + c.outDstX;
        const BYTE* s = source.m_rows[c.outSrcY + j] + c.outSrcX;
        // The first refused row ends the call. BitBlt refuses an unknown mode before it writes, so
        // the plane is then unchanged.
        if (!op(d, s, c.outWidth)) return 1;
    }
    return 0;
}

DWORD CAlphaMap::BitBlt(LONG dx, LONG dy, LONG w, LONG h, const CAlphaMap& source, LONG sx, LONG sy, DWORD mode)
{
    return RectOp(dx, dy, w, h, source, sx, sy, [mode](BYTE* d, const BYTE* s, LONG n) {
        if (mode == 0) {
            // memmove, because the source may be this same plane with overlapping columns.
            std::memmove(d, s, static_cast<std::size_t>(n));
            return true;
        }
        if (mode != 1) return false;
        // Groups of four go through AddSaturate4 and the rest singly: 10 bytes are split into 8
        // and 2. The memcpy calls allow d and s any alignment.
        const LONG whole = n - n % 4;
        LONG i = 0;
        for (; i < whole; i += 4) {
            std::uint32_t a, b;
            std::memcpy(&a, d + i, 4);
            std::memcpy(&b, s + i, 4);
            a = AddSaturate4(a, b);
            std::memcpy(d + i, &a, 4);
        }
        for (; i < n; ++i) {
            const unsigned v = static_cast<unsigned>(d[i]) + s[i];
            d[i] = static_cast<BYTE>(v > 255 ? 255 : v);
        }
        return true;
    });
}

DWORD CAlphaMap::BltReplace127(LONG dx, LONG dy, LONG w, LONG h, const CAlphaMap& source, LONG sx, LONG sy,
                               BYTE value)
{
    return BltReplaceValue(dx, dy, w, h, source, sx, sy, value, 127);
}

DWORD CAlphaMap::BltReplaceValue(LONG dx, LONG dy, LONG w, LONG h, const CAlphaMap& source, LONG sx, LONG sy,
                                 BYTE newValue, BYTE oldValue)
{
    return RectOp(dx, dy, w, h, source, sx, sy, [=](BYTE* d, const BYTE* s, LONG n) {
        for (LONG i = 0; i < n; ++i) d[i] = s[i] == oldValue ? newValue : s[i];
        return true;
    });
}

DWORD CAlphaMap::Free()
{
    if (!m_block) return 0;
    delete[] m_rows;
    // The block is released by its own address, as m_plane points 1 to 8 bytes inside it.
    delete[] m_block;
    m_plane = nullptr;
    m_rows = nullptr;
    m_block = nullptr;
    m_width = 0;
    m_height = 0;
    return 0;
}

void CAlphaMap::SaveBmp(const std::string& name) const
{
    if (!m_plane || m_width <= 0 || m_height <= 0) return;
    CDIB image;
    if (image.Create(m_width, m_height, 1, 24) != 0) return;
    // 8-bit DIB rows are read as padded to 4 bytes; the plane's are not.
    const std::size_t pitch = (static_cast<std::size_t>(m_width) + 3) & ~std::size_t{3};
    BYTE* padded = new (std::nothrow) BYTE[pitch * static_cast<std::size_t>(m_height)]();
    if (!padded) return;
    for (LONG y = 0; y < m_height; ++y) std::memcpy(padded + pitch * static_cast<std::size_t>(y), m_rows[y], static_cast<std::size_t>(m_width));
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = m_width;
    // A negative height tells GDI that the first row is the top one, as in the plane.
    info.bmiHeader.biHeight = -m_height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 8;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = static_cast<DWORD>(static_cast<std::size_t>(m_width) * m_height);
    info.bmiHeader.biClrUsed = 256;
    // An identity grey palette, so that a byte v comes out as the colour v, v, v.
    for (int i = 0; i < 256; ++i) info.bmiColors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    StretchDIBits(image.GetDC(), 0, 0, m_width, m_height, 0, 0, m_width, m_height, padded, &info, DIB_RGB_COLORS,
                  SRCCOPY);
    delete[] padded;
    image.SaveBmp(name);
}

DWORD ClipPlaneRectToArea(AreaClipRecord& r) { return ClipRectToArea(r); }
DWORD ClipPlaneBlitRect(BlitClipRecord& r) { return ClipBlitRecord(r); }
