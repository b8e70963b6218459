// The parameter records of each module kind, built in port order.
#include "QZ_ModuleKindRecords.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>

namespace bdata = boost::unit_test::data;

// Asks for the parameter records of a module kind and compares them with a table of expected
// values. The records call returns an array and writes its length through a pointer; each table
// entry checks that length and one chosen record in full, then two rules on every record of the
// kind. A kind outside the known range must give a null array and a zero count.
BOOST_AUTO_TEST_SUITE(moduleKindRecords)

struct KindCase
{
    int kind;
    int count;
    // Index of the checked record within the kind's array; it must be below count.
    int row;
    const char* shortName;
    const char* name;
    int type;
    float minValue;
    float maxValue;
    float defaultValue;
    int flags;
};
std::ostream& operator<<(std::ostream& s, const KindCase& c) { return s << c.kind << ":" << c.shortName; }
// One telling row of each kind, and its row count.
const KindCase kKinds[] = {
    {QZ_ModuleKindRecords::kModulationSlot, 8, 4, "Dest1", "Dest1", 5, -1, 0, -1, 0x10080},
    {QZ_ModuleKindRecords::kStepModulator, 5, 2, "Stps", "Steps", 0x104, 0, 512, 1, 0x80},
    {QZ_ModuleKindRecords::kPanMix, 5, 4, "PnMS", "PanMod Source", 0, 0, 0, 0, 0x14},
    {QZ_ModuleKindRecords::kPanVolume, 6, 3, "VCA", "VCA", 0, 0, 0, 0, 0x500014},
    {QZ_ModuleKindRecords::kOutputLimiter, 2, 0, "Limit", "Limit", 1, 1, 100, 100, 0x100},
    {QZ_ModuleKindRecords::kAnalysis, 10, 4, "Plot", "Mag-Phase Plot", 0x104, 0, 1536, 1, 0x400},
    {QZ_ModuleKindRecords::kGrid, 2, 0, "Grid", "Grid Structure", 0x504, 0, 780, 1, 0x80000c0},
    {QZ_ModuleKindRecords::kTwoStepGate, 2, 1, "GT02", "Gate 02", 0, 0, 2, 1, 0x4},
    {QZ_ModuleKindRecords::kHoldSwitch, 1, 0, "Hold", "Hold", 0, 0, 1, 0, 0x4},
};

BOOST_DATA_TEST_CASE(everyKindIsBuiltInPortOrder, bdata::make(kKinds), c)
{
    // Starts at a value no kind can have, so a match proves that the call wrote the count.
    int count = -1;
    const QZ_ParameterInfo* records = QZ_ModuleKindRecords::records(c.kind, &count);
    // Stops the case here on null, since the lines below index the array.
    BOOST_TEST_REQUIRE(records != nullptr);
    BOOST_TEST(count == c.count);
    const QZ_ParameterInfo& r = records[c.row];
    // The names are C strings, so their text is compared and not their addresses.
    BOOST_TEST(std::strcmp(r.shortName, c.shortName) == 0);
    BOOST_TEST(std::strcmp(r.name, c.name) == 0);
    BOOST_TEST(r.type == c.type);
    BOOST_TEST(r.minValue == c.minValue);
    BOOST_TEST(r.maxValue == c.maxValue);
    BOOST_TEST(r.defaultValue == c.defaultValue);
    BOOST_TEST(r.flags == c.flags);
    // Bit 0x10 ties a record to type 0. PnMS with flags 0x14 has the bit; Dest1 with 0x10080 does
    // not and may have type 5.
    for (int i = 0; i < count; ++i)
    {
        BOOST_TEST(records[i].unitText[0] == '\0');
        // Modulation-source selectors are integers, as the record builder demands.
        if (records[i].flags & 0x10)
            BOOST_TEST(records[i].type == 0);
    }
}

BOOST_AUTO_TEST_CASE(unknownKindGivesNothing)
{
    // A nonzero start shows that a failed lookup clears the count.
    int count = 5;
    BOOST_TEST(QZ_ModuleKindRecords::records(QZ_ModuleKindRecords::kNumKinds, &count) == nullptr);
    BOOST_TEST(count == 0);
    // The count pointer may be null, at least for an unknown kind.
    BOOST_TEST(QZ_ModuleKindRecords::records(-1, nullptr) == nullptr);
}

BOOST_AUTO_TEST_SUITE_END()
