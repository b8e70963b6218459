// The process-wide records per plug-in ID and their instance counts.
#include "QZ_InstanceRecs.h"
#include "QZ_PlatformLasting.h"

namespace QZ_InstanceRecs
{
QZ_InstanceRec* table()
{
    // Lasting: the plug-in's end reads them, also when a host releases it after the
    // library's static destructors.
    struct Records
    {
        QZ_InstanceRec rows[kCount] = {};
    };
    static QZ_Platform::Lasting<Records> records;
    return records->rows;
}
} // namespace QZ_InstanceRecs
