// Provisional trace: formats with the C library until the framework's own engine lands.
#include "QZ_Assert.h"
#include "QZ_Platform.h"

#include <cstdio>

namespace QZ_STD
{
namespace
{
bool debugBreakOn = true;
}

void trace(const char* format, ...)
{
    char line[512];
    va_list list;
    va_start(list, format);
    std::vsnprintf(line, sizeof line, format, list);
    va_end(list);
    QZ_Platform::debugOutput(line);
    QZ_Platform::debugOutput("\n");
}

void setDebugBreak(bool on)
{
    debugBreakOn = on;
}

bool getDebugBreak()
{
    return debugBreakOn;
}

void assertFailed(const char* message)
{
    trace(message);
    if (debugBreakOn)
        QZ_Platform::debugBreak();
    throw message;
}

} // namespace QZ_STD
