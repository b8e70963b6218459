// The change queue between host threads and an open editor: marking and draining its flags.
#include "QZ_GuiChangeQueue.h"

QZ_GuiChangeQueue::QZ_GuiChangeQueue(int count)
{
    resize(count);
}

void QZ_GuiChangeQueue::resize(int count)
{
    numParameters = count > 0 ? count : 0;
    // Rounds up to whole words: 32 parameters need one, 33 need two. With none, words stays null
    // and the loops over it do not run.
    numWords = (numParameters + 31) / 32;
    words.reset(numWords > 0 ? new std::atomic<std::uint32_t>[numWords] : nullptr);
    for (int w = 0; w < numWords; ++w)
        words[w].store(0, std::memory_order_relaxed);
    anyParameter.store(false);
    presetChanged.store(false);
    presetName.store(false);
}

void QZ_GuiChangeQueue::markParameter(int index)
{
    if (index < 0 || index >= numParameters)
        return;
    // Index 37 is bit 5 of word 1. The bit goes in before anyParameter, which a drain clears
    // before it reads the words, so a mark landing during a drain is visited by that one or the
    // next.
    words[index / 32].fetch_or(std::uint32_t(1) << (index % 32), std::memory_order_release);
    anyParameter.store(true, std::memory_order_release);
}

bool QZ_GuiChangeQueue::isParameterMarked(int index) const
{
    if (index < 0 || index >= numParameters)
        return false;
    return (words[index / 32].load(std::memory_order_acquire) & (std::uint32_t(1) << (index % 32))) != 0;
}

void QZ_GuiChangeQueue::clear()
{
    // Lowered before the words: the other way round, a mark made in between could keep its bit but
    // lose anyParameter, and drains would pass it by.
    anyParameter.store(false, std::memory_order_release);
    for (int w = 0; w < numWords; ++w)
        words[w].store(0, std::memory_order_release);
    presetChanged.store(false, std::memory_order_release);
    presetName.store(false, std::memory_order_release);
}
