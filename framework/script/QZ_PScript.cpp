// The script machine: variables, arrays, scopes and instructions.
#include "QZ_PScript.h"

#include "ExpScope.h"
#include "KeyWordMan.h"
#include "QZ_Assert.h"
#include "QZ_PScriptRandom.h"
#include "QZ_PScriptVariable.h"
#include "QZ_STD.h"

#include <cstring>

namespace
{
// Only the first 8192 of the 32768 instruction entries are cleared again. For the rest, reset
// relies on the zero initialisers in the class, which is one more reason it needs a fresh machine.
constexpr int kInstructionsClearedByReset = 8192;
constexpr int kTokensClearedByReset = 32;
} // namespace

QZ_PScript::QZ_PScript() = default;

// After dumpVariables the lists, array pointers and scope stack are already null, so the three
// calls find nothing left to free. The borrowed keyword table is not touched here.
QZ_PScript::~QZ_PScript()
{
    releaseVariables(false);
    releaseArrays();
    releaseScopes();
}

// Overwrites list heads and array pointers without freeing what they held, so calling it on a
// machine that already has variables would leak them.
void QZ_PScript::reset(KeyWordMan* table)
{
    for (int i = 0; i < kNumVariableLists; ++i)
    {
        QZ_ASSERT_AT(i < kNumVariableLists, "i < QZ_ARRAY_SIZE(v)", "QZ_PScript.cpp", 53);
        variables[i] = nullptr;
    }
    retired = nullptr;
    for (int i = 0; i < kTokensClearedByReset; ++i)
        PreCode[i] = QZ_PScriptToken{};
    PrePointer = 0;
    for (int i = 0; i < kInstructionsClearedByReset; ++i)
        code[i] = QZ_PScriptInstruction{};
    IP = 0;
    chainCount = 0;
    std::memset(floatVariables, 0, sizeof floatVariables);
    std::memset(intVariables, 0, sizeof intVariables);
    for (int i = 0; i < kMaxArrays; ++i)
    {
        floatArrays[i] = nullptr;
        intArrays[i] = nullptr;
        floatArrayLengths[i] = 0;
        intArrayLengths[i] = 0;
    }
    numFloatVariables = numIntVariables = numFloatArrays = numIntArrays = 0;
    keyWords = table;
    scope = new ExpScope(nullptr, this);
    scope->enter();
    // Set directly instead of going through openScope, which would count one up: top-level
    // variables carry level 0 and those of the first nested scope level 1.
    scopeLevel = 0;
}

// The order of checks matters: name, then redeclaration, then type, then free slot. A refusal in
// any of them returns before a slot is counted or a record linked, so the machine stays as it was.
QZ_PScriptVariable* QZ_PScript::createVariable(const char* name, int type, int arrayLength, int subtype)
{
    // Names index the per-length lists and fill a 32-byte field: refuse what fits neither.
    const int nameLength = static_cast<int>(strnlen(name, kMaxNameLength + 1));
    if (nameLength < 1 || nameLength > kMaxNameLength)
    {
        QZ_STD::trace("ERROR can't create variable %s: names have 1 to 31 characters", name);
        return nullptr;
    }
    // Maps a scalar type to its array type: float 0 becomes 2, int 1 becomes 3. A string, 18 or 20
    // after this step, is above kIntArray and is refused further down.
    if (arrayLength > 0)
        type += 2;

    // The search covers the enclosing scopes too, so an inner scope can't shadow an outer name. An
    // identical redeclaration takes no new slot and keeps the current value, because it returns
    // before the zeroing below.
    if (QZ_PScriptVariable* existing = findVariable(name, nameLength))
    {
        if (existing->type == type && existing->length == arrayLength && existing->subtype == subtype)
            return existing;
        QZ_STD::trace("ERROR can't redeclare variable %s", name);
        return nullptr;
    }
    if (type > QZ_PScriptVariable::kIntArray || type < 0)
    {
        QZ_STD::trace("ERROR can't create variable %s of type %d", name, type);
        return nullptr;
    }

    int slot = 0;
    switch (type)
    {
    case QZ_PScriptVariable::kFloat:
        if (numFloatVariables >= kMaxFloatVariables)
        {
            QZ_STD::trace("OUT OF MEMORY ERROR: can't create float %s", name);
            return nullptr;
        }
        slot = numFloatVariables++;
        floatVariables[slot] = 0.0f;
        break;
    case QZ_PScriptVariable::kInt:
        if (numIntVariables >= kMaxIntVariables)
        {
            QZ_STD::trace("OUT OF MEMORY ERROR: can't create int %s", name);
            return nullptr;
        }
        slot = numIntVariables++;
        intVariables[slot] = 0;
        break;
    case QZ_PScriptVariable::kFloatArray:
    case QZ_PScriptVariable::kIntArray:
    {
        const bool isFloat = type == QZ_PScriptVariable::kFloatArray;
        int& count = isFloat ? numFloatArrays : numIntArrays;
        if (count >= kMaxArrays)
        {
            QZ_STD::trace(isFloat ? "OUT OF MEMORY ERROR: can't create float array %s"
                                  : "OUT OF MEMORY ERROR: can't create int array %s",
                          name);
            return nullptr;
        }
        // Both element types are 4 bytes.
        void* storage = arrayLength <= kMaxArrayLength
                            ? QZ_STD::alloc(static_cast<std::size_t>(arrayLength) * 4, 16, __FILE__, __LINE__)
                            : nullptr;
        if (storage == nullptr)
        {
            QZ_STD::trace(isFloat ? "OUT OF MEMORY ERROR: can't create float array %s[ %d ]"
                                  : "OUT OF MEMORY ERROR: can't create int array %s[ %d ]",
                          name, arrayLength);
            return nullptr;
        }
        std::memset(storage, 0, static_cast<std::size_t>(arrayLength) * 4);
        // Counted only once the storage exists, so a failed allocation uses up no array slot.
        slot = count++;
        if (isFloat)
        {
            floatArrays[slot] = static_cast<float*>(storage);
            floatArrayLengths[slot] = arrayLength;
        }
        else
        {
            intArrays[slot] = static_cast<int*>(storage);
            intArrayLengths[slot] = arrayLength;
        }
        break;
    }
    }

    auto* record = new QZ_PScriptVariable;
    // Copies the characters without a terminator. The traces print the name with %s, so the
    // record's name field has to start out zeroed.
    std::memcpy(record->name, name, nameLength);
    record->slot = slot;
    record->type = type;
    record->length = arrayLength > 0 ? arrayLength : 0;
    record->subtype = subtype;
    record->scopeLevel = scopeLevel;
    // Linking at the head keeps the newest record first, and closeScope depends on that order.
    record->next = variables[nameLength - 1];
    variables[nameLength - 1] = record;
    return record;
}

QZ_PScriptVariable* QZ_PScript::findVariable(const char* name, int nameLength)
{
    if (nameLength < 1 || nameLength > kMaxNameLength)
        return nullptr;
    // Each list holds names of one length only, so comparing nameLength bytes is an exact match:
    // "ab" can't match "abc", which is in the next list. The name passed in needs no terminator.
    for (QZ_PScriptVariable* v = variables[nameLength - 1]; v != nullptr; v = v->next)
        if (std::memcmp(v->name, name, nameLength) == 0)
            return v;
    return nullptr;
}

void QZ_PScript::openScope()
{
    ++scopeLevel;
    if (scope == nullptr)
        scope = new ExpScope(nullptr, this);
    scope->enter();
}

void QZ_PScript::closeScope()
{
    // A false from leave means this scope object is finished. Its previous pointer is read before
    // the delete.
    if (scope != nullptr && !scope->leave())
    {
        ExpScope* closed = scope;
        scope = closed->previous;
        delete closed;
    }
    for (int i = 0; i < kNumVariableLists - 1; ++i)
    {
        // Records of the closing level sit at the front of each list, so popping stops at the
        // first one from an outer level. They move to the retired list instead of being freed,
        // which lets dumpVariables still trace them at the end.
        while (variables[i] != nullptr && variables[i]->scopeLevel == scopeLevel)
        {
            QZ_PScriptVariable* v = variables[i];
            variables[i] = v->next;
            v->next = retired;
            retired = v;
        }
    }
    // Lowered last, because the loop above compares against the level being closed.
    --scopeLevel;
}

void QZ_PScript::dumpVariables()
{
    // Has to come before releaseArrays: tracing an array variable reads its elements from the
    // storage freed there.
    releaseVariables(true);
    releaseArrays();
    releaseScopes();
    if (keyWords != nullptr)
        keyWords->clear();
}

void QZ_PScript::releaseVariables(bool traceThem)
{
    auto release = [&](QZ_PScriptVariable*& list) {
        // With traceThem false the condition fails at once and no record is visited for tracing.
        for (const QZ_PScriptVariable* v = list; traceThem && v != nullptr; v = v->next)
        {
            switch (v->type)
            {
            case QZ_PScriptVariable::kFloat:
                QZ_STD::trace("%s = %.2f", v->name, floatVariables[v->slot]);
                break;
            case QZ_PScriptVariable::kInt:
                QZ_STD::trace("%s = %d", v->name, intVariables[v->slot]);
                break;
            case QZ_PScriptVariable::kFloatArray:
                if (floatArrays[v->slot] == nullptr)
                    QZ_STD::trace("Aaargh! %s is NULL", v->name);
                else
                    for (int k = 0; k < floatArrayLengths[v->slot]; ++k)
                        QZ_STD::trace("%s[ % d ] = %f", v->name, k, floatArrays[v->slot][k]);
                break;
            case QZ_PScriptVariable::kIntArray:
                if (intArrays[v->slot] == nullptr)
                    QZ_STD::trace("Aaargh! %s is NULL", v->name);
                else
                    for (int k = 0; k < intArrayLengths[v->slot]; ++k)
                        QZ_STD::trace("%s[ % d ] = %d", v->name, k, intArrays[v->slot][k]);
                break;
            }
        }
        delete list;
        list = nullptr;
    };
    for (int i = 0; i < kNumVariableLists - 1; ++i)
        release(variables[i]);
    release(retired);
}

void QZ_PScript::releaseArrays()
{
    // The storage lives until the machine is released; slots are never reused.
    for (int i = 0; i < kMaxArrays; ++i)
    {
        if (floatArrays[i] != nullptr)
            QZ_STD::free(floatArrays[i], __FILE__, __LINE__);
        if (intArrays[i] != nullptr)
            QZ_STD::free(intArrays[i], __FILE__, __LINE__);
        floatArrays[i] = nullptr;
        intArrays[i] = nullptr;
        floatArrayLengths[i] = 0;
        intArrayLengths[i] = 0;
    }
}

void QZ_PScript::releaseScopes()
{
    while (scope != nullptr)
    {
        ExpScope* previous = scope->previous;
        delete scope;
        scope = previous;
    }
}

// Stops at kMaxInstructions, which keeps the spare entry behind the last instruction free for the
// closing "stop".
bool QZ_PScript::addInstruction(const QZ_PScriptInstruction& instruction)
{
    if (IP < 0 || IP >= kMaxInstructions)
        return false;
    code[IP++] = instruction;
    return true;
}

// The loop never moves IP itself; advancing or branching is up to the handlers. A handler
// returning false ends the chain and leaves IP on its own instruction, and the caller decides
// where to go on.
QZ_PScript::ChainEnd QZ_PScript::runChain()
{
    for (int steps = 0; steps < kMaxChainLength; ++steps)
    {
        // IP equal to kMaxInstructions is still allowed, since that index is the spare entry.
        if (IP < 0 || IP > kMaxInstructions)
            return ChainEnd::outsideCode;
        const QZ_PScriptHandler handler = code[IP].handler;
        if (handler == nullptr)
            return ChainEnd::missingHandler;
        if (!handler(this))
            return ChainEnd::ended;
    }
    return ChainEnd::tooLong;
}

// IP is compared with end only between chains. With first 10 and end 14, a chain ending on 12 lets
// the next start at 13; if that one ends on 13, IP becomes 14 and the run is over. A chain that
// branches backwards makes the loop repeat code, which chainCount limits.
void QZ_PScript::runInstructions(int first, int end)
{
    chainCount = 0;
    F = floatRegisters;
    I = intRegisters;
    IP = first;
    while (IP < end)
    {
        const ChainEnd how = runChain();
        if (how == ChainEnd::missingHandler)
        {
            QZ_STD::trace("stopped machine after missing callback in %d", IP);
            break;
        }
        if (how == ChainEnd::outsideCode)
        {
            QZ_STD::trace("stopped machine at instruction %d outside the code", IP);
            break;
        }
        if (how == ChainEnd::tooLong)
        {
            QZ_STD::trace("stopped machine after %d instructions without end of line", kMaxChainLength);
            break;
        }
        if (++chainCount > kMaxChains)
        {
            QZ_STD::trace("stopped machine after 100000 instruction chains");
            break;
        }
        // Steps over the instruction that ended the chain; without this the next chain would start
        // on it again.
        ++IP;
    }
    // A run stopped early must not let the next block's code overwrite this one's.
    IP = end;
}

// With lo 2, hi 6 and a drawn value of 0.25 the result is 2 + 4 * 0.25 = 3. The bounds aren't
// ordered first: if hi is below lo, the result moves down from lo.
float QZ_PScript::randomRange(float lo, float hi)
{
    return lo + (hi - lo) * QZ_PScriptRandom::next();
}
