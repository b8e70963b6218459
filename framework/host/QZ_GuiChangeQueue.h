// Changes that host, automation and audio threads make for an open editor, handed to the
// GUI thread: one dirty flag per internal parameter, and flags for "the preset changed" and
// "the program name changed". Producers only set flags (lock-free, no allocation, any
// thread, also the audio thread); the editor's timer tick drains them on the GUI thread and
// touches the view there. Several changes of one parameter before a tick collapse into one:
// the view reads the current value when it drains. Sized once at construction.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

class QZ_GuiChangeQueue
{
public:
    explicit QZ_GuiChangeQueue(int numParameters = 0);
    // Drops every flag and takes a new size; not while producers run (construction time).
    void resize(int numParameters);
    int size() const { return numParameters; }

    // Any thread, the audio thread included (real-time safe); an index outside the table is
    // ignored.
    void markParameter(int index);
    void markPresetChanged() { presetChanged.store(true, std::memory_order_release); }
    void markPresetName() { presetName.store(true, std::memory_order_release); }

    // GUI thread: calls visit(index) once for each parameter marked since the last drain, in
    // index order, clearing its flag first (a change during the visit marks it again).
    // Returns how many were visited.
    template <typename Visit>
    int drainParameters(Visit&& visit)
    {
        if (!anyParameter.exchange(false, std::memory_order_acq_rel))
            return 0;
        int visited = 0;
        for (int w = 0; w < numWords; ++w)
        {
            std::uint32_t bits = words[w].exchange(0, std::memory_order_acq_rel);
            while (bits != 0)
            {
                const int bit = __builtin_ctz(bits);
                bits &= bits - 1;
                visit(w * 32 + bit);
                ++visited;
            }
        }
        return visited;
    }
    // GUI thread: true once for each run of marks.
    bool takePresetChanged() { return presetChanged.exchange(false, std::memory_order_acq_rel); }
    bool takePresetName() { return presetName.exchange(false, std::memory_order_acq_rel); }
    bool isParameterMarked(int index) const;
    // Any thread: whether nothing at all is marked (a look that takes nothing).
    bool empty() const
    {
        return !anyParameter.load(std::memory_order_acquire) && !presetChanged.load(std::memory_order_acquire) &&
               !presetName.load(std::memory_order_acquire);
    }
    // GUI thread: forgets every mark (an editor that opens shows everything anyway).
    void clear();

private:
    int numParameters = 0;
    int numWords = 0;
    std::unique_ptr<std::atomic<std::uint32_t>[]> words;
    std::atomic<bool> anyParameter{false};
    std::atomic<bool> presetChanged{false};
    std::atomic<bool> presetName{false};
};
