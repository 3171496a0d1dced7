// The engine's application base: window, presenter, task manager, sound
// manager and the game screen size; the engine start-up and message loop.
#pragma once

#include "engine/Draw.h"
#include "engine/NamedObject.h"
#include "engine/Task.h"
#include "engine/VKTWindow.h"

class CVKTApp : public CNamedObject {
public:
    CVKTApp();
    ~CVKTApp() override;

    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    virtual DWORD Run();
    virtual DWORD CreateAndRun(int width, int height, DWORD backBufferCaps, DWORD noDirectDraw, DWORD sizeMode,
                               DWORD centredMode, int displayWidth, int displayHeight);

    DWORD PumpMessage();
    void GetWindowSize(int* width, int* height) const;

    CDraw& GetDraw() { return m_draw; }
    CTaskManager& GetTaskManager() { return m_taskManager; }
    CVKTWindow& GetWindow() { return m_window; }
    void GetScreenSize(int* width, int* height) const
    {
        *width = m_width;
        *height = m_height;
    }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    DWORD GetSizeMode() const { return m_sizeMode; }
    void SetSizeMode(DWORD mode) { m_sizeMode = mode; }
    DWORD GetBilinear() const { return m_bilinear; }
    void SetBilinear(DWORD on) { m_bilinear = on; }

protected:
    CDraw m_draw;
    int m_width = 0;
    int m_height = 0;
    CTaskManager m_taskManager;
    // The sound manager joins here, between the task manager and the window,
    // when the sound device code exists.
    CVKTWindow m_window;
    DWORD m_sizeMode = 0;
    DWORD m_bilinear = 0;
};

// Stores the entry values and loads the icon and the two strings.
void AppInit(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int showCommand, WORD iconId,
             UINT titleStringId, UINT classNameStringId);

CVKTApp* GetApp();
HINSTANCE GetAppInstance();
HICON GetAppIcon();
const char* GetWindowTitle();
const char* GetWindowClassName();
const char* GetAppDirectory();
// Builds the application folder from a current directory: at most 259
// characters ending in "\"; a folder that does not fit is left empty, so
// loose files are opened relative to the current directory itself.
void SetAppDirectoryFrom(const char* currentDirectory);
