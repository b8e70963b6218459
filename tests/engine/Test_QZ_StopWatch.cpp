// The stop watch: block timing, load figures, warnings and child watches on a clock the test sets.
#include "TraceCapture.h"

#include "QZ_StopWatch.h"

#include <boost/test/unit_test.hpp>

BOOST_AUTO_TEST_SUITE(stopWatch)

namespace
{
// A watch on a clock the test sets.
class ClockedWatch : public QZ_StopWatch
{
public:
    ClockedWatch() : QZ_StopWatch(nullptr, "watch: test", 0, nullptr) {}
    std::uint64_t clock = 0;

protected:
    std::uint64_t now() const override { return clock; }
};

void runBlock(ClockedWatch& watch, std::uint64_t nanoseconds, int samples)
{
    watch.startStop(0, samples, 44100.0f);
    watch.clock += nanoseconds;
    watch.startStop(1, samples, 44100.0f);
}
} // namespace

BOOST_AUTO_TEST_CASE(blocksOf64_keepTheLast1000)
{
    TraceCapture log;
    ClockedWatch watch;
    for (int i = 0; i < 1500; ++i)
        runBlock(watch, 1000, 64);
    BOOST_TEST(watch.getSampleSum() == 64u * 1000u);
    BOOST_TEST(watch.getTimeSum() == 1000u * 1000u);
    BOOST_TEST(watch.getRingPos() == 500);
}

BOOST_AUTO_TEST_CASE(blockOf100_freesTwoSlots)
{
    TraceCapture log;
    ClockedWatch watch;
    runBlock(watch, 1000, 64);
    BOOST_TEST(watch.getRingPos() == 1);
    runBlock(watch, 1000, 100);
    BOOST_TEST(watch.getRingPos() == 3);
    BOOST_TEST(watch.getSampleSum() == 164u);
}

BOOST_AUTO_TEST_CASE(load_movesInWholeMicrosecondsPerSample)
{
    TraceCapture log;
    ClockedWatch light;
    runBlock(light, 64 * 999, 64); // 0.999 us per sample
    BOOST_TEST(light.getLoad() == 0.0);
    ClockedWatch heavy;
    runBlock(heavy, 64 * 2500, 64); // 2.5 us per sample
    BOOST_TEST(heavy.getLoad() == 2.0 * 44100.0 * 100.0 * 1e-6);
    BOOST_TEST(heavy.getMaxLoad() == heavy.getLoad());
}

BOOST_AUTO_TEST_CASE(warnings_startWhileRunning_stopWhileIdle_maxOnDestruction)
{
    TraceCapture log;
    {
        ClockedWatch watch;
        watch.clock = 10;
        watch.startStop(0, 64, 44100.0f);
        watch.clock = 20;
        watch.startStop(0, 64, 44100.0f);
        BOOST_TEST(log.contains("StopWatch watch: test started while running"));
        watch.clock = 50;
        BOOST_TEST(watch.getElapsed() == 40u); // the first start counts
        watch.startStop(1, 64, 44100.0f);
        watch.startStop(1, 64, 44100.0f);
        BOOST_TEST(log.contains("StopWatch watch: test stopped while idle"));
        watch.startStop(2, 64, 44100.0f); // no action
    }
    BOOST_TEST(log.contains("max CPU @ watch: test: 0.00"));
}

BOOST_AUTO_TEST_CASE(childWatch_worksOnItsRoot)
{
    TraceCapture log;
    ClockedWatch root;
    QZ_StopWatch child(nullptr, "watch: child", 1, &root);
    root.startStop(0, 64, 44100.0f);
    root.clock = 64000;
    child.startStop(1, 64, 44100.0f);
    BOOST_TEST(!root.isRunning());
    BOOST_TEST(root.getSampleSum() == 64u);
}

BOOST_AUTO_TEST_CASE(freeWatch_runsFromConstruction)
{
    TraceCapture log;
    const std::uint64_t before = QZ_StopWatch::nowNanoseconds();
    QZ_StopWatch watch;
    BOOST_TEST(watch.isRunning());
    BOOST_TEST(std::string(watch.typeName()) == "StopWatch");
    const std::uint64_t elapsed = watch.getElapsed();
    BOOST_TEST(elapsed <= QZ_StopWatch::nowNanoseconds() - before);
    BOOST_TEST(QZ_StopWatch::nowNanoseconds() % 1000u == 0u);
}

BOOST_AUTO_TEST_SUITE_END()
