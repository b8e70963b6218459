// Cost of the audio manager's block paths on an instance without sound modules (the main
// circuit and the core module only): the stereo path behind the base latency for host
// blocks that do and do not fit the chunks, the aligned path, the MIDI queue's append,
// swap, sort and dispatch (0 events: the swap of a block without any), the output meters of a
// sounding stereo block (the pair in eight lanes and in four), and one read of the clock the
// block stopwatch times with against one of the system's monotonic clock.
// Run by hand (not a ctest entry): build/tools/zq_bench_audioman
#include "QZ_AudioMan.h"
#include "QZ_AudioManCore.h"
#include "QZ_ProcessState.h"

#include "QZ_PlatformTimers.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

namespace
{
struct Instance
{
    explicit Instance(bool baseLatencyBuffer)
    {
        QZ_AudioManCore::install(man);
        man.initialize();
        man.setSetting(1, baseLatencyBuffer ? 1 : 0);
        man.reset();
    }
    void attach(int samples)
    {
        in.assign(static_cast<std::size_t>(samples), 0.25f);
        left.assign(static_cast<std::size_t>(samples), 0.0f);
        right.assign(static_cast<std::size_t>(samples), 0.0f);
        QZ_ProcessState& state = *man.getProcessState();
        state.blockLength = samples;
        state.inputs[0] = state.inputs[1] = in.data();
        state.outputs[0] = left.data();
        state.outputs[1] = right.data();
    }
    QZ_AudioMan man{nullptr, 8, 0};
    std::vector<float> in, left, right;
};

void BM_stereoPath(benchmark::State& state)
{
    Instance instance(true);
    const int samples = static_cast<int>(state.range(0));
    instance.attach(samples);
    for (auto _ : state)
        instance.man.process();
    state.SetItemsProcessed(state.iterations() * samples);
}
BENCHMARK(BM_stereoPath)->Arg(64)->Arg(100)->Arg(512);

void BM_alignedPath(benchmark::State& state)
{
    Instance instance(false);
    const int samples = static_cast<int>(state.range(0));
    instance.attach(samples);
    for (auto _ : state)
        instance.man.process();
    state.SetItemsProcessed(state.iterations() * samples);
}
BENCHMARK(BM_alignedPath)->Arg(64)->Arg(512);

void BM_outputMeters(benchmark::State& state)
{
    Instance instance(false);
    const int samples = static_cast<int>(state.range(0));
    instance.attach(samples);
    // A tone whose peak is met every period and decays in between, as a held voice's is.
    for (int i = 0; i < samples; ++i)
    {
        const float x = static_cast<float>(i % 37) / 37.0f - 0.5f;
        instance.left[static_cast<std::size_t>(i)] = x;
        instance.right[static_cast<std::size_t>(i)] = -0.5f * x;
    }
    QZ_AudioMan::useWideMeters(state.range(1) != 0);
    for (auto _ : state)
        instance.man.measureLevels(1, 2, samples);
    QZ_AudioMan::useWideMeters(true);
    state.SetItemsProcessed(state.iterations() * samples);
}
BENCHMARK(BM_outputMeters)->ArgNames({"samples", "wide"})->Args({256, 1})->Args({256, 0})->Args({32, 1})->Args({32, 0});

void BM_midiQueue(benchmark::State& state)
{
    Instance instance(true);
    const int events = static_cast<int>(state.range(0));
    for (auto _ : state)
    {
        // Arriving out of order, as several host threads may deliver them.
        for (int i = 0; i < events; ++i)
            instance.man.queueMidiEvent(0, i, 60.0f, 1.0f, static_cast<unsigned>((i * 37) % 512));
        instance.man.swapMidiEventBuffers();
        instance.man.sortMidiEvents();
        for (unsigned from = 0; from < 512; from += 64)
            instance.man.dispatchMidiEvents(from, from + 64);
    }
    state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(BM_midiQueue)->Arg(0)->Arg(16)->Arg(256)->Arg(3072);

// range(0): 0 the system's monotonic clock, 1 the processor's counter (once its rate is measured).
void BM_clockRead(benchmark::State& state)
{
    const bool counter = state.range(0) != 0;
    for (int i = 0; i < 50 && counter && !QZ_Platform::counterClockMeasured(); ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        QZ_Platform::counterNanoseconds();
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(counter ? QZ_Platform::counterNanoseconds() : QZ_Platform::monotonicMicroseconds());
}
BENCHMARK(BM_clockRead)->ArgName("counter")->Arg(0)->Arg(1);
} // namespace

BENCHMARK_MAIN();
