// The MultiCore worker threads: a share of each batch per executor, hand-off through atomic
// words, a spin while the host block is open, a futex sleep after it.
#include "QZ_VoiceWorkerPool.h"

#include "QZ_DenormalGuard.h"
#include "QZ_ThreadCheck.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <xmmintrin.h>

namespace
{
// How long a worker spins for the next batch of an open block before it sleeps: far longer
// than the audio thread's work between two calls of a block, short against a block's period.
// Bounds the spin when a block is never closed (the circuit stopped rendering on the pool).
constexpr auto kSpinInBlock = std::chrono::microseconds(200);
// How long it spins once the block is over: a host that renders faster than real time sends
// the next block within a few microseconds, and a wake-up costs more than that; a host in
// real time leaves a whole period, which the worker sleeps through.
constexpr auto kSpinAfterBlock = std::chrono::microseconds(20);
// How long the audio thread polls for a worker's last job before it yields its core between
// looks: a worker that shares the core could not finish while the audio thread spins. It
// never sleeps on the worker, as the wake-up would move it onto the worker's core.
constexpr auto kPollBeforeYielding = std::chrono::microseconds(50);
// The longest a worker that keeps its core goes without finishing a job, beyond the caller's
// share: a core woken from deep idle clocks up, and voices new in its caches come in, within
// about 100 us; another program's thread that takes the core keeps it for a scheduler slice,
// a millisecond and more.
constexpr auto kLongestStallOnCore = std::chrono::microseconds(200);
constexpr int kPausesPerClockRead = 64;
constexpr unsigned kNoSkip = 0xFFu;

// A share word: generation, the job the positions skip, next and end position.
std::uint64_t shareWord(std::uint32_t generation, unsigned skip, int next, int end)
{
    return (static_cast<std::uint64_t>(generation) << 32) | (skip << 16) | (static_cast<unsigned>(next) << 8) |
           static_cast<unsigned>(end);
}

std::uint32_t generationOf(std::uint64_t word)
{
    return static_cast<std::uint32_t>(word >> 32);
}

int nextOf(std::uint64_t word)
{
    return static_cast<int>((word >> 8) & 0xFFu);
}

int endOf(std::uint64_t word)
{
    return static_cast<int>(word & 0xFFu);
}

unsigned skipOf(std::uint64_t word)
{
    return static_cast<unsigned>((word >> 16) & 0xFFu);
}

// The job at a share position: positions pass over the job the caller keeps for last.
int jobAt(std::uint64_t word, int position)
{
    const int skip = static_cast<int>((word >> 16) & 0xFFu);
    return position < skip ? position : position + 1;
}

// The kernel's wait on a word: sleeps while it still holds `expected`.
void futexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void futexWakeAll(std::atomic<std::uint32_t>& word)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

} // namespace

static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) && std::atomic<std::uint32_t>::is_always_lock_free);
static_assert(std::atomic<std::uint64_t>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<std::thread::id>::is_always_lock_free);

void QZ_VoiceWorkerPool::wakeSleepers()
{
    // Sequentially consistent with the sleepers' count and re-check, so a worker either sees
    // the change before it sleeps or is counted here.
    if (sleepers.load(std::memory_order_seq_cst) > 0)
    {
        ++wakes;
        futexWakeAll(batch);
    }
}

QZ_VoiceWorkerPool::QZ_VoiceWorkerPool(int inWorkers, JobFunction inRun, void (*inStartThread)(void*, int),
                                       void* inContext, void (*inShareDone)(void*, int))
    : workers(std::clamp(inWorkers, 0, kMaxWorkers)), run(inRun), startThread(inStartThread), context(inContext),
      shareDone(inShareDone)
{
    for (int w = 0; w < workers; ++w)
        threads[w] = std::thread(&QZ_VoiceWorkerPool::workerLoop, this, w + 1);
}

QZ_VoiceWorkerPool::~QZ_VoiceWorkerPool()
{
    quit.store(true, std::memory_order_seq_cst);
    blockOpen.store(false, std::memory_order_seq_cst);
    batch.fetch_add(1, std::memory_order_seq_cst);
    wakeSleepers();
    for (int w = 0; w < workers; ++w)
        if (threads[w].joinable())
            threads[w].join();
}

int QZ_VoiceWorkerPool::usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 1;
    return std::max(1, CPU_COUNT(&set));
}

int QZ_VoiceWorkerPool::shareBegin(int executor, int executors, int jobs)
{
    // An even split. A job more for the caller (a worker starts later and colder) saves about 2%
    // with light voices, but with voices that cost more than the worker's start-up the caller
    // becomes the one waited for, and heavy voices are where MultiCore matters.
    return executor * jobs / executors;
}

bool QZ_VoiceWorkerPool::claim(int share, std::uint32_t generation, std::uint64_t& claimed)
{
    std::atomic<std::uint64_t>& word = shares[share].word;
    std::uint64_t seen = word.load(std::memory_order_acquire);
    for (;;)
    {
        if (generationOf(seen) != generation || nextOf(seen) >= endOf(seen))
            return false;
        const std::uint64_t taken = shareWord(generation, skipOf(seen), endOf(seen), endOf(seen));
        if (word.compare_exchange_weak(seen, taken, std::memory_order_acquire, std::memory_order_acquire))
        {
            claimed = seen;
            return true;
        }
    }
}

int QZ_VoiceWorkerPool::runShare(std::uint32_t generation, int executor)
{
    // The whole share in one exchange: its jobs run in order on one thread either way, and the
    // word, which the caller looks at, moves between the cores once.
    std::uint64_t claimed = 0;
    if (!claim(executor, generation, claimed))
        return 0;
    const int begin = nextOf(claimed);
    const int end = endOf(claimed);
    // A worker ticks after each job: a caller waiting on it tells one that is slow (its voices
    // new in its caches) from one that lost its core (no tick for long).
    std::atomic<std::uint32_t>& ticks = shares[executor].ticks;
    for (int position = begin; position < end; ++position)
    {
        run(context, jobAt(claimed, position), executor);
        if (executor != 0)
            ticks.store(ticks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    }
    const int done = end - begin;
    // One store to the shared count per executor and batch, not one per job.
    if (executor != 0)
    {
        finished.fetch_add(static_cast<std::uint32_t>(done), std::memory_order_release);
        if (shareDone)
            shareDone(context, executor);
    }
    return done;
}

int QZ_VoiceWorkerPool::takeUntouchedShares(std::uint32_t generation)
{
    int done = 0;
    for (int share = 1; share <= workers; ++share)
    {
        std::atomic<std::uint64_t>& word = shares[share].word;
        std::uint64_t seen = word.load(std::memory_order_acquire);
        const int begin = nextOf(seen);
        const int end = endOf(seen);
        if (generationOf(seen) != generation || begin >= end || begin != shareBegins[share])
            continue;
        // The whole share or nothing: its jobs run in its order, on its executor's behalf.
        if (!word.compare_exchange_strong(seen, shareWord(generation, skipOf(seen), end, end), std::memory_order_acquire))
            continue;
        runs[share] = ShareRun::kCaller;
        ++tally.takenOver;
        for (int position = begin; position < end; ++position)
            run(context, jobAt(seen, position), share);
        done += end - begin;
    }
    return done;
}

std::uint32_t QZ_VoiceWorkerPool::workerTicks() const
{
    std::uint32_t sum = 0;
    for (int e = 1; e <= workers; ++e)
        if (runs[e] == ShareRun::kWorker)
            sum += shares[e].ticks.load(std::memory_order_relaxed);
    return sum;
}

std::chrono::nanoseconds QZ_VoiceWorkerPool::waitForJobs(int count)
{
    // The clock is read only once the wait is not short: most end within a few looks, and a
    // read costs about as much as one. Returns the longest stretch seen without a worker's
    // tick, or with the caller off its own core between two looks.
    using Clock = std::chrono::steady_clock;
    Clock::time_point pollEnd{};
    Clock::time_point lastTick{};
    Clock::duration stall{};
    std::uint32_t ticksSeen = 0;
    const std::uint32_t target = finishedBefore + static_cast<std::uint32_t>(count);
    for (int spin = 1; static_cast<std::int32_t>(target - finished.load(std::memory_order_acquire)) > 0; ++spin)
    {
        if (spin % 16 != 0)
        {
            _mm_pause();
            continue;
        }
        const Clock::time_point now = Clock::now();
        const std::uint32_t ticks = workerTicks();
        if (spin == 16)
        {
            pollEnd = now + kPollBeforeYielding;
            lastTick = now;
            ticksSeen = ticks;
            continue;
        }
        stall = std::max(stall, now - lastTick);
        if (ticks != ticksSeen)
        {
            ticksSeen = ticks;
            lastTick = now;
        }
        if (now >= pollEnd)
            sched_yield();
        else
            _mm_pause();
    }
    if (lastTick != Clock::time_point{})
        stall = std::max(stall, Clock::now() - lastTick);
    return std::chrono::duration_cast<std::chrono::nanoseconds>(stall);
}

void QZ_VoiceWorkerPool::openBlock()
{
    if (!blockOpen.load(std::memory_order_relaxed))
        blockOpen.store(true, std::memory_order_seq_cst);
    wakeSleepers(); // a system call only when a worker sleeps
}

void QZ_VoiceWorkerPool::shareBounds(int executor, int count, bool keepsLast, int& begin, int& end) const
{
    // In positions, which pass over the caller's last job; that job counts in the caller's
    // share.
    const int executors = workers + 1;
    const int shared = count - (keepsLast ? 1 : 0);
    auto position = [&](int e) {
        return e == 0 ? 0 : e == executors ? shared : std::max(0, shareBegin(e, executors, count) - (keepsLast ? 1 : 0));
    };
    begin = position(executor);
    end = position(executor + 1);
}

int QZ_VoiceWorkerPool::runBatch(int count, int callerLast)
{
    postBatch(count, callerLast);
    return finishBatch();
}

void QZ_VoiceWorkerPool::postBatch(int count, int callerLast)
{
    count = std::clamp(count, 0, kMaxJobs);
    postedShared = 0;
    postedLast = -1;
    if (count == 0)
    {
        std::fill(std::begin(runs), std::end(runs), ShareRun::kNone);
        return;
    }
    const bool keepsLast = callerLast >= 0 && callerLast < count;
    const int shared = count - (keepsLast ? 1 : 0);
    const unsigned skip = keepsLast ? static_cast<unsigned>(callerLast) : kNoSkip;
    const std::uint32_t generation = batch.load(std::memory_order_relaxed) + 1;
    for (int e = 0; e <= workers; ++e)
    {
        int begin = 0;
        int end = 0;
        shareBounds(e, count, keepsLast, begin, end);
        shares[e].word.store(shareWord(generation, skip, begin, end), std::memory_order_relaxed);
        shareBegins[e] = begin;
        runs[e] = end <= begin ? ShareRun::kNone : e == 0 ? ShareRun::kCaller : ShareRun::kWorker;
    }
    // The workers read it as they spin: stored only when it changes.
    if (!blockOpen.load(std::memory_order_relaxed))
        blockOpen.store(true, std::memory_order_relaxed);
    batch.store(generation, std::memory_order_seq_cst);
    wakeSleepers();
    postedGeneration = generation;
    postedShared = shared;
    postedLast = keepsLast ? callerLast : -1;
}

int QZ_VoiceWorkerPool::finishBatch()
{
    late = false;
    if (postedShared == 0 && postedLast < 0)
        return 0;
    const auto began = std::chrono::steady_clock::now();
    const std::uint32_t generation = postedGeneration;
    int own = runShare(generation, 0);
    // Shares whose workers have not begun (asleep, or their cores busy): the caller runs them
    // itself rather than wait for the wake-up.
    own += takeUntouchedShares(generation);
    if (postedLast >= 0)
        run(context, postedLast, 0);
    const int shared = postedShared;
    const std::uint32_t target = finishedBefore + static_cast<std::uint32_t>(shared - own);
    // The clock only when a worker is not done yet. A share takes about as long as the caller's
    // own: a wait of twice that means a worker lost its core meanwhile, and the jobs alone would
    // have been done sooner. A worker that woke just in time to take its share waits less.
    if (static_cast<std::int32_t>(target - finished.load(std::memory_order_acquire)) > 0)
    {
        const auto ownDone = std::chrono::steady_clock::now();
        const auto stall = waitForJobs(shared - own);
        const auto ownTime = ownDone - began;
        // A long wait alone is no proof: a worker whose voices come into its caches from the
        // caller's (after a batch the caller ran alone, or a share it took over), or whose core
        // just woke, is slow for a batch, and ticks on. A stretch without a tick longer than the
        // caller's whole share and than such a start is a worker (or the waiting caller) off
        // its core.
        if (std::chrono::steady_clock::now() - ownDone > 2 * ownTime)
        {
            late = stall > std::max<std::chrono::steady_clock::duration>(ownTime, kLongestStallOnCore);
            if (!late)
                ++tally.coldWaits;
        }
    }
    ++tally.batches;
    tally.helped += shared > own ? 1u : 0u;
    tally.late += late ? 1u : 0u;
    if (!late && shared > own)
        callsAlone = kCallsAlone;
    finishedBefore = target;
    postedShared = 0;
    postedLast = -1;
    return shared - own;
}

int QZ_VoiceWorkerPool::callsAloneAfterLateBatch()
{
    const int calls = callsAlone;
    callsAlone = std::min(2 * callsAlone, kMaxCallsAlone);
    return calls;
}

void QZ_VoiceWorkerPool::runAlone(int count, int callerLast)
{
    count = std::clamp(count, 0, kMaxJobs);
    const bool keepsLast = callerLast >= 0 && callerLast < count;
    const unsigned skip = keepsLast ? static_cast<unsigned>(callerLast) : kNoSkip;
    const std::uint64_t word = shareWord(0, skip, 0, 0);
    for (int e = 0; e <= workers; ++e)
    {
        int begin = 0;
        int end = 0;
        shareBounds(e, count, keepsLast, begin, end);
        runs[e] = end <= begin ? ShareRun::kNone : ShareRun::kCaller;
        for (int position = begin; position < end; ++position)
            run(context, jobAt(word, position), e);
    }
    if (keepsLast)
        run(context, callerLast, 0);
}

std::uint32_t QZ_VoiceWorkerPool::waitForBatch(std::uint32_t seen)
{
    std::uint32_t word = batch.load(std::memory_order_acquire);
    while (word == seen)
    {
        // Within an open block the next batch is microseconds away: no system call.
        const auto entered = std::chrono::steady_clock::now();
        for (int spin = 1; word == seen; ++spin)
        {
            if (spin % kPausesPerClockRead == 0)
            {
                const auto limit = blockOpen.load(std::memory_order_relaxed) ? kSpinInBlock : kSpinAfterBlock;
                if (std::chrono::steady_clock::now() - entered >= limit)
                    break;
            }
            _mm_pause();
            word = batch.load(std::memory_order_acquire);
        }
        if (word != seen)
            break;
        sleepers.fetch_add(1, std::memory_order_seq_cst);
        // A worker that started after the destructor's last change of the word must not
        // sleep for one that never comes.
        if (quit.load(std::memory_order_seq_cst))
        {
            sleepers.fetch_sub(1, std::memory_order_relaxed);
            return word;
        }
        word = batch.load(std::memory_order_seq_cst);
        if (word == seen)
            futexWait(batch, seen);
        sleepers.fetch_sub(1, std::memory_order_relaxed);
        word = batch.load(std::memory_order_acquire);
        // Woken for an opening block (or spuriously): spin again.
    }
    return word;
}

void QZ_VoiceWorkerPool::workerLoop(int executor)
{
    // A worker renders voices for the audio thread all its life. With denormals flushed for
    // all of it, the guard each job sets up finds its control word set and changes nothing.
    const QZ_ThreadCheck::AudioScope audioThread;
    const QZ_Platform::DenormalGuard flushDenormals;
    shares[executor].worker.store(std::this_thread::get_id(), std::memory_order_relaxed);
    if (startThread)
        startThread(context, executor);
    // From the pool's first generation: a batch handed over before the thread ran is still
    // taken.
    std::uint32_t seen = 0;
    for (;;)
    {
        seen = waitForBatch(seen);
        if (quit.load(std::memory_order_acquire))
            return;
        runShare(seen, executor);
    }
}
