// Text of the demo sources: UTF-8 with LF in the repository, CP932 with CR LF
// in the installation. A character that CP932 lacks is an error, never a '?'.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/charset.h"

namespace demo {

// Length in bytes of the UTF-8 sequence that starts with b (1 for a stray byte).
inline size_t Utf8SequenceLength(unsigned char b)
{
    if (b >= 0xF0) return 4;
    if (b >= 0xE0) return 3;
    if (b >= 0xC0) return 2;
    return 1;
}

// One piece of UTF-8 without line ends to CP932. Fails, naming the first
// character that does not come back unchanged, when CP932 lacks one.
inline bool Utf8PieceToCp932(std::string_view utf8, std::string* out, std::string* error)
{
    *out = platform::Utf8ToCp932(utf8);
    if (platform::Cp932ToUtf8(*out) == utf8) return true;
    for (size_t i = 0; i < utf8.size();) {
        const size_t n = std::min(Utf8SequenceLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
        const std::string_view ch = utf8.substr(i, n);
        if (platform::Cp932ToUtf8(platform::Utf8ToCp932(ch)) != ch) {
            *error = "\"" + std::string(ch) + "\" has no Shift-JIS (CP932) form";
            return false;
        }
        i += n;
    }
    *error = "text does not survive the conversion to Shift-JIS (CP932)";
    return false;
}

// A name (no line ends) to CP932.
inline bool NameToCp932(std::string_view utf8, std::string* out, std::string* error)
{
    if (utf8.find_first_of("\r\n") != std::string_view::npos) {
        *error = "a name holds a line end";
        return false;
    }
    return Utf8PieceToCp932(utf8, out, error);
}

// A whole text source to CP932 with CR LF line ends. LF and CR LF both end a
// line; a lone CR, a byte-order mark or a NUL is an error. *error names the line.
inline bool TextToCp932(std::string_view utf8, std::string* out, std::string* error)
{
    out->clear();
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF") {
        *error = "line 1: byte-order mark";
        return false;
    }
    int line = 1;
    while (!utf8.empty()) {
        size_t end = utf8.find('\n');
        const bool hasEnd = end != std::string_view::npos;
        std::string_view piece = utf8.substr(0, hasEnd ? end : utf8.size());
        utf8.remove_prefix(hasEnd ? end + 1 : utf8.size());
        if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
        std::string converted, why;
        if (piece.find('\r') != std::string_view::npos) why = "carriage return inside a line";
        else if (piece.find('\0') != std::string_view::npos) why = "NUL byte";
        else Utf8PieceToCp932(piece, &converted, &why);
        if (!why.empty()) {
            *error = "line " + std::to_string(line) + ": " + why;
            return false;
        }
        *out += converted;
        if (hasEnd) *out += "\r\n";
        ++line;
    }
    return true;
}

}  // namespace demo
