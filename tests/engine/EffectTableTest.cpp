// The effect tables (computed and from "cr.dat") and the matrix maths that
// reads their float sine table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <filesystem>
#include <vector>

#include "engine/EffectTable.h"
#include "engine/Matrix.h"

namespace {

constexpr int kW = 1024, kH = 576;

// All tests share one computed table, built once for the suite. Tests that need other contents
// make their own.
class EffectTables : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // One folder per process: CTest runs the cases side by side.
        dir = std::filesystem::temp_directory_path() / ("vkt-effect-tables-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir);
        // Init looks for "cr.dat" in the working folder, so the suite moves into an empty one and
        // remembers the way back.
        old = std::filesystem::current_path();
        std::filesystem::current_path(dir);
        // With a leftover file the table would be loaded and not computed.
        std::filesystem::remove("cr.dat");
        table = new CEffectTable;
        table->Init(kW, kH);
    }
    static void TearDownTestSuite()
    {
        delete table;
        // Goes back first, so the process is not left standing in a deleted folder.
        std::filesystem::current_path(old);
        std::filesystem::remove_all(dir);
    }
    static int At(const std::int16_t* map, int x, int y) { return map[y * kW + x]; }

    static inline CEffectTable* table = nullptr;
    static inline std::filesystem::path dir, old;
};

// The centre is 512, 288. A point 100 to the right has angle 0 and distance 100; one 100 right and
// 100 down has distance 141, the root of 20000 (141.4) cut to a whole number.
TEST_F(EffectTables, PolarMapsAtProbePoints)
{
    struct Case {
        // A pointer to member, so that one loop can pick any of the maps from the table.
        std::int16_t* CEffectTable::*map;
        int x, y, value;
    };
    const Case cases[] = {
        {&CEffectTable::AngleMap, 512, 288, 0},      {&CEffectTable::AngleMap, 612, 288, 0},
        {&CEffectTable::AngleMap, 512, 388, 490},    {&CEffectTable::AngleMap, 412, 288, 861},
        {&CEffectTable::AngleMap, 512, 188, 533},    {&CEffectTable::DistanceMap, 612, 288, 100},
        {&CEffectTable::DistanceMap, 612, 388, 141}, {&CEffectTable::RingMap, 512, 288, 861},
        {&CEffectTable::RingMap, 612, 288, 100},     {&CEffectTable::RingDistanceMap, 612, 388, 141},
    };
    for (const Case& c : cases) {
        const std::int16_t* map = table->*c.map;
        EXPECT_EQ(At(map, c.x, c.y), c.value) << c.x << "," << c.y;
    }
}

// A full circle has 1024 steps and an amplitude of 1024, so index 256 is a quarter turn and 128
// gives 1024 x 0.7071 = 724.
TEST_F(EffectTables, TrigRampAndDither)
{
    EXPECT_EQ(table->SinTable[256], 1024);
    EXPECT_EQ(table->SinTable[512], 0);
    EXPECT_EQ(table->SinTable[768], -1024);
    EXPECT_EQ(table->CosTable[0], 1024);
    EXPECT_EQ(table->CosTable[256], 0);
    // The exact value is about 1023.98, so this shows that entries are truncated and not rounded.
    EXPECT_EQ(table->CosTable[1], 1023);
    EXPECT_EQ(table->SinTable[128], 724);
    EXPECT_EQ(table->CosTable[128], 724);
    EXPECT_EQ(table->RampTable[511 * 1024], 0);
    EXPECT_EQ(table->RampTable[512 * 1024], 0);
    // The ramp is 0 up to the middle and then gains 1 every 2048 entries: 514 * 1024 lies 2048
    // past the middle, and 1023 * 1024 gives 255.5, cut to 255.
    EXPECT_EQ(table->RampTable[514 * 1024], 1);
    EXPECT_EQ(table->RampTable[1023 * 1024], 255);
    EXPECT_EQ(table->DitherMap[0], 10);
    EXPECT_EQ(table->DitherMap[1], 4);
    EXPECT_EQ(table->DitherMap[kW], 12);
    EXPECT_EQ(table->DitherMap[6 * kW + 5], 9);
}

TEST_F(EffectTables, CrDatIsTakenWholeOrNotAtAll)
{
    const std::size_t full = 8720384;
    // One byte too few rejects the whole file; surplus bytes at the end do no harm.
    for (std::size_t size : {full - 1, full, full + 10}) {
        {
            // Filled with 0x01, a 16-bit entry reads 0x0101 in either byte order, a value the
            // computed entries checked here don't have.
            std::vector<unsigned char> bytes(size, 0x01);
            std::FILE* f = std::fopen("cr.dat", "wb");
            ASSERT_NE(f, nullptr);
            std::fwrite(bytes.data(), 1, bytes.size(), f);
            std::fclose(f);
        }
        CEffectTable t;
        t.Init(kW, kH);
        if (size < full) {
            EXPECT_EQ(t.SinTable[256], 1024) << size;  // computed
            EXPECT_EQ(t.DitherMap[0], 10) << size;
        } else {
            EXPECT_EQ(t.SinTable[256], 0x0101) << size;  // the file's bytes as they stand
            EXPECT_EQ(t.DitherMap[0], 1) << size;
            EXPECT_EQ(t.CosTable[1023], 0x0101) << size;
        }
        EXPECT_FLOAT_EQ(t.FloatSineTable[1024], 1.0f) << size;  // never from the file
    }
    // Later tests in this folder expect computed tables again.
    std::filesystem::remove("cr.dat");
}

TEST_F(EffectTables, MatrixRotationUsesTheFloatSineTable)
{
    // CMatrix4 reads the global table, not the suite's, so that one must be filled before any
    // rotation.
    GetEffectTable().Init(kW, kH);
    CMatrix4 m;
    m.Rotate(0, 0, 0);
    const CMatrix4 identity;
    EXPECT_EQ(std::vector<float>(m.m, m.m + 16), std::vector<float>(identity.m, identity.m + 16));

    CMatrix4 z;
    z.Rotate(0, 0, 1.5707963f);
    EXPECT_FLOAT_EQ(z.m[1], 1.0f);
    EXPECT_FLOAT_EQ(z.m[4], -1.0f);
    // The cosine is read a quarter turn (1024 entries) further on, at index 2048. The sine of pi
    // is not quite 0 in floating point, hence the tiny positive value.
    EXPECT_EQ(z.m[0], GetEffectTable().FloatSineTable[2048]);
    EXPECT_GT(z.m[0], 0.0f);
    EXPECT_LT(z.m[0], 0.000001f);

    // Negative angles: -0.002 wraps to the table's last index, -0.001
    // truncates to index 0.
    CMatrix4 a, b;
    // With 4096 steps per turn, -0.002 is about step -1.3, cut to -1 and wrapped to 4095, while
    // -0.001 is about -0.65 and is cut to 0.
    a.Rotate(0, 0, -0.002f);
    b.Rotate(0, 0, -0.001f);
    EXPECT_EQ(a.m[1], GetEffectTable().FloatSineTable[4095]);
    EXPECT_EQ(b.m[1], 0.0f);
}

TEST(Matrix, TranslateMultiplyNegate)
{
    CMatrix4 t;
    t.Translate(1, 2, 3);
    EXPECT_EQ(t.m[12], 1);
    EXPECT_EQ(t.m[13], 2);
    EXPECT_EQ(t.m[14], 3);
    const float e[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const CMatrix4 x(e);
    // Multiplying by the identity from either side must change nothing. All 16 entries differ, so
    // a transposed result would be caught.
    const CMatrix4 l = CMatrix4::Multiply(CMatrix4(), x), r = CMatrix4::Multiply(x, CMatrix4());
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(l.m[i], e[i]);
        EXPECT_EQ(r.m[i], e[i]);
    }
    const CVector3 v(1, -2, 3);
    const CVector3 n = v.Negate();
    EXPECT_EQ(n.x, -1);
    EXPECT_EQ(n.y, 2);
    EXPECT_EQ(n.z, -3);
    // Negate returns a new vector and leaves the original alone.
    EXPECT_EQ(v.y, -2);
}

}  // namespace
