// Standard MIDI Files (formats 0, 1 and 2) as the renderer's notes: every note of every
// track and channel, timed in seconds through the file's tempo map (tempo events of any
// track apply to all), and the controllers, program changes, channel pressure and pitch bend
// beside them, in the file's order. Notes still held at the end of the file end there. Damaged files are
// refused with a message naming the damage; nothing is thrown and nothing is read past the
// input.
#pragma once

#include "NoteList.h"

#include <string>

namespace MidiFile
{
// Files larger than this are refused before parsing.
inline constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;
inline constexpr std::size_t kMaxMessages = 1000000;

NoteListResult parse(const void* bytes, std::size_t size, const std::string& name = "MIDI file");
NoteListResult readFile(const std::string& path);
} // namespace MidiFile
