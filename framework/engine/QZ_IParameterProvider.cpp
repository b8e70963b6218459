// Finding a parameter of a provider by its module and parameter short names.
#include "QZ_IParameterProvider.h"

#include "QZ_ModuleRecord.h"
#include "QZ_Types.h"

#include <cstring>

// Resolves the module by its short name first, then walks the unpublished parameter table and
// returns the first record with that module's index and the wanted short name, or null.
QZ_ParameterInfo* findParameterByShortNames(QZ_IParameterProvider* provider, const char* moduleShortName,
                                            const char* parameterShortName)
{
    if (!provider || std::strlen(parameterShortName) > sizeof QZ_ParameterInfo::shortName)
        return nullptr;
    QZ_ModuleRecord* module = provider->getModuleInfo(moduleShortName);
    if (!module || module->index < 0)
        return nullptr;
    const int count = provider->getNumParameters(false);
    for (int i = 0; i < count; ++i)
    {
        QZ_ParameterInfo* info = provider->getParameterInfo(i, false);
        // The bounded comparison also matches a name that fills the whole field without a
        // terminator, a length the check above lets through.
        if (info && info->moduleIndex == module->index &&
            std::strncmp(info->shortName, parameterShortName, sizeof info->shortName) == 0)
            return info;
    }
    return nullptr;
}
