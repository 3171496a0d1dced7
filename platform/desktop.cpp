#include "platform/desktop.h"

#include <string>

#include "platform/backend.h"
#include "platform/dialog.h"
#include "platform/window.h"

HWND ImmGetDefaultIMEWnd(HWND window)
{
    platform::GetBackend().Record(std::string("ImmGetDefaultIMEWnd ") + (IsWindow(window) ? "-> none" : "-> no window"));
    return nullptr;
}

BOOL CloseWindow(HWND window)
{
    if (!IsWindow(window)) return FALSE;
    platform::GetBackend().Record("CloseWindow");
    ShowWindow(window, SW_MINIMIZE);
    return TRUE;
}

int ShellAboutA(HWND owner, const char* application, const char* otherText, HICON)
{
    return MessageBoxA(owner, otherText ? otherText : "", application ? application : "", MB_OK | MB_ICONINFORMATION)
               ? TRUE
               : FALSE;
}
