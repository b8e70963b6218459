// The parameter table: numbering, names, smoothing, publishing order and defaults.
#include "FakeEngine.h"
#include "QZ_CircuitObject.h"
#include "QZ_ModSourceInfo.h"
#include "QZ_ParaMan.h"
#include "QZ_ProcessState.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>
#include <string>

// Builds a FakeEngine in each case, often with one fake module, and compares what QZ_ParaMan made
// of the module's records. A case adds and prepares its modules first, because build() turns their
// records into the table; only then are ids, pointers and the value block read. Ids of fake
// records are mostly computed from the offsets below, while single core records are looked up by
// name with idOf(). The published index map and a record's publishedIndex are two directions of
// the same order, so several cases check both.
BOOST_AUTO_TEST_SUITE(paraManTable)

namespace
{
constexpr int kCoreFirst = 3;   // after the main circuit's three parameters
// 3 + 45 = 48. This holds for a FakeEngine made without arguments and only for the module added
// first; where another module precedes the fake one, ids have to come from idOf().
constexpr int kFakeFirst = 48;  // after the core module's 45

// With hasPointer false the fake module offers no value pointer for the record, which is how a
// case gets a parameter the table cannot write to directly.
FakeParam param(const char* shortName, int type, float lo, float hi, float def, int flags = 0, int order = 0,
                bool hasPointer = true)
{
    return {makeRecord(shortName, type, lo, hi, def, flags, order), hasPointer};
}
} // namespace

// Ids run on without gaps across the modules: 0 to 2 for the main circuit, 3 to 47 for the core,
// 48 and 49 for the fake module. A module's offset plus moduleParamIndex gives the id, so B is 48
// + 1 = 49.
BOOST_AUTO_TEST_CASE(table_numbersDepthFirstFromTheMainCircuit)
{
    FakeEngine e;
    FakeModule* fake = e.addModule("FAK1: Fake1", {param("A", k_float, 0, 1, 0), param("B", k_integer, 0, 3, 1)});
    e.build();
    BOOST_TEST(e.paraMan->getParameterCount() == kFakeFirst + 2);
    BOOST_TEST(std::string(e.info(0).shortName) == "CcOp");
    BOOST_TEST(std::string(e.info(2).shortName) == "RnDmB");
    BOOST_TEST(std::string(e.info(kCoreFirst).shortName) == "ModU1");
    BOOST_TEST(std::string(e.info(kFakeFirst + 1).shortName) == "B");
    for (int i = 0; i < e.paraMan->getParameterCount(); ++i)
        BOOST_TEST(e.info(i).ParamID == i);
    BOOST_TEST(e.man.getMainCircuit()->getParameterOffset() == 0);
    BOOST_TEST(e.paraMan->getParameterOffset() == kCoreFirst);
    BOOST_TEST(fake->getParameterOffset() == kFakeFirst);
    BOOST_TEST(e.info(kFakeFirst + 1).moduleIndex == fake->getModuleIndex());
    BOOST_TEST(e.info(kFakeFirst + 1).moduleParamIndex == 1);
    BOOST_TEST(e.man.customized);
}

BOOST_AUTO_TEST_CASE(table_padsShortNamesWithZeroBytes)
{
    FakeParam dirty = param("Ab", k_float, 0, 1, 0);
    // The literal fills all eight bytes: A, b, a zero, x, y, z, w and its own terminator. The
    // bytes after the first zero are the leftovers the table has to clear.
    std::memcpy(dirty.info.shortName, "Ab\0xyzw", 8);
    FakeEngine e;
    e.addModule("FAK1: Fake1", {dirty});
    e.build();
    const char expected[8] = {'A', 'b', 0, 0, 0, 0, 0, 0};
    // Compares all eight bytes, since a string comparison would stop at the first zero and miss
    // the leftovers.
    BOOST_TEST(std::memcmp(e.info(kFakeFirst).shortName, expected, 8) == 0);
}

// Both records ask for smoothing, but only the one with a value pointer keeps the flag and gets a
// smoother. The other one loses the flag and has smoother index -1, so flag and index agree.
BOOST_AUTO_TEST_CASE(table_dropsSmoothingWithoutValuePointer)
{
    FakeEngine e;
    e.addModule("FAK1: Fake1", {param("Kept", k_float, 0, 1, 0, kPF_smoothed),
                                param("Lost", k_float, 0, 1, 0, kPF_smoothed, 0, false)});
    e.build();
    BOOST_TEST((e.info(kFakeFirst).flags & kPF_smoothed) == kPF_smoothed);
    BOOST_TEST((e.info(kFakeFirst + 1).flags & kPF_smoothed) == 0);
    BOOST_TEST(e.paraMan->getValueBlock()->smootherIndex[kFakeFirst] >= 0);
    BOOST_TEST(e.paraMan->getValueBlock()->smootherIndex[kFakeFirst + 1] == -1);
}

// Sorting by order and then by id gives CcOp (0, id 0), P11 (0, id 49), P10 (5, id 48) and P12 (5,
// id 50). Equal orders keep their table sequence, so P10 stays ahead of P12.
BOOST_AUTO_TEST_CASE(publishing_sortsStablyByOrder)
{
    FakeEngine e;
    e.addModule("FAK1: Fake1",
                {param("P10", k_float, 0, 1, 0, kPF_automatable, 5),
                 param("P11", k_float, 0, 1, 0, kPF_automatable, 0),
                 param("P12", k_float, 0, 1, 0, kPF_automatable, 5), param("Hid", k_float, 0, 1, 0, 0, 0)});
    e.build();
    // "CcOp" (order 0, ParamID 0) is the only other automatable record.
    const int* map = e.paraMan->getPublishedIndexMap();
    BOOST_TEST(e.paraMan->getPublishedCount() == 4);
    BOOST_TEST(map[0] == 0);
    BOOST_TEST(map[1] == kFakeFirst + 1);
    BOOST_TEST(map[2] == kFakeFirst);
    BOOST_TEST(map[3] == kFakeFirst + 2);
    BOOST_TEST(e.info(kFakeFirst).publishedIndex == 2);
    // A record without the automatable flag has no place in the map, and -1 marks that.
    BOOST_TEST(e.info(kFakeFirst + 3).publishedIndex == -1);
    // With true as second argument the index counts published parameters, so 1 leads through the
    // map to id 49 and not to the record with id 1.
    BOOST_TEST(e.man.getParameterInfo(1, true) == &e.info(kFakeFirst + 1));
    BOOST_TEST(e.man.getNumParameters(true) == 4);
}

// Edits the finished table instead of adding records, to show that checkParameterTable() rebuilds
// the published order from the flags and orders it finds.
BOOST_AUTO_TEST_CASE(publishing_ofThreeAutomatableRecordsAt10To12)
{
    FakeEngine e;
    e.build();
    QZ_ParameterInfo* table = e.paraMan->getParameterTable();
    // Clears the flag everywhere first, so that CcOp, published by build(), drops out and only the
    // three records set below remain.
    for (int i = 0; i < e.paraMan->getParameterCount(); ++i)
        table[i].flags &= ~kPF_automatable;
    const int orders[3] = {5, 0, 5};
    for (int k = 0; k < 3; ++k)
    {
        table[10 + k].flags |= kPF_automatable;
        table[10 + k].publishOrder = orders[k];
    }
    // Has to follow the edits: the map and publishedIndex still describe the table as built until
    // this call.
    e.paraMan->checkParameterTable();
    const int* map = e.paraMan->getPublishedIndexMap();
    BOOST_TEST(e.paraMan->getPublishedCount() == 3);
    BOOST_TEST(map[0] == 11);
    BOOST_TEST(map[1] == 10);
    BOOST_TEST(map[2] == 12);
    // The entry after the last published one reads -1, so the earlier, longer or shorter order
    // leaves nothing behind there.
    BOOST_TEST(map[3] == -1);
    BOOST_TEST(table[10].publishedIndex == 1);
    BOOST_TEST(table[0].publishedIndex == -1);
}

// Read as unsigned, order -1 becomes the largest value and sorts behind 7. The map is therefore
// CcOp, Pos, Neg; a signed comparison would put Neg first.
BOOST_AUTO_TEST_CASE(publishing_comparesOrdersUnsigned)
{
    FakeEngine e;
    e.addModule("FAK1: Fake1", {param("Neg", k_float, 0, 1, 0, kPF_automatable, -1),
                                param("Pos", k_float, 0, 1, 0, kPF_automatable, 7)});
    e.build();
    const int* map = e.paraMan->getPublishedIndexMap();
    BOOST_TEST(map[1] == kFakeFirst + 1);
    BOOST_TEST(map[2] == kFakeFirst);
}

// Low has order 5 and ends up at 2000, not 2005, while High keeps its 2500 because it is not below
// 1000. CcOp stays at 0, as the base belongs to the fake module alone.
BOOST_AUTO_TEST_CASE(publishOrderBase_liftsOrdersBelow1000)
{
    FakeEngine e;
    FakeModule* fake = e.addModule("FAK1: Fake1", {param("Low", k_float, 0, 1, 0, kPF_automatable, 5),
                                                   param("High", k_float, 0, 1, 0, kPF_automatable, 2500)});
    // Set before build(), which is where the orders are lifted.
    fake->setParamIDBase(2000);
    e.build();
    BOOST_TEST(e.info(kFakeFirst).publishOrder == 2000);
    BOOST_TEST(e.info(kFakeFirst + 1).publishOrder == 2500);
    BOOST_TEST(e.info(0).publishOrder == 0);
}

// A smoothed parameter would normally glide to a new value. During build() the default 7 is there
// at once, and the empty queue shows that nothing is left to be applied by a later block.
BOOST_AUTO_TEST_CASE(build_appliesDefaultsImmediatelyAt44100)
{
    FakeEngine e;
    FakeModule* fake =
        e.addModule("FAK1: Fake1", {param("Sm", k_float, 0, 10, 7, kPF_smoothed | kPF_alwaysNotify),
                                    param("In", k_integer, 0, 5, 3)});
    e.build();
    BOOST_TEST(fake->floatValue(0) == 7.0f);
    BOOST_TEST(fake->intValue(1) == 3);
    BOOST_TEST(e.paraMan->getValueBlock()->queueCount == 0);
    // Stops the case here if no change was recorded, because the next check reads the first
    // element.
    BOOST_REQUIRE(!fake->changes.empty());
    BOOST_TEST(fake->changes[0].rate == 44100.0f);
    BOOST_TEST(e.paraMan->getParameterValue(e.idOf("PCore", "Rev"), false) == 4598.0f);
    BOOST_TEST(e.paraMan->getParameterValue(e.idOf("PCore", "SBase"), false) == 4.0f);
    // The default of SBase has to reach the process state as well, not only the parameter's own
    // value.
    BOOST_TEST(e.man.getProcessState()->swingBase == 4);
}

BOOST_AUTO_TEST_CASE(build_tracesParametersSharingAPointer)
{
    // Created before build(), because the message about the shared pointer is traced there.
    TraceLog log;
    FakeEngine e;
    FakeModule* fake = e.addModule("FAK1: Fake1", {param("A", k_float, 0, 1, 0), param("B", k_float, 0, 1, 0)});
    // Makes record 1 answer with the pointer of record 0. The table reports this but accepts it,
    // so both ids still resolve to the same address afterwards.
    fake->sharePointer(1, 0);
    e.build();
    BOOST_TEST(log.contains("Parm 49 B same ptr as param 48 A"));
    BOOST_TEST(e.paraMan->getModuleValuePointer(kFakeFirst) == e.paraMan->getModuleValuePointer(kFakeFirst + 1));
}

// The records declare the range 0 to 0, and build() replaces it with 0 to 6 for the seven sources.
// Src asks for group 7 and gets that group's first source, index 3, as default; Any names no group
// and falls back to 0, which is "none".
BOOST_AUTO_TEST_CASE(selector_rangeAndDefaultComeFromTheSourceList)
{
    FakeEngine e;
    FakeModule* lfo = e.addModule("LFO1: Lfo1", {param("Rate", k_float, 0, 1, 0)}, 2);
    lfo->setOutputFlags(0x1);
    e.addModule("FAK1: Fake1", {param("Src", k_integer, 0, 0, 0, kPF_modSource | 0x70000),
                                param("Any", k_integer, 0, 0, 0, kPF_modSource)});
    e.build();
    // none, the main circuit's four controllers, the LFO's two outputs.
    const int src = e.idOf("FAK1", "Src");
    BOOST_TEST(e.man.getNumModSources() == 7);
    BOOST_TEST(e.info(src).minValue == 0.0f);
    BOOST_TEST(e.info(src).maxValue == 6.0f);
    BOOST_TEST(e.info(src).defaultValue == 3.0f); // first source of group 7: "BreathCtrl"
    BOOST_TEST(e.info(src + 1).defaultValue == 0.0f);
    const char(*names)[32] = nullptr;
    BOOST_TEST(e.paraMan->getValueStrings(src, &names) == 7);
    BOOST_TEST(std::string(names[0]) == "none");
    BOOST_TEST(std::string(names[2]) == "PitchWheel");
    BOOST_TEST(std::string(names[6]) == "Lfo1 1");
    const QZ_ProcessState* state = e.man.getProcessState();
    // Bit numbers are source indices: 2 is PitchWheel, 5 and 6 are the two LFO outputs.
    BOOST_TEST(state->modSourceMask[0] == ((1u << 2) | (1u << 5) | (1u << 6)));
    // Source 6 is the LFO's second output, and its entry leads back to the first one at index 5.
    BOOST_TEST(state->modSourceFirstOutput[6] == 5);
}

// A count of 0 means that the parameter has no value names; first and last are then null and must
// not be compared.
struct ValueNamesRow
{
    const char* module;
    const char* shortName;
    int count;
    const char* first;
    const char* last;
};
// Boost.Test prints the sample of a data case, so the row type needs a stream operator.
std::ostream& operator<<(std::ostream& os, const ValueNamesRow& r)
{
    return os << r.shortName;
}
const ValueNamesRow kValueNames[] = {
    {"PCore", "SBase", 24, "1/64", "8/1"},
    {"PCore", "PForm", 3, "native", "zqp extended"},
    {"PCore", "PComp", 2, "all modules", "active only"},
    {"PCore", "ChLay", 8, "auto/surround", "stereo-surround"},
    {"PCore", "SurrO", 3, "all channels", "dry c + lfe"},
    {"PCore", "MidiL", 8, "none", "fineSelected"},
    {"PCore", "MidiT", 4, "Encoder127", "Continuous14bit"},
    {"PCore", "PSong", 0, nullptr, nullptr},
    {"PCore", "Swing", 0, nullptr, nullptr},
    {"FAK1", "Mode", 2, "off", "on"},
    {"FAK1", "Lvl", 0, nullptr, nullptr},
};

// Mode shows that an integer with range 0 to 1 gets "off" and "on" without supplying names, while
// the float Lvl gets none.
BOOST_DATA_TEST_CASE(valueNames_ofIntegerParameters, boost::unit_test::data::make(kValueNames), r)
{
    FakeEngine e;
    e.addModule("FAK1: Fake1", {param("Mode", k_integer, 0, 1, 0), param("Lvl", k_float, 0, 1, 0)});
    e.build();
    const char(*names)[32] = nullptr;
    const int count = e.paraMan->getValueStrings(e.idOf(r.module, r.shortName), &names);
    BOOST_TEST(count == r.count);
    // With count 0 there is no names[0], and names[r.count - 1] would index before the array.
    if (r.count > 0)
    {
        BOOST_TEST(std::string(names[0]) == r.first);
        BOOST_TEST(std::string(names[r.count - 1]) == r.last);
    }
}

// A module is found by the part of its name after the colon, so "Fake1" matches "FAK1: Fake1".
// Parameter lookup answers with the table-wide id, not the index inside the module, and -1 stands
// for no match in both lookups.
BOOST_AUTO_TEST_CASE(findModule_answersCurrentAndSelectedAndNames)
{
    FakeEngine e;
    FakeModule* fake = e.addModule("FAK1: Fake1", {param("Gain", k_float, 0, 1, 0), param("Pan", k_float, 0, 1, 0)});
    e.build();
    BOOST_TEST(e.paraMan->findModule("Selected") == -1);
    BOOST_TEST(e.paraMan->findModule("Fake1") == fake->getModuleIndex());
    BOOST_TEST(e.paraMan->findModule("Core") == e.paraMan->getModuleIndex());
    BOOST_TEST(e.paraMan->findModule("Nothing") == -1);
    BOOST_TEST(e.paraMan->findModuleParameter(fake->getModuleIndex(), "Pan") == kFakeFirst + 1);
    BOOST_TEST(e.paraMan->findModuleParameter(fake->getModuleIndex(), "Gain") == kFakeFirst);
    BOOST_TEST(e.paraMan->findModuleParameter(fake->getModuleIndex(), "SwingBase") == -1);
}

BOOST_AUTO_TEST_SUITE_END()
