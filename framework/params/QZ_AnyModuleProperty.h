// Script accessor of a module fact: "Osc1.id", "Osc[2].active", "Module[k].numParameters".
// Read-only. Owned by the keyword table's accessor list.
#pragma once

#include "QZM_ObjectProperty.h"
#include "QZ_ModuleChoice.h"

class QZ_AudioObject;
class QZ_ParaMan;

enum QZ_ModuleField
{
    kModuleField_active = 0,
    kModuleField_id = 1,
    kModuleField_numParameters = 2,
};

class QZ_AnyModuleProperty : public QZM_ObjectProperty
{
  public:
    QZ_AnyModuleProperty(QZ_ParaMan* paraMan, const QZ_ModuleChoice& modules, int field);

    // 0 when no module is addressed.
    int getInt() override;
    float getFloat() override { return static_cast<float>(getInt()); }
    virtual QZ_AudioObject* resolve();

    int field;
    QZ_ModuleChoice modules;
    QZ_ParaMan* paraMan;
};
