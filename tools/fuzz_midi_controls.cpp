// libFuzzer harness for the MIDI-assignment table, the preferences menu and the MIDI-learn
// pane. Their settings come from skin text, the table's rows from the assignment file (any
// channel, controller, parameter, type and mode bytes), the preference values from the
// preference file and the map announcements from InterCom bodies; so the input is split into
// a skin text run after the three controls exist, then assignment records, and a sequence
// of presses, drags, wheel turns, menu choices, InterCom texts, timer ticks and drawing. Any
// crash, sanitizer report or hang is a fault.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_midi_controls
//   build-fuzz/tools/zq_fuzz_midi_controls -timeout=10 -max_len=4000 corpus/
#include "FuzzSkinEditor.h"
#include "MidiAssignFixture.h"
#include "QZ_Context.h"
#include "QZ_GuiMessage.h"
#include "QZ_View_MidiAssignMenu.h"
#include "QZ_View_MidiLearnPane.h"
#include "QZ_View_PreferencesMenu.h"

#include <string>

namespace
{
const char* const kChoices[] = {"Pitch",    "Cut",          "selected",  "fineSelected", "normal",   "octaves",
                                "semitone", "Encoder127",   "Encoder64", "Continuous14bit", "YES",   "NO",
                                "150%",     "dark",         "brighter",  "LIGHT",        "Level",    ""};
const char* const kBodies[] = {"", "x", "-1", "7", "2147483647", "99999999999999999999", " 3 ", "0"};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzSkinInput input(data, size);
    FuzzBytes& in = input.in;

    MidiAssignTest::Editor e;
    e.core.addMidiLearnParameter();
    e.core.addParameter("Osc", "Pitch", in.nextFloat(), k_float, -24.0f, 24.0f);
    e.core.addParameter("Osc", "Cut", in.nextFloat(), k_float, in.nextFloat(), in.nextFloat());
    e.core.addParameter("Env", "Level", in.nextFloat(), k_integer, 0.0f, 4.0f);
    e.open(in.nextByte() & 1);
    e.viewMan.registerViewPreferences();
    const int entries = in.nextByte() % 40;
    for (int i = 0; i < entries; ++i)
    {
        const int channel = in.nextByte();
        const int controller = in.nextByte();
        const int parameter = static_cast<int>(static_cast<std::int8_t>(in.nextByte()));
        const int type = in.nextByte();
        e.addAssign(channel, controller, parameter, type, in.nextByte());
    }
    e.run("CONTROL type='MidiAssignMenu' name='MidiAssignMenu' bounds='0 0 430 12'\n"
          "CONTROL type='PreferencesMenu' name='Prefs' bounds='0 0 300 200'\n"
          "CONTROL type='Label' name='PreferencesMenuInfo' bounds='400 10 100 20'\n"
          "CONTROL type='Knob' name='K' bounds='20 20 28 28'\n"
          "PARAMETER control='K' port='Value' module='Osc' parameter='Cut'\n"
          "CONTROL type='LayerSelector' name='S' bounds='60 20 60 20'\n"
          "CONTROL type='Pane' name='Confirm' bounds='300 10 50 50'\n"
          "CONTROL type='MidiLearnPane' name='MidiLearnPane' bounds='0 0 712 350'\n");
    e.run(input.skin);

    auto* table = e.find<QZ_View_MidiAssignMenu>("MidiAssignMenu");
    auto* prefs = e.find<QZ_View_PreferencesMenu>("Prefs");
    auto* pane = e.find<QZ_View_MidiLearnPane>("MidiLearnPane");
    QZ_ViewControl* const controls[3] = {table, prefs, pane};
    QZ_Context context;
    playFuzzRounds(in, controls, QZ_Point{3.0f, 2.0f}, [&](QZ_ViewControl* c, QZ_Point p) {
        e.choose(kChoices[in.nextByte() % (sizeof kChoices / sizeof kChoices[0])]);
        switch (in.nextByte() % 9)
        {
        case 0:
            if (c)
            {
                c->mouseDown(p, in.nextByte() & 15);
                c->mouseDrag(QZ_Point{p.x, p.y + in.nextFloat()});
                c->mouseDrag(QZ_Point{p.x, p.y + in.nextFloat()});
                c->mouseUp(p);
            }
            break;
        case 1:
            fuzzWheel(c, in);
            break;
        case 2:
            fuzzDoubleClick(c, p);
            break;
        case 3:
            if (c)
                c->receiveCom("MIDI_ASSIGN_MAP_CHANGED", kBodies[in.nextByte() % (sizeof kBodies / sizeof kBodies[0])]);
            break;
        case 4:
            if (c)
                c->setVisible(in.nextByte() & 1, QZ_ViewControl::kAllLayers, false);
            break;
        case 5:
            for (QZ_ViewControl* each : controls)
                fuzzTimer(each);
            break;
        case 6:
            if (e.map() && e.map()->getNumberOfMIDIassigns() > 0)
                e.map()->setNumberOfMIDIassigns(in.nextByte() % (e.map()->getNumberOfMIDIassigns() + 1));
            break;
        case 7:
            if (pane)
                pane->receiveMessage(nullptr, QZ_GuiMessage::kMidiAssignChanged, 0, nullptr);
            break;
        default:
            fuzzDrawAll(controls, &context);
            break;
        }
    });
    return 0;
}
