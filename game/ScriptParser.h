// Scripts: Shift-JIS text of message runs, command tags in "<" ">", label
// lines in "[" "]" and "//" and "/* */" comments. CScriptParser cuts a script
// into units and a tag into its name and arguments; the script record holds
// the current script with its label table and call stack; CScriptState loads
// scripts and jumps in them for the game screen.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "platform/types.h"

class CReadTextFlags;

// The fixed buffers of the script language.
inline constexpr DWORD kScriptUnitSize = 1024;  // message text: at most 1023 bytes
inline constexpr DWORD kScriptTagSize = 260;    // a tag: at most 259 bytes
inline constexpr DWORD kScriptMaxArgs = 50;
inline constexpr DWORD kScriptArgSize = 260;    // an argument: at most 259 bytes
inline constexpr DWORD kScriptNameSize = 32;    // a script file name: at most 31 bytes
inline constexpr DWORD kLabelNameSize = 64;     // a label name: at most 63 bytes
inline constexpr int kCallStackSize = 100;

struct CScriptLabel {
    DWORD position;  // just after the label's "]"
    char name[kLabelNameSize];
};
static_assert(sizeof(CScriptLabel) == 68);

// Stored in save files as it stands.
struct CCallStack {
    LONG depth;
    DWORD positions[kCallStackSize];
    char names[kCallStackSize][kScriptNameSize];
};
static_assert(sizeof(CCallStack) == 3604);

struct CScriptRecord {
    char name[kScriptNameSize] = {};
    std::vector<char> text;
    LONG length = 0;
    LONG labelCount = 0;
    std::vector<CScriptLabel> labels;
    // Folded label name -> first index set under it, kept by SetLabel so
    // that a jump does not scan a long label table.
    std::unordered_map<std::string, LONG> labelIndex;
    CCallStack calls = {};
};

class CScriptParser {
public:
    CScriptParser();

    static bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

    // Reads the unit at position into out: a run of message text, or else the
    // next tag. Returns where the next unit starts; beyond length (out empty)
    // when no tag follows, since text after the last tag is never shown.
    DWORD ReadUnit(const char* text, DWORD length, DWORD position, char* out, DWORD outSize, DWORD keepLineBreaks);

    // Finds the next piece from open to close (comments skipped on the way,
    // a close inside "(" ")" does not count) and copies it, delimiters
    // included, into out (cut to fit). Returns the index of the close, or
    // end when the text ends first.
    static DWORD FindDelimited(const char* text, DWORD end, DWORD position, char* out, DWORD outSize, char open,
                               char close);
    // The same, also telling where the piece starts (end when there is none)
    // and whether its close was found.
    static DWORD FindDelimited(const char* text, DWORD end, DWORD position, char* out, DWORD outSize, char open,
                               char close, DWORD* start, bool* closed);

    // The next label, brackets included, into out; returns the index just
    // after its "]", or beyond length when no label follows.
    static DWORD ReadLabel(const char* text, DWORD length, DWORD position, char* out, DWORD outSize);
    static LONG CountLabels(const char* text, DWORD length);

    // Number of arguments of a tag, at most kScriptMaxArgs, and its command
    // name into nameOut.
    static LONG GetArgCount(const char* tag, char* nameOut, DWORD size);
    // Number of arguments as written, which may exceed kScriptMaxArgs.
    static LONG CountArgs(const char* tag);
    // 1 and the trimmed argument (0-based index), or 0 when there is none.
    static DWORD GetArgument(const char* tag, LONG index, char* out, DWORD size);

    // 0 when the stack already holds kCallStackSize entries.
    static DWORD PushCall(CScriptRecord& record, DWORD position, const char* name);
    // The remembered position, or -1 when the stack is empty.
    static LONG PopCall(CScriptRecord& record, char* nameOut, DWORD size);
    static void ClearCalls(CScriptRecord& record);

    static DWORD AllocLabels(CScriptRecord& record, LONG count);
    // label is "[name]" as read; an index outside the table stores nothing.
    static DWORD SetLabel(CScriptRecord& record, LONG index, const char* label, DWORD position);
    // Position of the first label of that name (any case), or -1.
    static LONG FindLabel(const CScriptRecord& record, const char* name);
    static void FreeLabels(CScriptRecord& record);
    // Counts, allocates and stores every label of the record's text.
    static void BuildLabels(CScriptRecord& record);

    // An overflowing unit shows a message box unless this is 0 (counting
    // passes and checks read scripts without the player).
    void SetOverflowBox(DWORD show) { m_overflowBox = show; }
    // Units cut for overflow since construction.
    DWORD GetOverflowCount() const { return m_overflowCount; }

private:
    char m_unit[kScriptUnitSize];
    DWORD m_unitCapacity = kScriptUnitSize;
    DWORD m_overflowBox = 1;
    DWORD m_overflowCount = 0;
};

// 1 unless the unit is a tag.
DWORD IsTextUnit(const char* unit);
// A speaker line "【name】text": 1 with the name and the text (one CR and
// then one LF after "】" skipped), each cut to fit. 0 when the unit does not
// begin with "【" or has no "】", and is then plain text.
DWORD SplitSpeakerLine(const char* unit, char* name, DWORD nameSize, char* text, DWORD textSize);
// 1 when equal with ASCII letters in any case; the second byte of a
// double-byte character compares exactly, as archive names do.
DWORD StrEqualNoCase(const char* a, const char* b);
// Removes leading and trailing blanks, tabs, CR, LF and full-width spaces.
void TrimBlanks(char* string);
// Copies at most size - 1 bytes, never ending inside a double-byte character.
void CopyBounded(char* out, DWORD size, const char* text, size_t length);
void CopyBounded(char* out, DWORD size, const char* text);

// Parses a whole script as the runner does and reports the first thing that
// would lose text, arguments or labels: a message run over 1023 bytes, a tag
// without ">", over 259 bytes, with over 50 arguments or ending the file (it
// never runs), a label without "]" or with a name over 63 bytes, the same
// label twice, a block comment without "*/", text after the last tag. 1 when
// clean, else 0 with the line number and the reason in *error (ASCII, with
// label names as written).
DWORD CheckScriptText(const char* text, DWORD length, std::string* error);

// What the script code needs of the game application.
class CScriptHost {
public:
    virtual ~CScriptHost() = default;
    // The whole script file through the file layer; 0 when it cannot be read
    // (the layer logs why).
    virtual DWORD ReadScript(const char* name, std::vector<char>& text) = 0;
    virtual DWORD IsArchiveMode() = 0;
    // 0 when the options switch read tracking off: every message counts as read.
    virtual DWORD IsReadTracking() = 0;
    // 1 and the value when a numeric variable of that name exists.
    virtual DWORD FindNumberVariable(const char* name, LONG* value) = 0;
    // install path + name; empty when it does not fit a path.
    virtual std::string MakeInstallFilePath(const char* name) = 0;
    virtual void CreateInstallFolder(const char* folder) = 0;
    // A line of the game error log: message + " [" + detail + "]".
    virtual void LogError(const char* message, const char* detail) = 0;
};

// The current script of the game screen: its record, the read position,
// loading and jumping.
class CScriptState {
public:
    CScriptState(CScriptHost* host, CReadTextFlags* readText);
    virtual ~CScriptState() = default;

    // 1. A name equal to the current one (any case) changes nothing; a file
    // that cannot be read leaves an empty script under the new name.
    DWORD LoadScript(const char* fileName);
    // 1 and the read position at the label, or 0 with nothing changed.
    DWORD JumpLabel(const char* label);
    // With an empty second text, a label of the current script; otherwise a
    // file and a label in it. The file changes only when it has the label.
    DWORD JumpFile(const char* first, const char* second);
    // A numeric variable's value, else the leading decimal integer.
    LONG GetArgValue(const char* argument);
    // "左", "中" and "右" place an image of w x h at the bottom, left, centre
    // or right; other text only sets y. Returns 1.
    static DWORD SetPosByKeyword(LONG width, LONG height, const char* keyword, LONG* x, LONG* y);

    CScriptRecord& GetRecord() { return m_script; }
    const CScriptRecord& GetRecord() const { return m_script; }
    DWORD GetReadPosition() const { return m_readPosition; }
    void SetReadPosition(DWORD position) { m_readPosition = position; }

protected:
    // Seam: the script viewer of the debug subsystem takes the loaded text here.
    virtual void ShowInScriptViewer(const char* /*text*/, LONG /*length*/, const char* /*name*/) {}

private:
    void SelectInReadText(DWORD position);

    CScriptHost* m_host;
    CReadTextFlags* m_readText;
    CScriptRecord m_script;
    DWORD m_readPosition = 0;
};
