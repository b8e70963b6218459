// Costs of the engine's per-chunk work: a circuit running its children with ramped controller
// lanes, a child's on/off crossfade, the note scheduler's queue and allocation, the MultiCore
// worker pool's hand-over alone (jobs that touch no shared data) and a cache line's round trip
// between two cores.
#include "QZ_AudioMan.h"
#include "QZ_AudioObject.h"
#include "QZ_CircuitObject.h"
#include "QZ_ProcessState.h"
#include "QZ_VoiceWorkerPool.h"
#include "note_scheduler.h"

#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdint>
#include <emmintrin.h>
#include <thread>

namespace
{
class Gain : public QZ_AudioObject
{
public:
    Gain(QZ_AudioMan* manager, const char* name, int flags) : QZ_AudioObject(manager, name)
    {
        update(flags, 0, 2, 1, 1);
    }
    int getVoiceDataSize() override { return 16; }
    int getGlobalDataSize() override { return 16; }
    QZ_ProcessFunction getProcessFunction(QZ_ProcessState*) override { return &Gain::run; }
    static void run(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state)
    {
        for (int c = 0; c < 2; ++c)
        {
            float* y = state->workArea + 64 * (slot->outputChannel + c) + 16 * *start;
            for (int k = 0; k < 16 * *count; ++k)
                y[k] *= 0.5f;
        }
    }
};

struct Engine
{
    explicit Engine(int children)
    {
        for (int i = 0; i < children; ++i)
            man.addModule(new Gain(&man, i == 0 ? "FX: Fx" : "G: Gain", i == 0 ? QZ_AudioObject::kSwitchable : 0));
        man.layoutModules();
        QZ_CircuitObject* main = man.getMainCircuit();
        slot.object = main;
        slot.voiceData = main->getVoiceData(0);
        slot.globalData = main->getGlobalData();
        slot.process = main->getProcessFunction(man.getProcessState());
    }
    void chunk()
    {
        int start = 0;
        int count = 4;
        slot.process(&start, &count, &slot, man.getProcessState());
    }
    QZ_AudioMan man{nullptr, 2, 0};
    QZ_ProcessSlot slot{};
};

void BM_circuitChunk(benchmark::State& s)
{
    Engine engine(static_cast<int>(s.range(0)));
    float wheel = 0.0f;
    for (auto _ : s)
    {
        wheel = wheel > 0.5f ? 0.0f : 1.0f;
        engine.man.getMainCircuit()->receiveEvent(3, 0, 0.0f, wheel, 0);
        engine.chunk();
    }
}
BENCHMARK(BM_circuitChunk)->Arg(1)->Arg(8)->Arg(32);

void BM_crossfadeChunk(benchmark::State& s)
{
    Engine engine(1);
    QZ_ProcessSlot& child = engine.man.getMainCircuit()->globalHeader()->slots[0];
    for (auto _ : s)
    {
        child.flags = (511 << 16) | 2; // a fade-out starting over
        engine.chunk();
    }
}
BENCHMARK(BM_crossfadeChunk);

void BM_schedulerChord(benchmark::State& s)
{
    note_scheduler scheduler;
    scheduler.setVoiceCount(16, false);
    for (auto _ : s)
    {
        for (int k = 0; k < 8; ++k)
            scheduler.putEvent(60 + k, 100, k);
        while (scheduler.nextEvent(1024)->key >= 0)
            ;
        for (int k = 0; k < 8; ++k)
            scheduler.putEvent(60 + k, 0, 200 + k);
        while (scheduler.nextEvent(1024)->key >= 0)
            ;
    }
}
BENCHMARK(BM_schedulerChord);

// A job of about as much work as one held voice of the default sound in a 64-sample call: a
// chain of dependent multiplications, on a line of the executor's own.
struct alignas(64) JobSink
{
    float value = 1.0f;
};
JobSink jobSinks[QZ_VoiceWorkerPool::kMaxWorkers + 1];

void spinJob(void* /*context*/, int /*job*/, int executor)
{
    float x = jobSinks[executor].value;
    for (int i = 0; i < 400; ++i)
        x = x * 0.999999f + 1e-7f;
    jobSinks[executor].value = x;
}

// range(0): jobs per batch; range(1): 0 all on the calling thread, 1 shared with one worker.
// With one worker the batch's ideal is half the time alone; the rest is the hand-over (the
// wake-free spin, the claim and the wait for the last job). Pin it to two cores:
// taskset -c 0,1 build/tools/zq_bench_engine --benchmark_filter=workerPool
void BM_workerPoolBatch(benchmark::State& s)
{
    const int jobs = static_cast<int>(s.range(0));
    const bool shared = s.range(1) != 0;
    QZ_VoiceWorkerPool pool(1, &spinJob, nullptr, nullptr);
    pool.openBlock();
    for (auto _ : s)
    {
        if (shared)
            pool.runBatch(jobs);
        else
            pool.runAlone(jobs);
    }
    pool.closeBlock();
    benchmark::DoNotOptimize(jobSinks[0].value);
    benchmark::DoNotOptimize(jobSinks[1].value);
}
BENCHMARK(BM_workerPoolBatch)->ArgNames({"jobs", "worker"})->ArgsProduct({{2, 16}, {0, 1}})->UseRealTime();

// One cache line handed to another thread and back: what every hand-over of a batch and every
// line the two cores both write costs. Between cores that share a cache it is of the order of
// 100 ns; between dies or sockets, or virtual cores that a hypervisor places that way, several
// times as much, and MultiCore then gains little. Run it under the same taskset as the render.
void BM_coreRoundTrip(benchmark::State& s)
{
    // An odd value asks, the next even one answers: the line stays even until the next ask.
    alignas(64) std::atomic<std::uint32_t> line{0};
    alignas(64) std::atomic<bool> stop{false};
    std::thread echo([&] {
        while (!stop.load(std::memory_order_relaxed))
        {
            const std::uint32_t now = line.load(std::memory_order_acquire);
            if (now & 1u)
                line.store(now + 1u, std::memory_order_release);
            else
                _mm_pause();
        }
    });
    std::uint32_t next = 1;
    for (auto _ : s)
    {
        line.store(next, std::memory_order_release);
        while (line.load(std::memory_order_acquire) != next + 1u)
            _mm_pause();
        next += 2;
    }
    stop.store(true);
    echo.join();
}
BENCHMARK(BM_coreRoundTrip)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
