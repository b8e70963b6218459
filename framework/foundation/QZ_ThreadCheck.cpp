// The per-thread roles behind the debug-build thread checks.
#include "QZ_ThreadCheck.h"

#if QZ_THREAD_CHECKS

#include "QZ_Platform.h"

#include <cstdio>
#include <cstdlib>

namespace
{
thread_local int audioDepth = 0;
thread_local bool uiThread = false;

[[noreturn]] void wrongThread(const char* expected, const QZ_ThreadCheck::SourceLocation& where)
{
    // Straight to the debugger's output (the trace may defer lines on this thread); the
    // host's stderr only hears it when the trace is asked for.
    char text[512];
    std::snprintf(text, sizeof(text), "ALERT! %s (%s line %u) runs outside the %s\n", where.function_name(),
                  where.file_name(), static_cast<unsigned>(where.line()), expected);
    QZ_Platform::debugOutput(text);
    std::abort();
}
} // namespace

namespace QZ_ThreadCheck
{

AudioScope::AudioScope()
{
    ++audioDepth;
}

AudioScope::~AudioScope()
{
    --audioDepth;
}

HostCallScope::HostCallScope() : suspendedDepth(audioDepth)
{
    audioDepth = 0;
}

HostCallScope::~HostCallScope()
{
    audioDepth = suspendedDepth;
}

void markUiThread()
{
    uiThread = true;
}

void assertAudioThread(SourceLocation where)
{
    if (uiThread && audioDepth == 0)
        wrongThread("audio thread", where);
}

void assertUiThread(SourceLocation where)
{
    if (audioDepth > 0)
        wrongThread("host's UI thread", where);
}

} // namespace QZ_ThreadCheck

#endif
