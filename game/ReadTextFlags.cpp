/*
 * Keeps, for each script, one byte per message and per choice that tells whether the player has
 * seen it. Load takes the tables from the saved file or, failing that, Build counts page ends and
 * choice tags in the scripts. SelectScript then sets the current script and turns a text position
 * into message and choice indexes, which NextMessage and NextChoice move on and the Mark and Is
 * methods use. Counting goes through CountUnits in both cases, so indexes and table sizes follow
 * the same rules. Save writes the tables back in the layout that Parse reads.
 */
#include "game/ReadTextFlags.h"

#include <cstdio>
#include <cstring>

#include "engine/ArcFile.h"
#include "engine/DataKeys.h"
#include "game/PageRule.h"
#include "platform/files.h"

namespace {

// Far beyond any real record; a bigger file is taken as damaged.
constexpr size_t kMaxFileSize = 64u << 20;

// Writes the low byte first whatever the machine's own order: 0x0102 becomes 02 01 00 00. GetWord
// is its inverse.
void PutWord(std::vector<BYTE>& out, DWORD v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<BYTE>(v >> (8 * i)));
}

DWORD GetWord(const BYTE* p)
{
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
           static_cast<DWORD>(p[3]) << 24;
}

// Walks the units of a script and counts the page ends and the choices among
// the units that end at or before position (all of them for -1).
void CountUnits(const char* text, DWORD length, LONG position, LONG* messages, LONG* choices)
{
    LONG m = 0, c = 0;
    if (text) {
        CScriptParser parser;
        parser.SetOverflowBox(0);
        char unit[kScriptUnitSize];
        for (DWORD at = 0; at < length;) {
            const DWORD next = parser.ReadUnit(text, length, at, unit, sizeof unit, 0);
            // The unit's end decides, not its start: a four-byte "<KW>" at offset 10 ends at 14,
            // so it counts for position 14 but not for 13.
            if (position != -1 && next > static_cast<DWORD>(position)) break;
            if (unit[0] == '<') {
                if (IsPageEndTag(unit)) ++m;
                if (IsChoiceTag(unit)) ++c;
            }
            at = next;
        }
    }
    if (messages) *messages = m;
    if (choices) *choices = c;
}

}  // namespace

CReadTextFlags::CReadTextFlags(CScriptHost* host) : m_host(host) {}

// The current script becomes 0, not -1. With the table empty, the range checks in the Mark and Is
// methods still turn that index away.
DWORD CReadTextFlags::Clear()
{
    m_scripts.clear();
    m_scriptCount = 0;
    m_currentScript = 0;
    m_currentMessage = 0;
    m_currentChoice = 0;
    std::memset(m_currentName, 0, sizeof m_currentName);
    return 1;
}

// The text is emptied first, so the buffer that Build reuses does not carry one script into the
// next.
DWORD CReadTextFlags::ReadScript(const char* name, std::vector<char>& text)
{
    text.clear();
    return m_host && m_host->ReadScript(name, text) ? 1 : 0;
}

// The directory's keys are already folded, which is the form SelectScript searches for.
DWORD CReadTextFlags::Build(const CArcFile& archive)
{
    std::vector<std::string> names;
    names.reserve(archive.GetDirectory().size());
    for (const auto& [folded, entry] : archive.GetDirectory()) names.push_back(folded);
    return Build(names);
}

DWORD CReadTextFlags::Build(const std::vector<std::string>& names)
{
    Clear();
    DWORD total = 0;
    std::vector<char> text;
    for (const std::string& name : names) {
        if (!IsScriptFile(name.c_str()) || !ReadScript(name.c_str(), text)) continue;
        const DWORD length = static_cast<DWORD>(text.size());
        LONG messages = 0, choices = 0;
        CountUnits(text.data(), length, -1, &messages, &choices);
        // A script with neither messages nor choices gets no entry, so SelectScript returns 0 for
        // it.
        if (messages < 1 && choices < 1) continue;
        CReadTextScript entry;
        // The number of messages in all earlier entries. Scripts with 3, 0 and 5 messages, the
        // second having choices, start at 0, 3 and 3.
        entry.firstMessage = total;
        entry.messageCount = messages;
        entry.choiceCount = choices;
        entry.messageFlags.assign(static_cast<size_t>(messages), 0);
        entry.choiceFlags.assign(static_cast<size_t>(choices), 0);
        CopyBounded(entry.name, sizeof entry.name, name.c_str());
        m_scripts.push_back(std::move(entry));
        total += static_cast<DWORD>(messages);
    }
    m_scriptCount = static_cast<LONG>(m_scripts.size());
    return m_scriptCount > 0 ? 1 : 0;
}

std::string CReadTextFlags::FilePath(const char* fileName)
{
    const std::string name = std::string("sys\\") + (fileName ? fileName : "");
    return m_host ? m_host->MakeInstallFilePath(name.c_str()) : name;
}

// Returns 0 whenever the tables must be built afresh. A file that cannot be opened passes
// silently, while one that is too big, unreadable or malformed is logged with its reason.
DWORD CReadTextFlags::LoadFile(const char* fileName)
{
    const std::string path = FilePath(fileName);
    if (path.empty()) return 0;
    std::FILE* file = std::fopen(platform::MapPath(path).c_str(), "rb");
    if (!file) return 0;  // none yet: fresh tables, nothing to report
    std::vector<BYTE> data;
    BYTE chunk[65536];
    bool tooBig = false;
    for (;;) {
        const size_t got = std::fread(chunk, 1, sizeof chunk, file);
        if (got == 0) break;
        // Tested before the chunk is added, so the buffer does not grow past the limit.
        if (data.size() + got > kMaxFileSize) {
            tooBig = true;
            break;
        }
        data.insert(data.end(), chunk, chunk + got);
    }
    // The stream's error state has to be asked for before fclose ends the stream.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    std::string error;
    if (tooBig)
        error = "too big";
    else if (failed)
        error = "read error";
    else if (Parse(data.data(), data.size(), &error))
        return 1;
    if (m_host) m_host->LogError("[×]既読データが壊れていたので作り直しました", (path + ": " + error).c_str());
    return 0;
}

// A file that parses is taken as it stands; the archive is consulted only when LoadFile fails. The
// result is 1 even if Build finds no script.
DWORD CReadTextFlags::Load(const CArcFile& archive, const char* fileName)
{
    Clear();
    if (!LoadFile(fileName)) Build(archive);
    return 1;
}

DWORD CReadTextFlags::Load(const std::vector<std::string>& names, const char* fileName)
{
    Clear();
    if (!LoadFile(fileName)) Build(names);
    return 1;
}

// Writes a zero word and the script count, then for each script the message count and flags, the
// choice count and flags, the first message number and the scrambled name. Three messages and two
// choices take 4 + 3 + 4 + 2 + 4 = 17 bytes plus the name field.
std::vector<BYTE> CReadTextFlags::Serialize() const
{
    std::vector<BYTE> out;
    PutWord(out, 0);
    PutWord(out, static_cast<DWORD>(m_scripts.size()));
    for (const CReadTextScript& s : m_scripts) {
        PutWord(out, static_cast<DWORD>(s.messageFlags.size()));
        out.insert(out.end(), s.messageFlags.begin(), s.messageFlags.end());
        PutWord(out, static_cast<DWORD>(s.choiceFlags.size()));
        out.insert(out.end(), s.choiceFlags.begin(), s.choiceFlags.end());
        PutWord(out, s.firstMessage);
        BYTE field[kScriptNameSize];
        ScrambleName(s.name, field);
        out.insert(out.end(), field, field + kScriptNameSize);
    }
    return out;
}

// Reads into a local table and swaps it in only after the last check, so a damaged file leaves the
// object as it was. The first word is not examined. Throughout, at stays no greater than size, so
// size - at cannot wrap.
DWORD CReadTextFlags::Parse(const BYTE* data, size_t size, std::string* error)
{
    auto fail = [&](const char* why) {
        if (error) *error = why;
        return DWORD{0};
    };
    if (!data || size < 8) return fail("shorter than its header");
    const DWORD count = GetWord(data + 4);
    // Every script takes at least its three counts and its name.
    constexpr size_t kMinEntry = 12 + kScriptNameSize;
    // Checked before the table is allocated, so a damaged count cannot ask for more entries than
    // the file's bytes could fill.
    if (count > (size - 8) / kMinEntry) return fail("more scripts than the file holds");
    std::vector<CReadTextScript> scripts(count);
    size_t at = 8;
    auto readFlags = [&](LONG* countOut, std::vector<BYTE>* flags) {
        if (size - at < 4) return false;
        const DWORD n = GetWord(data + at);
        at += 4;
        // Compared with the bytes left rather than added to at, which could overflow. The first
        // test keeps the count within a LONG.
        if (n > 0x7FFFFFFF || n > size - at) return false;
        *countOut = static_cast<LONG>(n);
        flags->assign(data + at, data + at + n);
        at += n;
        return true;
    };
    for (CReadTextScript& s : scripts) {
        if (!readFlags(&s.messageCount, &s.messageFlags)) return fail("message flags beyond the end");
        if (!readFlags(&s.choiceCount, &s.choiceFlags)) return fail("choice flags beyond the end");
        if (size - at < 4 + kScriptNameSize) return fail("script name beyond the end");
        s.firstMessage = GetWord(data + at);
        at += 4;
        UnscrambleName(data + at, s.name);
        at += kScriptNameSize;
    }
    // The entries must use up the file exactly; leftover bytes mean that some count was wrong.
    if (at != size) return fail("bytes after the last script");
    Clear();
    m_scripts = std::move(scripts);
    m_scriptCount = static_cast<LONG>(m_scripts.size());
    return 1;
}

// Writes a neighbouring ".new" file and renames it over the old one. The result is 1 even when
// nothing could be written, so it tells the caller nothing about success.
DWORD CReadTextFlags::Save(const char* fileName)
{
    if (m_host) m_host->CreateInstallFolder("sys\\");
    const std::string path = FilePath(fileName);
    if (path.empty()) return 1;
    const std::string host = platform::MapPath(path);
    const std::string temp = host + ".new";
    const std::vector<BYTE> bytes = Serialize();
    std::FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) return 1;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes may reach the disk only at fclose, so its result counts as part of the write.
    const bool closed = std::fclose(file) == 0;
    // The old record stays until the new one is whole.
    if (!written || !closed || std::rename(temp.c_str(), host.c_str()) != 0) std::remove(temp.c_str());
    return 1;
}

// Compares exactly, without folding; SelectScript folds the name before it asks.
LONG CReadTextFlags::FindScript(const char* name) const
{
    if (!name) return -1;
    for (size_t i = 0; i < m_scripts.size(); ++i)
        if (std::strncmp(m_scripts[i].name, name, kScriptNameSize) == 0) return static_cast<LONG>(i);
    return -1;
}

// For a script outside the table the text stays empty, and the overload below repeats the search
// and returns 0.
DWORD CReadTextFlags::SelectScript(const char* name, DWORD position)
{
    // Read the script only when it has a place in the table.
    std::vector<char> text;
    char bounded[kScriptNameSize];
    CopyBounded(bounded, sizeof bounded, name);
    if (FindScript(CArcFile::FoldName(bounded).c_str()) >= 0) ReadScript(name, text);
    return SelectScript(name, position, text.data(), static_cast<DWORD>(text.size()));
}

DWORD CReadTextFlags::SelectScript(const char* name, DWORD position, const char* text, DWORD length)
{
    char bounded[kScriptNameSize];
    CopyBounded(bounded, sizeof bounded, name);
    const std::string folded = CArcFile::FoldName(bounded);
    m_currentMessage = 0;
    m_currentChoice = 0;
    m_currentScript = FindScript(folded.c_str());
    if (m_currentScript < 0) return 0;
    if (!m_scripts[static_cast<size_t>(m_currentScript)].messageFlags.empty()) {
        // Capped so that a position of 0xFFFFFFFF does not turn into -1, which would count the
        // whole script.
        const LONG at = position > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(position);
        // The number of page ends passed is also the zero-based index of the message now showing:
        // after two page ends it is 2, the third message.
        CountUnits(text, length, at, &m_currentMessage, &m_currentChoice);
    }
    return 1;
}

// Changes only the message index, so name should be the script already selected. An unreadable
// script gives index 0.
DWORD CReadTextFlags::SetMessageIndexAt(const char* name, DWORD position)
{
    m_currentMessage = CountMessages(name, position > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(position));
    return 1;
}

// Fetches the script from the host on every call. A result of 0 can mean either no messages or a
// failed read.
LONG CReadTextFlags::CountMessages(const char* name, LONG position)
{
    std::vector<char> text;
    if (!ReadScript(name, text)) return 0;
    return CountMessages(text.data(), static_cast<DWORD>(text.size()), position);
}

LONG CReadTextFlags::CountChoices(const char* name, LONG position)
{
    std::vector<char> text;
    if (!ReadScript(name, text)) return 0;
    return CountChoices(text.data(), static_cast<DWORD>(text.size()), position);
}

LONG CReadTextFlags::CountMessages(const char* text, DWORD length, LONG position)
{
    LONG messages = 0;
    CountUnits(text, length, position, &messages, nullptr);
    return messages;
}

LONG CReadTextFlags::CountChoices(const char* text, DWORD length, LONG position)
{
    LONG choices = 0;
    CountUnits(text, length, position, nullptr, &choices);
    return choices;
}

// Outside archive mode, or with tracking off, every message counts as read, even one with an index
// out of range. Without a host the table alone decides.
DWORD CReadTextFlags::IsMessageRead(LONG script, LONG message)
{
    if (m_host && (!m_host->IsArchiveMode() || !m_host->IsReadTracking())) return 1;
    if (script < 0 || script >= m_scriptCount || static_cast<size_t>(script) >= m_scripts.size()) return 0;
    const CReadTextScript& s = m_scripts[static_cast<size_t>(script)];
    if (message < 0 || static_cast<size_t>(message) >= s.messageFlags.size()) return 0;
    // Parse keeps flag bytes as they come, so any value other than 1 counts as unread.
    return s.messageFlags[static_cast<size_t>(message)] == 1 ? 1 : 0;
}

// Returns 0 and changes nothing when the index has run past the flags, as with index 3 in a script
// of three messages.
DWORD CReadTextFlags::MarkCurrentMessageRead()
{
    if (m_currentScript < 0 || static_cast<size_t>(m_currentScript) >= m_scripts.size()) return 0;
    CReadTextScript& s = m_scripts[static_cast<size_t>(m_currentScript)];
    if (m_currentMessage < 0 || static_cast<size_t>(m_currentMessage) >= s.messageFlags.size()) return 0;
    s.messageFlags[static_cast<size_t>(m_currentMessage)] = 1;
    return 1;
}

// Sets no upper limit; the methods that use the index check it against the flags.
DWORD CReadTextFlags::NextMessage()
{
    ++m_currentMessage;
    return 1;
}

DWORD CReadTextFlags::NextChoice()
{
    ++m_currentChoice;
    return 1;
}

DWORD CReadTextFlags::IsCurrentChoiceRead() const
{
    if (m_currentScript < 0 || static_cast<size_t>(m_currentScript) >= m_scripts.size()) return 0;
    const CReadTextScript& s = m_scripts[static_cast<size_t>(m_currentScript)];
    if (m_currentChoice < 0 || static_cast<size_t>(m_currentChoice) >= s.choiceFlags.size()) return 0;
    return s.choiceFlags[static_cast<size_t>(m_currentChoice)] == 1 ? 1 : 0;
}

// The index counts from the start of the script, like m_currentChoice, and not from the first
// choice on screen. The current choice index does not move.
DWORD CReadTextFlags::MarkChoiceRead(LONG index)
{
    if (m_currentScript < 0 || static_cast<size_t>(m_currentScript) >= m_scripts.size()) return 0;
    CReadTextScript& s = m_scripts[static_cast<size_t>(m_currentScript)];
    if (index < 0 || static_cast<size_t>(index) >= s.choiceFlags.size()) return 0;
    s.choiceFlags[static_cast<size_t>(index)] = 1;
    return 1;
}

// Looks at what follows the last dot, in lower case only: "a.b.txt" passes, "a.TXT" does not.
DWORD CReadTextFlags::IsScriptFile(const char* name)
{
    if (!name) return 0;
    const char* dot = std::strrchr(name, '.');
    if (!dot || std::strcmp(dot + 1, "txt") != 0) return 0;
    return std::strcmp(name, "ver.txt") == 0 ? 0 : 1;
}

// Adds the key's first byte to each character, modulo 256. Adding stops at the terminator, so the
// rest of the field stays zero and marks the end for UnscrambleName.
void CReadTextFlags::ScrambleName(const char* name, BYTE field[kScriptNameSize])
{
    char plain[kScriptNameSize] = {};
    CopyBounded(plain, sizeof plain, name);
    std::memset(field, 0, kScriptNameSize);
    const BYTE k = static_cast<BYTE>(kReadTextKey[0]);
    for (size_t i = 0; i < kScriptNameSize && plain[i]; ++i) field[i] = static_cast<BYTE>(plain[i] + k);
}

// The buffer has one byte more than the field, so a name that fills the field still ends in a zero
// before it is copied.
void CReadTextFlags::UnscrambleName(const BYTE field[kScriptNameSize], char name[kScriptNameSize])
{
    char plain[kScriptNameSize + 1] = {};
    const BYTE k = static_cast<BYTE>(kReadTextKey[0]);
    for (size_t i = 0; i < kScriptNameSize && field[i]; ++i) plain[i] = static_cast<char>(field[i] - k);
    std::memset(name, 0, kScriptNameSize);
    CopyBounded(name, kScriptNameSize, plain);
}

// The pointer refers into the table and is void once Clear, Build or a successful Parse replaces
// the entries.
const CReadTextScript* CReadTextFlags::GetScript(LONG index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_scripts.size()) return nullptr;
    return &m_scripts[static_cast<size_t>(index)];
}
