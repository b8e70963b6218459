// Plain parameter values a UI thread sets while the audio thread renders: one slot per
// internal parameter, the latest value wins. The setter only stores and flags (lock-free,
// no allocation); the audio thread, holding the engine's lock, takes them at the start of
// its next block, so the engine is written on one thread only. The other way round, the
// audio thread publishes the engine's values after its blocks, and other threads read
// those (or what they set since), never the engine. Sized once.
#pragma once

#include "QZ_GuiChangeQueue.h"
#include "QZ_ShownValues.h"

#include <atomic>
#include <memory>

class QZ_ParameterHandOff
{
public:
    // Drops every waiting value; not while setters run (construction time).
    void resize(int numParameters);
    int size() const { return flags.size(); }

    // Any thread; an index outside the table is ignored. Reads back at once.
    void set(int index, float plain);
    // Engine locked: calls apply(index, plain) for every value set since the last take, in
    // index order; returns how many.
    template <typename Apply>
    int take(Apply&& apply)
    {
        return flags.drainParameters([&](int index) {
            const float plain = values[index].load(std::memory_order_relaxed);
            apply(index, plain);
            shownValues.taken(index);
        });
    }
    // Engine locked: read(index) for every parameter; the values that changed become visible.
    template <typename Read>
    void publish(Read&& read)
    {
        shownValues.publish(read, [this](int index) { return pending(index); });
    }
    // Any thread: whether a value set for `index` waits for the next take.
    bool pending(int index) const { return flags.isParameterMarked(index); }
    // Any thread: the last published or set value; 0 outside the table.
    float shown(int index) const;

private:
    QZ_GuiChangeQueue flags;
    std::unique_ptr<std::atomic<float>[]> values;
    QZ_ShownValues shownValues;
};
