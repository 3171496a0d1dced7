// Code-page 932 (Shift-JIS as Windows uses it) and UTF-8 conversion, for the
// edges of the operating system: titles, message boxes, file names, fonts.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Undecodable bytes become U+FFFD; never fails.
std::string Cp932ToUtf8(std::string_view sjis);
// Characters that CP932 lacks become '?'; never fails.
std::string Utf8ToCp932(std::string_view utf8);
// True when b is a CP932 lead byte (0x81-0x9F, 0xE0-0xFC).
inline bool IsSjisLead(unsigned char b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace platform
