// The editor window's periodic timers, real and manual.
#include "QZ_PlatformUiTimer.h"

#include "QZ_PlatformTimers.h"

#include <map>
#include <mutex>

namespace QZ_Platform
{
// Two timers with one interface: one counts time handed to it, the other is driven by the thread
// timers. ThreadTimer enters itself in a map under its timer id, and the static fire finds the
// object there and calls its callback.
void ManualTimer::start(unsigned periodMilliseconds, Callback callback)
{
    callback_ = std::move(callback);
    period_ = periodMilliseconds ? periodMilliseconds : 1;
    carried_ = 0;
    running_ = true;
}

void ManualTimer::stop()
{
    running_ = false;
    carried_ = 0;
}

int ManualTimer::advance(unsigned milliseconds)
{
    if (!running_)
        return 0;
    // At a period of 25, advancing by 60 fires twice and carries 10.
    carried_ += milliseconds;
    int fired = 0;
    // The callback may stop the timer.
    while (running_ && carried_ >= period_)
    {
        // Subtracted before the callback: if that calls stop, carried_ becomes 0 and a later
        // subtraction would wrap.
        carried_ -= period_;
        ++fired;
        if (callback_)
            callback_();
    }
    return fired;
}

int ManualTimer::tick(int n)
{
    int fired = 0;
    for (int i = 0; i < n && running_; ++i)
    {
        ++fired;
        if (callback_)
            callback_();
    }
    return fired;
}

namespace
{
std::mutex timersMutex;
// Holds non-owning pointers; callers lock timersMutex first.
std::map<unsigned, ThreadTimer*>& liveTimers()
{
    static std::map<unsigned, ThreadTimer*> timers;
    return timers;
}
} // namespace

ThreadTimer::~ThreadTimer()
{
    stop();
}

void ThreadTimer::start(unsigned periodMilliseconds, Callback callback)
{
    // Otherwise the old id would be lost and its timer keep firing.
    stop();
    callback_ = std::move(callback);
    period_ = periodMilliseconds ? periodMilliseconds : 1;
    id_ = setThreadTimer(period_, &ThreadTimer::fire);
    if (id_ != 0)
    {
        std::lock_guard<std::mutex> lock(timersMutex);
        liveTimers()[id_] = this;
    }
}

void ThreadTimer::stop()
{
    if (id_ == 0)
        return;
    killThreadTimer(id_);
    std::lock_guard<std::mutex> lock(timersMutex);
    liveTimers().erase(id_);
    id_ = 0;
}

void ThreadTimer::fire(unsigned id)
{
    ThreadTimer* timer = nullptr;
    {
        // Released before the callback, which may call stop and lock the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(timersMutex);
        const auto it = liveTimers().find(id);
        if (it != liveTimers().end())
            timer = it->second;
    }
    // Timers are started, stopped and fired on their own thread, so the object is still alive.
    if (timer && timer->callback_)
        timer->callback_();
}
} // namespace QZ_Platform
