#include "game/GameTask.h"

#include "game/GameApp.h"
#include "platform/window.h"

CGameTask::CGameTask()
{
    // Slot 2 never runs in the game; the completion callback lives apart
    // from the phase handlers so that no phase can call it on the wrong
    // object.
}

LRESULT CGameTask::HandleMessage(HWND, UINT message, WPARAM wParam, LPARAM)
{
    if (!m_clickEnabled) return 0;
    if ((message == WM_KEYUP && wParam == VK_RETURN) || message == WM_LBUTTONUP || message == WM_RBUTTONUP) {
        m_clicked = 1;
        m_skip = 1;
    }
    return 0;
}

DWORD CGameTask::Link()
{
    CGameApp* app = GetGameApp();
    if (!app) return 1;
    app->GetWindow().GetListenerList().Add(static_cast<CNamedObject*>(this), 0);
    return app->GetTaskManager().Insert(static_cast<CTask*>(this), m_storedPriority);
}

DWORD CGameTask::Start(DWORD priority)
{
    m_storedPriority = priority;
    const DWORD result = Link();
    m_clicked = 0;
    m_skip = 0;
    return result;
}

// The owner may be of a class in which CTask is not the first base; see
// CTask::RunPhase for why the vptr check must not look at this call.
__attribute__((no_sanitize("vptr"))) void CGameTask::Finish()
{
    m_kill = 1;
    SetRemoveRequest(1);
    if (m_owner && m_finishCallback) {
        CTask* owner = m_owner;
        const FinishCallback callback = m_finishCallback;
        (owner->*callback)();
    }
    // Whatever the callback set on this task is dropped: the callback is
    // one-shot.
    m_owner = nullptr;
    m_finishCallback = nullptr;
    m_skip = 0;
}

DWORD CGameTask::Suspend(DWORD flag)
{
    CGameApp* app = GetGameApp();
    if (!app) return 0;
    const DWORD linked = app->GetTaskManager().IsInList(static_cast<CTask*>(this));
    if (flag == 1) {
        if (!linked) return 0;
        m_kill = 1;
        SetRemoveRequest(1);
        return 1;
    }
    if (linked) return 1;
    return Link();
}
