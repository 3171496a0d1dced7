// The real program plays the first pages of the demo story with clicks: the
// message window's frame and text, the name plate of a speaker line, and
// the pages it records as read.
#include <cstring>

#include "E2eSupport.h"
#include "game/ReadTextFlags.h"

namespace {

using e2e::GameRunTest;
using e2e::SPicture;
namespace fs = std::filesystem;

constexpr int kClicks = 18;
constexpr int kFirstClickMs = 5000;
constexpr int kClickEveryMs = 2500;  // the default reveal needs two clicks a page

// Near-white pixels (the window text) in a rectangle.
int BrightPixels(const SPicture& p, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char* c = p.At(x, y);
            if (c[0] > 225 && c[1] > 225 && c[2] > 225) ++n;
        }
    return n;
}

TEST_F(GameRunTest, TheStoryShowsItsPagesWindowAndSpeakerAndRecordsThemRead)
{
    std::string script;
    for (int k = 0; k < kClicks; ++k) {
        const int t = kFirstClickMs + k * kClickEveryMs;
        script += std::to_string(t - 100) + " shot page" + std::to_string(k) + "\n";
        script += std::to_string(t) + " click 512 300\n";
    }
    script += std::to_string(kFirstClickMs + kClicks * kClickEveryMs) + " close\n";
    const e2e::SRun run = Play("story", script);
    ASSERT_EQ(run.status, 0);
    EXPECT_TRUE(Lines(run.calls, "MessageBox").empty()) << run.calls;
    EXPECT_FALSE(fs::exists(install / "GameErrorLog.txt")) << demo_test::ReadFileOrEmpty((install / "GameErrorLog.txt").string());

    // The conversation window lies at (0, 400): its rim, the text from x
    // 160, the name plate at (102, 410).
    std::vector<SPicture> pages(kClicks);
    for (int k = 0; k < kClicks; ++k)
        ASSERT_TRUE(e2e::ReadPicture((dir / "out" / "story" / ("page" + std::to_string(k) + ".png")).string(), &pages[k]))
            << k;
    const SPicture& first = pages[0];
    ASSERT_EQ(first.width, 1024);
    const unsigned char* rim = first.At(512, 407);
    const unsigned char* above = first.At(512, 402);
    EXPECT_GT(rim[2], above[2] + 25) << "the frame's rim";
    EXPECT_GT(BrightPixels(first, 160, 440, 900, 560), 300) << "text in the window";
    EXPECT_EQ(BrightPixels(first, 102, 410, 420, 446), 0) << "no speaker yet";

    int speakerPage = -1;
    for (int k = 1; k < kClicks && speakerPage < 0; ++k)
        if (BrightPixels(pages[k], 102, 410, 420, 446) > 50) speakerPage = k;
    ASSERT_GE(speakerPage, 0) << "no name plate shown";
    EXPECT_GT(BrightPixels(pages[speakerPage], 160, 440, 900, 560), 100);
    // For people to look at: a page with its window and name plate.
    const fs::path keep = fs::path(VKT_BINARY_DIR) / "e2e-out";
    fs::create_directories(keep);
    fs::copy_file(dir / "out" / "story" / ("page" + std::to_string(speakerPage) + ".png"), keep / "story-page.png",
                  fs::copy_options::overwrite_existing);

    // The read-text record holds the pages shown before the speaker's.
    const std::string bytes = demo_test::ReadFileOrEmpty((install / "sys" / kReadTextFileName).string());
    ASSERT_FALSE(bytes.empty());
    CReadTextFlags record;
    std::string error;
    ASSERT_EQ(record.Parse(reinterpret_cast<const BYTE*>(bytes.data()), bytes.size(), &error), 1u) << error;
    LONG chapter = record.FindScript("CH1.TXT");
    if (chapter < 0) chapter = record.FindScript("ch1.txt");
    ASSERT_GE(chapter, 0);
    for (LONG m = 0; m < 7; ++m) EXPECT_EQ(record.IsMessageRead(chapter, m), 1u) << "page " << m;
    const CReadTextScript* ch1 = record.GetScript(chapter);
    ASSERT_NE(ch1, nullptr);
    ASSERT_GT(ch1->messageFlags.size(), 12u);
    EXPECT_EQ(record.IsMessageRead(chapter, 12), 0u) << "not reached";
    EXPECT_TRUE(fs::exists(install / "sys" / "option.dat"));
}

}  // namespace
