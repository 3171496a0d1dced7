// Units of per-frame work and the list that runs them in priority order.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"

class CTask {
public:
    // A phase handler is a member function of the task itself; subclasses
    // store theirs with static_cast<CTask::PhaseHandler>(&Derived::Method).
    using PhaseHandler = void (CTask::*)();
    static constexpr DWORD kPhaseCount = 16;

    CTask();
    CTask(const CTask&) = delete;
    CTask& operator=(const CTask&) = delete;

    // Calls handler[phase] unless the task sleeps or is killed.
    virtual void RunPhase(DWORD phase);
    virtual ~CTask() = default;

    void SetName(const std::string& name) { m_name = name; }
    const std::string& GetName() const { return m_name; }
    // A null handler stands for the empty one.
    void SetHandler(DWORD phase, PhaseHandler handler);
    // Links task directly behind this one.
    void LinkAfter(CTask* task);

    DWORD m_sleep = 0;       // stays linked, runs nothing
    DWORD m_kill = 0;        // runs nothing, unlinked at the end of the current Run
    DWORD m_autoDelete = 0;  // the manager deletes the task once it is unlinked
    std::string m_name = "DefaultName";
    PhaseHandler m_handlers[kPhaseCount];
    DWORD m_priority = 0;
    CTask* m_next = nullptr;
    CTask* m_prev = nullptr;

private:
    void Idle() {}
};

// Keeps tasks in ascending priority between a head and a tail sentinel.
// Unlinking leaves a task's own links as they were (a handler that unlinks
// the running task lets the pass go on), so membership is always decided by
// walking from the head.
class CTaskManager {
public:
    static constexpr DWORD kHeadPriority = 0;
    static constexpr DWORD kTailPriority = 0xFFFFFFFF;

    CTaskManager();
    CTaskManager(const CTaskManager&) = delete;
    CTaskManager& operator=(const CTaskManager&) = delete;
    // Deletes the queued tasks; linked tasks belong to their owners.
    virtual ~CTaskManager();

    DWORD IsInList(const CTask* task) const;
    // 0 linked; 1 refused (null task, priority 0 or 0xFFFFFFFF); 2 already
    // in the list (nothing changes, not even the priority). Among equal
    // priorities the task linked last runs first.
    DWORD Insert(CTask* task, DWORD priority);
    // Runs one phase from head to tail, then unlinks the killed tasks.
    void Run(DWORD phase);
    void PurgeKilled();
    // 2 not in the list (or the tail), 1 the head, 3 unlinked and queued for
    // deletion, 0 unlinked.
    DWORD Unlink(CTask* task);
    void BeginFrame() {}
    // Deletes the queued tasks unless the last Run queued some: a task
    // unlinked while drawing lives until a later frame's end.
    void EndFrame();
    void DeletePending();
    // Unlinks every task and deletes the auto-delete ones at once.
    void Clear();

    CTask m_head;
    CTask m_tail;
    std::vector<CTask*> m_deleteQueue;
    DWORD m_queued = 0;  // a task was queued since the last Run began

private:
    DWORD UnlinkLinked(CTask* task);
};
