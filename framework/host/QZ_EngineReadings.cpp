// Copies of the engine's meters and complex blocks, handed from the engine's lock holder to
// the GUI thread through three buffers.
#include "QZ_EngineReadings.h"

#include "QZ_AudioMan.h"
#include "QZ_AudioObject.h"
#include "QZ_Types.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace
{
constexpr std::size_t kAlignment = 8;
constexpr std::size_t kBufferAlignment = 64;
constexpr float kNothingHeld = -std::numeric_limits<float>::infinity();

std::size_t aligned(std::size_t bytes, std::size_t to)
{
    return (bytes + to - 1) / to * to;
}
} // namespace

void QZ_EngineReadings::layOut(QZ_AudioMan& engine)
{
    entries.clear();
    peakCount = 0;
    float* const peakMeters[] = {engine.getMeterValuePointer(QZ_AudioMan::kInputPeak),
                                 engine.getMeterValuePointer(QZ_AudioMan::kOutputPeak),
                                 engine.getMeterValuePointer(QZ_AudioMan::kMidiActivity)};
    const int count = engine.getNumParameters(false);
    entryOf.assign(count > 0 ? std::size_t(count) : 0, -1);
    std::size_t end = 0;
    for (int i = 0; i < count; ++i)
    {
        const QZ_ParameterInfo* info = engine.getParameterInfo(i, false);
        QZ_AudioObject* module = info ? engine.getModule(info->moduleIndex) : nullptr;
        if (!module || module == engine.getInterCom())
            continue;
        int size = -1;
        bool computed = false;
        if (info->baseType() == k_meter)
            size = 0;
        else if (info->baseType() == k_complex && info->maxValue >= 1.0f)
        {
            // A block the module holds, or level data the engine computes from its meters; a
            // queue, which a read takes from, stays with the engine.
            const bool held = module->getParameterValuePointer(info->moduleParamIndex) != nullptr;
            computed = !held;
            if (held || info->type == k_complexLevels)
                size = static_cast<int>(info->maxValue);
        }
        if (size < 0)
            continue;
        if (size == 0 && peakCount < kMaxPeaks)
        {
            const void* value = module->getParameterValuePointer(info->moduleParamIndex);
            for (float* meter : peakMeters)
                if (value == meter)
                    peaks[peakCount++] = Peak{static_cast<int>(end), meter, kNothingHeld};
        }
        entryOf[std::size_t(i)] = static_cast<int>(entries.size());
        entries.push_back(Entry{i, static_cast<int>(end), size, module, info->moduleParamIndex, computed});
        end = aligned(end + (size == 0 ? sizeof(float) : std::size_t(size)), kAlignment);
    }
    stride = aligned(end > 0 ? end : kAlignment, kBufferAlignment);
    storage.reset(new unsigned char[3 * stride]());
    held.resize(count);
    back = 2;
    front = 0;
    handedOver.store(1, std::memory_order_relaxed);
    publicationCount.store(0, std::memory_order_relaxed);
    copy(engine);
    take();
}

bool QZ_EngineReadings::publish(QZ_AudioMan& engine, bool force, QZ_GuiChangeQueue& editor)
{
    if (!storage)
        return false;
    // Nothing held, no editor open: a block's usual case without an editor costs two looks.
    const bool open = editorOpen.load(std::memory_order_acquire);
    if (!force && !open && held.empty())
        return false;
    // An open editor's block copies only when the editor asked since the last copy: one look
    // at a flag, and an exchange only when it is set.
    const bool asked = open && copyWanted.load(std::memory_order_relaxed) &&
                       copyWanted.exchange(false, std::memory_order_acquire);
    // Peaks held for an editor since closed are not the next one's.
    if (open)
        if (const unsigned opening = openings.load(std::memory_order_relaxed); opening != peaksHeldFor)
        {
            peaksHeldFor = opening;
            for (int k = 0; k < peakCount; ++k)
                peaks[k].highest = kNothingHeld;
        }
    const bool presetChanged = held.takePresetChanged();
    const bool copied = force || asked || presetChanged;
    if (copied)
        copy(engine);
    else if (open)
    {
        // Held for the copy that comes: a mark goes to the editor only with a copy that holds it.
        holdPeaks();
        return false;
    }
    held.drainParameters([&](int index) { editor.markParameter(index); });
    if (presetChanged)
        editor.markPresetChanged();
    return copied;
}

void QZ_EngineReadings::holdPeaks()
{
    for (int k = 0; k < peakCount; ++k)
    {
        Peak& p = peaks[k];
        p.highest = std::max(p.highest, std::atomic_ref<float>(*p.meter).load(std::memory_order_relaxed));
    }
}

void QZ_EngineReadings::copy(QZ_AudioMan& engine)
{
    unsigned char* to = buffer(back);
    for (const Entry& e : entries)
    {
        if (e.size == 0)
        {
            const float value = engine.getParameterValue(e.index, false);
            std::memcpy(to + e.offset, &value, sizeof value);
        }
        else if (const void* from = e.computed ? e.module->getParameterData(e.port)
                                                : e.module->getParameterValuePointer(e.port))
            std::memcpy(to + e.offset, from, std::size_t(e.size));
        else
            std::memset(to + e.offset, 0, std::size_t(e.size));
    }
    // A peak the blocks since the last copy held, higher than the meter reads now.
    for (int k = 0; k < peakCount; ++k)
    {
        Peak& p = peaks[k];
        float now = 0.0f;
        std::memcpy(&now, to + p.offset, sizeof now);
        if (p.highest > now)
            std::memcpy(to + p.offset, &p.highest, sizeof p.highest);
        p.highest = kNothingHeld;
    }
    back = handedOver.exchange(back | kFresh, std::memory_order_acq_rel) & kBufferMask;
    publicationCount.fetch_add(1, std::memory_order_relaxed);
}

bool QZ_EngineReadings::take()
{
    // Asked after the swap: a copy handed over meanwhile waits for the next take.
    const bool fresh = (handedOver.load(std::memory_order_acquire) & kFresh) != 0;
    if (fresh)
        front = handedOver.exchange(front, std::memory_order_acq_rel) & kBufferMask;
    copyWanted.store(true, std::memory_order_release);
    return fresh;
}

const void* QZ_EngineReadings::shown(int index) const
{
    if (!rendering.load(std::memory_order_acquire) || !holds(index))
        return nullptr;
    return buffer(front) + entries[std::size_t(entryOf[std::size_t(index)])].offset;
}

bool QZ_EngineReadings::holds(int index) const
{
    return index >= 0 && std::size_t(index) < entryOf.size() && entryOf[std::size_t(index)] >= 0;
}
