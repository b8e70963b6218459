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

static_assert(sizeof(CombNoise) <= sizeof(QZ_VoiceRandom::VoiceState::noise) &&
              alignof(CombNoise) <= alignof(QZ_VoiceRandom::VoiceState));
static_assert(sizeof(CombNoise) <= sizeof(QZ_ProcessState::noise) && alignof(CombNoise) <= 8 &&
              offsetof(QZ_ProcessState, noise) % 8 == 0);
