// Source activity: how many selector parameters use each modulation source, published as the
// two usage words "ModU1" and "ModU2" (the bits of a float in 1.0..2.0) that modules test to
// learn whether anyone listens to their outputs. Called from setParam on any thread; the
// counters and words are single words written in place.
#include "QZ_ParaMan.h"

#include "QZ_ProcessState.h"

#include <cstdint>

namespace
{
constexpr std::uint32_t kOne = 0x3F800000u; // 1.0f: the words with no bit set
constexpr std::uint32_t kUsageBits = 0x7FFFFFu;
constexpr int kMaxSource = 64;
constexpr int kBitsPerWord = 23;

// Source n marks bit n - 1 of the first word (n <= 23) or bit n - 24 of the second. Sources
// above 46 have no bit: false.
bool sourceBit(int source, int* word, int* bit)
{
    *word = source <= kBitsPerWord ? 0 : 1;
    *bit = source <= kBitsPerWord ? source - 1 : source - 24;
    return *bit < kBitsPerWord;
}
} // namespace

int QZ_ParaMan::getActivityCount(int source) const
{
    return (source >= 1 && source <= kMaxSource) ? activityCounters[source - 1] : 0;
}

void QZ_ParaMan::setActivityBit(int source)
{
    if (source < 1 || source > kMaxSource || !processState) return;
    activityCounters[source - 1] = 255;
    changeActivityRef(source, true);
}

void QZ_ParaMan::changeActivityRef(int source, bool up)
{
    if (source < 1 || source > kMaxSource || !processState) return;
    std::uint8_t& counter = activityCounters[source - 1];
    const int c = counter;
    int action = 0; // 1 set the bit, -1 clear it
    if (c == 255)
        action = 1;
    else if (up)
    {
        counter = static_cast<std::uint8_t>(c + 1);
        action = c == 0 ? 1 : 0;
    }
    else if (c <= 1)
    {
        counter = 0;
        action = -1;
    }
    else
        counter = static_cast<std::uint8_t>(c - 1);
    int word = 0;
    int bit = 0;
    if (action == 0 || !sourceBit(source, &word, &bit)) return;
    std::uint32_t bits = processState->modBufferUsage[word];
    bits = action > 0 ? (bits | (1u << bit)) : (bits & ~(1u << bit));
    processState->modBufferUsage[word] = (bits & kUsageBits) | kOne;
}

void QZ_ParaMan::updateModSourceActivity(bool reset)
{
    if (!processState || !params_Info || !block) return;
    processState->modBufferUsage[0] = processState->modBufferUsage[1] = kOne;
    for (int n = 1; n <= kMaxSource; ++n)
    {
        std::uint8_t& counter = activityCounters[n - 1];
        int word = 0;
        int bit = 0;
        if (counter != 255)
            counter = 0;
        else if (sourceBit(n, &word, &bit))
            processState->modBufferUsage[word] |= 1u << bit;
    }

    int lastModule = -2;
    bool moduleInUse = true;
    for (int i = 0; i < numParams; ++i)
    {
        QZ_ParameterInfo& info = params_Info[i];
        if (!info.hasFlag(kPF_modSource)) continue;
        if (info.moduleIndex != lastModule)
        {
            lastModule = info.moduleIndex;
            QZ_AudioObject* module = findByIndex(info.moduleIndex);
            moduleInUse = module ? module->isModulationUsed(info.moduleIndex) : true;
        }
        auto* pointer = static_cast<std::int32_t*>(block->modulePointers[i]);
        if (!pointer || *pointer == 0) continue;
        const int v = *pointer;
        if (moduleInUse)
        {
            int source = v;
            if (info.hasFlag(kPF_secondList))
                source = (v > 0 && v < processState->numSecondListSources)
                             ? processState->modSourceSecondList[v]
                             : 0;
            changeActivityRef(source, true);
        }
        else if (reset)
        {
            block->values[i] = info.defaultValue;
            *pointer = static_cast<std::int32_t>(info.defaultValue);
        }
    }
}
