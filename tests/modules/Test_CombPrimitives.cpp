// The comb oscillator's primitives: pitch to frequency, flushing, the polynomials and the noise.
#include "CombNoise.h"
#include "CombPrimitives.h"
#include "QZ_VoiceRandom.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <bit>
#include <cstdint>
#include <limits>

BOOST_AUTO_TEST_SUITE(combPrimitives)

struct PitchRow
{
    float pitch;
    float hertz;
};
std::ostream& operator<<(std::ostream& os, const PitchRow& r)
{
    return os << r.pitch;
}
const PitchRow kPitches[] = {
    {69.0f, 110.0f},
    {81.0f, 220.00003f}, // 2.0000002 x 110: odd octaves land on the top of the cubic
    {93.0f, 440.0f},
};

BOOST_DATA_TEST_CASE(pitchToFrequency_followsTheCubicPowerOfTwo, boost::unit_test::data::make(kPitches), r)
{
    BOOST_TEST(CombPrimitives::pitchToFrequency(r.pitch) == r.hertz);
}

BOOST_AUTO_TEST_CASE(pitchToFrequency_staysWithinTheApproximationAcrossTheRange)
{
    for (float p = 0.0f; p <= 160.0f; p += 0.37f)
    {
        const double exact = 110.0 * std::exp2((p - 69.0) / 12.0);
        BOOST_TEST(std::abs(CombPrimitives::pitchToFrequency(p) / exact - 1.0) < 2e-4);
    }
}

// The smallest normal floats (0x00800000) and everything below 2^-100 (0x0D800000) among them:
// a loop's tail that stops there ends instead of circulating at the edge of the subnormals.
const std::uint32_t kFlushedBits[] = {0x00000000u, 0x80000000u, 0x00000001u, 0x807FFFFFu, 0x00800000u,
                                      0x80800000u, 0x0D7FFFFFu, 0x8D7FFFFFu, 0x7F800000u, 0xFF800000u,
                                      0x7FC00000u, 0xFFFFFFFFu};
BOOST_DATA_TEST_CASE(flush_replacesZeroTinySubnormalInfinityAndNaNByPlusZero,
                     boost::unit_test::data::make(kFlushedBits), bits)
{
    BOOST_TEST(std::bit_cast<std::uint32_t>(CombPrimitives::flush(std::bit_cast<float>(bits))) == 0u);
}

const float kKept[] = {1.0f, -2.5f, 0x1p-100f, -0x1p-100f, -std::numeric_limits<float>::max(), 1e-30f};
BOOST_DATA_TEST_CASE(flush_keepsNumbersFromTwoToTheMinus100Up, boost::unit_test::data::make(kKept), x)
{
    BOOST_TEST(CombPrimitives::flush(x) == x);
}

BOOST_AUTO_TEST_CASE(polynomials_matchSineAndCosineOverTheFilterRange)
{
    for (float w = 0.0f; w < 1.6f; w += 0.01f)
    {
        BOOST_TEST(std::abs(CombPrimitives::polySin(w) - std::sin(w)) < 1e-5f);
        BOOST_TEST(std::abs(CombPrimitives::polyCos(w) - std::cos(w)) < 1e-5f);
    }
}

BOOST_AUTO_TEST_CASE(noise_startsWithTheGivenSequenceFromZero)
{
    CombNoise noise;
    const std::uint32_t expected[] = {0x3FBF69F2u, 0x3FA4F663u, 0x3FD02195u};
    for (std::uint32_t bits : expected)
        BOOST_TEST(std::bit_cast<std::uint32_t>(noise.next()) == bits);
}

BOOST_AUTO_TEST_CASE(noise_whiteLiesInMinusOneToOne)
{
    CombNoise noise;
    float lo = 1.0f;
    float hi = -1.0f;
    for (int i = 0; i < 100000; ++i)
    {
        const float w = noise.white();
        lo = std::min(lo, w);
        hi = std::max(hi, w);
    }
    BOOST_TEST(lo >= -1.0f);
    BOOST_TEST(hi < 1.0f);
    BOOST_TEST(lo < -0.999f);
    BOOST_TEST(hi > 0.999f);
}

// The instance's process state and each voice MultiCore renders keep a sequence of their own.
BOOST_AUTO_TEST_CASE(noise_eachStateAndVoiceHasItsOwnSequenceFromZero)
{
    QZ_ProcessState state{};
    CombNoise::of(&state).next(); // this state's sequence moves on
    QZ_ProcessState other{};
    BOOST_TEST(std::bit_cast<std::uint32_t>(CombNoise::of(&other).next()) == 0x3FBF69F2u);
    QZ_VoiceRandom::VoiceState voice = QZ_VoiceRandom::makeVoiceState(3);
    {
        const QZ_VoiceRandom::Scope job(state, &voice);
        BOOST_TEST(std::bit_cast<std::uint32_t>(CombNoise::of(&state).next()) == 0x3FBF69F2u);
    }
    // The state's own went on where it was.
    BOOST_TEST(std::bit_cast<std::uint32_t>(CombNoise::of(&state).next()) ==
               std::bit_cast<std::uint32_t>(CombNoise::of(&other).next()));
}

BOOST_AUTO_TEST_SUITE_END()
