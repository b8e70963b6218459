// The multi-bus renderer (two or more output buses) and the multichannel path (buses of more
// than two channels).
#include "BlockTestSupport.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <limits>
#include <vector>

namespace bdata = boost::unit_test::data;
using namespace BlockTest;

namespace
{
// Host buffers of one block: input 1000 + global sample index on every channel.
struct Buses
{
    Buses(QZ_ProcessState* inState, int inChannels) : state(inState), channels(inChannels) {}
    // Prepares the next block of n samples. With outputs left at -1 each channel gets an output; a
    // smaller number leaves the later ones null. The state points into these vectors, so the
    // pointers hold only until the next call.
    void block(int n, int outputs = -1)
    {
        const int outs = outputs < 0 ? channels : outputs;
        in.assign(static_cast<std::size_t>(channels), std::vector<float>(static_cast<std::size_t>(n)));
        // The 7 marks samples that process never wrote, which zeros would hide.
        out.assign(static_cast<std::size_t>(channels), std::vector<float>(static_cast<std::size_t>(n), 7.0f));
        state->blockLength = n;
        // All 16 slots are cleared first, so that no pointer from an earlier block or from the
        // fixture stays behind.
        for (int c = 0; c < 16; ++c)
        {
            state->inputs[c] = nullptr;
            state->outputs[c] = nullptr;
        }
        for (int c = 0; c < channels; ++c)
        {
            for (int k = 0; k < n; ++k)
                in[static_cast<std::size_t>(c)][static_cast<std::size_t>(k)] = 1000.0f + static_cast<float>(position + k);
            state->inputs[c] = in[static_cast<std::size_t>(c)].data();
            if (c < outs)
                state->outputs[c] = out[static_cast<std::size_t>(c)].data();
        }
        // Position already belongs to the next block once this returns; a test that needs the
        // start of the current block must read it beforehand.
        position += n;
    }
    float at(int channel, int k) const { return out[static_cast<std::size_t>(channel)][static_cast<std::size_t>(k)]; }

    QZ_ProcessState* state;
    int channels;
    int position = 0;
    std::vector<std::vector<float>> in, out;
};

// The bus count is set before the second reset, so that reset sees two output buses. The renderer
// is then fetched through the manager at each call, not kept.
struct RendererFixture : Fixture
{
    RendererFixture()
    {
        man.getProcessDescription()->outputBusses = 2;
        man.reset();
    }
    QZ_MultiChannelRenderer& renderer() { return *man.getRenderer(); }
};

// A manager whose bus has four channels, known before the layout sizes its rows.
class QuadRampAudioMan : public RampAudioMan
{
public:
    void createModules() override
    {
        description.channelsPerBus = 4;
        RampAudioMan::createModules();
    }
};

// Builds its own manager instead of using Fixture, since the four channels must be in place when
// initialize runs. The log is declared first and so outlives the manager.
struct QuadFixture
{
    QuadFixture()
    {
        man.initialize();
        man.setSetting(1, 1);
        man.reset();
        state = man.getProcessState();
    }
    TraceCapture log;
    QuadRampAudioMan man;
    QZ_ProcessState* state;
};
} // namespace

// Each test that renders starts from a fresh reset, with no input held and 16 silent samples
// waiting on the output side. Input is taken in chunks that are multiples of 16, and what does not
// fill one waits for the next block.
BOOST_AUTO_TEST_SUITE(multiBusRenderer)

// Runs first in this suite: the trace countdown is process-wide.
BOOST_AUTO_TEST_CASE(render_tracesTheFirstTwentyCallsOnly)
{
    RendererFixture f;
    Buses b(f.state, 2);
    int traced = 0;
    for (int i = 0; i < 25; ++i)
    {
        // Cleared on each pass, so a match can only come from this block and not from an earlier
        // one.
        f.log.clear();
        b.block(100);
        f.man.process();
        f.man.onIdleTimer(); // what process traced reaches the log here
        if (f.log.contains("QZ_MultiChannelRenderer::render 100"))
        {
            ++traced;
            BOOST_TEST(f.log.contains("copyBuffers AudioOutBuffers + 0 to output + 0, numsamples"));
            BOOST_TEST(f.log.contains("post everything inLatencyCounter"));
        }
    }
    BOOST_TEST(traced == 20);
}

// The first 100 samples split into chunks of 64 and 32, which leaves 4 on the input side. The
// output side has 16 silent samples plus 96 rendered, sends 100 and keeps 12. The second block
// starts with 4 + 100 = 104, renders 96 and keeps 8; the output side has 12 + 96 = 108 and also
// keeps 8.
BOOST_AUTO_TEST_CASE(hundredSampleBlocks_fromFresh)
{
    RendererFixture f;
    Buses b(f.state, 2);
    b.block(100);
    f.man.process();
    const std::vector<int> chunks = {64, 32};
    BOOST_TEST(f.man.ramp->chunks == chunks, boost::test_tools::per_element());
    BOOST_TEST(f.renderer().getInLatencyCounter() == 4);
    BOOST_TEST(f.renderer().getOutLatencyCounter() == 12);
    const float gain = f.renderer().getGain();
    // A gain of 0 would make the ramp comparisons below pass on silence.
    BOOST_TEST(gain > 0.0f);
    for (int k = 0; k < 16; ++k)
    {
        BOOST_TEST(b.at(0, k) == 0.0f);
        BOOST_TEST(b.at(1, k) == 0.0f);
    }
    // The ramp starts at 1 on sample 16 and reaches 84 on sample 99, so 85 to 96 are the twelve
    // samples still held.
    for (int k = 16; k < 100; ++k)
    {
        BOOST_TEST_REQUIRE(b.at(0, k) == static_cast<float>(k - 15) * gain);
        BOOST_TEST_REQUIRE(b.at(1, k) == 2.0f * static_cast<float>(k - 15) * gain);
    }

    // The module adds to this list on every call, so it is emptied before each block whose chunks
    // are checked.
    f.man.ramp->chunks.clear();
    b.block(100);
    f.man.process();
    BOOST_TEST(f.man.ramp->chunks == chunks, boost::test_tools::per_element());
    BOOST_TEST(f.renderer().getInLatencyCounter() == 8);
    BOOST_TEST(f.renderer().getOutLatencyCounter() == 8);
    // The twelve samples held from the first block come first, then the new ones.
    BOOST_TEST(b.at(0, 0) == 85.0f * gain);
    BOOST_TEST(b.at(0, 11) == 96.0f * gain);
    BOOST_TEST(b.at(0, 12) == 97.0f * gain);
    // The held input is the block's unconsumed samples.
    BOOST_TEST(f.renderer().getInLatencyRow(0)[0] == 1100.0f);
}

struct BlockRun
{
    std::vector<int> lengths;
};
std::ostream& operator<<(std::ostream& s, const BlockRun& r) { return s << r.lengths.size() << " blocks"; }
// The runs mix lengths that are multiples of 16 with ones that are not, and blocks too short to
// fill a chunk, such as 7 followed by 3.
const BlockRun kRuns[] = {
    {{100, 100, 100, 100, 100, 100, 100, 100}},
    {{100, 100, 10}},
    {{100, 100, 100, 7, 3, 100}},
    {{17, 33, 250, 1, 64, 48}},
    {{256, 512, 15, 16}},
};

// the kept input never overflows the 16-sample rows nor reads past the host block.
BOOST_DATA_TEST_CASE(keptInput_staysInsideRowsAndBlock, bdata::make(kRuns), run)
{
    RendererFixture f;
    Buses b(f.state, 2);
    for (int n : run.lengths)
    {
        b.block(n);
        f.man.process();
        // Both counters are read after every block, because a later block can bring them back in
        // range and hide an overflow.
        const int in = f.renderer().getInLatencyCounter();
        const int out = f.renderer().getOutLatencyCounter();
        BOOST_TEST_REQUIRE(in >= 0);
        BOOST_TEST_REQUIRE(in <= 16);
        BOOST_TEST_REQUIRE(out >= 0);
        BOOST_TEST_REQUIRE(out <= 16);
    }
}

// Two blocks of 100 leave 8 samples on each side. The short block then makes 8 + 10 = 18 on the
// input side, of which 16 are rendered; the output side has 8 + 16 = 24, sends 10 and keeps 14.
BOOST_AUTO_TEST_CASE(shortBlockAfterHeldInput_rendersWithTheHeldSamples)
{
    RendererFixture f;
    Buses b(f.state, 2);
    b.block(100);
    f.man.process();
    b.block(100);
    f.man.process();
    BOOST_TEST_REQUIRE(f.renderer().getInLatencyCounter() == 8);
    // Ten fresh samples with eight held make one chunk of 16; two are kept, from the block only.
    f.man.ramp->chunks.clear();
    f.log.clear();
    b.block(10);
    f.man.process();
    BOOST_TEST(!f.log.contains("ALERT!"));
    BOOST_TEST(f.man.ramp->chunks == std::vector<int>{16}, boost::test_tools::per_element());
    BOOST_TEST(f.renderer().getInLatencyCounter() == 2);
    BOOST_TEST(f.renderer().getOutLatencyCounter() == 14);
    BOOST_TEST(f.renderer().getInLatencyRow(0)[1] == 1201.0f);
    const float gain = f.renderer().getGain();
    // The block starts at global sample 200, where the ramp is 200 - 15 = 185.
    for (int k = 0; k < 10; ++k)
        BOOST_TEST_REQUIRE(b.at(0, k) == static_cast<float>(185 + k) * gain);
}

// Block lengths a host may send, odd ones and ones that leave exactly 16 samples over included.
struct LengthRun
{
    const char* name;
    std::vector<int> lengths;
};
std::ostream& operator<<(std::ostream& s, const LengthRun& r) { return s << r.name; }

// Gives count lengths from 1 to most, which must be above 0. The same seed gives the same list, so
// a failing run can be repeated.
std::vector<int> scatteredLengths(int count, unsigned seed, int most)
{
    std::vector<int> lengths;
    for (int i = 0; i < count; ++i)
    {
        // Unsigned arithmetic wraps on overflow by definition. The shift below drops the lowest
        // bits, which repeat quickly in this kind of generator.
        seed = seed * 1664525u + 1013904223u;
        lengths.push_back(1 + static_cast<int>((seed >> 8) % static_cast<unsigned>(most)));
    }
    return lengths;
}

// In the run of sixteens, the leading 10 fills no chunk and stays held. Each 16 after it then
// makes 26, renders 16 and leaves 10 again, so the offset persists until another length changes
// it.
const LengthRun kLengthRuns[] = {
    {"hundreds", std::vector<int>(40, 100)},
    {"odd", {1, 3, 7, 13, 15, 17, 31, 33, 47, 63, 65, 97, 99, 127, 129, 255, 257, 511, 1023, 5, 11}},
    {"tiny", std::vector<int>(70, 10)},
    {"sixteens after a short one", {10, 16, 16, 16, 32, 48, 16, 1, 16, 64, 80}},
    {"scattered", scatteredLengths(300, 7u, 300)},
    {"scattered short", scatteredLengths(300, 99u, 40)},
};

// Every output sample of every block is written: the ramp arrives exactly 16 samples late.
BOOST_DATA_TEST_CASE(oddBlocks_writeEveryOutputSample, bdata::make(kLengthRuns), run)
{
    RendererFixture f;
    Buses b(f.state, 2);
    float gain = 0.0f;
    for (int n : run.lengths)
    {
        // Taken before block, which moves position on.
        const int first = b.position;
        b.block(n);
        // NaN equals nothing, so an unwritten sample fails even where silence is expected, and no
        // scaled ramp value can match it by chance.
        for (auto& row : b.out)
            std::fill(row.begin(), row.end(), std::numeric_limits<float>::quiet_NaN());
        f.man.process();
        // Read once, after the first process call, and then expected to hold for all later blocks.
        if (gain == 0.0f)
            gain = f.renderer().getGain();
        // Each sample taken in is matched by one sent out, so the two sides always add up to the
        // 16 of latency. After a first block of 10 they are 10 and 6.
        BOOST_TEST_REQUIRE(f.renderer().getInLatencyCounter() + f.renderer().getOutLatencyCounter() == 16);
        for (int k = 0; k < n; ++k)
        {
            const int g = first + k;
            const float ramp = g < 16 ? 0.0f : static_cast<float>(g - 15);
            BOOST_TEST_INFO("block of " << n << " at " << first << ", sample " << k);
            BOOST_TEST_REQUIRE(b.at(0, k) == ramp * gain);
            BOOST_TEST_REQUIRE(b.at(1, k) == 2.0f * ramp * gain);
        }
    }
}

// Both channels point at one buffer. Writing channel 1 as well would leave the doubled ramp there,
// and scaling per channel would apply the gain twice. The ramp needs no input, so the inputs stay
// null.
BOOST_AUTO_TEST_CASE(sharedOutput_isWrittenAndScaledOnce)
{
    RendererFixture f;
    std::vector<float> shared(100, 7.0f);
    f.state->blockLength = 100;
    for (int c = 0; c < 16; ++c)
        f.state->outputs[c] = f.state->inputs[c] = nullptr;
    f.state->outputs[0] = f.state->outputs[1] = shared.data();
    f.man.process();
    const float gain = f.renderer().getGain();
    // Channel 0's samples (the ramp, not its double), the gain applied once.
    for (int k = 16; k < 100; ++k)
        BOOST_TEST_REQUIRE(shared[static_cast<std::size_t>(k)] == static_cast<float>(k - 15) * gain);
    // Its rows still hold both channels' unsent samples.
    BOOST_TEST(f.renderer().getOutLatencyRow(0)[0] == 85.0f);
    // The held rows are compared without the gain, which is applied only to samples sent to the
    // host. Channel 1 carries twice the ramp, so 85 becomes 170.
    BOOST_TEST(f.renderer().getOutLatencyRow(1)[0] == 170.0f);
}

// Works on a renderer without a manager. Both modes are set on the same object, so the second must
// replace the group sizes of the first.
BOOST_AUTO_TEST_CASE(modes_setTheGroups)
{
    QZ_MultiChannelRenderer r;
    r.setMode(3);
    BOOST_TEST(r.getGroupSize(0) == 2);
    BOOST_TEST(r.getGroupSize(15) == 1);
    r.setMode(2);
    BOOST_TEST(r.getGroupSize(0) == 8);
    BOOST_TEST(r.getGroupSize(1) == 0);
}

// The module must not run at all. The first input sample, 1000, comes out at sample 17, one later
// than the rendered ramp would start.
BOOST_AUTO_TEST_CASE(bypassed_rendersTheBypassLines)
{
    RendererFixture f;
    f.man.setBypass(true);
    Buses b(f.state, 2);
    b.block(64);
    f.man.process();
    BOOST_TEST(f.man.ramp->chunks.empty());
    BOOST_TEST(b.at(0, 17) == 1000.0f);
}

BOOST_AUTO_TEST_SUITE_END()

BOOST_AUTO_TEST_SUITE(multiChannelPath)

BOOST_AUTO_TEST_CASE(fourChannels_renderBehindTheBaseLatency)
{
    QuadFixture f;
    f.state->surroundOption = 0;
    f.state->channelLayout = 0;
    Buses b(f.state, 4);
    // Taken from the manager, as this path does not use the renderer's gain.
    const float gain = f.man.gain();
    // Blocks of 100 are not a multiple of 16, so the second and third also check that samples
    // carry over without a gap.
    for (int block = 0; block < 3; ++block)
    {
        b.block(100);
        f.man.process();
        for (int k = 0; k < 100; ++k)
        {
            const int g = block * 100 + k; // global sample
            // After a reset the latency sits on the output side: the rendered ramp comes 16
            // samples late, as the input does.
            const float ramp = g >= 16 ? static_cast<float>(g - 15) : 0.0f;
            BOOST_TEST_REQUIRE(b.at(0, k) == ramp * gain);
            BOOST_TEST_REQUIRE(b.at(1, k) == 2.0f * ramp * gain);
            // Channels the module leaves alone carry their input, 16 samples late.
            const float through = g >= 16 ? 1000.0f + static_cast<float>(g - 16) : 0.0f;
            BOOST_TEST_REQUIRE(b.at(2, k) == through * gain);
            BOOST_TEST_REQUIRE(b.at(3, k) == through * gain);
        }
    }
    BOOST_TEST(f.man.getOutputLevel(3) > 0.0f);
}

// The host gives only three outputs. Sample 20 of channel 2 is input sample 4, so 1004, while the
// ramp on channel 0 has reached 20 - 15 = 5. The missing pointer must still be null afterwards.
BOOST_AUTO_TEST_CASE(fourChannels_missingOutputIsNotWritten)
{
    QuadFixture f;
    Buses b(f.state, 4);
    b.block(64, 3);
    f.man.process();
    BOOST_TEST(f.state->outputs[3] == nullptr);
    BOOST_TEST(b.at(2, 20) == 1004.0f * f.man.gain());
    BOOST_TEST(b.at(0, 20) == 5.0f * f.man.gain());
}

BOOST_AUTO_TEST_SUITE_END()
