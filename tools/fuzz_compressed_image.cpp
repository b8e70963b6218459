// libFuzzer harness for the compressed image data of the cable cache and the whole-image
// filters: pictures come from whatever a skin and its cables draw, filter settings from skin
// numbers that are not range-checked. The input gives a picture (size and pixels), where to
// draw it back, and a filter with its arguments. Compressing and drawing back at the origin
// must reproduce every visible pixel and leave the rest; any mismatch, sanitizer report or
// crash is a fault.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_compressed_image
//   build-fuzz/tools/zq_fuzz_compressed_image -timeout=10 -max_len=4096 corpus/
#include "FuzzBytes.h"
#include "QZ_Context.h"
#include "QZ_Platform.h"
#include "QZ_ViewCompressedImageData.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace
{
using Reader = FuzzBytes;

void silence(const char*) {}

void runFilter(QZ_Context& image, QZ_Context& other, int which, const float* f)
{
    switch (which % 17)
    {
    case 0: image.fade(f[0]); break;
    case 1: image.applyAlphaMask(&other, f[0], f[1] > 0.0f); break;
    case 2: image.alphaToGrey(&other); break;
    case 3: image.desaturateByMagnitude(); break;
    case 4: image.redToAlpha(); break;
    case 5: image.smear(f[0], f[1], f[2], f[3]); break;
    case 6: image.smearRamp(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]); break;
    case 7: image.blur(f[0], f[1]); break;
    case 8: image.brightnessContrast(f[0], f[1]); break;
    case 9: image.gamma(f[0]); break;
    case 10: image.gaussianBlur(f[0]); break;
    case 11: image.softBlur(f[0]); break;
    case 12: image.addNoise(f[0], f[1]); break;
    case 13: image.addRandomNoise(f[0]); break;
    case 14: image.colorize(f[0], f[1]); break;
    case 15: image.adjustHsv(f[0], f[1], f[2]); break;
    default: break;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool quiet = (QZ_Platform::setDebugSink(&silence), true);
    (void)quiet;
    Reader in{data, size};
    const int w = in.nextByte() % 80;
    const int h = in.nextByte() % 24;
    const std::int32_t dx = in.nextInt();
    const std::int32_t dy = in.nextInt();
    const int filter = in.nextByte();
    float f[8];
    for (float& v : f)
        v = in.nextFloat();

    QZ_Context picture;
    picture.setSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            // Mostly transparent pictures, as cables are: a zero alpha byte stays likely.
            const int a = in.nextByte();
            picture.setPixel(x, y, QZ_Pixel{std::uint8_t(in.nextByte()), std::uint8_t(x), std::uint8_t(y),
                                            std::uint8_t(a < 128 ? 0 : a)});
        }

    QZ_ViewCompressedImageData compressed;
    compressed.compress(&picture);
    QZ_Context back;
    back.setSize(w, h);
    compressed.drawAt(&back, 0, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const QZ_Pixel p = picture.getPixel(x, y);
            const QZ_Pixel expected = p.a ? p : QZ_Pixel{};
            if (!(back.getPixel(x, y) == expected))
                __builtin_trap();
        }
    QZ_Context target;
    target.setSize(w + 3, h + 2);
    compressed.drawAt(&target, dx, dy);
    compressed.compress(&picture);
    compressed.clear();

    runFilter(picture, back, filter, f);
    return 0;
}
