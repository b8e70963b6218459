// The audio manager's level meters.
#include "QZ_AudioMan.h"

#include "QZ_FloatRows.h"
#include "QZ_Math.h"
#include "QZ_ProcessState.h"
#include "QZ_ThreadCheck.h"

#include <cmath>
#include <cstdint>
#include <cstring>

float QZ_AudioMan::getInputLevel(int index)
{
    levelHold = kLevelHold;
    return (index >= 0 && index < 32) ? levels[index] : 0.0f;
}

float QZ_AudioMan::getOutputLevel(int index)
{
    levelHold = kLevelHold;
    return (index >= 0 && index < 32) ? levels[32 + index] : 0.0f;
}

namespace
{
// One channel's meter over a block: the peak's decay, then the level's sum of squares.
struct MeterChain
{
    const float* samples;
    float peak;
    float sum;
};

// One sample of a channel's meter: the peak decays or jumps to the sample, its square adds up.
inline void meterStep(float& peak, float& sum, float x)
{
    const float decayed = peak * 0.999f;
    const float magnitude = std::fabs(x);
    peak = magnitude > decayed ? magnitude : decayed;
    sum += x * x;
}

void runMeter(MeterChain& m, int n)
{
    float p = m.peak;
    float sum = 0.0f;
    for (int k = 0; k < n; ++k)
        meterStep(p, sum, m.samples[k]);
    m.peak = p;
    m.sum = sum;
}

// Two channels' chains in one loop: each is one long run of dependent steps, and side by side
// they overlap. Locals, so the chains stay in registers across the loop.
void runMeterPair(MeterChain& a, MeterChain& b, int n)
{
    float pa = a.peak;
    float pb = b.peak;
    float sumA = 0.0f;
    float sumB = 0.0f;
    for (int k = 0; k < n; ++k)
    {
        meterStep(pa, sumA, a.samples[k]);
        meterStep(pb, sumB, b.samples[k]);
    }
    a.peak = pa;
    a.sum = sumA;
    b.peak = pb;
    b.sum = sumB;
}
// The levels and peaks of a block's channels (n > 0). Out of line: its chains take a frame an
// idle block's meters at rest need not set up.
[[gnu::noinline]] void measureChannels(float* const* pointers, float* rms, float* peak, int channels, int n, bool silent)
{
    MeterChain chains[16];
    int unsettled[16];
    int pending = 0;
    for (int i = 0; i < channels; ++i)
    {
        const float* samples = pointers[i];
        if (!samples)
            continue;
        // Silence on a settled meter changes nothing but the RMS's decay; the test is
        // quick, where the peak's decay is one long chain of dependent steps. Such a
        // channel, an idle block's every one, is done here and takes no chain.
        bool settled = peak[i] == 0.0f;
        if (settled && !silent)
            settled = QZ_FloatRows::allZero(samples, n);
        if (settled)
        {
            // Silence adds nothing: no division and root on the way.
            rms[i] = 0.93f * (rms[i] > 0.0f ? rms[i] : 0.0f);
            continue;
        }
        chains[pending] = MeterChain{samples, peak[i], 0.0f};
        unsettled[pending++] = i;
    }
    int next = 0;
    for (; next + 1 < pending; next += 2)
        runMeterPair(chains[next], chains[next + 1], n);
    if (next < pending)
        runMeter(chains[next], n);
    for (int u = 0; u < pending; ++u)
    {
        const int i = unsettled[u];
        const MeterChain& m = chains[u];
        const float previous = rms[i] > 0.0f ? rms[i] : 0.0f;
        peak[i] = m.peak;
        rms[i] = std::sqrt(m.sum * (0.03f / static_cast<float>(n))) + 0.93f * previous;
    }
}

// Whether the block leaves every channel's meter as it stands: a missing channel reads cleared
// (peak 0, RMS -1), a present one of a silent block has neither peak nor RMS left to decay.
bool metersAtRest(float* const* pointers, const float* rms, const float* peak, int channels, bool silent)
{
    for (int i = 0; i < channels; ++i)
    {
        if (peak[i] != 0.0f)
            return false;
        if (pointers[i] ? !(silent && rms[i] == 0.0f) : rms[i] != -1.0f)
            return false;
    }
    return true;
}
} // namespace

void QZ_AudioMan::measureLevels(int which, int channels, int n, bool silent)
{
    QZ_ThreadCheck::assertAudioThread();
    if (!processState)
        return;
    float* rms = levels + (which == 0 ? 0 : 32);
    float* peak = rms + 16;
    float* const* pointers = which == 0 ? processState->inputs : processState->outputs;
    if (channels > 16)
        channels = 16;
    int& clearedFrom = levelsClearedFrom[which == 0 ? 0 : 1];
    // An idle block's usual case: every meter already at rest, which a silent block or a
    // missing channel leaves as it is; the loudest is then nothing.
    if (n > 0 && channels > 0 && clearedFrom <= channels && metersAtRest(pointers, rms, peak, channels, silent))
    {
        clearedFrom = channels;
        meters[which == 0 ? kInputVU : kOutputVU] = QZ_math::ampToDb(0.0f);
        meters[which == 0 ? kInputPeak : kOutputPeak] = QZ_math::ampToDb(0.0f);
        return;
    }
    // An empty block would divide by zero and the NaN would stay in the feedback.
    if (n > 0)
        measureChannels(pointers, rms, peak, channels, n, silent);
    float loudestRms = 0.0f;
    float loudestPeak = 0.0f;
    for (int i = 0; i < channels; ++i)
    {
        if (!pointers[i])
        {
            peak[i] = 0.0f;
            rms[i] = -1.0f;
            continue;
        }
        if (rms[i] > loudestRms)
            loudestRms = rms[i];
        if (peak[i] > loudestPeak)
            loudestPeak = peak[i];
    }
    const int firstUnused = channels < 0 ? 0 : channels;
    for (int i = firstUnused; i < clearedFrom; ++i)
    {
        peak[i] = 0.0f;
        rms[i] = -1.0f;
    }
    clearedFrom = firstUnused;
    meters[which == 0 ? kInputVU : kOutputVU] = QZ_math::ampToDb(loudestRms);
    meters[which == 0 ? kInputPeak : kOutputPeak] = QZ_math::ampToDb(loudestPeak);
}
