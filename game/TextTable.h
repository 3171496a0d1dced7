// Readers of the text tables (comma-separated Shift-JIS lines, no quoting)
// and of the scrambled layout tables, with the small utilities beside them.
//
// Text is walked a character at a time: a lead byte and the byte after it
// are one character and never taken for a delimiter. Lines and tokens are
// gathered in a work buffer of kTokenSize bytes; what does not fit is walked
// over, not copied. Every output is zeroed for its size and ends with a NUL
// inside it; texts are cut there at a character boundary.
#pragma once

#include <cstddef>

#include "platform/types.h"

inline constexpr DWORD kTokenSize = 1024;
// The field buffers of every caller.
inline constexpr DWORD kFieldSize = 260;

// ---- readers ----

// Walks text[0], text[1] ... while the count (starting at count) is below
// limit, up to the first delimiter (either may be null). Returns the bytes
// walked + 1.
DWORD ReadToken(const char* text, DWORD limit, DWORD count, char* out, DWORD outSize, const char* delimiter1,
                const char* delimiter2);
// One line: the result steps over the line and its line end (CR LF, LF
// alone or CR alone); at the end of the text it is the bytes walked + 1.
DWORD ReadLine(const char* text, DWORD limit, DWORD count, char* out, DWORD outSize);
// From position up to the first delimiter or the length; returns the stop
// position + 1 (so a result above length means no delimiter was found).
DWORD ReadUntilDelimiter(const char* text, DWORD length, DWORD position, char* out, DWORD outSize,
                         const char* delimiter1, const char* delimiter2);
// The position just behind the first delimiter (length + 1 when none).
DWORD SkipLine(const char* text, DWORD length, const char* delimiter);
DWORD ReadFirstField(const char* text, DWORD length, char* out, DWORD outSize, const char* delimiter1,
                     const char* delimiter2);
// out = the text behind the first field and its delimiter ("" when none).
DWORD DropFirstField(const char* text, DWORD length, char* out, DWORD outSize, const char* delimiter);
// 1 and field n (0-based) of the line; 0 when it is empty or missing, and
// then out is left as it was.
DWORD GetCsvField(const char* line, DWORD lineSize, char* out, DWORD outSize, const char* delimiter, DWORD n);
// 1 and the field's leading decimal integer (atoi rules, clamped to the int
// range); 0 and *out untouched when the field is empty or missing.
DWORD GetCsvFieldInt(const char* line, DWORD lineSize, int* out, const char* delimiter, DWORD n);

// ---- layout tables ----

// Undoes the scrambling in place. Only the key's first byte acts.
void Descramble(char* buffer, DWORD length, const char* key);
// The scrambling that Descramble undoes.
void Scramble(char* buffer, DWORD length, const char* key);
// Reads the source whole (scripts kind), scrambles it and writes it to the
// target path; 0 when the source cannot be read, else 1.
DWORD ScrambleToFile(const char* sourceName, const char* targetPath, const char* key);

// ---- text utilities ----

// Length of the longest start of text[0..length) that is at most max bytes
// and does not end inside a double-byte character.
std::size_t CutAtCharBoundary(const char* text, std::size_t length, std::size_t max);
// Zeroes out for its size and copies length bytes of src, cut to size - 1
// at a character boundary; 1.
DWORD CopyTextCut(char* out, DWORD size, const char* src, std::size_t length);
// Compares two names over at most max bytes, ASCII letters without regard
// to case outside double-byte characters; 0 when equal.
int CompareNameNoCase(const char* a, const char* b, std::size_t max);

DWORD GetFileNamePart(const char* path, char* out, DWORD size);
DWORD GetExtension(const char* path, char* out, DWORD size);
DWORD HasExtension(const char* path, const char* extension);
// Both far edges are inside: left <= x <= left + width.
DWORD IsPointInRect(int x, int y, int left, int top, int width, int height);
DWORD IsLeadByte(const char* text);
// "YYYY/MM/DD hh:mm" of the local time.
DWORD GetDateTimeText(char* out, DWORD size);
DWORD NumberToText(char* out, DWORD size, int value, DWORD fullWidth, DWORD separators);

// ---- input and pictures ----

class CDirectDrawSurface;

// Drops the queued key-downs, then left and right button-ups.
void FlushInputMessages();
// Turns the surface grey in the display's pixel format (555, 565, 888 or
// 8888; other formats are left alone); 1.
DWORD GreyscaleSurface(CDirectDrawSurface* surface);
