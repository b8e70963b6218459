// Self-checks of the vector conventions, the C runtime's NaN results, note frequencies and
// the float-part routines.
#include "QZ_Math.h"
#include "QZ_SelfCheck.h"
#include "QZ_STD_text.h"
#include "QZ_SelfCheckUnits.h"
#include "QZ_vfloat.h"

#include <boost/test/unit_test.hpp>

#include <cmath>
#include <cstring>

namespace
{
// Checks the four-lane vector helpers and the scalar note, NaN and float-part routines against
// small tables of expected values. Vector cases compare lane by lane, while most scalar cases pass
// their rows through checkRows with the routine under test. The cases take no arguments and share
// no changing state at file level, so each builds its own input. registerTest_MathMain hands them
// to the runner by name. The constant is the bit pattern of a lane in which a vector comparison
// holds.
constexpr std::uint32_t allBits = 0xFFFFFFFFu;

void sseEnabled()
{
    // A macro is fixed when this file is compiled, so the check speaks of the build and not of the
    // machine it runs on.
    BOOST_CHECK_EQUAL(QZ_USE_SSE, 1);
}

void sseVfOrder()
{
    struct Row
    {
        vfloat v;
        // The rank of a lane is the number of lanes with a strictly smaller value, so equal lanes
        // share a rank and some ranks go unused. In {2, 0, 0, 2} both zeros get 0 and both twos
        // get 2.
        int rank[4];
    };
    const Row rows[] = {
        {{0.0f, 1.0f, 2.0f, 3.0f}, {0, 1, 2, 3}},
        {{2.0f, -11.0f, 23.0f, 0.0f}, {2, 0, 3, 1}},
        {{2.0f, 0.0f, 0.0f, 2.0f}, {2, 0, 0, 2}},
    };
    for (const Row& row : rows)
    {
        const vint order = vf_order(row.v);
        for (int lane = 0; lane < 4; ++lane)
            BOOST_CHECK_EQUAL(order[lane], row.rank[lane]);
    }
}

void sseShuffle()
{
    const vfloat v = {1.0f, 2.0f, 3.0f, 4.0f};
    // _mm_store_ps needs a 16-byte aligned target and faults on others. It puts lane 0 at the
    // lowest address, which ties lane numbers to array order.
    alignas(16) float stored[4];
    _mm_store_ps(stored, v);
    BOOST_CHECK_EQUAL(stored[0], 1.0f);
    BOOST_CHECK_EQUAL(stored[1], 2.0f);
    BOOST_CHECK_EQUAL(stored[2], 3.0f);
    BOOST_CHECK_EQUAL(stored[3], 4.0f);
    // Argument k names the source lane of result lane k, counted from lane 0 up. Lanes 0, 0, 1, 2
    // of {1, 2, 3, 4} therefore give {1, 1, 2, 3}.
    const vfloat s = vf_shuffle(v, 0, 0, 1, 2);
    BOOST_CHECK_EQUAL(s[0], 1.0f);
    BOOST_CHECK_EQUAL(s[1], 1.0f);
    BOOST_CHECK_EQUAL(s[2], 2.0f);
    BOOST_CHECK_EQUAL(s[3], 3.0f);
}

void sseReverse()
{
    const vfloat r = vf_reverse(vfloat{1.0f, 2.0f, 3.0f, 4.0f});
    BOOST_CHECK_EQUAL(r[3], 1.0f);
    BOOST_CHECK_EQUAL(r[2], 2.0f);
    BOOST_CHECK_EQUAL(r[1], 3.0f);
    BOOST_CHECK_EQUAL(r[0], 4.0f);
}

void sseCompare()
{
    // The lane holding 0 separates the strict comparisons from those that admit equality: gt0
    // leaves it clear and gte0 sets it.
    const vfloat v = {-2.0f, -1.0f, 0.0f, 1.0f};
    const vfloat zero = vf_zero;
    const vfloat one = vf_one;
    struct Row
    {
        const char* name;
        vfloat mask;
        bool set[4];
    };
    const Row rows[] = {
        {"gt0", vf_gt(v, zero), {false, false, false, true}},
        {"gte0", vf_ge(v, zero), {false, false, true, true}},
        {"lt0", vf_lt(v, zero), {true, true, false, false}},
        {"lte0", vf_le(v, zero), {true, true, true, false}},
        {"eq1", vf_eq(v, one), {false, false, false, true}},
        {"neq1", vf_neq(v, one), {true, true, true, false}},
    };
    for (const Row& row : rows)
    {
        BOOST_TEST_CONTEXT(row.name)
        {
            for (int lane = 0; lane < 4; ++lane)
            {
                if (!row.set[lane])
                {
                    BOOST_CHECK_EQUAL(row.mask[lane], 0.0f);
                    continue;
                }
                // A set lane has all 32 bits on, which read as a float is a NaN and equals
                // nothing, itself included. The bits are therefore copied to an integer and
                // compared there.
                const float tst = row.mask[lane];
                std::uint32_t bits;
                std::memcpy(&bits, &tst, sizeof bits);
                BOOST_CHECK_EQUAL(bits, allBits);
            }
        }
    }
}

void sseAllEqual()
{
    const vfloat ones = {1.0f, 1.0f, 1.0f, 1.0f};
    // The zero moves through all four lanes, so a comparison that skipped one lane would fail on
    // one of these vectors. Comparing each with itself shows that the lanes need not equal one
    // another.
    const vfloat oneZeroLane[] = {
        {0.0f, 1.0f, 1.0f, 1.0f},
        {1.0f, 0.0f, 1.0f, 1.0f},
        {1.0f, 1.0f, 0.0f, 1.0f},
        {1.0f, 1.0f, 1.0f, 0.0f},
    };
    BOOST_CHECK(allEqual(ones, ones));
    for (const vfloat& v : oneZeroLane)
        BOOST_CHECK(allEqual(v, v));
    for (const vfloat& v : oneZeroLane)
        BOOST_CHECK(!allEqual(ones, v));
}

void nanTests()
{
    // All exponent bits and the top mantissa bit are set, which is a quiet NaN.
    const float myNanf = QZ_math::bitsToFloat(0x7FC00000u);
    // Being volatile, the zero must be read at run time, so the compiler cannot fold the divisions
    // and the square root below into constants.
    volatile float zero = 0.0f;
    BOOST_CHECK(std::isnan(std::nanf("")));
    BOOST_CHECK(std::isnan(myNanf));
    BOOST_CHECK(std::isnan(0.0f / zero));
    BOOST_CHECK(std::isnan(0.0f * 1.0f / zero));
    BOOST_CHECK(!std::isnan(0.0f));
    BOOST_CHECK(std::isnan(std::nanf("")));
    BOOST_CHECK(std::isnan(std::sqrt(-1.0f + zero)));
    // One divided by zero is infinity, which is not a NaN; only 0/0 gives one.
    BOOST_CHECK(!std::isnan(1.0f / zero));
}

void vfLoadConstants()
{
    vfloat a, b, c, d;
    // The parentheses keep the commas inside the braces from splitting the first macro argument.
    // Output k receives lane k of the constant in all its lanes: a is four times 1 and d four
    // times 4.
    VF_LOAD_CONSTANTS((vfloat{1.0f, 2.0f, 3.0f, 4.0f}), a, b, c, d);
    const vfloat outputs[] = {a, b, c, d};
    for (int k = 0; k < 4; ++k)
        for (int lane = 0; lane < 4; ++lane)
            BOOST_CHECK_EQUAL(outputs[k][lane], float(k + 1));
}

void noteToFrequency()
{
    struct Row
    {
        float note;
        float hertz;
    };
    // Twelve notes double the frequency: 60 gives 65.41 Hz and 72 gives 130.81 Hz. The scale has
    // note 69 at 110 Hz, and the rows go beyond note 127.
    static constexpr Row kRows[] = {
        {60.0f, 65.40639132f},   {72.0f, 130.8127826f},   {63.0f, 77.78174593f},
        {75.0f, 155.5634918f},   {127.0f, 3135.963487f},  {151.0f, 12543.85395f},
        {163.0f, 25087.70790f},
    };
    for (const Row& row : kRows)
    {
        float note = row.note;
        // The tolerance is in percent, so 65.406 Hz may be off by about 0.0065 Hz.
        BOOST_CHECK_CLOSE(QZ_math::NoteToFrequency(note), row.hertz, 0.01);
    }
}

// One argument, one expected result, compared by value.
template <typename In, typename Out>
struct Row1
{
    In in;
    Out out;
};

// Two arguments, one expected result, compared by value.
template <typename In1, typename In2, typename Out>
struct Row2
{
    In1 in1;
    In2 in2;
    Out out;
};

// The row type selects the overload and the array reference supplies N. Values are compared with
// ==, without tolerance, so a table may hold only results that the routine reaches exactly. A
// failing row does not stop the rows after it.
template <typename In, typename Out, std::size_t N, typename F>
void checkRows(const Row1<In, Out> (&rows)[N], F routine)
{
    for (const auto& row : rows)
        BOOST_CHECK_EQUAL(routine(row.in), row.out);
}

template <typename In1, typename In2, typename Out, std::size_t N, typename F>
void checkRows(const Row2<In1, In2, Out> (&rows)[N], F routine)
{
    for (const auto& row : rows)
        BOOST_CHECK_EQUAL(routine(row.in1, row.in2), row.out);
}

void noteNames()
{
    // Octave 0 starts at 24 with twelve notes to the octave, so C2 is 24 + 24 = 48. The letter h
    // means the same as B, which makes h1 24 + 12 + 11 = 47, and h#1 runs on into the next octave
    // at 48.
    static constexpr Row1<const char*, float> kRows[] = {
        {"C0", 24.0f}, {"C2", 48.0f}, {"h1", 47.0f}, {"B-1", 23.0f}, {"h#1", 48.0f}, {"Db0", 25.0f},
    };
    checkRows(kRows, QZ_STD::getNote);
}

void floatExponent()
{
    // The signed 8-bit result against an int.
    static constexpr Row1<float, int> kRows[] = {
        {0.5f, -1}, {-0.5f, -1}, {1.0f, 0}, {-1.0f, 0}, {2.0f, 1}, {-2.0f, 1}, {7.0f, 2}, {-7.0f, 2},
    };
    // Widening to int makes a failure print a number, where an 8-bit value could print as a
    // character. The exponent ignores the sign: 7 and -7 are 1.75 times 2 to the power 2, so both
    // give 2.
    checkRows(kRows, [](float x) { return int(QZ_math::getFloatExponent(x)); });
}

void floatMantissa()
{
    // The mantissa keeps the sign and has a magnitude from 1 up to but not including 2, as in 0.6
    // = 1.2 / 2. Exact comparison works because scaling by a power of two leaves the mantissa bits
    // alone.
    static constexpr Row1<float, float> kRows[] = {
        {0.6f, 1.2f}, {-0.7f, -1.4f}, {1.0f, 1.0f},  {-1.0f, -1.0f},
        {2.0f, 1.0f}, {-2.0f, -1.0f}, {7.0f, 1.75f}, {-7.0f, -1.75f},
    };
    checkRows(kRows, QZ_math::getFloatMantissa);
}

void floatFromParts()
{
    // These rows join the two tables above in reverse: -1.4 with exponent -1 gives back -0.7.
    static constexpr Row2<int, float, float> kRows[] = {
        {-1, 1.2f, 0.6f}, {-1, -1.4f, -0.7f}, {0, 1.0f, 1.0f},  {0, -1.0f, -1.0f},
        {1, 1.0f, 2.0f},  {1, -1.0f, -2.0f},  {2, 1.75f, 7.0f}, {2, -1.75f, -7.0f},
    };
    checkRows(kRows, QZ_math::getFloat);
}

void copySign()
{
    // The result has the magnitude of the first value and the sign of the second, so -1.5 with 0.3
    // gives 1.5. A positive zero counts as positive, as the row with 99 shows.
    static constexpr Row2<float, float, float> kRows[] = {
        {0.6f, -0.3f, -0.6f}, {0.9f, 0.123f, 0.9f}, {-1.2f, -0.3f, -1.2f},
        {-1.5f, 0.3f, 1.5f},  {0.0f, 0.1f, 0.0f},   {99.0f, 0.0f, 99.0f},
    };
    checkRows(kRows, QZ_math::copysignf);
}
} // namespace

// The cases sit in the unnamed namespace, so this function is the one way for other source files
// to reach them.
void QZ_SelfCheck::registerTest_MathMain()
{
    addCase("sse_enabled", &sseEnabled);
    addCase("sse_vf_order", &sseVfOrder);
    addCase("sse_shuffle", &sseShuffle);
    addCase("sse_reverse", &sseReverse);
    addCase("sse_compare", &sseCompare);
    addCase("sse_all_equal", &sseAllEqual);
    addCase("nan_tests", &nanTests);
    addCase("VF_LOAD_CONSTANTSTest", &vfLoadConstants);
    addCase("testNoteToFrequency", &noteToFrequency);
    addCase("QZ_STD_getNote", &noteNames);
    addCase("QZ_STD_getFloatExponent", &floatExponent);
    addCase("QZ_STD_getFloatMantissa", &floatMantissa);
    addCase("QZ_STD_getFloat", &floatFromParts);
    addCase("TST_copysignf", &copySign);
}
