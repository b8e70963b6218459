// The script accessor of a parameter chosen by index.
#include "QZ_AnyParamProperty.h"

#include "QZ_AudioObject.h"
#include "QZ_ParaMan.h"
#include "QZ_STD.h"

QZ_AnyParamProperty::QZ_AnyParamProperty(QZ_ParaMan* inParaMan, const QZ_ModuleChoice& inModules, int inField)
    : QZ_ParamFieldProperty(inParaMan, inField), modules(inModules)
{
}

// The second index counts from the module's first parameter: with offset 40 and 12 parameters, p =
// 3 gives table[43], while p = 12 or -1 gives null.
QZ_ParameterInfo* QZ_AnyParamProperty::resolve()
{
    QZ_AudioObject* module = modules.choose(paraMan, indexValues[0]);
    QZ_ParameterInfo* table = paraMan->getParameterTable();
    if (!module || !table) return nullptr;
    const int p = indexValues[1];
    const int count = module->getNumParametersRecursive(false);
    if (p < 0 || p >= count) return nullptr;
    const int id = module->getParameterOffset() + p;
    // Checks the sum against the whole table as well, since the count above bounds p only within
    // the module.
    if (id < 0 || id >= paraMan->getParameterCount()) return nullptr;
    QZ_STD::trace("Module '%s' has %d Params, %d is '%s'", module->typeName(), count, id, table[id].name);
    return &table[id];
}
