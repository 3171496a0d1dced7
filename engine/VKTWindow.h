// The engine's one top-level window and its listener list.
#pragma once

#include <vector>

#include "engine/CriticalSection.h"
#include "engine/NamedObject.h"
#include "platform/window.h"

// Every window message is offered to the listeners in the order they were
// added until one consumes it (returns non-zero).
class CWndProcList {
public:
    static constexpr DWORD kMaxListeners = 256;

    CWndProcList() = default;
    virtual ~CWndProcList();

    DWORD Add(CNamedObject* listener, DWORD keep);
    LRESULT Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Drops the listeners that asked to be removed. While a dispatch runs the
    // drop waits for the outermost dispatch to end, so that a nested dispatch
    // never changes the list under the outer walk.
    void Purge();

    DWORD GetCount() const { return m_count; }
    bool Contains(const CNamedObject* listener) const;

private:
    void PurgeNow();

    CCriticalSection m_lock;
    DWORD m_count = 0;
    std::vector<CNamedObject*> m_listeners;
    int m_depth = 0;  // nesting of Dispatch on the main thread
};

class CVKTWindow : public CNamedObject {
public:
    CVKTWindow();
    ~CVKTWindow() override;

    LRESULT HandleMessage(HWND, UINT, WPARAM, LPARAM) override { return 0; }

    DWORD Create();
    void Destroy();
    void SetClientSize(int width, int height);
    void Centre();
    void Show(int command);
    CWndProcList& GetListenerList() { return m_listeners; }
    void SetIgnoredMessage(UINT message) { m_ignoredMessage = message; }
    HWND GetHandle() const { return m_window; }

    static LRESULT WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

private:
    UINT m_ignoredMessage = 0;
    CWndProcList m_listeners;
    WNDCLASSA m_class{};
    HWND m_window = nullptr;
};
