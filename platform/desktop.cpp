/*
 * Answers desktop calls by passing them on: minimising goes to ShowWindow, the about box to
 * MessageBoxA, and opening a file or address to xdg-open in a child process. Under the headless
 * back end an accepted open request is recorded and no process starts.
 */
#include "platform/desktop.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"
#include "platform/charset.h"
#include "platform/dialog.h"
#include "platform/window.h"

extern char** environ;

HWND ImmGetDefaultIMEWnd(HWND window)
{
    platform::GetBackend().Record(std::string("ImmGetDefaultIMEWnd ") + (IsWindow(window) ? "-> none" : "-> no window"));
    return nullptr;
}

BOOL CloseWindow(HWND window)
{
    if (!IsWindow(window)) return FALSE;
    platform::GetBackend().Record("CloseWindow");
    ShowWindow(window, SW_MINIMIZE);
    return TRUE;
}

int ShellAboutA(HWND owner, const char* application, const char* otherText, HICON)
{
    // A null application name becomes an empty caption, because MessageBoxA would title a null one
    // "Error".
    return MessageBoxA(owner, otherText ? otherText : "", application ? application : "", MB_OK | MB_ICONINFORMATION)
               ? TRUE
               : FALSE;
}

namespace {

// The handle carries a plain number for comparison with kShellExecuteErrorLimit; it points to
// nothing.
HINSTANCE ShellResult(intptr_t code) { return reinterpret_cast<HINSTANCE>(code); }

constexpr intptr_t kShellFileNotFound = 2;
constexpr intptr_t kShellStarted = 42;

// Starts the opener without waiting; a detached waiter reaps it so that no
// zombie stays behind whatever the program does with SIGCHLD.
bool SpawnOpener(const std::string& target)
{
    std::string program = "xdg-open";
    // The list must end in null. Both strings outlive the spawn call, so the borrowed pointers
    // stay valid.
    std::vector<char*> argv{program.data(), const_cast<char*>(target.c_str()), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
    // The pid is captured by value because this function returns before the thread ends. A wait
    // broken by a signal is repeated, otherwise the child would stay unreaped.
    std::thread([pid] {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace

HINSTANCE ShellExecuteA(HWND, const char* operation, const char* file, const char* parameters, const char* directory,
                        int)
{
    if (operation && *operation && std::strcmp(operation, "open") != 0) return ShellResult(SE_ERR_NOASSOC);
    if ((parameters && *parameters) || (directory && *directory)) return ShellResult(SE_ERR_NOASSOC);
    if (!file || !*file) return ShellResult(kShellFileNotFound);
    const std::string target = platform::Cp932ToUtf8(file);
    if (platform::IsHeadless()) {
        platform::GetBackend().Record("ShellExecute open " + target);
        return ShellResult(kShellStarted);
    }
    return ShellResult(SpawnOpener(target) ? kShellStarted : kShellFileNotFound);
}
