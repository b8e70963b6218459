// What the comb oscillator keeps from one block to the next (the period of the pitch, the
// channel gains, the loop lowpass coefficient) must give the sound it would compute afresh:
// a voice whose caches are spoiled before every block renders the same samples, bit for bit,
// through changes of pitch, volume, pan, tone, damping, their modulation, block length, a
// restart and a change of rate.
#include "CombNoise.h"
#include "CombSynOscRig.h"
#include "QZ_VoiceEvent.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <bit>
#include <cstdint>
#include <functional>
#include <limits>
#include <string_view>
#include <vector>

BOOST_AUTO_TEST_SUITE(combSynOscCaches)

namespace
{
// One rig, whose process state keeps its own place in the noise sequence, so two rigs can run
// in turns.
struct Player
{
    Player(int oscillatorIndex, int wave) : rig(oscillatorIndex)
    {
        rig.setIndex(kOscWave, wave);
        rig.setIndex(kOscKeySrc, 1);
        rig.setSource(1, 5.0f / 64.0f);
        rig.set(kOscTne, 60.0f);
        rig.set(kOscDamp, 30.0f);
        // A second voice source for the volume and pan modulation rows.
        rig.setIndex(kOscVolSc, 2);
        rig.setIndex(kOscPanSc, 2);
        rig.setSource(2, 0.25f);
    }

    // Runs one block from a fresh input and appends both channels.
    void block(int units, bool spoil)
    {
        if (spoil)
            spoilCaches(rig.voice());
        std::fill(rig.work.begin(), rig.work.end(), 0.0625f);
        rig.run(0, units);
        out.insert(out.end(), rig.left(), rig.left() + 16 * units);
        out.insert(out.end(), rig.right(), rig.right() + 16 * units);
    }

    static void spoilCaches(CombSynOscVoice& v)
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        v.line1.pitchIn = nan;
        v.line2.pitchIn = nan;
        v.gains.in.vol = nan;
        v.damping.pitch = nan;
        v.hundredths.knobs[0] = nan;
        v.biquad1.designedKind = 0;
        v.biquad2.designedKind = 0;
    }

    CombSynOscRig rig;
    std::vector<float> out;
};

struct Change
{
    const char* name;
    std::function<void(CombSynOscRig&)> apply;
    int units = 4;
};

const Change kChanges[] = {
    {"tune", [](CombSynOscRig& r) { r.set(kOscTune, 7.0f); }},
    {"key", [](CombSynOscRig& r) { r.setSource(1, 9.0f / 64.0f); }},
    {"detune", [](CombSynOscRig& r) { r.set(kOscDetn, -30.0f); }},
    {"damping", [](CombSynOscRig& r) { r.set(kOscDamp, 80.0f); }},
    {"dampingDepth", [](CombSynOscRig& r) {
         r.setIndex(kOscDmpSrc, 2);
         r.set(kOscDmpDpt, -25.0f);
     }},
    // The plucks hear their tone at the next excitation.
    {"tone", [](CombSynOscRig& r) {
         r.set(kOscTne, 15.0f);
         r.osc.handleVoiceEvent(0, kVoiceStart, 1.0f, 60.0f, &r.state);
     }},
    {"toneDepth", [](CombSynOscRig& r) {
         r.setIndex(kOscTneSrc, 2);
         r.set(kOscTneDpt, 40.0f);
         r.osc.handleVoiceEvent(0, kVoiceStart, 1.0f, 60.0f, &r.state);
     }},
    {"volume", [](CombSynOscRig& r) { r.set(kOscVol, 40.0f); }},
    {"pan", [](CombSynOscRig& r) { r.set(kOscPan, -35.0f); }},
    {"volumeDepth", [](CombSynOscRig& r) { r.set(kOscVolDt, 50.0f); }},
    {"panDepth", [](CombSynOscRig& r) { r.set(kOscPanDt, -20.0f); }},
    {"modulationValue", [](CombSynOscRig& r) {
         r.set(kOscVolDt, 50.0f);
         r.setSource(2, -0.5f);
     }},
    {"shorterBlocks", [](CombSynOscRig&) {}, 1},
    {"restart", [](CombSynOscRig& r) { r.osc.handleVoiceEvent(0, kVoiceStart, 1.0f, 60.0f, &r.state); }},
    {"sampleRate", [](CombSynOscRig& r) {
         r.engine.setSampleRate(96000.0f);
         r.osc.prepare();
     }},
};

struct Kind
{
    int oscillator;
    int wave;
};
std::ostream& operator<<(std::ostream& os, const Kind& k)
{
    return os << "oscillator " << k.oscillator << " wave " << k.wave;
}
// Plucks of each burst, bowed and blown on one line; Resonator and Stressor on two; Noise
// and Crackle through the damping alone; Damp through its two filter designs.
const Kind kKinds[] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 7}, {1, 5}, {1, 6}, {1, 7}};
} // namespace

BOOST_DATA_TEST_CASE(cachedBlocks_soundAsComputedAfresh, boost::unit_test::data::make(kKinds), kind)
{
    for (const Change& change : kChanges)
    {
        BOOST_TEST_CONTEXT(change.name)
        {
            Player cached(kind.oscillator, kind.wave);
            Player fresh(kind.oscillator, kind.wave);
            for (Player* p : {&cached, &fresh})
            {
                for (int b = 0; b < 3; ++b)
                    p->block(4, p == &fresh);
                change.apply(p->rig);
                for (int b = 0; b < 6; ++b)
                    p->block(change.units, p == &fresh);
            }
            BOOST_TEST_REQUIRE(cached.out.size() == fresh.out.size());
            bool same = true;
            for (std::size_t i = 0; i < cached.out.size(); ++i)
                same = same && std::bit_cast<std::uint32_t>(cached.out[i]) == std::bit_cast<std::uint32_t>(fresh.out[i]);
            BOOST_TEST(same);
            // The change is heard: the blocks after it differ from those of a rig left alone
            // (Damp has no detune, Noise no tone).
            const std::string_view name = change.name;
            const bool unheard = (kind.wave == 6 && name == "detune") ||
                                 (kind.oscillator == 0 && kind.wave == 5 && name.starts_with("tone"));
            if (change.units == 4 && !unheard)
            {
                Player alone(kind.oscillator, kind.wave);
                for (int b = 0; b < 9; ++b)
                    alone.block(4, false);
                BOOST_TEST(alone.out != cached.out);
            }
        }
    }
}

BOOST_AUTO_TEST_SUITE_END()
