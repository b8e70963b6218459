// libFuzzer harness for the file-drop record that other programs hand over in a drop: parses
// any bytes, and whatever parses must build again into a record that parses to the same paths.
// Any crash, sanitizer report or mismatch is a fault.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ CC=clang cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_hdrop
//   build-fuzz/tools/zq_fuzz_hdrop -timeout=5 -max_len=4096 corpus/
#include "QZ_PlatformFileDrop.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QZ_Platform::FileDrop parsed;
    if (!QZ_Platform::parseFileDrop(data, size, parsed))
        return 0;
    std::vector<std::uint8_t> rebuilt;
    if (!QZ_Platform::buildFileDrop(parsed.files, rebuilt, parsed.point, parsed.nonClient))
        std::abort(); // a parsed list always holds paths the builder can carry
    QZ_Platform::FileDrop again;
    if (!QZ_Platform::parseFileDrop(rebuilt.data(), rebuilt.size(), again) || again.files != parsed.files ||
        !(again.point == parsed.point) || again.nonClient != parsed.nonClient)
        std::abort();
    return 0;
}
