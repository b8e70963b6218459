// A declared script variable's record.
#include "QZ_PScriptVariable.h"

#include "QZ_PScriptList.h"

QZ_PScriptVariable::~QZ_PScriptVariable()
{
    QZ_PScriptList::deleteFollowing(this);
}
