// Preloaded into Ardour's Lua session tool by check_ardour_session.sh: every C++ exception
// thrown in the process is written, with its type, its message and the frames that threw it,
// to the file ZQ_THROW_LOG names, then thrown on as usual. An exception that escapes a call
// the script makes reaches the script without its message; this log keeps it.
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <typeinfo>

namespace
{
using Throw = void (*)(void*, std::type_info*, void (*)(void*));

void put(int fd, const char* text)
{
    if (text)
        (void)!write(fd, text, std::strlen(text));
}

void log(void* object, std::type_info* type)
{
    const char* path = std::getenv("ZQ_THROW_LOG");
    if (!path || !*path)
        return;
    const int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    int status = 0;
    char* name = abi::__cxa_demangle(type->name(), nullptr, nullptr, &status);
    put(fd, "THROW ");
    put(fd, status == 0 && name ? name : type->name());
    std::free(name);
    // The message of anything a std::exception handler would catch.
    void* adjusted = object;
    if (typeid(std::exception).__do_catch(type, &adjusted, 1))
    {
        put(fd, ": ");
        put(fd, static_cast<const std::exception*>(adjusted)->what());
    }
    put(fd, "\n");
    void* frames[24];
    const int count = backtrace(frames, 24);
    backtrace_symbols_fd(frames + 1, count - 1, fd);
    close(fd);
}
} // namespace

extern "C" void __cxa_throw(void* object, std::type_info* type, void (*destroy)(void*))
{
    static const Throw next = reinterpret_cast<Throw>(dlsym(RTLD_NEXT, "__cxa_throw"));
    log(object, type);
    next(object, type, destroy);
    std::abort();
}
