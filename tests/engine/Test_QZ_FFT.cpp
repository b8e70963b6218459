// The FFT tables: their lengths, cosines and bit counts.
#include "QZ_FFT.h"

#include <boost/test/unit_test.hpp>

#include <cmath>

BOOST_AUTO_TEST_SUITE(fftTables)

BOOST_AUTO_TEST_CASE(length256_tables)
{
    QZ_FFT fft(256);
    BOOST_TEST(fft.getBits() == 8);
    const int* reversal = fft.getBitReversal();
    BOOST_TEST(reversal[0] == 0);
    BOOST_TEST(reversal[1] == 128);
    BOOST_TEST(reversal[2] == 64);
    BOOST_TEST(reversal[3] == 192);
    BOOST_TEST(reversal[255] == 255);
    // A permutation that is its own inverse.
    for (int i = 0; i < 256; ++i)
        BOOST_TEST(reversal[reversal[i]] == i);
    BOOST_TEST(fft.getCosTableSize() == 124);
    const float pi = 4.0f * std::atan(1.0f);
    const float* cosines = fft.getCosTable();
    for (int i = 0; i < 4; ++i)
        BOOST_TEST(cosines[i] == std::cos(static_cast<float>(i) * pi / 8.0f));
    // Level 4 follows at offset 4: cos(i pi / 16).
    BOOST_TEST(cosines[5] == std::cos(pi / 16.0f));
    BOOST_TEST(fft.getSqrtHalf() == 0.70710677f);
    BOOST_TEST(fft.getBuffer() != nullptr);
}

BOOST_AUTO_TEST_CASE(length8_hasNoCosines_length4_noBuffer)
{
    QZ_FFT eight(8);
    BOOST_TEST(eight.getBits() == 3);
    BOOST_TEST(!eight.getCosTable());
    BOOST_REQUIRE(eight.getBuffer());
    for (int i = 0; i < 8; ++i)
        eight.getBuffer()[i] = 1.0f; // room for 8 floats
    QZ_FFT four(4);
    BOOST_TEST(!four.getBuffer());
}

BOOST_AUTO_TEST_CASE(bitsRoundToNearest)
{
    QZ_FFT near(300); // log2 300 = 8.2
    BOOST_TEST(near.getBits() == 8);
    BOOST_TEST(near.getLength() == 300);
}

// Each entry holds its index with the bits in reverse order, for every length.
BOOST_AUTO_TEST_CASE(bitReversal_reversesTheIndexBits)
{
    for (const int length : {2, 8, 256, 2048, 16384})
    {
        BOOST_TEST_CONTEXT("length " << length)
        {
            const QZ_FFT fft(length);
            const int* reversal = fft.getBitReversal();
            int mismatches = 0;
            for (int i = 0; i < length; ++i)
            {
                int reversed = 0;
                for (int bit = 0; bit < fft.getBits(); ++bit)
                    if (i & (1 << bit))
                        reversed |= 1 << (fft.getBits() - 1 - bit);
                if (reversal[i] != reversed)
                    ++mismatches;
            }
            BOOST_TEST(mismatches == 0);
        }
    }
}

// Every cosine, whether computed, taken from the level below or copied from a longer table,
// is the one the formula gives, to the bit.
BOOST_AUTO_TEST_CASE(cosinesMatchTheFormula_builtAloneOrFromALongerTable)
{
    const float pi = 4.0f * std::atan(1.0f);
    const QZ_FFT longest(16384);
    const QZ_FFT shorter(1024, &longest);
    const QZ_FFT same(16384, &longest);
    const QZ_FFT fromShorter(4096, &shorter); // too short to copy from: computed
    const QZ_FFT* const tables[] = {&longest, &shorter, &same, &fromShorter};
    for (const QZ_FFT* fft : tables)
    {
        BOOST_TEST_CONTEXT("length " << fft->getLength())
        {
            const float* cosines = fft->getCosTable();
            BOOST_REQUIRE(cosines);
            int mismatches = 0;
            for (int k = 3; k < fft->getBits(); ++k)
            {
                const int half = 1 << (k - 1);
                for (int i = 0; i < half; ++i)
                    if (cosines[half - 4 + i] != std::cos(static_cast<float>(i) * pi / static_cast<float>(2 * half)))
                        ++mismatches;
            }
            BOOST_TEST(mismatches == 0);
        }
    }
}

BOOST_AUTO_TEST_SUITE_END()
