// Cost of one data-graph frame, which the timer renders every second tick: the spectrum's
// points from its 1024 bins drawn in "eco", and the oscilloscope's 512 points drawn with the
// pixel trails of "glow", "fire" and "wind".
#include "BlockViewInterface.h"
#include "QZ_View_DataGraph.h"
#include "QZ_ViewMan.h"
#include "ViewTypes.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace
{
void BM_frame(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const float width = static_cast<float>(state.range(1));
    BlockViewInterface core;
    const int spectrum = core.addBlockParameter("DG", "Spec", k_complex, QZ_View_DataGraph::kSpectrumBytes);
    const int scope = core.addBlockParameter("DG", "Scope", 0x104, QZ_View_DataGraph::kScopeBytes);
    unsigned char* block = core.block(spectrum).data();
    const std::int32_t size = 2048;
    const float rate = 44100.0f;
    std::memcpy(block, &size, 4);
    std::memcpy(block + 4, &rate, 4);
    for (int k = 0; k < 1024; ++k)
    {
        const float re = 2048.0f / static_cast<float>(1 + k) * (1.0f + 0.5f * std::sin(0.1f * k));
        std::memcpy(block + 8 + 4 * k, &re, 4);
    }
    QZ_ViewMan viewMan(&core);
    viewMan.createDefaultObjects();
    QZ_View_DataGraph graph(&viewMan, QZ_Rect{0.0f, 0.0f, width, 128.0f});
    // The first connected source is drawn: the oscilloscope when it is connected.
    if (mode >= 2)
        graph.connectParameterPort(QZ_View_DataGraph::kPortOscilloscope, core.getParameterInfo(scope, false));
    graph.connectParameterPort(QZ_View_DataGraph::kPortSpectrum, core.getParameterInfo(spectrum, false));
    QZ_View_DataGraph::setGraphMode(mode);
    for (auto _ : state)
    {
        graph.renderImage();
        benchmark::DoNotOptimize(graph.getImage());
    }
    QZ_View_DataGraph::setGraphMode(2);
}
BENCHMARK(BM_frame)->ArgsProduct({{0, 2, 3, 4}, {128, 512}})->ArgNames({"mode", "width"});
} // namespace

BENCHMARK_MAIN();
