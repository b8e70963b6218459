// Costs of a pane's paint pass over 16 filled child panes into a 256 x 256 editor image: drawn
// directly, through the offscreen image every pass, and through the offscreen image while
// its cache holds (one size check and one composite).
#include "QZ_AGG_Context.h"
#include "QZ_Colour.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Pane.h"
#include "ViewTypes.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr float kSide = 256.0f;

struct Scene
{
    QZ_ViewMan viewMan{nullptr};
    QZ_AGG_Context screen{static_cast<int>(kSide), static_cast<int>(kSide)};
    QZ_View_Pane* pane = new QZ_View_Pane(&viewMan, QZ_Rect{0, 0, kSide, kSide});
    QZ_Rect everything{0, 0, kSide, kSide};

    explicit Scene(int mode)
    {
        auto* colour = new QZ_Colour(&viewMan, "fill", 0x3060a0c0u);
        viewMan.addColour(colour);
        viewMan.registerControl(pane, false);
        pane->setColour(colour, 0);
        for (int i = 0; i < 16; ++i)
        {
            const float x = static_cast<float>(i % 4) * 64.0f;
            const float y = static_cast<float>(i / 4) * 64.0f;
            auto* child = new QZ_View_Pane(&viewMan, QZ_Rect{x + 4.0f, y + 4.0f, 56.0f, 56.0f});
            pane->addControl(child, QZ_ViewControl::kAllLayers, false);
            child->setColour(colour, 0);
        }
        if (mode > 0)
            pane->setProperty("useOffscreen", 0, "YES");
        if (mode == 1)
            pane->setProperty("keepOffscreenCached", 0, "NO");
        pane->setEditMode(false);
        pane->setVisible(true, QZ_ViewControl::kAllLayers, false);
    }
};

// Range: 0 direct, 1 offscreen without cache, 2 offscreen with cache.
void BM_panePass(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        scene.pane->drawTree(&scene.screen, &scene.everything, true, false, false);
        benchmark::DoNotOptimize(scene.screen.getPixels());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kSide * kSide));
}
BENCHMARK(BM_panePass)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
