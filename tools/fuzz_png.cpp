// libFuzzer harness for the image decoder: every input is a PNG file of a skin's image folder
// (outside input), decoded at a screen gamma taken from the first byte and, when it decodes,
// drawn scaled into a small AGG context. Chunk checksums are not checked, so mutations reach
// the decoder behind them. Any crash, sanitizer report, slow input or out-of-memory report is
// a fault: a chunk header may declare gigabytes that the file does not hold.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_png
//   build-fuzz/tools/zq_fuzz_png -timeout=5 -max_len=65536 -rss_limit_mb=512 corpus/
#include "QZ_AGG_Context.h"
#include "QZ_PlatformPixelMap.h"
#include "QZ_PngDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static const double kGammas[] = {2.6, 2.4, 2.2, 2.05, 1.9};
    const double gamma = kGammas[data[0] % 5];
    std::FILE* file = fmemopen(const_cast<std::uint8_t*>(data + 1), size - 1, "rb");
    if (!file)
        return 0;
    QZ_Platform::PixelMap map;
    const QZ_PngDecoder::Result result = QZ_PngDecoder::decode(file, "fuzz.png", gamma, map, true);
    std::fclose(file);
    if (result == QZ_PngDecoder::Result::ok)
    {
        if (map.empty() || map.width() < 1 || map.height() < 1)
            __builtin_trap();
        static QZ_AGG_Context context(32, 32);
        context.beginPaint();
        context.drawPixelMapScaled(&map, QZ_Rect{0.0f, 0.0f, 32.0f, 32.0f});
    }
    return 0;
}
