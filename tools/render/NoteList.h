// The renderer's note list: timed notes read from a plain text file, or the built-in phrase.
//
// Format: one note a line, "start note velocity length" separated by blanks or tabs:
//   start    seconds from the beginning, >= 0
//   note     MIDI note number 0..127
//   velocity 1..127
//   length   seconds the key is held, > 0
// Blank lines and text after '#' are ignored, and so is a UTF-8 byte-order mark at the start
// (as a text editor may save it). Any other line is an error that names its line number; the
// reader never throws and never reads past its input.
#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

struct NoteEvent
{
    double start;
    int note;
    int velocity;
    double length;
    int channel = 0; // MIDI channel 0..15: a MIDI file's; a note list plays on the first
};

// A MIDI channel message other than a note, as a MIDI file holds it: a host hands it to the
// plug-in as a parameter change.
struct ChannelMessage
{
    enum Kind
    {
        kController,      // number: the controller 0..127, value 0..127
        kProgram,         // value: the program 0..127
        kChannelPressure, // value 0..127
        kPitchBend,       // value 0..16383, 8192 in the middle
        kPolyPressure     // polyphonic aftertouch: number: the key 0..127, value 0..127
    };
    double seconds;
    int channel; // 0..15
    Kind kind;
    int number;
    int value;
};

struct NoteListResult
{
    std::vector<NoteEvent> notes;
    std::vector<ChannelMessage> messages; // in time order; only MIDI files have them
    // A MIDI file's All Sound Off and All Notes Off messages (controllers 120 and 123): each
    // ended its channel's notes (and lifted its pedal) where it came, and is not among messages.
    std::size_t allNotesOff = 0;
    std::string error; // empty when the list was read
};

namespace NoteList
{
inline constexpr std::size_t kMaxNotes = 100000;
inline constexpr double kMaxSeconds = 3600.0; // the latest note end accepted

NoteListResult parse(std::string_view text);
// Reads and parses a file ("-": standard input); an unreadable file is an error naming it.
NoteListResult readFile(const std::string& path);
// A folder opens like a file and reads as nothing, so an input named by path that is one is
// refused as what it is: "cannot read <what> "<path>": it is a folder", else empty.
std::string folderRefusal(const std::string& path, const std::string& what);
// Reads an input the user names ("-": standard input) whole into bytes, or its first limit
// bytes and one more when it is longer. Empty when read, else "cannot read <what> ..." with
// the reason: a folder is refused as above.
std::string readInput(const std::string& path, const std::string& what, std::string& bytes,
                      std::size_t limit = std::numeric_limits<std::size_t>::max());
// The name messages give an input: "standard input" for "-".
std::string inputName(const std::string& path);
// A short phrase: a rising arpeggio, then a held chord.
std::vector<NoteEvent> defaultPhrase();
// End of the last note in seconds (0 for none).
double endOf(const std::vector<NoteEvent>& notes);
} // namespace NoteList
