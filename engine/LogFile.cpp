/*
 * Turns printf-style calls into time-stamped lines and appends them to a file. Log formats into a
 * fixed buffer, trims a character split by the cut and hands the text to the virtual Write; LogInt
 * goes through Log too. Write remembers the text and builds the line in any mode, but opens the
 * file only in mode 1, and a failed open still returns 0.
 */
#include "engine/LogFile.h"

#include <cstdarg>
#include <cstdio>

#include "platform/files.h"
#include "platform/time.h"

namespace {

bool IsLeadByte(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Drops a lead byte whose trail byte was cut off, so that the line's end
// is not read as part of a character.
void DropCutCharacter(char* text, std::size_t length)
{
    std::size_t i = 0;
    // Walks from the start because a trail byte alone can look like a lead byte: in 0x83 0x83 only
    // the first is one.
    while (i < length) {
        if (IsLeadByte(static_cast<unsigned char>(text[i]))) {
            if (i + 1 == length) {
                text[i] = 0;
                return;
            }
            i += 2;
        } else {
            ++i;
        }
    }
}

}  // namespace

CLogFile::CLogFile() : m_fileName("errorlog.txt") {}

CLogFile::CLogFile(const std::string& fileName) : m_fileName(fileName) {}

void CLogFile::Log(CLogFile* log, const char* format, ...)
{
    if (!log || !format) return;
    char text[kMaxText + 1];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0) {
        text[0] = 0;
    } else if (static_cast<std::size_t>(n) > kMaxText) {
        DropCutCharacter(text, kMaxText);
    }
    log->Write(text);
}

void CLogFile::LogInt(int value)
{
    Log(this, "%d", value);
}

std::string CLogFile::FormatLine(const char* text)
{
    SYSTEMTIME t{};
    GetLocalTime(&t);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%02d/%02d/%02d %02d:%02d:%02d", t.wMonth % 100, t.wDay % 100, t.wYear % 100,
                  t.wHour % 100, t.wMinute % 100, t.wSecond % 100);
    // Sized to the text, which may be longer than any fixed line buffer.
    std::string line = stamp;
    line += " : ";
    line += text;
    line += '\n';
    return line;
}

DWORD CLogFile::Write(const char* text)
{
    if (!text) text = "";
    m_lastText = text;
    const std::string line = FormatLine(text);
    if (m_mode != 1) return 0;
    // Opened and closed for each line, so no line stays buffered between calls; binary mode keeps
    // '\n' a single byte.
    std::FILE* file = std::fopen(platform::MapPath(m_fileName).c_str(), "ab");
    if (!file) return 0;
    std::fwrite(line.data(), 1, line.size(), file);
    std::fclose(file);
    return 0;
}
