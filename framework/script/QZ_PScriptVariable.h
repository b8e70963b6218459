// A declared script variable: the record that names a slot of the machine's float or int
// variables or of its array tables. Made by QZ_PScript::createVariable, kept in the machine's
// per-name-length lists, deleted with its list by QZ_PScript::dumpVariables.
#pragma once

class QZ_PScriptVariable
{
public:
    enum Type
    {
        kFloat = 0,
        kInt = 1,
        kFloatArray = 2,
        kIntArray = 3,
    };

    // Deletes the rest of its list as well.
    ~QZ_PScriptVariable();

    char name[32] = {};  // NUL-padded, at most 31 characters
    int slot = 0;        // index into the variables or array tables of its kind
    int type = 0;        // Type
    int length = 0;      // element count of an array, 0 for a scalar
    int subtype = 0;     // always 0; compared on redeclaration
    int scopeLevel = 0;  // the level it was declared at
    QZ_PScriptVariable* next = nullptr;
};
