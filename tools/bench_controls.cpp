// Cost of drawing the graphic control (offscreen composition of a 64 x 64 image scaled into
// 128 x 128, plain, through the filters, and with procedural noise) and of drawing a value
// display. The editor redraws these on the GUI thread every time they change; the figures
// show how much of the 25 ms tick they take. Run by hand, never by ctest:
//   build/tools/zq_bench_controls
#include "QZ_AGG_Context.h"
#include "QZ_Graphic.h"
#include "QZ_Platform.h"
#include "QZ_ViewGraphicControl.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Display.h"
#include "ViewTypes.h"

#include <benchmark/benchmark.h>

namespace
{
void silent(const char*) {}

// A 64 x 64 image: a red square.
class SquareGraphic : public QZ_Graphic
{
public:
    explicit SquareGraphic(QZ_ViewMan* viewMan) : QZ_Graphic(viewMan, 0)
    {
        setName("square");
        setWidth(64);
        setHeight(64);
    }
    void drawState(QZ_Context* context, const QZ_Rect& r, float, float, float, QZ_Colour*, QZ_Colour*) override
    {
        context->setColourHex(0xFF2020FFu);
        QZ_Rect area = r;
        context->fillRect(&area);
    }
};

struct Editor
{
    Editor()
    {
        QZ_Platform::setDebugSink(&silent);
        viewMan.createDefaultObjects();
        image = new SquareGraphic(&viewMan);
        viewMan.addGraphic(image);
    }
    QZ_ViewMan viewMan{nullptr};
    SquareGraphic* image = nullptr;
    QZ_AGG_Context screen{256, 256};
};

// Argument: 0 plain, 1 blur, brightness/contrast and gamma, 2 Perlin and cellular noise.
void graphicControlDraw(benchmark::State& state)
{
    Editor e;
    QZ_ViewGraphicControl control(&e.viewMan, QZ_Rect{0, 0, 128, 128});
    control.setGraphic(e.image, 1);
    control.setSetting(0, 1.5f);
    if (state.range(0) == 1)
    {
        control.setSetting(1, 3.0f);
        control.setSetting(2, 0.3f);
        control.setSetting(4, 1.4f);
    }
    if (state.range(0) == 2)
    {
        control.setSetting(7, 4.0f);
        control.setSetting(8, 1.5f);
    }
    for (auto _ : state)
        control.draw(&e.screen);
}
BENCHMARK(graphicControlDraw)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void valueDisplayDraw(benchmark::State& state)
{
    Editor e;
    QZ_View_Display display(&e.viewMan, QZ_Rect{10, 10, 64, 12});
    display.setColour(e.viewMan.getColour("grey"), 0);
    display.setColour(e.viewMan.getColour("white"), 1);
    for (auto _ : state)
        display.draw(&e.screen);
}
BENCHMARK(valueDisplayDraw)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
