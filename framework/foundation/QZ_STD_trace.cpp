// The trace engine, the float classifier, the assertion's failure path and the
// break-on-assert switch. The process-wide trace state is atomic so that the audio thread,
// the GUI thread and workers may trace at once; real-time threads defer to the ring.
#include "QZ_Assert.h"
#include "QZ_Guarded.h"
#include "QZ_Platform.h"
#include "QZ_STD.h"
#include "QZ_STD_format.h"
#include "QZ_STD_traceTesting.h"
#include "QZ_TraceRing.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <thread>

namespace QZ_STD
{
namespace
{
constexpr int kMaxTraceCalls = 100000; // calls 0..100000 print, later ones are silent
constexpr int kFlushAbove = 250;
// Conversions other than %s/%S are appended without the 250 check; a piece that would not
// fit writes the line out first, so the buffer only has to hold the largest single piece.
constexpr int kLineCapacity = QZ_TraceRing::kLineCapacity;
static_assert(kLineCapacity > kFlushAbove && kLineCapacity >= kFtoAMaxLength);

// The threads inside a RealtimeTraceScope, by id, as the plug-in library keeps no thread-local
// storage (loaded with dlopen, it would be allocated at a host thread's first block, or take
// the loader's small static room). Each scope takes a slot of its own, the first free one from
// a place its thread's id picks, and frees it at its end. While every slot is taken, the
// scopes that found none make every thread's traces wait in the ring.
constexpr int kRealtimeSlots = 64;
struct alignas(64) RealtimeSlot
{
    std::atomic<std::thread::id> thread{};
};
RealtimeSlot realtimeSlots[kRealtimeSlots];
std::atomic<int> realtimeScopesWithoutSlot{0};
static_assert(std::atomic<std::thread::id>::is_always_lock_free);

int firstSlotFor(std::thread::id thread)
{
    // The ids are addresses a thread's stack size apart: their high product bits mix them.
    const std::uint64_t id = std::hash<std::thread::id>{}(thread);
    return static_cast<int>((id * 0x9E3779B97F4A7C15ull) >> 58);
}
static_assert(kRealtimeSlots == 64);

bool inRealtimeScope()
{
    const std::thread::id self = std::this_thread::get_id();
    for (const RealtimeSlot& slot : realtimeSlots)
        if (slot.thread.load(std::memory_order_relaxed) == self)
            return true;
    return false;
}

bool tracesDeferred()
{
    return realtimeScopesWithoutSlot.load(std::memory_order_relaxed) > 0 || inRealtimeScope();
}

std::atomic<int> callCount{0};
std::atomic<bool> firstCall{true};
std::atomic<std::FILE*> logFile{nullptr};

// Writes one finished line: the file gets "\n" unless the text already ends in one, the
// debugger output always gets it. The desktop log does not take the debugger output's place:
// with both, each gets the whole trace.
void writeLine(std::FILE* file, const char* text, std::size_t length)
{
    if (file)
    {
        std::fputs(text, file);
        if (length > 0 && text[length - 1] != '\n')
            std::fputs("\n", file);
        std::fflush(file);
        if (!QZ_Platform::debugOutputHeard())
            return;
    }
    if (length > 0)
        QZ_Platform::debugOutput(text);
    QZ_Platform::debugOutput("\n");
}

std::atomic<TraceLogChooser> logChooser{nullptr};
std::atomic<bool> debugBreakOn{true};

// The line of one trace call, written out in chunks; a deferred line (real-time thread) goes
// whole into the ring instead, cut at its capacity.
class TraceLine
{
public:
    TraceLine(std::FILE* file, bool deferred) : file(file), deferred(deferred) {}

    // Literal, %s and %S characters: a line end or more than 250 characters flushes.
    void putChecked(char c, bool literal)
    {
        if (deferred)
        {
            if (length < kLineCapacity)
                text[length++] = c;
            return;
        }
        text[length++] = c;
        if (c == '\n' || c == '\r' || length > kFlushAbove)
        {
            writeOut();
            if (literal && file)
                std::fflush(file);
        }
    }

    // Output of the other conversions goes in without the check; the line is written out
    // first when the piece would not fit.
    void putUnchecked(const char* piece, int n)
    {
        if (length + n > kLineCapacity)
        {
            if (deferred)
                n = kLineCapacity - length;
            else
                writeOut();
        }
        std::memcpy(text + length, piece, size_t(n));
        length += n;
    }

    void putUnchecked(const char* piece) { putUnchecked(piece, int(std::strlen(piece))); }

    // Every call ends its line.
    void finish()
    {
        text[length] = 0;
        if (deferred)
            QZ_TraceRing::push(text, length);
        else
            writeLine(file, text, length);
        length = 0;
    }

    static void putStringChar(char c, void* self) { static_cast<TraceLine*>(self)->putChecked(c, false); }

private:
    void writeOut()
    {
        text[length] = 0;
        if (file)
            std::fputs(text, file);
        if (!file || QZ_Platform::debugOutputHeard())
            QZ_Platform::debugOutput(text);
        length = 0;
    }

    std::FILE* file;
    bool deferred;
    char text[kLineCapacity + 2];
    int length = 0;
};

// A double of %f or a lane of %v, classified in single precision first.
void putFloat(TraceLine& line, double value, int decimals, const char* checkName)
{
    switch (test_Float(static_cast<float>(value), checkName))
    {
    case 1: line.putUnchecked("inf"); break;
    case 2: line.putUnchecked("NaN"); break;
    default:
    {
        char number[kFtoAMaxLength + 8];
        line.putUnchecked(number, FtoA(number, value, decimals));
        break;
    }
    }
}

void chooseLogFileOnce()
{
    if (!firstCall.exchange(false, std::memory_order_acq_rel))
        return;
    if (logFile.load(std::memory_order_acquire))
        return;
    if (TraceLogChooser chooser = logChooser.load(std::memory_order_acquire))
        logFile.store(chooser(), std::memory_order_release);
}
} // namespace

void trace(const char* format, ...)
{
    ArgList args;
    va_list list;
    va_start(list, format);
    collectArgs(args, format, list, false);
    va_end(list);
    traceArgs(format, args);
}

void traceArgs(const char* format, ArgList args)
{
    if (callCount.load(std::memory_order_relaxed) > kMaxTraceCalls)
        return;
    callCount.fetch_add(1, std::memory_order_relaxed);
    const bool deferred = tracesDeferred();
    // Choosing the log file may open it: never on a real-time thread.
    if (!deferred)
        chooseLogFileOnce();
    std::FILE* file = deferred ? nullptr : logFile.load(std::memory_order_acquire);
    // A line with neither a log file nor anyone at the debugger output is not even formatted.
    if (!deferred && !file && !QZ_Platform::debugOutputHeard())
        return;

    TraceLine line(file, deferred);
    char number[format::kIntegerMaxLength];
    const char* p = format ? format : "NULL";
    while (*p)
    {
        const char c = *p++;
        if (c != '%')
        {
            line.putChecked(c, true);
            continue;
        }
        const char conversion = *p;
        if (conversion == 0)
            break;
        ++p;
        const int integerLength = format::formatInteger(conversion, args, number);
        if (integerLength >= 0)
        {
            line.putUnchecked(number, integerLength);
            continue;
        }
        switch (conversion)
        {
        case 'f': putFloat(line, args.getNextDouble(), 2, "printfdouble"); break;
        case '.':
        {
            int decimals = 0;
            if (format::parsePrecision(p, decimals))
                putFloat(line, args.getNextDouble(), decimals, "printfdouble");
            break;
        }
        case 's':
        {
            const char* text = static_cast<const char*>(args.getNextPtr());
            for (const char* s = text ? text : "NULL"; *s; ++s)
                line.putChecked(*s, false);
            break;
        }
        case 'S':
            format::putAnsiString(static_cast<const QZ_String*>(args.getNextPtr()), &TraceLine::putStringChar, &line);
            break;
        case 'v':
        {
            const float* lanes = static_cast<const float*>(args.getNextPtr());
            if (!lanes)
            {
                line.putUnchecked("NULL");
                break;
            }
            const __m128 vector = _mm_loadu_ps(lanes);
            for (int lane = 0; lane < 4; ++lane)
            {
                if (lane > 0)
                    line.putUnchecked(" ");
                putFloat(line, _mm_cvtss_f32(sseSelectLane(vector, lane)), 2, "logging");
            }
            break;
        }
        case 'R':
        {
            // A rectangle: left, top, right, bottom.
            const int* rect = static_cast<const int*>(args.getNextPtr());
            if (!rect)
            {
                line.putUnchecked("[NULL]");
                break;
            }
            line.putUnchecked("[");
            for (int i = 0; i < 4; ++i)
            {
                if (i > 0)
                    line.putUnchecked(", ");
                line.putUnchecked(number, ItoA(number, rect[i]));
            }
            line.putUnchecked("]");
            break;
        }
        case '%': line.putUnchecked("%"); break;
        default:
            if (*p) // the character after an unknown conversion goes too
                ++p;
            break;
        }
    }
    line.finish();
}

void traceString(const char* format, const char* text)
{
    trace(format, text);
}

void traceFailure(const char* where, const char* text)
{
    if (text)
        trace("ALERT! %s failed: %s", where, text);
    else
        trace("ALERT! %s failed", where);
}

RealtimeTraceScope::RealtimeTraceScope()
{
    const std::thread::id self = std::this_thread::get_id();
    const int first = firstSlotFor(self);
    for (int i = 0; i < kRealtimeSlots; ++i)
    {
        const int index = (first + i) % kRealtimeSlots;
        std::thread::id none{};
        std::atomic<std::thread::id>& thread = realtimeSlots[index].thread;
        if (thread.load(std::memory_order_relaxed) == none &&
            thread.compare_exchange_strong(none, self, std::memory_order_relaxed))
        {
            slot = index;
            return;
        }
    }
    realtimeScopesWithoutSlot.fetch_add(1, std::memory_order_relaxed);
}

RealtimeTraceScope::~RealtimeTraceScope()
{
    if (slot >= 0)
        realtimeSlots[slot].thread.store(std::thread::id{}, std::memory_order_relaxed);
    else
        realtimeScopesWithoutSlot.fetch_sub(1, std::memory_order_relaxed);
}

bool tracesDeferredOnThisThread()
{
    return tracesDeferred();
}

void flushDeferredTraces()
{
    if (inRealtimeScope())
        return;
    chooseLogFileOnce();
    QZ_TraceRing::drain(
        [](const char* text, void*) { writeLine(logFile.load(std::memory_order_acquire), text, std::strlen(text)); },
        nullptr);
}

TraceLogChooser setTraceLogChooser(TraceLogChooser chooser)
{
    return logChooser.exchange(chooser, std::memory_order_acq_rel);
}

int test_Float(float value, const char* checkName)
{
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const std::uint32_t exponent = (bits >> 23) & 0xFFu;
    const std::uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent == 0xFFu)
    {
        if (checkName)
            traceString(mantissa == 0 ? "test_Float infinity at check %s" : "test_Float NaN at check %s", checkName);
        return mantissa == 0 ? 1 : 2;
    }
    if (exponent == 0 && mantissa != 0)
        traceString("test_Float denormal at check %s", checkName);
    if (std::fabs(value) > 10000.0f)
    {
        if (checkName)
        {
            char text[128];
            std::snprintf(text, sizeof text, "%f - %s", double(value), checkName);
            traceString("test_Float BIGZAHL at %s", text);
        }
        return 3;
    }
    return 0;
}

void setDebugBreak(bool on)
{
    debugBreakOn.store(on, std::memory_order_relaxed);
}

bool getDebugBreak()
{
    return debugBreakOn.load(std::memory_order_relaxed);
}

void assertFailed(const char* message)
{
    // Passed as an argument, not as the format: a condition such as "a % b" must not be
    // read as conversions without arguments.
    trace("%s", message);
    if (getDebugBreak())
        QZ_Platform::debugBreak(); // only when a debugger is attached
    throw message;
}

namespace traceTesting
{
void resetState()
{
    callCount.store(0);
    firstCall.store(true);
    logFile.store(nullptr);
}
} // namespace traceTesting

} // namespace QZ_STD
