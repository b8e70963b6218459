// Two and four voices' plucked pairs in one pass, each voice on its own process state, against
// the pair routine run for each voice in turn: the same channels, lines and states, bit for bit,
// while the lines hold their tuning, one is retuned, a voice starts again and the gains move.
#include "CombSynOsc.h"
#include "ModuleRig.h"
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
    std::vector<int> units; // the calls of each 64-sample block, in chunks
    int exciteAt;           // block at which voice 1 starts again (voice 3 a block later); -1: never
    int retuneAt;           // block at which the second oscillator is retuned; -1: never
    int volumeAt;           // block at which the first oscillator's volume changes; -1: never
    float key;              // voice 0's key buffer value; each next voice's is 0.073 higher
    int loudAt = -1;        // block before which voice 2's first line reads as loud (level 2.5),
                            // so its loop gain falls while the other lines' stay; -1: never
    int blocks = 60;        // of 64 samples; past 64 the lines' runs reach their buffers' ends
};
std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.name;
}
const Case kCases[] = {
    {"held, whole blocks", {4}, -1, -1, -1, -0.1f},
    {"held, calls of two", {2, 2}, -1, -1, -1, -0.1f},
    {"second voice started again", {4}, 20, -1, -1, -0.1f},
    {"second oscillator retuned, one then three", {1, 3}, -1, 25, -1, -0.1f},
    {"volume changing", {4}, -1, -1, 30, -0.1f},
    {"everything, calls of one chunk", {1, 1, 1, 1}, 15, 25, 35, -0.1f},
    {"lines of a few samples (notes far above the keyboard)", {4}, -1, -1, -1, 1.0f},
    {"one line loud, its loop gain falling", {4}, -1, -1, -1, -0.1f, 10},
    {"one line loud, calls of two", {2, 2}, -1, -1, -1, -0.1f, 10},
    {"held past the buffers' ends", {4}, -1, -1, -1, -0.1f, -1, 140},
    {"everything past the buffers' ends, calls of one then three", {1, 3}, 70, 90, 100, -0.1f, 80, 140},
};

constexpr int kVoices = 4;

// Two oscillators of four voices on one pair of channels per voice, each voice after the first
// on a process state of its own, as a voice circuit gives voices side by side.
struct VoicesRig
{
    VoicesRig() : first(&engine.manager, "CSO1: CombSynOsc1", 0), second(&engine.manager, "CSO2: CombSynOsc2", 1)
    {
        for (CombSynOsc* osc : {&first, &second})
        {
            engine.attach(*osc, kVoices);
            for (int port = 0; port < kOscParameterCount; ++port)
            {
                const QZ_ParameterInfo* info = osc->getParameterInfo(port);
                if (info->type == k_integer)
                    engine.set(*osc, port, static_cast<std::int32_t>(info->defaultValue));
                else
                    engine.set(*osc, port, info->defaultValue);
            }
            engine.set(*osc, kOscKeySrc, std::int32_t{kKeyBuffer});
            osc->init();
            osc->prepare();
        }
        engine.set(first, kOscWave, std::int32_t{0});
        engine.set(second, kOscWave, std::int32_t{2});
        engine.set(second, kOscTune, 7.0f);
        states[0] = &engine.state;
        for (int v = 1; v < kVoices; ++v)
        {
            others[v - 1] = engine.state;
            others[v - 1].workArea = work[v - 1].data();
            others[v - 1].modBuffers = buffers[v - 1].data();
            states[v] = &others[v - 1];
        }
        for (int v = 0; v < kVoices; ++v)
        {
            slots[2 * v] = engine.slot(first, v);
            slots[2 * v + 1] = engine.slot(second, v);
        }
        BOOST_REQUIRE(slots[0].process == &CombSynOsc::processPluck);
        BOOST_REQUIRE(first.getPairProcessFunction(&CombSynOsc::processPluck) == &CombSynOsc::processPluckPair);
    }

    float* channel(int voice, int c) { return states[voice]->workArea + 64 * c; }

    ModuleRig engine; // first: the oscillators' destructors read the voice memory
    CombSynOsc first;
    CombSynOsc second;
    QZ_ProcessState others[kVoices - 1]{};
    std::vector<float> work[kVoices - 1] = {std::vector<float>(64 * ModuleRig::kChannels),
                                            std::vector<float>(64 * ModuleRig::kChannels),
                                            std::vector<float>(64 * ModuleRig::kChannels)};
    std::vector<float> buffers[kVoices - 1] = {std::vector<float>(16 * ModuleRig::kBuffers),
                                               std::vector<float>(16 * ModuleRig::kBuffers),
                                               std::vector<float>(16 * ModuleRig::kBuffers)};
    QZ_ProcessState* states[kVoices] = {};
    QZ_ProcessSlot slots[2 * kVoices]{}; // voice v: first, second
};

// How a render runs the voices: each voice's pair on its own, two voices at a time, or four.
enum class Together
{
    kApart,
    kPairs,
    kQuad,
};

std::vector<unsigned char> render(const Case& c, Together together)
{
    VoicesRig rig;
    for (int v = 0; v < kVoices; ++v)
        for (int p = 0; p < 16; ++p)
            rig.states[v]->modBuffers[16 * kKeyBuffer + p] = c.key + 0.073f * static_cast<float>(v);
    for (int voice = 0; voice < kVoices; ++voice)
        for (CombSynOsc* osc : {&rig.first, &rig.second})
            osc->handleVoiceEvent(voice, kVoiceStart, 1.0f, 60.0f, &rig.engine.state);
    std::vector<unsigned char> bytes;
    const auto keep = [&](const void* p, std::size_t size) {
        const std::size_t at = bytes.size();
        bytes.resize(at + size);
        std::memcpy(bytes.data() + at, p, size);
    };
    for (int block = 0; block < c.blocks; ++block)
    {
        if (block == c.exciteAt)
            rig.first.handleVoiceEvent(1, kVoiceStart, 1.0f, 60.0f, &rig.engine.state);
        if (c.exciteAt >= 0 && block == c.exciteAt + 1)
            rig.first.handleVoiceEvent(3, kVoiceStart, 1.0f, 60.0f, &rig.engine.state);
        if (block == c.retuneAt)
            rig.engine.set(rig.second, kOscTune, 7.5f);
        if (block == c.volumeAt)
            rig.engine.set(rig.first, kOscVol, 60.0f);
        if (block == c.loudAt)
            rig.first.getVoiceRecord(2)->line1.level = 2.5f;
        for (int voice = 0; voice < kVoices; ++voice)
            for (int ch = 0; ch < ModuleRig::kChannels; ++ch)
                for (int i = 0; i < 64; ++i)
                    rig.channel(voice, ch)[i] =
                        0.01f * std::sin(0.37f * static_cast<float>(i + 64 * ch + block) + 0.9f * voice);
        int start = 0;
        for (int units : c.units)
        {
            int s = start;
            int n = units;
            QZ_ProcessSlot* v = rig.slots;
            QZ_ProcessState* const* st = rig.states;
            if (together == Together::kQuad)
            {
                QZ_ProcessSlot* const firsts[kVoices] = {&v[0], &v[2], &v[4], &v[6]};
                QZ_ProcessSlot* const seconds[kVoices] = {&v[1], &v[3], &v[5], &v[7]};
                CombSynOsc::processPluckPairQuad(&s, &n, firsts, seconds, st);
            }
            else
                for (int j = 0; j < kVoices; j += 2)
                {
                    s = start;
                    n = units;
                    if (together == Together::kPairs)
                        CombSynOsc::processPluckPairVoices(&s, &n, &v[2 * j], &v[2 * j + 1], st[j], &v[2 * j + 2],
                                                           &v[2 * j + 3], st[j + 1]);
                    else
                    {
                        CombSynOsc::processPluckPair(&s, &n, &v[2 * j], &v[2 * j + 1], st[j]);
                        s = start;
                        n = units;
                        CombSynOsc::processPluckPair(&s, &n, &v[2 * j + 2], &v[2 * j + 3], st[j + 1]);
                    }
                }
            start += units;
        }
        for (int voice = 0; voice < kVoices; ++voice)
            keep(rig.channel(voice, 0), sizeof(float) * 64 * ModuleRig::kChannels);
        for (int voice = 0; voice < kVoices; ++voice)
            for (CombSynOsc* osc : {&rig.first, &rig.second})
            {
                const CombSynOscVoice& r = *osc->getVoiceRecord(voice);
                keep(&r.line1.readIndex, sizeof r.line1.readIndex);
                keep(&r.line1.writeIndex, sizeof r.line1.writeIndex);
                keep(&r.line1.apIn, 4 * sizeof(float));
                keep(&r.line1.loopGain, sizeof(float));
                keep(&r.line1.level, sizeof(float));
                keep(&r.stateA, sizeof r.stateA);
                keep(&r.lastGainL, 2 * sizeof(float));
                keep(&r.excite, sizeof r.excite);
                keep(r.line1.buffer, sizeof(float) * (r.line1.mask + 1u));
            }
        for (const QZ_ProcessSlot& slot : rig.slots)
            keep(&slot.flags, sizeof slot.flags);
    }
    return bytes;
}
} // namespace

BOOST_AUTO_TEST_SUITE(combSynOscPluckPairVoices)

// Two voices in both encodings of the four-lane loop (the AVX one where the processor runs it,
// and the SSE one), and four voices at once (the eight-lane loop, or pairs where it is not
// wanted).
BOOST_DATA_TEST_CASE(pluckPairVoices_giveTheBitsOfEachVoicesPairInTurn, boost::unit_test::data::make(kCases), c)
{
    const std::vector<unsigned char> apart = render(c, Together::kApart);
    for (Together together : {Together::kPairs, Together::kQuad})
        for (bool wide : {true, false})
        {
            BOOST_TEST_CONTEXT((together == Together::kQuad ? "four at once" : "pairs") << ", wide lanes wanted: "
                                                                                     << wide)
            {
                CombSynOsc::useWideLanes(wide);
                const std::vector<unsigned char> t = render(c, together);
                CombSynOsc::useWideLanes(true);
                BOOST_TEST_REQUIRE(apart.size() == t.size());
                BOOST_TEST(std::memcmp(apart.data(), t.data(), apart.size()) == 0);
            }
        }
}

BOOST_AUTO_TEST_SUITE_END()
