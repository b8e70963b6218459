// Float-row moves of the block paths: counts of zero or less do nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <xmmintrin.h>

namespace QZ_FloatRows
{
// audio thread
inline void copy(float* to, const float* from, int count)
{
    if (count > 0)
        std::memmove(to, from, sizeof(float) * static_cast<std::size_t>(count));
}

// Rows are short (a chunk of at most 64): plain vector stores, as the string instruction a
// memset of this size becomes costs more than the stores on some processors. audio thread
inline void fill(float* to, int count, float value)
{
    const __m128 v = _mm_set1_ps(value);
    int k = 0;
    for (; k + 4 <= count; k += 4)
        _mm_storeu_ps(to + k, v);
    for (; k < count; ++k)
        _mm_store_ss(to + k, v);
}

inline void zero(float* to, int count)
{
    fill(to, count, 0.0f);
}

// count floats (a multiple of 4) of each of rows rows, stride floats apart: vector stores the
// compiler keeps as they are (a loop of stores alone becomes a call to memset for each row,
// which costs more than the stores of such short rows). audio thread
inline void zeroRows(float* first, std::ptrdiff_t stride, int rows, int count)
{
    const __m128 z = _mm_setzero_ps();
    for (int r = 0; r < rows; ++r)
    {
        float* row = first + r * stride;
        for (int k = 0; k < count; k += 4)
        {
            _mm_storeu_ps(row + k, z);
            // Keeps the loop a loop of stores rather than a memset.
            __asm__("" : "+r"(row));
        }
    }
}

// to[k] += from[k], each sample on its own as a scalar loop adds it, four at a time. audio thread
inline void add(float* to, const float* from, int count)
{
    int k = 0;
    for (; k + 4 <= count; k += 4)
        _mm_storeu_ps(to + k, _mm_add_ps(_mm_loadu_ps(to + k), _mm_loadu_ps(from + k)));
    for (; k < count; ++k)
        to[k] += from[k];
}

// Whether every sample is +0 or -0 (a NaN is not): one pass without an early exit, which the
// compiler turns into vector code. audio thread
inline bool allZero(const float* samples, int count)
{
    std::uint32_t bits = 0;
    for (int k = 0; k < count; ++k)
    {
        std::uint32_t x;
        std::memcpy(&x, samples + k, sizeof x);
        bits |= x & 0x7FFFFFFFu;
    }
    return bits == 0;
}
} // namespace QZ_FloatRows
