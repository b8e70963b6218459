// The comb line: set-up, retuning for a pitch or a time once a block, and the level that sets its loop gain.
#include "CombLine.h"

#include "CombPrimitives.h"
#include "QZ_ProcessState.h"

#include <cmath>

namespace
{
// period in seconds; back is how far the read sits behind the write position relative to the
// integer part n of the length: 0 for pitchToDelay, 1 for msToSamples.
void retune(CombLine& line, CombTap& tap, float period, const QZ_ProcessState* state, bool excite, int back)
{
    if (period == line.lastPeriod && !excite)
    {
        keepCombLineTuning(line, tap);
        return;
    }
    line.lastPeriod = period;
    // A period no tuning gives (NaN, from a pitch far beyond any note) takes the shortest
    // line, as the highest pitches do: the length becomes a whole number of samples below.
    const float wanted = state->sampleRate * period;
    const float length =
        CombPrimitives::clamp(std::isnan(wanted) ? line.minLength : wanted, line.minLength, line.maxLength) - 0.3f;
    line.length = length;
    const auto whole = static_cast<std::int32_t>(length);
    const auto n = static_cast<std::uint32_t>(whole - back);
    const float d = back == 0 ? length - static_cast<float>(whole) + 0.3f
                              : length - static_cast<float>(whole - back) - 0.7f;
    tap.apCoef = (1.0f - d) / (1.0f + d);
    tap.readIndex = (line.writeIndex - n) & line.mask;
    tap.apIn = 0.0f;
    tap.apOut = 0.0f;
    if (!excite)
    {
        // Warm the allpass on the ten samples before the new read position.
        const std::uint32_t r = tap.readIndex;
        const std::uint32_t m = line.mask;
        float apIn = line.buffer[(r - 9u) & m];
        float apOut = line.buffer[(r - 10u) & m];
        for (std::uint32_t i = r - 8u; i != r; ++i)
        {
            const float x = line.buffer[i & m];
            apOut = (x - apOut) * tap.apCoef + apIn;
            apIn = x;
        }
        tap.apIn = apIn;
        tap.apOut = apOut;
    }
    else
    {
        line.writeIndex = n;
        tap.readIndex = 0;
        line.readIndex = 0;
        line.apCoef = tap.apCoef;
        line.dcIn = 0.0f;
        line.dcOut = 0.0f;
        line.apIn = 0.0f;
        line.apOut = 0.0f;
        line.loopGain = 1.0f;
        line.level = 1.0f;
        std::uint32_t cleared = (3u * n) / 2u;
        if (cleared > line.mask - 1u)
            cleared = line.mask - 1u;
        for (std::uint32_t i = 0; i < cleared; ++i)
            line.buffer[i] = 0.0f;
    }
    finishCombLineRetune(line, tap);
}
} // namespace

void setupCombLine(CombLine& line, float* buffer, std::uint32_t mask, float maxLength, float minLength)
{
    line = CombLine{};
    line.maxLength = maxLength;
    line.minLength = minLength;
    line.mask = mask;
    line.buffer = buffer;
}

void retuneCombLineForPitch(CombLine& line, CombTap& tap, float pitch, float scale, const QZ_ProcessState* state,
                            bool excite)
{
    if (!QZ_math::sameBits(pitch, line.pitchIn) || !QZ_math::sameBits(scale, line.scaleIn))
    {
        line.pitchIn = pitch;
        line.scaleIn = scale;
        line.pitchPeriod = scale / CombPrimitives::pitchToFrequency(pitch);
    }
    retune(line, tap, line.pitchPeriod, state, excite, 0);
}

void msToSamples(CombLine& line, CombTap& tap, float milliseconds, float scale, const QZ_ProcessState* state,
                 bool excite)
{
    float time = milliseconds * 0.001f * scale;
    if (time < 0.0001f)
        time = 0.0001f;
    retune(line, tap, time, state, excite, 1);
}

float dampingCoefficient(float pitch, float damp, const QZ_ProcessState* state, float* voiced)
{
    constexpr float kPi = 3.14159265f;
    const float p = (std::fabs(pitch - 24.0f) + 184.0f - std::fabs(pitch - 160.0f)) / 2.0f;
    float w = 2.0f * kPi * CombPrimitives::pitchToFrequency(p) * (1.0f / kVoicedSampleRate) * 10.0f * (1.35f - damp);
    if (w > kPi)
        w = kPi;
    const float b = 2.0f - std::cos(w);
    float a = b - std::sqrt(b * b - 1.0f);
    if (damp < 0.25f)
        a = a * (4.0f * damp);
    if (voiced)
        *voiced = a;
    const float rate = state->sampleRate;
    if (rate == kVoicedSampleRate || !(rate > 0.0f) || !(a > 0.0f))
        return a;
    // The same loss at the actual rate: solve pole / (1 - pole)^2 = c for the pole, in the
    // form without cancellation for small c.
    const float pole = a * a;
    const float ratio = rate / kVoicedSampleRate;
    const double c = static_cast<double>(pole) / ((1.0 - pole) * (1.0 - pole)) * ratio * ratio;
    const double carried = 2.0 * c / (2.0 * c + 1.0 + std::sqrt(4.0 * c + 1.0));
    return static_cast<float>(std::sqrt(carried));
}
