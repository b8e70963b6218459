// Self-check cases of the sample delay line: construction, integer delays, non-power-of-two
// lengths, resizing and fractional reads.
#include "QZ_SampleDelay.h"
#include "QZ_SelfCheck.h"
#include "QZ_SelfCheckUnits.h"

#include <boost/test/unit_test.hpp>

namespace
{
void QZ_SampleDelay_empty()
{
    BOOST_CHECK_THROW(sampleDelay(0), const char*);
    BOOST_CHECK_THROW(sampleDelay(-1), const char*);
    BOOST_CHECK_THROW(sampleDelay(0, 0), const char*);
    BOOST_CHECK_THROW(sampleDelay(-1, 0), const char*);
}

void QZ_SampleDelay_single()
{
    sampleDelay d(1);
    BOOST_CHECK_EQUAL(d.getMask(), 0);
    BOOST_CHECK_EQUAL(d.getLength(), 0);
    BOOST_CHECK_EQUAL(d.getMax(), 1);
    d.clear();
    d.write(99.0f);
    BOOST_CHECK_EQUAL(d.read(), 99.0f);
    BOOST_CHECK_EQUAL(d.read(88.0f), 99.0f);
    BOOST_CHECK_EQUAL(d.read_ix(0), 88.0f);
    BOOST_CHECK_EQUAL(d.readF(0.0f), 88.0f);
}

// Writes 0..n-1, then 100.., checking every look-back; then read(x) gives the samples n late.
void checkIntegerDelay(sampleDelay& d, int n)
{
    for (int i = 0; i < n; ++i)
    {
        d.write(static_cast<float>(i));
        for (int j = 0; j <= i; ++j)
            BOOST_CHECK_EQUAL(d.read_ix(j), static_cast<float>(i - j));
    }
    for (int i = 0; i < n; ++i)
    {
        d.write(static_cast<float>(i + 100));
        for (int j = 0; j <= i; ++j)
            BOOST_CHECK_EQUAL(d.read_ix(j), static_cast<float>(i - j + 100));
    }
    for (int i = 0; i < n; ++i)
    {
        BOOST_CHECK_EQUAL(d.read(static_cast<float>(i + 1000)), static_cast<float>(i + 100));
        BOOST_CHECK_EQUAL(d.read_ix(0), static_cast<float>(i + 1000));
    }
}

void QZ_SampleDelay_integer()
{
    sampleDelay d(8);
    BOOST_CHECK_EQUAL(d.getMask(), 7);
    BOOST_CHECK_EQUAL(d.getLength(), 7);
    BOOST_CHECK_EQUAL(d.getMax(), 8);
    checkIntegerDelay(d, 8);
}

void QZ_SampleDelay_nonpower_length()
{
    sampleDelay d(5);
    BOOST_CHECK_EQUAL(d.getMax(), 8);
    BOOST_CHECK_EQUAL(d.getMask(), 7);
    BOOST_CHECK_EQUAL(d.getLength(), 4);
    checkIntegerDelay(d, 5);
}

void QZ_SampleDelay_set()
{
    sampleDelay d(16);
    BOOST_CHECK_EQUAL(d.getMask(), 15);
    BOOST_CHECK_EQUAL(d.getLength(), 15);
    BOOST_CHECK_EQUAL(d.getMax(), 16);
    struct Step
    {
        int len, mask, wantLen, wantMask;
    };
    const Step steps[] = {{0, -1, 0, 15}, {8, -1, 8, 15}, {15, -1, 15, 15}, {0, 0, 0, 0}, {7, 7, 7, 7},
                          {15, 15, 15, 15}, {3, -1, 3, 15}, {7, -1, 7, 15}};
    for (const Step& s : steps)
    {
        d.set(s.len, s.mask);
        BOOST_CHECK_EQUAL(d.getLength(), s.wantLen);
        BOOST_CHECK_EQUAL(d.getMask(), s.wantMask);
        BOOST_CHECK_EQUAL(d.getMax(), 16);
    }
    BOOST_CHECK_THROW(d.set(-1), const char*);
    BOOST_CHECK_THROW(d.set(1, 2), const char*);
    BOOST_CHECK_THROW(d.set(4, 5), const char*);
    BOOST_CHECK_THROW(d.set(4, 31), const char*);
}

void QZ_SampleDelay_interpolation()
{
    sampleDelay d(2);
    BOOST_CHECK_EQUAL(d.getMask(), 1);
    BOOST_CHECK_EQUAL(d.getLength(), 1);
    BOOST_CHECK_EQUAL(d.getMax(), 2);
    d.write(5.0f);
    d.write(6.0f);
    BOOST_CHECK_CLOSE(d.readF(0.0f), 6.0f, 1e-6);
    BOOST_CHECK_CLOSE(d.readF(1.0f), 5.0f, 1e-6);
    BOOST_CHECK_CLOSE(d.readF(0.5f), 5.5f, 1e-6);
    BOOST_CHECK_CLOSE(d.readF(0.1f), 5.9f, 1e-6);
    BOOST_CHECK_CLOSE(d.readF(-0.0f), 6.0f, 1e-6);
}
} // namespace

namespace QZ_SelfCheck
{
void registerTest_QZ_SampleDelay()
{
    addCase("QZ_SampleDelay_empty", &QZ_SampleDelay_empty);
    addCase("QZ_SampleDelay_single", &QZ_SampleDelay_single);
    addCase("QZ_SampleDelay_integer", &QZ_SampleDelay_integer);
    addCase("QZ_SampleDelay_nonpower_length", &QZ_SampleDelay_nonpower_length);
    addCase("QZ_SampleDelay_set", &QZ_SampleDelay_set);
    addCase("QZ_SampleDelay_interpolation", &QZ_SampleDelay_interpolation);
}
} // namespace QZ_SelfCheck
