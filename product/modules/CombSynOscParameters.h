// The comb oscillator's parameter table and the value names of its Wave parameter, as data.
// The records are built from these rows when the library loads.
#pragma once

#include "QZ_ParamRow.h"

// Ports of CombSynOsc, in table order.
enum CombSynOscPort : int
{
    kOscTune,
    kOscKeySrc,
    kOscDetn,
    kOscVtoS,
    kOscVtoD,
    kOscDamp,
    kOscDmpSrc,
    kOscDmpDpt,
    kOscVol,
    kOscVolSc,
    kOscVolDt,
    kOscPan,
    kOscPanSc,
    kOscPanDt,
    kOscWave,
    kOscTne,
    kOscTneSrc,
    kOscTneDpt,
    kOscParameterCount
};

inline constexpr QZ_ParamRow kCombSynOscParameterRows[kOscParameterCount] = {
    {"Tune", "Tune", k_float, -24, 24, 0, 0xF},
    {"KeySrc", "key source", k_integer, 0, 0, 0, 0x20110},
    {"Detn", "Detune", k_float, -100, 100, 0, 0xF},
    {"VtoS", "Vibrato Src", k_integer, 0, 0, 0, 0x800110},
    {"VtoD", "Vibrato", k_float, 0, 100, 0, 0xF},
    {"Damp", "Damp", k_float, 0, 100, 0, 0xF},
    {"DmpSrc", "DampModSrc", k_integer, 0, 0, 0, 0x10},
    {"DmpDpt", "DampModDepth", k_float, -100, 100, 0, 0xF},
    {"Vol", "Volume", k_float, 0, 200, 100, 0xF},
    {"VolSc", "VolumeModSrc", k_integer, 0, 0, 0, 0x14},
    {"VolDt", "VolumeModDepth", k_float, -100, 100, 0, 0xF},
    {"Pan", "Pan", k_float, -100, 100, 0, 0xF},
    {"PanSc", "PanModSrc", k_integer, 0, 0, 0, 0x14},
    {"PanDt", "PanModDepth", k_float, -100, 100, 0, 0xF},
    {"Wave", "Type", k_integer, 0, 7, 0, 0x20},
    {"Tne", "Tone", k_float, 0, 100, 50, 0xF},
    {"TneSrc", "ToneModSrc", k_integer, 0, 0, 0, 0x10},
    {"TneDpt", "ToneMod", k_float, -100, 100, 0, 0xF},
};

// Wave value names: [0] for oscillator index 0, [1] for indexes 1 and 2.
inline constexpr QZ_ValueName kCombSynOscWaveNames[2][8] = {
    {"Pluck", "SawPluck", "SquarePluck", "Bowed", "Blown", "Noise", "DC", "Crackle"},
    {"Pluck", "SawPluck", "SquarePluck", "Bowed", "Blown", "Resonator", "Damp", "Stressor"},
};

// The records of the rows above, built at load; shared by every instance.
QZ_ParameterInfo* combSynOscParameterRecords();
