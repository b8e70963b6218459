// Standard MIDI Files (formats 0, 1 and 2) as the renderer's notes: every note of every
// track and channel, timed in seconds through the file's tempo map (tempo events of any
// track apply to all), and the controllers, program changes, channel pressure, pitch bend and
// polyphonic aftertouch beside them, in the file's order. All Sound Off and All Notes Off
// (controllers 120 and 123) end the notes held on their channel there and lift its sustain
// pedal (a controller 64 of 0 among the messages) when it is down, as a MIDI input takes them.
// Notes still held at the end of the file end there. At most NoteList::kMaxNotes notes and
// kMaxMessages messages. Damaged files are refused with a message naming the damage; nothing
// is thrown and nothing is read past the input.
#pragma once

#include "NoteList.h"

#include <string>

namespace MidiFile
{
// Files larger than this are refused before parsing.
inline constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;
inline constexpr std::size_t kMaxMessages = 1000000;

NoteListResult parse(const void* bytes, std::size_t size, const std::string& name = "MIDI file");
// Reads a file ("-": standard input) and parses it.
NoteListResult readFile(const std::string& path);
} // namespace MidiFile
