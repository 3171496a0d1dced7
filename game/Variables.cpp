/*
 * Parses CSV text into arrays of numeric and text records and serves them by name or by index.
 * Load reads the bytes and hands them to Parse, which goes over the text twice: once to count the
 * records of each type, then, after Allocate has made the arrays, once to fill them. Getters and
 * setters search from the first record on, so of two records with the same name and type they
 * reach the earlier. Setters report to the viewer only when notify is exactly 1. Record pointers
 * handed out point into the arrays and die with the next Load, Parse or Allocate.
 */
#include "game/Variables.h"

#include <cstdio>
#include <cstring>

#include "game/GameApp.h"
#include "game/TextTable.h"

namespace {

// A fixed name field: at most 32 bytes, cut at a character boundary, with
// no terminator when the name fills it.
void CopyNameField(char* field, const char* name)
{
    // The copy below adds no terminator, so a name shorter than the field ends at these zeros.
    std::memset(field, 0, kVariableNameSize);
    const std::size_t n = CutAtCharBoundary(name, std::strlen(name), kVariableNameSize);
    std::memcpy(field, name, n);
}

// Any other type, even an empty one, makes the line a numeric record.
bool IsTextType(const char* field) { return CompareNameNoCase(field, "STR", kFieldSize) == 0; }

}  // namespace

bool IsGlobalVariableName(const char* name)
{
    // The order matters: name[1] is read only once name[0] has matched, so an empty name is not
    // read past its terminator.
    return name && (name[0] == 'G' || name[0] == 'g') && name[1] == '_';
}

CVariableTable::~CVariableTable() { Free(); }

void CVariableTable::Free()
{
    delete[] m_numbers;
    delete[] m_texts;
    m_numbers = nullptr;
    m_texts = nullptr;
    // With the counts at 0 every lookup finds nothing, and a second Free does no harm.
    m_numberCount = 0;
    m_textCount = 0;
}

DWORD CVariableTable::Allocate(DWORD numberCount, DWORD textCount)
{
    Free();
    // The trailing parentheses zero the records; a count of 0 leaves the pointer null.
    if (numberCount) m_numbers = new CNumberVariable[numberCount]();
    if (textCount) m_texts = new CTextVariable[textCount]();
    m_numberCount = numberCount;
    m_textCount = textCount;
    return 1;
}

DWORD CVariableTable::Load(const char* fileName)
{
    Free();
    m_lineCount = 0;
    CGameApp* app = GetGameApp();
    char* data = nullptr;
    DWORD size = 0;
    if (!app || !app->ReadWholeFile(fileName, kDataTable, &data, &size)) {
        FreeBuffer(&data);
        return 0;
    }
    Parse(data, size);
    FreeBuffer(&data);
    return 1;
}

DWORD CVariableTable::Parse(const char* text, DWORD size)
{
    Free();
    m_lineCount = 0;
    char line[kTokenSize];
    char type[kFieldSize];

    // Counting: the header, then every line up to the first empty one.
    DWORD numbers = 0, texts = 0;
    for (DWORD pos = SkipLine(text, size, "\n"); pos < size;) {
        pos += ReadLine(text + pos, size, pos, line, sizeof line);
        if (!line[0]) break;
        type[0] = 0;
        GetCsvField(line, sizeof line, type, sizeof type, ",", 0);
        if (IsTextType(type))
            ++texts;
        else
            ++numbers;
        ++m_lineCount;
    }
    Allocate(numbers, texts);
    ClearViewer();

    // Filling: the same lines in the same order; lines beyond the counted
    // records find none left. Every field starts empty on every line.
    DWORD ni = 0, ti = 0, n = 0;
    for (DWORD pos = SkipLine(text, size, "\n"); pos < size; ++n) {
        pos += ReadLine(text + pos, size, pos, line, sizeof line);
        char name[kFieldSize] = {};
        char value[kFieldSize] = {};
        type[0] = 0;
        GetCsvField(line, sizeof line, type, sizeof type, ",", 0);
        GetCsvField(line, sizeof line, name, sizeof name, ",", 1);
        if (IsTextType(type)) {
            if (ti >= m_textCount) continue;
            CTextVariable& r = m_texts[ti++];
            GetCsvField(line, sizeof line, value, sizeof value, ",", 2);
            r.line = n;
            CopyNameField(r.name, name);
            CopyTextCut(r.text, sizeof r.text, value, std::strlen(value));
            NotifyViewer(r.line, r.text);
        } else {
            if (ni >= m_numberCount) continue;
            CNumberVariable& r = m_numbers[ni++];
            int v = 0, lo = 0, hi = 0;
            GetCsvFieldInt(line, sizeof line, &v, ",", 2);
            GetCsvFieldInt(line, sizeof line, &lo, ",", 3);
            GetCsvFieldInt(line, sizeof line, &hi, ",", 4);
            r.line = n;
            CopyNameField(r.name, name);
            r.value = v;  // as written: limits act from the first set on
            r.minimum = lo;
            r.maximum = hi;
            // The longest value, -2147483648, takes 11 characters and a terminator.
            char decimal[16];
            std::snprintf(decimal, sizeof decimal, "%d", v);
            NotifyViewer(r.line, decimal);
        }
    }
    return 1;
}

CNumberVariable* CVariableTable::GetNumberRecord(DWORD index) const
{
    return index < m_numberCount ? &m_numbers[index] : nullptr;
}

CTextVariable* CVariableTable::GetTextRecord(DWORD index) const
{
    return index < m_textCount ? &m_texts[index] : nullptr;
}

CNumberVariable* CVariableTable::FindNumber(const char* name) const
{
    if (!name) return nullptr;
    // The size bound is needed because a name that fills its field has no terminator.
    for (DWORD i = 0; i < m_numberCount; ++i)
        if (CompareNameNoCase(m_numbers[i].name, name, kVariableNameSize) == 0) return &m_numbers[i];
    return nullptr;
}

CTextVariable* CVariableTable::FindText(const char* name) const
{
    if (!name) return nullptr;
    for (DWORD i = 0; i < m_textCount; ++i)
        if (CompareNameNoCase(m_texts[i].name, name, kVariableNameSize) == 0) return &m_texts[i];
    return nullptr;
}

int CVariableTable::GetNumber(const char* name) const
{
    const CNumberVariable* r = FindNumber(name);
    return r ? r->value : 0;
}

DWORD CVariableTable::SetNumber(const char* name, int value, DWORD notify)
{
    CNumberVariable* r = FindNumber(name);
    if (!r) return 0;
    // With limits 0 and 10, 15 is stored as 10 and -3 as 0. With a minimum of 5 and a maximum of
    // 3, 4 first becomes 5 and then 3. When both limits are 0, every set stores 0.
    if (r->minimum > value) value = r->minimum;
    if (r->maximum <= value) value = r->maximum;
    r->value = value;
    if (notify == 1) {
        char decimal[16];
        std::snprintf(decimal, sizeof decimal, "%d", value);
        NotifyViewer(r->line, decimal);
    }
    return 1;
}

DWORD CVariableTable::GetText(const char* name, char* out, DWORD size) const
{
    const CTextVariable* r = FindText(name);
    if (!r) return 0;
    // strnlen keeps the read inside the field even if a caller wrote unterminated text through a
    // record pointer.
    CopyTextCut(out, size, r->text, strnlen(r->text, sizeof r->text));
    return 1;
}

DWORD CVariableTable::SetText(const char* name, const char* text, DWORD notify)
{
    CTextVariable* r = FindText(name);
    if (!r) return 0;
    // A null text empties the variable.
    CopyTextCut(r->text, sizeof r->text, text ? text : "", text ? std::strlen(text) : 0);
    if (notify == 1) NotifyViewer(r->line, r->text);
    return 1;
}

DWORD CVariableTable::SetNumberRecord(const char* name, const CNumberVariable* record, DWORD notify)
{
    CNumberVariable* r = FindNumber(name);
    if (!r || !record) return 0;
    *r = *record;
    // The copy took the record whole: the value is not clamped, and name, line and limits are
    // replaced too, so later lookups go by the new name.
    if (notify == 1) {
        char decimal[16];
        std::snprintf(decimal, sizeof decimal, "%d", r->value);
        NotifyViewer(r->line, decimal);
    }
    return 1;
}

DWORD CVariableTable::SetTextRecord(const char* name, const CTextVariable* record, DWORD notify)
{
    CTextVariable* r = FindText(name);
    if (!r || !record) return 0;
    *r = *record;
    r->text[sizeof r->text - 1] = 0;  // records from files may lack it
    if (notify == 1) NotifyViewer(r->line, r->text);
    return 1;
}

void CVariableTable::NotifyViewer(DWORD, const char*) const {}

void CVariableTable::ClearViewer() const {}
