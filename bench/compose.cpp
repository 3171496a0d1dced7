// Cost of composing one 1024 x 576 game scene: a background, ten moving
// sprites with soft alpha edges and two visible zoom slots, as the game
// screen composes it each frame while something moves; beside the bare
// blits of the same pictures (a plain copy of the background, ten copies
// through the alpha, two plain copies of the zoom views). Prints the ratio,
// the frames per second and the share of a 33 ms frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "bench/Ratio.h"
#include "engine/DIB.h"
#include "engine/DirectDrawManager.h"
#include "engine/DirectDrawSurface.h"
#include "game/GameMain.h"
#include "game/ImageSlot.h"
#include "platform/backend.h"
#include "platform/headless/Headless.h"

namespace {

constexpr int kW = 1024, kH = 576;
constexpr int kSprites = 10, kSpriteW = 200, kSpriteH = 300;
constexpr int kZoomW = 400, kZoomH = 300;
constexpr double kFrameUs = 1000000.0 / 30.0;

void Paint(CDirectDrawSurface& s, int w, int h, int seed, bool softEdges)
{
    for (int y = 0; y < h; y += 20)
        for (int x = 0; x < w; x += 20)
            s.FillRect(x, y, 20, 20, static_cast<BYTE>(x + seed * 40), static_cast<BYTE>(y + seed), static_cast<BYTE>(x ^ y));
    CAlphaMap& a = s.GetAlphaMap();
    for (int y = 0; y < h; ++y) {
        BYTE* row = a.GetRow(y);
        for (int x = 0; x < w; ++x) {
            // Opaque inside, fading over 24 pixels at every edge.
            const int d = std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y));
            row[x] = softEdges ? static_cast<BYTE>(std::min(255, d * 255 / 24)) : 255;
        }
    }
}

struct Scene {
    Scene()
    {
        platform::SelectBackend("headless");
        platform::headless::SetDisplayPixelFormat(8888);
        BuildBlendTables();
        GetDirectDrawManager()->Init(nullptr, 0, 0);
        GetDirectDrawManager()->SetPixelFormat(kPixelFormat8888);
        target.Create(kW, kH, CDirectDrawSurface::kSystemMemory);
        game = std::make_unique<CGameMain>();
        game->CreateImageSlots(1 + kSprites);
        game->CreateZoomSlots(2);
        game->m_sceneSurface.Create(kW, kH, CDirectDrawSurface::kSystemMemory);
        for (int i = 0; i <= kSprites; ++i) {
            CImageSlot& s = game->m_imageSlots[i];
            const int w = i ? kSpriteW : kW, h = i ? kSpriteH : kH;
            s.object->CreateBase(w, h);
            Paint(*s.object->GetBaseSurface(), w, h, i, i != 0);
            s.visible = 1;
            if (i == 0) continue;
            // A move long enough never to end while measured.
            s.move = SImageMove{i * 80, 200, i * 80 + 400, 100, 0, 1 << 30, 1, 0, 0};
        }
        for (int z = 0; z < 2; ++z) {
            CZoomSlot& slot = game->m_zoomSlots[z];
            ZoomSlotSetSrc(&slot, 100 + z * 400, 100, kZoomW / 2, kZoomH / 2);
            ZoomSlotSetDst(&slot, 40 + z * 560, 40, kZoomW, kZoomH);
            slot.visible = 1;
        }
        game->m_sceneChanged = 1;
    }

    CDirectDrawSurface target;
    std::unique_ptr<CGameMain> game;
};

Scene& TheScene()
{
    static Scene scene;
    return scene;
}

void BM_ComposeMovingScene(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        s.game->StepImageMotions();
        s.game->ComposeScene(&s.target);
        s.game->DrawZoomSlots(&s.target);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ComposeMovingScene)->Unit(benchmark::kMicrosecond);

void BM_BareBlits(benchmark::State& state)
{
    Scene& s = TheScene();
    CDirectDrawSurface* background = s.game->m_imageSlots[0].object->GetBaseSurface();
    for (auto _ : state) {
        s.target.BitBlt(0, 0, kW, kH, *background, 0, 0, 0);
        for (int i = 1; i <= kSprites; ++i)
            s.target.BitBlt(i * 80, 150, kSpriteW, kSpriteH, *s.game->m_imageSlots[i].object->GetBaseSurface(), 0, 0, 2);
        for (int z = 0; z < 2; ++z)
            s.target.BitBlt(40 + z * 560, 40, kZoomW, kZoomH, *s.game->m_zoomSlots[z].object->GetBaseSurface(), 0, 0, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BareBlits)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    vktbench::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto compose = reporter.times.find("BM_ComposeMovingScene");
    const auto bare = reporter.times.find("BM_BareBlits");
    if (compose != reporter.times.end() && bare != reporter.times.end() && bare->second > 0 && compose->second > 0) {
        std::printf("\n%-28s %-16s %8s\n", "case", "reference", "ratio");
        std::printf("%-28s %-16s %8.2f\n", compose->first.c_str(), bare->first.c_str(), compose->second / bare->second);
        std::printf("composition: %.0f frames per second, %.1f%% of a 33 ms frame\n", 1000000.0 / compose->second,
                    100.0 * compose->second / kFrameUs);
    }
    benchmark::Shutdown();
    return 0;
}
