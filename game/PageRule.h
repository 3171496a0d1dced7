// Which tags end a page and which add a choice. The script runner and the
// read-text record's counts both decide by these, so a page the runner ends
// is always a message the record counts.
#pragma once

namespace script_rule {

inline bool EqualNoCaseAscii(char a, char b)
{
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    return a == b;
}

// True when unit starts with prefix (ASCII letters in any case).
inline bool StartsWithNoCase(const char* unit, const char* prefix)
{
    for (; *prefix; ++unit, ++prefix)
        if (!*unit || !EqualNoCaseAscii(*unit, *prefix)) return false;
    return true;
}

// True when unit is text, whole (ASCII letters in any case).
inline bool EqualsNoCase(const char* unit, const char* text)
{
    for (; *text; ++unit, ++text)
        if (!*unit || !EqualNoCaseAscii(*unit, *text)) return false;
    return *unit == '\0';
}

}  // namespace script_rule

// A page ends at the whole tag "<KW>" or at any tag that begins "<TW", both
// in any case. "<KW 1>" waits for a click but is no page end.
inline bool IsPageEndTag(const char* unit)
{
    if (!unit) return false;
    if (script_rule::StartsWithNoCase(unit, "<TW")) return true;
    return script_rule::EqualsNoCase(unit, "<KW>");
}

// A tag that begins "<SltAdd", in any case, adds one choice.
inline bool IsChoiceTag(const char* unit)
{
    return unit && script_rule::StartsWithNoCase(unit, "<SltAdd");
}
