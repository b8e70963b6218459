// Parameter manager services: meter polling and locking parameters through InterCom.
#include "ServicesTestSupport.h"
#include "TraceCapture.h"

#include "QZ_MeterListener.h"
#include "QZ_ParaMan.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>
#include <vector>

// Drives two services of the parameter manager on a built fake engine: reporting meter changes to
// a listener, and locking parameters by text message. pollMeters adds up block sizes and, once the
// poll interval is reached, passes changed meters to the listener, which keeps them in order for
// comparison. receiveCom matches a subject, reads a parameter number from the body and changes
// that parameter's lock flag, leaving a trace line that the tests look for.
BOOST_AUTO_TEST_SUITE(paraManServices)

namespace
{
struct Listener : QZ_MeterListener
{
    void parameterChanged(int paramID, float value) override { reports.push_back({paramID, value}); }
    struct Report
    {
        int id;
        float value;
        // Lets whole report vectors be compared. Floats are compared exactly, which works because
        // the values are passed through unchanged.
        bool operator==(const Report&) const = default;
    };
    std::vector<Report> reports;
};
std::ostream& operator<<(std::ostream& os, const Listener::Report& r)
{
    return os << r.id << "=" << r.value;
}

struct PollRow
{
    const char* name;
    int interval; // -1: left as the table build set it
    std::vector<int> blocks;
    bool reported;
};
std::ostream& operator<<(std::ostream& os, const PollRow& r)
{
    return os << r.name;
}
// The default interval is 2048 samples, reached by one block or by a sum such as 1000 + 1047 + 1.
// Zero falls back to 2048, and a negative interval becomes a positive one that a single sample
// fills. The huge block spans 2^30 intervals of one sample and still gives just one report.
const PollRow kPolls[] = {
    {"nothingBeforeTheInterval", -1, {2047}, false}, {"changesAtTheInterval", -1, {2048}, true},
    {"blocksAddUp", -1, {1000, 1047, 1}, true},      {"intervalZeroMeans2048Before", 0, {2047}, false},
    {"intervalZeroMeans2048At", 0, {2048}, true},    {"negativeIntervalPollsEveryBlock", -5, {1}, true},
    {"hugeBlockEndsAtOnce", 1, {1 << 30}, true},
};
} // namespace

BOOST_DATA_TEST_CASE(pollMeters_reportsChangedMetersEveryInterval, boost::unit_test::data::make(kPolls), row)
{
    FakeEngine e;
    e.build();
    Listener listener;
    e.paraMan->setMeterListener(&listener);
    BOOST_TEST(e.paraMan->getMeterPollInterval() == 2048);
    // Since -1 means "leave it alone", the negative case in the table uses -5.
    if (row.interval != -1) e.paraMan->setMeterPollInterval(row.interval);
    BOOST_TEST(e.paraMan->getMeterPollInterval() > 0);
    *e.man.getMeterValuePointer(QZ_AudioMan::kInputVU) = -12.0f;
    for (int samples : row.blocks)
        e.paraMan->pollMeters(samples);
    // Only the input meter was changed, so a poll must report that one and no other; without a
    // poll the list stays empty.
    std::vector<Listener::Report> expected;
    if (row.reported) expected.push_back({e.idOf("PCore", "inVU"), -12.0f});
    BOOST_TEST(listener.reports == expected, boost::test_tools::per_element());
}

// Traced with interval 2048: 3000 polls, reports 37.5 and leaves 952. Adding 1000 gives 1952, no
// poll. Adding 1095 gives 3047, which polls, reports 40 and leaves 999. The last sample makes
// 1000, no poll.
BOOST_AUTO_TEST_CASE(pollMeters_reportsOnlyChangesAndKeepsTheRemainder)
{
    FakeEngine e;
    e.build();
    Listener listener;
    e.paraMan->setMeterListener(&listener);
    e.paraMan->setCpuLoad(37.5f);
    e.paraMan->pollMeters(3000); // 952 samples carried over
    e.paraMan->pollMeters(1000);
    e.paraMan->setCpuLoad(40.0f);
    e.paraMan->pollMeters(1095);
    e.paraMan->pollMeters(1);
    const int cpu = e.idOf("PCore", "CPU");
    const std::vector<Listener::Report> expected = {{cpu, 37.5f}, {cpu, 40.0f}};
    BOOST_TEST(listener.reports == expected, boost::test_tools::per_element());
    // Polling also brings the parameter's own value up to date.
    BOOST_TEST(e.paraMan->getParameterValue(cpu, false) == 40.0f);
}

BOOST_AUTO_TEST_CASE(initMeterPolling_listsEveryMeter)
{
    FakeEngine e;
    // The module is added before the build so that its meter is in the table when the list is
    // made.
    e.addModule("FAK1: Fake1", {named("Met", "Met", k_meter, 0, 1, 0)});
    e.build();
    // ModU1, ModU2, SLite, MidiLed, ChanMet, inVU, inPeak, outVU, outPeak, CPU, and the fake's.
    BOOST_TEST(e.paraMan->getNumMeters() == 11);
}

namespace
{
struct LockRow
{
    const char* name;
    const char* subject;
    const char* body;
    bool locked;
    const char* trace;
};
std::ostream& operator<<(std::ostream& os, const LockRow& r)
{
    return os << r.name;
}
// ParamID 12 is the core's "PName" ("PatchNamed").
const LockRow kLocks[] = {
    {"lockSetsTheFlag", "lock Parameter", "12", true, "locked PatchNamed"},
    {"bodyWithoutNumberChangesNothing", "lock Parameter", "twelve", false, ""},
    {"numberPastTheTableChangesNothing", "lock Parameter", "100000", false, ""},
    {"negativeNumberChangesNothing", "lock Parameter", "-3", false, ""},
    {"otherSubjectsAreIgnored", "lock parameter", "12", false, ""},
};
} // namespace

BOOST_DATA_TEST_CASE(receiveCom_locksParametersByNumber, boost::unit_test::data::make(kLocks), row)
{
    FakeEngine e;
    e.build();
    TraceCapture trace;
    e.paraMan->receiveCom(row.subject, row.body);
    // The flag of parameter 12 is checked in every row, also where the message names another
    // number or none.
    BOOST_TEST(((e.info(12).flags & kPF_locked) != 0) == row.locked);
    // An empty trace text means that nothing may be reported. Searching for "locked" rules out
    // "unlocked" as well.
    if (*row.trace)
        BOOST_TEST(trace.contains(row.trace));
    else
        BOOST_TEST(!trace.contains("locked"));
}

BOOST_AUTO_TEST_CASE(receiveCom_unlockClearsTheFlag)
{
    FakeEngine e;
    e.build();
    e.paraMan->receiveCom("lock Parameter", "12");
    // The capture starts after the lock message, so only the trace of the unlock is examined.
    TraceCapture trace;
    e.paraMan->receiveCom("unlock Parameter", "12");
    BOOST_TEST((e.info(12).flags & kPF_locked) == 0);
    BOOST_TEST(trace.contains("unlocked PatchNamed"));
}

BOOST_AUTO_TEST_SUITE_END()
