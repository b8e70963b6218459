// Plain parameter values a UI thread sets while the audio thread renders: one slot per
// internal parameter, the latest value wins. The setter only stores and flags (lock-free,
// no allocation); the audio thread, holding the engine's lock, takes them at the start of
// its next block, so the engine is written on one thread only. Sized once.
#pragma once

#include "QZ_GuiChangeQueue.h"

#include <atomic>
#include <memory>

class QZ_ParameterHandOff
{
public:
    // Drops every waiting value; not while setters run (construction time).
    void resize(int numParameters);
    int size() const { return flags.size(); }

    // Any thread; an index outside the table is ignored.
    void set(int index, float plain);
    // Engine locked: calls apply(index, plain) for every value set since the last take, in
    // index order; returns how many.
    template <typename Apply>
    int take(Apply&& apply)
    {
        return flags.drainParameters(
            [&](int index) { apply(index, values[index].load(std::memory_order_relaxed)); });
    }

private:
    QZ_GuiChangeQueue flags;
    std::unique_ptr<std::atomic<float>[]> values;
};
