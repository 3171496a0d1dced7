#include "engine/EffectTable.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "platform/files.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;

// a + 1024 below zero, else the floating remainder by 1024.
double Wrap(double a) { return a < 0 ? a + 1024 : std::fmod(a, 1024.0); }

template <class T>
T* Take(std::size_t count)
{
    return new (std::nothrow) T[count];
}

template <class T>
void Drop(T*& p)
{
    delete[] p;
    p = nullptr;
}

}  // namespace

CEffectTable::~CEffectTable() { Free(); }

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

void CEffectTable::Compute()
{
    if (!RampTable) return;
    for (int row = 0; row < 512; ++row) {
        const std::uint8_t v = row < 256 ? 0 : static_cast<std::uint8_t>(row - 256);
        for (int i = 0; i < 2048; ++i) RampTable[row * 2048 + i] = v;
    }
    static const std::uint8_t kTile[16] = {10, 4, 6, 8, 12, 0, 2, 14, 7, 9, 11, 5, 3, 15, 13, 1};
    const int w = m_width, h = m_height;
    const int cx = w / 2, cy = h / 2;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            DitherMap[i] = kTile[(y % 4) * 4 + (x % 4)];
            const double dx = x - cx, dy = y - cy;
            const double dist = std::hypot(dx, dy);
            AngleMap[i] = static_cast<std::int16_t>(Wrap(1024 * std::sin(std::atan2(dy, dx) / kPi)));
            DistanceMap[i] = static_cast<std::int16_t>(std::fmod(dist, 1024.0));
            TopAngleMap[i] = static_cast<std::int16_t>(Wrap(1024 * std::sin(std::atan2(static_cast<double>(y), dx) / kTwoPi)));
            TopDistanceMap[i] = static_cast<std::int16_t>(std::fmod(std::hypot(dx, static_cast<double>(y)), 1024.0));
            double r = dist * 2 / kPi;
            if (r < kTwoPi) r = kTwoPi;
            RingMap[i] = static_cast<std::int16_t>(Wrap(1024 * std::sin(kTwoPi / r)));
            RingDistanceMap[i] = DistanceMap[i];
        }
    }
    for (int i = 0; i < kTrigSize; ++i) {
        SinTable[i] = static_cast<std::int16_t>(1024 * std::sin(i * kTwoPi / 1024));
        CosTable[i] = static_cast<std::int16_t>(1024 * std::cos(i * kTwoPi / 1024));
    }
}
