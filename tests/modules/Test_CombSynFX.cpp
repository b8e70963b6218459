// The effect unit: delay memory for the rate, the echo times of each delay mode, swing and feedback.
#include "CombSynFX.h"
#include "CombSynFXParams.h"
#include "CombSynOsc.h"
#include "QZ_AudioMan.h"
#include "QZ_ProcessState.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

// Drives the effect unit block by block and measures what comes out: echo positions, memory sizes,
// decay, silence skipping and the routine picked for a mode. FxRig does the shared setup: it
// writes rate and parameters, prepares the unit, fills the slot and fetches the routine, and its
// render then pushes 64-sample blocks through that routine in place. A test that changes the mode
// has to refetch, and one that changes the rate has to prepare again. The plain-loop and wide-lane
// switches are static, so the tests that flip them set them back before they check anything.
BOOST_AUTO_TEST_SUITE(effectUnit)

namespace
{
using namespace CombSynFXParams;

// The unit in a real manager's main circuit, run directly on the stereo pair 0/1.
struct FxRig
{
    // Declared before fx because the initialiser of fx takes its address, and members are built in
    // declaration order.
    QZ_AudioMan manager{nullptr, 8, 0};
    // Handed to the manager by addModule in the constructor; the rig itself does not delete it.
    CombSynFX* fx = new CombSynFX(&manager, "FXU1: EffectUnit1");
    QZ_ProcessState* state = nullptr;
    QZ_ProcessSlot slot{};

    // Rate and parameters are written before prepare, which sizes the delay memory from the rate
    // in the state. Full mix and no feedback or depth give a plain starting point that a test then
    // changes.
    explicit FxRig(int mode, float sampleRate = 44100.0f)
    {
        manager.addModule(fx);
        manager.layoutModules();
        state = manager.getProcessState();
        setRate(sampleRate);
        set(kMode, mode);
        set(kSped, 50.0f);
        set(kDpth, 0.0f);
        set(kFeeB, 0.0f);
        set(kLCut, 0.0f);
        set(kMix, 100.0f);
        fx->prepare();
        slot.voiceData = fx->getVoiceData(0);
        slot.globalData = fx->getGlobalData();
        slot.object = fx;
        refetch();
    }
    // The state holds the rate in five forms that have to agree, so they are written together:
    // 44100 also becomes a sample time of about 22.7 microseconds and the integer 44100. The delay
    // memory does not follow until prepare runs.
    void setRate(float rate)
    {
        state->sampleRate = rate;
        state->sampleTime = 1.0f / rate;
        state->sampleRateD = rate;
        state->secondsPerSample = 1.0 / rate;
        state->sampleRateInt = static_cast<std::int64_t>(rate);
    }
    // The cast is unchecked, so T has to be the type stored at the port: int for kMode, float for
    // the others. That is why callers cast mode constants to int; passing a plain 50 for kSped
    // would store integer bits in a float.
    template <typename T>
    void set(int port, T value)
    {
        *static_cast<T*>(fx->getParameterValuePointer(port)) = value;
    }
    // Needed after a change of kMode, because the slot keeps the routine of the mode at the last
    // fetch. Fetching also marks the voice for a clear at its next block.
    void refetch() { slot.process = fx->getProcessFunction(state); }
    CombSynFXVoice& voice() { return *static_cast<CombSynFXVoice*>(fx->getVoiceData(0)); }
    float* left() { return state->workArea; }
    // The channels lie next to each other in the work area: left in samples 0 to 63, right in 64
    // to 127.
    float* right() { return state->workArea + 64; }

    // Runs blocks of 64 samples; input[i] feeds both channels (or the left only).
    void render(const std::vector<float>& input, std::vector<float>& outL, std::vector<float>& outR,
                bool leftOnly = false)
    {
        outL.assign(input.size(), 0.0f);
        outR.assign(input.size(), 0.0f);
        // Runs whole blocks and leaves a remainder at the zeros assigned above. An input of 100000
        // samples gives 1562 blocks, so the last 32 output samples stay 0.
        for (std::size_t at = 0; at + 64 <= input.size(); at += 64)
        {
            for (int i = 0; i < 64; ++i)
            {
                left()[i] = input[at + static_cast<std::size_t>(i)];
                right()[i] = leftOnly ? 0.0f : input[at + static_cast<std::size_t>(i)];
            }
            // Start and count are in units of 16 samples, so 4 units make the 64-sample block.
            // They go in by address and are set afresh for each block, so nothing the routine does
            // to them carries over.
            int start = 0;
            int count = 4;
            // The routine works in place, so the result has to be copied out before the next round
            // writes new input over it.
            slot.process(&start, &count, &slot, state);
            std::copy(left(), left() + 64, outL.begin() + static_cast<std::ptrdiff_t>(at));
            std::copy(right(), right() + 64, outR.begin() + static_cast<std::ptrdiff_t>(at));
        }
    }
};

// With a single 1 as input, an echo shows up as a peak at its delay in samples. The index at has
// to be below length.
std::vector<float> impulse(std::size_t length, std::size_t at = 0)
{
    std::vector<float> x(length, 0.0f);
    x[at] = 1.0f;
    return x;
}

// Position of the largest magnitude in [from, to).
std::size_t peakAt(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    // An empty range returns from unchanged. The comparison is strict, so of equal magnitudes the
    // first one wins.
    std::size_t best = from;
    for (std::size_t i = from; i < to && i < x.size(); ++i)
        if (std::fabs(x[i]) > std::fabs(x[best]))
            best = i;
    return best;
}

struct SizeRow
{
    float rate;
    std::uint32_t size;
};
// Boost prints the data row with this when it reports a case.
std::ostream& operator<<(std::ostream& os, const SizeRow& r)
{
    return os << r.rate;
}
// The size is the next power of two that holds one second, but 22050 still gets 65536 although
// 32768 would hold it. 88200 and 96000 pass 65536 and get 131072.
const SizeRow kSizes[] = {{22050, 65536}, {44100, 65536}, {48000, 65536}, {88200, 131072}, {96000, 131072},
                          {192000, 262144}};
} // namespace

BOOST_DATA_TEST_CASE(delaySize_isAPowerOfTwoOfAtLeastTheRate, boost::unit_test::data::make(kSizes), r)
{
    BOOST_TEST(CombSynFX::sizeForRate(r.rate) == r.size);
    FxRig rig(kDelay1, r.rate);
    BOOST_TEST(rig.voice().size == r.size);
    // A power-of-two size lets an index wrap with a bit mask: 65536 gives the mask 65535.
    BOOST_TEST(rig.voice().line[0].mask == r.size - 1);
    // The longest delay stops three samples short of the line, at 65533 for a size of 65536.
    BOOST_TEST(rig.voice().line[3].maxLength == static_cast<float>(r.size - 3));
    // The four lines lie back to back in one block, so the last one starts three sizes in.
    BOOST_TEST(rig.voice().line[3].buffer == rig.voice().delayBlock + 3 * r.size);
}

// A reset to a higher rate sizes the memory for it instead of keeping the first size.
BOOST_AUTO_TEST_CASE(resetToAHigherRate_growsTheDelayMemory)
{
    FxRig rig(kDelay1, 44100.0f);
    BOOST_TEST(rig.voice().line[0].maxLength == 65533.0f);
    rig.setRate(96000.0f);
    rig.fx->prepare();
    BOOST_TEST(rig.voice().size == 131072u);
    BOOST_TEST(rig.voice().line[1].maxLength == 131069.0f);
    // A quarter note at 60 bpm (1 s) fits at 96 kHz.
    rig.state->tempo = 60.0;
    // At 96 kHz the echo is due at sample 96000, past the 65533 samples the first size could hold,
    // so it can land there only if the lines have grown.
    std::vector<float> outL, outR;
    rig.render(impulse(100000), outL, outR);
    // The cast to long keeps the difference signed; with unsigned positions an echo one sample
    // early would wrap to a huge number.
    BOOST_TEST(std::abs(static_cast<long>(peakAt(outL, 1000, 100000)) - 96000) <= 3);
    // Back to the lower rate: the memory stays, the lines shrink back.
    rig.setRate(44100.0f);
    rig.fx->prepare();
    BOOST_TEST(rig.voice().size == 65536u);
    // Capacity counts the floats of the four lines together and stays at the largest size reached,
    // while size follows the current rate.
    BOOST_TEST(rig.voice().capacity == 4u * 131072u);
}

BOOST_AUTO_TEST_CASE(delay1At120Bpm_echoesAfter500msOnBothSides)
{
    // The rig does not touch the tempo, so the test relies on the manager's starting value. A
    // quarter note at 120 bpm lasts half a second, which is 22050 samples at 44100 Hz.
    FxRig rig(kDelay1);
    std::vector<float> outL, outR;
    rig.render(impulse(30016), outL, outR);
    BOOST_TEST(std::abs(static_cast<long>(peakAt(outL, 1000, 30000)) - 22050) <= 3);
    BOOST_TEST(std::abs(static_cast<long>(peakAt(outR, 1000, 30000)) - 22050) <= 3);
    // Guards against a faint leftover passing for the echo, since peakAt returns a position even
    // in near silence.
    BOOST_TEST(std::fabs(outL[peakAt(outL, 1000, 30000)]) > 0.2f);
}

BOOST_AUTO_TEST_CASE(delay1Swing_staysWithinFiveMilliseconds)
{
    FxRig rig(kDelay1);
    // Full depth may lengthen the delay but not shorten it. Five milliseconds are 220.5 samples,
    // rounded up to 221, so with the tolerance of 3 the peak has to fall between 22047 and 22274.
    rig.set(kDpth, 100.0f);
    std::vector<float> outL, outR;
    rig.render(impulse(30016), outL, outR);
    const long at = static_cast<long>(peakAt(outL, 1000, 30000));
    BOOST_TEST(at >= 22050 - 3);
    BOOST_TEST(at <= 22050 + 221 + 3);
}

BOOST_AUTO_TEST_CASE(delay3_echoesAt500And375ms_withMostlyCrossedFeedback)
{
    FxRig rig(kDelay3);
    rig.set(kFeeB, 100.0f);
    std::vector<float> outL, outR;
    // Feeding the left side alone keeps the right line's own first echo out of the picture, so
    // what arrives on the right has crossed over from the left.
    rig.render(impulse(44096), outL, outR, true);
    const std::size_t firstL = peakAt(outL, 1000, 30000);
    BOOST_TEST(std::abs(static_cast<long>(firstL) - 22050) <= 3);
    // The left echo crosses into the right line: 375 ms later on the right.
    const std::size_t crossedR = peakAt(outR, 30000, 44000);
    // Three eighths of a second are 16537.5 samples, rounded to 16538. Added to the left echo at
    // 22050 this puts the crossed echo near 38588, inside the searched range.
    BOOST_TEST(std::abs(static_cast<long>(crossedR) - (22050 + 16538)) <= 4);
    // The echoes are smeared by the loop filter: compare their sums over a short window
    // (the DC blockers' long tails stay out of it).
    float echoL = 0.0f;
    // Both sums take 16 samples, from 8 before the peak to 7 after it, so the two echoes are
    // compared over the same part of their shape.
    float echoR = 0.0f;
    for (std::size_t i = 0; i < 16; ++i)
    {
        echoL += outL[firstL - 8 + i];
        echoR += outR[crossedR - 8 + i];
    }
    // The crossed echo should carry 0.85 of the left one; the tolerance is relative, about 6
    // percent either way.
    BOOST_TEST(echoR / echoL == 0.85f, boost::test_tools::tolerance(0.06f));

    // A fresh rig has empty lines and no feedback, and both sides are fed, so the right line's own
    // 375 ms echo can be measured alone.
    FxRig right(kDelay3);
    std::vector<float> r2L, r2R;
    right.render(impulse(30016), r2L, r2R);
    BOOST_TEST(std::abs(static_cast<long>(peakAt(r2R, 1000, 30000)) - 16538) <= 3);
}

BOOST_AUTO_TEST_CASE(mix0_passesTheInputThroughTheOutputDcBlocker)
{
    FxRig rig(kChorus1);
    rig.set(kMix, 0.0f);
    std::vector<float> input(640);
    // The offset of 0.3 gives the DC blocker something to remove; a pure sine would hardly show
    // whether it runs.
    for (std::size_t i = 0; i < input.size(); ++i)
        input[i] = std::sin(0.05f * static_cast<float>(i)) + 0.3f;
    std::vector<float> outL, outR;
    rig.render(input, outL, outR);
    // At 44100 Hz this is about 0.99714, so the blocker's memory fades by just under 0.3 percent a
    // sample.
    const float k = 1.0f - 126.0f / 44100.0f;
    float dcIn = 0.0f;
    float dcOut = 0.0f;
    for (std::size_t i = 0; i < input.size(); ++i)
    {
        // Input minus last input plus the faded last output, both starting at 0, so the first
        // output equals the first input, 0.3. The comparison below is exact, so the arithmetic
        // here has to keep the order and float precision of the routine.
        const float y = (input[i] - dcIn) + k * dcOut;
        dcIn = input[i];
        dcOut = y;
        BOOST_TEST(outL[i] == y);
    }
}

const int kAllModes[] = {kChorus1, kChorus2, kFlanger, kPhaser, kDelay1, kDelay2, kDelay3, kReverb};

BOOST_DATA_TEST_CASE(everyMode_withFullFeedback_staysFiniteAndDecays, boost::unit_test::data::make(kAllModes), mode)
{
    FxRig rig(mode);
    rig.set(kFeeB, 100.0f);
    rig.set(kDpth, 100.0f);
    rig.set(kLCut, 50.0f);
    // The integer division cuts four seconds down to whole blocks: 176400 / 64 gives 2756, so
    // 176384 samples are run. Sound goes in for the first 2000, and the rest hears what the
    // feedback makes of it.
    std::vector<float> input(44100 * 4 / 64 * 64, 0.0f);
    for (std::size_t i = 0; i < 2000; ++i)
        input[i] = std::sin(0.03f * static_cast<float>(i));
    std::vector<float> outL, outR;
    rig.render(input, outL, outR);
    float peak = 0.0f;
    for (std::size_t i = 0; i < outL.size(); ++i)
    {
        // REQUIRE ends the case at the first bad sample instead of logging one failure per sample.
        BOOST_REQUIRE(std::isfinite(outL[i]));
        BOOST_REQUIRE(std::isfinite(outR[i]));
        peak = std::max(peak, std::fabs(outL[i]));
    }
    // The lower bound keeps a mute unit from passing, the upper one catches feedback that builds
    // up.
    BOOST_TEST(peak > 0.01f);
    BOOST_TEST(peak < 20.0f);
}

BOOST_AUTO_TEST_CASE(phaserFeedback_neverExceedsNineTenths)
{
    std::vector<float> outs[2];
    // If both settings meet the same ceiling, 400 gives exactly the output of 100. Without one,
    // 400 would feed back far more and the outputs would part after the first trip round the loop.
    const float feedbacks[2] = {100.0f, 400.0f};
    for (int k = 0; k < 2; ++k)
    {
        FxRig rig(kPhaser);
        rig.set(kFeeB, feedbacks[k]);
        std::vector<float> other;
        rig.render(impulse(6400), outs[k], other);
    }
    BOOST_TEST(outs[0] == outs[1]);
}

namespace
{
struct PhaserRow
{
    float feedback;
    float depth;
    float speed;
    float mix;
    float rate;
};
std::ostream& operator<<(std::ostream& os, const PhaserRow& r)
{
    return os << "feedback " << r.feedback << ", depth " << r.depth << ", speed " << r.speed << ", mix " << r.mix
              << ", rate " << r.rate;
}
// The rows combine zero, middle and full settings with rates from 22050 to 192000, so the faster
// loops are compared at the ends of the ranges as well as inside them.
const PhaserRow kPhaserRows[] = {
    {0.0f, 0.0f, 50.0f, 100.0f, 44100.0f},  {50.0f, 50.0f, 50.0f, 100.0f, 44100.0f},
    {100.0f, 100.0f, 100.0f, 50.0f, 44100.0f}, {100.0f, 100.0f, 0.0f, 100.0f, 22050.0f},
    {30.0f, 80.0f, 20.0f, 70.0f, 96000.0f}, {100.0f, 0.0f, 100.0f, 100.0f, 192000.0f},
};

// Noise with a silent stretch, so the stages also settle and restart.
std::vector<float> phaserInput()
{
    // Of 300 blocks, 150 to 219 are silent. The fixed seed gives the same noise on each call,
    // which the comparisons need because they build the input anew for each pass.
    std::vector<float> x(64 * 300, 0.0f);
    std::uint32_t seed = 12345u;
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        // The shift leaves 23 bits, 0 to 8388607. Taking off 4194304 and dividing by it gives -1
        // up to just below 1; 6291456, for instance, becomes 0.5. The seed also advances through
        // the silent blocks.
        if (i < 64 * 150 || i >= 64 * 220)
            x[i] = static_cast<float>(static_cast<int>(seed >> 9) - (1 << 22)) / static_cast<float>(1 << 22);
    }
    return x;
}
} // namespace

// The phaser's four-sample groups sound as its plain sample loop: the difference stays 90 dB
// under the signal.
BOOST_DATA_TEST_CASE(phaserGroups_soundAsThePlainLoop, boost::unit_test::data::make(kPhaserRows), row)
{
    std::vector<float> outs[2][2];
    for (int plain = 0; plain < 2; ++plain)
    {
        // The switch belongs to CombSynOsc but governs the phaser's loop too. A new rig in each
        // pass makes both loops start from the same empty state.
        CombSynOsc::usePlainLoops(plain == 1);
        FxRig rig(kPhaser, row.rate);
        rig.set(kFeeB, row.feedback);
        rig.set(kDpth, row.depth);
        rig.set(kSped, row.speed);
        rig.set(kMix, row.mix);
        rig.render(phaserInput(), outs[plain][0], outs[plain][1], true);
    }
    // Set back before the checks, since a failing REQUIRE leaves the case early and later tests
    // would then run the plain loops.
    CombSynOsc::usePlainLoops(false);
    double signal = 0.0;
    double difference = 0.0;
    for (int c = 0; c < 2; ++c)
        for (std::size_t i = 0; i < outs[1][c].size(); ++i)
        {
            BOOST_TEST_REQUIRE(std::isfinite(outs[0][c][i]));
            signal += double(outs[1][c][i]) * outs[1][c][i];
            const double d = double(outs[0][c][i]) - outs[1][c][i];
            difference += d * d;
        }
    // Makes sure there is sound to compare and that the division below is not by zero.
    BOOST_TEST(signal > 1.0);
    // A ratio of energies, so -90 dB means a difference of one part in 1e9. The tiny addend keeps
    // the logarithm finite: identical outputs give -300 dB.
    BOOST_TEST(10.0 * std::log10(difference / signal + 1e-30) <= -90.0);
}

// Both channels' groups in one eight-lane register give the bits of the four-lane groups, with
// the channels fed alike and apart.
BOOST_DATA_TEST_CASE(phaserWideLanes_giveTheBitsOfTheFourLaneGroups, boost::unit_test::data::make(kPhaserRows), row)
{
    if (!CombSynFX::wideLanes())
    {
        BOOST_TEST_MESSAGE("this processor has no eight-lane registers: nothing to compare");
        return;
    }
    // A stereo input could hide swapped lanes, because both halves would then hold the same
    // values; the left-only pass tells them apart.
    for (const bool leftOnly : {true, false})
    {
        std::vector<float> outs[2][2];
        for (int wide = 0; wide < 2; ++wide)
        {
            CombSynFX::useWideLanes(wide == 1);
            FxRig rig(kPhaser, row.rate);
            rig.set(kFeeB, row.feedback);
            rig.set(kDpth, row.depth);
            rig.set(kSped, row.speed);
            rig.set(kMix, row.mix);
            rig.render(phaserInput(), outs[wide][0], outs[wide][1], leftOnly);
        }
        // Restored before the checks for the same reason as the plain-loop switch: a failing
        // REQUIRE would leave the case at once.
        CombSynFX::useWideLanes(true);
        for (int c = 0; c < 2; ++c)
        {
            // Has to hold before memcmp, which reads the first vector's length from both.
            BOOST_TEST_REQUIRE(outs[0][c].size() == outs[1][c].size());
            // Compares bits rather than values, so even 0 against -0 counts as a difference.
            BOOST_TEST(std::memcmp(outs[0][c].data(), outs[1][c].data(), sizeof(float) * outs[0][c].size()) == 0,
                       (leftOnly ? "left input only" : "both inputs") << ", channel " << c);
        }
    }
}

BOOST_AUTO_TEST_CASE(modeChange_clearsTheDelayMemory)
{
    FxRig rig(kDelay1);
    std::vector<float> outL, outR;
    // Only 6400 samples run, and the echo is due at 22050, so the impulse is still waiting in the
    // line.
    rig.render(impulse(6400), outL, outR);
    // The echo is in the line; a mode change clears it at the next block.
    rig.set(kMode, static_cast<int>(kDelay2));
    rig.refetch();
    rig.set(kMode, static_cast<int>(kDelay1));
    rig.refetch();
    // Without the clear, the echo would come out at sample 15650 of this run (22050 - 6400), well
    // inside its 25600 samples.
    rig.render(std::vector<float>(25600, 0.0f), outL, outR);
    float peak = 0.0f;
    for (float x : outL)
        peak = std::max(peak, std::fabs(x));
    // Exactly zero, so filter tails have to be gone as well as the line's contents.
    BOOST_TEST(peak == 0.0f);
}

// Fetching the routine may happen on any thread: it neither allocates nor clears at once.
BOOST_AUTO_TEST_CASE(fetchingTheRoutine_defersTheClearToTheNextBlock)
{
    FxRig rig(kDelay1);
    std::vector<float> outL, outR;
    rig.render(impulse(640), outL, outR);
    float* block = rig.voice().delayBlock;
    // Adds the magnitudes of the four lines in one go. Using magnitudes keeps positive and
    // negative samples from cancelling to a false zero.
    auto sum = [&] {
        float total = 0.0f;
        for (std::uint32_t i = 0; i < 4 * rig.voice().size; ++i)
            total += std::fabs(block[i]);
        return total;
    };
    const float written = sum();
    // Without something written first, the zero expected at the end would prove nothing.
    BOOST_REQUIRE(written > 0.0f);
    rig.refetch();
    BOOST_TEST(rig.voice().delayBlock == block);
    BOOST_TEST(sum() == written);
    // The fetch leaves just this mark; the block rendered next does the clearing and takes the
    // mark away.
    BOOST_TEST(rig.voice().clearPending == 1);
    rig.render(std::vector<float>(64, 0.0f), outL, outR);
    BOOST_TEST(rig.voice().clearPending == 0);
    BOOST_TEST(sum() == 0.0f);
}

BOOST_AUTO_TEST_CASE(longSilence_skipsBlocksWithATinyInput)
{
    FxRig rig(kChorus1);
    std::vector<float> outL, outR;
    rig.render(std::vector<float>(64 * 100, 0.0f), outL, outR);
    BOOST_TEST(rig.voice().silentBlocks == 100);
    // Sets the counter straight past the threshold instead of rendering that many silent blocks.
    rig.voice().silentBlocks = CombSynFX::kSilenceThreshold + 1;
    const std::uint32_t writeIndex = rig.voice().line[0].writeIndex;
    rig.render(std::vector<float>(64, 1e-8f), outL, outR);
    // An unmoved write index shows that the block was skipped and not merely processed to silence.
    BOOST_TEST(rig.voice().line[0].writeIndex == writeIndex);
    BOOST_TEST(outL[5] == 1e-8f); // in place: the channels stay as they were
    // At the threshold itself the block is still processed.
    rig.voice().silentBlocks = CombSynFX::kSilenceThreshold;
    rig.render(std::vector<float>(64, 1e-8f), outL, outR);
    // Skipping needs a count above the threshold, not equal to it, so this block moves the index
    // by its 64 samples.
    BOOST_TEST(rig.voice().line[0].writeIndex == writeIndex + 64);
    // A real signal ends the skipping.
    rig.voice().silentBlocks = CombSynFX::kSilenceThreshold + 1;
    rig.render(std::vector<float>(64, 0.1f), outL, outR);
    // Two processed blocks make 128; the skipped one between them and the start added nothing.
    BOOST_TEST(rig.voice().line[0].writeIndex == writeIndex + 128);
    BOOST_TEST(rig.voice().silentBlocks <= 1);
}

BOOST_AUTO_TEST_CASE(recordsModeNamesAndRoutines)
{
    FxRig rig(kPhaser);
    const char(*names)[32] = nullptr;
    BOOST_TEST(rig.fx->getValueStrings(kMode, &names) == 8);
    BOOST_TEST(std::string(names[3]) == "Phaser");
    BOOST_TEST(std::string(names[7]) == "Reverb");
    BOOST_TEST(rig.fx->getParameterInfo(kMode)->flags == 0x20);
    BOOST_TEST(rig.fx->getParameterInfo(kMix)->defaultValue == 50.0f);
    // The ports run from 0 to 5, so 6 is the first one without a record.
    BOOST_TEST(rig.fx->getParameterInfo(6) == nullptr);
    BOOST_TEST(rig.slot.process == &CombSynFX::processPhaser);
    rig.set(kMode, static_cast<int>(kReverb));
    BOOST_TEST(rig.fx->getProcessFunction(rig.state) == &CombSynFX::processReverb);
    rig.set(kMode, static_cast<int>(kFlanger));
    // The flanger gets the common routine, while phaser and reverb have routines of their own.
    BOOST_TEST(rig.fx->getProcessFunction(rig.state) == &CombSynFX::processCommon);
    BOOST_TEST(rig.fx->getVoiceDataSize() > 0);
}

BOOST_AUTO_TEST_CASE(withoutARate_theBlockIsLeftAlone)
{
    FxRig rig(kReverb);
    // Changed after the constructor has prepared the unit at 44100, and only in this one field, so
    // the routine itself has to notice the zero when the block runs.
    rig.state->sampleRate = 0.0f;
    std::vector<float> outL, outR;
    rig.render(std::vector<float>(64, 0.25f), outL, outR);
    BOOST_TEST(outL[10] == 0.25f);
}

BOOST_AUTO_TEST_SUITE_END()
