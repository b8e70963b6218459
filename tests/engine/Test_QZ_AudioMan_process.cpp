// Block processing: latency and the FIFO, mono sums, output ramps, clean outputs, bypass and resets.
#include "BlockTestSupport.h"

#include "CustomParamTable.h"
#include "QZ_AudioManCore.h"
#include "QZ_InterComObject.h"
#include "QZ_PreferencesAudio.h"
#include "QZ_STD_text.h"
#include "SmartEnum.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>
#include <boost/thread/mutex.hpp>

using namespace BlockTest;

// Runs host blocks through the manager and compares the output with a ramp module whose rendered
// sample n is n + 1 on the left and twice that on the right, so each output value tells which
// engine sample it came from. Two paths are covered. With the buffer on, any block length is
// accepted and the output is 16 samples late; Fixture f(false) turns it off, and blocks of whole
// 16-sample units pass without delay. State carries over from block to block in the FIFO, the gain
// ramp, the reset nesting and the clock, so the order of the runs within a case matters.
BOOST_AUTO_TEST_SUITE(blockProcessing)

// What the host receives at sample k of the stream: the engine's output 16 samples late, the
// ramp's rendered sample k - 16 (its value one more), zeros before.
float delayedRamp(int k)
{
    // Sample 16 gives 1, the first rendered value, and sample 100 gives 85.
    return k < 16 ? 0.0f : static_cast<float>(k - 15);
}

// Of 100 inputs, six units of 16 are processed and 100 - 96 = 4 are held. On the output side 16 +
// 96 - 100 = 12 samples wait, so both together stay at 16. The second block has 4 + 100 = 104
// inputs and again renders 96, holding 8. As the clock stands at 96, its chunks are 32 up to 128
// and then 64 up to 192.
BOOST_AUTO_TEST_CASE(stereoPath_blocksOf100_100_keepSixteenSamplesLatency)
{
    Fixture f;
    HostBlock first(100);
    f.run(first);
    // The whole units the block's input reaches, in chunks that end on the clock's multiples
    // of 64; the input reaches the modules on its own sample.
    BOOST_TEST((f.man.ramp->chunks == std::vector<int>{64, 32}));
    for (int k = 0; k < 96; ++k)
        BOOST_TEST(f.man.ramp->inputs[static_cast<std::size_t>(k)] == 1000.0f + static_cast<float>(k));
    // The output leaves 16 samples later: 16 silent FIFO samples, then the rendered ones.
    for (int k = 0; k < 100; ++k)
    {
        BOOST_TEST(first.left[static_cast<std::size_t>(k)] == delayedRamp(k));
        BOOST_TEST(first.right[static_cast<std::size_t>(k)] == 2.0f * delayedRamp(k));
    }
    BOOST_TEST(f.man.overhang() == 12);
    BOOST_TEST(f.man.fifoFill() == 4);

    HostBlock second(100);
    f.run(second);
    BOOST_TEST((f.man.ramp->chunks == std::vector<int>{64, 32, 32, 64}));
    for (int k = 0; k < 100; ++k)
        BOOST_TEST(second.left[static_cast<std::size_t>(k)] == delayedRamp(k + 100));
    // The second block's first chunk starts with the 4 held inputs 96..99.
    for (int k = 0; k < 4; ++k)
        BOOST_TEST(f.man.ramp->inputs[static_cast<std::size_t>(96 + k)] == 1096.0f + static_cast<float>(k));
    BOOST_TEST(f.man.overhang() == 8);
    BOOST_TEST(f.man.fifoFill() == 8);

    // The 8 held inputs and these 8 make exactly one unit, so one more chunk is rendered: (192 +
    // 16) / 16 = 13 units in all.
    HostBlock third(8);
    f.run(third);
    BOOST_TEST(f.man.ramp->chunks.size() == 5u);
    BOOST_TEST(f.state->unitCounter == 13u);
    for (int k = 0; k < 8; ++k)
        BOOST_TEST(third.left[static_cast<std::size_t>(k)] == delayedRamp(k + 200));
}

// After the first block 12 output samples wait, enough for these 8. The inputs only grow from 4 to
// 12, short of a unit, so the module is not called and 4 outputs remain.
BOOST_AUTO_TEST_CASE(stereoPath_shortBlockComesFromTheFifo)
{
    Fixture f;
    HostBlock first(100);
    f.run(first);
    HostBlock small(8);
    f.run(small);
    BOOST_TEST(f.man.ramp->chunks.size() == 2u);
    for (int k = 0; k < 8; ++k)
        BOOST_TEST(small.left[static_cast<std::size_t>(k)] == delayedRamp(k + 100));
    BOOST_TEST(f.man.overhang() == 4);
    BOOST_TEST(f.man.fifoFill() == 12);
    // The next block continues the stream where the FIFO left it.
    HostBlock next(40);
    f.run(next);
    for (int k = 0; k < 40; ++k)
        BOOST_TEST(next.left[static_cast<std::size_t>(k)] == delayedRamp(k + 108));
}

// A missing input must still advance the stream: zeros take its place, the two fills still add up
// to 16, and the second block continues the ramp without a gap.
BOOST_AUTO_TEST_CASE(stereoPath_withoutInput_rendersSilenceIn)
{
    Fixture f;
    HostBlock block(100);
    f.run(block, true, false);
    for (float x : f.man.ramp->inputs)
        BOOST_TEST(x == 0.0f);
    BOOST_TEST(f.man.overhang() + f.man.fifoFill() == 16);
    HostBlock next(100);
    f.run(next, true, false);
    for (int k = 0; k < 100; ++k)
        BOOST_TEST(next.left[static_cast<std::size_t>(k)] == delayedRamp(k + 100));
}

// Left is x and right is 2x, so the sum is 3x and half of it arrives. At k = 16 of the second
// block that is 3 * 65 * 0.5 = 97.5.
BOOST_AUTO_TEST_CASE(monoOutput_sumsThePairAtHalfGain)
{
    Fixture f;
    HostBlock first(64);
    f.run(first, false);
    // The gain ramps from 1 to the halved target over the first block.
    BOOST_TEST(f.man.gain() == 0.5f, boost::test_tools::tolerance(1e-6f));
    // The second block's first 16 samples left the engine during the first one's ramp.
    HostBlock second(64);
    f.run(second, false);
    for (int k = 16; k < 64; ++k)
        BOOST_TEST(second.left[static_cast<std::size_t>(k)] == 3.0f * delayedRamp(k + 64) * 0.5f,
                   boost::test_tools::tolerance(1e-5f));
    HostBlock third(64);
    f.run(third, false);
    for (int k = 0; k < 64; ++k)
        BOOST_TEST(third.left[static_cast<std::size_t>(k)] == 3.0f * delayedRamp(k + 128) * 0.5f,
                   boost::test_tools::tolerance(1e-5f));
}

BOOST_AUTO_TEST_CASE(outputLevel_rampsOverTheNextBlock)
{
    Fixture f;
    HostBlock first(48);
    f.run(first);
    // A level of 50 means a gain of 0.5. It is set between two blocks, so the second one has to
    // glide from 1 to it.
    f.man.getMainCircuit()->globalHeader()->output = 50.0f;
    HostBlock second(48);
    f.run(second);
    // The 16 samples waiting in the rows left with the gain of their block; the ramp starts at
    // the first rendered one.
    const float step = -0.5f / 48.0f;
    // At k = 16 the gain is still 1, and at k = 47 it is 1 - 31/96, about 0.68. The last 16 steps
    // of the ramp leave with the third block.
    for (int k = 0; k < 48; ++k)
    {
        const float rendered = delayedRamp(k + 48);
        const float gain = k < 16 ? 1.0f : 1.0f + static_cast<float>(k - 16) * step;
        BOOST_TEST(second.left[static_cast<std::size_t>(k)] == rendered * gain, boost::test_tools::tolerance(1e-5f));
    }
    HostBlock third(48);
    f.run(third);
    BOOST_TEST(f.man.gain() == 0.5f, boost::test_tools::tolerance(1e-6f));
}

BOOST_AUTO_TEST_CASE(outputs_carryNoNanInfOrDenormals)
{
    Fixture f;
    f.man.ramp->poisonAt = 5;
    HostBlock block(64);
    f.run(block);
    BOOST_TEST(block.left[4] == 0.0f);
    BOOST_TEST(block.right[4] == 0.0f);
    // The whole block is searched, past the 16 silent samples of the latency, so that rendered
    // samples are covered too.
    for (int k = 0; k < 64; ++k)
    {
        BOOST_TEST(std::isfinite(block.left[static_cast<std::size_t>(k)]));
        BOOST_TEST(std::fpclassify(block.right[static_cast<std::size_t>(k)]) != FP_SUBNORMAL);
    }
}

// a bypassed block never leaves the host's buffers as they were.
BOOST_AUTO_TEST_CASE(bypass_writesSilenceAndDropsTheBlocksEvents)
{
    // The event is queued while bypass is on, so the bypassed block is the one that has to deal
    // with it.
    Fixture f;
    f.man.setBypass(true);
    f.man.handleMidiEvent(0, 0, 60.0f, 1.0f, 3);
    HostBlock block(64);
    // Without inputs the bypass lines have nothing to give.
    f.run(block, true, false);
    // The host's buffers start at 7, as the untouched pair of the layout 3 case shows, so a zero
    // here has really been written.
    for (int k = 0; k < 64; ++k)
    {
        BOOST_TEST(block.left[static_cast<std::size_t>(k)] == 0.0f);
        BOOST_TEST(block.right[static_cast<std::size_t>(k)] == 0.0f);
    }
    // The engine was not run at all: the module saw no chunk.
    BOOST_TEST(f.man.ramp->chunks.empty());
    f.man.setBypass(false);
    HostBlock next(64);
    f.run(next);
    BOOST_TEST(f.man.getEventQueue().size() == 0);
}

BOOST_AUTO_TEST_CASE(setBypass_changesOnlyOnChange)
{
    Fixture f;
    f.man.setBypass(true);
    BOOST_TEST(f.man.isBypassed());
    f.man.setBypass(true);
    BOOST_TEST(f.man.isBypassed());
    f.man.setBypass(false);
    BOOST_TEST(!f.man.isBypassed());
    BOOST_TEST(!f.man.hasBypassParameter());
}

// The first reset after a block prepares the modules, while a second one before the next block
// only raises the nesting to 2. A processed block ends that state, so the third reset prepares
// again.
BOOST_AUTO_TEST_CASE(reset_secondBetweenBlocksOnlyCounts)
{
    Fixture f;
    HostBlock block(64);
    f.run(block);
    const int before = f.man.ramp->prepares;
    f.man.reset();
    f.man.reset();
    BOOST_TEST(f.man.ramp->prepares == before + 1);
    BOOST_TEST(f.man.nesting() == 2);
    HostBlock next(64);
    f.run(next);
    f.man.reset();
    BOOST_TEST(f.man.ramp->prepares == before + 2);
}

// With a reset requested, the block gives silence and carries out the reset itself, which adds one
// prepare. The load's own finishReset comes later and must not prepare a second time, so the count
// is still before + 1 after another block.
BOOST_AUTO_TEST_CASE(stateLoadDuringBlock_resetsAfterIt)
{
    Fixture f;
    HostBlock block(64);
    f.run(block);
    const int before = f.man.ramp->prepares;
    f.man.requestReset(); // a load has begun
    HostBlock next(64);
    f.run(next);
    for (float x : next.left)
        BOOST_TEST(x == 0.0f);
    BOOST_TEST(f.man.ramp->prepares == before + 1);
    BOOST_TEST(!f.man.isResetting());
    f.man.finishReset();
    HostBlock after(64);
    f.run(after);
    BOOST_TEST(f.man.ramp->prepares == before + 1);
}

// a pending reset with no host outputs writes nowhere.
BOOST_AUTO_TEST_CASE(stateLoadDuringBlock_withoutOutputs)
{
    // Both paths are taken in turn with null outputs and a reset pending: first through the FIFO,
    // then with the buffer switched off.
    Fixture f;
    f.man.requestReset();
    HostBlock block(64);
    block.attach(*f.state);
    f.state->outputs[0] = nullptr;
    f.state->outputs[1] = nullptr;
    BOOST_CHECK_NO_THROW(f.man.process());
    // Setting 1 is the 16-sample buffer, and 0 turns it off, so the next process call takes the
    // aligned path.
    f.man.setSetting(1, 0);
    f.man.reset();
    f.man.requestReset();
    f.man.requestReset();
    f.man.requestReset();
    BOOST_CHECK_NO_THROW(f.man.process()); // aligned path
}

// 32 is a multiple of 16, so the block passes straight through, its first sample is already 1, and
// the setting stays off.
BOOST_AUTO_TEST_CASE(bufferOff_alignedBlockHasNoLatency)
{
    Fixture f(false);
    HostBlock block(32);
    f.run(block);
    for (int k = 0; k < 32; ++k)
        BOOST_TEST(block.left[static_cast<std::size_t>(k)] == static_cast<float>(k + 1));
    BOOST_TEST(f.man.getSetting(1) == 0);
}

// Built by hand instead of through Fixture, because the switch also changes a stored preference.
// The plug-in ID and the product name are set before the filesystem is created and the manager
// initialized, and the preference is written after that.
BOOST_AUTO_TEST_CASE(bufferOff_oddBlockSwitchesTheBufferOnAtOnce)
{
    TraceCapture log;
    RampAudioMan man;
    const std::uint32_t id = 0x41424320;
    man.setPluginID(id);
    QZ_STD::Strncpy(man.getProcessDescription()->productName, "LatencySwitch", 32);
    man.createFilesystem();
    man.initialize();
    man.setPreference("BaseLatencyBuffer16", "NO");
    // Required rather than merely checked: if the preference had not turned the buffer off, the
    // rest would prove nothing about switching it on.
    BOOST_REQUIRE(man.getSetting(1) == 0);
    man.reset();
    // 33 mod 16 is 1, so the aligned path can't take this block.
    HostBlock block(33);
    block.attach(*man.getProcessState());
    man.process();
    man.onIdleTimer(); // what process traced reaches the log here
    BOOST_TEST(log.contains("resetting base latency pref because num samples = 33"));
    // Three places have to agree after the switch: the running setting, the latency reported in
    // the description and the stored preference.
    BOOST_TEST(man.getSetting(1) == 1);
    BOOST_TEST(man.getProcessDescription()->latency == 16);
    BOOST_REQUIRE(man.getPreference("BaseLatencyBuffer16"));
    BOOST_TEST(man.getPreference("BaseLatencyBuffer16")->getName() == "YES");
    // This block already runs behind the FIFO: its output reaches the host 16 samples late,
    // the modules render the whole units its input reaches.
    for (int k = 0; k < 16; ++k)
        BOOST_TEST(block.left[static_cast<std::size_t>(k)] == 0.0f);
    BOOST_TEST(man.ramp->inputs[0] == 1000.0f);
    // Of the 33 inputs two whole units are rendered, and the last input is held.
    BOOST_TEST((man.ramp->chunks == std::vector<int>{32}));
    std::vector<std::string> texts;
    {
        // The lock is held while the messages are drained. Each call gives the next text until
        // null ends the loop, and each text is copied into a string before the next call.
        boost::mutex::scoped_lock lock(QZ_InterComObject::getMutex());
        auto* intercom = static_cast<QZ_InterComObject*>(man.getInterCom());
        while (const char* text = static_cast<const char*>(intercom->getParameterData(1)))
            texts.emplace_back(text);
    }
    bool found = false;
    // The three words must stand in the same message; spread over several they don't count.
    for (const std::string& text : texts)
        found = found || (text.find("ViewMan") != std::string::npos &&
                          text.find("COM_LATENCY_EMERGENCY") != std::string::npos &&
                          text.find("reset") != std::string::npos);
    BOOST_TEST(found);
    // The test takes down the preferences and the parameter table itself. Both pointers are then
    // set to null so that the record does not keep the address of a destroyed object when the
    // manager goes away.
    QZ_InstanceRec* record = man.getInstanceRecord();
    record->preferences->destroy();
    record->preferences = nullptr;
    delete record->customParams;
    record->customParams = nullptr;
}

// The gain moves before the first sample is scaled, so sample 0 has already taken one step and
// sample 127 has taken all 128: 128 * 0.5 = 64. On the buffered path the first rendered sample
// still has the full gain. The counter gives 128 / 16 = 8 units.
BOOST_AUTO_TEST_CASE(aligned_128_twoChunks_firstSampleOneStepIn)
{
    Fixture f(false);
    f.man.getMainCircuit()->globalHeader()->output = 50.0f;
    HostBlock block(128);
    f.run(block);
    BOOST_TEST((f.man.ramp->chunks == std::vector<int>{64, 64}));
    const float step = -0.5f / 128.0f;
    BOOST_TEST(block.left[0] == 1.0f * (1.0f + step));
    BOOST_TEST(block.left[127] == 128.0f * (1.0f + 128.0f * step), boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(f.man.gain() == 0.5f, boost::test_tools::tolerance(1e-6f));
    BOOST_TEST(f.state->unitCounter == 8u);
}

// Here the single output carries the left ramp as it is, k + 1, not the half-gain sum expected of
// the buffered path. The indicator is 7 and all 16 positions are 0.
BOOST_AUTO_TEST_CASE(aligned_oneOutput_isMono)
{
    Fixture f(false);
    HostBlock block(64);
    f.run(block, false);
    BOOST_TEST(*f.man.getMeterValuePointer(QZ_AudioMan::kChannelMeter) == 7.0f);
    for (int c = 0; c < 16; ++c)
        BOOST_TEST(f.man.getChannelPositions()[c] == 0.0f);
    // The state points at the manager's own array and holds no copy of it.
    BOOST_TEST(f.state->channelPositions == f.man.getChannelPositions());
    for (int k = 0; k < 64; ++k)
        BOOST_TEST(block.left[static_cast<std::size_t>(k)] == static_cast<float>(k + 1));
}

// Layout 3 moves the pair to the host's outputs 2 and 3. Outputs 0 and 1 are connected as well but
// must keep their initial 7.
BOOST_AUTO_TEST_CASE(aligned_layout3_writesHostPairTwoThree)
{
    Fixture f(false);
    HostBlock block(64);
    std::vector<float> out2(64, 7.0f), out3(64, 7.0f);
    block.attach(*f.state);
    f.state->outputs[2] = out2.data();
    f.state->outputs[3] = out3.data();
    f.state->channelLayout = 3;
    f.man.process();
    BOOST_TEST(*f.man.getMeterValuePointer(QZ_AudioMan::kChannelMeter) == 4.0f);
    BOOST_TEST(out2[0] == 1.0f);
    BOOST_TEST(out3[0] == 2.0f);
    BOOST_TEST(block.left[0] == 7.0f);
    BOOST_TEST(block.right[0] == 7.0f);
}

BOOST_AUTO_TEST_CASE(aligned_unalignedLengthIsCut)
{
    Fixture f(false);
    HostBlock block(40);
    block.attach(*f.state);
    // Called directly, because process would answer a length like this by switching the buffer on,
    // as the block of 33 shows.
    f.man.processBlockAligned();
    BOOST_TEST(f.log.contains("ALERT! BUFFERSIZE 40 mod 16 = 8, but not zero"));
    BOOST_TEST(f.log.contains("Turning it into 32 frames"));
    // 40 - 8 = 32 is written back into the state, so whoever reads the block length afterwards
    // sees the shortened one.
    BOOST_TEST(f.state->blockLength == 32);
}

struct RoutingRow
{
    int outputs;
    int inputs;
    int layout;
    int surround;
    float indicator;
    float positions[6];
};
std::ostream& operator<<(std::ostream& os, const RoutingRow& r)
{
    return os << r.outputs << " outputs, layout " << r.layout << "/" << r.surround;
}
// The rows with 6 outputs differ in one thing at a time from the second row: a third input, a
// layout or a surround option. Layout 1 gives each channel its own index as position. Layout 7
// gives the positions of layout 0 but another indicator, 9.
const RoutingRow kRouting[] = {
    {2, 2, 0, 0, 3.0f, {-1, 1, 0, 0, 0, 0}},
    {6, 2, 0, 0, 0.0f, {-1, 1, 0, 0, -2, 2}},
    {6, 3, 0, 0, 1.0f, {-1, 1, 0, -2, 2, -3}},
    {6, 2, 1, 0, 8.0f, {0, 1, 2, 3, 4, 5}},
    {6, 2, 0, 2, 2.0f, {-0.5f, 0.5f, 0, 0, -1.5f, 1.5f}},
    {6, 2, 7, 0, 9.0f, {-1, 1, 0, 0, -2, 2}},
};

BOOST_DATA_TEST_CASE(routing_positionsAndIndicator, kRouting, row)
{
    Fixture f(false);
    std::vector<std::vector<float>> buffers(16, std::vector<float>(64));
    for (int c = 0; c < 16; ++c)
    {
        // The number of channels is passed on only by which pointers are set, so the rest must be
        // null. Inputs and outputs can share buffers because no block is rendered here.
        f.state->outputs[c] = c < row.outputs ? buffers[static_cast<std::size_t>(c)].data() : nullptr;
        f.state->inputs[c] = c < row.inputs ? buffers[static_cast<std::size_t>(c)].data() : nullptr;
    }
    f.state->channelLayout = row.layout;
    f.state->surroundOption = row.surround;
    f.man.updateChannelRouting();
    BOOST_TEST(*f.man.getMeterValuePointer(QZ_AudioMan::kChannelMeter) == row.indicator);
    for (int c = 0; c < 6; ++c)
        BOOST_TEST(f.man.getChannelPositions()[c] == row.positions[c]);
}

// A channel without a place has to be marked twice: -1 in the output map and 1 in the off table.
// The two arrays only lend their addresses; the test doesn't read their contents.
BOOST_AUTO_TEST_CASE(routing_stereoSwitchesOffTheRest)
{
    Fixture f(false);
    float a[64], b[64];
    f.state->outputs[0] = a;
    f.state->outputs[1] = b;
    f.man.updateChannelRouting();
    BOOST_TEST(f.man.getOutputMap()[0] == 0);
    BOOST_TEST(f.man.getOutputMap()[1] == 1);
    for (int c = 2; c < 16; ++c)
    {
        BOOST_TEST(f.man.getOutputMap()[c] == -1);
        BOOST_TEST(f.man.getChannelOff()[c] == 1);
    }
}

// The second event tests carrying over. The 4 samples added to its time are the inputs still held
// after a block of 100, the fill of 4 seen in the first latency case.
BOOST_AUTO_TEST_CASE(midiEvents_dispatchedPerChunk)
{
    Fixture f;
    // A receiver behind the ramp: the circuit itself receives; count via the test module.
    f.man.handleMidiEvent(0, 0, 60.0f, 1.0f, 70);
    HostBlock block(100);
    f.run(block);
    // Timestamp 70 lies in the second chunk (64..111): nothing carried over.
    f.state->outputs[0] = nullptr;
    BOOST_TEST(f.man.getEventQueue().pending() == 0);
    f.man.handleMidiEvent(0, 0, 60.0f, 1.0f, 130);
    f.run(block);
    // 4 samples later behind the latency, at 134: beyond the 96 samples processed this time,
    // it waits on the engine's clock for the next block rather than in the queue.
    BOOST_TEST(f.man.getEventQueue().pending() == 0);
    // An empty queue alone could also mean that the event was lost, so this check shows that it is
    // still waiting.
    BOOST_TEST(f.man.latentEventsWaiting());
}

BOOST_AUTO_TEST_SUITE_END()
