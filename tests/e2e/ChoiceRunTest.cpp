// The real program plays the demo story to its end, clicking always at the
// first or always at the second choice button, and the choices it took show
// in what it writes: the read-text record's choice and message flags, the
// global variables in the system data, the shell open of the afterword.
#include "E2eSupport.h"

#include <fstream>
#include <sstream>

#include "game/GameOptions.h"
#include "game/ReadTextFlags.h"
#include "game/Variables.h"
#include "platform/charset.h"

namespace {

using e2e::GameRunTest;
namespace fs = std::filesystem;

// Virtual time of the run; the story ends well before.
constexpr int kRunMs = 400000;
constexpr int kClickEveryMs = 250;

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A demo script as the installation holds it: Shift-JIS with CR LF.
std::string DemoScript(const char* name)
{
    const std::string utf8 = ReadBytes(fs::path(VKT_SOURCE_DIR) / "demo" / "scripts" / name);
    std::string crlf;
    for (char c : utf8) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    return platform::Utf8ToCp932(crlf);
}

// Clicks at one place all through the run, then the close button. The
// place is inside choice button 0 (y 130-178) or 1 (178-226) and, for the
// coloured-mask choice, inside the forest area of its picture.
std::string ClickingAt(int x, int y)
{
    std::string script;
    for (int t = 1000; t < kRunMs; t += kClickEveryMs)
        script += std::to_string(t) + " click " + std::to_string(x) + " " + std::to_string(y) + "\n";
    return script + std::to_string(kRunMs) + " close\n";
}

struct SRoute {
    const char* name;
    int y;
    int choice;            // the button taken at every text choice
    const char* ending;    // the label of end.txt whose pages were read
    bool opensPage;        // the afterword's first choice opens the web page
};

class ChoiceRunTest : public GameRunTest {
protected:
    // The read-text record the run left.
    void ReadRecord(CReadTextFlags* flags)
    {
        const std::string kidoku = ReadBytes(install / "sys" / kReadTextFileName);
        ASSERT_FALSE(kidoku.empty()) << "kidoku.dat was not written";
        std::string error;
        ASSERT_EQ(flags->Parse(reinterpret_cast<const BYTE*>(kidoku.data()), kidoku.size(), &error), 1u) << error;
    }

    // The choice flags of a script, as "10" for two choices of which the first was taken.
    static std::string ChoiceFlags(CReadTextFlags& flags, const char* script)
    {
        const CReadTextScript* s = flags.GetScript(flags.FindScript(script));
        if (!s) return "no entry";
        std::string out;
        for (BYTE f : s->choiceFlags) out += f ? '1' : '0';
        return out;
    }

    // Whether the first page after a label of the script was read.
    static bool PageAfterRead(CReadTextFlags& flags, const char* script, const char* label)
    {
        const std::string text = DemoScript(script);
        const std::string mark = std::string("[") + label + "]";
        const std::size_t at = text.find(mark);
        EXPECT_NE(at, std::string::npos) << label;
        if (at == std::string::npos) return false;
        const LONG index = CReadTextFlags::CountMessages(text.data(), static_cast<DWORD>(text.size()),
                                                          static_cast<LONG>(at + mark.size()));
        const LONG entry = flags.FindScript(script);
        return flags.IsMessageRead(entry, index) != 0;
    }
};

TEST_F(ChoiceRunTest, TheStoryEndsAlongEitherChoice)
{
    const SRoute routes[] = {
        {"first", 165, 0, "end_plain", true},
        {"second", 200, 1, "end_quiet", false},
    };
    const std::string variables = DemoScript("../data/variable.csv");
    for (const SRoute& r : routes) {
        SCOPED_TRACE(r.name);
        fs::remove(install / "sys" / kReadTextFileName);
        fs::remove(install / "sys" / "option.dat");
        const e2e::SRun run = Play(r.name, ClickingAt(50, r.y));
        EXPECT_EQ(run.status, 0);
        EXPECT_TRUE(Lines(run.calls, "limit reached").empty()) << "the close button ended the run";
        EXPECT_FALSE(fs::exists(install / "GameErrorLog.txt")) << ReadBytes(install / "GameErrorLog.txt");

        CReadTextFlags flags;
        ReadRecord(&flags);
        const std::string taken = r.choice == 0 ? "10" : "01";
        EXPECT_EQ(ChoiceFlags(flags, "ch1.txt"), taken);
        EXPECT_EQ(ChoiceFlags(flags, "ch3.txt"), taken + taken) << "the bell, then the boat";
        EXPECT_EQ(ChoiceFlags(flags, "extra.txt"), taken);
        for (const char* ending : {"end_good", "end_quiet", "end_plain"})
            EXPECT_EQ(PageAfterRead(flags, "end.txt", ending), std::string(ending) == r.ending) << ending;
        EXPECT_TRUE(PageAfterRead(flags, "end.txt", "after_demo")) << "the story's last page";
        EXPECT_TRUE(PageAfterRead(flags, "ch3.txt", "look_forest")) << "the mask choice under the cursor";
        EXPECT_FALSE(PageAfterRead(flags, "ch3.txt", "bell_late")) << "no countdown ran out";

        // The story's end counts in the global variables of the system data.
        CVariableTable table;
        ASSERT_EQ(table.Parse(variables.data(), static_cast<DWORD>(variables.size())), 1u);
        const std::string option = ReadBytes(install / "sys" / "option.dat");
        CGameOptions block{};
        BYTE seen[kCgSeenBytes] = {};
        ASSERT_EQ(ParseOptionData(reinterpret_cast<const BYTE*>(option.data()), option.size(), &table, &block, seen),
                  1u);
        EXPECT_EQ(table.GetNumber("g_clear_count"), 1);

        EXPECT_EQ(Lines(run.calls, "ShellExecute open http://example.com/").size(), r.opensPage ? 1u : 0u)
            << run.calls;
    }
}

}  // namespace
