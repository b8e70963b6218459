// Values shown to other threads: set at once by setters, published by the audio thread.
#include "QZ_ShownValues.h"

#include <cstddef>
#include <limits>

void QZ_ShownValues::resize(int numParameters)
{
    count = numParameters > 0 ? numParameters : 0;
    const auto n = static_cast<std::size_t>(count);
    values.reset(count > 0 ? new std::atomic<float>[n] : nullptr);
    published.reset(count > 0 ? new float[n] : nullptr);
    showing.reset(count > 0 ? new float[n] : nullptr);
    for (int i = 0; i < count; ++i)
    {
        values[i].store(0.0f, std::memory_order_relaxed);
        published[i] = std::numeric_limits<float>::quiet_NaN();
        showing[i] = 0.0f;
    }
}

void QZ_ShownValues::reset(int index, float value)
{
    if (index < 0 || index >= count)
        return;
    values[index].store(value, std::memory_order_relaxed);
    published[index] = value;
    showing[index] = value;
}

void QZ_ShownValues::set(int index, float plain)
{
    if (index >= 0 && index < count)
        values[index].store(plain, std::memory_order_relaxed);
}

float QZ_ShownValues::shown(int index) const
{
    if (index < 0 || index >= count)
        return 0.0f;
    return values[index].load(std::memory_order_relaxed);
}

void QZ_ShownValues::taken(int index, float plain)
{
    if (index < 0 || index >= count)
        return;
    published[index] = std::numeric_limits<float>::quiet_NaN();
    showing[index] = plain;
}

bool QZ_ShownValues::replaceIfUnchanged(int index, float value)
{
    float expected = showing[index];
    return values[index].compare_exchange_strong(expected, value, std::memory_order_relaxed);
}
