// Names of the blend modes, indexed by mode, as skins and the inspector show and read them.
// Fixed 32-character entries; the empty entry ends the table for name lookups.
#pragma once

inline constexpr char QZ_BlendModeNames[12][32] = {
    "selected",
    "normal",
    "multiply",
    "screen",
    "overlay",
    "darken",
    "lighten",
    "colourdodge",
    "colourburn",
    "difference",
    "colour",
    "",
};
