// The per-sample work of each Wave kind. Every routine decodes its block, checks the voice's
// delay memory, runs its segment and stores its states; the line-based kinds commit their
// lines at the end.
#include "BiquadRamp_design.h"
#include "BiquadSeries.h"
#include "CombNoise.h"
#include "CombPrimitives.h"
#include "CombSynOsc_block.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <xmmintrin.h>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

using CombPrimitives::clamp;

namespace
{
// g++ evaluates std::sin and std::sqrt at compile time, to the same values as the library for
// these angles; clang cannot, and fills the table while the library loads.
#if defined(__clang__)
#define ZQ_MATH_CONSTEXPR
#else
#define ZQ_MATH_CONSTEXPR constexpr
#endif

// sqrt 2 x sin(2 pi j / 2048): one period with an RMS of 1, finished by the compiler.
struct SineTable
{
    float values[2048];
    ZQ_MATH_CONSTEXPR SineTable() : values()
    {
        for (int j = 0; j < 2048; ++j)
            values[j] = static_cast<float>(std::sqrt(2.0) * std::sin(2.0 * 3.14159265358979323846 * j / 2048.0));
    }
};
ZQ_MATH_CONSTEXPR const SineTable gSine;

// The soft clip of the blown loop and the Stressor: odd, flat from 1.2471 on.
inline float saturate(float x)
{
    const float b = std::fmin(std::fabs(x), 1.2471f);
    const float w = b * (1.0f - 0.24f * b + 0.18f * (b * b) - 0.16f * (b * b * b));
    return std::copysign(w, x);
}

// dampingCoefficient, computed again only when its inputs change. // audio thread
float damping(CombSynOscVoice& v, float pitch, float damp, const QZ_ProcessState* state)
{
    CombSynOscDamping& m = v.damping;
    if (m.pitch != pitch || m.damp != damp || m.sampleTime != state->sampleTime)
    {
        float voiced;
        const float a = dampingCoefficient(pitch, damp, state, &voiced);
        m = {pitch, damp, state->sampleTime, a, voiced};
    }
    return m.a;
}

// The voiced rate's clock at another rate: voiced ticks a sample and samples a tick.
struct VoicedClock
{
    float step;
    float perTick;
};
inline VoicedClock voicedClock(float rate)
{
    return {kVoicedSampleRate / rate, rate / kVoicedSampleRate};
}

// One sample of a source that runs on the voiced rate's clock: each tick's draw (draw(held)
// gives it from the one before) is held for the tick's time, and a sample takes the mean of
// what the ticks in it hold, so the source gives the same signal in time at every rate, its
// density per hertz as voiced. clock: ticks from this sample's start to the next tick; held:
// the draw of the tick it runs in. // audio thread
template <class Draw>
[[gnu::always_inline]] inline float voicedClockSample(float& clock, float& held, VoicedClock c, Draw&& draw)
{
    if (clock >= c.step)
    {
        clock -= c.step;
        return held;
    }
    float sum = held * clock;
    float t = clock;
    do
    {
        held = draw(held);
        sum += held * (std::fmin(t + 1.0f, c.step) - t);
        t += 1.0f;
    } while (t < c.step);
    clock = t - c.step;
    return sum * c.perTick;
}

// White noise in [-1, 1) from a mean of draws in [1, 2). // audio thread
inline float whiteOf(float draws)
{
    return 2.0f * (draws - 1.0f) - 1.0f;
}

// Runs a kind's segment on noise drawn a sample at a time: run(draw) runs it, draw() giving a
// sample's value in [1, 2). At the voiced rate a draw a sample; elsewhere the mean of the
// draws on the voiced rate's clock, so the noise is the same in time at every rate, and what
// it starts (a string's bow, a pipe's mode) starts alike. // audio thread
template <class Run>
[[gnu::always_inline]] inline void runOnVoicedNoise(CombSynOscVoice& v, bool excite, const QZ_ProcessState* state,
                                                    CombNoise& noise, Run&& run)
{
    const float rate = moduleSampleRate(state);
    if (rate == kVoicedSampleRate)
    {
        run([&] { return noise.next(); });
        return;
    }
    const VoicedClock c = voicedClock(rate);
    float clock = excite ? 0.0f : v.noiseClock;
    float held = v.noiseHeld;
    run([&] { return voicedClockSample(clock, held, c, [&](float) { return noise.next(); }); });
    v.noiseClock = clock;
    v.noiseHeld = held;
}

// The loop lowpass with the squared coefficient. // audio thread
inline float lowpass(float s, float x, float aa)
{
    return x + (s - x) * aa;
}

// The DC blocker's k of the plucked, resonator and stressor loops, and of the bowed and blown
// ones. // audio thread
inline float slowBlocker(const QZ_ProcessState* state)
{
    return 1.0f - 1.0f / state->sampleRate;
}
inline float breathBlockerAt(float rate)
{
    return 1.0f - 300.0f / rate;
}
inline float breathBlocker(const QZ_ProcessState* state)
{
    return breathBlockerAt(state->sampleRate);
}

// The breath blocker passes what lies above its corner (48 Hz) with a gain of about
// 1 / sqrt(k) = 1 + 150 / rate a pass. In the bowed loop the other losses of a high note's low
// partials are smaller: they would grow at 22.05 kHz, where that gain is twice the voiced
// rate's, and fade at 192 kHz, where it is a quarter. Its loop gain times this keeps the voiced
// gain a pass. // audio thread
inline float blockerPassAsVoiced(const QZ_ProcessState* state)
{
    if (moduleSampleRate(state) == kVoicedSampleRate)
        return 1.0f;
    return std::sqrt(breathBlocker(state) / breathBlockerAt(kVoicedSampleRate));
}

// A loop of the lowpass aa and the blocker k, for its tuning. // audio thread
inline CombLoop dampedLoop(float aa, float k, std::uint32_t form = 0u)
{
    CombLoop loop;
    loop.lowpass = aa;
    loop.dcBlock = k;
    loop.form = form;
    return loop;
}

// The generator a Noise or Crackle voice draws from: its own, which takes the shared one's
// state as the note starts while the shared one moves on to an unrelated state. What a note
// draws then does not hang on how the host's blocks interleave the voices' calls, and a lone
// note draws what the shared generator gave it before. // audio thread
CombNoise voiceNoise(CombSynOscVoice& v, bool excite, QZ_ProcessState* state)
{
    if (excite)
    {
        CombNoise& shared = CombNoise::of(state);
        v.noise = shared;
        shared = CombNoise::seeded(shared.word1 ^ std::rotl(shared.word2, 16));
    }
    return v.noise;
}

// The Pluck burst: count + 1 samples of lowpassed noise at y, their mean removed and their
// mean absolute value brought near 1 over a line of the given length; a zero burst stays zero.
void fillBurst(float* y, std::uint32_t count, float length, float pole, CombNoise& noise)
{
    float previous = 0.0f;
    float sum = 0.0f;
    float absSum = 0.0f;
    for (std::uint32_t i = 0; i <= count; ++i)
    {
        const float e = noise.white();
        previous = e + (previous - e) * pole;
        y[i] = previous;
        sum += previous;
        absSum += std::fabs(previous);
    }
    if (absSum > 0.0f)
        for (std::uint32_t i = 0; i <= count; ++i)
            y[i] = (y[i] - sum / length) * (length / absSum);
}

// The line's period in samples at the voiced rate, and the whole samples the voiced line
// holds of it: the same period in time as the line's at its rate.
struct VoicedPeriod
{
    float length; // as CombLine::length: the period less 0.3
    std::uint32_t whole;
};
inline VoicedPeriod voicedPeriodOf(const CombLine& line, float ratio)
{
    const float length = (line.length + 0.3f) * ratio - 0.3f;
    return {length, std::max<std::uint32_t>(1u, static_cast<std::uint32_t>(length))};
}

// Fills y[0 .. n] with one period of the excitation the voiced rate makes, read out at this rate
// in time (ratio: voiced samples a sample): next() gives the voiced samples 0 .. whole - 1 in
// order; between the last and the end of the period the line's fraction carries the voiced
// loop back to the first, as it does there. Below the voiced rate a sample takes the mean of
// the voiced wave over its time, so the partials this rate cannot hold do not fold back into
// the ones it can. So a note starts with the voiced rate's wave at every rate, not with one
// made of this rate's own samples.
template <class Next>
void readVoicedPeriod(float* y, std::uint32_t n, float ratio, VoicedPeriod voiced, Next&& next)
{
    const float first = next();
    float here = first;
    float after = voiced.whole > 1u ? next() : first;
    std::uint32_t j = 0;
    const float periodEnd = voiced.length + 0.3f;
    // The voiced wave at time t, t never less than at the call before.
    const auto at = [&](float t) {
        while (j + 1u < voiced.whole && t >= static_cast<float>(j + 1u))
        {
            here = after;
            ++j;
            after = j + 1u < voiced.whole ? next() : first;
        }
        const float span = j + 1u < voiced.whole ? 1.0f : std::fmax(periodEnd - static_cast<float>(j), 1e-3f);
        return here + (after - here) * std::fmin((t - static_cast<float>(j)) / span, 1.0f);
    };
    if (ratio <= 1.0f)
    {
        for (std::uint32_t i = 0; i <= n; ++i)
            y[i] = at(static_cast<float>(i) * ratio);
        return;
    }
    // Points spread over each sample's time, two a voiced sample.
    const int points = 2 * static_cast<int>(std::ceil(ratio));
    const float spacing = ratio / static_cast<float>(points);
    for (std::uint32_t i = 0; i <= n; ++i)
    {
        const float t = static_cast<float>(i) * ratio;
        float sum = 0.0f;
        for (int k = 0; k < points; ++k)
            sum += at(t + (static_cast<float>(k) + 0.5f) * spacing);
        y[i] = sum / static_cast<float>(points);
    }
}

// One period of excitation at positions 0 .. n after the retune has restarted the line.
// Above the voiced rate the Pluck burst is made as at the voiced rate, one period of fewer
// samples, and read out at this rate: the same brightness and the same level in the band the
// voiced rate has, with little above it. It is made at the end of the cleared stretch, from
// n - m + 1 to n + 1, and read from its start upwards, so each sample is read before the
// writes reach it. Below the voiced rate the burst is made as voiced too, after the period
// where the line has room for it, and read out at the rate; where it has none, at the rate,
// its pole taken to the power voiced rate / rate, which keeps its decay in time. The sines
// are made on the voiced rate's samples too: their phase follows their last sample, a voiced
// sample late there, and a sample of another rate late would give other partials.
void excitePluck(CombLine& line, int wave, float tone, CombNoise& noise, float sampleRate)
{
    const std::uint32_t n = line.writeIndex;
    float* y = line.buffer;
    const float ratio = kVoicedSampleRate / sampleRate;
    if (wave == 0)
    {
        const float voicedPole = 1.01f - tone;
        if (sampleRate <= kVoicedSampleRate)
        {
            const VoicedPeriod voiced = voicedPeriodOf(line, ratio);
            float* const scratch = y + n + 1u;
            if (sampleRate < kVoicedSampleRate && n + voiced.whole + 2u <= line.mask + 1u)
            {
                fillBurst(scratch, voiced.whole, voiced.length, voicedPole, noise);
                std::uint32_t j = 0;
                readVoicedPeriod(y, n, ratio, voiced, [&] { return scratch[j++]; });
                std::fill_n(scratch, voiced.whole + 1u, 0.0f);
                return;
            }
            const float pole =
                sampleRate == kVoicedSampleRate ? voicedPole : std::pow(voicedPole, kVoicedSampleRate / sampleRate);
            fillBurst(y, n, line.length, pole, noise);
            return;
        }
        const auto m = std::max<std::uint32_t>(1u, static_cast<std::uint32_t>(static_cast<float>(n) * ratio));
        const std::uint32_t base = n - m + 1u;
        fillBurst(y + base, m, line.length * ratio, voicedPole, noise);
        const float step = static_cast<float>(m) / static_cast<float>(n);
        for (std::uint32_t i = 0; i <= n; ++i)
        {
            const float t = static_cast<float>(i) * step;
            const auto j = std::min(static_cast<std::uint32_t>(t), m);
            const float next = y[base + std::min(j + 1u, m)];
            const float here = y[base + j];
            y[i] = here + (next - here) * (t - static_cast<float>(j));
        }
        return;
    }
    float phase = 0.0f;
    float previous = 0.0f;
    // The sine's phase is modulated by its own last sample.
    const auto nextSine = [&](float step) {
        const float modulation = wave == 1 ? tone * 512.0f * previous : tone * 512.0f * (previous * previous);
        const auto k = static_cast<std::int32_t>(modulation + phase);
        previous = gSine.values[k & 2047];
        phase += step;
        return previous;
    };
    if (sampleRate == kVoicedSampleRate)
    {
        const float step = 2048.0f / static_cast<float>(n);
        for (std::uint32_t i = 0; i <= n; ++i)
            y[i] = nextSine(step);
        return;
    }
    const VoicedPeriod voiced = voicedPeriodOf(line, ratio);
    const float step = 2048.0f / static_cast<float>(voiced.whole);
    readVoicedPeriod(y, n, ratio, voiced, [&] { return nextSine(step); });
}

// State-variable band of the bowed and blown kinds: F and q for a centre frequency.
struct SvfTuning
{
    float F;
    float q;
    float cubic; // the band's soft limit per sample: 0.0001 at the voiced rate, the same per second
};
SvfTuning svfTuning(float centrePitch, float qLimit, const QZ_ProcessState* state, bool voicedBelow = false)
{
    const float fc = CombPrimitives::pitchToFrequency(centrePitch);
    const float rate = moduleSampleRate(state);
    const float cubic = 0.0001f * (kVoicedSampleRate / rate);
    // F stops at 0.499999 (sin x = 0.25 near x = 0.2527); beyond that the Taylor sine of a
    // centre near or above Nyquist would turn F negative and the filter unstable.
    const auto design = [&](float r) {
        const float F = std::fmin(2.0f * CombPrimitives::polySin(std::fmin(3.14159265f * fc / r, 0.26f)), 0.499999f);
        return SvfTuning{F, std::fmin(qLimit, 2.0f / F - F / 2.0f), cubic};
    };
    if (rate >= kVoicedSampleRate || !voicedBelow)
        return design(rate);
    // Below the voiced rate that stop would hold the band an octave below its voiced centre:
    // with voicedBelow (the bow's band, outside its loop; the blown one is the pipe's, tuned
    // with it) the band takes the poles of the voiced rate's design in time. A pass maps by a
    // matrix of trace 2 - Fq - F^2 and determinant 1 - Fq; its poles r e^(+-j theta) become
    // r^k e^(+-j k theta) for k voiced samples a sample, F and q follow from the new trace and
    // determinant, and the poles stay inside the unit circle.
    const SvfTuning voiced = design(kVoicedSampleRate);
    const double ratio = kVoicedSampleRate / rate;
    const double det = 1.0 - static_cast<double>(voiced.F) * voiced.q;
    const double trace = 2.0 - static_cast<double>(voiced.F) * voiced.q - static_cast<double>(voiced.F) * voiced.F;
    const double angle = std::fmin(std::acos(trace / (2.0 * std::sqrt(det))) * ratio, 0.95 * 3.14159265358979);
    const double detHere = std::pow(det, ratio);
    const double F = std::sqrt(1.0 + detHere - 2.0 * std::sqrt(detHere) * std::cos(angle));
    return {static_cast<float>(F), static_cast<float>((1.0 - detHere) / F), cubic};
}

// Where the two passes a sample put the band's centre, in radians a sample: twice the angle
// 2 asin(F / 2) of one pass. // audio thread
inline float svfCentre(SvfTuning t)
{
    return 2.0f * t.F * (1.0f + t.F * t.F * (1.0f / 24.0f));
}

// Two passes of the state-variable filter on x, then the band's soft cubic limit.
inline void svfTwice(float& low, float& band, float x, SvfTuning t)
{
    for (int pass = 0; pass < 2; ++pass)
    {
        low = low + t.F * band;
        band = band + t.F * (x - t.q * band - low);
    }
    band = band - t.cubic * (band * band * band);
}

// Stressor: two-times oversampled saturation of u through the half-band allpass chains.
inline float oversampledSaturate(CombSynOscOversampler& o, float u)
{
    const float a1Old = o.a1;
    o.a1 = 0.12073212f * (u - o.a1) + o.uPrev;
    o.a2 = 0.66320205f * (o.a1 - o.a2) + a1Old;
    const float b1Old = o.b1;
    o.b1 = 0.39036217f * (u - o.b1) + o.uPrev;
    o.b2 = 0.8907868f * (o.b1 - o.b2) + b1Old;
    o.uPrev = u;
    const float qA = saturate(0.5f * o.a2);
    const float qB = saturate(0.5f * o.b2);
    const float c1Old = o.c1;
    o.c1 = 0.12073212f * (qB - o.c1) + o.qBPrev;
    o.c2 = 0.66320205f * (o.c1 - o.c2) + c1Old;
    const float d1Old = o.d1;
    o.d1 = 0.39036217f * (qA - o.d1) + o.qAPrev;
    o.d2 = 0.8907868f * (o.d1 - o.d2) + d1Old;
    o.qAPrev = qA;
    o.qBPrev = qB;
    return 0.5f * (o.c2 + o.d2);
}

// Where a steady plucked block leaves its line's running fields.
struct SteadyPluckEnd
{
    std::uint32_t readIndex, writeIndex;
    float apIn, apOut, dcIn, dcOut, newLoopGain, energy;
};

// Stores the fields as commitCombLine would after readSteadyCombLine and followCombLine.
inline void commitSteadyPluck(CombLine& line, const SteadyPluckEnd& e, float invN, const CombLevelStep& step)
{
    using CombPrimitives::flush;
    line.writeIndex = e.writeIndex;
    line.readIndex = ((e.readIndex - 1u) & line.mask) + 1u;
    line.loopGain = flush(e.newLoopGain);
    line.apIn = flush(e.apIn);
    line.apOut = flush(e.apOut);
    line.dcIn = flush(e.dcIn);
    line.dcOut = flush(e.dcOut);
    line.level = followedLevel(line.level, blockRms(e.energy, invN), step);
}

// A block of a plucked line whose tuning holds: the tap reads where the line does, so one
// allpass gives the sample, and the line's fields run as locals and are committed straight
// into the record (what readSteadyCombLine, followCombLine and commitCombLine do, without the
// copies of the line and the tap). // audio thread
void runSteadyPluck(const CombSynOscBlock& b, CombLine& line, float& state, float aa, float k)
{
    float* const buffer = line.buffer;
    const std::uint32_t mask = line.mask;
    std::uint32_t readIndex = line.readIndex;
    std::uint32_t writeIndex = line.writeIndex;
    float apIn = line.apIn;
    float apOut = line.apOut;
    const float apCoef = line.apCoef;
    float dcIn = line.dcIn;
    float dcOut = line.dcOut;
    const float loopGain = line.loopGain;
    const float newLoopGain = line.level > 1.0f ? 1.0f / line.level : 1.0f;
    const float invN = b.invN;
    float crossfade = 0.0f;
    float energy = 0.0f;
    float s = state;
    addMonoSegment(b, [&] {
        const float x = buffer[readIndex & mask];
        const float y = (x - apOut) * apCoef + apIn;
        apIn = x;
        apOut = y;
        readIndex += 1;
        crossfade += invN;
        s = lowpass(s, y, aa);
        dcOut = (s - dcIn) + k * dcOut;
        dcIn = s;
        buffer[writeIndex & mask] = (loopGain + (newLoopGain - loopGain) * crossfade) * dcOut;
        writeIndex += 1;
        energy += dcOut * dcOut;
        return s;
    });
    commitSteadyPluck(line, {readIndex, writeIndex, apIn, apOut, dcIn, dcOut, newLoopGain, energy}, invN,
                      b.levelStep);
    state = s;
}

// A steady pair's channels, copied out of its blocks: the mix's vector stores may alias any
// memory, so pointers read through the blocks would be read again after each.
struct PluckPairChannels
{
    const float *firstInL, *firstInR, *secondInL, *secondInR;
    float *firstOutL, *firstOutR, *secondOutL, *secondOutR;
};

PluckPairChannels pluckPairChannels(const CombSynOscBlock& a, const CombSynOscBlock& b)
{
    return {a.inL, a.inR, b.inL, b.inR, a.outL, a.outR, b.outL, b.outR};
}

// The channel mix of a steady pair for samples i .. i + 3 (blocks are whole chunks of 16):
// out = (s x gain) + in, each line's products of the four samples for each channel. It takes
// the first line's inputs, stores its outputs, then takes the second's: any aliasing between
// the channels is of the same sample, so this is the first line over the block, then the
// second. // audio thread
[[gnu::always_inline]] inline void addPluckPairRows(const PluckPairChannels& c, __m128 firstL, __m128 firstR,
                                                  __m128 secondL, __m128 secondR, int i)
{
    const __m128 firstInL = _mm_loadu_ps(c.firstInL + i);
    const __m128 firstInR = _mm_loadu_ps(c.firstInR + i);
    _mm_storeu_ps(c.firstOutL + i, _mm_add_ps(firstL, firstInL));
    _mm_storeu_ps(c.firstOutR + i, _mm_add_ps(firstR, firstInR));
    const __m128 secondInL = _mm_loadu_ps(c.secondInL + i);
    const __m128 secondInR = _mm_loadu_ps(c.secondInR + i);
    _mm_storeu_ps(c.secondOutL + i, _mm_add_ps(secondL, secondInL));
    _mm_storeu_ps(c.secondOutR + i, _mm_add_ps(secondR, secondInR));
}

// addPluckPairRows from the products as the pair loop leaves them (first left, second left,
// first right, second right, a sample after the other). // audio thread
[[gnu::always_inline]] inline void addPluckPairFour(const PluckPairChannels& c, __m128 left01, __m128 left23,
                                                  __m128 right01, __m128 right23, int i)
{
    addPluckPairRows(c, _mm_movelh_ps(left01, left23), _mm_movelh_ps(right01, right23),
                     _mm_movehl_ps(left23, left01), _mm_movehl_ps(right23, right01), i);
}

// The products the pair loop keeps: left01 holds the first and second lines' left products of
// samples i and i + 1 (first, first, second, second), left23 of the next two; the same for the
// right. // audio thread
[[gnu::always_inline]] inline void mixSteadyPluckPairFour(const PluckPairChannels& c, const float* scaled, int i)
{
    const float* p = scaled + 4 * i;
    const __m128 p0 = _mm_load_ps(p);
    const __m128 p1 = _mm_load_ps(p + 4);
    const __m128 p2 = _mm_load_ps(p + 8);
    const __m128 p3 = _mm_load_ps(p + 12);
    addPluckPairFour(c, _mm_unpacklo_ps(p0, p1), _mm_unpacklo_ps(p2, p3), _mm_unpackhi_ps(p0, p1),
                     _mm_unpackhi_ps(p2, p3), i);
}

// mixSteadyPluckPairFour where the gains stay over the block: the same products, from the
// levels in registers (s01: samples i and i + 1 of the first line, then of the second; s23 the
// next two) times the gains (first left, second left, first right, second right). // audio thread
[[gnu::always_inline]] inline void mixHeldPluckPairFour(const PluckPairChannels& c, __m128 s01, __m128 s23,
                                                      __m128 gain, int i)
{
    const __m128 gainL = _mm_unpacklo_ps(gain, gain);
    const __m128 gainR = _mm_unpackhi_ps(gain, gain);
    addPluckPairFour(c, _mm_mul_ps(s01, gainL), _mm_mul_ps(s23, gainL), _mm_mul_ps(s01, gainR),
                     _mm_mul_ps(s23, gainR), i);
}

// A steady pair's mix: from the products the loop keeps, or, where the gains stay, from the
// levels. // audio thread
struct PluckPairMix
{
    PluckPairChannels c;
    const float* scaled;
    [[gnu::always_inline]] void operator()(int i) const { mixSteadyPluckPairFour(c, scaled, i); }
    // s: the levels of samples i .. i + 3, the first line in lane 0, the second in lane 1.
    [[gnu::always_inline]] void held(int i, const __m128 (&s)[4], __m128 gain) const
    {
        mixHeldPluckPairFour(c, _mm_unpacklo_ps(s[0], s[1]), _mm_unpacklo_ps(s[2], s[3]), gain, i);
    }
};

// Two voices' steady pairs' mix, the first voice's lines in lanes 0 and 1, the second's in 2
// and 3. // audio thread
struct PluckQuadMix
{
    PluckPairChannels first, second;
    const float* scaledFirst;
    const float* scaledSecond;
    [[gnu::always_inline]] void operator()(int i) const
    {
        mixSteadyPluckPairFour(first, scaledFirst, i);
        mixSteadyPluckPairFour(second, scaledSecond, i);
    }
    [[gnu::always_inline]] void held(int i, const __m128 (&s)[4], __m128 gainFirst, __m128 gainSecond) const
    {
        mixHeldPluckPairFour(first, _mm_unpacklo_ps(s[0], s[1]), _mm_unpacklo_ps(s[2], s[3]), gainFirst, i);
        mixHeldPluckPairFour(second, _mm_unpackhi_ps(s[0], s[1]), _mm_unpackhi_ps(s[2], s[3]), gainSecond, i);
    }
};

// The running state of two steady plucked lines, the first in lane 0, the second in lane 1.
struct PluckPairLanes
{
    float* bufferA;
    float* bufferB;
    std::uint32_t maskA, maskB;
    std::uint32_t readA, readB, writeA, writeB;
    __m128 apIn, apOut, apCoef, dcIn, dcOut, loopGain, loopGainStep, invN, aa, k;
    __m128 energy, s;
    __m128 gain, gainStep; // first left, second left, first right, second right
};

// The lines' filters in the lanes, one sample on from x, what the lines gave: the tuning
// allpass, the damping lowpass and the DC blocker; gives what goes back into the lines, times
// the loop gain as it crossfades to its new value. Lanes: the pair's or the four lines'
// coefficients. Held: the loop gains do not move (rampHeld), and the gain is loopGain itself,
// as the crossfade's sum gives it. // audio thread
template <bool Held, class Lanes>
[[gnu::always_inline]] inline __m128 stepLineLanes(const Lanes& c, __m128 x, __m128& apIn, __m128& apOut,
                                                   __m128& crossfade, __m128& s, __m128& dcIn, __m128& dcOut)
{
    const __m128 y = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(x, apOut), c.apCoef), apIn);
    apIn = x;
    apOut = y;
    if (!Held) crossfade = _mm_add_ps(crossfade, c.invN);
    s = _mm_add_ps(y, _mm_mul_ps(_mm_sub_ps(s, y), c.aa));
    dcOut = _mm_add_ps(_mm_sub_ps(s, dcIn), _mm_mul_ps(c.k, dcOut));
    dcIn = s;
    if (Held) return _mm_mul_ps(c.loopGain, dcOut);
    return _mm_mul_ps(_mm_add_ps(c.loopGain, _mm_mul_ps(c.loopGainStep, crossfade)), dcOut);
}

// Whether a ramp stays at its value in every lane over a block, stepped sample by sample
// (value + step + step ...) or as value + step x t for t from 0 to 1: each step +0 (bits all
// zero), so its products are +0, and no value -0, the one value adding +0 changes. A line whose level stays at or below 1 keeps its loop gain at 1; a
// held note's channel gains stay while their parameters do. // audio thread
inline bool rampHeld(__m128 value, __m128 step)
{
    const __m128i stepZero = _mm_cmpeq_epi32(_mm_castps_si128(step), _mm_setzero_si128());
    const __m128i negativeZero = _mm_cmpeq_epi32(_mm_castps_si128(value), _mm_set1_epi32(INT32_MIN));
    return _mm_movemask_epi8(stepZero) == 0xFFFF && _mm_movemask_epi8(negativeZero) == 0;
}

// Whether a line's four reads may all come before its four writes: a read falls on a write
// of the same four samples only when it reads one to three samples behind the write. Lines
// that short (notes above 12 kHz at 48 kHz) take the loop sample by sample. // audio thread
inline bool groupedLine(std::uint32_t read, std::uint32_t write, std::uint32_t mask)
{
    return ((write - read) & mask) - 1u >= 3u;
}

// The lines' loop over n samples, keeping each sample's levels times its channel gains and
// handing them to mix(i) for samples i .. i + 3 once those four are made (n is whole chunks, so
// a multiple of four). Contiguous: none of the four runs of reads and writes passes its
// buffer's end, and no read of four samples falls on a write before it among them
// (groupedLines), so each line's four reads and four writes go as one vector each and without
// the masks; the samples are the same. Held: neither the loop gains nor the channel gains move
// (rampHeld); the levels go to mix.held in registers. // audio thread
template <bool Contiguous, bool Held, class Mix>
[[gnu::always_inline]] inline void stepPluckPairLoop(PluckPairLanes& p, int n, float* scaled, Mix mix)
{
    float* const bufferA = p.bufferA;
    float* const bufferB = p.bufferB;
    const std::uint32_t maskA = p.maskA;
    const std::uint32_t maskB = p.maskB;
    const std::uint32_t readA = p.readA;
    const std::uint32_t readB = p.readB;
    const std::uint32_t writeA = p.writeA;
    const std::uint32_t writeB = p.writeB;
    const float* const fromA = bufferA + (readA & maskA);
    const float* const fromB = bufferB + (readB & maskB);
    float* const toA = bufferA + (writeA & maskA);
    float* const toB = bufferB + (writeB & maskB);
    __m128 apIn = p.apIn;
    __m128 apOut = p.apOut;
    __m128 dcIn = p.dcIn;
    __m128 dcOut = p.dcOut;
    __m128 crossfade = _mm_setzero_ps();
    __m128 energy = p.energy;
    __m128 s = p.s;
    __m128 gain = p.gain;
    for (int four = 0; four < n; four += 4)
    {
        // Contiguous: the four samples' inputs, each in lanes 0 and 1 (lanes 2 and 3, which
        // nothing reads, take the next sample's); their outputs kept for one store a line.
        __m128 xs[4];
        __m128 feds[4];
        __m128 levels[4];
        if (Contiguous)
        {
            const __m128 a = _mm_loadu_ps(fromA + four);
            const __m128 b = _mm_loadu_ps(fromB + four);
            xs[0] = _mm_unpacklo_ps(a, b); // A0 B0 A1 B1
            xs[1] = _mm_movehl_ps(xs[0], xs[0]);
            xs[2] = _mm_unpackhi_ps(a, b);
            xs[3] = _mm_movehl_ps(xs[2], xs[2]);
        }
#pragma GCC unroll 4
        for (int i = four; i < four + 4; ++i)
        {
            const std::uint32_t u = static_cast<std::uint32_t>(i);
            const __m128 x = Contiguous ? xs[i - four]
                                        : _mm_unpacklo_ps(_mm_load_ss(bufferA + ((readA + u) & maskA)),
                                                          _mm_load_ss(bufferB + ((readB + u) & maskB)));
            const __m128 fed = stepLineLanes<Held>(p, x, apIn, apOut, crossfade, s, dcIn, dcOut);
            if (Contiguous)
                feds[i - four] = fed;
            else
            {
                _mm_store_ss(bufferA + ((writeA + u) & maskA), fed);
                _mm_store_ss(bufferB + ((writeB + u) & maskB), _mm_shuffle_ps(fed, fed, 1));
            }
            energy = _mm_add_ps(energy, _mm_mul_ps(dcOut, dcOut));
            if (Held)
                levels[i - four] = s;
            else
            {
                gain = _mm_add_ps(gain, p.gainStep);
                _mm_store_ps(scaled + 4 * i, _mm_mul_ps(_mm_movelh_ps(s, s), gain));
            }
        }
        if (Contiguous)
        {
            const __m128 fed01 = _mm_unpacklo_ps(feds[0], feds[1]); // A0 A1 B0 B1
            const __m128 fed23 = _mm_unpacklo_ps(feds[2], feds[3]);
            _mm_storeu_ps(toA + four, _mm_movelh_ps(fed01, fed23));
            _mm_storeu_ps(toB + four, _mm_movehl_ps(fed23, fed01));
        }
        // Mixed as they are made, while the lines' filters wait on their last sample.
        if (Held)
            mix.held(four, levels, gain);
        else
            mix(four);
    }
    const auto samples = static_cast<std::uint32_t>(n);
    p.readA = readA + samples;
    p.readB = readB + samples;
    p.writeA = writeA + samples;
    p.writeB = writeB + samples;
    p.apIn = apIn;
    p.apOut = apOut;
    p.dcIn = dcIn;
    p.dcOut = dcOut;
    p.energy = energy;
    p.s = s;
}

// Almost every block lies inside the buffers (4096 floats a line, blocks of at most 64): its
// loop has fewer instructions for the same latency, which leaves room for the work around it.
// audio thread
// Inline into both encodings below. // audio thread
template <class Mix>
[[gnu::always_inline]] inline void stepPluckPairIn(PluckPairLanes& p, int n, float* scaled, Mix mix)
{
    const auto inside = [n](std::uint32_t index, std::uint32_t mask) {
        return (index & mask) + static_cast<std::uint32_t>(n) <= mask + 1u;
    };
    const bool contiguous = inside(p.readA, p.maskA) && inside(p.readB, p.maskB) &&
                            inside(p.writeA, p.maskA) && inside(p.writeB, p.maskB) &&
                            groupedLine(p.readA, p.writeA, p.maskA) &&
                            groupedLine(p.readB, p.writeB, p.maskB);
    if (!rampHeld(p.loopGain, p.loopGainStep) || !rampHeld(p.gain, p.gainStep))
    {
        if (contiguous)
            stepPluckPairLoop<true, false>(p, n, scaled, mix);
        else
            stepPluckPairLoop<false, false>(p, n, scaled, mix);
    }
    else if (contiguous)
        stepPluckPairLoop<true, true>(p, n, scaled, mix);
    else
        stepPluckPairLoop<false, true>(p, n, scaled, mix);
}

// The mix is taken by reference and copied here: passed by value, its copy went through a
// string move on every call.
template <class Mix> void stepPluckPair(PluckPairLanes& p, int n, float* scaled, const Mix& mixer)
{
    const Mix mix = mixer;
    stepPluckPairIn(p, n, scaled, mix);
}

#if defined(QZ_BIQUAD_SERIES_WIDE_LANES)
// The same loop in the three-operand AVX encoding, where the processor runs it
// (CombSynOsc::wideLanes): the same operations in the same lanes, so the same bits, without the
// register copies the two-operand forms need around the lines' filters. // audio thread
template <class Mix>
[[gnu::target("avx")]] void stepPluckPairWide(PluckPairLanes& p, int n, float* scaled, const Mix& mixer)
{
    const Mix mix = mixer;
    stepPluckPairIn(p, n, scaled, mix);
}
#endif

// The four fields from apIn to dcOut, side by side in each line's record: loaded, flushed and
// stored as rows. // audio thread
static_assert(offsetof(CombLine, dcOut) - offsetof(CombLine, apIn) == 3 * sizeof(float));

// Where a steady pair leaves its two lines: the lane state goes back into the records as two
// rows of four, flushed on all lanes at once, and each line's level follows its block's RMS.
// What commitSteadyPluck does for each line. // audio thread
void commitSteadyPluckPair(CombLine& lineA, CombLine& lineB, const PluckPairLanes& p, float newLoopGainA,
                           float newLoopGainB, float invN, const CombLevelStep& step)
{
    using CombPrimitives::flush;
    using CombPrimitives::flushLanes;
    const __m128 ins = _mm_unpacklo_ps(p.apIn, p.apOut);  // A apIn, A apOut, B apIn, B apOut
    const __m128 outs = _mm_unpacklo_ps(p.dcIn, p.dcOut); // A dcIn, A dcOut, B dcIn, B dcOut
    _mm_storeu_ps(&lineA.apIn, flushLanes(_mm_movelh_ps(ins, outs)));
    _mm_storeu_ps(&lineB.apIn, flushLanes(_mm_movehl_ps(outs, ins)));
    lineA.writeIndex = p.writeA;
    lineB.writeIndex = p.writeB;
    lineA.readIndex = ((p.readA - 1u) & lineA.mask) + 1u;
    lineB.readIndex = ((p.readB - 1u) & lineB.mask) + 1u;
    lineA.loopGain = flush(newLoopGainA);
    lineB.loopGain = flush(newLoopGainB);
    // blockRms on both lanes: the maximum with zero first keeps a NaN, as its comparison does.
    const __m128 meanSquare = _mm_max_ps(_mm_setzero_ps(), _mm_mul_ps(p.energy, _mm_set1_ps(invN)));
    const __m128 rms = _mm_sqrt_ps(meanSquare);
    lineA.level = followedLevel(lineA.level, _mm_cvtss_f32(rms), step);
    lineB.level = followedLevel(lineB.level, _mm_cvtss_f32(_mm_shuffle_ps(rms, rms, 1)), step);
}

// Two steady plucked lines in lanes 0 and 1 of each vector, so one operation steps both
// recurrences. Each lane does the float operations runSteadyPluck does, in its order, so the
// samples are the same bits. The loop keeps each sample's levels times its ramped gains and
// mixes each four into the channels as it makes them, with what the two routines one after the
// other give. Blocks of at most kMaxPairSamples. // audio thread
constexpr int kMaxPairSamples = 64;

// The lanes of a steady pair as its loop begins, and the loop gains the block moves to.
struct PluckPairStart
{
    PluckPairLanes p;
    float newLoopGainA, newLoopGainB;
};

PluckPairStart startSteadyPluckPair(const CombSynOscBlock& a, CombLine& lineA, float stateA, float aaA,
                                    const CombSynOscBlock& b, CombLine& lineB, float stateB, float aaB, float k)
{
    const auto lanes = [](float first, float second) { return _mm_setr_ps(first, second, 0.0f, 0.0f); };
    const float newLoopGainA = lineA.level > 1.0f ? 1.0f / lineA.level : 1.0f;
    const float newLoopGainB = lineB.level > 1.0f ? 1.0f / lineB.level : 1.0f;
    // The rows apIn .. dcOut and apCoef, loopGain, level, length of both lines, taken apart
    // into lanes 0 and 1 with the others zero.
    const __m128 zero = _mm_setzero_ps();
    const __m128 rowA = _mm_loadu_ps(&lineA.apIn);
    const __m128 rowB = _mm_loadu_ps(&lineB.apIn);
    const __m128 ap = _mm_unpacklo_ps(rowA, rowB);       // A apIn, B apIn, A apOut, B apOut
    const __m128 dc = _mm_unpackhi_ps(rowA, rowB);       // A dcIn, B dcIn, A dcOut, B dcOut
    const __m128 coefGain = _mm_unpacklo_ps(_mm_loadu_ps(&lineA.apCoef), _mm_loadu_ps(&lineB.apCoef));
    const __m128 loopGain = _mm_movehl_ps(zero, coefGain);
    const CombSynOscGains gA = startCombSynOscGains(a);
    const CombSynOscGains gB = startCombSynOscGains(b);
    return {{lineA.buffer,
             lineB.buffer,
             lineA.mask,
             lineB.mask,
             lineA.readIndex,
             lineB.readIndex,
             lineA.writeIndex,
             lineB.writeIndex,
             _mm_movelh_ps(ap, zero),
             _mm_movehl_ps(zero, ap),
             _mm_movelh_ps(coefGain, zero),
             _mm_movelh_ps(dc, zero),
             _mm_movehl_ps(zero, dc),
             loopGain,
             _mm_sub_ps(lanes(newLoopGainA, newLoopGainB), loopGain),
             _mm_set1_ps(a.invN), // the blocks' lengths are the same
             lanes(aaA, aaB),
             _mm_set1_ps(k),
             zero,
             lanes(stateA, stateB),
             _mm_setr_ps(gA.left, gB.left, gA.right, gB.right),
             _mm_setr_ps(gA.stepL, gB.stepL, gA.stepR, gB.stepR)},
            newLoopGainA,
            newLoopGainB};
}

// Two steady plucked lines in lanes 0 and 1 of each vector, so one operation steps both
// recurrences. Each lane does the float operations runSteadyPluck does, in its order, so the
// samples are the same bits. The loop keeps each sample's levels times its ramped gains and
// mixes each four into the channels as it makes them, with what the two routines one after the
// other give. Blocks of at most kMaxPairSamples. // audio thread
void runSteadyPluckPair(const CombSynOscBlock& a, CombLine& lineA, float& stateA, float aaA, const CombSynOscBlock& b,
                        CombLine& lineB, float& stateB, float aaB, float k)
{
    PluckPairStart start = startSteadyPluckPair(a, lineA, stateA, aaA, b, lineB, stateB, aaB, k);
    PluckPairLanes& p = start.p;
    alignas(16) float scaled[4 * kMaxPairSamples];
    // The channels by value: through a reference, the loop would read them again after every
    // store, as a store might change them. Made in place: a copy went through a string move.
    const PluckPairMix mix{pluckPairChannels(a, b), scaled};
#if defined(QZ_BIQUAD_SERIES_WIDE_LANES)
    if (CombSynOsc::wideLanes())
        stepPluckPairWide(p, a.n, scaled, mix);
    else
#endif
        stepPluckPair(p, a.n, scaled, mix);
    commitSteadyPluckPair(lineA, lineB, p, start.newLoopGainA, start.newLoopGainB, a.invN, a.levelStep);
    stateA = _mm_cvtss_f32(p.s);
    stateB = _mm_cvtss_f32(_mm_shuffle_ps(p.s, p.s, 1));
}

// Two voices' steady pairs in the four lanes: the first voice's lines in lanes 0 and 1, the
// second's in 2 and 3. Each lane does what it does in its pair's loop.
struct PluckQuadLanes
{
    float* buffers[4];
    std::uint32_t masks[4];
    std::uint32_t reads[4];
    std::uint32_t writes[4];
    __m128 apIn, apOut, apCoef, dcIn, dcOut, loopGain, loopGainStep, invN, aa, k;
    __m128 energy, s;
    __m128 gain1, gainStep1, gain2, gainStep2;
};

// Whether a quad's loop gains and both voices' channel gains stay over the block (rampHeld).
inline bool quadGainsHeld(const PluckQuadLanes& l)
{
    return rampHeld(l.loopGain, l.loopGainStep) && rampHeld(l.gain1, l.gainStep1) && rampHeld(l.gain2, l.gainStep2);
}

PluckQuadLanes joinPluckPairs(const PluckPairLanes& p, const PluckPairLanes& q)
{
    const auto join = [](__m128 x, __m128 y) { return _mm_movelh_ps(x, y); };
    return {{p.bufferA, p.bufferB, q.bufferA, q.bufferB},
            {p.maskA, p.maskB, q.maskA, q.maskB},
            {p.readA, p.readB, q.readA, q.readB},
            {p.writeA, p.writeB, q.writeA, q.writeB},
            join(p.apIn, q.apIn),
            join(p.apOut, q.apOut),
            join(p.apCoef, q.apCoef),
            join(p.dcIn, q.dcIn),
            join(p.dcOut, q.dcOut),
            join(p.loopGain, q.loopGain),
            join(p.loopGainStep, q.loopGainStep),
            join(p.invN, q.invN),
            join(p.aa, q.aa),
            join(p.k, q.k),
            join(p.energy, q.energy),
            join(p.s, q.s),
            p.gain,
            p.gainStep,
            q.gain,
            q.gainStep};
}

// The quad's lanes back into the pairs' lane records, for their commits.
void splitPluckQuad(const PluckQuadLanes& l, PluckPairLanes& p, PluckPairLanes& q)
{
    const __m128 zero = _mm_setzero_ps();
    const auto first = [&](__m128 x) { return _mm_movelh_ps(x, zero); };
    const auto second = [&](__m128 x) { return _mm_movehl_ps(zero, x); };
    p.readA = l.reads[0];
    p.readB = l.reads[1];
    q.readA = l.reads[2];
    q.readB = l.reads[3];
    p.writeA = l.writes[0];
    p.writeB = l.writes[1];
    q.writeA = l.writes[2];
    q.writeB = l.writes[3];
    p.apIn = first(l.apIn);
    q.apIn = second(l.apIn);
    p.apOut = first(l.apOut);
    q.apOut = second(l.apOut);
    p.dcIn = first(l.dcIn);
    q.dcIn = second(l.dcIn);
    p.dcOut = first(l.dcOut);
    q.dcOut = second(l.dcOut);
    p.energy = first(l.energy);
    q.energy = second(l.energy);
    p.s = first(l.s);
    q.s = second(l.s);
}

// Two voices' steady pairs straight into the four lanes, as startSteadyPluckPair for each pair
// and joinPluckPairs give them, without the pairs' records in between: the lines' rows are
// loaded once and turned into lanes. lines: the first voice's two, then the second's; gains
// likewise; states, aa, invN and k by lane. newLoopGains: where each line's loop gain goes over
// the block. // audio thread
PluckQuadLanes startSteadyPluckQuad(CombLine* const (&lines)[4], __m128 states, __m128 aa, __m128 invN, __m128 k,
                                    const CombSynOscGains (&g)[4], __m128& newLoopGains)
{
    static_assert(offsetof(CombLine, length) - offsetof(CombLine, apCoef) == 3 * sizeof(float));
    __m128 apIn = _mm_loadu_ps(&lines[0]->apIn), apOut = _mm_loadu_ps(&lines[1]->apIn);
    __m128 dcIn = _mm_loadu_ps(&lines[2]->apIn), dcOut = _mm_loadu_ps(&lines[3]->apIn);
    _MM_TRANSPOSE4_PS(apIn, apOut, dcIn, dcOut);
    __m128 apCoef = _mm_loadu_ps(&lines[0]->apCoef), loopGain = _mm_loadu_ps(&lines[1]->apCoef);
    __m128 level = _mm_loadu_ps(&lines[2]->apCoef), length = _mm_loadu_ps(&lines[3]->apCoef);
    _MM_TRANSPOSE4_PS(apCoef, loopGain, level, length);
    // level > 1 ? 1 / level : 1 by lane; the quotient of the other lanes is dropped.
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 above = _mm_cmpgt_ps(level, one);
    newLoopGains = _mm_or_ps(_mm_and_ps(above, _mm_div_ps(one, level)), _mm_andnot_ps(above, one));
    return {{lines[0]->buffer, lines[1]->buffer, lines[2]->buffer, lines[3]->buffer},
            {lines[0]->mask, lines[1]->mask, lines[2]->mask, lines[3]->mask},
            {lines[0]->readIndex, lines[1]->readIndex, lines[2]->readIndex, lines[3]->readIndex},
            {lines[0]->writeIndex, lines[1]->writeIndex, lines[2]->writeIndex, lines[3]->writeIndex},
            apIn,
            apOut,
            apCoef,
            dcIn,
            dcOut,
            loopGain,
            _mm_sub_ps(newLoopGains, loopGain),
            invN,
            aa,
            k,
            _mm_setzero_ps(),
            states,
            _mm_setr_ps(g[0].left, g[1].left, g[0].right, g[1].right),
            _mm_setr_ps(g[0].stepL, g[1].stepL, g[0].stepR, g[1].stepR),
            _mm_setr_ps(g[2].left, g[3].left, g[2].right, g[3].right),
            _mm_setr_ps(g[2].stepL, g[3].stepL, g[2].stepR, g[3].stepR)};
}

// Where the four lanes leave their lines, as splitPluckQuad and commitSteadyPluckPair for each
// pair do: the rows apIn .. dcOut back by transposing, the loop gains and levels on all four
// lanes at once (followedLevel and blockRms by lane). // audio thread
void commitSteadyPluckQuad(CombLine* const (&lines)[4], const PluckQuadLanes& l, __m128 newLoopGains,
                           const CombLevelStep& step)
{
    using CombPrimitives::flushLanes;
    __m128 row0 = flushLanes(l.apIn), row1 = flushLanes(l.apOut);
    __m128 row2 = flushLanes(l.dcIn), row3 = flushLanes(l.dcOut);
    _MM_TRANSPOSE4_PS(row0, row1, row2, row3);
    _mm_storeu_ps(&lines[0]->apIn, row0);
    _mm_storeu_ps(&lines[1]->apIn, row1);
    _mm_storeu_ps(&lines[2]->apIn, row2);
    _mm_storeu_ps(&lines[3]->apIn, row3);
    // The maximum with zero first keeps a NaN, as blockRms's comparison does.
    const __m128 rms = _mm_sqrt_ps(_mm_max_ps(_mm_setzero_ps(), _mm_mul_ps(l.energy, l.invN)));
    const __m128 level = _mm_setr_ps(lines[0]->level, lines[1]->level, lines[2]->level, lines[3]->level);
    const __m128 followed = _mm_mul_ps(_mm_add_ps(level, _mm_mul_ps(_mm_set1_ps(step.follow), _mm_sub_ps(rms, level))),
                                       _mm_set1_ps(step.leak));
    alignas(16) float gains[4];
    alignas(16) float levels[4];
    _mm_store_ps(gains, flushLanes(newLoopGains));
    _mm_store_ps(levels, flushLanes(followed));
    for (int j = 0; j < 4; ++j)
    {
        CombLine& line = *lines[j];
        line.writeIndex = l.writes[j];
        line.readIndex = ((l.reads[j] - 1u) & line.mask) + 1u;
        line.loopGain = gains[j];
        line.level = levels[j];
    }
}

// The four lines' loop over n samples, each voice's levels times its gains kept as the pair
// loop keeps them and handed to mix(i) for samples i .. i + 3 once those four are made (n is
// whole chunks, so a multiple of four). Contiguous and Held: as in stepPluckPairLoop. // audio thread
template <bool Contiguous, bool Held, class Mix>
[[gnu::always_inline]] inline void stepPluckQuadLoop(PluckQuadLanes& l, int n, float* scaled1, float* scaled2,
                                                     Mix mix)
{
    const float* from[4];
    float* to[4];
    for (int j = 0; j < 4; ++j)
    {
        from[j] = l.buffers[j] + (l.reads[j] & l.masks[j]);
        to[j] = l.buffers[j] + (l.writes[j] & l.masks[j]);
    }
    __m128 apIn = l.apIn;
    __m128 apOut = l.apOut;
    __m128 dcIn = l.dcIn;
    __m128 dcOut = l.dcOut;
    __m128 crossfade = _mm_setzero_ps();
    __m128 energy = l.energy;
    __m128 s = l.s;
    __m128 gain1 = l.gain1;
    __m128 gain2 = l.gain2;
    const auto at = [&](int j, std::uint32_t start, std::uint32_t u) {
        return l.buffers[j] + ((start + u) & l.masks[j]);
    };
    for (int four = 0; four < n; four += 4)
    {
        // Contiguous: the four lines' rows of four samples turned into the samples' inputs; the
        // outputs kept and turned back into rows, one store a line.
        __m128 xs[4];
        __m128 feds[4];
        __m128 levels[4];
        if (Contiguous)
        {
            xs[0] = _mm_loadu_ps(from[0] + four);
            xs[1] = _mm_loadu_ps(from[1] + four);
            xs[2] = _mm_loadu_ps(from[2] + four);
            xs[3] = _mm_loadu_ps(from[3] + four);
            _MM_TRANSPOSE4_PS(xs[0], xs[1], xs[2], xs[3]);
        }
#pragma GCC unroll 4
        for (int i = four; i < four + 4; ++i)
        {
            const auto u = static_cast<std::uint32_t>(i);
            const __m128 x = Contiguous ? xs[i - four]
                                        : _mm_movelh_ps(_mm_unpacklo_ps(_mm_load_ss(at(0, l.reads[0], u)),
                                                                        _mm_load_ss(at(1, l.reads[1], u))),
                                                        _mm_unpacklo_ps(_mm_load_ss(at(2, l.reads[2], u)),
                                                                        _mm_load_ss(at(3, l.reads[3], u))));
            const __m128 fed = stepLineLanes<Held>(l, x, apIn, apOut, crossfade, s, dcIn, dcOut);
            if (Contiguous)
                feds[i - four] = fed;
            else
            {
                _mm_store_ss(at(0, l.writes[0], u), fed);
                _mm_store_ss(at(1, l.writes[1], u), _mm_shuffle_ps(fed, fed, 1));
                _mm_store_ss(at(2, l.writes[2], u), _mm_shuffle_ps(fed, fed, 2));
                _mm_store_ss(at(3, l.writes[3], u), _mm_shuffle_ps(fed, fed, 3));
            }
            energy = _mm_add_ps(energy, _mm_mul_ps(dcOut, dcOut));
            if (Held)
                levels[i - four] = s;
            else
            {
                gain1 = _mm_add_ps(gain1, l.gainStep1);
                gain2 = _mm_add_ps(gain2, l.gainStep2);
                _mm_store_ps(scaled1 + 4 * i, _mm_mul_ps(_mm_movelh_ps(s, s), gain1));
                _mm_store_ps(scaled2 + 4 * i, _mm_mul_ps(_mm_movehl_ps(s, s), gain2));
            }
        }
        if (Contiguous)
        {
            _MM_TRANSPOSE4_PS(feds[0], feds[1], feds[2], feds[3]);
            for (int j = 0; j < 4; ++j)
                _mm_storeu_ps(to[j] + four, feds[j]);
        }
        // Each four samples mixed as they are made: the mix runs while the lines' filters wait
        // on their last sample, not after the loop.
        if (Held)
            mix.held(four, levels, gain1, gain2);
        else
            mix(four);
    }
    for (int j = 0; j < 4; ++j)
    {
        l.reads[j] += static_cast<std::uint32_t>(n);
        l.writes[j] += static_cast<std::uint32_t>(n);
    }
    l.apIn = apIn;
    l.apOut = apOut;
    l.dcIn = dcIn;
    l.dcOut = dcOut;
    l.energy = energy;
    l.s = s;
}

// Inline into both encodings below. // audio thread
template <class Mix>
[[gnu::always_inline]] inline void stepPluckQuadIn(PluckQuadLanes& l, int n, float* scaled1, float* scaled2,
                                                   Mix mix)
{
    // For the four lines at once: each run of reads and of writes inside its buffer, and each
    // line grouped (groupedLine). Unsigned comparisons as signed ones of the values with their
    // top bit flipped.
    const auto load = [](const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i bias = _mm_set1_epi32(INT32_MIN);
    const auto above = [&](__m128i a, __m128i b) {
        return _mm_cmpgt_epi32(_mm_xor_si128(a, bias), _mm_xor_si128(b, bias));
    };
    const __m128i reads = load(l.reads);
    const __m128i writes = load(l.writes);
    const __m128i masks = load(l.masks);
    const __m128i length = _mm_set1_epi32(n);
    const __m128i size = _mm_add_epi32(masks, _mm_set1_epi32(1));
    const __m128i readsOut = above(_mm_add_epi32(_mm_and_si128(reads, masks), length), size);
    const __m128i writesOut = above(_mm_add_epi32(_mm_and_si128(writes, masks), length), size);
    const __m128i behind = _mm_sub_epi32(_mm_and_si128(_mm_sub_epi32(writes, reads), masks), _mm_set1_epi32(1));
    const __m128i ungrouped = above(_mm_set1_epi32(3), behind);
    const bool inside = _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(readsOut, writesOut), ungrouped)) == 0;
    if (!quadGainsHeld(l))
    {
        if (inside)
            stepPluckQuadLoop<true, false>(l, n, scaled1, scaled2, mix);
        else
            stepPluckQuadLoop<false, false>(l, n, scaled1, scaled2, mix);
    }
    else if (inside)
        stepPluckQuadLoop<true, true>(l, n, scaled1, scaled2, mix);
    else
        stepPluckQuadLoop<false, true>(l, n, scaled1, scaled2, mix);
}

// The mix as in stepPluckPair.
template <class Mix>
void stepPluckQuad(PluckQuadLanes& l, int n, float* scaled1, float* scaled2, const Mix& mixer)
{
    const Mix mix = mixer;
    stepPluckQuadIn(l, n, scaled1, scaled2, mix);
}

#if defined(QZ_BIQUAD_SERIES_WIDE_LANES)
// The same loop in the three-operand AVX encoding, where the processor runs it
// (CombSynOsc::wideLanes): the same operations in the same four lanes, so the same bits, without
// the register copies the two-operand forms need around the lines' filters. // audio thread
template <class Mix>
[[gnu::target("avx")]] void stepPluckQuadWide(PluckQuadLanes& l, int n, float* scaled1, float* scaled2,
                                              const Mix& mixer)
{
    const Mix mix = mixer;
    stepPluckQuadIn(l, n, scaled1, scaled2, mix);
}

#define QZ_OCT [[gnu::target("avx")]]

// Four voices' steady pairs in eight lanes: the first two voices' lines in the low half as in
// their quad's four lanes, the last two's in the high half. Each lane does what it does in its
// pair's loop.
struct PluckOctLanes
{
    float* buffers[8];
    std::uint32_t masks[8];
    std::uint32_t reads[8];
    std::uint32_t writes[8];
    __m256 apIn, apOut, apCoef, dcIn, dcOut, loopGain, loopGainStep, invN, aa, k;
    __m256 energy, s;
    __m256 gain02, gainStep02, gain13, gainStep13; // voices 0 and 2 (low, high half), 1 and 3
};

QZ_OCT inline __m256 octHalves(__m128 low, __m128 high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(low), high, 1);
}

// Four rows of eight lanes turned in each half as four of four: lane j of row k becomes lane k
// of row j, the halves apart. // audio thread
[[gnu::always_inline]] QZ_OCT inline void turnOctRows(__m256& r0, __m256& r1, __m256& r2, __m256& r3)
{
    const __m256 t0 = _mm256_unpacklo_ps(r0, r1);
    const __m256 t1 = _mm256_unpacklo_ps(r2, r3);
    const __m256 t2 = _mm256_unpackhi_ps(r0, r1);
    const __m256 t3 = _mm256_unpackhi_ps(r2, r3);
    r0 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(1, 0, 1, 0));
    r1 = _mm256_shuffle_ps(t0, t1, _MM_SHUFFLE(3, 2, 3, 2));
    r2 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(1, 0, 1, 0));
    r3 = _mm256_shuffle_ps(t2, t3, _MM_SHUFFLE(3, 2, 3, 2));
}

// Four voice pairs' mix, the pairs in the eight lanes two by two as two quads have them: pairs
// 0 and 1 in the low half, 2 and 3 in the high half. Where the gains stay, each voice's gains
// over its four samples, lined up as turnOctRows leaves the levels: row j holds voice j of the
// low half's lanes, then voice j of the high half's.
struct PluckOctMix
{
    PluckPairChannels c[4];
    const float* scaled[4];
    __m256 gainL[4];
    __m256 gainR[4];
    [[gnu::always_inline]] void operator()(int i) const
    {
        for (int p = 0; p < 4; ++p)
            mixSteadyPluckPairFour(c[p], scaled[p], i);
    }
    // s: the levels of samples i .. i + 3 in the eight lanes. The same products and sums as
    // mixHeldPluckPairFour, pair after pair.
    [[gnu::always_inline]] QZ_OCT void held(int i, const __m256 (&s)[4]) const
    {
        __m256 t[4] = {s[0], s[1], s[2], s[3]};
        turnOctRows(t[0], t[1], t[2], t[3]);
        __m256 l[4], r[4];
        for (int j = 0; j < 4; ++j)
        {
            l[j] = _mm256_mul_ps(t[j], gainL[j]);
            r[j] = _mm256_mul_ps(t[j], gainR[j]);
        }
        for (int p = 0; p < 2; ++p)
            addPluckPairRows(c[p], _mm256_castps256_ps128(l[2 * p]), _mm256_castps256_ps128(r[2 * p]),
                             _mm256_castps256_ps128(l[2 * p + 1]), _mm256_castps256_ps128(r[2 * p + 1]), i);
        for (int p = 0; p < 2; ++p)
            addPluckPairRows(c[2 + p], _mm256_extractf128_ps(l[2 * p], 1), _mm256_extractf128_ps(r[2 * p], 1),
                             _mm256_extractf128_ps(l[2 * p + 1], 1), _mm256_extractf128_ps(r[2 * p + 1], 1), i);
    }
};

// Lane `lane` of low over the low half, of high over the high half.
QZ_OCT inline __m256 spreadLanes(__m128 low, __m128 high, int lane)
{
    alignas(16) float lows[4];
    alignas(16) float highs[4];
    _mm_store_ps(lows, low);
    _mm_store_ps(highs, high);
    return octHalves(_mm_set1_ps(lows[lane]), _mm_set1_ps(highs[lane]));
}

// The mix of the pairs of two quads (q: pairs 0 and 1, r: 2 and 3) with their channels. // audio thread
QZ_OCT PluckOctMix pluckOctMix(const PluckPairChannels (&c)[4], float* const (&scaled)[4], const PluckQuadLanes& q,
                               const PluckQuadLanes& r)
{
    PluckOctMix mix{{c[0], c[1], c[2], c[3]}, {scaled[0], scaled[1], scaled[2], scaled[3]}, {}, {}};
    // Rows 0 and 1: the first quad's first pair's voices (and the second quad's), rows 2 and 3
    // its second pair's. A pair's gains: first left, second left, first right, second right.
    const __m128 low[2] = {q.gain1, q.gain2};
    const __m128 high[2] = {r.gain1, r.gain2};
    for (int j = 0; j < 4; ++j)
    {
        const int pair = j / 2;
        const int voice = j % 2;
        mix.gainL[j] = spreadLanes(low[pair], high[pair], voice);
        mix.gainR[j] = spreadLanes(low[pair], high[pair], 2 + voice);
    }
    return mix;
}

// stepLineLanes in eight lanes. // audio thread
template <bool Held>
[[gnu::always_inline]] QZ_OCT inline __m256 stepLineOctLanes(const PluckOctLanes& c, __m256 x, __m256& apIn,
                                                             __m256& apOut, __m256& crossfade, __m256& s,
                                                             __m256& dcIn, __m256& dcOut)
{
    const __m256 y = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(x, apOut), c.apCoef), apIn);
    apIn = x;
    apOut = y;
    if (!Held) crossfade = _mm256_add_ps(crossfade, c.invN);
    s = _mm256_add_ps(y, _mm256_mul_ps(_mm256_sub_ps(s, y), c.aa));
    dcOut = _mm256_add_ps(_mm256_sub_ps(s, dcIn), _mm256_mul_ps(c.k, dcOut));
    dcIn = s;
    if (Held) return _mm256_mul_ps(c.loopGain, dcOut);
    return _mm256_mul_ps(_mm256_add_ps(c.loopGain, _mm256_mul_ps(c.loopGainStep, crossfade)), dcOut);
}

// Four lines' values (lanes 0 to 3) into their buffers.
QZ_OCT inline void storeFourLines(float* w0, float* w1, float* w2, float* w3, __m128 fed)
{
    _mm_store_ss(w0, fed);
    _mm_store_ss(w1, _mm_shuffle_ps(fed, fed, 1));
    _mm_store_ss(w2, _mm_shuffle_ps(fed, fed, 2));
    _mm_store_ss(w3, _mm_shuffle_ps(fed, fed, 3));
}

// The eight lines' loop over n samples, each voice's levels times its gains kept as the pair
// loop keeps them (scaled[v] for voice v) and handed to mix(i) for samples i .. i + 3 once those
// four are made. Contiguous: no run of reads and writes passes its buffer's end, so they go
// through pointers without the masks, sample by sample. Grouped (Contiguous too, and every
// line grouped): each line's four samples read as one row and written as one, the rows
// turned into the samples' lanes and back. Held: as in stepPluckQuadLoop, the levels handed
// to mix.held for each four samples. // audio thread
template <bool Contiguous, bool Grouped, bool Held, class Mix>
[[gnu::always_inline]] QZ_OCT inline void stepPluckOctLoop(PluckOctLanes& l, int n, float* const scaled[4],
                                                          const Mix& mix)
{
    const float* from[8];
    float* to[8];
    for (int j = 0; j < 8; ++j)
    {
        from[j] = l.buffers[j] + (l.reads[j] & l.masks[j]);
        to[j] = l.buffers[j] + (l.writes[j] & l.masks[j]);
    }
    __m256 apIn = l.apIn;
    __m256 apOut = l.apOut;
    __m256 dcIn = l.dcIn;
    __m256 dcOut = l.dcOut;
    __m256 crossfade = _mm256_setzero_ps();
    __m256 energy = l.energy;
    __m256 s = l.s;
    __m256 gain02 = l.gain02;
    __m256 gain13 = l.gain13;
    const auto at = [&](int j, std::uint32_t start, std::uint32_t u) {
        return l.buffers[j] + ((start + u) & l.masks[j]);
    };
    for (int four = 0; four < n; four += 4)
    {
        __m256 xs[4];
        __m256 feds[4];
        __m256 levels[4];
        if (Grouped)
        {
            // Row j: line j's four samples, then line 4 + j's; turned, row k holds sample k.
            for (int j = 0; j < 4; ++j)
                xs[j] = octHalves(_mm_loadu_ps(from[j] + four), _mm_loadu_ps(from[4 + j] + four));
            turnOctRows(xs[0], xs[1], xs[2], xs[3]);
        }
#pragma GCC unroll 4
        for (int i = four; i < four + 4; ++i)
        {
            const auto u = static_cast<std::uint32_t>(i);
            const float* r[8];
            float* w[8];
            for (int j = 0; j < 8; ++j)
            {
                r[j] = Contiguous ? from[j] + i : at(j, l.reads[j], u);
                w[j] = Contiguous ? to[j] + i : at(j, l.writes[j], u);
            }
            __m256 x;
            if (Grouped)
                x = xs[i - four];
            else
            {
                const __m128 low = _mm_movelh_ps(_mm_unpacklo_ps(_mm_load_ss(r[0]), _mm_load_ss(r[1])),
                                                 _mm_unpacklo_ps(_mm_load_ss(r[2]), _mm_load_ss(r[3])));
                const __m128 high = _mm_movelh_ps(_mm_unpacklo_ps(_mm_load_ss(r[4]), _mm_load_ss(r[5])),
                                                  _mm_unpacklo_ps(_mm_load_ss(r[6]), _mm_load_ss(r[7])));
                x = octHalves(low, high);
            }
            const __m256 fed = stepLineOctLanes<Held>(l, x, apIn, apOut, crossfade, s, dcIn, dcOut);
            if (Grouped)
                feds[i - four] = fed;
            else
            {
                storeFourLines(w[0], w[1], w[2], w[3], _mm256_castps256_ps128(fed));
                storeFourLines(w[4], w[5], w[6], w[7], _mm256_extractf128_ps(fed, 1));
            }
            energy = _mm256_add_ps(energy, _mm256_mul_ps(dcOut, dcOut));
            if (Held)
            {
                levels[i - four] = s;
                continue;
            }
            gain02 = _mm256_add_ps(gain02, l.gainStep02);
            gain13 = _mm256_add_ps(gain13, l.gainStep13);
            // movelh and movehl of each half, as the quad loop takes its two voices' levels.
            const __m256 scaled02 = _mm256_mul_ps(_mm256_shuffle_ps(s, s, _MM_SHUFFLE(1, 0, 1, 0)), gain02);
            const __m256 scaled13 = _mm256_mul_ps(_mm256_shuffle_ps(s, s, _MM_SHUFFLE(3, 2, 3, 2)), gain13);
            _mm_store_ps(scaled[0] + 4 * i, _mm256_castps256_ps128(scaled02));
            _mm_store_ps(scaled[1] + 4 * i, _mm256_castps256_ps128(scaled13));
            _mm_store_ps(scaled[2] + 4 * i, _mm256_extractf128_ps(scaled02, 1));
            _mm_store_ps(scaled[3] + 4 * i, _mm256_extractf128_ps(scaled13, 1));
        }
        if (Grouped)
        {
            turnOctRows(feds[0], feds[1], feds[2], feds[3]);
            for (int j = 0; j < 4; ++j)
            {
                _mm_storeu_ps(to[j] + four, _mm256_castps256_ps128(feds[j]));
                _mm_storeu_ps(to[4 + j] + four, _mm256_extractf128_ps(feds[j], 1));
            }
        }
        // Mixed as they are made, while the lines' filters wait on their last sample.
        if (Held)
            mix.held(four, levels);
        else
            mix(four);
    }
    for (int j = 0; j < 8; ++j)
    {
        l.reads[j] += static_cast<std::uint32_t>(n);
        l.writes[j] += static_cast<std::uint32_t>(n);
    }
    l.apIn = apIn;
    l.apOut = apOut;
    l.dcIn = dcIn;
    l.dcOut = dcOut;
    l.energy = energy;
    l.s = s;
}

// Two quads' lanes (voices 0 and 1, then 2 and 3) through the eight-lane loop and back into
// the quads' records. // audio thread
template <class Mix>
QZ_OCT void stepPluckOct(PluckQuadLanes& q, PluckQuadLanes& r, int n, float* const scaled[4], const Mix& mix)
{
    PluckOctLanes l;
    for (int j = 0; j < 4; ++j)
    {
        l.buffers[j] = q.buffers[j];
        l.buffers[4 + j] = r.buffers[j];
        l.masks[j] = q.masks[j];
        l.masks[4 + j] = r.masks[j];
        l.reads[j] = q.reads[j];
        l.reads[4 + j] = r.reads[j];
        l.writes[j] = q.writes[j];
        l.writes[4 + j] = r.writes[j];
    }
    l.apIn = octHalves(q.apIn, r.apIn);
    l.apOut = octHalves(q.apOut, r.apOut);
    l.apCoef = octHalves(q.apCoef, r.apCoef);
    l.dcIn = octHalves(q.dcIn, r.dcIn);
    l.dcOut = octHalves(q.dcOut, r.dcOut);
    l.loopGain = octHalves(q.loopGain, r.loopGain);
    l.loopGainStep = octHalves(q.loopGainStep, r.loopGainStep);
    l.invN = octHalves(q.invN, r.invN);
    l.aa = octHalves(q.aa, r.aa);
    l.k = octHalves(q.k, r.k);
    l.energy = octHalves(q.energy, r.energy);
    l.s = octHalves(q.s, r.s);
    l.gain02 = octHalves(q.gain1, r.gain1);
    l.gainStep02 = octHalves(q.gainStep1, r.gainStep1);
    l.gain13 = octHalves(q.gain2, r.gain2);
    l.gainStep13 = octHalves(q.gainStep2, r.gainStep2);
    bool inside = true;
    bool grouped = true;
    for (int j = 0; j < 8; ++j)
    {
        inside = inside && (l.reads[j] & l.masks[j]) + static_cast<std::uint32_t>(n) <= l.masks[j] + 1u &&
                 (l.writes[j] & l.masks[j]) + static_cast<std::uint32_t>(n) <= l.masks[j] + 1u;
        grouped = grouped && groupedLine(l.reads[j], l.writes[j], l.masks[j]);
    }
    const bool held = quadGainsHeld(q) && quadGainsHeld(r);
    if (inside && grouped && held)
        stepPluckOctLoop<true, true, true>(l, n, scaled, mix);
    else if (inside && grouped)
        stepPluckOctLoop<true, true, false>(l, n, scaled, mix);
    else if (inside)
        stepPluckOctLoop<true, false, false>(l, n, scaled, mix);
    else
        stepPluckOctLoop<false, false, false>(l, n, scaled, mix);
    for (int j = 0; j < 4; ++j)
    {
        q.reads[j] = l.reads[j];
        r.reads[j] = l.reads[4 + j];
        q.writes[j] = l.writes[j];
        r.writes[j] = l.writes[4 + j];
    }
    q.apIn = _mm256_castps256_ps128(l.apIn);
    r.apIn = _mm256_extractf128_ps(l.apIn, 1);
    q.apOut = _mm256_castps256_ps128(l.apOut);
    r.apOut = _mm256_extractf128_ps(l.apOut, 1);
    q.dcIn = _mm256_castps256_ps128(l.dcIn);
    r.dcIn = _mm256_extractf128_ps(l.dcIn, 1);
    q.dcOut = _mm256_castps256_ps128(l.dcOut);
    r.dcOut = _mm256_extractf128_ps(l.dcOut, 1);
    q.energy = _mm256_castps256_ps128(l.energy);
    r.energy = _mm256_extractf128_ps(l.energy, 1);
    q.s = _mm256_castps256_ps128(l.s);
    r.s = _mm256_extractf128_ps(l.s, 1);
}
#undef QZ_OCT
#endif
} // namespace

void CombSynOsc::processPluck(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    if (!combSynOscHasDelayBlock(static_cast<CombSynOscVoice*>(slot->voiceData)))
        return;
    CombSynOscBlock b = decodeCombSynOscBlock(*start, *count, slot, state);
    CombSynOscVoice& v = *b.voice;
    const float a = damping(v, b.pitch, b.damp, state);
    const float aa = a * a;
    const float k = slowBlocker(state);
    const CombLoop loop = dampedLoop(aa, k);
    if (!b.excite && combLineKeepsTuning(v.line1, b.pitch, 1.0f, loop) && !plainLoops())
    {
        // The line's apCoef is as the last commit flushed it: it stays.
        runSteadyPluck(b, v.line1, v.stateA, aa, k);
        finishCombSynOscBlock(b);
        return;
    }
    CombTap tap;
    pitchToDelay(v.line1, tap, b.pitch, 1.0f, state, b.excite, loop);
    float s = v.stateA;
    if (b.excite)
    {
        // Only the excitation draws noise: the generator is looked up for it alone.
        excitePluck(v.line1, b.index(kOscWave), b.tone, CombNoise::of(state), moduleSampleRate(state));
        s = 0.0f;
    }
    CombLine line = v.line1; // local copies stay in registers across the buffer writes
    CombTap tp = tap;
    auto run = [&](auto read) {
        addMonoSegment(b, [&] {
            const float y = read();
            s = lowpass(s, y, aa);
            writeCombLine(line, tp, dcBlock(line, s, k));
            return s;
        });
    };
    if (tp.steady && !plainLoops())
    {
        run([&] { return readSteadyCombLine(line, tp, b.invN); });
        followCombLine(line, tp);
    }
    else
        run([&] { return readCombLine(line, tp, b.invN); });
    commitCombLine(line, tp, b.invN, b.levelStep);
    v.line1 = line;
    v.stateA = s;
    finishCombSynOscBlock(b);
}

void CombSynOsc::processPluckPair(int* start, int* count, QZ_ProcessSlot* first, QZ_ProcessSlot* second,
                                  QZ_ProcessState* state)
{
    // Neither half touches the flags: the second slot takes the first's finished bit now.
    second->flags = (second->flags & ~kSlotVoiceFinished) | (first->flags & kSlotVoiceFinished);
    auto* voiceA = static_cast<CombSynOscVoice*>(first->voiceData);
    auto* voiceB = static_cast<CombSynOscVoice*>(second->voiceData);
    const auto oneAfterTheOther = [&] {
        processPluck(start, count, first, state);
        processPluck(start, count, second, state);
    };
    if (!voiceA->delayBlock || !voiceB->delayBlock || voiceA == voiceB || plainLoops())
        return oneAfterTheOther();
    // The first's block changes only its own voice record and output channels: the second's
    // decode, which reads its own record, parameters and the modulation rows, sees the same
    // values now as after it. Decoding is repeatable, so the fallback may decode again.
    CombSynOscBlock a = decodeCombSynOscBlock(*start, *count, first, state);
    CombSynOscBlock b = decodeCombSynOscBlock(*start, *count, second, state);
    if (a.n > kMaxPairSamples || a.excite || b.excite)
        return oneAfterTheOther();
    const float dampA = damping(*voiceA, a.pitch, a.damp, state);
    const float dampB = damping(*voiceB, b.pitch, b.damp, state);
    const float k = slowBlocker(state);
    if (!combLineKeepsTuning(voiceA->line1, a.pitch, 1.0f, dampedLoop(dampA * dampA, k)) ||
        !combLineKeepsTuning(voiceB->line1, b.pitch, 1.0f, dampedLoop(dampB * dampB, k)))
        return oneAfterTheOther();
    runSteadyPluckPair(a, voiceA->line1, voiceA->stateA, dampA * dampA, b, voiceB->line1, voiceB->stateA, dampB * dampB,
                       k);
    finishCombSynOscBlock(a);
    finishCombSynOscBlock(b);
}

void CombSynOsc::processPluckPairVoices(int* start, int* count, QZ_ProcessSlot* firstA, QZ_ProcessSlot* secondA,
                                        QZ_ProcessState* stateA, QZ_ProcessSlot* firstB, QZ_ProcessSlot* secondB,
                                        QZ_ProcessState* stateB)
{
    const auto pairByPair = [&] {
        int s = *start;
        int n = *count;
        processPluckPair(&s, &n, firstA, secondA, stateA);
        s = *start;
        n = *count;
        processPluckPair(&s, &n, firstB, secondB, stateB);
    };
    CombSynOscVoice* v[4] = {static_cast<CombSynOscVoice*>(firstA->voiceData),
                             static_cast<CombSynOscVoice*>(secondA->voiceData),
                             static_cast<CombSynOscVoice*>(firstB->voiceData),
                             static_cast<CombSynOscVoice*>(secondB->voiceData)};
    if (plainLoops() || !v[0]->delayBlock || !v[1]->delayBlock || !v[2]->delayBlock || !v[3]->delayBlock ||
        v[0] == v[1] || v[2] == v[3])
        return pairByPair();
#if defined(QZ_BIQUAD_SERIES_WIDE_LANES)
    // Asked before the lanes are made: a call among them would spill them all around it.
    const bool wide = wideLanes();
#endif
    // Each block changes only its own voice record and channels, so the decodes see what the
    // pairs' own would; the fallback decodes again.
    CombSynOscBlock b[4] = {decodeCombSynOscBlock(*start, *count, firstA, stateA),
                            decodeCombSynOscBlock(*start, *count, secondA, stateA),
                            decodeCombSynOscBlock(*start, *count, firstB, stateB),
                            decodeCombSynOscBlock(*start, *count, secondB, stateB)};
    for (int j = 0; j < 4; ++j)
        if (b[j].n > kMaxPairSamples || b[j].excite)
            return pairByPair();
    float aa[4];
    aa[0] = damping(*v[0], b[0].pitch, b[0].damp, stateA);
    aa[1] = damping(*v[1], b[1].pitch, b[1].damp, stateA);
    aa[2] = damping(*v[2], b[2].pitch, b[2].damp, stateB);
    aa[3] = damping(*v[3], b[3].pitch, b[3].damp, stateB);
    for (float& a : aa)
        a = a * a;
    const float kA = slowBlocker(stateA);
    const float kB = slowBlocker(stateB);
    for (int j = 0; j < 4; ++j)
        if (!combLineKeepsTuning(v[j]->line1, b[j].pitch, 1.0f, dampedLoop(aa[j], j < 2 ? kA : kB)))
            return pairByPair();
    secondA->flags = (secondA->flags & ~kSlotVoiceFinished) | (firstA->flags & kSlotVoiceFinished);
    secondB->flags = (secondB->flags & ~kSlotVoiceFinished) | (firstB->flags & kSlotVoiceFinished);
    CombLine* const lines[4] = {&v[0]->line1, &v[1]->line1, &v[2]->line1, &v[3]->line1};
    const CombSynOscGains gains[4] = {startCombSynOscGains(b[0]), startCombSynOscGains(b[1]),
                                      startCombSynOscGains(b[2]), startCombSynOscGains(b[3])};
    __m128 newLoopGains;
    // Each voice's blocks have one length, so one invN a voice.
    PluckQuadLanes lanes = startSteadyPluckQuad(
        lines, _mm_setr_ps(v[0]->stateA, v[1]->stateA, v[2]->stateA, v[3]->stateA), _mm_loadu_ps(aa),
        _mm_setr_ps(b[0].invN, b[0].invN, b[2].invN, b[2].invN), _mm_setr_ps(kA, kA, kB, kB), gains, newLoopGains);
    alignas(16) float scaled1[4 * kMaxPairSamples];
    alignas(16) float scaled2[4 * kMaxPairSamples];
    // By value and made in place, as in runSteadyPluckPair.
    const PluckQuadMix mix{pluckPairChannels(b[0], b[1]), pluckPairChannels(b[2], b[3]), scaled1, scaled2};
#if defined(QZ_BIQUAD_SERIES_WIDE_LANES)
    if (wide)
        stepPluckQuadWide(lanes, b[0].n, scaled1, scaled2, mix);
    else
#endif
        stepPluckQuad(lanes, b[0].n, scaled1, scaled2, mix);
    commitSteadyPluckQuad(lines, lanes, newLoopGains, b[0].levelStep);
    alignas(16) float states[4];
    _mm_store_ps(states, lanes.s);
    for (int j = 0; j < 4; ++j)
        v[j]->stateA = states[j];
    for (CombSynOscBlock& block : b)
        finishCombSynOscBlock(block);
}

void CombSynOsc::processPluckPairQuad(int* start, int* count, QZ_ProcessSlot* const firsts[4],
                                      QZ_ProcessSlot* const seconds[4], QZ_ProcessState* const states[4])
{
    const auto twoByTwo = [&] {
        for (int j = 0; j < 4; j += 2)
        {
            int s = *start;
            int n = *count;
            processPluckPairVoices(&s, &n, firsts[j], seconds[j], states[j], firsts[j + 1], seconds[j + 1],
                                   states[j + 1]);
        }
    };
#if defined(QZ_BIQUAD_SERIES_WIDE_LANES)
    if (plainLoops() || !wideLanes())
        return twoByTwo();
    CombSynOscVoice* v[8];
    for (int j = 0; j < 4; ++j)
    {
        v[2 * j] = static_cast<CombSynOscVoice*>(firsts[j]->voiceData);
        v[2 * j + 1] = static_cast<CombSynOscVoice*>(seconds[j]->voiceData);
    }
    for (int j = 0; j < 8; j += 2)
        if (!v[j]->delayBlock || !v[j + 1]->delayBlock || v[j] == v[j + 1])
            return twoByTwo();
    // Each block changes only its own voice record and channels, so the decodes see what the
    // pairs' own would; the fallback decodes again.
    CombSynOscBlock b[8];
    for (int j = 0; j < 8; ++j)
    {
        b[j] = decodeCombSynOscBlock(*start, *count, j % 2 ? seconds[j / 2] : firsts[j / 2], states[j / 2]);
        if (b[j].n > kMaxPairSamples || b[j].excite)
            return twoByTwo();
    }
    float aa[8];
    for (int j = 0; j < 8; ++j)
    {
        const float a = damping(*v[j], b[j].pitch, b[j].damp, states[j / 2]);
        aa[j] = a * a;
        if (!combLineKeepsTuning(v[j]->line1, b[j].pitch, 1.0f, dampedLoop(aa[j], slowBlocker(states[j / 2]))))
            return twoByTwo();
    }
    PluckPairStart starts[4]; // each set below
    for (int j = 0; j < 4; ++j)
    {
        seconds[j]->flags = (seconds[j]->flags & ~kSlotVoiceFinished) | (firsts[j]->flags & kSlotVoiceFinished);
        starts[j] = startSteadyPluckPair(b[2 * j], v[2 * j]->line1, v[2 * j]->stateA, aa[2 * j], b[2 * j + 1],
                                         v[2 * j + 1]->line1, v[2 * j + 1]->stateA, aa[2 * j + 1],
                                         slowBlocker(states[j]));
    }
    PluckQuadLanes q = joinPluckPairs(starts[0].p, starts[1].p);
    PluckQuadLanes r = joinPluckPairs(starts[2].p, starts[3].p);
    alignas(16) float scaled0[4 * kMaxPairSamples];
    alignas(16) float scaled1[4 * kMaxPairSamples];
    alignas(16) float scaled2[4 * kMaxPairSamples];
    alignas(16) float scaled3[4 * kMaxPairSamples];
    float* const scaled[4] = {scaled0, scaled1, scaled2, scaled3};
    const PluckPairChannels c[4] = {pluckPairChannels(b[0], b[1]), pluckPairChannels(b[2], b[3]),
                                    pluckPairChannels(b[4], b[5]), pluckPairChannels(b[6], b[7])};
    stepPluckOct(q, r, b[0].n, scaled, pluckOctMix(c, scaled, q, r));
    splitPluckQuad(q, starts[0].p, starts[1].p);
    splitPluckQuad(r, starts[2].p, starts[3].p);
    for (int j = 0; j < 4; ++j)
    {
        const PluckPairStart& st = starts[j];
        commitSteadyPluckPair(v[2 * j]->line1, v[2 * j + 1]->line1, st.p, st.newLoopGainA, st.newLoopGainB,
                              b[2 * j].invN, b[2 * j].levelStep);
        v[2 * j]->stateA = _mm_cvtss_f32(st.p.s);
        v[2 * j + 1]->stateA = _mm_cvtss_f32(_mm_shuffle_ps(st.p.s, st.p.s, 1));
    }
    for (CombSynOscBlock& block : b)
        finishCombSynOscBlock(block);
#else
    twoByTwo();
#endif
}

void CombSynOsc::processBowed(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    if (!combSynOscHasDelayBlock(static_cast<CombSynOscVoice*>(slot->voiceData)))
        return;
    CombSynOscBlock b = decodeCombSynOscBlock(*start, *count, slot, state);
    CombSynOscVoice& v = *b.voice;
    CombNoise noise = v.noise;
    const float a = damping(v, b.pitch, b.damp, state);
    const float k = breathBlocker(state);
    // The tone's modulation is counted a second time in the bow band.
    const float t2 = clamp(b.tone + b.toneMod, 0.0f, 1.0f);
    const SvfTuning t = svfTuning(b.pitch - 36.0f + 84.0f * t2, 1.0f - std::pow(0.001f, 0.25f), state, true);
    // The two lowpass steps on the line's output make one of pole a^2. The bow lifts the
    // harmonics up to its band, which the loop's lowpass takes down from about the fourth: the
    // blocker leads the fundamental by up to a tenth of a period, and the sound stands on them.
    CombLoop loop = dampedLoop(a * a, k);
    loop.centre = svfCentre(t);
    loop.centreHarmonics = 4.0f;
    CombTap tap;
    pitchToDelay(v.line1, tap, b.pitch, 1.0f, state, b.excite, loop);
    tap.newLoopGain *= blockerPassAsVoiced(state);
    float s = v.stateA;
    float low = v.svfLow;
    float band = v.svfBand;
    if (b.excite)
        s = low = band = 0.0f;
    // The bow enters both lowpass steps, so the loop takes it with 0.5 / (1 - a) at low
    // frequencies: that gain as at the voiced rate, where a differs; the noise at its density.
    const float bow = 0.5f * (1.0f - a) / (1.0f - v.damping.voicedA);
    CombLine line = v.line1; // local copies stay in registers across the buffer writes
    CombTap tp = tap;
    runOnVoicedNoise(v, b.excite, state, noise, [&](auto draw) {
        addMonoSegment(b, [&] {
            svfTwice(low, band, whiteOf(draw()), t);
            const float y = readCombLine(line, tp, b.invN);
            const float s1 = y + (s - y) * a + bow * band;
            s = y + (s1 - y) * a + bow * band;
            writeCombLine(line, tp, dcBlock(line, s, k));
            return s;
        });
    });
    commitCombLine(line, tp, b.invN, b.levelStep);
    v.line1 = line;
    v.stateA = s;
    v.svfLow = low;
    v.svfBand = band;
    v.noise = noise;
    finishCombSynOscBlock(b);
}

void CombSynOsc::processBlown(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    if (!combSynOscHasDelayBlock(static_cast<CombSynOscVoice*>(slot->voiceData)))
        return;
    CombSynOscBlock b = decodeCombSynOscBlock(*start, *count, slot, state);
    CombSynOscVoice& v = *b.voice;
    CombNoise noise = v.noise;
    const SvfTuning t = svfTuning(b.pitch + 24.0f * b.tone, 1.0f - std::pow(0.3f, 0.25f), state);
    const float k = breathBlocker(state);
    // The band and the blocker are in the loop; the damping shapes only the output. The loop
    // rings on the harmonics in its band, its fundamental far below them.
    CombLoop loop;
    loop.dcBlock = k;
    loop.bandF = t.F;
    loop.bandQ = t.q;
    loop.centre = svfCentre(t);
    loop.centreHarmonics = 8.0f;
    CombTap tap;
    pitchToDelay(v.line1, tap, b.pitch, 1.0f, state, b.excite, loop);
    float s = v.stateA;
    float low = v.svfLow;
    float band = v.svfBand;
    if (b.excite)
        s = low = band = 0.0f;
    const float aa = [&] {
        const float a = damping(v, b.pitch, b.damp, state);
        return a * a;
    }();
    CombLine line = v.line1; // local copies stay in registers across the buffer writes
    CombTap tp = tap;
    // Which of its modes the pipe settles in, and in which phase, follows the breath's first
    // milliseconds: the same breath in time gives the same note at every rate.
    runOnVoicedNoise(v, b.excite, state, noise, [&](auto breath) {
        addMonoSegment(b, [&] {
            const float u = breath();
            const float y = readCombLine(line, tp, b.invN);
            svfTwice(low, band, y + (u - 1.5f), t);
            writeCombLine(line, tp, dcBlock(line, saturate(band), k));
            // The damping shapes only the output here, not the loop.
            s = lowpass(s, band, aa);
            return s;
        });
    });
    commitCombLine(line, tp, b.invN, b.levelStep);
    v.line1 = line;
    v.stateA = s;
    v.svfLow = low;
    v.svfBand = band;
    v.noise = noise;
    finishCombSynOscBlock(b);
}

void CombSynOsc::processNoise(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    if (!combSynOscHasDelayBlock(static_cast<CombSynOscVoice*>(slot->voiceData)))
        return;
    CombSynOscBlock b = decodeCombSynOscBlock(*start, *count, slot, state);
    CombSynOscVoice& v = *b.voice;
    CombNoise noise = voiceNoise(v, b.excite, state);
    float s = b.excite ? 0.0f : v.stateA;
    const float a = damping(v, b.pitch, b.damp, state);
    const float aa = a * a;
    runOnVoicedNoise(v, b.excite, state, noise,
                     [&](auto draw) { addMonoSegment(b, [&] { return s = lowpass(s, whiteOf(draw()), aa); }); });
    v.noise = noise;
    v.stateA = s;
    finishCombSynOscBlock(b);
}

void CombSynOsc::processDC(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    if (!combSynOscHasDelayBlock(static_cast<CombSynOscVoice*>(slot->voiceData)))
        return;
    CombSynOscBlock b = decodeCombSynOscBlock(*start, *count, slot, state);
    CombSynOscGains g = startCombSynOscGains(b);
    for (int i = 0; i < b.n; ++i)
    {
        const float inL = b.inL[i];
        const float inR = b.inR[i];
        g.advance();
        b.outL[i] = inL + g.left;
        b.outR[i] = inR + g.right;
    }
    finishCombSynOscBlock(b);
}

namespace
{
// One draw of the crackle: a click where the noise's fifth power passes the threshold, as
// large as what lies above it; else what was held. // audio thread
inline float crackleStrike(float held, float threshold, CombNoise& noise)
{
    const float e = noise.white();
    const float r = e * e * e * e * e;
    return std::fabs(r) > threshold ? ((std::fabs(r) - threshold) / (1.0f - threshold)) * r : held;
}
} // namespace

void CombSynOsc::processCrackle(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    if (!combSynOscHasDelayBlock(static_cast<CombSynOscVoice*>(slot->voiceData)))
        return;
    CombSynOscBlock b = decodeCombSynOscBlock(*start, *count, slot, state);
    CombSynOscVoice& v = *b.voice;
    CombNoise noise = voiceNoise(v, b.excite, state);
    float s = v.stateA;
    float held = v.stateB;
    if (b.excite)
        s = held = 0.0f;
    const float a = damping(v, b.pitch, b.damp, state);
    const float aa = a * a;
    const float threshold = b.tone;
    const float rate = moduleSampleRate(state);
    if (rate == kVoicedSampleRate)
        addMonoSegment(b, [&] {
            held = crackleStrike(held, threshold, noise);
            s = lowpass(s, held, aa);
            held = 0.75f * held;
            return s;
        });
    else
    {
        // The crackle runs on the voiced rate's clock: its ticks draw and decay as each sample
        // does there, so the same clicks come at the same times with the same sizes at every
        // rate. Each tick's value is held for the tick's time, and a sample takes the mean of
        // what the ticks in it hold: the loop meets the same signal in time.
        const VoicedClock c = voicedClock(rate);
        float clock = b.excite ? 0.0f : v.crackleClock;
        addMonoSegment(b, [&] {
            const float x =
                voicedClockSample(clock, held, c, [&](float h) { return crackleStrike(0.75f * h, threshold, noise); });
            s = lowpass(s, x, aa);
            return s;
        });
        v.crackleClock = clock;
    }
    v.noise = noise;
    v.stateA = s;
    v.stateB = held;
    finishCombSynOscBlock(b);
}

namespace
{
// A tiny offset of alternating sign keeps the Damp filters' states out of the subnormal range.
const float kDampEpsilon = std::bit_cast<float>(0x2B8CBCCCu);

// A Damp voice's block: decoded, both filters designed for it, its gain ramp found.
// Inline: as calls, the designs would spill the routine's values around them.
[[gnu::always_inline]] inline CombSynOscBlock beginDampBlock(int start, int count, QZ_ProcessSlot* slot,
                                                             QZ_ProcessState* state, BiquadSeriesGains& gains)
{
    const CombSynOscShared* shared = CombSynOscDecode::sharedValues(start, count, slot, state);
    CombSynOscBlock b = decodeCombSynOscBlock(start, count, slot, state, shared);
    CombSynOscVoice& v = *b.voice;
    // The vibrato is read at the chunk's first control position here.
    const float base =
        (shared && shared->pitchShared
             ? shared->dampBase
             : b.value(kOscVtoD) * 0.36f * modValue(state, b.index(kOscVtoS), 0) + b.value(kOscTune) + 76.0f) +
        b.key;
    BiquadRampDesign::design(v.biquad1, clamp(base + 100.0f * b.tone, 24.0f, 150.0f), 0.0f, state, b.excite, b.invN,
                             false);
    BiquadRampDesign::design(v.biquad2, clamp(base + 100.0f * b.damp, 24.0f, 150.0f), 0.0f, state, b.excite, b.invN,
                             true);
    const CombSynOscGains g = startCombSynOscGains(b);
    gains = {g.left, g.right, g.stepL, g.stepR};
    return b;
}
} // namespace

void CombSynOsc::processDamp(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    if (!combSynOscHasDelayBlock(static_cast<CombSynOscVoice*>(slot->voiceData)))
        return;
    BiquadSeriesGains gains;
    CombSynOscBlock b = beginDampBlock(*start, *count, slot, state, gains);
    CombSynOscVoice& v = *b.voice;
    if (plainLoops())
        runBiquadSeriesScalar(v.biquad1, v.biquad2, b.inL, b.inR, b.outL, b.outR, b.n, kDampEpsilon, gains);
#if defined(QZ_BIQUAD_SERIES_WIDE_LANES)
    else if (wideLanes())
        runBiquadSeriesWide(v.biquad1, v.biquad2, b.inL, b.inR, b.outL, b.outR, b.n, kDampEpsilon, gains);
#endif
    else
        runBiquadSeries(v.biquad1, v.biquad2, b.inL, b.inR, b.outL, b.outR, b.n, kDampEpsilon, gains);
    finishCombSynOscBlock(b);
}

void CombSynOsc::processDampVoices(int* start, int* count, QZ_ProcessSlot* first, QZ_ProcessState* firstState,
                                   QZ_ProcessSlot* second, QZ_ProcessState* secondState)
{
    if (plainLoops() || !combSynOscHasDelayBlock(static_cast<CombSynOscVoice*>(first->voiceData)) ||
        !combSynOscHasDelayBlock(static_cast<CombSynOscVoice*>(second->voiceData)))
    {
        int s = *start;
        int n = *count;
        processDamp(&s, &n, first, firstState);
        s = *start;
        n = *count;
        processDamp(&s, &n, second, secondState);
        return;
    }
    BiquadSeriesGains gainsA;
    BiquadSeriesGains gainsB;
    CombSynOscBlock a = beginDampBlock(*start, *count, first, firstState, gainsA);
    CombSynOscBlock b = beginDampBlock(*start, *count, second, secondState, gainsB);
    CombSynOscVoice& va = *a.voice;
    CombSynOscVoice& vb = *b.voice;
    const BiquadSeriesVoice one{va.biquad1, va.biquad2, a.inL, a.inR, a.outL, a.outR, gainsA};
    const BiquadSeriesVoice two{vb.biquad1, vb.biquad2, b.inL, b.inR, b.outL, b.outR, gainsB};
#if defined(QZ_BIQUAD_SERIES_WIDE_LANES)
    if (wideLanes())
        runBiquadSeriesVoicesWide(one, two, a.n, kDampEpsilon);
    else
#endif
        runBiquadSeriesVoices(one, two, a.n, kDampEpsilon);
    finishCombSynOscBlock(a);
    finishCombSynOscBlock(b);
}

void CombSynOsc::processDampQuad(int* start, int* count, QZ_ProcessSlot* const slots[4],
                                 QZ_ProcessState* const states[4])
{
    bool quad = !plainLoops() && wideLanes();
    for (int j = 0; j < 4; ++j)
        quad = quad && combSynOscHasDelayBlock(static_cast<CombSynOscVoice*>(slots[j]->voiceData));
    if (!quad)
    {
        for (int j = 0; j < 4; j += 2)
        {
            int s = *start;
            int n = *count;
            processDampVoices(&s, &n, slots[j], states[j], slots[j + 1], states[j + 1]);
        }
        return;
    }
#if defined(QZ_BIQUAD_SERIES_WIDE_LANES)
    BiquadSeriesGains gains[4];
    CombSynOscBlock b[4] = {beginDampBlock(*start, *count, slots[0], states[0], gains[0]),
                            beginDampBlock(*start, *count, slots[1], states[1], gains[1]),
                            beginDampBlock(*start, *count, slots[2], states[2], gains[2]),
                            beginDampBlock(*start, *count, slots[3], states[3], gains[3])};
    const auto voice = [&](int j)
    {
        CombSynOscVoice& v = *b[j].voice;
        return BiquadSeriesVoice{v.biquad1, v.biquad2, b[j].inL, b[j].inR, b[j].outL, b[j].outR, gains[j]};
    };
    const BiquadSeriesVoice v0 = voice(0), v1 = voice(1), v2 = voice(2), v3 = voice(3);
    const BiquadSeriesVoice* const voices[4] = {&v0, &v1, &v2, &v3};
    runBiquadSeriesVoicesQuad(voices, b[0].n, kDampEpsilon);
    for (CombSynOscBlock& block : b)
        finishCombSynOscBlock(block);
#endif
}

void CombSynOsc::processResonator(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    if (!combSynOscHasDelayBlock(static_cast<CombSynOscVoice*>(slot->voiceData)))
        return;
    CombSynOscBlock b = decodeCombSynOscBlock(*start, *count, slot, state);
    CombSynOscVoice& v = *b.voice;
    // Negated feedback rings at half the delay's frequency: the 12 semitones restore the pitch.
    const float base = b.vib + b.value(kOscTune) + 76.0f + 12.0f + b.key;
    const float a = damping(v, base, b.damp, state);
    const float aa = a * a;
    const float k = slowBlocker(state);
    const CombLoop loop = dampedLoop(aa, k, kCombLoopInverted);
    CombTap tapL;
    CombTap tapR;
    pitchToDelay(v.line1, tapL, base + b.detune, 1.0f, state, b.excite, loop);
    pitchToDelay(v.line2, tapR, base - b.detune, 1.0f, state, b.excite, loop);
    float sL = v.stateA;
    float sR = v.stateB;
    if (b.excite)
        sL = sR = 0.0f;
    const float inputGain = b.tone;
    CombSynOscGains g = startCombSynOscGains(b);
    CombLine line1 = v.line1; // local copies stay in registers across the buffer writes
    CombLine line2 = v.line2;
    CombTap tL = tapL;
    CombTap tR = tapR;
    for (int i = 0; i < b.n; ++i)
    {
        const float inL = b.inL[i];
        const float inR = b.inR[i];
        g.advance();
        const float yL = -readCombLine(line1, tL, b.invN);
        sL = lowpass(sL, yL, aa);
        writeCombLine(line1, tL, dcBlock(line1, inL * inputGain + sL, k));
        const float yR = -readCombLine(line2, tR, b.invN);
        sR = lowpass(sR, yR, aa);
        writeCombLine(line2, tR, dcBlock(line2, inR * inputGain + sR, k));
        b.outL[i] = sL * g.left;
        b.outR[i] = sR * g.right;
    }
    commitCombLine(line1, tL, b.invN, b.levelStep);
    commitCombLine(line2, tR, b.invN, b.levelStep);
    v.line1 = line1;
    v.line2 = line2;
    v.stateA = sL;
    v.stateB = sR;
    finishCombSynOscBlock(b);
}

void CombSynOsc::processStressor(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
{
    if (!combSynOscHasDelayBlock(static_cast<CombSynOscVoice*>(slot->voiceData)))
        return;
    CombSynOscBlock b = decodeCombSynOscBlock(*start, *count, slot, state);
    CombSynOscVoice& v = *b.voice;
    const float base = b.vib + b.value(kOscTune) + 76.0f + b.key;
    const float a = damping(v, base, b.damp, state);
    const float aa = a * a;
    const float k = slowBlocker(state);
    const CombLoop loop = dampedLoop(aa, k, kCombLoopOversampled);
    CombTap tapL;
    CombTap tapR;
    pitchToDelay(v.line1, tapL, base + b.detune, 1.0f, state, b.excite, loop);
    pitchToDelay(v.line2, tapR, base - b.detune, 1.0f, state, b.excite, loop);
    float sL = v.stateA;
    float sR = v.stateB;
    if (b.excite)
    {
        sL = sR = 0.0f;
        v.oversampler[0] = CombSynOscOversampler{};
        v.oversampler[1] = CombSynOscOversampler{};
    }
    const float drive = 8.0f * b.tone;
    CombSynOscGains g = startCombSynOscGains(b);
    CombLine line1 = v.line1; // local copies stay in registers across the buffer writes
    CombLine line2 = v.line2;
    CombTap tL = tapL;
    CombTap tR = tapR;
    CombSynOscOversampler overL = v.oversampler[0];
    CombSynOscOversampler overR = v.oversampler[1];
    for (int i = 0; i < b.n; ++i)
    {
        const float inL = b.inL[i];
        const float inR = b.inR[i];
        g.advance();
        sL = lowpass(sL, readCombLine(line1, tL, b.invN) + inL, aa);
        writeCombLine(line1, tL, dcBlock(line1, oversampledSaturate(overL, drive * sL), k));
        b.outL[i] = sL * g.left + inL;
        sR = lowpass(sR, readCombLine(line2, tR, b.invN) + inR, aa);
        writeCombLine(line2, tR, dcBlock(line2, oversampledSaturate(overR, drive * sR), k));
        b.outR[i] = sR * g.right + inR;
    }
    commitCombLine(line1, tL, b.invN, b.levelStep);
    commitCombLine(line2, tR, b.invN, b.levelStep);
    v.line1 = line1;
    v.line2 = line2;
    v.oversampler[0] = overL;
    v.oversampler[1] = overR;
    v.stateA = sL;
    v.stateB = sR;
    finishCombSynOscBlock(b);
}
