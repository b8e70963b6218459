// libFuzzer harness for the module grid's "Grid Structure": the block comes from the core and
// from preset files, so its counts, names and flags are anything. The input is the block (the
// first bytes may claim any size through the parameter's maximum), followed by a few presses,
// drags and releases; the grid then draws into a real drawing context. Any sanitizer report,
// crash or hang is a fault.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_grid_structure
//   build-fuzz/tools/zq_fuzz_grid_structure -timeout=10 -max_len=1024 corpus/
#include "FuzzBytes.h"
#include "QZ_AGG_Context.h"
#include "QZ_Colour.h"
#include "QZ_Platform.h"
#include "QZ_Types.h"
#include "QZ_View_Grid.h"

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

namespace
{
void silence(const char*) {}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool quiet = (QZ_Platform::setDebugSink(&silence), true);
    (void)quiet;
    static QZ_Colour ink;
    FuzzBytes in{data, size};

    QZ_ParameterInfo parameter{};
    parameter.type = 0x504;
    static const float kSizes[] = {0.0f, 4.0f, 12.0f, 100.0f, 779.0f, 780.0f, 781.0f, 65536.0f};
    parameter.maxValue = kSizes[in.nextByte() % 8];
    // The core's block: as large as the parameter says (at least the magic), its first bytes
    // from the input, the magic kept most of the time so that the contents get read.
    std::vector<std::uint8_t> block(std::max<std::size_t>(static_cast<std::size_t>(parameter.maxValue), 4), 0);
    for (std::size_t i = 0; i < block.size() && i < sizeof(QZ_GridStructure); ++i)
        block[i] = static_cast<std::uint8_t>(in.nextByte());
    if (in.nextByte() != 0xFF)
    {
        const std::uint32_t magic = QZ_GridStructure::kMagic;
        std::memcpy(block.data(), &magic, sizeof magic);
    }

    QZ_Rect bounds{0, 0, 200, 160};
    QZ_View_Grid grid(nullptr, bounds);
    for (int i = 0; i < grid.getNumColours(); ++i)
        grid.setColour(&ink, i);
    grid.connectParameterPort(0, &parameter);
    grid.setParameterValue(0, reinterpret_cast<float*>(block.data()));

    for (int step = 0; step < 8; ++step)
    {
        const QZ_Point a{in.nextFloat(), in.nextFloat()};
        const QZ_Point b{in.nextFloat(), in.nextFloat()};
        const int modifiers = in.nextByte() & 15;
        if (grid.mouseDown(a, modifiers))
        {
            grid.mouseDrag(b);
            grid.mouseUp(b);
        }
        if (modifiers == 15)
            grid.mouseDoubleClick(b, 0);
    }
    QZ_AGG_Context context(200, 160);
    grid.draw(&context);
    return 0;
}
