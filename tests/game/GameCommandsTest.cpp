// The interpreter's dispatch and its variable, flow and system commands.
#include <climits>
#include <string>

#include "GameCommandsSupport.h"
#include "game/GameRandom.h"
#include "platform/headless/Headless.h"

namespace {

using cmdtest::CommandsTest;

// Sends single tags to the interpreter and checks the variables, the read position, the script
// record and the game's members afterwards. The fixture loads two small scripts, so a jump can be
// followed within a file and across files, and a variable table whose limits are picked for the
// arithmetic cases. Jumps are checked by comparing the read position with the offset of the label.
// Table tests reset their variables or position before a command, so that a case does not depend
// on the one before it.
const char kMain[] = "[top]\r\n<KW>\r\n[lbl]\r\ntext<KW>\r\n[end]\r\n<KW>\r\n";
const char kOther[] = "[other]\r\nx<KW>\r\n[lbl2]\r\ny<KW>\r\n";
// n stops at 100 to show clamping, and m spans the whole int range so that overflow is not hidden
// by a limit. DATE is the text shown beside the scene caption.
const char kVariables[] =
    "INT,a,0,-1000,1000\r\nINT,b,0,-1000,1000\r\nINT,c,0,-1000,1000\r\nINT,flag,0,0,1\r\n"
    "INT,n,12,-1000,100\r\nINT,m,-2147483648,-2147483648,2147483647\r\nSTR,s,\r\nSTR,t,xyz\r\nSTR,DATE,12月19日\r\n";

class InterpreterTest : public CommandsTest {
protected:
    void SetUp() override
    {
        CommandsTest::SetUp();
        Prepare({{"main.txt", kMain}, {"x.txt", kOther}}, kVariables);
    }
    void Set(const char* name, int value) { app->GetVariableTable()->SetNumber(name, value, 0); }
};

// Conditions joined by & form a group and | starts the next one. With a=1, b=5, c=9 the first
// group fails at b=2, but the second, c>3, holds and the jump is taken.
TEST_F(InterpreterTest, IfJumpsWhenAWholeOrGroupHolds)
{
    struct Case {
        int a, b, c;
        const char* tag;
        bool jumps;
    };
    const Case cases[] = {
        {1, 2, 0, "<If lbl,a=1,&,b=2,|,(c>3)>", true},
        {1, 5, 9, "<If lbl,a=1,&,b=2,|,(c>3)>", true},
        {1, 5, 0, "<If lbl,a=1,&,b=2,|,(c>3)>", false},
        {1, 2, 0, "<If lbl,a=1,b=2>", false},  // "b=2" is a separator: the group never closes
        {1, 0, 0, "<If lbl,a=<1>", true},      // "=<" tests equality
        {2, 0, 0, "<If lbl,a=<1>", false},
        {1, 0, 0, "<If lbl,a!=1>", false},
        {1, 0, 0, "<If lbl,a!=2>", true},
        {1, 0, 0, "<If lbl,(a>=1)>", true},
        {1, 0, 0, "<If lbl,(a<1)>", false},
        {1, 0, 0, "<If lbl,a<>1>", false},     // no such operator
        {1, 0, 0, "<If lbl,a>", false},        // no operator at all
        {-3, 0, 0, "<If lbl,a = -3>", true},
        {1, 0, 0, "<If lbl,a=9,|,b=0>", true},
        {1, 0, 0, "<If nolabel,a=1>", false},
    };
    for (const Case& c : cases) {
        Set("a", c.a);
        Set("b", c.b);
        Set("c", c.c);
        // Puts the position at 0, so a case that does not jump is recognised by finding it still
        // there. The command's result is 0 in both cases and says nothing about the jump.
        game->GetScript().SetReadPosition(0);
        EXPECT_EQ(Exec(c.tag), 0);
        EXPECT_EQ(Position(), c.jumps ? static_cast<DWORD>(LabelPosition("lbl")) : 0u)
            << c.tag << " a=" << c.a << " b=" << c.b << " c=" << c.c;
    }
}

TEST_F(InterpreterTest, IfWithAFileLoadsItOnlyWhenItJumps)
{
    Exec("<If x.txt,lbl2,flag=1>");
    EXPECT_EQ(ScriptName(), "main.txt");
    Set("flag", 1);
    // The file is found in any letter case. The name is compared without regard to case as well,
    // so the test does not depend on which spelling the record keeps.
    Exec("<If X.TXT,lbl2,flag=1>");
    EXPECT_TRUE(StrEqualNoCase(ScriptName().c_str(), "x.txt")) << ScriptName();
    EXPECT_EQ(Position(), static_cast<DWORD>(LabelPosition("lbl2")));
}

TEST_F(InterpreterTest, VariableCommands)
{
    struct Case {
        const char* tag;
        const char* variable;
        int expected;
    };
    // Division cuts toward zero and the remainder takes the sign of the dividend: 12 / -5 gives -2
    // and 12 % -5 gives 2. A divisor of 0 leaves the variable at 12. An unknown name creates no
    // variable, and reading it gives 0.
    const Case cases[] = {
        {"<Mov n,5>", "n", 5},     {"<Add n,n>", "n", 24},   {"<Sub n,20>", "n", -8},
        {"<Mul n,-2>", "n", -24},  {"<Mul n,100>", "n", 100},  // clamped to the maximum
        {"<Div n,5>", "n", 2},     {"<Div n,-5>", "n", -2},  {"<Mod n,5>", "n", 2},
        {"<Mod n,-5>", "n", 2},    {"<Inc n>", "n", 13},     {"<Dec n>", "n", 11},
        {"<Div n,0>", "n", 12},    {"<Mod n,0>", "n", 12},   {"<Mov n,a>", "n", 0},
        {"<Div m,-1>", "m", INT_MIN},  // does not trap: wraps to itself
        {"<Mod m,-1>", "m", 0},    {"<Dec m>", "m", INT_MAX},  // wraps, then the limits hold it
        {"<Mov nosuch,5>", "nosuch", 0},
    };
    for (const Case& c : cases) {
        // Both start values are restored for each case, so the expected results can be worked out
        // from 12 and INT_MIN alone.
        Set("n", 12);
        Set("m", INT_MIN);
        EXPECT_EQ(Exec(c.tag), 0);
        EXPECT_EQ(Number(c.variable), c.expected) << c.tag;
    }
}

TEST_F(InterpreterTest, TextVariableForms)
{
    struct Case {
        const char* before;
        const char* tag;
        std::string expected;
    };
    // An argument that names a variable is replaced by its value, a number being written as text;
    // other text is taken literally, spaces included.
    const Case cases[] = {
        {"", "<Mov s,abc>", "abc"}, {"", "<Mov s,n>", "12"}, {"", "<Mov s,t>", "xyz"},
        {"ab", "<Add s,n>", "ab12"}, {"ab", "<Add s,t>", "abxyz"}, {"ab", "<Add s,q r>", "abq r"},
    };
    for (const Case& c : cases) {
        app->GetVariableTable()->SetText("s", c.before, 0);
        EXPECT_EQ(Exec(c.tag), 0);
        EXPECT_EQ(Text("s"), c.expected) << c.tag;
    }
    // Appending stops at the variable's 255 bytes, never inside a character.
    app->GetVariableTable()->SetText("s", std::string(250, 'a').c_str(), 0);
    // Each character takes two bytes: 250 + 2 + 2 = 254 fits, while the third would need 256.
    Exec("<Add s,あいう>");
    EXPECT_EQ(Text("s"), std::string(250, 'a') + "あい");
}

TEST_F(InterpreterTest, RndFollowsTheGameGenerator)
{
    SeedGameRandom(1);  // the sequence 41, 18467, 6334, 26500 ...
    Exec("<Rnd a,0,99>");
    EXPECT_EQ(Number("a"), 41);
    // The range 0 to 99 has 100 values, so the second number gives 18467 % 100 = 67.
    Exec("<Rnd a,0,99>");
    EXPECT_EQ(Number("a"), 67);
    Exec("<Rnd a,5,4>");  // empty range: unchanged, and no number drawn
    EXPECT_EQ(Number("a"), 67);
    Exec("<Rnd a,3,3>");
    EXPECT_EQ(Number("a"), 3);
    // The range 3 to 3 used up 6334, which leaves 26500 for this call. There are 11 values from -5
    // to 5, and 26500 % 11 is 1, so the result is -4.
    Exec("<Rnd a,-5,5>");
    EXPECT_EQ(Number("a"), -5 + 26500 % 11);
}

TEST_F(InterpreterTest, JumpRAndReturnAcrossFiles)
{
    // An offset that is no label's target of these jumps, so finding it again shows that the stack
    // keeps the position as well as the file.
    const DWORD after = 20;
    game->GetScript().SetReadPosition(after);
    Exec("<JumpR x.txt,lbl2>");
    EXPECT_EQ(ScriptName(), "x.txt");
    EXPECT_EQ(game->GetScript().GetRecord().calls.depth, 1);
    Exec("<JumpR lbl2>");  // within the file: a second entry
    Exec("<JumpR x.txt,missing>");  // a failed jump remembers nothing
    EXPECT_EQ(game->GetScript().GetRecord().calls.depth, 2);
    // The first Return undoes the jump inside x.txt, the second goes back to main.txt and its
    // saved position.
    Exec("<Return>");
    Exec("<Return>");
    EXPECT_EQ(ScriptName(), "main.txt");
    EXPECT_EQ(Position(), after);
    Exec("<Return>");  // empty stack: nothing
    EXPECT_EQ(Position(), after);

    Exec("<JumpR lbl>");
    // Clearing forgets the way back without moving, so the Return that follows finds an empty
    // stack and the script stays at lbl.
    Exec("<JumpClear>");
    Exec("<Return>");
    EXPECT_EQ(Position(), static_cast<DWORD>(LabelPosition("lbl")));
}

TEST_F(InterpreterTest, NamesMatchInAnyCaseAndUnknownOnesDoNothing)
{
    EXPECT_EQ(Exec("<mov n,7>"), 0);
    EXPECT_EQ(Number("n"), 7);
    EXPECT_EQ(Exec("<INC N>"), 0);
    EXPECT_EQ(Number("n"), 8);
    EXPECT_EQ(Exec("<kw>"), 1);
    EXPECT_EQ(Exec("<NoSuchCommand 1,2>"), 0);
    EXPECT_EQ(Exec("<>"), 0);
}

// Keeps the latest caption and date. The parameters hide the members of the same name, hence the
// this-> in the assignments.
class CCaptionButtons : public CSystemButtonsPort {
public:
    void SetSceneCaption(const char* caption, const char* date) override
    {
        this->caption = caption;
        this->date = date;
    }
    std::string caption, date;
};

TEST_F(InterpreterTest, SceneCaptionIsCutAtACharacterAndShownWithTheDate)
{
    CCaptionButtons buttons;
    game->m_systemButtons = &buttons;
    // The caption has 2 + 40 * 2 = 82 bytes. The 62 that remain are "aa" and 30 characters; one
    // byte more would split the next character.
    std::string longCaption = "aa";
    for (int i = 0; i < 40; ++i) longCaption += "あ";
    Exec("<SceneSet " + longCaption + ">");
    EXPECT_EQ(std::string(game->m_sceneCaption), longCaption.substr(0, 62));
    EXPECT_EQ(buttons.caption, longCaption.substr(0, 62));
    EXPECT_EQ(buttons.date, "12月19日");
}

TEST_F(InterpreterTest, SystemWords)
{
    struct Case {
        const char* tag;
        int word;
        LONG expected;
    };
    // The words hold the opposite of the switch: ON stores 0, while OFF and the unknown word yes
    // store 1. SystemR writes word 0, and SystemUseCut chooses the word by its first argument.
    const Case cases[] = {
        {"<SystemR ON>", 0, 0},
        {"<SystemR OFF>", 0, 1},
        {"<SystemR yes>", 0, 1},
        {"<SystemUseCut ショートカット,ON>", 1, 0},
        {"<SystemUseCut ショートカット,OFF>", 1, 1},
        {"<SystemUseCut 右クリック,OFF>", 0, 1},
    };
    for (const Case& c : cases) {
        // 5 is a value that none of these commands stores, so a write to the wrong word shows up.
        game->m_systemUse[0] = game->m_systemUse[1] = 5;
        EXPECT_EQ(Exec(c.tag), 0);
        EXPECT_EQ(game->m_systemUse[c.word], c.expected) << c.tag;
        EXPECT_EQ(game->m_systemUse[1 - c.word], 5) << c.tag;
    }
}

TEST_F(InterpreterTest, WindowsOnAndOffAndTheSystemIcons)
{
    EXPECT_EQ(Exec("<SystemIcon ON>"), 2);
    EXPECT_TRUE(game->SystemButtons().IsGroupVisible(0));
    // Hiding the windows also hides the icons that SystemIcon switched on, and WinOn brings both
    // back.
    EXPECT_EQ(Exec("<WinOff>"), 6);
    EXPECT_EQ(game->m_windows[0].frameHidden, 1u);
    EXPECT_FALSE(game->SystemButtons().IsGroupVisible(0));
    EXPECT_EQ(Exec("<WinOn ON>"), 6);
    EXPECT_EQ(game->m_windows[0].frameHidden, 0u);
    EXPECT_EQ(game->m_windows[0].frameFade, 255);
    EXPECT_TRUE(game->SystemButtons().IsGroupVisible(0));
    game->m_options.skipOn = 1;
    Exec("<WinOn ON>");
    EXPECT_EQ(game->m_windows[0].frameFade, 0) << "no fade under skip";
}

TEST_F(InterpreterTest, LetterboxAndDemo)
{
    Exec("<RkoScope ON>");
    EXPECT_EQ(game->m_letterboxOn, 1u);
    EXPECT_EQ(game->m_letterboxOpacity, 0) << "it moves there frame by frame";
    // The second ON applies the letterbox at once, so the opacity is at its end value without a
    // frame having run.
    Exec("<RkoScope ON,ON>");
    EXPECT_EQ(game->m_letterboxOpacity, 255);
    Exec("<RkoScope OFF,ON>");
    EXPECT_EQ(game->m_letterboxOpacity, 0);
    EXPECT_EQ(game->m_sceneChanged, 1u);

    // Jumps nowhere that is checked here; what counts is that file and label are stored for
    // DemoEnd, which jumps to them and sets the replay mode from 6 back to 0.
    Exec("<DemoRun x.txt,lbl2>");
    EXPECT_EQ(game->m_demo.active, 1u);
    EXPECT_STREQ(game->m_demo.returnFile, "x.txt");
    EXPECT_STREQ(game->m_demo.returnLabel, "lbl2");
    EXPECT_EQ(game->GetReplayMode(), 6u);
    Exec("<DemoEnd>");
    EXPECT_EQ(ScriptName(), "x.txt");
    EXPECT_EQ(Position(), static_cast<DWORD>(LabelPosition("lbl2")));
    EXPECT_EQ(game->GetReplayMode(), 0u);
    EXPECT_EQ(game->m_demo.active, 0u);
}

TEST_F(InterpreterTest, TitleReturnOnTheMapStaysOnTheGameScreen)
{
    // In mode 7 the game screen stays active and m_kill remains 0; in mode 0 it is suspended. Both
    // end in replay mode 0.
    for (DWORD mode : {7u, 0u}) {
        game->m_kill = 0;
        game->m_replayMode = mode;
        EXPECT_EQ(Exec("<TitleReturn>"), 2);
        EXPECT_EQ(game->GetReplayMode(), 0u);
        EXPECT_EQ(game->m_kill, mode == 7 ? 0u : 1u) << "replay mode " << mode;
    }
}

TEST_F(InterpreterTest, WebJumpOpensTheAddressThroughTheShell)
{
    namespace hl = platform::headless;
    // Calls recorded earlier would be added to the counts below.
    hl::ClearCalls();
    EXPECT_EQ(Exec("<WebJump example.com/a>"), 0);
    EXPECT_EQ(hl::CountCalls("ShellExecute open http://example.com/a"), 1);

    // 7 + 248 bytes fill the 256-byte text; one more is refused and logged.
    Exec("<WebJump " + std::string(248, 'w') + ">");
    EXPECT_EQ(hl::CountCalls("ShellExecute open http://" + std::string(248, 'w')), 1);
    Exec("<WebJump " + std::string(249, 'w') + ">");
    // The total is still two, the short address and the one of 248 bytes, so the longer one was
    // not opened in a shortened form.
    EXPECT_EQ(hl::CountCalls("ShellExecute"), 2);
    EXPECT_NE(ErrorLogText().find("WebJump"), std::string::npos);
}

}  // namespace
