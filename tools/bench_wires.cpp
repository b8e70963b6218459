// Costs of patch-cable drawing: building a cable's path, the flat styles on every paint (the
// whole cable and a clip that touches only its middle), the lit tube the cache worker renders,
// and the paint of a cached image. Run by hand: build/tools/zq_bench_wires.
#include "QZ_AGG_Context.h"
#include "QZ_Colour.h"
#include "QZ_ViewCompressedImageData.h"
#include "QZ_View_Wires.h"
#include "QZ_WireDrawing.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr QZ_Point kStart{40, 40};
constexpr QZ_Point kEnd{600, 300};

void BM_buildCablePath(benchmark::State& state)
{
    QZ_Point points[64];
    for (auto _ : state)
        benchmark::DoNotOptimize(QZ_Wires::buildCablePath(points, kStart, kEnd));
}
BENCHMARK(BM_buildCablePath);

// Flat styles over the whole cable; the argument is the weight (0 thick .. 3 hair, 4 natural).
void BM_drawCable(benchmark::State& state)
{
    QZ_Point points[64];
    const int n = QZ_Wires::buildCablePath(points, kStart, kEnd);
    QZ_AGG_Context context(712, 350);
    QZ_Colour colour(nullptr, "wire", 0xff8800ffu);
    QZ_Rect clip{0, 0, 712, 350};
    for (auto _ : state)
        QZ_Wires::drawCableWith(&clip, &context, points, n, &colour, int(state.range(0)), 1);
}
BENCHMARK(BM_drawCable)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_drawCableClippedToTheMiddle(benchmark::State& state)
{
    QZ_Point points[64];
    const int n = QZ_Wires::buildCablePath(points, kStart, kEnd);
    QZ_AGG_Context context(712, 350);
    QZ_Colour colour(nullptr, "wire", 0xff8800ffu);
    QZ_Rect clip{points[n / 2].x, points[n / 2].y, 8, 8};
    for (auto _ : state)
        QZ_Wires::drawCableWith(&clip, &context, points, n, &colour, 0, 1);
}
BENCHMARK(BM_drawCableClippedToTheMiddle)->Unit(benchmark::kMicrosecond);

// What the worker does per job: the lit tube, pixel by pixel, into a context of its bounds.
void BM_drawShadedCable(benchmark::State& state)
{
    QZ_Point points[64];
    const int n = QZ_Wires::buildCablePath(points, kStart, kEnd);
    QZ_Rect b;
    QZ_Wires::getPathBounds(&b, points, n);
    QZ_AGG_Context context(int(b.w) + 16, int(b.h) + 16);
    context.setOrigin(-b.x + 8, -b.y + 8);
    const float rgba[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    for (auto _ : state)
    {
        context.clear();
        QZ_Wires::drawNaturalCable(&context, points, n, rgba, true, 3.0f, QZ_View_WireIn::currentLook());
    }
}
BENCHMARK(BM_drawShadedCable)->Unit(benchmark::kMicrosecond);

// A paint of a finished cable: its compressed image written back.
void BM_paintCachedCable(benchmark::State& state)
{
    QZ_Point points[64];
    const int n = QZ_Wires::buildCablePath(points, kStart, kEnd);
    QZ_Rect b;
    QZ_Wires::getPathBounds(&b, points, n);
    QZ_AGG_Context rendered(int(b.w) + 16, int(b.h) + 16);
    rendered.clear();
    rendered.setOrigin(-b.x + 8, -b.y + 8);
    const float rgba[4] = {1.0f, 0.5f, 0.0f, 1.0f};
    QZ_Wires::drawNaturalCable(&rendered, points, n, rgba, true, 3.0f, QZ_View_WireIn::currentLook());
    QZ_ViewCompressedImageData image;
    image.compress(&rendered);
    QZ_AGG_Context scratch(int(b.w) + 16, int(b.h) + 16);
    for (auto _ : state)
    {
        scratch.clear();
        image.drawAt(&scratch, 0, 0);
    }
}
BENCHMARK(BM_paintCachedCable)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
