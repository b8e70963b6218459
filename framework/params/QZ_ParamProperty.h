// Script accessor of a parameter named in an object path ("Osc1.Gain", "Osc[2].Gain.max",
// "Osc1.Env[2].Attack[3]"), or addressed by ParamID ("Global.Parameter[12]", direct mode).
// The resolver finds the first instance's record in every matched module and the strides
// between numbered instances; the index values chosen at run time pick module, instance and
// sub-instance (1-based, 0 read as 1). Owned by the keyword table's accessor list.
#pragma once

#include "QZ_ParamFieldProperty.h"

class QZ_ParamProperty : public QZ_ParamFieldProperty
{
  public:
    static constexpr int kMaxModules = 8;

    QZ_ParamProperty(QZ_ParaMan* paraMan, int field);

    QZ_ParameterInfo* resolve() override;

    int moduleCount = 1;
    int instanceCount = 1;
    int firstStride = 0;
    int secondCount = 1;
    int secondStride = 0;
    int direct = 0;
    // Per matched module: the first instance's record, null when the module lacks it.
    QZ_ParameterInfo* firstRecords[kMaxModules] = {};
};
