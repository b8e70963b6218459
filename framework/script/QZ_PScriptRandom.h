// The program-wide random generator. One state for the whole process, shared by every plug-in
// instance and drawn from by scripts, the voice circuit, the comb oscillator, drawing and
// editors; nothing reseeds it. The two words are relaxed atomics so that the audio thread and
// the preset-loading thread may draw at once without undefined behaviour (a race may repeat
// a value, nothing worse).
#pragma once

#include <atomic>
#include <bit>
#include <cstdint>

struct QZ_PScriptRandom
{
    static constexpr std::uint32_t kStepIncrement = 859219139u;
    static constexpr std::uint32_t kMixMask = 0x8C52Fu;

    static std::atomic<std::uint32_t> state;  // x, 0 at load
    static std::atomic<std::uint32_t> step;   // c, 0 at load

    // Next value in [0, 1). audio thread
    static float next()
    {
        const std::uint32_t c = step.load(std::memory_order_relaxed) + kStepIncrement;
        step.store(c, std::memory_order_relaxed);
        const std::uint32_t x = (state.load(std::memory_order_relaxed) ^ kMixMask) + c;
        state.store(x, std::memory_order_relaxed);
        // Mantissa bits under the exponent of 1.0 give a value in [1, 2).
        return std::bit_cast<float>(0x3F800000u | (x & 0x007FFFFFu)) - 1.0f;
    }
};
