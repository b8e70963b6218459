// Parameter records of module kinds the framework offers beyond the product's own modules: a
// modulation slot, a step modulator, two pan stages, an output limiter, an analysis module, a
// grid, a two-step gate and a hold switch. Process-wide constant tables, built once at library
// load through the record builder, records in port order; a module of such a kind returns them
// from getParameterInfo and keeps the values in its own data. Read-only after load.
#pragma once

#include "QZ_Types.h"

namespace QZ_ModuleKindRecords
{
enum Kind
{
    kModulationSlot,
    kStepModulator,
    kPanMix,
    kPanVolume,
    kOutputLimiter,
    kAnalysis,
    kGrid,
    kTwoStepGate,
    kHoldSwitch,
    kNumKinds
};

// The records of one kind and their count; null and 0 for an unknown kind.
const QZ_ParameterInfo* records(int kind, int* count);
} // namespace QZ_ModuleKindRecords
