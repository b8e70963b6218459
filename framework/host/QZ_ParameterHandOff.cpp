// The UI thread's plain values on their way to the audio thread, and the engine's on the way back.
#include "QZ_ParameterHandOff.h"

#include <cstddef>
#include <cstring>

void QZ_ParameterHandOff::resize(int numParameters)
{
    const int count = numParameters > 0 ? numParameters : 0;
    const auto n = static_cast<std::size_t>(count);
    values.reset(count > 0 ? new std::atomic<float>[n] : nullptr);
    shownValues.reset(count > 0 ? new std::atomic<float>[n] : nullptr);
    published.reset(count > 0 ? new float[n] : nullptr);
    showing.reset(count > 0 ? new float[n] : nullptr);
    for (int i = 0; i < count; ++i)
    {
        values[i].store(0.0f, std::memory_order_relaxed);
        shownValues[i].store(0.0f, std::memory_order_relaxed);
        published[i] = std::numeric_limits<float>::quiet_NaN();
        showing[i] = 0.0f;
    }
    flags.resize(count);
}

void QZ_ParameterHandOff::set(int index, float plain)
{
    if (index < 0 || index >= flags.size())
        return;
    shownValues[index].store(plain, std::memory_order_relaxed);
    // The value before its flag: whoever sees the flag reads this value or a later one.
    values[index].store(plain, std::memory_order_relaxed);
    flags.markParameter(index);
}

float QZ_ParameterHandOff::shown(int index) const
{
    if (index < 0 || index >= flags.size())
        return 0.0f;
    return shownValues[index].load(std::memory_order_relaxed);
}

void QZ_ParameterHandOff::publishOne(int index, float value)
{
    // Bitwise, so that a NaN is published once, not every block.
    if (std::memcmp(&value, &published[index], sizeof value) == 0)
        return;
    // A value set since the last take stays shown: the next block takes and publishes it.
    float expected = showing[index];
    if (!shownValues[index].compare_exchange_strong(expected, value, std::memory_order_relaxed))
    {
        if (flags.isParameterMarked(index))
            return;
        // Two setters crossed: the engine's value is the one to show.
        shownValues[index].store(value, std::memory_order_relaxed);
    }
    published[index] = value;
    showing[index] = value;
}
