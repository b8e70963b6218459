// A system library the plug-in opens only when a path that needs it first runs (the editor's
// display connection, text rendering), so that a host which only scans, renders or plays
// does not pay for loading it with the plug-in. Instances are process-wide statics; any
// thread may ask, and the first ask opens the library.
#pragma once

#include <atomic>

namespace QZ_Platform
{
class LazyLibrary
{
public:
    // soname: the versioned name the dynamic loader looks up ("libX11.so.6").
    explicit constexpr LazyLibrary(const char* soname) : soname_(soname) {}
    LazyLibrary(const LazyLibrary&) = delete;
    LazyLibrary& operator=(const LazyLibrary&) = delete;

    // The library's function of that name, or null (after a debug line saying what is
    // missing) when the library or the function cannot be found. The library stays open.
    void* resolve(const char* name);
    // Typed form: function<decltype(::XOpenDisplay)>("XOpenDisplay").
    template <typename Function>
    Function* function(const char* name)
    {
        return reinterpret_cast<Function*>(resolve(name));
    }

private:
    void* handle();

    const char* soname_;
    std::atomic<void*> handle_{nullptr};
};
} // namespace QZ_Platform
