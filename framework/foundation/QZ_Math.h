// The framework's scalar math routines: snapping of scaled values to simple fractions or
// powers of two (GUI value entry), fast log2/exp2 approximations for per-block audio code,
// access to the parts of an IEEE single-precision float, and the window functions.
// Everything here is pure and may run on any thread. The inline routines use only integer
// and single-precision operations and no library calls (fastLog2 excepted: it evaluates in
// double precision, see there). Results are pinned bit for bit by the self-checks: keep the
// evaluation order, and build without contraction or fast-math.
#pragma once

#include <bit>
#include <cstdint>

namespace QZ_math
{

// --- snapping ----------------------------------------------------------------------------------
// value x scale, moved to a multiple of 1/divisions when value lies within 0.0051 of a value
// that maps onto one; the lower multiple wins when both are in reach.
float smart_round(float value, float scale, int divisions);
// Tries thirds, then sixths, then powers of two.
float smart_round(float value, float scale);
// value x scale, moved to a power of two when value lies within 0.0051 of a value that maps
// onto one. Products above 1 are never snapped.
float smart_round_pow2(float value, float scale);

// --- float parts -------------------------------------------------------------------------------
constexpr std::uint32_t floatBits(float x)
{
    return std::bit_cast<std::uint32_t>(x);
}

constexpr float bitsToFloat(std::uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

// Equal bit for bit: unlike ==, -0 differs from 0 and a NaN equals itself. What a cache of
// results computed from floats compares its inputs with.
constexpr bool sameBits(float a, float b)
{
    return floatBits(a) == floatBits(b);
}

// Unbiased exponent; the sign plays no part. Zero and denormals give -127, infinities and
// NaN 128 wrapped to -128.
constexpr std::int8_t getFloatExponent(float x)
{
    const std::int32_t biased = (static_cast<std::int32_t>(floatBits(x)) >> 23) & 0xFF;
    return static_cast<std::int8_t>(biased - 127);
}

// The mantissa as a value in [1, 2) carrying the sign of x (zero gives 1).
constexpr float getFloatMantissa(float x)
{
    return bitsToFloat((floatBits(x) & 0x807FFFFFu) + 0x3F800000u);
}

// The mantissa with exponent added to its exponent field; no range check.
constexpr float getFloat(int exponent, float mantissa)
{
    return bitsToFloat(floatBits(mantissa) + (static_cast<std::uint32_t>(exponent) << 23));
}

// Magnitude bits of a, sign bit of b (the C99 function in its bitwise form).
constexpr float copysignf(float a, float b)
{
    const std::uint32_t sign = floatBits(b);
    return bitsToFloat(((floatBits(a) ^ sign) & 0x7FFFFFFFu) ^ sign);
}

// --- fast approximations ----------------------------------------------------------------------
namespace detail
{
constexpr float kLog2A = 0.33333334f;
constexpr float kLog2B = 0.6666667f;

constexpr float log2Mantissa(std::uint32_t bits)
{
    return bitsToFloat((bits & 0x807FFFFFu) + 0x3F800000u);
}

constexpr int log2Exponent(std::uint32_t bits)
{
    return ((static_cast<std::int32_t>(bits) >> 23) & 0xFF) - 128;
}
} // namespace detail

// Approximate base-2 logarithm: for positive normal x between log2(x) - 0.0098 (mantissa
// near 1.207) and log2(x) + 0.0054 (near 1.793); 0 for x <= 0. Evaluated in double precision and returned unrounded: stored into a
// float it gives the float result, and smart_round_pow2 floors the unrounded value.
constexpr double fastLog2(float x)
{
    if (x <= 0.0f)
        return 0.0;
    const std::uint32_t bits = floatBits(x);
    const double m = detail::log2Mantissa(bits);
    return m * (2.0 - m * double(detail::kLog2A)) - double(detail::kLog2B) +
           double(detail::log2Exponent(bits));
}

// The same expression in single precision, for per-sample code. // audio thread
constexpr float fastLog2f(float x)
{
    if (x <= 0.0f)
        return 0.0f;
    const std::uint32_t bits = floatBits(x);
    const float m = detail::log2Mantissa(bits);
    return m * (2.0f - m * detail::kLog2A) - detail::kLog2B + float(detail::log2Exponent(bits));
}

// Approximate 2^x within a relative 1.51e-4; valid for |x| < 2^22, the exponent unchecked
// (keep x within about +-126). Odd whole numbers land on the top of the cubic: fastExp2(1)
// is 2.0000002. Needs round-to-nearest, the processor's default. // audio thread
inline float fastExp2(float x)
{
    constexpr float kRoundMagic = 12582912.0f; // 1.5 x 2^23, bits 0x4B400000
    constexpr float c1 = 0.696065664f;
    constexpr float c2 = 0.224494338f;
    constexpr float c3 = 0.0794402361f;
    const float s = (x - 0.5f) + kRoundMagic;
    const std::uint32_t i = floatBits(s) - 0x4B400000u; // two's complement
    const float f = x - float(static_cast<std::int32_t>(i));
    const float p = ((c3 * f + c2) * f + c1) * f + 1.0f;
    return bitsToFloat(floatBits(p) + (i << 23));
}

// Frequency in hertz: 110 at note 69, doubling every 12 notes. // audio thread
inline float NoteToFrequency(float note)
{
    const float x = (note - 69.0f) * 0.083333336f;
    return fastExp2(x) * 110.0f;
}

// Decibels by a second-degree base-2 logarithm (the meters' and curve views' scale; the
// factor is 6.0377364, not 20 log10 2); -120 below 1e-5. // audio thread
inline float ampToDb(float x)
{
    if (!(x >= 1e-5f))
        return -120.0f;
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    const int exponent = static_cast<int>((bits >> 23) & 0xFF);
    const std::uint32_t mantissaBits = (bits & 0x7FFFFFu) | 0x3F800000u;
    const float m = std::bit_cast<float>(mantissaBits);
    return 6.0377364f * (static_cast<float>(exponent - 128) + ((2.0f - m * 0.33333334f) * m - 0.6666667f));
}

// --- window functions -------------------------------------------------------------------------
// Value at position x in [0, 1], 1 at x = 0.5.
using WindowFunction = double (*)(double x);
double window_hann(double x);
double window_hamming(double x);
double window_blackman(double x);
double window_nuttall(double x);
double window_blackmann_nuttall(double x);
double window_blackmann_harris(double x);
double window_flatTop(double x);

// Shape check: centre 1 and symmetric within 1e-7 over 201 samples; traces the first
// failure. Null checks the Hann window.
bool checkWindow(WindowFunction w);
// Checks the seven windows in order and stops at the first failure. The library's self-check
// suite runs it.
bool checkWindows();

// Taylor sine up to w^9 in Horner form on w^2, with the float coefficients of the designs;
// close to sin(w) for |w| up to about pi/2. // audio thread
inline float polySin(float w)
{
    const float w2 = w * w;
    return w * (1.0f + w2 * (-0.16666667f + w2 * (0.008333334f + w2 * (-0.0001984127f + w2 * 2.7557319e-6f))));
}

} // namespace QZ_math
