// libFuzzer harness for a state's data section: the input's first two bytes choose the
// maximum byte count, the rest is the section text, decoded into a buffer of exactly that
// size and then walked record by record the way the preset loader looks its records up (in
// both data orders). The input bytes are also encoded and must decode to themselves. Any
// crash, sanitizer report or mismatch is a fault: the section comes from untrusted files.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_datasection
//   build-fuzz/tools/zq_fuzz_datasection -timeout=5 -max_len=8192 corpus/
#include "QZ_BinaryText.h"
#include "QZ_ParaMan.h"
#include "QZ_Platform.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
void silent(const char*) {}

void checkRoundTrip(const std::uint8_t* data, std::size_t size)
{
    std::vector<char> text(static_cast<std::size_t>(encodedTextBound(static_cast<int>(size))) + 1, '\0');
    const int n = encodeBinaryText(text.data(), data, static_cast<int>(size));
    if (n > encodedTextBound(static_cast<int>(size)))
        std::abort();
    text[static_cast<std::size_t>(n)] = '\0';
    std::vector<std::uint8_t> back(size);
    int produced = -1;
    if (!decodeBinaryText(back.data(), text.data(), static_cast<int>(size), &produced) ||
        produced != static_cast<int>(size) || (size > 0 && std::memcmp(back.data(), data, size) != 0))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        QZ_Platform::setDebugSink(&silent);
        if (!std::freopen("/dev/null", "w", stdout))
            std::abort();
        return true;
    }();
    (void)quiet;
    if (size < 2)
        return 0;
    const int maxBytes = data[0] | (data[1] << 8);
    std::vector<char> text(data + 2, data + size);
    text.push_back('\0');
    std::vector<char> out(static_cast<std::size_t>(maxBytes));
    int produced = 0;
    decodeBinaryText(reinterpret_cast<unsigned char*>(out.data()), text.data(), maxBytes, &produced);
    if (produced < 0 || produced > maxBytes)
        std::abort();
    for (bool keep : {false, true})
    {
        std::vector<char> records(out.begin(), out.begin() + produced);
        for (int index = 0; index < 64; ++index)
        {
            int length = -1;
            const char* record = QZ_ParaMan::findBinaryChunk(records.data(), produced, index, &length, keep);
            if (!record)
                break;
            if (length < 0 || record + length > records.data() + produced)
                std::abort();
        }
    }
    if (size <= 4096)
        checkRoundTrip(data + 2, size - 2);
    return 0;
}
