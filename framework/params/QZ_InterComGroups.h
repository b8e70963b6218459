// The InterCom addressee groups: index i is bit i of the QZ_Object message mask. Matching is
// exact and case-sensitive; the table ends with an empty name. Constant data.
#pragma once

inline constexpr char kInterComGroups[17][32] = {
    "AudioMan",   "AudioObject", "AudioCircuit", "AudioMetaProcess", "AudioModulator", "AudioMixer",
    "AudioEffect", "AudioProxy", "ViewMan",      "ViewObject",       "ViewControl",    "ViewGraphic",
    "ViewColour", "ViewSurface", "ViewFilter",   "ViewSceneObject",  "",
};
inline constexpr int kNumInterComGroups = 16;
