// The audio preferences: defaults, engine settings, refused edits, saving and MIDI learn.
#include "EditorNotices.h"
#include "PreferenceTestSupport.h"
#include "QZ_AudioManCore.h"
#include "QZ_Directory.h"
#include "QZ_File.h"
#include "QZ_FilePath.h"
#include "QZ_Folders.h"
#include "QZ_ProcessDescription.h"
#include "SmartEnum.h"
#include "TraceCapture.h"
#include "WriteFault.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>
#include <thread>

using PreferenceTest::PreferenceEngine;

namespace
{
// The text form of one assignment, used both as a message body and as a line of the saved file.
// The leading "1:7" is channel and controller and "Osc:Cut" is module and parameter; the learn
// test below reads back "1:74=Osc:Cut" for channel 1, controller 74.
const std::string kLine = "1:7=Osc:Cut, normal, 0, Continuous7bit, No";

// Plays the editor's part: the edit goes in through the same entry point as a real message, so
// parsing, saving and announcing run together. The body is passed as a pointer into the caller's
// string, which lives until the call returns.
void send(PreferenceEngine& setup, const char* subject, const std::string& body)
{
    setup.store->receiveCom(subject, body.c_str(), setup.intercom, setup.engine.man.getParameterProvider(),
                            setup.support.root.get());
}

// One edit that must change nothing, with the trace text that tells at which step it was turned
// down.
struct RefusedEdit
{
    const char* subject;
    const char* body;
    const char* trace;
};
// Boost prints the sample of a data test when it registers and reports it, so a row type without
// this operator does not compile.
std::ostream& operator<<(std::ostream& os, const RefusedEdit& row)
{
    return os << row.subject << " " << row.body;
}

// The test first puts one assignment in the table, so index 0 exists and index 1 is one past the
// end. The rows then fail in turn on a bad index, a missing "->", text that is no assignment, an
// unknown parameter name and a line that stops too early; the deletions fail on a word instead of
// a number and on index 1.
const RefusedEdit kRefusedEdits[] = {
    {"SINGLE_MIDI_ASSIGN_CHANGED", "1->1:7=Osc:Cut, normal, 0, Continuous7bit, No", "wtf are you sending me?"},
    {"SINGLE_MIDI_ASSIGN_CHANGED", "0 1:7=Osc:Cut", "no delimiter '->' found"},
    {"SINGLE_MIDI_ASSIGN_CHANGED", "0->garbage", "nothing changed"},
    {"SINGLE_MIDI_ASSIGN_CHANGED", "0->1:7=Osc:Nope, normal, 0, Continuous7bit, No", "nothing changed"},
    {"ADD_MIDI_ASSIGN", "1:7=Osc:Cut, normal", "nothing changed"},
    {"SINGLE_MIDI_ASSIGN_DELETED", "none", ""},
    {"SINGLE_MIDI_ASSIGN_DELETED", "1", ""},
};
} // namespace

BOOST_AUTO_TEST_SUITE(audioPreferences)

BOOST_AUTO_TEST_CASE(freshStore_holdsTheDefaultsOfAGenerator)
{
    TraceCapture trace;
    PreferenceEngine setup("APFresh", 0x41500001);
    // Option values are shared objects, so the lists are compared by address and in order, not by
    // text.
    BOOST_TEST(setup.store->getOptions() ==
               (std::vector<AudioPrefEnum*>{&MidiControlSmoothing::LIGHT, &BaseLatency::YES}),
               boost::test_tools::per_element());
    char state[128];
    BOOST_TEST(setup.store->getPreferenceState(state, sizeof state, "BaseLatencyBuffer16"));
    BOOST_TEST(std::string(state) == "BaseLatencyBuffer16:YES");
    // A name outside the store's two options yields null instead of adding a new option.
    BOOST_TEST(setup.store->setPreference("NKS Auto Map", "YES") == nullptr);
    // Asking again with the same process description must hand back the existing store, not build
    // a second one.
    BOOST_TEST(QZ_PreferencesAudio::getInstance(*setup.engine.man.getProcessDescription()) == setup.store);
}

BOOST_AUTO_TEST_CASE(setPreference_appliesTheEngineSetting)
{
    TraceCapture trace;
    PreferenceEngine setup("APSet", 0x41500002);
    // Setting through the engine returns the value object that was chosen, and the numeric setting
    // 1 must follow it at once.
    BOOST_TEST(setup.engine.man.setPreference("BaseLatencyBuffer16", "NO") == &BaseLatency::NO);
    BOOST_TEST(setup.engine.man.getSetting(1) == 0);
    // Value names are matched with their case: "smooth" is refused here, while the load test below
    // accepts "SMOOTH". The refused call returns null and leaves LIGHT in place.
    BOOST_TEST(setup.engine.man.setPreference("SmoothMidiCtrls", "smooth") == nullptr);
    BOOST_TEST(trace.contains("didn't find matching preference value for \"smooth\""));
    BOOST_TEST(setup.engine.man.getPreference("SmoothMidiCtrls") == &MidiControlSmoothing::LIGHT);
}

BOOST_AUTO_TEST_CASE(decode_splitsAtTheFirstColon)
{
    TraceCapture trace;
    char key[16], value[16];
    // Only the first colon separates, so a value may hold colons itself: "Key:va:lue" gives "Key"
    // and "va:lue". One size is passed for both buffers, so they must be equally large.
    BOOST_TEST(QZ_PreferencesAudio::decodeIntercomMessage("Key:va:lue", key, value, sizeof key));
    BOOST_TEST(std::string(key) == "Key");
    BOOST_TEST(std::string(value) == "va:lue");
    BOOST_TEST(!QZ_PreferencesAudio::decodeAudioPreferenceStateIntercomMessage("nothing", key, value, sizeof key));
    BOOST_TEST(trace.contains("decodeAudioPreferenceStateIntercomMessage no delimiter ':' found"));
}

BOOST_DATA_TEST_CASE(refusedEdits_leaveTableAndFileUnchanged, boost::unit_test::data::make(kRefusedEdits), row)
{
    TraceCapture trace;
    PreferenceEngine setup("APRefused", 0x41500003);
    // Seeds the table with controller 5, a number no row uses, so that a replaced or added entry
    // would show.
    send(setup, "ADD_MIDI_ASSIGN", "0:5=none, normal, 0, Continuous7bit, No");
    // Drains the announcements of the seeding edit; otherwise the check for an empty queue at the
    // end would see them.
    setup.takeMessages();
    const std::string file = setup.support.read(setup.assignFileName());
    // The write count is static and runs on across tests, so it is compared with a snapshot and
    // not with a fixed number.
    const int writes = MidiAssignMap::getFileWriteCount();
    // Without this, a trace text left by the seeding could satisfy the check meant for the refused
    // edit.
    trace.clear();
    send(setup, row.subject, row.body);
    BOOST_TEST(trace.contains(row.trace));
    BOOST_TEST(setup.map().getNumberOfMIDIassigns() == 1);
    BOOST_TEST(setup.map().getEntries()[0].controller == 5);
    // The unchanged count shows that the file was not written again; comparing the contents alone
    // would miss a rewrite with the same text.
    BOOST_TEST(MidiAssignMap::getFileWriteCount() == writes);
    BOOST_TEST(setup.support.read(setup.assignFileName()) == file);
    BOOST_TEST(setup.takeMessages().empty());
}

BOOST_AUTO_TEST_CASE(everyEdit_savesAndAnnouncesTheWriteCount)
{
    TraceCapture trace;
    PreferenceEngine setup("APEdit", 0x41500004);
    send(setup, "ADD_MIDI_ASSIGN", kLine);
    // Read after the edit, because the announcement carries the count that already includes this
    // save.
    const std::string count = std::to_string(MidiAssignMap::getFileWriteCount());
    // One edit is announced to three receivers in a fixed order, each with the same count.
    BOOST_TEST(setup.takeMessages() ==
               (std::vector<std::string>{"\\@Preferences\\#MIDI_ASSIGN_MAP_CHANGED\\+" + count,
                                         "\\@MidiLearnPane\\#MIDI_ASSIGN_MAP_CHANGED\\+" + count,
                                         "\\@MidiAssignMenu\\#MIDI_ASSIGN_MAP_CHANGED\\+" + count}),
               boost::test_tools::per_element());
    BOOST_TEST(setup.support.read(setup.assignFileName()).find("1:7=Osc:Cut, normal") != std::string::npos);

    // The number before "->" is the table index to replace, so entry 0 changes from controller 7
    // to 9 and the table does not grow.
    send(setup, "SINGLE_MIDI_ASSIGN_CHANGED", "0->2:9=Osc:Wave, integer, 0, Encoder127, No");
    BOOST_TEST(setup.map().getEntries()[0].controller == 9);
    BOOST_TEST(setup.takeMessages().size() == 3u);
    send(setup, "SINGLE_MIDI_ASSIGN_DELETED", "0");
    BOOST_TEST(setup.map().getNumberOfMIDIassigns() == 0);
    // Deleting the last entry still saves: the file is rewritten with just its heading and blank
    // lines, not removed.
    BOOST_TEST(setup.support.read(setup.assignFileName()) == "// Global MidiCC Map\n\n\n");
}

// Each edit the editor sends that cannot be saved is told in the editor, as a failed preset
// save is; the file stays as it was.
BOOST_DATA_TEST_CASE(anEditThatCannotBeSaved_isToldInTheEditor,
                     boost::unit_test::data::make({"ADD_MIDI_ASSIGN", "SINGLE_MIDI_ASSIGN_CHANGED",
                                                   "SINGLE_MIDI_ASSIGN_DELETED"}),
                     subject)
{
    TraceCapture trace;
    PreferenceEngine setup("APUnsaved", 0x41500009);
    send(setup, "ADD_MIDI_ASSIGN", kLine);
    const std::string file = setup.support.read(setup.assignFileName());
    EditorNotices editor;
    // The sample is a plain C string, and comparing those with == would compare addresses. The
    // std::string copy makes the comparisons below go by text.
    const std::string edit = subject;
    // The change and the deletion both aim at index 0, the entry added above, so they are valid
    // edits and the save is the step that fails.
    const std::string body = edit == "ADD_MIDI_ASSIGN"              ? kLine
                             : edit == "SINGLE_MIDI_ASSIGN_CHANGED" ? "0->2:9=Osc:Wave, integer, 0, Encoder127, No"
                                                                    : "0";
    {
        // The fault lasts for this block only, so the file can be read normally afterwards.
        WriteFault full(0);
        send(setup, subject, body);
    }
    BOOST_TEST(setup.support.read(setup.assignFileName()) == file);
    const auto told = editor.taken();
    // Must stop the test on failure, since the next lines index the first notice.
    BOOST_TEST_REQUIRE(told.size() == 1u);
    BOOST_TEST(told[0].first == "MIDI assignments not saved");
    BOOST_TEST(told[0].second.find(setup.assignFileName() + ": No space left on device.") != std::string::npos,
               told[0].second);
}

BOOST_AUTO_TEST_CASE(midiLearn_appendsOnTheAudioThread_andTheIdleTimerSaves)
{
    TraceCapture trace;
    PreferenceEngine setup("APLearn", 0x41500005);
    FakeEngine& engine = setup.engine;
    engine.paraMan->setParameterValue(engine.idOf("PCore", "MidiL"), 1, 44100, true);
    engine.paraMan->setParameterValue(engine.idOf("PCore", "MidiT"), 2, 44100, true);
    const int cut = engine.idOf("Osc", "Cut");
    // The qualified name calls the base class's version directly, without virtual dispatch.
    engine.man.QZ_AudioMan::setMidiLearnParameter(cut);
    const int writes = MidiAssignMap::getFileWriteCount();
    // A second thread stands in for the audio thread. Joining it before the table is read makes
    // its changes visible here without taking the lock.
    std::thread audio([&] { engine.man.handleMidiController(0, 74, 64, 0); });
    audio.join();
    BOOST_TEST_REQUIRE(setup.map().getNumberOfMIDIassigns() == 1);
    const QZ_MidiAssign& entry = setup.map().getEntries()[0];
    // The event's channel counts from 0 and the table's from 1, so channel 0 is stored as 1.
    BOOST_TEST(entry.channel == 1);
    BOOST_TEST(entry.controller == 74);
    BOOST_TEST(entry.paramIndex == cut);
    BOOST_TEST(entry.type == 1);
    BOOST_TEST(entry.mode == 2);
    // The audio thread only appends to the table. Writing the file there could stall the sound, so
    // the save waits for the idle call.
    BOOST_TEST(MidiAssignMap::getFileWriteCount() == writes);
    engine.man.idlePreferences();
    // Exactly one write for the learned entry.
    BOOST_TEST(MidiAssignMap::getFileWriteCount() == writes + 1);
    BOOST_TEST(setup.support.read(setup.assignFileName()).find("1:74=Osc:Cut, normal, 0, Continuous7bit, No") !=
               std::string::npos);
}

BOOST_AUTO_TEST_CASE(midiLearn_refusesParametersAControllerCannotSet)
{
    TraceCapture trace;
    PreferenceEngine setup("APLearnBad", 0x41500008);
    FakeEngine& engine = setup.engine;
    engine.paraMan->setParameterValue(engine.idOf("PCore", "MidiL"), 1, 44100, true);
    const int count = engine.paraMan->getParameterCount();
    const int before = setup.map().getNumberOfMIDIassigns();
    // The learn command itself, a meter, and indices past the table (as a preset's "MidiC" may hold).
    for (const int parameter : {engine.idOf("PCore", "MidiC"), engine.idOf("PCore", "CPU"), count, 1 << 30})
    {
        // The refusal is checked by its warning, which carries the parameter's number, so each
        // pass looks for its own message. The value count is the first index past the table, and 1
        // << 30 lies far beyond it.
        engine.man.QZ_AudioMan::setMidiLearnParameter(parameter);
        engine.man.handleMidiController(0, 74, 64, 0);
        BOOST_TEST(trace.contains("WARNING! MIDI learn refuses parameter " + std::to_string(parameter)));
    }
    BOOST_TEST(setup.map().getNumberOfMIDIassigns() == before);
    // Learning still works after the refusals, so a refused parameter does not switch the learn
    // mode off.
    engine.man.QZ_AudioMan::setMidiLearnParameter(engine.idOf("Osc", "Cut"));
    engine.man.handleMidiController(0, 74, 64, 0);
    BOOST_TEST(setup.map().getNumberOfMIDIassigns() == before + 1);
}

BOOST_AUTO_TEST_CASE(midiLearn_waitsWhileTheTableIsBusy)
{
    TraceCapture trace;
    PreferenceEngine setup("APBusy", 0x41500006);
    FakeEngine& engine = setup.engine;
    engine.paraMan->setParameterValue(engine.idOf("PCore", "MidiL"), 1, 44100, true);
    engine.man.QZ_AudioMan::setMidiLearnParameter(engine.idOf("Osc", "Cut"));
    {
        // Holds the table's lock while the controller arrives. The event must come from another
        // thread, and handling it must not wait for the lock: the join below would then never
        // return.
        boost::mutex::scoped_lock busy(setup.map().getMutex());
        std::thread audio([&] { engine.man.handleMidiController(0, 74, 64, 0); });
        audio.join();
    }
    BOOST_TEST(setup.map().getNumberOfMIDIassigns() == 0);
    // The same event again, with the lock free. It is learned without choosing the parameter anew,
    // so the missed attempt left the learn request pending.
    engine.man.handleMidiController(0, 74, 64, 0);
    BOOST_TEST(setup.map().getNumberOfMIDIassigns() == 1);
}

BOOST_AUTO_TEST_CASE(loadPreferences_appliesThePreferenceFileAndTheAssignments)
{
    TraceCapture trace;
    PreferenceEngine setup("APLoad", 0x41500007);
    // Both files must be on disk before loadPreferences runs, as the checks below expect it to
    // read the assignments as well as the preferences.
    setup.support.write(setup.assignFileName(), "// Global MidiCC Map\n\n\n" + kLine + "\n");
    QZ_Directory folder;
    getFolder(folder, kFolderSupport, kFolderOptionShared, "zavo", "APLoad");
    QZ_File file;
    folder.createFile(QZ_String("com.zavo.APLoad.Preferences.txt"), file, true);
    QZ_String diskPath;
    file.getPath(diskPath);
    char narrow[1024];
    diskPath.copyToBuffer(narrow, sizeof narrow - 1);
    // The stream is a temporary that closes at the end of this statement, so the line is flushed
    // before it is loaded.
    std::ofstream(narrow) << "V_PROPERTY name='Preference' id='0' value='AudioPrefs:SmoothMidiCtrls:SMOOTH'\n";
    setup.engine.man.loadPreferences();
    BOOST_TEST(setup.store->findPreference("SmoothMidiCtrls") == &MidiControlSmoothing::SMOOTH);
    // The loaded choice must reach the engine too, not just the store: SMOOTH shows as 2 in
    // setting 4.
    BOOST_TEST(setup.engine.man.getSetting(4) == 2);
    BOOST_TEST(setup.map().getNumberOfMIDIassigns() == 1);
    BOOST_TEST(setup.record->customParams != nullptr);
}

// Unloading the library must leave nothing behind: the stores, tables and programs the
// records hold are freed, and a library loaded again starts from empty records.
BOOST_AUTO_TEST_CASE(releasingTheRecords_freesWhatTheyHold)
{
    const int before = QZ_PreferencesAudio::getInstanceCount();
    // Declared outside the block because the record is inspected after the engine is gone.
    QZ_InstanceRec* record = nullptr;
    {
        FakeEngine engine;
        QZ_STD::Strncpy(engine.man.getProcessDescription()->productName, "APRelease", 32);
        engine.build();
        engine.man.setPluginID(0x41500009);
        record = engine.man.getInstanceRecord();
        BOOST_REQUIRE(record);
        // Fills the record by hand with one of each thing it owns: the store, the parameter table
        // and a program list whose first program holds its own allocated block. Ownership passes
        // to the record, so nothing is deleted here.
        record->preferences = QZ_PreferencesAudio::getInstance(*engine.man.getProcessDescription());
        record->customParams = new CustomParamTable();
        record->midiPrograms.store(new QZ_MidiProgramList(1));
        record->midiPrograms.load()->front().data = QZ_ALLOC(16);
        BOOST_TEST(QZ_PreferencesAudio::getInstanceCount() == before + 1);
    }
    QZ_AudioManCore::releaseInstanceRecords();
    // Zero and not the earlier count, because the release covers the stores of all records,
    // including those left by other tests.
    BOOST_TEST(QZ_PreferencesAudio::getInstanceCount() == 0);
    // The record's own memory stays valid after the release; its pointers and plugin ID are reset,
    // which lets it be used again.
    BOOST_TEST(record->preferences == nullptr);
    BOOST_TEST(record->customParams == nullptr);
    BOOST_TEST(record->midiPrograms.load() == nullptr);
    BOOST_TEST(record->pluginID == 0u);
    QZ_AudioManCore::releaseInstanceRecords(); // a second unload call finds nothing to free
}

BOOST_AUTO_TEST_SUITE_END()
