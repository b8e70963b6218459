// The comb line: set-up, the delay for a pitch and its bounds, excitation, warming taps and the level.
#include "CombLine.h"
#include "QZ_ProcessState.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <vector>

BOOST_AUTO_TEST_SUITE(combLine)

namespace
{
struct LineFixture
{
    explicit LineFixture(float rate = 44100.0f) : buffer(4096, 0.0f)
    {
        state.sampleRate = rate;
        state.sampleTime = 1.0f / rate;
        setupCombLine(line, buffer.data(), 4095, 4093.0f, 2.0f);
    }
    QZ_ProcessState state{};
    std::vector<float> buffer;
    CombLine line{};
    CombTap tap{};
};
} // namespace

BOOST_AUTO_TEST_CASE(setup_clearsTheFieldsAndSetsBoundsMaskAndBuffer)
{
    LineFixture f;
    f.line.level = 3.0f;
    setupCombLine(f.line, f.buffer.data(), 4095, 4093.0f, 2.0f);
    BOOST_TEST(f.line.level == 0.0f);
    BOOST_TEST(f.line.maxLength == 4093.0f);
    BOOST_TEST(f.line.minLength == 2.0f);
    BOOST_TEST(f.line.mask == 4095u);
    BOOST_TEST(f.line.buffer == f.buffer.data());
}

BOOST_AUTO_TEST_CASE(pitchToDelay_pitch69At44100GivesADelayOf400Point909)
{
    LineFixture f;
    f.line.writeIndex = 1000;
    pitchToDelay(f.line, f.tap, 69.0f, 1.0f, &f.state, false);
    BOOST_TEST(f.line.length == 400.609f, boost::test_tools::tolerance(1e-4f));
    BOOST_TEST(f.tap.readIndex == 600u); // n = 400 behind the write position
    const float d = f.line.length - 400.0f + 0.3f;
    BOOST_TEST(d == 0.909f, boost::test_tools::tolerance(1e-3f));
    // The allpass delays the pitch's own frequency by d: 1 - 2 atan(c sin w / (1 + c cos w)) / w.
    const double w = 2.0 * 3.14159265358979 / 400.909;
    const double c = f.tap.apCoef;
    const double delay = 1.0 - 2.0 * std::atan(c * std::sin(w) / (1.0 + c * std::cos(w))) / w;
    BOOST_TEST(delay == d, boost::test_tools::tolerance(1e-4));
}

BOOST_AUTO_TEST_CASE(pitchToDelay_impulseResponseCentresOnTheTotalDelay)
{
    LineFixture f;
    pitchToDelay(f.line, f.tap, 69.0f, 1.0f, &f.state, true);
    BOOST_TEST(f.line.writeIndex == 400u);
    BOOST_TEST(f.line.readIndex == 0u);
    // The first moment of an allpass's impulse response is its group delay at DC.
    double moment = 0.0;
    double sum = 0.0;
    for (int t = 0; t < 600; ++t)
    {
        const float y = readCombLine(f.line, f.tap, 0.0f);
        writeCombLine(f.line, f.tap, t == 0 ? 1.0f : 0.0f);
        moment += t * double(y);
        sum += y;
    }
    BOOST_TEST(sum == 1.0, boost::test_tools::tolerance(1e-4));
    BOOST_TEST(moment == 400.909, boost::test_tools::tolerance(1e-5));
}

struct ClampRow
{
    float pitch;
    float length;
};
std::ostream& operator<<(std::ostream& os, const ClampRow& r)
{
    return os << r.pitch;
}
const ClampRow kClamps[] = {
    {200.0f, 2.0f - 0.3f},    // far above: raised to the minimum
    {0.0f, 4093.0f - 0.3f},   // far below: lowered to the maximum
    {-50.0f, 4093.0f - 0.3f},
    {std::nanf(""), 2.0f - 0.3f}, // no pitch at all (a host's extreme values): the shortest line
};
BOOST_DATA_TEST_CASE(pitchToDelay_clampsTheLengthToTheLineBounds, boost::unit_test::data::make(kClamps), r)
{
    LineFixture f;
    pitchToDelay(f.line, f.tap, r.pitch, 1.0f, &f.state, true);
    BOOST_TEST(f.line.length == r.length);
}

BOOST_AUTO_TEST_CASE(pitchToDelay_excitationClearsOneAndAHalfPeriodsAndResetsTheLoop)
{
    LineFixture f;
    std::fill(f.buffer.begin(), f.buffer.end(), 1.0f);
    f.line.level = 3.0f;
    f.line.loopGain = 0.25f;
    f.line.dcIn = 0.5f;
    pitchToDelay(f.line, f.tap, 69.0f, 1.0f, &f.state, true);
    for (int i = 0; i < 600; ++i)
        BOOST_TEST_REQUIRE(f.buffer[i] == 0.0f);
    BOOST_TEST(f.buffer[600] == 1.0f);
    BOOST_TEST(f.line.level == 1.0f);
    BOOST_TEST(f.line.loopGain == 1.0f);
    BOOST_TEST(f.tap.newLoopGain == 1.0f);
    BOOST_TEST(f.line.dcIn == 0.0f);
    BOOST_TEST(f.line.apCoef == f.tap.apCoef);
}

BOOST_AUTO_TEST_CASE(pitchToDelay_unchangedPeriodKeepsTheReadPositionAndTheOutput)
{
    LineFixture f;
    for (int i = 0; i < 4096; ++i)
        f.buffer[i] = std::sin(0.05f * i);
    f.line.writeIndex = 2000;
    pitchToDelay(f.line, f.tap, 60.0f, 1.0f, &f.state, false);
    commitCombLine(f.line, f.tap, 1.0f / 64);

    pitchToDelay(f.line, f.tap, 60.0f, 1.0f, &f.state, false);
    BOOST_TEST(f.tap.readIndex == f.line.readIndex);
    BOOST_TEST(f.tap.apIn == f.line.apIn);
    BOOST_TEST(f.tap.apOut == f.line.apOut);
    BOOST_TEST(f.tap.apCoef == f.line.apCoef);

    // The same block with the crossfade held at 0 reads the line alone.
    CombLine plain = f.line;
    CombTap plainTap = f.tap;
    for (int i = 0; i < 64; ++i)
        BOOST_TEST_REQUIRE(readCombLine(f.line, f.tap, 1.0f / 64) == readCombLine(plain, plainTap, 0.0f));
}

BOOST_AUTO_TEST_CASE(pitchToDelay_warmsTheNewTapOnTheSamplesBeforeIt)
{
    LineFixture f;
    std::fill(f.buffer.begin(), f.buffer.end(), 1.0f);
    f.line.writeIndex = 3000;
    pitchToDelay(f.line, f.tap, 62.3f, 1.0f, &f.state, false);
    // A settled allpass passes a constant unchanged from its first output on.
    f.tap.crossfade = 1.0f;
    BOOST_TEST(readCombLine(f.line, f.tap, 0.0f) == 1.0f);
}

BOOST_AUTO_TEST_CASE(commit_levelMovesOnePercentTowardsTheBlockRmsAndTheLoopGainFollows)
{
    LineFixture f;
    pitchToDelay(f.line, f.tap, 69.0f, 1.0f, &f.state, true);
    float level = 1.0f;
    for (int block = 0; block < 200; ++block)
    {
        for (int i = 0; i < 64; ++i)
        {
            readCombLine(f.line, f.tap, 1.0f / 64);
            writeCombLine(f.line, f.tap, 2.0f);
        }
        commitCombLine(f.line, f.tap, 1.0f / 64);
        BOOST_TEST_REQUIRE(f.tap.rms == 2.0f);
        level = (level + 0.01f * (2.0f - level)) * 0.999f;
        BOOST_TEST_REQUIRE(f.line.level == level);
        pitchToDelay(f.line, f.tap, 69.0f, 1.0f, &f.state, false);
        BOOST_TEST_REQUIRE(f.tap.newLoopGain == (level > 1.0f ? 1.0f / level : 1.0f));
    }
    BOOST_TEST(level > 1.5f);
}

BOOST_AUTO_TEST_CASE(commit_writeGainCrossfadesToTheNewLoopGainAcrossTheBlock)
{
    LineFixture f;
    pitchToDelay(f.line, f.tap, 69.0f, 1.0f, &f.state, true);
    f.line.level = 2.0f;
    pitchToDelay(f.line, f.tap, 69.0f, 1.0f, &f.state, false);
    BOOST_TEST(f.tap.newLoopGain == 0.5f);
    const std::uint32_t first = f.line.writeIndex;
    for (int i = 0; i < 4; ++i)
    {
        readCombLine(f.line, f.tap, 0.25f);
        writeCombLine(f.line, f.tap, 1.0f);
    }
    // Gain after each increment of the crossfade: 1 - 0.5 x 0.25 k.
    BOOST_TEST(f.buffer[first] == 0.875f);
    BOOST_TEST(f.buffer[first + 3] == 0.5f);
    commitCombLine(f.line, f.tap, 0.25f);
    BOOST_TEST(f.line.loopGain == 0.5f);
}

BOOST_AUTO_TEST_CASE(commit_silentLoopDecaysItsLevel)
{
    LineFixture f;
    pitchToDelay(f.line, f.tap, 69.0f, 1.0f, &f.state, true);
    commitCombLine(f.line, f.tap, 1.0f / 64);
    BOOST_TEST(f.line.level == (1.0f + 0.01f * (0.0f - 1.0f)) * 0.999f);
}

BOOST_AUTO_TEST_CASE(commit_flushesANonFiniteLoop)
{
    LineFixture f;
    pitchToDelay(f.line, f.tap, 69.0f, 1.0f, &f.state, true);
    f.line.dcOut = std::numeric_limits<float>::infinity();
    f.tap.apOut = std::numeric_limits<float>::quiet_NaN();
    pitchToDelay(f.line, f.tap, 69.0f, 1.0f, &f.state, false);
    commitCombLine(f.line, f.tap, 1.0f / 64);
    BOOST_TEST(f.line.dcOut == 0.0f);
    BOOST_TEST(std::isfinite(f.line.apOut));
}

BOOST_AUTO_TEST_CASE(msToSamples_placesTheReadOneSampleCloser)
{
    LineFixture f;
    f.line.writeIndex = 1000;
    msToSamples(f.line, f.tap, 10.0f, 1.0f, &f.state, false);
    BOOST_TEST(f.line.length == 440.7f, boost::test_tools::tolerance(1e-4f));
    BOOST_TEST(f.tap.readIndex == 1000u - 439u);
    BOOST_TEST(std::abs(f.tap.apCoef) < 1e-3f); // d = 1.0

    std::fill(f.buffer.begin(), f.buffer.end(), 1.0f);
    msToSamples(f.line, f.tap, 10.0f, 1.0f, &f.state, true);
    BOOST_TEST(f.line.writeIndex == 439u);
    BOOST_TEST(f.buffer[657] == 0.0f);
    BOOST_TEST(f.buffer[658] == 1.0f);
}

BOOST_AUTO_TEST_CASE(msToSamples_timeIsAtLeastATenthOfAMillisecond)
{
    LineFixture f;
    msToSamples(f.line, f.tap, 0.0f, 1.0f, &f.state, true);
    BOOST_TEST(f.line.lastPeriod == 0.0001f);
    BOOST_TEST(f.line.length == 44100.0f * 0.0001f - 0.3f);
}

struct DampRow
{
    float pitch;
    float damp;
    float a;
};
std::ostream& operator<<(std::ostream& os, const DampRow& r)
{
    return os << r.pitch << "/" << r.damp;
}
const DampRow kDamps[] = {
    {60.0f, 0.0f, 0.0f},                 // no damping at 0
    {160.0f, 0.5f, 0.17157288f},         // w capped at pi: 3 - sqrt 8
    {200.0f, 0.5f, 0.17157288f},         // pitch clamped to 160
};
BOOST_DATA_TEST_CASE(dampingCoefficient_rows, boost::unit_test::data::make(kDamps), r)
{
    LineFixture f;
    BOOST_TEST(dampingCoefficient(r.pitch, r.damp, &f.state) == r.a, boost::test_tools::tolerance(1e-6f));
}

BOOST_AUTO_TEST_CASE(dampingCoefficient_clampsLowPitchesAndFadesInBelowAQuarter)
{
    LineFixture f;
    BOOST_TEST(dampingCoefficient(10.0f, 0.6f, &f.state) == dampingCoefficient(24.0f, 0.6f, &f.state));
    // The fade-in meets the undamped formula at a quarter.
    BOOST_TEST(dampingCoefficient(50.0f, 0.2499999f, &f.state) ==
               dampingCoefficient(50.0f, 0.25f, &f.state), boost::test_tools::tolerance(1e-4f));
    BOOST_TEST(dampingCoefficient(50.0f, 0.01f, &f.state) < 0.05f);
    // More damping, a heavier lowpass.
    BOOST_TEST(dampingCoefficient(50.0f, 0.9f, &f.state) > dampingCoefficient(50.0f, 0.3f, &f.state));
}

// A string's loop lowpass loses as much per period at every rate as at 44.1 kHz, where the
// sound was voiced: the gain of the one-pole s <- x + (s - x) a^2 at a partial's frequency,
// for the low partials of a note and damping below and above a quarter.
struct LossRow
{
    float pitch;
    float damp;
};
std::ostream& operator<<(std::ostream& os, const LossRow& r)
{
    return os << r.pitch << "/" << r.damp;
}
const LossRow kLosses[] = {{72.0f, 0.145f}, {72.0f, 0.32f}, {96.0f, 0.2f}, {48.0f, 0.6f}};
BOOST_DATA_TEST_CASE(dampingCoefficient_losesAsMuchPerPeriodAtEveryRate, boost::unit_test::data::make(kLosses), r)
{
    const auto gainAt = [](float a, float hertz, float rate) {
        const double p = double(a) * a;
        const double w = 2.0 * 3.14159265358979 * hertz / rate;
        return (1.0 - p) / std::sqrt(1.0 - 2.0 * p * std::cos(w) + p * p);
    };
    const float f = 110.0f * std::pow(2.0f, (r.pitch - 69.0f) / 12.0f);
    LineFixture voiced(44100.0f);
    const float aVoiced = dampingCoefficient(r.pitch, r.damp, &voiced.state);
    for (float rate : {22050.0f, 48000.0f, 96000.0f, 192000.0f})
    {
        LineFixture here(rate);
        const float a = dampingCoefficient(r.pitch, r.damp, &here.state);
        for (int partial : {1, 2, 4})
        {
            // Loss per period in dB, from the loss per pass.
            const double lossVoiced = -20.0 * std::log10(gainAt(aVoiced, partial * f, 44100.0f));
            const double lossHere = -20.0 * std::log10(gainAt(a, partial * f, rate));
            BOOST_TEST(std::fabs(lossHere - lossVoiced) <= 0.1 * lossVoiced + 1e-4,
                       rate << " Hz, partial " << partial << ": " << lossHere << " dB a period, " << lossVoiced
                            << " at 44.1 kHz");
        }
    }
}

// A loop without damping stays without loss at the voiced rate and above; below it, where the
// partials near Nyquist cannot be placed in tune, it loses a little there (a pole of 0.0005 at
// 22.05 kHz, growing as the rate falls), and next to nothing at a high note's fundamental.
BOOST_AUTO_TEST_CASE(dampingCoefficient_keepsALeastLossBelowTheVoicedRate_only)
{
    for (float rate : {44100.0f, 48000.0f, 96000.0f, 192000.0f})
    {
        LineFixture f(rate);
        BOOST_TEST(dampingCoefficient(84.0f, 0.0f, &f.state) == 0.0f, rate << " Hz");
    }
    LineFixture half(22050.0f);
    const float a = dampingCoefficient(84.0f, 0.0f, &half.state);
    BOOST_TEST(a * a == 0.0005f, boost::test_tools::tolerance(1e-3f));
    LineFixture low(11025.0f);
    const float aLow = dampingCoefficient(84.0f, 0.0f, &low.state);
    BOOST_TEST(aLow * aLow == 0.0015f, boost::test_tools::tolerance(1e-3f));
    // A damped loop's own pole is far above the least one, and is kept.
    BOOST_TEST(dampingCoefficient(84.0f, 0.3f, &half.state) > 0.1f);
    // The loss a pass of s <- x + (s - x) p at Nyquist, 2p to the first order, and at a
    // partial of 527 Hz: 1 - |H| = p (1 - cos w).
    const double p = double(a) * a;
    const double w = 2.0 * 3.14159265358979 * 527.0 / 22050.0;
    const double atFundamental = 1.0 - (1.0 - p) / std::sqrt(1.0 - 2.0 * p * std::cos(w) + p * p);
    BOOST_TEST(atFundamental < 1e-5);
}

// A line's level follows its calls' RMS: at the voiced rate by 0.01 and a leak of 0.999 each
// call, a call cut short by an event too, as the voiced sound always did; at another rate at
// the same pace in seconds, so two calls at 88.2 kHz do what one does at 44.1 kHz (to the
// first order of the small steps).
BOOST_AUTO_TEST_CASE(level_followsAtTheVoicedPacePerCall_andAtThePaceInSecondsElsewhere)
{
    const auto levelAfter = [](float rate, int calls, int samples) {
        LineFixture f(rate);
        f.line.level = 0.2f;
        for (int k = 0; k < calls; ++k)
        {
            f.tap = {};
            f.tap.energy = 0.36f * static_cast<float>(samples); // RMS 0.6
            commitCombLine(f.line, f.tap, 1.0f / static_cast<float>(samples), combLevelStep(rate));
        }
        return f.line.level;
    };
    const float voiced = (0.2f + 0.01f * (0.6f - 0.2f)) * 0.999f;
    BOOST_TEST(levelAfter(44100.0f, 1, 64) == voiced);
    BOOST_TEST(levelAfter(44100.0f, 1, 32) == voiced);
    BOOST_TEST(levelAfter(88200.0f, 2, 64) == voiced, boost::test_tools::tolerance(1e-4f));
    BOOST_TEST(levelAfter(176400.0f, 4, 64) == voiced, boost::test_tools::tolerance(1e-4f));
}

// --- the delay of a loop's other parts ----------------------------------------------------------

struct LoopRow
{
    const char* name;
    CombLoop loop;
    float w; // radians a sample
};
std::ostream& operator<<(std::ostream& os, const LoopRow& r)
{
    return os << r.name << " at " << r.w;
}
CombLoop loopOf(float lowpass, float dcBlock, float bandF, float bandQ, std::uint32_t form)
{
    CombLoop loop;
    loop.lowpass = lowpass;
    loop.dcBlock = dcBlock;
    loop.bandF = bandF;
    loop.bandQ = bandQ;
    loop.form = form;
    return loop;
}
const LoopRow kLoops[] = {
    {"a light lowpass", loopOf(0.3f, 1.0f, 0.0f, 0.0f, 0u), 0.05f},
    {"a heavy lowpass, low", loopOf(0.95f, 1.0f, 0.0f, 0.0f, 0u), 0.002f},
    {"a heavy lowpass, high", loopOf(0.95f, 1.0f, 0.0f, 0.0f, 0u), 0.8f},
    {"the breath blocker near its corner", loopOf(0.0f, 1.0f - 300.0f / 44100.0f, 0.0f, 0.0f, 0u), 0.01f},
    {"the breath blocker above it", loopOf(0.0f, 1.0f - 300.0f / 44100.0f, 0.0f, 0.0f, 0u), 0.3f},
    {"a slow blocker", loopOf(0.0f, 1.0f - 1.0f / 4000.0f, 0.0f, 0.0f, 0u), 0.002f},
    {"a band below its centre", loopOf(0.0f, 1.0f, 0.2f, 0.26f, 0u), 0.1f},
    {"a band on its centre", loopOf(0.0f, 1.0f, 0.2f, 0.26f, 0u), 0.4f},
    {"a band above its centre", loopOf(0.0f, 1.0f, 0.2f, 0.26f, 0u), 0.9f},
    {"the oversampler", loopOf(0.0f, 1.0f, 0.0f, 0.0f, kCombLoopOversampled), 0.3f},
    {"all of them", loopOf(0.5f, 1.0f - 300.0f / 44100.0f, 0.1f, 0.5f, kCombLoopOversampled), 0.15f},
};

// A loop's parts run on a long cosine, as the routines run them: their output's phase against the
// input's, after the blocker's and the band's transients, is the phase delay combLoopDelay gives,
// within 2e-4 radians (a tenth of what 2 cents take from a period).
BOOST_DATA_TEST_CASE(loopDelay_isThePhaseDelayOfTheLoopsParts, boost::unit_test::data::make(kLoops), r)
{
    const CombLoop& loop = r.loop;
    constexpr int kSamples = 200000;
    constexpr int kMeasured = 40000;
    double s = 0.0, dcIn = 0.0, dcOut = 0.0, low = 0.0, band = 0.0;
    const float chain[4] = {0.12073212f, 0.66320205f, 0.39036217f, 0.8907868f};
    double apIn[4] = {}, apOut[4] = {};
    double re = 0.0, im = 0.0;
    for (int n = 0; n < kSamples; ++n)
    {
        double x = std::cos(double(r.w) * n);
        if (loop.lowpass > 0.0f)
            x = s = x + (s - x) * loop.lowpass;
        if (loop.dcBlock != 1.0f)
        {
            dcOut = (x - dcIn) + loop.dcBlock * dcOut;
            dcIn = x;
            x = dcOut;
        }
        if (loop.bandF > 0.0f)
        {
            for (int pass = 0; pass < 2; ++pass)
            {
                low = low + loop.bandF * band;
                band = band + loop.bandF * (x - loop.bandQ * band - low);
            }
            x = band;
        }
        if (loop.form & kCombLoopOversampled)
            for (int j = 0; j < 4; ++j)
            {
                const double y = chain[j] * (x - apOut[j]) + apIn[j];
                apIn[j] = x;
                apOut[j] = y;
                x = y;
            }
        if (n >= kSamples - kMeasured)
        {
            const double t = 2.0 * 3.14159265358979 * (n - (kSamples - kMeasured)) / (kMeasured - 1);
            const double hann = 0.5 - 0.5 * std::cos(t);
            re += hann * x * std::cos(double(r.w) * n);
            im += hann * x * std::sin(double(r.w) * n);
        }
    }
    const double lag = std::atan2(im, re); // the output is cos(w n - lag)
    double apart = lag - double(r.w) * combLoopDelay(loop, r.w);
    apart = std::remainder(apart, 2.0 * 3.14159265358979);
    BOOST_TEST(std::fabs(apart) < 2e-4, "measured lag " << lag << ", delay " << combLoopDelay(loop, r.w));
}

// A loop's filters come off the line: its lowpass's delay at the pitch shortens the line by as
// much, so the loop's whole delay there stays the period; the allpass takes the fraction at that
// frequency.
BOOST_AUTO_TEST_CASE(pitchToDelay_givesTheLoopsDelayBack)
{
    LineFixture plain;
    pitchToDelay(plain.line, plain.tap, 69.0f, 1.0f, &plain.state, true);
    LineFixture damped;
    const CombLoop loop = loopOf(0.8f, 1.0f - 1.0f / 44100.0f, 0.0f, 0.0f, 0u);
    pitchToDelay(damped.line, damped.tap, 69.0f, 1.0f, &damped.state, true, loop);
    const float w = 2.0f * 3.14159265f / 400.909f;
    BOOST_TEST(plain.line.length - damped.line.length == combLoopDelay(loop, w), boost::test_tools::tolerance(1e-3f));
    BOOST_TEST(combLoopDelay(loop, w) > 3.8f); // about 0.8 / 0.2, less the blocker's lead
    BOOST_TEST(combLineKeepsTuning(damped.line, 69.0f, 1.0f, loop));
    BOOST_TEST(!combLineKeepsTuning(damped.line, 69.0f, 1.0f, loopOf(0.7f, loop.dcBlock, 0.0f, 0.0f, 0u)));
}

BOOST_AUTO_TEST_SUITE_END()
