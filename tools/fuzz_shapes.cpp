// libFuzzer harness for the vector shapes: every shape parameter comes from skin text that
// is not range-checked on reading, and the editor nudges them further. The input picks a
// kind, the text of each of its skin properties, a target rectangle and a value; the shape is
// then drawn into a real drawing context, asked for its value polygon and nudged. Any
// sanitizer report, crash or hang is a fault.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_shapes
//   build-fuzz/tools/zq_fuzz_shapes -timeout=10 -max_len=512 corpus/
#include "FuzzBytes.h"
#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_Platform.h"
#include "QZ_RadialShapes.h"
#include "QZ_RectShapes.h"
#include "QZ_STD.h"
#include "QZ_ShapePaths.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

namespace
{
using Reader = FuzzBytes;

void silence(const char*) {}

const char* const kSkinNames[] = {"minAngle",   "maxAngle",  "innerRadius", "outerRadius", "arrowAngle",
                                  "numTicks",   "numDivs",   "tickWidth",   "divWidth",    "divLen",
                                  "shape",      "angles",    "radius",      "numEdges",    "cornerRadius",
                                  "edgeBow",    "outlineWidth", "border",   "shadowSize",  "shadowAlpha",
                                  "caption",    "width",     "height"};

QZ_Shape* makeKind(int which)
{
    switch (which % 7)
    {
    case 0: return new QZ_ShapeRotateTri(nullptr, 0);
    case 1: return new QZ_ShapeTickRing(nullptr, 0);
    case 2: return new QZ_ShapeCirc(nullptr, 0);
    case 3: return new QZ_ShapeStar(nullptr, 0);
    case 4: return new QZ_RoundRect(nullptr, 0);
    case 5: return new QZ_LolliRect(nullptr, 0);
    default: return new QZ_CaptionRect(nullptr, 0);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool quiet = (QZ_Platform::setDebugSink(&silence), true);
    (void)quiet;
    static QZ_Colour colours[4] = {};
    Reader in{data, size};
    std::unique_ptr<QZ_Shape> shape(makeKind(in.nextByte()));
    for (int i = 0; i < 4; ++i)
        colours[i].setRGBA(0x80402000u | unsigned(in.nextByte()));

    // Property lines: a name, an id and a value written as skins write numbers (or raw text).
    const int lines = in.nextByte() % 12;
    for (int i = 0; i < lines; ++i)
    {
        const char* name = kSkinNames[std::size_t(in.nextByte()) % (sizeof kSkinNames / sizeof *kSkinNames)];
        const int id = in.nextByte() % 6 - 1;
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", double(in.nextFloat()));
        shape->setProperty(name, id, text);
    }
    const int slots = shape->getNumColours();
    for (int i = 0; i < slots; ++i)
        if (in.nextByte() & 1)
            shape->setColour(i, &colours[i % 4]);

    QZ_Context context;
    context.setSize(64, 48);
    const QZ_Rect rect{in.nextFloat(), in.nextFloat(), in.nextFloat(), in.nextFloat()};
    const float value = in.nextFloat();
    shape->drawState(&context, rect, value, 0.0f, 1.0f, (in.nextByte() & 1) ? &colours[0] : nullptr,
                     (in.nextByte() & 1) ? &colours[1] : nullptr);

    QZ_Point points[QZ_ShapePaths::kStarBufferPoints];
    const int maximum = 4 + in.nextByte() * 2;
    const int n = shape->getValuePolygon(points, rect, value, 0.0f, maximum);
    if (n < 0 || n > maximum)
        __builtin_trap();

    const int nudges = in.nextByte() % 4;
    for (int i = 0; i < nudges; ++i)
    {
        shape->nudgeParameter(in.nextByte() % 12 - 1, in.nextFloat());
        shape->getParameterName(in.nextByte() % 12 - 1);
    }
    shape->drawState(&context, rect, value, 0.0f, 1.0f, nullptr, nullptr);
    return 0;
}
