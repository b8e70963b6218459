// Rendering cost of the product: 16 held voices of the default sound at 44.1 kHz in host
// blocks of 64 samples, with the voices rendered on the audio thread and on the workers
// (MultiCore). Reported as nanoseconds per output sample and as the real-time factor (seconds
// of audio per second of rendering). Run by hand, never by ctest:
//   build/tools/zq_bench_render
#include "Renderer.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
void renderHeldVoices(benchmark::State& state)
{
    constexpr int kRate = 44100;
    constexpr int kBlock = 64;
    const bool multiCore = state.range(0) != 0;
    ZqHost host(kRate, kBlock, multiCore);
    std::vector<float> left(kBlock);
    std::vector<float> right(kBlock);
    for (int v = 0; v < 16; ++v)
        host.noteOn(36 + 3 * v, 100, 0);
    // Let every voice start and the attacks pass.
    for (int i = 0; i < kRate / 2 / kBlock; ++i)
        host.render(left.data(), right.data(), kBlock);
    for (auto _ : state)
    {
        host.render(left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    state.counters["ns_per_sample"] =
        benchmark::Counter(kBlock * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["realtime_factor"] =
        benchmark::Counter(static_cast<double>(kBlock) / kRate, benchmark::Counter::kIsIterationInvariantRate);
}
} // namespace

BENCHMARK(renderHeldVoices)->ArgName("MultiCore")->Arg(0)->Arg(1)->UseRealTime();

BENCHMARK_MAIN();
