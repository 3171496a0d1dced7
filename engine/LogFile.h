// The engine's diagnostic log: time-stamped lines appended to a file while
// it is switched on. Lines are formatted even while it is off.
#pragma once

#include <string>

#include "platform/types.h"

class CLogFile {
public:
    static constexpr std::size_t kMaxText = 511;  // longer formatted texts are cut

    CLogFile();
    explicit CLogFile(const std::string& fileName);
    virtual ~CLogFile() = default;

    // printf-style; a null log does nothing.
    static void Log(CLogFile* log, const char* format, ...) __attribute__((format(printf, 2, 3)));
    virtual void LogInt(int value);
    // Appends "MM/DD/YY HH:MM:SS : text\n" to the file in mode 1. Returns 0.
    virtual DWORD Write(const char* text);
    // 1 writes to the file; any other value writes nothing.
    virtual void SetMode(DWORD mode) { m_mode = mode; }
    virtual std::string GetFileName() const { return m_fileName; }

    const std::string& GetLastText() const { return m_lastText; }
    // The line Write would append for text at the present local time.
    static std::string FormatLine(const char* text);

    DWORD m_mode = 0;
    std::string m_lastText;
    std::string m_fileName;
};

// The engine log, on "errorlog.txt", where the engine's log calls go.
CLogFile* GetEngineLog();
// The second log, on "sentaku.txt"; nothing writes to it.
CLogFile* GetSentakuLog();
