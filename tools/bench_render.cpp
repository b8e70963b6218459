// Rendering cost of the product at 44.1 kHz, reported as nanoseconds per output sample and as
// the real-time factor (seconds of audio per second of rendering):
// - renderHeldVoices: 16 held voices of the default sound, MultiCore off, on, and on while the
//   voice circuit sits out (as when the workers' cores are taken), in host blocks of 256, 64
//   and 32 samples (the voices rendered on the audio thread, on it and the voice workers, or
//   on it alone for the workers);
// - renderHeldVoicesPaced: the same voices, MultiCore off and on, in blocks of 256 and 64 sent
//   a block's period apart as a host in real time does: the time is the audio thread's per block
//   (the render call's own duration), with the workers' CPU time per block and while no block
//   comes;
// - renderIdle: no note, after the effect unit's tail has died out, in blocks of 256 and 32.
// Run by hand, never by ctest; for the MultiCore figure on two cores:
//   taskset -c 0,1 build/tools/zq_bench_render --benchmark_filter=HeldVoices
#include "Renderer.h"
#include "QZ_VoiceCircuitMin.h"
#include "Zelquorin_AudioMan.h"

#include <benchmark/benchmark.h>

#include <bit>
#include <chrono>
#include <climits>
#include <ctime>
#include <thread>
#include <vector>

namespace
{
constexpr int kRate = 44100;

void measure(benchmark::State& state, ZqHost& host, int block)
{
    std::vector<float> left(static_cast<std::size_t>(block));
    std::vector<float> right(static_cast<std::size_t>(block));
    const auto began = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        host.render(left.data(), right.data(), block);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const double samples = static_cast<double>(state.iterations()) * block;
    state.counters["ns_per_sample"] = seconds * 1e9 / samples;
    state.counters["realtime_factor"] = samples / kRate / seconds;
}

// 16 held voices of the default sound, the attacks over.
void holdSixteenVoices(ZqHost& host, std::vector<float>& left, std::vector<float>& right, int block)
{
    // "many" voices: all 16 slots (the default "medium" uses 8).
    Zelquorin_AudioMan& man = host.manager();
    man.setParameterValue(man.findParameterIndex("VCC", "Voices"), 2.0f, false);
    host.render(left.data(), right.data(), block); // applies the voice count
    man.onIdleTimer();                               // idle work the switch may leave
    for (int v = 0; v < 16; ++v)
        host.noteOn(36 + 3 * v, 100, 0);
    // Let every voice start and the attacks pass.
    for (int i = 0; i < kRate / 2 / block; ++i)
        host.render(left.data(), right.data(), block);
}

QZ_VoiceCircuitMin* voiceCircuit(ZqHost& host)
{
    return dynamic_cast<QZ_VoiceCircuitMin*>(host.manager().findModule("VCC"));
}

// range(0): MultiCore off/on/sitting out; range(1): host block.
void renderHeldVoices(benchmark::State& state)
{
    const bool multiCore = state.range(0) != 0;
    const int block = static_cast<int>(state.range(1));
    ZqHost host(kRate, block, multiCore);
    std::vector<float> left(static_cast<std::size_t>(block));
    std::vector<float> right(static_cast<std::size_t>(block));
    holdSixteenVoices(host, left, right, block);
    // The voices sounding (all 16 unless one was stolen).
    QZ_VoiceCircuitMin* circuit = voiceCircuit(host);
    state.counters["voices"] = circuit ? std::popcount(*circuit->getActiveVoiceMask()) : 0;
    if (circuit && state.range(0) == 2)
        circuit->sitOutWorkers(INT_MAX);
    measure(state, host, block);
}

double cpuSeconds(clockid_t clock)
{
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The process's CPU time but this thread's: the workers'.
double othersCpuSeconds()
{
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

// range(0): MultiCore off/on; range(1): host block. Each iteration waits for its block's due
// time, so the benchmark takes a block's period per iteration.
void renderHeldVoicesPaced(benchmark::State& state)
{
    const bool multiCore = state.range(0) != 0;
    const int block = static_cast<int>(state.range(1));
    ZqHost host(kRate, block, multiCore);
    std::vector<float> left(static_cast<std::size_t>(block));
    std::vector<float> right(static_cast<std::size_t>(block));
    holdSixteenVoices(host, left, right, block);
    QZ_VoiceCircuitMin* circuit = voiceCircuit(host);
    const auto period = std::chrono::nanoseconds(1'000'000'000LL * block / kRate);
    auto due = std::chrono::steady_clock::now();
    auto paced = [&] {
        due += period;
        std::this_thread::sleep_until(due);
        const auto began = std::chrono::steady_clock::now();
        host.render(left.data(), right.data(), block);
        return std::chrono::steady_clock::now() - began;
    };
    // The pace settles (the workers learn it) before the measured blocks.
    for (int i = 0; i < 20; ++i)
        paced();
    const std::uint32_t wakesBefore = circuit ? circuit->getWorkerWakeCount() : 0;
    const double workersBefore = othersCpuSeconds();
    for (auto _ : state)
    {
        const auto took = paced();
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(took).count());
    }
    const double blocks = static_cast<double>(state.iterations());
    state.counters["workers_cpu_us_per_block"] = (othersCpuSeconds() - workersBefore) * 1e6 / blocks;
    state.counters["wakes_per_block"] = circuit ? (circuit->getWorkerWakeCount() - wakesBefore) / blocks : 0.0;
    // The host stops: the workers' CPU time while no block comes.
    const double idleBefore = othersCpuSeconds();
    const auto idleBegan = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double idleSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - idleBegan).count();
    state.counters["idle_workers_cpu_percent"] = (othersCpuSeconds() - idleBefore) * 100.0 / idleSeconds;
}

// range(0): host block.
void renderIdle(benchmark::State& state)
{
    const int block = static_cast<int>(state.range(0));
    ZqHost host(kRate, block);
    std::vector<float> left(static_cast<std::size_t>(block));
    std::vector<float> right(static_cast<std::size_t>(block));
    // One short note, then long enough for the release and the effect unit's tail to end.
    host.noteOn(60, 100, 0);
    for (int i = 0; i < kRate / 10 / block; ++i)
        host.render(left.data(), right.data(), block);
    host.noteOff(60, 0);
    for (int i = 0; i < 20 * kRate / block; ++i)
        host.render(left.data(), right.data(), block);
    measure(state, host, block);
}
} // namespace

BENCHMARK(renderHeldVoices)
    ->ArgNames({"MultiCore", "block"})
    ->ArgsProduct({{0, 1, 2}, {256, 64, 32}})
    ->UseRealTime();
BENCHMARK(renderHeldVoicesPaced)
    ->ArgNames({"MultiCore", "block"})
    ->ArgsProduct({{0, 1}, {256, 64}})
    ->UseManualTime()
    ->Iterations(600)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(renderIdle)->ArgName("block")->Arg(256)->Arg(32)->UseRealTime();

BENCHMARK_MAIN();
