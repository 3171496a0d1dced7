// A game application with DirectDraw surfaces in 8888 on the headless back
// end, an image sub-archive and data tables of the test's own, for the image
// slot and image command suites.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/DIB.h"
#include "engine/DirectDrawManager.h"
#include "engine/DirectDrawSurface.h"
#include "game/GameRandom.h"
#include "game/ObjectSurface.h"
#include "tests/engine/ImageFixtures.h"
#include "tests/game/GameTestSupport.h"

namespace imagetest {

// 0xRRGGBB.
using Colour = std::uint32_t;

// The pixel count is widened to size_t before the multiplication, so it is not worked out in int.
// Building the string from iterators keeps the zero bytes of the bitmap instead of ending at the
// first.
inline std::string Bmp(int w, int h, Colour c)
{
    const fixtures::Bytes b = fixtures::MakeBmp(w, h, 24, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h, c));
    return std::string(b.begin(), b.end());
}

// 0xAARRGGBB pixels, top row first.
inline std::string BmpAlpha(int w, int h, const std::vector<std::uint32_t>& argb)
{
    const fixtures::Bytes b = fixtures::MakeBmp(w, h, 32, argb);
    return std::string(b.begin(), b.end());
}

class ImageSceneTest : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        platform::headless::SetDisplayPixelFormat(8888);
        BuildBlendTables();
        ASSERT_EQ(GetDirectDrawManager()->Init(nullptr, 0, 0), 0);
        GetDirectDrawManager()->SetPixelFormat(kPixelFormat8888);
        SeedGameRandom(1);
        // The part counters are static and so shared by all surfaces: without this reset an
        // animation would start at the step where the previous test left it.
        CObjectSurface::s_partFrame = 0;
        CObjectSurface::s_partIndex = 0;
    }

    void TearDown() override
    {
        ClearSurfaceList();
        GameTest::TearDown();
    }

    // Images in a sub-archive, tables in the data archive; both opened.
    void Install(const std::vector<std::pair<std::string, std::string>>& images,
                 const std::vector<SArcSource>& data = {})
    {
        std::vector<SArcSource> entries;
        for (const auto& [name, bytes] : images) entries.push_back(Entry(name, bytes));
        // The archive has to exist before OpenSubArchives runs; the 1 expected back is this single
        // archive.
        MakeArchive("bg.arc", entries);
        OpenMain(data);
        ASSERT_EQ(app->OpenSubArchives(), 1u);
    }

    static std::unique_ptr<CDirectDrawSurface> Canvas(int w = 1024, int h = 576, Colour fill = 0x000000)
    {
        auto s = std::make_unique<CDirectDrawSurface>();
        // EXPECT, because gtest's ASSERT macros do not compile in a function that returns a value.
        EXPECT_EQ(s->Create(w, h, CDirectDrawSurface::kSystemMemory), 0u);
        s->FillRect(0, 0, w, h, static_cast<BYTE>(fill >> 16), static_cast<BYTE>(fill >> 8), static_cast<BYTE>(fill));
        return s;
    }

    static Colour Pixel(CDirectDrawSurface& s, int x, int y)
    {
        // Rows lie GetPitch() bytes apart and a pixel takes four bytes, blue first. The fourth
        // byte is left out, so comparisons ignore it. Nothing checks x and y: they must lie on the
        // surface.
        const BYTE* p = s.Lock() + static_cast<std::ptrdiff_t>(y) * s.GetPitch() + static_cast<std::ptrdiff_t>(x) * 4;
        const Colour c = static_cast<Colour>(p[2]) << 16 | static_cast<Colour>(p[1]) << 8 | p[0];
        s.Unlock();
        return c;
    }
};

}  // namespace imagetest
