// The report of engine-side parameter changes to the host adapter's listener, and the marks
// that tell a block which parameters to look at.
#include "QZ_ParaMan.h"
#include "QZ_ParameterChangeListener.h"
#include "QZ_ThreadCheck.h"

#include <atomic>
#include <cmath>
#include <limits>

namespace
{
bool isWatched(const QZ_ParameterInfo& info)
{
    return info.hasFlag(kPF_automatable) && info.baseType() != k_complex;
}
} // namespace

void QZ_ParaMan::setChangeListener(QZ_ParameterChangeListener* listener)
{
    changeListener = nullptr;
    if (!listener || !params_Info || numParams <= 0)
        return;
    if (!reportedValues)
        reportedValues.reset(new std::atomic<float>[static_cast<std::size_t>(numParams)]);
    for (int i = 0; i < numParams; ++i)
        reportedValues[i].store(isWatched(params_Info[i]) ? getParameterValue(i, false)
                                                           : std::numeric_limits<float>::quiet_NaN(),
                                std::memory_order_relaxed);
    changeListener = listener;
}

void QZ_ParaMan::acknowledgeChange(int index)
{
    if (!reportedValues || index < 0 || index >= numParams || !isWatched(params_Info[index]))
        return;
    reportedValues[index].store(getParameterValue(index, false), std::memory_order_relaxed);
}

void QZ_ParaMan::reportParameterChanges()
{
    QZ_ThreadCheck::assertAudioThread();
    markModuleKeptChanges();
    QZ_ParameterChangeListener* listener = changeListener;
    if (!listener || !reportedValues)
        return;
    // A block in which nothing was set looks at the module-kept values only.
    visitChanged(kReportReader, [&](int i) {
        const float last = reportedValues[i].load(std::memory_order_relaxed);
        if (std::isnan(last))
            return;
        const float now = getParameterValue(i, false);
        if (now == last)
            return;
        reportedValues[i].store(now, std::memory_order_relaxed);
        listener->parameterChanged(i, now);
    });
}

void QZ_ParaMan::sizeChangeMarks()
{
    // Initialising thread, with the table: nothing marks or visits meanwhile.
    changeWordCount = numParams > 0 ? (numParams + 31) / 32 : 0;
    const int groups = (changeWordCount + 63) / 64;
    for (ChangeMarks& marks : changeMarks)
    {
        marks.words.reset(changeWordCount > 0 ? new std::atomic<std::uint32_t>[static_cast<std::size_t>(changeWordCount)]
                                              : nullptr);
        marks.markedWords.reset(groups > 0 ? new std::atomic<std::uint64_t>[static_cast<std::size_t>(groups)] : nullptr);
        for (int w = 0; w < changeWordCount; ++w)
            marks.words[w].store(0, std::memory_order_relaxed);
        for (int g = 0; g < groups; ++g)
            marks.markedWords[g].store(0, std::memory_order_relaxed);
        marks.any.store(false, std::memory_order_relaxed);
    }
    // Meters and integers may sit behind a module pointer that their module writes itself (a
    // pointer may come later, too): each visit compares their bits.
    numModuleKept = 0;
    moduleKept.reset(numParams > 0 ? new ModuleKept[static_cast<std::size_t>(numParams)] : nullptr);
    keptLooked.reset(numParams > 0 ? new ModuleKept[static_cast<std::size_t>(numParams)] : nullptr);
    numKeptLooked = 0;
    for (int i = 0; i < numParams; ++i)
    {
        const int kind = params_Info[i].baseType();
        if (kind == k_meter || kind == k_integer)
            moduleKept[numModuleKept++] = {nullptr, 0, i};
    }
    moduleKeptTaken = 0;
    notePointersSet();
    markAllChanged();
}

void QZ_ParaMan::takeModuleKeptPointers()
{
    numKeptLooked = 0;
    for (int k = 0; k < numModuleKept; ++k)
    {
        ModuleKept kept = moduleKept[k];
        kept.bits = static_cast<const std::uint32_t*>(block->modulePointers[kept.index]);
        if (!kept.bits)
            continue;
        // Each is seen as changed once more, then only when it reads differently.
        const std::uint32_t now =
            std::atomic_ref<std::uint32_t>(*const_cast<std::uint32_t*>(kept.bits)).load(std::memory_order_relaxed);
        kept.seen = ~now;
        keptLooked[numKeptLooked++] = kept;
    }
}

void QZ_ParaMan::markModuleKeptChanges()
{
    // The pointers are copied beside their last bits, so the look is one pass over one array.
    const std::uint32_t set = modulePointersSet.load(std::memory_order_acquire);
    if (set != moduleKeptTaken)
    {
        moduleKeptTaken = set;
        takeModuleKeptPointers();
    }
    // Its module writes it on this thread; a meter may be written on another one.
    auto read = [](const ModuleKept& kept) {
        return std::atomic_ref<std::uint32_t>(*const_cast<std::uint32_t*>(kept.bits)).load(std::memory_order_relaxed);
    };
    auto look = [&](ModuleKept& kept, std::uint32_t bits) {
        if (bits == kept.seen)
            return;
        kept.seen = bits;
        markChanged(kept.index);
    };
    // Most blocks change none: four compared at once, one branch for them.
    const int n = numKeptLooked;
    ModuleKept* const kept = keptLooked.get();
    int k = 0;
    for (; k + 4 <= n; k += 4)
    {
        const std::uint32_t b0 = read(kept[k]);
        const std::uint32_t b1 = read(kept[k + 1]);
        const std::uint32_t b2 = read(kept[k + 2]);
        const std::uint32_t b3 = read(kept[k + 3]);
        if (((b0 ^ kept[k].seen) | (b1 ^ kept[k + 1].seen) | (b2 ^ kept[k + 2].seen) | (b3 ^ kept[k + 3].seen)) == 0)
            continue;
        look(kept[k], b0);
        look(kept[k + 1], b1);
        look(kept[k + 2], b2);
        look(kept[k + 3], b3);
    }
    for (; k < n; ++k)
        look(kept[k], read(kept[k]));
}

void QZ_ParaMan::markChanged(int index)
{
    if (index < 0 || index >= changeWordCount * 32)
        return;
    const std::uint32_t bit = 1u << (index % 32);
    const int word = index / 32;
    const std::uint64_t wordBit = std::uint64_t{1} << (word % 64);
    for (ChangeMarks& marks : changeMarks)
    {
        if (!marks.words)
            continue;
        // The word's mark and the flag after the bit: a reader that sees them finds the bit.
        if ((marks.words[word].fetch_or(bit, std::memory_order_acq_rel) & bit) == 0)
        {
            marks.markedWords[word / 64].fetch_or(wordBit, std::memory_order_acq_rel);
            marks.any.store(true, std::memory_order_release);
        }
    }
}

void QZ_ParaMan::markAllChanged()
{
    for (ChangeMarks& marks : changeMarks)
    {
        if (!marks.words)
            continue;
        for (int w = 0; w < changeWordCount; ++w)
            marks.words[w].store(~0u, std::memory_order_release);
        for (int g = 0; g * 64 < changeWordCount; ++g)
        {
            // No mark for a word past the last one.
            const int inGroup = changeWordCount - g * 64;
            marks.markedWords[g].store(inGroup >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << inGroup) - 1,
                                       std::memory_order_release);
        }
        marks.any.store(true, std::memory_order_release);
    }
}
