// Loading cost of the plug-in as a host sees it: from dlopen of the VST 3 library through
// the factory, the component and processor, setup and activation to the first processed
// block of 256 samples, through our own test host. Each run is a fresh process (this program
// started again) that loads a fresh copy of the library under a fresh ZELQUORIN_BASE, so
// neither the plug-in nor the libraries it needs are already in memory, as when a host starts.
// Reported as the median milliseconds over the runs, whole and by stage (dlopen, component
// and controller created, setup and activation, first block). One run by hand, with a chord
// played on for a while (for peak memory):
//   ZQ_BENCH_LOAD_ONE=build/Zelquorin.vst3 ZQ_BENCH_LOAD_SECONDS=1 /usr/bin/time -v build/tools/zq_bench_load ZQ_BENCH_BUNDLE names another
// bundle to load (a build of an older commit, say), so two plug-ins are measured through one
// host. Run by hand, never by ctest:
//   build/tools/zq_bench_load
//   ZQ_BENCH_BUNDLE=/other/build/Zelquorin.vst3 build/tools/zq_bench_load
#include "Vst3Host.h"

#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace
{
namespace fs = std::filesystem;

// A copy of the built bundle's library with an empty data folder of its own.
// The bundle measured: ZQ_BENCH_BUNDLE's, else the built one.
std::string measuredBundle()
{
    const char* other = std::getenv("ZQ_BENCH_BUNDLE");
    return other && *other ? std::string(other) : std::string(ZQ_VST3_BUNDLE);
}

// The copy's path; empty, with why, when the bundle's library cannot be copied.
std::string copyBundle(const fs::path& folder, const std::string& source, std::string& why)
{
    const fs::path binary = folder / "Zelquorin.vst3" / "Contents" / "x86_64-linux";
    const std::string library = vst3host::Module::resolveLibrary(source);
    std::error_code error;
    fs::create_directories(binary / "Zelquorin.data", error);
    if (!error)
        fs::copy_file(library, binary / "Zelquorin.so", error);
    if (error)
    {
        why = "\"" + source + "\" did not load: cannot copy " + library + ": " + error.message();
        return "";
    }
    return (folder / "Zelquorin.vst3").string();
}

enum Stage
{
    kOpen,
    kCreate,
    kPrepare,
    kFirstBlock,
    kStages
};

constexpr const char* kChildVariable = "ZQ_BENCH_LOAD_ONE";

// The child's part: one load of the bundle to its first block; prints the stages' seconds and
// the whole on one line. Returns the process's exit code.
int loadOnce(const char* bundle)
{
    double times[kStages + 1] = {};
    const auto began = std::chrono::steady_clock::now();
    auto last = began;
    auto stageEnds = [&](Stage stage) {
        const auto now = std::chrono::steady_clock::now();
        times[stage] = std::chrono::duration<double>(now - last).count();
        last = now;
    };
    {
        vst3host::Module module(bundle);
        stageEnds(kOpen);
        const vst3host::ClassEntry* entry = module.ok() ? module.firstAudioModule() : nullptr;
        // Why not, on the one line the parent reads.
        if (!entry)
        {
            std::printf("%s\n", vst3host::whyNotLoaded(bundle, module, nullptr).c_str());
            return 1;
        }
        vst3host::Plugin plugin(module, *entry);
        stageEnds(kCreate);
        if (!plugin.ok())
        {
            std::printf("%s\n", vst3host::whyNotLoaded(bundle, module, &plugin).c_str());
            return 1;
        }
        vst3host::PluginSetup setup;
        setup.processMode = Steinberg::Vst::kRealtime;
        setup.maxBlock = 256;
        const bool prepared = plugin.prepare(setup) == Steinberg::kResultOk;
        stageEnds(kPrepare);
        if (!prepared)
        {
            std::printf("\"%s\" refuses to process in blocks of 256\n", bundle);
            return 1;
        }
        if (plugin.process(256) != Steinberg::kResultOk)
        {
            std::printf("\"%s\" fails its first block\n", bundle);
            return 1;
        }
        stageEnds(kFirstBlock);
        times[kStages] = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        // Peak memory runs (/usr/bin/time -v) go on to play a chord for that many seconds.
        const char* seconds = std::getenv("ZQ_BENCH_LOAD_SECONDS");
        const int blocks = seconds ? static_cast<int>(std::atof(seconds) * setup.sampleRate / 256) : 0;
        for (int pitch : {48, 55, 60, 64})
            plugin.events.noteOn(0, static_cast<Steinberg::int16>(pitch), 0.8f);
        for (int block = 0; block < blocks; ++block)
            if (plugin.process(256) != Steinberg::kResultOk)
                return 1;
    }
    std::printf("%.9f %.9f %.9f %.9f %.9f\n", times[0], times[1], times[2], times[3], times[4]);
    return 0;
}

// Starts this program again to load the bundle once; false when the child failed, with why.
bool loadInFreshProcess(const std::string& bundle, double (&times)[kStages + 1], std::string& why)
{
    int pipeEnds[2];
    why = "\"" + bundle + "\": no pipe to a fresh process";
    if (::pipe(pipeEnds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    ::setenv(kChildVariable, bundle.c_str(), 1);
    char self[] = "/proc/self/exe";
    char* arguments[] = {self, nullptr};
    pid_t child = 0;
    const int failed = posix_spawn(&child, self, &actions, nullptr, arguments, environ);
    ::unsetenv(kChildVariable);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    std::string line;
    char buffer[256];
    for (ssize_t got; !failed && (got = ::read(pipeEnds[0], buffer, sizeof(buffer))) > 0;)
        line.append(buffer, static_cast<size_t>(got));
    ::close(pipeEnds[0]);
    int status = 0;
    if (failed)
    {
        why = "\"" + bundle + "\": no fresh process to load it in";
        return false;
    }
    const bool waited = ::waitpid(child, &status, 0) == child;
    if (!waited || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    {
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        why = !line.empty() && waited && WIFEXITED(status)
                  ? line
                  : "\"" + bundle + "\": the process loading it ended " +
                        (waited && WIFSIGNALED(status) ? "by signal " + std::to_string(WTERMSIG(status))
                                                       : std::string("abnormally"));
        return false;
    }
    why = "\"" + bundle + "\": the process loading it gave no times";
    return std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf", &times[0], &times[1], &times[2], &times[3],
                       &times[4]) == kStages + 1;
}

void loadToFirstBlock(benchmark::State& state)
{
    char pattern[] = "/tmp/zq_bench_load.XXXXXX";
    const fs::path root = ::mkdtemp(pattern);
    ::setenv("ZELQUORIN_BASE", (root / "base").c_str(), 1);
    fs::create_directories(root / "base");
    std::vector<double> times;
    std::vector<double> stages[kStages];
    int run = 0;
    for (auto _ : state)
    {
        std::string why;
        const std::string source = measuredBundle();
        const std::string bundle = copyBundle(root / std::to_string(run++), source, why);
        double measured[kStages + 1] = {};
        if (bundle.empty() || !loadInFreshProcess(bundle, measured, why))
        {
            if (!bundle.empty())
                why = "\"" + source + "\", loaded as its copy: " + why;
            state.SkipWithError(why.c_str());
            break;
        }
        for (int s = 0; s < kStages; ++s)
            stages[s].push_back(measured[s]);
        state.SetIterationTime(measured[kStages]);
        times.push_back(measured[kStages]);
    }
    auto median = [](std::vector<double>& values) {
        std::sort(values.begin(), values.end());
        return 1e3 * values[values.size() / 2];
    };
    if (!times.empty())
        state.counters["median_ms"] = median(times);
    static constexpr const char* kStageNames[kStages] = {"open_ms", "create_ms", "prepare_ms", "first_block_ms"};
    for (int s = 0; s < kStages; ++s)
        if (!stages[s].empty())
            state.counters[kStageNames[s]] = median(stages[s]);
    std::error_code ignored;
    fs::remove_all(root, ignored);
}
} // namespace

BENCHMARK(loadToFirstBlock)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (const char* bundle = std::getenv(kChildVariable))
        return loadOnce(bundle);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
