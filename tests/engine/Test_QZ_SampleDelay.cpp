// The sample delay line: capacity and guards, integer and fractional reads, and length changes.
#include "TraceCapture.h"

#include "QZ_SampleDelay.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <limits>

namespace bdata = boost::unit_test::data;

// Drives sampleDelay through its own calls and checks what the ring must keep: a power-of-two
// capacity, a mask one below it, and a guard value on each side of the storage. Each case builds
// its own line, so no state passes between cases.
BOOST_AUTO_TEST_SUITE(sampleDelayLine)

struct CapacityCase
{
    int inMax;
    int max;
    int mask;
    // One less than the requested size, not the rounded one: 5 gives 4 in a ring of 8.
    int len;
};
std::ostream& operator<<(std::ostream& s, const CapacityCase& c) { return s << c.inMax; }
const CapacityCase kCapacities[] = {{1, 1, 0, 0},    {2, 2, 1, 1},         {5, 8, 7, 4},
                                    {8, 8, 7, 7},    {16, 16, 15, 15},     {4096, 4096, 4095, 4095},
                                    {4097, 8192, 8191, 4096}};

BOOST_DATA_TEST_CASE(construction_roundsCapacityUpAndGuardsTheRing, bdata::make(kCapacities), c)
{
    sampleDelay d(c.inMax);
    BOOST_TEST(d.getMax() == c.max);
    BOOST_TEST(d.getMask() == c.mask);
    BOOST_TEST(d.getLength() == c.len);
    BOOST_TEST(d.getPosition() == 0);
    BOOST_TEST(d.data()[-1] == 1337.0f);
    BOOST_TEST(d.data()[c.max] == 1138.0f);
    // REQUIRE ends the case at the first non-zero slot instead of reporting up to 8192 failures.
    for (int i = 0; i < c.max; ++i)
        BOOST_TEST_REQUIRE(d.data()[i] == 0.0f);
}

BOOST_AUTO_TEST_CASE(readWithInput_delaysByTheLineSize)
{
    // Length is 4 here and read(x) delays by length + 1, so the 1 fed at i = 0 returns at i = 5.
    sampleDelay d(5);
    for (int i = 0; i < 20; ++i)
        BOOST_TEST(d.read(static_cast<float>(i + 1)) == (i < 5 ? 0.0f : static_cast<float>(i - 4)));
}

BOOST_AUTO_TEST_CASE(writesNeverTouchTheGuards)
{
    sampleDelay d(4);
    // 100 writes go round the four slots 25 times, so an index that failed to wrap would hit a
    // guard.
    for (int i = 0; i < 100; ++i)
        d.write(static_cast<float>(i));
    d.clear();
    BOOST_TEST(d.data()[-1] == 1337.0f);
    BOOST_TEST(d.data()[4] == 1138.0f);
}

BOOST_AUTO_TEST_CASE(set_overLongLengthClampsWithTrace)
{
    TraceCapture log;
    sampleDelay d(16);
    // 15 equals the mask and is the longest length taken without a trace.
    d.set(15);
    BOOST_TEST(log.text().empty());
    d.set(40);
    BOOST_TEST(d.getLength() == 15);
    BOOST_TEST(log.contains("sampleDelay::set(): inLen (40) >= mask (15)"));
}

BOOST_AUTO_TEST_CASE(set_refusalKeepsMaskAndLength)
{
    TraceCapture log;
    sampleDelay d(16);
    d.set(3);
    // 2 is binary 10: a mask with a zero below its top bit would leave slots unreachable, so it is
    // refused.
    BOOST_CHECK_THROW(d.set(1, 2), const char*);
    BOOST_TEST(d.getMask() == 15);
    BOOST_TEST(d.getLength() == 3);
    BOOST_TEST(log.contains("\"!foundZero\""));
    BOOST_CHECK_THROW(d.set(1, 1 << 20), const char*);
    BOOST_TEST(log.contains("\"newmask <= max\""));
}

BOOST_AUTO_TEST_CASE(readF_leavesTheIntegerPartAsLength)
{
    sampleDelay d(16);
    // Starting from 0 shows that the 3 below comes from readF.
    d.set(0);
    (void)d.readF(3.75f);
    BOOST_TEST(d.getLength() == 3);
    // A later read(x) delays by that part + 1.
    for (int i = 0; i < 10; ++i)
        BOOST_TEST(d.read(static_cast<float>(i + 1)) == (i < 4 ? 0.0f : static_cast<float>(i - 3)));
}

BOOST_AUTO_TEST_CASE(readF_outOfRangeDelaysStayInsideTheRing)
{
    sampleDelay d(8);
    for (int i = 0; i < 8; ++i)
        d.write(static_cast<float>(i + 1));
    // Apart from the first two, these values do not fit an int, so converting them unchecked would
    // be undefined.
    const float odd[] = {-3.5f, 100.25f, 1.0e20f, -1.0e20f, std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
    for (float x : odd)
    {
        const float r = d.readF(x);
        (void)r;
        BOOST_TEST(d.data()[-1] == 1337.0f);
    }
    d.set(2);
    BOOST_TEST(d.getLength() == 2);
}

BOOST_AUTO_TEST_CASE(shrinkingTheMaskKeepsTheAddressedSamples)
{
    sampleDelay d(16);
    for (int i = 0; i < 16; ++i)
        d.write(static_cast<float>(i));
    // Mask 3 is binary 11, so it is accepted; the stored samples are neither cleared nor moved.
    d.set(3, 3);
    BOOST_TEST(d.getMask() == 3);
    // position 0 after 16 writes: the four newest within the smaller ring are samples 3, 2, 1, 0.
    BOOST_TEST(d.read_ix(0) == 3.0f);
    BOOST_TEST(d.read_ix(3) == 0.0f);
}

BOOST_AUTO_TEST_SUITE_END()
