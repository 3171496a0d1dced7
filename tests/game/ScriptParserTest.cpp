// The script parser: units, tags and arguments, labels, the call stack, the
// check of whole scripts, and loading and jumping through a fake host.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/ArcFile.h"
#include "game/ReadTextFlags.h"
#include "game/ScriptParser.h"
#include "platform/headless/Headless.h"

namespace {

// One step of a read: the text ReadUnit put out and the position it returned, which is both where
// the next read starts and what the position tests compare.
struct Unit {
    std::string text;
    DWORD next;
};

// Every unit of a script, as the runner reads them, up to the end.
std::vector<Unit> Units(const std::string& script, DWORD keep = 0)
{
    CScriptParser parser;
    // Cases with overlong text would otherwise raise a message box in the middle of the list.
    parser.SetOverflowBox(0);
    std::vector<Unit> units;
    char out[kScriptUnitSize];
    const DWORD length = static_cast<DWORD>(script.size());
    // The cap of 100 units ends the loop even if ReadUnit returned a position that does not move
    // forward, so such a mistake shows up as a failed comparison and not as a hang.
    for (DWORD at = 0; at < length && units.size() < 100;) {
        const DWORD next = parser.ReadUnit(script.data(), length, at, out, sizeof out, keep);
        // A position beyond the length means that no further unit was found. Whatever was read on
        // the way is not collected, so "abc" without a tag gives an empty list.
        if (next > length) break;
        units.push_back({out, next});
        at = next;
    }
    return units;
}

// Drops the positions, so that a case can be written as a plain list of strings and compared in
// one step.
std::vector<std::string> Texts(const std::vector<Unit>& units)
{
    std::vector<std::string> t;
    for (const Unit& u : units) t.push_back(u.text);
    return t;
}

TEST(ScriptParserUnits, SnippetsCutAsTheRunnerReadsThem)
{
    // A label or comment is cut out of the text around it, but the line breaks beside it stay:
    // "abc\r\n[start]\r\n" reads as "abc\r\n\r\n". Line breaks at the start of a unit are dropped
    // unless keep is 1, and if nothing else is left, no empty unit appears before the tag. The
    // Japanese cases hold trail bytes equal to the ASCII codes of "[" and the backslash, which
    // must not be taken for those characters.
    struct Case {
        const char* what;
        std::string script;
        DWORD keep;
        std::vector<std::string> units;
    } cases[] = {
        {"text then its tag", "abc<KW>\r\n", 0, {"abc", "<KW>"}},
        {"a label between is no text", "abc[start]<KW>\r\n", 0, {"abc", "<KW>"}},
        {"label on its own line", "abc\r\n[start]\r\n<KW>\r\n", 0, {"abc\r\n\r\n", "<KW>"}},
        {"line comment", "a// <KW> x\r\nb<KW>\r\n", 0, {"a\r\nb", "<KW>"}},
        {"block comment over lines", "a/* <KW>\r\n */b<KW>\r\n", 0, {"ab", "<KW>"}},
        {"commented tag before a tag", "// <X>\r\n<KW>\r\n", 0, {"<KW>"}},
        {"> inside parentheses", "<If (a>b),x>\r\n", 0, {"<If (a>b),x>"}},
        {"leading line break dropped", "\r\nabc<KW>\r\n", 0, {"abc", "<KW>"}},
        {"leading line break kept", "\r\nabc<KW>\r\n", 1, {"\r\nabc", "<KW>"}},
        {"trail byte 0x5B is no label", "ラーメン<KW>\r\n", 0, {"ラーメン", "<KW>"}},
        {"trail byte 0x5C", "表示<KW>\r\n", 0, {"表示", "<KW>"}},
        {"speaker line", "【A】\r\nText<KW>\r\n", 0, {"【A】\r\nText", "<KW>"}},
        {"two tags", "<A 1><B 2>\r\n", 0, {"<A 1>", "<B 2>"}},
        {"text after the last tag is never shown", "<A>tail", 0, {"<A>"}},
        {"tag without > runs to the end", "abc<KW", 0, {"abc"}},
        {"no tag at all", "abc", 0, {}},
        {"block comment without end hides the rest", "a<A>/* <B>", 0, {"a", "<A>"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Texts(Units(c.script, c.keep)), c.units) << c.what;
}

TEST(ScriptParserUnits, PositionsPointAtTheTagThenPastIt)
{
    // The text fills bytes 0 and 1, so the first read stops at 2, on the "<". The tag ends at 6.
    // The third read starts there, passes over the line break at 6 and 7, and ends behind "<X>" at
    // 11.
    const std::vector<Unit> u = Units("ab<KW>\r\n<X>\r\n");
    ASSERT_EQ(u.size(), 3u);
    EXPECT_EQ(u[0].next, 2u);
    EXPECT_EQ(u[1].next, 6u);
    EXPECT_EQ(u[2].next, 11u);

    CScriptParser parser;
    char out[kScriptUnitSize];
    const std::string script = "abc";
    // Text that no tag follows is not handed out: the position goes past the length and the buffer
    // is emptied, so a caller has to test the position before it uses the text.
    EXPECT_GT(parser.ReadUnit(script.data(), 3, 0, out, sizeof out, 0), 3u);
    EXPECT_STREQ(out, "");
}

TEST(ScriptParserUnits, OverflowKeeps1023BytesShowsTheBoxAndGoesOnWithTheTag)
{
    platform::headless::Reset();
    const std::string script = std::string(1500, 'a') + "<KW>\r\n";
    CScriptParser parser;
    char out[kScriptUnitSize];
    // The text is cut to the buffer, but the returned position counts the whole source text. That
    // is why the next read lands on the tag at 1500 and not in the remaining 477 bytes.
    const DWORD next = parser.ReadUnit(script.data(), static_cast<DWORD>(script.size()), 0, out, sizeof out, 0);
    EXPECT_EQ(next, 1500u);
    EXPECT_EQ(std::strlen(out), 1023u);
    EXPECT_EQ(parser.GetOverflowCount(), 1u);
    // The box is on for a new parser, and the one overflow so far has shown it once.
    EXPECT_EQ(platform::headless::CountCalls("MessageBox"), 1);
    parser.ReadUnit(script.data(), static_cast<DWORD>(script.size()), next, out, sizeof out, 0);
    EXPECT_STREQ(out, "<KW>");

    // Double-byte text is cut between characters; a smaller out buffer too.
    const std::string wide = "a" + [] {
        std::string s;
        // With the leading "a" the text is 1 + 600 * 2 = 1201 bytes. The 1023 bytes that fit are
        // then "a" and 511 whole characters, so the cut uses the full room.
        for (int i = 0; i < 600; ++i) s += "あ";
        return s;
    }() + "<KW>";
    parser.SetOverflowBox(0);
    parser.ReadUnit(wide.data(), static_cast<DWORD>(wide.size()), 0, out, sizeof out, 0);
    EXPECT_EQ(std::strlen(out), 1023u);
    // Seven usable bytes take "a" and three double-byte characters exactly, as 1 + 3 * 2 = 7.
    char small[8];
    parser.ReadUnit(wide.data(), static_cast<DWORD>(wide.size()), 0, small, sizeof small, 0);
    EXPECT_STREQ(small, "aあああ");
    // Still the one call from the first overflow: with the box switched off, the two later cuts
    // showed none.
    EXPECT_EQ(platform::headless::CountCalls("MessageBox"), 1);
}

TEST(ScriptParserUnits, SpeakerLines)
{
    // The name is 280 bytes long, more than the name buffer holds. The expected part starts at
    // byte 2, behind the double-byte bracket, and is 258 bytes long, because byte 259 would be
    // half a character.
    std::string longName = "【";
    for (int i = 0; i < 140; ++i) longName += "名";
    longName += "】x";
    // The name counts only if the unit begins with the opening bracket and the closing one
    // follows; otherwise the result is 0 and both outputs are empty. One line break after the
    // bracket belongs to the speaker line, so of two breaks the second stays in the text.
    struct Case {
        std::string unit;
        DWORD speaker;
        std::string name, text;
    } cases[] = {
        {"【A】\r\nText", 1, "A", "Text"},
        {"【A】Text", 1, "A", "Text"},
        {"【葵】\n\n「はい」", 1, "葵", "\n「はい」"},
        {"【A", 0, "", ""},
        {"Text【A】", 0, "", ""},
        {longName, 1, std::string(longName, 2, 258), "x"},
    };
    for (const Case& c : cases) {
        char name[kScriptArgSize];
        char text[kScriptArgSize];
        EXPECT_EQ(SplitSpeakerLine(c.unit.c_str(), name, sizeof name, text, sizeof text), c.speaker) << c.unit;
        EXPECT_EQ(std::string(name), c.name) << c.unit;
        EXPECT_EQ(std::string(text), c.text) << c.unit;
    }
}

// ------------------------------------------------------------ tags

TEST(ScriptParserTags, NamesAndArguments)
{
    // Sixty commas separate 61 empty arguments, more than the 50 that GetArgCount reports.
    const std::string many = "<M " + std::string(60, ',') + ">";
    // Commas split arguments even inside parentheses, so "f(1,2)" becomes "f(1" and "2)", while a
    // ">" inside parentheses does not end the tag. A blank behind the name is enough to begin an
    // argument: "<KW >" has one empty argument and "<KW>" has none. Comments are removed before
    // the blanks are trimmed, and double-byte characters are left out of the name.
    struct Case {
        std::string tag;
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"<ImageLoad 1,a.bmp // note\r\n,左>", "ImageLoad", {"1", "a.bmp", "左"}},
        {"<If (a>b),x>", "If", {"(a>b)", "x"}},
        {"<Mov f(1,2),3>", "Mov", {"f(1", "2)", "3"}},
        {"<KW>", "KW", {}},
        {"<KW >", "KW", {""}},
        {"<  Jump\r\n main.txt ,\tstart >", "Jump", {"main.txt", "start"}},
        {"<Msg 　全角　, x >", "Msg", {"全角", "x"}},
        {"<A /* c, d */b>", "A", {"b"}},
        {"<名X 1>", "X", {"1"}},
        {"<W a,,b>", "W", {"a", "", "b"}},
        {"<Open a", "Open", {"a"}},
    };
    for (const Case& c : cases) {
        char name[64];
        // The count also bounds the loop below, and it is asserted first so that the index into
        // the expected list stays in range.
        const LONG count = CScriptParser::GetArgCount(c.tag.c_str(), name, sizeof name);
        EXPECT_STREQ(name, c.name) << c.tag;
        ASSERT_EQ(count, static_cast<LONG>(c.args.size())) << c.tag;
        char arg[kScriptArgSize];
        for (LONG i = 0; i < count; ++i) {
            EXPECT_EQ(CScriptParser::GetArgument(c.tag.c_str(), i, arg, sizeof arg), 1u) << c.tag;
            EXPECT_EQ(std::string(arg), c.args[static_cast<size_t>(i)]) << c.tag << " #" << i;
        }
        // The index just behind the last argument must be refused. The buffer may still hold the
        // previous argument, so the check for an empty string shows that a refusal clears it.
        EXPECT_EQ(CScriptParser::GetArgument(c.tag.c_str(), count, arg, sizeof arg), 0u) << c.tag;
        EXPECT_STREQ(arg, "");
    }
    char name[4];
    EXPECT_EQ(CScriptParser::GetArgCount(many.c_str(), name, sizeof name), 50);
    // CountArgs gives the true number, so a caller can tell 61 arguments from the 50 at which
    // GetArgCount stops.
    EXPECT_EQ(CScriptParser::CountArgs(many.c_str()), 61);
    // A name buffer that is too small shortens the name to three bytes and its terminator, but
    // does not disturb the count.
    EXPECT_EQ(CScriptParser::GetArgCount("<LongName>", name, sizeof name), 0);
    EXPECT_STREQ(name, "Lon");
}

TEST(ScriptParserTags, LongArgumentsAreCutBetweenCharacters)
{
    std::string tag = "<T a";
    for (int i = 0; i < 200; ++i) tag += "あ";
    tag += ">";
    char arg[kScriptArgSize];
    ASSERT_EQ(CScriptParser::GetArgument(tag.c_str(), 0, arg, sizeof arg), 1u);
    EXPECT_EQ(std::strlen(arg), 259u);  // "a" and 129 characters
    // The last two bytes, at 257 and 258, must form a whole character. A cut by bytes alone could
    // leave a lead byte at the end.
    EXPECT_EQ(std::string(arg).substr(257), "あ");
}

TEST(ScriptParserText, TrimBlanksAndCompare)
{
    struct Case {
        std::string in, out;
    } cases[] = {
        {"  a  ", "a"}, {"\r\n a b\t", "a b"}, {"　a　　", "a"}, {" 　 ", ""}, {"", ""},
        {"メ@", "メ@"},  // 83 81 40 ends in a character, not a full-width space
        {"ア　", "ア"},
    };
    for (const Case& c : cases) {
        // TrimBlanks works in place, so it needs a copy that it may write to.
        std::string s = c.in;
        TrimBlanks(s.data());
        // The string object keeps its old size after trimming, so the result is read up to the
        // terminator. Comparing s itself would include the bytes left behind it.
        EXPECT_EQ(std::string(s.c_str()), c.out) << c.in;
    }
    EXPECT_EQ(StrEqualNoCase("Start", "sTART"), 1u);
    EXPECT_EQ(StrEqualNoCase("start", "star"), 0u);
    // The second bytes are the codes of "A" and "a". Folding them would make two different
    // double-byte characters equal.
    EXPECT_EQ(StrEqualNoCase("\x83\x41", "\x83\x61"), 0u);  // trail bytes compare exactly
    EXPECT_EQ(IsTextUnit("<KW>"), 0u);
    EXPECT_EQ(IsTextUnit("text"), 1u);
}

// ------------------------------------------------------------ labels

CScriptRecord RecordOf(const std::string& text, const char* name = "main.txt")
{
    // Builds a record straight from memory, without a host. The labels come last because they are
    // taken from the text and its length. The name is copied without a bound, so it must fit the
    // name field.
    CScriptRecord r;
    r.text.assign(text.begin(), text.end());
    r.length = static_cast<LONG>(text.size());
    std::strcpy(r.name, name);
    CScriptParser::BuildLabels(r);
    return r;
}

TEST(ScriptParserLabels, FirstOfANameWinsWithoutRegardToCase)
{
    // Three labels count here: [start], [Start] and the last one. The two inside comments do not.
    // The repeated name keeps its own entry, although a search stops at the first.
    const std::string text = "abc<KW>\r\n[start]\r\nx<KW>\r\n// [hidden]\r\n/* [gone] */[Start]<KW>\r\n[ラーメン]";
    const CScriptRecord r = RecordOf(text);
    ASSERT_EQ(r.labelCount, 3);
    // A label's position is the byte behind its "]", here 7 bytes after the "[". For the label
    // that closes the text this equals the text size, so a found position may lie at the very end.
    const LONG first = static_cast<LONG>(text.find("[start]") + 7);
    EXPECT_EQ(CScriptParser::FindLabel(r, "START"), first);
    EXPECT_EQ(CScriptParser::FindLabel(r, "ラーメン"), static_cast<LONG>(text.size()));
    EXPECT_EQ(CScriptParser::FindLabel(r, "hidden"), -1);
    EXPECT_EQ(CScriptParser::FindLabel(r, "gone"), -1);
    EXPECT_EQ(CScriptParser::FindLabel(r, ""), -1);

    char out[80];
    // As with ReadUnit, a position beyond the length means that nothing was found; an opened but
    // unclosed label is not counted either.
    EXPECT_GT(CScriptParser::ReadLabel("[open", 5, 0, out, sizeof out), 5u);
    EXPECT_EQ(CScriptParser::CountLabels("[open", 5), 0);
}

TEST(ScriptParserLabels, LongNamesAreCutAndStillFound)
{
    const std::string name(70, 'L');
    const CScriptRecord r = RecordOf("[" + name + "]<KW>");
    ASSERT_EQ(r.labelCount, 1);
    EXPECT_EQ(std::strlen(r.labels[0].name), 63u);
    // The search finds the entry although it is given 70 letters and the table stores 63, so the
    // name asked for is cut in the same way. Position 72 is the 70 letters and both brackets.
    EXPECT_EQ(CScriptParser::FindLabel(r, name.c_str()), 72);

    CScriptRecord small;
    // A table of one entry has index 0 alone, so index 1 is refused and changes nothing.
    CScriptParser::AllocLabels(small, 1);
    EXPECT_EQ(CScriptParser::SetLabel(small, 1, "[x]", 3), 0u);  // beyond the table
    EXPECT_EQ(CScriptParser::SetLabel(small, 0, "[x]", 3), 1u);
    EXPECT_EQ(CScriptParser::FindLabel(small, "X"), 3);
}

TEST(ScriptParserLabels, OverwrittenEntriesAreFoundByTheirNewNameOnly)
{
    CScriptRecord r;
    CScriptParser::AllocLabels(r, 3);
    CScriptParser::SetLabel(r, 0, "[a]", 10);
    // Entry 2 is filled before entry 1 on purpose: which of several equal names wins depends on
    // the index and not on the order of the calls. Once entry 0 is renamed, the answer is 20 from
    // entry 1, not 30 from entry 2.
    CScriptParser::SetLabel(r, 2, "[a]", 30);
    CScriptParser::SetLabel(r, 1, "[A]", 20);
    EXPECT_EQ(CScriptParser::FindLabel(r, "a"), 10);  // the first entry of the name
    CScriptParser::SetLabel(r, 0, "[b]", 11);
    EXPECT_EQ(CScriptParser::FindLabel(r, "a"), 20);
    EXPECT_EQ(CScriptParser::FindLabel(r, "B"), 11);
    CScriptParser::FreeLabels(r);
    EXPECT_EQ(CScriptParser::FindLabel(r, "a"), -1);
}

TEST(ScriptParserCalls, HundredDeepThenRefusedAndPoppedInOrder)
{
    CScriptRecord r;
    for (int i = 0; i < kCallStackSize; ++i)
        ASSERT_EQ(CScriptParser::PushCall(r, static_cast<DWORD>(i * 10), i % 2 ? "b.txt" : "a.txt"), 1u);
    // A push onto a full stack is refused and leaves the depth and the top entry alone, so the
    // returns already stored stay valid.
    EXPECT_EQ(CScriptParser::PushCall(r, 9999, "c.txt"), 0u);
    EXPECT_EQ(r.calls.depth, kCallStackSize);
    EXPECT_EQ(r.calls.positions[kCallStackSize - 1], 990u);

    char name[kScriptNameSize];
    // Pops run backwards through the pushed numbers, and each position must come back with its own
    // file name: 990 with "b.txt", then 980 with "a.txt", down to 0.
    for (int i = kCallStackSize - 1; i >= 0; --i) {
        ASSERT_EQ(CScriptParser::PopCall(r, name, sizeof name), i * 10);
        EXPECT_STREQ(name, i % 2 ? "b.txt" : "a.txt");
    }
    // Position 0 is a valid return place, so an empty stack is reported as -1.
    EXPECT_EQ(CScriptParser::PopCall(r, name, sizeof name), -1);
    EXPECT_EQ(r.calls.depth, 0);

    // A long name is cut between characters; no name leaves it empty.
    std::string longName;
    for (int i = 0; i < 20; ++i) longName += "あ";
    CScriptParser::PushCall(r, 5, longName.c_str());
    CScriptParser::PushCall(r, 6, nullptr);
    EXPECT_EQ(CScriptParser::PopCall(r, name, sizeof name), 6);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(CScriptParser::PopCall(r, name, sizeof name), 5);
    // Twenty characters are 40 bytes; 15 whole ones remain.
    EXPECT_EQ(std::strlen(name), 30u);

    // A damaged depth (from a save file) is held to the stack.
    r.calls.depth = 5000;
    // The depth is first lowered to 100 and the pop then takes one entry, which leaves 99. Without
    // that limit the read would go far outside the arrays.
    EXPECT_GE(CScriptParser::PopCall(r, name, sizeof name), 0);
    EXPECT_EQ(r.calls.depth, kCallStackSize - 1);
    CScriptParser::ClearCalls(r);
    EXPECT_EQ(r.calls.depth, 0);
}

// ------------------------------------------------------------ whole scripts

TEST(ScriptCheck, FirstFaultOfAScriptIsNamedWithItsLine)
{
    // Each script is made to trip one limit without reaching another first. The tag with 55 commas
    // has 56 arguments but is only 59 bytes long, well below the 259 allowed for a tag. The last
    // two cases differ in what follows the tag: text there is not shown, and a tag that ends on
    // the very last byte is not run.
    struct Case {
        std::string script;
        const char* fault;  // nullptr: clean
    } cases[] = {
        {"[start]\r\n【A】こんにちは<KW>\r\n<Jump start>\r\n", nullptr},
        {"a\r\n" + std::string(1100, 'x') + "<KW>\r\n", "over 1023"},
        {"a\r\n<KW\r\n", "without \">\""},
        {"<T " + std::string(300, 'x') + ">\r\n", "tag over 259"},
        {"<T " + std::string(55, ',') + ">\r\n", "over 50 arguments"},
        {"[" + std::string(64, 'x') + "]<KW>\r\n", "label name over 63"},
        {"[a]<KW>\r\n[A]<KW>\r\n", "already defined on line 1"},
        {"[open<KW>\r\n", "label without"},
        {"<KW>\r\n/* open\r\n", "without \"*/\""},
        {"<KW>\r\ntail", "never shown"},
        {"<KW>", "never run"},
    };
    for (const Case& c : cases) {
        std::string error;
        const DWORD ok = CheckScriptText(c.script.data(), static_cast<DWORD>(c.script.size()), &error);
        if (!c.fault) {
            EXPECT_EQ(ok, 1u) << error;
        } else {
            EXPECT_EQ(ok, 0u) << c.fault;
            // The fault is looked for as a part of the message, so the line number and other
            // wording around it may change freely.
            EXPECT_NE(error.find(c.fault), std::string::npos) << error;
        }
    }
    std::string error;
    // The loose "x" stands on the third line, counted from 1, and the message has to begin with
    // that number.
    const std::string two = "<KW>\r\n<KW>\r\nx";
    CheckScriptText(two.data(), static_cast<DWORD>(two.size()), &error);
    EXPECT_EQ(error.rfind("line 3:", 0), 0u) << error;
}

// ------------------------------------------------------------ loading and jumping

class FakeHost : public CScriptHost {
public:
    DWORD ReadScript(const char* name, std::vector<char>& text) override
    {
        ++reads;
        // Names are folded before the search, so the keys of the map must be written in folded
        // form, as the lower-case names in SetUp are.
        auto it = scripts.find(CArcFile::FoldName(name));
        if (it == scripts.end()) return 0;
        text.assign(it->second.begin(), it->second.end());
        return 1;
    }
    DWORD IsArchiveMode() override { return archiveMode; }
    DWORD IsReadTracking() override { return 1; }
    DWORD FindNumberVariable(const char* name, LONG* value) override
    {
        // Knows one variable, in any case of letters. For other names the value stays untouched
        // and 0 tells the caller to go on without it.
        if (!StrEqualNoCase(name, "count")) return 0;
        *value = 42;
        return 1;
    }
    std::string MakeInstallFilePath(const char* name) override { return name; }
    void CreateInstallFolder(const char*) override {}
    void LogError(const char* message, const char* detail) override
    {
        logs.push_back(std::string(message) + " [" + detail + "]");
    }

    std::map<std::string, std::string> scripts;
    DWORD archiveMode = 1;
    int reads = 0;
    std::vector<std::string> logs;
};

// The members are built in the order they are declared, and the later ones take pointers to the
// earlier ones. host must therefore stay first and state last.
class ScriptStateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.scripts["main.txt"] = "abc<KW>\r\n[start]\r\ndef<KW>\r\n";
        host.scripts["sub.txt"] = "x<KW>\r\ny<KW>\r\n[here]\r\nz<KW>\r\n";
        // The place in this list is the script number the tests expect: main.txt is 0 and sub.txt
        // is 1.
        readText.Build(std::vector<std::string>{"main.txt", "sub.txt"});
    }
    FakeHost host;
    CReadTextFlags readText{&host};
    CScriptState state{&host, &readText};
};

TEST_F(ScriptStateTest, LoadAndJumpToALabelInAnyCase)
{
    EXPECT_EQ(state.LoadScript("main.txt"), 1u);
    EXPECT_EQ(state.GetReadPosition(), 0u);
    EXPECT_EQ(readText.GetCurrentScript(), 0);
    ASSERT_EQ(state.JumpLabel("START"), 1u);
    EXPECT_EQ(state.GetReadPosition(), host.scripts["main.txt"].find("[start]") + 7);
    // "abc" in front of the label is message 0, so a jump to [start] has to move the read-text
    // position to message 1 as well.
    EXPECT_EQ(readText.GetCurrentMessage(), 1);

    // The same script in another case reloads nothing and keeps the place.
    const int reads = host.reads;
    EXPECT_EQ(state.LoadScript("MAIN.TXT"), 1u);
    EXPECT_EQ(host.reads, reads);
    EXPECT_EQ(state.GetReadPosition(), host.scripts["main.txt"].find("[start]") + 7);

    // A label that does not exist reports 0 and leaves the position where the last good jump put
    // it.
    EXPECT_EQ(state.JumpLabel("nowhere"), 0u);
    EXPECT_EQ(state.GetReadPosition(), host.scripts["main.txt"].find("[start]") + 7);
}

TEST_F(ScriptStateTest, JumpFileChangesTheFileOnlyWhenItHasTheLabel)
{
    state.LoadScript("main.txt");
    state.JumpLabel("start");
    const DWORD before = state.GetReadPosition();

    // The file exists but lacks the label. Name, position and read-text script must all stay as
    // before, since the running script has to be able to go on after a failed jump.
    EXPECT_EQ(state.JumpFile("sub.txt", "missing"), 0u);
    EXPECT_STREQ(state.GetRecord().name, "main.txt");
    EXPECT_EQ(state.GetReadPosition(), before);
    EXPECT_EQ(readText.GetCurrentScript(), 0);
    ASSERT_EQ(host.logs.size(), 1u);
    EXPECT_NE(host.logs[0].find("[sub.txt,missing]"), std::string::npos);

    EXPECT_EQ(state.JumpFile("nofile.txt", "start"), 0u);
    EXPECT_STREQ(state.GetRecord().name, "main.txt");

    ASSERT_EQ(state.JumpFile("sub.txt", "here"), 1u);
    EXPECT_STREQ(state.GetRecord().name, "sub.txt");
    EXPECT_EQ(state.GetReadPosition(), host.scripts["sub.txt"].find("[here]") + 6);
    EXPECT_EQ(readText.GetCurrentScript(), 1);
    // Two messages, "x" and "y", stand before [here], so the text behind it is number 2.
    EXPECT_EQ(readText.GetCurrentMessage(), 2);

    // One argument, or an empty second: a label of the current script.
    EXPECT_EQ(state.JumpFile("here", ""), 1u);
    // [start] exists in main.txt, but the current script is now sub.txt, so the label is not
    // found.
    EXPECT_EQ(state.JumpFile("start", nullptr), 0u);
}

TEST_F(ScriptStateTest, AnUnreadableScriptLeavesNothingToRun)
{
    state.LoadScript("main.txt");
    // Unlike JumpFile, LoadScript gives up the old script even if the new one cannot be read. It
    // still returns 1, so callers have to look at the length to notice the empty record.
    EXPECT_EQ(state.LoadScript("gone.txt"), 1u);
    EXPECT_STREQ(state.GetRecord().name, "gone.txt");
    EXPECT_EQ(state.GetRecord().length, 0);
    EXPECT_EQ(state.GetRecord().labelCount, 0);
    EXPECT_EQ(readText.GetCurrentScript(), -1);
}

TEST_F(ScriptStateTest, ArgumentValues)
{
    // Leading digits count and the rest is ignored, so "12abc" is 12. Text without a number is
    // looked up as a variable and gives 0 if the host does not know it. Values too large for a
    // LONG stop at its limits instead of wrapping.
    struct Case {
        const char* text;
        LONG value;
    } cases[] = {
        {"12abc", 12}, {"abc", 0}, {"-5", -5}, {"  +7", 7}, {"COUNT", 42}, {"", 0},
        {"99999999999", INT32_MAX}, {"-99999999999", INT32_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(state.GetArgValue(c.text), c.value) << c.text;
}

TEST(ScriptPosition, KeywordsPlaceAtTheBottom)
{
    // The keywords centre a picture 200 wide on 256, 512 or 768: 256 - 100 = 156. Its lower edge
    // goes to 576, so a height of 300 gives y = 276. An unknown keyword leaves x alone but still
    // sets y and returns 1.
    struct Case {
        const char* keyword;
        LONG x;
    } cases[] = {{"左", 156}, {"中", 412}, {"右", 668}, {"上", -1}};
    for (const Case& c : cases) {
        LONG x = -1, y = -1;
        EXPECT_EQ(CScriptState::SetPosByKeyword(200, 300, c.keyword, &x, &y), 1u);
        EXPECT_EQ(x, c.x) << c.keyword;
        EXPECT_EQ(y, 276);
    }
}

}  // namespace
