// Cost of the EQ view's curve, which is rebuilt from the band values on every draw: the six
// band shapes on their own and a whole six-band curve with its fill offsets, at design scale
// and wider.
#include "QZ_View_GenericEQ_View.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
void BM_bandShape(benchmark::State& state)
{
    const int code = static_cast<int>(state.range(0));
    const int n = 101;
    std::vector<QZ_Point> points(n);
    for (auto _ : state)
    {
        QZ_EQBandShapes::addShape(points.data(), n, 50.0f, 12.0f, 30.0f, code, 1.0f, 1.0f);
        benchmark::DoNotOptimize(points.data());
    }
}
BENCHMARK(BM_bandShape)->DenseRange(0, 5)->ArgName("code");

// What one draw computes: the curve and the scratch offsets of every band.
void BM_sixBandCurve(benchmark::State& state)
{
    const int scale = static_cast<int>(state.range(0));
    const int n = 101 * scale;
    const float s = static_cast<float>(scale);
    std::vector<QZ_Point> curve(n), scratch(n + 2);
    const int types[6] = {2, 0, 0, 0, 0, 4};
    const float freqs[6] = {10, 25, 40, 60, 75, 90}, gains[6] = {3, -6, 9, -3, 6, -2}, widths[6] = {0, 20, 40, 60, 80, 100};
    for (auto _ : state)
    {
        for (int j = 0; j < n; ++j)
            curve[j] = {20.0f + 2.0f * j, 58.0f};
        for (int i = 0; i < 6; ++i)
        {
            for (int j = 1; j <= n; ++j)
                scratch[j].y = 0.0f;
            QZ_EQBandShapes::addShape(scratch.data() + 1, n, freqs[i] * s, 2.0f * gains[i], widths[i], types[i], s, s);
            for (int j = 0; j < n; ++j)
                curve[j].y += scratch[j + 1].y;
        }
        benchmark::DoNotOptimize(curve.data());
    }
}
BENCHMARK(BM_sixBandCurve)->Arg(1)->Arg(2)->Arg(4)->ArgName("scale");
} // namespace

BENCHMARK_MAIN();
