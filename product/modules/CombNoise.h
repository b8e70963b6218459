// The white-noise generator of the sound modules: two 32-bit words, both 0 at the first draw,
// advanced by a fixed add-xor-add recurrence. The instance's process state holds one, so all
// modules rendered on it share one sequence; a voice that MultiCore renders draws from its
// voice slot's own (QZ_VoiceRandom), so output rendered on the workers is as repeatable as on
// the audio thread and no state is shared between threads. Fetch the state once per block.
// A source that draws all the time keeps a generator of its own (seeded), so what it draws
// does not depend on how many samples the others drew before it in a call.
#pragma once

#include <bit>
#include <cstdint>

struct QZ_ProcessState;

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

    // A generator whose words are spread from key: different keys run apart. // any thread
    static CombNoise seeded(std::uint32_t key);

    // The generator of modules rendering on `state`: the voice's while a MultiCore job renders
    // on it, else the state's own. // audio thread
    static CombNoise& of(QZ_ProcessState* state);
};
