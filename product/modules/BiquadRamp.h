// A stereo biquad (transposed direct form, the first state leaking by 0.99999) whose
// coefficients ramp linearly across a block from the old design to the new one. The record
// lives in a module's voice data; a routine designs once per block, steps the coefficients
// once per sample and runs each channel through biquadStep. Nothing here allocates; all of
// it runs on the audio thread (or a voice worker).
#pragma once

struct QZ_ProcessState;

// The leak of the first state per sample (the designs scale the coefficients for the rate).
inline constexpr float kBiquadLeak = 0.99999f;

struct BiquadRamp
{
    float s1L, s2L, s1R, s2R; // states
    float step[5];            // per-sample decrement of b0, b1, b2, a1, a2
    float b0, b1, b2, a1, a2; // coefficients in use
    // The last design and what it was made from (kind: 1 lowpass, 2 highpass, 0 none yet):
    // the same cutoff again ramps towards it without designing anew.
    float designed[5];
    float designedPitch, designedResonance, designedRate;
    int designedKind;
};

// Design at the cutoff pitch (semitones, 69 = 110 Hz). With excite the states clear; with
// excite or invN <= 1e-5 the new coefficients take effect at once, else they are reached at
// the end of the block. // audio thread
void setBiquadLowpass(BiquadRamp& biquad, float cutoffPitch, float resonance, const QZ_ProcessState* state,
                      bool excite, float invN);
void setBiquadHighpass(BiquadRamp& biquad, float cutoffPitch, float resonance, const QZ_ProcessState* state,
                       bool excite, float invN); // audio thread

// Once per sample, before the channels. // audio thread
inline void stepBiquadCoefficients(BiquadRamp& q)
{
    q.b0 -= q.step[0];
    q.b1 -= q.step[1];
    q.b2 -= q.step[2];
    q.a1 -= q.step[3];
    q.a2 -= q.step[4];
}

// One channel's sample through its two states. // audio thread
inline float biquadStep(const BiquadRamp& q, float& s1, float& s2, float x)
{
    const float y = q.b0 * x + kBiquadLeak * s1;
    s1 = q.b1 * x - q.a1 * y + s2;
    s2 = q.b2 * x - q.a2 * y;
    return y;
}
