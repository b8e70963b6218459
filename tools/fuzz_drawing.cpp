// libFuzzer harness for the drawing context's geometry: skin shapes, cable paths and offscreen
// sizes reach the fills, strokes and transfers with whatever numbers a skin file holds. The
// input is read as a few settings (sizes, scale, origin, clip, width, mode, algorithm) and a
// list of points; every fill, stroke and transfer runs on them. Any sanitizer report or crash
// is a fault.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_drawing
//   build-fuzz/tools/zq_fuzz_drawing -timeout=10 -max_len=2048 corpus/
#include "FuzzBytes.h"
#include "QZ_Context.h"
#include "QZ_Platform.h"
#include "QZ_VectorMath.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
using Reader = FuzzBytes;

void silence(const char*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool quiet = (QZ_Platform::setDebugSink(&silence), true);
    (void)quiet;
    Reader in{data, size};
    const int w = in.nextByte() * 24;
    const int h = in.nextByte() % 64;
    const float scale = in.nextFloat();
    const float originX = in.nextFloat();
    const float originY = in.nextFloat();
    QZ_Rect clip{in.nextFloat(), in.nextFloat(), in.nextFloat(), in.nextFloat()};
    const float strokeWidth = in.nextFloat();
    const int mode = in.nextByte() % 13 - 1;
    const int algorithm = in.nextByte() % 9;
    QZ_Rect rect{in.nextFloat(), in.nextFloat(), in.nextFloat(), in.nextFloat()};
    std::vector<QZ_Point> points;
    while (in.at + 8 <= size && points.size() < 6000)
        points.push_back({in.nextFloat(), in.nextFloat()});
    const int n = int(points.size());

    QZ_Context context;
    context.setSize(w, h);
    context.setScale(scale, 0, 0);
    context.setOrigin(originX, originY);
    context.clipRect(&clip);
    context.setColourRGBA(0.5f, 0.25f, 1.0f, 0.75f);
    context.fillPolygon(points.data(), n, nullptr);
    // The crossing-list variants cost edges x spans per sub-scanline by design (nothing in
    // the product calls them): smaller polygons keep the fuzzer moving.
    const int variantPoints = n < 200 ? n : 200;
    context.fillPolygonB(points.data(), variantPoints, nullptr);
    context.fillPolygonC(points.data(), variantPoints, nullptr);
    context.strokePolyline(points.data(), n, strokeWidth, (n & 1) != 0);
    if (n > 0)
        context.strokeCircle(&points[0], strokeWidth * 10.0f, 1.0f);
    context.strokeRect(&clip, strokeWidth);

    QZ_Context target;
    target.setSize(h * 3, w / 5);
    target.setScale(scale, 0, 0);
    context.setScaleAlgorithm(algorithm);
    context.drawInto(&target, &rect, mode);
    context.resampleInto(&target, &rect, mode);

    std::vector<QZ_Point> outline(std::size_t(n) * 2 + 8);
    int count = int(outline.size());
    QZ_VectorMath::outLinePath(points.data(), n, strokeWidth, 0, outline.data(), &count);
    count = int(outline.size());
    QZ_VectorMath::outlinePolyline(points.data(), n, strokeWidth, 0, outline.data(), &count);
    if (n > 0)
    {
        QZ_Point segments[4];
        int found = 0;
        QZ_VectorMath::getClosestPathSegmentPoints(&points[0], points.data(), n, segments, &found);
    }
    return 0;
}
