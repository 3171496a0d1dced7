// Arbitrary bytes as an image file held in memory: decoded as a BMP and as
// a PNG, and what decodes is read whole (pixels, spare rows, alpha plane)
// and turned into a plane as the mask loader does.
#include <cstddef>
#include <cstdint>

#include "engine/AlphaMap.h"
#include "engine/DIB.h"

namespace {

unsigned Touch(const CDIB& d)
{
    unsigned sum = 0;
    const BYTE* bits = d.GetBits();
    // Every image row and the two spare rows the bilinear readers reach.
    const std::size_t bytes = static_cast<std::size_t>(d.GetPitch()) * (static_cast<std::size_t>(d.GetHeight()) + 2);
    for (std::size_t i = 0; i < bytes; i += 61) sum += bits[i];
    const CAlphaMap& a = d.GetAlphaMap();
    for (LONG y = 0; y < a.GetHeight(); y += 7) sum += a.GetRow(y)[a.GetWidth() - 1];
    CAlphaMap mask;
    mask.CreateFrom24Bit(bits, d.GetWidth(), d.GetHeight());
    return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    volatile unsigned sink = 0;
    for (DWORD bmp : {1u, 0u}) {
        CDIB d;
        if (d.Decode(data, 0, static_cast<DWORD>(size), bmp) == 0) sink = sink + Touch(d);
    }
    return 0;
}
