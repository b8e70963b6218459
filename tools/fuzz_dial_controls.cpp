// libFuzzer harness for the recording knob, the multi-knob, the radius dial, the snapshot
// dial and the scale curve control. Their settings come from skin text (snapshot entries and
// aliases, the recording offset, text settings) and their data from the core (the scale
// block, meters, ranges), so the input is split into a skin text run after the controls
// exist, the core's values and a sequence of presses, drags, wheel turns, menu commands,
// double clicks, timer ticks and drawing. Any crash, sanitizer report or hang is a fault.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_dial_controls
//   build-fuzz/tools/zq_fuzz_dial_controls -timeout=10 -max_len=4000 corpus/
#include "ControlTestEditor.h"
#include "FuzzSkinEditor.h"
#include "QZ_Context.h"
#include "QZ_MenuItem.h"
#include "QZ_View_MultiKnob.h"
#include "QZ_View_RadiusDial.h"
#include "QZ_View_Rec_Knob.h"
#include "QZ_View_Scale4.h"
#include "QZ_View_SnapshotDial.h"

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSkinInput input(data, size);
    FuzzBytes& in = input.in;

    ControlTest::Editor e;
    // Every parameter exists before a control binds: ports keep the records.
    const int value = e.core.addParameter("Dx", "Val", in.nextFloat(), k_float, in.nextFloat(), in.nextFloat());
    const int menu = e.core.addParameter("Dx", "Sel", in.nextFloat(), k_integer, 0.0f, float(in.nextByte() % 40));
    const int step = e.core.addParameter("Dx", "Step", in.nextFloat(), k_meter, in.nextFloat(), in.nextFloat());
    const int angle = e.core.addParameter("Dx", "Ang", in.nextFloat(), k_float, 0.0f, in.nextFloat());
    e.core.addParameter("Dx", "Int", in.nextFloat(), k_integer);
    const int scale = e.core.addBlock("Dx", "Scl", 0x304, 16, float(in.nextByte() % 24));
    for (int i = 0; i < 16; ++i)
        e.core.block(scale)[std::size_t(i)] = static_cast<unsigned char>(in.nextByte());
    for (int i = 0; i < 40; ++i)
    {
        // A short name's own buffer, as the records hold them.
        char row[4];
        std::snprintf(row, sizeof row, "R%d", i);
        e.core.addParameter("Row", row, in.nextFloat(), k_float, -50.0f, 50.0f);
    }
    const int pos = e.core.addParameter("Snap", "Pos", in.nextFloat(), k_float, 0.0f, float(in.nextByte() % 20));
    for (QZ_ParameterInfo& p : e.core.parameters)
        p.curve = 0.5f;

    e.run("CONTROL type='Rec_Knob' name='K' bounds='0 0 28 28'\n"
          "CONTROL type='RadiusDial' name='D' bounds='30 0 64 64'\n"
          "CONTROL type='SnapshotDial' name='S' bounds='100 0 129 129'\n"
          "CONTROL type='Scale4' name='C' bounds='0 140 132 68'\n"
          "PARAMETER control='K' port='Value' module='Dx' parameter='Val'\n"
          "PARAMETER control='K' port='Menu' module='Dx' parameter='Sel'\n"
          "PARAMETER control='K' port='RecParam' module='Row' parameter='R0'\n"
          "PARAMETER control='K' port='RecStep' module='Dx' parameter='Step'\n"
          "PARAMETER control='D' port='RadiusDial Angle' module='Dx' parameter='Ang'\n"
          "PARAMETER control='D' port='RadiusDial Radius' module='Row' parameter='R1'\n"
          "PARAMETER control='D' port='RadiusDial AngleMeter' module='Dx' parameter='Step'\n"
          "PARAMETER control='S' port='SnapshotDial Value' module='Snap' parameter='Pos'\n"
          "PARAMETER control='S' port='Snapshot Meter' module='Dx' parameter='Step'\n"
          "PROPERTY control='S' name='s_parameter' id='0' value='Row:R2'\n"
          "PROPERTY control='S' name='s_offset' id='0' value='Row:R3'\n"
          "PARAMETER control='C' port='Scale' module='Dx' parameter='Scl'\n");
    e.run(input.skin);

    auto* multi = new QZ_View_MultiKnob(&e.viewMan, QZ_Rect{140, 140, 96, 96});
    e.root->addControl(multi, QZ_ViewControl::kAllLayers, false);
    multi->connectParameter("Value", "Dx", "Val", nullptr);
    multi->connectParameter("Menu1", "Dx", "Sel", nullptr);
    multi->connectParameter("Aux2", "Row", "R4", nullptr);

    QZ_ViewControl* const controls[5] = {e.find("K"), e.find("D"), e.find("S"), e.find("C"), multi};
    QZ_Context context;
    playFuzzRounds(in, controls, QZ_Point{1.0f, 1.0f}, [&](QZ_ViewControl* c, QZ_Point p) {
        switch (in.nextByte() % 9)
        {
        case 0:
            fuzzPress(c, in, p, [&] {
                c->mouseDrag(QZ_Point{p.x + in.nextFloat(), p.y + in.nextFloat()});
                c->timer();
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
                // One of the controls' own commands (code 5 and an argument) as a play menu
                // (0) or the editor's menu would deliver it; the base's commands expect other
                // targets than a harness can make up.
                const int argument = (in.nextByte() | in.nextByte() << 8) % 260;
                QZ_MenuItem item{"x", 0, (argument << 16) | 5, nullptr, in.nextInt()};
                const int target = in.nextInt();
                if (target >= 0)
                    item.target = e.core.getParameterInfo(target % e.core.getNumParameters(), false);
                c->handleMenuCommand(nullptr, in.nextByte() & 1 ? QZ_ViewControl::kEditMenuKind : 0,
                                     1 + in.nextByte() % 4, &item);
            }
            break;
        case 4:
            e.core.value(in.nextByte() % e.core.getNumParameters()) = in.nextFloat();
            break;
        case 5:
            for (int i = 0; i < 16; ++i)
                e.core.block(scale)[std::size_t(i)] = static_cast<unsigned char>(in.nextByte());
            e.core.changeFromCore(scale);
            break;
        case 6:
            fuzzTimer(c);
            break;
        case 7:
            e.core.changeFromCore(in.nextByte() & 1 ? value : in.nextByte() & 1 ? angle : pos);
            e.core.changeFromCore(menu);
            e.core.changeFromCore(step);
            break;
        default:
            fuzzDrawAll(controls, &context);
            break;
        }
    });
    return 0;
}
