// The registry file behind RegOpenKeyExA / RegQueryValueExA: the reader of the
// .reg text and the copy-out rules of a value.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace platform {

struct RegistryValue {
    DWORD type;        // REG_SZ or REG_DWORD
    std::string data;  // REG_SZ: Shift-JIS text and its NUL; REG_DWORD: 4 little-endian bytes
};

class CRegistryFile {
public:
    // Reads .reg text (UTF-8, LF or CR LF). Lines it cannot read are skipped.
    static CRegistryFile Parse(std::string_view text);

    // Key paths are full UTF-8 paths ("HKEY_CURRENT_USER\Software\NORVA"),
    // value names UTF-8; both are matched without regard to ASCII case.
    // A key exists when it has a section of its own or one below it.
    bool HasKey(std::string_view keyPath) const;
    // An empty name is the key's default value (written "@").
    const RegistryValue* FindValue(std::string_view keyPath, std::string_view name) const;

    // The form keys and names are stored in: ASCII folded to lower case;
    // for keys also blanks around, empty components and a closing '\' dropped.
    static std::string FoldKey(std::string_view keyPath);
    static std::string FoldName(std::string_view name);

private:
    std::map<std::string, std::map<std::string, RegistryValue>> m_keys;
};

// Hands a value out as RegQueryValueExA does: *type set when asked; with no
// data buffer only the size needed; ERROR_MORE_DATA and the size needed when
// the buffer is too small.
LONG CopyRegistryValue(const RegistryValue& value, DWORD* type, BYTE* data, DWORD* size);

}  // namespace platform
