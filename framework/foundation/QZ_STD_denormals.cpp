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
    // The bits of +infinity: the exponent field alone.
    const vfloat exponentMask = _mm_castsi128_ps(_mm_set1_epi32(0x7F800000));
    for (int i = 0; i < count; ++i)
    {
        const vfloat v = buffer[i];
        const vfloat exponent = _mm_and_ps(v, exponentMask);
        const vfloat keep =
            _mm_and_ps(_mm_cmpgt_ps(exponent, vf_zero), _mm_cmplt_ps(exponent, exponentMask));
        buffer[i] = _mm_and_ps(v, keep);
    }
}

} // namespace QZ_STD
