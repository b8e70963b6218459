// Flushing denormal values in a buffer to zero.
#include "QZ_vfloat.h"

namespace QZ_STD
{

void flushDenormals(float* buffer, const int& count)
{
    // A copy: the buffer's stores could otherwise change the count, which keeps the loop scalar.
    const int n = count;
    for (int i = 0; i < n; ++i)
    {
        const std::uint32_t bits = QZ_math::floatBits(buffer[i]);
        // Exponent field 1..254 keeps the float; 0 and 255 wrap outside 0..253.
        const std::uint32_t keep = ((bits >> 23) & 0xFFu) - 1u < 254u;
        buffer[i] = QZ_math::bitsToFloat(bits * keep);
    }
}

void flushDenormalsSSE(vfloat* buffer, int count)
{
    // The exponent field plus one: 0 (zeros, denormals) becomes 1 and 255 (infinities, NaNs)
    // carries into the sign bit, so one signed comparison with 1 keeps the floats whose field
    // is 1..254.
    const __m128i exponentMask = _mm_set1_epi32(0x7F800000);
    const __m128i lowest = _mm_set1_epi32(0x00800000);
    for (int i = 0; i < count; ++i)
    {
        const __m128i bits = _mm_castps_si128(buffer[i]);
        const __m128i moved = _mm_add_epi32(_mm_and_si128(bits, exponentMask), lowest);
        buffer[i] = _mm_castsi128_ps(_mm_and_si128(bits, _mm_cmpgt_epi32(moved, lowest)));
    }
}

} // namespace QZ_STD
