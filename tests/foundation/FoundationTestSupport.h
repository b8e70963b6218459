// Helpers for the foundation suites: the text a failed assertion throws, and a capture of
// everything the trace sends to the debugger sink while the capture lives.
#pragma once

#include "QZ_Platform.h"

#include <string>

namespace FoundationTest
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

class TraceCapture
{
public:
    TraceCapture() : previous(QZ_Platform::setDebugSink(&collect)) { captured().clear(); }
    ~TraceCapture() { QZ_Platform::setDebugSink(previous); }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    const std::string& text() const { return captured(); }
    bool contains(const std::string& part) const { return captured().find(part) != std::string::npos; }
    void clear() { captured().clear(); }

private:
    static std::string& captured()
    {
        static std::string text;
        return text;
    }
    static void collect(const char* text) { captured() += text; }
    QZ_Platform::DebugSink previous;
};
} // namespace FoundationTest
