// The renderer's note list: timed notes read from a plain text file, or the built-in phrase.
//
// Format: one note a line, "start note velocity length" separated by blanks or tabs:
//   start    seconds from the beginning, >= 0
//   note     MIDI note number 0..127
//   velocity 1..127
//   length   seconds the key is held, > 0
// Blank lines and text after '#' are ignored. Any other line is an error that names its line
// number; the reader never throws and never reads past its input.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct NoteEvent
{
    double start;
    int note;
    int velocity;
    double length;
};

struct NoteListResult
{
    std::vector<NoteEvent> notes;
    std::string error; // empty when the list was read
};

namespace NoteList
{
inline constexpr std::size_t kMaxNotes = 100000;
inline constexpr double kMaxSeconds = 3600.0; // the latest note end accepted

NoteListResult parse(std::string_view text);
// Reads and parses a file; an unreadable file is an error naming it.
NoteListResult readFile(const std::string& path);
// A short phrase: a rising arpeggio, then a held chord.
std::vector<NoteEvent> defaultPhrase();
// End of the last note in seconds (0 for none).
double endOf(const std::vector<NoteEvent>& notes);
} // namespace NoteList
