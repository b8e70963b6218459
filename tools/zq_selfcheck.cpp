// Loads the plug-in library and runs its exported self-check suite:
//   zq_selfcheck <path to libZelquorin.so> [Boost.Test arguments...]
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: %s <plug-in library> [Boost.Test arguments]\n", argv[0]);
        return 2;
    }
    // The library reads the thread checks' switch as it loads.
    setenv("ZELQUORIN_THREAD_CHECKS", "1", 1);
    void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!library)
    {
        std::fprintf(stderr, "cannot load %s: %s\n", argv[1], dlerror());
        return 2;
    }
    using Entry = int (*)(int, char**);
    auto entry = reinterpret_cast<Entry>(dlsym(library, "UnitTestMain"));
    if (!entry)
    {
        std::fprintf(stderr, "%s exports no UnitTestMain\n", argv[1]);
        return 2;
    }
    // Boost.Test sees the library path as its program name.
    const int status = entry(argc - 1, argv + 1);
    std::fflush(nullptr);
    // The library is not unloaded: its exit report must run with the process's statics.
    return status;
}
