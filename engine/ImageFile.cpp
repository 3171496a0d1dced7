// Reading BMP and PNG image files into a CDIB. Image data comes from
// outside: every size and offset is checked in 64 bits against the data
// before anything is allocated or read.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include "engine/ArcFile.h"
#include "engine/DIB.h"
#include "engine/LogFile.h"
#include "engine/VKTApp.h"
#include "platform/charset.h"
#include "platform/files.h"

namespace {

constexpr std::uint64_t kMaxFileBytes = 1ull << 30;
// Far beyond any picture of the game, and small enough to decode safely.
constexpr std::uint64_t kMaxPngPixels = 1ull << 24;
constexpr std::uint32_t kMaxPngSide = 16384;

std::uint32_t Get16(const BYTE* p) { return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8; }

std::uint32_t Get32(const BYTE* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Offset of the last path component and of its extension (the last '.' in
// it, or its end), walking Shift-JIS characters whole.
void SplitName(const char* name, std::size_t* base, std::size_t* ext)
{
    std::size_t n = std::strlen(name), b = 0, e = std::string::npos;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        // A trail byte may equal '\\' (0x5C), so the pair is skipped whole; a lead byte that ends
        // the name has no partner and is taken as an ordinary character.
        if (platform::IsSjisLead(c) && i + 1 < n) {
            ++i;
            continue;
        }
        // A separator forgets earlier dots, so a dot in a folder name is no extension: "a.b/c"
        // gives base 4 and ext 5, the end of the name.
        if (c == '\\' || c == '/' || c == ':') {
            b = i + 1;
            e = std::string::npos;
        } else if (c == '.') {
            e = i;
        }
    }
    *base = b;
    *ext = e == std::string::npos ? n : e;
}

bool IsPngName(const char* name)
{
    std::size_t base, ext;
    SplitName(name, &base, &ext);
    const char* e = name + ext;
    static const char kPng[] = ".png";
    for (int i = 0; i < 4; ++i) {
        const char c = e[i];
        if (!c) return false;
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != kPng[i]) return false;
    }
    return true;
}

// Where libpng's reads stand in the input. position never passes size, so size - position cannot
// wrap.
struct PngCursor {
    const BYTE* data;
    std::size_t size;
    std::size_t position;
};

// libpng's error handler must not return; this one drops the message and jumps to the setjmp in
// DecodePng.
[[noreturn]] void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

}  // namespace

void ReadPngFromMemory(png_struct_def* png, unsigned char* destination, std::size_t count)
{
    auto* cursor = static_cast<PngCursor*>(png_get_io_ptr(png));
    if (!cursor || count > cursor->size - cursor->position) png_error(png, "the PNG data ends early");
    std::memcpy(destination, cursor->data + cursor->position, count);
    cursor->position += count;
}

// Returns 0 when the picture was decoded, 1 when the data could not be had, or Decode's own code.
// With no archive the name is a disk file; otherwise the archive supplies both size and bytes.
DWORD CDIB::Read(const char* name, CArcFile* archive)
{
    if (!name) return 1;
    const bool bmp = !IsPngName(name);
    if (!archive) {
        if (std::strlen(name) >= kFileNameSize) return 1;
        if (GetAppDirectory()[0]) SetCurrentDirectoryA(GetAppDirectory());
        FILE* f = std::fopen(platform::MapPath(name).c_str(), "rb");
        if (!f) return 1;
        DWORD result = 1;
        long size = -1;
        if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
        if (size >= 0 && static_cast<std::uint64_t>(size) <= kMaxFileBytes && std::fseek(f, 0, SEEK_SET) == 0) {
            BYTE* buffer = new (std::nothrow) BYTE[static_cast<std::size_t>(size) + 1];
            if (buffer && std::fread(buffer, 1, static_cast<std::size_t>(size), f) == static_cast<std::size_t>(size)) {
                std::size_t base, ext;
                SplitName(name, &base, &ext);
                // Only the last path component is passed here, whereas the archive branch passes
                // the whole name; both do so before decoding, whatever its outcome.
                SetFileName(name + base);
                result = Decode(buffer, 0, static_cast<DWORD>(size), bmp ? 1 : 0);
            }
            delete[] buffer;
        }
        std::fclose(f);
        return result;
    }
    DWORD size = 0;
    if (!archive->GetSize(name, &size)) return 1;
    SetFileName(name);
    BYTE* buffer = new (std::nothrow) BYTE[static_cast<std::size_t>(size) + 1];
    if (!buffer) return 1;
    DWORD result = archive->Read(name, buffer) ? Decode(buffer, 0, size, bmp ? 1 : 0) : 1;
    delete[] buffer;
    if (result == 3) CLogFile::Log(GetEngineLog(), "CDIB::Readで無効なフォーマットのファイル %s", name);
    return result;
}

// Tests m_created first: an object already marked as created returns 4 before the data is looked
// at. The second parameter is ignored.
DWORD CDIB::Decode(const BYTE* data, DWORD, DWORD size, DWORD bmp)
{
    if (m_created) return 4;
    if (!data) return 1;
    return bmp ? DecodeBmp(data, size) : DecodePng(data, size);
}

DWORD CDIB::DecodeBmp(const BYTE* data, std::size_t size)
{
    // 54 bytes are the 14-byte file header and the 40-byte info header, so the fixed-offset reads
    // below stay inside the data.
    if (size < 54) return 1;
    const std::uint32_t bits = Get16(data + 28);
    if (bits != 24 && bits != 32) return 3;
    // In a 24-bit file, a nonzero reserved word at offset 6 marks an alpha plane of one byte per
    // pixel behind the colour rows.
    const std::uint64_t reserved1 = Get16(data + 6), offset = Get32(data + 10);
    const std::int64_t width = static_cast<std::int32_t>(Get32(data + 18));
    const std::int64_t height = static_cast<std::int32_t>(Get32(data + 22));
    // Top-down files (negative height) are not read.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65533) return 1;
    const std::uint64_t w = static_cast<std::uint64_t>(width), h = static_cast<std::uint64_t>(height);
    const LONG iw = static_cast<LONG>(width), ih = static_cast<LONG>(height);

    if (bits == 24) {
        // Rows are padded to four bytes: width 5 needs 15 and takes 16.
        const std::uint64_t pitch = (w * 3 + 3) & ~std::uint64_t{3};
        const std::uint64_t plane = reserved1 ? w * h : 0;
        // The order matters: each test proves that the subtraction in the next cannot wrap. pitch
        // * h can reach about 12.9 billion, hence 64 bits.
        if (offset > size || pitch * h > size - offset || plane > size - offset - pitch * h) return 1;
        m_hasAlpha = 0;
        if (MakeSection(iw, ih)) return 1;
        // The file stores the bottom row first: with h = 4, row 0 comes from file row 3.
        for (LONG y = 0; y < ih; ++y)
            std::memcpy(m_rows[y], data + offset + (h - 1 - static_cast<std::uint64_t>(y)) * pitch,
                        static_cast<std::size_t>(pitch));
        DWORD made;
        if (reserved1) {
            m_hasAlpha = 1;
            made = m_alpha.CreateFromBottomUp(iw, ih, data + offset + pitch * h);
        } else {
            // With no plane every pixel is made opaque, and m_hasAlpha stays 0.
            made = m_alpha.Create(iw, ih);
            if (made == 0) m_alpha.Fill(255);
        }
        // Only 2 counts as failure; the section already made must then be released, or the object
        // would be left half built.
        if (made == 2) {
            Free();
            return 1;
        }
        return 0;
    }

    // Four-byte pixels need no padding. The fourth byte becomes alpha, whatever the reserved word
    // says.
    const std::uint64_t row = w * 4;
    if (offset > size || row * h > size - offset) return 1;
    if (MakeSection(iw, ih)) return 1;
    if (m_alpha.Create(iw, ih) == 2) {
        Free();
        return 1;
    }
    m_hasAlpha = 1;
    for (LONG y = 0; y < ih; ++y) {
        const BYTE* s = data + offset + (h - 1 - static_cast<std::uint64_t>(y)) * row;
        BYTE* d = m_rows[y];
        BYTE* a = m_alpha.GetRow(y);
        for (LONG x = 0; x < iw; ++x, s += 4, d += 3) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            a[x] = s[3];
        }
    }
    return 0;
}

// Decodes into a temporary buffer of four bytes per pixel, then splits that into colour rows and
// alpha plane. Returns 5 for a bad signature, 6 or 7 when libpng's structures cannot be made, 1
// for later failures.
DWORD CDIB::DecodePng(const BYTE* data, std::size_t size)
{
    if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return 5;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png) return 6;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return 7;
    }
    PngCursor cursor{data, size, 0};
    // Written after the recovery point, so kept in memory across the jump.
    BYTE* volatile pixels = nullptr;
    png_bytep* volatile rows = nullptr;
    // Every png_error after this lands here; the pointers are null until allocated, so deleting
    // them is harmless. The jump skips destructors, so no local that has one may be added between
    // here and the last libpng call.
    if (setjmp(png_jmpbuf(png))) {
        delete[] pixels;
        delete[] rows;
        png_destroy_read_struct(&png, &info, nullptr);
        return 1;
    }
    png_set_read_fn(png, &cursor, &ReadPngFromMemory);
    png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colorType = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colorType, nullptr, nullptr, nullptr);
    if (width == 0 || height == 0 || static_cast<std::uint64_t>(width) * height > kMaxPngPixels)
        png_error(png, "the PNG image is too large");

    // These transforms bring the different colour types and depths to 8-bit B, G, R plus a fourth
    // byte, the layout the copy loop expects.
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_expand(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_expand(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand(png);
    if (depth > 8) png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    const bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    // The filler only makes the pixel four bytes wide; its 0 never reaches the plane, which is
    // filled with 255.
    if (!hasAlpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Must follow png_read_update_info, which makes the row size reflect the transforms; a longer
    // row would overrun the buffer sized from width * 4.
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(width) * 4) png_error(png, "unexpected row size");

    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    pixels = new (std::nothrow) BYTE[rowBytes * height];
    rows = new (std::nothrow) png_bytep[height];
    if (!pixels || !rows) png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels + rowBytes * y;
    png_read_image(png, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    delete[] rows;

    const LONG iw = static_cast<LONG>(width), ih = static_cast<LONG>(height);
    if (MakeSection(iw, ih) || m_alpha.Create(iw, ih) == 2) {
        Free();
        delete[] pixels;
        return 1;
    }
    if (!hasAlpha) m_alpha.Fill(255);
    // No flip here: PNG rows already run from the top.
    for (LONG y = 0; y < ih; ++y) {
        const BYTE* s = pixels + rowBytes * static_cast<std::size_t>(y);
        BYTE* d = m_rows[y];
        BYTE* a = m_alpha.GetRow(y);
        for (LONG x = 0; x < iw; ++x, s += 4, d += 3) {
            d[0] = s[0];
            d[1] = s[1];
            d[2] = s[2];
            if (hasAlpha) a[x] = s[3];
        }
    }
    m_hasAlpha = 1;
    delete[] pixels;
    return 0;
}
