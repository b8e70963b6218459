// libFuzzer harness for the renderer's Standard MIDI File reader: any
// bytes must give notes or a message, never a crash or a read past the input.
//
// Fuzzed in a libFuzzer build, with clang (see fuzz_vst3state.cpp for the configure line):
//   build-fuzz/tools/zq_fuzz_midifile -timeout=10 -max_len=4096 corpus/
#include "MidiFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const NoteListResult result = MidiFile::parse(data, size, "fuzz");
    for (const NoteEvent& e : result.notes)
        if (e.note < 0 || e.note > 127 || e.length <= 0.0 || e.start < 0.0)
            __builtin_trap();
    return 0;
}
