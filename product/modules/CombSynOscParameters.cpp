#include "CombSynOscParameters.h"

namespace
{
QZ_ParameterInfo gRecords[kOscParameterCount];

struct Builder
{
    Builder()
    {
        for (int i = 0; i < kOscParameterCount; ++i)
        {
            const CombSynOscParameterRow& r = kCombSynOscParameterRows[i];
            QZ_ParameterInfo(r.shortName, r.name, r.type, r.minValue, r.maxValue, r.defaultValue, "")
                .withFlags(r.flags)
                .storeTo(gRecords[i]);
        }
    }
} const gBuilder;
} // namespace

QZ_ParameterInfo* combSynOscParameterRecords()
{
    return gRecords;
}
