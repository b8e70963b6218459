// The comb oscillator's routines: plucks at the fundamental, bowed and blown sustain, and the tone.
#include "CombNoise.h"
#include "CombSynOscRig.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <bit>
#include <cmath>
#include <numeric>
#include <thread>
#include <vector>

// Bursts and noise waves draw from the rig's process state's noise sequence, which starts at
// the same place in every rig: a case gives the same result alone as after the others.
BOOST_AUTO_TEST_SUITE(combSynOscRoutines)

namespace
{
// Root mean square over the half-open range [from, to). The caller must pass from < to: an empty
// range divides zero by zero. The sum is kept in double so that thousands of small squares don't
// lose precision.
double rms(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(to - from));
}

// Lag in [minLag, maxLag] with the highest normalised autocorrelation over x[from, to).
int bestLag(const std::vector<float>& x, std::size_t from, std::size_t to, int minLag, int maxLag, double* score)
{
    int best = minLag;
    // A normalised correlation can't fall below -1, so -2 lets the first finite score replace it.
    // The comparison below is strict, so of equal scores the shortest lag wins.
    double bestScore = -2.0;
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        // The two stretches are normalised by their own energies, so a steady decay doesn't lower
        // the score: if each period is 0.9 times the one before, xy is 0.9 xx and yy is 0.81 xx,
        // which gives 0.9 / sqrt(0.81) = 1.
        double xy = 0.0, xx = 0.0, yy = 0.0;
        // Only pairs that lie wholly inside the range count, so a longer lag is scored over fewer
        // samples and the range must be longer than maxLag.
        for (std::size_t i = from; i + lag < to; ++i)
        {
            xy += double(x[i]) * x[i + lag];
            xx += double(x[i]) * x[i];
            yy += double(x[i + lag]) * x[i + lag];
        }
        // The tiny term keeps a silent stretch from dividing zero by zero; such a lag then scores
        // 0.
        const double r = xy / std::sqrt(xx * yy + 1e-30);
        if (r > bestScore)
        {
            bestScore = r;
            best = lag;
        }
    }
    *score = bestScore;
    return best;
}

// The tone and key setup shared by the pluck tests: key 5/64, pitch 81, 220 Hz.
void playA220(CombSynOscRig& rig)
{
    rig.setIndex(kOscKeySrc, 1);
    rig.setSource(1, 5.0f / 64.0f);
}
} // namespace

struct PluckRow
{
    int wave;
    double decay; // most the late RMS may keep of the early one
};
// Boost.Test prints the row to identify a data-driven case, so each row type here needs a stream
// operator.
std::ostream& operator<<(std::ostream& os, const PluckRow& r)
{
    return os << r.wave;
}
// The sine-like periods lose little to a lowpass; the noise burst loses its overtones fast
// (to about 0.53 of its early level from the fresh noise sequence).
const PluckRow kPlucks[] = {{0, 0.6}, {1, 0.95}, {2, 0.95}};
// The early level is taken over samples 0 to 2000 and the late one over the last 2800, so each
// row's decay limit applies to about a quarter of a second of ringing. The lag search from 120 to
// 300 holds one period but neither half of one (100) nor two (401), so an octave error can't win.
BOOST_DATA_TEST_CASE(pluck_ringsPeriodicallyAtTheFundamentalAndDecays, boost::unit_test::data::make(kPlucks), r)
{
    CombSynOscRig rig;
    playA220(rig);
    rig.setIndex(kOscWave, r.wave);
    rig.set(kOscDamp, 40.0f);
    std::vector<float> out;
    rig.render(out, 200); // 12800 samples
    double score = 0.0;
    // 44100 / 220.00003 = 200.45 samples.
    const int lag = bestLag(out, 1000, 5000, 120, 300, &score);
    // Lags are whole numbers, so this accepts just 200 (0.45 off) and 201 (0.55 off).
    BOOST_TEST(std::abs(lag - 200.45) <= 1.0);
    BOOST_TEST(score > 0.9);
    BOOST_TEST(rms(out, 0, 2000) > 0.05);
    BOOST_TEST(rms(out, 10000, 12800) < r.decay * rms(out, 0, 2000));
}

struct SustainRow
{
    int wave;
    float tone; // blown: the band sits on the pitch at tone 0 (higher tones overblow)
};
std::ostream& operator<<(std::ostream& os, const SustainRow& r)
{
    return os << r.wave << "/" << r.tone;
}
const SustainRow kSustained[] = {{3, 50.0f}, {4, 0.0f}};
// Two windows of 4000 samples each, about twenty periods, are compared: one soon after the start
// and one at the very end of the 25600 samples. A plucked line would lose level between them,
// while an excitation that goes on holds it.
BOOST_DATA_TEST_CASE(bowedAndBlown_sustainAtTheFundamental, boost::unit_test::data::make(kSustained), r)
{
    CombSynOscRig rig;
    playA220(rig);
    rig.setIndex(kOscWave, r.wave);
    rig.set(kOscTne, r.tone);
    rig.set(kOscDamp, 40.0f);
    std::vector<float> out;
    rig.render(out, 400);
    const double early = rms(out, 2000, 6000);
    const double late = rms(out, 21600, 25600);
    BOOST_TEST(late > 0.01);
    BOOST_TEST(late > 0.5 * early); // continuously excited: no decay
    double score = 0.0;
    const int lag = bestLag(out, 20000, 25600, 120, 300, &score);
    // Wider than for the plucks, as the excitation keeps disturbing the period: lags 199 to 202
    // pass.
    BOOST_TEST(std::abs(lag - 200.45) <= 2.0);
}

BOOST_AUTO_TEST_CASE(sawPluck_toneZeroFillsOnePeriodWithASineOfAmplitudeSqrt2)
{
    CombSynOscRig rig;
    playA220(rig);
    rig.setIndex(kOscWave, 1);
    rig.set(kOscTne, 0.0f);
    // One block is enough, since the whole period is written into the line when the excitation
    // starts, not as the samples are played.
    rig.run();
    const CombSynOscVoice& v = rig.voice();
    const int n = static_cast<int>(v.line1.length); // 200
    BOOST_TEST(n == 200);
    float peak = 0.0f;
    double squares = 0.0;
    // The expected wave steps through 2048 positions a period and drops the fraction. With n = 200
    // the step is 10.24, so sample 1 uses position 10 and expects sqrt(2) * sin(2 pi * 10 / 2048),
    // about 0.0434.
    const float step = 2048.0f / static_cast<float>(n);
    // The phase is a running float sum. Computing i * step instead could land on the other side of
    // a whole number, as near 256 at i = 25, and pick a neighbouring position, which the tight
    // tolerance below would reject.
    float phase = 0.0f;
    for (int i = 0; i < n; ++i, phase += step)
    {
        const float expected = static_cast<float>(std::sqrt(2.0) * std::sin(2.0 * M_PI * int(phase) / 2048.0));
        BOOST_TEST_REQUIRE(v.delayBlock[i] == expected, boost::test_tools::tolerance(1e-6f));
        peak = std::max(peak, std::abs(v.delayBlock[i]));
        squares += double(v.delayBlock[i]) * v.delayBlock[i];
    }
    // The crest is at position 512, reached at i = 50. Should rounding give 511 instead, the value
    // is only about 5e-6 lower in proportion, well inside this tolerance. An amplitude of sqrt(2)
    // is what gives the sine the RMS of 1 checked next.
    BOOST_TEST(peak == std::sqrt(2.0f), boost::test_tools::tolerance(1e-4f));
    BOOST_TEST(std::sqrt(squares / n) == 1.0, boost::test_tools::tolerance(0.01));
}

BOOST_AUTO_TEST_CASE(squarePluck_brightensWithTone)
{
    CombSynOscRig dull;
    CombSynOscRig bright;
    for (CombSynOscRig* rig : {&dull, &bright})
    {
        playA220(*rig);
        rig->setIndex(kOscWave, 2);
    }
    dull.set(kOscTne, 0.0f);
    bright.set(kOscTne, 100.0f);
    dull.run();
    bright.run();
    // Brightness as the energy of the first difference over one period.
    auto roughness = [](const CombSynOscVoice& v) {
        // Squaring favours sharp edges: a jump of 2 within one sample adds 4, while the same jump
        // spread evenly over ten samples adds 10 * 0.04 = 0.4. The sum isn't normalised, so the
        // level of the wave counts as well as its shape.
        double sum = 0.0;
        for (int i = 1; i < 200; ++i)
            sum += std::pow(double(v.delayBlock[i]) - v.delayBlock[i - 1], 2.0);
        return sum;
    };
    BOOST_TEST(roughness(bright.voice()) > 2.0 * roughness(dull.voice()));
}

BOOST_AUTO_TEST_CASE(pluck_toneOneBurstHasNoMeanAndAMeanAbsoluteValueNearOne)
{
    CombSynOscRig rig;
    playA220(rig);
    rig.setIndex(kOscWave, 0);
    rig.set(kOscTne, 100.0f);
    rig.run();
    const CombSynOscVoice& v = rig.voice();
    double sum = 0.0, absSum = 0.0;
    for (int i = 0; i < 200; ++i)
    {
        sum += v.delayBlock[i];
        absSum += std::abs(v.delayBlock[i]);
    }
    // The mean may be at most about 2 percent of the mean absolute value, so the burst puts almost
    // no constant offset into the loop.
    BOOST_TEST(std::abs(sum / 200) < 0.02);
    BOOST_TEST(absSum / 200 == 1.0, boost::test_tools::tolerance(0.01));
}

BOOST_AUTO_TEST_CASE(pluck_excitationStartsWithTheGainsAtOnceAndAddsToTheInput)
{
    CombSynOscRig silent;
    CombSynOscRig withInput;
    for (CombSynOscRig* rig : {&silent, &withInput})
        playA220(*rig);
    std::fill(withInput.work.begin(), withInput.work.end(), 0.125f);
    // Both noise sequences are put back to their start just before the block, so the two bursts
    // draw the same numbers whatever the set-up has drawn. The outputs can then differ by the
    // input alone, and they are compared without a tolerance.
    CombNoise::of(&silent.state) = CombNoise{};
    silent.run();
    CombNoise::of(&withInput.state) = CombNoise{};
    withInput.run();
    for (int i = 0; i < 64; ++i)
        BOOST_TEST_REQUIRE(withInput.left()[i] == silent.left()[i] + 0.125f);
}

BOOST_AUTO_TEST_CASE(waveChange_switchesTheRoutineNextBlockWithoutReexciting)
{
    CombSynOscRig rig;
    playA220(rig);
    std::vector<float> out;
    rig.render(out, 10);
    // A copy, because the next render writes into the same line.
    const std::vector<float> lineBefore(rig.voice().delayBlock, rig.voice().delayBlock + 4096);
    const std::uint32_t writeBefore = rig.voice().line1.writeIndex;

    rig.setIndex(kOscWave, 3);
    // The new routine is reported as soon as the wave is set, before a block has run. The extra
    // parentheses hand Boost.Test a single bool, so it doesn't have to print function pointers.
    BOOST_TEST((rig.osc.getProcessFunction(&rig.state) == &CombSynOsc::processBowed));
    rig.render(out, 1);
    const CombSynOscVoice& v = rig.voice();
    BOOST_TEST(v.excite == 0);
    BOOST_TEST(v.line1.writeIndex == writeBefore + 64); // the line runs on
    // Only the 64 positions written in the block changed.
    int changed = 0;
    // A new pluck would rewrite a whole period, about 200 positions, and fail this limit. The
    // check is "at most 64" because a newly written sample may happen to equal the old one.
    for (int i = 0; i < 4096; ++i)
        changed += v.delayBlock[i] != lineBefore[static_cast<std::size_t>(i)];
    BOOST_TEST(changed <= 64);
    // render() appends, so after ten blocks the block run with the new wave starts at sample 640.
    BOOST_TEST(rms(out, 640, 704) > 0.01); // still ringing
}

BOOST_AUTO_TEST_CASE(unchangedPitch_retuneLeavesTheReadWhereItWas)
{
    CombSynOscRig rig;
    playA220(rig);
    std::vector<float> out;
    rig.render(out, 3);
    const std::uint32_t read = rig.voice().line1.readIndex;
    rig.render(out, 1);
    // Nothing is set between the two renders, so the read position must move by the block's 64
    // samples exactly; a correction of even one sample would show here.
    BOOST_TEST(rig.voice().line1.readIndex == read + 64);
}

BOOST_AUTO_TEST_CASE(crackle_toneOneNeverFires)
{
    CombSynOscRig rig;
    rig.setIndex(kOscWave, 7);
    rig.set(kOscTne, 100.0f);
    std::vector<float> out;
    rig.render(out, 100);
    for (float x : out)
        BOOST_TEST_REQUIRE(x == 0.0f);
}

BOOST_AUTO_TEST_CASE(crackle_lowToneCrackles)
{
    CombSynOscRig rig;
    rig.setIndex(kOscWave, 7);
    rig.set(kOscTne, 1.0f);
    std::vector<float> out;
    rig.render(out, 100);
    BOOST_TEST(rms(out, 0, out.size()) > 0.01);
    BOOST_TEST(rig.voice().stateB != 0.0f);
}

// The crackle runs on the voiced rate's clock: at every rate the same clicks come at the same
// times with the same sizes, so what it sends into the loops over each 10 ms, its sum in time,
// is that of 44.1 kHz to far below the level of one window. Drawn a sample at a time, the
// clicks differed and so did every window.
BOOST_DATA_TEST_CASE(crackle_makesTheSameClicksInTime_atEveryRate,
                     boost::unit_test::data::make({8000.0f, 32000.0f, 48000.0f, 96000.0f, 192000.0f}), rate)
{
    struct Window
    {
        // Both fields are integrals over time, each sample weighted by 1 / rate, so windows with
        // different numbers of samples can be compared directly.
        double sum = 0.0;
        double energy = 0.0;
    };
    constexpr double kSeconds = 0.01;
    const auto windows = [](float r) {
        CombSynOscRig rig(0, 1, false);
        // The rate has to be in place before init() and prepare(), so that both run at the rate
        // under test.
        rig.engine.setSampleRate(r);
        rig.osc.init();
        rig.osc.prepare();
        rig.setIndex(kOscWave, 7);
        rig.set(kOscTne, 20.0f);
        std::vector<float> out;
        // Half a second, cut to whole blocks, which leaves room for the 40 windows of 10 ms: at 8
        // kHz, 62 blocks give 3968 samples and the windows use 3200.
        rig.render(out, static_cast<int>(r / 64.0f * 0.5f));
        // The rates used all give a whole number of samples, from 80 at 8 kHz through 441 to 1920
        // at 192 kHz. A rate that left a fraction would make the windows drift apart in time.
        const auto perWindow = static_cast<std::size_t>(r * kSeconds);
        std::vector<Window> w(40);
        for (std::size_t i = 0; i < w.size() * perWindow; ++i)
        {
            w[i / perWindow].sum += out[i] / r;
            w[i / perWindow].energy += double(out[i]) * out[i] / r;
        }
        return w;
    };
    const std::vector<Window> voiced = windows(44100.0f);
    const std::vector<Window> here = windows(rate);
    for (std::size_t k = 0; k < voiced.size(); ++k)
    {
        // For a window with an RMS of 0.1 the energy is 0.01 * 0.01 = 1e-4 and the scale 0.001, so
        // the two sums may differ by 1e-6. A silent window would make the limit zero, hence the
        // requirement below.
        const double scale = std::sqrt(voiced[k].energy * kSeconds); // the window's RMS x its time
        BOOST_TEST_REQUIRE(scale > 0.0, "window " << k << " is silent at 44.1 kHz");
        BOOST_TEST(std::fabs(here[k].sum - voiced[k].sum) <= 0.001 * scale,
                   "window " << k << ": " << here[k].sum << " against " << voiced[k].sum << " at 44.1 kHz");
    }
}

BOOST_AUTO_TEST_CASE(noise_isLowpassedByTheDamping)
{
    CombSynOscRig open;
    CombSynOscRig damped;
    for (CombSynOscRig* rig : {&open, &damped})
        rig->setIndex(kOscWave, 5);
    // Only this rig's damping is changed. Both draw the same noise sequence, so the difference in
    // level comes from the setting.
    damped.set(kOscDamp, 100.0f);
    std::vector<float> a, b;
    open.render(a, 50);
    damped.render(b, 50);
    BOOST_TEST(rms(a, 0, a.size()) > 0.3);
    BOOST_TEST(rms(b, 0, b.size()) < 0.5 * rms(a, 0, a.size()));
}

BOOST_AUTO_TEST_CASE(resonator_toneZeroOnlyRingsWhatIsInItsLines)
{
    CombSynOscRig rig(1);
    rig.setIndex(kOscWave, 5);
    rig.set(kOscTne, 0.0f);
    std::fill(rig.work.begin(), rig.work.end(), 0.7f);
    rig.run();
    for (int i = 0; i < 128; ++i)
        BOOST_TEST_REQUIRE(rig.work[static_cast<std::size_t>(i)] == 0.0f);

    // Fill the lines with tone 1, then ring them at tone 0: the input no longer matters.
    CombSynOscRig a(1);
    CombSynOscRig b(1);
    for (CombSynOscRig* rig2 : {&a, &b})
    {
        rig2->setIndex(kOscWave, 5);
        rig2->set(kOscTne, 100.0f);
        for (int block = 0; block < 4; ++block)
        {
            // Both channels get the same sine: i % 64 restarts the position for the second
            // channel, and 64 * block carries the phase on from one block to the next.
            for (int i = 0; i < 128; ++i)
                rig2->work[static_cast<std::size_t>(i)] = std::sin(0.1f * (64 * block + i % 64));
            rig2->run();
        }
        rig2->set(kOscTne, 0.0f);
    }
    std::fill(a.work.begin(), a.work.end(), 0.0f);
    std::fill(b.work.begin(), b.work.end(), 0.9f);
    a.run();
    b.run();
    // Guards the comparison below, which two silent outputs would also pass.
    bool ringing = false;
    for (int i = 0; i < 128; ++i)
    {
        BOOST_TEST_REQUIRE(a.work[static_cast<std::size_t>(i)] == b.work[static_cast<std::size_t>(i)]);
        ringing = ringing || a.work[static_cast<std::size_t>(i)] != 0.0f;
    }
    BOOST_TEST(ringing);
}

BOOST_AUTO_TEST_CASE(resonator_ringsAtThePlayedPitchOnOddHarmonics)
{
    CombSynOscRig rig(1);
    playA220(rig);
    rig.setIndex(kOscWave, 5);
    rig.set(kOscTne, 100.0f);
    std::vector<float> out;
    for (int block = 0; block < 150; ++block)
    {
        // run() leaves its output in the buffer it reads its input from, so without this the
        // resonator would be fed its own last block.
        std::fill(rig.work.begin(), rig.work.end(), 0.0f);
        if (block == 0)
            rig.work[0] = rig.work[64] = 1.0f; // an impulse
        rig.run();
        out.insert(out.end(), rig.work.begin(), rig.work.begin() + 64);
    }
    double score = 0.0;
    // The search starts at sample 500, leaving out the impulse and the first two periods after it.
    const int lag = bestLag(out, 500, 6000, 120, 300, &score);
    BOOST_TEST(std::abs(lag - 200.45) <= 1.0);
    BOOST_TEST(score > 0.8);
}

const int kLoopKinds[] = {5, 7};
BOOST_DATA_TEST_CASE(loudLoop_gainFollowsOneOverTheLevelFromTheNextBlock, boost::unit_test::data::make(kLoopKinds), wave)
{
    CombSynOscRig rig(2);
    playA220(rig);
    rig.setIndex(kOscWave, wave);
    rig.run();
    // The levels are set between two blocks, so the second block must take its gains from them
    // before it measures new levels. Powers of two have exact reciprocals, so the gains can be
    // compared exactly.
    rig.voice().line1.level = 2.0f;
    rig.voice().line2.level = 4.0f;
    rig.run();
    BOOST_TEST(rig.voice().line1.loopGain == 0.5f);
    BOOST_TEST(rig.voice().line2.loopGain == 0.25f);
}

BOOST_AUTO_TEST_CASE(resonator_strongInputIsHeldBackFromTheNextBlock)
{
    CombSynOscRig rig(2);
    playA220(rig);
    rig.setIndex(kOscWave, 5);
    rig.set(kOscTne, 100.0f);
    // Starts at 1 because the first block has no earlier level to follow and must run at full loop
    // gain.
    float previousLevel = 1.0f;
    bool heldBack = false;
    float peak = 0.0f;
    for (int block = 0; block < 400; ++block)
    {
        for (int i = 0; i < 128; ++i)
            rig.work[static_cast<std::size_t>(i)] = 8.0f * std::sin(0.0313f * (64 * block + i % 64));
        rig.run();
        const CombSynOscVoice& v = rig.voice();
        if (previousLevel > 1.0f)
        {
            // The loop gain in use after this block was set from the level before it.
            BOOST_TEST_REQUIRE(v.line1.loopGain == 1.0f / previousLevel);
            heldBack = true;
        }
        else
            BOOST_TEST_REQUIRE(v.line1.loopGain == 1.0f);
        // Must come after the check above: the gain belongs to the level the block started with,
        // not the one it has just measured.
        previousLevel = v.line1.level;
        for (int i = 0; i < 128; ++i)
            peak = std::max(peak, std::abs(rig.work[static_cast<std::size_t>(i)]));
    }
    BOOST_TEST(heldBack);
    BOOST_TEST(std::isfinite(peak));
    BOOST_TEST(peak < 1000.0f);
}

BOOST_AUTO_TEST_CASE(damp_replacesThePairWithTheFilteredInput)
{
    CombSynOscRig rig(1);
    rig.setIndex(kOscWave, 6);
    rig.set(kOscTne, 100.0f); // lowpass at most at pitch 150
    rig.set(kOscDamp, 0.0f);  // highpass at the base pitch 76 (about 165 Hz)
    const float hertz = 2000.0f;
    float peakIn = 0.0f, peakOut = 0.0f;
    for (int block = 0; block < 100; ++block)
    {
        for (int i = 0; i < 64; ++i)
        {
            const float x = std::sin(6.2831853f * hertz * float(64 * block + i) / 44100.0f);
            rig.left()[i] = rig.right()[i] = x;
            peakIn = std::max(peakIn, x);
        }
        rig.run();
        // The first 51 blocks let the filters settle, so their onset doesn't count towards the
        // peak.
        if (block > 50)
            for (int i = 0; i < 64; ++i)
                peakOut = std::max(peakOut, rig.left()[i]);
    }
    // No dry signal: the passband (a little below 1 with these gentle slopes) times the gain.
    BOOST_TEST(peakOut > 0.85f * std::sqrt(0.5f) * peakIn);
    // With the pass above, the peak must lie between about 0.60 and 0.71 of the input. Any
    // sizeable share of the dry signal added in phase would push it over the upper limit.
    BOOST_TEST(peakOut <= std::sqrt(0.5f) * peakIn);
}

BOOST_AUTO_TEST_CASE(damp_silentInputGivesOnlyTheTinyAlternatingOffset)
{
    CombSynOscRig rig(2);
    rig.setIndex(kOscWave, 6);
    rig.run();
    BOOST_TEST(rig.left()[0] > 0.0f); // +1e-12 first, through the filters
    for (int i = 0; i < 128; ++i)
        BOOST_TEST_REQUIRE(std::abs(rig.work[static_cast<std::size_t>(i)]) < 1e-11f);
}

BOOST_AUTO_TEST_CASE(stressor_saturatesALoudInput)
{
    CombSynOscRig rig(1);
    playA220(rig);
    rig.setIndex(kOscWave, 7);
    rig.set(kOscTne, 100.0f);
    std::vector<float> out;
    for (int block = 0; block < 50; ++block)
    {
        std::fill(rig.work.begin(), rig.work.end(), block == 0 ? 1.0f : 0.0f);
        rig.run();
        out.insert(out.end(), rig.work.begin(), rig.work.begin() + 64);
    }
    // The input lasts for the first block only, so measuring from sample 64 shows that the lines
    // go on ringing without it.
    BOOST_TEST(rms(out, 64, out.size()) > 0.001);
    for (float x : out)
        BOOST_TEST_REQUIRE(std::isfinite(x));
}

struct KindRow
{
    int oscillator;
    int wave;
};
std::ostream& operator<<(std::ostream& os, const KindRow& r)
{
    return os << r.oscillator << "/" << r.wave;
}
const KindRow kSoundingKinds[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 7}};
BOOST_DATA_TEST_CASE(everyKind_soundsFiniteAndBoundedAcrossTheRange, boost::unit_test::data::make(kSoundingKinds), r)
{
    for (float tune : {-24.0f, 0.0f, 24.0f})
        for (float tone : {0.0f, 50.0f, 100.0f})
        {
            // A new rig for each of the nine settings, so that no ringing or level carries over
            // from the one before.
            CombSynOscRig rig(r.oscillator);
            rig.setIndex(kOscWave, r.wave);
            rig.set(kOscTune, tune);
            rig.set(kOscTne, tone);
            rig.set(kOscDamp, 20.0f);
            std::vector<float> out;
            rig.render(out, 100);
            for (float x : out)
                BOOST_TEST_REQUIRE((std::isfinite(x) && std::abs(x) < 100.0f));
        }
}

BOOST_AUTO_TEST_CASE(render_isRepeatableOnAnyThread)
{
    auto renderOnNewThread = [] {
        std::vector<float> out;
        // The rig is built and run wholly on the worker, so state kept per thread would start
        // afresh in each render. The worker writes to out by reference, so it must be joined
        // before out is returned.
        std::thread worker([&out] {
            CombSynOscRig rig;
            playA220(rig);
            rig.setIndex(kOscWave, 3); // bowed: noise all the way
            rig.render(out, 20);
        });
        worker.join();
        return out;
    };
    const std::vector<float> first = renderOnNewThread();
    const std::vector<float> second = renderOnNewThread();
    BOOST_TEST(first == second);
}

BOOST_AUTO_TEST_SUITE_END()
