// The four-lane single-precision vector of the framework's SSE code path, its lane
// operations and constants, and the float sanitisers the engine runs over its block buffers.
// Lane 0 is the float at the lowest address; a vfloat stored to memory is four floats in
// lane order, and v[i] reads lane i. Comparisons give masks: all bits set where true, +0
// where false, following IEEE (a NaN lane is true only for "not equal").
// Only SSE and SSE2 are used (the x86-64 baseline). Everything here may run on the audio
// thread; nothing allocates or locks.
#pragma once

#include <emmintrin.h>
#include <xmmintrin.h>

#include "QZ_Math.h"

#include <cstdint>

// The framework's compile-time SSE switch.
#define QZ_USE_SSE 1

using vfloat = __m128;
// Four signed 32-bit lanes, same order; v[i] reads lane i.
typedef std::int32_t vint __attribute__((vector_size(16), aligned(16)));

// Lane k of the result is lane ik of v; indices are compile-time constants 0 to 3.
#define vf_shuffle(v, i0, i1, i2, i3) _mm_shuffle_ps((v), (v), _MM_SHUFFLE((i3), (i2), (i1), (i0)))

// a, b, c, d become lanes 0, 1, 2, 3 of pack, each repeated in all four lanes.
#define VF_LOAD_CONSTANTS(pack, a, b, c, d)                                                        \
    do                                                                                             \
    {                                                                                              \
        const vfloat vfLoadPack_ = (pack);                                                         \
        (a) = vf_shuffle(vfLoadPack_, 0, 0, 0, 0);                                                 \
        (b) = vf_shuffle(vfLoadPack_, 1, 1, 1, 1);                                                 \
        (c) = vf_shuffle(vfLoadPack_, 2, 2, 2, 2);                                                 \
        (d) = vf_shuffle(vfLoadPack_, 3, 3, 3, 3);                                                 \
    } while (0)

// --- constants ----------------------------------------------------------------------------------
inline constexpr vfloat vf_zero = {0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr vfloat vf_half = {0.5f, 0.5f, 0.5f, 0.5f};
inline constexpr vfloat vf_one = {1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr vfloat vf_two = {2.0f, 2.0f, 2.0f, 2.0f};
inline constexpr vfloat vf_four = {4.0f, 4.0f, 4.0f, 4.0f};
// 1.5 x 2^23, the rounding constant of QZ_math::fastExp2.
inline constexpr vfloat vf_roundMagic = {12582912.0f, 12582912.0f, 12582912.0f, 12582912.0f};
inline constexpr vint vi_roundMagic = {0x4B400000, 0x4B400000, 0x4B400000, 0x4B400000};
// Four-constant packs, split with VF_LOAD_CONSTANTS.
inline constexpr vfloat vf_limitPack = {3.2825f, -3.2825f, 27.0f, 9.0f};
// The rounding constant and the coefficients c1, c2, c3 of QZ_math::fastExp2.
inline constexpr vfloat vf_exp2Pack = {12582912.0f, 0.696065664f, 0.224494338f, 0.0794402361f};
namespace QZ_vfloat_detail
{
inline constexpr float kSqrt2 = 1.41421356f; // (float)sqrt(2.0)
} // namespace QZ_vfloat_detail
inline constexpr vfloat vf_sqrt2Pack = {2.0f / QZ_vfloat_detail::kSqrt2,
                                        2.0f / QZ_vfloat_detail::kSqrt2, 1.0f, 2.0f};
inline constexpr float invSqrt2 = 1.0f / QZ_vfloat_detail::kSqrt2;
// fastLog2f(x) x invFastLog2E approximates the natural logarithm.
inline constexpr float invFastLog2E = 1.0f / QZ_math::fastLog2f(2.7182817f);

// --- lane operations ----------------------------------------------------------------------------
// Lane 0 of the result is lane 3 of v.
inline vfloat vf_reverse(vfloat v)
{
    return vf_shuffle(v, 3, 2, 1, 0);
}

inline vfloat vf_gt(vfloat a, vfloat b)
{
    return _mm_cmpgt_ps(a, b);
}

inline vfloat vf_ge(vfloat a, vfloat b)
{
    return _mm_cmpge_ps(a, b);
}

inline vfloat vf_lt(vfloat a, vfloat b)
{
    return _mm_cmplt_ps(a, b);
}

inline vfloat vf_le(vfloat a, vfloat b)
{
    return _mm_cmple_ps(a, b);
}

inline vfloat vf_eq(vfloat a, vfloat b)
{
    return _mm_cmpeq_ps(a, b);
}

inline vfloat vf_neq(vfloat a, vfloat b)
{
    return _mm_cmpneq_ps(a, b);
}

// True when every lane of a equals the same lane of b; a NaN lane makes it false.
inline bool allEqual(vfloat a, vfloat b)
{
    return _mm_movemask_ps(_mm_cmpeq_ps(a, b)) == 15;
}

// Lane i holds how many other lanes are strictly smaller than lane i: 0 for the smallest,
// equal values the same rank.
inline vint vf_order(vfloat v)
{
    const vfloat r1 = vf_shuffle(v, 3, 0, 1, 2); // lane k holds lane k - 1 of v
    const vfloat r2 = vf_shuffle(r1, 3, 0, 1, 2);
    const vfloat r3 = vf_shuffle(r2, 3, 0, 1, 2);
    const vfloat sum = _mm_add_ps(_mm_add_ps(_mm_and_ps(_mm_cmplt_ps(r1, v), vf_one),
                                             _mm_and_ps(_mm_cmplt_ps(r2, v), vf_one)),
                                  _mm_and_ps(_mm_cmplt_ps(r3, v), vf_one));
    return reinterpret_cast<vint>(_mm_cvttps_epi32(sum));
}

// --- float sanitisers ---------------------------------------------------------------------------
// Zeros of either sign, denormals, infinities and NaNs become +0; every other float is left
// as it is. Branch-free per element.
namespace QZ_STD
{
// count is read before every element. // audio thread
void flushDenormals(float* buffer, const int& count);
// count vectors (4 x count floats), 16-byte aligned; count <= 0 does nothing. // audio thread
void flushDenormalsSSE(vfloat* buffer, int count);
// count floats, 16-byte aligned: eight at a time where the processor has AVX, then four, then
// one by one; the same floats as flushDenormals. count <= 0 does nothing. // audio thread
void flushDenormalsWide(float* buffer, int count);
} // namespace QZ_STD
