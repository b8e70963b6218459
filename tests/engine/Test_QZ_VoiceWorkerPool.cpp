// The MultiCore worker pool: every job runs once and for its share's executor, a share whole on
// one thread, the caller's last job last, batches reach sleeping workers, and shares a worker
// has not begun run whole on the caller, as all do when the caller runs a batch alone, waking
// nobody.
#include "QZ_VoiceWorkerPool.h"
#include "ThreadDisturbance.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

BOOST_AUTO_TEST_SUITE(voiceWorkerPool)

namespace
{
// What each job saw: its executor, the thread that ran it and when, in the order of its
// executor's jobs. Written by one executor per job, read after the batch.
struct Record
{
    static constexpr int kJobs = 40;
    int executor[kJobs] = {};
    int runs[kJobs] = {};
    std::thread::id thread[kJobs];
    int order[kJobs] = {};
    std::atomic<int> clock{0};
    int spinMicroseconds = 0;

    void clear()
    {
        for (int j = 0; j < kJobs; ++j)
        {
            executor[j] = -1;
            runs[j] = 0;
            thread[j] = std::thread::id();
        }
    }
};

void runJob(void* context, int job, int executor)
{
    auto* r = static_cast<Record*>(context);
    r->executor[job] = executor;
    ++r->runs[job];
    r->thread[job] = std::this_thread::get_id();
    r->order[job] = r->clock.fetch_add(1, std::memory_order_relaxed);
    spinFor(std::chrono::microseconds(r->spinMicroseconds));
}

struct BatchRow
{
    int workers;
    int count;
    int callerLast;
    int spinMicroseconds;
    int pauseMicroseconds; // between blocks: the workers sleep through longer pauses
};
std::ostream& operator<<(std::ostream& os, const BatchRow& r)
{
    return os << r.workers << " workers, " << r.count << " jobs, last " << r.callerLast << ", spin " << r.spinMicroseconds
              << ", pause " << r.pauseMicroseconds;
}
const BatchRow kBatchRows[] = {
    {1, 16, 5, 2, 0},   {1, 16, 5, 2, 2000}, {3, 16, -1, 1, 0}, {3, 7, 6, 0, 500},
    {1, 1, 0, 0, 0},    {2, 2, -1, 0, 1000}, {15, 40, 39, 0, 0}, {0, 9, 4, 0, 0},
    {1, 0, -1, 0, 0},   {2, 5, 0, 3, 300},
};
} // namespace

BOOST_DATA_TEST_CASE(everyJobRunsOnceForItsShare_andTheCallersLastJobLast, boost::unit_test::data::make(kBatchRows),
                     row)
{
    Record r;
    r.spinMicroseconds = row.spinMicroseconds;
    QZ_VoiceWorkerPool pool(row.workers, &runJob, nullptr, &r);
    BOOST_TEST(pool.workerCount() == row.workers);
    const int executors = row.workers + 1;
    const bool keepsLast = row.callerLast >= 0;
    const int shared = row.count - (keepsLast ? 1 : 0);
    for (int block = 0; block < 20; ++block)
    {
        pool.openBlock();
        for (int call = 0; call < 4; ++call)
        {
            r.clear();
            // Alone, the caller runs the same jobs for the same executors in the same order;
            // posted ahead, while the caller goes on with other work, the workers begin it.
            const bool alone = call == 3;
            int taken = 0;
            if (alone)
                pool.runAlone(row.count, row.callerLast);
            else if (call == 1)
            {
                pool.postBatch(row.count, row.callerLast);
                spinFor(std::chrono::microseconds(row.spinMicroseconds));
                taken = pool.finishBatch();
            }
            else
                taken = pool.runBatch(row.count, row.callerLast);
            // What the workers took, as the caller is told.
            int offCaller = 0;
            for (int job = 0; job < row.count; ++job)
                offCaller += r.runs[job] == 1 && r.thread[job] != std::this_thread::get_id() ? 1 : 0;
            BOOST_TEST(taken == offCaller);
            // The share boundaries, in positions that pass over the caller's last job.
            std::vector<int> lastOrder(static_cast<std::size_t>(executors), -1);
            std::vector<std::thread::id> shareThread(static_cast<std::size_t>(executors));
            for (int position = 0; position < shared; ++position)
            {
                const int job = keepsLast && position >= row.callerLast ? position + 1 : position;
                BOOST_TEST_REQUIRE(r.runs[job] == 1);
                int share = 0;
                while (share + 1 < executors &&
                       position >= std::max(0, QZ_VoiceWorkerPool::shareBegin(share + 1, executors, row.count) -
                                                   (keepsLast ? 1 : 0)))
                    ++share;
                BOOST_TEST(r.executor[job] == share);
                // A share's jobs run one after the other, in its order, all on one thread.
                BOOST_TEST(r.order[job] > lastOrder[share]);
                if (lastOrder[share] >= 0)
                    BOOST_TEST((r.thread[job] == shareThread[share]));
                lastOrder[share] = r.order[job];
                shareThread[share] = r.thread[job];
                if (share == 0 || alone)
                    BOOST_TEST((r.thread[job] == std::this_thread::get_id()));
            }
            // The caller knows who ran each share without asking the executors.
            for (int e = 0; e < executors; ++e)
            {
                using Run = QZ_VoiceWorkerPool::ShareRun;
                Run expected = Run::kWorker;
                if (lastOrder[e] < 0)
                    expected = Run::kNone;
                else if (shareThread[e] == std::this_thread::get_id())
                    expected = Run::kCaller;
                BOOST_TEST((pool.lastRun(e) == expected));
            }
            if (keepsLast)
            {
                BOOST_TEST(r.runs[row.callerLast] == 1);
                BOOST_TEST(r.executor[row.callerLast] == 0);
                BOOST_TEST((r.thread[row.callerLast] == std::this_thread::get_id()));
                BOOST_TEST(r.order[row.callerLast] > lastOrder[0]);
            }
        }
        pool.closeBlock();
        if (row.pauseMicroseconds > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(row.pauseMicroseconds));
    }
}

BOOST_AUTO_TEST_CASE(aBatchForSleepingWorkers_wakesThem)
{
    Record r;
    r.spinMicroseconds = 200;
    QZ_VoiceWorkerPool pool(1, &runJob, nullptr, &r);
    bool workerRan = false;
    // Long pauses after closed blocks let the worker fall asleep; a batch must still find it
    // (on a machine with a spare core) or run whole on the caller, never hang.
    for (int block = 0; block < 30 && !workerRan; ++block)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pool.openBlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the wake-up's time
        r.clear();
        const int taken = pool.runBatch(8, 7);
        pool.closeBlock();
        for (int j = 0; j < 8; ++j)
            BOOST_TEST_REQUIRE(r.runs[j] == 1);
        const bool offCaller = r.thread[4] != std::this_thread::get_id();
        BOOST_TEST(taken == (offCaller ? 4 : 0));
        workerRan = workerRan || offCaller;
    }
    if (QZ_VoiceWorkerPool::usableCores() > 1)
        BOOST_TEST(workerRan);
}

BOOST_AUTO_TEST_CASE(aShareItsWorkerHasNotBegun_runsWholeOnTheCallerForThatExecutor)
{
    Record r;
    QZ_VoiceWorkerPool pool(1, &runJob, nullptr, &r);
    // The worker sleeps (the block is closed and long over) and the caller's share is empty,
    // so the caller reaches the worker's share before the wake-up can.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    r.clear();
    const int taken = pool.runBatch(2, 0);
    BOOST_TEST(r.runs[0] == 1);
    BOOST_TEST(r.runs[1] == 1);
    BOOST_TEST(r.executor[1] == 1);
    if (taken == 0)
        BOOST_TEST((r.thread[1] == std::this_thread::get_id()));
    else
        BOOST_TEST((r.thread[1] != std::this_thread::get_id()));
}

BOOST_AUTO_TEST_CASE(jobsRunAlone_wakeNoSleepingWorker_whileABatchOrAnOpeningBlockDoes)
{
    Record r;
    QZ_VoiceWorkerPool pool(2, &runJob, nullptr, &r);
    auto asleep = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    asleep();
    const std::uint32_t before = pool.wakeCount();
    for (int call = 0; call < 5; ++call)
    {
        r.clear();
        pool.runAlone(9, 8);
        BOOST_TEST_REQUIRE(r.runs[4] == 1);
        asleep();
    }
    BOOST_TEST(pool.wakeCount() == before);
    // Asleep since long, the workers are woken by the next batch, or by a block opened ahead
    // of it: one system call each for all of them.
    pool.runBatch(9, 8);
    pool.closeBlock();
    BOOST_TEST(pool.wakeCount() == before + 1);
    asleep();
    pool.openBlock();
    BOOST_TEST(pool.wakeCount() == before + 2);
    pool.runBatch(9, 8);
    pool.closeBlock();
}

namespace
{
// Which thread ran each executor's share of the current batch, and how often each executor's
// share-done call came, and whether from elsewhere than the thread that ran the share.
struct DoneRecord
{
    static constexpr int kExecutors = 3;
    std::thread::id ran[kExecutors];
    std::atomic<int> done[kExecutors] = {};
    std::atomic<int> doneOffItsThread{0};
    const QZ_VoiceWorkerPool* pool = nullptr;
};

void recordShareJob(void* context, int /*job*/, int executor)
{
    static_cast<DoneRecord*>(context)->ran[executor] = std::this_thread::get_id();
}

void recordShareDone(void* context, int executor)
{
    auto* r = static_cast<DoneRecord*>(context);
    if (r->ran[executor] != std::this_thread::get_id() || !r->pool->onWorkerThread(executor))
        r->doneOffItsThread.fetch_add(1);
    r->done[executor].fetch_add(1);
}
} // namespace

BOOST_AUTO_TEST_CASE(aShareAWorkerRan_isFollowedByItsDoneCallOnThatWorker)
{
    DoneRecord r;
    int expected[DoneRecord::kExecutors] = {};
    {
        QZ_VoiceWorkerPool pool(2, &recordShareJob, nullptr, &r, &recordShareDone);
        r.pool = &pool;
        for (int e = 0; e < DoneRecord::kExecutors; ++e)
            BOOST_TEST(!pool.onWorkerThread(e));
        for (int call = 0; call < 200; ++call)
        {
            if (call % 50 == 0)
                pool.openBlock();
            for (int e = 0; e < DoneRecord::kExecutors; ++e)
                r.ran[e] = std::thread::id();
            pool.runBatch(9, 8);
            // A worker's done call may still be on its way: the next batch waits for it.
            for (int e = 1; e < DoneRecord::kExecutors; ++e)
                if (r.ran[e] != std::this_thread::get_id())
                {
                    ++expected[e];
                    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                    while (r.done[e].load() < expected[e] && std::chrono::steady_clock::now() < until)
                        std::this_thread::yield();
                }
            if (call % 50 == 49)
            {
                pool.closeBlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(2)); // the workers fall asleep
            }
        }
    }
    BOOST_TEST(r.done[0].load() == 0); // the caller's share has none
    for (int e = 1; e < DoneRecord::kExecutors; ++e)
        BOOST_TEST(r.done[e].load() == expected[e]);
    BOOST_TEST(r.doneOffItsThread.load() == 0);
}

namespace
{
// A batch for the caller and the one worker. Held up: a share of one job each; the worker takes
// its share, then loses its core for far longer than the caller's own job took (as to another
// program's thread). Slow: shares of many jobs; the worker's take in all four times the
// caller's, each a quarter of it (as voices new in its caches would), so it waits long but sees
// the worker progress throughout. On time: the caller's own job lasts until the worker's is done.
enum class Worker
{
    kOnTime,
    kHeldUp,
    kSlow,
};
constexpr int kSlowJobs = 16;
constexpr auto kSlowCallerJob = std::chrono::milliseconds(40);

struct HoldUp
{
    Worker worker = Worker::kOnTime;
    std::atomic<bool> workerBegan{false};
    std::atomic<bool> workerDone{false};
    std::atomic<bool> callerDone{false};
    std::chrono::steady_clock::time_point posted;
    std::chrono::steady_clock::time_point callerEnd;

    void reset(Worker w)
    {
        worker = w;
        workerBegan = workerDone = callerDone = false;
        posted = std::chrono::steady_clock::now();
    }
    int jobs() const { return worker == Worker::kSlow ? 2 * kSlowJobs : 2; }
};

void holdUpJob(void* context, int job, int executor)
{
    auto* h = static_cast<HoldUp*>(context);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto waitFor = [&](const std::atomic<bool>& flag) {
        while (!flag.load() && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
    };
    if (executor == 0)
    {
        if (job > 0)
            return;
        // Held up or slow: only once the worker holds its share, so the caller cannot take it.
        waitFor(h->worker == Worker::kOnTime ? h->workerDone : h->workerBegan);
        if (h->worker == Worker::kSlow)
            spinFor(kSlowCallerJob);
        h->callerEnd = std::chrono::steady_clock::now();
        h->callerDone = true;
        return;
    }
    h->workerBegan = true;
    if (h->worker == Worker::kSlow)
        spinFor(4 * kSlowCallerJob / kSlowJobs);
    if (h->worker == Worker::kHeldUp)
    {
        waitFor(h->callerDone);
        const auto own = h->callerEnd - h->posted;
        while (std::chrono::steady_clock::now() - h->callerEnd < 4 * own + std::chrono::milliseconds(20))
            std::this_thread::yield();
    }
    h->workerDone = true;
}

struct LateRow
{
    Worker worker;
    bool late;
    int callsAlone; // what the pool asks for after the batch; 0: nothing asked
};
} // namespace

// Held up makes the batch late; slow does not, and counts as on time: the calls alone fall back.
// Another program taking a core really makes a batch late or a wait short: a run in which threads
// waited for a core and the results differ is tried again with a new pool.
BOOST_AUTO_TEST_CASE(aWorkerHeldUpInItsShare_makesTheBatchLate_andTheCallsAloneDoubleUntilABatchIsOnTime)
{
    const LateRow rows[] = {
        {Worker::kHeldUp, true, QZ_VoiceWorkerPool::kCallsAlone},
        {Worker::kHeldUp, true, 2 * QZ_VoiceWorkerPool::kCallsAlone},
        {Worker::kHeldUp, true, 4 * QZ_VoiceWorkerPool::kCallsAlone},
        {Worker::kOnTime, false, 0},
        {Worker::kHeldUp, true, QZ_VoiceWorkerPool::kCallsAlone},
        {Worker::kHeldUp, true, 2 * QZ_VoiceWorkerPool::kCallsAlone},
        {Worker::kSlow, false, 0},
        {Worker::kHeldUp, true, QZ_VoiceWorkerPool::kCallsAlone},
        {Worker::kSlow, false, 0},
    };
    for (int attempt = 1;; ++attempt)
    {
        TimingRun run;
        HoldUp h;
        QZ_VoiceWorkerPool pool(1, &holdUpJob, nullptr, &h);
        std::uint32_t late = 0;
        std::uint32_t slow = 0;
        for (const LateRow& row : rows)
        {
            const std::string at = "row " + std::to_string(&row - rows) + ": ";
            h.reset(row.worker);
            pool.openBlock();
            // The worker runs its share either way.
            run.expect(pool.runBatch(h.jobs()) == h.jobs() / 2, at + "the worker ran its share");
            run.expect(pool.lastBatchLate() == row.late, at + (row.late ? "late" : "on time"));
            if (row.callsAlone > 0)
                run.expect(pool.callsAloneAfterLateBatch() == row.callsAlone,
                       at + std::to_string(row.callsAlone) + " calls alone");
            pool.closeBlock();
            late += row.late ? 1u : 0u;
            slow += row.worker == Worker::kSlow ? 1u : 0u;
        }
        const QZ_VoiceWorkerPool::Counts& counts = pool.counts();
        run.expect(counts.batches == std::size(rows), "every batch counted");
        run.expect(counts.helped == std::size(rows), "every batch helped");
        run.expect(counts.late == late, "the late batches counted");
        run.expect(counts.coldWaits == slow, "the slow worker's long waits counted, none late");
        run.expect(counts.takenOver == 0u, "no share taken over");
        if (run.settled(attempt))
            return;
    }
}

BOOST_AUTO_TEST_SUITE_END()
