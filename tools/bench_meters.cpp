// Cost of the polling that meters and keyboards do on every view-manager tick (25 ms): a
// multi-channel meter whose levels did not change, one whose levels change every tick, a
// chain of running-light lamps over one moving value, and the held-key poll of both keyboards.
#include "BlockViewInterface.h"
#include "QZ_View_Keyboard.h"
#include "QZ_View_KeyboardV2.h"
#include "QZ_View_Meter.h"
#include "QZ_ViewMan.h"
#include "ViewTypes.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace
{
// Drives the views' timer() by hand, so no window or running tick is involved. Each benchmark adds
// one parameter to a BlockViewInterface, builds a QZ_ViewMan on it, connects the views to that
// parameter and then polls them in the timed loop. New values are written straight into the
// parameter's storage through a raw pointer taken beforehand. The core is declared first because
// the view manager and views hold on to it, and reverse destruction order lets it go last.
void BM_multiMeterPoll(benchmark::State& state)
{
    const bool changing = state.range(0) != 0;
    BlockViewInterface core;
    const int levels = core.addBlockParameter("Out", "Multi", 0x104, 12);
    unsigned char* block = core.block(levels).data();
    // A non-zero level is set once, so the unchanged case does not poll a block that is all zeros.
    block[8] = 200;
    QZ_ViewMan viewMan(&core);
    viewMan.createDefaultObjects();
    QZ_View_Meter meter(&viewMan, QZ_Rect{0, 0, 103, 16});
    meter.setVisible(true, QZ_ViewControl::kAllLayers, false);
    meter.setEditMode(false);
    meter.connectParameterPort(QZ_View_Meter::kPortMultiMeter, core.getParameterInfo(levels, false));
    unsigned char tick = 0;
    for (auto _ : state)
    {
        // The counter runs to 255 and wraps to 0, so two successive ticks never write the same
        // byte.
        if (changing)
            block[0] = ++tick;
        meter.timer();
        benchmark::DoNotOptimize(meter.getLevels());
    }
}
BENCHMARK(BM_multiMeterPoll)->Arg(0)->Arg(1)->ArgName("changing");

void BM_runningLightChain(benchmark::State& state)
{
    const int lamps = static_cast<int>(state.range(0));
    BlockViewInterface core;
    const int level = core.addParameter("Out", "Lvl", 0.0f, k_meter, 0.0f, 1.0f);
    float* live = core.getParameterValuePointer(level);
    QZ_ViewMan viewMan(&core);
    viewMan.createDefaultObjects();
    std::vector<std::unique_ptr<QZ_View_Meter>> chain;
    for (int i = 0; i < lamps; ++i)
    {
        // Lamps are 8 wide and placed 10 apart, so they do not overlap. All of them connect to the
        // one level parameter.
        chain.push_back(std::make_unique<QZ_View_Meter>(&viewMan, QZ_Rect{float(10 * i), 0, 8, 8}));
        chain.back()->setVisible(true, QZ_ViewControl::kAllLayers, false);
        chain.back()->setEditMode(false);
        chain.back()->connectParameterPort(QZ_View_Meter::kPortValue, core.getParameterInfo(level, false));
        chain.back()->setProperty("RunningLight", 0, "Yes");
        char step[32];
        // Properties are passed as text. Each lamp gets its start and a width of 1 / lamps, so
        // together they tile 0 to 1: with 8 lamps, lamp 2 gets "0.250000" and "0.125000".
        std::snprintf(step, sizeof step, "%f", double(i) / lamps);
        chain.back()->setProperty("runningStep", 0, step);
        std::snprintf(step, sizeof step, "%f", 1.0 / lamps);
        chain.back()->setProperty("runningRange", 0, step);
    }
    float v = 0.0f;
    for (auto _ : state)
    {
        // The value stays below 1: after 76 steps it is about 0.988, and the 77th would reach
        // 1.001 and restarts at 0. With 8 lamps it stays about ten ticks within one lamp's width,
        // with 32 only two or three.
        v += 0.013f;
        if (v >= 1.0f)
            v = 0.0f;
        *live = v;
        // One iteration polls the whole chain, so the reported time is for all the lamps together,
        // not for one.
        for (auto& lamp : chain)
            lamp->timer();
    }
}
BENCHMARK(BM_runningLightChain)->Arg(8)->Arg(32)->ArgName("lamps");

template <class Keyboard>
void BM_keyboardPoll(benchmark::State& state)
{
    BlockViewInterface core;
    const int held = core.addBlockParameter("VCC", "KeyP", 0x104, 16);
    unsigned char* block = core.block(held).data();
    QZ_ViewMan viewMan(&core);
    viewMan.createDefaultObjects();
    Keyboard keyboard(&viewMan, QZ_Rect{0, 0, 720, 108});
    keyboard.setVisible(true, QZ_ViewControl::kAllLayers, false);
    keyboard.setEditMode(false);
    // The port number is QZ_View_Keyboard's for both instantiations, so QZ_View_KeyboardV2 has to
    // keep the same number for its held-key port.
    keyboard.connectParameterPort(QZ_View_Keyboard::kPortKeyPressed, core.getParameterInfo(held, false));
    unsigned char tick = 0;
    for (auto _ : state)
    {
        // The byte differs from the previous tick's every time, so this measures polling with
        // changing keys, not an idle keyboard.
        block[7] = ++tick;
        keyboard.timer();
        benchmark::DoNotOptimize(keyboard.isHeld(56));
    }
}
BENCHMARK(BM_keyboardPoll<QZ_View_Keyboard>);
BENCHMARK(BM_keyboardPoll<QZ_View_KeyboardV2>);
} // namespace

BENCHMARK_MAIN();
