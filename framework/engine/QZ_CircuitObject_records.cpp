// The circuit's static parameter records and value names.
#include "QZ_CircuitObject_records.h"

namespace
{
// Entries 0 to 2; a circuit's ownParameters also starts at 3, so the two counts have to change
// together.
QZ_ParameterInfo gBase[3];
QZ_ParameterInfo gRouting;
QZ_ParameterInfo gSwitch;
QZ_ParameterInfo gSync;

// Its one instance must stay declared below the records: objects in a file are initialised in
// declaration order, so the constructor fills records that already exist.
struct Builder
{
    Builder()
    {
        QZ_ParameterInfo("CcOp", "Output", k_float, 0, 200, 100, "").withFlags(0x7).storeTo(gBase[0]);
        QZ_ParameterInfo("RnDm", "Random", k_float, 0, 100, 10, "").withFlags(0x403).storeTo(gBase[1]);
        QZ_ParameterInfo("RnDmB", "Randomize", k_integer, 0, 1, 0, "").withFlags(0x2480).storeTo(gBase[2]);
        QZ_ParameterInfo("CrcR", "Circuit Routing", k_integer, 0, 0, 0, "").withFlags(0x84).storeTo(gRouting);
        // The name is still a pattern: its %s is unfilled in this shared record.
        QZ_ParameterInfo("#short", "Active %s", k_integer, 0, 1, 1, "").withFlags(0x84).storeTo(gSwitch);
        QZ_ParameterInfo("CiTr", "Sync Trigger", k_integer, 0, 1, 1, "").withFlags(0x104).storeTo(gSync);
    }
} const gBuilder;
} // namespace

namespace QZ_CircuitRecords
{
// The pointer carries no length; callers keep to indexes 0 to 2.
const QZ_ParameterInfo* base()
{
    return gBase;
}
const QZ_ParameterInfo& routing()
{
    return gRouting;
}
const QZ_ParameterInfo& switchTemplate()
{
    return gSwitch;
}
const QZ_ParameterInfo& syncTrigger()
{
    return gSync;
}
} // namespace QZ_CircuitRecords
