// Complex parameters: texts, the preset file name, the MIDI learn command, updates and levels.
#include "FakeEngine.h"
#include "QZ_ParaMan.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstdint>
#include <cstring>
#include <string>

// Covers parameters whose value is a block of bytes instead of a number, all of them in the module
// PCore. Values go in through setParameterValueComplex, which refuses bad input with a trace, and
// some of them set off a call on the manager. The fake manager writes such calls down, so a test
// can tell a refused value from an accepted one. getParameterData is the way back out for pending
// updates and levels.
BOOST_AUTO_TEST_SUITE(paraManComplex)

namespace
{
struct ComplexFixture
{
    ComplexFixture()
    {
        e.build();
        // Building may leave calls behind. They are cleared so that the tests can count from zero.
        e.man.calls.clear();
    }
    int id(const char* shortName) const { return e.idOf("PCore", shortName); }
    FakeEngine e;
};
} // namespace

BOOST_FIXTURE_TEST_CASE(text_withoutTerminatorIsRefused, ComplexFixture)
{
    TraceLog log;
    char text[64];
    // All 64 bytes are 'a', which leaves no terminator within the size of PFile. The text is
    // turned down both with its length given and with 0, the old name stays, and the host hears
    // nothing.
    std::memset(text, 'a', sizeof text);
    e.paraMan->setParameterValueComplex(id("PFile"), text, 64);
    BOOST_TEST(log.contains("ALERT! QZ_AudioMan::setParameterValueComplex text too long for PatchFileName (64)"));
    e.paraMan->setParameterValueComplex(id("PFile"), text, 0);
    BOOST_TEST(log.contains("text too long for PatchFileName (64)"));
    BOOST_TEST(std::string(static_cast<const char*>(e.paraMan->getModuleValuePointer(id("PFile")))) == "initialize.zqp");
    BOOST_TEST(e.man.calls.empty());
}

BOOST_FIXTURE_TEST_CASE(text_tooBigOrNullIsRefused, ComplexFixture)
{
    TraceLog log;
    // The rest of the array is zero, so the text does have a terminator: it is refused for its
    // length of 65 alone, one more than PFile holds.
    char text[65] = "name.zqp";
    e.paraMan->setParameterValueComplex(id("PFile"), text, 65);
    BOOST_TEST(log.contains("COMPLEX PARAM TOO BIG"));
    e.paraMan->setParameterValueComplex(id("PFile"), nullptr, 4);
    BOOST_TEST(log.contains("QZ_ParaMan::setParameterValueComplex with NULL data"));
    e.paraMan->setParameterValueComplex(9999, text, 4);
    BOOST_TEST(log.contains("WTF? QZ_ParaMan::setParameterValueComplex Param 9999 is NULL"));
    BOOST_TEST(e.man.calls.empty());
}

BOOST_FIXTURE_TEST_CASE(presetFileName_changeTellsTheHost, ComplexFixture)
{
    char text[64] = "Bright Pad.zqp";
    // Length 0 is accepted here because the text ends within the 64 bytes.
    e.paraMan->setParameterValueComplex(id("PFile"), text, 0);
    BOOST_TEST(std::string(static_cast<const char*>(e.paraMan->getModuleValuePointer(id("PFile")))) == "Bright Pad.zqp");
    BOOST_REQUIRE(e.man.calls.size() == 1u);
    BOOST_TEST(e.man.calls[0] == (RecordedCall{"notifyHost", 2, 0}));
}

struct MidiCommandRow
{
    std::int32_t parameter;
    std::int32_t command;
    const char* call; // null: nothing
};
std::ostream& operator<<(std::ostream& os, const MidiCommandRow& r)
{
    return os << "{" << r.parameter << ", " << r.command << "}";
}
// Commands 2 and 17 stand for those that must do nothing, each paired with a parameter that
// another row uses successfully.
const MidiCommandRow kMidiCommands[] = {
    {5, 4, "clearMidiAssignments"}, {5, 2, nullptr},           {7, 1, "setMidiLearnParameter"},
    {3, 0, "removeMidiAssignment"}, {9, 3, "addMidiLearnParameter"}, {9, 17, nullptr},
};

BOOST_DATA_TEST_CASE(midiLearnCommand_reachesTheManager, boost::unit_test::data::make(kMidiCommands), r)
{
    ComplexFixture f;
    const std::int32_t block[2] = {r.parameter, r.command};
    f.e.paraMan->setParameterValueComplex(f.id("MidiC"), block, 8);
    if (!r.call)
        BOOST_TEST(f.e.man.calls.empty());
    else
    {
        BOOST_REQUIRE(f.e.man.calls.size() == 1u);
        BOOST_TEST(f.e.man.calls[0].name == r.call);
        // For command 4 only the name of the call is compared.
        if (r.command != 4)
            BOOST_TEST(f.e.man.calls[0].a == r.parameter);
    }
}

BOOST_FIXTURE_TEST_CASE(complexUpdates_arePolledOneAtATime, ComplexFixture)
{
    // getParameterData counts from the start of the PCore parameters, so the offset has to come
    // off the id.
    const int poll = id("updCplx") - e.paraMan->getParameterOffset();
    e.paraMan->scheduleComplexParamNotification(30);
    e.paraMan->scheduleComplexParamNotification(12);
    e.paraMan->scheduleComplexParamNotification(30);
    // Reading an entry also removes it. Index 30 was scheduled twice but is stored once: a second
    // entry would turn up in the last read, where 0 now says that nothing is pending.
    BOOST_TEST(*static_cast<int*>(e.paraMan->getParameterData(poll)) == 30);
    e.paraMan->scheduleComplexParamNotification(40);
    BOOST_TEST(*static_cast<int*>(e.paraMan->getParameterData(poll)) == 40); // took the emptied slot 0
    BOOST_TEST(*static_cast<int*>(e.paraMan->getParameterData(poll)) == 12);
    BOOST_TEST(*static_cast<int*>(e.paraMan->getParameterData(poll)) == 0);
}

BOOST_FIXTURE_TEST_CASE(levels_packInputAndOutputAsNibbles, ComplexFixture)
{
    e.man.setLevels(0, -1.0f, 0.0005f);
    e.man.setLevels(1, 0.5f, 2.0f);
    e.man.setLevels(2, 1.0f, 0.001f);
    const int levels = id("Levels") - e.paraMan->getParameterOffset();
    const auto* bytes = static_cast<const std::uint8_t*>(e.paraMan->getParameterData(levels));
    // The input level is in the high nibble and the output level in the low one. Input -1 gives 0
    // and output 0.0005 still gives 1, hence 0x01. Both 1.0 and 2.0 end at F, the highest a nibble
    // can hold. Byte 3 belongs to a channel the test never sets.
    BOOST_TEST(int(bytes[0]) == 0x01);
    BOOST_TEST(int(bytes[1]) == 0x8F);
    BOOST_TEST(int(bytes[2]) == 0xF2);
    BOOST_TEST(int(bytes[3]) == 0x11);
}

BOOST_FIXTURE_TEST_CASE(parameterData_ofOtherIndicesIsTraced, ComplexFixture)
{
    TraceLog log;
    BOOST_TEST(e.paraMan->getParameterData(0) == nullptr);
    BOOST_TEST(log.contains("QZ_ParaMan::getParameterData ( int id ) wrong id!!!|n"));
}

BOOST_AUTO_TEST_SUITE_END()
