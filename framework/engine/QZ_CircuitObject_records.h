// The circuit's parameter records: the three base records, the routing selector, the switch
// template and "Sync Trigger". Built at library load through the record builder.
#pragma once

#include "QZ_Types.h"

namespace QZ_CircuitRecords
{
// 0 "CcOp", 1 "RnDm", 2 "RnDmB"
const QZ_ParameterInfo* base();
const QZ_ParameterInfo& routing();
const QZ_ParameterInfo& switchTemplate();
const QZ_ParameterInfo& syncTrigger();
} // namespace QZ_CircuitRecords
