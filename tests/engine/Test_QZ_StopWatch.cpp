// The stop watch: block timing, load figures, warnings and child watches on a clock the test sets.
#include "TraceCapture.h"

#include "QZ_PlatformTimers.h"
#include "QZ_StopWatch.h"

#include <boost/test/unit_test.hpp>

#include <chrono>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

BOOST_AUTO_TEST_SUITE(stopWatch)

namespace
{
// A watch on a clock the test sets.
class ClockedWatch : public QZ_StopWatch
{
public:
    ClockedWatch() : QZ_StopWatch(nullptr, "watch: test", 0, nullptr) {}
    std::uint64_t clock = 0;
    mutable int reads = 0;

protected:
    std::uint64_t now() const override
    {
        ++reads;
        return clock;
    }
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

// The history kept plainly: one slot per started 64 samples, the quotient worked out anew.
struct PlainHistory
{
    std::vector<std::uint64_t> time = std::vector<std::uint64_t>(QZ_StopWatch::kHistory);
    std::vector<std::uint64_t> samples = std::vector<std::uint64_t>(QZ_StopWatch::kHistory);
    int pos = 0;
    std::uint64_t timeSum = 0;
    std::uint64_t sampleSum = 0;
    double load = 0.0;

    void add(std::uint64_t duration, int n, float rate)
    {
        for (int counter = 0; counter < n; counter += 64)
        {
            pos = (pos + 1) % QZ_StopWatch::kHistory;
            timeSum -= time[pos];
            sampleSum -= samples[pos];
            time[pos] = samples[pos] = 0;
        }
        time[pos] = duration;
        samples[pos] = static_cast<std::uint64_t>(n);
        timeSum += duration;
        sampleSum += static_cast<std::uint64_t>(n);
        load = static_cast<double>(timeSum / (sampleSum * 1000u)) * static_cast<double>(rate) * 100.0 * 1e-6;
    }
};

BOOST_AUTO_TEST_CASE(mixedBlocks_matchThePlainHistory)
{
    TraceCapture log;
    ClockedWatch watch;
    PlainHistory plain;
    // Block sizes from short host blocks to one longer than the whole history; durations that
    // move the quotient up and down and hold it.
    const int sizes[] = {32, 256, 100, 64, 1, 4096, 31, 65, 70000, 512, 48};
    std::uint32_t seed = 12345;
    for (int i = 0; i < 5000; ++i)
    {
        seed = seed * 1664525u + 1013904223u;
        const int n = sizes[(seed >> 8) % std::size(sizes)];
        const std::uint64_t perSample = (i / 500) % 2 == 0 ? 300 + (seed >> 20) % 3000 : 2900 + (seed >> 24) % 40;
        const std::uint64_t duration = perSample * static_cast<std::uint64_t>(n);
        runBlock(watch, duration, n);
        plain.add(duration, n, 44100.0f);
        BOOST_REQUIRE(watch.getTimeSum() == plain.timeSum);
        BOOST_REQUIRE(watch.getSampleSum() == plain.sampleSum);
        BOOST_REQUIRE(watch.getRingPos() == plain.pos);
        BOOST_REQUIRE(watch.getLoad() == plain.load);
    }
}

BOOST_AUTO_TEST_CASE(realClock_blockOfKnownLength_showsItsLoad)
{
    TraceCapture log;
    // A watch of the module world, on the clock the audio manager's watch reads: once the
    // counter's rate is measured, where the processor has an invariant counter.
    QZ_StopWatch watch(nullptr, "watch: real", 0, nullptr);
    for (int i = 0; i < 100 && !QZ_Platform::counterClockMeasured(); ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QZ_Platform::counterNanoseconds();
    }
    // 64 samples in a little over 6.4 ms: 100 whole microseconds per sample.
    const std::uint64_t before = QZ_StopWatch::nowNanoseconds();
    watch.startStop(0, 64, 44100.0f);
    const std::uint64_t began = QZ_StopWatch::nowNanoseconds();
    while (QZ_StopWatch::nowNanoseconds() - began < 6450000u)
    {
    }
    watch.startStop(1, 64, 44100.0f);
    const std::uint64_t after = QZ_StopWatch::nowNanoseconds();
    const double perSample = watch.getLoad() / (44100.0 * 100.0 * 1e-6);
    BOOST_TEST(perSample >= 100.0);
    // A busy machine may stop the thread anywhere in there, so the bound is what really
    // passed around both calls, not a figure.
    BOOST_TEST(perSample <= (after - before) / 64000.0 + 1.0);
    // Both clocks count whole microseconds: the watch may see one less than the wait did.
    BOOST_TEST(watch.getTimeSum() >= 6449000u);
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

// Runs of quiet blocks read the clock once in eight blocks, or in as many as make 2048 samples
// where blocks are shorter; the others count with the duration the last read of a quiet block
// gave. Blocks: q quiet, e with something new (an event), b quiet at its start but not at its
// end. Expected: T timed, - counted without a read.
BOOST_AUTO_TEST_CASE(quietRuns_readTheClockOnceInEightBlocksOr2048Samples)
{
    struct Row
    {
        int samples;
        std::string blocks;
        std::string timed;
    };
    const auto n = [](int count, char c) { return std::string(static_cast<std::size_t>(count), c); };
    const Row rows[] = {
        {256, "qqqqqqqqqqqqqqqqqqqq", "T-------T-------T---"},
        {256, "qqqqeqqqqqqqqq", "T---T-------T-"},
        {256, "qqqbqqq", "T---T--"},
        {256, "bqqq", "TT--"},
        {256, "eeeq", "TTT-"},
        {512, n(20, 'q'), "T-------T-------T---"},
        {32, n(70, 'q'), "T" + n(63, '-') + "T-----"},
        {32, "qqqqe" + n(66, 'q'), "T---T" + n(63, '-') + "T--"},
        {32, "qqqbqqq", "T---T--"},
        {100, n(25, 'q'), "T" + n(19, '-') + "T----"},
    };
    for (const Row& row : rows)
    {
        BOOST_TEST_CONTEXT(row.samples << " samples: " << row.blocks)
        {
            TraceCapture log;
            ClockedWatch watch;
            std::uint64_t expectedSum = 0;
            std::uint64_t lastQuiet = 0;
            for (std::size_t i = 0; i < row.blocks.size(); ++i)
            {
                const char kind = row.blocks[i];
                const bool timed = row.timed[i] == 'T';
                const std::uint64_t duration = 1000u * static_cast<std::uint64_t>(i + 1);
                const int readsBefore = watch.reads;
                watch.startBlock(kind != 'e');
                BOOST_TEST(watch.isRunning() == timed, "block " << i);
                watch.clock += duration;
                watch.stopBlock(kind != 'b', row.samples, 44100.0f);
                BOOST_TEST(watch.reads - readsBefore == (timed ? 2 : 0), "block " << i);
                expectedSum += timed ? duration : lastQuiet;
                if (timed && kind != 'b')
                    lastQuiet = duration;
                watch.clock += 500; // the host's time between blocks
            }
            const auto blocks = static_cast<std::uint64_t>(row.blocks.size());
            // Within the history's 1000 slots of 64 samples.
            BOOST_TEST(watch.getTimeSum() == expectedSum);
            BOOST_TEST(watch.getSampleSum() == static_cast<std::uint64_t>(row.samples) * blocks);
            BOOST_TEST(watch.getRingPos() == static_cast<int>(blocks) * ((row.samples - 1) / 64 + 1));
        }
    }
}

BOOST_AUTO_TEST_SUITE_END()
