// The white-noise state of the sound modules, held by the process state or the voice.
#include "CombNoise.h"

#include "QZ_VoiceRandom.h"

#include <cstddef>
#include <new>

CombNoise& CombNoise::of(QZ_ProcessState* state)
{
    // A voice MultiCore renders draws from its slot's words, whichever thread runs it.
    QZ_VoiceRandom::VoiceState* voice = state->voiceRandom;
    unsigned char* words = voice ? voice->noise : state->noise;
    bool& built = voice ? voice->noiseBuilt : state->noiseBuilt;
    if (!built)
    {
        ::new (words) CombNoise();
        built = true;
    }
    return *std::launder(reinterpret_cast<CombNoise*>(words));
}

CombNoise CombNoise::seeded(std::uint32_t key)
{
    // Two rounds of a 32-bit finaliser: neighbouring keys give unrelated words.
    const auto mix = [](std::uint32_t x) {
        x ^= x >> 16;
        x *= 0x85EBCA6Bu;
        x ^= x >> 13;
        x *= 0xC2B2AE35u;
        return x ^ (x >> 16);
    };
    CombNoise noise;
    noise.word1 = mix(key + 0x9E3779B9u);
    noise.word2 = mix(noise.word1 ^ 0x7F4A7C15u);
    return noise;
}

static_assert(sizeof(CombNoise) <= sizeof(QZ_VoiceRandom::VoiceState::noise) &&
              alignof(CombNoise) <= alignof(QZ_VoiceRandom::VoiceState));
static_assert(sizeof(CombNoise) <= sizeof(QZ_ProcessState::noise) && alignof(CombNoise) <= 8 &&
              offsetof(QZ_ProcessState, noise) % 8 == 0);
