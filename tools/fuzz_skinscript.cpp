// libFuzzer harness for the skin-script reader: the input is run as a skin through the view
// manager's interpreter (controls with ports, listeners, slots and properties of every kind
// are registered), the resulting tree is written back as a skin, and that text is read into a
// second editor. Skin files come from the data folder and from themes that users install:
// any crash, sanitizer report or hang is a fault.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_skinscript
//   build-fuzz/tools/zq_fuzz_skinscript -timeout=10 -max_len=4096 corpus/
#include "GuiTestControls.h"
#include "QZ_Platform.h"
#include "ViewTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace
{
void prepare(GuiTest::Editor& editor)
{
    // INCLUDE and THEME lines look in a folder that does not exist.
    editor.viewMan.setPath(QZ_ViewMan::kPathScripts, "/nonexistent-zq-scripts/");
    editor.fake.addParameter("Filt", "Cutoff", 1.0f, k_float, 0.0f, 10.0f);
    editor.fake.addParameter("Filt", "Steps", 1.0f, k_integer, 0.0f, 8.0f);
    editor.fake.addParameter("Filt", "Level", 1.0f, k_meter, 0.0f, 1.0f);
    editor.fake.addParameter("Filt2", "Cutoff", 1.0f, k_float, 0.0f, 10.0f);
    for (QZ_ParameterInfo& p : editor.fake.parameters)
        p.curve = 0.5f;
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

    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string skin;
    {
        GuiTest::Editor first;
        prepare(first);
        first.run(text, true);
        first.run(text, false);
        skin = GuiTest::written([&](std::FILE* f) {
            first.root->writeControls(f);
            first.root->writeAllProperties(f);
        });
        first.viewMan.createParameterControl(first.root, 0);
    }
    GuiTest::Editor second;
    prepare(second);
    second.run(skin, true);
    return 0;
}
