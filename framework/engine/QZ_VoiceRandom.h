// The random state a voice keeps while MultiCore renders it on whichever executor (the audio
// thread or a worker) takes its job: the job points the process state it renders on at the
// voice slot's state (QZ_ProcessState::voiceRandom) for its length. QZ_AudioMan::nextRandom
// then steps the slot's seeds, and the sound modules' noise (CombNoise::of) the slot's noise
// words, so a voice's numbers never depend on the thread that rendered it and no two threads
// share a state. With no voice state (MultiCore off, or outside a job) the instance's seeds
// and the process state's own noise words serve. Held by the voice and the instance, never
// by the thread: a plug-in library's thread-local storage would be allocated at a host
// thread's first block, or take the loader's small static room.
#pragma once

#include "QZ_ProcessState.h"

#include <cstdint>

namespace QZ_VoiceRandom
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

// Points a process state at a voice's state for a scope, and back at what it held before.
// real-time safe
class Scope
{
public:
    Scope(QZ_ProcessState& inState, VoiceState* voice) : state(inState), before(inState.voiceRandom)
    {
        state.voiceRandom = voice;
    }
    ~Scope() { state.voiceRandom = before; }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    QZ_ProcessState& state;
    VoiceState* before;
};
} // namespace QZ_VoiceRandom
