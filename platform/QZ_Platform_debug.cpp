// The debugger output sinks, the debugger check and the debugger break.
#include "QZ_Platform.h"
#include "QZ_PlatformFiles.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace QZ_Platform
{
namespace
{
void stderrSink(const char* text)
{
    std::fputs(text, stderr);
}

void silentSink(const char*) {}

// ZELQUORIN_TRACE=/absolute/path: the trace goes to that file, appended, so that a host's
// terminal stays quiet and several processes of one run can share it. A path that names no
// regular file (a FIFO, a device) leaves the trace silent rather than holding up the load.
std::FILE* traceFile = nullptr;

void fileSink(const char* text)
{
    std::fputs(text, traceFile);
    std::fflush(traceFile);
}

DebugSink defaultSink()
{
    static const DebugSink sink = [] {
        const char* v = std::getenv("ZELQUORIN_TRACE");
        if (v && std::strcmp(v, "1") == 0)
            return &stderrSink;
        if (v && v[0] == '/')
        {
            traceFile = openLogFile(v, LogFileOpening::Append);
            if (traceFile)
                return &fileSink;
        }
        return &silentSink;
    }();
    return sink;
}

std::atomic<DebugSink> installedSink{nullptr};
} // namespace

void debugOutput(const char* text)
{
    if (!text)
        return;
    DebugSink sink = installedSink.load(std::memory_order_acquire);
    (sink ? sink : defaultSink())(text);
}

DebugSink setDebugSink(DebugSink sink)
{
    return installedSink.exchange(sink, std::memory_order_acq_rel);
}

bool debugOutputHeard()
{
    return installedSink.load(std::memory_order_acquire) != nullptr || defaultSink() != &silentSink;
}

bool isDebuggerAttached()
{
    // TracerPid is non-zero while a debugger (or any ptrace user) is attached.
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f)
        return false;
    char line[256];
    bool attached = false;
    while (std::fgets(line, sizeof line, f))
    {
        if (std::strncmp(line, "TracerPid:", 10) == 0)
        {
            attached = std::atoi(line + 10) != 0;
            break;
        }
    }
    std::fclose(f);
    return attached;
}

void debugBreak()
{
    if (isDebuggerAttached())
        std::raise(SIGTRAP);
}

} // namespace QZ_Platform
