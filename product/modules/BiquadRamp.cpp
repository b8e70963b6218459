// The ramped stereo biquad: low and highpass designs and the ramp of their coefficients over a block.
#include "BiquadRamp.h"

#include "CombPrimitives.h"
#include "QZ_ProcessState.h"

#include <cstddef>
#include <cstring>

using CombPrimitives::flush;

namespace
{
// The coefficients b0, b1, b2, a1, a2 of a design; the same inputs as last time take the
// last design, as a cosine, a sine and an exponential would only compute it again.
void designCoefficients(BiquadRamp& q, float cutoffPitch, float resonance, const QZ_ProcessState* state,
                        bool highpass, float* coef)
{
    const int kind = highpass ? 2 : 1;
    if (q.designedKind == kind && q.designedPitch == cutoffPitch && q.designedResonance == resonance &&
        q.designedRate == state->sampleRate)
    {
        for (int i = 0; i < 5; ++i)
            coef[i] = q.designed[i];
        return;
    }
    constexpr float kTwoPi = 6.28318531f;
    const float w = kTwoPi * CombPrimitives::pitchToFrequency(cutoffPitch) / state->sampleRate;
    const float cosw = CombPrimitives::polyCos(w);
    const float sinw = CombPrimitives::polySin(w);
    const float alpha = sinw / (resonance + 0.707f);
    const float h = 1.0f / (1.0f + alpha);
    if (highpass)
    {
        coef[0] = (1.0f + cosw) / 2.0f * h;
        coef[1] = -(1.0f + cosw) * h;
    }
    else
    {
        coef[0] = (1.0f - cosw) / 2.0f * h;
        coef[1] = (1.0f - cosw) * h;
    }
    coef[2] = coef[0];
    coef[3] = -2.0f * cosw * h;
    coef[4] = (1.0f - alpha) * h;
    for (int i = 0; i < 5; ++i)
        q.designed[i] = coef[i];
    q.designedKind = kind;
    q.designedPitch = cutoffPitch;
    q.designedResonance = resonance;
    q.designedRate = state->sampleRate;
}

void design(BiquadRamp& q, float cutoffPitch, float resonance, const QZ_ProcessState* state, bool excite, float invN,
            bool highpass)
{
    const float old[5] = {q.b0, q.b1, q.b2, q.a1, q.a2};
    float coef[5];
    designCoefficients(q, cutoffPitch, resonance, state, highpass, coef);

    if (excite)
    {
        q.s1L = q.s2L = q.s1R = q.s2R = 0.0f;
    }
    if (excite || invN <= 1e-5f)
    {
        for (int i = 0; i < 5; ++i)
            q.step[i] = 0.0f;
        q.b0 = coef[0];
        q.b1 = coef[1];
        q.b2 = coef[2];
        q.a1 = coef[3];
        q.a2 = coef[4];
    }
    else
    {
        // The coefficients in use stay the old ones; each sample subtracts its step.
        for (int i = 0; i < 5; ++i)
            q.step[i] = (old[i] - coef[i]) * invN;
    }
    // The four states side by side, flushed as one array in a vector register.
    static_assert(offsetof(BiquadRamp, s2R) - offsetof(BiquadRamp, s1L) == 3 * sizeof(float));
    float states[4];
    std::memcpy(states, &q.s1L, sizeof states);
    for (float& s : states)
        s = flush(s);
    std::memcpy(&q.s1L, states, sizeof states);
    for (float& s : q.step)
        s = flush(s);
}
} // namespace

void setBiquadLowpass(BiquadRamp& biquad, float cutoffPitch, float resonance, const QZ_ProcessState* state,
                      bool excite, float invN)
{
    design(biquad, cutoffPitch, resonance, state, excite, invN, false);
}

void setBiquadHighpass(BiquadRamp& biquad, float cutoffPitch, float resonance, const QZ_ProcessState* state,
                       bool excite, float invN)
{
    design(biquad, cutoffPitch, resonance, state, excite, invN, true);
}
