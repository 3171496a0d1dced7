// The listener that tracks the cursor in game pixels.
#pragma once

#include "engine/NamedObject.h"

class CMouse : public CNamedObject {
public:
    CMouse();
    ~CMouse() override = default;

    // Never consumes: the listeners after the mouse see every mouse message.
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    POINT GetPos() const;
    void Register();
};

// The program's one static mouse.
class CGlobalMouse : public CMouse {
};

CGlobalMouse* GetGlobalMouse();
