// The fast maths: log2 and exp2 approximations against their error bands, and the windows.
#include "TestSupport.h"
#include "QZ_Math.h"
#include "QZ_vfloat.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <limits>
#include <ostream>

using QZ_math::bitsToFloat;
using QZ_math::floatBits;

namespace
{
// Pins the fast maths to exact bits where a result is fixed, and to error bands where it is an
// approximation. Comparing floatBits instead of values also separates 0.0 from -0.0 and works for
// NaN, which == cannot do. Small row tables drive the pinned values and the snapping functions.
// The window check runs on the real windows, which must pass silently, and on two deliberately
// spoiled ones, which must be reported.
struct BitsRow
{
    const char* what;
    float input;
    std::uint32_t expectedBits;
};

std::ostream& operator<<(std::ostream& os, const BitsRow& row)
{
    return os << row.what;
}

// Differs from the Hann window at the centre alone, so it stays symmetric and just the centre
// check can fail.
double flatCentreWindow(double x)
{
    return x == 0.5 ? 0.9999 : QZ_math::window_hann(x);
}

// Raised by 0.001 below 0.1 but not above 0.9, so the mirrored positions differ while the centre
// remains 1.
double lopsidedWindow(double x)
{
    return QZ_math::window_hann(x) + (x < 0.1 ? 0.001 : 0.0);
}
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_Math)

const BitsRow kLog2Rows[] = {
    {"one sits 2^-25 below zero", 1.0f, floatBits(-0x1p-25f)},
    {"two rounds to exactly one", 2.0f, floatBits(1.0f)},
    {"zero gives zero", 0.0f, floatBits(0.0f)},
    {"negative gives zero", -3.0f, floatBits(0.0f)},
    {"a quarter rounds to minus two", 0.25f, floatBits(-2.0f)},
};

BOOST_DATA_TEST_CASE(fastLog2_meetsItsPinnedValues, kLog2Rows, row)
{
    // The result is rounded to float before its bits are compared, which is why the rows speak of
    // values that round to a whole number.
    BOOST_TEST(floatBits(static_cast<float>(QZ_math::fastLog2(row.input))) == row.expectedBits);
}

BOOST_AUTO_TEST_CASE(fastLog2_staysWithinItsErrorBand)
{
    // Multiplying makes the steps even on the log scale: about 51 in each octave, from 1e-30 to
    // 1e30.
    for (float x = 1e-30f; x < 1e30f; x *= 1.0137f)
    {
        const double exact = std::log2(double(x));
        const double approx = QZ_math::fastLog2(x);
        // The band is lopsided: at most 0.0054 above the exact value, but up to 0.0098 below it.
        BOOST_TEST_REQUIRE(approx <= exact + 0.0054, "x = " << x);
        BOOST_TEST_REQUIRE(approx >= exact - 0.0098, "x = " << x);
        // The single-precision copy differs only in the last bits.
        BOOST_TEST_REQUIRE(std::fabs(QZ_math::fastLog2f(x) - approx) <= 1e-5 * (1 + std::fabs(exact)));
    }
}

BOOST_AUTO_TEST_CASE(invFastLog2E_usesTheSinglePrecisionLog)
{
    BOOST_TEST(floatBits(invFastLog2E) == 0x3F324A54u);
}

BOOST_AUTO_TEST_CASE(fastExp2_oddWholeNumbersLandOnTheTopOfTheCubic)
{
    // 2.0000002 is the next float above 2, so the odd whole number is one step off while the even
    // ones below are exact.
    BOOST_TEST(floatBits(QZ_math::fastExp2(1.0f)) == floatBits(2.0000002f));
    BOOST_TEST(floatBits(QZ_math::fastExp2(2.0f)) == floatBits(4.0f));
    BOOST_TEST(floatBits(QZ_math::fastExp2(0.0f)) == floatBits(1.0f));
    BOOST_TEST(floatBits(QZ_math::fastExp2(-2.0f)) == floatBits(0.25f));
}

BOOST_AUTO_TEST_CASE(fastExp2_staysWithinItsRelativeError)
{
    for (float x = -100.0f; x < 100.0f; x += 0.0173f)
    {
        const double exact = std::exp2(double(x));
        // The bound is relative because the results run from 2^-100 to 2^100, where no fixed
        // difference would suit both ends.
        BOOST_TEST_REQUIRE(std::fabs(QZ_math::fastExp2(x) - exact) <= 1.51e-4 * exact, "x = " << x);
    }
}

BOOST_AUTO_TEST_CASE(NoteToFrequency_isExactAtTheReferenceOctaves)
{
    BOOST_TEST(QZ_math::NoteToFrequency(69.0f) == 110.0f);
    // 24 notes above 69 is two octaves, so 110 x 4 = 440.
    BOOST_TEST(QZ_math::NoteToFrequency(93.0f) == 440.0f);
}

BOOST_AUTO_TEST_CASE(floatParts_handleZeroInfinityAndNaN)
{
    const float inf = std::numeric_limits<float>::infinity();
    // Zero and subnormals have a stored exponent of 0, and 0 - 127 = -127. Infinity and NaN have
    // 255, and 255 - 127 = 128 becomes -128 in a signed byte.
    BOOST_TEST(int(QZ_math::getFloatExponent(0.0f)) == -127);
    BOOST_TEST(int(QZ_math::getFloatExponent(bitsToFloat(0x00000001u))) == -127);
    BOOST_TEST(int(QZ_math::getFloatExponent(inf)) == -128);
    BOOST_TEST(int(QZ_math::getFloatExponent(-inf)) == -128);
    BOOST_TEST(int(QZ_math::getFloatExponent(std::nanf(""))) == -128);
    BOOST_TEST(QZ_math::getFloatMantissa(0.0f) == 1.0f);
    BOOST_TEST(QZ_math::getFloatMantissa(-0.0f) == -1.0f);
}

BOOST_AUTO_TEST_CASE(floatParts_rebuildEveryNormalFloat)
{
    // Runs from the smallest normal float up to just below infinity. The step is odd, so the low
    // mantissa bits change along with the exponent.
    for (std::uint32_t bits = 0x00800000u; bits < 0x7F800000u; bits += 0x000F1235u)
    {
        for (const std::uint32_t sign : {0u, 0x80000000u})
        {
            const float x = bitsToFloat(bits | sign);
            const float back = QZ_math::getFloat(QZ_math::getFloatExponent(x), QZ_math::getFloatMantissa(x));
            BOOST_TEST_REQUIRE(floatBits(back) == floatBits(x));
        }
    }
}

BOOST_AUTO_TEST_CASE(copysignf_matchesTheRuntimeIncludingSignedZeros)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float values[] = {0.0f, -0.0f, 0.1f, -0.3f, 99.0f, -inf, inf, bitsToFloat(0x00000003u)};
    for (float a : values)
        for (float b : values)
            BOOST_TEST_REQUIRE(floatBits(QZ_math::copysignf(a, b)) == floatBits(std::copysign(a, b)));
    // Just the sign bit of the NaN may change: 0x7FC00000 becomes 0xFFC00000.
    BOOST_TEST(floatBits(QZ_math::copysignf(std::nanf(""), -1.0f)) == 0xFFC00000u);
}

struct SnapRow
{
    float value;
    float scale;
    float expected;
};

std::ostream& operator<<(std::ostream& os, const SnapRow& row)
{
    return os << row.value << " x " << row.scale;
}

const SnapRow kPow2Rows[] = {
    {1.0f, 1.0f, 1.0f},          // through the snapping step: fastLog2(1) is not whole
    {0.5f, 1.0f, 0.5f},          // exact powers below 1 come back at once
    {0x1p-126f, 1.0f, 0x1p-126f},
    {0.1255f, 1.0f, 0.125f},     // just above a power snaps down
    {0.1246f, 1.0f, 0.125f},     // just below snaps up
    {-0.125f, 1.0f, -0.125f},    // non-positive products stay
    {12.5f, 0.01f, 0.125f},
};

BOOST_DATA_TEST_CASE(smart_round_pow2_snapsOnlyWithinTheTolerance, kPow2Rows, row)
{
    BOOST_TEST(floatBits(QZ_math::smart_round_pow2(row.value, row.scale)) == floatBits(row.expected));
}

// The reach is wider at scale 100 than at 1: 0.0085 x 100 = 0.85 drops by 0.18 to 2/3, while
// 0.6615 at scale 1 misses 2/3 by 0.0052 and stays.
const SnapRow kThirdsRows[] = {
    {0.0085f, 100.0f, 2.0f / 3.0f}, // 2/3 and 4/3 both in reach: the lower wins
    {0.3349f, 1.0f, 1.0f / 3.0f},
    {0.6616f, 1.0f, 2.0f / 3.0f},
    {0.6615f, 1.0f, 0.6615f},     // just outside the tolerance
    {-0.33f, 1.0f, -1.0f / 3.0f},
};

BOOST_DATA_TEST_CASE(smart_round_snapsToThirdsWithinTheTolerance, kThirdsRows, row)
{
    BOOST_TEST(floatBits(QZ_math::smart_round(row.value, row.scale, 3)) == floatBits(row.expected));
}

BOOST_AUTO_TEST_CASE(windowCheck_passesEveryWindowAndTracesNothing)
{
    TestSupport::TraceCapture capture;
    BOOST_TEST(QZ_math::checkWindows());
    // A null window counts as passed and must not be called.
    BOOST_TEST(QZ_math::checkWindow(nullptr));
    BOOST_TEST(capture.text().empty());
}

const QZ_math::WindowFunction kWindows[] = {
    QZ_math::window_hann,    QZ_math::window_hamming,           QZ_math::window_blackman,
    QZ_math::window_nuttall, QZ_math::window_blackmann_nuttall, QZ_math::window_blackmann_harris,
    QZ_math::window_flatTop,
};

BOOST_DATA_TEST_CASE(windows_areOneAtTheCentre, kWindows, window)
{
    // The tolerance allows for rounding when the terms of a window are summed.
    BOOST_TEST(window(0.5) == 1.0, boost::test_tools::tolerance(1e-12));
}

BOOST_AUTO_TEST_CASE(windowCheck_tracesAFlatCentre)
{
    TestSupport::TraceCapture capture;
    BOOST_TEST(!QZ_math::checkWindow(&flatCentreWindow));
    // 0.9998999834 is 0.9999 rounded to single precision.
    BOOST_TEST(capture.text() == "Window center not 1, but 0.9998999834 instead\n");
}

BOOST_AUTO_TEST_CASE(windowCheck_tracesTheFirstAsymmetricPosition)
{
    TestSupport::TraceCapture capture;
    BOOST_TEST(!QZ_math::checkWindow(&lopsidedWindow));
    // Every position below 0.1 is lopsided, yet the whole trace is this one line: the check stops
    // at the first mismatch.
    BOOST_TEST(capture.text() == "Window not symmetric - pos 0 is 0.0010000 vs 0.0000000\n");
}

BOOST_AUTO_TEST_SUITE_END()
