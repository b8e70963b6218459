// The MIDI assignment table: parsing lines, saving and reloading, long names, its limit and removals.
#include "PreferenceTestSupport.h"
#include "QZ_FilePath.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>
#include <thread>

using PreferenceTest::PreferenceEngine;

namespace
{
// A line with the values it should give. In the refused rows the numbers after parsed are
// placeholders, since the case returns before comparing them.
struct ParseRow
{
    const char* line;
    bool parsed;
    int channel, controller, paramShift, type, value, mode, option;
};
// Boost prints the row through this when a check fails, so the message shows the line concerned.
std::ostream& operator<<(std::ostream& os, const ParseRow& row)
{
    return os << row.line;
}

// paramShift: -1 for no parameter, else the port of "Osc".
const ParseRow kParseRows[] = {
    {"1:7=none, normal, 0, Continuous7bit, No", true, 1, 7, -1, 1, 0, 2, 0},
    {"0:74=Osc:Cut, fine, 3, Encoder64, Yes //Oscillator:Cut", true, 0, 74, 0, 3, 3, 1, 1},
    {"2:20=Osc:Wave, pageUp, 0, Continuous14bit, No", true, 2, 20, 1, 13, 0, 3, 0},
    {"1:200=Osc:Cut, normal, 0, Continuous7bit, No", false, 0, 0, 0, 0, 0, 0, 0},
    {"1:7=Osc:Nope, normal, 0, Continuous7bit, No", false, 0, 0, 0, 0, 0, 0, 0},
    {"1:7=none, normal, 0, Continuous7bit", false, 0, 0, 0, 0, 0, 0, 0},
};
} // namespace

BOOST_AUTO_TEST_SUITE(midiAssignMap)

BOOST_DATA_TEST_CASE(parseAssignLine_readsSevenFields, boost::unit_test::data::make(kParseRows), row)
{
    TraceCapture trace;
    PreferenceEngine setup("MAParse", 0x4D410001);
    // Zeroed first, so a field the parser fails to set shows up as 0 against the rows that expect
    // something else.
    QZ_MidiAssign entry = {};
    // The provider turns a path such as Osc:Cut into a parameter ID. A path it cannot resolve,
    // such as Osc:Nope, refuses the whole line.
    const bool parsed = MidiAssignMap::parseAssignLine(row.line, &entry, setup.engine.man.getParameterProvider());
    BOOST_TEST(parsed == row.parsed);
    if (!parsed)
        return;
    BOOST_TEST(entry.channel == row.channel);
    BOOST_TEST(entry.controller == row.controller);
    // IDs depend on how the engine was built, so the row stores only which parameter is meant: 0
    // for Cut, 1 for Wave, and -1 for none, which is also the value expected in the entry.
    const int expected = row.paramShift < 0 ? -1 : setup.engine.idOf("Osc", row.paramShift == 0 ? "Cut" : "Wave");
    BOOST_TEST(entry.paramIndex == expected);
    BOOST_TEST(entry.type == row.type);
    BOOST_TEST(entry.value == row.value);
    BOOST_TEST(entry.mode == row.mode);
    BOOST_TEST(entry.option == row.option);
    // The parser marks its entries as coming from text, whatever the line says.
    BOOST_TEST(entry.fromText == 1);
}

BOOST_AUTO_TEST_CASE(parseAssignLine_cutsOverlongFields)
{
    TraceCapture trace;
    // Three words of 300 characters each. The line still counts as parsed, and words that match no
    // known type or option leave those fields at 0. No provider is needed because the path is
    // none.
    const std::string line = "1:7=none, " + std::string(300, 't') + ", 0, " + std::string(300, 'm') + ", " +
                             std::string(300, 'o');
    QZ_MidiAssign entry = {};
    BOOST_TEST(MidiAssignMap::parseAssignLine(line.c_str(), &entry, nullptr));
    BOOST_TEST(entry.type == 0);
    BOOST_TEST(entry.option == 0);
}

BOOST_AUTO_TEST_CASE(emptyTable_writesOnlyTheHeader_andReadsBackEmpty)
{
    TraceCapture trace;
    PreferenceEngine setup("MAEmpty", 0x4D410002);
    path file;
    setup.store->getMidiAssignFilePath(file);
    // The write counter is shared by all tables, so the case compares with its value beforehand
    // rather than with a fixed number.
    const int before = MidiAssignMap::getFileWriteCount();
    BOOST_TEST(MidiAssignMap::writeFile(setup.support.root.get(), file, &setup.map(), setup.engine.man.getParameterProvider()));
    BOOST_TEST(MidiAssignMap::getFileWriteCount() == before + 1);
    BOOST_TEST(setup.support.read(setup.assignFileName()) == "// Global MidiCC Map\n\n\n");
    BOOST_TEST(MidiAssignMap::readFile(setup.support.root.get(), file, &setup.map(), setup.engine.man.getParameterProvider()));
    BOOST_TEST(setup.map().getNumberOfMIDIassigns() == 0);
    // The header is the writer's own: read back, it is not kept as a hand line.
    setup.map().addAssign({1, 7, -1, 1, 0, 2, 1, 0, 0});
    BOOST_TEST(MidiAssignMap::writeFile(setup.support.root.get(), file, &setup.map(), setup.engine.man.getParameterProvider()));
    BOOST_TEST(setup.support.read(setup.assignFileName()) ==
               "// Global MidiCC Map\n\n\n1:7=none, normal, 0, Continuous7bit, No //no parameter\n");
}

BOOST_AUTO_TEST_CASE(pagesAndEntries_surviveASaveAndReload)
{
    TraceCapture trace;
    PreferenceEngine setup("MARound", 0x4D410003);
    QZ_IParameterProvider* provider = setup.engine.man.getParameterProvider();
    // Given without header and trailing comments, both of which the writer adds. The entries are
    // out of channel order on purpose: 1:20 stays ahead of 0:21 in the file, so the writer keeps
    // the table's order and does not sort.
    const std::string text = "Page1:Main, 0, 2, 0, 0\n"
                             "1:20=Osc:Cut, pageDown, 1, Continuous14bit, Yes\n"
                             "0:21=none, pageLeftRight, 0, Encoder127, No\n";
    MidiAssignMap::parseText(text.c_str(), &setup.map(), provider);
    BOOST_TEST_REQUIRE(setup.map().getNumberOfMIDIassigns() == 2);
    BOOST_TEST(setup.map().getNumberOfPages() == 1);
    path file;
    setup.store->getMidiAssignFilePath(file);
    MidiAssignMap::writeFile(setup.support.root.get(), file, &setup.map(), provider);
    BOOST_TEST(setup.support.read(setup.assignFileName()) ==
               "// Global MidiCC Map\n\n\n"
               "Page1:Main, 0, 2, 0, 0\n"
               "1:20=Osc:Cut, pageDown, 1, Continuous14bit, Yes //Oscillator:Cut\n"
               "0:21=none, pageLeftRight, 0, Encoder127, No //no parameter\n");
    // A fresh table, so nothing left from the first parse can satisfy the checks below.
    MidiAssignMap reread;
    MidiAssignMap::readFile(setup.support.root.get(), file, &reread, provider);
    BOOST_TEST_REQUIRE(reread.getNumberOfMIDIassigns() == 2);
    // The type words must map back to the same numbers: pageDown is 14 and pageLeftRight is 10.
    BOOST_TEST(reread.getEntries()[0].type == 14);
    BOOST_TEST(reread.getEntries()[1].type == 10);
    BOOST_TEST(std::string(reread.getPages()[0].name) == "Main");
}

BOOST_AUTO_TEST_CASE(longNames_areCutInTheCommentSoTheDataReadsBack)
{
    TraceCapture trace;
    FakeEngine engine;
    // Together with the 22 characters of the module's long name this overfills the line. The data
    // up to Yes takes 55 characters, and the space, the slashes and both names with their colon
    // bring it to 140, while the buffer has room for 127 and the closing zero.
    const std::string longName(59, 'N');
    QZ_ParameterInfo record;
    QZ_ParameterInfo("Pa", longName.c_str(), k_float, 0, 1, 0, "").withFlags(kPF_automatable).storeTo(record);
    engine.addModule("Mod: ModuleWithAVeryLongNam", {{record}});
    engine.build();
    MidiAssignMap map;
    // Wide values in each field make the data part long, which leaves less room for the comment
    // behind it.
    QZ_MidiAssign entry = {16, 127, engine.idOf("Mod", "Pa"), 10, 255, 3, 1, 1, 0};
    map.addAssign(entry);
    char line[128];
    const int n = MidiAssignMap::printAssign(line, sizeof line, &entry, engine.man.getParameterProvider());
    // The return value is the length actually written, 128 less the closing zero, not the length
    // the full text would have had.
    BOOST_TEST(n == 127);
    QZ_MidiAssign back = {};
    // Only the comment at the end was cut, so the parameter, mode and option are still complete.
    // Putting anything after the comment, or the names before the data, would break this.
    BOOST_TEST(MidiAssignMap::parseAssignLine(line, &back, engine.man.getParameterProvider()));
    BOOST_TEST(back.paramIndex == entry.paramIndex);
    BOOST_TEST(back.option == 1);
    BOOST_TEST(back.mode == 3);
}

BOOST_AUTO_TEST_CASE(the1024thEntry_isTracedAndDropped)
{
    TraceCapture trace;
    std::string text;
    // No line names a parameter, so the null provider below is enough.
    for (int i = 0; i < 1024; ++i)
        text += "1:7=none, normal, 0, Continuous7bit, No\n";
    MidiAssignMap map;
    MidiAssignMap::parseText(text.c_str(), &map, nullptr);
    // The table holds at most 1023 entries. The one that would bring the count to 1024 is dropped
    // with a trace, and those before it stay.
    BOOST_TEST(map.getNumberOfMIDIassigns() == 1023);
    BOOST_TEST(trace.contains("error: MidiAssignMap::setNumberOfMIDIassigns, number of assigns is limited to 1024"));
}

BOOST_AUTO_TEST_CASE(removeAssignsOfParameter_removesEveryEntryOfIt)
{
    MidiAssignMap map;
    // The two entries of parameter 5 are neighbours on purpose: a loop that closes the gap and
    // then steps on would skip the second one.
    map.addAssign({1, 1, 5, 1, 0, 2, 0, 0, 0});
    map.addAssign({1, 2, 5, 1, 0, 2, 0, 0, 0});
    map.addAssign({1, 3, 6, 1, 0, 2, 0, 0, 0});
    map.removeAssignsOfParameter(5);
    BOOST_TEST_REQUIRE(map.getNumberOfMIDIassigns() == 1);
    // The survivor moves down to index 0, and the place after the last entry is cleared, so no
    // stale controller number remains there.
    BOOST_TEST(map.getEntries()[0].controller == 3);
    BOOST_TEST(map.getEntries()[1].controller == 0);
    BOOST_TEST(map.findAssign(1, 3) == &map.getEntries()[0]);
    // This 6 is an entry type and has nothing to do with parameter 6. The entry still belongs to
    // that parameter, but the search by parameter passes over entries of this type.
    map.getEntries()[0].type = 6;
    BOOST_TEST(map.findAssignForParameter(6) == nullptr);
}

BOOST_AUTO_TEST_CASE(writeFile_waitsForTheTableLock)
{
    PreferenceEngine setup("MALock", 0x4D410004);
    path file;
    setup.store->getMidiAssignFilePath(file);
    const int before = MidiAssignMap::getFileWriteCount();
    // Declared outside the block so that it can be joined after the lock is gone.
    std::thread writer;
    {
        boost::mutex::scoped_lock table(setup.map().getMutex());
        writer = std::thread([&] {
            MidiAssignMap::writeFile(setup.support.root.get(), file, &setup.map(), setup.engine.man.getParameterProvider());
        });
        // Gives the writer time to reach the lock. If the thread starts later than this, the check
        // below still passes, so a slow machine cannot make the case fail.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        BOOST_TEST(MidiAssignMap::getFileWriteCount() == before);
    }
    // The lock has to be released before this: joining while holding it would wait forever, as the
    // writer cannot finish without it.
    writer.join();
    BOOST_TEST(MidiAssignMap::getFileWriteCount() == before + 1);
}

BOOST_AUTO_TEST_CASE(getFilePath_namesTheVendorFirst)
{
    path file;
    // The product is passed first and the vendor second, the reverse of their order in the file
    // name. The path lies in the virtual filesystem, under its /support mount.
    MidiAssignMap::getFilePath(file, "Zelquorin", "zavo");
    BOOST_TEST(std::string(file.c_str('/')) == "/support/com.zavo.Zelquorin.midiassign.txt");
}

struct WriteCountRow
{
    const char* text;
    bool read;
    int count;
};
// The quotes keep the empty text and leading blanks visible in a failure message.
std::ostream& operator<<(std::ostream& out, const WriteCountRow& row)
{
    return out << "'" << row.text << "'";
}
const WriteCountRow kWriteCountRows[] = {
    {"7", true, 7},           {"  12 ", true, 12},   {"-3", true, -3},      {"42abc", true, 42},
    {"", false, -1},          {"x", false, -1},      {"format", false, -1}, {" -", false, -1},
    {"99999999999999999999", true, 2147483647},      {"-99999999999999", true, -2147483647 - 1},
};

BOOST_DATA_TEST_CASE(parseWriteCount_readsOnlyALeadingNumber, boost::unit_test::data::make(kWriteCountRows), row)
{
    // Starts at -1, the value the refused rows expect, so those rows also prove that a failed read
    // leaves the caller's number alone.
    int count = -1;
    // Leading blanks are skipped and reading stops at the first character that is no digit, so
    // 42abc gives 42, while a lone minus sign is refused. A number too large for an int is held at
    // the nearest limit: twenty nines give 2147483647. The assignment lines differ here, as they
    // refuse such numbers.
    BOOST_TEST(MidiAssignMap::parseWriteCount(row.text, &count) == row.read);
    BOOST_TEST(count == row.count);
}

BOOST_AUTO_TEST_SUITE_END()
