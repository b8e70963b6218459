// The sample rate a module computes with. Modules can be prepared before an adapter has
// written the rate (the process state starts zeroed); they then assume the default rate
// instead of dividing by zero.
#pragma once

#include "QZ_ProcessState.h"

inline constexpr float kDefaultSampleRate = 44100.0f;

inline float moduleSampleRate(const QZ_ProcessState* state) // audio thread
{
    return state && state->sampleRate > 0.0f ? state->sampleRate : kDefaultSampleRate;
}
