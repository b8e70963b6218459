// The compiler's keyword table: functions, methods and properties.
#include "KeyWordMan.h"

#include "QZM_ObjectAccessor.h"
#include "QZM_ObjectProperty.h"
#include "QZ_AudioObjectMethod.h"
#include "QZ_PScriptHandlers.h"
#include "QZ_STD.h"
#include "QZ_Symbol.h"

#include <cstring>

// Resolves names for the compiler, first against the fixed table of builtins and then through the
// script's own symbols. The table deletes its accessor and symbol lists in clear, so nodes handed
// to addNode and addSymbol must be heap objects that the caller no longer deletes. Property and
// method lookups find nothing here.
KeyWordMan::KeyWordMan() : symbols(new QZ_Symbol("main", 0))
{
}

KeyWordMan::~KeyWordMan()
{
    // Not the virtual clear(): a derived table is already gone.
    KeyWordMan::clear();
}

const QZ_PScriptBuiltin* KeyWordMan::findFunction(const char* name)
{
    QZ_STD::trace("searching function '%s'", name);
    // Builtins are tried first, so a script symbol of the same name is not reached.
    for (int i = 0; i < kNumPScriptBuiltins; ++i)
        if (std::strcmp(QZ_PScriptBuiltins[i].name, name) == 0)
            return &QZ_PScriptBuiltins[i];

    QZ_Symbol* symbol = symbols != nullptr ? symbols->find(name) : nullptr;
    if (symbol == nullptr)
    {
        QZ_STD::trace("Not found... returning NULL");
        return nullptr;
    }
    QZ_STD::trace("found Symbol '%s'", symbol->name);
    // The one record is reused: the next symbol found overwrites what an earlier call returned.
    // Zeroing it also supplies the NUL after a shortened name.
    std::memset(&functionRecord, 0, sizeof functionRecord);
    // The record's name field is shorter than a symbol's: keep what fits.
    std::memcpy(functionRecord.name, symbol->name, strnlen(symbol->name, sizeof functionRecord.name - 1));
    std::memcpy(functionRecord.signature, symbol->signature, sizeof functionRecord.signature);
    functionRecord.length = symbol->length;
    functionRecord.handler = inst_JSR;
    functionRecord.symbol = symbol;
    return &functionRecord;
}

QZM_ObjectProperty* KeyWordMan::resolveProperty(const char*)
{
    return nullptr;
}

QZ_AudioObjectMethod* KeyWordMan::resolveMethod(const char*)
{
    return nullptr;
}

void KeyWordMan::addNode(QZM_ObjectAccessor* accessor)
{
    accessor->next = accessors;
    accessors = accessor;
}

void KeyWordMan::addSymbol(QZ_Symbol* symbol)
{
    symbol->next = symbols;
    symbols = symbol;
}

void KeyWordMan::clear()
{
    delete accessors;
    accessors = nullptr;
    delete symbols;
    // The "main" symbol is not made again; findFunction checks for this null.
    symbols = nullptr;
    valueWord = 0;
}

int KeyWordMan::callMethod(const char*, int, int, int)
{
    return 0;
}
