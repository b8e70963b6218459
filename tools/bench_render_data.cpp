// Cost on the audio thread of handing curves to a multi data graph: one frame of four curves
// of 512 points each, begun, filled and published, with and without a graph holding a frame.
#include "QZ_RenderData.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
void BM_RenderDataFrame(benchmark::State& state)
{
    const int points = static_cast<int>(state.range(0));
    QZ_RenderDataProducer producer(4, points);
    std::vector<float> xy(static_cast<std::size_t>(2 * points), 0.25f);
    for (auto _ : state)
    {
        if (producer.beginFrame())
        {
            for (int i = 0; i < 4; ++i)
                producer.setCurve(i, 0, i, xy.data(), points);
            producer.publish(4);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 4 * points);
}
BENCHMARK(BM_RenderDataFrame)->Arg(64)->Arg(512)->Arg(4096);

void BM_RenderDataFrameWhileHeld(benchmark::State& state)
{
    QZ_RenderDataProducer producer(4, 512);
    std::vector<float> xy(1024, 0.25f);
    producer.beginFrame();
    producer.publish(0);
    const QZ_RenderDataProducer::Reader reader(producer.identity());
    for (auto _ : state)
    {
        if (producer.beginFrame())
        {
            for (int i = 0; i < 4; ++i)
                producer.setCurve(i, 0, i, xy.data(), 512);
            producer.publish(4);
        }
        benchmark::DoNotOptimize(reader.record());
    }
}
BENCHMARK(BM_RenderDataFrameWhileHeld);
} // namespace

BENCHMARK_MAIN();
