// The two data blocks of a waveset of 16 single-cycle waves, exchanged byte-wise with the
// core as complex parameters: the curve block (points with Hermite weights, all waves share
// one point count) and the sample-table block (128 samples a wave). Little-endian on every
// platform we build for; the layout is fixed.
#pragma once

#include <cstdint>

inline constexpr int kQZ_WavesetWaves = 16;
inline constexpr int kQZ_WavesetMaxPoints = 32;
inline constexpr int kQZ_WavesetMinPoints = 4;
inline constexpr int kQZ_WavesetTableSize = 128;

struct QZ_WavesetCurves
{
    // 0 to 1 within the cycle, ascending; point 0 sits at 0.
    float x[kQZ_WavesetWaves][kQZ_WavesetMaxPoints];
    // -1 to 1, stored inverted: the sample value is -y.
    float y[kQZ_WavesetWaves][kQZ_WavesetMaxPoints];
    // Tangent weights at the end of the arriving and the start of the leaving segment.
    float inWeight[kQZ_WavesetWaves][kQZ_WavesetMaxPoints];
    float outWeight[kQZ_WavesetWaves][kQZ_WavesetMaxPoints];
    // The same for every wave, 4 to 32.
    std::int32_t count;
};
static_assert(sizeof(QZ_WavesetCurves) == 8196, "the curve block is exchanged byte-wise");

struct QZ_WavesetTables
{
    // Wave after wave, samples -1 to 1 (not inverted).
    float samples[kQZ_WavesetWaves][kQZ_WavesetTableSize];
};
static_assert(sizeof(QZ_WavesetTables) == 8192, "the table block is exchanged byte-wise");
