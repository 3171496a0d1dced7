/*
 * Allocates and fills lookup tables for one picture size: per-pixel angle, distance, ring and
 * dither maps, integer sine and cosine, a clamping ramp and a float sine. Init drives the work: it
 * frees old tables, allocates new ones, fills the float sine, then reads the other ten from disk
 * or falls back to Compute. Compute shares one job record between three row passes, the second of
 * which reads what the first stored.
 */
#include "engine/EffectTable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <new>
#include <vector>

#include "platform/files.h"
#include "platform/parallel.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

// a + 1024 below zero, else the floating remainder by 1024.
double Wrap(double a) { return a < 0 ? a + 1024 : std::fmod(a, 1024.0); }

template <class T>
T* Take(std::size_t count)
{
    // A failed allocation gives null instead of an exception, and Init tests for that. Elements
    // stay unset until LoadFile or Compute fills them.
    return new (std::nothrow) T[count];
}

// Nulling the pointer lets Free run again, as when Init frees first and the destructor later.
template <class T>
void Drop(T*& p)
{
    delete[] p;
    p = nullptr;
}

}  // namespace

CEffectTable::~CEffectTable() { Free(); }

// Overwrites the pointers without releasing them, so Free must run first. The result is 0 even
// when an allocation fails; Init looks at the pointers instead.
int CEffectTable::Allocate(int width, int height)
{
    const std::size_t n = width > 0 && height > 0 ? static_cast<std::size_t>(width) * static_cast<std::size_t>(height) : 0;
    m_width = width;
    m_height = height;
    AngleMap = Take<std::int16_t>(n);
    DistanceMap = Take<std::int16_t>(n);
    TopAngleMap = Take<std::int16_t>(n);
    TopDistanceMap = Take<std::int16_t>(n);
    RingMap = Take<std::int16_t>(n);
    RingDistanceMap = Take<std::int16_t>(n);
    SinTable = Take<std::int16_t>(kTrigSize);
    CosTable = Take<std::int16_t>(kTrigSize);
    RampTable = Take<std::uint8_t>(kRampSize);
    DitherMap = Take<std::uint8_t>(n);
    FloatSineTable = Take<float>(kFloatSineSize);
    return 0;
}

int CEffectTable::Free()
{
    Drop(AngleMap);
    Drop(DistanceMap);
    Drop(TopAngleMap);
    Drop(TopDistanceMap);
    Drop(RingMap);
    Drop(RingDistanceMap);
    Drop(SinTable);
    Drop(CosTable);
    Drop(RampTable);
    Drop(DitherMap);
    Drop(FloatSineTable);
    return 0;
}

void CEffectTable::Init(int width, int height)
{
    Free();  // a second Init must not leak the first tables
    Allocate(width, height);
    if (!AngleMap || !DistanceMap || !TopAngleMap || !TopDistanceMap || !RingMap || !RingDistanceMap || !SinTable ||
        !CosTable || !RampTable || !DitherMap || !FloatSineTable) {
        // The effects cannot run without all of them; readers test for null.
        Free();
        return;
    }
    // The step is close to 2 pi / 4096, so 5120 entries cover one and a quarter turns, and entry i
    // + 1024 is about the cosine for entry i.
    for (int i = 0; i < kFloatSineSize; ++i) FloatSineTable[i] = static_cast<float>(std::sin(i * 0.00153398046875));
    if (!LoadFile("cr.dat")) Compute();
}

bool CEffectTable::LoadFile(const char* path)
{
    std::FILE* f = std::fopen(platform::MapPath(path).c_str(), "rb");
    if (!f) return false;
    const std::size_t n = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    struct Block {
        void* data;
        std::size_t bytes;
    };
    // Order and sizes are the file format: raw blocks with no header. For 640 x 480, n is 307200
    // and the set takes 5046272 bytes.
    const Block blocks[] = {{DitherMap, n},           {RampTable, kRampSize},       {AngleMap, n * 2},
                            {TopAngleMap, n * 2},     {RingMap, n * 2},             {DistanceMap, n * 2},
                            {TopDistanceMap, n * 2},  {RingDistanceMap, n * 2},     {SinTable, kTrigSize * 2},
                            {CosTable, kTrigSize * 2}};
    bool complete = true;
    for (const Block& b : blocks) {
        if (std::fread(b.data, 1, b.bytes, f) != b.bytes) {
            complete = false;
            break;
        }
    }
    std::fclose(f);
    // The file's values are little-endian, as this machine is.
    return complete;
}

namespace {

// hypot, atan2 and sin are exactly symmetric (hypot in the signs of its
// arguments, atan2 and sin odd), so the distance and ring maps are computed
// once per (|dx|, |dy|), the top distance once per (|dx|, y) and the angle
// around the centre once per (dx, |dy|): the values of the direct formulas
// for less work. Rows are independent and are spread over the cores.
struct SComputeJob {
    CEffectTable* table;
    int w, h, cx, cy, qx, qy;
    std::vector<std::int16_t> distance;  // qx x qy, by (|dx|, |dy|)
    std::vector<std::int16_t> ring;
};

void QuarterRow(int ay, void* data)
{
    SComputeJob& j = *static_cast<SComputeJob*>(data);
    for (int ax = 0; ax < j.qx; ++ax) {
        const std::size_t k = static_cast<std::size_t>(ay) * j.qx + ax;
        const double dist = std::hypot(static_cast<double>(ax), static_cast<double>(ay));
        j.distance[k] = static_cast<std::int16_t>(std::fmod(dist, 1024.0));
        double r = dist * 2 / kPi;
        // Within about 9.87 pixels of the centre r is raised to 2 pi, which avoids a division by
        // zero and holds the sine's argument at 1, so the ring value there is 861.
        if (r < kTwoPi) r = kTwoPi;
        j.ring[k] = static_cast<std::int16_t>(Wrap(1024 * std::sin(kTwoPi / r)));
    }
}

// Rows cy + ay and cy - ay.
void CentreRows(int ay, void* data)
{
    SComputeJob& j = *static_cast<SComputeJob*>(data);
    CEffectTable& t = *j.table;
    // Kept as doubles because the mirrored row negates before truncating: 490.93 straight below
    // the centre gives 490, and 1024 - 490.93 straight above gives 533, not 534.
    std::vector<double> angle(static_cast<std::size_t>(j.w));
    for (int x = 0; x < j.w; ++x)
        angle[x] = 1024 * std::sin(std::atan2(static_cast<double>(ay), static_cast<double>(x - j.cx)) / kPi);
    for (int side = 0; side < 2; ++side) {
        // Both sides are the same row here; a second pass would turn the 861 left of the centre
        // into 162.
        if (side == 1 && ay == 0) break;
        const int y = side == 0 ? j.cy + ay : j.cy - ay;
        // With height 480, cy is 240 and ay reaches 240, so cy + ay falls just past the last row.
        if (y < 0 || y >= j.h) continue;
        for (int x = 0; x < j.w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * j.w + x;
            t.AngleMap[i] = static_cast<std::int16_t>(Wrap(side == 0 ? angle[x] : -angle[x]));
            const std::size_t k = static_cast<std::size_t>(ay) * j.qx + std::abs(x - j.cx);
            t.DistanceMap[i] = j.distance[k];
            t.RingMap[i] = j.ring[k];
            t.RingDistanceMap[i] = j.distance[k];
        }
    }
}

// Measures from the middle of the top edge, so the angle value needs no wrapping: it runs from 0
// to 490, with 253 straight down.
void TopRow(int y, void* data)
{
    static const std::uint8_t kTile[16] = {10, 4, 6, 8, 12, 0, 2, 14, 7, 9, 11, 5, 3, 15, 13, 1};
    SComputeJob& j = *static_cast<SComputeJob*>(data);
    CEffectTable& t = *j.table;
    std::vector<std::int16_t> topDistance(static_cast<std::size_t>(j.qx));
    for (int ax = 0; ax < j.qx; ++ax)
        topDistance[ax] =
            static_cast<std::int16_t>(std::fmod(std::hypot(static_cast<double>(ax), static_cast<double>(y)), 1024.0));
    for (int x = 0; x < j.w; ++x) {
        const std::size_t i = static_cast<std::size_t>(y) * j.w + x;
        t.DitherMap[i] = kTile[(y % 4) * 4 + (x % 4)];
        const double dx = x - j.cx;
        t.TopAngleMap[i] =
            static_cast<std::int16_t>(Wrap(1024 * std::sin(std::atan2(static_cast<double>(y), dx) / kTwoPi)));
        t.TopDistanceMap[i] = topDistance[static_cast<std::size_t>(std::abs(x - j.cx))];
    }
}

}  // namespace

void CEffectTable::Compute()
{
    // Init leaves either all tables or none, so one pointer answers for the rest.
    if (!RampTable) return;
    // The row is a value biased by 256: row 200 stands for -56 and holds 0, row 300 holds 44.
    for (int row = 0; row < 512; ++row) {
        const std::uint8_t v = row < 256 ? 0 : static_cast<std::uint8_t>(row - 256);
        for (int i = 0; i < 2048; ++i) RampTable[row * 2048 + i] = v;
    }
    SComputeJob job;
    job.table = this;
    job.w = m_width;
    job.h = m_height;
    job.cx = job.w / 2;
    job.cy = job.h / 2;
    // Counts the distinct |dx| values, including 0: width 640 gives cx 320 and qx 321.
    job.qx = std::max(job.cx, job.w - 1 - job.cx) + 1;
    job.qy = std::max(job.cy, job.h - 1 - job.cy) + 1;
    job.distance.resize(static_cast<std::size_t>(job.qx) * job.qy);
    job.ring.resize(job.distance.size());
    platform::ParallelFor(job.qy, QuarterRow, &job);
    // Must follow the QuarterRow pass, whose distance and ring arrays it copies from.
    platform::ParallelFor(job.qy, CentreRows, &job);
    platform::ParallelFor(job.h, TopRow, &job);
    // A full turn is 1024 steps and 1.0 is stored as 1024, so SinTable[256] is 1024.
    for (int i = 0; i < kTrigSize; ++i) {
        SinTable[i] = static_cast<std::int16_t>(1024 * std::sin(i * kTwoPi / 1024));
        CosTable[i] = static_cast<std::int16_t>(1024 * std::cos(i * kTwoPi / 1024));
    }
}
