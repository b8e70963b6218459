// libFuzzer harness for both keyboards, the meter, the slider, the fader box and the control
// link. Their settings come from skin text (the second keyboard's key sizes from the sizes of
// its graphics) and their values from the core, so the input is
// split into a skin text run after the controls exist (PROPERTY and PARAMETER lines, link
// names, more controls), the core's values and level blocks, and a sequence of presses,
// drags, wheel turns, double clicks, deletions, timer ticks and drawing. Any crash,
// sanitizer report or hang is a fault.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_level_controls
//   build-fuzz/tools/zq_fuzz_level_controls -timeout=10 -max_len=4000 corpus/
#include "ControlTestEditor.h"
#include "FuzzSkinEditor.h"
#include "QZ_Context.h"
#include "SizedTestGraphic.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSkinInput input(data, size);
    FuzzBytes& in = input.in;

    ControlTest::Editor e;
    const int level = e.core.addParameter("Out", "Lvl", in.nextFloat(), k_meter, in.nextFloat(), in.nextFloat());
    const int multi = e.core.addBlock("Out", "Multi", k_complexLevels, 12, float(in.nextByte() % 16));
    const int vu = e.core.addBlock("Out", "VU", k_complexLevels, 8);
    const int keys = e.core.addBlock("VCC", "KeyP", k_complexLevels, 16, float(in.nextByte() % 20));
    const int amount = e.core.addParameter("Mix", "Amt", in.nextFloat(), in.nextByte() & 1 ? k_integer : k_float,
                                           in.nextFloat(), in.nextFloat());
    e.core.addParameter("PCore", "RNote", 0.0f, k_integer, 0.0f, 127.0f);
    e.core.addParameter("PCore", "RVel", 0.0f, k_integer, 0.0f, 127.0f);
    for (int i = 1; i <= 16; ++i)
        e.core.addParameter("Seq", ("V" + std::to_string(i)).c_str(), in.nextFloat(), k_float, 0.0f, 1.0f);
    for (QZ_ParameterInfo& p : e.core.parameters)
        p.curve = 0.5f;
    for (int block : {multi, vu, keys})
        for (unsigned char& b : e.core.block(block))
            b = static_cast<unsigned char>(in.nextByte());
    for (const char* graphic : {"fz_bg", "fz_wp", "fz_csp", "fz_cp"})
    {
        const float w = in.nextFloat();
        e.viewMan.addGraphic(new SizedTestGraphic(&e.viewMan, graphic, w, in.nextFloat()));
    }
    std::string skin = "CONTROL type='Keyboard' name='K' bounds='0 100 360 54'\n"
                       "PARAMETER control='K' port='KeyPressed' module='VCC' parameter='KeyP'\n"
                       "PARAMETER control='K' port='InternalKey' module='PCore' parameter='RNote'\n"
                       "PARAMETER control='K' port='InternalVel' module='PCore' parameter='RVel'\n"
                       "CONTROL type='KeyboardV2' name='V' bounds='0 160 360 54'\n"
                       "PROPERTY control='V' name='graphics' id='0' value='fz_bg'\n"
                       "PROPERTY control='V' name='graphics' id='3' value='fz_wp'\n"
                       "PROPERTY control='V' name='graphics' id='4' value='fz_cp'\n"
                       "PROPERTY control='V' name='graphics' id='5' value='fz_csp'\n"
                       "PARAMETER control='V' port='KeyMeter' module='Out' parameter='Lvl'\n"
                       "PARAMETER control='V' port='VelMeter' module='Mix' parameter='Amt'\n"
                       "PARAMETER control='V' port='KeyPressed' module='VCC' parameter='KeyP'\n"
                       "PARAMETER control='V' port='InternalKey' module='PCore' parameter='RNote'\n"
                       "PARAMETER control='V' port='InternalVel' module='PCore' parameter='RVel'\n"
                       "CONTROL type='Meter' name='M' bounds='0 0 103 16'\n"
                       "PARAMETER control='M' port='Meter Value' module='Out' parameter='Lvl'\n"
                       "PARAMETER control='M' port='MultiMeter' module='Out' parameter='Multi'\n"
                       "PARAMETER control='M' port='SurroundVU' module='Out' parameter='VU'\n"
                       "CONTROL type='Slider' name='S' bounds='120 0 24 103'\n"
                       "PARAMETER control='S' port='Slider Value' module='Mix' parameter='Amt'\n"
                       "PARAMETER control='S' port='Feedback' module='Out' parameter='Lvl'\n"
                       "CONTROL type='FaderBox16' name='F' bounds='150 0 161 60'\n";
    for (int i = 1; i <= 16; ++i)
        skin += "PARAMETER control='F' port='Value " + std::to_string(i) + "' module='Seq' parameter='V" +
                std::to_string(i) + "'\n";
    skin += "CONTROL type='Knob' name='N' bounds='320 0 28 28'\n"
            "PARAMETER control='N' port='Knob Value' module='Mix' parameter='Amt'\n"
            "CONTROL type='ControlLink' name='L' bounds='320 40 28 28'\n"
            "PROPERTY control='L' name='linkedControl1' id='1' value='S'\n"
            "PROPERTY control='L' name='linkedControl2' id='1' value='N'\n";
    e.run(skin);
    e.run(input.skin);

    const char* const names[] = {"K", "V", "M", "S", "F", "N", "L"};
    QZ_Context context;
    const auto pick = [&](int byte) { return e.find(names[byte % 7]); };
    playFuzzRounds(in, pick, QZ_Point{2.0f, 1.0f}, [&](QZ_ViewControl* c, QZ_Point p) {
        switch (in.nextByte() % 9)
        {
        case 0:
            fuzzPress(c, in, p, [&] { c->mouseDrag(QZ_Point{p.x + in.nextFloat(), p.y + in.nextFloat()}); });
            break;
        case 1:
            fuzzWheel(c, in);
            break;
        case 2:
            fuzzDoubleClick(c, p);
            break;
        case 3:
            e.core.value(in.nextByte() & 1 ? level : amount) = in.nextFloat();
            break;
        case 4:
        {
            std::vector<unsigned char>& block = e.core.block(in.nextByte() % 2 ? multi : keys);
            block[std::size_t(in.nextByte()) % block.size()] = static_cast<unsigned char>(in.nextByte());
            break;
        }
        case 5:
            fuzzTimer(c);
            break;
        case 6:
            // A linked control (or the link) goes while the link lives on. Out of the tree first:
            // deleting a tree node deletes the siblings after it too.
            if (c && c != e.root && in.nextByte() % 4 == 0)
            {
                c->unlink();
                delete c;
            }
            break;
        case 7:
            // The skin editor lays the second keyboard out afresh and shows every key.
            if (c)
            {
                c->setEditMode(true);
                c->draw(&context);
                c->setEditMode(false);
            }
            break;
        default:
            for (const char* name : names)
                if (QZ_ViewControl* each = e.find(name))
                    each->draw(&context);
            break;
        }
    });
    return 0;
}
