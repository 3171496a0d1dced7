#include "game/InitSetting.h"

#include <cstdio>
#include <cstring>

#include "game/TextTable.h"
#include "platform/files.h"

DWORD CInitSetting::GetDataFolder(char* out, DWORD size) const
{
    if (m_hasDataFolder != 1) return 0;
    CopyTextCut(out, size, m_dataFolder, strnlen(m_dataFolder, sizeof m_dataFolder));
    return 1;
}

DWORD CInitSetting::ResetFileFlag() const
{
    char path[kFilePathSize + 1] = {};
    std::memcpy(path, m_filePath, kFilePathSize);
    if (!path[0]) return 1;
    std::FILE* f = std::fopen(platform::MapPath(path).c_str(), "r+b");
    if (!f) return 1;
    BYTE bytes[kFileBytes] = {};
    const std::size_t got = std::fread(bytes, 1, sizeof bytes, f);
    // Only a file that holds the word is written back, and only with what
    // was read: a short file is neither padded nor grown.
    if (got >= kFlagOffsetInFile + 4) {
        std::memset(bytes + kFlagOffsetInFile, 0, 4);
        std::rewind(f);
        std::fwrite(bytes, 1, got, f);
    }
    std::fclose(f);
    return 1;
}
