// Stand-ins for what the operating system gives the framework: the debugger's output and
// break, the ANSI code page (Windows-1252) and aligned heap blocks. Framework and product
// code reach the OS only through this layer. Every function here is safe on any thread;
// debugOutput allocates nothing unless a capturing sink does.
#pragma once

#include <cstddef>
#include <cstdint>

namespace QZ_Platform
{

// --- debugger output (OutputDebugStringA) ---------------------------------------------
// Silent by default, standard error when ZELQUORIN_TRACE=1, appended to the file when
// ZELQUORIN_TRACE is an absolute path (silent when it cannot be opened or names no regular
// file, a FIFO say; see openLogFile); tests may install a sink.
using DebugSink = void (*)(const char* text);
void debugOutput(const char* text);
// Installs a sink (null restores the default) and returns the previous one.
DebugSink setDebugSink(DebugSink sink);
// False while the output goes nowhere: no sink installed and ZELQUORIN_TRACE neither 1 nor a
// file that opened.
bool debugOutputHeard();

// --- debugger break (DebugBreak) -------------------------------------------------------
bool isDebuggerAttached();
// Breaks only when a debugger is attached: without one a break would kill the host.
void debugBreak();

// --- ANSI code page (MultiByteToWideChar / WideCharToMultiByte with CP_ACP) ------------
// srcLength -1 converts through the terminator, which is then counted and written.
// destCapacity 0 asks for the needed size. When the result does not fit, as much as fits is
// written and 0 is returned.
int ansiToWide(const char* src, int srcLength, char16_t* dest, int destCapacity);
int wideToAnsi(const char16_t* src, int srcLength, char* dest, int destCapacity);
char16_t ansiCharToWide(unsigned char c);
// Unmappable units become '?', as the Windows default character does.
char wideCharToAnsi(char16_t c);

// --- the framework's text in other programs' fields -------------------------------------
// Names handed to hosts go through these, so a host reads the letters the editor draws. Each
// writes a zero-terminated field of capacity units, cut to fit, and allocates nothing.
// Windows-1252 up to a first 0 or textSize bytes (-1: up to the 0; a full fixed field may have
// no terminator) as UTF-16: one unit a byte.
void ansiToWideField(const char* text, int textSize, char16_t* out, int capacity);
// UTF-16 up to a first 0 as Windows-1252; what it lacks becomes '?'.
void wideToAnsiField(const char16_t* text, char* out, int capacity);
// Windows-1252 up to a first 0 as UTF-8, cut before a character that does not fit whole.
void ansiToUtf8Field(const char* text, char* out, int capacity);

// --- C runtime wide helpers -------------------------------------------------------------
int wideLength(const char16_t* text);
// Case-insensitive compare (_wcsicmp): <0, 0, >0.
int wideCompareIgnoreCase(const char16_t* a, const char16_t* b);
char16_t wideToLower(char16_t c);

// --- aligned heap (_aligned_malloc / _aligned_free) -------------------------------------
void* alignedAlloc(std::size_t size, std::size_t alignment);
void alignedFree(void* block);

// --- timer (GetTickCount) -----------------------------------------------------------------
// Milliseconds of the monotonic clock, as a wrapping 32-bit count.
std::uint32_t tickCount();

} // namespace QZ_Platform
