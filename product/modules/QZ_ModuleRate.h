// The sample rate a module computes with. Modules can be prepared before an adapter has
// written the rate (the process state starts zeroed); they then assume the default rate
// instead of dividing by zero. And the division by a call's length.
#pragma once

#include "QZ_ProcessState.h"

inline constexpr float kDefaultSampleRate = 44100.0f;

// The rate the sound was voiced at: the per-sample and per-chunk constants of the modules
// (the loop filters' scaling, a loop level's pace, the crackle's decay, the mixer's fades)
// have their written values there and are carried to other rates by time.
inline constexpr float kVoicedSampleRate = 44100.0f;

inline float moduleSampleRate(const QZ_ProcessState* state) // audio thread
{
    return state && state->sampleRate > 0.0f ? state->sampleRate : kDefaultSampleRate;
}

// x / n for a call's length n in values or samples: the powers of two up to 64 divide as
// their exact reciprocals multiply, the same float without the division's latency at the
// start of the call. // audio thread
inline float perCallLength(float x, int n)
{
    switch (n)
    {
    case 4:
        return x * 0.25f;
    case 8:
        return x * 0.125f;
    case 16:
        return x * 0.0625f;
    case 32:
        return x * 0.03125f;
    case 64:
        return x * 0.015625f;
    default:
        return x / static_cast<float>(n);
    }
}
