// The read-text record: one flag per message (page end) and per choice of
// every script, kept across runs in "sys\kidoku.dat", and where the running
// script stands in its message and choice counts.
#pragma once

#include <string>
#include <vector>

#include "game/ScriptParser.h"
#include "platform/types.h"

class CArcFile;

inline constexpr char kReadTextFileName[] = "kidoku.dat";

struct CReadTextScript {
    DWORD firstMessage = 0;  // messages of every script before this one
    LONG messageCount = 0;
    LONG choiceCount = 0;
    std::vector<BYTE> messageFlags;  // 1 = read
    std::vector<BYTE> choiceFlags;
    char name[kScriptNameSize] = {};  // folded, as the archive's directory gives it
};

class CReadTextFlags {
public:
    explicit CReadTextFlags(CScriptHost* host = nullptr);
    void SetHost(CScriptHost* host) { m_host = host; }

    DWORD Clear();
    // Fresh, all-unread tables for every script of the archive with a
    // message or a choice; 0 when there is none.
    DWORD Build(const CArcFile& archive);
    // The same over directory names in their order.
    DWORD Build(const std::vector<std::string>& names);
    // Reads "sys\" + fileName; a missing, short or damaged file gives fresh
    // tables (a damaged one is reported). Returns 1.
    DWORD Load(const CArcFile& archive, const char* fileName);
    DWORD Load(const std::vector<std::string>& names, const char* fileName);
    // Writes "sys\" + fileName beside the old file and then puts it in its
    // place. Returns 1, also when it cannot be written.
    DWORD Save(const char* fileName);

    // The file's bytes, and reading them back: Parse replaces the tables
    // only when the whole file is sound, else returns 0 with a reason.
    std::vector<BYTE> Serialize() const;
    DWORD Parse(const BYTE* data, size_t size, std::string* error);

    // Index of the entry whose name is exactly name, or -1.
    LONG FindScript(const char* name) const;
    // Makes the script (name folded as the archive does) current, with the
    // message and choice indices of the position. When it is not in the
    // table, no script is current and 0 is returned.
    DWORD SelectScript(const char* name, DWORD position);
    // The same with the script's text at hand.
    DWORD SelectScript(const char* name, DWORD position, const char* text, DWORD length);
    DWORD SetMessageIndexAt(const char* name, DWORD position);

    // Messages (choices) that end at or before position, or in the whole
    // script for -1; 0 when the script cannot be read.
    LONG CountMessages(const char* name, LONG position);
    LONG CountChoices(const char* name, LONG position);
    static LONG CountMessages(const char* text, DWORD length, LONG position);
    static LONG CountChoices(const char* text, DWORD length, LONG position);

    DWORD IsMessageRead(LONG script, LONG message);
    DWORD IsCurrentMessageRead() { return IsMessageRead(m_currentScript, m_currentMessage); }
    DWORD MarkCurrentMessageRead();
    DWORD NextMessage();
    DWORD NextChoice();
    DWORD IsCurrentChoiceRead() const;
    DWORD MarkChoiceRead(LONG index);

    // A ".txt" name other than "ver.txt".
    static DWORD IsScriptFile(const char* name);
    // Each name byte moves by the key's first letter (the key index restarts
    // after every byte, so the other letters never act); a byte that becomes
    // 0 ends the name when it is read back.
    static void ScrambleName(const char* name, BYTE field[kScriptNameSize]);
    static void UnscrambleName(const BYTE field[kScriptNameSize], char name[kScriptNameSize]);

    LONG GetScriptCount() const { return m_scriptCount; }
    const CReadTextScript* GetScript(LONG index) const;
    LONG GetCurrentScript() const { return m_currentScript; }
    LONG GetCurrentMessage() const { return m_currentMessage; }
    LONG GetCurrentChoice() const { return m_currentChoice; }

private:
    DWORD ReadScript(const char* name, std::vector<char>& text);
    std::string FilePath(const char* fileName);
    DWORD LoadFile(const char* fileName);

    CScriptHost* m_host;
    LONG m_scriptCount = 0;
    std::vector<CReadTextScript> m_scripts;
    LONG m_currentScript = 0;
    LONG m_currentMessage = 0;
    LONG m_currentChoice = 0;
    char m_currentName[kScriptNameSize] = {};
};
