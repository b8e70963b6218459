// Values shown to other threads: set at once by setters, published by the audio thread.
#include "QZ_ShownValues.h"

#include <cstddef>
#include <limits>

void QZ_ShownValues::resize(int numParameters)
{
    count = numParameters > 0 ? numParameters : 0;
    const auto n = static_cast<std::size_t>(count);
    values.reset(count > 0 ? new std::atomic<std::uint64_t>[n] : nullptr);
    published.reset(count > 0 ? new float[n] : nullptr);
    for (int i = 0; i < count; ++i)
    {
        values[i].store(pack(0.0f, 0), std::memory_order_relaxed);
        // NaN stands for nothing published yet: publishOne compares bits, so even an engine value
        // of 0 counts as changed the first time.
        published[i] = std::numeric_limits<float>::quiet_NaN();
    }
}

void QZ_ShownValues::reset(int index, float value)
{
    if (index < 0 || index >= count)
        return;
    const std::uint64_t current = values[index].load(std::memory_order_relaxed);
    values[index].store(pack(value, stampOf(current) + 1), std::memory_order_release);
    published[index] = value;
}

void QZ_ShownValues::set(int index, float plain)
{
    if (index < 0 || index >= count)
        return;
    // Release: whoever reads this value sees the flag set before it.
    std::uint64_t current = values[index].load(std::memory_order_relaxed);
    // A failed exchange reloads current, so the stamp counts on from the newest word. It rises
    // even when the value is the same, which makes a publishOne that loaded the older word fail
    // and ask pending again.
    while (!values[index].compare_exchange_weak(current, pack(plain, stampOf(current) + 1), std::memory_order_release,
                                                std::memory_order_relaxed))
    {
    }
}

float QZ_ShownValues::shown(int index) const
{
    if (index < 0 || index >= count)
        return 0.0f;
    return valueOf(values[index].load(std::memory_order_acquire));
}

void QZ_ShownValues::taken(int index)
{
    // Forces the next publishOne past its comparison. Say 0.2 was published, a setter shows 0.7
    // and the engine ends at 0.2 again: without this the bits would match and 0.7 would stay
    // shown.
    if (index >= 0 && index < count)
        published[index] = std::numeric_limits<float>::quiet_NaN();
}
