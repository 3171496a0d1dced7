// LZSS decoding speed (MB/s of output) on a 1024 x 576 picture-like payload
// and on Shift-JIS script text, beside zlib's inflate of the same payload,
// the plain byte-at-a-time decoder and memcpy; and the time of
// CArcFile::Open on an archive of 10,000 entries.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/ArcFile.h"
#include "engine/DataKeys.h"
#include "engine/Lzss.h"

namespace {

using Bytes = std::vector<BYTE>;

// A 24-bit scene as character art over a background is: a sky of smooth
// shading that changes from pixel to pixel, a textured ground, flat
// cel-shaded figures with soft edges, and a grainy patch.
Bytes MakePicture()
{
    // Three bytes per pixel, stored blue, green, red without row padding: 1,769,472 bytes in all.
    constexpr int w = 1024, h = 576;
    Bytes p(static_cast<size_t>(w) * h * 3);
    // The fixed seed gives the same payload in every run, so figures can be compared between runs.
    std::mt19937 rng(1);
    struct Disc {
        int x, y, r;
        int b, g, rr;
    };
    // Drawn in this order, so where two discs meet the later one covers the earlier.
    const Disc discs[] = {{300, 330, 150, 180, 200, 240}, {330, 170, 70, 190, 210, 250}, {720, 360, 190, 60, 70, 150},
                          {740, 150, 80, 150, 170, 230}, {520, 520, 60, 30, 30, 40}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            BYTE* px = &p[(static_cast<size_t>(y) * w + x) * 3];
            int b, g, r;
            if (y < 380) {
                const double cloud = 12 * std::sin(x * 0.031 + y * 0.017) * std::sin(y * 0.045 - x * 0.007);
                b = static_cast<int>(230 - y / 4 + cloud), g = static_cast<int>(160 + y / 5 + cloud),
                r = static_cast<int>(90 + y / 3 + x / 40 + cloud);
            } else {
                // t steps through 0..6 in slanted bands and n adds noise of 0..8, which keeps the
                // ground from compressing as well as flat colour.
                const int t = (x / 6 + y / 3) % 7;
                const int n = static_cast<int>(rng() % 9);
                b = 50 + t + n, g = 90 + t * 2 + n, r = 60 + n;
            }
            for (const Disc& d : discs) {
                const double dist = std::hypot(x - d.x, y - d.y) - d.r;
                if (dist < 1.5) {
                    // Outside the rim the disc fades over 1.5 pixels: a distance of 0.75 mixes
                    // half disc and half background.
                    const double a = dist < 0 ? 1.0 : 1.0 - dist / 1.5;
                    // The shade is subtracted, so 30 darkens the right side and -20 lightens the
                    // top. The right side is tested first and wins where both apply.
                    const int shade = (x - d.x) > d.r / 3 ? 30 : (y - d.y) < -d.r / 2 ? -20 : 0;
                    b = static_cast<int>(b * (1 - a) + (d.b - shade) * a);
                    g = static_cast<int>(g * (1 - a) + (d.g - shade) * a);
                    r = static_cast<int>(r * (1 - a) + (d.rr - shade) * a);
                }
            }
            if (x > 600 && x < 900 && y > 420) {
                const int grain = static_cast<int>(rng() % 5) - 2;
                b += grain, g += grain, r += grain;
            }
            // The lightened top can leave the byte range: a red of 250 becomes 270 and is held at
            // 255.
            px[0] = static_cast<BYTE>(std::clamp(b, 0, 255));
            px[1] = static_cast<BYTE>(std::clamp(g, 0, 255));
            px[2] = static_cast<BYTE>(std::clamp(r, 0, 255));
        }
    return p;
}

// Script text in Shift-JIS: a vocabulary of kanji and kana words drawn with
// a Zipf-like skew into sentences, dialogue in 「」 after speaker names,
// narration, command tags and CR LF line ends.
Bytes MakeText()
{
    std::mt19937 rng(2);
    auto kana = [&](std::string& s) {
        s += '\x82';
        // The second byte runs from 0x9F to 0xF1.
        s += static_cast<char>(0x9F + rng() % 83);  // hiragana
    };
    std::vector<std::string> words(800);
    for (std::string& word : words) {
        const int kanji = 1 + static_cast<int>(rng() % 3);
        for (int k = 0; k < kanji; ++k) {
            // The first byte runs from 0x88 to 0x97 and the second from 0x9F to 0xFC, so each pair
            // is one double-byte character.
            word += static_cast<char>(0x88 + rng() % 16);  // first-level kanji
            word += static_cast<char>(0x9F + rng() % 94);
        }
        for (int k = static_cast<int>(rng() % 3); k > 0; --k) kana(word);
    }
    static const char* const kParticles[] = {"は", "が", "を", "に", "の", "と", "で", "も", "、", "から", "まで"};
    static const char* const kSpeakers[] = {"【ミナ】", "【カイ】", "【老人】", "【？？？】", "【リオ】"};
    static const char* const kTags[] = {"<ImageLoad 1,bg_harbor_morning.png>", "<Update 500,cross>",
                                        "<SoundPlay 0,bgm03.ogg,loop>", "<Wait 800>", "<ImageLoad 2,mina_smile.png,640,0>"};
    // Low indexes come up far more often, with a mean of 49, so a few words repeat much as in real
    // text and give the encoder matches to find.
    std::geometric_distribution<int> zipf(0.02);
    std::string s;
    // Checked only between lines, so the text ends with a complete line and slightly exceeds 512
    // KiB.
    while (s.size() < 512 * 1024) {
        // Out of ten lines on average one is a tag, five are dialogue (1 to 5) and four are
        // narration (6 to 9).
        const unsigned kind = rng() % 10;
        if (kind == 0) {
            s += kTags[rng() % std::size(kTags)];
        } else {
            if (kind < 6) s += kSpeakers[rng() % std::size(kSpeakers)], s += "「";
            for (int n = 3 + static_cast<int>(rng() % 8); n > 0; --n) {
                // The distribution has no upper limit, so rare draws beyond the list fall on its
                // last word.
                s += words[std::min<size_t>(zipf(rng), words.size() - 1)];
                s += kParticles[rng() % std::size(kParticles)];
            }
            s += kind < 6 ? "」" : "。";
        }
        s += "\r\n";
    }
    return Bytes(s.begin(), s.end());
}

struct Payload {
    Bytes raw, lzss, zlib;
};

// Builds a payload on first use and keeps it, so all decoders work on the same bytes. The returned
// reference stays valid when the other payload is added, because a std::map does not move its
// elements.
const Payload& Get(int which)
{
    static std::map<int, Payload> cache;
    auto it = cache.find(which);
    if (it != cache.end()) return it->second;
    Payload p;
    p.raw = which == 0 ? MakePicture() : MakeText();
    p.lzss = LzssEncode(p.raw.data(), p.raw.size());
    // compressBound gives the worst-case size; compress2 replaces it with the real one, to which
    // the buffer is then cut.
    uLongf size = compressBound(p.raw.size());
    p.zlib.resize(size);
    compress2(p.zlib.data(), &size, p.raw.data(), p.raw.size(), Z_DEFAULT_COMPRESSION);
    p.zlib.resize(size);
    // The fast decoder must give exactly what the plain one gives.
    Bytes a(p.raw.size()), b(p.raw.size());
    LzssDecode(p.lzss.data(), static_cast<DWORD>(p.lzss.size()), a.data(), static_cast<DWORD>(a.size()));
    LzssDecodePlain(p.lzss.data(), static_cast<DWORD>(p.lzss.size()), b.data(), static_cast<DWORD>(b.size()));
    // A mismatch is only reported on stderr; the benchmarks still run.
    if (a != b || a != p.raw) std::fprintf(stderr, "decoders disagree on payload %d\n", which);
    return cache.emplace(which, std::move(p)).first->second;
}

const char* const kPayloadName[] = {"picture", "text"};

// Called after the timed loop, when the iteration count is final. It counts decoded bytes, not
// compressed ones, so the rates of all four benchmarks are comparable.
void SetUp(benchmark::State& state, const Payload& p)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(p.raw.size()));
    state.SetLabel(kPayloadName[state.range(0)]);
}

void BM_Lzss(benchmark::State& state)
{
    const Payload& p = Get(static_cast<int>(state.range(0)));
    Bytes out(p.raw.size());
    for (auto _ : state) {
        LzssDecode(p.lzss.data(), static_cast<DWORD>(p.lzss.size()), out.data(), static_cast<DWORD>(out.size()));
        benchmark::ClobberMemory();
    }
    SetUp(state, p);
}
// The arguments choose the payload, 0 for the picture and 1 for the text, and end up in the names
// as /0 and /1, by which main looks up the rates.
BENCHMARK(BM_Lzss)->Arg(0)->Arg(1);

void BM_LzssPlain(benchmark::State& state)
{
    const Payload& p = Get(static_cast<int>(state.range(0)));
    Bytes out(p.raw.size());
    for (auto _ : state) {
        LzssDecodePlain(p.lzss.data(), static_cast<DWORD>(p.lzss.size()), out.data(), static_cast<DWORD>(out.size()));
        benchmark::ClobberMemory();
    }
    SetUp(state, p);
}
BENCHMARK(BM_LzssPlain)->Arg(0)->Arg(1);

void BM_Inflate(benchmark::State& state)
{
    const Payload& p = Get(static_cast<int>(state.range(0)));
    Bytes out(p.raw.size());
    for (auto _ : state) {
        // Has to be set anew each round: uncompress reads it as the buffer's capacity and
        // overwrites it with the length produced.
        uLongf size = out.size();
        uncompress(out.data(), &size, p.zlib.data(), p.zlib.size());
        benchmark::ClobberMemory();
    }
    SetUp(state, p);
}
BENCHMARK(BM_Inflate)->Arg(0)->Arg(1);

// Moves the same number of bytes without decoding, as a yardstick for what memory alone costs.
void BM_Memcpy(benchmark::State& state)
{
    const Payload& p = Get(static_cast<int>(state.range(0)));
    Bytes out(p.raw.size());
    for (auto _ : state) {
        std::memcpy(out.data(), p.raw.data(), p.raw.size());
        benchmark::ClobberMemory();
    }
    SetUp(state, p);
}
BENCHMARK(BM_Memcpy)->Arg(0)->Arg(1);

// Set by main before the benchmarks run.
std::string g_bigArchive;

void BM_Open10000(benchmark::State& state)
{
    CArcFile arc;
    arc.SetKey(kArchiveKey);
    for (auto _ : state)
        if (!arc.Open(g_bigArchive.c_str())) state.SkipWithError("Open failed");
    // Must match the number of entries main writes into the archive.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 10000);
}
BENCHMARK(BM_Open10000)->Unit(benchmark::kMillisecond);

// Prints the usual table and also keeps each benchmark's time and rate for the summary in main.
class CRateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the mean, which comes after the single runs, wins.
        for (const Run& r : runs)
            if (!r.error_occurred && (r.run_type == Run::RT_Iteration || r.aggregate_name == "mean")) {
                // The run name carries no suffix for the mean, so the mean replaces the single
                // runs under the same key.
                const std::string name = r.run_name.str();
                // The adjusted time is in the benchmark's own unit; dividing by that unit's
                // multiplier gives seconds, so 2.5 ms is stored as 0.0025.
                m_seconds[name] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
                auto bytes = r.counters.find("bytes_per_second");
                if (bytes != r.counters.end()) m_rate[name] = bytes->second / 1e6;
            }
    }
    std::map<std::string, double> m_rate, m_seconds;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

    // The process id keeps two runs at the same time out of each other's folder.
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("vkt-bench-lzss-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    g_bigArchive = (dir / "big.arc").string();
    std::vector<SArcSource> files(10000);
    for (int i = 0; i < 10000; ++i) {
        char name[32];
        // 7919 shares no factor with 10000, so all the numbers differ while their order is
        // scattered: 0, 7919, 5838 and so on.
        std::snprintf(name, sizeof name, "ev%05d_%c.txt", (i * 7919) % 10000, 'a' + i % 26);
        files[i].name = name;
        // Entries are 16 to 79 bytes long, so the archive is mostly index.
        files[i].data.assign(16 + i % 64, static_cast<BYTE>(i));
    }
    std::string error;
    if (!WriteArchive(g_bigArchive, files, false, kArchiveKey, &error)) std::fprintf(stderr, "%s\n", error.c_str());

    CRateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::filesystem::remove_all(dir);

    std::printf("\n%-8s %10s %10s %10s %10s   %-9s %-9s %-9s %-8s\n", "payload", "lzss MB/s", "plain", "inflate",
                "memcpy", "lzss/infl", "plain/inf", "lzss/plain", "lzss/memcpy");
    for (int i = 0; i < 2; ++i) {
        const std::string arg = "/" + std::to_string(i);
        // Indexing adds a zero for a benchmark that did not run, for example one filtered out on
        // the command line; the check below then drops the row.
        const double lz = reporter.m_rate["BM_Lzss" + arg], plain = reporter.m_rate["BM_LzssPlain" + arg],
                     inf = reporter.m_rate["BM_Inflate" + arg], mem = reporter.m_rate["BM_Memcpy" + arg];
        if (lz <= 0 || plain <= 0 || inf <= 0 || mem <= 0) continue;
        const Payload& p = Get(i);
        std::printf("%-8s %10.0f %10.0f %10.0f %10.0f   %9.2f %9.2f %9.2f %8.3f   (%zu bytes; lzss %.1f%%, zlib %.1f%%)\n",
                    kPayloadName[i], lz, plain, inf, mem, lz / inf, plain / inf, lz / plain, lz / mem, p.raw.size(),
                    100.0 * p.lzss.size() / p.raw.size(), 100.0 * p.zlib.size() / p.raw.size());
    }
    const auto open = reporter.m_seconds.find("BM_Open10000");
    if (open != reporter.m_seconds.end())
        std::printf("CArcFile::Open, 10000 entries: %.2f ms\n", open->second * 1e3);
    benchmark::Shutdown();
    return 0;
}
