/*
 * Passes a message box on to the back end with its Shift-JIS texts turned into UTF-8.
 */
#include "platform/dialog.h"

#include "platform/backend.h"
#include "platform/charset.h"

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type)
{
    // Windows shows "Error" when no caption is given.
    const bool given = caption != nullptr;
    // The last argument tells a missing caption from one that really reads "Error".
    return platform::GetBackend().MessageBox(owner, platform::Cp932ToUtf8(text ? text : ""),
                                             given ? platform::Cp932ToUtf8(caption) : std::string("Error"), type,
                                             given);
}
