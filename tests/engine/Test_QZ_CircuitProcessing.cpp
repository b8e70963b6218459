// Circuit processing: parameter lanes in their three modes, switch crossfades and children's voice bytes.
#include "EngineTestSupport.h"

#include "QZ_AudioMan.h"
#include "QZ_CircuitObject.h"
#include "QZ_Modulator.h"
#include "QZ_ProcessState.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using EngineTest::Module;
using EngineTest::Shape;

// Runs the main circuit over parts of a 64-sample block and compares audio, control rows and
// published values with hand-computed results. Events set lane targets and switch changes start
// crossfades; the next run moves both forward, and their progress stays in the circuit's headers
// between runs. A run is given as start and count in quarters of the block, each worth 16 samples,
// 4 control positions and one fade unit. Audio is processed in place, so the input has to be
// filled in again before a run whose output is checked against it.
BOOST_AUTO_TEST_SUITE(circuitProcessing)

namespace
{
constexpr int kSwitchable = QZ_AudioObject::kSwitchable;

struct Rig
{
    // The layout comes before the circuit, process state and slot are fetched. The slot is held by
    // value, so a test can change its process function or voice for its own runs.
    explicit Rig(int matrixSlots = 0) : man(nullptr, 2, matrixSlots)
    {
        fx = new Module(&man, "FXU1: EffectUnit1", Shape{kSwitchable, 0, 2, 2, 16, 16});
        man.addModule(fx);
        man.layoutModules();
        main = man.getMainCircuit();
        state = man.getProcessState();
        slot = EngineTest::mainSlot(man);
    }
    // run(1, 2) covers the second and third quarter: samples 16 to 47 and control positions 4 to
    // 11.
    void run(int start, int count) { EngineTest::runChunk(man, slot, start, count); }
    // Each row has 16 control values. Lane j is found in row j + 1, so the four controller lanes
    // fill rows 1 to 4.
    float* buffer(int b) { return state->modBuffers + 16 * b; }
    float* channel(int c) { return state->workArea + 64 * c; }
    void fillDry(float left, float right)
    {
        for (int k = 0; k < 64; ++k)
        {
            channel(0)[k] = left;
            channel(1)[k] = right;
        }
    }
    // Port 3 is the first one after the three base ports, and it belongs to the rig's single
    // switchable child.
    void setSwitch(int value)
    {
        int port = 3;
        *static_cast<std::int32_t*>(main->getParameterValuePointer(port)) = value;
        float v = static_cast<float>(value);
        main->parameterChanged(&port, &v, nullptr);
    }
    QZ_ProcessSlot& fxSlot() { return main->globalHeader()->slots[0]; }
    // The fade units left occupy bits 16 to 27 of the slot flags; 0 means the switch has settled.
    int fadeLeft() { return (fxSlot().flags >> 16) & 0xfff; }

    QZ_AudioMan man;
    Module* fx;
    QZ_CircuitObject* main;
    QZ_ProcessState* state;
    QZ_ProcessSlot slot;
};

// Copies the bytes instead of casting the pointer, which would break the aliasing rules.
float bitsToFloat(std::uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
} // namespace

BOOST_AUTO_TEST_CASE(lanes_mode0_reachTheTargetAtTheEndOfTheChunk)
{
    Rig rig;
    rig.state->smoothingMode = 0;
    rig.main->receiveEvent(3, 0, 0.0f, 1.0f, 0);
    rig.run(0, 4);
    // The ramp is spread over the 16 positions and ends on the target: position 0 holds 1/16 and
    // position 15 holds 1. Sixteenths are exact in a float, so no tolerance is needed.
    for (int p = 0; p < 16; ++p)
        BOOST_TEST(rig.buffer(1)[p] == static_cast<float>(p + 1) / 16.0f);
    BOOST_TEST(rig.main->voiceHeader()->current[0] == 1.0f);
    BOOST_TEST(rig.state->modValues[1] == 1.0f);
    BOOST_TEST(rig.main->voiceHeader()->slope[0] == 0.0f);
}

BOOST_AUTO_TEST_CASE(lanes_mode1_cover30PercentOfTheRestPerChunk)
{
    Rig rig;
    rig.state->smoothingMode = 1;
    rig.main->receiveEvent(1, 0, 11.0f, 1.0f, 0);
    rig.run(0, 4);
    // Each full run covers 30 percent of what remains: 0 becomes 0.3, then 0.3 + 0.3 * 0.7 = 0.51.
    // The last position of the row and the published value both equal the lane's current value.
    BOOST_TEST(rig.main->voiceHeader()->current[3] == 0.3f, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(rig.buffer(4)[15] == rig.main->voiceHeader()->current[3]);
    rig.run(0, 4);
    BOOST_TEST(rig.main->voiceHeader()->current[3] == 0.51f, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(rig.state->modValues[4] == rig.main->voiceHeader()->current[3]);
}

struct SnapRow
{
    float target;
    bool snaps;
};
std::ostream& operator<<(std::ostream& os, const SnapRow& r)
{
    return os << r.target;
}
// The values lie just below and just above the epsilon of about 6.1039e-5, with both signs below
// it, which shows that the distance counts and not the direction.
const SnapRow kSnaps[] = {{6.0e-5f, true}, {-6.0e-5f, true}, {6.2e-5f, false}, {1.0e-3f, false}};

BOOST_DATA_TEST_CASE(lanes_snapWithinTheEpsilon, boost::unit_test::data::make(kSnaps), r)
{
    BOOST_TEST(bitsToFloat(0x38800200u) == 6.1039e-05f, boost::test_tools::tolerance(1e-4f));
    Rig rig;
    rig.state->smoothingMode = 0;
    rig.main->receiveEvent(3, 0, 0.0f, r.target, 0);
    rig.run(0, 4);
    // A snapped lane holds the target from position 0. Otherwise position 0 has covered a
    // sixteenth of the way, and both kinds end on the target.
    BOOST_TEST((rig.buffer(1)[0] == r.target) == r.snaps);
    BOOST_TEST(rig.buffer(1)[15] == r.target);
}

BOOST_AUTO_TEST_CASE(lanes_mode2_holdTheTargetWhenTheRampWouldPassIt)
{
    Rig rig;
    rig.state->smoothingMode = 2;
    // Such a long sample time makes one ramp step larger than the distance of 0.1. The lane then
    // takes the target at once and clears its slope, instead of overshooting.
    rig.state->sampleTime = 0.01f;
    rig.main->receiveEvent(2, 0, 0.0f, 0.1f, 0);
    rig.run(1, 2);
    for (int p = 4; p < 12; ++p)
        BOOST_TEST(rig.buffer(2)[p] == 0.1f);
    BOOST_TEST(rig.main->voiceHeader()->current[1] == 0.1f);
    BOOST_TEST(rig.main->voiceHeader()->slope[1] == 0.0f);
}

BOOST_AUTO_TEST_CASE(lanes_mode2_rampSmoothlyAndOnlySpeedUp)
{
    Rig rig;
    rig.state->smoothingMode = 2;
    rig.state->sampleTime = 1.0f / 44100.0f;
    rig.main->receiveEvent(3, 0, 0.0f, 0.5f, 0);
    rig.run(0, 4);
    const float first = rig.main->voiceHeader()->slope[0];
    BOOST_TEST(first > 0.0f);
    // Starting from 0 with a constant slope, 16 positions add up to 16 times that slope.
    BOOST_TEST(rig.buffer(1)[15] == 16.0f * first, boost::test_tools::tolerance(1e-4f));
    rig.run(0, 4);
    // The slope is carried over to the next run, where it may grow but not shrink while the lane
    // is still short of its target.
    BOOST_TEST(rig.main->voiceHeader()->slope[0] >= first);
    BOOST_TEST(rig.main->voiceHeader()->current[0] < 0.5f);
}

// Resting lanes, one chunk run, one thing disturbed, then the next chunk: every row's chunk ends
// with all four lanes on their targets, as a ramp from scratch leaves them.
struct RestRow
{
    const char* name;
    int firstStart, firstCount; // the chunk the lanes rested through
    int start, count;
    // A plain function pointer is enough, because the lambdas in the table capture nothing.
    void (*disturb)(Rig&);
};
std::ostream& operator<<(std::ostream& os, const RestRow& r)
{
    return os << r.name;
}
// Disturbed positions lie inside the run that follows: start 0, count 2 covers positions 0 to 7,
// so 7 is its last, and start 2, count 2 covers 8 to 15, so 8 is its first. The final two rows
// keep the lanes as they are and change the range instead.
const RestRow kRests[] = {
    {"nothing", 0, 2, 0, 2, [](Rig&) {}},
    {"nothing, whole row", 0, 4, 0, 4, [](Rig&) {}},
    {"a position of the chunk", 0, 2, 0, 2, [](Rig& rig) { rig.buffer(3)[7] = 0.75f; }},
    {"a position of a later chunk", 2, 2, 2, 2, [](Rig& rig) { rig.buffer(4)[8] = 0.75f; }},
    {"the value", 0, 2, 0, 2, [](Rig& rig) { rig.state->modValues[4] = 0.75f; }},
    {"a negative zero slope", 0, 2, 0, 2, [](Rig& rig) { rig.main->voiceHeader()->slope[1] = -0.0f; }},
    {"a negative zero level", 0, 2, 0, 2, [](Rig& rig) { rig.main->voiceHeader()->current[2] = -0.0f; }},
    {"the chunk's place", 0, 2, 1, 2, [](Rig&) {}},
    {"the chunk's length", 0, 2, 0, 1, [](Rig&) {}},
};

BOOST_DATA_TEST_CASE(lanes_atRestEndOnTheirTargetsWhateverWasDisturbed, boost::unit_test::data::make(kRests), r)
{
    const float targets[4] = {0.25f, -0.5f, 0.0f, 1.0f};
    for (const int mode : {0, 1, 2})
    {
        Rig rig;
        rig.state->smoothingMode = mode;
        rig.state->sampleTime = 1.0f / 44100.0f;
        QZ_CircuitVoiceHeader* lanes = rig.main->voiceHeader();
        // Equal target and current value put a lane at rest. The full run that follows fills the
        // whole rows before the shorter runs begin.
        for (int j = 0; j < 4; ++j)
            lanes->target[j] = lanes->current[j] = targets[j];
        rig.run(0, 4);
        rig.run(r.firstStart, r.firstCount);
        r.disturb(rig);
        rig.run(r.start, r.count);
        for (int j = 0; j < 4; ++j)
        {
            // Bits are compared because -0.0f == 0.0f is true, so a float comparison would miss a
            // negative zero left in a level or slope.
            const std::uint32_t bits = std::bit_cast<std::uint32_t>(targets[j]);
            BOOST_TEST(std::bit_cast<std::uint32_t>(lanes->current[j]) == bits, "mode " << mode << " lane " << j);
            BOOST_TEST(std::bit_cast<std::uint32_t>(lanes->slope[j]) == 0u, "mode " << mode << " lane " << j);
            BOOST_TEST(std::bit_cast<std::uint32_t>(rig.state->modValues[1 + j]) == bits);
            // Just the positions of the last run are checked; start 1, count 2 gives 4 to 11.
            for (int p = 4 * r.start; p < 4 * (r.start + r.count); ++p)
                BOOST_TEST(std::bit_cast<std::uint32_t>(rig.buffer(1 + j)[p]) == bits, "lane " << j << " at " << p);
        }
        // The voice header remembers the range of the latest run.
        BOOST_TEST(lanes->chunkStart == r.start);
        BOOST_TEST(lanes->chunkCount == r.count);
    }
}

BOOST_AUTO_TEST_CASE(plainProcessing_leavesSettledLanesAlone)
{
    Rig rig;
    rig.main->setRampMode(0);
    // The rig's slot still holds the function fetched during setup, so it has to be fetched again
    // after the ramp mode changes.
    rig.slot.process = rig.main->getProcessFunction(rig.state);
    BOOST_TEST(rig.slot.process == &QZ_CircuitObject::processPlain);
    // 9 is a marker no lane would produce here, so finding it after the run proves that the
    // settled lane's row was not written.
    for (int p = 0; p < 16; ++p)
        rig.buffer(1)[p] = 9.0f;
    rig.state->modValues[1] = 9.0f;
    rig.run(0, 4);
    BOOST_TEST(rig.buffer(1)[7] == 9.0f);
    // A moving lane is written, but modValues is not.
    rig.state->sampleTime = 0.01f;
    rig.main->receiveEvent(3, 0, 0.0f, 0.1f, 0);
    rig.run(0, 4);
    BOOST_TEST(rig.buffer(1)[0] == 0.1f);
    BOOST_TEST(rig.state->modValues[1] == 9.0f);
}

BOOST_AUTO_TEST_CASE(crossfade_switchingOffFadesFromWetToDryOver511Units)
{
    Rig rig;
    // A constant wet signal of 1 turns the output into a direct reading of the mix.
    rig.fx->output = 1.0f;
    rig.setSwitch(0);
    BOOST_TEST(rig.fadeLeft() == 511);
    int sample = 0;
    // 511 units of 16 samples make a fade of 8176 samples. These 127 full runs use 508 units and
    // leave 3.
    for (int chunk = 0; chunk < 127; ++chunk)
    {
        rig.fillDry(0.25f, -0.5f);
        rig.run(0, 4);
        for (int k = 0; k < 64; k += 21, sample += 21)
        {
            const float wet = 1.0f - static_cast<float>(chunk * 64 + k) / 8176.0f;
            // The output is dry + (wet signal - dry) * wet. On the left that is 0.25 + 0.75 * wet,
            // on the right -0.5 + 1.5 * wet.
            BOOST_TEST(rig.channel(0)[k] == 0.25f + 0.75f * wet, boost::test_tools::tolerance(2e-4f));
            BOOST_TEST(rig.channel(1)[k] == -0.5f + 1.5f * wet, boost::test_tools::tolerance(2e-4f));
        }
    }
    BOOST_TEST(rig.fadeLeft() == 3);
    rig.fillDry(0.25f, -0.5f);
    // This run is 4 units long but 3 are left; the counter stops at 0 and the rest of the block is
    // dry.
    rig.run(0, 4);
    BOOST_TEST(rig.fadeLeft() == 0);
    BOOST_TEST(rig.channel(0)[63] == 0.25f, boost::test_tools::tolerance(1e-3f));
    // Faded out: the child no longer runs and its channels keep the input.
    const int runs = rig.fx->runs;
    rig.fillDry(0.25f, -0.5f);
    rig.run(0, 4);
    BOOST_TEST(rig.fx->runs == runs);
    BOOST_TEST(rig.channel(0)[10] == 0.25f);
}

BOOST_AUTO_TEST_CASE(crossfade_switchingBackOnReversesFromTheSameMix)
{
    Rig rig;
    rig.fx->output = 1.0f;
    rig.setSwitch(0);
    // One quarter at a time, stepping through the block: 111 units leave 511 - 111 = 400.
    for (int unit = 0; unit < 111; ++unit)
    {
        rig.fillDry(0.0f, 0.0f);
        rig.run(unit % 4, 1);
    }
    BOOST_TEST(rig.fadeLeft() == 400);
    rig.setSwitch(1);
    // The direction changes but the mix does not: 400 units left of a fade-out are the same point
    // as 511 - 400 = 111 left of a fade-in.
    BOOST_TEST(rig.fadeLeft() == 111);
    rig.fillDry(0.0f, 0.0f);
    rig.run(0, 1);
    // With silent input and a wet signal of 1 the sample equals the mix, which picks up at 400/511
    // without a jump.
    BOOST_TEST(rig.channel(0)[0] == 400.0f / 511.0f, boost::test_tools::tolerance(1e-5f));
    // Starts at 1 because the run above has already used the first of the 111 units.
    for (int unit = 1; unit < 111; ++unit)
    {
        rig.fillDry(0.0f, 0.0f);
        rig.run(unit % 4, 1);
    }
    BOOST_TEST(rig.fadeLeft() == 0);
    BOOST_TEST((rig.fxSlot().flags & 1) == 1);
    rig.fillDry(0.0f, 0.0f);
    rig.run(0, 4);
    BOOST_TEST(rig.channel(0)[40] == 1.0f);
}

BOOST_AUTO_TEST_CASE(crossfade_keepsItsDrySignalInTheStateItIsGiven)
{
    Rig rig;
    rig.fx->output = 1.0f;
    rig.setSwitch(0);
    // A job's own state: its own work channels and rows, the rest shared.
    QZ_ProcessState job = *rig.state;
    alignas(16) float work[4 * 64] = {};
    alignas(16) float rows[8 * 64] = {};
    job.workArea = work;
    job.rowArea = rows;
    for (int k = 0; k < 64; ++k)
        work[k] = 0.5f;
    // The 7s in the shared rows and the -3s in the shared channels are markers that must survive
    // the call.
    for (int k = 0; k < 8 * 64; ++k)
        rig.state->rowArea[k] = 7.0f;
    rig.fillDry(-3.0f, -3.0f);

    int start = 0;
    int count = 4;
    QZ_CircuitObject::crossfadeChild(&start, &count, &rig.fxSlot(), &job);
    for (int k = 0; k < 8 * 64; ++k)
        BOOST_REQUIRE(rig.state->rowArea[k] == 7.0f);
    // The dry input of 0.5 was saved in the job's own rows before the child overwrote the channel.
    BOOST_TEST(rows[10] == 0.5f);
    BOOST_TEST(work[0] == 1.0f, boost::test_tools::tolerance(1e-6f));
    // At sample 63 the wet share is still 1 - 63/8176, so the mix lies just under 1 and well above
    // the dry 0.5.
    BOOST_TEST(work[63] > 0.5f);
    BOOST_TEST(work[63] < 1.0f);
    BOOST_TEST(rig.channel(0)[5] == -3.0f);
    // Progress is kept in the slot's flags and not in the state: 511 - 4 = 507, even though the
    // job used its own copy of the state.
    BOOST_TEST(rig.fadeLeft() == 507);
}

BOOST_AUTO_TEST_CASE(switchedOffChild_stillPublishesItsLastModulationValues)
{
    Rig rig;
    rig.setSwitch(0);
    // Clears the fade counter so that the child is fully off at once, without running 511 units
    // first.
    rig.fxSlot().flags &= ~0xfff0000;
    const int first = rig.fx->getFirstModOutput();
    // run(1, 2) ends at position 11, and the value standing there is what gets published.
    rig.buffer(first)[11] = 3.0f;
    rig.buffer(first + 1)[11] = 4.0f;
    rig.run(1, 2);
    BOOST_TEST(rig.fx->runs == 0);
    BOOST_TEST(rig.state->modValues[first] == 3.0f);
    BOOST_TEST(rig.state->modValues[first + 1] == 4.0f);
}

BOOST_AUTO_TEST_CASE(children_runWithTheCircuitsVoiceByte)
{
    Rig rig;
    rig.slot.voice = 7;
    rig.run(0, 4);
    // The circuit hands its own voice byte on to the child's slot when it runs.
    BOOST_TEST(rig.fxSlot().voice == 7);
    BOOST_TEST(rig.fx->runs == 1);
    BOOST_TEST(rig.state->modValues[rig.fx->getFirstModOutput() + 1] == 2.0f);
}

// Sets up one modulation from the mod wheel lane to a float that the child watches while it runs.
// Amount 100 times scale 0.01 gives a depth of 1, the whole range from 0 to 1. Smoothing mode 0
// brings the lane to its target within the first full run.
struct MatrixRig : Rig
{
    MatrixRig() : Rig(1)
    {
        state->smoothingMode = 0;
        QZ_ModMatrixSlot& m = state->matrixSlots[0];
        m.source = 1; // the mod wheel lane
        m.target = 0;
        m.amount = 100.0f;
        m.viaSource = 0;
        m.targetValue = &cell;
        m.scale = 0.01f;
        m.minimum = 0.0f;
        m.maximum = 1.0f;
        // Matrix slot 0 is entered in both lists because the change is applied before the child
        // runs and taken back afterwards.
        state->applyCounts[0] = 1;
        state->applyLists[0] = 0;
        state->restoreCounts[0] = 1;
        state->restoreLists[0] = 0;
        fx->watched = &cell;
    }
    float cell = 0.5f;
};

BOOST_AUTO_TEST_CASE(matrix_raisesTheTargetForTheChunkAndRestoresIt)
{
    MatrixRig rig;
    rig.main->receiveEvent(3, 0, 0.0f, 1.0f, 0);
    rig.run(0, 4);
    // Unclamped, the sum would be 0.5 + 1 * 100 * 0.01 = 1.5.
    BOOST_TEST(rig.fx->seenTarget == 1.0f); // 0.5 + whole range, clamped
    BOOST_TEST(rig.cell == 0.5f);
    // With the applied amount back at 0, the next run starts from the plain value.
    BOOST_TEST(rig.state->matrixSlots[0].applied == 0);
}

BOOST_AUTO_TEST_CASE(matrix_viaSourceScalesTheDepth)
{
    MatrixRig rig;
    rig.state->matrixSlots[0].viaSource = 4; // expression lane, at 0
    // A via amount of 50 with its source at 0 leaves half of the depth: 0.002 * 100 * 0.5 = 0.1,
    // so the child sees 0.6.
    rig.state->matrixSlots[0].viaAmount = 50.0f;
    rig.state->matrixSlots[0].scale = 0.002f;
    rig.main->receiveEvent(3, 0, 0.0f, 1.0f, 0);
    rig.run(0, 4);
    BOOST_TEST(rig.fx->seenTarget == 0.5f + 0.002f * 100.0f * 0.5f, boost::test_tools::tolerance(1e-6f));
}

BOOST_AUTO_TEST_CASE(matrix_keepsAValueSetWhileTheChunkRan)
{
    MatrixRig rig;
    // The child writes 0.7 into the cell during its run. Restoring must notice that the cell no
    // longer holds the modulated value and leave it, or the new setting would be lost.
    rig.fx->overwrite = true;
    rig.fx->overwriteValue = 0.7f;
    rig.main->receiveEvent(3, 0, 0.0f, 1.0f, 0);
    rig.run(0, 4);
    BOOST_TEST(rig.cell == 0.7f);
}

namespace
{
// Writes its calls to a log shared by reference, so one vector shows the order across several
// modulators and must outlive them.
class Modulator : public QZ_Modulator
{
public:
    Modulator(std::vector<std::string>& inLog, const char* inName, bool inChanges)
        : log(inLog), name(inName), changes(inChanges)
    {
    }
    bool applyModulation(QZ_AudioObject*, int controlIndex, QZ_ProcessState*) override
    {
        log.push_back(name + " apply " + std::to_string(controlIndex));
        return changes;
    }
    void restoreModulation(QZ_AudioObject*) override { log.push_back(name + " restore"); }

    std::vector<std::string>& log;
    std::string name;
    bool changes;
};

// Has two bases, so it can be sent as an audio object and linked as a modulator. It is never added
// to a circuit, which is why a null manager will do.
class ModulatorModule : public Module, public Modulator
{
public:
    ModulatorModule(std::vector<std::string>& log, const char* name, bool changes)
        : Module(nullptr, "MOD: Mod"), Modulator(log, name, changes)
    {
    }
};
} // namespace

BOOST_AUTO_TEST_CASE(modulators_wrapActiveChildrenAndRestoreBackwards)
{
    Rig rig;
    std::vector<std::string> log;
    // One modulator reports no change and the other a change; the log below shows that both are
    // restored regardless.
    ModulatorModule first(log, "first", false);
    ModulatorModule second(log, "second", true);
    first.nextModulator = &second;
    second.previousModulator = &first;
    // The chain is linked by hand in both directions, and the circuit accepts as head just the
    // modulator without a predecessor.
    rig.main->receiveMessage(&second, 22, 0, nullptr); // has a previous: not the head
    BOOST_TEST(rig.main->getModulatorHead() == nullptr);
    rig.main->receiveMessage(&first, 22, 0, nullptr);
    // The two bases sit at different addresses inside the object, so the cast picks the modulator
    // part for the comparison.
    BOOST_TEST(rig.main->getModulatorHead() == static_cast<QZ_Modulator*>(&first));

    rig.run(1, 2); // inactive child: no calls
    BOOST_TEST(log.empty());
    rig.fx->addActivity(true);
    rig.run(1, 2);
    // Applying follows the next links and restoring goes back the other way, so nested changes
    // unwind in reverse. The control index is the last position of the run: 4 * (1 + 2) - 1 = 11.
    BOOST_TEST(log == (std::vector<std::string>{"first apply 11", "second apply 11", "second restore", "first restore"}),
               boost::test_tools::per_element());
}

BOOST_AUTO_TEST_SUITE_END()
