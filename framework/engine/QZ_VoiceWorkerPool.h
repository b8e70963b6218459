// The voice circuit's worker threads for "MultiCore": one fewer than the cores the process
// may run on (at most 15), started on a non-real-time thread the first time MultiCore is
// wanted and joined by the destructor. A call of the audio thread hands a batch of jobs over
// through atomic words, wakes the workers only when they sleep, takes jobs itself as well and
// returns when every job is done: no lock, no allocation, and no system call except the
// wake-up and, while a worker's last job is late, a yield of the core (the worker may share it).
// Each executor has a share of the batch (contiguous, by count), so a voice stays on one core
// from call to call while the voices do not change; a share runs whole and in order on its
// executor, or on the caller when its worker has not taken it by the time the caller's own is done
// (the job function then runs on the caller for that executor). While a host block is open the
// workers wait for the next batch without a system call; once it is over they sleep until the
// next one, after a spin far shorter than a block's period.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

class QZ_VoiceWorkerPool
{
public:
    // Runs job `job` of the current batch for executor `executor` (0: the audio thread,
    // 1..workers: the workers, whose share may run on the calling thread instead, one job
    // after the other as on the worker).
    using JobFunction = void (*)(void* context, int job, int executor);
    static constexpr int kMaxWorkers = 15;
    static constexpr int kMaxJobs = 255;

    // Starts `workers` threads (clamped to 0..15); each runs `startThread(context, executor)`
    // once before its first job, and `shareDone(context, executor)` after each share it ran,
    // once the caller may see the share done (tidying for the next batch while the caller
    // goes on). Not on a real-time thread.
    QZ_VoiceWorkerPool(int workers, JobFunction run, void (*startThread)(void* context, int executor), void* context,
                       void (*shareDone)(void* context, int executor) = nullptr);
    ~QZ_VoiceWorkerPool();
    QZ_VoiceWorkerPool(const QZ_VoiceWorkerPool&) = delete;
    QZ_VoiceWorkerPool& operator=(const QZ_VoiceWorkerPool&) = delete;

    int workerCount() const { return workers; }
    // Runs jobs 0 .. count - 1 (at most 255) on the workers and the calling thread; job
    // `callerLast` (when 0 .. count - 1) only on the calling thread, after the others it
    // takes. What the caller wrote before is visible to the jobs, what the jobs wrote is
    // visible after the return. Opens the host block. Returns the jobs the workers took.
    // audio thread
    int runBatch(int count, int callerLast = -1);
    // runBatch in two halves: postBatch hands the jobs over, and the workers may begin at
    // once; finishBatch runs the caller's share and returns once every job is done (what
    // runBatch returns). In between the caller may go on with work the jobs neither read nor
    // write. audio thread
    void postBatch(int count, int callerLast = -1);
    int finishBatch();
    // The same jobs for the same executors in the same order, all on the calling thread, with
    // no worker woken. audio thread
    void runAlone(int count, int callerLast = -1);
    // Wakes sleeping workers ahead of the block's first batch. audio thread
    void openBlock();
    // Whether the caller of the last finishBatch waited for the workers twice as long as its own
    // jobs took, with a stretch as long as its own jobs in which no worker finished a job (or the
    // caller was off its core): a worker's core was taken by other work, and the batch alone on
    // the calling thread would have cost less. A worker slow on its core is not late. audio thread
    bool lastBatchLate() const { return late; }
    // After a late batch: how many calls to run alone before the workers are tried again. It
    // doubles with each late batch that follows and falls back once a batch is on time.
    // audio thread
    int callsAloneAfterLateBatch();
    static constexpr int kCallsAlone = 128;
    static constexpr int kMaxCallsAlone = 128 * 32;
    // The wake-up system calls made so far (each reaches every sleeping worker). Read on the
    // audio thread, or once it is quiet.
    std::uint32_t wakeCount() const { return wakes; }
    // What became of the batches so far, for the trace and the tests. The caller's; read on
    // the audio thread, or once it is quiet.
    struct Counts
    {
        std::uint32_t batches = 0;  // finished batches of at least one job
        std::uint32_t helped = 0;   // of them, with a worker's share run by its worker
        std::uint32_t late = 0;     // of them, late (lastBatchLate)
        std::uint32_t coldWaits = 0; // waits past twice the caller's own jobs that were not late
        std::uint32_t takenOver = 0; // workers' shares the caller ran
    };
    const Counts& counts() const { return tally; }
    // The host block is over: workers sleep once they have no job and the short spin after a
    // block is over. audio thread
    void closeBlock() { blockOpen.store(false, std::memory_order_relaxed); }

    // Who ran an executor's share of the last batch: its worker, the caller (its own, one its
    // worker had not begun, or all of them alone), or nobody (an empty share).
    enum class ShareRun : std::uint8_t
    {
        kNone,
        kWorker,
        kCaller,
    };
    // Read by the caller after runBatch or runAlone, without touching the workers' lines.
    // audio thread
    ShareRun lastRun(int executor) const { return runs[executor]; }

    // The first job of executor `executor`'s share of a batch of `shared` jobs; its share
    // ends where the next executor's begins.
    static int shareBegin(int executor, int executors, int shared);
    // Where executor's share of a batch of `count` jobs begins and ends, in positions: the
    // jobs in order, passing over the one the caller keeps for last when it keeps one.
    void shareBounds(int executor, int count, bool keepsLast, int& begin, int& end) const;

    // The cores this process may run on (its affinity), at least 1.
    static int usableCores();
    // Whether the calling thread is executor's worker (its jobs may run on the caller too).
    // Known by the thread's id, not by thread-local storage, which in a plug-in library
    // loaded with dlopen would be allocated at a thread's first use. real-time safe
    bool onWorkerThread(int executor) const
    {
        return executor > 0 && executor <= workers &&
               shares[executor].worker.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }

private:
    void workerLoop(int executor);
    // Takes what is left of share `share` in batch `generation` (its word as it was into
    // `claimed`); false when nothing is left or the batch has changed.
    bool claim(int share, std::uint32_t generation, std::uint64_t& claimed);
    // Runs executor's share. Returns the jobs it ran.
    int runShare(std::uint32_t generation, int executor);
    // The caller takes the workers' shares not yet begun. Returns the jobs it ran.
    int takeUntouchedShares(std::uint32_t generation);
    void wakeSleepers();
    // Until the workers have finished `count` jobs of the batch: polls, and yields the core
    // once it takes long. Returns the longest stretch without a worker's progress.
    std::chrono::nanoseconds waitForJobs(int count);
    // The jobs the workers running shares of the batch have run, ever. The caller's.
    std::uint32_t workerTicks() const;
    // Until the batch word leaves `seen`: spins while the block is open (and briefly after),
    // then sleeps.
    std::uint32_t waitForBatch(std::uint32_t seen);

    // The generation of the current batch (bumped per batch, futex word).
    alignas(64) std::atomic<std::uint32_t> batch{0};
    // The jobs the workers have finished, ever (wrapping): the caller never resets it, a store
    // that would wait for the line to come back from the worker that wrote it last.
    alignas(64) std::atomic<std::uint32_t> finished{0};
    alignas(64) std::atomic<int> sleepers{0};
    std::atomic<bool> blockOpen{false};
    std::atomic<bool> quit{false};
    // Per share: generation (high 32 bits), the job positions pass over (bits 16..23), next
    // position (bits 8..15) and end (bits 0..7). Each on a cache line of its own: its executor
    // or the caller takes it whole while others work on theirs.
    struct alignas(64) Share
    {
        std::atomic<std::uint64_t> word{0};
        // Jobs its worker has run, ever (wrapping); only the worker writes it.
        std::atomic<std::uint32_t> ticks{0};
        // Its worker's thread, set by the worker before its first job.
        std::atomic<std::thread::id> worker{};
    };
    Share shares[kMaxWorkers + 1];
    int shareBegins[kMaxWorkers + 1] = {}; // the current batch's, for the caller
    ShareRun runs[kMaxWorkers + 1] = {};   // the current batch's, for the caller
    // The posted batch, for finishBatch (the caller's).
    std::uint32_t postedGeneration = 0;
    int postedShared = 0;    // jobs but the one the caller keeps for last
    int postedLast = -1;     // that job, or -1
    std::uint32_t finishedBefore = 0; // finished as the batch was posted
    std::uint32_t wakes = 0;               // the caller's (and the destructor's)
    bool late = false;                     // the caller's
    Counts tally;                          // the caller's
    int callsAlone = kCallsAlone;          // the caller's
    alignas(64) int workers = 0;
    JobFunction run;
    void (*startThread)(void*, int);
    void* context;
    void (*shareDone)(void*, int);
    std::thread threads[kMaxWorkers];
};
