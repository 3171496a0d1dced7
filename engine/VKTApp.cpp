/*
 * Keeps the process-wide start-up values and takes the application from window creation to exit.
 * AppInit stores the entry values and loads the icon, title and class name that the getters hand
 * out. CreateAndRun then prepares the folder, effect table, window and presenter in that order,
 * adds the app and the back buffer to the window's listeners, and stays in Run until WM_QUIT.
 * HandleMessage posts that message on WM_DESTROY, which ties the end of the loop to the end of the
 * window.
 */
#include "engine/VKTApp.h"

#include <cstring>

#include "engine/DIB.h"
#include "engine/EffectTable.h"
#include "engine/LogFile.h"
#include "engine/Mouse.h"
#include "engine/Resources.h"
#include "platform/dialog.h"
#include "platform/files.h"

namespace {

HINSTANCE g_instance = nullptr;
HINSTANCE g_previousInstance = nullptr;
const char* g_commandLine = nullptr;
int g_showCommand = 0;
HICON g_icon = nullptr;
HCURSOR g_cursor = nullptr;
char g_windowTitle[256];
char g_windowClassName[256];
char g_appDirectory[MAX_PATH];
CVKTApp* g_app = nullptr;

}  // namespace

void AppInit(HINSTANCE instance, HINSTANCE previous, const char* commandLine, int showCommand, WORD iconId,
             UINT titleStringId, UINT classNameStringId)
{
    // Comes first so that the icon and strings are registered before the loads below ask for them.
    InstallProgramResources();
    g_instance = instance;
    g_previousInstance = previous;
    g_commandLine = commandLine;
    g_showCommand = showCommand;
    g_cursor = nullptr;
    g_icon = LoadIconA(instance, MAKEINTRESOURCEA(iconId));
    LoadStringA(instance, titleStringId, g_windowTitle, sizeof g_windowTitle);
    LoadStringA(instance, classNameStringId, g_windowClassName, sizeof g_windowClassName);
}

CVKTApp* GetApp() { return g_app; }
HINSTANCE GetAppInstance() { return g_instance; }
HICON GetAppIcon() { return g_icon; }
const char* GetWindowTitle() { return g_windowTitle; }
const char* GetWindowClassName() { return g_windowClassName; }
const char* GetAppDirectory() { return g_appDirectory; }

// Adds the closing backslash only where it is missing: "C:\GAME" has len 7 and need 8, while "C:\"
// stays at 3. A null or empty dir leaves the folder empty.
void SetAppDirectoryFrom(const char* dir)
{
    const std::size_t len = dir ? std::strlen(dir) : 0;
    const bool endsInSeparator = len > 0 && dir[len - 1] == '\\';
    const std::size_t need = len + (endsInSeparator ? 0 : 1);
    if (len == 0 || need >= sizeof g_appDirectory) {
        g_appDirectory[0] = 0;
        return;
    }
    std::memcpy(g_appDirectory, dir, len);
    if (!endsInSeparator) g_appDirectory[len] = '\\';
    g_appDirectory[need] = 0;
}

CVKTApp::CVKTApp()
{
    m_name = "CVKTApp";
    m_width = 0;
    m_height = 0;
    {
        // Its constructor records whether the processor has MMX.
        CDIB probe;
        BuildBlendTables();
        m_sizeMode = 0;
    }
}

CVKTApp::~CVKTApp()
{
    // Leaves the pointer alone if another application object has taken it over.
    if (g_app == this) g_app = nullptr;
}

// Returns 0 even for WM_DESTROY, so the message is not consumed and other listeners can still
// receive it.
LRESULT CVKTApp::HandleMessage(HWND, UINT message, WPARAM, LPARAM)
{
    if (message == WM_DESTROY) PostQuitMessage(0);
    return 0;
}

DWORD CVKTApp::Run()
{
    MSG msg;
    for (;;) {
        // The peek leaves the message queued, so GetMessageA does the removing, and its 0 for
        // WM_QUIT ends the loop.
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!GetMessageA(&msg, nullptr, 0, 0)) break;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return 0;
}

// Handles one message at most. Returns 0 only on WM_QUIT; an empty queue gives 1, so a caller's
// loop can carry on with its frame.
DWORD CVKTApp::PumpMessage()
{
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) return 1;
    if (!GetMessageA(&msg, nullptr, 0, 0)) return 0;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    return 1;
}

void CVKTApp::GetWindowSize(int* width, int* height) const
{
    // Modes 1 and 2 fix the width and keep the proportions: 1024 x 768 in mode 1 gives 768 x 640 /
    // 1024 = 480. A zero m_width yields height 0 instead of a division by zero.
    switch (m_sizeMode) {
    case 1:
        *width = 640;
        *height = m_width ? m_height * 640 / m_width : 0;
        break;
    case 2:
        *width = 800;
        *height = m_width ? m_height * 800 / m_width : 0;
        break;
    default:
        *width = m_width;
        *height = m_height;
        break;
    }
}

// Returns 0 on failure as well as after a normal run, so the result does not tell them apart.
DWORD CVKTApp::CreateAndRun(int width, int height, DWORD backBufferCaps, DWORD noDirectDraw, DWORD sizeMode,
                            DWORD centredMode, int displayWidth, int displayHeight)
{
    m_sizeMode = sizeMode;
    m_bilinear = 0;
    m_width = width;
    // Centres the picture on the display: 800 x 600 on 1024 x 768 starts at (112, 84). This is set
    // before m_draw.Init runs.
    if (centredMode == 1)
        m_draw.SetCentredGeometry((displayWidth - width) / 2, (displayHeight - height) / 2, width, height,
                                  displayWidth, displayHeight);
    m_height = height;

    char dir[MAX_PATH];
    // When the buffer is too small the call returns the size it needs, so n must be checked
    // against the buffer before dir is used.
    const DWORD n = GetCurrentDirectoryA(sizeof dir, dir);
    SetAppDirectoryFrom(n > 0 && n < sizeof dir ? dir : nullptr);

    GetEffectTable().Init(width, height);

    CLogFile::Log(GetEngineLog(), "CreateWindow");
    if (!m_window.Create()) {
        MessageBoxA(nullptr, "Create Window error.", "err", MB_OK);
        return 0;
    }
    CLogFile::Log(GetEngineLog(), "CreateWindow done");
    // GetApp does not return this object until here, so code running inside m_window.Create cannot
    // rely on it.
    g_app = this;
    m_window.GetListenerList().Add(this, 1);

    CLogFile::Log(GetEngineLog(), "CDraw Initializing");
    if (!m_draw.Init(m_window.GetHandle(), width, height, 0, backBufferCaps, noDirectDraw, centredMode)) return 0;
    CLogFile::Log(GetEngineLog(), "CDraw Initalized");

    m_window.GetListenerList().Add(&m_draw.GetBackBuffer(), 1);

    // The sound manager joins the listener list here once the sound device
    // code exists.

    GetGlobalMouse()->Register();

    int cw = 0, ch = 0;
    GetWindowSize(&cw, &ch);
    // Sized first, then centred, then shown, so that the window appears at its final place and
    // size.
    m_window.SetClientSize(cw, ch);
    m_window.Centre();
    m_window.Show(SW_SHOW);

    Run();

    m_window.Destroy();
    return 0;
}
