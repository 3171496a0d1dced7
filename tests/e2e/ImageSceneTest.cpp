// The real program plays the demo headless into its first image scenes: the
// lakeside background, Yui fading in with her soft edges, her walk off to
// the right, and in the next chapter the zoom on the photograph. Frames are
// dumped every 200 ms of virtual time and searched for those states; the
// best frame of the zoom is kept as e2e-frames/image-scene-zoom.png in the
// build folder for people to look at.
#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "E2eSupport.h"

namespace {

namespace fs = std::filesystem;

struct SFrame {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;

    bool Load(const fs::path& path)
    {
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
        image.format = PNG_FORMAT_RGB;
        rgb.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) return false;
        w = static_cast<int>(image.width);
        h = static_cast<int>(image.height);
        return true;
    }
    // 0xRRGGBB.
    unsigned At(int x, int y) const
    {
        const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
        return static_cast<unsigned>(p[0]) << 16 | static_cast<unsigned>(p[1]) << 8 | p[2];
    }
};

bool Near(unsigned a, unsigned b, int tolerance)
{
    for (int shift : {16, 8, 0})
        if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > tolerance) return false;
    return true;
}

// Pressed and released every 250 ms: the first click of a page completes
// its text, the next one turns the page.
std::string ClickScript(int fromMs, int toMs)
{
    std::string s;
    for (int t = fromMs; t < toMs; t += 250) s += std::to_string(t) + " click 512 200\n";
    return s + std::to_string(toMs) + " close\n";
}

class ImageSceneTest : public e2e::GameRunTest {
protected:
    // The dumped frames in time order.
    std::vector<std::pair<int, fs::path>> Frames(const std::string& name) const
    {
        std::vector<std::pair<int, fs::path>> frames;
        for (const auto& entry : fs::directory_iterator(dir / "out" / name)) {
            const std::string file = entry.path().filename().string();
            if (file.rfind("frame-", 0) == 0) frames.emplace_back(std::atoi(file.c_str() + 6), entry.path());
        }
        std::sort(frames.begin(), frames.end());
        return frames;
    }
};

TEST_F(ImageSceneTest, TheDemoPlaysItsFirstImageScenes)
{
    const e2e::SRun run = [&] {
        const pid_t pid = Start("scenes", ClickScript(1500, 19500), {"VKT_HEADLESS_EVERY=200"});
        return pid > 0 ? Wait(pid, "scenes") : e2e::SRun{};
    }();
    ASSERT_EQ(run.status, 0);
    const auto frames = Frames("scenes");
    ASSERT_GT(frames.size(), 50u);

    // Yui's coat, her hair, and the lakeside behind where she ends.
    constexpr unsigned kCoat = 0x38808A, kHair = 0x462E28, kShore = 0x9BA4AC;
    enum { kNone, kBackground, kStanding, kWalking, kArrived, kGone } stage = kNone;
    bool fadeSeen = false;
    int softEdges = 0;
    double bestZoom = 0, characterZoom = 1;
    SFrame f;
    for (const auto& [t, path] : frames) {
        ASSERT_TRUE(f.Load(path)) << path;
        const bool centre = Near(f.At(512, 354), kCoat, 6);
        bool between = false;  // her coat is on the way
        for (int x = 560; x <= 950 && !between; x += 4) between = Near(f.At(x, 354), kCoat, 6);
        // Where she ends: her coat, the shore, or a mix while she fades out.
        const unsigned end = f.At(1000, 354);
        const bool shore = Near(end, kShore, 6);
        bool mix = !shore && !Near(end, kCoat, 6);
        for (int shift : {16, 8, 0}) {
            const int e = end >> shift & 0xFF, a = kCoat >> shift & 0xFF, b = kShore >> shift & 0xFF;
            mix = mix && e >= std::min(a, b) - 4 && e <= std::max(a, b) + 4;
        }
        switch (stage) {
        case kNone:
            if (f.At(100, 100) != 0) stage = kBackground;
            break;
        case kBackground:
            if (!centre) break;
            stage = kStanding;
            // Her outline mixes her hair into the lakeside: one pixel of each
            // row lies strictly between the two.
            for (int y : {150, 200, 300}) {
                int x = 330;
                while (x < 420 && !Near(f.At(x, y), kHair, 4)) ++x;
                const unsigned edge = f.At(x - 1, y), behind = f.At(x - 6, y);
                bool between = true;
                for (int shift : {16, 8, 0}) {
                    const int e = edge >> shift & 0xFF, a = behind >> shift & 0xFF, b = kHair >> shift & 0xFF;
                    between = between && e > std::min(a, b) + 8 && e < std::max(a, b) - 8;
                }
                softEdges += between ? 1 : 0;
            }
            characterZoom = 0;
            break;
        case kStanding:
            if (!centre && between) stage = kWalking;
            break;
        case kWalking:
            if (!between && !shore) stage = kArrived;
            fadeSeen = fadeSeen || mix;
            break;
        case kArrived:
            if (shore) stage = kGone;
            fadeSeen = fadeSeen || mix;
            break;
        case kGone: break;
        }
        // The zoom slot shows the photograph's region of the scene twice as
        // large: (600, 90, 160, 120) onto (40, 40, 320, 240).
        int same = 0, samples = 0;
        for (int k = 0; k < 160; k += 8)
            for (int j = 0; j < 120; j += 8, ++samples)
                same += Near(f.At(40 + 2 * k, 40 + 2 * j), f.At(600 + k, 90 + j), 8) ? 1 : 0;
        const double share = static_cast<double>(same) / samples;
        if (stage == kStanding && characterZoom == 0) characterZoom = share;
        if (stage == kGone && share > bestZoom) {
            bestZoom = share;
            std::error_code ec;
            fs::create_directories(fs::path(VKT_BINARY_DIR) / "e2e-frames", ec);
            fs::copy_file(path, fs::path(VKT_BINARY_DIR) / "e2e-frames" / "image-scene-zoom.png",
                          fs::copy_options::overwrite_existing, ec);
        }
    }
    EXPECT_EQ(stage, kGone) << "background, standing, walking, arrived, gone: reached " << stage;
    EXPECT_TRUE(fadeSeen);
    EXPECT_GE(softEdges, 2);
    EXPECT_GE(bestZoom, 0.8);
    EXPECT_LT(characterZoom, 0.3);  // the same measure on a scene without the zoom
}

}  // namespace
