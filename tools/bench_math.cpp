// Speed of the per-block math: the float sanitisers over an engine-sized block and the
// fast log/exp approximations. Run by hand (not a ctest entry): build/tools/zq_bench_math
#include "QZ_Math.h"
#include "QZ_vfloat.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Runs four float routines over 64 values each, one benchmark function per routine. The two
// sanitiser benchmarks prepare a 16-byte aligned stack block with fillBlock() and pass that same
// block in on each iteration; the log and note benchmarks read a constant input vector. Items
// processed are counted per value, so the four rates compare directly.
constexpr int kBlock = 64; // the engine's largest chunk

void fillBlock(float* block, int count)
{
    // Indices 0, 7, 14 up to 63 get 1e-40, a denormal because the smallest normal float is about
    // 1.18e-38. The other samples form a ramp: index 1 gives -0.29, index 62 gives 0.32.
    for (int i = 0; i < count; ++i)
        block[i] = (i % 7 == 0) ? 1e-40f : float(i) * 0.01f - 0.3f;
}

void BM_flushDenormals(benchmark::State& state)
{
    alignas(16) float block[kBlock];
    fillBlock(block, kBlock);
    for (auto _ : state)
    {
        QZ_STD::flushDenormals(block, kBlock);
        benchmark::DoNotOptimize(block);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_flushDenormals);

void BM_flushDenormalsSSE(benchmark::State& state)
{
    alignas(16) float block[kBlock];
    fillBlock(block, kBlock);
    for (auto _ : state)
    {
        // The count is in vectors of four floats, so 64 samples are passed as 16. The cast relies
        // on the block's 16-byte alignment.
        QZ_STD::flushDenormalsSSE(reinterpret_cast<vfloat*>(block), kBlock / 4);
        benchmark::DoNotOptimize(block);
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_flushDenormalsSSE);

void BM_fastLog2f(benchmark::State& state)
{
    std::vector<float> in(kBlock);
    // Inputs run from 0.001 to 23.311, on both sides of 1 and above zero, where a logarithm is
    // defined.
    for (int i = 0; i < kBlock; ++i)
        in[i] = 0.001f + float(i) * 0.37f;
    for (auto _ : state)
        for (float x : in)
            benchmark::DoNotOptimize(QZ_math::fastLog2f(x));
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_fastLog2f);

void BM_NoteToFrequency(benchmark::State& state)
{
    std::vector<float> notes(kBlock);
    // Notes run from 20 to 114.5 in steps of 1.5, so every odd index is a fractional note.
    for (int i = 0; i < kBlock; ++i)
        notes[i] = 20.0f + float(i) * 1.5f;
    for (auto _ : state)
        for (float note : notes)
            benchmark::DoNotOptimize(QZ_math::NoteToFrequency(note));
    state.SetItemsProcessed(state.iterations() * kBlock);
}
BENCHMARK(BM_NoteToFrequency);
} // namespace

BENCHMARK_MAIN();
