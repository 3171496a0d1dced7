/*
 * Walks delimited Shift-JIS text one character at a time, with helpers for names, numbers, queued
 * input and surfaces beside it. The readers all go through Walk, which stops at a delimiter or at
 * the end of the text and hands the gathered token to CopyTextCut for cutting and zero-filling. No
 * position is kept between calls: a caller moves through a text by feeding the returned offset
 * into the next call. ReadToken and ReadLine count that offset from the pointer they are given,
 * ReadUntilDelimiter from the start of the text.
 */
#include "game/TextTable.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/DirectDrawManager.h"
#include "engine/DirectDrawSurface.h"
#include "game/GameApp.h"
#include "platform/charset.h"
#include "platform/files.h"
#include "platform/time.h"
#include "platform/window.h"

namespace {

bool IsLead(unsigned char b) { return platform::IsSjisLead(b); }

// strncmp(delimiter, text, n) == 0, where the text ends after avail bytes.
bool MatchesAt(const unsigned char* text, DWORD avail, const char* delimiter, DWORD n)
{
    for (DWORD i = 0; i < n; ++i) {
        const unsigned char d = static_cast<unsigned char>(delimiter[i]);
        // Past the end the text reads as 0, so a two-byte delimiter cannot match a lead byte that
        // is the last byte available.
        const unsigned char c = i < avail ? text[i] : 0;
        if (d != c) return false;
        if (d == 0) return true;
    }
    return true;
}

bool IsDelimiterAt(const unsigned char* text, DWORD avail, const char* delimiter)
{
    // A null or empty delimiter never matches, which lets callers with a single delimiter pass
    // null for the other.
    if (!delimiter || !*delimiter) return false;
    // Over two bytes at a lead byte: a one-byte delimiter never matches
    // inside a double-byte character, a double-byte one matches whole.
    return MatchesAt(text, avail, delimiter, IsLead(text[0]) ? 2 : 1);
}

// The walk shared by every reader: returns the offset it stopped at (a
// delimiter or avail). Copies what fits of the token into out.
DWORD Walk(const char* textIn, DWORD avail, char* out, DWORD outSize, const char* delimiter1,
           const char* delimiter2)
{
    const auto* text = reinterpret_cast<const unsigned char*>(textIn);
    char token[kTokenSize];
    DWORD used = 0;
    bool full = false;
    DWORD pos = 0;
    while (pos < avail) {
        const unsigned char* at = text + pos;
        if (IsDelimiterAt(at, avail - pos, delimiter1) || IsDelimiterAt(at, avail - pos, delimiter2)) break;
        // A lead byte that is the very last byte is walked as one byte so that pos never passes
        // avail; CopyTextCut later drops it from the output.
        const DWORD width = IsLead(at[0]) && pos + 1 < avail ? 2 : 1;
        // NUL bytes are stepped over without being copied and do not end the walk; only a
        // delimiter or avail does.
        if (at[0] != 0 && !full) {
            // One byte stays free for the terminator. With used at 1022 a double-byte character no
            // longer fits, and full then also keeps out a later single byte, so the token is
            // always an unbroken start of the text.
            if (used + width <= kTokenSize - 1) {
                std::memcpy(token + used, at, width);
                used += width;
            } else {
                // A line longer than the work buffer is walked to its end
                // but keeps only what fits.
                full = true;
            }
        }
        pos += width;
    }
    if (out && outSize) CopyTextCut(out, outSize, token, used);
    return pos;
}

// A count at or beyond the limit gives 0 instead of wrapping round to a huge unsigned length.
DWORD Available(DWORD limit, DWORD count) { return limit > count ? limit - count : 0; }

}  // namespace

std::size_t CutAtCharBoundary(const char* text, std::size_t length, std::size_t max)
{
    // A lead byte whose trail lies beyond the end is dropped as well.
    if (length < max) max = length;
    std::size_t pos = 0;
    while (pos < max) {
        const std::size_t width = IsLead(static_cast<unsigned char>(text[pos])) ? 2 : 1;
        // With the bytes "a", lead, trail and max 2, pos stops at 1, because the pair would end at
        // 3.
        if (pos + width > max) break;
        pos += width;
    }
    return pos;
}

DWORD CopyTextCut(char* out, DWORD size, const char* src, std::size_t length)
{
    if (!out || size == 0) return 1;
    const std::size_t n = src ? CutAtCharBoundary(src, length, size - 1) : 0;
    // The source may lie inside the output.
    if (n) std::memmove(out, src, n);
    // Zeroing has to come after the move: src may lie inside out, and clearing first would wipe
    // the text still to be copied. n is at most size - 1, so at least one NUL is written.
    std::memset(out + n, 0, size - n);
    return 1;
}

int CompareNameNoCase(const char* a, const char* b, std::size_t max)
{
    bool trail = false;
    for (std::size_t i = 0; i < max; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        // Trail bytes can have the values of ASCII letters, so folding them would make two
        // different characters equal.
        if (!trail) {
            if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca + 32);
            if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb + 32);
        }
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
        // One flag serves both names, since all bytes up to here were equal. A trail byte whose
        // value is also in the lead range does not open a new character.
        trail = !trail && IsLead(static_cast<unsigned char>(a[i]));
    }
    return 0;
}

DWORD ReadToken(const char* text, DWORD limit, DWORD count, char* out, DWORD outSize, const char* delimiter1,
                const char* delimiter2)
{
    return Walk(text, Available(limit, count), out, outSize, delimiter1, delimiter2) + 1;
}

DWORD ReadLine(const char* text, DWORD limit, DWORD count, char* out, DWORD outSize)
{
    const DWORD avail = Available(limit, count);
    const DWORD stop = Walk(text, avail, out, outSize, "\n", "\r");
    // At the end of the text no line end is there to step over, so the result is one beyond avail
    // and the caller's loop can stop on it.
    if (stop >= avail) return stop + 1;
    // For "ab\r\ncd" the walk stops at 2 and the result is 4. Without this case the LF would be
    // read as an extra empty line.
    if (text[stop] == '\r' && stop + 1 < avail && text[stop + 1] == '\n') return stop + 2;
    return stop + 1;
}

DWORD ReadUntilDelimiter(const char* text, DWORD length, DWORD position, char* out, DWORD outSize,
                         const char* delimiter1, const char* delimiter2)
{
    const DWORD avail = Available(length, position);
    // With position at or past length the pointer is not moved, so no address outside the text is
    // formed; the result is then position + 1.
    const char* from = avail ? text + position : text;
    return position + Walk(from, avail, out, outSize, delimiter1, delimiter2) + 1;
}

DWORD SkipLine(const char* text, DWORD length, const char* delimiter)
{
    return ReadUntilDelimiter(text, length, 0, nullptr, 0, delimiter, nullptr);
}

DWORD ReadFirstField(const char* text, DWORD length, char* out, DWORD outSize, const char* delimiter1,
                     const char* delimiter2)
{
    return ReadUntilDelimiter(text, length, 0, out, outSize, delimiter1, delimiter2);
}

DWORD DropFirstField(const char* text, DWORD length, char* out, DWORD outSize, const char* delimiter)
{
    const DWORD stop = Walk(text, length, nullptr, 0, delimiter, nullptr);
    const DWORD skip = delimiter ? static_cast<DWORD>(std::strlen(delimiter)) : 0;
    // Without a delimiter in the text there is no second field, so out becomes empty, which is
    // also what ends the loop in GetCsvField.
    if (stop >= length || skip == 0) return CopyTextCut(out, outSize, "", 0);
    const DWORD from = stop + skip < length ? stop + skip : length;
    return CopyTextCut(out, outSize, text + from, length - from);
}

DWORD GetCsvField(const char* line, DWORD lineSize, char* out, DWORD outSize, const char* delimiter, DWORD n)
{
    if (!line) return 0;
    char work[kTokenSize];
    char next[kTokenSize];
    // Works on a copy, so the line stays unchanged; lineSize bounds the search for its NUL. Fields
    // beyond the first 1023 bytes of a line count as missing.
    CopyTextCut(work, sizeof work, line, strnlen(line, lineSize));
    // Each pass removes one field from the front. For "a,,c" and n = 2, work goes from "a,,c" to
    // ",c" to "c"; with n = 1 it stops at ",c", whose first field is empty, and the result is 0.
    for (DWORD i = 0; i < n && work[0]; ++i) {
        DropFirstField(work, static_cast<DWORD>(std::strlen(work)), next, sizeof next, delimiter);
        std::memcpy(work, next, sizeof work);
    }
    char field[kTokenSize];
    ReadFirstField(work, static_cast<DWORD>(std::strlen(work)), field, sizeof field, delimiter, nullptr);
    if (!field[0]) return 0;
    CopyTextCut(out, outSize, field, std::strlen(field));
    return 1;
}

DWORD GetCsvFieldInt(const char* line, DWORD lineSize, int* out, const char* delimiter, DWORD n)
{
    char field[kTokenSize];
    if (!GetCsvField(line, lineSize, field, sizeof field, delimiter, n)) return 0;
    // atoi's reading, without its undefined overflow.
    const char* p = field;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    // Steps over a single sign of either kind and remembers only a minus.
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        // Capping at INT_MAX + 1 on each digit keeps the product from overflowing however long the
        // field is, and still lets a minus sign reach INT_MIN exactly. The positive case is
        // brought down to INT_MAX below.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    if (out) *out = static_cast<int>(value);
    return 1;
}

// The key index of the original goes back to 0 whenever it is not above
// the key's length, that is after every byte: each byte only ever meets
// the key's first byte.
void Descramble(char* buffer, DWORD length, const char* key)
{
    if (!buffer || !key || !*key) return;
    const unsigned char k = static_cast<unsigned char>(key[0]);
    // The subtraction wraps within a byte: with k = 0x10, 0x05 becomes 0xF5, and Scramble turns
    // 0xF5 back into 0x05.
    for (DWORD i = 0; i < length; ++i) buffer[i] = static_cast<char>(static_cast<unsigned char>(buffer[i]) - k);
}

void Scramble(char* buffer, DWORD length, const char* key)
{
    // Without a key the buffer stays as it is, as in Descramble, so the two remain inverse to each
    // other.
    if (!buffer || !key || !*key) return;
    const unsigned char k = static_cast<unsigned char>(key[0]);
    for (DWORD i = 0; i < length; ++i) buffer[i] = static_cast<char>(static_cast<unsigned char>(buffer[i]) + k);
}

DWORD ScrambleToFile(const char* sourceName, const char* targetPath, const char* key)
{
    CGameApp* app = GetGameApp();
    char* data = nullptr;
    DWORD size = 0;
    if (!app || !app->ReadWholeFile(sourceName, kDataScript, &data, &size)) {
        FreeBuffer(&data);
        return 0;
    }
    // Scrambles the loaded buffer in place; the length does not change, so size still holds for
    // the write. The buffer belongs to this function and is released on both ways out.
    Scramble(data, size, key);
    if (std::FILE* f = std::fopen(platform::MapPath(targetPath ? targetPath : "").c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    FreeBuffer(&data);
    return 1;
}

DWORD GetFileNamePart(const char* path, char* out, DWORD size)
{
    const char* name = path ? path : "";
    for (const char* p = name; *p;) {
        // The trail byte of a double-byte character can equal a backslash, so pairs are skipped
        // whole; otherwise such a name would be split in the middle of a character.
        if (IsLead(static_cast<unsigned char>(*p)) && p[1]) {
            p += 2;
            continue;
        }
        // The last separator wins, and a path ending in one gives an empty name.
        if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
        ++p;
    }
    return CopyTextCut(out, size, name, std::strlen(name));
}

DWORD GetExtension(const char* path, char* out, DWORD size)
{
    char name[kTokenSize];
    // Taking the name first keeps a dot in a folder name from counting. "a.tar.gz" gives "gz"; a
    // name without a dot gives "".
    GetFileNamePart(path, name, sizeof name);
    const char* dot = std::strrchr(name, '.');  // '.' is never a trail byte
    const char* ext = dot ? dot + 1 : "";
    return CopyTextCut(out, size, ext, std::strlen(ext));
}

DWORD HasExtension(const char* path, const char* extension)
{
    char ext[kTokenSize];
    GetExtension(path, ext, sizeof ext);
    // The extension is compared without its dot, so callers pass "txt" and not ".txt". Null or ""
    // matches a name that has no extension.
    return CompareNameNoCase(ext, extension ? extension : "", sizeof ext) == 0 ? 1 : 0;
}

DWORD IsPointInRect(int x, int y, int left, int top, int width, int height)
{
    // Widened so that left + width and top + height cannot overflow an int.
    const long long lx = x, ly = y;
    return lx >= left && lx <= static_cast<long long>(left) + width && ly >= top &&
                   ly <= static_cast<long long>(top) + height
               ? 1
               : 0;
}

DWORD IsLeadByte(const char* text) { return text && IsLead(static_cast<unsigned char>(*text)) ? 1 : 0; }

DWORD GetDateTimeText(char* out, DWORD size)
{
    if (!out || !size) return 1;
    std::memset(out, 0, size);
    SYSTEMTIME t{};
    GetLocalTime(&t);
    // The full text takes 16 characters and a NUL; a smaller buffer gets a cut text that is still
    // terminated.
    std::snprintf(out, size, "%04d/%02d/%02d %02d:%02d", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
    return 1;
}

DWORD NumberToText(char* out, DWORD size, int value, DWORD fullWidth, DWORD separators)
{
    static const char* const kWideDigits[10] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
    // Negated in the wider type, because -INT_MIN does not fit an int.
    const long long magnitude = value < 0 ? -static_cast<long long>(value) : value;
    const std::string digits = std::to_string(magnitude);
    std::string text;
    if (value < 0) text += fullWidth ? "－" : "-";
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (fullWidth)
            text += kWideDigits[digits[i] - '0'];
        else
            text += digits[i];
        // Digits still to come after this one. In 1234567 a separator follows the 1 (6 behind) and
        // the 4 (3 behind), giving 1,234,567; the test for more than 0 keeps one from following
        // the last digit.
        const std::size_t behind = digits.size() - 1 - i;
        if (separators && behind > 0 && behind % 3 == 0) text += fullWidth ? "，" : ",";
    }
    return CopyTextCut(out, size, text.data(), text.size());
}

void FlushInputMessages()
{
    MSG msg;
    // The same message as both ends of the filter removes only that kind and leaves other messages
    // queued.
    while (PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE)) {
    }
    while (PeekMessageA(&msg, nullptr, WM_LBUTTONUP, WM_LBUTTONUP, PM_REMOVE)) {
    }
    while (PeekMessageA(&msg, nullptr, WM_RBUTTONUP, WM_RBUTTONUP, PM_REMOVE)) {
    }
}

DWORD GreyscaleSurface(CDirectDrawSurface* surface)
{
    CDirectDrawManager* manager = GetDirectDrawManager();
    if (!surface || !manager) return 1;
    const SurfacePixelFormat format = manager->GetPixelFormat();
    const LONG bytes = SurfaceBytesPerPixel(format);
    // A surface in another format than the display's is not walked with the
    // wrong pixel size.
    if (bytes == 0 || surface->GetPixelFormat() != format) return 1;
    BYTE* bits = surface->Lock();
    if (!bits) return 1;
    const LONG width = surface->GetWidth();
    const LONG height = surface->GetHeight();
    // Rows step by the surface's pitch, which may be wider than its pixels.
    const LONG pitch = surface->GetPitch() > 0 ? surface->GetPitch() : width * bytes;
    for (LONG y = 0; y < height; ++y) {
        BYTE* p = bits + static_cast<std::ptrdiff_t>(y) * pitch;
        for (LONG x = 0; x < width; ++x, p += bytes) {
            if (bytes == 2) {
                WORD w;
                std::memcpy(&w, p, 2);
                if (format == kPixelFormat555) {
                    // Channels are scaled to 8 bits before the plain average. Pure red gives 31 *
                    // 8 / 3 = 82, and 82 >> 3 = 10 goes into all three channels; the top bit of
                    // the pixel ends up 0.
                    const int grey = (((w >> 10) & 31) * 8 + ((w >> 5) & 31) * 8 + (w & 31) * 8) / 3;
                    const int g5 = grey >> 3;
                    w = static_cast<WORD>((g5 << 10) | (g5 << 5) | g5);
                } else {
                    // Green has six bits here, so it is scaled by 4 and shifted back by 2 where
                    // red and blue use 8 and 3.
                    const int grey = (((w >> 11) & 31) * 8 + ((w >> 5) & 63) * 4 + (w & 31) * 8) / 3;
                    w = static_cast<WORD>(((grey >> 3) << 11) | ((grey >> 2) << 5) | (grey >> 3));
                }
                std::memcpy(p, &w, 2);
            } else {
                // An unweighted average gives the same grey whichever order the three colour bytes
                // are in.
                const BYTE grey = static_cast<BYTE>((p[0] + p[1] + p[2]) / 3);
                p[0] = p[1] = p[2] = grey;
                if (bytes == 4) p[3] = 0;
            }
        }
    }
    surface->Unlock();
    return 1;
}
