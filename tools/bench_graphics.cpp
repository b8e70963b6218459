// Costs of the drawing context's hot loops: the blend modes per pixel, the polygon fill, the
// image transfers (straight copy, nearest, bilinear), the cubic resampler, the whole-image
// filters, the compressed image data of the cable cache and the noise textures.
#include "QZ_Context.h"
#include "QZ_Noise.h"
#include "QZ_ViewCompressedImageData.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
constexpr int kSize = 256;

void fillPattern(QZ_Context& context)
{
    for (int y = 0; y < context.getHeight(); ++y)
        for (int x = 0; x < context.getWidth(); ++x)
        {
            const std::uint8_t a = std::uint8_t(64 + (x * 3 + y * 5) % 192);
            context.setPixel(x, y, QZ_Pixel{std::uint8_t(a * x / kSize), std::uint8_t(a * y / kSize), std::uint8_t(a / 3), a});
        }
}

void BM_blendMode(benchmark::State& state)
{
    const int mode = int(state.range(0));
    std::vector<QZ_Pixel> destination(kSize * kSize, QZ_Pixel{90, 60, 30, 200});
    std::vector<QZ_Pixel> source(kSize * kSize);
    for (int i = 0; i < kSize * kSize; ++i)
        source[i] = QZ_Pixel{std::uint8_t(i % 97), std::uint8_t(i % 53), std::uint8_t(i % 31), std::uint8_t(100 + i % 100)};
    for (auto _ : state)
    {
        for (int i = 0; i < kSize * kSize; ++i)
            destination[i].blend(source[i], mode);
        benchmark::DoNotOptimize(destination.data());
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_blendMode)->DenseRange(1, 10);

void BM_fillPolygon(benchmark::State& state)
{
    QZ_Context context;
    context.setSize(kSize, kSize);
    context.setColourRGBA(0.2f, 0.5f, 0.8f, 0.7f);
    const int corners = int(state.range(0));
    std::vector<QZ_Point> points;
    for (int i = 0; i < corners; ++i)
    {
        const float angle = 6.2831855f * float(i) / float(corners);
        const float radius = (i & 1) ? 120.0f : 60.0f;
        points.push_back({128.0f + radius * std::cos(angle), 128.0f + radius * std::sin(angle)});
    }
    for (auto _ : state)
        context.fillPolygon(points.data(), int(points.size()), nullptr);
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_fillPolygon)->Arg(8)->Arg(64)->Arg(1024);

void BM_strokeCircle(benchmark::State& state)
{
    QZ_Context context;
    context.setSize(kSize, kSize);
    context.setColourRGBA(1, 1, 1, 1);
    QZ_Point centre{128, 128};
    for (auto _ : state)
        context.strokeCircle(&centre, 100.0f, 3.0f);
}
BENCHMARK(BM_strokeCircle);

void BM_transfer(benchmark::State& state)
{
    QZ_Context source;
    source.setSize(kSize / 2 * int(state.range(1)), kSize / 2 * int(state.range(1)));
    fillPattern(source);
    QZ_Context target;
    target.setSize(kSize, kSize);
    QZ_Rect rect{0, 0, float(kSize), float(kSize)};
    const int mode = int(state.range(0));
    for (auto _ : state)
        source.drawInto(&target, &rect, mode);
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
// (mode, source size in half images): same size with mode 1 copies, with mode 2 takes the
// nearest path; half size takes the bilinear path.
BENCHMARK(BM_transfer)->Args({1, 2})->Args({2, 2})->Args({1, 1});

void BM_resampleCubic(benchmark::State& state)
{
    QZ_Context source;
    source.setSize(kSize / 2, kSize / 2);
    fillPattern(source);
    source.setScaleAlgorithm(int(state.range(0)));
    QZ_Context target;
    target.setSize(kSize, kSize);
    QZ_Rect rect{0, 0, float(kSize), float(kSize)};
    for (auto _ : state)
        source.resampleInto(&target, &rect, 1);
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_resampleCubic)->Arg(0)->Arg(3);

// One filter over a 256 x 256 image; the image is refilled outside the timing so every pass
// sees the same pixels.
template <typename Filter>
void runFilter(benchmark::State& state, Filter filter)
{
    QZ_Context context;
    context.setSize(kSize, kSize);
    for (auto _ : state)
    {
        state.PauseTiming();
        fillPattern(context);
        state.ResumeTiming();
        filter(context);
        benchmark::DoNotOptimize(context.getPixels());
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

void BM_fade(benchmark::State& state)
{
    runFilter(state, [](QZ_Context& c) { c.fade(0.5f); });
}
BENCHMARK(BM_fade);

void BM_blur(benchmark::State& state)
{
    runFilter(state, [](QZ_Context& c) { c.blur(0.5f, 0.0f); });
}
BENCHMARK(BM_blur);

void BM_smearRamp(benchmark::State& state)
{
    runFilter(state, [](QZ_Context& c) { c.smearRamp(0.5f, 0.5f, 0.5f, 0.5f, 0.1f, 0.1f, 0.1f, 0.1f); });
}
BENCHMARK(BM_smearRamp);

void BM_gaussianBlur(benchmark::State& state)
{
    const float radius = float(state.range(0));
    runFilter(state, [radius](QZ_Context& c) { c.gaussianBlur(radius); });
}
BENCHMARK(BM_gaussianBlur)->Arg(1)->Arg(4)->Arg(15);

void BM_brightnessContrast(benchmark::State& state)
{
    runFilter(state, [](QZ_Context& c) { c.brightnessContrast(0.1f, 0.3f); });
}
BENCHMARK(BM_brightnessContrast);

void BM_gamma(benchmark::State& state)
{
    runFilter(state, [](QZ_Context& c) { c.gamma(2.2f); });
}
BENCHMARK(BM_gamma);

void BM_addNoise(benchmark::State& state)
{
    runFilter(state, [](QZ_Context& c) { c.addNoise(0.5f, 3.0f); });
}
BENCHMARK(BM_addNoise);

void BM_adjustHsv(benchmark::State& state)
{
    runFilter(state, [](QZ_Context& c) { c.adjustHsv(30.0f, 0.8f, 1.1f); });
}
BENCHMARK(BM_adjustHsv);

// A cable-like picture: a 6-pixel-wide diagonal band on a transparent 256 x 256 image.
void fillBand(QZ_Context& context)
{
    context.clear();
    for (int y = 0; y < kSize; ++y)
        for (int x = y; x < y + 6 && x < kSize; ++x)
            context.setPixel(x, y, QZ_Pixel{200, 100, 50, 220});
}

void BM_compress(benchmark::State& state)
{
    QZ_Context picture;
    picture.setSize(kSize, kSize);
    fillBand(picture);
    QZ_ViewCompressedImageData data;
    for (auto _ : state)
    {
        data.clear();
        data.compress(&picture);
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_compress);

void BM_drawCompressed(benchmark::State& state)
{
    QZ_Context picture;
    picture.setSize(kSize, kSize);
    fillBand(picture);
    QZ_ViewCompressedImageData data;
    data.compress(&picture);
    QZ_Context target;
    target.setSize(kSize, kSize);
    for (auto _ : state)
    {
        data.drawAt(&target, 0, 0);
        benchmark::DoNotOptimize(target.getPixels());
    }
    state.SetItemsProcessed(state.iterations() * kSize * 6);
}
BENCHMARK(BM_drawCompressed);

// Two noise evaluations per pixel, `octaves` noise points each.
void BM_renderPerlinNoise(benchmark::State& state)
{
    QZ_Context context;
    context.setSize(128, 128);
    fillPattern(context);
    const int octaves = int(state.range(0));
    for (auto _ : state)
        renderPerlinNoise(&context, 1.0, 1.0, 2.0, 2.0, octaves);
    state.SetItemsProcessed(state.iterations() * 128 * 128);
}
BENCHMARK(BM_renderPerlinNoise)->Arg(1)->Arg(8);

void BM_renderCellularNoise(benchmark::State& state)
{
    QZ_Context context;
    context.setSize(128, 128);
    fillPattern(context);
    for (auto _ : state)
        renderCellularNoise(&context, 5, 4.0f);
    state.SetItemsProcessed(state.iterations() * 128 * 128);
}
BENCHMARK(BM_renderCellularNoise);
} // namespace

BENCHMARK_MAIN();
