// Critical sections, the last-error value and named mutexes.
//
// A named mutex is a file in a private folder; every handle holds a shared
// open-file-description lock on it. Creating tries an exclusive lock first:
// only when nobody holds the name does it succeed, so of two creators exactly
// one sees a fresh mutex. Locks go with the descriptor, so closing the handle
// or the death of the process frees the name. The files are never removed:
// removing one would let two processes lock two different files of one name.
#include "platform/sync.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>

#include "platform/charset.h"

void InitializeCriticalSection(CRITICAL_SECTION* cs) { cs->impl = new std::recursive_mutex; }

void DeleteCriticalSection(CRITICAL_SECTION* cs)
{
    delete static_cast<std::recursive_mutex*>(cs->impl);
    cs->impl = nullptr;
}

void EnterCriticalSection(CRITICAL_SECTION* cs) { static_cast<std::recursive_mutex*>(cs->impl)->lock(); }

void LeaveCriticalSection(CRITICAL_SECTION* cs) { static_cast<std::recursive_mutex*>(cs->impl)->unlock(); }

namespace {

thread_local DWORD t_lastError = 0;

struct MutexObject {
    int fd;  // -1 for a mutex without a name
};

std::mutex g_handlesMu;
std::set<MutexObject*>& Handles()
{
    static auto* handles = new std::set<MutexObject*>;
    return *handles;
}

HANDLE AddHandle(int fd)
{
    auto* m = new MutexObject{fd};
    std::lock_guard<std::mutex> lock(g_handlesMu);
    Handles().insert(m);
    return reinterpret_cast<HANDLE>(m);
}

bool KnownHandle(HANDLE h)
{
    std::lock_guard<std::mutex> lock(g_handlesMu);
    return Handles().count(reinterpret_cast<MutexObject*>(h)) != 0;
}

// Our own folder, private to the user: a folder somebody else made (in /tmp
// anyone can) is refused, since they could swap the lock files under us.
bool UsableFolder(const std::string& dir)
{
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat st{};
    if (lstat(dir.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 022) == 0;
}

// Path of the lock file of a Shift-JIS mutex name; empty (last error set) when
// there is no usable folder or the name cannot be a file name.
std::string LockFilePath(const char* name)
{
    std::string file = platform::Cp932ToUtf8(name);
    for (char& c : file)
        if (c == '/') c = '_';
    if (file == "." || file == "..") {
        SetLastError(ERROR_INVALID_NAME);
        return {};
    }
    std::string dir;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && UsableFolder(std::string(runtime) + "/vkt-mutex"))
        dir = std::string(runtime) + "/vkt-mutex";
    else if (UsableFolder("/tmp/vkt-mutex-" + std::to_string(geteuid())))
        dir = "/tmp/vkt-mutex-" + std::to_string(geteuid());
    else {
        SetLastError(ERROR_ACCESS_DENIED);
        return {};
    }
    return dir + "/" + file;
}

int Lock(int fd, short type, bool wait)
{
    struct flock fl{};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;  // the whole file; l_pid stays 0 as OFD locks require
    int r;
    do {
        r = fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
    } while (r != 0 && errno == EINTR);
    return r;
}

}  // namespace

DWORD GetLastError() { return t_lastError; }

void SetLastError(DWORD err) { t_lastError = err; }

namespace platform {

DWORD ErrorFromErrno(int err)
{
    switch (err) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EEXIST: return ERROR_ALREADY_EXISTS;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EXDEV: return ERROR_NOT_SAME_DEVICE;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENOTEMPTY: return ERROR_DIR_NOT_EMPTY;
    case EBUSY:
    case ETXTBSY: return ERROR_SHARING_VIOLATION;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ELOOP: return ERROR_INVALID_NAME;
    default: return ERROR_GEN_FAILURE;
    }
}

}  // namespace platform

HANDLE CreateMutexA(void* /*security*/, BOOL /*initialOwner*/, const char* name)
{
    if (!name || !*name) {
        HANDLE h = AddHandle(-1);
        SetLastError(ERROR_SUCCESS);
        return h;
    }
    const std::string path = LockFilePath(name);
    if (path.empty()) return nullptr;
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        SetLastError(platform::ErrorFromErrno(errno));
        return nullptr;
    }
    DWORD result;
    if (Lock(fd, F_WRLCK, false) == 0) {
        // Nobody held it: keep it, shared, like every other holder. The
        // conversion is atomic, so no one can slip in between.
        Lock(fd, F_RDLCK, false);
        result = ERROR_SUCCESS;
    } else if ((errno == EAGAIN || errno == EACCES) && Lock(fd, F_RDLCK, true) == 0) {
        // Held already (perhaps by a creator about to downgrade: then this waits a moment).
        result = ERROR_ALREADY_EXISTS;
    } else {
        const DWORD err = platform::ErrorFromErrno(errno);
        close(fd);
        SetLastError(err);
        return nullptr;
    }
    HANDLE h = AddHandle(fd);
    SetLastError(result);
    return h;
}

HANDLE OpenMutexA(DWORD /*access*/, BOOL /*inherit*/, const char* name)
{
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string path = LockFilePath(name);
    if (path.empty()) return nullptr;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : platform::ErrorFromErrno(errno));
        return nullptr;
    }
    // Only look: taking an exclusive lock to test would make a creator that
    // runs at this moment believe the name is held.
    struct flock probe{};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_GETLK, &probe) != 0 || probe.l_type == F_UNLCK || Lock(fd, F_RDLCK, true) != 0) {
        const bool unheld = probe.l_type == F_UNLCK;
        const DWORD err = unheld ? ERROR_FILE_NOT_FOUND : platform::ErrorFromErrno(errno);
        close(fd);
        SetLastError(err);
        return nullptr;
    }
    return AddHandle(fd);
}

BOOL ReleaseMutex(HANDLE mutex)
{
    if (KnownHandle(mutex)) return TRUE;
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

BOOL CloseHandle(HANDLE handle)
{
    auto* m = reinterpret_cast<MutexObject*>(handle);
    {
        std::lock_guard<std::mutex> lock(g_handlesMu);
        if (!Handles().erase(m)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    if (m->fd >= 0) close(m->fd);
    delete m;
    return TRUE;
}
