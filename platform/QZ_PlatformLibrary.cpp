// Lazily opened system libraries: dlopen on the first resolve, dlsym from that handle only,
// so a function of the same name elsewhere in the process (our own forwarders among them)
// is never picked up by mistake.
#include "QZ_PlatformLibrary.h"

#include "QZ_Platform.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace QZ_Platform
{
namespace
{
std::mutex openLock;
} // namespace

void* LazyLibrary::handle()
{
    if (void* opened = handle_.load(std::memory_order_acquire))
        return opened;
    std::lock_guard<std::mutex> guard(openLock);
    void* opened = handle_.load(std::memory_order_relaxed);
    if (opened)
        return opened;
    // Kept open for the rest of the process: the functions handed out must stay valid. A
    // failed open is tried again at the next ask.
    opened = dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
    if (!opened)
    {
        const char* why = dlerror();
        debugOutput(
            (std::string("cannot open ") + soname_ + ": " + (why ? why : "unknown error") + "\n").c_str());
        return nullptr;
    }
    handle_.store(opened, std::memory_order_release);
    return opened;
}

void* LazyLibrary::resolve(const char* name)
{
    void* library = handle();
    if (!library)
        return nullptr;
    void* found = dlsym(library, name);
    if (!found)
        debugOutput((std::string(soname_) + " has no " + name + "\n").c_str());
    return found;
}
} // namespace QZ_Platform
