// The vector float helpers: denormal flushing, NaN comparisons, ordering and constants.
#include "QZ_vfloat.h"

#include "QZ_DenormalGuard.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <optional>
#include <ostream>

using QZ_math::bitsToFloat;
using QZ_math::floatBits;

namespace
{
// Input and output are bit patterns because == cannot tell the two zeros apart and is false for a
// NaN.
struct SanitiseRow
{
    const char* what;
    std::uint32_t in;
    std::uint32_t out;
};

std::ostream& operator<<(std::ostream& os, const SanitiseRow& row)
{
    return os << row.what;
}

// The exponent bits decide the result. All clear means zero or a denormal and all set means
// infinity or NaN; both become positive zero, so the sign is lost too. The rows sit on each side
// of the borders: 0x007FFFFF is flushed but 0x00800000 kept, and 0x7F7FFFFF is kept but 0x7F800000
// flushed.
const SanitiseRow kSanitiseRows[] = {
    {"negative zero", 0x80000000u, 0u},
    {"positive zero", 0x00000000u, 0u},
    {"smallest normal kept", 0x00800000u, 0x00800000u},
    {"negative smallest normal kept", 0x80800000u, 0x80800000u},
    {"largest denormal", 0x007FFFFFu, 0u},
    {"negative denormal", 0x80000001u, 0u},
    {"positive infinity", 0x7F800000u, 0u},
    {"negative infinity", 0xFF800000u, 0u},
    {"quiet NaN", 0x7FC00000u, 0u},
    {"negative signalling NaN", 0xFF800001u, 0u},
    {"largest finite kept", 0x7F7FFFFFu, 0x7F7FFFFFu},
    {"ordinary negative kept", floatBits(-1.5f), floatBits(-1.5f)},
};
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_vfloat)

BOOST_DATA_TEST_CASE(flushDenormals_keepsOnlyNormalFloats, kSanitiseRows, row)
{
    // The ordinary values on each side show that only the middle float is changed.
    float buffer[3] = {1.0f, bitsToFloat(row.in), -2.0f};
    QZ_STD::flushDenormals(buffer, 3);
    BOOST_TEST(floatBits(buffer[0]) == floatBits(1.0f));
    BOOST_TEST(floatBits(buffer[1]) == row.out);
    BOOST_TEST(floatBits(buffer[2]) == floatBits(-2.0f));
}

BOOST_DATA_TEST_CASE(flushDenormalsSSE_keepsOnlyNormalFloatsInEveryLane, kSanitiseRows, row)
{
    for (int lane = 0; lane < 4; ++lane)
    {
        // Vector access needs the 16-byte alignment. The eight floats form two vectors, and the
        // value under test goes into the second, so a loop that stopped after one vector would be
        // caught.
        alignas(16) float lanes[8] = {1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f};
        lanes[4 + lane] = bitsToFloat(row.in);
        // The count is in vectors of four floats, not in floats as for flushDenormals.
        QZ_STD::flushDenormalsSSE(reinterpret_cast<vfloat*>(lanes), 2);
        for (int i = 0; i < 8; ++i)
        {
            // Untouched lanes hold their index plus one, so a value moved to another lane is
            // noticed as well.
            const std::uint32_t expected = i == 4 + lane ? row.out : floatBits(float(i + 1));
            BOOST_TEST_REQUIRE(floatBits(lanes[i]) == expected, "lane " << i);
        }
    }
}

BOOST_AUTO_TEST_CASE(flushDenormalsSSE_withNoVectorsWritesNothing)
{
    // Each of these values would be changed if even one vector were processed; the counts 0 and -1
    // must both leave them alone.
    alignas(16) float lanes[4] = {bitsToFloat(1u), -0.0f, NAN, INFINITY};
    QZ_STD::flushDenormalsSSE(reinterpret_cast<vfloat*>(lanes), 0);
    QZ_STD::flushDenormalsSSE(reinterpret_cast<vfloat*>(lanes), -1);
    BOOST_TEST(floatBits(lanes[0]) == 1u);
    BOOST_TEST(floatBits(lanes[1]) == 0x80000000u);
    BOOST_TEST(std::isnan(lanes[2]));
    BOOST_TEST(std::isinf(lanes[3]));
}

// Every lane of the eight- and four-float steps and the single floats after them, from a
// buffer that starts on 32 bytes or between, with the processor's flush modes off and on.
BOOST_DATA_TEST_CASE(flushDenormalsWide_keepsOnlyNormalFloatsAtEveryPlace, kSanitiseRows, row)
{
    // The counts exercise different mixes of steps: 3 uses single floats only, 13 is 8 + 4 + 1, 20
    // is 8 + 8 + 4, and 128 is eights alone. An offset of four floats is 16 bytes, which puts the
    // start halfway between two 32-byte boundaries.
    for (const bool guarded : {false, true})
        for (const int offset : {0, 4})
            for (const int count : {0, 3, 4, 8, 13, 20, 128})
                for (int at = 0; at < count; ++at)
                {
                    // The largest case needs 4 + 128 floats and one more for the guard value, 133
                    // in all, which fits in 136.
                    alignas(32) float area[136];
                    float* buffer = area + offset;
                    for (int i = 0; i < count; ++i)
                        buffer[i] = float(i + 1);
                    buffer[at] = bitsToFloat(row.in);
                    // This is the smallest denormal, so a step that ran past the count would turn
                    // it into zero.
                    area[offset + count] = bitsToFloat(1u); // past the end: left alone
                    {
                        // The optional creates the guard only in the guarded pass, and the block
                        // ends its life before the results are compared.
                        std::optional<QZ_Platform::DenormalGuard> guard;
                        if (guarded)
                            guard.emplace();
                        QZ_STD::flushDenormalsWide(buffer, count);
                    }
                    for (int i = 0; i < count; ++i)
                    {
                        // The comparison is on bits, so a denormal left in the buffer cannot pass
                        // for zero.
                        const std::uint32_t expected = i == at ? row.out : floatBits(float(i + 1));
                        BOOST_TEST_REQUIRE(floatBits(buffer[i]) == expected,
                                           "float " << i << " of " << count << ", offset " << offset
                                                    << (guarded ? ", flush modes on" : ""));
                    }
                    BOOST_TEST_REQUIRE(floatBits(area[offset + count]) == 1u);
                }
}

BOOST_AUTO_TEST_CASE(comparisons_followIEEEForNaNLanes)
{
    // Lane 0 is the lowest bit of the mask, so the NaNs in lanes 0 and 2 belong to 0b0101 and the
    // ones in lanes 1 and 3 to 0b1010. With a NaN, only "not equal" is true; "less than" is also
    // false for 1 against 1, which leaves its mask empty.
    const vfloat nan = {NAN, 1.0f, NAN, 1.0f};
    const vfloat one = vf_one;
    BOOST_TEST(_mm_movemask_ps(vf_eq(nan, nan)) == 0b1010);
    BOOST_TEST(_mm_movemask_ps(vf_neq(nan, one)) == 0b0101);
    BOOST_TEST(_mm_movemask_ps(vf_lt(nan, one)) == 0);
    BOOST_TEST(_mm_movemask_ps(vf_ge(nan, one)) == 0b1010);
    // All four lanes have to match, so a vector holding a NaN does not even equal itself.
    BOOST_TEST(!allEqual(nan, nan));
}

BOOST_AUTO_TEST_CASE(vf_order_ranksTiesAlike)
{
    // The expected ranks equal the number of strictly smaller lanes: each 5 has only -1 below it
    // and gets 1, and -1 gets 0. Equal values share a rank, so the result need not be a
    // permutation of 0 to 3.
    const vint order = vf_order(vfloat{5.0f, 5.0f, -1.0f, 5.0f});
    BOOST_TEST(order[0] == 1);
    BOOST_TEST(order[1] == 1);
    BOOST_TEST(order[2] == 0);
    BOOST_TEST(order[3] == 1);
}

BOOST_AUTO_TEST_CASE(constants_holdTheirDocumentedBits)
{
    for (int lane = 0; lane < 4; ++lane)
    {
        // As a float these bits are 12582912, or 1.5 times 2 to the power 23, where neighbouring
        // floats are exactly 1 apart. The integer constant must hold the same bits.
        BOOST_TEST(floatBits(vf_roundMagic[lane]) == 0x4B400000u);
        BOOST_TEST(vi_roundMagic[lane] == 0x4B400000);
    }
    BOOST_TEST(floatBits(vf_sqrt2Pack[0]) == floatBits(1.4142135f));
    BOOST_TEST(floatBits(invSqrt2) == floatBits(0.70710677f));
    vfloat rounding, c1, c2, c3;
    // The macro fills the four vectors from the pack in argument order. Each is then checked in a
    // different lane.
    VF_LOAD_CONSTANTS(vf_exp2Pack, rounding, c1, c2, c3);
    BOOST_TEST(floatBits(rounding[3]) == 0x4B400000u);
    BOOST_TEST(floatBits(c1[0]) == 0x3F32315Cu);
    BOOST_TEST(floatBits(c2[1]) == 0x3E65E1D8u);
    BOOST_TEST(floatBits(c3[2]) == 0x3DA2B190u);
}

BOOST_AUTO_TEST_SUITE_END()
