// The framework's standard routines: its own printf engine (with the argument record that
// the scanf engine and the virtual files share), the trace log, the float classifier and the
// tracked allocator. Everything here may be called from the audio thread except alloc/free
// (which lock) and %S conversions (which allocate one temporary copy).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <xmmintrin.h>

class QZ_String;

namespace QZ_STD
{

// --- argument record ----------------------------------------------------------------------
// 100 slots of 8 bytes. An int, unsigned or char sits in the low 4 bytes of its slot; a
// pointer or a double fills the slot. Passed by value: every engine run starts at slot 0.
struct ArgList
{
    static constexpr int kSlots = 100;
    std::uint64_t slots[kSlots] = {};
    int readIndex = 0;
    int count = 0;

    // Readers throw "Error in getNextInt" / "...Double" / "...Ptr" (const char*) when empty.
    int getNextInt();
    double getNextDouble();
    void* getNextPtr();

    // Fillers used by callers that build a record by hand; they ignore slots past 100.
    void pushInt(int v);
    void pushDouble(double v);
    void pushPtr(const void* p);
};

// Walks the format and copies one variadic argument per conversion into the record.
// %s, %v, %R take a pointer; %S takes a `const QZ_String*`. In pointer mode (the scanf
// engine) every conversion, %f and %.Nf included, takes a pointer. Conversions past the
// 100th are not collected.
void collectArgs(ArgList& args, const char* format, va_list list, bool pointerMode);

// --- printf engine --------------------------------------------------------------------------
// Conversions: %d %u %x %X %c %M %m %f %.Nf %s %S %%; no width, flags or length modifiers.
// A "%" before any other character is dropped. All forms return the number of characters
// written, the terminator not counted; a null target or format traces and returns 0.
// Unbounded forms, as the design has them: the caller provides room for the whole result.
int sprintvArgs(char* target, const char* format, ArgList args);
int sprintv(char* target, const char* format, ...);
int sprintf(char* target, const char* format, ...);

// Bounded forms: write at most capacity - 1 characters, always terminate (capacity > 0),
// and return the number of characters written. Use these for every fixed-size buffer.
int snprintvArgs(char* target, int capacity, const char* format, ArgList args);
int snprintf(char* target, int capacity, const char* format, ...);
int vsnprintf(char* target, int capacity, const char* format, va_list list);

// --- number formatters (no terminator written; return the count written) -----------------
int parseSignedInt(const char* text, int* out);
int ItoA(char* buffer, int value, int minDigits = 0);
int UtoA(char* buffer, unsigned value, int minDigits = 0);
int itox(char* buffer, unsigned value);
int ItoX(char* buffer, unsigned value);
int noteToText(char* buffer, int note);
// Fixed-point text; ties round to an even last digit. Decimals are clamped to 0..
// kFtoAMaxDecimals, so the text never exceeds kFtoAMaxLength characters (any double,
// infinities print "inf", NaN prints "NaN").
inline constexpr int kFtoAMaxDecimals = 40;
inline constexpr int kFtoAMaxLength = 1 + 1 + 309 + 1 + kFtoAMaxDecimals;
int FtoA(char* buffer, double value, int decimals);

// --- trace log ------------------------------------------------------------------------------
// One line per call (long texts cut in pieces of 251 characters); %v (pointer to four floats)
// and %R (pointer to four ints, a rectangle) besides printf's; an unknown conversion drops the
// character after it too. Allocates nothing. Inside a RealtimeTraceScope the line goes whole
// into a lock-free ring (QZ_TraceRing.h) that the idle timer writes out; elsewhere it is written
// at once to the log file or the debugger's output (I/O). Silent after 100001 calls.
void trace(const char* format, ...);
void traceArgs(const char* format, ArgList args);
void traceString(const char* format, const char* text);
void setDebugBreak(bool on);
bool getDebugBreak();
// 0 ordinary, 1 infinity, 2 NaN, 3 magnitude above 10000; traces unless checkName is null.
int test_Float(float value, const char* checkName);
// A vector whose four lanes all hold lane `lane` (0..3) of v; any other index gives zeros.
// Inline: with a constant lane it is one shuffle. // audio thread
inline __m128 sseSelectLane(__m128 v, int lane)
{
    switch (lane)
    {
    case 0: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    case 1: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    case 2: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    case 3: return _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 3, 3));
    default: return _mm_setzero_ps();
    }
}

// The trace runs this once, at its first call, to choose its log file (null: debugger). The
// file then stays open for the life of the process. Install it before the first trace.
using TraceLogChooser = std::FILE* (*)();
// Returns the chooser installed before.
TraceLogChooser setTraceLogChooser(TraceLogChooser chooser);

// --- tracked allocation -----------------------------------------------------------------------
// Blocks carry a "<basename>-<line>" tag and are reported at exit when still alive; line -1
// marks a block meant to live until the end of the process. Locks: not for the audio thread.
void* alloc(std::size_t size, std::size_t alignment, const char* file, int line);
void free(void* p, const char* file, int line);

} // namespace QZ_STD

#define QZ_ALLOC(size) QZ_STD::alloc((size), 16, __FILE__, __LINE__)
#define QZ_FREE(p) QZ_STD::free((p), __FILE__, __LINE__)

// =============================================================================================
// Scanf engine and number parsers. Reentrant; used at load and edit time, not on the audio
// thread. Declared apart from the printf engine above, whose argument record they share.
// =============================================================================================
namespace QZ_STD
{

// Reads values out of a text by a small format (%d %u %x %X %f %c %s %S) and returns the
// number of values stored. Quirks callers rely on: a literal format character skips one text
// character without comparing it; %c does not advance; a conversion whose parser consumed
// nothing still counts; reading stops when the text ends; a null destination uses up its slot
// and reads nothing.
// A number that does not fit its destination (beyond the int range for %d, beyond 32 bits
// for %u and %x) is not stored and not counted: it is traced, and reading stops there.
// Every %s destination is passed as a char pointer followed by an int capacity (the buffer's
// size, terminator included): longer fields are cut, terminated, and skipped to their end.
// Too few destinations throw "Error in getNextPtr" (const char*).
int SScanf(const char* text, const char* format, ...);
// The engine over a record of destinations (a %s takes a pointer slot, then an int slot).
int SScanfArgs(const char* text, const char* format, ArgList args);

// Each returns the number of characters consumed and stores only when that is above zero.
int parseDecimal(const char* text, int* out);
int parseHex(const char* text, int* out);
// Optional "-", digits, then "." or "," and digits; no exponent, no "+", no leading blanks.
// Always stores (0 when nothing was consumed); returns the characters consumed.
int atof(const char* text, float* out);
// x to the integer power n by repeated squaring; a negative n gives the reciprocal.
double ipow(double x, int n);

} // namespace QZ_STD
