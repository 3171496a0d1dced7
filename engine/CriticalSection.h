// A lock re-entrant for the thread that holds it.
#pragma once

#include "platform/sync.h"

class CCriticalSection {
public:
    CCriticalSection() { InitializeCriticalSection(&m_section); }
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;
    virtual ~CCriticalSection();

    void Enter();
    void Leave();

private:
    CRITICAL_SECTION m_section;
};
