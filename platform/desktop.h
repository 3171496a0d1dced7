// Desktop services around the main window: the input method's default
// window, minimising, the shell's about box and its open operation. Texts
// are Shift-JIS.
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

// Results of ShellExecuteA at or below this value are errors.
inline constexpr int kShellExecuteErrorLimit = 32;
#define SE_ERR_NOASSOC 31

// The shell's open operation: operation "open" (or null) on a file or web
// address hands it to the desktop's opener (xdg-open, as an argument list,
// never through a shell) and returns at once without waiting for it. The
// headless back end records the call instead. Parameters and folder are not
// supported (they must be null or empty); other operations give
// SE_ERR_NOASSOC. A result above 32 means the opener was started.
HINSTANCE ShellExecuteA(HWND window, const char* operation, const char* file, const char* parameters,
                        const char* directory, int showCommand);
