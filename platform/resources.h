// The program's resources (string table and icons). The program hands its
// compiled-in table to the layer once at start; LoadStringA and LoadIconA
// then serve from it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

namespace platform {

struct StringResource {
    UINT id;
    const char* text;  // Shift-JIS
};

struct IconResource {
    UINT id;
    int width;
    int height;
    const std::uint32_t* argb;  // width x height pixels, 0xAARRGGBB, top row first
};

void SetProgramResources(const StringResource* strings, std::size_t stringCount, const IconResource* icons,
                         std::size_t iconCount);
// The icon behind a handle from LoadIconA, or null.
const IconResource* IconFromHandle(HICON icon);

}  // namespace platform
