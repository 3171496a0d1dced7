// Arbitrary bytes as a parts list, then a few hundred frames of its
// animation; every part index the animation reaches must lie in the list.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/ObjectSurface.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 16) return 0;
    CObjectSurface object;
    object.ParseParts(reinterpret_cast<const char*>(data), static_cast<DWORD>(size), "fuzz.csv");
    const int count = object.GetPartCount();
    if (count < 0 || count > 1000) std::abort();
    for (int i = 0; i < count; ++i) {
        const SObjectPart* part = object.GetPart(i);
        if (!part || strnlen(part->image, sizeof part->image) >= sizeof part->image) std::abort();
    }
    object.SetLoop(size % 2);
    CObjectSurface::s_partFrame = 0;
    CObjectSurface::s_partIndex = size > 0 ? data[0] : 0;  // another list's index
    for (int i = 0; i < 300; ++i) object.DrawParts(nullptr, 0, 0, 255);
    return 0;
}
