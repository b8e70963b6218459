// The script accessor of a parameter named in an object path.
#include "QZ_ParamProperty.h"

#include "QZ_ParaMan.h"
#include "QZ_STD.h"

// Turns the index values set at run time into a pointer into the parameter table. Numbered
// instances lie at fixed distances in ParamID, so two strides reach them, while each matched
// module has its own starting record.
QZ_ParamProperty::QZ_ParamProperty(QZ_ParaMan* inParaMan, int inField)
    : QZ_ParamFieldProperty(inParaMan, inField)
{
}

QZ_ParameterInfo* QZ_ParamProperty::resolve()
{
    QZ_ParameterInfo* table = paraMan->getParameterTable();
    const int count = paraMan->getParameterCount();
    if (!table) return nullptr;
    if (direct)
    {
        const int id = indexValues[1];
        return (id >= 0 && id < count) ? &table[id] : nullptr;
    }
    int m = 0;
    int b = 0;
    int c = 0;
    if (moduleCount > 1)
    {
        QZ_STD::trace("ModuleIndex %d!", static_cast<int>(indexValues[0]));
        m = indexValues[0] > 0 ? indexValues[0] - 1 : 0;
    }
    if (instanceCount > 1)
    {
        QZ_STD::trace("ParamIndex %d!", static_cast<int>(indexValues[1]));
        b = indexValues[1] > 0 ? indexValues[1] - 1 : 0;
    }
    if (secondCount > 1)
    {
        QZ_STD::trace("SubParamIndex %d!", static_cast<int>(indexValues[2]));
        c = indexValues[2] > 0 ? indexValues[2] - 1 : 0;
    }
    if (m >= moduleCount || m >= kMaxModules || b >= instanceCount || c >= secondCount || !firstRecords[m])
        return nullptr;
    // With a first ParamID of 40, firstStride 10 and secondStride 2, index values 2 and 3 give b =
    // 1 and c = 2, so id = 40 + 2 * 2 + 1 * 10 = 54.
    const long id = static_cast<long>(firstRecords[m]->ParamID) + static_cast<long>(c) * secondStride +
                    static_cast<long>(b) * firstStride;
    return (id >= 0 && id < count) ? &table[id] : nullptr;
}
