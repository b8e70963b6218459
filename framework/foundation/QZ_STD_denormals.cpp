// Flushing denormal values in a buffer to zero.
#include "QZ_vfloat.h"

#include "QZ_PlatformCpu.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

#if defined(__x86_64__) || defined(__i386__)
namespace
{
// AVX has no eight-lane integer operations: the float compares keep what lies between the
// smallest normal and the largest finite float in magnitude. Denormals (read as zero or not),
// zeros, infinities and NaNs fail one of them, as the exponent field test drops them.
[[gnu::target("avx")]] int flushEights(float* buffer, int count)
{
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 smallest = _mm256_castsi256_ps(_mm256_set1_epi32(0x00800000));
    const __m256 largest = _mm256_castsi256_ps(_mm256_set1_epi32(0x7F7FFFFF));
    int i = 0;
    for (; i + 8 <= count; i += 8)
    {
        const __m256 x = _mm256_load_ps(buffer + i);
        const __m256 a = _mm256_and_ps(x, magnitude);
        const __m256 keep =
            _mm256_and_ps(_mm256_cmp_ps(a, smallest, _CMP_GE_OQ), _mm256_cmp_ps(a, largest, _CMP_LE_OQ));
        _mm256_store_ps(buffer + i, _mm256_and_ps(x, keep));
    }
    return i;
}

const bool kEightsRun = QZ_Platform::cpuRunsAvx();
} // namespace
#endif

void flushDenormalsWide(float* buffer, int count)
{
    int done = 0;
#if defined(__x86_64__) || defined(__i386__)
    // 32-byte aligned loads: the first four alone when the buffer starts between.
    if (kEightsRun && count >= 8)
    {
        if ((reinterpret_cast<std::uintptr_t>(buffer) & 31u) != 0)
        {
            flushDenormalsSSE(reinterpret_cast<vfloat*>(buffer), 1);
            done = 4;
        }
        done += flushEights(buffer + done, count - done);
    }
#endif
    const int vectors = (count - done) / 4;
    flushDenormalsSSE(reinterpret_cast<vfloat*>(buffer + done), vectors);
    done += 4 * vectors;
    if (count > done)
        flushDenormals(buffer + done, count - done);
}

} // namespace QZ_STD
