// The start-up settings record: a file path, a flag and a data folder. Nothing
// fills it in this system, so its flag stays 0 and the install folder is the
// data folder.
#pragma once

#include "platform/types.h"

class CInitSetting {
public:
    static constexpr DWORD kFilePathSize = 36;
    static constexpr DWORD kFlagOffsetInFile = 36;
    static constexpr DWORD kFileBytes = 304;

    CInitSetting() = default;
    virtual ~CInitSetting() = default;

    DWORD HasDataFolder() const { return m_hasDataFolder; }
    // 1 and the folder when the flag is set; else 0.
    DWORD GetDataFolder(char* out, DWORD size) const;
    // Clears the word at offset 36 of the file at the record's path; 1.
    DWORD ResetFileFlag() const;

    char m_filePath[kFilePathSize] = {};
    DWORD m_hasDataFolder = 0;
    char m_dataFolder[MAX_PATH] = {};
};
