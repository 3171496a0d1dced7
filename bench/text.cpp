// Text drawing with the installed Japanese face in 8888: microseconds per
// glyph of the renderer (its anti-aliased style; plain below 13 pixels) and
// of the outlined painter, first drawing (both glyph caches emptied) and
// drawn again; a 400-glyph page drawn plain and outlined, cold and again;
// and the per-frame reveal of that page, beside one full-screen copy with
// per-pixel alpha (what compositing a whole text layer would cost).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench/Ratio.h"
#include "engine/DIB.h"
#include "engine/DirectDrawManager.h"
#include "engine/DirectDrawSurface.h"
#include "platform/glyphs.h"
#include "platform/headless/Headless.h"
#include "text/FontEdge.h"
#include "text/MessageLayout.h"
#include "text/RenderText.h"

namespace {

// The state shared by the benchmarks, built once in Setup so that construction and page filling
// stay out of the timings. Nothing resets it between runs, so each benchmark sets what it depends
// on.
struct World {
    CRenderText renderer;
    CFontEdge painter;
    CMessageLayout layout;
    CGameOptions options;
    CDirectDrawSurface layer, target;
    std::unique_ptr<CMessageBuffer> page = std::make_unique<CMessageBuffer>();
};

// Set by Setup and deleted at the end of main. The benchmarks dereference it unchecked, so they
// may run only between the two.
World* g = nullptr;

const char kGlyph[] = "霧";
const char kSentence[] = "湖へ向かう最後のバスは、停留所に僕ひとりを降ろすと、霧の向こうへ引き返していった。\r\n";

void Setup()
{
    g = new World;
    g->renderer.Init(nullptr);
    g->painter.Init();
    g->painter.SetFace("ＭＳ ゴシック");
    g->painter.SetTextColor(255, 255, 255);
    g->layer.Create(1024, 576, CDirectDrawSurface::kSystemMemory);
    g->target.Create(1024, 576, CDirectDrawSurface::kSystemMemory);
    g->target.Clear(40, 50, 90);
    SetDefaultOptions(&g->options);
    g->layout.SetOptionsBlock(&g->options);
    g->layout.SetFaceName("ＭＳ ゴシック");
    // Starts from an empty page, then repeats the sentence until the page holds kMaxGlyphs glyphs.
    // The loop has no other exit, so the calls to AddText must keep adding glyphs while there is
    // room.
    g->layout.ClearBuffer(g->page.get());
    while (g->page->glyphCount < CMessageBuffer::kMaxGlyphs) g->layout.AddText(g->page.get(), kSentence, 400);
}

// Empties the platform's glyph cache as well as those of the renderer and the painter, since a
// glyph left in any of them would make the next drawing cheaper than a first one.
void ColdCaches()
{
    g->renderer.ClearGlyphCache();
    g->painter.ClearTextCache();
    platform::ClearGlyphCache();
}

void BM_Glyph(benchmark::State& state, bool cold)
{
    const int size = static_cast<int>(state.range(0));
    g->renderer.SetStyle(CRenderText::kStyleSmooth);
    g->renderer.SetWeight(10);
    g->renderer.SetSize(size, size);
    g->renderer.SetPosition(100, 100);
    // One drawing before the loop fills the caches, so the cached variant is warm from its first
    // timed iteration.
    g->renderer.DrawText(&g->layer, kGlyph);
    for (auto _ : state) {
        // The emptying happens inside the timed loop, so a cold figure includes it along with the
        // drawing.
        if (cold) ColdCaches();
        g->renderer.DrawText(&g->layer, kGlyph);
    }
}

void BM_EdgeGlyph(benchmark::State& state, bool cold)
{
    const int size = static_cast<int>(state.range(0));
    g->painter.DrawText(&g->layer, kGlyph, 100, 100, size);
    for (auto _ : state) {
        if (cold) ColdCaches();
        g->painter.DrawText(&g->layer, kGlyph, 100, 100, size);
    }
}

void BM_Page(benchmark::State& state, bool outlined, bool cold)
{
    // Chooses the style through the options block that the layout was given in Setup. It is
    // written on every run because the benchmarks share that block and BM_Reveal leaves it at 1.
    g->options.outlinedText = outlined ? 1 : 0;
    g->layout.Draw(g->page.get(), &g->layer, 0, 1);
    for (auto _ : state) {
        if (cold) ColdCaches();
        g->layout.Draw(g->page.get(), &g->layer, 0, 1);
    }
}

void BM_Reveal(benchmark::State& state, bool fading)
{
    g->options.outlinedText = 1;
    g->layout.Draw(g->page.get(), &g->layer, 0, 1);
    g->layout.ShowAll(g->page.get());
    for (auto _ : state) {
        if (fading) {
            state.PauseTiming();
            // Puts every glyph back to step 5 before each DrawFade, so that each iteration starts
            // from the same point of the fade. The timer is paused because this loop is not part
            // of a frame's work.
            for (int i = 0; i < g->page->glyphCount; ++i) g->page->glyphs[i].step = 5;
            state.ResumeTiming();
        }
        g->layout.DrawFade(g->page.get(), &g->target, 0, 0, &g->layer, 255);
    }
}

void BM_FullScreenAlphaCopy(benchmark::State& state)
{
    for (auto _ : state) g->target.BitBlt(0, 0, 1024, 576, g->layer, 0, 0, 2);
}

void Register()
{
    // Arg adds the size to the name, as in Render/cold/10. The pairs in main spell out these full
    // names, so a size or name changed here must change there too.
    for (int size : {10, 22, 24, 44}) {
        // Microseconds per glyph.
        benchmark::RegisterBenchmark("Render/cold", BM_Glyph, true)->Arg(size)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("Render/cached", BM_Glyph, false)->Arg(size)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("Edge/cold", BM_EdgeGlyph, true)->Arg(size)->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark("Edge/cached", BM_EdgeGlyph, false)->Arg(size)->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("Page400/plain/cold", BM_Page, false, true)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Page400/plain/cached", BM_Page, false, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Page400/outlined/cold", BM_Page, true, true)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Page400/outlined/cached", BM_Page, true, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("DrawFade400/shown", BM_Reveal, false)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("DrawFade400/fading", BM_Reveal, true)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("FullScreenAlphaCopy", BM_FullScreenAlphaCopy)->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("VKT_PLATFORM", "headless", 0);
    platform::headless::Reset();
    platform::headless::SetDisplayPixelFormat(8888);
    BuildBlendTables();
    GetDirectDrawManager()->Init(nullptr, 0, 0);
    // The pixel format is set before Setup creates the surfaces, and Setup fills g before any
    // benchmark runs. Register only records the benchmarks; RunWithRatios runs them.
    GetDirectDrawManager()->SetPixelFormat(8888);
    Setup();
    Register();
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const char* size : {"10", "22", "24", "44"}) {
        pairs.push_back({std::string("Render/cached/") + size, std::string("Render/cold/") + size});
        pairs.push_back({std::string("Edge/cached/") + size, std::string("Edge/cold/") + size});
    }
    pairs.push_back({"Page400/plain/cached", "Page400/plain/cold"});
    pairs.push_back({"Page400/outlined/cached", "Page400/outlined/cold"});
    pairs.push_back({"DrawFade400/shown", "FullScreenAlphaCopy"});
    pairs.push_back({"DrawFade400/fading", "FullScreenAlphaCopy"});
    const int result = vktbench::RunWithRatios(argc, argv, pairs);
    delete g;
    ClearSurfaceList();
    return result;
}
