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
} // namespace QZ_Platform
