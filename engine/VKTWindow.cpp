/*
 * Creates the top-level window and routes its messages to a list of listeners. WndProc finds the
 * object behind a window handle through a window property, or through the creation parameter while
 * that property is not yet set, and hands the message to Dispatch. A message that no listener
 * consumes goes on to DefWindowProcA, unless the window has a dialog procedure. Removal happens in
 * two steps: a listener is flagged first, and Purge erases it once no dispatch is running. The
 * list holds plain pointers and deletes no listener.
 */
#include "engine/VKTWindow.h"

#include <algorithm>

#include "engine/VKTApp.h"

namespace {
constexpr const char* kWindowProperty = "VKT_CLASS";
constexpr DWORD kWindowStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;  // 0x00CA0000
}  // namespace

CWndProcList::~CWndProcList()
{
    m_lock.Enter();
    m_count = 0;
    m_listeners.clear();
    m_lock.Leave();
}

bool CWndProcList::Contains(const CNamedObject* listener) const
{
    return std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end();
}

DWORD CWndProcList::Add(CNamedObject* listener, DWORD keep)
{
    if (!listener || m_count >= kMaxListeners) return 0;
    // A listener already in the list keeps its place and its old keep value; adding it again only
    // withdraws its removal request.
    if (Contains(listener)) {
        listener->SetRemoveRequest(0);
        return 1;
    }
    m_lock.Enter();
    listener->m_keep = keep;
    // Appending is safe during a dispatch: the walk goes by index.
    m_listeners.push_back(listener);
    m_lock.Leave();
    ++m_count;
    return 1;
}

LRESULT CWndProcList::Dispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    m_lock.Enter();
    ++m_depth;
    LRESULT result = 0;
    bool consumed = false;
    // The size is read again on each pass, so a listener appended by a handler still gets the
    // current message if nobody consumes it first.
    for (std::size_t i = 0; i < m_listeners.size(); ++i) {
        CNamedObject* l = m_listeners[i];
        if (!l || l->m_removeRequested || l->m_disabled) continue;
        result = l->HandleMessage(window, message, wParam, lParam);
        if (result) {
            consumed = true;
            break;
        }
    }
    // The depth must drop before Purge looks at it: a nested dispatch goes from 2 to 1 and erases
    // nothing, the outermost reaches 0 and does.
    --m_depth;
    Purge();
    m_lock.Leave();
    if (consumed) return result;
    if (GetWindowLongA(window, DWL_DLGPROC)) return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

void CWndProcList::Purge()
{
    if (m_depth == 0) PurgeNow();
}

void CWndProcList::PurgeNow()
{
    auto it = m_listeners.begin();
    while (it != m_listeners.end()) {
        CNamedObject* l = *it;
        if (l && l->m_removeRequested) {
            l->m_removeRequested = 0;
            // With a keep value of 1 the disabled state outlives the removal; any other value
            // clears it for a later Add.
            if (l->m_keep != 1) l->m_disabled = 0;
            it = m_listeners.erase(it);
            --m_count;
        } else {
            ++it;
        }
    }
}

CVKTWindow::CVKTWindow() { m_name = "CVKTWindow"; }

CVKTWindow::~CVKTWindow() = default;

DWORD CVKTWindow::Create()
{
    m_class = WNDCLASSA{};
    m_class.style = CS_DBLCLKS;
    m_class.lpfnWndProc = &CVKTWindow::WndProc;
    m_class.hInstance = GetAppInstance();
    m_class.hIcon = GetAppIcon();
    m_class.hCursor = nullptr;
    m_class.lpszClassName = GetWindowClassName();
    if (!RegisterClassA(&m_class)) return 0;
    // The object travels as the creation parameter because the property can only be set once this
    // call has returned a handle.
    HWND h = CreateWindowExA(0, GetWindowClassName(), GetWindowTitle(), kWindowStyle, 0, 0, 400, 400, nullptr, nullptr,
                             GetAppInstance(), this);
    if (!h) return 0;
    m_window = h;
    m_listeners.Add(this, 1);
    SetPropA(h, kWindowProperty, reinterpret_cast<HANDLE>(this));
    return 1;
}

void CVKTWindow::Destroy()
{
    if (!m_window) return;
    // With the property gone first, the messages sent by DestroyWindow no longer find the object
    // and go to DefWindowProcA instead of the listeners.
    RemovePropA(m_window, kWindowProperty);
    DestroyWindow(m_window);
    m_window = nullptr;
}

void CVKTWindow::SetClientSize(int width, int height)
{
    if (!m_window) return;
    RECT r{0, 0, width, height};
    const DWORD style = static_cast<DWORD>(GetWindowLongA(m_window, GWL_STYLE));
    const DWORD exStyle = static_cast<DWORD>(GetWindowLongA(m_window, GWL_EXSTYLE));
    // The rectangle grows outwards from the client area, so left and top turn negative. With
    // 3-pixel borders and a 22-pixel caption, 640 by 480 becomes (-3, -25, 643, 483), a window of
    // 646 by 508.
    AdjustWindowRectEx(&r, style, GetMenu(m_window) != nullptr, exStyle);
    RECT cur;
    GetWindowRect(m_window, &cur);
    MoveWindow(m_window, cur.left, cur.top, r.right - r.left, r.bottom - r.top, TRUE);
}

void CVKTWindow::Centre()
{
    if (!m_window) return;
    RECT r;
    GetWindowRect(m_window, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    const int left = (GetSystemMetrics(SM_CXSCREEN) - w) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - h) / 2;
    MoveWindow(m_window, left, top, w, h, TRUE);
}

void CVKTWindow::Show(int command) { ShowWindow(m_window, command); }

LRESULT CVKTWindow::WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<CVKTWindow*>(GetPropA(window, kWindowProperty));
    if (!self) {
        if (message == WM_NCCREATE || message == WM_CREATE)
            self = static_cast<CVKTWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        else if (message == WM_INITDIALOG)
            self = reinterpret_cast<CVKTWindow*>(lParam);
        if (!self) return DefWindowProcA(window, message, wParam, lParam);
    }
    if (message == self->m_ignoredMessage) return 0;
    const LRESULT result = self->m_listeners.Dispatch(window, message, wParam, lParam);
    // Removed only after the dispatch, so that listeners see WM_DESTROY and nested messages still
    // find the object.
    if (message == WM_DESTROY) RemovePropA(window, kWindowProperty);
    return result;
}
