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
    float loudestRms = 0.0f;
    float loudestPeak = 0.0f;
    for (int i = 0; i < channels; ++i)
    {
        const float* samples = pointers[i];
        if (!samples)
        {
            peak[i] = 0.0f;
            rms[i] = -1.0f;
            continue;
        }
        // An empty block would divide by zero and the NaN would stay in the feedback.
        if (n > 0)
        {
            float p = peak[i];
            float sum = 0.0f;
            // Silence on a settled meter changes nothing but the RMS's decay; the test is
            // quick, where the peak's decay is one long chain of dependent steps.
            bool settled = p == 0.0f;
            if (settled && !silent)
                settled = QZ_FloatRows::allZero(samples, n);
            for (int k = 0; !settled && k < n; ++k)
            {
                const float x = samples[k];
                const float decayed = p * 0.999f;
                const float magnitude = std::fabs(x);
                p = magnitude > decayed ? magnitude : decayed;
                sum += x * x;
            }
            const float previous = rms[i] > 0.0f ? rms[i] : 0.0f;
            peak[i] = p;
            // Silence adds nothing: no division and root on the way.
            rms[i] = settled ? 0.93f * previous : std::sqrt(sum * (0.03f / static_cast<float>(n))) + 0.93f * previous;
        }
        if (rms[i] > loudestRms)
            loudestRms = rms[i];
        if (peak[i] > loudestPeak)
            loudestPeak = peak[i];
    }
    const int firstUnused = channels < 0 ? 0 : channels;
    int& clearedFrom = levelsClearedFrom[which == 0 ? 0 : 1];
    for (int i = firstUnused; i < clearedFrom; ++i)
    {
        peak[i] = 0.0f;
        rms[i] = -1.0f;
    }
    clearedFrom = firstUnused;
    meters[which == 0 ? kInputVU : kOutputVU] = QZ_math::ampToDb(loudestRms);
    meters[which == 0 ? kInputPeak : kOutputPeak] = QZ_math::ampToDb(loudestPeak);
}
