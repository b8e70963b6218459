// The latency-compensated bypass: the dry input comes out delayed by the reported latency
// plus one sample, across blocks and across the switch from playing to bypassed.
#include "BlockTestSupport.h"

#include "QZ_SampleDelay.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <vector>

namespace bdata = boost::unit_test::data;
using namespace BlockTest;

namespace
{
// Continuous host input over blocks: left g + 1, right -(g + 1) at global sample g.
struct Stream
{
    explicit Stream(QZ_ProcessState* inState) : state(inState) {}
    void block(int n, bool secondOutput = true)
    {
        inL.assign(static_cast<std::size_t>(n), 0.0f);
        inR.assign(static_cast<std::size_t>(n), 0.0f);
        outL.assign(static_cast<std::size_t>(n), 7.0f);
        outR.assign(static_cast<std::size_t>(n), 7.0f);
        for (int k = 0; k < n; ++k)
        {
            inL[static_cast<std::size_t>(k)] = static_cast<float>(position + k + 1);
            inR[static_cast<std::size_t>(k)] = -static_cast<float>(position + k + 1);
        }
        state->blockLength = n;
        state->inputs[0] = inL.data();
        state->inputs[1] = inR.data();
        state->outputs[0] = outL.data();
        state->outputs[1] = secondOutput ? outR.data() : nullptr;
    }
    // Checks the outputs against the input delayed by delay samples.
    void expectDelayed(int delay, bool secondOutput = true) const
    {
        for (std::size_t k = 0; k < outL.size(); ++k)
        {
            const int source = position + static_cast<int>(k) - delay;
            const float want = source >= 0 ? static_cast<float>(source + 1) : 0.0f;
            BOOST_TEST_REQUIRE(outL[k] == want);
            if (secondOutput)
                BOOST_TEST_REQUIRE(outR[k] == -want);
        }
    }
    void advance() { position += static_cast<int>(inL.size()); }

    QZ_ProcessState* state;
    int position = 0;
    std::vector<float> inL, inR, outL, outR;
};

struct SwitchCase
{
    int blockLength;
    int playedBlocks;
    int latency;
};
std::ostream& operator<<(std::ostream& s, const SwitchCase& c)
{
    return s << c.blockLength << "x" << c.playedBlocks << " latency " << c.latency;
}
const SwitchCase kSwitches[] = {{64, 0, 16}, {64, 3, 16}, {50, 3, 16}, {7, 9, 16}, {256, 2, 16}, {100, 2, 0},
                                {100, 2, 300}};
} // namespace

BOOST_AUTO_TEST_SUITE(bypass)

BOOST_DATA_TEST_CASE(bypassedOutput_isTheInputDelayedByLatencyPlusOne, bdata::make(kSwitches), c)
{
    Fixture f;
    f.man.getProcessDescription()->latency = c.latency;
    Stream s(f.state);
    for (int b = 0; b < c.playedBlocks; ++b)
    {
        s.block(c.blockLength);
        f.man.process();
        s.advance();
    }
    f.man.setBypass(true);
    for (int b = 0; b < 4; ++b)
    {
        s.block(c.blockLength);
        f.man.process();
        s.expectDelayed(c.latency + 1);
        s.advance();
    }
}

BOOST_AUTO_TEST_CASE(adapterFeedingBeforeProcess_isNotFedTwice)
{
    Fixture f;
    f.man.getProcessDescription()->latency = 16;
    Stream s(f.state);
    for (int b = 0; b < 3; ++b)
    {
        s.block(40);
        f.man.feedBypassDelay();
        f.man.process();
        s.advance();
    }
    // The adapter's own bypass: renderBypass instead of process.
    for (int b = 0; b < 2; ++b)
    {
        s.block(40);
        BOOST_TEST(f.man.renderBypass() == 2);
        s.expectDelayed(17);
        s.advance();
    }
}

BOOST_AUTO_TEST_CASE(missingSecondOutput_stopsAfterTheFirstChannel)
{
    Fixture f;
    f.man.getProcessDescription()->latency = 16;
    f.man.setBypass(true);
    Stream s(f.state);
    s.block(64, false);
    f.man.process();
    s.expectDelayed(17, false);
    BOOST_TEST(f.man.getInputLevel(0) > 0.0f);
    BOOST_TEST(f.man.getOutputLevel(0) > 0.0f);
    BOOST_TEST(f.man.getOutputLevel(16) == 0.0f); // peaks of handled channels read 0
    BOOST_TEST(f.man.getInputLevel(1) == -1.0f);
    BOOST_TEST(f.man.getOutputLevel(1) == -1.0f);
    for (int c = 2; c < 16; ++c)
        BOOST_TEST(f.man.getOutputLevel(c) == -1.0f);
}

// A channel the previous block measured reads cleared once a block no longer has it.
BOOST_AUTO_TEST_CASE(outputDroppedAfterABlock_readsCleared)
{
    Fixture f;
    f.man.getProcessDescription()->latency = 16;
    f.man.setBypass(true);
    Stream s(f.state);
    for (bool second : {true, true, false})
    {
        s.block(64, second);
        f.man.process();
        s.advance();
        BOOST_TEST(f.man.getOutputLevel(0) > 0.0f);
        if (second)
            BOOST_TEST(f.man.getOutputLevel(1) > 0.0f);
        else
            BOOST_TEST(f.man.getOutputLevel(1) == -1.0f);
        for (int c = 2; c < 16; ++c)
            BOOST_TEST(f.man.getOutputLevel(c) == -1.0f);
    }
}

BOOST_AUTO_TEST_CASE(missingInput_outputsSilence)
{
    Fixture f;
    f.man.setBypass(true);
    Stream s(f.state);
    s.block(32);
    f.state->inputs[0] = nullptr;
    f.man.process();
    for (std::size_t k = 0; k < 32; ++k)
    {
        BOOST_TEST(s.outL[k] == 0.0f);
        BOOST_TEST(s.outR[k] == 0.0f);
    }
}

BOOST_AUTO_TEST_CASE(latencyBeyondTheRing_isClampedWithTrace)
{
    Fixture f;
    f.man.getProcessDescription()->latency = 5000;
    f.man.setBypass(true);
    Stream s(f.state);
    s.block(16);
    f.man.process();
    f.man.onIdleTimer(); // what process traced reaches the log here
    BOOST_TEST(f.log.contains("sampleDelay::set(): inLen (5000) >= mask (4095)"));
    BOOST_TEST(f.man.getBypassDelay(0)->getLength() == 4095);
}

// A manager whose bus has the given number of channels, known before initialize makes the lines.
class WideRampAudioMan : public RampAudioMan
{
public:
    explicit WideRampAudioMan(int inChannels) : channels(inChannels) {}
    void createModules() override
    {
        description.channelsPerBus = channels;
        RampAudioMan::createModules();
    }
    int channels;
};

struct WideFixture
{
    explicit WideFixture(int channels) : man(channels)
    {
        man.initialize();
        man.reset();
    }
    TraceCapture log;
    WideRampAudioMan man;
};

const int kBusWidths[] = {1, 2, 4, 16};

// One line for each channel of the bus, the most a bypassed block reads, and none past it;
// creating again keeps them.
BOOST_DATA_TEST_CASE(lines_oneForEachBusChannelCreatedOnce, bdata::make(kBusWidths), channels)
{
    WideFixture f(channels);
    sampleDelay* first = f.man.getBypassDelay(0);
    BOOST_TEST_REQUIRE(first != nullptr);
    BOOST_TEST(first->getMax() == 4096);
    BOOST_TEST(first->getLength() == 4095);
    f.man.createBypassDelayLines();
    BOOST_TEST(f.man.getBypassDelay(0) == first);
    BOOST_TEST(f.man.getBypassDelay(channels - 1) != nullptr);
    BOOST_TEST(f.man.getBypassDelay(channels) == nullptr);
}

// The lines share one block: each starts silent between its guards, and filling every ring to
// the end reaches neither its own guards nor another line's samples.
BOOST_DATA_TEST_CASE(lines_startSilentAndNeverReachEachOther, bdata::make(kBusWidths), channels)
{
    WideFixture f(channels);
    for (int c = 0; c < channels; ++c)
    {
        const sampleDelay* line = f.man.getBypassDelay(c);
        BOOST_TEST_REQUIRE(line != nullptr);
        for (int i = 0; i < line->getMax(); ++i)
            BOOST_TEST_REQUIRE(line->data()[i] == 0.0f);
    }
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < 4096; ++i)
            f.man.getBypassDelay(c)->write(static_cast<float>(c + 1));
    for (int c = 0; c < channels; ++c)
    {
        const sampleDelay* line = f.man.getBypassDelay(c);
        BOOST_TEST(line->data()[-1] == sampleDelay::kGuardBefore);
        BOOST_TEST(line->data()[line->getMax()] == sampleDelay::kGuardAfter);
        for (int i = 0; i < line->getMax(); ++i)
            BOOST_TEST_REQUIRE(line->data()[i] == static_cast<float>(c + 1));
    }
}

// A bus of four channels bypassed: each channel comes out as its own input, delayed.
BOOST_AUTO_TEST_CASE(fourChannelBus_bypassesEveryChannel)
{
    WideFixture f(4);
    f.man.getProcessDescription()->latency = 16;
    f.man.setBypass(true);
    QZ_ProcessState* state = f.man.getProcessState();
    std::vector<std::vector<float>> in(4, std::vector<float>(64)), out(4, std::vector<float>(64, 7.0f));
    for (int block = 0; block < 2; ++block)
    {
        for (int c = 0; c < 4; ++c)
        {
            for (int k = 0; k < 64; ++k)
                in[c][k] = static_cast<float>((c + 1) * 1000 + block * 64 + k + 1);
            state->inputs[c] = in[c].data();
            state->outputs[c] = out[c].data();
        }
        state->blockLength = 64;
        BOOST_TEST(f.man.renderBypass() == 4);
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 64; ++k)
            {
                const int source = block * 64 + k - 17;
                const float want = source >= 0 ? static_cast<float>((c + 1) * 1000 + source + 1) : 0.0f;
                BOOST_TEST_REQUIRE(out[c][k] == want);
            }
    }
}

BOOST_AUTO_TEST_SUITE_END()
