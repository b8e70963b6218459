// The script compiler's keyword table: finds functions (built-in, then user functions) and
// resolves object paths into accessors. This base keeps the user function symbols and the
// accessors made during one preset load, and KeyWordMan::clear deletes both when the
// machine is released (QZ_PScript::dumpVariables). The parameter manager's ParamKeyWords
// derives from it and supplies the path resolvers. Preset-loading thread only.
#pragma once

#include "QZ_PScriptBuiltin.h"

class QZM_ObjectAccessor;
class QZM_ObjectProperty;
class QZ_AudioObjectMethod;
class QZ_Symbol;

class KeyWordMan
{
public:
    static constexpr int kMaxPathParts = 8;

    // Starts the symbol list with the root symbol "main".
    KeyWordMan();
    KeyWordMan(const KeyWordMan&) = delete;
    KeyWordMan& operator=(const KeyWordMan&) = delete;
    virtual ~KeyWordMan();

    // A built-in row, or for a user function this table's scratch record (valid until the
    // next call); null when neither knows the name.
    virtual const QZ_PScriptBuiltin* findFunction(const char* name);
    // Resolve an object path into an accessor entered into this table; the base knows none.
    virtual QZM_ObjectProperty* resolveProperty(const char* path);
    virtual QZ_AudioObjectMethod* resolveMethod(const char* path);
    // Take ownership of an accessor / a user function symbol.
    virtual void addNode(QZM_ObjectAccessor* accessor);
    virtual void addSymbol(QZ_Symbol* symbol);
    // Deletes every accessor and symbol (the root "main" included) and zeroes the value word.
    virtual void clear();
    // Direct, uncompiled access by path: the parameter manager's table answers these.
    virtual int getReadPosition() = 0;
    virtual void setReadPosition(int position) = 0;
    virtual bool readProperty(const char* path, float* out) = 0;
    virtual bool writeProperty(const char* path, float value) = 0;
    virtual int callMethod(const char* path, int a, int b, int c);
    virtual void setValue(int v) { valueWord = v; }
    virtual int getValue() { return valueWord; }

    QZM_ObjectAccessor* getAccessors() const { return accessors; }
    QZ_Symbol* getSymbols() const { return symbols; }

protected:
    char pathParts[kMaxPathParts][32] = {};
    QZM_ObjectAccessor* accessors = nullptr;
    int valueWord = 0;
    QZ_Symbol* symbols = nullptr;
    QZ_PScriptBuiltin functionRecord = {};
};
