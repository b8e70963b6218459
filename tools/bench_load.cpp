// Loading cost of the plug-in as a host sees it: from dlopen of the VST 3 library through
// the factory, the component and processor, setup and activation to the first processed
// block of 256 samples, through our own test host. Each run loads a fresh copy of the library
// (so the loader cannot hand back the one loaded before) under a fresh ZELQUORIN_BASE.
// Reported as the median milliseconds over the runs, whole and by stage (dlopen, component
// and controller created, setup and activation, first block). ZQ_BENCH_BUNDLE names another
// bundle to load (a build of an older commit, say), so two plug-ins are measured through one
// host. Run by hand, never by ctest:
//   build/tools/zq_bench_load
//   ZQ_BENCH_BUNDLE=/other/build/Zelquorin.vst3 build/tools/zq_bench_load
#include "Vst3Host.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

// A copy of the built bundle's library with an empty data folder of its own.
std::string copyBundle(const fs::path& folder)
{
    const fs::path binary = folder / "Zelquorin.vst3" / "Contents" / "x86_64-linux";
    fs::create_directories(binary / "Zelquorin.data");
    const char* other = std::getenv("ZQ_BENCH_BUNDLE");
    const fs::path source = other && *other ? fs::path(other) : fs::path(ZQ_VST3_BUNDLE);
    fs::copy_file(source / "Contents" / "x86_64-linux" / "Zelquorin.so", binary / "Zelquorin.so");
    return (folder / "Zelquorin.vst3").string();
}

void loadToFirstBlock(benchmark::State& state)
{
    char pattern[] = "/tmp/zq_bench_load.XXXXXX";
    const fs::path root = ::mkdtemp(pattern);
    ::setenv("ZELQUORIN_BASE", (root / "base").c_str(), 1);
    fs::create_directories(root / "base");
    std::vector<double> times;
    enum Stage
    {
        kOpen,
        kCreate,
        kPrepare,
        kFirstBlock,
        kStages
    };
    std::vector<double> stages[kStages];
    int run = 0;
    for (auto _ : state)
    {
        const std::string bundle = copyBundle(root / std::to_string(run++));
        const auto began = std::chrono::steady_clock::now();
        auto last = began;
        auto stageEnds = [&](Stage stage) {
            const auto now = std::chrono::steady_clock::now();
            stages[stage].push_back(std::chrono::duration<double>(now - last).count());
            last = now;
        };
        double seconds = 0.0;
        {
            vst3host::Module module(bundle);
            stageEnds(kOpen);
            const vst3host::ClassEntry* entry = module.ok() ? module.firstAudioModule() : nullptr;
            if (!entry)
            {
                state.SkipWithError(module.error().c_str());
                break;
            }
            vst3host::Plugin plugin(module, *entry);
            stageEnds(kCreate);
            vst3host::PluginSetup setup;
            setup.processMode = Steinberg::Vst::kRealtime;
            setup.maxBlock = 256;
            const bool prepared = plugin.ok() && plugin.prepare(setup) == Steinberg::kResultOk;
            stageEnds(kPrepare);
            if (!prepared || plugin.process(256) != Steinberg::kResultOk)
            {
                state.SkipWithError("the plug-in did not load or process");
                break;
            }
            stageEnds(kFirstBlock);
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        }
        state.SetIterationTime(seconds);
        times.push_back(seconds);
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

BENCHMARK(loadToFirstBlock)->Iterations(25)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
