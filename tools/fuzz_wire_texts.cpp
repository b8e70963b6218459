// libFuzzer harness for the wire boss's two texts, the cable chains ("WireSequence") and the
// cable colours ("WireColorMap"). Both come back from presets and host state, so the input is
// split into the two texts and handed to the boss as the core would (with and without a drag
// under way), then the boss re-sequences, its cables move and it rewrites both texts. Small
// text capacities make cutting happen often. Any crash, sanitizer report or hang is a fault.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_wire_texts
//   build-fuzz/tools/zq_fuzz_wire_texts -timeout=10 -max_len=12000 corpus/
#include "FuzzBytes.h"
#include "QZ_Platform.h"
#include "WireTestEditor.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
void setText(QZ_View_WireIn* boss, int port, const std::string& text)
{
    std::vector<char> bytes(text.begin(), text.end());
    bytes.push_back(0);
    boss->setParameterValue(port, reinterpret_cast<float*>(bytes.data()));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool quiet = [] {
        QZ_Platform::setDebugSink([](const char*) {});
        std::freopen("/dev/null", "w", stdout);
        return true;
    }();
    (void)quiet;

    FuzzBytes bytes{data, size};
    const int capacity = 1 + bytes.nextByte() * 40;
    const bool drag = bytes.nextByte() & 1;
    const int plugs = bytes.nextInt();
    const std::string rest(reinterpret_cast<const char*>(data) + std::min(bytes.at, size),
                           size - std::min(bytes.at, size));
    const std::size_t split = rest.find('\n');
    const std::string sequence = rest.substr(0, split);
    const std::string colours = split == std::string::npos ? std::string() : rest.substr(split + 1);

    WireTest::Editor e(true, capacity);
    e.socket("LFO", 10, 10);
    e.socket("Env", 10, 100);
    std::vector<QZ_View_WireIn*> inputs;
    inputs.push_back(e.input(600, 300, -1));
    for (int i = 0; i < 8; ++i)
    {
        QZ_View_WireIn* w = e.input(100.0f + 40.0f * float(i), 200.0f);
        WireTest::Editor::plug(w, float((plugs >> (2 * i)) & 3));
        inputs.push_back(w);
    }
    e.makeBoss(inputs[0]);
    QZ_View_WireIn* boss = inputs[0];

    QZ_View_WireIn::wireDragActive = drag;
    setText(boss, 2, colours);
    setText(boss, 1, sequence);
    QZ_View_WireIn::wireDragActive = false;
    boss->timer();
    WireTest::Editor::plug(inputs[1], 2.0f);
    boss->notifyBossAboutWireChange(inputs[1]);
    inputs[2]->setProperty("WireColor", 0, "3");
    boss->timer();
    return 0;
}
