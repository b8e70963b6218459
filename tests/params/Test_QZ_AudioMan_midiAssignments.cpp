// Controller assignments steering parameters through the audio manager: controller data
// modes, stepping rules, page binding and navigation, MIDI learn, and a table that another
// thread is editing.
#include "PreferenceTestSupport.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <thread>

using namespace PreferenceTest;

// Controller messages are sent straight into the audio manager here, and the tests check what they
// do to parameters, pages and the assignment table. AssignEngine ties a fake engine to a
// preference store of its own; assign() puts entries into that store's map, and
// handleMidiController() looks them up. Stepping rules come from a table of cases, while the
// remaining tests cover channel matching, page binding, page navigation and MIDI learn. The
// table's mutex is part of the behaviour: a message that arrives while another thread holds it is
// dropped.
BOOST_AUTO_TEST_SUITE(audioManMidiAssignments)

namespace
{
int ignoreHost(int, int, void*)
{
    return 0;
}

// Module "Ctl" with "R100" (0..100), "R4" (0..4), "One" (0..1); pages 1 and 2.
struct AssignEngine
{
    // The set-up order counts: the product name goes into the process description before build(),
    // and file system, preference link and host callback are in place before getInstance() creates
    // the store. The record then points to that store, which is where the manager finds the map.
    explicit AssignEngine(const char* product, std::uint32_t pluginID) : support(product)
    {
        engine.man.addModule(new FakeModule(&engine.man, "Ctl: Controls",
                                            {{makeRecord("R100", k_float, 0, 100, 50, kPF_automatable)},
                                             {makeRecord("R4", k_float, 0, 4, 2, kPF_automatable)},
                                             {makeRecord("One", k_float, 0, 1, 0, kPF_automatable)}}));
        QZ_ProcessDescription& description = *engine.man.getProcessDescription();
        QZ_STD::Strncpy(description.productName, product, 32);
        engine.build();
        engine.man.setPluginID(pluginID);
        engine.man.setFilesystem(support.root);
        engine.man.setPreferenceLink(&QZ_AudioManPreferences::link());
        engine.man.setHostCallback(&ignoreHost, nullptr);
        record = engine.man.getInstanceRecord();
        record->preferences = QZ_PreferencesAudio::getInstance(description);
        store = record->preferences;
    }
    // The destructor body runs before the members are destroyed, so the store goes while the
    // engine still exists. Clearing the record's pointer keeps the engine's own teardown from
    // reaching a destroyed store.
    ~AssignEngine()
    {
        store->destroy();
        record->preferences = nullptr;
    }
    MidiAssignMap& map() { return *store->getMidiAssignMap(); }
    void assign(int controller, const char* parameter, int type, int mode, int page = 0, int bound = 0)
    {
        QZ_MidiAssign entry = {};
        entry.channel = 0;
        entry.controller = static_cast<std::uint8_t>(controller);
        // Entries that steer no parameter, such as page navigation, pass null and get -1.
        entry.paramIndex = parameter ? engine.idOf("Ctl", parameter) : -1;
        entry.type = static_cast<std::uint8_t>(type);
        entry.mode = static_cast<std::uint8_t>(mode);
        // For a page-bound entry the value field carries the page number, and option says whether
        // the binding applies.
        entry.value = static_cast<std::uint8_t>(page);
        entry.option = static_cast<std::uint8_t>(bound);
        map().addAssign(entry);
    }
    float value(const char* parameter) { return engine.man.getParameterValue(engine.idOf("Ctl", parameter), false); }
    void set(const char* parameter, float v) { engine.paraMan->setParameterValue(engine.idOf("Ctl", parameter), v, 44100, true); }

    SupportFolder support;
    FakeEngine engine;
    QZ_InstanceRec* record;
    QZ_PreferencesAudio* store;
};

struct StepCase
{
    const char* parameter;
    int type;
    int mode;
    float start;
    // Sent one after another to the same engine, so a remainder left by one message counts for the
    // next.
    std::vector<int> values;
    float expected;
};

std::ostream& operator<<(std::ostream& out, const StepCase& c)
{
    return out << c.parameter << " type " << c.type << " mode " << c.mode;
}

// Worked numbers: Encoder64 counts from 64, so 70 is six steps, and at 0.01 each 50 becomes 50.06.
// In the continuous rows 63 gives 0.5, which fits 63/126; by that scale 127 lands slightly above 1
// and is capped. "R4" has a range of just 4, and it takes ten single steps to move it by one.
const StepCase kStepCases[] = {
    {"R100", 1, 0, 50, {1}, 51},                                // Encoder127 +1
    {"R100", 1, 0, 50, {127}, 49},                              // Encoder127 -1
    {"R4", 1, 0, 2, {1, 1, 1, 1, 1, 1, 1, 1, 1}, 2},            // nine steps stay in the remainder
    {"R4", 1, 0, 2, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, 3},         // the tenth moves by one
    {"R100", 3, 1, 50, {70}, 50.06f},                           // Encoder64 fine
    {"One", 1, 2, 0, {127}, 1.0f},                              // Continuous7bit capped at the maximum
    {"One", 1, 2, 0, {63}, 0.5f},                               // Continuous7bit middle
    {"R100", 2, 2, 50, {127}, 100},                             // integer rule
};
} // namespace

BOOST_DATA_TEST_CASE(assignedController_stepsByItsRule, boost::unit_test::data::make(kStepCases), c)
{
    TraceCapture trace;
    AssignEngine setup("MAStep", 0x4D410001);
    setup.set(c.parameter, c.start);
    setup.assign(20, c.parameter, c.type, c.mode);
    for (int v : c.values)
        setup.engine.man.handleMidiController(0, 20, v, 0);
    // The tolerance is relative: 0.0001 absorbs float rounding but would still reject 63/127,
    // about 0.496, in the middle case.
    BOOST_TEST(setup.value(c.parameter) == c.expected, boost::test_tools::tolerance(1e-4f));
}

BOOST_AUTO_TEST_CASE(assignedController_otherChannelOrControllerSteersNothing)
{
    TraceCapture trace;
    AssignEngine setup("MAChan", 0x4D410002);
    setup.assign(20, "R100", 1, 0);
    // Entries store the channel one higher than handleMidiController receives it, so 3 answers to
    // channel 2. The two calls that follow each get one of the pair wrong, first the channel, then
    // the controller.
    setup.map().getEntries()[0].channel = 3; // MIDI channel 2
    setup.engine.man.handleMidiController(0, 20, 1, 0);
    setup.engine.man.handleMidiController(2, 21, 1, 0);
    BOOST_TEST(setup.value("R100") == 50.0f);
    setup.engine.man.handleMidiController(2, 20, 1, 0);
    BOOST_TEST(setup.value("R100") == 51.0f);
}

BOOST_AUTO_TEST_CASE(assignedController_skippedWhileTheTableIsBeingEdited)
{
    TraceCapture trace;
    AssignEngine setup("MABusy", 0x4D410003);
    setup.assign(20, "R100", 1, 0);
    {
        boost::mutex::scoped_lock editing(setup.map().getMutex());
        // A second thread is needed because this one holds the mutex. The join lies inside the
        // locked scope, so a handler that waited for the lock would hang the test instead of
        // passing it.
        std::thread audio([&] { setup.engine.man.handleMidiController(0, 20, 1, 0); });
        audio.join();
    }
    BOOST_TEST(setup.value("R100") == 50.0f);
    setup.engine.man.handleMidiController(0, 20, 1, 0);
    // 51 and not 52: the message that met the locked table was dropped, not kept for later.
    BOOST_TEST(setup.value("R100") == 51.0f);
}

BOOST_AUTO_TEST_CASE(pageBoundEntry_actsOnlyOnItsPage)
{
    TraceCapture trace;
    AssignEngine setup("MAPage", 0x4D410004);
    // Bound to page 2. The same message is sent on page 1 and then on page 2, so the page is the
    // one difference between the two results.
    setup.assign(20, "R100", 1, 0, 2, 1);
    setup.engine.man.setCurrentPage(1);
    setup.engine.man.handleMidiController(0, 20, 1, 0);
    BOOST_TEST(setup.value("R100") == 50.0f);
    BOOST_TEST(trace.contains("if page 2 selected - it is 1"));
    setup.engine.man.setCurrentPage(2);
    setup.engine.man.handleMidiController(0, 20, 1, 0);
    BOOST_TEST(setup.value("R100") == 51.0f);
}

BOOST_AUTO_TEST_CASE(pageNavigation_followsTheNeighbourOrFallsBackToPageOne)
{
    TraceCapture trace;
    AssignEngine setup("MANav", 0x4D410005);
    // The first two numbers of a page line are its left and right neighbour, and 0 means none:
    // page 4 has 7 to its right, page 7 has 4 to its left. The page numbers leave gaps, so
    // navigation has to follow the links and cannot just add one.
    MidiAssignMap::parseText("// Global MidiCC Map\nPage4:Osc, 0, 7, 0, 0\nPage7:Fx, 4, 0, 0, 0\n", &setup.map(),
                             setup.engine.man.getParameterProvider());
    BOOST_TEST_REQUIRE(setup.map().getNumberOfPages() == 2);
    setup.assign(30, nullptr, 12, 0); // right
    setup.assign(31, nullptr, 11, 0); // left
    QZ_AudioMan& man = setup.engine.man;

    man.setCurrentPage(4);
    man.handleMidiController(0, 30, 1, 0);
    BOOST_TEST(man.getCurrentPage() == 7);
    BOOST_TEST(trace.contains("going RIGHT to 7"));
    man.handleMidiController(0, 31, 1, 0);
    BOOST_TEST(man.getCurrentPage() == 4);
    // No right neighbour of page 7: page 1.
    man.setCurrentPage(7);
    man.handleMidiController(0, 30, 1, 0);
    BOOST_TEST(man.getCurrentPage() == 1);

    // No record for the current page: page 1, without naming a page.
    trace.clear();
    man.setCurrentPage(9);
    man.handleMidiController(0, 30, 1, 0);
    BOOST_TEST(man.getCurrentPage() == 1);
    BOOST_TEST(trace.contains("can't find page 9"));

    // Value 0 does nothing.
    man.handleMidiController(0, 30, 0, 0);
    BOOST_TEST(man.getCurrentPage() == 1);
}

BOOST_AUTO_TEST_CASE(midiLearn_withoutAssignmentType_addsNothingButSavesAndEmptiesTheSlot)
{
    TraceCapture trace;
    AssignEngine setup("MALearn0", 0x4D410006);
    FakeEngine& engine = setup.engine;
    engine.paraMan->setParameterValue(engine.idOf("PCore", "MidiL"), 0, 44100, true);
    engine.man.QZ_AudioMan::setMidiLearnParameter(engine.idOf("Ctl", "R100"));
    // The write counter is static and shared by the whole test run, so the test compares with the
    // count taken here and not with a fixed number.
    const int writes = MidiAssignMap::getFileWriteCount();
    engine.man.handleMidiController(0, 74, 64, 0);
    BOOST_TEST(setup.map().getNumberOfMIDIassigns() == 0);
    BOOST_TEST(engine.man.getNumMidiLearnParameters() == 0);
    // The count is compared after the idle call, which gives the manager its chance to write the
    // file.
    engine.man.idlePreferences();
    BOOST_TEST(MidiAssignMap::getFileWriteCount() == writes + 1);
}

BOOST_AUTO_TEST_CASE(midiLearn_twiceForTheSameController_addsOneEntry_thatAppliesAtOnce)
{
    TraceCapture trace;
    AssignEngine setup("MALearn2", 0x4D410007);
    FakeEngine& engine = setup.engine;
    engine.paraMan->setParameterValue(engine.idOf("PCore", "MidiL"), 1, 44100, true);
    engine.paraMan->setParameterValue(engine.idOf("PCore", "MidiT"), 2, 44100, true);
    // The learn slot is empty again once a controller has been taken, so it has to be filled anew
    // for the second round.
    for (int i = 0; i < 2; ++i)
    {
        engine.man.QZ_AudioMan::setMidiLearnParameter(engine.idOf("Ctl", "One"));
        engine.man.handleMidiController(0, 74, 127, 0);
    }
    BOOST_TEST(setup.map().getNumberOfMIDIassigns() == 1);
    // 127 on the 0..1 parameter reaches the maximum, as in the continuous row for "One" in
    // kStepCases.
    BOOST_TEST(setup.value("One") == 1.0f);
}

BOOST_AUTO_TEST_CASE(learnList_ignoresNegativeParameters)
{
    FakeEngine engine;
    engine.build();
    // The qualified call runs QZ_AudioMan's own version, even if the engine's manager class
    // overrides it.
    engine.man.QZ_AudioMan::setMidiLearnParameter(-1);
    BOOST_TEST(engine.man.getNumMidiLearnParameters() == 0);
    engine.man.QZ_AudioMan::addMidiLearnParameter(-1);
    BOOST_TEST(engine.man.getNumMidiLearnParameters() == 0);
    engine.man.QZ_AudioMan::addMidiLearnParameter(3);
    BOOST_TEST(engine.man.getNumMidiLearnParameters() == 1);
}

BOOST_AUTO_TEST_SUITE_END()
