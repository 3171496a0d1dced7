// Arbitrary bytes as a script: read it unit by unit as the runner does, take
// every tag apart into its name and arguments and every speaker line into
// its name and text, through buffers of several sizes; build and look up its
// labels, count its messages and choices at each unit, and check it whole.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/ReadTextFlags.h"
#include "game/ScriptParser.h"

namespace {

void TakeApart(const char* tag)
{
    char name[64];
    char arg[kScriptArgSize];
    char small[3];
    const LONG count = CScriptParser::GetArgCount(tag, name, sizeof name);
    if (count < 0 || count > static_cast<LONG>(kScriptMaxArgs)) __builtin_trap();
    for (LONG i = 0; i <= count; ++i) {
        CScriptParser::GetArgument(tag, i, arg, sizeof arg);
        if (std::strlen(arg) >= sizeof arg) __builtin_trap();
        CScriptParser::GetArgument(tag, i, small, sizeof small);
    }
    CScriptParser::GetArgCount(tag, small, sizeof small);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static CScriptParser parser;
    parser.SetOverflowBox(0);
    const char* text = reinterpret_cast<const char*>(data);
    const DWORD length = static_cast<DWORD>(size);

    char unit[kScriptUnitSize];
    char tiny[5];
    int units = 0;
    for (DWORD at = 0; at < length; ++units) {
        const DWORD next = parser.ReadUnit(text, length, at, unit, sizeof unit, units & 1);
        if (next <= at) __builtin_trap();  // every unit moves on
        if (std::strlen(unit) >= sizeof unit) __builtin_trap();
        parser.ReadUnit(text, length, at, tiny, sizeof tiny, 0);
        if (!IsTextUnit(unit)) {
            TakeApart(unit);
        } else {
            char name[kScriptArgSize], said[kScriptArgSize], cut[3];
            SplitSpeakerLine(unit, name, sizeof name, said, sizeof said);
            SplitSpeakerLine(unit, cut, sizeof cut, cut, sizeof cut);
        }
        CReadTextFlags::CountMessages(text, length, static_cast<LONG>(at));
        at = next;
    }
    // The whole input as one tag, as a save file's or a fuzzer's text could be.
    const std::string whole(text, size);
    TakeApart(whole.c_str());

    CScriptRecord record;
    record.text.assign(text, text + size);
    record.length = static_cast<LONG>(size);
    CScriptParser::BuildLabels(record);
    for (const CScriptLabel& label : record.labels) {
        if (label.position > length + 1) __builtin_trap();
        const LONG found = CScriptParser::FindLabel(record, label.name);
        if (found < 0) __builtin_trap();
    }

    std::string error;
    CheckScriptText(text, length, &error);
    CReadTextFlags::CountChoices(text, length, -1);
    return 0;
}
