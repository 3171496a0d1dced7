// The log of problems the game survives: one time-stamped line per report
// in "GameErrorLog.txt", shown in the main window's title as well.
#pragma once

#include "platform/types.h"

class CErrorLog {
public:
    static constexpr DWORD kReportSize = 260;

    CErrorLog() = default;
    virtual ~CErrorLog() = default;

    DWORD Init(DWORD logOnly, HWND window, const char* logPath);
    // message + " [" + detail + "]", cut to fit 260 bytes; mode 1 appends
    // with CR LF, any other mode starts the file afresh with LF.
    DWORD Report(const char* message, const char* detail, DWORD mode);
    DWORD Output(const char* text, DWORD mode);
    DWORD WriteLine(const char* path, const char* text, DWORD mode);
    DWORD ShowBox(HWND window, const char* text);
    // "YYYY/MM/DD hh:mm : " of the local time.
    DWORD MakeTimeStamp(char* out, DWORD size);

    DWORD IsEnabled() const { return m_enabled; }

private:
    DWORD m_enabled = 0;
    DWORD m_logOnly = 0;
    HWND m_window = nullptr;
    char m_logPath[MAX_PATH] = {};
};
