// Reader of the .reg text form of the registry file.
#include "platform/registry_file.h"

#include <cstring>

#include "platform/charset.h"
#include "platform/registry.h"
#include "platform/sync.h"

namespace {

// Folds ASCII only and ignores the locale, so the bytes of multi-byte UTF-8 characters pass
// through unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Only narrows the view; the result still points into the caller's text and lives no longer than
// it.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// A quoted text at the start of `s` with the \\ and \" escapes; on success
// `s` is left behind the closing quote.
bool ReadQuoted(std::string_view& s, std::string* out)
{
    if (s.empty() || s.front() != '"') return false;
    out->clear();
    size_t i = 1;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"') {
            s.remove_prefix(i + 1);
            return true;
        }
        // A backslash before any other character is kept as it stands: \n in the file stays two
        // characters. The pair is taken in one step so that an escaped quote does not end the
        // text.
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
            *out += s[i + 1];
            i += 2;
            continue;
        }
        *out += c;
        ++i;
    }
    // Here `s` has not moved, though `out` already holds what was read. ReadData relies on that to
    // try the dword form on the same text.
    return false;  // no closing quote
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    c = Lower(c);
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Only `s` is folded, so the prefix must be passed in lower case.
bool StartsWithFolded(std::string_view s, std::string_view prefix)
{
    if (s.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Lower(s[i]) != prefix[i]) return false;
    return true;
}

// The data after '=': a quoted text or dword:XXXXXXXX. Anything else
// (hex:..., deletions, continuation lines) is not ours to read.
bool ReadData(std::string_view& s, platform::RegistryValue* value)
{
    std::string text;
    if (ReadQuoted(s, &text)) {
        value->type = REG_SZ;
        value->data = platform::Utf8ToCp932(text);
        // The closing NUL is part of the data and counts in its size: "abc" takes 4 bytes.
        value->data += '\0';
        return true;
    }
    if (!StartsWithFolded(s, "dword:")) return false;
    s.remove_prefix(6);
    DWORD v = 0;
    size_t n = 0;
    while (n < s.size() && HexDigit(s[n]) >= 0) {
        // Refuses a ninth digit before it could shift the first one out of the 32 bits. Fewer than
        // eight are fine: dword:1F gives 31.
        if (++n > 8) return false;
        v = (v << 4) | static_cast<DWORD>(HexDigit(s[n - 1]));
    }
    if (n == 0) return false;
    s.remove_prefix(n);
    value->type = REG_DWORD;
    // Stored low byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
    value->data.assign({static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                        static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)});
    return true;
}

// "NAME"=data or @=data, optionally followed by a ; comment.
bool ReadValueLine(std::string_view line, std::string* name, platform::RegistryValue* value)
{
    if (!line.empty() && line.front() == '@') {
        // The default value is stored under the empty name, which is also what FindValue looks up
        // for it.
        name->clear();
        line.remove_prefix(1);
    } else if (!ReadQuoted(line, name)) {
        return false;
    }
    line = Trim(line);
    if (line.empty() || line.front() != '=') return false;
    line = Trim(line.substr(1));
    if (!ReadData(line, value)) return false;
    line = Trim(line);
    // Trailing text other than a comment rejects the line, although `name` and `value` are already
    // filled; the caller must use them only on true.
    return line.empty() || line.front() == ';';
}

}  // namespace

namespace platform {

std::string CRegistryFile::FoldKey(std::string_view keyPath)
{
    std::string out;
    out.reserve(keyPath.size());
    size_t start = 0;
    // A path ending in a backslash gives one more pass with an empty part, which is dropped; the
    // step past the end then stops the loop.
    while (start <= keyPath.size()) {
        size_t end = keyPath.find('\\', start);
        if (end == std::string_view::npos) end = keyPath.size();
        const std::string_view part = Trim(keyPath.substr(start, end - start));
        if (!part.empty()) {
            if (!out.empty()) out += '\\';
            for (char c : part) out += Lower(c);
        }
        start = end + 1;
    }
    return out;
}

std::string CRegistryFile::FoldName(std::string_view name)
{
    std::string out(name);
    for (char& c : out) c = Lower(c);
    return out;
}

CRegistryFile CRegistryFile::Parse(std::string_view text)
{
    CRegistryFile file;
    // Skips a UTF-8 byte order mark, which would otherwise hide the '[' of a header on the first
    // line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::map<std::string, RegistryValue>* current = nullptr;
    std::string name;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = Trim(line);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            // "[-KEY]" deletes a key on import; here it is simply not a key.
            current = nullptr;
            // A header that fails these tests leaves `current` null, so the values under it are
            // dropped rather than added to the key before.
            if (line.size() >= 3 && line.back() == ']' && line[1] != '-') {
                std::string key = FoldKey(line.substr(1, line.size() - 2));
                // Creates the key even if no values follow, so HasKey finds an empty section. A
                // section that appears twice adds to the same map.
                if (!key.empty()) current = &file.m_keys[key];
            }
            continue;
        }
        RegistryValue value;
        // When a name is repeated within a key, the last readable line wins.
        if (current && ReadValueLine(line, &name, &value)) (*current)[FoldName(name)] = std::move(value);
    }
    return file;
}

bool CRegistryFile::HasKey(std::string_view keyPath) const
{
    const std::string key = FoldKey(keyPath);
    if (key.empty()) return false;
    if (m_keys.count(key)) return true;
    // The backslash keeps the match to whole components: with only "a\bc" stored, "a\b" does not
    // exist, but with "a\b\c" it does. Keys are sorted, so the first one not less than this prefix
    // settles it.
    const std::string below = key + '\\';
    auto it = m_keys.lower_bound(below);
    return it != m_keys.end() && it->first.compare(0, below.size(), below) == 0;
}

// The pointer leads into this object's map and is good only while the object lives and is not
// assigned over. A key that exists merely through a section below it has no values, so the result
// is null.
const RegistryValue* CRegistryFile::FindValue(std::string_view keyPath, std::string_view name) const
{
    auto key = m_keys.find(FoldKey(keyPath));
    if (key == m_keys.end()) return nullptr;
    auto value = key->second.find(FoldName(name));
    return value == key->second.end() ? nullptr : &value->second;
}

LONG CopyRegistryValue(const RegistryValue& value, DWORD* type, BYTE* data, DWORD* size)
{
    const auto needed = static_cast<DWORD>(value.data.size());
    // Set before the buffer is looked at, so the caller learns the type from a size query or a
    // failed copy too.
    if (type) *type = value.type;
    if (!data) {
        if (size) *size = needed;
        return ERROR_SUCCESS;
    }
    if (!size) return ERROR_INVALID_PARAMETER;
    // Nothing is copied in part: a 4-byte value and a 3-byte buffer leave the buffer untouched and
    // set *size to 4.
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(data, value.data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

}  // namespace platform
