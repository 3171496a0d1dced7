// Read-only registry, served from a registry file in the usual .reg text form:
//   [HKEY_CURRENT_USER\Software\NORVA\ZoraviMH1]
//   "INSTALL_PATH"="/home/me/game/"
//   "MEDIA_TYPE"=dword:00000001
// The file is the one named by VKT_REGISTRY, else
// $XDG_CONFIG_HOME/vkt/registry.reg (~/.config/vkt/registry.reg).
// The file is UTF-8; string values are handed to the program as Shift-JIS.
#pragma once

#include "platform/types.h"

struct HKEY__;
using HKEY = HKEY__*;
using REGSAM = DWORD;

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u)))

#define KEY_QUERY_VALUE 0x0001
#define KEY_READ 0x20019

#define REG_NONE 0
#define REG_SZ 1
#define REG_BINARY 3
#define REG_DWORD 4

// Results are ERROR_SUCCESS (0), ERROR_FILE_NOT_FOUND, ERROR_MORE_DATA
// (buffer too small; *size gets the needed size) as the real calls give.
LONG RegOpenKeyExA(HKEY parent, const char* subKey, DWORD options, REGSAM access, HKEY* out);
LONG RegQueryValueExA(HKEY key, const char* valueName, DWORD* reserved, DWORD* type, BYTE* data, DWORD* size);
LONG RegCloseKey(HKEY key);

namespace platform {
// Path of the registry file in use (for messages and tests).
const char* RegistryFilePath();
// Re-read the registry file on the next open (tests change it between cases).
void ReloadRegistry();
}  // namespace platform
