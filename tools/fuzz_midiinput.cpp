// libFuzzer harness for MIDI input and controller assignments: the input's first byte n says
// how many following bytes are an assignment-file text (read into the product's table as a
// file would be); the rest is a stream of short MIDI messages handed to the product's audio
// manager as the hosts deliver them. One manager serves all inputs. Any crash or sanitizer
// report is a fault: both the file and the MIDI bytes come from outside.
//
// Built only on request, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON \
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"
//   cmake --build build-fuzz --target zq_fuzz_midiinput
//   build-fuzz/tools/zq_fuzz_midiinput -timeout=10 -max_len=4096 corpus/
#include "MidiAssignMap.h"
#include "QZ_InstanceRecs.h"
#include "QZ_Platform.h"
#include "QZ_PreferencesAudio.h"
#include "Zelquorin_AudioMan.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace
{
void silent(const char*) {}

Zelquorin_AudioMan& manager()
{
    static Zelquorin_AudioMan* man = [] {
        QZ_Platform::setDebugSink(&silent);
        auto* m = new Zelquorin_AudioMan(Zelquorin_AudioMan::kPluginID);
        m->initialize();
        return m;
    }();
    return *man;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    Zelquorin_AudioMan& man = manager();
    QZ_InstanceRec* record = man.getInstanceRecord();
    if (!record || !record->preferences)
        return 0;
    const std::size_t textLength = std::min<std::size_t>(data[0], size - 1);
    const std::string text(reinterpret_cast<const char*>(data + 1), textLength);
    MidiAssignMap::parseText(text.c_str(), record->preferences->getMidiAssignMap(), man.getParameterProvider());
    const std::uint8_t* midi = data + 1 + textLength;
    std::size_t left = size - 1 - textLength;
    // Learn now and then, as the learn pane asks for it.
    if (left > 0 && (midi[0] & 1))
        man.setMidiLearnParameter(midi[0] >> 1);
    while (left >= 3)
    {
        const int used = man.receiveMidiBytes(midi, 0);
        const std::size_t step = used > 0 ? static_cast<std::size_t>(used) : 1;
        midi += step;
        left -= step;
    }
    man.idlePreferences();
    return 0;
}
