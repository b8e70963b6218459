// Names of the MIDI-learn assignment types and controller modes, 32-byte fields as the value
// names of the "MidiL" and "MidiT" parameters and the assignment file use them.
#pragma once

inline constexpr char kMidiAssignTypeNames[15][32] = {
    "none",   "normal",     "integer",       "fine",     "octaves",   "semitone", "selected",  "fineSelected",
    "page",   "pageUpDown", "pageLeftRight", "pageLeft", "pageRight", "pageUp",   "pageDown",
};

inline constexpr char kMidiControllerModeNames[4][32] = {
    "Encoder127",
    "Encoder64",
    "Continuous7bit",
    "Continuous14bit",
};
