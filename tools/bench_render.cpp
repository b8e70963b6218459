// Rendering cost of the product at 44.1 kHz, reported as nanoseconds per output sample and as
// the real-time factor (seconds of audio per second of rendering):
// - renderHeldVoices: 16 held voices of the default sound, MultiCore off, on, and on while the
//   voice circuit sits out (as when the workers' cores are taken), in host blocks of 256, 64
//   and 32 samples (the voices rendered on the audio thread, on it and the voice workers, or
//   on it alone for the workers);
// - renderVoiceCount: 0, 1, 8 and 16 held voices of the default sound, MultiCore off, blocks of
//   256, with the audio thread's voices two side by side (lockstep:1) and one after the other;
// - renderVoicesSideBySideAndApart: the same held voices on two hosts rendering block for block
//   in turn, one with its voices side by side, one with them apart: the median block times of
//   both and their ratio, which other programs' bursts disturb little;
// - renderIdle: no note, after the effect unit's tail has died out, in blocks of 256 and 32.
// The held voices also report the median and first decile of the blocks' times
// (median_ns_per_sample, p10_ns_per_sample): on a shared machine the mean carries the other
// programs' bursts.
// Run by hand, never by ctest; for the MultiCore figure on two cores:
//   taskset -c 0,1 build/tools/zq_bench_render --benchmark_filter=HeldVoices
#include "Renderer.h"
#include "QZ_VoiceCircuitMin.h"
#include "Zelquorin_AudioMan.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <climits>
#include <cstdint>
#include <vector>

namespace
{
constexpr int kRate = 44100;

// perBlock: also the median and first decile of the blocks' times, for blocks long enough that
// a clock read each does not count (not the idle ones).
void measure(benchmark::State& state, ZqHost& host, int block, bool perBlock)
{
    std::vector<float> left(static_cast<std::size_t>(block));
    std::vector<float> right(static_cast<std::size_t>(block));
    std::vector<std::int64_t> blockNanoseconds;
    if (perBlock)
        blockNanoseconds.reserve(1u << 20);
    const auto began = std::chrono::steady_clock::now();
    auto blockBegan = began;
    for (auto _ : state)
    {
        host.render(left.data(), right.data(), block);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
        benchmark::ClobberMemory();
        if (blockNanoseconds.size() < blockNanoseconds.capacity())
        {
            const auto now = std::chrono::steady_clock::now();
            blockNanoseconds.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(now - blockBegan).count());
            blockBegan = now;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const double samples = static_cast<double>(state.iterations()) * block;
    state.counters["ns_per_sample"] = seconds * 1e9 / samples;
    state.counters["realtime_factor"] = samples / kRate / seconds;
    if (!blockNanoseconds.empty())
    {
        auto quantile = [&](double q) {
            const auto at = blockNanoseconds.begin() + static_cast<std::ptrdiff_t>(q * static_cast<double>(blockNanoseconds.size() - 1));
            std::nth_element(blockNanoseconds.begin(), at, blockNanoseconds.end());
            return static_cast<double>(*at) / block;
        };
        state.counters["median_ns_per_sample"] = quantile(0.5);
        state.counters["p10_ns_per_sample"] = quantile(0.1);
    }
}

// range(0): MultiCore off/on/sitting out; range(1): host block.
void renderHeldVoices(benchmark::State& state)
{
    const bool multiCore = state.range(0) != 0;
    const int block = static_cast<int>(state.range(1));
    ZqHost host(kRate, block, multiCore);
    // "many" voices: all 16 slots (the default "medium" uses 8).
    Zelquorin_AudioMan& man = host.manager();
    man.setParameterValue(man.findParameterIndex("VCC", "Voices"), 2.0f, false);
    std::vector<float> left(static_cast<std::size_t>(block));
    std::vector<float> right(static_cast<std::size_t>(block));
    host.render(left.data(), right.data(), block); // applies the voice count
    man.onIdleTimer();                               // idle work the switch may leave
    for (int v = 0; v < 16; ++v)
        host.noteOn(36 + 3 * v, 100, 0);
    // Let every voice start and the attacks pass.
    for (int i = 0; i < kRate / 2 / block; ++i)
        host.render(left.data(), right.data(), block);
    // The voices sounding (all 16 unless one was stolen).
    auto* circuit = dynamic_cast<QZ_VoiceCircuitMin*>(man.findModule("VCC"));
    state.counters["voices"] = circuit ? std::popcount(*circuit->getActiveVoiceMask()) : 0;
    if (circuit && state.range(0) == 2)
        circuit->sitOutWorkers(INT_MAX);
    measure(state, host, block, true);
}

// range(0): held voices of the default sound (0: no note), range(1): voices side by side (1) or
// one after the other (0); MultiCore off, blocks of 256. The cost per voice is the difference
// to the run without a note.
void renderVoiceCount(benchmark::State& state)
{
    constexpr int block = 256;
    const int voices = static_cast<int>(state.range(0));
    const bool before = QZ_VoiceCircuitMin::lockstepInUse();
    QZ_VoiceCircuitMin::useLockstep(state.range(1) != 0);
    ZqHost host(kRate, block);
    Zelquorin_AudioMan& man = host.manager();
    man.setParameterValue(man.findParameterIndex("VCC", "Voices"), 2.0f, false);
    std::vector<float> left(static_cast<std::size_t>(block));
    std::vector<float> right(static_cast<std::size_t>(block));
    host.render(left.data(), right.data(), block);
    for (int v = 0; v < voices; ++v)
        host.noteOn(36 + 3 * v, 100, 0);
    for (int i = 0; i < kRate / 2 / block; ++i)
        host.render(left.data(), right.data(), block);
    auto* circuit = dynamic_cast<QZ_VoiceCircuitMin*>(man.findModule("VCC"));
    state.counters["voices"] = circuit ? std::popcount(*circuit->getActiveVoiceMask()) : 0;
    measure(state, host, block, true);
    QZ_VoiceCircuitMin::useLockstep(before);
}

// range(0): held voices of the default sound. Two hosts, MultiCore off, blocks of 256: one
// renders its voices side by side, the other one after the other, block for block in turn, so
// other programs' bursts meet both alike. range(1) 0: the first renders two side by side;
// 1: four side by side (pairs and single voices for the rest) against the second's pairs, not
// its voices one after the other. Reports each one's median block time per sample and their
// ratio.
void renderVoicesSideBySideAndApart(benchmark::State& state)
{
    constexpr int block = 256;
    const int voices = static_cast<int>(state.range(0));
    const bool quads = state.range(1) != 0;
    ZqHost sideBySide(kRate, block);
    ZqHost apart(kRate, block);
    std::vector<float> left(static_cast<std::size_t>(block));
    std::vector<float> right(static_cast<std::size_t>(block));
    for (ZqHost* host : {&sideBySide, &apart})
    {
        Zelquorin_AudioMan& man = host->manager();
        man.setParameterValue(man.findParameterIndex("VCC", "Voices"), 2.0f, false);
        host->render(left.data(), right.data(), block);
        for (int v = 0; v < voices; ++v)
            host->noteOn(36 + 3 * v, 100, 0);
        for (int i = 0; i < kRate / 2 / block; ++i)
            host->render(left.data(), right.data(), block);
    }
    const bool before = QZ_VoiceCircuitMin::lockstepInUse();
    const bool quadsBefore = QZ_VoiceCircuitMin::voiceQuadsInUse();
    std::vector<std::int64_t> sideTimes;
    std::vector<std::int64_t> apartTimes;
    sideTimes.reserve(1u << 20);
    apartTimes.reserve(1u << 20);
    auto timed = [&](ZqHost& host, bool pairs, bool fours, std::vector<std::int64_t>& times) {
        QZ_VoiceCircuitMin::useLockstep(pairs);
        QZ_VoiceCircuitMin::useVoiceQuads(fours);
        const auto began = std::chrono::steady_clock::now();
        host.render(left.data(), right.data(), block);
        benchmark::DoNotOptimize(left.data());
        benchmark::ClobberMemory();
        if (times.size() < times.capacity())
            times.push_back(
                std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - began).count());
    };
    for (auto _ : state)
    {
        timed(sideBySide, true, quads, sideTimes);
        timed(apart, quads, false, apartTimes);
    }
    QZ_VoiceCircuitMin::useLockstep(before);
    QZ_VoiceCircuitMin::useVoiceQuads(quadsBefore);
    auto median = [](std::vector<std::int64_t>& t) {
        if (t.empty())
            return 0.0;
        const auto at = t.begin() + static_cast<std::ptrdiff_t>(t.size() / 2);
        std::nth_element(t.begin(), at, t.end());
        return static_cast<double>(*at) / block;
    };
    const double side = median(sideTimes);
    const double serial = median(apartTimes);
    state.counters["side_by_side_ns_per_sample"] = side;
    state.counters["apart_ns_per_sample"] = serial;
    state.counters["ratio"] = serial > 0.0 ? side / serial : 0.0;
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
    measure(state, host, block, false);
}
} // namespace

BENCHMARK(renderHeldVoices)
    ->ArgNames({"MultiCore", "block"})
    ->ArgsProduct({{0, 1, 2}, {256, 64, 32}})
    ->UseRealTime();
BENCHMARK(renderVoiceCount)->ArgNames({"voices", "lockstep"})->ArgsProduct({{0, 1, 8, 16}, {1, 0}})->UseRealTime();
BENCHMARK(renderVoicesSideBySideAndApart)
    ->ArgNames({"voices", "quads"})
    ->ArgsProduct({{0, 1, 8, 16}, {0, 1}})
    ->UseRealTime();
BENCHMARK(renderIdle)->ArgName("block")->Arg(256)->Arg(32)->UseRealTime();

BENCHMARK_MAIN();
