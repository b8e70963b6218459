// The debugger output sinks, the debugger check and the debugger break.
#include "QZ_Platform.h"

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

DebugSink defaultSink()
{
    static const DebugSink sink = [] {
        const char* v = std::getenv("ZELQUORIN_TRACE");
        return (v && std::strcmp(v, "1") == 0) ? &stderrSink : &silentSink;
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
