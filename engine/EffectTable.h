// The global lookup tables of the visual effects, built once at start-up
// for the game screen size: polar maps for the gradient transition, the
// clamping ramp, the 4 x 4 threshold tiling, integer sine and cosine for the
// rotated blits, and a fine float sine for the 3D matrix rotation.
#pragma once

#include <cstdint>

class CEffectTable {
public:
    static constexpr int kTrigSize = 1024;
    static constexpr int kRampSize = 1048576;
    static constexpr int kFloatSineSize = 5120;

    CEffectTable() = default;
    CEffectTable(const CEffectTable&) = delete;
    CEffectTable& operator=(const CEffectTable&) = delete;
    virtual ~CEffectTable();

    // Takes the tables from "cr.dat" when it is there and complete, else
    // computes them. When memory cannot be had, every table stays null.
    void Init(int width, int height);
    int Allocate(int width, int height);
    int Free();
    // Computes the ten tables that "cr.dat" may hold (what Init falls back to).
    void Compute();

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    std::int16_t* AngleMap = nullptr;
    std::int16_t* DistanceMap = nullptr;
    std::int16_t* TopAngleMap = nullptr;
    std::int16_t* TopDistanceMap = nullptr;
    std::int16_t* RingMap = nullptr;
    std::int16_t* RingDistanceMap = nullptr;
    std::int16_t* SinTable = nullptr;
    std::int16_t* CosTable = nullptr;
    std::uint8_t* RampTable = nullptr;
    std::uint8_t* DitherMap = nullptr;
    float* FloatSineTable = nullptr;

private:
    bool LoadFile(const char* path);

    int m_width = 0;
    int m_height = 0;
};

// The engine's one set of effect tables.
CEffectTable& GetEffectTable();
