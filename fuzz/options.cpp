// Arbitrary bytes as "option.dat": read against a small variable table; a
// file that is refused must leave the block and the globals as they were.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/GameOptions.h"
#include "game/Variables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const char kCsv[] = "h\r\nINT,G_a,0,0,100\r\nINT,b,1,0,9\r\nSTR,G_t,x\r\nSTR,u,y\r\n";
    CVariableTable table;
    table.Parse(kCsv, sizeof kCsv - 1);
    CGameOptions block;
    SetDefaultOptions(&block);
    CGameOptions before = block;
    BYTE bits[kCgSeenBytes] = {};
    const DWORD ok = ParseOptionData(data, size, &table, &block, bits);
    if (!ok && (std::memcmp(&block, &before, sizeof block) != 0 || table.GetNumber("G_a") != 0)) std::abort();
    const int a = table.GetNumber("G_a");
    if (a < 0 || a > 100) std::abort();
    char text[kVariableTextSize];
    table.GetText("G_t", text, sizeof text);
    if (!std::memchr(text, 0, sizeof text)) std::abort();
    return 0;
}
