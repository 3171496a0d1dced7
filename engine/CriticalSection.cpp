/*
 * Wraps one critical section for the object's lifetime; pair each Enter with Leave.
 */
#include "engine/CriticalSection.h"

CCriticalSection::~CCriticalSection()
{
    DeleteCriticalSection(&m_section);
}

void CCriticalSection::Enter()
{
    EnterCriticalSection(&m_section);
}

void CCriticalSection::Leave()
{
    LeaveCriticalSection(&m_section);
}
