// The white-noise generator of the sound modules: two 32-bit words, both 0 when a thread
// first draws, advanced by a fixed add-xor-add recurrence. Every render thread keeps a state
// of its own, so all modules rendered on one thread share one sequence and no state is
// shared between threads; a voice that MultiCore renders draws from its voice slot's state
// (QZ_ThreadRandom), so output rendered on the workers is as repeatable as on the audio
// thread. Fetch the state once per block.
#pragma once

#include <bit>
#include <cstdint>

struct CombNoise
{
    std::uint32_t word1 = 0;
    std::uint32_t word2 = 0;

    // Next value in [1, 2). // audio thread
    float next()
    {
        word2 += 0x3336A4C3u;
        word1 = (word1 ^ 0x8C52Fu) + word2;
        return std::bit_cast<float>((word1 & 0x7FFFFFu) | 0x3F800000u);
    }

    // Next value in [-1, 1). // audio thread
    float white() { return 2.0f * (next() - 1.0f) - 1.0f; }

    // The calling thread's generator; lives as long as the thread. // audio thread
    static CombNoise& forThisThread();
};
