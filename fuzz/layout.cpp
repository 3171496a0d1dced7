// Arbitrary bytes as a stored layout table: descrambled in place as every
// loader does, then read line by line and field by field; scrambling the
// result again must give the stored bytes back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/DataKeys.h"
#include "game/TextTable.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 20) return 0;
    std::vector<char> table(data, data + size);
    const DWORD length = static_cast<DWORD>(size);
    Descramble(table.data(), length, kLayoutTableKey);

    char line[kTokenSize];
    for (DWORD pos = 0; pos < length;) {
        pos += ReadLine(table.data() + pos, length, pos, line, sizeof line);
        for (DWORD n = 0; n < 40; ++n) {
            int value = 0;
            if (!GetCsvFieldInt(line, sizeof line, &value, ",", n) && n > 4) break;
            char field[kFieldSize];
            GetCsvField(line, sizeof line, field, sizeof field, ",", n);
            if (!std::memchr(field, 0, sizeof field)) std::abort();
        }
    }
    Scramble(table.data(), length, kLayoutTableKey);
    if (size && std::memcmp(table.data(), data, size) != 0) std::abort();
    return 0;
}
