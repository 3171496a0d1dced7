// Arbitrary bytes as "kidoku.dat": read them; when they read as a record,
// written out again they must read back to the same bytes, and every check
// and mark over the tables stays in bounds.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "game/ReadTextFlags.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CReadTextFlags record;
    std::string error;
    if (!record.Parse(data, size, &error)) {
        if (error.empty() || record.GetScriptCount() != 0) __builtin_trap();
        return 0;
    }
    const std::vector<BYTE> once = record.Serialize();
    CReadTextFlags again;
    if (!again.Parse(once.data(), once.size(), &error)) __builtin_trap();
    if (again.Serialize() != once) __builtin_trap();

    static const char kScript[] = "a<KW>\r\n<SltAdd x>\r\n[l]b<tw 1>\r\n";
    const LONG count = record.GetScriptCount();
    for (LONG s = -1; s <= count && s < 64; ++s) {
        const CReadTextScript* script = record.GetScript(s);
        const char* name = script ? script->name : "none.txt";
        record.SelectScript(name, static_cast<DWORD>(s) * 7u, kScript, sizeof kScript - 1);
        for (LONG m = -1; m < 4; ++m) record.IsMessageRead(s, m);
        record.IsCurrentMessageRead();
        record.MarkCurrentMessageRead();
        record.NextMessage();
        record.MarkCurrentMessageRead();
        record.IsCurrentChoiceRead();
        record.MarkChoiceRead(s);
        record.NextChoice();
        record.FindScript(name);
    }
    return 0;
}
