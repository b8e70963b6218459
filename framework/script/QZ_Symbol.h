// A user function of the script language: where its body starts, its signature and the
// variables that receive its arguments. The compiler makes one per function definition and
// hands it to KeyWordMan::addSymbol, which owns the list; JSR instructions point at it.
#pragma once

class QZ_PScriptVariable;

class QZ_Symbol
{
public:
    static constexpr int kMaxNameLength = 63;
    // Entry 0 of the parameters and letter 0 of the signature belong to the return type.
    static constexpr int kMaxParameters = 7;

    // The name is cut at 63 characters. returnType 0 leaves the signature empty ("main").
    QZ_Symbol(const char* name, int value, char returnType = 0);
    // Deletes the rest of its list as well.
    virtual ~QZ_Symbol();

    // Appends a parameter ('F', 'I' or 'C') and the variable that receives it. Refuses an
    // eighth parameter: the compiler turns false into an error.
    bool addParameter(char letter, QZ_PScriptVariable* variable);

    // The first symbol from this one on whose name equals (at most 63 characters compared).
    QZ_Symbol* find(const char* name);

    int value;             // instruction position of the body's first instruction
    char name[64] = {};
    int length = 0;        // signature letters: return type plus one per parameter
    char signature[16] = {};
    QZ_PScriptVariable* parameters[kMaxParameters + 1] = {};
    QZ_Symbol* next = nullptr;
};
