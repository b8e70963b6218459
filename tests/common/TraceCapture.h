// Fixture for tests that look at trace output: records every piece the trace hands to the
// debugger's output and starts from a fresh trace state (counter 0, destination unchosen,
// no log-file chooser), restoring the previous sink and chooser afterwards.
#pragma once

#include "QZ_Platform.h"
#include "QZ_STD.h"
#include "QZ_STD_traceTesting.h"

#include <string>
#include <vector>

struct TraceCapture
{
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    static inline std::vector<std::string> pieces;
    static void record(const char* text) { pieces.emplace_back(text); }

    TraceCapture()
    {
        pieces.clear();
        previousChooser = QZ_STD::setTraceLogChooser(nullptr);
        QZ_STD::traceTesting::resetState();
        previous = QZ_Platform::setDebugSink(&record);
    }
    ~TraceCapture()
    {
        QZ_Platform::setDebugSink(previous);
        QZ_STD::setTraceLogChooser(previousChooser);
        QZ_STD::traceTesting::resetState();
    }
    // Everything the debugger received, in one text.
    static std::string all()
    {
        std::string text;
        for (const std::string& piece : pieces)
            text += piece;
        return text;
    }
    std::string text() const { return all(); }
    bool contains(const std::string& part) const { return all().find(part) != std::string::npos; }
    void clear() { pieces.clear(); }

    QZ_Platform::DebugSink previous;
    QZ_STD::TraceLogChooser previousChooser;
};
