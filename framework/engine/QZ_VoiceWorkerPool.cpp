// The MultiCore worker threads: batch hand-off through one atomic word, spin then futex sleep.
#include "QZ_VoiceWorkerPool.h"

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
constexpr std::uint32_t kGenerationStep = 1u << 16;
// How long a worker looks for the next batch before it sleeps: longer than the gap between
// two calls of a busy audio thread, short against a host block's period. It yields the core
// between looks, as the audio thread may be waiting for that very core.
constexpr auto kPollBeforeSleep = std::chrono::microseconds(50);
// How long the audio thread polls for a worker's last job before it yields its core between
// looks: a worker that shares the core could not finish while the audio thread spins. It
// never sleeps on the worker, as the wake-up would move it onto the worker's core.
constexpr auto kPollBeforeYielding = std::chrono::microseconds(4);
constexpr int kPausesPerClockRead = 16;

int countOf(std::uint32_t word)
{
    return static_cast<int>((word >> 8) & 0xFFu);
}

int nextOf(std::uint32_t word)
{
    return static_cast<int>(word & 0xFFu);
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
static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);

void QZ_VoiceWorkerPool::wakeSleepers()
{
    // Sequentially consistent with the sleepers' count and re-check, so a worker either sees
    // the new batch before it sleeps or is counted here.
    if (sleepers.load(std::memory_order_seq_cst) > 0)
        futexWakeAll(batch);
}

QZ_VoiceWorkerPool::QZ_VoiceWorkerPool(int inWorkers, JobFunction inRun, void (*inStartThread)(void*, int),
                                       void* inContext)
    : workers(std::clamp(inWorkers, 0, kMaxWorkers)), run(inRun), startThread(inStartThread), context(inContext)
{
    for (int w = 0; w < workers; ++w)
        threads[w] = std::thread(&QZ_VoiceWorkerPool::workerLoop, this, w + 1);
}

QZ_VoiceWorkerPool::~QZ_VoiceWorkerPool()
{
    quit.store(true, std::memory_order_seq_cst);
    batch.fetch_add(kGenerationStep, std::memory_order_seq_cst);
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

int QZ_VoiceWorkerPool::claim(std::uint32_t& word)
{
    for (;;)
    {
        const int next = nextOf(word);
        if (next >= countOf(word))
            return -1;
        // Fails when another executor took a job first (word is reloaded) or a new batch has
        // begun (its generation differs, so the loop ends at the check below).
        const std::uint32_t expected = word;
        if (batch.compare_exchange_weak(word, word + 1, std::memory_order_acquire, std::memory_order_acquire))
            return next;
        if ((word & ~0xFFFFu) != (expected & ~0xFFFFu))
            return -1;
    }
}

int QZ_VoiceWorkerPool::runClaimed(std::uint32_t word, int executor)
{
    // One store to the shared count per executor and batch, not one per job.
    int done = 0;
    for (int job = claim(word); job >= 0; job = claim(word))
    {
        run(context, job, executor);
        ++done;
    }
    if (done > 0)
        finished.fetch_add(done, std::memory_order_release);
    return done;
}

void QZ_VoiceWorkerPool::waitForJobs(int count)
{
    const auto pollEnd = std::chrono::steady_clock::now() + kPollBeforeYielding;
    for (int spin = 1; finished.load(std::memory_order_acquire) < count; ++spin)
    {
        if (spin % kPausesPerClockRead == 0 && std::chrono::steady_clock::now() >= pollEnd)
            sched_yield();
        else
            _mm_pause();
    }
}

int QZ_VoiceWorkerPool::runBatch(int count)
{
    count = std::clamp(count, 0, kMaxJobs);
    if (count == 0)
        return 0;
    finished.store(0, std::memory_order_relaxed);
    const std::uint32_t generation = (batch.load(std::memory_order_relaxed) & ~0xFFFFu) + kGenerationStep;
    const std::uint32_t word = generation | (static_cast<std::uint32_t>(count) << 8);
    batch.store(word, std::memory_order_seq_cst);
    wakeSleepers(); // a system call only when a worker sleeps
    const int own = runClaimed(word, 0);
    waitForJobs(count);
    return count - own;
}

void QZ_VoiceWorkerPool::workerLoop(int executor)
{
    // A worker renders voices for the audio thread all its life.
    const QZ_ThreadCheck::AudioScope audioThread;
    if (startThread)
        startThread(context, executor);
    std::uint32_t seen = batch.load(std::memory_order_acquire) & ~0xFFFFu;
    for (;;)
    {
        std::uint32_t word = batch.load(std::memory_order_acquire);
        const auto pollEnd = std::chrono::steady_clock::now() + kPollBeforeSleep;
        while ((word & ~0xFFFFu) == seen && std::chrono::steady_clock::now() < pollEnd)
        {
            sched_yield();
            word = batch.load(std::memory_order_acquire);
        }
        while ((word & ~0xFFFFu) == seen)
        {
            sleepers.fetch_add(1, std::memory_order_seq_cst);
            // A worker that started after the destructor's last change of the word must not
            // sleep for one that never comes.
            if (quit.load(std::memory_order_seq_cst))
            {
                sleepers.fetch_sub(1, std::memory_order_relaxed);
                return;
            }
            word = batch.load(std::memory_order_seq_cst);
            if ((word & ~0xFFFFu) == seen)
                futexWait(batch, word);
            sleepers.fetch_sub(1, std::memory_order_relaxed);
            word = batch.load(std::memory_order_acquire);
        }
        if (quit.load(std::memory_order_acquire))
            return;
        seen = word & ~0xFFFFu;
        runClaimed(word, executor);
    }
}
