// Desktop services around the main window: the input method's default
// window, minimising, and the shell's about box. Texts are Shift-JIS.
#pragma once

#include "platform/types.h"

// The default input-method window of a window. Text input goes through the
// desktop's own input method here, so there is never one: the call is
// recorded and gives null.
HWND ImmGetDefaultIMEWnd(HWND window);

// Minimises the window (it stays open), as the Win32 call of that name does.
BOOL CloseWindow(HWND window);

// The about box: a plain box captioned with the application's name, the
// second text as its body.
int ShellAboutA(HWND owner, const char* application, const char* otherText, HICON icon);
