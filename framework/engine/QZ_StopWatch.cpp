// Block timing and the CPU load it gives.
#include "QZ_StopWatch.h"

#include "QZ_PlatformTimers.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"

QZ_StopWatch::QZ_StopWatch(QZ_AudioMan* inManager, const char* inName, int inMode, QZ_StopWatch* inParent)
    : QZ_AudioObject(inManager, inName), mode(inMode), parent(inParent)
{
    update(0x10, 0, 2, 0, 0);
}

QZ_StopWatch::QZ_StopWatch() : QZ_AudioObject(nullptr, "StopWatch")
{
    update(0x10, 0, 2, 0, 0);
    // A virtual call would not reach a subclass yet: the real clock.
    startTime = nowNanoseconds();
    running = true;
}

QZ_StopWatch::~QZ_StopWatch()
{
    QZ_STD::trace("max CPU @ %s: %f", typeName(), maxLoad);
}

std::uint64_t QZ_StopWatch::nowNanoseconds()
{
    return QZ_Platform::monotonicMicroseconds() * 1000u;
}

QZ_StopWatch* QZ_StopWatch::root()
{
    QZ_StopWatch* watch = this;
    while (watch->parent)
        watch = watch->parent;
    return watch;
}

const QZ_StopWatch* QZ_StopWatch::root() const
{
    const QZ_StopWatch* watch = this;
    while (watch->parent)
        watch = watch->parent;
    return watch;
}

void QZ_StopWatch::startStop(int action, int samples, float sampleRate)
{
    QZ_ThreadCheck::assertAudioThread();
    QZ_StopWatch* watch = root();
    if (action == 0)
    {
        if (watch->running)
        {
            QZ_STD::trace("StopWatch %s started while running", typeName());
            return;
        }
        watch->startTime = watch->now();
        watch->running = true;
        return;
    }
    if (action != 1)
        return;
    if (!watch->running)
    {
        QZ_STD::trace("StopWatch %s stopped while idle", typeName());
        return;
    }
    watch->stopTime = watch->now();
    watch->running = false;
    if (samples > 0)
        for (int counter = 0; counter < samples; counter += 64)
        {
            // No division: the next slot, wrapped.
            watch->ringPos = watch->ringPos + 1 == kHistory ? 0 : watch->ringPos + 1;
            watch->timeSum -= watch->ringTime[watch->ringPos];
            watch->sampleSum -= watch->ringSamples[watch->ringPos];
            watch->ringTime[watch->ringPos] = 0;
            watch->ringSamples[watch->ringPos] = 0;
        }
    const std::uint64_t duration = watch->stopTime - watch->startTime;
    const std::uint64_t count = samples > 0 ? static_cast<std::uint64_t>(samples) : 0u;
    watch->ringTime[watch->ringPos] = duration;
    watch->ringSamples[watch->ringPos] = count;
    watch->timeSum += duration;
    watch->sampleSum += count;
    if (watch->sampleSum > 0)
    {
        // Whole microseconds per sample, truncated.
        const std::uint64_t q = watch->timeSum / (watch->sampleSum * 1000u);
        watch->load = static_cast<double>(q) * static_cast<double>(sampleRate) * 100.0 * 1e-6;
        if (watch->load > watch->maxLoad)
            watch->maxLoad = watch->load;
    }
}

std::uint64_t QZ_StopWatch::getElapsed()
{
    QZ_StopWatch* watch = root();
    return watch->running ? watch->now() - watch->startTime : watch->stopTime - watch->startTime;
}

void QZ_StopWatch::processBlock(int* /*start*/, int* count, QZ_ProcessSlot* /*slot*/, QZ_ProcessState* state)
{
    QZ_ThreadCheck::assertAudioThread();
    startStop(mode, *count * 16, state ? state->sampleRate : 44100.0f);
}
