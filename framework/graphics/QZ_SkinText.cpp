// Making texts safe to write into a skin script.
#include "QZ_SkinText.h"

bool QZ_SkinText::makeWritable(char* text)
{
    if (!text)
        return false;
    bool changed = false;
    for (char* c = text; *c; ++c)
    {
        if (*c == '\'')
        {
            *c = '`';
            changed = true;
        }
        else if (*c == '/' && (c[1] == '/' || c[1] == '*'))
        {
            *c = '|';
            changed = true;
        }
    }
    return changed;
}
