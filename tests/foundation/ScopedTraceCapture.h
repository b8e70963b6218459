// Collects everything the trace writes to the debugger output while it lives.
#pragma once

#include "QZ_Platform.h"

#include <string>

// Replaces the platform's debug sink while it lives and appends the traced text to one static
// string. Instances share that string and construction empties it, so a nested capture wipes the
// outer one's text; destroy captures in reverse order to restore the sinks correctly.
class ScopedTraceCapture
{
public:
    ScopedTraceCapture() : previous(QZ_Platform::setDebugSink(&collect)) { text().clear(); }
    ~ScopedTraceCapture() { QZ_Platform::setDebugSink(previous); }
    ScopedTraceCapture(const ScopedTraceCapture&) = delete;
    ScopedTraceCapture& operator=(const ScopedTraceCapture&) = delete;

    static std::string& text()
    {
        static std::string captured;
        return captured;
    }
    bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }

private:
    static void collect(const char* line) { text() += line; }
    QZ_Platform::DebugSink previous;
};
