// libFuzzer harness for the renderer's Standard MIDI File reader: any bytes must give notes and
// channel messages within their ranges and limits, in time order, or a message, never a crash
// or a read past the input.
//
// Fuzzed in a libFuzzer build, with clang (see fuzz_vst3state.cpp for the configure line):
//   build-fuzz/tools/zq_fuzz_midifile -timeout=10 -max_len=4096 corpus/
#include "MidiFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const NoteListResult result = MidiFile::parse(data, size, "fuzz");
    if (result.notes.size() > NoteList::kMaxNotes || result.messages.size() > MidiFile::kMaxMessages)
        __builtin_trap();
    for (const NoteEvent& e : result.notes)
        if (e.note < 0 || e.note > 127 || e.length <= 0.0 || e.start < 0.0 || e.channel < 0 || e.channel > 15)
            __builtin_trap();
    double last = 0.0;
    for (const ChannelMessage& m : result.messages)
    {
        const int top = m.kind == ChannelMessage::kPitchBend ? 16383 : 127;
        if (m.seconds < last || m.channel < 0 || m.channel > 15 || m.value < 0 || m.value > top || m.number < 0 ||
            m.number > 127 ||
            (m.kind != ChannelMessage::kController && m.kind != ChannelMessage::kPolyPressure && m.number != 0) ||
            // All Sound Off and All Notes Off end notes; they are never handed on.
            (m.kind == ChannelMessage::kController && (m.number == 120 || m.number == 123)))
            __builtin_trap();
        last = m.seconds;
    }
    if (!result.error.empty() && !(result.notes.empty() && result.messages.empty() && result.allNotesOff == 0))
        __builtin_trap();
    return 0;
}
