// libFuzzer harness for the order every folder listing comes in: names come from disks and
// other programs' files, any bytes at all (invalid UTF-8 included). The input is cut into
// three names at its zero bytes. The order must be total and consistent whatever they hold:
// a name against itself is equal, swapping two turns the answer round, and three names sort
// into one chain. Each name also goes to UTF-16 and back, as every listed name does on its way
// to the caller and back to the disk: the bytes must come back unchanged (so the name keeps
// its file and its place in the order). Any crash, sanitizer report or inconsistency is a
// fault.
//
// Fuzzed in a libFuzzer build, with clang (see tools/CMakeLists.txt):
//   cmake --build build-fuzz --target zq_fuzz_name_order
//   build-fuzz/tools/zq_fuzz_name_order -timeout=5 -max_len=256
#include "QZ_PlatformFiles.h"
#include "QZ_PlatformUtf8.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace
{
int sign(int value)
{
    return (value > 0) - (value < 0);
}

void check(bool holds)
{
    if (!holds)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string_view names[3];
    std::size_t start = 0;
    for (std::string_view& name : names)
    {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        name = start <= input.size() ? input.substr(start, end - start) : std::string_view();
        start = end + 1;
    }
    for (const std::string_view& name : names)
    {
        // Every byte may take a unit of its own, and the terminator one more.
        std::vector<char16_t> wide(name.size() + 1);
        const std::string bytes(name);
        check(QZ_Platform::utf8ToUtf16(bytes.c_str(), wide.data(), int(wide.size())));
        check(QZ_Platform::utf16ToUtf8(wide.data()) == bytes);
    }
    for (const std::string_view& a : names)
    {
        check(QZ_Platform::compareNames(a, a) == 0);
        for (const std::string_view& b : names)
        {
            const int ab = sign(QZ_Platform::compareNames(a, b));
            check(ab == -sign(QZ_Platform::compareNames(b, a)));
            // Names equal in the order are equal bytes: the order breaks every tie by them.
            check((ab == 0) == (a == b));
            for (const std::string_view& c : names)
                if (ab < 0 && sign(QZ_Platform::compareNames(b, c)) < 0)
                    check(QZ_Platform::compareNames(a, c) < 0);
        }
    }
    return 0;
}
