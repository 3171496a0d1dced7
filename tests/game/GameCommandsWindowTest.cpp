// The message-window commands and the page ends.
#include <string>

#include "GameCommandsSupport.h"

namespace {

using cmdtest::CommandsTest;

class WindowCommandsTest : public CommandsTest {
protected:
    // The script and the two variables, numeric n and string name, are prepared after the base
    // set-up, so each test starts from the same windows and values.
    void SetUp() override
    {
        CommandsTest::SetUp();
        Prepare({{"main.txt", "[top]\r\n<KW>\r\n"}}, "INT,n,12345,0,99999\r\nSTR,name,太郎\r\n");
        layout.Init();
    }
    // Joins the stored glyph bytes in buffer order, so text that a command laid out can be
    // compared as one string.
    std::string Glyphs(int window)
    {
        const CMessageBuffer& b = game->m_windows[window].buffer;
        std::string out;
        for (int i = 0; i < b.glyphCount; ++i) out += b.glyphs[i].bytes;
        return out;
    }
    CMessageLayout layout;
};

TEST_F(WindowCommandsTest, CurrentWindowStaysForANumberOutOfRange)
{
    EXPECT_EQ(Exec("<WinCurrent 1>"), 6);
    EXPECT_EQ(game->GetCurrentWindow(), 1);
    // Numbers outside the windows, 3 and -1, leave window 1 selected, while the non-numeric x
    // selects window 0. It has to come last, since it changes the selection the other two rely on.
    // The tag is compared as a std::string because comparing two char pointers would compare
    // addresses.
    for (const char* tag : {"<WinCurrent 3>", "<WinCurrent -1>", "<WinCurrent x>"}) {
        EXPECT_EQ(Exec(tag), 6);
        EXPECT_EQ(game->GetCurrentWindow(), tag == std::string("<WinCurrent x>") ? 0 : 1) << tag;
    }
}

TEST_F(WindowCommandsTest, SettingsOfTheCurrentWindow)
{
    Exec("<WinCurrent 2>");
    // A reference, so each check below sees what the latest command wrote.
    const CMessageWindow& w = game->m_windows[2];
    // The default is set before the current colour so that the closing tag has something different
    // to bring back: 1,2,3 gives way to 10,20,30.
    EXPECT_EQ(Exec("<WinDefFontColor 10,20,30>"), 6);
    EXPECT_EQ(Exec("<WinFontColor 1,2,3>"), 6);
    EXPECT_EQ(w.fontColor[2], 3);
    EXPECT_EQ(Exec("</WinFontColor>"), 6);
    EXPECT_EQ(w.fontColor[0], 10);
    EXPECT_EQ(w.fontColor[2], 30);
    Exec("<WinDefFontSize 26>");
    Exec("<WinFontSize 18>");
    EXPECT_EQ(w.fontSize, 18);
    EXPECT_EQ(w.defaultFontSize, 26);
    // The closing tag takes the default size, 26 instead of 18, into both fontSize and
    // fontSizeCopy.
    Exec("</WinFontSize>");
    EXPECT_EQ(w.fontSize, 26);
    EXPECT_EQ(w.fontSizeCopy, 26);
    Exec("<WinPos 40,400>");
    Exec("<WinMsgHome 12,8>");
    EXPECT_EQ(w.frameX, 40);
    EXPECT_EQ(w.frameY, 400);
    EXPECT_EQ(w.originX, 12);
    Exec("<WinMsgLength ON>");
    EXPECT_EQ(w.vertical, 1u);
    EXPECT_EQ(w.buffer.vertical, 1u);
    // The unknown ? follows the tag that set 2 and must leave it there. The last tag goes back to
    // 0, which shows that 0 is written and not just the starting value.
    for (const auto& [tag, alignment] :
         {std::pair{"<WinAlign 中>", 1u}, {"<WinAlign 右>", 2u}, {"<WinAlign ?>", 2u}, {"<WinAlign 左>", 0u}}) {
        EXPECT_EQ(Exec(tag), 0);
        EXPECT_EQ(w.alignment, alignment) << tag;
    }
    EXPECT_EQ(game->m_windows[0].fontSize, 0) << "the other windows keep theirs";
}

TEST_F(WindowCommandsTest, FrameFadeIsZeroUnderSkipOrWithoutTransitions)
{
    struct Case {
        const char* tag;
        int skip, noTransitions;
        DWORD hidden;
        int fade;
    };
    // The fade starts at 255 only if the second argument is ON and neither skip nor noTransitions
    // is set. The second case follows one that left 255, so it also shows that a missing argument
    // writes 0.
    const Case cases[] = {
        {"<WinFrame ON,ON>", 0, 0, 0, 255}, {"<WinFrame ON>", 0, 0, 0, 0},  {"<WinFrame OFF,ON>", 0, 0, 1, 255},
        {"<WinFrame ON,ON>", 1, 0, 0, 0},   {"<WinFrame ON,ON>", 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        game->m_options.skipOn = c.skip;
        game->m_options.noTransitions = c.noTransitions;
        EXPECT_EQ(Exec(c.tag), 6);
        EXPECT_EQ(game->m_windows[0].frameHidden, c.hidden) << c.tag;
        EXPECT_EQ(game->m_windows[0].frameFade, c.fade) << c.tag << " skip " << c.skip;
    }
}

TEST_F(WindowCommandsTest, TextFromVariables)
{
    struct Case {
        const char* tag;
        std::string text;
    };
    const Case cases[] = {
        {"<WinString n>", "12345"},
        {"<WinString name>", "太郎"},
        {"<WinString nosuch>", ""},
        {"<WinNumber n>", "12345"},
        {"<WinNumber n,,Comma>", "12,345"},
        {"<WinNumber n,Full>", "１２３４５"},
        {"<WinNumber name>", ""},  // only numeric variables
        {"<WinRubi 漢字,かんじ>", "漢字"},
    };
    for (const Case& c : cases) {
        // Without this the glyphs of earlier cases would still be in the buffer and in the string
        // compared.
        layout.ClearBuffer(&game->m_windows[0].buffer);
        EXPECT_EQ(Exec(c.tag), 0);
        EXPECT_EQ(Glyphs(0), c.text) << c.tag;
    }
    // Relies on the ruby case being the last in the table, as its buffer is not cleared
    // afterwards.
    EXPECT_EQ(game->m_windows[0].buffer.rubyCount, 1);
    EXPECT_STREQ(game->m_windows[0].buffer.ruby[0].text, "かんじ");
}

TEST_F(WindowCommandsTest, PageEnds)
{
    Exec("<WinMsgLength ON>");
    // The command above sets the flag in the buffer too, so it is cleared here to show that <KW>
    // copies it from the window again.
    game->m_windows[0].buffer.vertical = 0;
    Channel(4).playing = 1;  // a voice plays
    EXPECT_EQ(Exec("<KW>"), 1);
    EXPECT_EQ(game->IsClickWait(), 1u);
    EXPECT_EQ(game->m_pageVoiced, 1u);
    EXPECT_EQ(game->m_windows[0].buffer.vertical, 1u) << "the page takes the window's writing direction";

    EXPECT_EQ(Exec("<TW 500>"), 1);
    EXPECT_EQ(game->m_timedWaitActive, 1u);
    EXPECT_EQ(game->m_timedWaitDuration, 500u);
    for (const char* tag : {"<TW 0>", "<TW -5>"}) {
        // Starts a wait before each tag, so the zeros checked below come from the tag clearing it.
        Exec("<TW 500>");
        EXPECT_EQ(Exec(tag), 1);
        EXPECT_EQ(game->m_timedWaitActive, 0u) << tag;
        EXPECT_EQ(game->m_timedWaitDuration, 0u) << tag;
    }
}

}  // namespace
