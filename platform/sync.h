// Critical sections, named mutexes, handles and the last-error value.
#pragma once

#include "platform/types.h"

// Re-entrant for the thread that holds it, as a Win32 critical section is.
struct CRITICAL_SECTION {
    void* impl;
};

void InitializeCriticalSection(CRITICAL_SECTION* cs);
void DeleteCriticalSection(CRITICAL_SECTION* cs);
void EnterCriticalSection(CRITICAL_SECTION* cs);
void LeaveCriticalSection(CRITICAL_SECTION* cs);

#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_GEN_FAILURE 31L
#define ERROR_SHARING_VIOLATION 32L
#define ERROR_FILE_EXISTS 80L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_DISK_FULL 112L
#define ERROR_INVALID_NAME 123L
#define ERROR_DIR_NOT_EMPTY 145L
#define ERROR_ALREADY_EXISTS 183L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_MORE_DATA 234L

#define MUTEX_ALL_ACCESS 0x001F0001
#define SYNCHRONIZE 0x00100000

DWORD GetLastError();
void SetLastError(DWORD err);

namespace platform {
// The Win32 error code closest to a POSIX errno value.
DWORD ErrorFromErrno(int err);
}  // namespace platform

// A named mutex exists while some process holds a handle to it. Creation is
// atomic: of two processes creating the same name at once, exactly one gets
// a fresh mutex and the other gets ERROR_ALREADY_EXISTS from GetLastError().
// A process that dies releases its names. Names are Shift-JIS. Without a
// name (null or empty) the mutex is private to the handle.
// ReleaseMutex keeps the name: only closing the last handle frees it.
HANDLE CreateMutexA(void* security, BOOL initialOwner, const char* name);
HANDLE OpenMutexA(DWORD access, BOOL inherit, const char* name);
BOOL ReleaseMutex(HANDLE mutex);
BOOL CloseHandle(HANDLE handle);
