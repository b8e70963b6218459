// Debug-build checks of the thread tags (`// audio thread`, the host's UI thread).
// - The host's UI thread is any thread that created a controller or an editor's host side
//   (markUiThread).
// - The audio thread is any thread inside an AudioScope: the process entries of every host
//   format open one for the block, voice workers for their life, and UI-thread code that
//   renders or loads for the engine while it is locked and not rendering opens one for that
//   work.
// A call out to the host from inside an audio scope on the UI thread (a restart request
// delivered during a state load) opens a HostCallScope: the host may call back any UI entry.
// assertAudioThread fires on the host's UI thread outside an audio scope; assertUiThread
// fires inside an audio scope. A firing check traces where it was called from and aborts:
// the caller is on the wrong thread, which no later code can mend. Release builds compile
// all of it away.
#pragma once

#include <source_location>

#ifdef NDEBUG
#define QZ_THREAD_CHECKS 0
#else
#define QZ_THREAD_CHECKS 1
#endif

namespace QZ_ThreadCheck
{

// Where a check was called from. Compilers whose standard library leaves std::source_location
// out (clang before 15 with libstdc++, which the fuzzing builds use) name no place.
#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
struct SourceLocation
{
    static constexpr SourceLocation current() { return {}; }
    constexpr const char* function_name() const { return "a check"; }
    constexpr const char* file_name() const { return "?"; }
    constexpr unsigned line() const { return 0; }
};
#endif

#if !QZ_THREAD_CHECKS

class AudioScope
{
public:
    AudioScope() {}
    ~AudioScope() {}
};

class HostCallScope
{
public:
    HostCallScope() {}
    ~HostCallScope() {}
};

inline void markUiThread() {}
inline void assertAudioThread(SourceLocation = SourceLocation::current()) {}
inline void assertUiThread(SourceLocation = SourceLocation::current()) {}

#else

class AudioScope
{
public:
    AudioScope();
    ~AudioScope();
    AudioScope(const AudioScope&) = delete;
    AudioScope& operator=(const AudioScope&) = delete;
};

class HostCallScope
{
public:
    HostCallScope();
    ~HostCallScope();
    HostCallScope(const HostCallScope&) = delete;
    HostCallScope& operator=(const HostCallScope&) = delete;

private:
    int suspendedDepth;
};

void markUiThread();
void assertAudioThread(SourceLocation where = SourceLocation::current());
void assertUiThread(SourceLocation where = SourceLocation::current());

#endif

} // namespace QZ_ThreadCheck
