// Two plucked oscillators of one voice through the pair routine against the two routines one
// after the other: the same channels, lines and flags, for every way the second's channels
// may lie against the first's, in calls of the lengths the voice circuit makes.
#include "CombSynOsc.h"
#include "ModuleRig.h"

#include <boost/test/data/monomorphic.hpp>
#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <vector>

namespace
{
// Input and output channels (pairs: the right one follows) of the first and the second.
struct ChannelsRow
{
    const char* name;
    int firstIn, firstOut, secondIn, secondOut;
};
std::ostream& operator<<(std::ostream& os, const ChannelsRow& r)
{
    return os << r.name;
}
const ChannelsRow kChannels[] = {
    {"all on one pair", 2, 2, 2, 2},
    {"apart", 0, 0, 4, 4},
    {"second reads the first's output", 0, 2, 2, 4},
    {"second's left is the first's right", 2, 2, 3, 5},
    {"second writes the first's input", 0, 2, 2, 0},
};

struct CallsRow
{
    const char* name;
    std::vector<int> units;
};
std::ostream& operator<<(std::ostream& os, const CallsRow& r)
{
    return os << r.name;
}
const CallsRow kCalls[] = {{"one call", {4}}, {"two and two", {2, 2}}, {"one then three", {1, 3}}};

// Both oscillators on one process state, parameters at their defaults, the first a noise
// burst, the second the default sound's pluck.
struct PairRig
{
    PairRig(const ChannelsRow& channels)
        : first(&engine.manager, "CSO1: CombSynOsc1", 0), second(&engine.manager, "CSO2: CombSynOsc2", 1)
    {
        for (CombSynOsc* osc : {&first, &second})
        {
            engine.attach(*osc);
            for (int port = 0; port < kOscParameterCount; ++port)
            {
                const QZ_ParameterInfo* info = osc->getParameterInfo(port);
                if (info->type == k_integer)
                    engine.set(*osc, port, static_cast<std::int32_t>(info->defaultValue));
                else
                    engine.set(*osc, port, info->defaultValue);
            }
            osc->init();
            osc->prepare();
        }
        engine.set(first, kOscWave, std::int32_t{0});
        engine.set(second, kOscWave, std::int32_t{2});
        engine.set(second, kOscTune, 7.0f);
        a = engine.slot(first, 0, channels.firstIn);
        a.outputChannel = static_cast<std::uint8_t>(channels.firstOut);
        b = engine.slot(second, 0, channels.secondIn);
        b.outputChannel = static_cast<std::uint8_t>(channels.secondOut);
    }

    ModuleRig engine; // first: the oscillators' destructors read the voice memory
    CombSynOsc first;
    CombSynOsc second;
    QZ_ProcessSlot a{};
    QZ_ProcessSlot b{};
};

// Every channel after each call of 80 chunks, the channels filled with a pattern before each
// chunk: the notes start, the second retunes at chunk 25 (one block through its retuning loop)
// and the first's volume moves at chunk 50 (ramped gains).
std::vector<float> render(const ChannelsRow& channels, const CallsRow& calls, bool paired)
{
    PairRig rig(channels);
    std::vector<float> out;
    for (int chunk = 0; chunk < 80; ++chunk)
    {
        if (chunk == 25)
            rig.engine.set(rig.second, kOscTune, 7.5f);
        if (chunk == 50)
            rig.engine.set(rig.first, kOscVol, 60.0f);
        for (int c = 0; c < ModuleRig::kChannels; ++c)
            for (int i = 0; i < 64; ++i)
                rig.engine.channel(c)[i] = 0.01f * std::sin(0.37f * static_cast<float>(i + 64 * c + chunk));
        int start = 0;
        for (int units : calls.units)
        {
            int s = start;
            int n = units;
            if (paired)
                CombSynOsc::processPluckPair(&s, &n, &rig.a, &rig.b, &rig.engine.state);
            else
            {
                CombSynOsc::processPluck(&s, &n, &rig.a, &rig.engine.state);
                CombSynOsc::processPluck(&s, &n, &rig.b, &rig.engine.state);
            }
            start += units;
            const float* work = rig.engine.channel(0);
            out.insert(out.end(), work, work + 64 * ModuleRig::kChannels);
        }
    }
    return out;
}
// Lines of a few samples, for notes far above the keyboard: the key (64 x its value is added to
// the pitch) and the distance from the lines' reads to their writes it gives.
struct ShortLineRow
{
    float key;
    std::uint32_t distance;
};
std::ostream& operator<<(std::ostream& os, const ShortLineRow& r)
{
    return os << "key " << r.key << ", reads " << r.distance << " behind the writes";
}
const ShortLineRow kShortLines[] = {{1.3f, 1u}, {1.2f, 2u}, {1.15f, 3u}, {1.1f, 4u}, {1.05f, 5u}};

// The channels and both lines' records and buffers after each call of 40 blocks, the notes
// held at the row's key, and the distance the first line's reads keep behind its writes.
std::vector<unsigned char> renderShortLines(const ShortLineRow& row, bool paired, std::uint32_t& distance)
{
    constexpr int kKeyBuffer = 5;
    PairRig rig(kChannels[1]);
    for (CombSynOsc* osc : {&rig.first, &rig.second})
        rig.engine.set(*osc, kOscKeySrc, std::int32_t{kKeyBuffer});
    for (int p = 0; p < 16; ++p)
        rig.engine.buffer(kKeyBuffer)[p] = row.key;
    std::vector<unsigned char> bytes;
    const auto keep = [&](const void* p, std::size_t size)
    {
        const std::size_t at = bytes.size();
        bytes.resize(at + size);
        std::memcpy(bytes.data() + at, p, size);
    };
    for (int block = 0; block < 40; ++block)
    {
        for (int c = 0; c < ModuleRig::kChannels; ++c)
            for (int i = 0; i < 64; ++i)
                rig.engine.channel(c)[i] = 0.01f * std::sin(0.37f * static_cast<float>(i + 64 * c + block));
        int s = 0;
        int n = 4;
        if (paired)
            CombSynOsc::processPluckPair(&s, &n, &rig.a, &rig.b, &rig.engine.state);
        else
        {
            CombSynOsc::processPluck(&s, &n, &rig.a, &rig.engine.state);
            CombSynOsc::processPluck(&s, &n, &rig.b, &rig.engine.state);
        }
        keep(rig.engine.channel(0), sizeof(float) * 64 * ModuleRig::kChannels);
        for (CombSynOsc* o : {&rig.first, &rig.second})
        {
            const CombSynOscVoice& v = *o->getVoiceRecord(0);
            keep(&v.line1, offsetof(CombLine, buffer));
            keep(v.line1.buffer, sizeof(float) * (v.line1.mask + 1u));
            keep(&v.stateA, sizeof v.stateA);
        }
    }
    const CombLine& line = rig.first.getVoiceRecord(0)->line1;
    distance = (line.writeIndex - line.readIndex) & line.mask;
    return bytes;
}

// A line field set to a value no block leaves there, on the first or the second line.
struct OddStateRow
{
    const char* name;
    float CombLine::*field;
    float value;
    bool second;
};
std::ostream& operator<<(std::ostream& os, const OddStateRow& r)
{
    return os << r.name;
}
const OddStateRow kOddStates[] = {
    {"subnormal apIn, first", &CombLine::apIn, 1e-40f, false},
    {"negative zero apOut, second", &CombLine::apOut, -0.0f, true},
    {"infinite dcIn, first", &CombLine::dcIn, std::numeric_limits<float>::infinity(), false},
    {"subnormal dcOut, second", &CombLine::dcOut, -1e-41f, true},
    {"NaN apOut, first (the block's energy is NaN)", &CombLine::apOut, std::numeric_limits<float>::quiet_NaN(), false},
    {"NaN dcOut, second", &CombLine::dcOut, std::numeric_limits<float>::quiet_NaN(), true},
};

// The channels and both lines' records after a call that meets the odd state, the notes
// started and steady before it.
std::vector<unsigned char> renderOddState(const OddStateRow& row, bool paired)
{
    PairRig rig(kChannels[1]);
    auto call = [&] {
        int s = 0;
        int n = 2;
        if (paired)
            CombSynOsc::processPluckPair(&s, &n, &rig.a, &rig.b, &rig.engine.state);
        else
        {
            CombSynOsc::processPluck(&s, &n, &rig.a, &rig.engine.state);
            CombSynOsc::processPluck(&s, &n, &rig.b, &rig.engine.state);
        }
    };
    for (int i = 0; i < 3; ++i)
        call();
    CombSynOsc& osc = row.second ? rig.second : rig.first;
    osc.getVoiceRecord(0)->line1.*row.field = row.value;
    call();
    std::vector<unsigned char> bytes;
    const auto keep = [&](const void* p, std::size_t size) {
        const std::size_t at = bytes.size();
        bytes.resize(at + size);
        std::memcpy(bytes.data() + at, p, size);
    };
    keep(rig.engine.channel(0), sizeof(float) * 64 * ModuleRig::kChannels);
    for (CombSynOsc* o : {&rig.first, &rig.second})
    {
        const CombSynOscVoice& v = *o->getVoiceRecord(0);
        keep(&v.line1, offsetof(CombLine, buffer)); // the fields before the buffer pointer
        keep(&v.stateA, sizeof v.stateA);
    }
    return bytes;
}
} // namespace

BOOST_AUTO_TEST_SUITE(combSynOscPluckPair)

// States a block never leaves (subnormal, infinite, NaN) leave the lines flushed as the two
// routines in turn leave them; a NaN block's level is flushed to zero by both.
// Both encodings of the pair loop: the AVX one (where the processor runs it) and the SSE one.
BOOST_DATA_TEST_CASE(pair_leavesOddLineStatesAsTheTwoRoutinesInTurn, boost::unit_test::data::make(kOddStates), row)
{
    const std::vector<unsigned char> apart = renderOddState(row, false);
    for (bool wide : {true, false})
    {
        CombSynOsc::useWideLanes(wide);
        const std::vector<unsigned char> paired = renderOddState(row, true);
        CombSynOsc::useWideLanes(true);
        BOOST_TEST_REQUIRE(paired.size() == apart.size());
        BOOST_TEST((std::memcmp(paired.data(), apart.data(), apart.size()) == 0), row.name << ", wide " << wide);
    }
}

BOOST_DATA_TEST_CASE(pair_givesTheSamplesOfTheTwoRoutinesInTurn,
                     boost::unit_test::data::make(kChannels) * boost::unit_test::data::make(kCalls), channels, calls)
{
    const std::vector<float> apart = render(channels, calls, false);
    double squares = 0.0;
    for (float x : apart)
        squares += double(x) * x;
    BOOST_TEST(std::sqrt(squares / double(apart.size())) > 1e-3, "the channels sound");
    for (bool wide : {true, false})
    {
        CombSynOsc::useWideLanes(wide);
        const std::vector<float> paired = render(channels, calls, true);
        CombSynOsc::useWideLanes(true);
        BOOST_TEST_REQUIRE(paired.size() == apart.size());
        for (std::size_t i = 0; i < apart.size(); ++i)
            BOOST_TEST_REQUIRE(paired[i] == apart[i],
                               channels.name << ", " << calls.name << ", wide " << wide << ": float " << i);
    }
}

// Lines whose reads come one to three samples behind their writes read what the same four
// samples write; the pair loop takes them sample by sample and gives the bits of the two
// routines in turn, as for the longer lines it takes four samples at a time.
BOOST_DATA_TEST_CASE(pair_shortLines_giveTheBitsOfTheTwoRoutinesInTurn,
                     boost::unit_test::data::make(kShortLines), row)
{
    std::uint32_t distance = 0;
    const std::vector<unsigned char> apart = renderShortLines(row, false, distance);
    BOOST_TEST_REQUIRE(distance == row.distance);
    for (bool wide : {true, false})
    {
        CombSynOsc::useWideLanes(wide);
        const std::vector<unsigned char> paired = renderShortLines(row, true, distance);
        CombSynOsc::useWideLanes(true);
        BOOST_TEST_REQUIRE(paired.size() == apart.size());
        BOOST_TEST((std::memcmp(paired.data(), apart.data(), apart.size()) == 0), row << ", wide " << wide);
    }
}

// The voice circuit hands the second slot the finished bit it had before the pair ran; the
// pair passes the first's on, as the circuit does between two calls.
BOOST_DATA_TEST_CASE(pair_passesTheFirstsFinishedBitToTheSecond,
                     boost::unit_test::data::make({0, kSlotVoiceFinished}) *
                         boost::unit_test::data::make({0, kSlotVoiceFinished}),
                     firstBit, secondBit)
{
    PairRig rig(kChannels[0]);
    rig.a.flags = 3 | firstBit;
    rig.b.flags = 3 | secondBit;
    int start = 0;
    int count = 4;
    CombSynOsc::processPluckPair(&start, &count, &rig.a, &rig.b, &rig.engine.state);
    BOOST_TEST(rig.a.flags == (3 | firstBit));
    BOOST_TEST(rig.b.flags == (3 | firstBit));
}

BOOST_AUTO_TEST_SUITE_END()
