// What a host's GUI thread hands the adapter while the component is active, and blocks
// that come while a state load holds the engine on another thread.
#include "QZ_Types.h"
#include "TestSupport.h"
#include "Vst3TestProcessor.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
// Holds the engine's lock on a thread of its own, as a state load does, until released.
class EngineHolder
{
public:
    explicit EngineHolder(QZ_AudioMan& man)
        : thread([this, &man] {
              boost::recursive_mutex::scoped_lock engine(man.getProcessLock());
              std::unique_lock<std::mutex> lock(mutex);
              held = true;
              changed.notify_all();
              changed.wait(lock, [this] { return released; });
          })
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return held; });
    }
    ~EngineHolder() { release(); }
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        changed.notify_all();
        if (thread.joinable())
            thread.join();
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool released = false;
    std::thread thread;
};
} // namespace

BOOST_AUTO_TEST_SUITE(vst3_host_threads)

BOOST_AUTO_TEST_CASE(setParamNormalized_whileActive_reachesTheEngineAtTheNextBlock)
{
    RangedParameterFixture f;
    QZ_AudioMan& man = f.man;
    const int p = f.p;
    const QZ_ParameterInfo& r = f.r;
    BOOST_REQUIRE(f.processor->setActive(1) == kResultOk);

    BOOST_TEST(f.processor->setParamNormalized(ParamID(p), 1.0) == kResultOk);
    BOOST_TEST(f.processor->getParamNormalized(ParamID(p)) == 1.0); // reads back at once
    BOOST_TEST(man.getParameterValue(p, true) == r.minValue);        // the engine is the audio thread's
    BOOST_TEST(f.processor->setParamNormalized(400001, 5.0 / 127.0) == kResultOk);
    BOOST_TEST(f.processor->getParamNormalized(400001) == 5.0 / 127.0);

    BOOST_TEST(f.block() == kResultOk);
    BOOST_TEST(man.getParameterValue(p, true) == r.maxValue);
    BOOST_TEST(f.processor->getCurrentProgram() == 5);
    // Set outside the block by the host: not sent back to it as a change of the engine's.
    ParamValue sent = -1.0;
    BOOST_TEST(!f.output.lastValue(ParamID(p), sent));
}

// A value the host's GUI thread or the editor sets while a block renders reads back as set,
// not as the value the block applied before it, until the next block takes it.
BOOST_AUTO_TEST_CASE(valueSetWhileABlockRenders_readsBackUntilTheNextBlockTakesIt)
{
    struct Setter
    {
        const char* name;
        void (*set)(TestProcessor& processor, int p, const QZ_ParameterInfo& r, double normalized);
    };
    const Setter setters[] = {
        {"host", [](TestProcessor& processor, int p, const QZ_ParameterInfo&, double normalized) {
             processor.setParamNormalized(ParamID(p), normalized);
         }},
        {"editor", [](TestProcessor& processor, int p, const QZ_ParameterInfo& r, double normalized) {
             processor.editParameter(p, static_cast<float>(r.minValue + normalized * (r.maxValue - r.minValue)));
         }},
    };
    for (const Setter& setter : setters)
    {
        BOOST_TEST_CONTEXT(setter.name)
        {
            RangedParameterFixture f;
            BOOST_REQUIRE(f.processor->setActive(1) == kResultOk);
            BOOST_REQUIRE(f.block() == kResultOk);
            setter.set(*f.processor, f.p, f.r, 0.25);
            // The GUI thread sets the next value while the block renders the first.
            f.processor->man->duringProcess = [&] {
                std::thread gui([&] { setter.set(*f.processor, f.p, f.r, 0.75); });
                gui.join();
            };
            BOOST_REQUIRE(f.block() == kResultOk);
            f.processor->man->duringProcess = nullptr;
            BOOST_TEST(f.man.getParameterValue(f.p, true) == f.r.minValue + 0.25f * (f.r.maxValue - f.r.minValue));
            BOOST_TEST(f.processor->getParamNormalized(ParamID(f.p)) == 0.75, boost::test_tools::tolerance(1e-6));

            BOOST_REQUIRE(f.block() == kResultOk);
            BOOST_TEST(f.processor->getParamNormalized(ParamID(f.p)) == 0.75, boost::test_tools::tolerance(1e-6));
            BOOST_TEST(f.man.getParameterValue(f.p, true) == f.r.minValue + 0.75f * (f.r.maxValue - f.r.minValue),
                       boost::test_tools::tolerance(1e-5f));
        }
    }
}

BOOST_AUTO_TEST_CASE(getState_whileActive_holdsTheValuesSetJustBefore)
{
    Vst3Fixture f;
    QZ_AudioMan& man = *f.processor->getAudioMan();
    const int p = firstRangedPublished(man);
    BOOST_REQUIRE(p >= 0);
    f.processor->setActive(1);
    f.processor->setParamNormalized(ParamID(p), 1.0);
    vst3host::MemoryStream saved;
    BOOST_REQUIRE(f.processor->getState(&saved) == kResultOk);

    Vst3Fixture g;
    saved.rewind();
    BOOST_REQUIRE(g.processor->setState(&saved) == kResultOk);
    BOOST_TEST(g.processor->getAudioMan()->getParameterValue(p, true) == man.getParameterInfo(p, true)->maxValue);
}

// A program change reaches a block as the program parameter or, from JUCE's hosts, as a legacy
// MIDI event.
struct ProgramChangeWay
{
    const char* what;
    void (*send)(Vst3Fixture& f, int program);
};
std::ostream& operator<<(std::ostream& out, const ProgramChangeWay& way)
{
    return out << way.what;
}
const ProgramChangeWay kProgramChangeWays[] = {
    {"the program parameter", [](Vst3Fixture& f, int program) { f.input.add(400001, 0, program / 127.0); }},
    {"a legacy MIDI event",
     [](Vst3Fixture& f, int program) { f.events.legacyMidi(0, kCtrlProgramChange, static_cast<int8>(program)); }},
};

BOOST_DATA_TEST_CASE(process_whileAStateLoadHoldsTheEngine_isSilentAndDefersItsWork,
                     boost::unit_test::data::make(kProgramChangeWays), way)
{
    RangedParameterFixture f;
    QZ_AudioMan& man = f.man;
    const int p = f.p;
    const QZ_ParameterInfo& r = f.r;
    f.processor->setActive(1);
    f.block();
    const std::size_t eventsBefore = f.processor->man->events.size();
    {
        EngineHolder load(man);
        // The host hands this block other buffers than the last: the last block's are the
        // host's again (it may have freed them) and stay untouched.
        std::fill(f.left.begin(), f.left.end(), 7.0f);
        std::fill(f.right.begin(), f.right.end(), 7.0f);
        std::vector<float> left(1024, 7.0f);
        std::vector<float> right(1024, 7.0f);
        f.channels[0] = left.data();
        f.channels[1] = right.data();
        f.input.add(ParamID(p), 10, 1.0);
        way.send(f, 3);
        f.events.noteOn(0, 60, 1.0f);
        BOOST_TEST(f.block(100) == kResultOk);
        f.channels[0] = f.left.data();
        f.channels[1] = f.right.data();
        for (int i = 0; i < 100; ++i)
        {
            BOOST_TEST_REQUIRE((left[std::size_t(i)] == 0.0f && right[std::size_t(i)] == 0.0f));
            BOOST_TEST_REQUIRE((f.left[std::size_t(i)] == 7.0f && f.right[std::size_t(i)] == 7.0f));
        }
        BOOST_TEST(man.getParameterValue(p, true) == r.minValue);
        BOOST_TEST(f.processor->getCurrentProgram() == 0);
        BOOST_TEST(man.getSkippedBlocks() == 1);
        // The note waits in the engine's event queue; the engine itself is not touched.
        BOOST_TEST(man.getEventQueue().pending() == 1);
        BOOST_TEST(f.processor->man->events.size() == eventsBefore);
        // The host hears of the program change once it is applied, not before.
        f.processor->deliverHostNotifications();
        BOOST_TEST(f.handler.restarts.empty());
    }
    BOOST_TEST(f.block(100) == kResultOk);
    // The next block plays it.
    BOOST_TEST(man.getEventQueue().pending() == 0);
    BOOST_TEST(man.getEventQueue().size() == 1);
    BOOST_TEST(man.getParameterValue(p, true) == r.maxValue);
    BOOST_TEST(f.processor->getCurrentProgram() == 3);
    // As a tick of the host's loop hands it over.
    f.processor->deliverHostNotifications();
    BOOST_REQUIRE(f.handler.restarts.size() == 1u);
    BOOST_TEST(f.handler.restarts[0] == (kParamValuesChanged | kParamTitlesChanged));

    TraceCapture trace;
    man.onIdleTimer();
    BOOST_TEST(trace.all().find("1 blocks skipped while the engine was locked") != std::string::npos);
    BOOST_TEST(man.getSkippedBlocks() == 0);
}

BOOST_AUTO_TEST_CASE(setActive_silencesVoicesThatWereSounding)
{
    Vst3Fixture f;
    f.processor->setActive(1);
    f.events.noteOn(0, 60, 1.0f);
    float peak = 0.0f;
    for (int b = 0; b < 20; ++b)
    {
        f.block(256);
        for (int i = 0; i < 256; ++i)
            peak = std::max(peak, std::fabs(f.left[std::size_t(i)]));
    }
    BOOST_REQUIRE(peak > 1e-3f);
    f.processor->setActive(0);
    f.processor->setActive(1);
    f.block(256);
    float after = 0.0f;
    for (int b = 0; b < 4; ++b)
    {
        f.block(256);
        for (int i = 0; i < 256; ++i)
            after = std::max(after, std::fabs(f.left[std::size_t(i)]));
    }
    BOOST_TEST(after == 0.0f);
}

BOOST_AUTO_TEST_SUITE_END()
