// Parameter table and value names of the envelope.
#pragma once

#include "QZ_ParamRow.h"

namespace QZ_EnvelopeParams
{
// The values index kRows and the records built from it, so a new port needs its row at the same
// place.
enum Port
{
    kMode,
    kAtk,
    kDec,
    kSus,
    kSusT,
    kRel,
    kVel,
    kVSrc,
    kNumPorts
};

inline constexpr QZ_ParamRow kRows[kNumPorts] = {
    {"Mode", "Mode", k_integer, 0, 3, 0, 0x20},
    {"Atk", "Attack", k_float, 0, 100, 1, 0xF},
    {"Dec", "Decay", k_float, 0, 100, 50, 0xF},
    {"Sus", "Sustain", k_float, 0, 100, 80, 0xF},
    {"SusT", "Fall - Rise", k_float, -100, 100, 0, 0xF},
    {"Rel", "Release", k_float, 0, 100, 10, 0xF},
    {"Vel", "Velocity", k_float, 0, 100, 25, 0xF},
    {"VSrc", "VelocitySource", k_integer, 0, 0, 0, 0x30110},
};

// Indexed by mode: an odd one selects the linear routine, 2 and 3 start in the hold stage.
inline constexpr QZ_ValueName kModeNames[] = {"adsr exp", "adsr lin", "hdsr exp", "hdsr lin"};
} // namespace QZ_EnvelopeParams
