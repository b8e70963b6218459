// libFuzzer harness for the settings that skins hand to the lights, shaded primitives and
// filter controls: every property of each control takes its value from the input (floats
// as raw bits, so NaN, infinities and huge values come too), then the primitives render with
// the lights as occluders and the filters run over their parent's image, as a pane's drawing
// pass would. Any crash, sanitizer report or slow input is a fault: skin files come from
// theme folders that users fill themselves.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_lighting
//   build-fuzz/tools/zq_fuzz_lighting -timeout=5 -max_len=2048 corpus/
#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_Noise.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_ViewControl.h"
#include "QZ_ViewGraphicFilters.h"
#include "QZ_ViewLight.h"
#include "QZ_ViewMan.h"
#include "QZ_ViewPrimitive.h"
#include "ViewTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
constexpr int kImage = 24;

struct Input
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    std::uint32_t word()
    {
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i)
            w = (w << 8) | (at < size ? data[at++] : 0u);
        return w;
    }
    float number()
    {
        const std::uint32_t w = word();
        float f;
        std::memcpy(&f, &w, sizeof f);
        return f;
    }
};

// A parent with an offscreen image of its own size, placed as panes place theirs.
struct Pane : QZ_ViewControl
{
    QZ_Context image;
    Pane(QZ_ViewMan* viewMan) : QZ_ViewControl(viewMan, QZ_Rect{10, 20, kImage, kImage})
    {
        container = true;
        image.setSize(kImage, kImage);
        image.setOrigin(-10.0f, -20.0f);
    }
    QZ_Context* getOffScreenContext() override { return &image; }
};

void fillProperties(QZ_ViewControl* control, Input& in)
{
    QZ_PropertyDescriptor table[kQZ_MaxProperties];
    const int count = control->getProperties(table);
    for (int i = 0; i < count; ++i)
    {
        QZ_PropertyDescriptor& d = table[i];
        switch (d.type)
        {
        case QZ_PropertyDescriptor::kFloat:
            *static_cast<float*>(d.value) = in.number();
            break;
        case QZ_PropertyDescriptor::kInt:
            *static_cast<std::int32_t*>(d.value) = static_cast<std::int32_t>(in.word());
            break;
        case QZ_PropertyDescriptor::kBool:
            *static_cast<bool*>(d.value) = (in.word() & 1u) != 0;
            break;
        default:
            break;
        }
    }
}

void makeLive(QZ_ViewControl* control)
{
    control->setState(0);
    control->setVisible(true, QZ_ViewControl::kAllLayers, false);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Input in{data, size};
    QZ_ViewMan viewMan(nullptr);
    viewMan.addColour(new QZ_Colour(&viewMan, "white", 0xffffffffu));
    auto* gradient = new QZ_Colour(&viewMan, "GRADIENT");
    viewMan.addColour(gradient);

    auto* pane = new Pane(&viewMan);
    makeLive(pane);
    QZ_ViewControl* children[] = {
        new QZ_ViewLight(&viewMan, QZ_Rect{in.number(), in.number(), 10, 10}),
        new QZ_ViewLight(&viewMan, QZ_Rect{15, 25, 4, 4}),
        new QZ_ViewPrimitive(&viewMan, QZ_Rect{12, 22, 20, 16}),
        new QZ_ViewPrimitive(&viewMan, QZ_Rect{in.number(), in.number(), in.number(), in.number()}),
        new QZ_View_StandardFilter(&viewMan, QZ_Rect{}),
        new QZ_View_BumpFilter(&viewMan, QZ_Rect{}),
        new QZ_View_Shadow(&viewMan, QZ_Rect{}),
        new QZ_View_PNoise(&viewMan, QZ_Rect{}),
    };
    for (QZ_ViewControl* child : children)
    {
        pane->addControl(child, QZ_ViewControl::kAllLayers, false);
        makeLive(child);
        fillProperties(child, in);
        if ((in.word() & 3u) == 0)
            child->setColour(gradient, 0);
    }

    for (int y = 0; y < kImage; ++y)
        for (int x = 0; x < kImage; ++x)
            pane->image.setPixel(x, y, QZ_Pixel::fromWord(in.word() | 0x01000000u));

    QZ_ViewPrimitive::addLightsAndPrimitives(&pane->image, children[0]);
    auto* primitive = static_cast<QZ_ViewPrimitive*>(children[2]);
    primitive->render(&pane->image);
    static_cast<QZ_ViewPrimitive*>(children[3])->render(&pane->image);
    primitive->renderSphere(&pane->image, 0, in.number(), in.number(), in.number(), 0);

    QZ_Rect everything{0, 0, 1000, 1000};
    for (int i = 4; i < 8; ++i)
        children[i]->drawTree(&pane->image, &everything, true, false, false);

    (void)cellularNoise(in.number(), in.number(), static_cast<int>(in.word()), QZ_squaredDistance);
    (void)perlinNoise2D(in.number(), in.number(), in.number(), in.number(), static_cast<int>(in.word() & 15u));

    delete pane;
    return 0;
}
