// libFuzzer harness for skins with racks, layer selectors and composite views: the input runs
// as a skin through the view manager's interpreter with the real types, then the tree is
// shown and painted (composition with every mask mode and effect the skin names), racks lay
// out, scroll and show, hide and select units by name, selectors take clicks and values,
// composite views switch layers and bind the inspector, and the tree is painted again,
// written back as a skin and read into a second editor. Skins come from theme folders that
// users fill themselves: any crash, sanitizer report, hang or runaway allocation is a fault.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_containers
//   build-fuzz/tools/zq_fuzz_containers -timeout=10 -max_len=4096 corpus/
#include "FuzzSkinEditor.h"
#include "QZ_CompositeView.h"
#include "QZ_Context.h"
#include "QZ_Platform.h"
#include "QZ_ViewMan.h"
#include "QZ_View_LayerSelector.h"
#include "QZ_View_Pane.h"
#include "QZ_View_Rack.h"
#include "ViewTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace
{
void exercise(FuzzSkinViewMan<>& viewMan, QZ_View_Pane* root, std::uint32_t seed)
{
    root->setEditMode(false);
    root->setVisible(true, QZ_ViewControl::kAllLayers, true);
    root->sendMessage(0, 63, 0, nullptr);
    viewMan.redrawAll();

    QZ_ViewControlList racks;
    root->findControlsOfType("Rack", &racks);
    for (QZ_ViewControl* control : racks)
    {
        auto* rack = dynamic_cast<QZ_View_Rack*>(control);
        if (!rack)
            continue;
        const QZ_Rect b = rack->getBounds();
        for (int tick = 0; tick < 4; ++tick)
        {
            rack->timer();
            rack->mouseWheel(static_cast<float>(static_cast<int>(nextSeed(seed) % 7u) - 3), 0);
            const char* unit = rack->getLayerName(static_cast<int>(nextSeed(seed) % 34u) - 1);
            char name[32] = "RackUnit 1";
            if (unit)
                std::snprintf(name, sizeof name, "%s", unit);
            rack->receiveMessage(nullptr, 28, static_cast<int>(nextSeed(seed) % 3u), name);
            rack->receiveMessage(nullptr, 66, 1, name);
            if (QZ_ViewControl* first = dynamic_cast<QZ_ViewControl*>(rack->getFirstChild()))
                rack->receiveMessage(first, 86, 0, name);
        }
        const QZ_Point bar{b.x + b.w - 3.0f, b.y + static_cast<float>(nextSeed(seed) % 64u)};
        if (rack->mouseDown(bar, 0))
            rack->mouseDrag(QZ_Point{bar.x, bar.y + static_cast<float>(nextSeed(seed) % 400u) - 200.0f});
        rack->timer();
    }

    QZ_ViewControlList selectors;
    root->findControlsOfType("LayerSelector", &selectors);
    for (QZ_ViewControl* control : selectors)
    {
        const QZ_Rect b = control->getBounds();
        control->mouseDown(QZ_Point{b.x + static_cast<float>(nextSeed(seed) % 256u) - 20.0f,
                                    b.y + static_cast<float>(nextSeed(seed) % 64u) - 20.0f},
                           0);
        float value = static_cast<float>(static_cast<int>(nextSeed(seed) % 40u) - 5) * 0.5f;
        control->setParameterValue(0, &value);
    }

    QZ_ViewControlList views;
    root->findControlsOfType("CompositeView", &views);
    for (QZ_ViewControl* control : views)
    {
        control->setLayer(static_cast<int>(nextSeed(seed) % 40u) - 4);
        if (nextSeed(seed) & 1u)
            control->addLayer();
        control->showInspector();
        if (auto* view = dynamic_cast<QZ_CompositeView*>(control))
            view->composeLayers();
        control->timer();
    }
    viewMan.redrawAll();
    root->setEditMode(true);
    viewMan.redrawAll();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    quietFuzzOutput();

    std::uint32_t seed = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        seed = (seed ^ data[i]) * 16777619u;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string skin;
    {
        FuzzSkinViewMan<> first;
        QZ_View_Pane* root = first.makeRoot();
        first.interpretScript(text.c_str(), static_cast<std::int32_t>(text.size()), true);
        exercise(first, root, seed);
        skin = writtenSkin(root);
    }
    FuzzSkinViewMan<> second;
    QZ_View_Pane* root = second.makeRoot();
    second.interpretScript(skin.c_str(), static_cast<std::int32_t>(skin.size()), true);
    exercise(second, root, seed);
    return 0;
}
