// libFuzzer harness for skins of text and value controls (labels, knobs, rotary switches,
// buttons and radio groups, the font control base under them): the input runs as a skin through the view manager's interpreter with a
// Fonts folder of two font files, then every label and knob is painted, pressed, dragged,
// turned by the wheel, double-clicked, hit-tested, given edit-menu choices and keys, written
// back as a skin and read into a second editor. Skins come from theme folders that users fill
// themselves: any crash, sanitizer report, hang or runaway allocation is a fault.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_text_controls
//   build-fuzz/tools/zq_fuzz_text_controls -timeout=10 -max_len=4096 corpus/
#include "FuzzSkinEditor.h"
#include "QZ_Context.h"
#include "QZ_FontControl.h"
#include "QZ_MenuItem.h"
#include "QZ_Platform.h"
#include "QZ_PlatformShell.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Knob.h"
#include "QZ_View_Label.h"
#include "QZ_View_Pane.h"
#include "TestFolder.h"
#include "ViewTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// Text is measured as 6 pixels a character, so labels cut texts with dots.
class MeasuringContext : public QZ_Context
{
public:
    float getTextWidth(const char* text) override { return text ? 6.0f * static_cast<float>(std::strlen(text)) : 0; }
    float drawTextWrapped(const char* text, QZ_Rect*, int, float lineHeight) override
    {
        return text ? lineHeight * static_cast<float>(std::strlen(text) / 20 + 1) : 0.0f;
    }
};

// The real offscreen images, and fonts from the harness's own folder.
class FuzzViewMan : public FuzzSkinViewMan<MeasuringContext>
{
public:
    explicit FuzzViewMan(const std::string& fonts) : FuzzSkinViewMan<MeasuringContext>(false)
    {
        setPath(kPathFonts, fonts.c_str());
    }
};

void exercise(FuzzViewMan& viewMan, QZ_View_Pane* root, std::uint32_t seed)
{
    root->setEditMode(false);
    root->setVisible(true, QZ_ViewControl::kAllLayers, true);
    viewMan.redrawAll();

    QZ_ViewControlList controls;
    root->findControlsOfType("Knob", &controls);
    root->findControlsOfType("Label", &controls);
    root->findControlsOfType("Rotary Switch", &controls);
    root->findControlsOfType("Button On-Off", &controls);
    root->findControlsOfType("Radio/Buttongroup", &controls);
    for (QZ_ViewControl* control : controls)
    {
        const QZ_Rect b = control->getBounds();
        const QZ_Point centre{b.x + b.w / 2.0f, b.y + b.h / 2.0f};
        const QZ_Point press{b.x + static_cast<float>(nextSeed(seed) % 80u) - 20.0f,
                             b.y + static_cast<float>(nextSeed(seed) % 80u) - 20.0f};
        const int modifiers = static_cast<int>(nextSeed(seed) % 16u);
        control->getControlInPoint(press, false, nullptr);
        if (control->mouseDown(press, modifiers))
        {
            for (int i = 0; i < 4; ++i)
                control->mouseDrag(QZ_Point{press.x + static_cast<float>(nextSeed(seed) % 200u) - 100.0f,
                                            press.y + static_cast<float>(nextSeed(seed) % 400u) - 200.0f});
            control->mouseUp(press);
        }
        control->mouseWheel(static_cast<float>(static_cast<int>(nextSeed(seed) % 7u) - 3), modifiers & 1);
        control->mouseDoubleClick(centre, 0);
        QZ_MenuItem item{"x", 0, static_cast<std::int32_t>(((nextSeed(seed) % 9u) << 16) | (nextSeed(seed) % 2u ? 5u : 19u)),
                         nullptr, 0};
        static const float size = 12.0f;
        if ((item.value & 0xFFFF) == 19 && (item.value >> 16) == 1)
            item.target = const_cast<float*>(&size);
        else if ((item.value & 0xFFFF) == 19)
            item.target = QZ_FontControl::getFontList();
        QZ_Point at = centre;
        control->handleMenuCommand(&at, QZ_ViewControl::kEditMenuKind, 1, &item);
        control->setEditMode(true);
        control->keyDown(nextSeed(seed) % 2u ? '+' : '-', 0);
        control->setEditMode(false);
        for (int i = 0; i < 4; ++i)
            control->timer();
        if (auto* label = dynamic_cast<QZ_View_Label*>(control))
            label->receiveMessage(nullptr, 61, 0, nullptr);
    }
    viewMan.redrawAll();
    root->setEditMode(true);
    viewMan.redrawAll();
}

QZ_Platform::RecordingShellLauncher launcher;

std::string fontsFolder()
{
    static const TestFolder own("zq_fuzz_text_controls_fonts");
    const std::filesystem::path& folder = own.path();
    std::filesystem::create_directories(folder / "sub");
    std::ofstream(folder / "Vera.ttf") << "not a font";
    std::ofstream(folder / "sub" / "Other.TTF") << "not a font";
    return folder.string() + "/";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string fonts = [] {
        QZ_Platform::setDebugSink([](const char*) {});
        // Buttons run actions that open links: nothing is started for real.
        QZ_Platform::Shell::setLauncher(&launcher);
        std::freopen("/dev/null", "w", stdout);
        return fontsFolder();
    }();

    launcher.launched.clear();
    std::uint32_t seed = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        seed = (seed ^ data[i]) * 16777619u;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string skin;
    {
        FuzzViewMan first(fonts);
        QZ_View_Pane* root = first.makeRoot();
        first.interpretScript(text.c_str(), static_cast<std::int32_t>(text.size()), true);
        exercise(first, root, seed);
        skin = writtenSkin(root);
    }
    FuzzViewMan second(fonts);
    QZ_View_Pane* root = second.makeRoot();
    second.interpretScript(skin.c_str(), static_cast<std::int32_t>(skin.size()), true);
    exercise(second, root, seed);
    return 0;
}
