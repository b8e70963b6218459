// The MIDI assignment file as the user's file: lines the table cannot use stay where they were,
// numbers out of range (beyond the int range too) are refused instead of wrapped, an unchanged
// table does not rewrite the file, a file that cannot be read is left alone, and a save that
// fails midway (a full disk) leaves the old file byte for byte. Saved and loaded through the audio manager's own path.
#include "EditorNotices.h"
#include "PreferenceTestSupport.h"
#include "QZ_FilePath.h"
#include "TraceCapture.h"
#include "WriteFault.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <random>
#include <string>

using PreferenceTest::PreferenceEngine;

namespace
{
const std::string kHeader = "// Global MidiCC Map\n\n\n";

// A file as a user keeps it: a page, a hand comment, and entries this build cannot use.
const std::string kHandFile = kHeader +
                              "Page1:Main, 0, 2, 0, 0\n"
                              "// my controller, top row\n"
                              "1:20=Osc:Cut, normal, 0, Continuous7bit, No //Oscillator:Cut\n"
                              "1:21=Gone:Thing, normal, 0, Continuous7bit, No //a module this build lacks\n"
                              "\n"
                              "1:22=Osc:Wave, integer, 0, Continuous7bit, No //Oscillator:Wave\n";

const std::string kLearnedLine = "2:30=none, normal, 0, Continuous7bit, No //no parameter\n";
const QZ_MidiAssign kLearned = {2, 30, -1, 1, 0, 2, 0, 0, 0};

struct AssignFile
{
    explicit AssignFile(const char* product, std::uint32_t id) : setup(product, id)
    {
        setup.store->getMidiAssignFilePath(file);
    }
    std::string disk() { return setup.support.folder + setup.assignFileName(); }
    std::string bytes() { return fileBytes(disk()); }
    void put(const std::string& text) { putFileBytes(disk(), text); }
    bool load()
    {
        return setup.store->loadMidiAssignMap(setup.support.root.get(), file, setup.engine.man.getParameterProvider());
    }
    // What the plug-in does at unload and in its idle work.
    void save() { setup.engine.man.saveMidiSettings(); }
    void learn(const QZ_MidiAssign& entry)
    {
        boost::mutex::scoped_lock lock(setup.map().getMutex());
        setup.map().addAssign(entry);
    }

    PreferenceEngine setup;
    path file;
};
} // namespace

BOOST_AUTO_TEST_SUITE(midiAssignFile)

BOOST_AUTO_TEST_CASE(anUnchangedTable_leavesTheFileUntouched)
{
    TraceCapture trace;
    AssignFile f("MAFSame", 0x4D460001);
    f.put(kHandFile);
    BOOST_TEST(f.load());
    BOOST_TEST(f.setup.map().getNumberOfMIDIassigns() == 2);
    const auto before = std::filesystem::last_write_time(f.disk());
    const int count = MidiAssignMap::getFileWriteCount();
    f.save();
    f.save();
    BOOST_TEST(f.bytes() == kHandFile);
    BOOST_TEST((std::filesystem::last_write_time(f.disk()) == before));
    BOOST_TEST(MidiAssignMap::getFileWriteCount() == count);
}

BOOST_AUTO_TEST_CASE(handLines_andUnknownModules_stayInPlace_whenTheTableChanges)
{
    TraceCapture trace;
    AssignFile f("MAFKeep", 0x4D460002);
    f.put(kHandFile);
    f.load();
    f.learn(kLearned);
    f.save();
    BOOST_TEST(f.bytes() == kHandFile + kLearnedLine);
    BOOST_TEST(trace.contains("midiassign line 7 kept as written: 1:21=Gone:Thing"));

    // Removing the entry they follow keeps them before the entry after it.
    f.setup.map().removeAssignsOfParameter(f.setup.engine.idOf("Osc", "Cut"));
    f.save();
    BOOST_TEST(f.bytes() == kHeader +
                                "Page1:Main, 0, 2, 0, 0\n"
                                "// my controller, top row\n"
                                "1:21=Gone:Thing, normal, 0, Continuous7bit, No //a module this build lacks\n"
                                "\n"
                                "1:22=Osc:Wave, integer, 0, Continuous7bit, No //Oscillator:Wave\n" +
                                kLearnedLine);
}

struct RangeRow
{
    const char* line;
    const char* field;
};
std::ostream& operator<<(std::ostream& out, const RangeRow& row)
{
    return out << row.line;
}
const RangeRow kRangeRows[] = {
    {"1:300=Osc:Cut, normal, 0, Continuous7bit, No", "controller"},
    {"1:128=none, normal, 0, Continuous7bit, No", "controller"},
    {"1:-1=Osc:Cut, normal, 0, Continuous7bit, No", "controller"},
    {"-1:7=Osc:Cut, normal, 0, Continuous7bit, No", "channel"},
    {"17:7=Osc:Cut, normal, 0, Continuous7bit, No", "channel"},
    {"1:7=Osc:Cut, normal, 256, Continuous7bit, No", "page"},
    {"1:7=none, page, -1, Continuous7bit, No", "page"},
    {"Page300:Main, 0, 2, 0, 0", "page number"},
    {"Page1:Main, 0, -1, 0, 0", "page number"},
};

BOOST_DATA_TEST_CASE(numbersOutOfRange_areRefusedWithALine_andKeptInTheFile, boost::unit_test::data::make(kRangeRows),
                     row)
{
    TraceCapture trace;
    AssignFile f("MAFRange", 0x4D460003);
    const std::string text = kHeader + row.line + "\n";
    f.put(text);
    f.load();
    BOOST_TEST(f.setup.map().getNumberOfMIDIassigns() == 0);
    BOOST_TEST(f.setup.map().getNumberOfPages() == 0);
    BOOST_TEST(trace.contains(std::string(row.field) + " out of range: " + row.line), trace.text());
    f.learn(kLearned);
    f.save();
    BOOST_TEST(f.bytes() == text + kLearnedLine);
}

// Numbers beyond the int range, which read wrapped would name another channel, controller or
// page: refused like the others, and kept as written when the table is saved.
struct WideRow
{
    const char* line;
    const char* number;
};
std::ostream& operator<<(std::ostream& out, const WideRow& row)
{
    return out << row.line;
}
const WideRow kWideRows[] = {
    {"4294967298:20=Osc:Cut, normal, 0, Continuous7bit, No", "4294967298"},
    {"2147483648:20=Osc:Cut, normal, 0, Continuous7bit, No", "2147483648"},
    {"18446744073709551618:20=none, normal, 0, Continuous7bit, No", "18446744073709551618"},
    {"-4294967295:20=Osc:Cut, normal, 0, Continuous7bit, No", "-4294967295"},
    {"1:4294967297=Osc:Cut, normal, 0, Continuous7bit, No", "4294967297"},
    {"1:18446744073709551623=none, normal, 0, Continuous7bit, No", "18446744073709551623"},
    {"1:-4294967289=none, normal, 0, Continuous7bit, No", "-4294967289"},
    {"1:7=Osc:Cut, normal, 4294967296, Continuous7bit, Yes", "4294967296"},
    {"Page4294967296:Main, 0, 2, 0, 0", "4294967296"},
    {"Page1:Main, 0, 4294967298, 0, 0", "4294967298"},
    {"Page-4294967295:Main, 0, 2, 0, 0", "-4294967295"},
};

BOOST_DATA_TEST_CASE(numbersBeyondTheIntRange_areRefused_andKeptInTheFile, boost::unit_test::data::make(kWideRows),
                     row)
{
    TraceCapture trace;
    AssignFile f("MAFWide", 0x4D460007);
    const std::string text = kHeader + row.line + "\n";
    f.put(text);
    f.load();
    BOOST_TEST(f.setup.map().getNumberOfMIDIassigns() == 0);
    BOOST_TEST(f.setup.map().getNumberOfPages() == 0);
    BOOST_TEST(trace.contains(std::string("Error! SScanf: ") + row.number + " does not fit an int"), trace.text());
    BOOST_TEST(trace.contains(std::string("kept as written: ") + row.line), trace.text());
    f.learn(kLearned);
    f.save();
    BOOST_TEST(f.bytes() == text + kLearnedLine);
}

BOOST_AUTO_TEST_CASE(randomBytes_stayAsTheyWere)
{
    TraceCapture trace;
    AssignFile f("MAFNoise", 0x4D460004);
    std::mt19937 random(89);
    std::string noise;
    for (int i = 0; i < 3000; ++i)
        noise.push_back(static_cast<char>(1 + random() % 255));
    noise.back() = '\n';

    // Without zero bytes every line is kept, and a learned entry is added after them.
    f.put(noise);
    f.load();
    f.save();
    BOOST_TEST((f.bytes() == noise));
    f.learn(kLearned);
    f.save();
    BOOST_TEST((f.bytes() == kHeader + noise + kLearnedLine));

    // With zero bytes it is no text at all: it is not written over.
    noise[1500] = 0;
    f.put(noise);
    BOOST_TEST(!f.load());
    f.learn(kLearned);
    f.save();
    BOOST_TEST((f.bytes() == noise));
    BOOST_TEST(trace.contains("holds zero bytes"));
    BOOST_TEST(trace.contains("assignments not saved, the file is kept as it is"));
}

BOOST_DATA_TEST_CASE(aSaveFailingMidway_leavesTheOldFileWhole, boost::unit_test::data::make({0, 1, 40, 200}), bytes)
{
    TraceCapture trace;
    AssignFile f("MAFFull", 0x4D460005);
    f.put(kHandFile);
    f.load();
    f.learn(kLearned);
    EditorNotices editor;
    {
        WriteFault full(bytes);
        f.save();
    }
    BOOST_TEST(f.bytes() == kHandFile);
    BOOST_TEST(folderNames(f.setup.support.folder) == std::set<std::string>{f.setup.assignFileName()});
    BOOST_TEST(trace.contains(f.disk() + " not saved: write failed: No space left on device"), trace.text());
    // The open editor tells the user, as a failed preset save does.
    const auto told = editor.taken();
    BOOST_TEST_REQUIRE(told.size() == 1u);
    BOOST_TEST(told[0].first == "MIDI assignments not saved");
    BOOST_TEST(told[0].second == "The MIDI assignments could not be saved to " + f.disk() +
                                     ": No space left on device. The file on disk is unchanged; the assignments "
                                     "made since hold only until the plug-in closes.");
    // The change is still to be saved once there is room, and then nothing is told.
    f.save();
    BOOST_TEST(f.bytes() == kHandFile + kLearnedLine);
    BOOST_TEST(editor.taken().empty());
}

BOOST_AUTO_TEST_CASE(aSaveOnAFullDisk_leavesTheOldFileWhole)
{
    TraceCapture trace;
    AssignFile f("MAFDisk", 0x4D460006);
    SmallDisk disk(f.setup.support.folder, 64 * 1024);
    if (!disk.ok())
    {
        BOOST_TEST_MESSAGE("skipped: no tmpfs can be mounted here (needs root with CAP_SYS_ADMIN)");
        return;
    }
    f.put(kHandFile);
    f.load();
    f.learn(kLearned);
    BOOST_TEST_REQUIRE(disk.fill());
    {
        // Another case's notices are not this one's.
        EditorNotices before;
    }
    // As the plug-in goes: no editor is open to tell the user.
    f.save();
    BOOST_TEST(f.bytes() == kHandFile);
    BOOST_TEST(folderNames(f.setup.support.folder) == (std::set<std::string>{"filler", f.setup.assignFileName()}));
    BOOST_TEST(trace.contains(f.disk() + " not saved"), trace.text());
    // The next editor to open tells it, once however often the save failed meanwhile.
    f.learn(kLearned);
    f.save();
    EditorNotices later(true);
    const auto told = later.taken();
    BOOST_TEST_REQUIRE(told.size() == 1u);
    BOOST_TEST(told[0].first == "MIDI assignments not saved");
    BOOST_TEST(told[0].second.find(f.disk() + ": No space left on device. The file on disk is unchanged") !=
                   std::string::npos,
               told[0].second);
}

BOOST_AUTO_TEST_SUITE_END()
