// Thread timers without a window and the monotonic and wall clocks.
#include "QZ_PlatformTimers.h"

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
    static TimerTable instance;
    return instance;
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

std::uint64_t monotonicMicroseconds()
{
    if (ClockSource* source = installedClock.load(std::memory_order_acquire))
        return source->monotonicMicroseconds();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::uint64_t(now.tv_sec) * 1000000u + std::uint64_t(now.tv_nsec) / 1000u;
}

std::uint64_t monotonicMilliseconds()
{
    return monotonicMicroseconds() / 1000u;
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
