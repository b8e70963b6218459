// libFuzzer harness for the value display, the graphic control, the graphics switch and the
// hotspot. Their settings come from skin text and the display's values from the core, so the
// input is split into a skin text run after the controls exist (PROPERTY lines: client pane,
// travel, blend mode ...), the parameter ranges and values (any float, NaN included), and a
// sequence of presses, drags, releases, wheel turns, double clicks, menu choices with any
// command, timer ticks and drawing. Any crash, sanitizer report or hang is a fault.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_value_display
//   build-fuzz/tools/zq_fuzz_value_display -timeout=10 -max_len=4000 corpus/
#include "ControlTestEditor.h"
#include "FuzzSkinEditor.h"
#include "QZ_AGG_Context.h"
#include "QZ_Context.h"
#include "QZ_MenuItem.h"
#include "QZ_ModuleRecord.h"
#include "QZ_ViewGraphicControl.h"
#include "QZ_View_Display.h"
#include "QZ_View_GSwitch.h"
#include "QZ_View_Hotspot.h"
#include "TestFolder.h"
#include "ViewTypes.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace
{
// Ranges stay small enough that one run names its values quickly; everything else is free.
float range(float v, float limit)
{
    return std::isfinite(v) ? std::fmod(v, limit) : v;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSkinInput input(data, size);
    FuzzBytes& in = input.in;

    ControlTest::Editor e;
    // "make default" writes the default-setup file: into a folder of its own.
    static const std::string scripts = [] {
        static const TestFolder own("zq_fuzz_value_display");
        return own.path().string() + "/";
    }();
    e.viewMan.setPath(QZ_ViewMan::kPathScripts, scripts.c_str());
    const float low = range(in.nextFloat(), 300.0f);
    const float high = range(in.nextFloat(), 300.0f);
    const int mode = e.core.addParameter("Osc", "Mode", in.nextFloat(), k_integer, low, high, in.nextInt());
    const int dest = e.core.addParameter("Mat", "Dest", in.nextFloat(), k_reference, -1.0f, 64.0f);
    const int level = e.core.addParameter("Mat", "Lvl", in.nextFloat(), k_meter, in.nextFloat(), in.nextFloat());
    const int cut = e.core.addParameter("Osc", "Cut", in.nextFloat(), k_float, 0.0f, 1.0f, kPF_assignTarget);
    e.core.addParameter("PCore", "GScale", 0.0f, k_integer, -3.0f, 10.0f);
    e.core.addBlock("PCore", "GFile", k_complexText, 64);
    for (QZ_ParameterInfo& p : e.core.parameters)
        p.curve = 0.5f;
    for (QZ_ModuleRecord& m : e.core.modules)
        m.flags = in.nextInt();
    e.viewMan.addScriptEntry("/skins/a/Zelquorin.txt", "A", 1, 0);
    e.viewMan.addScriptEntry("/skins/b/Zelquorin.txt", "B", 0, 0);
    e.run("CONTROL type='Pane' name='Pages' bounds='200 0 100 100'\n"
          "CONTROL type='Display' name='D' bounds='0 0 64 12'\n"
          "CONTROL type='Display' name='E' bounds='0 20 64 12'\n"
          "CONTROL type='Display' name='F' bounds='0 40 64 12'\n"
          "CONTROL type='GraphicControl' name='G' bounds='70 0 64 64'\n"
          "CONTROL type='GSwitch' name='S' bounds='140 0 16 16'\n"
          "CONTROL type='Hotspot' name='H' bounds='210 10 24 24' parent='Pages'\n"
          "CONTROL type='Knob' name='K' bounds='160 60 28 28'\n"
          "PARAMETER control='D' port='integer' module='Osc' parameter='Mode'\n"
          "PARAMETER control='D' port='meter' module='Mat' parameter='Lvl'\n"
          "PARAMETER control='E' port='integer' module='Osc' parameter='Mode'\n"
          "PARAMETER control='F' port='integer' module='Mat' parameter='Dest'\n"
          "PARAMETER control='F' port='target' module='Osc' parameter='Cut'\n"
          "PARAMETER control='K' port='Knob Value' module='Osc' parameter='Cut'\n");
    e.run(input.skin);

    QZ_ViewControl* const controls[] = {e.find<QZ_ViewControl>("D"), e.find<QZ_ViewControl>("E"),
                                        e.find<QZ_ViewControl>("F"), e.find<QZ_ViewControl>("G"),
                                        e.find<QZ_ViewControl>("S"), e.find<QZ_ViewControl>("H")};
    for (QZ_ViewControl* c : controls)
        if (c)
            c->setEditMode(false);
    QZ_AGG_Context context(320, 200);
    playFuzzRounds(in, controls, QZ_Point{1.0f, 1.0f}, [&](QZ_ViewControl* c, QZ_Point p) {
        switch (in.nextByte() % 9)
        {
        case 0:
            fuzzPress(c, in, p, [&] {
                for (int i = in.nextByte() % 4; i >= 0; --i)
                    c->mouseDrag(QZ_Point{p.x + in.nextFloat(), p.y + static_cast<float>(in.nextByte()) - 128.0f});
            });
            break;
        case 1:
            fuzzWheel(c, in);
            break;
        case 2:
            fuzzDoubleClick(c, p);
            break;
        case 3:
            if (c)
            {
                QZ_MenuItem item{"x", 0, in.nextInt(), nullptr, 0};
                QZ_Point at = p;
                c->handleMenuCommand(&at, in.nextByte() & 1 ? 0 : QZ_ViewControl::kEditMenuKind, 1, &item);
            }
            break;
        case 4:
        {
            const int which = in.nextByte() % 4;
            const int index = which == 0 ? mode : which == 1 ? dest : which == 2 ? level : cut;
            e.core.value(index) = in.nextFloat();
            e.core.changeFromCore(index);
            break;
        }
        case 5:
            fuzzTimer(c);
            break;
        case 6:
            if (c)
                c->buildEditMenu(p, true);
            break;
        default:
            e.viewMan.setScale(1.0f);
            for (QZ_ViewControl* each : controls)
                if (each)
                {
                    each->draw(&context);
                    QZ_Rect r = each->getPaintBounds();
                    each->drawOverlay(&context, &r);
                }
            break;
        }
    });
    return 0;
}
