// How the voice circuit lays out a render area: a worker's share and the second voice of a
// pair the audio thread renders side by side use the same layout.
#pragma once

#include <cstdint>

// The work channels, then 32 modulation buffers of 16 positions, their table and the rows in
// which switch fades of voice children keep their dry signal.
struct QZ_RenderAreaParts
{
    float* channels;
    float* modBuffers;
    std::int32_t* table;
    float* rows;
};

inline QZ_RenderAreaParts renderAreaParts(float* area, int channels)
{
    float* modBuffers = area + channels * 64;
    auto* table = reinterpret_cast<std::int32_t*>(modBuffers + 32 * 16);
    return {area, modBuffers, table, reinterpret_cast<float*>(table + 32)};
}
