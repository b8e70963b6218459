// The editor window's periodic timer. ManualTimer moves only when a test advances it, so GUI
// tests are deterministic; ThreadTimer fires on the thread that started it, whenever that
// thread pumps the thread timers (QZ_Platform::pumpTimers), as the X11 event loop or a host's
// run-loop timer does. Both call their callback on the GUI thread only.
#pragma once

#include <cstdint>
#include <functional>

namespace QZ_Platform
{
class Timer
{
public:
    using Callback = std::function<void()>;
    virtual ~Timer() = default;
    // Starts (or restarts) firing every periodMilliseconds; a period of 0 is taken as 1.
    virtual void start(unsigned periodMilliseconds, Callback callback) = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
    virtual unsigned period() const = 0;
};

class ManualTimer : public Timer
{
public:
    void start(unsigned periodMilliseconds, Callback callback) override;
    void stop() override;
    bool running() const override { return running_; }
    unsigned period() const override { return period_; }

    // Moves time on: fires once per whole period passed (100 ms at 25 ms: 4 times); the rest
    // carries over to the next advance. Returns how many times it fired.
    int advance(unsigned milliseconds);
    // Fires n times at once, as n periods would.
    int tick(int n = 1);

private:
    Callback callback_;
    unsigned period_ = 0;
    std::uint64_t carried_ = 0;
    bool running_ = false;
};

class ThreadTimer : public Timer
{
public:
    ThreadTimer() = default;
    ~ThreadTimer() override;
    ThreadTimer(const ThreadTimer&) = delete;
    ThreadTimer& operator=(const ThreadTimer&) = delete;
    void start(unsigned periodMilliseconds, Callback callback) override;
    void stop() override;
    bool running() const override { return id_ != 0; }
    unsigned period() const override { return period_; }

private:
    static void fire(unsigned id);
    Callback callback_;
    unsigned id_ = 0;
    unsigned period_ = 0;
};
} // namespace QZ_Platform
