// The object accessor base: index values of object paths.
#include "QZM_ObjectAccessor.h"

#include "QZ_PScriptList.h"

QZM_ObjectAccessor::QZM_ObjectAccessor()
{
    for (std::int8_t& r : indexRegisters)
        r = -1;
}

QZM_ObjectAccessor::~QZM_ObjectAccessor()
{
    QZ_PScriptList::deleteFollowing(this);
}

void QZM_ObjectAccessor::fillIndexValues(const int* intRegisters)
{
    for (int k = 0; k < kMaxIndices; ++k)
    {
        // Register numbers are signed 8 bits: any negative one means "no index".
        if (indexRegisters[k] >= 0)
            indexValues[k] = static_cast<std::int16_t>(intRegisters[indexRegisters[k]]);
    }
}
