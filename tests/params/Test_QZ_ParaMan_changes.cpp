// Values their modules keep and write themselves (meters, integers): the manager looks at them
// after every block, and each one that changed reaches the change listener once, whichever of
// its neighbours changed with it.
#include "FakeEngine.h"

#include "QZ_ParameterChangeListener.h"
#include "QZ_ThreadCheck.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstdint>
#include <ostream>
#include <vector>

BOOST_AUTO_TEST_SUITE(paraManChanges)

namespace
{
// More than two runs of four side by side, and some over.
const char* const kNames[] = {"K0", "K1", "K2", "K3", "K4", "K5", "K6", "K7", "K8", "K9", "K10"};

struct Reports : QZ_ParameterChangeListener
{
    struct Report
    {
        int id;
        float value;
        bool operator==(const Report&) const = default;
    };
    void parameterChanged(int index, float value) override { seen.push_back({index, value}); }
    std::vector<Report> seen;
};

std::ostream& operator<<(std::ostream& os, const Reports::Report& r)
{
    return os << r.id << '=' << r.value;
}

struct KeptRow
{
    const char* name;
    int type;
    std::vector<int> changed; // ports the module writes before the block ends
};

std::ostream& operator<<(std::ostream& os, const KeptRow& r)
{
    return os << r.name;
}

const KeptRow kRows[] = {
    {"none", k_meter, {}},
    {"the first alone", k_meter, {0}},
    {"the last of a four alone", k_meter, {3}},
    {"two within a four", k_meter, {1, 2}},
    {"a whole four", k_meter, {4, 5, 6, 7}},
    {"one in every four", k_meter, {2, 5, 9}},
    {"one past the fours", k_meter, {10}},
    {"every one", k_meter, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
    {"integers", k_integer, {0, 7, 8}},
};
} // namespace

BOOST_DATA_TEST_CASE(keptValuesTheirModulesWrite_areEachReportedOnce, boost::unit_test::data::make(kRows), row)
{
    FakeEngine e;
    std::vector<FakeParam> params;
    for (const char* name : kNames)
        params.push_back({makeRecord(name, row.type, -100.0f, 100.0f, 0.0f, kPF_automatable)});
    FakeModule* module = e.addModule("KEP1: Keeper", params);
    e.build();
    std::vector<int> ids;
    for (const char* name : kNames)
        ids.push_back(e.idOf("KEP1", name));
    Reports reports;
    e.paraMan->setChangeListener(&reports);
    const QZ_ThreadCheck::AudioScope audio;
    // The first look takes the module pointers; nothing was written yet.
    e.paraMan->reportParameterChanges();
    e.paraMan->reportParameterChanges();
    BOOST_TEST(reports.seen.empty());

    std::vector<Reports::Report> expected;
    for (const int port : row.changed)
    {
        void* kept = module->getParameterValuePointer(port);
        BOOST_REQUIRE(kept);
        const float value = 1.0f + static_cast<float>(port);
        if (row.type == k_integer)
            *static_cast<std::int32_t*>(kept) = static_cast<std::int32_t>(value);
        else
            *static_cast<float*>(kept) = value;
        expected.push_back({ids[static_cast<std::size_t>(port)], value});
    }
    e.paraMan->reportParameterChanges();
    BOOST_TEST(reports.seen == expected, boost::test_tools::per_element());
    // Reported once: the next block finds them as they are.
    reports.seen.clear();
    e.paraMan->reportParameterChanges();
    BOOST_TEST(reports.seen.empty());
}

BOOST_AUTO_TEST_SUITE_END()
