// Self-check case of the further module kinds' parameter tables: built when the library was
// loaded, each with its rows in port order.
#include "QZ_ModuleKindRecords.h"
#include "QZ_SelfCheck.h"
#include "QZ_SelfCheckUnits.h"

#include <boost/test/unit_test.hpp>

#include <cstring>
#include <string>

namespace
{
// What is expected of one kind's table: its row count and the names of its first and last rows,
// which pin both ends of the order.
struct KindTable
{
    int kind;
    int count;
    const char* firstShortName;
    const char* lastShortName;
    const char* lastName;
};

// A table with one row, such as kHoldSwitch, has the same first and last short name.
const KindTable kKindTables[] = {
    {QZ_ModuleKindRecords::kModulationSlot, 8, "Active", "Depth2", "Depth2"},
    {QZ_ModuleKindRecords::kStepModulator, 5, "Mode", "Num", "Number"},
    {QZ_ModuleKindRecords::kPanMix, 5, "Pan", "PnMS", "PanMod Source"},
    {QZ_ModuleKindRecords::kPanVolume, 6, "Pan", "ModDpt", "Mod Depth"},
    {QZ_ModuleKindRecords::kOutputLimiter, 2, "Limit", "Clip", "Clip"},
    {QZ_ModuleKindRecords::kAnalysis, 10, "Mode", "Mod", "ModSource"},
    {QZ_ModuleKindRecords::kGrid, 2, "Grid", "GByp", "Bypass"},
    {QZ_ModuleKindRecords::kTwoStepGate, 2, "GT01", "GT02", "Gate 02"},
    {QZ_ModuleKindRecords::kHoldSwitch, 1, "Hold", "Hold", "Hold"},
};

void QZ_ModuleKindRecords_Tables()
{
    for (const KindTable& table : kKindTables)
    {
        // No table expects -1, so a call that leaves count unwritten fails the check below.
        int count = -1;
        const QZ_ParameterInfo* records = QZ_ModuleKindRecords::records(table.kind, &count);
        BOOST_TEST_CONTEXT("kind " << table.kind)
        {
            // These two stop the case on failure, because the lines after them index records[0]
            // and records[count - 1] and loop up to count.
            BOOST_TEST_REQUIRE(records != nullptr);
            BOOST_TEST_REQUIRE(count == table.count);
            BOOST_TEST(std::string(records[0].shortName) == table.firstShortName);
            BOOST_TEST(std::string(records[count - 1].shortName) == table.lastShortName);
            BOOST_TEST(std::string(records[count - 1].name) == table.lastName);
            for (int i = 0; i < count; ++i)
            {
                const QZ_ParameterInfo& r = records[i];
                BOOST_TEST(std::strlen(r.shortName) > 0u);
                BOOST_TEST(std::strlen(r.name) > 0u);
                // Every row of these tables is expected to have an empty unit text.
                BOOST_TEST(r.unitText[0] == '\0');
                // With the next line this keeps each default inside its range, the bounds
                // included.
                BOOST_TEST(r.minValue <= r.defaultValue);
                BOOST_TEST(r.defaultValue <= r.maxValue);
            }
        }
    }
    // Starts at 1 so that the final 0 proves records() writes the count even when it returns null
    // for a kind that has no table.
    int count = 1;
    BOOST_TEST(QZ_ModuleKindRecords::records(QZ_ModuleKindRecords::kNumKinds, &count) == nullptr);
    BOOST_TEST(count == 0);
}
} // namespace

namespace QZ_SelfCheck
{
void registerTest_QZ_ModuleKindRecords()
{
    addCase("QZ_ModuleKindRecords_Tables", &QZ_ModuleKindRecords_Tables);
}
} // namespace QZ_SelfCheck
