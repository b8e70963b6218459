// Circuit objects: ports and switches of switchable children, channel splits and the process order.
#include "EngineTestSupport.h"
#include "StdoutCapture.h"
#include "TestSupport.h"

#include "QZ_AudioMan.h"
#include "QZ_CircuitObject.h"
#include "QZ_ModSourceInfo.h"
#include "QZ_ProcessState.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>

using EngineTest::Module;
using EngineTest::Shape;

// Builds small circuits from stub modules and checks what the circuit object records about them:
// its list of ports, its slots and their order, the fade state of switched children and the
// targets of its controller lanes. Modules go in first and are then laid out or given an arena,
// and headers and value pointers are read after that. Changes then enter through parameters,
// events, messages or direct calls, and the tests read the result back from the circuit's global
// and voice headers. Refused requests are recognised by their trace text together with unchanged
// counts.
BOOST_AUTO_TEST_SUITE(circuitObject)

namespace
{
constexpr int kSwitchable = QZ_AudioObject::kSwitchable;
constexpr int kSplit = QZ_AudioObject::kChannelSplitChild;

// A manager whose main circuit holds "LFOG: LFO" and "FXU1: EffectUnit1" (both switchable)
// around a plain module, laid out.
struct SwitchRig
{
    // Slots follow the order of the addModule calls, so lfo gets slot 0, plain slot 1 and fx slot
    // 2; the order tests below rely on these numbers. The main circuit is fetched once the layout
    // is done.
    SwitchRig()
    {
        lfo = new Module(&man, "LFOG: LFO", Shape{kSwitchable, 0, 1, 0, 16, 16});
        plain = new Module(&man, "PLN: Plain", Shape{0, 0, 1, 0, 16, 16});
        fx = new Module(&man, "FXU1: EffectUnit1", Shape{kSwitchable, 0, 2, 0, 16, 16});
        man.addModule(lfo);
        man.addModule(plain);
        man.addModule(fx);
        man.layoutModules();
        main = man.getMainCircuit();
    }
    // Stores the integer in the port's cell first and then announces the same value as a float, so
    // cell and notification agree when the circuit reacts.
    void setSwitch(int port, int value)
    {
        *static_cast<std::int32_t*>(main->getParameterValuePointer(port)) = value;
        float v = static_cast<float>(value);
        main->parameterChanged(&port, &v, nullptr);
    }
    // Searches the slots for the child's pointer and returns the first match by reference, so
    // callers can edit the live slot. A child spread over several slots would yield its first one.
    QZ_ProcessSlot& slotOf(QZ_AudioObject* object)
    {
        QZ_CircuitGlobalHeader* header = main->globalHeader();
        for (int i = 0; i < header->numSlots; ++i)
            if (header->slots[i].object == object)
                return header->slots[i];
        throw "no slot";
    }

    // Declared before the module pointers and built before the constructor body runs, because the
    // modules are given its address.
    QZ_AudioMan man{nullptr, 2, 0};
    Module* lfo;
    Module* plain;
    Module* fx;
    QZ_CircuitObject* main;
};

// Keeps the latest routing notification. The starting values null and -1 let a test tell "no call
// yet" from a call with routing 0.
class RoutingMan : public QZ_AudioMan
{
public:
    RoutingMan() : QZ_AudioMan(nullptr, 2, 0) {}
    void circuitRoutingChanged(QZ_CircuitObject* circuit, int routing) override
    {
        lastCircuit = circuit;
        lastRouting = routing;
    }
    QZ_CircuitObject* lastCircuit = nullptr;
    int lastRouting = -1;
};
} // namespace

BOOST_AUTO_TEST_CASE(ports_baseParametersThenOneSwitchPerSwitchableChild)
{
    SwitchRig rig;
    // Three base ports plus one switch for each of the two switchable children make 5. The plain
    // module gets no port, and a switch is labelled with "#" and the part of the module name
    // before the colon.
    BOOST_TEST(rig.main->getNumParameters() == 5);
    const char* shortNames[] = {"CcOp", "RnDm", "RnDmB", "#LFOG", "#FXU1"};
    const char* names[] = {"Output", "Random", "Randomize", "Active #LFOG", "Active #FXU1"};
    for (int p = 0; p < 5; ++p)
    {
        QZ_ParameterInfo* info = rig.main->getParameterInfo(p);
        BOOST_REQUIRE(info);
        BOOST_TEST(std::string(info->shortName) == shortNames[p]);
        BOOST_TEST(std::string(info->name) == names[p]);
    }
    // Switches default to on. Valid ports here are 0 to 4, and asking for port 5 yields null
    // instead of a record.
    BOOST_TEST(rig.main->getParameterInfo(3)->defaultValue == 1.0f);
    BOOST_TEST(rig.main->getParameterInfo(5) == nullptr);
}

BOOST_AUTO_TEST_CASE(ports_selectorBeforeSwitchesAndSyncTriggerLast)
{
    RoutingMan man;
    QZ_CircuitObject circuit(&man, "sub: Sub", 2, 0);
    // Selector and extra parameter are both requested before the child exists, yet the child's
    // switch ends up between them: base ports 0 to 2, selector 3, switch 4, sync trigger 5. Port
    // numbers therefore don't follow the order of these calls.
    circuit.addSelectorParameter(3);
    circuit.addExtraParameter();
    circuit.addChild(new Module(&man, "LFO1: Lfo", Shape{kSwitchable, 0, 1, 0, 16, 16}));
    EngineTest::Arena arena(circuit);
    BOOST_TEST(circuit.getNumParameters() == 6);
    BOOST_TEST(std::string(circuit.getParameterInfo(3)->shortName) == "CrcR");
    // Three choices are numbered from 0, so the highest selectable value is 2.
    BOOST_TEST(circuit.getParameterInfo(3)->maxValue == 2.0f);
    BOOST_TEST(std::string(circuit.getParameterInfo(4)->shortName) == "#LFO1");
    BOOST_TEST(std::string(circuit.getParameterInfo(5)->name) == "Sync Trigger");

    *static_cast<std::int32_t*>(circuit.getParameterValuePointer(3)) = 2;
    int port = 3;
    float value = 2.0f;
    circuit.parameterChanged(&port, &value, nullptr);
    BOOST_TEST(man.lastCircuit == &circuit);
    BOOST_TEST(man.lastRouting == 2);
    // The port's value pointer is the header field itself, so a write through the port lands
    // directly in syncTrigger.
    BOOST_TEST(circuit.getParameterValuePointer(5) == &circuit.globalHeader()->syncTrigger);
}

BOOST_AUTO_TEST_CASE(addChild_refusesAChildNeedingMoreChannels)
{
    QZ_AudioMan man(nullptr, 2, 0);
    QZ_CircuitObject circuit(&man, "sub: Sub", 2, 0);
    auto* wide = new Module(&man, "W: Wide", Shape{0, 0, 4});
    TestSupport::TraceCapture trace;
    // The child asks for 4 channels in a circuit of 2. It is turned down before it is linked or
    // given a slot, which is why the test still owns it and deletes it at the end.
    BOOST_TEST(!circuit.addChildChecked(wide));
    BOOST_TEST(trace.contains("CIRCUIT ERROR: AudioObject W: Wide needs more Channels than available! 4 vs 2"));
    BOOST_TEST(circuit.getFirstChild() == nullptr);
    BOOST_TEST(circuit.getNumSlots() == 0);
    delete wide;
}

BOOST_AUTO_TEST_CASE(channelSplit_givesSplitChildrenOneSlotPerChannelGroup)
{
    QZ_AudioMan man(nullptr, 4, 0);
    QZ_CircuitObject circuit(&man, "sub: Split", 4, 0);
    circuit.setChannelSplit(1);
    auto* mono = new Module(&man, "M: Mono", Shape{kSplit, 0, 1, 0, 16, 16});
    auto* stereo = new Module(&man, "S: Stereo", Shape{kSplit, 0, 2, 0, 16, 16});
    auto* whole = new Module(&man, "W: Whole", Shape{0, 0, 2, 0, 16, 16});
    circuit.addChild(mono);
    circuit.addChild(stereo);
    circuit.addChild(whole);
    // With 4 channels, the one-channel split child needs 4 slots and the two-channel one needs 2.
    // The last child lacks the split flag and keeps a single slot although it has two channels: 4
    // + 2 + 1 = 7.
    BOOST_TEST(circuit.getNumSlots() == 7);
    EngineTest::Arena arena(circuit);
    QZ_CircuitGlobalHeader* header = circuit.globalHeader();
    // Offsets advance by the child's own channel count: 0, 1, 2, 3 for mono and 0, 2 for stereo.
    // The copy number advances by one, so stereo's second slot uses channel 2 but voice copy 1.
    const int offsets[] = {0, 1, 2, 3, 0, 2, 0};
    QZ_AudioObject* owners[] = {mono, mono, mono, mono, stereo, stereo, whole};
    const int copies[] = {0, 1, 2, 3, 0, 1, 0};
    for (int i = 0; i < 7; ++i)
    {
        BOOST_TEST(header->slots[i].object == owners[i]);
        BOOST_TEST(header->slots[i].inputChannel == offsets[i]);
        BOOST_TEST(header->slots[i].outputChannel == offsets[i]);
        BOOST_TEST(header->slots[i].voiceData == owners[i]->getVoiceData(copies[i]));
        BOOST_TEST(header->order[i] == i);
    }
    // Copies 0 and 3 are three steps apart, so 48 bytes means 16 bytes per voice copy.
    BOOST_TEST(static_cast<char*>(mono->getVoiceData(3)) - static_cast<char*>(mono->getVoiceData(0)) == 48);
}

BOOST_AUTO_TEST_CASE(setModule_refusesToGrowTheOrderPastItsSlots)
{
    SwitchRig rig;
    QZ_CircuitGlobalHeader* header = rig.main->globalHeader();
    BOOST_TEST(header->orderCount == 3);
    // The last entry that fits. Comparing it later shows that the refused call did not overwrite
    // it.
    const std::int32_t guard = header->order[3 - 1];
    {
        TestSupport::TraceCapture trace;
        // After layout the order already holds 3 entries for 3 slots, so even a known module can't
        // be appended.
        rig.main->setModule("PLN: Plain", 1, 1);
        BOOST_TEST(trace.contains("QZ_CircuitObject::setModule( 'PLN: Plain' ) failed\n"));
    }
    BOOST_TEST(header->orderCount == 3);
    BOOST_TEST(header->order[2] == guard);

    // Emptying the order makes room again. setModule then appends slot numbers in call order, fx
    // giving 2 and lfo giving 0, and stores its second and third arguments as the slot's input and
    // output channel.
    rig.main->setProcessOrderCount(0);
    rig.main->setModule("FXU1: EffectUnit1", 0, 1);
    rig.main->setModule("LFOG: LFO", 1, 0);
    rig.main->setModule("PLN: Plain", 0, 0);
    BOOST_TEST(header->orderCount == 3);
    BOOST_TEST(header->order[0] == 2);
    BOOST_TEST(header->order[1] == 0);
    BOOST_TEST(rig.slotOf(rig.fx).outputChannel == 1);
    BOOST_TEST(rig.slotOf(rig.lfo).inputChannel == 1);
    {
        TestSupport::TraceCapture trace;
        // The three calls above have filled the order once more, so a fourth is refused.
        rig.main->setModule("LFOG: LFO", 0, 0);
        BOOST_TEST(trace.contains("setModule( 'LFOG: LFO' ) failed"));
    }
    BOOST_TEST(header->orderCount == 3);
}

struct OrderCountRow
{
    int asked;
    int stored;
};
// Boost prints the row through this operator when a data case reports, so the requested count
// identifies the row.
std::ostream& operator<<(std::ostream& os, const OrderCountRow& r)
{
    return os << r.asked;
}
// The stored count is clamped to 0 up to the rig's 3 slots: -5 becomes 0, while 4 and 1000 become
// 3.
const OrderCountRow kOrderCounts[] = {{-5, 0}, {0, 0}, {2, 2}, {3, 3}, {4, 3}, {1000, 3}};

BOOST_DATA_TEST_CASE(setProcessOrderCount_staysWithinTheSlots, boost::unit_test::data::make(kOrderCounts), r)
{
    SwitchRig rig;
    rig.main->setProcessOrderCount(r.asked);
    BOOST_TEST(rig.main->globalHeader()->orderCount == r.stored);
}

BOOST_AUTO_TEST_CASE(setModule_unknownNameKeepsTheOrder)
{
    SwitchRig rig;
    // The order is emptied first so that the refusal can come from the unknown name and not from a
    // full order.
    rig.main->setProcessOrderCount(0);
    TestSupport::TraceCapture trace;
    rig.main->setModule("NOPE: Nothing", 0, 0);
    BOOST_TEST(trace.contains("QZ_CircuitObject::setModule( 'NOPE: Nothing' ) failed"));
    BOOST_TEST(rig.main->globalHeader()->orderCount == 0);
}

struct SwitchRow
{
    const char* why;
    std::int32_t before;
    int value;
    std::int32_t after;
};
std::ostream& operator<<(std::ostream& os, const SwitchRow& r)
{
    return os << r.why;
}
// Bit 0 is the switch and the bits from 16 up count the fade units left, out of 511 (0x1FF). A
// change flips bit 0 and stores 511 minus what was left: 0x190 is 400, so reversing leaves 111, or
// 0x6F. A settled slot has 0 left and so starts at the full 511.
const SwitchRow kSwitchRows[] = {
    {"settledOnStartsAFullFadeOut", 0x3, 0, 0x1FF0002},
    {"settledOffStartsAFullFadeIn", 0x2, 1, 0x1FF0003},
    {"fadeOutAt400ReversesWith111Left", 0x1900002, 1, 0x6F0003},
    {"otherBitsStay", 0x10000023, 0, 0x11FF0022},
    {"sameValueChangesNothing", 0x1900002, 0, 0x1900002},
};

BOOST_DATA_TEST_CASE(switchChange_setsTheFadeFromWhereItStands, boost::unit_test::data::make(kSwitchRows), r)
{
    SwitchRig rig;
    QZ_ProcessSlot& slot = rig.slotOf(rig.fx);
    // Slot flags and parameter cell are both set to the row's earlier state, so the switch change
    // starts from a consistent pair.
    slot.flags = r.before;
    *static_cast<std::int32_t*>(rig.main->getParameterValuePointer(4)) = r.before & 1;
    // Counted as a difference, since setting up the rig may already have prepared the child.
    const int preparedBefore = rig.fx->prepared;
    rig.setSwitch(4, r.value);
    BOOST_TEST(slot.flags == r.after);
    // A child being switched on is prepared first.
    BOOST_TEST(rig.fx->prepared - preparedBefore == ((r.value == 1 && (r.before & 1) == 0) ? 1 : 0));
}

BOOST_AUTO_TEST_CASE(switchChange_beyondTheSwitchesIsReported)
{
    SwitchRig rig;
    TraceCapture printed;
    // The rig's two switches are ports 3 and 4, so 5 is the first port past them.
    int port = 5;
    float value = 0.0f;
    rig.main->parameterChanged(&port, &value, nullptr);
    BOOST_TEST(printed.text() == "FATAL ERROR: QZ_CircuitObject got bypass info for non-existing Module\n");
}

BOOST_AUTO_TEST_CASE(randomizeButton_printsAndRandomizesOnlyWhenPressed)
{
    SwitchRig rig;
    int port = 2;
    float value = 0.0f;
    {
        StdoutCapture printed;
        rig.main->parameterChanged(&port, &value, nullptr);
        BOOST_TEST(printed.text().empty());
    }
    // The header field is set before the notification, as for a pressed button. The comparison
    // below covers the whole captured text, so extra output would fail it.
    rig.main->globalHeader()->randomize = 1;
    value = 1.0f;
    TraceCapture printed;
    rig.main->parameterChanged(&port, &value, nullptr);
    BOOST_TEST(printed.text() == "randomizing...\n");
}

BOOST_AUTO_TEST_CASE(modulationInUse_answersForSwitchedChildren)
{
    SwitchRig rig;
    rig.setSwitch(4, 0);
    // The child counts as unused as soon as its switch is off, although its fade-out has just
    // begun. The neighbour that is still on is unaffected.
    BOOST_TEST(!rig.main->isModulationUsed(rig.fx->getModuleIndex()));
    BOOST_TEST(rig.main->isModulationUsed(rig.lfo->getModuleIndex()));
    BOOST_TEST(!rig.main->isModulationUsed(99));
    BOOST_TEST(rig.main->isModulationUsed(0));
    // A switched-off child is not prepared by prepareAll's circuit test either.
    BOOST_TEST(!rig.fx->isModulationUsed(0));
}

// For type 1, value1 is the controller number that picks the lane; value2 carries the new level in
// the rows that set one.
struct EventRow
{
    const char* why;
    int type;
    float value1;
    float value2;
    int lane; // -1: no lane changes
};
std::ostream& operator<<(std::ostream& os, const EventRow& r)
{
    return os << r.why;
}
const EventRow kEvents[] = {
    {"modWheel", 3, 1.0f, 0.25f, 0},
    {"pitchBend", 2, 0.0f, -0.5f, 1},
    {"breathController2", 1, 2.0f, 0.75f, 2},
    {"expressionController11", 1, 11.0f, 0.5f, 3},
    {"volumeController7Ignored", 1, 7.0f, 0.5f, -1},
    {"noteIgnored", 0, 60.0f, 1.0f, -1},
};

BOOST_DATA_TEST_CASE(controllerEvents_setLaneTargets, boost::unit_test::data::make(kEvents), r)
{
    SwitchRig rig;
    QZ_CircuitVoiceHeader* lanes = rig.main->voiceHeader();
    // A non-zero slope in each lane makes the reset visible: a new target clears the slope of its
    // own lane, and 0.125 must survive in the other three.
    for (int j = 0; j < 4; ++j)
        lanes->slope[j] = 0.125f;
    rig.main->receiveEvent(r.type, 0, r.value1, r.value2, 0);
    for (int j = 0; j < 4; ++j)
    {
        BOOST_TEST(lanes->target[j] == (j == r.lane ? r.value2 : 0.0f));
        BOOST_TEST(lanes->slope[j] == (j == r.lane ? 0.0f : 0.125f));
    }
}

BOOST_AUTO_TEST_CASE(message11_refetchesTheProcessFunctionOfThatModule)
{
    SwitchRig rig;
    // Both pointers are cleared so that a refill can be seen. The message carrying fx's global
    // data restores fx alone, and the later one with null data reaches lfo as well.
    rig.slotOf(rig.fx).process = nullptr;
    rig.slotOf(rig.lfo).process = nullptr;
    rig.man.sendMessage(0, 11, 3, rig.fx->getGlobalData());
    BOOST_TEST(rig.slotOf(rig.fx).process == &Module::write);
    BOOST_TEST(rig.slotOf(rig.lfo).process == nullptr);
    rig.man.sendMessage(0, 11, 0, nullptr);
    BOOST_TEST(rig.slotOf(rig.lfo).process == &Module::write);
}

BOOST_AUTO_TEST_CASE(modOutputs_nameTheFourControllerLanes)
{
    SwitchRig rig;
    QZ_ModSourceInfo info{};
    // Outputs are numbered from 0 here, so 1 is the pitch wheel and 3 is expression.
    rig.main->getModOutputInfo(1, &info);
    BOOST_TEST(std::string(info.name) == "PitchWheel");
    BOOST_TEST(info.flags == 0x50001);
    rig.main->getModOutputInfo(3, &info);
    BOOST_TEST(std::string(info.name) == "Expression");
    // Index 5 lies past the lanes 0 to 3 and is answered with a different name and different
    // flags.
    rig.main->getModOutputInfo(5, &info);
    // Cut to the record's 23 characters.
    BOOST_TEST(std::string(info.name) == "main: Main Loop Circuit");
    BOOST_TEST(info.flags == 0xa0000);
}

BOOST_AUTO_TEST_SUITE_END()
