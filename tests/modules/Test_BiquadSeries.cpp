// The biquads in series: the SSE path gives exactly the samples of its scalar twin.
#include "BiquadSeries.h"
#include "QZ_ProcessState.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>
#include <random>
#include <vector>

BOOST_AUTO_TEST_SUITE(biquadSeries)

namespace
{
struct Case
{
    int n;
    bool inPlace;
    bool excite; // designs take effect at once instead of ramping
    bool held;   // the designs keep their pitches, so their coefficients stop stepping
};
std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.n << (c.inPlace ? " in place" : "") << (c.excite ? " excited" : "")
              << (c.held ? " held" : "");
}
const Case kCases[] = {{64, false, false, false}, {64, true, false, false}, {16, true, false, false},
                       {3, false, false, false},  {2, true, false, false},  {1, false, false, false},
                       {64, false, true, false},  {48, true, true, false},  {64, true, false, true},
                       {7, false, false, true}};

bool sameRecord(const BiquadRamp& a, const BiquadRamp& b)
{
    return std::memcmp(&a, &b, sizeof(BiquadRamp)) == 0;
}
} // namespace

// The lane-parallel filters give exactly the plain twin's samples and states, block after
// block, with the coefficients ramping, the gains moving and the outputs over the inputs.
BOOST_DATA_TEST_CASE(simdPath_matchesScalarTwinExactly, boost::unit_test::data::make(kCases), c)
{
    QZ_ProcessState state{};
    state.sampleRate = 44100.0f;
    state.sampleTime = 1.0f / 44100.0f;
    std::mt19937 random(7u + static_cast<unsigned>(c.n));
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    BiquadRamp lp1{}, hp1{};
    BiquadRamp lp2{}, hp2{};
    const float invN = 1.0f / static_cast<float>(c.n);
    const float epsilon = 1e-12f;
    for (int block = 0; block < 40; ++block)
    {
        const float lpPitch = c.held ? 97.0f : 60.0f + 60.0f * (0.5f + 0.5f * unit(random));
        const float hpPitch = c.held ? 41.0f : 30.0f + 40.0f * (0.5f + 0.5f * unit(random));
        const bool excite = c.excite || block == 0;
        for (BiquadRamp* q : {&lp1, &lp2})
            setBiquadLowpass(*q, lpPitch, 0.3f, &state, excite, invN);
        for (BiquadRamp* q : {&hp1, &hp2})
            setBiquadHighpass(*q, hpPitch, 0.0f, &state, excite, invN);
        std::vector<float> in(2 * static_cast<std::size_t>(c.n));
        for (float& x : in)
            x = unit(random);
        const BiquadSeriesGains gains{0.5f + 0.5f * unit(random), 0.7f, 0.001f * unit(random), -0.002f};
        std::vector<float> simd = in;
        std::vector<float> scalar = in;
        std::vector<float> simdOut(in.size()), scalarOut(in.size());
        float* so = c.inPlace ? simd.data() : simdOut.data();
        float* co = c.inPlace ? scalar.data() : scalarOut.data();
        runBiquadSeries(lp1, hp1, simd.data(), simd.data() + c.n, so, so + c.n, c.n, epsilon, gains);
        runBiquadSeriesScalar(lp2, hp2, scalar.data(), scalar.data() + c.n, co, co + c.n, c.n, epsilon, gains);
        for (std::size_t i = 0; i < in.size(); ++i)
            BOOST_TEST_REQUIRE(so[i] == co[i], "block " << block << " sample " << i);
        BOOST_TEST_REQUIRE(sameRecord(lp1, lp2));
        BOOST_TEST_REQUIRE(sameRecord(hp1, hp2));
        if (!c.inPlace)
            BOOST_TEST_REQUIRE(simd == in); // the inputs stay as they were
    }
}

BOOST_AUTO_TEST_SUITE_END()
