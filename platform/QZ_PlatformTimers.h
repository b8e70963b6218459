// Thread timers without a window (SetTimer(NULL, ...) / KillTimer) and the monotonic clock
// (QueryPerformanceCounter). Linux has no message loop: a timer fires only when the thread
// that created it calls pumpTimers, so the editor loop, the host adapters or a test harness
// decide when idle work runs, and tests can drive time themselves. Every function is safe on
// any thread; a timer may be killed from any thread, also while its thread pumps.
#pragma once

#include <cstdint>

namespace QZ_Platform
{
// The routine gets the timer's identifier, as a Win32 timer procedure does.
using TimerCallback = void (*)(unsigned id);

// A timer firing every `milliseconds` on the calling thread; returns its identifier (never 0).
unsigned setThreadTimer(unsigned milliseconds, TimerCallback callback);
// False when no timer has that identifier.
bool killThreadTimer(unsigned id);
// Fires the calling thread's timers that are due at `nowMilliseconds` (monotonic clock), each
// at most once, then schedules them one interval after now. Returns how many fired.
int pumpTimers(std::uint64_t nowMilliseconds);

// Monotonic clock, whole units.
std::uint64_t monotonicMilliseconds();
std::uint64_t monotonicMicroseconds();
// Wall clock: seconds since 1970-01-01 UTC (time()).
std::int64_t wallClockSeconds();

// The monotonic clock in nanoseconds, read from the processor's time-stamp counter where that
// counter runs at one rate in every power state: a read costs a few nanoseconds where the
// system call costs tens, which counts for timing on the audio thread. The counter's rate is
// measured against the monotonic clock between the first read and a read at least 100 ms
// later. Until then, where the counter is not invariant, and while a ClockSource is installed,
// reads take the monotonic clock itself. Reads on one thread never go back in time; between
// threads they may disagree by a few nanoseconds (the counter read is not serialised).
// Any thread; no lock, no allocation.
std::uint64_t counterNanoseconds();
// True once counterNanoseconds reads the counter.
bool counterClockMeasured();

// The clocks above, and tickCount, read this source while one is installed, so tests can hold
// time still and move it by hand. Reading costs one atomic load (safe on the audio thread).
class ClockSource
{
public:
    virtual ~ClockSource() = default;
    virtual std::uint64_t monotonicMicroseconds() = 0;
    virtual std::int64_t wallClockSeconds() = 0;
};
// Installs a source (null restores the system clocks) and returns the previous one. The source
// must outlive its installation.
ClockSource* setClockSource(ClockSource* source);

// A clock that moves only when told.
class ManualClock : public ClockSource
{
public:
    explicit ManualClock(std::uint64_t startMilliseconds = 1000, std::int64_t wallSeconds = 1700000000);
    std::uint64_t monotonicMicroseconds() override;
    std::int64_t wallClockSeconds() override;
    void advance(std::uint64_t milliseconds);
    void setWallClock(std::int64_t seconds);

private:
    std::uint64_t micros_;
    std::int64_t wallBase_;
    std::uint64_t wallBaseMicros_;
};
} // namespace QZ_Platform
