// The voice circuit's worker threads for "MultiCore": one fewer than the cores the process
// may run on (at most 15), started on a non-real-time thread the first time MultiCore is
// wanted and joined by the destructor. A call of the audio thread hands a batch of jobs over
// through one atomic word, wakes the sleeping workers, takes jobs itself as well and returns
// when every job is done: no lock, no allocation, and no system call except the wake-up and,
// while a worker's last job is late, a yield of the core (the worker may share it).
// Workers look for the next batch for 50 microseconds (the next call of a busy audio
// thread), yielding between looks, then sleep on the word.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

class QZ_VoiceWorkerPool
{
public:
    // Runs job `job` of the current batch on executor `executor` (0: the audio thread,
    // 1..workers: the workers).
    using JobFunction = void (*)(void* context, int job, int executor);
    static constexpr int kMaxWorkers = 15;
    static constexpr int kMaxJobs = 255;

    // Starts `workers` threads (clamped to 0..15); each runs `startThread(context, executor)`
    // once before its first job. Not on a real-time thread.
    QZ_VoiceWorkerPool(int workers, JobFunction run, void (*startThread)(void* context, int executor), void* context);
    ~QZ_VoiceWorkerPool();
    QZ_VoiceWorkerPool(const QZ_VoiceWorkerPool&) = delete;
    QZ_VoiceWorkerPool& operator=(const QZ_VoiceWorkerPool&) = delete;

    int workerCount() const { return workers; }
    // Runs jobs 0 .. count - 1 (at most 255) on the workers and the calling thread; what the
    // caller wrote before is visible to the jobs, what the jobs wrote is visible after the
    // return. Returns the jobs the workers took. audio thread
    int runBatch(int count);

    // The cores this process may run on (its affinity), at least 1.
    static int usableCores();

private:
    void workerLoop(int executor);
    // Takes the next job of the batch `word` belongs to; -1 when none is left or the batch
    // has changed.
    int claim(std::uint32_t& word);
    // Returns the jobs it ran.
    int runClaimed(std::uint32_t word, int executor);
    void wakeSleepers();
    // Until `count` jobs of the batch are done: polls, and yields the core once it takes long.
    void waitForJobs(int count);

    // Generation (16 bits), job count (8 bits) and next job (8 bits) of the current batch.
    // Each hot word has a cache line of its own: the audio thread polls `finished` while the
    // workers claim jobs from `batch`.
    alignas(64) std::atomic<std::uint32_t> batch{0};
    alignas(64) std::atomic<int> finished{0};
    alignas(64) std::atomic<int> sleepers{0};
    std::atomic<bool> quit{false};
    alignas(64) int workers = 0;
    JobFunction run;
    void (*startThread)(void*, int);
    void* context;
    std::thread threads[kMaxWorkers];
};
