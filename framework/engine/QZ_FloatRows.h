// Float-row moves of the block paths: counts of zero or less do nothing.
#pragma once

#include <cstddef>
#include <cstring>

namespace QZ_FloatRows
{
// audio thread
inline void copy(float* to, const float* from, int count)
{
    if (count > 0)
        std::memmove(to, from, sizeof(float) * static_cast<std::size_t>(count));
}

// audio thread
inline void zero(float* to, int count)
{
    if (count > 0)
        std::memset(to, 0, sizeof(float) * static_cast<std::size_t>(count));
}
} // namespace QZ_FloatRows
