// The data lists and the animation player.
#include "game/DataLists.h"

#include <cstring>
#include <string>
#include <vector>

#include "GameTestSupport.h"
#include "engine/DirectDrawSurface.h"
#include "game/AnimePlayer.h"
#include "game/TextTable.h"

namespace {

using gametest::GameTest;

// Builds a list file with three header lines, then `middle`, then the rows. Whatever is passed as
// `middle` therefore starts at the fourth line, the first one that counts as data. Row i is named
// "cg" plus i, so with no `middle` a row's name also gives its index in the parsed list.
std::string CgList(int lines, const std::string& middle = "")
{
    std::string s = "h1\r\nh2\r\nh3\r\n" + middle;
    for (int i = 0; i < lines; ++i) s += "cg" + std::to_string(i) + ",x\r\n";
    return s;
}

class DataLists : public GameTest {};

TEST_F(DataLists, EventCgListLimitsAndLookups)
{
    // The rows run from cg0 to cg2000, one more than the 2000 the list keeps, so cg1999 is the
    // last name that can be found.
    OpenMain({Entry("イベントＣＧリスト.csv", CgList(2001))});
    CEventCgList& list = *app->GetEventCgList();
    EXPECT_EQ(list.Find("cg0"), -1) << "not loaded yet";
    ASSERT_EQ(list.LoadDefault(), 1u);
    EXPECT_EQ(list.GetCount(), 2000);
    EXPECT_EQ(list.Find("cg1999"), 1999);
    EXPECT_EQ(list.Find("cg2000"), -1) << "the 2001st line is ignored";
    EXPECT_EQ(list.Find("CG5"), -1) << "exact bytes";

    CEventCgList empty;
    // The blank line comes right after the headers, so none of the five rows behind it is taken.
    const std::string text = CgList(5, "\r\n");
    empty.Parse(text.data(), static_cast<DWORD>(text.size()));
    EXPECT_EQ(empty.GetCount(), 0) << "an empty fourth line ends the list";
    // Names are cut to 31 characters, so a name of 40 comes back as its first 31.
    const std::string names = "a\r\nb\r\nc\r\n" + std::string(40, 'n') + "\r\n";
    empty.Parse(names.data(), static_cast<DWORD>(names.size()));
    EXPECT_EQ(std::string(empty.GetName(0)), std::string(31, 'n'));
}

TEST_F(DataLists, ListsThatCannotBeReadStayEmpty)
{
    OpenMain({});
    EXPECT_EQ(app->GetEventCgList()->LoadDefault(), 0u);
    EXPECT_EQ(app->GetEventCgList()->IsLoaded(), 0u);
    EXPECT_NE(ErrorLogText().find("[×]ファイルのサイズが取得できませんでした [イベントＣＧリスト.csv]"), std::string::npos);
    // The log already holds the report from the CG list, so the alias table's silence is checked
    // by comparing the whole text before and after its load.
    const std::string before = ErrorLogText();
    EXPECT_EQ(app->GetImageTable()->Load("省略.csv"), 0u);
    EXPECT_EQ(ErrorLogText(), before) << "an absent alias table is not reported";
}

TEST_F(DataLists, ImageAliasesAndHighlights)
{
    // One header line is skipped here, not three. The blank line after "bg" ends the table, so
    // "late" is not read and the count is 2. The highlight list has no header line.
    OpenMain({Entry("省略.csv", "alias,x,image,overlay,ox,oy\r\n"
                                "立ち,-,std01.png,over.png,12,-3\r\n"
                                "bg,-,bg01.png\r\n"
                                "\r\nlate,-,late.png\r\n"),
              Entry("highlight.csv", "pic1,white1\r\npic2,white2\r\n")});
    CImageTable& table = *app->GetImageTable();
    ASSERT_EQ(table.Load("省略.csv"), 1u);
    EXPECT_EQ(table.GetCount(), 2);
    const SImageAlias* a = table.Find("立ち");
    ASSERT_NE(a, nullptr);
    EXPECT_STREQ(a->image, "std01.png");
    EXPECT_STREQ(a->overlay, "over.png");
    EXPECT_EQ(a->overlayX, 12);
    EXPECT_EQ(a->overlayY, -3);
    // The "bg" row stops after its image, and the columns it lacks read as an empty overlay and
    // offset 0.
    const SImageAlias* b = table.Find("bg");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->overlay, "");
    EXPECT_EQ(b->overlayX, 0);
    EXPECT_EQ(table.Find("BG"), nullptr);

    CHighlightTable highlights;
    EXPECT_EQ(highlights.Load("highlight.csv"), 1u);
    char out[32];
    EXPECT_EQ(highlights.Find("pic2", out, sizeof out), 1u);
    EXPECT_STREQ(out, "white2");
    // "pic" is only the start of both keys, and a partial key finds nothing.
    EXPECT_EQ(highlights.Find("pic", out, sizeof out), 0u);
    // An absent highlight file still counts as a successful load, but it empties the table: the
    // two earlier rows are gone.
    EXPECT_EQ(highlights.Load("none.csv"), 1u);
    EXPECT_EQ(highlights.GetCount(), 0);
}

TEST_F(DataLists, LibListsAreDescrambled)
{
    // The single row is found again below, which also shows that the first line is data.
    // Scrambling works in place, so `stored` holds the scrambled bytes by the time it is archived.
    std::string stored = "a,b\r\n";
    Scramble(stored.data(), static_cast<DWORD>(stored.size()), kLayoutTableKey);
    OpenMain({Entry("hl.lib", stored)});
    CHighlightTable highlights;
    highlights.Load("hl.lib");
    char out[32];
    EXPECT_EQ(highlights.Find("a", out, sizeof out), 1u);
    EXPECT_STREQ(out, "b");
}

TEST_F(DataLists, AnimeListSkipsEmptyLinesAndLoadsEveryImage)
{
    // Unlike the CG list, a blank line between rows is passed over, so eye2.png becomes index 1.
    // Lookup by name uses the second column, not the file name.
    OpenMain({Entry("先読みアニメリスト.csv", "h\r\nh\r\nh\r\neye1.png,目1\r\n\r\neye2.png,目2\r\n")});
    CAnimeList& list = *app->GetAnimeList();
    ASSERT_EQ(list.LoadDefault(), 1u);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.FindByName("目2"), 1);
    EXPECT_EQ(list.FindByName("eye2.png"), -1);
    EXPECT_NE(list.GetSurface(1), nullptr);
    EXPECT_EQ(list.GetSurface(2), nullptr);
    // Asking for zero surfaces returns 0 and drops the existing ones, so even index 0 then gives
    // null.
    EXPECT_EQ(list.AllocSurfaces(0), 0u);
    EXPECT_EQ(list.GetSurface(0), nullptr);
}

// ---- animation frames ----

std::string AnimeFile(int filledFrames, int loopLimit, int duration = 0)
{
    // The record starts zeroed, so frames past `filledFrames` keep width and height 0, which marks
    // where the cycle ends. The struct's raw bytes serve as the file, so its memory layout is the
    // file format.
    CAnimeFile f{};
    for (int i = 0; i < filledFrames; ++i) {
        f.frames[i].width = 8;
        f.frames[i].height = 8;
        f.frames[i].duration = duration;
    }
    f.loopLimit = loopLimit;
    std::strcpy(f.imageName, "sheet.png");
    return std::string(reinterpret_cast<const char*>(&f), sizeof f);
}

// The frame index after each step, until the animation stops or steps run out.
std::vector<int> Play(const std::string& file, int steps, CAnimeState* s)
{
    // The state is activated by hand because SetFileBytes only supplies the record. The index is
    // noted after each Advance, so frame 0 is missing at the start and a run begins with 1 when
    // the duration is 0. A result shorter than `steps` means that the animation stopped by itself.
    CAnimePlayer player;
    CAnimePlayer::SetFileBytes(s, file.data(), static_cast<DWORD>(file.size()));
    s->active = 1;
    std::vector<int> seen;
    for (int i = 0; i < steps && s->active; ++i) {
        player.Advance(s);
        seen.push_back(s->frameIndex);
    }
    return seen;
}

std::vector<int> Cycle(int from, int to)
{
    std::vector<int> v;
    for (int i = from; i <= to; ++i) v.push_back(i);
    return v;
}

TEST(AnimeFrames, Sequences)
{
    using V = std::vector<int>;
    CAnimeState s{};
    // Ten frames, loop limit 1: 0..9 twice, then it stops.
    V twice = Cycle(1, 9);
    // One pass is recorded as 1 to 9 and then 0, ten entries. Limit 1 allows one repeat, so 20
    // entries come out of the 100 steps allowed, and loopCount ends at 1.
    twice.push_back(0);
    const V again = twice;
    twice.insert(twice.end(), again.begin(), again.end());
    EXPECT_EQ(Play(AnimeFile(10, 1), 100, &s), twice);
    EXPECT_EQ(s.active, 0u);
    EXPECT_EQ(s.loopCount, 1);

    CAnimeState r{};
    EXPECT_EQ(Play(AnimeFile(10, 0), 35, &r).size(), 35u) << "limit 0 repeats";
    EXPECT_EQ(r.active, 1u);

    // With all 40 frames filled there is no empty frame to end the cycle. 200 steps would cover
    // five passes, yet no loop is counted and limit 1 is never reached.
    CAnimeState all{};
    EXPECT_EQ(Play(AnimeFile(40, 1), 200, &all).size(), 200u) << "frame 39 filled: never a complete cycle";
    EXPECT_EQ(all.loopCount, 0);

    CAnimeState five{};
    EXPECT_EQ(Play(AnimeFile(5, 0), 7, &five), (V{1, 2, 3, 4, 0, 1, 2}));

    // The state starts on frame 0 before anything is recorded, so that frame shows up only twice
    // at first; frame 1 then has its full three steps.
    CAnimeState slow{};
    EXPECT_EQ(Play(AnimeFile(2, 0, 2), 7, &slow), (V{0, 0, 1, 1, 1, 0, 0})) << "duration 2: three steps a frame";
}

TEST(AnimeFrames, RecordsAndFiles)
{
    // Only one byte is supplied, and it lands in the low byte of the first frame's x. The loop
    // count of 3 is set here to be checked again after Clear at the end.
    CAnimeState s{};
    s.loopCount = 3;
    s.frameIndex = 77;  // a damaged record is taken from frame 0
    CAnimePlayer::SetFileBytes(&s, "\x08", 1);
    EXPECT_EQ(s.file.frames[0].x, 8);
    EXPECT_EQ(s.file.frames[0].width, 0) << "missing bytes count as 0";
    CAnimePlayer player;
    player.Advance(&s);
    EXPECT_GE(s.frameIndex, 0);
    EXPECT_LT(s.frameIndex, 40);

    std::string named = AnimeFile(1, 0);
    // The 260 bytes leave the stored name without a terminator. SetFileBytes has to end it itself,
    // which leaves 259 characters.
    std::memset(named.data() + 1129, 'n', 260);
    CAnimePlayer::SetFileBytes(&s, named.data(), static_cast<DWORD>(named.size()));
    EXPECT_EQ(std::strlen(s.file.imageName), 259u);

    EXPECT_EQ(player.Draw(&s, nullptr, 0, 0, 1), 0u) << "nothing to draw on";
    player.Clear(&s, nullptr);
    EXPECT_EQ(s.active, 0u);
    EXPECT_EQ(s.loopCount, 3) << "the loop count carries over";
}

// The blend byte picks the screen blend (1) or the per-pixel alpha blit.
TEST(AnimeFrames, DrawUsesTheFilesBlend)
{
    for (BYTE blend : {0, 1}) {
        CDirectDrawSurface target, sheet;
        ASSERT_EQ(target.Create(8, 8, 2048), 0u);
        ASSERT_EQ(sheet.Create(8, 8, 2048), 0u);
        target.FillRect(0, 0, 8, 8, 100, 100, 100);
        sheet.FillRect(0, 0, 8, 8, 100, 100, 100);  // its alpha plane stays 0
        std::string file = AnimeFile(1, 0);
        reinterpret_cast<CAnimeFile*>(file.data())->blend = blend;
        CAnimeState s{};
        CAnimePlayer::SetFileBytes(&s, file.data(), static_cast<DWORD>(file.size()));
        // Load is not used here, so the sheet and the active flag are set by hand.
        s.active = 1;
        s.sheet = &sheet;
        CAnimePlayer player;
        EXPECT_EQ(player.Draw(&s, &target, 0, 0, 0), 1u);
        // A pixel format of 0 is read as 888. The sample is the pixel at column 3, row 3, and it
        // must be read before Unlock.
        const int format = target.GetPixelFormat() ? target.GetPixelFormat() : 888;
        const std::uint32_t px = platform::ReadXrgb(format, target.Lock() + 3 * target.GetPitch() +
                                                              3 * platform::BytesPerPixel(format));
        target.Unlock();
        // Screening 100 with 100 gives about 161, since 155 x 155 / 255 is about 94; the bound of
        // 150 separates that from an unchanged 100. The margin of 8 allows for rounding in formats
        // with fewer bits per channel.
        const int red = static_cast<int>(px >> 16);
        if (blend == 1)
            EXPECT_GT(red, 150) << "screen: 255 - (155 x 155) / 255";
        else
            EXPECT_NEAR(red, 100, 8) << "a transparent frame leaves the target";
    }
}

class AnimeLoad : public GameTest {};

TEST_F(AnimeLoad, ReadsTheFileAndKeepsTheSheet)
{
    OpenMain({Entry("eye.ani", AnimeFile(3, 2))});
    CDirectDrawSurface sheet;
    CAnimeState s{};
    // A count set beforehand shows that Load replaces the file record but does not restart the
    // loop count.
    s.loopCount = 1;
    EXPECT_EQ(app->GetAnimePlayer()->Load(&s, &sheet, "eye.ani"), 1u);
    EXPECT_EQ(s.active, 1u);
    // The state keeps the caller's pointer, so the sheet has to outlive it.
    EXPECT_EQ(s.sheet, &sheet);
    EXPECT_EQ(s.file.loopLimit, 2);
    EXPECT_EQ(s.loopCount, 1);
    EXPECT_STREQ(s.file.imageName, "sheet.png");
    // A failed load also stops the animation that was active in the state.
    EXPECT_EQ(app->GetAnimePlayer()->Load(&s, &sheet, "none.ani"), 0u);
    EXPECT_EQ(s.active, 0u);
}

}  // namespace
