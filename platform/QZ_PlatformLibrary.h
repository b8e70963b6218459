// A system library the plug-in opens only when a path that needs it first runs (the editor's
// display connection, text rendering), so that a host which only scans, renders or plays
// does not pay for loading it with the plug-in. Instances are process-wide statics; any
// thread may ask, and the first ask opens the library.
#pragma once

#include <atomic>
#include <type_traits>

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
    template <typename Function> Function* function(const char* name)
    {
        return reinterpret_cast<Function*>(resolve(name));
    }

    // The body of a stand-in `Stand` that the program links in place of the library's function
    // of that name: looks the function up once and calls it, or answers `missing` when it cannot
    // be found. forwardVoid for functions that return nothing.
    template <auto Stand, typename... Args>
    auto forward(const char* name, std::invoke_result_t<decltype(Stand), Args...> missing, Args... args)
    {
        static auto* const real = function<std::remove_pointer_t<decltype(Stand)>>(name);
        return real ? real(args...) : missing;
    }
    template <auto Stand, typename... Args> void forwardVoid(const char* name, Args... args)
    {
        static auto* const real = function<std::remove_pointer_t<decltype(Stand)>>(name);
        if (real)
            real(args...);
    }

private:
    void* handle();

    const char* soname_;
    std::atomic<void*> handle_{nullptr};
};
} // namespace QZ_Platform
