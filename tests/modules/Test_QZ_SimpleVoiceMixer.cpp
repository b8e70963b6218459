// The voice mixer: equal-power gains, pan, mixing the voices into the output and attack smoothing.
#include "ModuleRig.h"
#include "QZ_SimpleVoiceMixer.h"
#include "QZ_SimpleVoiceMixerParams.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

// Runs the voice mixer in blocks of 64 samples and compares its output with figures worked out
// from the gain rules, or with a second mixer fed the same input. The rig owns the mixer, its
// buffers and one voice, and starts a note in its constructor, so a test can go straight to
// changing parameters, filling the voice pair and running. Mixing adds to the output pair and
// zeroes the voice pair, so the voice is refilled before a block that should sound, and the output
// is cleared where a sum is not wanted. The later cases switch the mixing loop for the whole class
// and rely on scoped helpers to set it back.
BOOST_AUTO_TEST_SUITE(voiceMixer)

namespace
{
using namespace QZ_SimpleVoiceMixerParams;

// The mixer reads its amplitude from buffer 1 (list entry 1) and its modulation from buffer 2;
// the voice pair is channels 2 and 3, the output pair 0 and 1.
struct MixerRig : ModuleRig
{
    static constexpr int kAmp = 1;
    static constexpr int kMod = 2;
    QZ_SimpleVoiceMixer mixer;
    // Holds the voice's data pointer and flags; voice() and finished() read them between runs, so
    // the tests see the state the last call left behind.
    QZ_ProcessSlot s;

    // The order matters: the mixer is attached before its parameters are set, the slot is taken
    // next, and the note starts last, when the amplitude source is already active. A case that
    // needs another start sends event 1 again.
    explicit MixerRig(int attackSmooth = 0, int channels = 2) : mixer(&manager, "VCA1: VoiceMix", channels, 0)
    {
        // Buffers 1 and 2 are spoken for by the amplitude and the modulation, so the count goes on
        // from 3 before the mixer is attached.
        nextBuffer = 3;
        attach(mixer);
        setSecondList(1, kAmp);
        set(mixer, kVol, 30.0f);
        set(mixer, kVCA, 1);
        set(mixer, kAttS, attackSmooth);
        s = slot(mixer);
        setAmplitude(1.0f);
        mixer.handleVoiceEvent(0, 1, 1.0f, 60.0f, &state);
    }
    void setAmplitude(float a)
    {
        // A block has 16 values for 64 samples, so one value covers four samples.
        for (int i = 0; i < 16; ++i)
            buffer(kAmp)[i] = a;
        // Marks the source as active. With 0 here the mixer reports the voice as finished,
        // whatever the buffer holds.
        state.modBufferTable[kAmp] = 1;
    }
    void fillVoice(float x)
    {
        // Both sides get the same constant, so an output sample equals the product of gain,
        // amplitude and ramps times x, with no waveform to allow for.
        for (int i = 0; i < 64; ++i)
            channel(2)[i] = channel(3)[i] = x;
    }
    void clearOutput()
    {
        for (int i = 0; i < 64; ++i)
            channel(0)[i] = channel(1)[i] = 0.0f;
    }
    QZ_VoiceMixerVoice& voice() { return *static_cast<QZ_VoiceMixerVoice*>(s.voiceData); }
    // Reads the flag from the slot rather than from the voice data. It is set during a run and
    // goes away again once a new note has started and run.
    bool finished() const { return (s.flags & QZ_SimpleVoiceMixer::kVoiceFinished) != 0; }
};
} // namespace

BOOST_AUTO_TEST_CASE(defaultVolumeCentred_givesEqualPowerGains)
{
    MixerRig rig;
    rig.fillVoice(1.0f);
    rig.run(rig.s);
    // Centre pan gives each side sqrt(0.5), and the volume of 30 is a factor of 0.3: about 0.7071
    // * 0.3 = 0.2121. The first sample has it too, as the gains do not ramp in when smoothing is
    // off.
    const float gain = std::sqrt(0.5f) * 0.3f;
    BOOST_TEST(rig.voice().gainL == gain, boost::test_tools::tolerance(1e-6f));
    BOOST_TEST(rig.voice().gainR == gain, boost::test_tools::tolerance(1e-6f));
    BOOST_TEST(rig.channel(0)[0] == gain, boost::test_tools::tolerance(1e-6f));
    BOOST_TEST(rig.channel(1)[63] == gain, boost::test_tools::tolerance(1e-6f));
}

BOOST_AUTO_TEST_CASE(panHardLeft_silencesTheRightChannel)
{
    MixerRig rig;
    rig.set(rig.mixer, kPan, -100.0f);
    rig.fillVoice(1.0f);
    rig.run(rig.s);
    // At full left the pan factor is 1 instead of sqrt(0.5), which leaves the volume's 0.3 alone;
    // the right side must be exactly 0.
    BOOST_TEST(rig.channel(0)[10] == 0.3f, boost::test_tools::tolerance(1e-6f));
    BOOST_TEST(rig.channel(1)[10] == 0.0f);
}

BOOST_AUTO_TEST_CASE(voicePair_isZeroAfterMixing_andVoicesAddUp)
{
    MixerRig rig;
    rig.fillVoice(0.5f);
    rig.run(rig.s);
    for (int i = 0; i < 64; ++i)
    {
        // An exact zero is required: the next voice writes to the same pair, and a remainder would
        // be mixed a second time.
        BOOST_TEST(rig.channel(2)[i] == 0.0f);
        BOOST_TEST(rig.channel(3)[i] == 0.0f);
    }
    const float first = rig.channel(0)[40];
    // The output is deliberately left as it is, so the second run adds an equal amount to the
    // first and the sample doubles.
    rig.fillVoice(0.5f);
    rig.run(rig.s);
    BOOST_TEST(rig.channel(0)[40] == 2.0f * first, boost::test_tools::tolerance(1e-6f));
}

BOOST_AUTO_TEST_CASE(attackSmoothOn_fadesInOver64Samples)
{
    MixerRig rig(1);
    rig.fillVoice(1.0f);
    rig.run(rig.s);
    const float gain = std::sqrt(0.5f) * 0.3f;
    // The gains ramp from 0 across the block as well: compare the ramp alone.
    BOOST_TEST(rig.voice().attackRamp == 1.0f);
    // Sample 10 is the eleventh of 64, so the gain has come 11/64 of its way. The attack ramp
    // stands at 11/64 too, and the product is about 0.2121 * 0.0295 = 0.0063.
    const float g10 = gain * 11.0f / 64.0f;
    BOOST_TEST(rig.channel(0)[10] == g10 * 1.0f * (11.0f / 64.0f), boost::test_tools::tolerance(1e-5f));
    // Both ramps stand at 1/64 on the first sample: 0.2121 / 4096 is about 0.00005, below the
    // bound. A single ramp would give 0.0033 and fail.
    BOOST_TEST(rig.channel(0)[0] < 1e-4f);
}

BOOST_AUTO_TEST_CASE(attackSmoothOff_firstSampleHasFullAmplitude)
{
    MixerRig rig(0);
    rig.fillVoice(1.0f);
    rig.run(rig.s);
    BOOST_TEST(rig.channel(0)[0] == std::sqrt(0.5f) * 0.3f, boost::test_tools::tolerance(1e-6f));
}

BOOST_AUTO_TEST_CASE(amplitude_reachesEachValueOnItsFourthSample)
{
    MixerRig rig(0);
    rig.fillVoice(1.0f);
    rig.run(rig.s); // settles at amplitude 1
    rig.clearOutput();
    rig.setAmplitude(0.5f);
    rig.fillVoice(1.0f);
    rig.run(rig.s);
    const float gain = std::sqrt(0.5f) * 0.3f;
    // The step from 1 to 0.5 is spread over the four samples of the first value: 0.875, 0.75,
    // 0.625, 0.5. Sample 0 therefore has already moved by a quarter of the way, and sample 3 is on
    // the value.
    BOOST_TEST(rig.channel(0)[0] == gain * 0.875f, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(rig.channel(0)[3] == gain * 0.5f, boost::test_tools::tolerance(1e-5f));
}

struct DepthRow
{
    // With the modulation held at 1 the factor is 1 + depth / 100, so -100 silences the voice, 50
    // gives 1.5 and 100 doubles it.
    float depth;
    float factor;
};
// Boost prints the sample of a data-driven case in its log, so the row type needs an output
// operator.
std::ostream& operator<<(std::ostream& os, const DepthRow& r)
{
    return os << r.depth;
}
const DepthRow kDepths[] = {{-100.0f, 0.0f}, {100.0f, 2.0f}, {50.0f, 1.5f}, {0.0f, 1.0f}};

BOOST_DATA_TEST_CASE(modulationDepth_scalesTheAmplitude, boost::unit_test::data::make(kDepths), r)
{
    MixerRig rig(0);
    rig.set(rig.mixer, kModSrc, MixerRig::kMod);
    rig.set(rig.mixer, kModDpt, r.depth);
    for (int i = 0; i < 16; ++i)
        rig.buffer(MixerRig::kMod)[i] = 1.0f;
    rig.fillVoice(1.0f);
    rig.run(rig.s);
    // The last sample is read because the amplitude has long settled on its modulated value by
    // then.
    BOOST_TEST(rig.channel(0)[63] == std::sqrt(0.5f) * 0.3f * r.factor, boost::test_tools::tolerance(1e-5f));
}

BOOST_AUTO_TEST_CASE(stopEvent_fadesWithTheSquareOfARampOver448Samples_thenFinishes)
{
    MixerRig rig(0);
    rig.fillVoice(1.0f);
    rig.run(rig.s);
    // Event 2 is the stop. It arrives between blocks, so the fade starts on the first sample of
    // the next one.
    rig.mixer.handleVoiceEvent(0, 2, 0.0f, 0.0f, &rig.state);
    const float gain = std::sqrt(0.5f) * 0.3f;
    for (int block = 0; block < 7; ++block)
    {
        // Checked before each of the seven blocks, so a voice that gives up even one block early
        // fails here.
        BOOST_TEST(!rig.finished());
        rig.clearOutput();
        rig.fillVoice(1.0f);
        rig.run(rig.s);
        // The value of the block's last position, reached on its fourth sample.
        const float ramp = 1.0f - static_cast<float>(block + 1) / 7.0f;
        // After the first block the ramp is 6/7 and the level 36/49 of the gain, about 0.735;
        // after the seventh both are 0. A straight fade would give 0.857 in the first block.
        BOOST_TEST(rig.channel(0)[63] == gain * ramp * ramp, boost::test_tools::tolerance(1e-4f));
    }
    BOOST_TEST(rig.finished());
    BOOST_TEST(rig.channel(0)[63] == 0.0f, boost::test_tools::tolerance(1e-7f));
}

// A forced stop takes 448 samples at 44.1 kHz, the rate the sound was voiced at, and the same
// 10 ms at other rates (to the block of 64 samples).
BOOST_DATA_TEST_CASE(stopEvent_fadesOverTheSameTimeAtEveryRate,
                     boost::unit_test::data::make({22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f}), rate)
{
    MixerRig rig(0);
    rig.setSampleRate(rate);
    rig.fillVoice(1.0f);
    rig.run(rig.s);
    rig.mixer.handleVoiceEvent(0, 2, 0.0f, 0.0f, &rig.state);
    int blocks = 0;
    // The cap ends the loop if the flag never comes; the time check below then fails instead of
    // the test hanging.
    while (!rig.finished() && blocks < 1000)
    {
        rig.clearOutput();
        rig.fillVoice(1.0f);
        rig.run(rig.s);
        ++blocks;
    }
    const double seconds = blocks * 64.0 / rate;
    // A voice can end on a block boundary alone, hence the allowance of one block. At 96 kHz the
    // fade is about 975 samples, or 15.2 blocks: ending after 16 is 10.67 ms against 10.16 ms,
    // within the 0.67 ms allowed.
    BOOST_TEST(std::fabs(seconds - 448.0 / 44100.0) <= 64.0 / rate, seconds << " s");
}

BOOST_AUTO_TEST_CASE(inactiveAmplitudeSource_reportsTheVoiceFinished)
{
    MixerRig rig;
    rig.fillVoice(1.0f);
    rig.run(rig.s);
    BOOST_TEST(!rig.finished());
    // The amplitude buffer still holds 1, so it is the table entry alone that ends the voice.
    rig.state.modBufferTable[MixerRig::kAmp] = 0;
    rig.run(rig.s);
    BOOST_TEST(rig.finished());
    // A new note clears the flag.
    rig.state.modBufferTable[MixerRig::kAmp] = 1;
    rig.mixer.handleVoiceEvent(0, 1, 1.0f, 60.0f, &rig.state);
    rig.run(rig.s);
    BOOST_TEST(!rig.finished());
}

BOOST_AUTO_TEST_CASE(monoMixer_sendsItsChannelToBothOutputs)
{
    // Built by hand on the plain rig, with the volume at 100 so that the expected level is just
    // the centre pan's sqrt(0.5). No start event is sent here.
    ModuleRig rig;
    QZ_SimpleVoiceMixer mixer(&rig.manager, "VCA1: VoiceMix", 1, 0);
    rig.attach(mixer);
    rig.setSecondList(1, 1);
    rig.set(mixer, kVol, 100.0f);
    rig.set(mixer, kVCA, 1);
    rig.set(mixer, kAttS, 0);
    for (int i = 0; i < 16; ++i)
        rig.buffer(1)[i] = 1.0f;
    rig.state.modBufferTable[1] = 1;
    for (int i = 0; i < 64; ++i)
        rig.channel(2)[i] = 1.0f;
    auto s = rig.slot(mixer);
    // The extra parentheses make the comparison a plain bool, so Boost does not take it apart and
    // try to print function pointers.
    BOOST_TEST((mixer.getProcessFunction(&rig.state) == &QZ_SimpleVoiceMixer::processMono));
    rig.run(s);
    BOOST_TEST(rig.channel(0)[5] == std::sqrt(0.5f), boost::test_tools::tolerance(1e-6f));
    BOOST_TEST(rig.channel(1)[5] == std::sqrt(0.5f), boost::test_tools::tolerance(1e-6f));
    BOOST_TEST(rig.channel(2)[5] == 0.0f);
}

BOOST_AUTO_TEST_CASE(recordsAndValueNames)
{
    MixerRig rig;
    const char(*names)[32] = nullptr;
    // The return value is the number of names, and the names sit in rows of 32 characters indexed
    // by the parameter's value: 0 for off, 1 for "on".
    BOOST_TEST(rig.mixer.getValueStrings(kAttS, &names) == 2);
    BOOST_TEST(std::string(names[1]) == "on");
    BOOST_TEST(rig.mixer.getParameterInfo(kVCA)->flags == 0x500010);
    BOOST_TEST(rig.mixer.getParameterInfo(kVol)->defaultValue == 30.0f);
    BOOST_TEST(rig.mixer.getParameterInfo(9) == nullptr);
}

namespace
{
// One way to move the gain targets. It is applied to both rigs between blocks, so the two differ
// in nothing but whether their kept targets are spoiled.
struct GainChange
{
    const char* name;
    std::function<void(MixerRig&)> apply;
};
const GainChange kGainChanges[] = {
    {"pan", [](MixerRig& r) { r.set(r.mixer, kPan, -40.0f); }},
    {"volume", [](MixerRig& r) { r.set(r.mixer, kVol, 75.0f); }},
    {"panDepth", [](MixerRig& r) { r.set(r.mixer, kPanDpt, 60.0f); }},
    {"panSourceValue", [](MixerRig& r) { std::fill_n(r.buffer(MixerRig::kMod), 16, -0.75f); }},
    {"depthIsThePan", [](MixerRig& r) {
         // With the source cleared and panFromDepth set, the depth itself acts as the pan. The
         // flag is written straight into the globals, so no parameter change announces it and the
         // mixer has to notice it by itself.
         r.set(r.mixer, kPanSrc, 0);
         static_cast<QZ_VoiceMixerGlobals*>(r.mixer.getGlobalData())->panFromDepth = 1;
     }},
    {"newNote", [](MixerRig& r) { r.mixer.handleVoiceEvent(0, 1, 1.0f, 60.0f, &r.state); }},
};
} // namespace

// The gain targets a block keeps from the last must be the ones it would compute afresh: a
// voice whose kept targets are spoiled before every block mixes the same samples.
BOOST_AUTO_TEST_CASE(keptGainTargets_followPanVolumeAndTheirModulation)
{
    for (const GainChange& change : kGainChanges)
    {
        BOOST_TEST_CONTEXT(change.name)
        {
            MixerRig kept;
            MixerRig fresh;
            std::vector<float> keptOut;
            std::vector<float> freshOut;
            for (MixerRig* r : {&kept, &fresh})
            {
                // Pan modulation is on from the start; without it the changes to the depth and to
                // the source's values would leave the gains where they are and prove nothing.
                r->set(r->mixer, kPanSrc, MixerRig::kMod);
                r->set(r->mixer, kPanDpt, 20.0f);
                std::fill_n(r->buffer(MixerRig::kMod), 16, 0.5f);
            }
            // Spoiling writes a NaN, which compares unequal to any number including itself, so no
            // test for equality can take the kept targets as current.
            auto block = [](MixerRig& r, std::vector<float>& out, bool spoil) {
                if (spoil)
                    r.voice().targets.vol = std::numeric_limits<float>::quiet_NaN();
                r.clearOutput();
                r.fillVoice(0.5f);
                r.run(r.s);
                out.insert(out.end(), r.channel(0), r.channel(0) + 64);
                out.insert(out.end(), r.channel(1), r.channel(1) + 64);
            };
            // Two blocks let the kept targets come into use before the change; the three after it
            // cover the ramp to the new gains and the blocks that hold them.
            for (int b = 0; b < 2; ++b)
            {
                block(kept, keptOut, false);
                block(fresh, freshOut, true);
            }
            change.apply(kept);
            change.apply(fresh);
            for (int b = 0; b < 3; ++b)
            {
                block(kept, keptOut, false);
                block(fresh, freshOut, true);
            }
            // Compared to the bit, with no tolerance, as both rigs should run the same arithmetic
            // on the same numbers.
            BOOST_TEST(keptOut == freshOut);
        }
    }
}

namespace
{
struct TwinCase
{
    int channels;
    int attackSmooth;
    int units;     // per call: 4 for host blocks of 64 and more, 2 for 32, 1
    int stopBlock; // the block a stop event arrives before, or -1
    bool heldPan = false; // the pan stays: after the first call the gains hold still
};
std::ostream& operator<<(std::ostream& os, const TwinCase& c)
{
    return os << c.channels << " channels, smoothing " << c.attackSmooth << ", " << c.units << " units, stop "
              << c.stopBlock << (c.heldPan ? ", held pan" : "");
}
const TwinCase kTwinCases[] = {{2, 1, 4, -1},       {2, 0, 4, 3},       {2, 1, 2, 5},      {2, 1, 1, -1},
                               {1, 1, 4, 2},        {1, 0, 2, -1},      {2, 1, 4, -1, true}, {2, 0, 1, 6, true},
                               {1, 1, 2, -1, true}};

// Plain loop for the rig's calls, whatever they throw.
struct PlainMix
{
    // The switch belongs to the class and not to one mixer, so it must be back off before the
    // other rig runs.
    PlainMix() { QZ_SimpleVoiceMixer::usePlainLoops(true); }
    ~PlainMix() { QZ_SimpleVoiceMixer::usePlainLoops(false); }
};
} // namespace

// The four-lane loop mixes as the plain one does within rounding (samples up to about 1, so an
// absolute bound: near a crossing of zero the relative difference means nothing), block after block: amplitude
// and modulation moving per value, the gains ramping after a pan change or holding still, the
// attack fading in and a stop fading out, in calls of every size.
BOOST_DATA_TEST_CASE(laneLoop_mixesAsThePlainLoop, boost::unit_test::data::make(kTwinCases), c)
{
    MixerRig lanes(c.attackSmooth, c.channels);
    MixerRig plain(c.attackSmooth, c.channels);
    // A fixed seed gives the same blocks on each run, so a failure can be repeated.
    std::mt19937 random(11u);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (MixerRig* rig : {&lanes, &plain})
    {
        rig->set(rig->mixer, kModSrc, MixerRig::kMod);
        rig->set(rig->mixer, kModDpt, 40.0f);
    }
    for (int block = 0; block < 12; ++block)
    {
        // Drawn even when the pan is held, so that the values and voice samples after it are the
        // same in both kinds of case.
        const float drawn = 100.0f * unit(random);
        const float pan = c.heldPan ? 30.0f : drawn;
        std::vector<float> values(32), voice(128);
        // Maps -1..1 to 0..1. The first 16 values become the amplitude, the other 16 the
        // modulation.
        for (float& x : values)
            x = 0.5f + 0.5f * unit(random);
        for (float& x : voice)
            x = unit(random);
        for (MixerRig* rig : {&lanes, &plain})
        {
            rig->set(rig->mixer, kPan, pan);
            for (int i = 0; i < 16; ++i)
            {
                rig->buffer(MixerRig::kAmp)[i] = values[static_cast<std::size_t>(i)];
                rig->buffer(MixerRig::kMod)[i] = values[static_cast<std::size_t>(16 + i)];
            }
            for (int i = 0; i < 64; ++i)
            {
                rig->channel(2)[i] = voice[static_cast<std::size_t>(i)];
                rig->channel(3)[i] = voice[static_cast<std::size_t>(64 + i)];
            }
            // Sent before the block's first call. The fade takes seven blocks, so a stop before
            // block 3 ends with block 9 and the last two blocks cover a finished voice.
            if (block == c.stopBlock)
                rig->mixer.handleVoiceEvent(0, 2, 0.0f, 60.0f, &rig->state);
        }
        // A block is four units of 16 samples. With two units per call the calls start at 0 and 2,
        // so state must carry over between calls inside a block as well.
        for (int start = 0; start < 4; start += c.units)
        {
            lanes.run(lanes.s, start, c.units);
            // Made after the lane rig's call and gone at the end of the pass, so the next pass
            // starts with the lanes on again.
            PlainMix plainLoop;
            plain.run(plain.s, start, c.units);
        }
        // Covers the voice pair, which both loops must clear, and the output pair, which is not
        // cleared in this test and so holds the sum of the blocks so far.
        for (int ch = 0; ch < 4; ++ch)
            for (int i = 0; i < 64; ++i)
                BOOST_TEST_REQUIRE(std::fabs(lanes.channel(ch)[i] - plain.channel(ch)[i]) <= 1e-6f,
                                   "channel " << ch << " sample " << i << ": " << lanes.channel(ch)[i] << " against "
                                              << plain.channel(ch)[i]);
        const QZ_VoiceMixerVoice& a = lanes.voice();
        const QZ_VoiceMixerVoice& b = plain.voice();
        // The next block starts from these, so a difference here would spread even where the
        // samples still agree.
        for (const auto& [x, y] : {std::pair{a.amp, b.amp}, std::pair{a.gainL, b.gainL}, std::pair{a.gainR, b.gainR},
                                   std::pair{a.attackRamp, b.attackRamp}, std::pair{a.stopGain, b.stopGain}})
            BOOST_TEST_REQUIRE(std::fabs(x - y) <= 1e-6f, x << " against " << y);
        BOOST_TEST_REQUIRE(lanes.finished() == plain.finished());
    }
}

namespace
{
// The order has to match the names in the output operator below, which uses the value as an index.
enum class MixLoop
{
    plain,
    fourLanes,
    eightLanes
};
struct DelayCase
{
    MixLoop loop;
    int units; // per call
    int delay; // the note's sample in its first unit
};
std::ostream& operator<<(std::ostream& os, const DelayCase& c)
{
    static const char* const kLoops[] = {"plain", "four lanes", "eight lanes"};
    return os << kLoops[static_cast<int>(c.loop)] << ", " << c.units << " units, delay " << c.delay;
}
const DelayCase kDelayCases[] = {{MixLoop::plain, 4, 13},     {MixLoop::plain, 1, 3},       {MixLoop::fourLanes, 4, 13},
                                 {MixLoop::fourLanes, 2, 7},  {MixLoop::fourLanes, 1, 15},  {MixLoop::eightLanes, 4, 13},
                                 {MixLoop::eightLanes, 2, 1}, {MixLoop::eightLanes, 1, 9}};

// The loop a case names, for the calls made while it lives.
struct ChosenLoop
{
    explicit ChosenLoop(MixLoop loop)
    {
        QZ_SimpleVoiceMixer::usePlainLoops(loop == MixLoop::plain);
        // The two switches together pick the loop: plain turns the lanes off, and without it the
        // second chooses eight lanes or four.
        QZ_SimpleVoiceMixer::useWideLanes(loop == MixLoop::eightLanes);
    }
    ~ChosenLoop()
    {
        QZ_SimpleVoiceMixer::usePlainLoops(false);
        // Wide lanes are left on, unlike the plain loops, since that is the state the other tests
        // run in.
        QZ_SimpleVoiceMixer::useWideLanes(true);
    }
};
} // namespace

// A note between two units' starts is the same note on a unit's start, `delay` samples later,
// to the bit, across calls of every size and in every loop; a new note at a smaller delay over
// the held end of the last one adds to it.
BOOST_DATA_TEST_CASE(delayedNote_isTheNoteOnItsOwnSample, boost::unit_test::data::make(kDelayCases), c)
{
    MixerRig onUnit;
    MixerRig between;
    // The offset is read while the start event is handled, so it is set just before and put back
    // to 0 for later events.
    const auto start = [](MixerRig& rig, int delay) {
        rig.state.voiceStartOffset = delay;
        rig.mixer.handleVoiceEvent(0, 1, 1.0f, 60.0f, &rig.state);
        rig.state.voiceStartOffset = 0;
    };
    // Replaces the note from the constructor before anything has run; the other rig keeps that
    // one, which starts on a unit.
    start(between, c.delay);
    // Smaller than the first delay where possible: 13 becomes 6, so the new note begins while the
    // last 13 samples of the old one are still due.
    const int restartDelay = c.delay / 2;
    constexpr int kBlocks = 8;
    constexpr int kRestart = 5;
    std::mt19937 random(5u);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<float> onLeft, onRight, betweenLeft, betweenRight;
    for (int block = 0; block < kBlocks; ++block)
    {
        if (block == kRestart)
        {
            start(onUnit, 0);
            start(between, restartDelay);
        }
        std::vector<float> values(16), voice(128);
        for (float& x : values)
            x = 0.5f + 0.5f * unit(random);
        for (float& x : voice)
            x = unit(random);
        for (MixerRig* rig : {&onUnit, &between})
        {
            std::copy(values.begin(), values.end(), rig->buffer(MixerRig::kAmp));
            // One copy of 128 floats fills channels 2 and 3, which works because the two lie end
            // to end in memory.
            std::copy(voice.begin(), voice.end(), rig->channel(2));
            rig->clearOutput();
            const ChosenLoop loop(c.loop);
            for (int first = 0; first < 4; first += c.units)
                rig->run(rig->s, first, c.units);
        }
        onLeft.insert(onLeft.end(), onUnit.channel(0), onUnit.channel(0) + 64);
        onRight.insert(onRight.end(), onUnit.channel(1), onUnit.channel(1) + 64);
        betweenLeft.insert(betweenLeft.end(), between.channel(0), between.channel(0) + 64);
        betweenRight.insert(betweenRight.end(), between.channel(1), between.channel(1) + 64);
    }
    // The first note's samples up to the restart, then the second's, each at its delay.
    const int split = 64 * kRestart;
    // With delays 13 and 6 the split is at 320. Samples 0 to 12 are silent, 326 to 332 hold both
    // notes (328 is on[315] + on[322]), and from 333 on the second note is alone.
    const auto expected = [&](const std::vector<float>& on, int k) {
        const int first = k - c.delay;
        const int second = k - restartDelay;
        const float a = first >= 0 && first < split ? on[static_cast<std::size_t>(first)] : 0.0f;
        const float b = second >= split ? on[static_cast<std::size_t>(second)] : 0.0f;
        return a + b;
    };
    for (int k = 0; k < 64 * kBlocks; ++k)
    {
        BOOST_TEST_REQUIRE(betweenLeft[static_cast<std::size_t>(k)] == expected(onLeft, k), "left sample " << k);
        BOOST_TEST_REQUIRE(betweenRight[static_cast<std::size_t>(k)] == expected(onRight, k), "right sample " << k);
    }
}

BOOST_AUTO_TEST_SUITE_END()
