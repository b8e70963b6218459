// Latency-compensated bypass: per-channel delay lines that hold the dry input while the
// plug-in plays and give it back, delayed by the reported latency plus one sample, while it is
// bypassed.
#include "QZ_AudioMan.h"

#include "QZ_PlatformZeroedPages.h"
#include "QZ_ProcessState.h"
#include "QZ_SampleDelay.h"

#include <cstddef>
#include <new>

namespace
{
constexpr int kBypassLineSamples = 4096;
constexpr std::size_t kBypassLines = 16;

// Floats from one line's block to the next: its ring and guards, in whole 16-byte steps.
std::size_t bypassStride()
{
    return (sampleDelay::ringFloats(kBypassLineSamples) + 3) & ~std::size_t{3};
}

int busChannelCount(const QZ_ProcessDescription& description)
{
    const int n = description.channelsPerBus;
    return n < 0 ? 0 : (n > 16 ? 16 : n);
}
} // namespace

void QZ_AudioMan::createBypassDelayLines()
{
    // A line for each channel of the bus, the most renderBypass and feedBypassDelay use, and
    // every line's ring in one block of resident zero pages: a clear of fresh heap blocks
    // faulted each page in on its own.
    static_assert(sizeof bypassDelays / sizeof bypassDelays[0] == kBypassLines);
    const auto wanted = static_cast<std::size_t>(busChannelCount(description));
    if (bypassMemory && bypassLineCount >= wanted)
        return;
    freeBypassDelayLines();
    if (wanted == 0)
        return;
    bypassMemory = static_cast<float*>(QZ_Platform::allocateZeroedPages(sizeof(float) * bypassStride() * wanted));
    if (!bypassMemory)
        throw std::bad_alloc();
    bypassLineCount = wanted;
    for (std::size_t i = 0; i < wanted; ++i)
        bypassDelays[i] = new sampleDelay(kBypassLineSamples, bypassMemory + i * bypassStride());
}

void QZ_AudioMan::freeBypassDelayLines()
{
    for (sampleDelay*& line : bypassDelays)
    {
        delete line;
        line = nullptr;
    }
    QZ_Platform::freeZeroedPages(bypassMemory, sizeof(float) * bypassStride() * bypassLineCount);
    bypassMemory = nullptr;
    bypassLineCount = 0;
}

void QZ_AudioMan::feedBypassDelay()
{
    if (!processState)
        return;
    const QZ_ProcessState& state = *processState;
    const int n = state.blockLength;
    const int channels = busChannelCount(description);
    for (int i = 0; i < channels; ++i)
    {
        const float* in = state.inputs[i];
        sampleDelay* line = bypassDelays[i];
        if (!in || !line)
            continue;
        for (int k = 0; k < n; ++k)
            line->write(in[k]);
    }
    bypassFed = true;
}

int QZ_AudioMan::renderBypass()
{
    bypassFed = false;
    if (!processState)
        return 0;
    QZ_ProcessState& state = *processState;
    const int n = state.blockLength > 0 ? state.blockLength : 0;
    const int channels = busChannelCount(description);
    const int latency = description.latency > 0 ? description.latency : 0;
    int handled = 0;
    for (; handled < channels; ++handled)
    {
        const float* in = state.inputs[handled];
        float* out = state.outputs[handled];
        sampleDelay* line = bypassDelays[handled];
        if (!in || !out || !line)
            break;
        line->set(latency);
        // Sample by sample, so an output that is also the input still works.
        for (int k = 0; k < n; ++k)
            out[k] = line->read(in[k]);
    }
    measureLevels(0, handled, n);
    measureLevels(1, handled, n);
    for (int c = 0; c < handled; ++c)
    {
        levels[16 + c] = 0.0f;
        levels[48 + c] = 0.0f;
    }
    return handled;
}
