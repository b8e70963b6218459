// The designs of the ramped stereo biquad, inline: a routine that designs every block calls
// them without a call's register spills around them. setBiquadLowpass and setBiquadHighpass
// are these. // audio thread
#pragma once

#include "BiquadRamp.h"
#include "CombPrimitives.h"
#include "QZ_ModuleRate.h"
#include "QZ_ProcessState.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace BiquadRampDesign
{
// The coefficients b0, b1, b2, a1, a2 of the design into q.designed; the same inputs as last
// time keep the last design, as a cosine, a sine and an exponential would only compute it again.
// False when it kept the last design.
inline bool designCoefficients(BiquadRamp& q, float cutoffPitch, float resonance,
                               const QZ_ProcessState* state, bool highpass)
{
    const int kind = highpass ? 2 : 1;
    if (q.designedKind == kind && q.designedPitch == cutoffPitch && q.designedResonance == resonance &&
        q.designedRate == state->sampleRate)
        return false;
    float* coef = q.designed;
    constexpr float kTwoPi = 6.28318531f;
    // A cutoff at or above Nyquist (pitch 150 is 11.8 kHz) has no design: the polynomials
    // leave their range and the poles leave the unit circle. It stays below, at 0.45 x the rate.
    constexpr float kHighestW = 0.9f * 3.14159265f;
    const float w = std::fmin(kTwoPi * CombPrimitives::pitchToFrequency(cutoffPitch) / state->sampleRate, kHighestW);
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
    // The step leaks its first state by 0.99999 a sample, which moves a low cutoff by as much
    // as the square of the rate grows: the leak a filter of the voiced rate has, carried to this
    // rate, is 1 - 0.00001 x (voiced rate / rate)^2. Each path through the first state is
    // scaled by it over the built-in one, so the filter behaves as at the voiced rate. The leak
    // and w^2 together keep the poles inside the unit circle against the rounding of the
    // coefficients (up to 2.6e-7 near 2; rampAwayFromVoicedRate keeps the ramp from adding to
    // it): where they come to less than 1e-6 (a cutoff under 21 Hz at 192 kHz) the leak makes
    // up the rest. More would move the low cutoffs that the voiced leak leaves in place: a
    // Damp filter at 33 Hz, a low note's, would pass its note louder at 192 kHz.
    if (state->sampleRate != kVoicedSampleRate && state->sampleRate > 0.0f)
    {
        const float voiced = kVoicedSampleRate / state->sampleRate;
        const float leak = 1.0f - std::fmax((1.0f - kBiquadLeak) * (voiced * voiced), 1e-6f - w * w);
        const float scale = leak / kBiquadLeak;
        for (int i = 1; i < 5; ++i)
            coef[i] *= scale;
    }
    q.designedKind = kind;
    q.designedPitch = cutoffPitch;
    q.designedResonance = resonance;
    q.designedRate = state->sampleRate;
    return true;
}

// A step of a1 or a2 from old towards the design over a block: a whole number of the floats'
// spacing at the larger of the two, so that each sample subtracts it exactly, rounded down so
// that the block ends on the design or above it, on the side of the poles away from 1.
inline float stableStep(float old, float designed, float invN)
{
    const float larger = std::fmax(std::fabs(old), std::fabs(designed));
    const std::uint32_t exponent = std::bit_cast<std::uint32_t>(larger) & 0x7F800000u;
    if (exponent <= (23u << 23))
        return 0.0f;
    const float spacing = std::bit_cast<float>(exponent - (23u << 23));
    return std::floor((old - designed) * invN / spacing) * spacing;
}

// The exact steps of a1 and a2 from the coefficients in use to a new design.
inline void stableA1A2Steps(BiquadRamp& q, float oldA1, float oldA2, float invN)
{
    q.step[3] = stableStep(oldA1, q.designed[3], invN);
    q.step[4] = stableStep(oldA2, q.designed[4], invN);
}

// Away from the voiced rate the leak is smaller than the rounding of a plain ramp: a1 near -2
// steps by whole floats of 1.2e-7 and a2 near 1 of 6e-8, so a ramp of 64 steps ends up to 64
// half steps off its line (5.7e-6 of 1 + a1 + a2, the low pole's distance from 1), and a slow
// sweep's steps below half a float do not move the coefficients at all: a low cutoff stuck
// there grows without bound. There a1 and a2 step exactly, on the line from the coefficients
// in use to a point no nearer to 1 than the design, and a design that holds is taken at once.
// Every sample's poles then lie between two designs'. // audio thread
inline void rampAwayFromVoicedRate(BiquadRamp& q, bool designedAnew, float oldA1, float oldA2, float invN)
{
    if (designedAnew)
    {
        stableA1A2Steps(q, oldA1, oldA2, invN);
        return;
    }
    std::memcpy(&q.b0, q.designed, sizeof q.designed);
    for (float& s : q.step)
        s = 0.0f;
}

#if defined(__SSE2__)
// The rows of five (coefficients, steps, designs) as four lanes and a fifth float, and the
// four states as one row: a block's design runs in a few vector instructions, and the biquad
// routines load what it stores as whole rows.
inline void design(BiquadRamp& q, float cutoffPitch, float resonance, const QZ_ProcessState* state,
                   bool excite, float invN, bool highpass)
{
    static_assert(offsetof(BiquadRamp, a2) - offsetof(BiquadRamp, b0) == 4 * sizeof(float));
    static_assert(offsetof(BiquadRamp, s2R) - offsetof(BiquadRamp, s1L) == 3 * sizeof(float));
    const __m128 old = _mm_loadu_ps(&q.b0);
    const float oldA1 = q.a1;
    const float oldA2 = q.a2;
    const bool designedAnew = designCoefficients(q, cutoffPitch, resonance, state, highpass);
    const float* coef = q.designed;
    const __m128 coefRow = _mm_loadu_ps(coef);

    __m128 states = _mm_loadu_ps(&q.s1L);
    if (excite) states = _mm_setzero_ps();
    __m128 steps = _mm_setzero_ps();
    float stepA2 = 0.0f;
    const bool ramped = !excite && invN > 1e-5f;
    const bool awayFromVoicedRate = ramped && state->sampleRate != kVoicedSampleRate;
    // Away from the voiced rate a design that holds is taken at once (rampAwayFromVoicedRate):
    // here before the rows are stored, so no store lands over another.
    if (!ramped || (awayFromVoicedRate && !designedAnew))
    {
        _mm_storeu_ps(&q.b0, coefRow);
        q.a2 = coef[4];
    }
    else
    {
        // The coefficients in use stay the old ones; each sample subtracts its step.
        steps = CombPrimitives::flushLanes(_mm_mul_ps(_mm_sub_ps(old, coefRow), _mm_set1_ps(invN)));
        stepA2 = CombPrimitives::flush((oldA2 - coef[4]) * invN);
    }
    _mm_storeu_ps(&q.s1L, CombPrimitives::flushLanes(states));
    _mm_storeu_ps(q.step, steps);
    q.step[4] = stepA2;
    if (awayFromVoicedRate && designedAnew)
        stableA1A2Steps(q, oldA1, oldA2, invN);
}
#else
inline void design(BiquadRamp& q, float cutoffPitch, float resonance, const QZ_ProcessState* state,
                   bool excite, float invN, bool highpass)
{
    const float old[5] = {q.b0, q.b1, q.b2, q.a1, q.a2};
    const bool designedAnew = designCoefficients(q, cutoffPitch, resonance, state, highpass);
    const float* coef = q.designed;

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
    // The four states side by side, flushed as one array.
    float states[4];
    std::memcpy(states, &q.s1L, sizeof states);
    for (float& s : states)
        s = CombPrimitives::flush(s);
    std::memcpy(&q.s1L, states, sizeof states);
    for (float& s : q.step)
        s = CombPrimitives::flush(s);
    if (!excite && invN > 1e-5f && state->sampleRate != kVoicedSampleRate)
        rampAwayFromVoicedRate(q, designedAnew, old[3], old[4], invN);
}
#endif
} // namespace BiquadRampDesign
