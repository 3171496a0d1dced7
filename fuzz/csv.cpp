// Arbitrary bytes as a comma-separated table: every line through the field
// readers, and the whole text through the list readers.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "game/DataLists.h"
#include "game/TextTable.h"

namespace {

// These lists live as long as the process, so each input is parsed over whatever the previous one
// left in them.
CEventCgList g_cgList;
CImageTable g_imageTable;
CHighlightTable g_highlights;
CAnimeList g_animeList;

void Check(bool ok)
{
    // Unlike assert, this still stops the run in a build with NDEBUG defined.
    if (!ok) std::abort();
}

// Every output ends inside its buffer.
void CheckTerminated(const char* out, std::size_t size) { Check(std::memchr(out, 0, size) != nullptr); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 20) return 0;
    const char* text = reinterpret_cast<const char*>(data);
    const DWORD length = static_cast<DWORD>(size);

    char line[kTokenSize];
    for (DWORD pos = 0; pos < length;) {
        const DWORD step = ReadLine(text + pos, length, pos, line, sizeof line);
        // The loop moves on by this amount, so a step of zero would never end.
        Check(step > 0);
        CheckTerminated(line, sizeof line);
        pos += step;
        // Eight fields are requested however few the line has, so columns past its end are tried
        // too.
        for (DWORD n = 0; n < 8; ++n) {
            char field[kFieldSize];
            std::memset(field, 'x', sizeof field);
            // The preset zero lets a field that was never written pass. The check below fails only
            // if the reader overwrites this last byte and leaves no zero anywhere in the buffer.
            field[sizeof field - 1] = 0;
            GetCsvField(line, sizeof line, field, sizeof field, ",", n);
            CheckTerminated(field, sizeof field);
            // Room for four characters and the zero, so that longer fields have to be cut.
            char small[5];
            std::memset(small, 0, sizeof small);
            GetCsvField(line, sizeof line, small, sizeof small, ",", n);
            CheckTerminated(small, sizeof small);
            int value = 0;
            GetCsvFieldInt(line, sizeof line, &value, ",", n);
        }
        char rest[kFieldSize];
        DropFirstField(line, static_cast<DWORD>(std::strlen(line)), rest, sizeof rest, ",");
        CheckTerminated(rest, sizeof rest);
    }
    char token[kFieldSize];
    for (DWORD pos = 0; pos < length; pos = ReadUntilDelimiter(text, length, pos, token, sizeof token, ",", "\x95\x5C"))
        CheckTerminated(token, sizeof token);
    // A result one past the length is still accepted.
    Check(SkipLine(text, length, "\n") <= length + 1);

    g_cgList.Parse(text, length);
    Check(g_cgList.GetCount() >= 0 && g_cgList.GetCount() <= static_cast<int>(CEventCgList::kMaxCount));
    g_imageTable.Parse(text, length);
    g_imageTable.Find("a");
    g_highlights.Parse(text, length);
    char overlay[32];
    g_highlights.Find("a", overlay, sizeof overlay);
    g_animeList.Parse(text, length);
    g_animeList.FindByName("a");
    return 0;
}
