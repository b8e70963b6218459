// Choosing the modules an object path names.
#include "QZ_ModuleChoice.h"

#include "QZ_AudioMan.h"
#include "QZ_ParaMan.h"

QZ_AudioObject* QZ_ModuleChoice::choose(QZ_ParaMan* paraMan, int index) const
{
    QZ_AudioMan* manager = paraMan->getManager();
    if (!manager) return nullptr;
    if (anyModule())
        return (index >= 0 && index < manager->getNumModules()) ? manager->getModule(index) : nullptr;
    // Index values count from 1, and 0 or less counts as 1: for a list of two, 0 and 1 choose
    // entry 0, 2 chooses entry 1, 3 gives null.
    const int entry = index > 0 ? index - 1 : 0;
    return entry < moduleCount ? manager->getModule(moduleIndices[entry]) : nullptr;
}
