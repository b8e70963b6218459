// Modulation activity: counts of selectors per source, the activity words and their update.
#include "ServicesTestSupport.h"

#include "QZ_ParaMan.h"
#include "QZ_ProcessState.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>

// Checks how the parameter manager counts the selectors that point at each modulation source and
// publishes the sources in use as bits in two words of the process state. Counts change directly
// through changeActivityRef and setActivityBit, or are rebuilt from the selectors' values when a
// selector is set or updateModSourceActivity runs. Each test builds a fresh FakeEngine, and
// modules have to be added before build, which fixes the ids and source numbers used afterwards.
BOOST_AUTO_TEST_SUITE(paraManActivity)

namespace
{
// The bit pattern of the float 1.0. Flags go into the 23 fraction bits below it, so a word read as
// a float stays at least 1 and below 2.
constexpr std::uint32_t kOne = 0x3F800000u;

// '+' changeActivityRef up, '-' down, '!' setActivityBit.
struct ActivityRow
{
    const char* name;
    int source;
    const char* steps;
    // Sources 1 to 23 use bit source - 1 of the first word, sources 24 to 46 bit source - 24 of
    // the second. Source 30 is therefore bit 6 of bits1.
    std::uint32_t bits0;
    std::uint32_t bits1;
    // 255 marks a source set by setActivityBit, which a later decrement leaves alone.
    int count;
};
std::ostream& operator<<(std::ostream& os, const ActivityRow& r)
{
    return os << r.name;
}
const ActivityRow kActivity[] = {
    {"twoUpOneDownKeepsTheBit", 5, "++-", 1u << 4, 0, 1},
    {"secondDownClearsTheBit", 5, "++--", 0, 0, 0},
    {"downFromZeroStaysZero", 5, "-", 0, 0, 0},
    {"markedSourceStaysForGood", 30, "!-", 0, 1u << 6, 255},
    {"source23IsTheLastBitOfModU1", 23, "+", 1u << 22, 0, 1},
    {"source24IsBit0OfModU2", 24, "+", 0, 1u, 1},
    {"source46IsTheLastBitOfModU2", 46, "+", 0, 1u << 22, 1},
    {"source47IsCountedButHasNoBit", 47, "+", 0, 0, 1},
    {"source65IsIgnored", 65, "+", 0, 0, 0},
    {"source0IsIgnored", 0, "+", 0, 0, 0},
};

std::uint32_t usageBits(FakeEngine& e, int word)
{
    // Removes sign and exponent, so the rows can list plain flags without the 1.0 pattern.
    return e.man.getProcessState()->modBufferUsage[word] & 0x7FFFFFu;
}
} // namespace

BOOST_DATA_TEST_CASE(activity_countsSelectorsPerSource, boost::unit_test::data::make(kActivity), row)
{
    FakeEngine e;
    e.build();
    // The steps run in order on one engine, so "++--" ends at zero and "-" alone shows that the
    // count does not go negative.
    for (const char* s = row.steps; *s; ++s)
    {
        if (*s == '!')
            e.paraMan->setActivityBit(row.source);
        else
            e.paraMan->changeActivityRef(row.source, *s == '+');
    }
    BOOST_TEST(usageBits(e, 0) == row.bits0);
    BOOST_TEST(usageBits(e, 1) == row.bits1);
    BOOST_TEST(e.paraMan->getActivityCount(row.source) == row.count);
}

BOOST_AUTO_TEST_CASE(activity_wordsAreFloatsFromOneToTwo)
{
    FakeEngine e;
    e.build();
    e.paraMan->changeActivityRef(1, true);
    QZ_ProcessState* state = e.man.getProcessState();
    BOOST_TEST(state->modBufferUsage[0] == (kOne | 1u));
    // No selector stands behind the count made above, so the recount clears the flag and leaves
    // exactly 1.0 in both words.
    e.paraMan->updateModSourceActivity(false);
    BOOST_TEST(state->modBufferUsage[0] == kOne);
    BOOST_TEST(state->modBufferUsage[1] == kOne);
    BOOST_TEST(e.paraMan->getParameterValue(e.idOf("PCore", "ModU1"), false) == 1.0f);
    BOOST_TEST(e.paraMan->getParameterValue(e.idOf("PCore", "ModU2"), false) == 1.0f);
}

BOOST_AUTO_TEST_CASE(update_rebuildsCountsFromSelectorsAndKeepsMarkedSources)
{
    FakeEngine e;
    e.addModule("LFO1: Lfo1", {named("Rate", "Rate", k_float, 0, 1, 0)}, 2); // sources 5 and 6
    e.addModule("FAK1: Fake1", {named("SrcA", "SrcA", k_integer, 0, 0, 0, 0x10),
                                named("SrcB", "SrcB", k_integer, 0, 0, 0, 0x10)});
    e.build();
    e.paraMan->setActivityBit(30);
    e.paraMan->changeActivityRef(7, true); // a stale count, no selector behind it
    const int a = e.idOf("FAK1", "SrcA");
    e.paraMan->setParameterValue(a, 6, 44100.0f, true);
    // Parameters of one module have consecutive ids, so a + 1 is SrcB. Setting a selector is
    // enough to recount: the stale count of source 7 goes without a call to
    // updateModSourceActivity.
    e.paraMan->setParameterValue(a + 1, 6, 44100.0f, true);
    BOOST_TEST(e.paraMan->getActivityCount(6) == 2);
    BOOST_TEST(e.paraMan->getActivityCount(7) == 0);
    BOOST_TEST(e.paraMan->getActivityCount(30) == 255);
    BOOST_TEST(usageBits(e, 0) == (1u << 5));
    BOOST_TEST(usageBits(e, 1) == (1u << 6));
    // Source 6 keeps its bit because SrcA still names it; only the count drops to 1.
    e.paraMan->setParameterValue(a + 1, 0, 44100.0f, true);
    BOOST_TEST(e.paraMan->getActivityCount(6) == 1);
    BOOST_TEST(usageBits(e, 0) == (1u << 5));
}

BOOST_AUTO_TEST_CASE(update_secondListSelectorsMarkTheListedSource)
{
    FakeEngine e;
    FakeModule* lfo = e.addModule("LFO1: Lfo1", {named("Rate", "Rate", k_float, 0, 1, 0)}, 2);
    lfo->setOutputFlags(0x400000); // both outputs (sources 5, 6) form the second list
    e.addModule("FAK1: Fake1", {named("Src", "Src", k_integer, 0, 0, 0, 0x10 | 0x400000)});
    e.build();
    // The value is a position in the second list, counted from 0, so 1 means its second entry,
    // source 6, and not source 1.
    e.paraMan->setParameterValue(e.idOf("FAK1", "Src"), 1, 44100.0f, true);
    BOOST_TEST(e.paraMan->getActivityCount(6) == 1);
    BOOST_TEST(usageBits(e, 0) == (1u << 5));
}

BOOST_AUTO_TEST_CASE(update_withResetReturnsSelectorsOfIdleModulesToTheirDefault)
{
    FakeEngine e;
    e.addModule("LFO1: Lfo1", {named("Rate", "Rate", k_float, 0, 1, 0)}, 2);
    FakeModule* idle = e.addModule("IDL1: Idle1", {named("Src", "Src", k_integer, 0, 0, 0, 0x10)}, 1);
    e.build();
    const int src = e.idOf("IDL1", "Src");
    e.paraMan->setParameterValue(src, 5, 44100.0f, true);
    // From now on the module listens to its modulation buffer, which nobody feeds.
    idle->setMessageMask(idle->getMessageMask() | QZ_AudioObject::kChecksModBuffers);
    // Without the reset the selector is left out of the count but keeps its value 5, so the user's
    // choice survives.
    e.paraMan->updateModSourceActivity(false);
    BOOST_TEST(e.paraMan->getActivityCount(5) == 0);
    BOOST_TEST(idle->intValue(0) == 5);
    // With the reset the default 0 is written, and module and manager must then agree on it.
    e.paraMan->updateModSourceActivity(true);
    BOOST_TEST(idle->intValue(0) == 0);
    BOOST_TEST(e.paraMan->getParameterValue(src, false) == 0.0f);
}

// Selectors whose defaults name a source count it as soon as the table is built, the same
// counts a recount afterwards finds.
struct DefaultRow
{
    const char* name;
    float defaultA;
    float defaultB;
    // Selectors expected on source 5 and on source 6 right after the build.
    int count5;
    int count6;
};
std::ostream& operator<<(std::ostream& os, const DefaultRow& r)
{
    return os << r.name;
}
const DefaultRow kDefaults[] = {
    {"noSelectorNamesASource", 0, 0, 0, 0},
    {"oneSelectorNamesSource6", 0, 6, 0, 1},
    {"bothSelectorsNameSource6", 6, 6, 0, 2},
    {"eachSelectorNamesItsOwnSource", 5, 6, 1, 1},
};

BOOST_DATA_TEST_CASE(build_countsTheSourcesTheSelectorsDefaultTo, boost::unit_test::data::make(kDefaults), row)
{
    FakeEngine e;
    e.addModule("LFO1: Lfo1", {named("Rate", "Rate", k_float, 0, 1, 0)}, 2); // sources 5 and 6
    e.addModule("FAK1: Fake1", {named("SrcA", "SrcA", k_integer, 0, 0, row.defaultA, 0x10),
                                named("SrcB", "SrcB", k_integer, 0, 0, row.defaultB, 0x10)});
    e.build();
    // A source has its bit as soon as one selector names it, so two selectors on source 6 still
    // give just bit 5.
    const std::uint32_t bits = (row.count5 > 0 ? 1u << 4 : 0u) | (row.count6 > 0 ? 1u << 5 : 0u);
    BOOST_TEST(e.paraMan->getActivityCount(5) == row.count5);
    BOOST_TEST(e.paraMan->getActivityCount(6) == row.count6);
    BOOST_TEST(usageBits(e, 0) == bits);
    // A full recount must change nothing, which shows that the build and the recount follow the
    // same rules.
    e.paraMan->updateModSourceActivity(false);
    BOOST_TEST(e.paraMan->getActivityCount(5) == row.count5);
    BOOST_TEST(e.paraMan->getActivityCount(6) == row.count6);
    BOOST_TEST(usageBits(e, 0) == bits);
    // Changes after the build count at once again.
    e.paraMan->setParameterValue(e.idOf("FAK1", "SrcA"), 5, 44100.0f, true);
    // SrcA now names source 5 whatever its default was, and SrcB would add one if its default were
    // 5. Setting 5 over a default of 5 must not count twice.
    BOOST_TEST(e.paraMan->getActivityCount(5) == 1 + (row.defaultB == 5 ? 1 : 0));
}

BOOST_AUTO_TEST_SUITE_END()
