// The script host of the running game: scripts through the application's
// file layer, its variables, install folder and error log, and the read
// tracking switch of the options block.
#pragma once

#include "game/ScriptParser.h"

class CGameApp;
struct CGameOptions;

class CGameScriptHost : public CScriptHost {
public:
    CGameScriptHost(CGameApp* app, const CGameOptions* options) : m_app(app), m_options(options) {}
    // The options block belongs to the game screen, which may come later.
    void SetOptions(const CGameOptions* options) { m_options = options; }

    DWORD ReadScript(const char* name, std::vector<char>& text) override;
    DWORD IsArchiveMode() override;
    DWORD IsReadTracking() override;
    DWORD FindNumberVariable(const char* name, LONG* value) override;
    std::string MakeInstallFilePath(const char* name) override;
    void CreateInstallFolder(const char* folder) override;
    void LogError(const char* message, const char* detail) override;

private:
    CGameApp* m_app;
    const CGameOptions* m_options;
};
