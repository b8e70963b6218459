// Checks of the thread tags (`// audio thread`, the host's UI thread), compiled into every
// build and switched on at run time: by ZELQUORIN_THREAD_CHECKS=1 in the environment when the
// library loads (tools/run_isolated.sh and the test programs set it), or by setEnabled. Off,
// each tagged call costs one well-predicted branch on a flag that never changes.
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
// the caller is on the wrong thread, which no later code can mend.
#pragma once

#include <source_location>

namespace QZ_ThreadCheck
{

// Where a check was called from. Where the standard library leaves std::source_location out
// (clang before 15 with libstdc++, which the fuzzing builds use), the compiler's own built-ins
// name the caller: as default arguments they take the place of the outermost call.
#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
struct SourceLocation
{
    static constexpr SourceLocation current(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE(),
                                            const char* function = __builtin_FUNCTION())
    {
        SourceLocation where;
        where.file = file;
        where.lineNumber = line;
        where.function = function;
        return where;
    }
    constexpr const char* function_name() const { return function; }
    constexpr const char* file_name() const { return file; }
    constexpr unsigned line() const { return lineNumber; }

    const char* file = "?";
    unsigned lineNumber = 0;
    const char* function = "a check";
};
#endif

// Read from the environment while the library loads; written only by setEnabled.
extern bool enabled;

// Switches the checks on or off for this library's copy of them; for test mains, before any
// thread has a role. Sets the environment too, so plug-in libraries loaded later and child
// processes check as well.
void setEnabled(bool on);

namespace Detail
{
void enterAudio();
void leaveAudio();
int suspendAudio();
void resumeAudio(int depth);
void markUiThread();
void checkAudioThread(const SourceLocation& where);
void checkUiThread(const SourceLocation& where);
} // namespace Detail

class AudioScope
{
public:
    AudioScope()
    {
        if (enabled) [[unlikely]]
            Detail::enterAudio();
    }
    ~AudioScope()
    {
        if (enabled) [[unlikely]]
            Detail::leaveAudio();
    }
    AudioScope(const AudioScope&) = delete;
    AudioScope& operator=(const AudioScope&) = delete;
};

class HostCallScope
{
public:
    HostCallScope()
    {
        if (enabled) [[unlikely]]
            suspendedDepth = Detail::suspendAudio();
    }
    ~HostCallScope()
    {
        if (enabled) [[unlikely]]
            Detail::resumeAudio(suspendedDepth);
    }
    HostCallScope(const HostCallScope&) = delete;
    HostCallScope& operator=(const HostCallScope&) = delete;

private:
    int suspendedDepth = 0;
};

inline void markUiThread()
{
    if (enabled) [[unlikely]]
        Detail::markUiThread();
}

inline void assertAudioThread(SourceLocation where = SourceLocation::current())
{
    if (enabled) [[unlikely]]
        Detail::checkAudioThread(where);
}

inline void assertUiThread(SourceLocation where = SourceLocation::current())
{
    if (enabled) [[unlikely]]
        Detail::checkUiThread(where);
}

} // namespace QZ_ThreadCheck
