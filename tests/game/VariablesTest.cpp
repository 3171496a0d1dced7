// The variable table from "variable.csv": records, limits, names.
#include "game/Variables.h"

#include <cstring>
#include <string>

#include "GameTestSupport.h"

namespace {

// Parses small CSV strings into the variable table and reads the records back by index and by
// name. The fixture gives each test a table of its own, so nothing carries over; Parse fills it
// and Text turns a lookup into a string to compare. Together the cases pin down what counts as a
// definition, how fields are cut and clamped, and how names are matched. The last test takes the
// same kind of text through Load, which needs an open archive.
class VariableTable : public ::testing::Test {
protected:
    void Parse(const std::string& csv) { table.Parse(csv.data(), static_cast<DWORD>(csv.size())); }
    std::string Text(const char* name)
    {
        // Eight bytes more than the table's own text size, so the 255-byte cuts expected below
        // come from the table and not from this buffer.
        char out[kVariableTextSize + 8];
        // The marker keeps an unknown name apart from a variable whose text is empty.
        return table.GetText(name, out, sizeof out) ? out : "<none>";
    }
    CVariableTable table;
};

TEST_F(VariableTable, RecordsKeepTheirLinesAndFields)
{
    Parse("type,name,value,min,max\r\n"
          "INT,G_Count,3,0,10\r\n"
          "STR,Hero,勇者\r\n"
          "str,g_title,題\r\n"
          "STRX,Mixed,-7,-10,-1\r\n");
    ASSERT_EQ(table.GetNumberCount(), 2u);
    ASSERT_EQ(table.GetTextCount(), 2u);
    EXPECT_EQ(table.GetLineCount(), 4u);
    const CNumberVariable* n0 = table.GetNumberRecord(0);
    EXPECT_EQ(n0->line, 0u);
    EXPECT_STREQ(n0->name, "G_Count");
    EXPECT_EQ(n0->value, 3);
    EXPECT_EQ(n0->minimum, 0);
    EXPECT_EQ(n0->maximum, 10);
    const CNumberVariable* n1 = table.GetNumberRecord(1);
    EXPECT_EQ(n1->line, 3u) << "STR followed by a further character is numeric";
    EXPECT_EQ(n1->value, -7);
    EXPECT_EQ(table.GetTextRecord(0)->line, 1u);
    EXPECT_EQ(table.GetTextRecord(1)->line, 2u);
    EXPECT_EQ(Text("HERO"), "勇者");
    EXPECT_EQ(Text("G_TITLE"), "題");
    EXPECT_EQ(table.GetNumberRecord(2), nullptr);
    EXPECT_EQ(table.GetTextRecord(2), nullptr);
}

TEST_F(VariableTable, AnEmptyLineEndsTheDefinitions)
{
    // The rows for b and c are well formed; they are dropped only because the blank line comes
    // before them.
    Parse("h\r\nINT,a,1,0,9\r\n\r\nINT,b,2,0,9\r\nSTR,c,x\r\n");
    EXPECT_EQ(table.GetNumberCount(), 1u);
    EXPECT_EQ(table.GetTextCount(), 0u);
    EXPECT_EQ(table.FindNumber("b"), nullptr);
    EXPECT_EQ(table.GetNumber("a"), 1);
}

TEST_F(VariableTable, EmptyFieldsAreZeroOrEmptyNotThePreviousLine)
{
    // Row a puts 5, 1 and 9 into the fields first, so a value left over from it would show up in
    // b. Row u does the same for text and lacks even the comma after the name.
    Parse("h\r\nINT,a,5,1,9\r\nINT,b,,,\r\nSTR,t,text\r\nSTR,u\r\n");
    const CNumberVariable* b = table.FindNumber("b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->value, 0);
    EXPECT_EQ(b->minimum, 0);
    EXPECT_EQ(b->maximum, 0);
    EXPECT_EQ(Text("u"), "");
}

TEST_F(VariableTable, FixedFieldsAreCutAtCharacterBoundaries)
{
    const std::string longName(40, 'n');
    // 31 bytes leave one free in the 32-byte name, too few for 表, so that character and the x
    // after it are both dropped.
    const std::string straddling = std::string(31, 's') + "表x";
    Parse("h\r\nINT," + longName + ",1,0,9\r\nINT," + straddling + ",2,0,9\r\nSTR,t," + std::string(300, 'v') +
          "\r\nSTR,w," + std::string(254, 'w') + "表\r\n");
    const CNumberVariable* a = table.GetNumberRecord(0);
    // Built with an explicit length, because a full name has no terminator and reading it as a C
    // string would run on into the next field.
    EXPECT_EQ(std::string(a->name, sizeof a->name), std::string(32, 'n')) << "full field, no terminator";
    EXPECT_EQ(table.GetNumber(longName.c_str()), 1) << "compared over 32 bytes";
    EXPECT_EQ(table.GetNumber(std::string(32, 'N').c_str()), 1);
    EXPECT_EQ(std::string(table.GetNumberRecord(1)->name), std::string(31, 's'));
    EXPECT_EQ(Text("t"), std::string(255, 'v')) << "255 bytes and the terminator";
    EXPECT_EQ(Text("w"), std::string(254, 'w'));
}

TEST_F(VariableTable, SettingClampsToTheLimits)
{
    // The limits of inv are swapped. Its results are those of raising to the minimum first and
    // lowering to the maximum second: -5 becomes 10, then 0. The other order would leave 10.
    Parse("h\r\nINT,v,50,0,10\r\nINT,inv,0,10,0\r\n");
    EXPECT_EQ(table.GetNumber("v"), 50) << "the initial value stays as written";
    struct Case {
        const char* name;
        int set;
        int stored;
    };
    for (const Case c : {Case{"v", -5, 0}, Case{"v", 10, 10}, Case{"v", 11, 10}, Case{"v", 5, 5}, Case{"inv", -5, 0},
                         Case{"inv", 5, 0}, Case{"inv", 50, 0}}) {
        EXPECT_EQ(table.SetNumber(c.name, c.set, 1), 1u);
        EXPECT_EQ(table.GetNumber(c.name), c.stored) << c.name << " " << c.set;
    }
}

TEST_F(VariableTable, LookupsAndUnknownNames)
{
    Parse("h\r\nINT,Same,1,0,9\r\nINT,same,2,0,9\r\nSTR,Same,text\r\n");
    EXPECT_EQ(table.GetNumber("SAME"), 1) << "the first definition wins";
    EXPECT_EQ(Text("same"), "text") << "numeric and text names are apart";
    EXPECT_EQ(table.GetNumber("nope"), 0);
    EXPECT_EQ(table.SetNumber("nope", 3, 0), 0u);
    EXPECT_EQ(table.SetText("nope", "x", 0), 0u);
    EXPECT_EQ(Text("nope"), "<none>");
    EXPECT_EQ(table.SetText("Same", std::string(400, 'z').c_str(), 0), 1u);
    EXPECT_EQ(Text("Same"), std::string(255, 'z'));

    CTextVariable record{};
    // Neither name nor text has a terminator now. The name is replaced along with the text, so the
    // lookup below has to use 32 r instead of Same.
    std::memset(&record, 'r', sizeof record);
    EXPECT_EQ(table.SetTextRecord("Same", &record, 0), 1u);
    EXPECT_EQ(Text(std::string(32, 'r').c_str()), std::string(255, 'r')) << "the record's text stays terminated";
}

TEST(GlobalNames, OnlyALeadingGUnderscore)
{
    struct Case {
        const char* name;
        bool global;
    };
    for (const Case c : {Case{"G_flag", true}, Case{"g_flag", true}, Case{"G_", true}, Case{"flag", false},
                         Case{"xG_flag", false}, Case{"G", false}, Case{"_G_x", false}, Case{"GX", false}}) {
        EXPECT_EQ(IsGlobalVariableName(c.name), c.global) << c.name;
    }
}

class VariableLoad : public gametest::GameTest {};

TEST_F(VariableLoad, FromTheDataArchiveOrEmpty)
{
    CVariableTable table;
    EXPECT_EQ(table.Load("variable.csv"), 0u) << "no archive is open";
    EXPECT_EQ(table.GetNumberCount(), 0u);
    // The archive must be open before the second Load, which then finds the entry by a name in the
    // other case.
    OpenMain({Entry("variable.csv", "h\r\nINT,G_a,4,0,9\r\n")});
    EXPECT_EQ(table.Load("VARIABLE.CSV"), 1u);
    EXPECT_EQ(table.GetNumber("g_a"), 4);
}

}  // namespace
