// Applying a custom parameter table to the manager's published numbering.
#include "CustomParamTable.h"
#include "QZ_ParaMan.h"
#include "QZ_STD_text.h"

void QZ_ParaMan::applyCustomParamTable(CustomParamTable* table)
{
    if (!table || !params_Info || !publishedMap)
        return;
    // A table built for another numbering cannot map the slots beyond its own.
    const int slots = numPublished < table->getCount() ? numPublished : table->getCount();
    for (int i = 0; i < slots; ++i)
    {
        const int a = table->getInternalIDFromPublished(i);
        if (a < 0 || a >= numParams)
            continue;
        publishedMap[i] = a;
        params_Info[a].publishedIndex = i;
        const char* name = table->getNameFromPublished(i);
        if (name && name[0] != 0)
            QZ_STD::Strncpy(params_Info[a].name, name, 23);
    }
}
