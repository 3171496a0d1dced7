// Arbitrary bytes as "variable.csv": the table is built, then every record
// is looked up, set and read back by its own name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/Variables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 20) return 0;
    CVariableTable table;
    table.Parse(reinterpret_cast<const char*>(data), static_cast<DWORD>(size));
    // One byte longer than the stored name, which may fill its field without a terminating zero.
    char name[kVariableNameSize + 1];
    for (DWORD i = 0; i < table.GetNumberCount(); ++i) {
        const CNumberVariable* r = table.GetNumberRecord(i);
        std::memcpy(name, r->name, kVariableNameSize);
        name[kVariableNameSize] = 0;
        if (!table.FindNumber(name)) std::abort();
        // Flipping these bits tends to push a value out of a narrow range: 5 becomes 80, which a
        // record limited to 0 to 10 must not end up holding.
        table.SetNumber(name, r->value ^ 0x55, 1);
        const CNumberVariable* found = table.FindNumber(name);
        // A record whose minimum lies above its maximum has no value that could satisfy both, so
        // it is not checked.
        if (found->minimum <= found->maximum &&
            (found->value < found->minimum || found->value > found->maximum))
            std::abort();
    }
    for (DWORD i = 0; i < table.GetTextCount(); ++i) {
        const CTextVariable* r = table.GetTextRecord(i);
        if (!std::memchr(r->text, 0, sizeof r->text)) std::abort();
        std::memcpy(name, r->name, kVariableNameSize);
        name[kVariableNameSize] = 0;
        char text[kVariableTextSize];
        if (!table.GetText(name, text, sizeof text)) std::abort();
        // Writes back the text just read, so the setter runs with a string known to fit.
        table.SetText(name, text, 1);
    }
    table.GetNumber("G_");
    return 0;
}
