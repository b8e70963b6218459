// Block timing and the CPU load it gives.
#include "QZ_StopWatch.h"

#include "QZ_PlatformTimers.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"

#include <algorithm>

QZ_StopWatch::QZ_StopWatch(QZ_AudioMan* inManager, const char* inName, int inMode, QZ_StopWatch* inParent)
    : QZ_AudioObject(inManager, inName), mode(inMode), parent(inParent), onCounter(true)
{
    update(0x10, 0, 2, 0, 0);
    // The counter's first read, here rather than on the audio thread.
    QZ_Platform::counterNanoseconds();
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

std::uint64_t QZ_StopWatch::now() const
{
    if (onCounter)
        return QZ_Platform::counterNanoseconds() / 1000u * 1000u;
    return nowNanoseconds();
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
    // Only this thread writes the times; the release orders them before `running` for the
    // idle tick's reads.
    if (action == 0)
    {
        if (watch->running.load(std::memory_order_relaxed))
        {
            QZ_STD::trace("StopWatch %s started while running", typeName());
            return;
        }
        watch->startTime.store(watch->now(), std::memory_order_relaxed);
        watch->running.store(true, std::memory_order_release);
        return;
    }
    if (action != 1)
        return;
    if (!watch->running.load(std::memory_order_relaxed))
    {
        QZ_STD::trace("StopWatch %s stopped while idle", typeName());
        return;
    }
    const std::uint64_t stop = watch->now();
    watch->stopTime.store(stop, std::memory_order_relaxed);
    watch->running.store(false, std::memory_order_release);
    watch->recordBlock(stop - watch->startTime.load(std::memory_order_relaxed), samples, sampleRate);
}

void QZ_StopWatch::recordBlock(std::uint64_t duration, int samples, float sampleRate)
{
    int pos = ringPos;
    std::uint64_t times = timeSum;
    std::uint64_t counts = sampleSum;
    // One slot freed per started 64 samples; a block that frees them all clears the history.
    const int freed = samples > 0 ? (samples - 1) / 64 + 1 : 0;
    if (freed >= kHistory)
    {
        std::fill_n(ringTime, kHistory, 0u);
        std::fill_n(ringSamples, kHistory, 0u);
        times = 0;
        counts = 0;
        pos = (pos + freed) % kHistory;
    }
    else
        for (int i = 0; i < freed; ++i)
        {
            // No division: the next slot, wrapped.
            pos = pos + 1 == kHistory ? 0 : pos + 1;
            times -= ringTime[pos];
            counts -= ringSamples[pos];
            ringTime[pos] = 0;
            ringSamples[pos] = 0;
        }
    const std::uint64_t count = samples > 0 ? static_cast<std::uint64_t>(samples) : 0u;
    ringTime[pos] = duration;
    ringSamples[pos] = count;
    times += duration;
    counts += count;
    ringPos = pos;
    timeSum = times;
    sampleSum = counts;
    if (counts == 0)
        return;
    // Whole microseconds per sample, truncated; the last quotient usually still holds.
    const std::uint64_t divisor = counts * 1000u;
    std::uint64_t q = perSample;
    const unsigned __int128 below = static_cast<unsigned __int128>(q) * divisor;
    if (below > times || times - below >= divisor)
        q = perSample = times / divisor;
    load = static_cast<double>(q) * static_cast<double>(sampleRate) * 100.0 * 1e-6;
    if (load > maxLoad)
        maxLoad = load;
}

void QZ_StopWatch::startBlock(bool quietStart)
{
    QZ_ThreadCheck::assertAudioThread();
    if (quietStart && lastQuiet && untimedLeft > 0)
    {
        --untimedLeft;
        blockTimed = false;
        return;
    }
    blockTimed = true;
    startStop(0, 0, 0.0f);
}

int QZ_StopWatch::quietRunBlocks(int samples)
{
    // Small blocks run long: the run lasts kQuietSamples samples, but never fewer blocks.
    const int bySamples = samples > 0 ? kQuietSamples / samples : 0;
    return bySamples > kQuietSampling ? bySamples : kQuietSampling;
}

void QZ_StopWatch::stopBlock(bool quietEnd, int samples, float sampleRate)
{
    QZ_ThreadCheck::assertAudioThread();
    // A run that turns busy is read again from its next block on.
    if (!quietEnd)
        untimedLeft = 0;
    if (!blockTimed)
    {
        recordBlock(quietDuration, samples, sampleRate);
        lastQuiet = quietEnd;
        blockTimed = true;
        return;
    }
    const bool wasRunning = running.load(std::memory_order_relaxed);
    startStop(1, samples, sampleRate);
    if (wasRunning && quietEnd)
    {
        quietDuration = stopTime.load(std::memory_order_relaxed) - startTime.load(std::memory_order_relaxed);
        untimedLeft = quietRunBlocks(samples) - 1;
    }
    lastQuiet = quietEnd && wasRunning;
}

std::uint64_t QZ_StopWatch::getElapsed()
{
    QZ_StopWatch* watch = root();
    if (!watch->running.load(std::memory_order_acquire))
        return watch->stopTime.load(std::memory_order_relaxed) - watch->startTime.load(std::memory_order_relaxed);
    const std::uint64_t start = watch->startTime.load(std::memory_order_relaxed);
    // From another thread the counter may read a hair before the audio thread's start.
    const std::uint64_t at = watch->now();
    return at > start ? at - start : 0u;
}

void QZ_StopWatch::processBlock(int* /*start*/, int* count, QZ_ProcessSlot* /*slot*/, QZ_ProcessState* state)
{
    QZ_ThreadCheck::assertAudioThread();
    startStop(mode, *count * 16, state ? state->sampleRate : 44100.0f);
}
