// Loads the plug-in library as hosts do, in three checks:
//   zq_plugin_loads reload <Zelquorin.so>       two copies opened and closed in turn, 200 loads
//   zq_plugin_loads first-block <Zelquorin.so>  a new thread's first blocks allocate nothing
//   zq_plugin_loads exit-release <Zelquorin.so> a plug-in released while the process exits
// The reload check is what a host with two such plug-ins sees: a library that takes glibc's
// static TLS room keeps part of it after each close, and a later load fails. The first-block
// check counts the allocations of the host's new audio thread while it processes: thread-local
// storage of a library loaded with dlopen is allocated at the thread's first use.
#include "AllocationCounting.h"
#include "Vst3Host.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <pthread.h>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>


namespace fs = std::filesystem;

namespace
{
// The thread whose allocations are counted (0: none).
std::atomic<pthread_t> watched{0};
std::atomic<int> allocations{0};

void countCall()
{
    if (watched.load(std::memory_order_relaxed) == pthread_self())
        allocations.fetch_add(1, std::memory_order_relaxed);
}

#if ZQ_COUNT_ALLOCATIONS
// The C library's own functions, found on the first call. dlsym may allocate while it looks
// them up; those few bytes come from a static buffer.
void* (*realMalloc)(std::size_t) = nullptr;
void* (*realCalloc)(std::size_t, std::size_t) = nullptr;
void* (*realRealloc)(void*, std::size_t) = nullptr;
void (*realFree)(void*) = nullptr;
int (*realPosixMemalign)(void**, std::size_t, std::size_t) = nullptr;
void* (*realAlignedAlloc)(std::size_t, std::size_t) = nullptr;
void* (*realMemalign)(std::size_t, std::size_t) = nullptr;
bool resolving = false;
alignas(16) char bootstrap[4096];
std::size_t bootstrapUsed = 0;

void* fromBootstrap(std::size_t size)
{
    const std::size_t rounded = (size + 15) & ~std::size_t{15};
    if (bootstrapUsed + rounded > sizeof bootstrap)
        std::abort();
    void* p = bootstrap + bootstrapUsed;
    bootstrapUsed += rounded;
    return p;
}

bool inBootstrap(const void* p)
{
    return p >= bootstrap && p < bootstrap + sizeof bootstrap;
}

template <typename F>
void find(F& function, const char* name)
{
    function = reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// False while the lookup itself runs (the caller then takes the static buffer).
bool resolved()
{
    if (realFree)
        return true;
    if (resolving)
        return false;
    resolving = true;
    find(realMalloc, "malloc");
    find(realCalloc, "calloc");
    find(realRealloc, "realloc");
    find(realPosixMemalign, "posix_memalign");
    find(realAlignedAlloc, "aligned_alloc");
    find(realMemalign, "memalign");
    find(realFree, "free");
    resolving = false;
    if (!realFree || !realMalloc || !realCalloc || !realRealloc || !realPosixMemalign || !realAlignedAlloc ||
        !realMemalign)
        std::abort();
    return true;
}
#endif
} // namespace

#if ZQ_COUNT_ALLOCATIONS
// The allocator's entry points, counted for the watched thread; glibc's loader takes them as
// well (for a library's thread-local storage among others).
extern "C" void* malloc(std::size_t size)
{
    countCall();
    return resolved() ? realMalloc(size) : fromBootstrap(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size)
{
    countCall();
    return resolved() ? realCalloc(count, size) : fromBootstrap(count * size); // zeroed: static
}

extern "C" void* realloc(void* p, std::size_t size)
{
    countCall();
    if (inBootstrap(p))
    {
        void* moved = malloc(size);
        const auto left = static_cast<std::size_t>(bootstrap + sizeof bootstrap - static_cast<char*>(p));
        if (moved)
            std::memcpy(moved, p, std::min(size, left));
        return moved;
    }
    return resolved() ? realRealloc(p, size) : fromBootstrap(size);
}

extern "C" void free(void* p)
{
    if (!p || inBootstrap(p))
        return;
    if (resolved())
        realFree(p);
}

extern "C" int posix_memalign(void** out, std::size_t alignment, std::size_t size)
{
    countCall();
    return resolved() ? realPosixMemalign(out, alignment, size) : ENOMEM;
}

extern "C" void* aligned_alloc(std::size_t alignment, std::size_t size)
{
    countCall();
    return resolved() ? realAlignedAlloc(alignment, size) : nullptr;
}

extern "C" void* memalign(std::size_t alignment, std::size_t size)
{
    countCall();
    return resolved() ? realMemalign(alignment, size) : nullptr;
}
#endif

namespace
{
// A copy of the library in a folder of its own, with the data folder beside it as in the bundle.
struct LibraryCopy
{
    LibraryCopy(const fs::path& library, const fs::path& folder)
    {
        fs::create_directories(folder);
        path = folder / library.filename();
        fs::copy_file(library, path, fs::copy_options::overwrite_existing);
        const fs::path data = library.parent_path() / (library.stem().string() + ".data");
        if (fs::exists(data))
            fs::create_directory_symlink(fs::canonical(data), folder / data.filename());
    }
    fs::path path;
};

bool stillLoaded(const fs::path& library)
{
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    dlclose(handle);
    return true;
}

// dlopen A, dlopen B, dlclose A, dlopen A, dlclose B, dlopen B, ...: each load must work, and
// each close must unload the copy (else nothing here was loaded anew).
int reload(const fs::path& library, const fs::path& scratch)
{
    const LibraryCopy copies[2] = {{library, scratch / "a"}, {library, scratch / "b"}};
    std::unique_ptr<vst3host::Module> loaded[2];
    constexpr int kLoads = 200;
    for (int load = 0; load < kLoads; ++load)
    {
        const int which = load % 2;
        if (loaded[which])
        {
            loaded[which].reset();
            if (stillLoaded(copies[which].path))
            {
                std::fprintf(stderr, "%s stays loaded after its last close: no reload to check\n",
                             copies[which].path.c_str());
                return 1;
            }
        }
        loaded[which] = std::make_unique<vst3host::Module>(copies[which].path.string());
        if (!loaded[which]->ok() || !loaded[which]->firstAudioModule())
        {
            std::fprintf(stderr, "load %d of %d failed: %s\n", load + 1, kLoads,
                         loaded[which]->error().c_str());
            return 1;
        }
    }
    std::printf("%d loads of two copies in turn, each with its factory\n", kLoads);
    return 0;
}

// The host prepares and plays on its own thread, then moves the blocks to a thread new to the
// library (hosts do: a new audio device, a render thread): those blocks may not allocate.
int firstBlock(const fs::path& library, const fs::path& scratch)
{
    using namespace vst3host;
    if (!ZQ_COUNT_ALLOCATIONS)
    {
        std::printf("allocation counting is off under the sanitizers\n");
        return 77;
    }
    const LibraryCopy copy(library, scratch / "a");
    Module module(copy.path.string());
    if (!module.ok() || !module.firstAudioModule())
    {
        std::fprintf(stderr, "cannot load %s: %s\n", copy.path.c_str(), module.error().c_str());
        return 1;
    }
    Plugin plugin(module, *module.firstAudioModule());
    PluginSetup setup;
    setup.processMode = kRealtime;
    setup.maxBlock = 256;
    if (!plugin.ok() || plugin.prepare(setup) != kResultOk)
    {
        std::fprintf(stderr, "the plug-in does not start: %s\n", plugin.error().c_str());
        return 1;
    }
    plugin.context.tempo = 120.0;
    plugin.context.timeSigNumerator = 4;
    plugin.context.timeSigDenominator = 4;
    // Settled on the preparing thread, as the allocation-free test of process does.
    for (int block = 0; block < 4; ++block)
        plugin.process(256);
    int failures = 0;
    // Two threads new to the library in turn, each with notes starting in its first block.
    for (int thread = 0; thread < 2; ++thread)
    {
        int counted[3] = {};
        int seen = 0;
        float peak = 0.0f;
        std::thread audio([&] {
            // The count sees this thread's allocations (through a pointer the compiler cannot
            // see through, which keeps it from leaving the pair out).
            void* (*volatile allocate)(std::size_t) = &std::malloc;
            allocations = 0;
            watched = pthread_self();
            void* probe = allocate(16);
            watched = 0;
            std::free(probe);
            seen = allocations.load();
            for (int block = 0; block < 3; ++block)
            {
                const auto key = static_cast<Steinberg::int16>(48 + 7 * block + thread);
                plugin.events.noteOn(block * 16, key, 0.8f);
                allocations = 0;
                watched = pthread_self();
                plugin.process(256);
                watched = 0;
                counted[block] = allocations.load();
                for (int i = 0; i < 256; ++i)
                    peak = std::max(peak, std::fabs(plugin.output(0)[i]));
            }
        });
        audio.join();
        if (seen != 1 || !(peak > 0.0f))
        {
            std::fprintf(stderr, "new thread %d: %d allocations counted of 1, peak %g: nothing checked\n",
                         thread + 1, seen, static_cast<double>(peak));
            return 1;
        }
        for (int block = 0; block < 3; ++block)
            if (counted[block] != 0)
            {
                std::fprintf(stderr, "new thread %d, block %d: %d allocations\n", thread + 1, block + 1,
                             counted[block]);
                ++failures;
            }
    }
    if (failures == 0)
        std::printf("the first blocks of two new threads allocate nothing\n");
    return failures == 0 ? 0 : 1;
}
// The exit check. Hosts (the SDK's AudioHost, EditorHost with a second window) release the
// plug-in while the process exits, from a handler that runs after the library's static
// destructors. Two processes play the same note in a user folder of their own, with a desktop
// log and the trace on standard error: one releases the plug-in before it exits, the other
// from an exit handler registered before the library was loaded. The second must end as the
// first: no alert, the same files in the user folder, and each desktop log holds the run.
vst3host::Module* exitModule = nullptr;
vst3host::Plugin* exitPlugin = nullptr;

void releasePlugin()
{
    delete exitPlugin;
    exitPlugin = nullptr;
    delete exitModule;
    exitModule = nullptr;
}

// The child's part: play, then end, releasing now or at the exit.
int playThenEnd(const fs::path& library, const fs::path& run, bool atExit)
{
    using namespace vst3host;
    if (atExit)
        std::atexit(&releasePlugin);
    const LibraryCopy copy(library, run / "library");
    exitModule = new Module(copy.path.string());
    if (!exitModule->ok() || !exitModule->firstAudioModule())
    {
        std::printf("cannot load %s: %s\n", copy.path.c_str(), exitModule->error().c_str());
        return 1;
    }
    exitPlugin = new Plugin(*exitModule, *exitModule->firstAudioModule());
    PluginSetup setup;
    setup.maxBlock = 256;
    if (!exitPlugin->ok() || exitPlugin->prepare(setup) != kResultOk)
    {
        std::printf("the plug-in does not start: %s\n", exitPlugin->error().c_str());
        return 1;
    }
    exitPlugin->events.noteOn(0, 60, 0.8f);
    for (int block = 0; block < 40; ++block)
        exitPlugin->process(256);
    if (!atExit)
        releasePlugin();
    return 0;
}

std::string fileText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The files of a user folder but its desktop log, by path, with their bytes.
std::map<std::string, std::string> userFiles(const fs::path& base)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(base))
        if (entry.is_regular_file() && entry.path().filename() != "Zelquorin.log")
            files[fs::relative(entry.path(), base).string()] = fileText(entry.path());
    return files;
}

struct RunResult
{
    bool ended = false;
    std::vector<std::string> trace;   // standard error: the trace and the log choices
    std::vector<std::string> desktop; // the desktop log
    std::map<std::string, std::string> files;
};

RunResult runProcess(const fs::path& library, const fs::path& run, bool atExit)
{
    const fs::path base = run / "base";
    fs::create_directories(base / "Desktop");
    std::ofstream(base / "Desktop" / "Zelquorin.log") << "an earlier session\n";
    const fs::path errors = run / "stderr.txt";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0)
    {
        setenv("ZELQUORIN_BASE", base.c_str(), 1);
        setenv("HOME", run.c_str(), 1);
        setenv("ZELQUORIN_TRACE", "1", 1);
        const int fd = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::dup2(fd, 2) < 0)
            _exit(3);
        ::close(fd);
        std::exit(playThenEnd(library, run, atExit));
    }
    RunResult result;
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return result;
    result.ended = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!result.ended)
        std::fprintf(stderr, "%s: the process ended with status %d\n", run.filename().c_str(), status);
    result.trace = linesOf(fileText(errors));
    result.desktop = linesOf(fileText(base / "Desktop" / "Zelquorin.log"));
    result.files = userFiles(base);
    return result;
}

bool isLogChoice(const std::string& line)
{
    return line == "deskTopFile found " || line.find("/Desktop/Zelquorin.log ") != std::string::npos;
}

int countAlerts(const std::vector<std::string>& lines)
{
    int alerts = 0;
    for (const std::string& line : lines)
        if (line.rfind("ALERT!", 0) == 0)
        {
            std::fprintf(stderr, "  %s\n", line.c_str());
            ++alerts;
        }
    return alerts;
}

// The desktop log holds the whole run: every trace line of standard error, in its order. The
// debugger's output ends every trace call with a line end, the file only lines without one:
// empty lines are left out of the comparison.
bool desktopHoldsTheRun(const char* name, const RunResult& run)
{
    std::vector<std::string> traced, logged;
    for (const std::string& line : run.trace)
        if (!isLogChoice(line) && !line.empty())
            traced.push_back(line);
    for (const std::string& line : run.desktop)
        if (!line.empty())
            logged.push_back(line);
    std::printf("%s: standard error %zu lines, desktop log %zu lines\n", name, run.trace.size(), run.desktop.size());
    if (logged == traced && !traced.empty())
        return true;
    std::fprintf(stderr, "%s: the desktop log holds %zu lines of the %zu traced\n", name, logged.size(),
                 traced.size());
    return false;
}

int exitRelease(const fs::path& library, const fs::path& scratch)
{
    const RunResult normal = runProcess(library, scratch / "released", false);
    const RunResult atExit = runProcess(library, scratch / "at-exit", true);
    if (!normal.ended || !atExit.ended)
        return 1;
    int failures = 0;
    // Looked for in both, so that a desktop log that takes the trace away from standard error
    // hides none.
    const int normalAlerts = std::max(countAlerts(normal.trace), countAlerts(normal.desktop));
    const int exitAlerts = std::max(countAlerts(atExit.trace), countAlerts(atExit.desktop));
    std::printf("alerts: %d released before the exit, %d released at the exit\n", normalAlerts, exitAlerts);
    failures += normalAlerts + exitAlerts;
    bool terminated = false;
    for (const std::vector<std::string>* lines : {&atExit.trace, &atExit.desktop})
        for (const std::string& line : *lines)
            terminated = terminated || line == "QZ_VST3_Processor::terminate";
    if (!terminated)
    {
        std::fprintf(stderr, "at the exit: the plug-in was never terminated\n");
        ++failures;
    }
    for (const auto& [path, bytes] : normal.files)
    {
        const auto found = atExit.files.find(path);
        if (found == atExit.files.end())
        {
            std::fprintf(stderr, "at the exit: %s is not written\n", path.c_str());
            ++failures;
        }
        else if (found->second != bytes)
        {
            std::fprintf(stderr, "at the exit: %s differs\n", path.c_str());
            ++failures;
        }
    }
    if (atExit.files.size() != normal.files.size())
    {
        std::fprintf(stderr, "user folder: %zu files at the exit, %zu after a release\n", atExit.files.size(),
                     normal.files.size());
        ++failures;
    }
    failures += !desktopHoldsTheRun("released before the exit", normal);
    failures += !desktopHoldsTheRun("released at the exit", atExit);
    if (failures == 0)
        std::printf("a plug-in released at the exit ends as one released before it: %zu files\n",
                    normal.files.size());
    return failures == 0 ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    const bool known = argc == 3 && (std::strcmp(argv[1], "reload") == 0 || std::strcmp(argv[1], "first-block") == 0 ||
                                     std::strcmp(argv[1], "exit-release") == 0);
    if (!known)
    {
        std::fprintf(stderr, "usage: %s reload|first-block|exit-release <plug-in library>\n", argv[0]);
        return 2;
    }
    // As in a host: the thread checks, a test switch, stay off.
    unsetenv("ZELQUORIN_THREAD_CHECKS");
    const fs::path library = fs::absolute(argv[2]);
    const char* tmp = std::getenv("TMPDIR");
    std::string scratchPattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zq-plugin-loads.XXXXXX";
    if (!mkdtemp(scratchPattern.data()))
    {
        std::perror("mkdtemp");
        return 2;
    }
    const fs::path scratch = scratchPattern;
    int status = 0;
    if (std::strcmp(argv[1], "reload") == 0)
        status = reload(library, scratch);
    else if (std::strcmp(argv[1], "first-block") == 0)
        status = firstBlock(library, scratch);
    else
        status = exitRelease(library, scratch);
    fs::remove_all(scratch);
    return status;
}
