// The idle work's own thread, for hosts that give the plug-in no timer.
#include "QZ_IdleThread.h"

#include "QZ_AudioMan.h"
#include "QZ_Guarded.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{
void futexWait(std::atomic<std::uint32_t>& word, std::uint32_t expected)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void futexWake(std::atomic<std::uint32_t>& word)
{
    syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}
} // namespace

QZ_IdleThread::QZ_IdleThread(QZ_AudioMan& man) : manager(man)
{
    ticksSeen = manager.getIdleTickCount();
    ticksAtMark = ticksSeen; // none of them its own
    thread = std::thread([this] { run(); });
}

QZ_IdleThread::~QZ_IdleThread()
{
    stopping.store(true, std::memory_order_seq_cst);
    wake();
    if (thread.joinable())
        thread.join();
}

void QZ_IdleThread::setSampleRate(double rate)
{
    if (rate >= 1.0)
        tickSamples.store(static_cast<std::uint64_t>(rate * QZ_AudioMan::kIdleMilliseconds / 1000.0),
                          std::memory_order_relaxed);
}

void QZ_IdleThread::noteRendered(int samples)
{
    if (samples <= 0 || stoodDown.load(std::memory_order_relaxed))
        return;
    const std::uint64_t total = rendered.load(std::memory_order_relaxed) + static_cast<std::uint64_t>(samples);
    rendered.store(total, std::memory_order_release);
    // A request wakes once; rendered time every 50 ms.
    const bool requested = manager.isIdleWorkRequested();
    const bool newRequest = requested && !requestWoken;
    requestWoken = requested;
    if (total < nextWake && !newRequest)
        return;
    nextWake = total + tickSamples.load(std::memory_order_relaxed);
    // A tick with nothing to do is no reason for a system call. Another thread's ticks still
    // wake it, so that it knows when they stop.
    const std::uint32_t ticks = manager.getIdleTickCount() - ownTicks.load(std::memory_order_acquire);
    const bool ticked = ticks != ticksAtMark;
    ticksAtMark = ticks;
    if (newRequest || ticked || manager.hasIdleWork())
    {
        wakeUps.store(wakeUps.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        wake();
    }
}

void QZ_IdleThread::wake()
{
    // Sequentially consistent with the sleeper's flag and re-check: either it sees the new
    // word before it sleeps, or it is marked sleeping here and gets the call.
    signal.fetch_add(1, std::memory_order_seq_cst);
    if (sleeping.load(std::memory_order_seq_cst))
        futexWake(signal);
}

void QZ_IdleThread::run()
{
    while (!stopping.load(std::memory_order_seq_cst))
    {
        const std::uint32_t seen = signal.load(std::memory_order_seq_cst);
        // A tick that throws is traced; the next wake tries again.
        QZ_STD::guarded("QZ_IdleThread::work", [&] { work(); });
        sleeping.store(true, std::memory_order_seq_cst);
        if (signal.load(std::memory_order_seq_cst) == seen && !stopping.load(std::memory_order_seq_cst))
            futexWait(signal, seen);
        sleeping.store(false, std::memory_order_seq_cst);
    }
}

void QZ_IdleThread::work()
{
    if (stoodDown.load(std::memory_order_acquire))
        return;
    const std::uint64_t now = rendered.load(std::memory_order_acquire);
    const std::uint64_t tick = tickSamples.load(std::memory_order_relaxed);
    const std::uint32_t ticks = manager.getIdleTickCount();
    if (ticks != ticksSeen)
    {
        ticksSeen = ticks;
        othersTickedAt = now;
    }
    // Someone else ticks (an editor on the host's run loop): its ticks do the work.
    if (now - othersTickedAt < tick * (kTakeoverMilliseconds / QZ_AudioMan::kIdleMilliseconds))
        return;
    // Woken to see others' ticks, or with the work done by them meanwhile: nothing to tick for.
    if (!manager.hasIdleWork())
        return;
    if (now - lastTickAt < tick && !manager.isIdleWorkRequested())
        return;
    lastTickAt = now;
    manager.runIdleTimer();
    ownTicks.fetch_add(1, std::memory_order_acq_rel);
    ticksSeen = manager.getIdleTickCount();
}
