// The ramped biquad: low and highpass designs, ramps to a new design, excitation and unusable states.
#include "BiquadRamp.h"
#include "QZ_ProcessState.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

BOOST_AUTO_TEST_SUITE(biquadRamp)

namespace
{
QZ_ProcessState makeState(float rate = 44100.0f)
{
    QZ_ProcessState state{};
    state.sampleRate = rate;
    state.sampleTime = 1.0f / rate;
    return state;
}

// Peak output of the left channel for a sine of the given frequency, after settling.
float sineGain(BiquadRamp q, float hertz, float rate)
{
    float peak = 0.0f;
    for (int i = 0; i < 8000; ++i)
    {
        const float x = std::sin(6.2831853f * hertz * i / rate);
        const float y = biquadStep(q, q.s1L, q.s2L, x);
        if (i > 4000)
            peak = std::max(peak, std::abs(y));
    }
    return peak;
}

// sineGain over a time rather than a count of samples: settled for 0.3 s, measured for 0.2 s.
float settledSineGain(BiquadRamp q, float hertz, float rate)
{
    float peak = 0.0f;
    const int settle = static_cast<int>(0.3f * rate);
    const int total = settle + static_cast<int>(0.2f * rate);
    for (int i = 0; i < total; ++i)
    {
        const float x = static_cast<float>(std::sin(6.283185307179586 * hertz * i / rate));
        const float y = biquadStep(q, q.s1L, q.s2L, x);
        if (i > settle)
            peak = std::max(peak, std::abs(y));
    }
    return peak;
}

bool sameCoefficients(const BiquadRamp& a, const BiquadRamp& b)
{
    return a.b0 == b.b0 && a.b1 == b.b1 && a.b2 == b.b2 && a.a1 == b.a1 && a.a2 == b.a2;
}
} // namespace

struct ResponseRow
{
    bool highpass;
    float hertz;
    float minGain;
    float maxGain;
};
std::ostream& operator<<(std::ostream& os, const ResponseRow& r)
{
    return os << (r.highpass ? "HP " : "LP ") << r.hertz;
}
// Cutoff pitch 93: 440 Hz. Resonance 0 divides the sine by 0.707, a Q of 0.354: the gain at
// the cutoff is 0.354 and the slope is gentle.
const ResponseRow kResponses[] = {
    {false, 50.0f, 0.95f, 0.975f}, {false, 440.0f, 0.34f, 0.37f}, {false, 8000.0f, 0.0f, 0.01f},
    {true, 50.0f, 0.0f, 0.02f},    {true, 440.0f, 0.34f, 0.37f},  {true, 8000.0f, 0.98f, 1.01f},
};
BOOST_DATA_TEST_CASE(design_givesLowAndHighpassResponses, boost::unit_test::data::make(kResponses), r)
{
    QZ_ProcessState state = makeState();
    BiquadRamp q{};
    if (r.highpass)
        setBiquadHighpass(q, 93.0f, 0.0f, &state, true, 1.0f / 64);
    else
        setBiquadLowpass(q, 93.0f, 0.0f, &state, true, 1.0f / 64);
    const float gain = sineGain(q, r.hertz, state.sampleRate);
    BOOST_TEST(gain >= r.minGain);
    BOOST_TEST(gain <= r.maxGain);
}

// The same filter at every rate the plug-in accepts: a cutoff at pitch 150 (11.8 kHz), at or
// above Nyquist below 24 kHz, stays stable there instead of growing without bound; and a
// highpass at the pitch of a string's fundamental, and a lowpass, pass a tone as at 44.1 kHz.
struct RateRow
{
    float rate;
};
std::ostream& operator<<(std::ostream& os, const RateRow& r)
{
    return os << r.rate << " Hz";
}
const RateRow kRates[] = {{8000.0f}, {11025.0f}, {16000.0f}, {22050.0f}, {32000.0f},
                          {48000.0f}, {96000.0f}, {192000.0f}};
BOOST_DATA_TEST_CASE(design_isStableAndKeepsItsResponse_atEveryRate, boost::unit_test::data::make(kRates), r)
{
    for (float pitch : {150.0f, 140.0f, 24.0f})
        for (bool highpass : {false, true})
        {
            QZ_ProcessState state = makeState(r.rate);
            BiquadRamp q{};
            if (highpass)
                setBiquadHighpass(q, pitch, 0.0f, &state, true, 1.0f / 64);
            else
                setBiquadLowpass(q, pitch, 0.0f, &state, true, 1.0f / 64);
            // The poles as the step realises them (its leak on the first state) lie inside the
            // unit circle: |a2| < 1 and |a1| < 1 + a2.
            const float a1 = kBiquadLeak * q.a1;
            const float a2 = kBiquadLeak * q.a2;
            BOOST_TEST(std::fabs(a2) < 1.0f, pitch << (highpass ? " HP" : " LP"));
            BOOST_TEST(std::fabs(a1) < 1.0f + a2, pitch << (highpass ? " HP" : " LP"));
            const float gain = sineGain(q, 0.05f * r.rate, r.rate);
            BOOST_TEST(std::isfinite(gain));
            BOOST_TEST(gain < 2.0f, pitch << (highpass ? " HP" : " LP") << ": " << gain);
        }
    // Highpass at 130.8 Hz (pitch 72) and lowpass at 440 Hz (pitch 93), a tone at their
    // cutoffs and an octave off: the gains of 44.1 kHz.
    for (bool highpass : {false, true})
    {
        const float pitch = highpass ? 72.0f : 93.0f;
        const float cutoff = highpass ? 130.81f : 440.0f;
        for (float tone : {0.5f * cutoff, cutoff, 2.0f * cutoff})
        {
            if (2.0f * cutoff >= 0.45f * r.rate)
                continue;
            QZ_ProcessState voiced = makeState(44100.0f);
            QZ_ProcessState here = makeState(r.rate);
            BiquadRamp a{};
            BiquadRamp b{};
            if (highpass)
            {
                setBiquadHighpass(a, pitch, 0.0f, &voiced, true, 1.0f / 64);
                setBiquadHighpass(b, pitch, 0.0f, &here, true, 1.0f / 64);
            }
            else
            {
                setBiquadLowpass(a, pitch, 0.0f, &voiced, true, 1.0f / 64);
                setBiquadLowpass(b, pitch, 0.0f, &here, true, 1.0f / 64);
            }
            const double at441 = 20.0 * std::log10(settledSineGain(a, tone, 44100.0f));
            const double atRate = 20.0 * std::log10(settledSineGain(b, tone, r.rate));
            BOOST_TEST(std::fabs(atRate - at441) < 0.5,
                       (highpass ? "HP " : "LP ") << tone << " Hz: " << atRate << " dB, " << at441 << " at 44.1 kHz");
        }
    }
}

// The largest pole radius of the filter as the step runs it: the float coefficients in use
// with the leak on the first state, z^2 + leak a1 z + leak a2, solved in double.
double largestPole(const BiquadRamp& q)
{
    const double a1 = static_cast<double>(kBiquadLeak) * q.a1;
    const double a2 = static_cast<double>(kBiquadLeak) * q.a2;
    const double d = a1 * a1 - 4.0 * a2;
    if (d < 0.0)
        return std::sqrt(a2);
    const double s = std::sqrt(d);
    return std::max(std::fabs(-a1 + s), std::fabs(-a1 - s)) / 2.0;
}

struct SweepCase
{
    float rate;
    bool highpass;
    int n; // samples a block
};
std::ostream& operator<<(std::ostream& os, const SweepCase& c)
{
    return os << (c.highpass ? "HP " : "LP ") << c.rate << " Hz, blocks of " << c.n;
}
std::vector<SweepCase> sweepCases()
{
    std::vector<SweepCase> all;
    for (float rate : {8000.0f, 11025.0f, 16000.0f, 22050.0f, 32000.0f, 44100.0f, 48000.0f, 88200.0f, 96000.0f,
                       176400.0f, 192000.0f})
        for (bool highpass : {false, true})
            for (int n : {64, 48})
                all.push_back({rate, highpass, n});
    return all;
}

// Every cutoff the modulation reaches (pitch 24 to 150, at resonance 0, as the modules design),
// swept down and up at paces from a slow release to a jump, each end held for blocks: at every
// sample of every ramp the poles lie inside the unit circle, 1e-5 in at least. The coefficients
// step in floats, so a ramp ends off its design and a pace below half a float does not move
// them; the low cutoffs at the high rates have the least room against that.
BOOST_DATA_TEST_CASE(poles_stayInsideTheUnitCircle_alongEveryRamp, boost::unit_test::data::make(sweepCases()), c)
{
    QZ_ProcessState state = makeState(c.rate);
    const float invN = 1.0f / static_cast<float>(c.n);
    auto design = [&](BiquadRamp& q, float pitch, bool excite) {
        if (c.highpass)
            setBiquadHighpass(q, pitch, 0.0f, &state, excite, invN);
        else
            setBiquadLowpass(q, pitch, 0.0f, &state, excite, invN);
    };
    double worst = 0.0;
    float worstPitch = 0.0f;
    for (float pace : {0.003f, 0.03f, 0.3f, 3.0f, 126.0f})
    {
        BiquadRamp q{};
        design(q, 150.0f, true);
        float pitch = 150.0f;
        auto block = [&](float next) {
            design(q, next, false);
            pitch = next;
            for (int i = 0; i < c.n; ++i)
            {
                stepBiquadCoefficients(q);
                const double r = largestPole(q);
                if (!(r <= worst))
                {
                    worst = r;
                    worstPitch = pitch;
                }
            }
        };
        for (float target : {24.0f, 150.0f})
        {
            while (pitch != target)
                block(target < pitch ? std::fmax(target, pitch - pace) : std::fmin(target, pitch + pace));
            for (int held = 0; held < 8; ++held)
                block(target);
        }
    }
    BOOST_TEST(worst < 1.0 - 1e-5, c << ": a pole at radius 1 - " << 1.0 - worst << " at pitch " << worstPitch);
}

BOOST_AUTO_TEST_CASE(ramp_reachesTheNewDesignAtTheEndOfTheBlock)
{
    QZ_ProcessState state = makeState();
    BiquadRamp q{};
    setBiquadLowpass(q, 80.0f, 0.0f, &state, true, 1.0f / 64);
    const BiquadRamp old = q;
    BiquadRamp target{};
    setBiquadLowpass(target, 100.0f, 0.0f, &state, true, 1.0f / 64);

    setBiquadLowpass(q, 100.0f, 0.0f, &state, false, 1.0f / 64);
    BOOST_TEST(sameCoefficients(q, old)); // the block starts on the old set
    for (int i = 0; i < 64; ++i)
        stepBiquadCoefficients(q);
    BOOST_TEST(q.b0 == target.b0, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(q.a1 == target.a1, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(q.a2 == target.a2, boost::test_tools::tolerance(1e-5f));
}

const float kJumpSizes[] = {1e-5f, 1e-6f};
BOOST_DATA_TEST_CASE(ramp_jumpsForBlocksOfMoreThanAHundredThousandSamples, boost::unit_test::data::make(kJumpSizes),
                     invN)
{
    QZ_ProcessState state = makeState();
    BiquadRamp q{};
    setBiquadLowpass(q, 80.0f, 0.0f, &state, true, invN);
    BiquadRamp target{};
    setBiquadLowpass(target, 100.0f, 0.0f, &state, true, invN);
    q.s1L = 0.5f;
    setBiquadLowpass(q, 100.0f, 0.0f, &state, false, invN);
    BOOST_TEST(sameCoefficients(q, target));
    for (float s : q.step)
        BOOST_TEST(s == 0.0f);
    BOOST_TEST(q.s1L == 0.5f); // no excitation: the states stay
}

BOOST_AUTO_TEST_CASE(excitation_clearsTheStatesAndJumps)
{
    QZ_ProcessState state = makeState();
    BiquadRamp q{};
    setBiquadHighpass(q, 60.0f, 0.0f, &state, true, 1.0f / 64);
    q.s1L = q.s2L = q.s1R = q.s2R = 1.0f;
    BiquadRamp target{};
    setBiquadHighpass(target, 90.0f, 0.0f, &state, true, 1.0f / 64);
    setBiquadHighpass(q, 90.0f, 0.0f, &state, true, 1.0f / 64);
    BOOST_TEST(sameCoefficients(q, target));
    BOOST_TEST(q.s1L == 0.0f);
    BOOST_TEST(q.s2R == 0.0f);
}

BOOST_AUTO_TEST_CASE(design_flushesUnusableStates)
{
    QZ_ProcessState state = makeState();
    BiquadRamp q{};
    setBiquadLowpass(q, 60.0f, 0.0f, &state, true, 1.0f / 64);
    q.s1L = std::numeric_limits<float>::quiet_NaN();
    q.s2R = 1e-40f;
    setBiquadLowpass(q, 60.0f, 0.0f, &state, false, 1.0f / 64);
    BOOST_TEST(q.s1L == 0.0f);
    BOOST_TEST(q.s2R == 0.0f);
}

struct DesignChange
{
    const char* name;
    bool highpass;
    float pitch;
    float resonance;
    float rate;
};
std::ostream& operator<<(std::ostream& os, const DesignChange& c)
{
    return os << c.name;
}
// Each row changes one input of the first design (lowpass, pitch 80, resonance 0.3, 44.1 kHz).
const DesignChange kDesignChanges[] = {
    {"nothing", false, 80.0f, 0.3f, 44100.0f},
    {"pitch", false, 93.0f, 0.3f, 44100.0f},
    {"pitch by a hundredth", false, 80.01f, 0.3f, 44100.0f},
    {"resonance", false, 80.0f, 0.7f, 44100.0f},
    {"resonance by a thousandth", false, 80.0f, 0.301f, 44100.0f},
    {"sample rate", false, 80.0f, 0.3f, 48000.0f},
    {"kind", true, 80.0f, 0.3f, 44100.0f},
};
// A record that designed before gives the bits a fresh record gives for the same inputs, whichever
// input changed: the kept design is used only for the inputs it was made from.
BOOST_DATA_TEST_CASE(keptDesign_givesWayToEachChangedInput, boost::unit_test::data::make(kDesignChanges), c)
{
    QZ_ProcessState first = makeState(44100.0f);
    BiquadRamp kept{};
    setBiquadLowpass(kept, 80.0f, 0.3f, &first, true, 1.0f / 64);

    QZ_ProcessState state = makeState(c.rate);
    BiquadRamp fresh{};
    auto design = [&](BiquadRamp& q) {
        if (c.highpass)
            setBiquadHighpass(q, c.pitch, c.resonance, &state, true, 1.0f / 64);
        else
            setBiquadLowpass(q, c.pitch, c.resonance, &state, true, 1.0f / 64);
    };
    design(kept);
    design(fresh);
    const float keptRow[5] = {kept.b0, kept.b1, kept.b2, kept.a1, kept.a2};
    const float freshRow[5] = {fresh.b0, fresh.b1, fresh.b2, fresh.a1, fresh.a2};
    BOOST_TEST(std::memcmp(keptRow, freshRow, sizeof keptRow) == 0, c.name);
    BiquadRamp before{};
    setBiquadLowpass(before, 80.0f, 0.3f, &first, true, 1.0f / 64);
    const float beforeRow[5] = {before.b0, before.b1, before.b2, before.a1, before.a2};
    const bool moved = std::memcmp(beforeRow, keptRow, sizeof keptRow) != 0;
    BOOST_TEST(moved == (std::string(c.name) != "nothing"), c.name);
}

BOOST_AUTO_TEST_SUITE_END()
