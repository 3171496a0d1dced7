/*
 * Cuts a script's bytes into labels, message runs and tags, checks a whole script before use, and
 * holds the script that is running. Loading reads the text into a record and indexes its labels; a
 * jump looks a label up and moves m_readPosition to the byte just past its "]". ReadUnit then
 * hands out one unit per call and returns where the next call has to start, with length + 1
 * meaning the text is used up. The scans step over a double-byte character as a whole, since its
 * second byte can equal a bracket. Each script change or jump also passes the new position to the
 * read-text record when the host runs from the archive.
 */
#include "game/ScriptParser.h"

#include <climits>
#include <cstring>
#include <map>

#include "engine/ArcFile.h"
#include "engine/VKTApp.h"
#include "game/ReadTextFlags.h"
#include "platform/dialog.h"

namespace {

bool IsLead(unsigned char c) { return CScriptParser::IsLeadByte(c); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The full-width space.
bool IsWideSpace(const char* p)
{
    // The second byte is looked at only after the first has matched, so calling this on a string's
    // terminator does not read past it.
    return static_cast<unsigned char>(p[0]) == 0x81 && static_cast<unsigned char>(p[1]) == 0x40;
}

// Folds plain ASCII only, independent of the locale, so bytes of double-byte characters outside A
// to Z are left as they are. Callers still have to step over whole characters, because a trail
// byte can fall within A to Z.
char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Index just past the line break that ends a "//" comment begun before i
// (limit when the text ends first).
DWORD SkipLineComment(const char* text, DWORD i, DWORD limit)
{
    while (i < limit && text[i] != '\r' && text[i] != '\n') ++i;
    if (i >= limit) return limit;
    // A CR LF pair counts as one break; a lone CR or LF also ends the comment.
    if (text[i] == '\r' && i + 1 < limit && text[i + 1] == '\n') return i + 2;
    return i + 1;
}

// Index just past the "*/" of a block comment whose body starts at i (limit
// when there is none).
DWORD SkipBlockComment(const char* text, DWORD i, DWORD limit)
{
    // The bound i + 1 < limit keeps the look at the second byte inside the text, which has no
    // terminator to stop on.
    for (; i + 1 < limit; ++i)
        if (text[i] == '*' && text[i + 1] == '/') return i + 2;
    return limit;
}

// The parser's box for a message run that does not fit. The script text has
// no terminator, so its caption is the text's first line, cut to fit.
void ShowOverflowBox(const char* text, DWORD length)
{
    DWORD n = 0;
    while (n < length && text[n] != '\r' && text[n] != '\n') ++n;
    char caption[64];
    // At most 63 bytes go into the caption, and a double-byte character that would straddle the
    // end is left out whole.
    CopyBounded(caption, sizeof caption, text, n);
    HWND owner = GetApp() ? GetApp()->GetWindow().GetHandle() : nullptr;
    MessageBoxA(owner, "スクリプトサイズオーバーフロー!!", caption, MB_OK | MB_ICONSTOP);
}

// Reads the command name of a tag; returns where its argument list starts.
// *noArgs is set when the name runs to the closing ">" or the end.
size_t ReadCommandName(const char* tag, char* nameOut, DWORD size, bool* noArgs)
{
    // The leading "<" is optional, so a tag can be passed with or without it.
    size_t i = tag[0] == '<' ? 1 : 0;
    while (IsBlank(tag[i])) ++i;
    DWORD n = 0;
    for (;;) {
        const char c = tag[i];
        if (c == '\0') {
            *noArgs = true;
            break;
        }
        if (IsBlank(c)) {
            *noArgs = false;
            // One blank is consumed as the separator, and from here an argument list is taken to
            // exist even if it is empty: "<cmd >" counts one empty argument, while "<cmd>" counts
            // none.
            ++i;
            break;
        }
        if (c == '>') {
            *noArgs = true;
            ++i;
            break;
        }
        if (IsLead(static_cast<unsigned char>(c))) {
            // Double-byte characters are passed over and do not enter the name. A lead byte right
            // before the terminator moves by one, so the loop still meets the terminator.
            i += tag[i + 1] ? 2 : 1;
            continue;
        }
        // A name too long for the buffer is cut, but the walk goes on, because the returned index
        // must lie behind the whole name. With a null nameOut the function serves only to find
        // that index.
        if (nameOut && n + 1 < size) nameOut[n++] = c;
        ++i;
    }
    if (nameOut && size) nameOut[n] = '\0';
    return i;
}

// Walks the argument list: returns the number of arguments and copies
// argument `wanted` (untrimmed, comments removed, cut to fit) into out.
LONG WalkArgs(const char* tag, LONG wanted, char* out, DWORD size, size_t* fullLength)
{
    bool noArgs = false;
    size_t i = ReadCommandName(tag, nullptr, 0, &noArgs);
    if (out && size) out[0] = '\0';
    if (noArgs) return 0;
    LONG index = 0;
    bool paren = false;
    bool full = false;
    DWORD n = 0;
    size_t whole = 0;
    // Collects bytes of the wanted argument only. Once a piece does not fit, full stays set, so a
    // later single byte cannot slip in behind a dropped double-byte character. A wanted of -1
    // matches no index, which turns the walk into a pure count.
    auto append = [&](const char* bytes, DWORD count) {
        if (index != wanted) return;
        whole += count;
        if (!out || full || n + count >= size) {
            full = true;
            return;
        }
        std::memcpy(out + n, bytes, count);
        n += count;
    };
    for (;;) {
        const char c = tag[i];
        if (c == '\0') break;
        // Comments are taken out before commas and ">" are looked at, so neither acts inside one.
        // The line break that ends a "//" comment is left for the next round and joins the
        // argument, where trimming can remove it at the edges.
        if (c == '/' && tag[i + 1] == '/') {
            i += 2;
            while (tag[i] && tag[i] != '\r' && tag[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && tag[i + 1] == '*') {
            i += 2;
            while (tag[i] && !(tag[i] == '*' && tag[i + 1] == '/')) ++i;
            if (tag[i]) i += 2;
            continue;
        }
        if (IsLead(static_cast<unsigned char>(c)) && tag[i + 1]) {
            append(tag + i, 2);
            i += 2;
            continue;
        }
        // A comma separates even between parentheses, so "<cmd (1,2)>" has the two arguments "(1"
        // and "2)". Parentheses only keep ">" from ending the tag, as in "<cmd (a>b)>".
        if (c == ',') {
            ++index;
            ++i;
            continue;
        }
        if (c == '>' && !paren) break;
        if (c == '(')
            paren = true;
        else if (c == ')')
            paren = false;
        append(tag + i, 1);
        ++i;
    }
    if (out && size) out[n] = '\0';
    if (fullLength) *fullLength = whole;
    // Arguments are one more than the commas met, so an empty list after the blank still counts as
    // one.
    return index + 1;
}

}  // namespace

// ReadUnit never mixes text and tag in one unit, so the first byte decides. A null unit counts as
// text.
DWORD IsTextUnit(const char* unit) { return unit && unit[0] == '<' ? 0 : 1; }

// Splits "【name】text" into its two parts: "【A】", a line break and "Hi" give "A" and "Hi". Without
// the opening bracket at the very start, or without a closing one, it returns 0 and leaves both
// outputs empty. The brackets are compared as two bytes each, so these literals must be compiled
// in the double-byte encoding the scripts use.
DWORD SplitSpeakerLine(const char* unit, char* name, DWORD nameSize, char* text, DWORD textSize)
{
    static const char kOpen[] = "【";
    static const char kClose[] = "】";
    if (name && nameSize) name[0] = '\0';
    if (text && textSize) text[0] = '\0';
    if (!unit || std::strncmp(unit, kOpen, 2) != 0) return 0;
    const char* begin = unit + 2;
    const char* p = begin;
    while (*p && std::strncmp(p, kClose, 2) != 0) p += IsLead(static_cast<unsigned char>(*p)) && p[1] ? 2 : 1;
    if (!*p) return 0;
    CopyBounded(name, nameSize, begin, static_cast<size_t>(p - begin));
    p += 2;
    // Takes off a single line break after the name; further empty lines stay part of the text.
    if (*p == '\r') ++p;
    if (*p == '\n') ++p;
    CopyBounded(text, textSize, p);
    return 1;
}

// Compares ASCII letters without case and double-byte characters byte for byte, since folding a
// trail byte would make different characters equal. Two null pointers are equal; one null and a
// string are not.
DWORD StrEqualNoCase(const char* a, const char* b)
{
    if (!a || !b) return a == b ? 1 : 0;
    for (;;) {
        const char ca = *a;
        const char cb = *b;
        if (IsLead(static_cast<unsigned char>(ca)) && a[1]) {
            if (ca != cb || a[1] != b[1]) return 0;
            a += 2;
            b += 2;
            continue;
        }
        if (FoldAscii(ca) != FoldAscii(cb)) return 0;
        if (ca == '\0') return 1;
        ++a;
        ++b;
    }
}

// Trims in place, counting the full-width space as a blank. start skips the leading blanks, and
// end moves behind each non-blank character, so inner blanks survive: "  a b " gives start 2 and
// end 5, leaving "a b". A string of blanks leaves end equal to start and becomes empty.
void TrimBlanks(char* string)
{
    if (!string) return;
    size_t start = 0;
    for (;;) {
        if (IsBlank(string[start]))
            ++start;
        else if (IsWideSpace(string + start))
            start += 2;
        else
            break;
    }
    size_t i = start;
    size_t end = start;
    while (string[i]) {
        if (IsLead(static_cast<unsigned char>(string[i])) && string[i + 1]) {
            const bool blank = IsWideSpace(string + i);
            i += 2;
            if (!blank) end = i;
            continue;
        }
        if (!IsBlank(string[i])) end = i + 1;
        ++i;
    }
    std::memmove(string, string + start, end - start);
    string[end - start] = '\0';
}

// Copies at most size - 1 bytes, always terminates, and stops earlier rather than split a
// double-byte character: with size 4, a two-byte character followed by another gives only the
// first. It also stops at a terminator inside length. Null text gives an empty string, and a null
// out or a size of 0 does nothing.
void CopyBounded(char* out, DWORD size, const char* text, size_t length)
{
    if (!out || size == 0) return;
    size_t n = 0;
    if (text) {
        while (n < length && text[n]) {
            const size_t step = IsLead(static_cast<unsigned char>(text[n])) && n + 1 < length && text[n + 1] ? 2 : 1;
            if (n + step > size - 1) break;
            n += step;
        }
        std::memcpy(out, text, n);
    }
    out[n] = '\0';
}

void CopyBounded(char* out, DWORD size, const char* text)
{
    CopyBounded(out, size, text, text ? std::strlen(text) : 0);
}

// ---------------------------------------------------------------------------

CScriptParser::CScriptParser() { std::memset(m_unit, 0, sizeof m_unit); }

DWORD CScriptParser::FindDelimited(const char* text, DWORD end, DWORD position, char* out, DWORD outSize, char open,
                                   char close)
{
    return FindDelimited(text, end, position, out, outSize, open, close, nullptr, nullptr);
}

// Finds the next open byte outside comments, then the close byte that ends the piece, and copies
// the piece with both delimiters into out, cut to fit. The result is the index of the close byte,
// or end when there is none; closed tells a missing delimiter apart, and start is end when nothing
// was opened. Comments are skipped only before the opening, not within the piece.
DWORD CScriptParser::FindDelimited(const char* text, DWORD end, DWORD position, char* out, DWORD outSize, char open,
                                   char close, DWORD* start, bool* closed)
{
    if (out && outSize) out[0] = '\0';
    if (start) *start = end;
    if (closed) *closed = false;
    if (!text) return end;
    DWORD i = position;
    for (;;) {
        if (i >= end) return end;
        const char c = text[i];
        if (c == '/' && i + 1 < end && text[i + 1] == '*') {
            i = SkipBlockComment(text, i + 2, end);
            continue;
        }
        if (c == '/' && i + 1 < end && text[i + 1] == '/') {
            i = SkipLineComment(text, i + 2, end);
            continue;
        }
        if (IsLead(static_cast<unsigned char>(c))) {
            i += 2;
            continue;
        }
        if (c == open) break;
        ++i;
    }
    if (start) *start = i;
    // A flag and not a depth: the first ")" ends the protection however many "(" came before, so
    // in "<a ((b)>" the ">" closes the tag.
    bool paren = false;
    bool full = false;
    DWORD n = 0;
    for (DWORD j = i; j < end;) {
        const char c = text[j];
        const DWORD step = IsLead(static_cast<unsigned char>(c)) && j + 1 < end ? 2 : 1;
        if (out && !full) {
            // The strict comparison leaves room for the terminator written after each step. When
            // out is full, the scan still runs on to find the real end.
            if (n + step < outSize) {
                std::memcpy(out + n, text + j, step);
                n += step;
                out[n] = '\0';
            } else {
                full = true;
            }
        }
        if (step == 1) {
            if (c == '(') {
                paren = true;
            } else if (c == ')') {
                paren = false;
            } else if (c == close && !paren) {
                if (closed) *closed = true;
                return j;
            }
        }
        j += step;
    }
    return end;
}

// Gives the message text before the next tag or, when there is none, the tag itself. For "Hi<a>"
// at position 0 it gives "Hi" and returns 2, the index of "<"; the call at 2 gives "<a>" and
// returns 5. Without another tag it gives an empty string and returns length + 1, so text after
// the last tag is not delivered.
DWORD CScriptParser::ReadUnit(const char* text, DWORD length, DWORD position, char* out, DWORD outSize,
                              DWORD keepLineBreaks)
{
    if (out && outSize) out[0] = '\0';
    if (!text) return length + 1;
    char tag[kScriptTagSize];
    DWORD tagStart = length;
    const DWORD tagEnd = FindDelimited(text, length, position, tag, sizeof tag, '<', '>', &tagStart, nullptr);
    if (tagStart >= length) return tagEnd + 1;

    DWORD n = 0;
    bool overflow = false;
    DWORD i = position;
    while (i < tagStart) {
        const char c = text[i];
        if (IsLead(static_cast<unsigned char>(c))) {
            // A lead byte right before the tag has lost its trail byte: drop it.
            if (i + 1 >= tagStart) break;
            // Two bytes and the terminator have to fit, one more than the check for single bytes
            // further down.
            if (n >= m_unitCapacity - 2) {
                overflow = true;
                break;
            }
            m_unit[n++] = c;
            m_unit[n++] = text[i + 1];
            i += 2;
            continue;
        }
        // Labels are jump targets, not message text, so the bracketed name is left out. One
        // without "]" swallows the run up to the tag.
        if (c == '[') {
            DWORD j = i + 1;
            while (j < tagStart && text[j] != ']') j += IsLead(static_cast<unsigned char>(text[j])) ? 2 : 1;
            i = j < tagStart ? j + 1 : tagStart;
            continue;
        }
        if (c == '/' && i + 1 < tagStart && text[i + 1] == '/') {
            i += 2;
            while (i < tagStart && text[i] != '\r' && text[i] != '\n') ++i;
            continue;
        }
        if (c == '/' && i + 1 < tagStart && text[i + 1] == '*') {
            i = SkipBlockComment(text, i + 2, tagStart);
            continue;
        }
        // Only line breaks before the first collected byte are dropped, so those that follow a tag
        // or a label do not open the message. Later ones are part of the text.
        if ((c == '\r' || c == '\n') && n == 0 && !keepLineBreaks) {
            ++i;
            continue;
        }
        if (n >= m_unitCapacity - 1) {
            overflow = true;
            break;
        }
        m_unit[n++] = c;
        ++i;
    }
    m_unit[n] = '\0';

    // The collected part is still delivered, and the return value is the tag's start all the same,
    // so the rest of an oversized run is skipped rather than handed out next.
    if (overflow) {
        ++m_overflowCount;
        if (m_overflowBox) ShowOverflowBox(text, length);
    }
    if (n > 0) {
        // n is 0 when the run held only labels, comments or dropped line breaks; the tag then
        // follows in the same call instead of an empty unit.
        CopyBounded(out, outSize, m_unit, n);
        return tagStart;
    }
    CopyBounded(out, outSize, tag);
    return tagEnd + 1;
}

// Returns the index just past "]", or length + 1 when no complete label follows. A label at the
// very end of the text returns length itself, which is why callers test for next > length.
DWORD CScriptParser::ReadLabel(const char* text, DWORD length, DWORD position, char* out, DWORD outSize)
{
    bool closed = false;
    const DWORD close = FindDelimited(text, length, position, out, outSize, '[', ']', nullptr, &closed);
    return closed ? close + 1 : length + 1;
}

LONG CScriptParser::CountLabels(const char* text, DWORD length)
{
    LONG count = 0;
    DWORD position = 0;
    char label[kLabelNameSize + 2];
    for (;;) {
        const DWORD next = ReadLabel(text, length, position, label, sizeof label);
        if (next > length) break;
        ++count;
        position = next;
    }
    return count;
}

// Caps the count at kScriptMaxArgs for callers that size their work by it; CountArgs gives the
// uncapped number, which the script check needs to report an excess.
LONG CScriptParser::GetArgCount(const char* tag, char* nameOut, DWORD size)
{
    if (nameOut && size) nameOut[0] = '\0';
    if (!tag) return 0;
    bool noArgs = false;
    ReadCommandName(tag, nameOut, size, &noArgs);
    const LONG count = CountArgs(tag);
    return count > static_cast<LONG>(kScriptMaxArgs) ? static_cast<LONG>(kScriptMaxArgs) : count;
}

LONG CScriptParser::CountArgs(const char* tag)
{
    if (!tag) return 0;
    return WalkArgs(tag, -1, nullptr, 0, nullptr);
}

DWORD CScriptParser::GetArgument(const char* tag, LONG index, char* out, DWORD size)
{
    if (out && size) out[0] = '\0';
    if (!tag || index < 0) return 0;
    const LONG count = WalkArgs(tag, index, out, size, nullptr);
    // Only after the walk is it known whether the index exists. An existing but empty argument
    // returns 1 with an empty string, a missing one returns 0.
    if (index >= count) {
        if (out && size) out[0] = '\0';
        return 0;
    }
    TrimBlanks(out);
    return 1;
}

// Saves a return position and script name on the record's own stack. A full stack returns 0 and
// stores nothing, and a negative depth is first brought back to 0.
DWORD CScriptParser::PushCall(CScriptRecord& record, DWORD position, const char* name)
{
    CCallStack& s = record.calls;
    if (s.depth < 0) s.depth = 0;
    if (s.depth >= kCallStackSize) return 0;
    s.positions[s.depth] = position;
    std::memset(s.names[s.depth], 0, kScriptNameSize);
    if (name) CopyBounded(s.names[s.depth], kScriptNameSize, name);
    ++s.depth;
    return 1;
}

LONG CScriptParser::PopCall(CScriptRecord& record, char* nameOut, DWORD size)
{
    CCallStack& s = record.calls;
    if (nameOut && size) nameOut[0] = '\0';
    // A depth from a damaged save file is held to the stack.
    if (s.depth > kCallStackSize) s.depth = kCallStackSize;
    --s.depth;
    if (s.depth < 0) {
        s.depth = 0;
        return -1;
    }
    // strnlen bounds the read, as a name that came from a save file may lack its terminator.
    CopyBounded(nameOut, size, s.names[s.depth], strnlen(s.names[s.depth], kScriptNameSize));
    const DWORD position = s.positions[s.depth];
    std::memset(s.names[s.depth], 0, kScriptNameSize);
    s.positions[s.depth] = 0;
    // Clearing the top bit keeps the position from coming out negative, so -1 can only mean an
    // empty stack.
    return static_cast<LONG>(position & 0x7FFFFFFF);
}

void CScriptParser::ClearCalls(CScriptRecord& record) { std::memset(&record.calls, 0, sizeof record.calls); }

namespace {

// The key of a label name: ASCII letters folded, double-byte characters as
// they are (the comparison StrEqualNoCase makes).
std::string LabelKey(const char* name)
{
    std::string key;
    for (; *name; ++name) {
        if (IsLead(static_cast<unsigned char>(*name)) && name[1]) {
            key += name[0];
            key += name[1];
            ++name;
            continue;
        }
        key += FoldAscii(*name);
    }
    return key;
}

}  // namespace

// Replaces all labels with count blank entries and empties the index with them. SetLabel fills
// only entries made here and refuses an index outside them.
DWORD CScriptParser::AllocLabels(CScriptRecord& record, LONG count)
{
    if (count < 0) count = 0;
    record.labels.assign(static_cast<size_t>(count), CScriptLabel{});
    record.labelIndex.clear();
    record.labelCount = count;
    return 1;
}

// Stores the name without its brackets, cut to kLabelNameSize - 1 bytes. position is kept as
// given; BuildLabels passes the byte just past "]", so a jump resumes behind the label.
DWORD CScriptParser::SetLabel(CScriptRecord& record, LONG index, const char* label, DWORD position)
{
    if (index < 0 || index >= record.labelCount || static_cast<size_t>(index) >= record.labels.size() || !label)
        return 0;
    const char* name = label[0] == '[' ? label + 1 : label;
    size_t n = std::strlen(name);
    if (n > 0 && name[n - 1] == ']') {
        // Only a real closing bracket, not the trail byte of a character.
        size_t k = 0;
        while (k + 1 < n) k += IsLead(static_cast<unsigned char>(name[k])) ? 2 : 1;
        // The walk steps by whole characters and lands on n - 1 only if the last byte stands
        // alone. In "ゾ", whose second byte equals "]", it goes from 0 to 2 and the byte is kept.
        if (k == n - 1) --n;
    }
    CScriptLabel& entry = record.labels[static_cast<size_t>(index)];
    entry.position = position;
    std::memset(entry.name, 0, sizeof entry.name);
    CopyBounded(entry.name, sizeof entry.name, name, n);
    // For a name used twice the lower index wins, which is the entry the front-to-back scan in
    // FindLabel would also meet first.
    const auto [it, added] = record.labelIndex.emplace(LabelKey(entry.name), index);
    if (!added && index < it->second) it->second = index;
    return 1;
}

// Returns the stored position with its top bit cleared, or -1 when the name is unknown or null.
// The name is passed without brackets, because that is how SetLabel stores it.
LONG CScriptParser::FindLabel(const CScriptRecord& record, const char* name)
{
    if (!name) return -1;
    // Cut the same way as the stored names, so a long label is still found.
    char wanted[kLabelNameSize];
    CopyBounded(wanted, sizeof wanted, name);
    const size_t count = static_cast<size_t>(record.labelCount < 0 ? 0 : record.labelCount);
    // The index answers for labels set through SetLabel; an entry that a
    // later SetLabel overwrote, or a miss, falls back to the scan.
    if (const auto it = record.labelIndex.find(LabelKey(wanted)); it != record.labelIndex.end()) {
        const size_t i = static_cast<size_t>(it->second);
        if (i < count && i < record.labels.size() && StrEqualNoCase(record.labels[i].name, wanted))
            return static_cast<LONG>(record.labels[i].position & 0x7FFFFFFF);
    }
    for (size_t i = 0; i < count && i < record.labels.size(); ++i)
        if (StrEqualNoCase(record.labels[i].name, wanted)) return static_cast<LONG>(record.labels[i].position & 0x7FFFFFFF);
    return -1;
}

void CScriptParser::FreeLabels(CScriptRecord& record)
{
    record.labels.clear();
    record.labels.shrink_to_fit();
    record.labelIndex.clear();
    record.labelCount = 0;
}

// Runs over the text twice, first to count the labels and then to store them, so both passes must
// use the same ReadLabel. The buffer holds the longest whole name, both brackets and the
// terminator; a longer label arrives cut and SetLabel shortens it further.
void CScriptParser::BuildLabels(CScriptRecord& record)
{
    const char* text = record.text.data();
    const DWORD length = static_cast<DWORD>(record.length < 0 ? 0 : record.length);
    AllocLabels(record, CountLabels(text, length));
    char label[kLabelNameSize + 2];
    DWORD position = 0;
    for (LONG i = 0; i < record.labelCount; ++i) {
        const DWORD next = ReadLabel(text, length, position, label, sizeof label);
        if (next > length) break;
        SetLabel(record, i, label, next);
        position = next;
    }
}

// ---------------------------------------------------------------------------

namespace {

// Counts from 1 by the LF bytes before offset, so offset must not lie beyond the text. A CR alone
// does not start a new line here.
int LineOf(const char* text, DWORD offset)
{
    int line = 1;
    for (DWORD i = 0; i < offset; ++i)
        if (text[i] == '\n') ++line;
    return line;
}

// Returns 0 so that a check can report and leave in one statement; error may be null.
DWORD Fail(std::string* error, const char* text, DWORD offset, const std::string& reason)
{
    if (error) *error = "line " + std::to_string(LineOf(text, offset)) + ": " + reason;
    return 0;
}

// Where the walk of a unit would first collect something in [from, to), or
// to when it would collect nothing but line breaks and blanks.
DWORD FirstShownByte(const char* text, DWORD from, DWORD to)
{
    DWORD i = from;
    while (i < to) {
        const char c = text[i];
        if (c == '[') {
            DWORD j = i + 1;
            while (j < to && text[j] != ']') j += IsLead(static_cast<unsigned char>(text[j])) ? 2 : 1;
            i = j < to ? j + 1 : to;
        } else if (c == '/' && i + 1 < to && text[i + 1] == '/') {
            i = SkipLineComment(text, i + 2, to);
        } else if (c == '/' && i + 1 < to && text[i + 1] == '*') {
            i = SkipBlockComment(text, i + 2, to);
        } else if (IsBlank(c) || c == '\0') {
            ++i;
        } else if (i + 1 < to && IsWideSpace(text + i)) {
            i += 2;
        } else {
            return i;
        }
    }
    return to;
}

}  // namespace

// Returns 1 for a sound script, else 0 with the line and reason of the first fault found. Block
// comments come first, because an unclosed one would hide the labels and tags behind it from the
// later passes. Labels are then checked for closing, length and double definition, and last the
// units are read in order. Empty or null text passes.
DWORD CheckScriptText(const char* text, DWORD length, std::string* error)
{
    if (error) error->clear();
    if (!text || length == 0) return 1;

    // Block comments, scanned as the tag search does.
    for (DWORD i = 0; i < length;) {
        const char c = text[i];
        if (c == '/' && i + 1 < length && text[i + 1] == '*') {
            DWORD j = i + 2;
            while (j + 1 < length && !(text[j] == '*' && text[j + 1] == '/')) ++j;
            if (j + 1 >= length) return Fail(error, text, i, "\"/*\" without \"*/\"");
            i = j + 2;
        } else if (c == '/' && i + 1 < length && text[i + 1] == '/') {
            i = SkipLineComment(text, i + 2, length);
        } else {
            i += IsLead(static_cast<unsigned char>(c)) ? 2 : 1;
        }
    }

    // Labels.
    std::map<std::string, DWORD> labels;  // folded name, where it stands
    char label[kScriptUnitSize];
    for (DWORD position = 0;;) {
        DWORD start = length;
        bool closed = false;
        const DWORD close =
            CScriptParser::FindDelimited(text, length, position, label, sizeof label, '[', ']', &start, &closed);
        if (start >= length) break;
        if (!closed) return Fail(error, text, start, "label without \"]\"");
        const DWORD nameLength = close - start - 1;
        if (nameLength >= kLabelNameSize)
            return Fail(error, text, start, "label name over " + std::to_string(kLabelNameSize - 1) + " bytes");
        const std::string name(text + start + 1, nameLength);
        // emplace keeps the first definition's offset, so the message can name the line where the
        // label already stands.
        const auto [it, added] = labels.emplace(CArcFile::FoldName(name), start);
        if (!added)
            return Fail(error, text, start,
                        "label [" + name + "] already defined on line " + std::to_string(LineOf(text, it->second)));
        position = close + 1;
    }

    // Units, as the runner reads them.
    CScriptParser parser;
    // The box is switched off because an overflow is reported here through the count instead,
    // compared before and after each ReadUnit.
    parser.SetOverflowBox(0);
    char unit[kScriptUnitSize];
    for (DWORD position = 0; position < length;) {
        DWORD start = length;
        bool closed = false;
        // Looks at the next tag before reading the unit, since ReadUnit's result alone does not
        // tell an unclosed tag from the end of the text.
        CScriptParser::FindDelimited(text, length, position, nullptr, 0, '<', '>', &start, &closed);
        if (start >= length) {
            const DWORD shown = FirstShownByte(text, position, length);
            if (shown < length) return Fail(error, text, shown, "text after the last tag is never shown");
            break;
        }
        if (!closed) return Fail(error, text, start, "tag without \">\"");
        const DWORD overflows = parser.GetOverflowCount();
        const DWORD next = parser.ReadUnit(text, length, position, unit, sizeof unit, 1);
        if (parser.GetOverflowCount() != overflows)
            return Fail(error, text, position,
                        "message text over " + std::to_string(kScriptUnitSize - 1) + " bytes before the next tag");
        // After a message run, next is the start of the tag already found, so the following round
        // reads and checks that same tag.
        if (IsTextUnit(unit)) {
            position = next;
            continue;
        }
        // next lies one past ">", so next - start is the tag's length with both brackets. One byte
        // of kScriptTagSize is needed for the terminator.
        if (next - start > kScriptTagSize - 1)
            return Fail(error, text, start, "tag over " + std::to_string(kScriptTagSize - 1) + " bytes");
        if (next >= length) return Fail(error, text, start, "a tag that ends the file is never run");
        // An argument cannot be longer than a tag that fits.
        if (CScriptParser::CountArgs(unit) > static_cast<LONG>(kScriptMaxArgs))
            return Fail(error, text, start, "over " + std::to_string(kScriptMaxArgs) + " arguments");
        position = next;
    }
    return 1;
}

// ---------------------------------------------------------------------------

CScriptState::CScriptState(CScriptHost* host, CReadTextFlags* readText) : m_host(host), m_readText(readText) {}

// Sends the text along, so the record can count messages and choices without reading the script
// again. Nothing happens without a record or a host, or outside archive mode.
void CScriptState::SelectInReadText(DWORD position)
{
    if (!m_readText || !m_host || !m_host->IsArchiveMode()) return;
    m_readText->SelectScript(m_script.name, position, m_script.text.data(),
                             static_cast<DWORD>(m_script.length < 0 ? 0 : m_script.length));
}

namespace {

// Reads a script into a record of its own: text, length, name and labels.
void ReadScriptInto(CScriptHost* host, const char* name, CScriptRecord& record)
{
    record.text.clear();
    record.length = 0;
    std::vector<char> text;
    // The size limit guards the cast to LONG that follows. If reading fails, the record keeps an
    // empty text and no labels but still takes the name.
    if (host && host->ReadScript(name, text) && text.size() <= static_cast<size_t>(INT32_MAX)) {
        record.text = std::move(text);
        record.length = static_cast<LONG>(record.text.size());
    }
    std::memset(record.name, 0, sizeof record.name);
    CopyBounded(record.name, sizeof record.name, name);
    CScriptParser::BuildLabels(record);
}

}  // namespace

// Makes the file the current script and reads its labels; the name of the script already loaded,
// or an empty one, changes nothing. It returns 1 even if the file could not be read, which leaves
// an empty script. m_readPosition is not touched, so setting it is up to the caller.
DWORD CScriptState::LoadScript(const char* fileName)
{
    if (!fileName || !*fileName) return 1;
    char name[kScriptNameSize];
    // Cut before comparing, as the stored name was cut the same way; otherwise an overlong name
    // would reload on every call.
    CopyBounded(name, sizeof name, fileName);
    if (StrEqualNoCase(name, m_script.name)) return 1;
    CScriptParser::FreeLabels(m_script);
    m_script.text.clear();
    m_script.text.shrink_to_fit();
    m_script.length = 0;
    ReadScriptInto(m_host, name, m_script);
    SelectInReadText(0);
    ShowInScriptViewer(m_script.text.data(), m_script.length, m_script.name);
    return 1;
}

// Moves only within the current script. An unknown label returns 0 and leaves the position and the
// read-text record as they were.
DWORD CScriptState::JumpLabel(const char* label)
{
    const LONG position = CScriptParser::FindLabel(m_script, label);
    if (position < 0) return 0;
    m_readPosition = static_cast<DWORD>(position);
    SelectInReadText(m_readPosition);
    return 1;
}

// With one argument, first is a label of the current script; with two, first is the file and
// second the label in it. An empty file name or that of the current script stays in the current
// text, without reading it again.
DWORD CScriptState::JumpFile(const char* first, const char* second)
{
    if (!second || !*second) return JumpLabel(first ? first : "");
    char name[kScriptNameSize];
    CopyBounded(name, sizeof name, first);
    if (!name[0] || StrEqualNoCase(name, m_script.name)) return JumpLabel(second);

    // The new script replaces the current one only once its label is known.
    CScriptRecord next;
    ReadScriptInto(m_host, name, next);
    const LONG position = CScriptParser::FindLabel(next, second);
    if (position < 0) {
        if (m_host) {
            const std::string detail = std::string(name) + "," + second;
            m_host->LogError("[×]ジャンプ先のラベルが見つかりませんでした", detail.c_str());
        }
        return 0;
    }
    // Members are taken over one by one and the call stack is left out, so return positions pushed
    // before the jump remain usable.
    std::memcpy(m_script.name, next.name, sizeof m_script.name);
    m_script.text = std::move(next.text);
    m_script.length = next.length;
    m_script.labelCount = next.labelCount;
    m_script.labels = std::move(next.labels);
    m_readPosition = static_cast<DWORD>(position);
    SelectInReadText(m_readPosition);
    ShowInScriptViewer(m_script.text.data(), m_script.length, m_script.name);
    return 1;
}

// A number variable of that name takes precedence; otherwise the text is read as a decimal number
// after blanks and a sign, up to the first non-digit: "12ab" gives 12, and text without digits
// gives 0.
LONG CScriptState::GetArgValue(const char* argument)
{
    if (!argument) return 0;
    LONG value = 0;
    if (m_host && m_host->FindNumberVariable(argument, &value)) return value;
    const char* p = argument;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\v' || *p == '\f') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        v = v * 10 + (*p - '0');
        // Held one above INT32_MAX at each digit, so v cannot overflow however long the number is
        // and -2147483648 still comes out exact. A positive 2147483648 is brought down to
        // 2147483647 at the end.
        if (v > static_cast<long long>(INT32_MAX) + 1) v = static_cast<long long>(INT32_MAX) + 1;
    }
    if (negative) v = -v;
    if (v > INT32_MAX) v = INT32_MAX;
    return static_cast<LONG>(v);
}

// Centres a picture on x 256, 512 or 768 for the left, middle and right keywords and sets its
// lower edge at y 576. A picture of 300 by 400 on the left gets x 106 and y 176. Any other keyword
// leaves x as the caller set it, while y is still written.
DWORD CScriptState::SetPosByKeyword(LONG width, LONG height, const char* keyword, LONG* x, LONG* y)
{
    if (y) *y = 576 - height;
    if (!keyword || !x) return 1;
    if (std::strcmp(keyword, "左") == 0)
        *x = 256 - width / 2;
    else if (std::strcmp(keyword, "中") == 0)
        *x = 512 - width / 2;
    else if (std::strcmp(keyword, "右") == 0)
        *x = 768 - width / 2;
    return 1;
}
