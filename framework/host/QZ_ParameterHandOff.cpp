// The UI thread's plain values on their way to the audio thread, and the engine's on the way back.
#include "QZ_ParameterHandOff.h"

#include <cstddef>

void QZ_ParameterHandOff::resize(int numParameters)
{
    const int count = numParameters > 0 ? numParameters : 0;
    values.reset(count > 0 ? new std::atomic<float>[static_cast<std::size_t>(count)] : nullptr);
    for (int i = 0; i < count; ++i)
        values[i].store(0.0f, std::memory_order_relaxed);
    shownValues.resize(count);
    flags.resize(count);
}

void QZ_ParameterHandOff::set(int index, float plain)
{
    if (index < 0 || index >= flags.size())
        return;
    // The value before its flag: whoever sees the flag reads this value or a later one. The
    // flag before the shown value: a publication that sees the value sees the flag.
    values[index].store(plain, std::memory_order_relaxed);
    flags.markParameter(index);
    shownValues.set(index, plain);
}

float QZ_ParameterHandOff::shown(int index) const
{
    return shownValues.shown(index);
}
