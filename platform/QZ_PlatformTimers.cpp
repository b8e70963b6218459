// Thread timers without a window and the monotonic and wall clocks.
#include "QZ_PlatformTimers.h"
#include "QZ_PlatformLasting.h"

#include "QZ_PlatformX86.h"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include <atomic>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

namespace QZ_Platform
{
namespace
{
struct ThreadTimer
{
    unsigned id;
    std::thread::id owner;
    unsigned interval;
    std::uint64_t due;
    TimerCallback callback;
};

struct TimerTable
{
    std::mutex mutex;
    std::vector<ThreadTimer> timers;
    unsigned nextId = 1;
};

TimerTable& table()
{
    // Lasting: a timer is killed at a plug-in's end, also after the library's static destructors.
    static Lasting<TimerTable> instance;
    return *instance;
}
} // namespace

namespace
{
std::atomic<ClockSource*> installedClock{nullptr};
}

ClockSource* setClockSource(ClockSource* source)
{
    return installedClock.exchange(source);
}

std::int64_t wallClockSeconds()
{
    if (ClockSource* source = installedClock.load(std::memory_order_acquire))
        return source->wallClockSeconds();
    return std::int64_t(std::time(nullptr));
}

ManualClock::ManualClock(std::uint64_t startMilliseconds, std::int64_t wallSeconds)
    : micros_(startMilliseconds * 1000u), wallBase_(wallSeconds), wallBaseMicros_(startMilliseconds * 1000u)
{
}

std::uint64_t ManualClock::monotonicMicroseconds()
{
    return micros_;
}

std::int64_t ManualClock::wallClockSeconds()
{
    return wallBase_ + std::int64_t((micros_ - wallBaseMicros_) / 1000000u);
}

void ManualClock::advance(std::uint64_t milliseconds)
{
    micros_ += milliseconds * 1000u;
}

void ManualClock::setWallClock(std::int64_t seconds)
{
    wallBase_ = seconds;
    wallBaseMicros_ = micros_;
}

namespace
{
std::uint64_t systemNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint64_t(now.tv_sec) * 1000000000u + std::uint64_t(now.tv_nsec);
}
} // namespace

std::uint64_t monotonicMicroseconds()
{
    if (ClockSource* source = installedClock.load(std::memory_order_acquire))
        return source->monotonicMicroseconds();
    return systemNanoseconds() / 1000u;
}

std::uint64_t monotonicMilliseconds()
{
    return monotonicMicroseconds() / 1000u;
}

namespace
{
#if defined(__x86_64__) || defined(__i386__)
std::uint64_t readCounter()
{
    return __rdtsc();
}

// Extended function 0x80000007, EDX bit 8: the counter's rate holds in every P-, C- and T-state.
// As the C library read it at start-up (zero where the processor lacks the function): under a
// hypervisor the identification instruction traps.
bool counterIsInvariant()
{
    const unsigned edx = __x86_get_cpuid_feature_leaf(CPUID_INDEX_80000007)->cpuid_array[cpuid_register_index_edx];
    return (edx & (1u << 8)) != 0;
}
#else
std::uint64_t readCounter()
{
    return 0;
}

bool counterIsInvariant()
{
    return false;
}
#endif

// At least this span, and long enough that the two pairs' uncertainty is at most a hundred
// thousandth of it.
constexpr std::uint64_t kMeasureNanoseconds = 100000000u;
constexpr std::uint64_t kUncertaintyDivisor = 100000u;

// The counter at the moment of a system clock read: the middle between a counter read before
// it and one after. Of a few tries the tightest counts; a thread stopped between its reads
// would skew the pair by as long as it waited.
struct ClockPair
{
    std::uint64_t ticks = 0;
    std::uint64_t nanos = 0;
    std::uint64_t spread = ~std::uint64_t{0};
};

ClockPair readPair()
{
    ClockPair best;
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const std::uint64_t before = readCounter();
        const std::uint64_t nanos = systemNanoseconds();
        const std::uint64_t spread = readCounter() - before;
        if (spread < best.spread)
            best = {before + spread / 2, nanos, spread};
    }
    return best;
}

enum CounterPhase : int
{
    kUnread,
    kAnchoring,
    kCounting,  // the first pair is taken; reads take the system clock until the span is over
    kMeasuring, // one thread works out the rate
    kNoCounter,
};

struct CounterClock
{
    std::atomic<int> phase{kUnread};
    // Written once before phase becomes kCounting.
    ClockPair first;
    // The time line: the measuring pair, so that the counter runs on from the system clock's
    // last read on that thread. Written once before scale is published.
    std::uint64_t baseTicks = 0;
    std::uint64_t baseNanos = 0;
    // Nanoseconds per tick with 32 fractional bits; 0 until measured.
    std::atomic<std::uint64_t> scale{0};
};

CounterClock counterClock;

// Every read before the rate is known: the system clock, and the steps towards the rate.
std::uint64_t readBeforeMeasured(CounterClock& c)
{
    int phase = c.phase.load(std::memory_order_acquire);
    if (phase == kUnread && c.phase.compare_exchange_strong(phase, kAnchoring, std::memory_order_acq_rel))
    {
        if (!counterIsInvariant())
        {
            c.phase.store(kNoCounter, std::memory_order_release);
            return systemNanoseconds();
        }
        c.first = readPair();
        c.phase.store(kCounting, std::memory_order_release);
        return c.first.nanos;
    }
    if (phase != kCounting)
        return systemNanoseconds();
    const std::uint64_t nanos = systemNanoseconds();
    if (nanos - c.first.nanos < kMeasureNanoseconds ||
        !c.phase.compare_exchange_strong(phase, kMeasuring, std::memory_order_acq_rel))
        return nanos;
    const ClockPair last = readPair();
    const std::uint64_t ticks = last.ticks > c.first.ticks ? last.ticks - c.first.ticks : 0u;
    if (ticks == 0 || (c.first.spread + last.spread) / 2 > ticks / kUncertaintyDivisor)
    {
        // Too loose yet: a later read tries again over a longer span.
        c.phase.store(kCounting, std::memory_order_release);
        return last.nanos;
    }
    const unsigned __int128 span = last.nanos - c.first.nanos;
    const std::uint64_t scale = static_cast<std::uint64_t>((span << 32) / ticks);
    c.baseTicks = last.ticks;
    c.baseNanos = last.nanos;
    c.scale.store(scale != 0 ? scale : 1, std::memory_order_release);
    return last.nanos;
}
} // namespace

std::uint64_t counterNanoseconds()
{
    if (ClockSource* source = installedClock.load(std::memory_order_acquire))
        return source->monotonicMicroseconds() * 1000u;
    CounterClock& c = counterClock;
    if (const std::uint64_t scale = c.scale.load(std::memory_order_acquire))
    {
        // Signed: another core's counter may stand a few ticks behind the base.
        const __int128 ticks = static_cast<std::int64_t>(readCounter() - c.baseTicks);
        return c.baseNanos + static_cast<std::uint64_t>(static_cast<std::int64_t>((ticks * scale) >> 32));
    }
    return readBeforeMeasured(c);
}

bool counterClockMeasured()
{
    return counterClock.scale.load(std::memory_order_acquire) != 0;
}

unsigned setThreadTimer(unsigned milliseconds, TimerCallback callback)
{
    if (!callback)
        return 0;
    TimerTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    unsigned id = t.nextId++;
    if (id == 0)
        id = t.nextId++;
    t.timers.push_back({id, std::this_thread::get_id(), milliseconds, monotonicMilliseconds() + milliseconds, callback});
    return id;
}

bool killThreadTimer(unsigned id)
{
    TimerTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    for (auto it = t.timers.begin(); it != t.timers.end(); ++it)
        if (it->id == id)
        {
            t.timers.erase(it);
            return true;
        }
    return false;
}

int pumpTimers(std::uint64_t now)
{
    TimerTable& t = table();
    const std::thread::id self = std::this_thread::get_id();
    std::vector<unsigned> due;
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        for (ThreadTimer& timer : t.timers)
            if (timer.owner == self && timer.due <= now)
            {
                timer.due = now + timer.interval;
                due.push_back(timer.id);
            }
    }
    int fired = 0;
    // The routine runs without the table lock: it may set or kill timers itself.
    for (unsigned id : due)
    {
        TimerCallback callback = nullptr;
        {
            std::lock_guard<std::mutex> lock(t.mutex);
            for (const ThreadTimer& timer : t.timers)
                if (timer.id == id)
                    callback = timer.callback;
        }
        if (callback)
        {
            callback(id);
            ++fired;
        }
    }
    return fired;
}
} // namespace QZ_Platform
