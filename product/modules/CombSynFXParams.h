// Parameter table and mode names of the effect unit.
#pragma once

#include "QZ_ParamRow.h"

namespace CombSynFXParams
{
enum Port
{
    kMode,
    kSped,
    kDpth,
    kFeeB,
    kLCut,
    kMix,
    kNumPorts
};

enum Mode
{
    kChorus1,
    kChorus2,
    kFlanger,
    kPhaser,
    kDelay1,
    kDelay2,
    kDelay3,
    kReverb
};

inline constexpr QZ_ParamRow kRows[kNumPorts] = {
    {"Mode", "Mode", k_integer, 0, 7, 0, 0x20},
    {"Sped", "Speed", k_float, 0, 100, 50, 0xF},
    {"Dpth", "Modulation", k_float, 0, 100, 50, 0xF},
    {"FeeB", "Feedback", k_float, 0, 100, 0, 0xF},
    {"LCut", "Damp", k_float, 0, 100, 20, 0xF},
    {"Mix", "Mix", k_float, 0, 100, 50, 0xF},
};

inline constexpr QZ_ValueName kModeNames[8] = {"Chorus1", "Chorus2", "Flanger", "Phaser",
                                               "Delay1",  "Delay2",  "Delay3",  "Reverb"};

// The modulated two-line modes: base times (ms; 0 = a quarter note, -1 an eighth, -2 a
// dotted eighth at the host tempo), LFO swing (ms) and offset, and the feedback mix.
struct DelayModeRow
{
    float baseLeft;
    float baseRight;
    float swing;
    float lfoOffset;
    float straight;
    float cross;
};

inline constexpr float kQuarter = 0.0f;
inline constexpr float kEighth = -1.0f;
inline constexpr float kDottedEighth = -2.0f;

inline constexpr DelayModeRow kDelayModes[8] = {
    {30, 30, 20, 0.25f, 1.0f, 0.0f},                    // Chorus1
    {20, 20, 14, 0.125f, 1.0f, 0.0f},                   // Chorus2
    {10, 10, 8, 0.25f, -1.0f, 0.0f},                    // Flanger
    {0, 0, 0, 0, 0, 0},                                 // Phaser: own routine
    {kQuarter, kQuarter, 5, 0.125f, 1.0f, 0.0f},        // Delay1
    {kEighth, kEighth, 5, 0.125f, 1.0f, 0.0f},          // Delay2
    {kQuarter, kDottedEighth, 5, 0.125f, 0.15f, 0.85f}, // Delay3
    {0, 0, 0, 0, 0, 0},                                 // Reverb: own routine
};
} // namespace CombSynFXParams
