// Plain parameter values as other threads see them while the audio thread owns the engine:
// a setter shows its value at once, and after each block the audio thread publishes the
// engine's values that changed. A value set since the last block stays shown until a block
// has taken it, so a read-back never falls back to the value it replaces. Sized once.
#pragma once

#include <atomic>
#include <cstring>
#include <memory>

class QZ_ShownValues
{
public:
    // Every value 0 and unpublished; not while setters run (construction time).
    void resize(int numParameters);
    int size() const { return count; }

    // Engine locked: shows `value` as the engine's, published.
    void reset(int index, float value);
    // Any thread; an index outside the table is ignored.
    void set(int index, float plain);
    // Any thread: the last published or set value; 0 outside the table.
    float shown(int index) const;
    // Engine locked: the value `plain` a setter showed has reached the engine. The engine's
    // value is published anew at the next publication, even when it ends where it was.
    void taken(int index, float plain);
    // Engine locked: read(index) for every parameter; the values that changed become visible,
    // except where pending(index) says a value set since waits for the next block.
    template <typename Read, typename Pending>
    void publish(Read&& read, Pending&& pending)
    {
        for (int i = 0; i < count; ++i)
            publishOne(i, read(i), pending);
    }
    // Engine locked: publish for one parameter whose value may have changed (the others keep
    // theirs); an index outside the table is ignored.
    template <typename Pending>
    void publishOne(int index, float value, Pending& pending);

private:    // Whether the shown value still holds what the last publication or take left in it;
    // if not, it holds it from now on.
    bool replaceIfUnchanged(int index, float value);

    int count = 0;
    std::unique_ptr<std::atomic<float>[]> values;
    // Engine locked: the last value published, and what the shown value holds unless a
    // setter has written it since.
    std::unique_ptr<float[]> published;
    std::unique_ptr<float[]> showing;
};

template <typename Pending>
void QZ_ShownValues::publishOne(int index, float value, Pending& pending)
{
    if (index < 0 || index >= count)
        return;
    // Bitwise, so that a NaN is published once, not every block.
    if (std::memcmp(&value, &published[index], sizeof value) == 0)
        return;
    if (!replaceIfUnchanged(index, value))
    {
        // A value set since the last take stays shown: the next block takes and publishes it.
        if (pending(index))
            return;
        // Two setters crossed: the engine's value is the one to show.
        values[index].store(value, std::memory_order_relaxed);
    }
    published[index] = value;
    showing[index] = value;
}
