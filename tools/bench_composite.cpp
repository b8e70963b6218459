// Costs of a composite view's composition, which runs on every paint that meets the view:
// 256 x 256 with one plain layer of 16 filled panes, and with four layers (normal, masked
// with blur, shadow, bump) of 16 panes each.
#include "QZ_AGG_Context.h"
#include "QZ_Colour.h"
#include "QZ_CompositeView.h"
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
    QZ_CompositeView* view = new QZ_CompositeView(&viewMan, QZ_Rect{0, 0, kSide, kSide});

    explicit Scene(int layerCount)
    {
        auto* colour = new QZ_Colour(&viewMan, "fill", 0x3060a0c0u);
        viewMan.addColour(colour);
        viewMan.registerControl(view, false);
        for (int layer = 0; layer < layerCount; ++layer)
        {
            if (layer > 0)
                view->setProperty("layer", layer, "L");
            for (int i = 0; i < 16; ++i)
            {
                const float x = static_cast<float>(i % 4) * 64.0f + static_cast<float>(layer) * 5.0f;
                const float y = static_cast<float>(i / 4) * 64.0f;
                auto* child = new QZ_View_Pane(&viewMan, QZ_Rect{x + 4.0f, y + 4.0f, 40.0f, 40.0f});
                view->addControl(child, 1u << layer, false);
                child->setColour(colour, 0);
            }
        }
        if (layerCount > 1)
        {
            QZ_CompositeView::Layer* L = view->getLayer(1);
            L->maskMode = QZ_CompositeView::kMaskMasked;
            L->fxType[0] = QZ_CompositeView::kFxBlur;
            L->fxParam[0][0] = 50;
            L = view->getLayer(2);
            L->fxType[0] = QZ_CompositeView::kFxShadow;
            for (int j = 0; j < 4; ++j)
                L->fxParam[0][j] = 50;
            L = view->getLayer(3);
            L->fxType[0] = QZ_CompositeView::kFxBump;
            for (int j = 0; j < 4; ++j)
                L->fxParam[0][j] = 50;
        }
        view->setEditMode(false);
        view->setVisible(true, QZ_ViewControl::kAllLayers, false);
    }
};

// Range: the number of layers (1 plain, 4 with masks and effects).
void BM_composeLayers(benchmark::State& state)
{
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        scene.view->composeLayers();
        benchmark::DoNotOptimize(scene.view->getOffScreenContext()->getPixels());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kSide * kSide));
}
BENCHMARK(BM_composeLayers)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
