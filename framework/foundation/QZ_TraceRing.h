// Trace lines of real-time threads wait here instead of going to the log: a bounded,
// preallocated ring of whole lines that any number of threads may fill at once without a
// lock or an allocation, and that a non-real-time thread (the audio manager's idle timer)
// empties into the log. A line that finds the ring full is dropped and counted.
#pragma once

#include <cstdint>

namespace QZ_STD
{
// Threads inside a RealtimeTraceScope (process calls, voice workers) never write a trace:
// the line is formatted into the ring below, which flushDeferredTraces, called by the idle
// timer, writes out. Scopes nest; one lives on its thread's stack. Opening and closing one
// allocates nothing and takes no lock.
class RealtimeTraceScope
{
public:
    RealtimeTraceScope();
    ~RealtimeTraceScope();
    RealtimeTraceScope(const RealtimeTraceScope&) = delete;
    RealtimeTraceScope& operator=(const RealtimeTraceScope&) = delete;

private:
    int slot = -1; // the scope's place in the table of threads inside one; -1: none was free
};
bool tracesDeferredOnThisThread();
// Writes the waiting lines of real-time threads to the log. Not on a real-time thread.
void flushDeferredTraces();
} // namespace QZ_STD

namespace QZ_TraceRing
{
inline constexpr int kLineCapacity = 512; // characters of one line, without its terminator
inline constexpr int kLines = 256;

// Copies the line (cut at kLineCapacity); false when the ring is full. real-time safe
bool push(const char* text, int length);
// Hands every waiting line, oldest first, to `write`, then the number dropped since the last
// call when there were any (as a line of its own). Returns the lines handed over. Not for
// real-time threads: `write` does the I/O.
int drain(void (*write)(const char* line, void* context), void* context);
// Lines dropped for want of room since the last drain.
std::uint32_t droppedLines();
// Whether a drain would write anything: a line taken or lines dropped. real-time safe
bool waiting();
} // namespace QZ_TraceRing
