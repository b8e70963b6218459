// Rendering cost of the product: 16 held voices of the default sound at 44.1 kHz in host
// blocks of 64 samples, with the voices rendered on the audio thread and on the workers
// (MultiCore). Reported as nanoseconds per output sample and as the real-time factor (seconds
// of audio per second of rendering). Run by hand, never by ctest:
//   build/tools/zq_bench_render
#include "Renderer.h"
#include "QZ_VoiceCircuitMin.h"
#include "Zelquorin_AudioMan.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <vector>

namespace
{
void renderHeldVoices(benchmark::State& state)
{
    constexpr int kRate = 44100;
    constexpr int kBlock = 64;
    const bool multiCore = state.range(0) != 0;
    ZqHost host(kRate, kBlock, multiCore);
    // "many" voices: all 16 slots (the default "medium" uses 8).
    Zelquorin_AudioMan& man = host.manager();
    man.setParameterValue(man.findParameterIndex("VCC", "Voices"), 2.0f, false);
    std::vector<float> left(kBlock);
    std::vector<float> right(kBlock);
    host.render(left.data(), right.data(), kBlock); // applies the voice count
    for (int v = 0; v < 16; ++v)
        host.noteOn(36 + 3 * v, 100, 0);
    // Let every voice start and the attacks pass.
    for (int i = 0; i < kRate / 2 / kBlock; ++i)
        host.render(left.data(), right.data(), kBlock);
    // The voices sounding (all 16 unless one was stolen).
    auto* circuit = dynamic_cast<QZ_VoiceCircuitMin*>(man.findModule("VCC"));
    state.counters["voices"] = circuit ? std::popcount(*circuit->getActiveVoiceMask()) : 0;
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        host.render(left.data(), right.data(), kBlock);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const double samples = static_cast<double>(state.iterations()) * kBlock;
    state.counters["ns_per_sample"] = seconds * 1e9 / samples;
    state.counters["realtime_factor"] = samples / kRate / seconds;
}
} // namespace

BENCHMARK(renderHeldVoices)->ArgName("MultiCore")->Arg(0)->Arg(1)->UseRealTime();

BENCHMARK_MAIN();
