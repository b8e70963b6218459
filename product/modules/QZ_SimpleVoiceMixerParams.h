// Parameter table and value names of the voice mixer.
#pragma once

#include "QZ_ParamRow.h"

namespace QZ_SimpleVoiceMixerParams
{
// The enumerators are the row indices of kRows, so both lists must keep the same order: kVol is 1
// and row 1 is "Vol". kNumPorts stays last because it gives the row count.
enum Port
{
    kPan,
    kVol,
    kGate,
    kVCA,
    kModSrc,
    kModDpt,
    kPanSrc,
    kPanDpt,
    kAttS,
    kNumPorts
};

inline constexpr QZ_ParamRow kRows[kNumPorts] = {
    {"Pan", "Pan", k_float, -100, 100, 0, 0xF},
    {"Vol", "Volume", k_float, 0, 100, 30, 0xF},
    {"Gate", "Gate", k_integer, 0, 0, 0, 0x10110},
    {"VCA", "VCA", k_integer, 0, 0, 0, 0x500010},
    {"ModSrc", "Modulation", k_integer, 0, 0, 0, 0x10},
    {"ModDpt", "ModDepth", k_float, -100, 100, 0, 0xF},
    {"PanSrc", "PanModulation", k_integer, 0, 0, 0, 0x10},
    {"PanDpt", "PanModDepth", k_float, -100, 100, 0, 0xF},
    {"AttS", "AttackSmooth", k_integer, 0, 1, 1, 0},
};

// Indexed by the AttS value, which its row limits to 0 and 1 with a default of 1, hence "on".
inline constexpr QZ_ValueName kAttackSmoothNames[] = {"off", "on"};
} // namespace QZ_SimpleVoiceMixerParams
