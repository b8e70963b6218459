// The MultiCore worker threads: batch hand-off through one atomic word, spin then futex sleep.
#include "QZ_VoiceWorkerPool.h"

#include "QZ_ThreadCheck.h"

#include <algorithm>
#include <climits>
#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <xmmintrin.h>

namespace
{
constexpr std::uint32_t kGenerationStep = 1u << 16;
// About 20 to 50 microseconds of polling before a worker goes to sleep: long enough to catch
// the next call of a busy audio thread, short enough not to burn an idle core.
constexpr int kSpinsBeforeSleep = 4000;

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

void QZ_VoiceWorkerPool::runClaimed(std::uint32_t word, int executor)
{
    for (int job = claim(word); job >= 0; job = claim(word))
    {
        run(context, job, executor);
        finished.fetch_add(1, std::memory_order_release);
    }
}

void QZ_VoiceWorkerPool::runBatch(int count)
{
    count = std::clamp(count, 0, kMaxJobs);
    if (count == 0)
        return;
    finished.store(0, std::memory_order_relaxed);
    const std::uint32_t generation = (batch.load(std::memory_order_relaxed) & ~0xFFFFu) + kGenerationStep;
    const std::uint32_t word = generation | (static_cast<std::uint32_t>(count) << 8);
    batch.store(word, std::memory_order_seq_cst);
    wakeSleepers(); // a system call only when a worker sleeps
    runClaimed(word, 0);
    while (finished.load(std::memory_order_acquire) < count)
        _mm_pause();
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
        for (int spin = 0; (word & ~0xFFFFu) == seen && spin < kSpinsBeforeSleep; ++spin)
        {
            _mm_pause();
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
