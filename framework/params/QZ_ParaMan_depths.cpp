// Which modulation buffers change nothing: every selector that reads one scales it by a depth
// of 0. The pairs of selector and depth are found once with the table (initialising thread);
// the core process looks at their cells and at the matrix slots after each parameter pass
// (audio thread), so a modulator can leave out work no reader would hear.
#include "QZ_AudioObject.h"
#include "QZ_AudioMan.h"
#include "QZ_CircuitObject.h"
#include "QZ_ParaMan.h"
#include "QZ_ProcessState.h"

#include <cstdint>

namespace
{
constexpr int kMarkedBuffers = 64;

std::uint64_t bufferBit(int buffer)
{
    return buffer >= 1 && buffer < kMarkedBuffers ? std::uint64_t{1} << buffer : 0;
}
} // namespace

void QZ_ParaMan::pairSourceDepths()
{
    quietBuffersStale.store(true, std::memory_order_release);
    numSourceReaders = 0;
    sourceReaders.reset();
    QZ_AudioObject* root = manager ? manager->getMainCircuit() : nullptr;
    if (!root || !params_Info || numParams <= 0)
        return;
    int selectors = 0;
    for (int i = 0; i < numParams; ++i)
        selectors += params_Info[i].hasFlag(kPF_modSource) ? 1 : 0;
    if (selectors == 0)
        return;
    sourceReaders.reset(new SourceReader[static_cast<std::size_t>(selectors)]);
    QZ_AudioObject::ParameterCursor cursor;
    for (int i = 0; i < numParams; ++i)
    {
        const QZ_ParameterInfo& info = params_Info[i];
        if (!info.hasFlag(kPF_modSource))
            continue;
        int depth = -1;
        if (root->moveParameterCursor(cursor, i) && cursor.owner)
        {
            const int port = cursor.owner->getModDepthPort(cursor.port);
            const int candidate = i - cursor.port + port;
            // The depth must be a float of the same module at that port, else the source counts
            // as read unscaled.
            if (port >= 0 && candidate >= 0 && candidate < numParams &&
                params_Info[candidate].moduleIndex == info.moduleIndex &&
                params_Info[candidate].moduleParamIndex == port && params_Info[candidate].type == k_float)
                depth = candidate;
        }
        sourceReaders[numSourceReaders++] = {i, depth, info.hasFlag(kPF_secondList)};
    }
}

void QZ_ParaMan::updateQuietModBuffers()
{
    if (!processState || !block)
        return;
    QZ_ProcessState& state = *processState;
    std::uint64_t heard = 0;
    for (int r = 0; r < numSourceReaders; ++r)
    {
        const SourceReader& reader = sourceReaders[r];
        const auto* selector = static_cast<const std::int32_t*>(block->modulePointers[reader.selector]);
        if (!selector || *selector == 0)
            continue;
        if (reader.depth >= 0)
        {
            const auto* depth = static_cast<const float*>(block->modulePointers[reader.depth]);
            if (depth && *depth == 0.0f)
                continue;
        }
        // A second-list selector's cell may hold the list position or the source: both count.
        const int v = *selector;
        heard |= bufferBit(v);
        if (reader.secondList && v > 0 && v < state.numSecondListSources && state.modSourceSecondList)
            heard |= bufferBit(state.modSourceSecondList[v]);
    }
    for (int m = 0; m < state.numMatrixSlots && state.matrixSlots; ++m)
    {
        const QZ_ModMatrixSlot& slot = state.matrixSlots[m];
        if (!slot.targetValue)
            continue;
        heard |= bufferBit(slot.source) | bufferBit(slot.viaSource);
        // A routing onto a depth makes it sound for the voices it is applied to.
        for (int r = 0; r < numSourceReaders; ++r)
        {
            const SourceReader& reader = sourceReaders[r];
            if (reader.depth >= 0 && block->modulePointers[reader.depth] == slot.targetValue)
            {
                const auto* selector = static_cast<const std::int32_t*>(block->modulePointers[reader.selector]);
                if (!selector)
                    continue;
                heard |= bufferBit(*selector);
                if (reader.secondList && *selector > 0 && *selector < state.numSecondListSources &&
                    state.modSourceSecondList)
                    heard |= bufferBit(state.modSourceSecondList[*selector]);
            }
        }
    }
    state.quietModBuffers = ~heard & ~std::uint64_t{1};
}
