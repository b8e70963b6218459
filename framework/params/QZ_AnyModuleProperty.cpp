// The script accessor of module facts.
#include "QZ_AnyModuleProperty.h"

#include "QZ_AudioObject.h"
#include "QZ_STD.h"

QZ_AnyModuleProperty::QZ_AnyModuleProperty(QZ_ParaMan* inParaMan, const QZ_ModuleChoice& inModules,
                                           int inField)
    : field(inField), modules(inModules), paraMan(inParaMan)
{
    valueType = 1;
}

// Runs on each read with the index value of that moment, so one accessor for "Module[k].id"
// follows k while the script runs.
QZ_AudioObject* QZ_AnyModuleProperty::resolve()
{
    return modules.choose(paraMan, indexValues[0]);
}

// An index that addresses no module is traced and reads as 0, so a script can't tell it from a
// module whose fact is 0.
int QZ_AnyModuleProperty::getInt()
{
    QZ_AudioObject* module = resolve();
    if (!module)
    {
        QZ_STD::trace("NO MODULE FOUND! %d", static_cast<int>(indexValues[0]));
        return 0;
    }
    switch (field)
    {
    case kModuleField_active:
        return module->isModulationUsed(-1) ? 1 : 0;
    case kModuleField_id:
        return module->getModuleIndex();
    case kModuleField_numParameters:
        return module->getNumParametersRecursive(false);
    default:
        return 0;
    }
}
