#include "engine/Task.h"

#include <algorithm>

CTask::CTask()
{
    std::fill(std::begin(m_handlers), std::end(m_handlers), &CTask::Idle);
}

// The handler may belong to a class in which CTask is not the first base;
// the call is well defined then, but GCC's vptr check tests the adjusted
// object pointer against CTask and reports it falsely.
__attribute__((no_sanitize("vptr"))) void CTask::RunPhase(DWORD phase)
{
    if (m_kill || m_sleep || phase >= kPhaseCount) return;
    const PhaseHandler handler = m_handlers[phase];
    (this->*handler)();
}

void CTask::SetHandler(DWORD phase, PhaseHandler handler)
{
    if (phase >= kPhaseCount) return;
    m_handlers[phase] = handler ? handler : &CTask::Idle;
}

void CTask::LinkAfter(CTask* task)
{
    task->m_next = m_next;
    if (m_next) m_next->m_prev = task;
    m_next = task;
    task->m_prev = this;
}

CTaskManager::CTaskManager()
{
    m_head.SetName("HeadTask");
    m_tail.SetName("TailTask");
    m_head.m_priority = kHeadPriority;
    m_tail.m_priority = kTailPriority;
    m_head.LinkAfter(&m_tail);
}

CTaskManager::~CTaskManager()
{
    DeletePending();
}

DWORD CTaskManager::IsInList(const CTask* task) const
{
    for (const CTask* node = &m_head; node; node = node->m_next)
        if (node == task) return 1;
    return 0;
}

DWORD CTaskManager::Insert(CTask* task, DWORD priority)
{
    // The sentinels own the two extreme priorities.
    if (!task || priority == kHeadPriority || priority == kTailPriority) return 1;
    if (IsInList(task)) return 2;

    // A task unlinked and queued earlier is taken back by its re-insertion:
    // deleting it while linked would leave the list pointing at freed memory.
    auto queued = std::find(m_deleteQueue.begin(), m_deleteQueue.end(), task);
    if (queued != m_deleteQueue.end()) {
        m_deleteQueue.erase(std::remove(queued, m_deleteQueue.end(), task), m_deleteQueue.end());
        task->m_autoDelete = 1;  // cleared when it was queued
    }

    CTask* behind = &m_head;
    for (CTask* node = &m_head; node; node = node->m_next)
        if (node->m_priority < priority) behind = node;
    task->m_priority = priority;
    behind->LinkAfter(task);
    return 0;
}

void CTaskManager::Run(DWORD phase)
{
    m_queued = 0;
    // The next link is read after the call, so a task linked behind the
    // running one still runs in this pass.
    for (CTask* node = &m_head; node; node = node->m_next) node->RunPhase(phase);
    PurgeKilled();
}

void CTaskManager::PurgeKilled()
{
    CTask* node = m_head.m_next;
    while (node && node != &m_tail) {
        CTask* next = node->m_next;
        if (node->m_kill) {
            node->m_kill = 0;
            node->m_sleep = 0;
            UnlinkLinked(node);
        }
        node = next;
    }
}

DWORD CTaskManager::Unlink(CTask* task)
{
    // A task outside the list keeps stale links; joining them would cut
    // live tasks out of the list.
    if (!task || !task->m_next || !IsInList(task)) return 2;
    if (!task->m_prev) return 1;
    return UnlinkLinked(task);
}

DWORD CTaskManager::UnlinkLinked(CTask* task)
{
    task->m_prev->m_next = task->m_next;
    task->m_next->m_prev = task->m_prev;
    if (!task->m_autoDelete) return 0;
    task->m_autoDelete = 0;
    m_deleteQueue.push_back(task);
    m_queued = 1;
    return 3;
}

void CTaskManager::EndFrame()
{
    if (!m_queued) DeletePending();
}

void CTaskManager::DeletePending()
{
    // Taken out first: a destructor may unlink further tasks, which then
    // wait for the next deletion.
    std::vector<CTask*> doomed;
    doomed.swap(m_deleteQueue);
    for (CTask* task : doomed) delete task;
}

void CTaskManager::Clear()
{
    CTask* node = m_head.m_next;
    while (node && node != &m_tail) {
        CTask* next = node->m_next;
        node->m_kill = 0;
        UnlinkLinked(node);
        node = next;
    }
    DeletePending();
}
