// Costs of the drawing context's hot loops: the blend modes per pixel, the polygon fill, the
// image transfers (straight copy, nearest, bilinear), the cubic resampler, the whole-image
// filters, the compressed image data of the cable cache, the noise textures, and the lit
// primitives and filter controls (per pixel, per light, per occluder).
#include "QZ_Context.h"
#include "QZ_Noise.h"
#include "QZ_ViewGraphicFilters.h"
#include "QZ_ViewLight.h"
#include "QZ_ViewPrimitive.h"
#include "QZ_ViewCompressedImageData.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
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

// Settings the benchmarks reach directly.
struct BenchLight : QZ_ViewLight
{
    BenchLight(float gx, float gy, float soft) : QZ_ViewLight(nullptr, QZ_Rect{gx, gy, 0, 0})
    {
        z = 10.0f;
        size = soft;
    }
};
struct BenchPrimitive : QZ_ViewPrimitive
{
    BenchPrimitive(int shape, const QZ_Rect& r) : QZ_ViewPrimitive(nullptr, r)
    {
        baseShape = shape;
        capStyle = kDome;
        bevel = 0.3f;
        radius = 0.4f;
    }
};

// One ray per pixel of a 128 x 128 image; every lit hit asks each light, which casts a shadow
// ray against the other primitives. Args: base shape, lights, extra occluders, light size.
void BM_primitiveRender(benchmark::State& state)
{
    constexpr int kImage = 128;
    QZ_Context context;
    context.setSize(kImage, kImage);
    BenchPrimitive primitive(int(state.range(0)), QZ_Rect{16, 16, 96, 96});
    std::vector<std::unique_ptr<BenchLight>> lights;
    for (int i = 0; i < state.range(1); ++i)
    {
        lights.push_back(std::make_unique<BenchLight>(20.0f + 30.0f * float(i), 30.0f, float(state.range(3))));
        context.addLight(lights.back().get());
    }
    std::vector<std::unique_ptr<BenchPrimitive>> occluders;
    for (int i = 0; i < state.range(2); ++i)
    {
        occluders.push_back(std::make_unique<BenchPrimitive>(QZ_ViewPrimitive::kSphere,
                                                             QZ_Rect{float(10 * i), 0, 20, 20}));
        context.addPrimitive(occluders.back().get());
    }
    context.addPrimitive(&primitive);
    for (auto _ : state)
    {
        primitive.render(&context);
        benchmark::DoNotOptimize(context.getPixels());
    }
    state.SetItemsProcessed(state.iterations() * kImage * kImage);
}
BENCHMARK(BM_primitiveRender)
    ->Args({QZ_ViewPrimitive::kBox, 0, 0, 1})
    ->Args({QZ_ViewPrimitive::kBox, 1, 0, 1})
    ->Args({QZ_ViewPrimitive::kBox, 4, 0, 1})
    ->Args({QZ_ViewPrimitive::kBox, 4, 4, 1})
    ->Args({QZ_ViewPrimitive::kBox, 4, 4, 3})
    ->Args({QZ_ViewPrimitive::kSphere, 4, 4, 1})
    ->Args({QZ_ViewPrimitive::kCylinder, 4, 4, 1});

void BM_renderSphere(benchmark::State& state)
{
    QZ_Context context;
    context.setSize(kSize, kSize);
    BenchLight light(40, 40, 1);
    context.addLight(&light);
    BenchPrimitive primitive(QZ_ViewPrimitive::kSphere, QZ_Rect{0, 0, float(kSize), float(kSize)});
    for (auto _ : state)
    {
        primitive.renderSphere(&context, 0, kSize / 2.0f, kSize / 2.0f, kSize / 2.0f - 2.0f, 0);
        benchmark::DoNotOptimize(context.getPixels());
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
BENCHMARK(BM_renderSphere);

// The filter controls' effects on a 256 x 256 image.
struct BenchBump : QZ_View_BumpFilter
{
    BenchBump() : QZ_View_BumpFilter(nullptr, QZ_Rect{}) {}
};
struct BenchShadow : QZ_View_Shadow
{
    BenchShadow() : QZ_View_Shadow(nullptr, QZ_Rect{})
    {
        highLight = 1.5f;
        shade = 1.5f;
        depth = 0.5f;
        softness = 0.5f;
    }
};

void BM_bumpFilter(benchmark::State& state)
{
    BenchBump bump;
    runFilter(state, [&bump](QZ_Context& c) { bump.applyBump(&c); });
}
BENCHMARK(BM_bumpFilter);

void BM_shadowFilter(benchmark::State& state)
{
    BenchShadow shadow;
    runFilter(state, [&shadow](QZ_Context& c) { shadow.paintShadow(&c, nullptr); });
}
BENCHMARK(BM_shadowFilter);
} // namespace

BENCHMARK_MAIN();
