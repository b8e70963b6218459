// Per-voice cost of the comb oscillator: one voice, one 64-sample chunk per iteration, for
// each process routine. Run by hand (not a ctest entry): build/tools/zq_bench_comb_osc
#include "CombSynOsc.h"
#include "QZ_DenormalGuard.h"
#include "QZ_ProcessSlot.h"
#include "QZ_ProcessState.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
constexpr int kBlock = 64;

// One oscillator with its data blocks and a process state, initialised as the engine would.
struct Voice
{
    Voice(int oscillatorIndex, int wave)
        : voiceMemory(4096), globalMemory(64), work(64 * 2, 0.0f), modulation(16 * 2, 0.0f),
          osc(nullptr, "CSO1: CombSynOsc1", oscillatorIndex)
    {
        voiceMemory.assign(static_cast<std::size_t>(osc.computeVoiceDataSize()) / 4 + 16, 0.0f);
        osc.computeGlobalDataSize();
        char* voiceCursor = aligned(voiceMemory.data());
        char* globalCursor = aligned(globalMemory.data());
        state.sampleRate = 44100.0f;
        state.sampleTime = 1.0f / 44100.0f;
        state.workArea = work.data();
        state.modBuffers = modulation.data();
        osc.assignMemory(&voiceCursor, &globalCursor, &state);
        for (int port = 0; port < kOscParameterCount; ++port)
        {
            const QZ_ParameterInfo* info = osc.getParameterInfo(port);
            void* cell = osc.getParameterValuePointer(port);
            if (info->type == k_integer)
                *static_cast<std::int32_t*>(cell) = static_cast<std::int32_t>(info->defaultValue);
            else
                *static_cast<float*>(cell) = info->defaultValue;
        }
        *static_cast<std::int32_t*>(osc.getParameterValuePointer(kOscWave)) = wave;
        *static_cast<float*>(osc.getParameterValuePointer(kOscDamp)) = 30.0f;
        osc.init();
        osc.prepare();
        slot.voiceData = osc.getVoiceRecord(0);
        slot.globalData = osc.getGlobalData();
        slot.object = &osc;
        process = osc.getProcessFunction(&state);
    }

    static char* aligned(float* p)
    {
        return reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(p) + 15) & ~std::uintptr_t{15});
    }

    std::vector<float> voiceMemory;
    std::vector<float> globalMemory;
    std::vector<float> work;
    std::vector<float> modulation;
    QZ_ProcessState state{};
    QZ_ProcessSlot slot{};
    CombSynOsc osc;
    QZ_ProcessFunction process = nullptr;
};

// range(0): oscillator index, range(1): Wave.
void BM_combSynOscVoiceChunk(benchmark::State& bench)
{
    // The engine renders with flush-to-zero and denormals-are-zero on; so does the measurement.
    QZ_Platform::DenormalGuard flushDenormals;
    Voice v(static_cast<int>(bench.range(0)), static_cast<int>(bench.range(1)));
    int start = 0;
    int units = kBlock / 16;
    for (auto _ : bench)
    {
        v.process(&start, &units, &v.slot, &v.state);
        benchmark::DoNotOptimize(v.work.data());
        // Keep the input quiet so that the adding kinds do not grow without bound.
        for (int i = 0; i < 2 * kBlock; ++i)
            v.work[static_cast<std::size_t>(i)] *= 0.5f;
    }
    bench.SetItemsProcessed(bench.iterations() * kBlock);
}

// The kinds with lane-parallel or shortened loops, through their plain scalar loops: side by
// side with BM_combSynOscVoiceChunk, what those loops gain. Same arguments.
void BM_combSynOscPlainLoops(benchmark::State& bench)
{
    CombSynOsc::usePlainLoops(true);
    BM_combSynOscVoiceChunk(bench);
    CombSynOsc::usePlainLoops(false);
}
BENCHMARK(BM_combSynOscPlainLoops)
    ->ArgNames({"osc", "wave"})
    ->Args({0, 0})  // Pluck
    ->Args({1, 6}); // Damp

// Sixteen voices in turn, each chunk of 64 samples in calls of range(2) units of 16 samples,
// as the voice circuit calls the routine for host blocks of 64 and more (4) or of 32 (2):
// side by side, what a call costs beyond its samples. Reported per sample of one voice.
void BM_combSynOscVoicesInCalls(benchmark::State& bench)
{
    QZ_Platform::DenormalGuard flushDenormals;
    constexpr int kVoices = 16;
    std::vector<std::unique_ptr<Voice>> voices;
    for (int i = 0; i < kVoices; ++i)
    {
        voices.push_back(std::make_unique<Voice>(static_cast<int>(bench.range(0)), static_cast<int>(bench.range(1))));
        // Each voice at its own pitch, as held notes are.
        voices.back()->modulation[16 * 0] = 0.0f;
        *static_cast<float*>(voices.back()->osc.getParameterValuePointer(kOscTune)) = static_cast<float>(i - 8);
    }
    const int units = static_cast<int>(bench.range(2));
    for (auto _ : bench)
        for (int start = 0; start < kBlock / 16; start += units)
            for (auto& v : voices)
            {
                int first = start;
                int count = units;
                v->process(&first, &count, &v->slot, &v->state);
                benchmark::DoNotOptimize(v->work.data());
                for (int i = 16 * first; i < 16 * (first + count); ++i)
                {
                    v->work[static_cast<std::size_t>(i)] *= 0.5f;
                    v->work[static_cast<std::size_t>(64 + i)] *= 0.5f;
                }
            }
    bench.SetItemsProcessed(bench.iterations() * kBlock * kVoices);
}
BENCHMARK(BM_combSynOscVoicesInCalls)
    ->ArgNames({"osc", "wave", "units"})
    ->ArgsProduct({{0}, {0}, {4, 2}})  // Pluck
    ->ArgsProduct({{1}, {6}, {4, 2}}); // Damp

// Sixteen voices of two plucked oscillators (Wave 2, the default sound's), the second on the
// first's channels, in calls of range(1) units: with range(0) 1 each call runs the pair routine
// as the voice circuit does, with 0 the two routines one after the other, with 2 two voices'
// pairs side by side as voices side by side run them. Reported per sample of one voice.
void BM_combSynOscPluckPairs(benchmark::State& bench)
{
    QZ_Platform::DenormalGuard flushDenormals;
    constexpr int kVoices = 16;
    std::vector<std::unique_ptr<Voice>> firsts;
    std::vector<std::unique_ptr<Voice>> seconds;
    for (int i = 0; i < kVoices; ++i)
    {
        firsts.push_back(std::make_unique<Voice>(0, 2));
        seconds.push_back(std::make_unique<Voice>(1, 2));
        *static_cast<float*>(firsts.back()->osc.getParameterValuePointer(kOscTune)) = static_cast<float>(i - 8);
        *static_cast<float*>(seconds.back()->osc.getParameterValuePointer(kOscTune)) = static_cast<float>(i - 5);
    }
    const int mode = static_cast<int>(bench.range(0));
    const int units = static_cast<int>(bench.range(1));
    for (auto _ : bench)
        for (int start = 0; start < kBlock / 16; start += units)
            for (int v = 0; v < kVoices; ++v)
            {
                Voice& a = *firsts[static_cast<std::size_t>(v)];
                Voice& b = *seconds[static_cast<std::size_t>(v)];
                int first = start;
                int count = units;
                if (mode == 2)
                {
                    // An odd voice was rendered with its neighbour.
                    if (v % 2 == 0)
                    {
                        Voice& c = *firsts[static_cast<std::size_t>(v + 1)];
                        Voice& d = *seconds[static_cast<std::size_t>(v + 1)];
                        CombSynOsc::processPluckPairVoices(&first, &count, &a.slot, &b.slot, &a.state, &c.slot,
                                                           &d.slot, &c.state);
                    }
                }
                else if (mode == 1)
                    CombSynOsc::processPluckPair(&first, &count, &a.slot, &b.slot, &a.state);
                else
                {
                    CombSynOsc::processPluck(&first, &count, &a.slot, &a.state);
                    CombSynOsc::processPluck(&first, &count, &b.slot, &a.state);
                }
                benchmark::DoNotOptimize(a.work.data());
                for (int i = 16 * first; i < 16 * (first + count); ++i)
                {
                    a.work[static_cast<std::size_t>(i)] *= 0.5f;
                    a.work[static_cast<std::size_t>(64 + i)] *= 0.5f;
                }
            }
    bench.SetItemsProcessed(bench.iterations() * kBlock * kVoices);
}
BENCHMARK(BM_combSynOscPluckPairs)->ArgNames({"paired", "units"})->ArgsProduct({{0, 1, 2}, {4, 2}});

// Sixteen voices of the Damp kind, each on its own state, in calls of range(1) units: with
// range(0) 0 each voice in turn, with 1 two side by side in the four-lane loop, with 2 in the
// eight-lane one (where the processor has AVX; otherwise the four-lane one again), with 3 four
// at once in two eight-lane registers (pairs without AVX). Reported per sample of one voice.
void BM_combSynOscDampVoices(benchmark::State& bench)
{
    QZ_Platform::DenormalGuard flushDenormals;
    constexpr int kVoices = 16;
    std::vector<std::unique_ptr<Voice>> voices;
    for (int i = 0; i < kVoices; ++i)
    {
        voices.push_back(std::make_unique<Voice>(1, 6));
        *static_cast<float*>(voices.back()->osc.getParameterValuePointer(kOscTune)) = static_cast<float>(i - 8);
    }
    const int mode = static_cast<int>(bench.range(0));
    const int units = static_cast<int>(bench.range(1));
    CombSynOsc::useWideLanes(mode >= 2);
    for (auto _ : bench)
        for (int start = 0; start < kBlock / 16; start += units)
            for (int v = 0; v < kVoices; v += 2)
            {
                Voice& a = *voices[static_cast<std::size_t>(v)];
                Voice& b = *voices[static_cast<std::size_t>(v + 1)];
                int first = start;
                int count = units;
                if (mode == 3)
                {
                    // An odd pair was rendered with the one before it.
                    if (v % 4 == 0)
                    {
                        Voice& c = *voices[static_cast<std::size_t>(v + 2)];
                        Voice& d = *voices[static_cast<std::size_t>(v + 3)];
                        QZ_ProcessSlot* const slots[4] = {&a.slot, &b.slot, &c.slot, &d.slot};
                        QZ_ProcessState* const states[4] = {&a.state, &b.state, &c.state, &d.state};
                        CombSynOsc::processDampQuad(&first, &count, slots, states);
                    }
                }
                else if (mode != 0)
                    CombSynOsc::processDampVoices(&first, &count, &a.slot, &a.state, &b.slot, &b.state);
                else
                {
                    CombSynOsc::processDamp(&first, &count, &a.slot, &a.state);
                    first = start;
                    count = units;
                    CombSynOsc::processDamp(&first, &count, &b.slot, &b.state);
                }
                for (Voice* w : {&a, &b})
                {
                    benchmark::DoNotOptimize(w->work.data());
                    for (int i = 16 * start; i < 16 * (start + units); ++i)
                    {
                        w->work[static_cast<std::size_t>(i)] *= 0.5f;
                        w->work[static_cast<std::size_t>(64 + i)] *= 0.5f;
                    }
                }
            }
    CombSynOsc::useWideLanes(true);
    bench.SetItemsProcessed(bench.iterations() * kBlock * kVoices);
}
BENCHMARK(BM_combSynOscDampVoices)->ArgNames({"pairs", "units"})->ArgsProduct({{0, 1, 2, 3}, {4, 2}});

BENCHMARK(BM_combSynOscVoiceChunk)
    ->ArgNames({"osc", "wave"})
    ->Args({0, 0})  // Pluck
    ->Args({0, 1})  // SawPluck
    ->Args({0, 3})  // Bowed
    ->Args({0, 4})  // Blown
    ->Args({0, 5})  // Noise
    ->Args({0, 6})  // DC
    ->Args({0, 7})  // Crackle
    ->Args({1, 5})  // Resonator
    ->Args({1, 6})  // Damp
    ->Args({1, 7}); // Stressor
} // namespace

BENCHMARK_MAIN();
