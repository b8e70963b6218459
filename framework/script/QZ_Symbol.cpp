// A user function of the script language: parameters and lookup.
#include "QZ_Symbol.h"

#include "QZ_PScriptList.h"

#include <cstring>

// Builds a function's signature, with each parameter's letter and receiving variable at the same
// index, and searches the list by name.
QZ_Symbol::QZ_Symbol(const char* name, int value, char returnType) : value(value)
{
    // Byte 63 keeps the 0 of the member initialiser, so a cut name stays terminated.
    std::strncpy(this->name, name, kMaxNameLength);
    if (returnType != 0)
    {
        signature[0] = returnType;
        length = 1;
    }
}

QZ_Symbol::~QZ_Symbol()
{
    QZ_PScriptList::deleteFollowing(this);
}

bool QZ_Symbol::addParameter(char letter, QZ_PScriptVariable* variable)
{
    // Without a return type length is 0 and every parameter is refused; at 8 all seven are taken.
    if (length < 1 || length > kMaxParameters)
        return false;
    signature[length] = letter;
    parameters[length] = variable;
    ++length;
    return true;
}

QZ_Symbol* QZ_Symbol::find(const char* wanted)
{
    for (QZ_Symbol* s = this; s != nullptr; s = s->next)
        if (std::strncmp(s->name, wanted, kMaxNameLength) == 0)
            return s;
    return nullptr;
}
