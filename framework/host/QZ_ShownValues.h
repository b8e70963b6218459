// Plain parameter values as other threads see them while the audio thread owns the engine:
// a setter shows its value at once, and after each block the audio thread publishes the
// engine's values that changed. A value set since the last block stays shown until a block
// has taken it, so a read-back never falls back to the value it replaces: setters flag their
// value for the block before they show it, and each shown value carries a stamp that every
// setter bumps, so a publication that raced a setter sees its flag and leaves its value.
// Sized once.
#pragma once

#include <atomic>
#include <cstdint>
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
    // Any thread, after the value is flagged for the next block; an index outside the table
    // is ignored.
    void set(int index, float plain);
    // Any thread: the last published or set value; 0 outside the table.
    float shown(int index) const;
    // Engine locked: the value a setter showed has reached the engine. The engine's value is
    // published anew at the next publication, even when it ends where it was.
    void taken(int index);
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

private:
    // The value's bits below, the setters' stamp above.
    static std::uint64_t pack(float value, std::uint32_t stamp)
    {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        return static_cast<std::uint64_t>(stamp) << 32 | bits;
    }
    static float valueOf(std::uint64_t packed)
    {
        const auto bits = static_cast<std::uint32_t>(packed);
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    static std::uint32_t stampOf(std::uint64_t packed) { return static_cast<std::uint32_t>(packed >> 32); }

    int count = 0;
    std::unique_ptr<std::atomic<std::uint64_t>[]> values;
    // Engine locked: the last value published.
    std::unique_ptr<float[]> published;
};

template <typename Pending>
void QZ_ShownValues::publishOne(int index, float value, Pending& pending)
{
    if (index < 0 || index >= count)
        return;
    // Bitwise, so that a NaN is published once, not every block.
    if (std::memcmp(&value, &published[index], sizeof value) == 0)
        return;
    std::uint64_t current = values[index].load(std::memory_order_acquire);
    do
    {
        // A value set since the last take stays shown: the next block takes and publishes it.
        // A setter that shows after this look bumps the stamp, and the exchange looks again.
        if (pending(index))
            return;
    } while (!values[index].compare_exchange_weak(current, pack(value, stampOf(current)), std::memory_order_acq_rel,
                                                  std::memory_order_acquire));
    published[index] = value;
}
