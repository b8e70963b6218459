// Small float routines shared by the comb oscillator and the effect unit: the pitch scale of
// the sound modules, the flush of unusable floats, and the polynomial sine and cosine of the
// filter designs. Header-only and branch-light; everything here may run on the audio thread.
#pragma once

#include "QZ_Math.h"

#include <bit>
#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace CombPrimitives
{
// Frequency in hertz of pitch p in semitones: 110 at 69, the power of two by the framework's
// cubic approximation, so odd octaves land on its top (f(81) is 220.00003). // audio thread
inline float pitchToFrequency(float pitch)
{
    return 110.0f * QZ_math::fastExp2((pitch - 69.0f) / 12.0f);
}

// Zero, numbers below 2^-100 in size (exponent field below 27: -600 dB, far below any sound),
// subnormals, infinities and NaNs (exponent field 255) become +0. // audio thread
// A loop's states flushed at the smallest normal float would not reach 0: there the filters'
// small terms round to nothing, and values of 1.2e-38 go round for as long as the voice plays,
// which a host's gain below 1 makes subnormal. Flushed this far above it, they end.
// Branch-free, so runs of fields flush in vector registers.
inline constexpr std::uint32_t kFlushExponent = 27;
inline float flush(float x)
{
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    const std::uint32_t exponent = (bits >> 23) & 0xFFu;
    const std::uint32_t keep =
        0u - static_cast<std::uint32_t>(exponent - kFlushExponent < 0xFFu - kFlushExponent);
    return std::bit_cast<float>(bits & keep);
}

#if defined(__SSE2__)
// flush on four lanes. // audio thread
inline __m128 flushLanes(__m128 x)
{
    const __m128i bits = _mm_castps_si128(x);
    const __m128i exponent = _mm_and_si128(_mm_srli_epi32(bits, 23), _mm_set1_epi32(0xFF));
    const __m128i keep =
        _mm_and_si128(_mm_cmpgt_epi32(exponent, _mm_set1_epi32(static_cast<int>(kFlushExponent) - 1)),
                      _mm_cmplt_epi32(exponent, _mm_set1_epi32(0xFF)));
    return _mm_castsi128_ps(_mm_and_si128(bits, keep));
}
#endif

// Taylor sine up to w^9 with the float coefficients of the designs. // audio thread
inline float polySin(float w)
{
    return QZ_math::polySin(w);
}

// Minimax cosine polynomial up to w^10. // audio thread
inline float polyCos(float w)
{
    const float w2 = w * w;
    return 1.0f +
           w2 * (-0.4999999963f + w2 * (0.0416666418f + w2 * (-0.0013888397f + w2 * (2.47609e-5f + w2 * -2.605e-7f))));
}

inline float clamp(float x, float lo, float hi)
{
    return x < lo ? lo : (x > hi ? hi : x);
}
} // namespace CombPrimitives
