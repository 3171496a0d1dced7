// The game's named variables, defined by "variable.csv": numeric ones with
// limits and text ones. Names are compared without regard to case; a name
// that begins with "G_" (any case) is global, which the readers of the
// system data and the save files act on.
#pragma once

#include <cstddef>

#include "platform/types.h"

inline constexpr DWORD kVariableNameSize = 32;
inline constexpr DWORD kVariableTextSize = 256;

// The record layout kept in save files and "option.dat".
struct CNumberVariable {
    DWORD line;  // 0-based data line of "variable.csv"
    char name[kVariableNameSize];  // NUL-terminated unless it fills the field
    std::int32_t value;
    std::int32_t minimum;
    std::int32_t maximum;
};
static_assert(sizeof(CNumberVariable) == 48);

struct CTextVariable {
    DWORD line;
    char name[kVariableNameSize];
    char text[kVariableTextSize];  // always NUL-terminated
};
static_assert(sizeof(CTextVariable) == 292);

// True for a name beginning with "G_" in any case.
bool IsGlobalVariableName(const char* name);

class CVariableTable {
public:
    CVariableTable() = default;
    CVariableTable(const CVariableTable&) = delete;
    CVariableTable& operator=(const CVariableTable&) = delete;
    virtual ~CVariableTable();

    // Reads the file whole from the data tables; 0 when it cannot be read
    // (the table is then empty).
    DWORD Load(const char* fileName);
    // Builds the table from the bytes of a "variable.csv"; 1.
    DWORD Parse(const char* text, DWORD size);
    DWORD Allocate(DWORD numberCount, DWORD textCount);

    DWORD GetLineCount() const { return m_lineCount; }
    DWORD GetNumberCount() const { return m_numberCount; }
    DWORD GetTextCount() const { return m_textCount; }
    CNumberVariable* GetNumberRecord(DWORD index) const;
    CTextVariable* GetTextRecord(DWORD index) const;
    CNumberVariable* FindNumber(const char* name) const;
    CTextVariable* FindText(const char* name) const;

    // 0 for an unknown name.
    int GetNumber(const char* name) const;
    // Clamps to the record's limits (the maximum wins over the minimum).
    DWORD SetNumber(const char* name, int value, DWORD notify);
    DWORD GetText(const char* name, char* out, DWORD size) const;
    DWORD SetText(const char* name, const char* text, DWORD notify);
    DWORD SetNumberRecord(const char* name, const CNumberVariable* record, DWORD notify);
    DWORD SetTextRecord(const char* name, const CTextVariable* record, DWORD notify);

private:
    void Free();
    // The variable viewer of the debug tools takes each change; in the game
    // its list stays empty, and until it is built nothing listens here.
    void NotifyViewer(DWORD line, const char* text) const;
    void ClearViewer() const;

    DWORD m_lineCount = 0;
    DWORD m_numberCount = 0;
    DWORD m_textCount = 0;
    CNumberVariable* m_numbers = nullptr;
    CTextVariable* m_texts = nullptr;
};
