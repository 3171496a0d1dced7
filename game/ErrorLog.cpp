/*
 * Turns a problem report into one time-stamped line for the log file, the title of the main window
 * and, unless told to log only, a message box. Report joins message and detail and passes them to
 * Output, which shows the box if it is wanted and then calls WriteLine. Init supplies the window
 * and the path; until it has run, the box is the one outlet.
 */
#include "game/ErrorLog.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "game/TextTable.h"
#include "platform/dialog.h"
#include "platform/files.h"
#include "platform/time.h"
#include "platform/window.h"

DWORD CErrorLog::Init(DWORD logOnly, HWND window, const char* logPath)
{
    m_logOnly = logOnly;
    m_window = window;
    CopyTextCut(m_logPath, sizeof m_logPath, logPath ? logPath : "", logPath ? std::strlen(logPath) : 0);
    m_enabled = 1;
    return 1;
}

DWORD CErrorLog::Report(const char* message, const char* detail, DWORD mode)
{
    std::string text = message ? message : "";
    text += " [";
    text += detail ? detail : "";
    text += "]";
    char report[kReportSize];
    CopyTextCut(report, sizeof report, text.data(), text.size());
    return Output(report, mode);
}

DWORD CErrorLog::Output(const char* text, DWORD mode)
{
    // Before Init there is neither a window nor a path: a box, no line.
    const DWORD logOnly = m_enabled ? m_logOnly : 0;
    if (!logOnly) ShowBox(m_enabled ? m_window : nullptr, text);
    WriteLine(m_logPath, text, mode);
    return 1;
}

DWORD CErrorLog::WriteLine(const char* path, const char* text, DWORD mode)
{
    char stamp[32];
    MakeTimeStamp(stamp, sizeof stamp);
    std::string line = stamp;
    line += text ? text : "";

    if (path && *path) {
        // Text-mode appending of the original wrote CR LF; a fresh file was
        // binary, with LF alone.
        std::FILE* f = std::fopen(platform::MapPath(path).c_str(), mode == 1 ? "ab" : "wb");
        // A file that cannot be opened costs the file line alone; the title below is still set.
        if (f) {
            std::fwrite(line.data(), 1, line.size(), f);
            std::fputs(mode == 1 ? "\r\n" : "\n", f);
            std::fclose(f);
        }
    }
    if (m_enabled && m_window) SetWindowTextA(m_window, line.c_str());
    return 1;
}

DWORD CErrorLog::ShowBox(HWND window, const char* text)
{
    char stamp[32];
    MakeTimeStamp(stamp, sizeof stamp);
    const std::string line = std::string(stamp) + (text ? text : "");
    MessageBoxA(window, line.c_str(), "Error", MB_OK);
    // Without a window the box has no owner and there is no title to set.
    if (window) SetWindowTextA(window, line.c_str());
    return 1;
}

DWORD CErrorLog::MakeTimeStamp(char* out, DWORD size)
{
    if (!out || size == 0) return 1;
    std::memset(out, 0, size);
    SYSTEMTIME t{};
    GetLocalTime(&t);
    // Comes to 19 characters for a four-digit year, so the callers' 32-byte buffers hold it.
    std::snprintf(out, size, "%04d/%02d/%02d %02d:%02d : ", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute);
    return 1;
}
