// libFuzzer harness for the XY pad, the meta range and the meta XY pad. Their settings come
// from skin text and their values from the core, so the input is split into a skin text run
// after the three controls exist (PROPERTY and PARAMETER lines, rename texts), the core's
// values (targets, axes, ranges) and a sequence of presses, drags, wheel turns, double
// clicks, timer ticks and drawing. Any crash, sanitizer report or hang is a fault.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_meta_controls
//   build-fuzz/tools/zq_fuzz_meta_controls -timeout=10 -max_len=4000 corpus/
#include "ControlTestEditor.h"
#include "FuzzSkinEditor.h"
#include "QZ_Context.h"
#include "QZ_View_MetaRange.h"
#include "QZ_View_MetaXY.h"
#include "QZ_View_XY.h"

#include <cstdio>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSkinInput input(data, size);
    FuzzBytes& in = input.in;

    ControlTest::Editor e;
    for (const char* axis : {"X_1", "Y_1", "X_2", "Y_2", "X_3", "Y_3", "X_4", "Y_4"})
        e.core.addParameter("PCore", axis, in.nextFloat(), k_meta, -100.0f, 100.0f);
    const int ml = e.core.addParameter("PCore", "ML23", in.nextFloat(), k_float, -100.0f, 100.0f);
    e.core.addParameter("PCore", "MR23", in.nextFloat(), k_float, -100.0f, 100.0f);
    const int mt = e.core.addParameter("PCore", "MT23", in.nextFloat(), k_reference, -1.0f, 1000.0f);
    const int target = e.core.addParameter("Osc", "Cut", in.nextFloat(), k_float, in.nextFloat(), in.nextFloat());
    for (QZ_ParameterInfo& p : e.core.parameters)
        p.curve = 0.5f;
    e.run("CONTROL type='XY' name='P' bounds='0 0 60 40'\n"
          "CONTROL type='MetaRange' name='R' bounds='70 0 60 40'\n"
          "CONTROL type='MetaXY' name='M' bounds='140 0 28 28'\n"
          "PARAMETER control='P' port='X Value' module='Osc' parameter='Cut'\n"
          "PARAMETER control='P' port='Y Value' module='PCore' parameter='Y_1'\n"
          "PARAMETER control='R' port='Param' module='PCore' parameter='MT23'\n"
          "PARAMETER control='R' port='Upper' module='PCore' parameter='ML23'\n"
          "PARAMETER control='R' port='Lower' module='PCore' parameter='MR23'\n"
          "PARAMETER control='M' port='MetaX Value1' module='Osc' parameter='Cut'\n"
          "PARAMETER control='M' port='MetaY Value1' module='PCore' parameter='X_2'\n");
    e.run(input.skin);

    auto* pad = e.find<QZ_View_XY>("P");
    auto* range = e.find<QZ_View_MetaRange>("R");
    auto* meta = e.find<QZ_View_MetaXY>("M");
    QZ_ViewControl* const controls[3] = {pad, range, meta};
    QZ_Context context;
    playFuzzRounds(in, controls, QZ_Point{1.0f, 1.0f}, [&](QZ_ViewControl* c, QZ_Point p) {
        switch (in.nextByte() % 8)
        {
        case 0:
            fuzzPress(c, in, p, [&] { c->mouseDrag(QZ_Point{p.x + in.nextFloat(), p.y}); });
            break;
        case 1:
            fuzzWheel(c, in);
            break;
        case 2:
            if (c)
            {
                c->setEditMode(in.nextByte() & 1);
                c->mouseDoubleClick(p, 0);
                if (char* text = e.viewMan.getTextInputText(); text && e.viewMan.getTextInputControl() == c)
                {
                    std::snprintf(text, 32, "%d", in.nextInt());
                    c->receiveMessage(&e.viewMan, 58, 0, e.viewMan.getTextInputValue());
                }
                c->setEditMode(false);
            }
            break;
        case 3:
            e.core.value(mt) = in.nextFloat();
            e.core.changeFromCore(mt);
            break;
        case 4:
            e.core.value(in.nextByte() & 1 ? target : ml) = in.nextFloat();
            break;
        case 5:
            fuzzTimer(c);
            break;
        default:
            fuzzDrawAll(controls, &context);
            break;
        }
    });
    return 0;
}
