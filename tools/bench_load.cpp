// Loading cost of the plug-in as a host sees it: from dlopen of the VST 3 library through
// the factory, the component and processor, setup and activation to the first processed
// block of 256 samples, through our own test host. Each run loads a fresh copy of the library
// (so the loader cannot hand back the one loaded before) under a fresh ZELQUORIN_BASE.
// Reported as the median milliseconds over the runs. Run by hand, never by ctest:
//   build/tools/zq_bench_load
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
    fs::copy_file(fs::path(ZQ_VST3_BUNDLE) / "Contents" / "x86_64-linux" / "Zelquorin.so", binary / "Zelquorin.so");
    return (folder / "Zelquorin.vst3").string();
}

void loadToFirstBlock(benchmark::State& state)
{
    char pattern[] = "/tmp/zq_bench_load.XXXXXX";
    const fs::path root = ::mkdtemp(pattern);
    ::setenv("ZELQUORIN_BASE", (root / "base").c_str(), 1);
    fs::create_directories(root / "base");
    std::vector<double> times;
    int run = 0;
    for (auto _ : state)
    {
        const std::string bundle = copyBundle(root / std::to_string(run++));
        const auto began = std::chrono::steady_clock::now();
        double seconds = 0.0;
        {
            vst3host::Module module(bundle);
            const vst3host::ClassEntry* entry = module.ok() ? module.firstAudioModule() : nullptr;
            if (!entry)
            {
                state.SkipWithError(module.error().c_str());
                break;
            }
            vst3host::Plugin plugin(module, *entry);
            vst3host::PluginSetup setup;
            setup.processMode = Steinberg::Vst::kRealtime;
            setup.maxBlock = 256;
            if (!plugin.ok() || plugin.prepare(setup) != Steinberg::kResultOk || plugin.process(256) != Steinberg::kResultOk)
            {
                state.SkipWithError("the plug-in did not load or process");
                break;
            }
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        }
        state.SetIterationTime(seconds);
        times.push_back(seconds);
    }
    if (!times.empty())
    {
        std::sort(times.begin(), times.end());
        state.counters["median_ms"] = 1e3 * times[times.size() / 2];
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
}
} // namespace

BENCHMARK(loadToFirstBlock)->Iterations(25)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
