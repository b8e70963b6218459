// libFuzzer harness for the AGG context's drawing: control geometry, font sizes and image
// rectangles come from skin files, so every number the input holds reaches the solid shapes,
// sectors, lines, text, image drawing and plain copies, at any scale and bounds. Any sanitizer
// report, crash or slow input is a fault.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_agg_drawing
//   build-fuzz/tools/zq_fuzz_agg_drawing -timeout=10 -max_len=512 corpus/
#include "FuzzBytes.h"
#include "QZ_AGG_Context.h"
#include "QZ_AGG_Graphic.h"
#include "QZ_Platform.h"
#include "QZ_PlatformPixelMap.h"
#include "TestFolder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

namespace
{
struct Reader : FuzzBytes
{
    QZ_Rect nextRect() { return {nextFloat(), nextFloat(), nextFloat(), nextFloat()}; }
};

void silence(const char*) {}

// A small image, written once and loaded once.
QZ_AGG_Graphic* image()
{
    static std::unique_ptr<QZ_AGG_Graphic> graphic = [] {
        const TestFolder folder("zq_fuzz_agg");
        const std::string path = (folder / "image.png").string();
        QZ_Platform::PixelMap map(7, 5);
        map.fill(map.bounds(), QZ_Platform::Rgba{10, 200, 30, 180});
        QZ_Platform::savePng(map, path);
        auto g = std::make_unique<QZ_AGG_Graphic>(nullptr, path.c_str(), "fuzz.png", 0);
        g->loadNow();
        return g;
    }();
    return graphic.get();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool quiet = (QZ_Platform::setDebugSink(&silence), std::freopen("/dev/null", "w", stdout), true);
    (void)quiet;
    Reader in{{data, size}};
    const int w = in.nextByte() * 3;
    const int h = in.nextByte() * 2;
    // One context for the whole run (its font engine starts FreeType once); every input gives
    // it new bounds, scale and clip.
    static QZ_AGG_Context context(1, 1);
    context.setBounds(QZ_Rect{in.nextFloat(), in.nextFloat(), float(w), float(h)});
    context.setScale(in.nextFloat(), 0.0f, 0.0f);
    context.beginPaint();
    QZ_Rect clip = in.nextRect();
    context.clipRect(&clip);
    context.setColourRGBA(in.nextFloat(), in.nextFloat(), in.nextFloat(), in.nextFloat());
    context.setTextOversampling((in.nextByte() & 1) != 0);
    while (in.at < size)
    {
        switch (in.nextByte() % 9)
        {
        case 0:
        {
            QZ_Rect r = in.nextRect();
            context.fillRect(&r);
            break;
        }
        case 1:
        {
            QZ_Rect r = in.nextRect();
            context.drawRectOutline(&r);
            break;
        }
        case 2:
        {
            QZ_Point a{in.nextFloat(), in.nextFloat()};
            QZ_Point b{in.nextFloat(), in.nextFloat()};
            context.drawLine(&a, &b, in.nextFloat());
            break;
        }
        case 3:
        {
            QZ_Point c{in.nextFloat(), in.nextFloat()};
            const float inner = in.nextFloat();
            const float outer = in.nextFloat();
            const float start = in.nextFloat();
            context.fillArc(&c, inner, outer, start, in.nextFloat(), 0);
            break;
        }
        case 4:
        {
            // Sizes beyond a screen's worth of pixels only cost FreeType time: keep them off.
            const float fontSize = in.nextFloat();
            context.setFontSize(fontSize > -1000.0f && fontSize < 1000.0f ? fontSize : 9.0f);
            char text[8] = {};
            for (int i = 0; i < 7; ++i)
                text[i] = char(in.nextByte() | 1);
            QZ_Rect r = in.nextRect();
            context.drawText(text, &r, in.nextByte() % 4, in.nextByte() & 1);
            break;
        }
        case 5:
        {
            QZ_Rect r = in.nextRect();
            context.drawGraphicRotated(image(), r, in.nextFloat(), in.nextFloat());
            break;
        }
        case 6:
        {
            QZ_Rect r = in.nextRect();
            context.drawGraphicScaled(image(), r);
            context.drawGraphic(image(), r);
            break;
        }
        case 7:
        {
            QZ_Rect r = in.nextRect();
            context.copyGraphic(image(), r);
            context.copyGraphic2x(image(), r);
            context.copyGraphicFiveHalves(image(), r);
            break;
        }
        default:
        {
            QZ_Rect r = in.nextRect();
            context.pushClip();
            context.clipRect(&r);
            if (in.nextByte() & 1)
                context.popClip();
            break;
        }
        }
    }
    return 0;
}
