// The comb oscillator's parameter records, built from its parameter rows.
#include "CombSynOscParameters.h"

namespace
{
QZ_ParameterInfo gRecords[kOscParameterCount];

struct Builder
{
    Builder() { buildRecords(kCombSynOscParameterRows, gRecords); }
} const gBuilder;
} // namespace

QZ_ParameterInfo* combSynOscParameterRecords()
{
    return gRecords;
}
