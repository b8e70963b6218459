// The audio manager's idle work for a host that gives the plug-in no timer: no run loop in
// its context or its component handler, no editor open, no idle calls of its own. A format
// adapter makes one on the host's UI thread and deletes it there before the manager.
//
// Its thread sleeps until the audio thread reports rendered time (noteRendered, once a block)
// and runs the manager's idle tick (QZ_AudioMan::runIdleTimer, under the tick's own lock)
// every 50 ms of rendered audio in which the tick has work (QZ_AudioMan::hasIdleWork) or
// another thread ticked (an editor's timer, whose end it must see), but only while nobody
// else ticks: after kTakeoverMilliseconds of rendered audio without a tick from another
// thread (an editor open on the host's run loop, say). A request for idle work (MultiCore
// switched on inside a block) wakes it at once. It calls the host for nothing: what a tick
// raises for the host waits in the adapter's flags for the host's UI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

class QZ_AudioMan;

class QZ_IdleThread
{
public:
    static constexpr int kTakeoverMilliseconds = 250;

    // Starts the thread. UI thread.
    explicit QZ_IdleThread(QZ_AudioMan& manager);
    // Stops and joins it, after a tick under way. UI thread.
    ~QZ_IdleThread();
    QZ_IdleThread(const QZ_IdleThread&) = delete;
    QZ_IdleThread& operator=(const QZ_IdleThread&) = delete;

    // The rate rendered time is counted at. UI thread, while nothing renders.
    void setSampleRate(double rate);
    // A block of that many samples was rendered: wakes the thread every 50 ms of audio while
    // the manager has idle work, and at once when it asks for it. No lock, no allocation; a
    // wake-up call only while the thread sleeps. audio thread
    void noteRendered(int samples);
    // The host clocks the idle work after all (its run loop, its idle calls): from now on the
    // thread does nothing and the audio thread wakes it no more. Any thread.
    void standDown() { stoodDown.store(true, std::memory_order_release); }
    // Ticks this thread ran, and the wake-ups the audio thread gave it (tests).
    std::uint32_t getTickCount() const { return ownTicks.load(std::memory_order_acquire); }
    std::uint32_t getWakeCount() const { return wakeUps.load(std::memory_order_relaxed); }

private:
    void run();
    void work();
    void wake();

    QZ_AudioMan& manager;
    // Samples of 50 ms at the current rate.
    std::atomic<std::uint64_t> tickSamples{2205};
    std::atomic<std::uint64_t> rendered{0};
    std::uint64_t nextWake = 0; // audio thread
    bool requestWoken = false;  // audio thread
    std::uint32_t ticksAtMark = 0; // audio thread: other threads' ticks at the last mark
    // Futex word: bumped for every wake; the thread sleeps while it stays as seen.
    std::atomic<std::uint32_t> signal{0};
    std::atomic<bool> sleeping{false};
    std::atomic<bool> stopping{false};
    std::atomic<bool> stoodDown{false};
    std::atomic<std::uint32_t> ownTicks{0};
    std::atomic<std::uint32_t> wakeUps{0};
    // The thread's own: rendered time of its last tick and of the last tick it saw elsewhere.
    std::uint64_t lastTickAt = 0;
    std::uint64_t othersTickedAt = 0;
    std::uint32_t ticksSeen = 0;
    std::thread thread;
};
