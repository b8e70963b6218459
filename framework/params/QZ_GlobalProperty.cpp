// The script accessor of the instance's counts.
#include "QZ_GlobalProperty.h"

#include "QZ_IParameterProvider.h"

QZ_GlobalProperty::QZ_GlobalProperty(QZ_IParameterProvider* inProvider, int inField)
    : field(inField), provider(inProvider)
{
    valueType = 1;
}

int QZ_GlobalProperty::getInt()
{
    // Without a provider the count reads 0; a field other than kNumModules gives the number of
    // parameters.
    if (!provider) return 0;
    return field == kNumModules ? provider->getNumModules() : provider->getNumParameters(false);
}
