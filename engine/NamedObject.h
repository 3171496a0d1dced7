// Root of every engine object that receives window messages.
#pragma once

#include <string>

#include "platform/types.h"

class CNamedObject {
public:
    CNamedObject() = default;
    virtual ~CNamedObject() = default;

    // A non-zero result consumes the message and becomes the window
    // procedure's result.
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;

    DWORD SetRemoveRequest(DWORD value)
    {
        m_removeRequested = value;
        return value;
    }
    DWORD IsRemoveRequested() const { return m_removeRequested; }

    std::string m_name = "Default Name";
    DWORD m_removeRequested = 0;  // drop from the listener list after this dispatch
    DWORD m_disabled = 0;         // stays listed but receives nothing
    DWORD m_keep = 0;             // written by CWndProcList::Add
};
