// The voice circuit's parameters, switches and voice modes.
#include "EngineTestSupport.h"
#include "TestSupport.h"

#include "QZ_AudioMan.h"
#include "QZ_ModSourceInfo.h"
#include "QZ_VoiceCircuitMin.h"
#include "TraceCapture.h"
#include "note_scheduler.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>
#include <thread>
#include <vector>

using EngineTest::Module;
using EngineTest::Shape;

// Builds a voice circuit inside a small audio manager and checks how parameters, incoming events
// and mode changes act on its globals, voice records and note scheduler. Apart from two cases that
// need no full setup, a VoiceRig does the building; a case then writes memory directly, calls one
// method and reads the records back. A parameter change takes two steps, the write to memory and
// the call of parameterChanged, and a change of voices, stack or mode then waits for
// applyPendingVoiceMode or the process function. Notes enter through receiveEvent and wait in the
// scheduler until drain or one of the schedule methods takes them out.
BOOST_AUTO_TEST_SUITE(voiceCircuit)

namespace
{
constexpr int kSwitchable = QZ_AudioObject::kSwitchable;

// Selects which voice section the rig asks for. Default makes no call at all, so the circuit keeps
// the section it was constructed with, the one with 132 parameters.
enum class Section
{
    Default,
    Full,
    Reduced,
    Minimal
};

// The product's shape: "VCC: VoiceCircuit" with 16 slots, one reserve block and 2 + 2
// channels, holding a vibrato LFO and three oscillators that can be switched off.
struct VoiceRig
{
    // Chooses the section before the children are added and the modules laid out, and reads the
    // globals and voice records after the layout. It ends with the start values applied and an
    // empty call log, so a case sees nothing but its own effects.
    explicit VoiceRig(Section section = Section::Full, bool explicitCounts = false)
    {
        vcc = new QZ_VoiceCircuitMin(&man, "VCC: VoiceCircuit", 16, 1, 2, 2);
        if (section == Section::Full)
            vcc->useFullVoiceSection();
        else if (section == Section::Reduced)
            vcc->useReducedVoiceSection(true);
        else if (section == Section::Minimal)
            vcc->useMinimalVoiceSection();
        vcc->setExplicitVoiceCounts(explicitCounts);
        receiver = new Module(&man, "ENV1: Env", Shape{QZ_AudioObject::kVoiceEventReceiver, 0, 1, 0, 16, 16});
        vcc->addChild(receiver);
        // Each of these children adds one switch parameter behind the section's own, in this
        // order. With the 29 parameters of the full section, VBR gets port 29 and CSO3 port 32.
        for (const char* name : {"VBR: Vibrato", "CSO1: Osc1", "CSO2: Osc2", "CSO3: Osc3"})
            vcc->addChild(new Module(&man, name, Shape{kSwitchable, 0, 2, 0, 32, 16}));
        man.addModule(vcc);
        man.layoutModules();
        g = vcc->globals();
        voices = vcc->voiceRecords();
        // This is a choice, not a count: 0, 1 and 2 stand for 4, 8 and 16 voices.
        g->voices = 2;
        g->voiceStack = 1;
        set(0, 2);
        // Applied here so that no mode change is still waiting when a case starts; otherwise a
        // check of isVoiceModePending would see the rig's own setup.
        vcc->applyPendingVoiceMode();
        // Drops whatever the setup logged, because cases compare the whole log with an exact list.
        EngineTest::callLog().clear();
    }
    // Sets a voice-section integer the way the parameter manager does.
    void set(int port, int value)
    {
        *static_cast<std::int32_t*>(vcc->getParameterValuePointer(port)) = value;
        // Memory holds the integer while the notification carries the same number as a float. The
        // method suits integer ports alone: writing an int32 into a float parameter would leave
        // the wrong bits there.
        float v = static_cast<float>(value);
        vcc->parameterChanged(&port, &v, nullptr);
    }
    std::string shortName(int port) { return vcc->getParameterInfo(port)->shortName; }
    // Copies the fixed 32-character rows into strings that compare by content. With a count of 0
    // the loop never touches the pointer, and the result is an empty list.
    std::vector<std::string> valueNames(int port)
    {
        const char (*names)[32] = nullptr;
        const int count = vcc->getValueStrings(port, &names);
        std::vector<std::string> out;
        for (int i = 0; i < count; ++i)
            out.emplace_back(names[i]);
        return out;
    }
    // Sends event type 0, where velocity 0 is a release. The time counts samples from the start of
    // the call, and 16 samples make one chunk, so time 40 falls into chunk 2.
    void note(int key, int velocity, unsigned time = 0) { vcc->receiveEvent(0, 0, float(key), float(velocity), time); }
    // "key/velocity" of every due event.
    std::vector<std::string> drain()
    {
        std::vector<std::string> out;
        for (;;)
        {
            // Looks 1048576 samples ahead, far past the times 0 and 5 that the draining cases use,
            // so nothing stays behind merely because it is due later.
            const note_node* e = vcc->getScheduler()->nextEvent(1 << 20);
            // A negative key marks the node returned when nothing is due. The events read before
            // it have been taken out of the scheduler, so a second drain shows just what came in
            // since.
            if (e->key < 0)
                return out;
            out.push_back(std::to_string(e->key) + "/" + std::to_string(e->velocity));
        }
    }
    // Keys are packed eight to a byte, lowest key in the lowest bit: key 60 is bit 4 of byte 7,
    // and key 127 is bit 7 of byte 15.
    bool keyPressed(int key) { return (g->keyPressed[key / 8] >> (key % 8)) & 1; }

    // Initialized in place because the constructor body already hands its address to the circuit
    // and the children.
    QZ_AudioMan man{nullptr, 4, 0};
    QZ_VoiceCircuitMin* vcc;
    Module* receiver;
    QZ_VoiceCircuitGlobals* g;
    // Points at 16 records, one for each voice slot, so valid indices run from 0 to 15.
    QZ_VoiceRecord* voices;
};
} // namespace

// Ports 0 to 28 belong to the voice section and 29 to 32 to the four switchable children. Port
// numbers are what the other cases address parameters by, so a record inserted in the middle would
// shift them.
BOOST_AUTO_TEST_CASE(fullSection_has29VoiceParametersThenTheSwitches)
{
    VoiceRig rig;
    BOOST_TEST(rig.vcc->getNumParameters() == 29 + 4);
    BOOST_TEST(rig.shortName(0) == "Voices");
    BOOST_TEST(rig.shortName(28) == "KeyP");
    const QZ_ParameterInfo* tuning = rig.vcc->getParameterInfo(11);
    BOOST_TEST(std::string(tuning->shortName) == "MTunN");
    BOOST_TEST(tuning->type == 0x604);
    BOOST_TEST(tuning->maxValue == 64.0f);
    BOOST_TEST(tuning->flags == 0x8000080);
    BOOST_TEST(rig.vcc->getParameterInfo(12)->type == 0x104);
    BOOST_TEST(rig.vcc->getParameterInfo(12)->maxValue == 512.0f);
    BOOST_TEST(rig.vcc->getParameterInfo(28)->maxValue == 16.0f);
    BOOST_TEST(rig.vcc->getParameterInfo(28)->flags == 0x400);
    BOOST_TEST(rig.vcc->getParameterInfo(13)->defaultValue == -12.0f);
    // A switch is named after the part of the child's name before the colon, with "#" in front:
    // "VBR: Vibrato" becomes "#VBR".
    BOOST_TEST(rig.shortName(29) == "#VBR");
    BOOST_TEST(rig.shortName(30) == "#CSO1");
    BOOST_TEST(std::string(rig.vcc->getParameterInfo(32)->name) == "Active #CSO3");
    // Port 33 is one past the last of the 33 parameters and must give null instead of a record.
    BOOST_TEST(rig.vcc->getParameterInfo(33) == nullptr);
    BOOST_TEST(rig.valueNames(2) == (std::vector<std::string>{"poly", "mono", "legato", "duo"}),
               boost::test_tools::per_element());
    BOOST_TEST(rig.vcc->getNumModOutputs() == 8);
    QZ_ModSourceInfo info{};
    rig.vcc->getModOutputInfo(0, &info);
    BOOST_TEST(std::string(info.name) == "Gate");
    BOOST_TEST(info.flags == 0x410000);
    rig.vcc->getModOutputInfo(7, &info);
    BOOST_TEST(std::string(info.name) == "StackVoice");
    BOOST_TEST(info.flags == 0x1);
}

BOOST_AUTO_TEST_CASE(switchPorts_switchTheChildrenOff)
{
    VoiceRig rig;
    // Port 30 is the 29 voice parameters plus switch index 1, which belongs to CSO1.
    void* cso1Switch = rig.vcc->getParameterValuePointer(30);
    BOOST_REQUIRE(cso1Switch);
    // The pointer leads straight to the switch's own storage, so the write below changes the
    // switch, and parameterChanged then carries the change over to the child's process slot.
    BOOST_TEST(cso1Switch == &rig.vcc->globalHeader()->switches[1].value);
    *static_cast<std::int32_t*>(cso1Switch) = 0;
    int port = 30;
    float value = 0.0f;
    rig.vcc->parameterChanged(&port, &value, nullptr);
    // The switch stores the index of the slot it controls. The slot is looked up through it, since
    // the receiver without a switch also takes a slot and the two numberings need not agree.
    const QZ_ProcessSlot& slot = rig.vcc->globalHeader()->slots[rig.vcc->globalHeader()->switches[1].slot];
    BOOST_TEST(std::string(slot.object->typeName()) == "CSO1: Osc1");
    BOOST_TEST((slot.flags & 1) == 0);
    // Shifting and masking picks out bits 16 to 27, so the remaining flag bits cannot disturb the
    // comparison.
    BOOST_TEST(((slot.flags >> 16) & 0xfff) == 511);
    // A voice-section port never reaches the switches.
    BOOST_TEST(rig.vcc->getParameterValuePointer(1) == &rig.g->voiceStack);
}

// After port 35 come 16 arpeggiator steps of six parameters each, starting at port 36. Step s,
// field f is port 36 + 6 * s + f, which puts the last field of the last step at 36 + 90 + 5 = 131.
BOOST_AUTO_TEST_CASE(defaultSection_has132ParametersWithNumberedSteps)
{
    VoiceRig rig(Section::Default);
    BOOST_TEST(rig.vcc->getNumParameters() == 132 + 4);
    BOOST_TEST(rig.vcc->getNumModOutputs() == 9);
    BOOST_TEST(rig.vcc->getParameterInfo(2)->maxValue == 4.0f);
    BOOST_TEST(rig.vcc->getParameterInfo(0)->flags == 0x84);
    BOOST_TEST(rig.vcc->getParameterInfo(7)->flags == 0);
    BOOST_TEST(rig.shortName(35) == "ArRun");
    BOOST_TEST(rig.vcc->getParameterInfo(35)->type == 3);
    BOOST_TEST(rig.shortName(36) == "Agte1");
    BOOST_TEST(std::string(rig.vcc->getParameterInfo(36)->name) == "Arp Gate1");
    const QZ_ParameterInfo* last = rig.vcc->getParameterInfo(131);
    BOOST_TEST(std::string(last->shortName) == "AMDpt16");
    BOOST_TEST(last->flags == 0x7);
    BOOST_TEST(last->minValue == -100.0f);
    BOOST_TEST(rig.shortName(132) == "#VBR");
    BOOST_TEST(rig.valueNames(29).size() == 17u);
    BOOST_TEST(rig.valueNames(29)[16] == "1/1 trip");
    BOOST_TEST(rig.valueNames(37).size() == 25u);
    BOOST_TEST(rig.valueNames(37)[0] == "-12");
    BOOST_TEST(rig.valueNames(40) == (std::vector<std::string>{"next", "same", "first", "last"}),
               boost::test_tools::per_element());
    // Mode value 3 means the arpeggiator in this section but duo in the full section, so a mode
    // number has a meaning only together with its section.
    BOOST_TEST(rig.valueNames(2)[3] == "arpeggiator");
    BOOST_TEST(rig.vcc->getParameterValuePointer(131) == &rig.g->arpSteps[15].stepMod);
    // Port 43 is 36 + 6 + 1: the second field of the second step.
    BOOST_TEST(rig.vcc->getParameterValuePointer(43) == &rig.g->arpSteps[1].transpose);
}

BOOST_AUTO_TEST_CASE(alternateRecords_replaceVoicesModeAndContinuousEnv)
{
    // With explicit counts the voices parameter runs from 0 to 7 and so needs eight value names,
    // one for each choice.
    VoiceRig counts(Section::Default, true);
    BOOST_TEST(counts.vcc->getParameterInfo(0)->maxValue == 7.0f);
    BOOST_TEST(counts.vcc->getParameterInfo(0)->defaultValue == 5.0f);
    BOOST_TEST(counts.valueNames(0).size() == 8u);
    VoiceRig minimal(Section::Minimal);
    BOOST_TEST(minimal.vcc->getNumParameters() == 15 + 4);
    BOOST_TEST(minimal.vcc->getNumModOutputs() == 4);
    BOOST_TEST(minimal.vcc->getParameterInfo(2)->maxValue == 2.0f);
    BOOST_TEST(minimal.valueNames(2) == (std::vector<std::string>{"poly", "mono", "legato"}),
               boost::test_tools::per_element());
    // The alternate record is selected after the rig is complete, and parameter 25 must show it
    // without a new layout.
    VoiceRig full;
    full.vcc->setAlternateParameter25();
    BOOST_TEST(full.vcc->getParameterInfo(25)->defaultValue == 1.0f);
    VoiceRig reduced(Section::Reduced);
    QZ_ModSourceInfo info{};
    // Output 7 is asked for although the reduced section reports five outputs, so the number given
    // to getModOutputInfo is not limited by getNumModOutputs.
    reduced.vcc->getModOutputInfo(7, &info);
    BOOST_TEST(std::string(info.name) == "Constant");
    BOOST_TEST(reduced.vcc->getNumModOutputs() == 5);
}

BOOST_AUTO_TEST_CASE(customModeNames_limitTheModeRecord)
{
    VoiceRig rig(Section::Default);
    // Static storage keeps the names alive longer than the rig, whether the circuit copies them or
    // holds on to the pointer.
    static const char names[][32] = {"poly", "unison", "poly2"};
    rig.vcc->setVoiceModeNames(names, 3);
    BOOST_TEST(rig.vcc->getParameterInfo(2)->maxValue == 2.0f);
    // The stored value is a place in the custom list, not a mode number. The circuit translates
    // it, so place 1 gives unison and place 2 gives poly2, whatever those places mean in the
    // standard list.
    rig.set(2, 1);
    BOOST_TEST(rig.g->effectiveMode == QZ_VoiceCircuitMin::kUnison);
    rig.set(2, 2);
    BOOST_TEST(rig.g->effectiveMode == QZ_VoiceCircuitMin::kPoly2);
}

// One combination of the four mode-defining parameters with the scheduler setup it must lead to.
struct ModeRow
{
    const char* why;
    int voices;
    int stack;
    int mode;
    int priority;
    int schedulerVoices;
    bool mono;
};
// Boost prints the sample of a data test through this operator, so a failure is reported under the
// row's short label.
std::ostream& operator<<(std::ostream& os, const ModeRow& r)
{
    return os << r.why;
}
// The scheduler gets the chosen voice count divided by the stack, rounded down and at least 1. 16
// voices in stacks of 3 give 5, and 4 voices in stacks of 8 would give 0, so 1 is used and the
// mono flag set. Mono with priority 0 also comes down to one voice, while priorities 1 and 2 keep
// all 16.
const ModeRow kModes[] = {
    {"fewVoices", 0, 1, 0, 0, 4, false},
    {"mediumVoices", 1, 1, 0, 0, 8, false},
    {"manyVoices", 2, 1, 0, 0, 16, false},
    {"stackOf3", 2, 3, 0, 0, 5, false},
    {"stackOf8LeavesOneMonoVoice", 0, 8, 0, 0, 1, true},
    {"stack0ActsAs1", 2, 0, 0, 0, 16, false},
    {"monoLastNote", 2, 1, 1, 0, 1, true},
    {"monoLowestNote", 2, 1, 1, 1, 16, false},
    {"legatoHighestNote", 2, 1, 2, 2, 16, false},
    {"duoInTheFullSection", 2, 1, 3, 0, 16, true},
};

BOOST_DATA_TEST_CASE(voiceMode_setsTheSchedulerVoices, boost::unit_test::data::make(kModes), r)
{
    VoiceRig rig;
    // These three are written without a notification. The single call for port 2 has to pick them
    // up, even in the rows where the mode itself stays 0.
    rig.g->voices = r.voices;
    rig.g->voiceStack = r.stack;
    rig.g->notePriority = r.priority;
    rig.set(2, r.mode);
    rig.vcc->applyPendingVoiceMode();
    BOOST_TEST(rig.vcc->getScheduler()->voiceCount == r.schedulerVoices);
    BOOST_TEST(rig.vcc->getScheduler()->monoFlag == r.mono);
    // A stack of 0 is corrected in the globals themselves, so later code can divide by it.
    BOOST_TEST(rig.g->voiceStack >= 1);
}

// Voice 3 is marked as sounding to serve as a witness: applying a mode change would stop it, so
// its unchanged state shows that nothing was reset.
BOOST_AUTO_TEST_CASE(voiceMode_unchangedParametersResetNothing)
{
    VoiceRig rig;
    rig.voices[3].state = QZ_VoiceState::kSounding;
    rig.set(2, 0); // same value
    rig.set(4, 50); // glide is not mode-defining
    BOOST_TEST(!rig.vcc->isVoiceModePending());
    rig.vcc->applyPendingVoiceMode();
    BOOST_TEST(rig.voices[3].state == QZ_VoiceState::kSounding);
}

BOOST_AUTO_TEST_CASE(voiceMode_changeStopsRunningVoicesOnTheAudioThread)
{
    VoiceRig rig;
    rig.voices[3].state = QZ_VoiceState::kSounding;
    rig.voices[3].gate = 1;
    // Goes from 16 voices to 8, which redefines the voice mode. The call merely marks the change
    // as pending.
    rig.set(0, 1);
    BOOST_TEST(rig.vcc->isVoiceModePending());
    // Nothing happens until the audio thread's next call.
    BOOST_TEST(rig.voices[3].gate == 1);
    // The slot is filled by hand with the object, its voice data and its global data, standing in
    // for the one the audio thread would pass to the process function.
    QZ_ProcessSlot slot{};
    slot.object = rig.vcc;
    slot.voiceData = rig.vcc->getVoiceData(0);
    slot.globalData = rig.vcc->getGlobalData();
    QZ_ProcessFunction process = rig.vcc->getProcessFunction(rig.man.getProcessState());
    int start = 0;
    int count = 4;
    process(&start, &count, &slot, rig.man.getProcessState());
    BOOST_TEST(rig.voices[3].gate == 0);
    // With this step a full level reaches zero after 127 steps, so a stopped voice fades out
    // quickly and does not break off at once.
    BOOST_TEST(rig.voices[3].fadeStep == 1.0f / 127.0f);
    BOOST_TEST(rig.voices[3].fadeCountdown == 31);
    // An entry reads child name, voice and event code. Voice 3 is stopped with code 2, where the
    // release of a hanging note is logged with code 0.
    BOOST_TEST(EngineTest::callLog() == (std::vector<std::string>{"ENV1: Env 3/2"}), boost::test_tools::per_element());
    BOOST_TEST(rig.vcc->getScheduler()->voiceCount == 8);
}

// The function is chosen from the current parameters right away; no case here calls
// applyPendingVoiceMode first. Code that caches the pointer must therefore fetch it again after a
// mode change.
BOOST_AUTO_TEST_CASE(processFunction_followsTheMode)
{
    VoiceRig rig;
    BOOST_TEST(rig.vcc->getProcessFunction(nullptr) == &QZ_VoiceCircuitMin::processPoly);
    rig.g->notePriority = 1;
    rig.set(2, 1);
    BOOST_TEST(rig.vcc->getProcessFunction(nullptr) == &QZ_VoiceCircuitMin::processMono);
    rig.set(2, 3);
    BOOST_TEST(rig.vcc->getProcessFunction(nullptr) == &QZ_VoiceCircuitMin::processMono);
    VoiceRig arp(Section::Default);
    arp.set(2, 3);
    BOOST_TEST(arp.vcc->getProcessFunction(nullptr) == &QZ_VoiceCircuitMin::processArp);
    // Stacks of 8 with the 4-voice choice leave a single scheduler voice, so even poly mode runs
    // the mono function. Priority 2 shows that this does not depend on last-note priority.
    arp.g->voiceStack = 8;
    arp.g->notePriority = 2;
    arp.g->voices = 0;
    arp.set(2, 0);
    BOOST_TEST(arp.vcc->getProcessFunction(nullptr) == &QZ_VoiceCircuitMin::processMono);
}

// A key may be struck twice before its first release. The pressed bit therefore follows a count
// per key, 1, 2, 1, 0 here, and clears when the count gets to 0.
BOOST_AUTO_TEST_CASE(heldKeys_countNoteOnsUntilEveryOffArrived)
{
    VoiceRig rig;
    rig.note(60, 100);
    rig.note(60, 90, 10);
    BOOST_TEST(rig.vcc->voiceBlock()->heldKeys[60] == 2);
    BOOST_TEST(rig.keyPressed(60));
    rig.note(60, 0, 20);
    BOOST_TEST(rig.keyPressed(60));
    rig.note(60, 0, 30);
    BOOST_TEST(!rig.keyPressed(60));
    // This release has no matching note-on. The count has to stay at 0, because at -1 the next
    // note-on would bring it to 0 and the key would look released while held.
    rig.note(60, 0, 40);
    BOOST_TEST(rig.vcc->voiceBlock()->heldKeys[60] == 0);
}

BOOST_AUTO_TEST_CASE(allNotesOff_releasesEveryHeldKeyAfterTheSustainEvent)
{
    VoiceRig rig;
    // Event type 8 with key 64 and value 127 puts the sustain pedal down before the notes arrive.
    rig.vcc->receiveEvent(8, 0, 64.0f, 127.0f, 0);
    rig.note(60, 100);
    rig.note(127, 100);
    // Empties the scheduler of the two starts, so the second drain holds the releases alone.
    BOOST_TEST(rig.drain().size() == 2u);
    // Event type 6 clears the sustain and releases what is held. The releases come out in rising
    // key order and include 127, the last key of the table.
    rig.vcc->receiveEvent(6, 0, 0.0f, 0.0f, 5);
    BOOST_TEST(rig.vcc->voiceBlock()->sustain == 0);
    BOOST_TEST(!rig.keyPressed(127));
    BOOST_TEST(rig.drain() == (std::vector<std::string>{"60/0", "127/0"}), boost::test_tools::per_element());
}

struct OutsideKeyRow
{
    int type;
    float key;
};
std::ostream& operator<<(std::ostream& os, const OutsideKeyRow& r)
{
    return os << r.type << "/" << r.key;
}
// Type 0 is a note and type 4 is pressure. Cut to eight bits, 300 would become 44 and -129 would
// become 127, both valid keys, so the range has to be checked before any narrowing. Pressure on
// key -1 is absent because it addresses all keys.
const OutsideKeyRow kOutsideKeys[] = {{0, 128.0f}, {0, -1.0f}, {0, 300.7f}, {4, 128.0f}, {4, -2.0f}, {0, -129.0f}};

BOOST_DATA_TEST_CASE(keysOutside0To127_neverReachThePerKeyTables, boost::unit_test::data::make(kOutsideKeys), r)
{
    VoiceRig rig;
    rig.vcc->receiveEvent(r.type, 0, r.key, 100.0f, 0);
    BOOST_TEST(rig.drain().empty());
    for (int k = 0; k < 128; ++k)
    {
        // REQUIRE ends the case at the first key that was touched, which avoids a long run of
        // failures from one cause.
        BOOST_REQUIRE(rig.vcc->voiceBlock()->heldKeys[k] == 0);
        BOOST_REQUIRE(rig.vcc->voiceBlock()->keyPressure[k] == 0.0f);
    }
    BOOST_TEST(rig.vcc->voiceBlock()->channelPressure == 0.0f);
}

BOOST_AUTO_TEST_CASE(pressure_setsTheTransposedKeyOrAllKeys)
{
    VoiceRig rig;
    // Pressure is stored under the sounding key: 60 becomes 48. The next event's key 5 would
    // become -7 and is held at 0, so it stays inside the table.
    rig.g->transpose = -12;
    rig.vcc->receiveEvent(4, 0, 60.0f, 0.5f, 0);
    BOOST_TEST(rig.vcc->voiceBlock()->keyPressure[48] == 0.5f);
    BOOST_TEST(rig.vcc->voiceBlock()->channelPressure == 0.5f);
    rig.vcc->receiveEvent(4, 0, 5.0f, 0.25f, 0);
    BOOST_TEST(rig.vcc->voiceBlock()->keyPressure[0] == 0.25f);
    // Key -1 means the whole channel, so even key 127, which no single-key event here touched,
    // takes the value.
    rig.vcc->receiveEvent(4, 0, -1.0f, 0.75f, 0);
    BOOST_TEST(rig.vcc->voiceBlock()->keyPressure[127] == 0.75f);
}

BOOST_AUTO_TEST_CASE(memory_startsWithFreeVoicesAndAnIdentityTuning)
{
    VoiceRig rig;
    BOOST_TEST(rig.g->tuningTable[100] == 100.0f);
    BOOST_TEST(rig.g->voiceSlots == 16);
    BOOST_TEST(rig.g->scheduler == rig.vcc->getScheduler());
    // One voice needs 16 bytes for the receiver and 32 for each of the four switchable children,
    // 144 in all. Going from one voice to the next therefore moves a child's data by 144 bytes.
    BOOST_TEST(rig.g->childVoiceStride == 16 + 4 * 32);
    // INT_MAX means that no event is waiting. The last record is checked because a setup loop that
    // stopped early would miss it.
    BOOST_TEST(rig.voices[15].chunksTillNextEvent == INT_MAX);
    BOOST_TEST(rig.voices[15].pitch == 69.0f);
    // Each child's data repeats per voice, one child list apart.
    BOOST_TEST(rig.receiver->getVoiceBytes() == 16 + 4 * 32);
    BOOST_TEST(rig.receiver->getVoices() == 16);
}

BOOST_AUTO_TEST_CASE(voiceEvents_reportTheFirstStartAndTheLastEnd)
{
    VoiceRig rig;
    // Collects the message types sent through the manager's host, which it joins with setHost.
    struct Listener : QZ_Object
    {
        void receiveMessage(QZ_Object*, int type, int, void*) override { types.push_back(type); }
        std::vector<int> types;
    } listener;
    listener.setHost(rig.man.getHost());
    rig.vcc->handleVoiceEvent(2, kVoiceStart, 1.0f, 60.0f, nullptr);
    rig.vcc->handleVoiceEvent(5, kVoiceStart, 1.0f, 62.0f, nullptr);
    // Each voice has one bit, so voices 2 and 5 give 0x24.
    BOOST_TEST(*rig.vcc->getActiveVoiceMask() == ((1u << 2) | (1u << 5)));
    rig.vcc->handleVoiceEvent(2, kVoiceRelease, 0.0f, 0.0f, nullptr);
    rig.vcc->handleVoiceEvent(5, kVoiceStop, 0.0f, 0.0f, nullptr);
    BOOST_TEST(*rig.vcc->getActiveVoiceMask() == 0u);
    // 70 goes out when the first voice starts and 71 when the last one ends. The start of voice 5
    // and the release of voice 2 send nothing, as another voice is active at the time.
    BOOST_TEST(listener.types == (std::vector<int>{70, 71}), boost::test_tools::per_element());
    // The listener is destroyed before the rig, so it leaves the host while both still exist.
    listener.setHost(nullptr);
}

BOOST_AUTO_TEST_CASE(addChild_refusesAWiderChildOnStandardOutput)
{
    QZ_AudioMan man(nullptr, 4, 0);
    QZ_VoiceCircuitMin vcc(&man, "VCC: VoiceCircuit", 16, 1, 2, 2);
    Module wide(&man, "W: Wide", Shape{0, 0, 4});
    // Capturing has to begin before addChild, which prints the message during the call.
    TraceCapture printed;
    vcc.addChild(&wide);
    BOOST_TEST(printed.text() == "CIRCUIT ERROR: AudioObject W: Wide needs more Channels than available!\n");
    BOOST_TEST(vcc.getFirstChild() == nullptr);
}

BOOST_AUTO_TEST_CASE(workers_renderQueuedJobsAndHandTheReferenceVoiceBack)
{
    VoiceRig rig;
    rig.set(24, 1); // MultiCore on
    rig.man.onIdleTimer();
    QZ_ProcessState* state = rig.man.getProcessState();
    // The four pointers are remembered because rendering may point the state at other buffers, and
    // they must be back in place afterwards.
    float* const workArea = state->workArea;
    float* const modBuffers = state->modBuffers;
    std::int32_t* const table = state->modBufferTable;
    float* const rows = state->rowArea;
    const int firstOutput = rig.vcc->getFirstModBuffer();
    // A modulation buffer has 16 entries, so this is where the circuit's output 3 begins.
    const int keyBuffer = 16 * (firstOutput + 3);
    // The reference voice in the middle: it still renders last, after the voices of every
    // executor's share.
    const int queued[] = {2, 4, 9, 11, 13};
    for (int v : queued)
    {
        // Output 3 is (key - 60) / 16, so the key makes each result recognizable: voice 9 has key
        // 69 and must give 9/16. Sixteenths are exact in a float, which allows comparison without
        // a tolerance.
        rig.voices[v].key = 60 + v;
        rig.voices[v].velocity = 0.5f;
        rig.voices[v].pitch = rig.voices[v].pitch2 = 64.0f + 4.0f * static_cast<float>(v);
        rig.voices[v].glideProgress = rig.voices[v].glide2Progress = 1.0f;
        QZ_ProcessSlot slot{};
        slot.object = rig.vcc;
        slot.voice = static_cast<std::uint8_t>(v);
        int start = 1;
        int count = 2;
        // start, count and slot end with each turn of the loop, so a job that waits longer must
        // not rely on pointers to them.
        rig.vcc->renderVoiceJob(&start, &count, &slot, state);
    }
    rig.vcc->collectVoiceJobs(state, 9);
    // Each voice kept its own key, whichever executor rendered it; the caller's state points
    // where it did and holds the reference voice's buffers.
    for (int v : queued)
        BOOST_TEST(rig.voices[v].modValues[firstOutput + 3] == static_cast<float>(v) / 16.0f);
    BOOST_TEST(state->workArea == workArea);
    BOOST_TEST(state->modBuffers == modBuffers);
    BOOST_TEST(state->modBufferTable == table);
    BOOST_TEST(state->rowArea == rows);
    BOOST_TEST(state->modBuffers[keyBuffer + 11] == 9.0f / 16.0f);
}

BOOST_AUTO_TEST_CASE(polyMapping_firstSchedulerVoiceFillsTheFirstGroup)
{
    VoiceRig rig;
    rig.g->voices = 1;
    rig.set(1, 2); // 8 voices in stacks of two: 4 scheduler voices
    rig.vcc->applyPendingVoiceMode();
    BOOST_REQUIRE(rig.vcc->getScheduler()->voiceCount == 4);
    // The later note is queued first, so the order of the result must come from the event times
    // and not from arrival.
    rig.note(60, 100, 40);
    rig.note(64, 80, 0);
    QZ_ScheduleFlags flags;
    flags.stack = 2;
    // Scheduler voices map to slot groups from the top down: voice 3 of 4 takes group 0, and voice
    // 2 takes group 1, slots 2 and 3. Both slots of a group get the same key and velocity and
    // differ in stackIndex.
    rig.vcc->schedulePolyNotes(&flags, 4);
    // The earlier note comes first and takes scheduler voice 3: slots 0 and 1.
    BOOST_TEST(rig.voices[0].nextKey == 64);
    BOOST_TEST(rig.voices[1].nextKey == 64);
    BOOST_TEST(rig.voices[1].stackIndex == 1);
    BOOST_TEST(rig.voices[0].nextVelocity == 80);
    BOOST_TEST(rig.voices[0].chunksTillNextEvent == 0);
    BOOST_TEST(rig.voices[2].nextKey == 60);
    BOOST_TEST(rig.voices[3].nextVelocity == 100);
    // Time 40 divided by 16 samples per chunk, rounded down.
    BOOST_TEST(rig.voices[3].chunksTillNextEvent == 2);
    BOOST_TEST(rig.voices[4].nextVelocity == 0);
    BOOST_TEST(rig.vcc->getScheduler()->timeOffset == 0); // the drain ended with nothing due
}

BOOST_AUTO_TEST_CASE(poly2Mapping_reusesTheReleasedSlotNearestTheKey)
{
    VoiceRig rig(Section::Default);
    rig.set(2, QZ_VoiceCircuitMin::kPoly2);
    rig.vcc->applyPendingVoiceMode();
    QZ_ScheduleFlags flags;
    flags.mode = QZ_VoiceCircuitMin::kPoly2;
    rig.note(60, 100);
    rig.vcc->schedulePolyNotes(&flags, 4);
    BOOST_TEST(rig.voices[0].nextKey == 60);
    // Slot 0 sounded and was released; its start was taken up.
    rig.voices[0].state = QZ_VoiceState::kSounding;
    // A count above 0 with the gate closed marks slot 0 as released, and INT_MAX on the next line
    // says no event waits there. Together they make the slot free for reuse, and its old key 60 is
    // close to the new 62.
    rig.voices[0].chunksSinceGateOff = 5;
    rig.voices[0].chunksTillNextEvent = INT_MAX;
    rig.note(62, 90);
    rig.vcc->schedulePolyNotes(&flags, 4);
    BOOST_TEST(rig.voices[0].nextKey == 62);
    BOOST_TEST(rig.voices[0].nextVelocity == 90);
    rig.voices[0].chunksTillNextEvent = INT_MAX;
    TestSupport::TraceCapture trace;
    // The same key comes again, so the slot that already has it is restarted with the new velocity
    // and no second slot is used.
    rig.note(62, 70);
    rig.vcc->schedulePolyNotes(&flags, 4);
    BOOST_TEST(trace.contains("found same note!"));
    BOOST_TEST(rig.voices[0].nextVelocity == 70);
}

BOOST_AUTO_TEST_CASE(monoMapping_newNoteMovesToTheNextGroup)
{
    VoiceRig rig;
    rig.set(2, QZ_VoiceCircuitMin::kMono);
    rig.vcc->applyPendingVoiceMode();
    QZ_ScheduleFlags flags;
    flags.mode = QZ_VoiceCircuitMin::kMono;
    // Slot 3 leads at first. With stacks of one, the new note goes to the next slot, 4, which
    // leaves slot 3 untouched by the new start.
    flags.referenceVoice = 3;
    rig.note(60, 100, 32);
    rig.vcc->scheduleMonoNotes(&flags, 4);
    BOOST_TEST(rig.voices[4].nextKey == 60);
    BOOST_TEST(rig.voices[4].nextVelocity == 100);
    BOOST_TEST(rig.voices[4].chunksTillNextEvent == 2);
    BOOST_TEST(rig.vcc->voiceBlock()->heldNoteCount == 1);
    // The release goes to the note's group once it leads.
    flags.referenceVoice = 4;
    // Marks the start of slot 4 as taken up, as the audio code would have done by then.
    rig.voices[4].chunksTillNextEvent = INT_MAX;
    rig.note(60, 0, 0);
    // The window is 16 chunks instead of 4, because the scheduler's minimum note length can move
    // the release later than its own time.
    rig.vcc->scheduleMonoNotes(&flags, 16);
    BOOST_TEST(rig.voices[4].nextVelocity == 0);
    BOOST_TEST(flags.noteOffSeen);
    BOOST_TEST(rig.vcc->voiceBlock()->heldNoteCount == 0);
}

BOOST_AUTO_TEST_CASE(legatoMapping_tiesANewNoteToTheSoundingGroup)
{
    VoiceRig rig;
    rig.set(2, QZ_VoiceCircuitMin::kLegato);
    rig.vcc->applyPendingVoiceMode();
    rig.voices[2].nextVelocity = 100; // the sounding note's start
    // The tied note keeps this velocity and ignores its own 110: 0.5 * 127 is 63.5, cut to 63.
    rig.voices[2].velocity = 0.5f;
    QZ_ScheduleFlags flags;
    flags.mode = QZ_VoiceCircuitMin::kLegato;
    flags.referenceVoice = 2;
    rig.note(67, 110);
    rig.vcc->scheduleMonoNotes(&flags, 4);
    BOOST_TEST(flags.tie);
    BOOST_TEST(rig.voices[2].nextKey == 67);
    BOOST_TEST(rig.voices[2].nextVelocity == 63);
    // The neighbouring group stays silent, which is what separates legato from mono.
    BOOST_TEST(rig.voices[3].nextVelocity == 0);
}

BOOST_AUTO_TEST_CASE(hangingNote_isReleasedUnlessThePedalHoldsIt)
{
    VoiceRig rig;
    rig.voices[2].gate = 1;
    rig.voices[2].nextKey = 60;
    // With the pedal down, a gate without a held key is legitimate, so the first call must leave
    // the voice alone.
    rig.vcc->getScheduler()->setSustain(1);
    rig.vcc->releaseHangingNote(2);
    BOOST_TEST(rig.voices[2].gate == 1);
    rig.vcc->getScheduler()->setSustain(0);
    TestSupport::TraceCapture trace;
    rig.vcc->releaseHangingNote(2);
    BOOST_TEST(trace.contains("releasing hanging note"));
    BOOST_TEST(rig.voices[2].gate == 0);
    BOOST_TEST(rig.voices[2].fadeCountdown == 111);
    // This release takes 448 steps from full level to zero, longer than the 127 steps of a mode
    // change.
    BOOST_TEST(rig.voices[2].fadeStep == 1.0f / 448.0f);
    BOOST_TEST(rig.voices[2].chunksSinceGateOff == 1);
    BOOST_TEST(EngineTest::callLog() == (std::vector<std::string>{"ENV1: Env 2/0"}), boost::test_tools::per_element());
}

// Both voices sound from a start already taken up, with no event waiting. They differ in the held
// count of their keys: 60 has none and is released, while 62 has one and stays.
BOOST_AUTO_TEST_CASE(hangingNotes_pendingStartsOfReleasedKeysAreReleased)
{
    VoiceRig rig;
    for (int v : {1, 5})
    {
        rig.voices[v].state = QZ_VoiceState::kSounding;
        rig.voices[v].nextVelocity = 100;
        rig.voices[v].chunksTillNextEvent = INT_MAX;
    }
    rig.voices[1].nextKey = 60;
    rig.voices[5].nextKey = 62;
    rig.vcc->voiceBlock()->heldKeys[62] = 1;
    TestSupport::TraceCapture trace;
    rig.vcc->releaseHangingNotes(nullptr);
    BOOST_TEST(trace.contains("Found a hanging note. Releasing it!"));
    BOOST_TEST(rig.voices[1].nextVelocity == 0);
    // The release is written into the record as an event due at once, velocity 0 in chunk 0,
    // unlike releaseHangingNote, which closes the gate itself.
    BOOST_TEST(rig.voices[1].chunksTillNextEvent == 0);
    BOOST_TEST(rig.voices[5].nextVelocity == 100);
}

struct ReferenceRow
{
    int priority;
    int expected;
};
std::ostream& operator<<(std::ostream& os, const ReferenceRow& r)
{
    return os << r.priority;
}
// Among the sounding voices, priority 1 picks the lowest key, 50 in voice 1, and priority 2 the
// highest, 70 in voice 3. The unknown priority 7 still gives a valid voice.
const ReferenceRow kReferences[] = {{0, 3}, {1, 1}, {2, 3}, {7, 1}};

BOOST_DATA_TEST_CASE(referenceVoice_leadsByNotePriority, boost::unit_test::data::make(kReferences), r)
{
    QZ_VoiceRecord voices[5] = {};
    // The free voice has the lowest key of all, 10, and the stopping voice the highest, 90.
    // Neither may lead, so a search that forgot the state would show up in rows 1 and 2.
    const QZ_VoiceState states[5] = {QZ_VoiceState::kFree, QZ_VoiceState::kSounding, QZ_VoiceState::kStopping,
                                     QZ_VoiceState::kSounding, QZ_VoiceState::kSounding};
    const int keys[5] = {10, 50, 90, 70, 60};
    const int stack[5] = {0, 0, 0, 2, 1};
    for (int v = 0; v < 5; ++v)
    {
        voices[v].state = states[v];
        voices[v].nextKey = keys[v];
        voices[v].stackIndex = stack[v];
    }
    BOOST_TEST(QZ_VoiceCircuitMin::pickReferenceVoice(voices, 5, r.priority) == r.expected);
    // Limited to the first record, the search sees one free voice and reports -1.
    BOOST_TEST(QZ_VoiceCircuitMin::pickReferenceVoice(voices, 1, r.priority) == -1);
}

// The quiet call's walk over the records: with every voice free and waiting for nothing the
// counts since the gates closed move on as the full call moves them; a voice found sounding
// or waiting leaves every count as it was, for the full call to move.
BOOST_AUTO_TEST_CASE(quietWalk_countsAsTheFullCallOrLeavesTheRecords)
{
    struct Row
    {
        int busy;        // the voice that sounds or waits; -1: none
        bool sounding;   // state 1, or else an event due
        bool counted;
    };
    // Busy voices at the start, in the middle and at the end show that all records are checked
    // before one is written. With voice 15 busy, a walk that counted as it went would already have
    // moved the fourteen or so before it.
    const Row rows[] = {{-1, false, true}, {0, true, false}, {5, true, false}, {15, false, false}, {9, false, false}};
    for (const Row& row : rows)
    {
        BOOST_TEST_CONTEXT("busy voice " << row.busy)
        {
            VoiceRig rig;
            for (int v = 0; v < 16; ++v)
            {
                rig.voices[v].state = QZ_VoiceState::kFree;
                rig.voices[v].chunksTillNextEvent = INT_MAX;
                // Voice 2 is free but has an open gate, so the walk must treat the gate just as
                // the counting helper does.
                rig.voices[v].gate = v == 2 ? 1 : 0;
                rig.voices[v].chunksSinceGateOff = 10 + v;
            }
            // Adding 2 here would overflow a signed int, so the count has to stop at its upper
            // end.
            rig.voices[7].chunksSinceGateOff = INT_MAX - 1; // saturates
            if (row.busy >= 0)
            {
                if (row.sounding)
                    rig.voices[row.busy].state = QZ_VoiceState::kSounding;
                else
                    rig.voices[row.busy].chunksTillNextEvent = 3;
            }
            // The copy is taken after the setup and before the call. Where counting is expected it
            // is moved by the shared helper, otherwise it remains the untouched original.
            std::vector<QZ_VoiceRecord> expected(rig.voices, rig.voices + 16);
            if (row.counted)
                for (QZ_VoiceRecord& voice : expected)
                    QZ_VoiceCircuitMin::countChunksSinceGateOff(voice, 2);
            BOOST_TEST(rig.vcc->countQuietChunks(rig.voices, 2) == row.counted);
            for (int v = 0; v < 16; ++v)
                BOOST_TEST(rig.voices[v].chunksSinceGateOff == expected[static_cast<std::size_t>(v)].chunksSinceGateOff,
                           "voice " << v);
        }
    }
}

BOOST_AUTO_TEST_SUITE_END()
