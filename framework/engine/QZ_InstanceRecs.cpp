// The process-wide records per plug-in ID and their instance counts.
#include "QZ_InstanceRecs.h"

namespace QZ_InstanceRecs
{
QZ_InstanceRec* table()
{
    static QZ_InstanceRec records[kCount] = {};
    return records;
}
} // namespace QZ_InstanceRecs
