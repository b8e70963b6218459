// libFuzzer harness for the view manager's input: the host window hands it points (any float,
// NaN and infinities included), modifier masks, wheel amounts, key codes and dropped bytes. The
// input is played as a sequence of such events against a small skin (a root view holding
// nested controls, some taking the wheel, keys or the mouse) in run mode or in the skin editor,
// mixed with timer ticks, text input, MIDI learn, selection and controls being deleted while
// the view manager may still point at them. Any crash, sanitizer report or hang is a fault.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_input
//   build-fuzz/tools/zq_fuzz_input -timeout=10 -max_len=2048 corpus/
#include "FuzzBytes.h"
#include "InputDoubles.h"
#include "QZ_Platform.h"
#include "ViewTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
using InputDoubles::InputProbe;

// Every control of a real skin has its type's factory, which the editor's clone needs.
std::vector<std::string>& copyLog()
{
    static std::vector<std::string> log;
    if (log.size() > 1000)
        log.clear();
    return log;
}
QZ_ViewControl* makeCopy(QZ_Object* parent, const QZ_Rect* r)
{
    auto* c = new InputProbe(dynamic_cast<QZ_ViewMan*>(parent), r ? *r : QZ_Rect{}, "copy", &copyLog());
    c->setFactory(&makeCopy);
    return c;
}

struct Skin
{
    std::vector<std::string> log;
    InputDoubles::InputCore core;
    InputDoubles::InputViewMan viewMan{&core};
    ControlDoubles::ProbeControl* root = viewMan.makeRoot(300, 200);
    QZ_RootView* skinRoot = nullptr;
    std::vector<InputProbe*> controls;

    Skin(bool editor, FuzzBytes& in)
    {
        viewMan.setEditor(editor);
        skinRoot = new QZ_RootView(&viewMan, QZ_Rect{0, 0, 300, 200});
        root->addControl(skinRoot, QZ_ViewControl::kAllLayers, false);
        viewMan.setEditRoot(skinRoot);
        viewMan.setEditModeFlag(editor);
        const int count = 1 + in.nextByte() % 12;
        for (int i = 0; i < count; ++i)
        {
            QZ_ViewControl* parent = skinRoot;
            if (!controls.empty() && (in.nextByte() & 1))
                parent = controls[static_cast<std::size_t>(in.nextByte()) % controls.size()];
            const QZ_Rect r{static_cast<float>(in.nextByte()), static_cast<float>(in.nextByte() % 200),
                            static_cast<float>(in.nextByte() % 120), static_cast<float>(in.nextByte() % 120)};
            char name[16];
            std::snprintf(name, sizeof name, "c%d", i);
            auto* c = new InputProbe(&viewMan, r, name, &log);
            c->setFactory(&makeCopy);
            const int traits = in.nextByte();
            c->takesMouse = traits & 1;
            c->takesKeys = traits & 2;
            c->keyTarget = traits & 4;
            c->setWheelEditable(traits & 8);
            c->setContainer(traits & 16);
            c->keyHandlerFlag = traits & 32;
            if (traits & 64)
            {
                c->withPort();
                c->connectParameterPort(0, core.getParameterInfo(core.knob, false));
            }
            parent->addControl(c, QZ_ViewControl::kAllLayers, false);
            c->setEditMode(editor);
            controls.push_back(c);
        }
        skinRoot->setEditMode(editor);
    }

    // Deletes a control with its subtree; the list forgets every control that went with it.
    void remove(std::size_t index)
    {
        InputProbe* victim = controls[index];
        std::vector<InputProbe*> kept;
        for (InputProbe* c : controls)
        {
            bool inside = false;
            for (QZ_Tree* node = c; node; node = node->getParent())
                if (node == victim)
                    inside = true;
            if (!inside)
                kept.push_back(c);
        }
        victim->unlink();
        delete victim;
        controls = kept;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static bool quiet = [] {
        QZ_Platform::setDebugSink([](const char*) {});
        std::freopen("/dev/null", "w", stdout);
        return true;
    }();
    (void)quiet;

    FuzzBytes in{data, size};
    Skin skin(in.nextByte() & 1, in);
    QZ_ViewMan& v = skin.viewMan;
    static char textBuffer[64];
    for (int step = 0; step < 200 && in.at < in.size; ++step)
    {
        float p[2] = {in.nextFloat(), in.nextFloat()};
        const auto modifiers = static_cast<std::uint32_t>(in.nextByte());
        switch (in.nextByte() % 18)
        {
        case 0: v.handleMouseDown(p, modifiers); break;
        case 1: v.handleMouseDrag(p); break;
        case 2: v.handleMouseUp(p); break;
        case 3: v.handleDoubleClick(p, modifiers); break;
        case 4: v.handleMouseWheel(p, modifiers, in.nextFloat()); break;
        case 5: v.handleKeyEvent(in.nextInt(), modifiers); break;
        case 6: v.handleKeyEvent(QZ_ViewMan::getCharcodeFromWindowsKey(in.nextInt()), modifiers); break;
        case 7:
            for (int n = in.nextByte() % 30; n > 0; --n)
                v.onTimer();
            break;
        case 8: v.handleDragOver(p, in.nextInt(), in.nextInt()); break;
        case 9:
        {
            const int length = in.nextByte() % 8;
            v.handleDrop(p, in.nextInt(), in.nextInt(), length, in.at < size ? data + in.at : data);
            break;
        }
        case 10:
            if (!skin.controls.empty())
                skin.remove(static_cast<std::size_t>(in.nextByte()) % skin.controls.size());
            break;
        case 11:
            if (!skin.controls.empty())
            {
                InputProbe* c = skin.controls[static_cast<std::size_t>(in.nextByte()) % skin.controls.size()];
                v.beginTextInput(c, static_cast<std::int32_t>(sizeof textBuffer) - 1, textBuffer, textBuffer, false);
            }
            break;
        case 12:
            if (char* text = v.getTextInputText())
                for (std::int32_t i = 0; i <= v.getTextInputMaxLength(); ++i)
                    text[i] = i == v.getTextInputMaxLength() ? 0 : 'x';
            v.abortTextInput();
            break;
        case 13:
            switch (modifiers % 7)
            {
            case 0: v.startMidiLearn(in.nextInt()); break;
            case 1: v.addMidiLearnTarget(in.nextInt()); break;
            case 2: v.resetMidiLearn(); break;
            case 3: v.cancelMidiLearn(); break;
            case 4: v.midiUnlearn(in.nextInt()); break;
            case 5: v.setMidiLearnTarget(in.nextInt()); break;
            default: v.isMidiLearnTarget(in.nextInt()); break;
            }
            break;
        case 14:
            if (!skin.controls.empty())
                v.selectControl(skin.controls[static_cast<std::size_t>(in.nextByte()) % skin.controls.size()],
                                modifiers & 1);
            else
                v.selectControl(nullptr, false);
            break;
        case 15:
        {
            QZ_Point offset{0, 0};
            skin.skinRoot->gridOn = modifiers & 1;
            skin.skinRoot->gridSpacing = 8 + in.nextByte() % 25;
            v.snapPoint(QZ_Point{p[0], p[1]}, &offset);
            break;
        }
        case 16: skin.viewMan.setScaleDirectly(QZ_ViewMan::getScaleValue(in.nextByte() % QZ_ViewMan::kNumScales)); break;
        default: v.setWindowOrigin(p[0], p[1]); break;
        }
    }
    return 0;
}
