// Script accessor "Osc1.Parameter[p]" or "Module[k].Parameter[p].max": the parameter chosen
// at run time by its number within the module (0-based), in a module chosen by the first
// index. Owned by the keyword table's accessor list.
#pragma once

#include "QZ_ModuleChoice.h"
#include "QZ_ParamFieldProperty.h"

class QZ_AnyParamProperty : public QZ_ParamFieldProperty
{
  public:
    QZ_AnyParamProperty(QZ_ParaMan* paraMan, const QZ_ModuleChoice& modules, int field);

    QZ_ParameterInfo* resolve() override;

    QZ_ModuleChoice modules;
};
