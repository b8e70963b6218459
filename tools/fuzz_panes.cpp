// libFuzzer harness for skins built of panes and surfaces: the input runs as a skin through
// the view manager's interpreter with the real pane types, then the tree is shown, painted
// (offscreen images, surfaces, caches, overlay panes), its panes switch layers, take
// presses and drags and hear the highlight message, it is painted again, written back as a
// skin and read into a second editor. Skins come from theme folders that users fill
// themselves: any crash, sanitizer report, hang or runaway allocation is a fault.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_panes
//   build-fuzz/tools/zq_fuzz_panes -timeout=10 -max_len=4096 corpus/
#include "FuzzSkinEditor.h"
#include "QZ_Context.h"
#include "QZ_Platform.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Pane.h"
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
    std::int32_t opened = 1;
    root->sendMessage(0, 63, 0, &opened);
    viewMan.redrawAll();

    QZ_ViewControlList panes;
    root->findControlsOfType("Pane", &panes);
    root->findControlsOfType("CollPane", &panes);
    char layerName[] = "Layer 2";
    for (QZ_ViewControl* control : panes)
    {
        nextSeed(seed);
        const QZ_Rect b = control->getBounds();
        const QZ_Point inside{b.x + static_cast<float>(seed % 64u), b.y + static_cast<float>((seed >> 8) % 64u)};
        control->setLayer(static_cast<int>(seed >> 24) - 100);
        control->setLayer(static_cast<int>((seed >> 16) % 40u));
        if (seed & 1u)
            control->addLayer();
        control->receiveMessage(nullptr, 66, static_cast<int>(seed & 2u), layerName);
        control->mouseDown(inside, static_cast<int>(seed & 1u));
        control->mouseDrag(QZ_Point{inside.x + 500.0f, inside.y - 500.0f});
        control->mouseUp(inside);
        if (auto* pane = dynamic_cast<QZ_View_Pane*>(control))
            pane->invalidateCache();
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
