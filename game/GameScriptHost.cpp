/*
 * Passes the script host's calls on to the application and the options block. Without an
 * application the answers are 0, an empty string or nothing done, while missing options count as
 * read tracking on.
 */
#include "game/GameScriptHost.h"

#include "game/ErrorLog.h"
#include "game/GameApp.h"
#include "game/GameOptions.h"
#include "game/Variables.h"

DWORD CGameScriptHost::ReadScript(const char* name, std::vector<char>& text)
{
    // Emptied first, so a failed read leaves no old script behind.
    text.clear();
    if (!m_app || !name) return 0;
    char* buffer = nullptr;
    DWORD size = 0;
    const DWORD ok = m_app->ReadWholeFile(name, kDataScript, &buffer, &size);
    // Copied by size, so zero bytes in the file are kept.
    if (ok && buffer) text.assign(buffer, buffer + size);
    FreeBuffer(&buffer);
    return ok ? 1 : 0;
}

DWORD CGameScriptHost::IsArchiveMode() { return m_app && m_app->IsArchiveMode() ? 1 : 0; }

DWORD CGameScriptHost::IsReadTracking() { return !m_options || m_options->readTracking != 0 ? 1 : 0; }

DWORD CGameScriptHost::FindNumberVariable(const char* name, LONG* value)
{
    const CVariableTable* table = m_app ? m_app->GetVariableTable() : nullptr;
    const CNumberVariable* record = table && name ? table->FindNumber(name) : nullptr;
    // An unknown variable leaves the caller's value as it was.
    if (!record) return 0;
    if (value) *value = record->value;
    return 1;
}

std::string CGameScriptHost::MakeInstallFilePath(const char* name)
{
    char path[MAX_PATH];
    // The path is filled only on success, so it is not read otherwise.
    if (!m_app || !m_app->MakeInstallFilePath(name, sizeof path, path)) return std::string();
    return path;
}

void CGameScriptHost::CreateInstallFolder(const char* folder)
{
    if (m_app) m_app->CreateInstallFolder(folder);
}

void CGameScriptHost::LogError(const char* message, const char* detail)
{
    CErrorLog* log = m_app ? m_app->GetErrorLog() : nullptr;
    if (log) log->Report(message, detail, 1);
}
