/*
 * Looks up strings and icons by number in two tables that SetProgramResources registers. Only the
 * pointers are kept, so the tables must outlive every lookup and every icon handle. An icon handle
 * is the address of its table entry, which LoadIconA gives out and IconFromHandle turns back.
 * Before registration both tables are empty and lookups find nothing.
 */
#include "platform/resources.h"

#include <cstring>

#include "platform/window.h"

namespace {

const platform::StringResource* g_strings = nullptr;
std::size_t g_stringCount = 0;
const platform::IconResource* g_icons = nullptr;
std::size_t g_iconCount = 0;

}  // namespace

namespace platform {

void SetProgramResources(const StringResource* strings, std::size_t stringCount, const IconResource* icons,
                         std::size_t iconCount)
{
    g_strings = strings;
    g_stringCount = stringCount;
    g_icons = icons;
    g_iconCount = iconCount;
}

const IconResource* IconFromHandle(HICON icon)
{
    // The handle is compared with entry addresses and never followed, so a foreign or null one
    // just gives null.
    for (std::size_t i = 0; i < g_iconCount; ++i)
        if (reinterpret_cast<HICON>(const_cast<IconResource*>(&g_icons[i])) == icon) return &g_icons[i];
    return nullptr;
}

}  // namespace platform

HICON LoadIconA(HINSTANCE, const char* name)
{
    // The pointer itself carries the numeric id, so it is never read as text.
    const auto id = static_cast<UINT>(reinterpret_cast<std::uintptr_t>(name));
    for (std::size_t i = 0; i < g_iconCount; ++i)
        if (g_icons[i].id == id) return reinterpret_cast<HICON>(const_cast<platform::IconResource*>(&g_icons[i]));
    return nullptr;
}

int LoadStringA(HINSTANCE, UINT id, char* buffer, int size)
{
    if (!buffer || size <= 0) return 0;
    for (std::size_t i = 0; i < g_stringCount; ++i) {
        if (g_strings[i].id != id) continue;
        const std::size_t len = std::strlen(g_strings[i].text);
        // Leaves room for the NUL: "hello" into a buffer of 4 gives "hel" and returns 3.
        const std::size_t n = len < static_cast<std::size_t>(size - 1) ? len : static_cast<std::size_t>(size - 1);
        std::memcpy(buffer, g_strings[i].text, n);
        buffer[n] = 0;
        return static_cast<int>(n);
    }
    buffer[0] = 0;
    return 0;
}

HINSTANCE GetModuleHandleA(const char*) { return reinterpret_cast<HINSTANCE>(0x400000); }
