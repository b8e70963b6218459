// Costs of the AGG context: solid shapes, sectors, lines, text, image drawing (direct,
// through a scaled copy, rotated), the plain 2.5x copy, PNG decoding and presenting.
#include "QZ_AGG_Context.h"
#include "QZ_AGG_Graphic.h"
#include "QZ_PlatformHeadlessWindow.h"
#include "QZ_PlatformPixelMap.h"
#include "QZ_PngDecoder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace
{
// A 64 x 64 knob image written once per process into a folder of its own, both removed at its end.
struct KnobFile
{
    std::string folder;
    std::string path;
    ~KnobFile()
    {
        // The file goes first, because rmdir removes only an empty folder.
        std::remove(path.c_str());
        ::rmdir(folder.c_str());
    }
};

std::string knobFolder()
{
    // An unset or empty TMPDIR falls back to /tmp.
    const char* temporary = std::getenv("TMPDIR");
    std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/zq-bench-agg.XXXXXX";
    // mkdtemp overwrites the six X characters in place, so `pattern` holds the real folder name
    // once it succeeds. On failure the result is an empty string.
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

std::string knobFile()
{
    // Initialised before `file`, whose initialiser builds its path from it. Being static, it is
    // also usable in the lambda without a capture.
    static const std::string folder = knobFolder();
    static const KnobFile file{folder, [] {
        std::string file = folder + "/knob.png";
        QZ_Platform::PixelMap map(64, 64);
        // Red and green are ramps that reach 63 * 4 = 252, so they fit a byte. Alpha cuts out a
        // disc of radius 30 around (32, 32): at (32, 3) the squared distance is 841 and the pixel
        // is opaque, at (32, 2) it is 900 and the pixel is clear.
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                map.setRgba(x, y, QZ_Platform::Rgba{std::uint8_t(x * 4), std::uint8_t(y * 4), 128,
                                                    std::uint8_t((x - 32) * (x - 32) + (y - 32) * (y - 32) < 900 ? 255 : 0)});
        QZ_Platform::savePng(map, file);
        return file;
    }()};
    return file.path;
}

// The knob image loaded and ready to draw. Benchmarks make one before their loop, so writing and
// loading the file are not timed.
struct Knob
{
    std::unique_ptr<QZ_AGG_Graphic> graphic;
    Knob()
    {
        const std::string file = knobFile();
        graphic = std::make_unique<QZ_AGG_Graphic>(nullptr, file.c_str(), "knob.png", 0);
        graphic->loadNow();
    }
};

void BM_fillRect(benchmark::State& state)
{
    QZ_AGG_Context context(712, 350);
    context.beginPaint();
    // With alpha at 0.8 the fill is translucent rather than a plain overwrite.
    context.setColourRGBA(0.2f, 0.3f, 0.4f, 0.8f);
    QZ_Rect rect{10.0f, 10.0f, 200.0f, 100.0f};
    for (auto _ : state)
        context.fillRect(&rect);
    // Items are pixels here and in the image benchmarks below, 20000 per fill in this case, so the
    // rate reads as pixels per second.
    state.SetItemsProcessed(state.iterations() * 200 * 100);
}
BENCHMARK(BM_fillRect);

void BM_fillArcRing(benchmark::State& state)
{
    QZ_AGG_Context context(128, 128);
    context.beginPaint();
    // An outer radius of 50 around (64, 64) spans 14 to 114, so the ring lies wholly inside the
    // 128 x 128 context.
    QZ_Point centre{64.0f, 64.0f};
    for (auto _ : state)
        context.fillArc(&centre, 40.0f, 50.0f, -135.0f, 135.0f, 0);
}
BENCHMARK(BM_fillArcRing);

void BM_drawLine(benchmark::State& state)
{
    QZ_AGG_Context context(256, 256);
    context.beginPaint();
    QZ_Point a{10.0f, 20.0f};
    QZ_Point b{240.0f, 200.0f};
    for (auto _ : state)
        context.drawLine(&a, &b, 2.0f);
}
BENCHMARK(BM_drawLine);

void BM_drawText(benchmark::State& state)
{
    QZ_AGG_Context context(200, 30);
    // Argument 0 measures text without oversampling and 1 with it. It is set before the loop, so
    // switching costs nothing in the result.
    context.setTextOversampling(state.range(0) != 0);
    context.setFontSize(11.0f);
    context.beginPaint();
    QZ_Rect rect{0.0f, 0.0f, 200.0f, 30.0f};
    for (auto _ : state)
        context.drawText("Cutoff 1234.5 Hz", &rect, 1, 1);
}
BENCHMARK(BM_drawText)->Arg(0)->Arg(1);

void BM_getTextWidth(benchmark::State& state)
{
    QZ_AGG_Context context(10, 10);
    context.setFontSize(11.0f);
    // The width is otherwise unused, so DoNotOptimize keeps the call from being dropped as dead
    // code.
    for (auto _ : state)
        benchmark::DoNotOptimize(context.getTextWidth("Cutoff 1234.5 Hz"));
}
BENCHMARK(BM_getTextWidth);

void BM_drawGraphicScaled(benchmark::State& state)
{
    Knob knob;
    QZ_AGG_Context context(128, 128);
    context.beginPaint();
    const QZ_Rect rect{0.0f, 0.0f, float(state.range(0)), float(state.range(0))};
    for (auto _ : state)
        context.drawGraphicScaled(knob.graphic.get(), rect);
    state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(0));
}
// Against the 64-pixel source, these sides give a reduction to 0.75, the original size and an
// enlargement to 1.5.
BENCHMARK(BM_drawGraphicScaled)->Arg(48)->Arg(64)->Arg(96);

// Draws through the graphic's own `draw` instead of calling the context directly. The 48-pixel
// target matches the smallest case of BM_drawGraphicScaled, so the two can be compared.
void BM_drawThroughScaledCopy(benchmark::State& state)
{
    Knob knob;
    QZ_AGG_Context context(128, 128);
    context.beginPaint();
    const QZ_Rect rect{0.0f, 0.0f, 48.0f, 48.0f};
    for (auto _ : state)
        knob.graphic->draw(&context, rect, 0.0f);
    state.SetItemsProcessed(state.iterations() * 48 * 48);
}
BENCHMARK(BM_drawThroughScaledCopy);

void BM_drawGraphicRotated(benchmark::State& state)
{
    Knob knob;
    QZ_AGG_Context context(128, 128);
    context.beginPaint();
    // The target has the image's own size, so the rotation is measured without a change of size.
    const QZ_Rect rect{0.0f, 0.0f, 64.0f, 64.0f};
    for (auto _ : state)
        context.drawGraphicRotated(knob.graphic.get(), rect, 33.0f, 0.7f);
    state.SetItemsProcessed(state.iterations() * 64 * 64);
}
BENCHMARK(BM_drawGraphicRotated);

void BM_copyGraphicFiveHalves(benchmark::State& state)
{
    Knob knob;
    QZ_AGG_Context context(256, 256);
    context.beginPaint();
    const QZ_Rect rect{0.0f, 0.0f, 60.0f, 60.0f};
    for (auto _ : state)
        context.copyGraphicFiveHalves(knob.graphic.get(), rect);
    // The rectangle is given before enlargement: 60 * 2.5 = 150 pixels a side are written, which
    // also fits the 256 x 256 context.
    state.SetItemsProcessed(state.iterations() * 150 * 150);
}
BENCHMARK(BM_copyGraphicFiveHalves);

void BM_decodePng(benchmark::State& state)
{
    // Fetched before the loop, so creating the image is not timed. Each iteration then decodes
    // from the path again.
    const std::string file = knobFile();
    QZ_Platform::PixelMap map;
    for (auto _ : state)
        QZ_PngDecoder::decodeFile(file.c_str(), 2.2, map);
    state.SetItemsProcessed(state.iterations() * 64 * 64);
}
BENCHMARK(BM_decodePng);

void BM_presentEditor(benchmark::State& state)
{
    // Declared before the context, which is given its address, so the window is destroyed after
    // the context.
    QZ_Platform::HeadlessWindow window(nullptr, 712, 350);
    // The explicit type selects the constructor taking an integer handle; the window is attached
    // separately below.
    QZ_AGG_Context context(std::intptr_t(0));
    context.setWindow(&window);
    context.setBounds(QZ_Rect{0.0f, 0.0f, 712.0f, 350.0f});
    context.beginPaint();
    QZ_Rect all{0.0f, 0.0f, 712.0f, 350.0f};
    // Nothing is painted between iterations, so the time is that of presenting the full 712 x 350
    // area alone.
    for (auto _ : state)
        context.present(&all, false);
    state.SetItemsProcessed(state.iterations() * 712 * 350);
}
BENCHMARK(BM_presentEditor);
} // namespace

BENCHMARK_MAIN();
