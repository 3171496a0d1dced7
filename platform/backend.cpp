/*
 * Keeps the one back end of the process, made at first need and not replaced afterwards.
 */
#include "platform/backend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {

std::unique_ptr<Backend> MakeHeadlessBackend();
std::unique_ptr<Backend> MakeSdlBackend();

namespace {

std::unique_ptr<Backend>& Slot()
{
    static std::unique_ptr<Backend> backend;
    return backend;
}

bool g_headless = false;

}  // namespace

bool SelectBackend(const char* name)
{
    // Once a back end exists the call only tells whether it is the one named.
    if (Slot()) return std::strcmp(Slot()->Name(), name) == 0;
    if (std::strcmp(name, "headless") == 0) {
        g_headless = true;
        Slot() = MakeHeadlessBackend();
        return true;
    }
    if (std::strcmp(name, "sdl") == 0) {
        Slot() = MakeSdlBackend();
        return true;
    }
    return false;
}

Backend& GetBackend()
{
    if (!Slot()) {
        const char* env = std::getenv("VKT_PLATFORM");
        // An empty variable counts as unset.
        const char* name = env && *env ? env : "sdl";
        if (!SelectBackend(name)) {
            std::fprintf(stderr, "VKT_PLATFORM=%s is not a back end (sdl, headless); using sdl\n", name);
            SelectBackend("sdl");
        }
    }
    return *Slot();
}

bool IsHeadless()
{
    // Forces the choice first, since g_headless is set only when a back end is selected.
    GetBackend();
    return g_headless;
}

}  // namespace platform
