// Files and folders. The program names files with Shift-JIS paths that use
// '\' as separator (a 0x5C trail byte of a double-byte character is not a
// separator). They are mapped to UTF-8 POSIX paths, and each component is
// matched against what exists without regard to case, as Windows does.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

namespace platform {

// Maps a Shift-JIS program path to the host path that exists (or would be
// created): separators turned into '/', components matched case-insensitively
// against existing entries; components that do not exist are kept as given.
std::string MapPath(std::string_view sjisPath);

}  // namespace platform

// Current directory, as a Shift-JIS path with '\' separators. Returns the
// length written (without the NUL), or the size needed when the buffer is too
// small, or 0 on failure.
DWORD GetCurrentDirectoryA(DWORD bufferSize, char* buffer);
BOOL SetCurrentDirectoryA(const char* path);
BOOL CreateDirectoryA(const char* path, void* security);
BOOL DeleteFileA(const char* path);
// Does not replace an existing target (MoveFileA semantics).
BOOL MoveFileA(const char* from, const char* to);
BOOL CopyFileA(const char* from, const char* to, BOOL failIfExists);
