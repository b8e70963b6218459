// Helpers for every suite: the text a failed assertion throws, and the trace capture.
#pragma once

#include "TraceCapture.h"

#include <string>

namespace TestSupport
{
// Runs f and returns the message text it threw as const char*, or "" when it did not throw.
template <typename F>
std::string thrownText(F&& f)
{
    try
    {
        f();
    }
    catch (const char* text)
    {
        return text;
    }
    return "";
}

inline bool endsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

using TraceCapture = ::TraceCapture;
} // namespace TestSupport
