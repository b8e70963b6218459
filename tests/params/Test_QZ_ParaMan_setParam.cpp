// Setting parameters: smoothing ramps, immediate changes, wrap-around, rounding and clamping.
#include "FakeEngine.h"
#include "QZ_ParaMan.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

// Sends changes through setParam and compares the value block's current value, the target from
// getParameterValue and what the fake module received. A smoothed change enters a queue, and
// process calls move the value to its target in 50 steps, so the tests count process calls
// exactly. The later tests make changes from other threads: the first process call marks its
// caller as the audio thread, and a smoothed change from elsewhere waits until the next process
// call takes it over. A load or a newer change on the audio thread has to win over a waiting one.
BOOST_AUTO_TEST_SUITE(paraManSetParam)

namespace
{
// Index of the fixture's first parameter, behind the engine's own. Trace texts below contain the
// resulting numbers literally, 48 for Sm and 53 for the total count, so they depend on it too.
constexpr int kFakeFirst = 48;

// A module with a smoothed float, an integer, a reference, a wrap-around float and a
// notifying float without storage.
struct SetParamFixture
{
    SetParamFixture()
    {
        fake = e.addModule("FAK1: Fake1", {
                                              {makeRecord("Sm", k_float, 0, 1, 0, 0x2), true},
                                              {makeRecord("Int", k_integer, -10, 10, 0), true},
                                              {makeRecord("Ref", k_reference, -1, 0, -1), true},
                                              {makeRecord("Wrap", k_float, 0, 360, 0, 0x2 | 0x200), true},
                                              {makeRecord("Note", k_float, 0, 1, 0, 0x20), false},
                                          });
        e.build();
        // Drops what build() may have reported, so that a test counts its own notifications from
        // zero.
        fake->changes.clear();
    }
    // The current value, possibly in the middle of a ramp. getParameterValue gives the target
    // instead, so the two differ until the ramp ends.
    float value(int id) const { return e.paraMan->getValueBlock()->values[id]; }
    int queueCount() const { return e.paraMan->getValueBlock()->queueCount; }

    FakeEngine e;
    FakeModule* fake = nullptr;
    const int smoothed = kFakeFirst;
    const int integer = kFakeFirst + 1;
    const int reference = kFakeFirst + 2;
    const int wrap = kFakeFirst + 3;
    const int noted = kFakeFirst + 4;
};
} // namespace

// A ramp from 0 to 1 moves 1/50 = 0.02 per process call: 49 calls give 0.98, and the fiftieth ends
// the ramp and frees its queue entry.
BOOST_FIXTURE_TEST_CASE(setParam_rampsOver50ProcessCalls, SetParamFixture)
{
    e.paraMan->setParam(smoothed, 1.0f, 44100, false);
    BOOST_TEST(value(smoothed) == 0.0f);
    BOOST_TEST(e.paraMan->getParameterValue(smoothed, false) == 1.0f); // the target
    BOOST_TEST(queueCount() == 1);
    e.process(49);
    BOOST_TEST(std::fabs(value(smoothed) - 0.98f) < 1e-5f);
    BOOST_TEST(std::fabs(fake->floatValue(0) - 0.98f) < 1e-5f);
    BOOST_TEST(queueCount() == 1);
    e.process(1);
    // Compared exactly: the ramp has to end on the target itself, because fifty added float steps
    // of 0.02 could miss 1.0 by a rounding error.
    BOOST_TEST(value(smoothed) == 1.0f);
    BOOST_TEST(fake->floatValue(0) == 1.0f);
    BOOST_TEST(queueCount() == 0);
}

// Ten calls bring the value to about 0.2. If the repeated request restarted the ramp, the
// remaining 0.8 would be spread over 50 new calls and the 40 below would not reach 1.
BOOST_FIXTURE_TEST_CASE(setParam_sameTargetWhileRampingChangesNothing, SetParamFixture)
{
    e.paraMan->setParam(smoothed, 1.0f, 44100, false);
    e.process(10);
    const float before = value(smoothed);
    e.paraMan->setParam(smoothed, 1.0f, 44100, false);
    BOOST_TEST(value(smoothed) == before);
    BOOST_TEST(queueCount() == 1);
    e.process(40);
    BOOST_TEST(value(smoothed) == 1.0f);
}

// An immediate change writes the value block and the module at once but leaves the entry in the
// queue. The next process call removes it without moving on towards the old target of 1.
BOOST_FIXTURE_TEST_CASE(setParam_immediateWhileRampingJumpsAndEndsNextBlock, SetParamFixture)
{
    TraceLog log;
    e.paraMan->setParam(smoothed, 1.0f, 44100, false);
    e.process(10);
    e.paraMan->setParam(smoothed, 0.25f, 44100, true);
    BOOST_TEST(value(smoothed) == 0.25f);
    BOOST_TEST(fake->floatValue(0) == 0.25f);
    const int smoother = e.paraMan->getValueBlock()->smootherIndex[smoothed];
    BOOST_TEST(log.contains("Param 48 - Sm already queued in slot " + std::to_string(smoother)));
    e.process(1);
    BOOST_TEST(value(smoothed) == 0.25f);
    BOOST_TEST(queueCount() == 0);
}

// From 350 to 10 the short way is +20, so a step is 20 / 50 = 0.4. After 26 calls the sum is 350 +
// 10.4 = 360.4, which wraps to 0.4, and the remaining 24 calls end on 10.
BOOST_FIXTURE_TEST_CASE(setParam_wrapAroundTakesTheShorterWay, SetParamFixture)
{
    e.paraMan->setParam(wrap, 350.0f, 44100, true);
    e.paraMan->setParam(wrap, 10.0f, 44100, false);
    e.process(1);
    // 20 degrees forward across 360 rather than 340 backwards.
    BOOST_TEST(std::fabs(value(wrap) - 350.4f) < 1e-3f);
    e.process(25);
    BOOST_TEST(std::fabs(value(wrap) - 0.4f) < 1e-2f);
    e.process(24);
    BOOST_TEST(value(wrap) == 10.0f);
}

struct RoundingRow
{
    float in;
    float stored;
};
std::ostream& operator<<(std::ostream& os, const RoundingRow& r)
{
    return os << r.in;
}
// The expected results follow floor(x + 0.5), so a half goes up for negative input too: -2.5 gives
// floor(-2.0) = -2, while -2.51 gives floor(-2.01) = -3. The last two rows end on the range
// limits.
const RoundingRow kRounding[] = {{2.5f, 3.0f}, {-2.5f, -2.0f}, {2.49f, 2.0f}, {-2.51f, -3.0f}, {99.0f, 10.0f}, {-99.0f, -10.0f}};

BOOST_DATA_TEST_CASE(setParam_roundsIntegersHalfUpAndClamps, boost::unit_test::data::make(kRounding), r)
{
    SetParamFixture f;
    f.e.paraMan->setParam(f.integer, r.in, 44100, false);
    BOOST_TEST(f.value(f.integer) == r.stored);
    BOOST_TEST(f.fake->intValue(1) == static_cast<int>(r.stored));
    BOOST_TEST(f.e.paraMan->getParameterValue(f.integer, false) == r.stored);
}

BOOST_FIXTURE_TEST_CASE(setParam_tellsTheModuleTheClampedNotTheRoundedValue, SetParamFixture)
{
    e.paraMan->setParam(noted, 0.7f, 48000, false);
    BOOST_REQUIRE(fake->changes.size() == 1u);
    // The module is told its own port number, 52 - 48 = 4, not the engine-wide index.
    BOOST_TEST(fake->changes[0].port == 4);
    BOOST_TEST(fake->changes[0].value == 0.7f);
    BOOST_TEST(fake->changes[0].rate == 48000.0f);
    e.paraMan->setParam(noted, 3.0f, 48000, false);
    BOOST_TEST(fake->changes[1].value == 1.0f);
}

BOOST_FIXTURE_TEST_CASE(setParam_referenceRoundsAndMayBeChangedByModule, SetParamFixture)
{
    // 4.6 rounds to 5 and is kept, although the fixture's record gives a range of -1 to 0: that
    // range does not clamp a reference.
    e.paraMan->setParam(reference, 4.6f, 44100, false);
    BOOST_TEST(value(reference) == 5.0f);
    BOOST_TEST(fake->intValue(2) == 5);
}

BOOST_FIXTURE_TEST_CASE(setParam_revisionBelowRangeTracesThePresetRevision, SetParamFixture)
{
    TraceLog log;
    const int rev = e.idOf("PCore", "Rev");
    e.paraMan->setParam(rev, 4000.0f, 44100, false);
    BOOST_TEST(log.contains("Preset for rev 4000 loaded into rev 4598, Revision"));
    BOOST_TEST(value(rev) == 4598.0f);
}

// A float this far below zero does not fit an int, and converting it is undefined behaviour in
// C++. The trace therefore has to saturate at the smallest int before it prints.
BOOST_FIXTURE_TEST_CASE(setParam_revisionBeyondTheIntRangeTracesASaturatedRevision, SetParamFixture)
{
    TraceLog log;
    const int rev = e.idOf("PCore", "Rev");
    e.paraMan->setParam(rev, -2.29e27f, 44100, false);
    BOOST_TEST(log.contains("Preset for rev -2147483648 loaded into rev 4598, Revision"));
    BOOST_TEST(value(rev) == 4598.0f);
}

BOOST_FIXTURE_TEST_CASE(setParam_otherUnderflowTracesValueAndMinimum, SetParamFixture)
{
    TraceLog log;
    e.paraMan->setParam(integer, -20.0f, 44100, false);
    BOOST_TEST(log.contains("value < params_Info[ id ].minValue Int"));
    BOOST_TEST(value(integer) == -10.0f);
}

BOOST_FIXTURE_TEST_CASE(setParam_refusesMetersAndIgnoresComplex, SetParamFixture)
{
    TraceLog log;
    const int cpu = e.idOf("PCore", "CPU");
    e.paraMan->setParam(cpu, 50.0f, 44100, false);
    BOOST_TEST(log.contains("QZ_ParaMan::setParam k_meter " + std::to_string(cpu) + " CPU Load\n"));
    BOOST_TEST(e.paraMan->getParameterValue(cpu, false) == 0.0f);
    const int file = e.idOf("PCore", "PFile");
    e.paraMan->setParam(file, 1.0f, 44100, false);
    BOOST_TEST(e.man.calls.empty());
}

BOOST_FIXTURE_TEST_CASE(setParam_outOfRangeIndexIsTraced, SetParamFixture)
{
    TraceLog log;
    e.paraMan->setParam(e.paraMan->getParameterCount(), 1.0f, 44100, false);
    BOOST_TEST(log.contains("Can't set Parmeter with ID 53\n"));
    e.paraMan->setParam(-1, 1.0f, 44100, false);
    BOOST_TEST(log.contains("Can't set Parmeter with ID -1\n"));
}

// NaN makes every ordered comparison false, so a clamp built from < and > could let it through,
// and an infinity would turn into a range limit. Both need a check of their own.
const float kNonFinite[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};

BOOST_DATA_TEST_CASE(setParam_refusesNonFiniteValues, boost::unit_test::data::make(kNonFinite), bad)
{
    SetParamFixture f;
    TraceLog log;
    f.e.paraMan->setParam(f.smoothed, 0.5f, 44100, true);
    f.e.paraMan->setParam(f.smoothed, bad, 44100, false);
    f.e.paraMan->setParam(f.noted, bad, 44100, true);
    BOOST_TEST(log.contains("ALERT! QZ_ParaMan::setParam refuses non-finite value for 48 Sm"));
    BOOST_TEST(f.value(f.smoothed) == 0.5f);
    BOOST_TEST(f.e.paraMan->getParameterValue(f.smoothed, false) == 0.5f);
    BOOST_TEST(f.queueCount() == 0);
    BOOST_TEST(f.fake->changes.empty());
}

BOOST_FIXTURE_TEST_CASE(setParam_flag20SendsMessage11, SetParamFixture)
{
    struct Listener : QZ_Object
    {
        void receiveMessage(QZ_Object* sender, int type, int value, void* data) override
        {
            if (type == 11)
                seen.push_back({value, data});
            QZ_Object::receiveMessage(sender, type, value, data);
        }
        std::vector<std::pair<int, void*>> seen;
    } listener;
    listener.setHost(e.man.getHost());
    e.paraMan->setParam(noted, 0.5f, 44100, false);
    BOOST_REQUIRE(listener.seen.size() == 1u);
    BOOST_TEST(listener.seen[0].first == fake->getModuleIndex());
    BOOST_TEST(listener.seen[0].second == fake->getGlobalData());
    // The listener is a local and dies before the fixture's host, so it leaves the host first.
    listener.setHost(nullptr);
}

struct ForcedRow
{
    const char* why;
    int mode;
};
std::ostream& operator<<(std::ostream& os, const ForcedRow& r)
{
    return os << r.why;
}
const ForcedRow kForced[] = {{"bulk load", 0}, {"state info", 1}, {"dropped queue", 2}};

// Leaves the mode switched on. The caller ends modes 0 and 1 with setBulkLoad(false) and
// leaveStateInfo(); a dropped queue has no such call here and is put right by the next setParam.
void enterForcedMode(QZ_ParaMan* paraMan, int mode)
{
    if (mode == 0)
        paraMan->setBulkLoad(true);
    else if (mode == 1)
        paraMan->enterStateInfo();
    else
        paraMan->dropSmoothingQueue();
}

BOOST_DATA_TEST_CASE(setParam_forcedImmediateDuringLoads, boost::unit_test::data::make(kForced), r)
{
    SetParamFixture f;
    enterForcedMode(f.e.paraMan, r.mode);
    f.e.paraMan->setParam(f.smoothed, 0.75f, 44100, false);
    BOOST_TEST(f.value(f.smoothed) == 0.75f);
    BOOST_TEST(f.fake->floatValue(0) == 0.75f);
}

// Dropping the queue empties it but leaves the smoother in mid-ramp, with stepsLeft above 0 and
// nothing to advance it. The next change has to clear that leftover and takes effect at once.
BOOST_FIXTURE_TEST_CASE(droppedQueue_isRepairedAtTheNextChange, SetParamFixture)
{
    e.paraMan->setParam(smoothed, 1.0f, 44100, false);
    e.process(5);
    e.paraMan->dropSmoothingQueue();
    e.process(1);
    BOOST_TEST(queueCount() == 0);
    const QZ_ParameterSmoother& s = e.paraMan->getValueBlock()->smoothers[e.paraMan->getValueBlock()->smootherIndex[smoothed]];
    BOOST_TEST(s.stepsLeft > 0);
    e.paraMan->setParam(smoothed, 0.5f, 44100, false);
    BOOST_TEST(value(smoothed) == 0.5f);
    BOOST_TEST(s.stepsLeft == 0);
}

// --- hand-over from other threads ---------------------------------------------------------

BOOST_FIXTURE_TEST_CASE(smoothedChangeFromOtherThread_waitsForTheProcessCall, SetParamFixture)
{
    e.process(1); // this thread is now the audio thread
    std::thread gui([&] { e.paraMan->setParam(smoothed, 1.0f, 44100, false); });
    gui.join();
    BOOST_TEST(queueCount() == 0);
    BOOST_TEST(e.paraMan->getParameterValue(smoothed, false) == 1.0f);
    e.process(1);
    BOOST_TEST(queueCount() == 1);
    // The call that takes over the change also makes the first ramp step of 0.02, which is why 49
    // more calls finish it.
    BOOST_TEST(std::fabs(value(smoothed) - 0.02f) < 1e-6f);
    e.process(49);
    BOOST_TEST(value(smoothed) == 1.0f);
}

// All the posts come before the next process call, and the newest target is 1.0. One ramp then
// ends within 50 calls, while older targets handled in later calls would prolong it.
BOOST_FIXTURE_TEST_CASE(repeatedChangesFromOtherThread_coalesceToTheNewest, SetParamFixture)
{
    e.process(1);
    std::thread gui([&] {
        for (int i = 1; i <= 1000; ++i)
            e.paraMan->setParam(smoothed, i * 0.001f, 44100, false);
        e.paraMan->setParam(integer, 4.0f, 44100, false);
    });
    gui.join();
    BOOST_TEST(value(integer) == 4.0f); // unsmoothed: applied by the caller
    e.process(50);
    BOOST_TEST(value(smoothed) == 1.0f);
    BOOST_TEST(queueCount() == 0);
}

// The posted 0.25 is still waiting when the load writes 0.75. The next process call has to discard
// the older change instead of bringing back 0.25 or starting a ramp.
BOOST_DATA_TEST_CASE(loadAfterAPostedChange_keepsTheLoadedValue, boost::unit_test::data::make(kForced), r)
{
    SetParamFixture f;
    f.e.process(1);
    QZ_ParaMan* paraMan = f.e.paraMan;
    const int id = f.smoothed;
    std::thread gui([paraMan, id] { paraMan->setParam(id, 0.25f, 44100, false); });
    gui.join();
    enterForcedMode(paraMan, r.mode);
    paraMan->setParam(id, 0.75f, 44100, false);
    if (r.mode == 0)
        f.e.paraMan->setBulkLoad(false);
    else if (r.mode == 1)
        f.e.paraMan->leaveStateInfo();
    BOOST_TEST(f.e.paraMan->getParameterValue(f.smoothed, false) == 0.75f);
    f.e.process(1);
    BOOST_TEST(f.value(f.smoothed) == 0.75f);
    BOOST_TEST(f.fake->floatValue(0) == 0.75f);
    BOOST_TEST(f.queueCount() == 0);
}

// The posted change is immediate, so applying it late would jump to 0.25. The later change wins
// and its ramp starts from 0, hence 0.02 after one step.
BOOST_FIXTURE_TEST_CASE(audioThreadChangeAfterAPostedOne_keepsItsRamp, SetParamFixture)
{
    e.process(1);
    std::thread gui([&] { e.paraMan->setParam(smoothed, 0.25f, 44100, true); });
    gui.join();
    e.paraMan->setParam(smoothed, 1.0f, 44100, false); // host automation, later
    BOOST_TEST(e.paraMan->getParameterValue(smoothed, false) == 1.0f);
    e.process(1);
    BOOST_TEST(std::fabs(value(smoothed) - 0.02f) < 1e-6f);
    e.process(49);
    BOOST_TEST(value(smoothed) == 1.0f);
}

namespace
{
// Posts a new change from another thread each time it hears of one, as a busy GUI would
// while the audio thread drains.
class Reposter : public FakeModule
{
public:
    using FakeModule::FakeModule;
    // Called on the audio thread inside process(). While reposts is 0 it posts nothing, which
    // matters during build(), when paraMan is still null.
    void parameterChanged(const int* port, float* value, float* rate) override
    {
        FakeModule::parameterChanged(port, value, rate);
        if (reposts <= 0)
            return;
        --reposts;
        const float next = *value > 0.5f ? 0.25f : 0.75f;
        // The audio thread waits in join() while the new thread posts, so setParam must not wait
        // for the drain to finish, or both would hang.
        std::thread gui([this, next] { paraMan->setParam(id, next, 44100, false); });
        gui.join();
    }
    QZ_ParaMan* paraMan = nullptr;
    int id = 0;
    int reposts = 0;
};
} // namespace

BOOST_AUTO_TEST_CASE(drainingPostedChanges_endsWhileOthersKeepPosting)
{
    FakeEngine e;
    auto* module = new Reposter(&e.man, "REP1: Reposter", {{makeRecord("Sm", k_float, 0, 1, 0, 0x2 | 0x80), true}});
    e.man.addModule(module);
    e.build();
    module->paraMan = e.paraMan;
    module->id = e.idOf("REP1", "Sm");
    e.process(1);
    module->changes.clear();
    module->reposts = 1000;
    std::thread gui([&] { e.paraMan->setParam(module->id, 0.75f, 44100, false); });
    gui.join();
    e.process(1);
    // A drain that ran until nothing was left could handle all 1001 changes in one process call,
    // since each repost arrives before it ends. It may take one ring full, ringMask + 1 entries,
    // and leaves the rest for later calls.
    BOOST_TEST(module->changes.size() <= e.paraMan->getValueBlock()->ringMask + 1u); // one ring's worth
    for (int b = 0; b < 2000 && module->reposts > 0; ++b)
        e.process(1);
    BOOST_TEST(module->reposts == 0);
}

BOOST_FIXTURE_TEST_CASE(concurrentChanges_neverLoseOrDuplicateQueueEntries, SetParamFixture)
{
    e.process(1);
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    // w is captured by value, since the loop variable changes while the threads run.
    for (int w = 0; w < 3; ++w)
        writers.emplace_back([&, w] {
            for (int i = 0; i < 20000; ++i)
            {
                e.paraMan->setParam(smoothed, ((i + w) % 100) * 0.01f, 44100, false);
                e.paraMan->setParam(wrap, static_cast<float>((i * 7 + w) % 360), 44100, false);
            }
        });
    std::thread audio([&] {
        while (!stop.load())
            e.process(1);
    });
    for (std::thread& writer : writers)
        writer.join();
    // Posted after the writers have ended, so 0.5 is the newest target and the final value is
    // known.
    e.paraMan->setParam(smoothed, 0.5f, 44100, false); // from this thread: handed over as well
    stop = true;
    audio.join();
    // 60 calls cover a full ramp of 50 even if the last change was still waiting when the audio
    // thread stopped.
    e.process(60);
    BOOST_TEST(queueCount() == 0);
    BOOST_TEST(value(smoothed) == 0.5f);
    // An entry lost from the queue would leave its smoother with steps and nothing to advance it.
    for (int id : {smoothed, wrap})
        BOOST_TEST(e.paraMan->getValueBlock()->smoothers[e.paraMan->getValueBlock()->smootherIndex[id]].stepsLeft <= 0);
}

BOOST_AUTO_TEST_SUITE_END()
