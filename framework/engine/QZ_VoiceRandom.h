// The random state a voice keeps while MultiCore renders it on whichever executor (the audio
// thread or a worker) takes its job: the executor points this thread at the voice slot's
// state for the length of the job. QZ_AudioMan::nextRandom then steps the slot's seeds, and
// the sound modules' noise (CombNoise::forThisThread) the slot's noise words, so a voice's
// numbers never depend on the thread that rendered it and no two threads share a state.
// With no state set (MultiCore off, or outside a job) both draw as they always did.
#pragma once

#include <cstdint>

namespace QZ_ThreadRandom
{
struct VoiceState
{
    std::int32_t seedA;
    std::int32_t seedB;
    alignas(8) unsigned char noise[8]; // the noise generator's words, built at its first draw
    bool noiseBuilt;
};

// Seeds of voice slot `slot`'s state, noise not built yet.
VoiceState makeVoiceState(int slot);
// The state this thread draws from until set to null. real-time safe
void setVoice(VoiceState* state);
VoiceState* voice();

// Sets the state for a scope.
class Scope
{
public:
    explicit Scope(VoiceState* state) { setVoice(state); }
    ~Scope() { setVoice(nullptr); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};
} // namespace QZ_ThreadRandom
