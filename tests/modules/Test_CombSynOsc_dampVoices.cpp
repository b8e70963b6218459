// Two voices of the Damp kind in one pass, each on its own process state, against the routine
// run for each voice in turn: the same channels, filter states and gains, bit for bit, while
// the designs ramp, a voice is excited and the gains move; with the eight-lane loop and the
// four-lane one.
#include "CombSynOsc.h"
#include "ModuleRig.h"
#include "QZ_PlatformCpu.h"
#include "QZ_VoiceEvent.h"

#include <boost/test/data/monomorphic.hpp>
#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

namespace
{
constexpr int kKeyBuffer = 5;

struct Case
{
    const char* name;
    std::vector<int> units;  // the calls of each 64-sample block, in chunks
    int exciteAt;            // block at which the second voice starts again; -1: never
    int toneFrom;            // block from which the tone knob moves each block; -1: never
    int volumeAt;            // block at which the volume changes; -1: never
    bool keysMove;           // the voices' key follows move each block (their designs ramp)
};
std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.name;
}
const Case kCases[] = {
    {"held, whole blocks", {4}, -1, -1, -1, false},
    {"keys moving, calls of two", {2, 2}, -1, -1, -1, true},
    {"second voice excited again", {4}, 12, -1, -1, true},
    {"tone moving, one then three", {1, 3}, -1, 5, -1, false},
    {"volume changing", {4}, -1, -1, 20, true},
    {"everything, calls of one chunk", {1, 1, 1, 1}, 9, 3, 15, true},
};

// One oscillator of the Damp kind with two voices; the second voice renders on a state of its
// own (its channels and modulation buffers apart), as a voice circuit gives a pair.
struct DampRig
{
    DampRig() : osc(&engine.manager, "CSO3: CombSynOsc3", 2)
    {
        engine.attach(osc, 2);
        for (int port = 0; port < kOscParameterCount; ++port)
        {
            const QZ_ParameterInfo* info = osc.getParameterInfo(port);
            if (info->type == k_integer)
                engine.set(osc, port, static_cast<std::int32_t>(info->defaultValue));
            else
                engine.set(osc, port, info->defaultValue);
        }
        engine.set(osc, kOscWave, std::int32_t{6});
        engine.set(osc, kOscKeySrc, std::int32_t{kKeyBuffer});
        osc.init();
        osc.prepare();
        second = engine.state;
        second.workArea = secondWork.data();
        second.modBuffers = secondBuffers.data();
        a = engine.slot(osc, 0);
        b = engine.slot(osc, 1);
        BOOST_REQUIRE(a.process == &CombSynOsc::processDamp);
    }

    float* channel(int voice, int c) { return (voice == 0 ? engine.state.workArea : second.workArea) + 64 * c; }

    ModuleRig engine; // first: the oscillator's destructor reads the voice memory
    CombSynOsc osc;
    QZ_ProcessState second{};
    std::vector<float> secondWork = std::vector<float>(64 * ModuleRig::kChannels);
    std::vector<float> secondBuffers = std::vector<float>(16 * ModuleRig::kBuffers);
    QZ_ProcessSlot a{};
    QZ_ProcessSlot b{};
};

struct Take
{
    std::vector<float> samples;
    std::vector<unsigned char> records; // the filter pairs and last gains of both voices, block by block
};

void keepRecord(Take& t, const CombSynOscVoice& v)
{
    const auto* filters = reinterpret_cast<const unsigned char*>(&v.biquad1);
    t.records.insert(t.records.end(), filters, filters + 2 * sizeof(BiquadRamp));
    const auto* gains = reinterpret_cast<const unsigned char*>(&v.lastGainL);
    t.records.insert(t.records.end(), gains, gains + 2 * sizeof(float));
    t.records.push_back(static_cast<unsigned char>(v.excite));
}

Take render(const Case& c, bool together)
{
    DampRig rig;
    Take t;
    rig.osc.handleVoiceEvent(0, kVoiceStart, 1.0f, 60.0f, &rig.engine.state);
    rig.osc.handleVoiceEvent(1, kVoiceStart, 1.0f, 67.0f, &rig.engine.state);
    for (int block = 0; block < 40; ++block)
    {
        if (block == c.exciteAt)
            rig.osc.handleVoiceEvent(1, kVoiceStart, 1.0f, 67.0f, &rig.engine.state);
        if (c.toneFrom >= 0 && block >= c.toneFrom)
            rig.engine.set(rig.osc, kOscTne, 20.0f + 1.5f * static_cast<float>(block));
        if (block == c.volumeAt)
            rig.engine.set(rig.osc, kOscVol, 40.0f);
        // Key follows apart, so the two voices' designs differ.
        const float move = c.keysMove ? 0.004f * static_cast<float>(block) : 0.0f;
        for (int p = 0; p < 16; ++p)
        {
            rig.engine.buffer(kKeyBuffer)[p] = -0.2f + move;
            rig.second.modBuffers[16 * kKeyBuffer + p] = 0.15f - move;
        }
        // A noisy input on each voice's pair.
        for (int voice = 0; voice < 2; ++voice)
            for (int ch = 0; ch < ModuleRig::kChannels; ++ch)
                for (int i = 0; i < 64; ++i)
                    rig.channel(voice, ch)[i] =
                        0.2f * std::sin(0.37f * static_cast<float>(i + 64 * ch + 7 * block) + 1.3f * voice);
        int start = 0;
        for (int units : c.units)
        {
            int s = start;
            int n = units;
            if (together)
                CombSynOsc::processDampVoices(&s, &n, &rig.a, &rig.engine.state, &rig.b, &rig.second);
            else
            {
                CombSynOsc::processDamp(&s, &n, &rig.a, &rig.engine.state);
                s = start;
                n = units;
                CombSynOsc::processDamp(&s, &n, &rig.b, &rig.second);
            }
            start += units;
        }
        for (int voice = 0; voice < 2; ++voice)
            t.samples.insert(t.samples.end(), rig.channel(voice, 0), rig.channel(voice, 0) + 64 * ModuleRig::kChannels);
        keepRecord(t, *rig.osc.getVoiceRecord(0));
        keepRecord(t, *rig.osc.getVoiceRecord(1));
    }
    return t;
}
} // namespace

BOOST_AUTO_TEST_SUITE(combSynOscDampVoices)

// Both loops of a pair: the eight-lane one (where the processor runs AVX) and the four-lane one.
BOOST_DATA_TEST_CASE(dampVoices_giveTheBitsOfEachVoiceInTurn, boost::unit_test::data::make(kCases), c)
{
    const Take apart = render(c, false);
    double energy = 0.0;
    for (float x : apart.samples)
        energy += static_cast<double>(x) * x;
    BOOST_TEST(energy > 1e-3, "the voices sound");
    for (bool wide : {true, false})
    {
        BOOST_TEST_CONTEXT("wide lanes wanted: " << wide)
        {
            CombSynOsc::useWideLanes(wide);
            BOOST_TEST(CombSynOsc::wideLanes() == (wide && QZ_Platform::cpuRunsAvx()));
            const Take together = render(c, true);
            CombSynOsc::useWideLanes(true);
            BOOST_TEST_REQUIRE(apart.samples.size() == together.samples.size());
            BOOST_TEST(std::memcmp(apart.samples.data(), together.samples.data(),
                                   apart.samples.size() * sizeof(float)) == 0);
            BOOST_TEST(apart.records == together.records);
        }
    }
}

// The scalar loops stay the reference: with them on, the pair entry runs each voice through
// them and still gives the lane path's samples.
BOOST_AUTO_TEST_CASE(dampVoices_withPlainLoops_matchTheLanes)
{
    const Case& c = kCases[5];
    const Take lanes = render(c, true);
    CombSynOsc::usePlainLoops(true);
    const Take plain = render(c, true);
    CombSynOsc::usePlainLoops(false);
    BOOST_TEST_REQUIRE(lanes.samples.size() == plain.samples.size());
    BOOST_TEST(std::memcmp(lanes.samples.data(), plain.samples.data(), lanes.samples.size() * sizeof(float)) == 0);
}

BOOST_AUTO_TEST_SUITE_END()
