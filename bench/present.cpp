// Cost of one presenter Flip of a whole 1024 x 576 frame in each of its
// paths on the headless primary, beside a memcpy of the same pixels; and of
// decoding a 1024 x 576 PNG and BMP from memory, beside zlib inflating the
// same pixel data and a memcpy of the BMP's bytes.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstring>
#include <vector>

#include "bench/Ratio.h"
#include "engine/DIB.h"
#include "engine/Draw.h"
#include "engine/VKTApp.h"
#include "platform/headless/Headless.h"
#include "platform/window.h"
#include "tests/engine/ImageFixtures.h"

namespace {

constexpr int kW = 1024, kH = 576;

CVKTApp* g_app = nullptr;

enum class Path { Window, Centred, FullScreen, Scaled, Smoothed };

void Prepare(Path p)
{
    CDraw& draw = g_app->GetDraw();
    if (draw.IsCentred()) draw.SetDisplayModeCentred(0);
    if (draw.IsFullScreen()) draw.SetDisplayMode(0);
    g_app->SetBilinear(p == Path::Smoothed ? 1 : 0);
    g_app->SetSizeMode(p == Path::Scaled ? 1 : p == Path::Smoothed ? 2 : 0);
    draw.SetDisplayMode(0);
    if (p == Path::Centred) draw.SetDisplayModeCentred(1);
    if (p == Path::FullScreen) draw.SetDisplayMode(1);
    CDirectDrawSurface& back = draw.GetBackBuffer();
    for (int y = 0; y < kH; y += 32)
        for (int x = 0; x < kW; x += 32)
            back.FillRect(x, y, 32, 32, static_cast<BYTE>(x / 4), static_cast<BYTE>(y / 3), static_cast<BYTE>(x ^ y));
}

void BM_Flip(benchmark::State& state, Path path)
{
    Prepare(path);
    CDraw& draw = g_app->GetDraw();
    for (auto _ : state) {
        draw.GetBackBuffer().AddDirtyRect(0, 0, kW, kH);
        draw.Flip();
    }
    platform::headless::ClearBlts();
}
BENCHMARK_CAPTURE(BM_Flip, window, Path::Window);
BENCHMARK_CAPTURE(BM_Flip, centred, Path::Centred);
BENCHMARK_CAPTURE(BM_Flip, fullscreen, Path::FullScreen);
BENCHMARK_CAPTURE(BM_Flip, scaled640, Path::Scaled);
BENCHMARK_CAPTURE(BM_Flip, smoothed800, Path::Smoothed);

void BM_MemcpyFrame(benchmark::State& state)
{
    std::vector<BYTE> a(static_cast<std::size_t>(kW) * kH * 4, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyFrame);

// A picture with both smooth areas and detail, as game pictures have.
std::vector<std::uint32_t> Picture()
{
    std::vector<std::uint32_t> px(static_cast<std::size_t>(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            px[static_cast<std::size_t>(y) * kW + x] =
                static_cast<std::uint32_t>((x / 4) << 16 | (y / 3) << 8 | (((x * 7) ^ (y * 13)) & 255));
    return px;
}

const fixtures::Bytes& PngFile()
{
    static const fixtures::Bytes file = [] {
        const auto px = Picture();
        fixtures::PngSpec s;
        s.width = kW;
        s.height = kH;
        for (int y = 0; y < kH; ++y) {
            fixtures::Bytes r(static_cast<std::size_t>(kW) * 3);
            for (int x = 0; x < kW; ++x) {
                const std::uint32_t c = px[static_cast<std::size_t>(y) * kW + x];
                r[x * 3] = static_cast<BYTE>(c >> 16), r[x * 3 + 1] = static_cast<BYTE>(c >> 8), r[x * 3 + 2] = static_cast<BYTE>(c);
            }
            s.rows.push_back(r);
        }
        return fixtures::MakePng(s);
    }();
    return file;
}

const fixtures::Bytes& BmpFile()
{
    static const fixtures::Bytes file = fixtures::MakeBmp(kW, kH, 24, Picture());
    return file;
}

void BM_DecodePng(benchmark::State& state)
{
    const auto& f = PngFile();
    for (auto _ : state) {
        CDIB d;
        benchmark::DoNotOptimize(d.Decode(f.data(), 0, static_cast<DWORD>(f.size()), 0));
    }
}
BENCHMARK(BM_DecodePng);

void BM_ZlibInflate(benchmark::State& state)
{
    // The same pixel rows (with a filter byte each), deflated as a PNG would hold them.
    const auto& bmp = BmpFile();
    std::vector<BYTE> raw;
    for (int y = 0; y < kH; ++y) {
        raw.push_back(0);
        const BYTE* row = bmp.data() + 54 + static_cast<std::size_t>(kH - 1 - y) * kW * 3;
        raw.insert(raw.end(), row, row + kW * 3);
    }
    uLongf packedSize = compressBound(raw.size());
    std::vector<BYTE> packed(packedSize);
    compress2(packed.data(), &packedSize, raw.data(), raw.size(), Z_DEFAULT_COMPRESSION);
    std::vector<BYTE> out(raw.size());
    for (auto _ : state) {
        uLongf n = out.size();
        benchmark::DoNotOptimize(uncompress(out.data(), &n, packed.data(), packedSize));
    }
}
BENCHMARK(BM_ZlibInflate);

void BM_DecodeBmp(benchmark::State& state)
{
    const auto& f = BmpFile();
    for (auto _ : state) {
        CDIB d;
        benchmark::DoNotOptimize(d.Decode(f.data(), 0, static_cast<DWORD>(f.size()), 1));
    }
}
BENCHMARK(BM_DecodeBmp);

void BM_MemcpyBmp(benchmark::State& state)
{
    const auto& f = BmpFile();
    std::vector<BYTE> out(f.size());
    for (auto _ : state) {
        std::memcpy(out.data(), f.data(), f.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyBmp);

class CBenchApp : public CVKTApp {
public:
    DWORD Run() override
    {
        g_app = this;
        vktbench::RunWithRatios(m_argc, m_argv,
                                {{"BM_Flip/window", "BM_MemcpyFrame"},
                                 {"BM_Flip/centred", "BM_MemcpyFrame"},
                                 {"BM_Flip/fullscreen", "BM_MemcpyFrame"},
                                 {"BM_Flip/scaled640", "BM_MemcpyFrame"},
                                 {"BM_Flip/smoothed800", "BM_MemcpyFrame"},
                                 {"BM_DecodePng", "BM_ZlibInflate"},
                                 {"BM_DecodeBmp", "BM_MemcpyBmp"}});
        return 0;
    }
    int m_argc = 0;
    char** m_argv = nullptr;
};

}  // namespace

int main(int argc, char** argv)
{
    platform::headless::Reset();
    BuildBlendTables();
    AppInit(GetModuleHandleA(nullptr), nullptr, "", SW_SHOW, 103, 3, 4);
    CBenchApp app;
    app.m_argc = argc;
    app.m_argv = argv;
    app.CreateAndRun(kW, kH, 2048, 0, 0, 1, 1360, 768);
    return 0;
}
