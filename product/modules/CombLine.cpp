// The comb line: set-up, retuning for a pitch or a time once a block, and the level that sets its loop gain.
#include "CombLine.h"

#include "CombPrimitives.h"
#include "QZ_ProcessState.h"

#include <cmath>
#include <initializer_list>

namespace
{
constexpr float kPi = 3.14159265f;
constexpr double kPiDouble = 3.14159265358979;

// dampingCoefficient below the voiced rate: the least pole of a loop lowpass, for each halving
// of the rate, and the fraction of the rate at which the loss is carried.
constexpr double kLeastPoleBelowVoiced = 0.0005;
constexpr double kLossMatchBelowVoiced = 0.15;

// atan2(y, x) by the fifth-degree odd polynomial of the arctangent on [0, 1] (within 1e-5
// radians), for any signs: a retune's phases need far less, and it costs no library call.
float phaseOf(float y, float x)
{
    const float ay = std::fabs(y);
    const float ax = std::fabs(x);
    const float hi = std::fmax(ay, ax);
    if (!(hi > 0.0f))
        return 0.0f;
    const float t = std::fmin(ay, ax) / hi;
    const float t2 = t * t;
    float r = t * (0.9998660f + t2 * (-0.3302995f + t2 * (0.1801410f + t2 * (-0.0851330f + t2 * 0.0208351f))));
    if (ay > ax)
        r = 0.5f * kPi - r;
    if (x < 0.0f)
        r = kPi - r;
    return std::copysign(r, y);
}

// The phase delay of the allpass (c + z^-1) / (1 + c z^-1) at w, whose sine and cosine are
// given: 1 - 2 atan(c sin w / (1 + c cos w)) / w.
float allpassDelay(float c, float w, float sinW, float cosW)
{
    return 1.0f - 2.0f * phaseOf(c * sinW, 1.0f + c * cosW) / w;
}

// The highest angle a loop is tuned at: (1 + d) w / 2 stays below a quarter turn, where the
// allpass coefficient stays inside (-1, 1); lines of five samples and more.
constexpr float kTunedAngle = 1.3f;

// The allpass coefficient whose phase delay at w is d: sin((1 - d) w / 2) / sin((1 + d) w / 2),
// which is (1 - d) / (1 + d) as w goes to 0.
float tunedAllpass(float d, float w)
{
    const float h = 0.5f * std::fmin(w, kTunedAngle);
    return CombPrimitives::polySin((1.0f - d) * h) / CombPrimitives::polySin((1.0f + d) * h);
}

// The harmonic of a loop's fundamental (radians a sample) that its tuning puts in place: the
// one nearest its centre on the scale of pitch, where a band is as wide either side and the
// loop rings on that partial; at most the loop's limit, and below the angle the allpass is
// tuned to.
float tunedHarmonic(const CombLoop& loop, float fundamental)
{
    const float ratio = loop.centre / fundamental;
    float harmonic = std::floor(std::fmin(ratio, loop.centreHarmonics));
    if (harmonic < loop.centreHarmonics && ratio * ratio > harmonic * (harmonic + 1.0f))
        harmonic += 1.0f;
    return std::fmax(1.0f, std::fmin(harmonic, std::floor(kTunedAngle / fundamental)));
}

// period in seconds; back is how far the read sits behind the write position relative to the
// integer part n of the length: 0 for pitchToDelay, 1 for msToSamples. loop: the other parts
// of a pitched loop, whose delay at the partial it tunes the line gives back; none for a time.
void retune(CombLine& line, CombTap& tap, float period, const QZ_ProcessState* state, bool excite, int back,
            const CombLoop* loop)
{
    if (period == line.lastPeriod && !excite && (!loop || sameCombLoop(*loop, line.loop)))
    {
        keepCombLineTuning(line, tap);
        return;
    }
    line.lastPeriod = period;
    // A period no tuning gives (NaN, from a pitch far beyond any note) takes the shortest
    // line, as the highest pitches do: the length becomes a whole number of samples below.
    const float wanted = state->sampleRate * period;
    float delay = wanted;
    float w = 0.0f; // the partial tuned, radians a sample
    if (loop)
    {
        line.loop = *loop;
        const float fundamental = ((loop->form & kCombLoopInverted) ? kPi : 2.0f * kPi) / wanted;
        w = fundamental * tunedHarmonic(*loop, fundamental);
        // No frequency (an endless period) leaves the line as long as the period.
        if (const float parts = combLoopDelay(*loop, w); std::isfinite(parts))
            delay -= parts;
    }
    const float length =
        CombPrimitives::clamp(std::isnan(delay) ? line.minLength : delay, line.minLength, line.maxLength) - 0.3f;
    line.length = length;
    const auto whole = static_cast<std::int32_t>(length);
    const auto n = static_cast<std::uint32_t>(whole - back);
    const float d = back == 0 ? length - static_cast<float>(whole) + 0.3f
                              : length - static_cast<float>(whole - back) - 0.7f;
    tap.apCoef = w > 0.0f ? tunedAllpass(d, w) : (1.0f - d) / (1.0f + d);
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

float combLoopDelay(const CombLoop& loop, float w)
{
    // Half-angle forms keep 1 - cos w and the blocker's small phase exact for small w.
    const float sinH = CombPrimitives::polySin(0.5f * w);
    const float cosH = CombPrimitives::polyCos(0.5f * w);
    const float sinW = 2.0f * sinH * cosH;
    const float versine = 2.0f * sinH * sinH; // 1 - cos w
    const float cosW = 1.0f - versine;
    float phase = 0.0f; // lag in radians
    // (1 - p) / (1 - p z^-1)
    const float p = loop.lowpass;
    if (p > 0.0f)
        phase += phaseOf(p * sinW, (1.0f - p) + p * versine);
    // (1 - z^-1) / (1 - k z^-1) leads by atan((1 - k) cos(w/2) / ((1 + k) sin(w/2))).
    const float k = loop.dcBlock;
    if (k != 1.0f)
        phase -= phaseOf((1.0f - k) * cosH, (1.0f + k) * sinH);
    if (loop.bandF > 0.0f)
    {
        // A pass maps (low, band) by M = [1, F; -F, 1 - Fq - F^2] with the input entering as
        // (0, F); two passes a sample give the state s' = M^2 s + (M + I)(0, F) x, and the
        // band H = (u m21 b1 + (1 - u m11) b2) / (1 - u tr + u^2 det) with u = e^-jw.
        const float F = loop.bandF;
        const float e = 1.0f - F * loop.bandQ - F * F;
        const float m11 = 1.0f - F * F;
        const float m12 = F + F * e;
        const float m21 = -F - e * F;
        const float m22 = e * e - F * F;
        const float b1 = F * F;
        const float b2 = F * (1.0f + e);
        const float trace = m11 + m22;
        const float det = m11 * m22 - m12 * m21;
        const float cos2W = 1.0f - 2.0f * sinW * sinW;
        const float sin2W = 2.0f * sinW * cosW;
        // u = cos w - j sin w, u^2 = cos 2w - j sin 2w
        const float numRe = m21 * b1 * cosW + b2 * (1.0f - m11 * cosW);
        const float numIm = -m21 * b1 * sinW + b2 * m11 * sinW;
        const float denRe = 1.0f - trace * cosW + det * cos2W;
        const float denIm = trace * sinW - det * sin2W;
        // arg(num / den) = arg(num x conj(den))
        const float re = numRe * denRe + numIm * denIm;
        const float im = numIm * denRe - numRe * denIm;
        phase -= phaseOf(im, re);
    }
    float delay = phase / w;
    if (loop.form & kCombLoopOversampled)
    {
        // The Stressor's small-signal path: its two chains of two allpasses each, one after the
        // other on the way up and down.
        for (const float c : {0.12073212f, 0.66320205f, 0.39036217f, 0.8907868f})
            delay += allpassDelay(c, w, sinW, cosW);
    }
    return delay;
}

void retuneCombLineForPitch(CombLine& line, CombTap& tap, float pitch, float scale, const QZ_ProcessState* state,
                            bool excite, const CombLoop& loop)
{
    if (!QZ_math::sameBits(pitch, line.pitchIn) || !QZ_math::sameBits(scale, line.scaleIn))
    {
        line.pitchIn = pitch;
        line.scaleIn = scale;
        line.pitchPeriod = scale / CombPrimitives::pitchToFrequency(pitch);
    }
    retune(line, tap, line.pitchPeriod, state, excite, 0, &loop);
}

void msToSamples(CombLine& line, CombTap& tap, float milliseconds, float scale, const QZ_ProcessState* state,
                 bool excite)
{
    float time = milliseconds * 0.001f * scale;
    if (time < 0.0001f)
        time = 0.0001f;
    retune(line, tap, time, state, excite, 1, nullptr);
}

float dampingCoefficient(float pitch, float damp, const QZ_ProcessState* state, float* voiced)
{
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
    if (rate == kVoicedSampleRate || !(rate > 0.0f))
        return a;
    const float ratio = rate / kVoicedSampleRate;
    // Below the voiced rate the fraction's allpass delays the partials near Nyquist by about a
    // sample whatever its coefficient, so they are out of tune there: two loops detuned apart
    // meet on them, and one without loss rings on them until its level holds the loop back.
    // Every loop keeps at least this pole there, which takes 2 x the pole a pass off a partial
    // at Nyquist and next to nothing off the low ones.
    const double least = rate < kVoicedSampleRate ? kLeastPoleBelowVoiced * (1.0 / ratio - 1.0) : 0.0;
    if (!(a > 0.0f))
        return least > 0.0 && !(static_cast<double>(a) * a >= least) ? static_cast<float>(std::sqrt(least)) : a;
    // The same loss at the actual rate: solve pole / (1 - pole)^2 = c for the pole, in the
    // form without cancellation for small c. A partial's loss goes with 1 - cos w (w in
    // radians a sample): matched at the low partials above the voiced rate; below it at 0.15 x
    // the rate, where the low partials lose a few percent more than voiced, and the top ones,
    // which the low partials' match would leave at half their voiced loss, come closer to it.
    const float pole = a * a;
    double c = static_cast<double>(pole) / ((1.0 - pole) * (1.0 - pole));
    if (rate < kVoicedSampleRate)
    {
        const double w = 2.0 * kPiDouble * kLossMatchBelowVoiced;
        c *= (1.0 - std::cos(w * ratio)) / (1.0 - std::cos(w));
    }
    else
        c = c * ratio * ratio;
    const double carried = 2.0 * c / (2.0 * c + 1.0 + std::sqrt(4.0 * c + 1.0));
    return static_cast<float>(std::sqrt(std::fmax(carried, least)));
}
