// Two and four voices of the Damp kind in one pass, each on its own process state, against the
// routine run for each voice in turn: the same channels, filter states and gains, bit for bit,
// while the designs ramp, a voice is excited and the gains move; with the eight-lane loops and
// the four-lane one.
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
    int exciteAt;            // block at which voice 1 starts again (voice 3 a block later); -1: never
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

constexpr int kVoices = 4;

// One oscillator of the Damp kind with four voices; each voice after the first renders on a
// state of its own (its channels and modulation buffers apart), as a voice circuit gives them.
struct DampRig
{
    DampRig() : osc(&engine.manager, "CSO3: CombSynOsc3", 2)
    {
        engine.attach(osc, kVoices);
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
        states[0] = &engine.state;
        for (int v = 1; v < kVoices; ++v)
        {
            others[v - 1] = engine.state;
            others[v - 1].workArea = work[v - 1].data();
            others[v - 1].modBuffers = buffers[v - 1].data();
            states[v] = &others[v - 1];
        }
        for (int v = 0; v < kVoices; ++v)
            slots[v] = engine.slot(osc, v);
        BOOST_REQUIRE(slots[0].process == &CombSynOsc::processDamp);
    }

    float* channel(int voice, int c) { return states[voice]->workArea + 64 * c; }

    ModuleRig engine; // first: the oscillator's destructor reads the voice memory
    CombSynOsc osc;
    QZ_ProcessState others[kVoices - 1]{};
    std::vector<float> work[kVoices - 1] = {std::vector<float>(64 * ModuleRig::kChannels),
                                            std::vector<float>(64 * ModuleRig::kChannels),
                                            std::vector<float>(64 * ModuleRig::kChannels)};
    std::vector<float> buffers[kVoices - 1] = {std::vector<float>(16 * ModuleRig::kBuffers),
                                               std::vector<float>(16 * ModuleRig::kBuffers),
                                               std::vector<float>(16 * ModuleRig::kBuffers)};
    QZ_ProcessState* states[kVoices] = {};
    QZ_ProcessSlot slots[kVoices] = {};
};

// How a render runs the voices: each on its own, two at a time, or four at once.
enum class Together
{
    kApart,
    kPairs,
    kQuad,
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

Take render(const Case& c, Together together)
{
    DampRig rig;
    Take t;
    for (int v = 0; v < kVoices; ++v)
        rig.osc.handleVoiceEvent(v, kVoiceStart, 1.0f, 60.0f + 7.0f * static_cast<float>(v), &rig.engine.state);
    for (int block = 0; block < 40; ++block)
    {
        if (block == c.exciteAt)
            rig.osc.handleVoiceEvent(1, kVoiceStart, 1.0f, 67.0f, &rig.engine.state);
        if (c.exciteAt >= 0 && block == c.exciteAt + 1)
            rig.osc.handleVoiceEvent(3, kVoiceStart, 1.0f, 81.0f, &rig.engine.state);
        if (c.toneFrom >= 0 && block >= c.toneFrom)
            rig.engine.set(rig.osc, kOscTne, 20.0f + 1.5f * static_cast<float>(block));
        if (block == c.volumeAt)
            rig.engine.set(rig.osc, kOscVol, 40.0f);
        // Key follows apart, so the voices' designs differ.
        const float move = c.keysMove ? 0.004f * static_cast<float>(block) : 0.0f;
        for (int v = 0; v < kVoices; ++v)
            for (int p = 0; p < 16; ++p)
                rig.states[v]->modBuffers[16 * kKeyBuffer + p] =
                    -0.2f + 0.12f * static_cast<float>(v) + (v % 2 ? -move : move);
        // A noisy input on each voice's pair.
        for (int voice = 0; voice < kVoices; ++voice)
            for (int ch = 0; ch < ModuleRig::kChannels; ++ch)
                for (int i = 0; i < 64; ++i)
                    rig.channel(voice, ch)[i] =
                        0.2f * std::sin(0.37f * static_cast<float>(i + 64 * ch + 7 * block) + 1.3f * voice);
        int start = 0;
        for (int units : c.units)
        {
            int s = start;
            int n = units;
            QZ_ProcessSlot* const slots[kVoices] = {&rig.slots[0], &rig.slots[1], &rig.slots[2], &rig.slots[3]};
            if (together == Together::kQuad)
                CombSynOsc::processDampQuad(&s, &n, slots, rig.states);
            else
                for (int v = 0; v < kVoices; v += 2)
                {
                    s = start;
                    n = units;
                    if (together == Together::kPairs)
                        CombSynOsc::processDampVoices(&s, &n, slots[v], rig.states[v], slots[v + 1], rig.states[v + 1]);
                    else
                    {
                        CombSynOsc::processDamp(&s, &n, slots[v], rig.states[v]);
                        s = start;
                        n = units;
                        CombSynOsc::processDamp(&s, &n, slots[v + 1], rig.states[v + 1]);
                    }
                }
            start += units;
        }
        for (int voice = 0; voice < kVoices; ++voice)
        {
            t.samples.insert(t.samples.end(), rig.channel(voice, 0), rig.channel(voice, 0) + 64 * ModuleRig::kChannels);
            keepRecord(t, *rig.osc.getVoiceRecord(voice));
        }
    }
    return t;
}
} // namespace

BOOST_AUTO_TEST_SUITE(combSynOscDampVoices)

// Each voice alone, pairs and groups of four (whose entry runs pairs where the eight-lane loops
// are not wanted), each with the AVX loops and without.
BOOST_DATA_TEST_CASE(dampVoices_giveTheBitsOfEachVoiceInTurn, boost::unit_test::data::make(kCases), c)
{
    const Take apart = render(c, Together::kApart);
    double energy = 0.0;
    for (float x : apart.samples)
        energy += static_cast<double>(x) * x;
    BOOST_TEST(energy > 1e-3, "the voices sound");
    const char* const names[] = {"apart", "pairs", "four at once"};
    for (Together together : {Together::kApart, Together::kPairs, Together::kQuad})
        for (bool wide : {true, false})
        {
            BOOST_TEST_CONTEXT(names[static_cast<int>(together)] << ", wide lanes wanted: " << wide)
            {
                CombSynOsc::useWideLanes(wide);
                BOOST_TEST(CombSynOsc::wideLanes() == (wide && QZ_Platform::cpuRunsAvx()));
                const Take t = render(c, together);
                CombSynOsc::useWideLanes(true);
                BOOST_TEST_REQUIRE(apart.samples.size() == t.samples.size());
                BOOST_TEST(std::memcmp(apart.samples.data(), t.samples.data(), apart.samples.size() * sizeof(float)) ==
                           0);
                BOOST_TEST(apart.records == t.records);
            }
        }
}

// The scalar loops stay the reference: with them on, each voice runs through them, alone or
// from the pair and four-voice entries, and still gives the lane paths' samples (held designs
// take the single voice's steady groups, moving ones its ramping groups).
BOOST_DATA_TEST_CASE(dampVoices_withPlainLoops_matchTheLanes, boost::unit_test::data::make(kCases), c)
{
    for (Together together : {Together::kApart, Together::kPairs, Together::kQuad})
    {
        const Take lanes = render(c, together);
        CombSynOsc::usePlainLoops(true);
        const Take plain = render(c, together);
        CombSynOsc::usePlainLoops(false);
        BOOST_TEST_REQUIRE(lanes.samples.size() == plain.samples.size());
        BOOST_TEST(std::memcmp(lanes.samples.data(), plain.samples.data(), lanes.samples.size() * sizeof(float)) == 0);
    }
}

BOOST_AUTO_TEST_SUITE_END()
