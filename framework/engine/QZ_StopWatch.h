// Times the rendering of blocks and turns it into a CPU load in percent of real time,
// averaged over the last 1000 slots (about 64000 samples). The audio manager owns the root
// watch "watch: watch" and starts and stops it around every block on the audio thread; a
// watch inside a circuit passes start or stop to its parent at its place in the processing
// order. The idle tick reads running and getElapsed from another thread without a lock
// (atomic words; a stale read only affects the render watchdog). A free watch (no manager)
// serves the GUI's timing on the system's monotonic clock; a watch of the module world reads
// the processor's counter, which costs a few nanoseconds a read instead of a system call's tens.
// Runs of quiet blocks (no event, silence out) are sampled: one block in kQuietSampling, or in
// as many as make kQuietSamples samples where blocks are short, reads the clock; the others of
// the run count with the duration read for it. A quiet block costs little more than the two
// reads, and a sampled block goes unseen by the watchdog.
#pragma once

#include "QZ_AudioObject.h"

#include <atomic>
#include <cstdint>

class QZ_StopWatch : public QZ_AudioObject
{
public:
    static constexpr int kHistory = 1000;

    QZ_StopWatch(QZ_AudioMan* manager, const char* name, int mode, QZ_StopWatch* parent);
    // "StopWatch", no manager, mode 0, no parent; running from construction.
    QZ_StopWatch();
    ~QZ_StopWatch() override;

    static constexpr int kQuietSampling = 8;
    static constexpr int kQuietSamples = 2048;
    // The blocks of a quiet run from one read to the next, for blocks of `samples`.
    static int quietRunBlocks(int samples);

    // action 0 starts, 1 stops; others do nothing. Works on the root watch.
    void startStop(int action, int samples, float sampleRate); // audio thread
    // As startStop for a block of the audio manager: quietStart says the block brings nothing
    // new (no event, no input, no reset); quietEnd that it ended silent. Only the root watch.
    // audio thread
    void startBlock(bool quietStart);
    void stopBlock(bool quietEnd, int samples, float sampleRate);
    std::uint64_t getElapsed();
    // Monotonic clock in nanoseconds, whole microseconds.
    static std::uint64_t nowNanoseconds();

    int getVoiceDataSize() override { return 0; }
    int getGlobalDataSize() override { return 0; }
    // As a module: starts or stops (its mode) for the chunk's units.
    void processBlock(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state) override; // audio thread

    bool isRunning() const { return root()->running; }
    double getLoad() const { return root()->load; }
    double getMaxLoad() const { return root()->maxLoad; }
    int getRingPos() const { return root()->ringPos; }
    std::uint64_t getSampleSum() const { return root()->sampleSum; }
    std::uint64_t getTimeSum() const { return root()->timeSum; }

protected:
    // The clock the watch reads, in whole microseconds; tests replace it.
    virtual std::uint64_t now() const;

private:
    QZ_StopWatch* root();
    // The stopped block into the history, and the load it gives.
    void recordBlock(std::uint64_t duration, int samples, float sampleRate);
    const QZ_StopWatch* root() const;

    int mode = 0;
    QZ_StopWatch* parent = nullptr;
    bool onCounter = false;
    // Read by the idle tick on another thread while the audio thread times a block.
    std::atomic<bool> running{false};
    std::atomic<std::uint64_t> startTime{0};
    std::atomic<std::uint64_t> stopTime{0};
    int ringPos = 0;
    std::uint64_t timeSum = 0;
    std::uint64_t ringTime[kHistory] = {};
    std::uint64_t sampleSum = 0;
    std::uint64_t ringSamples[kHistory] = {};
    double load = 0.0;
    double maxLoad = 0.0;
    // The last whole microseconds per sample: most blocks keep it, and need no division.
    std::uint64_t perSample = 0;
    // The quiet run: whether the last block ended quiet, whether this one reads the clock, the
    // blocks left until the next read and the duration the last read gave.
    bool lastQuiet = false;
    bool blockTimed = true;
    int untimedLeft = 0;
    std::uint64_t quietDuration = 0;
};
