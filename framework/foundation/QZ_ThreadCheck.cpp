// The per-thread roles behind the thread checks, and the switch that turns them on.
#include "QZ_ThreadCheck.h"

#include "QZ_Platform.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
thread_local int audioDepth = 0;
thread_local bool uiThread = false;

const char* const kSwitchName = "ZELQUORIN_THREAD_CHECKS";

bool switchedOnByEnvironment()
{
    const char* value = std::getenv(kSwitchName);
    return value && std::strcmp(value, "1") == 0;
}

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

bool enabled = switchedOnByEnvironment();

void setEnabled(bool on)
{
    if (on)
        setenv(kSwitchName, "1", 1);
    else
        unsetenv(kSwitchName);
    enabled = on;
}

namespace Detail
{

void enterAudio()
{
    ++audioDepth;
}

void leaveAudio()
{
    --audioDepth;
}

int suspendAudio()
{
    const int depth = audioDepth;
    audioDepth = 0;
    return depth;
}

void resumeAudio(int depth)
{
    audioDepth = depth;
}

void markUiThread()
{
    uiThread = true;
}

void checkAudioThread(const SourceLocation& where)
{
    if (uiThread && audioDepth == 0)
        wrongThread("audio thread", where);
}

void checkUiThread(const SourceLocation& where)
{
    if (audioDepth > 0)
        wrongThread("host's UI thread", where);
}

} // namespace Detail

} // namespace QZ_ThreadCheck
