// One level of the compiler's scope stack. The machine (QZ_PScript) owns the stack and deletes
// it in dumpVariables; the compiler compares the innermost depth before and after a statement
// to know whether a nested compile has finished its statement.
#pragma once

class QZ_PScript;

class ExpScope
{
public:
    ExpScope(ExpScope* previous, QZ_PScript* owner) : previous(previous), owner(owner) {}
    virtual ~ExpScope() = default;

    virtual char getFlag() const { return flag; }
    // Depth + 1; always true.
    virtual bool enter();
    // Depth - 1; whether the depth is still above 0.
    virtual bool leave();
    virtual bool hasValue() const { return hasValueWord != 0; }

    ExpScope* previous;
    int depth = 0;
    QZ_PScript* owner;
    int hasValueWord = 0;
    char flag = 1;
};
