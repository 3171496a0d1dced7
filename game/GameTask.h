// Base of every task of the game: a task the manager runs each frame, a
// listener of the main window, an owner with a one-shot completion callback
// and a default click detector.
#pragma once

#include "engine/NamedObject.h"
#include "engine/Task.h"
#include "platform/types.h"

class CGameTask : public CTask, public CNamedObject {
public:
    // A member function of the owner's class, stored like a phase handler:
    // SetFinishCallback(static_cast<CTask::PhaseHandler>(&COwner::OnDone)).
    using FinishCallback = CTask::PhaseHandler;

    static constexpr DWORD kDefaultPriority = 0x80000000;

    CGameTask();
    ~CGameTask() override = default;

    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;

    void SetOwner(CTask* owner) { m_owner = owner; }
    CTask* GetOwner() const { return m_owner; }
    void SetFinishCallback(FinishCallback callback) { m_finishCallback = callback; }
    void SetClickEnabled(DWORD flag) { m_clickEnabled = flag; }

    // 0 linked, 1 refused, 2 already linked (the task manager's answer).
    DWORD Start(DWORD priority);
    void Finish();
    // 1 suspends (1 when it was linked, else 0); anything else resumes.
    DWORD Suspend(DWORD flag);
    DWORD SetTaskSuspended(DWORD flag)
    {
        Suspend(flag);
        return 1;
    }

    DWORD IsClicked() const { return m_clicked; }
    DWORD IsSkipped() const { return m_skip; }
    DWORD GetStoredPriority() const { return m_storedPriority; }

    DWORD m_clickEnabled = 1;
    DWORD m_clicked = 0;  // survives Finish, so an owner can ask afterwards
    DWORD m_skip = 0;     // cleared by Start and Finish
    CTask* m_owner = nullptr;
    DWORD m_storedPriority = kDefaultPriority;
    FinishCallback m_finishCallback = nullptr;

private:
    DWORD Link();
};
