// Call instructions: user functions (JSR) and object methods.
#include "QZ_AudioObjectMethod.h"
#include "QZ_PScript.h"
#include "QZ_PScriptHandlers.h"
#include "QZ_PScriptOpcode.h"
#include "QZ_PScriptVariable.h"
#include "QZ_STD.h"
#include "QZ_Symbol.h"

#include <bit>
#include <cstdint>

namespace
{

// The range test comes first so that the code array is not indexed with a stray IP. An IP equal to
// kMaxInstructions is still readable, because the array has a spare entry behind the last
// instruction.
bool isReturn(const QZ_PScript* m)
{
    return m->IP >= 0 && m->IP <= QZ_PScript::kMaxInstructions && m->code[m->IP].opcode == op_RTS;
}

// Runs a function body from IP until its "RTS", with the run's chain counter.
void runBody(QZ_PScript* m)
{
    // An empty body starts on its "RTS", so there is no chain to run.
    if (isReturn(m))
        return;
    for (;;)
    {
        const QZ_PScript::ChainEnd how = m->runChain();
        if (how == QZ_PScript::ChainEnd::missingHandler)
        {
            QZ_STD::trace("returning from function after missing callback in %d", m->IP);
            return;
        }
        if (how == QZ_PScript::ChainEnd::outsideCode)
        {
            QZ_STD::trace("returning from function at instruction %d outside the code", m->IP);
            return;
        }
        if (how == QZ_PScript::ChainEnd::tooLong)
        {
            QZ_STD::trace("returning from function after %d instructions without end of line",
                          QZ_PScript::kMaxChainLength);
            return;
        }
        // The counter belongs to the run and not to this call, so nested bodies share one budget.
        // inst_JSR tests the same counter and refuses further calls once it is over the limit.
        if (++m->chainCount > QZ_PScript::kMaxChains)
        {
            QZ_STD::trace("returning from function after 100000 instruction chains");
            return;
        }
        // A branch may land on the final "RTS" itself, as behind an "if" or a "for".
        if (isReturn(m))
            return;
        // Steps past the instruction that ended the chain. The second test is needed because the
        // next instruction may be the "RTS".
        ++m->IP;
        if (isReturn(m))
            return;
    }
}

void traceUnknownAttribute(char letter)
{
    QZ_STD::trace("ERROR: unknown ObjFunc Attribute '%c' on execution", letter);
}

} // namespace

// registerB and registerA split the registers: F[0] to F[b-1] and I[0] to I[a-1] are live and must
// survive the call, the arguments start at F[b] and I[a], and the result replaces the first of
// them. With signature "FFI", b = 2 and a = 1, parameter 1 comes from F[2], parameter 2 from I[1],
// and the result goes to F[2].
bool inst_JSR(QZ_PScript* m)
{
    const int callAt = m->IP;
    const QZ_PScriptInstruction& in = m->code[callAt];
    const int b = in.registerB;
    const int a = in.registerA;
    QZ_Symbol* symbol = reinterpret_cast<QZ_Symbol*>(in.value);
    // Letter 0 is the return type and parameters count from 1, so the clamp keeps the loops below
    // within kMaxParameters parameters; a length of 0 means none.
    const int numLetters = symbol->length < 1 ? 1 : (symbol->length > QZ_Symbol::kMaxParameters + 1
                                                         ? QZ_Symbol::kMaxParameters + 1
                                                         : symbol->length);
    const char returnType = symbol->signature[0];

    // Once the run has used up its chains nothing more is called: a body that calls itself
    // twice per chain would otherwise go on for 2^depth calls, each level ending only the
    // chain it is in.
    const bool runStopped = m->chainCount > QZ_PScript::kMaxChains;
    // Live registers and parameter values go onto the machine's save stack; a recursion that
    // does not end meets the depth limit long before the stack runs out.
    const bool tooDeep = m->callDepth >= QZ_PScript::kMaxCallDepth
                         || m->savedFloatTop + b + QZ_Symbol::kMaxParameters > QZ_PScript::kSaveStackSize
                         || m->savedIntTop + a + QZ_Symbol::kMaxParameters > QZ_PScript::kSaveStackSize;
    // A refused call acts like one that returned 0. Nothing has been saved yet, so there is
    // nothing to undo.
    if (runStopped || tooDeep)
    {
        if (!runStopped)
            QZ_STD::trace("ERROR: calls of '%s' nested deeper than %d, result 0", symbol->name, QZ_PScript::kMaxCallDepth);
        if (returnType == 'F')
            m->F[b] = 0.0f;
        else if (returnType == 'I')
            m->I[a] = 0;
        m->IP = callAt + 1;
        return true;
    }

    // With floatBase 10 and b = 2, F[0] and F[1] go to entries 10 and 11, and the first float
    // parameter's old value to entry 12.
    const int floatBase = m->savedFloatTop;
    const int intBase = m->savedIntTop;
    for (int r = 0; r < b; ++r)
        m->savedFloats[m->savedFloatTop++] = m->F[r];
    for (int r = 0; r < a; ++r)
        m->savedInts[m->savedIntTop++] = m->I[r];

    for (int k = 1; k < numLetters; ++k)
        if (symbol->signature[k] != 'F' && symbol->signature[k] != 'I')
            traceUnknownAttribute(symbol->signature[k]);

    int nextFloat = b;
    int nextInt = a;
    for (int k = 1; k < numLetters; ++k)
    {
        const QZ_PScriptVariable* parameter = symbol->parameters[k];
        if (parameter == nullptr)
            continue;
        if (symbol->signature[k] == 'F')
        {
            // The old value is saved before the argument replaces it. Parameters live in fixed
            // slots, so this is what gives each level of a recursion its own values.
            m->savedFloats[m->savedFloatTop++] = m->floatVariables[parameter->slot];
            m->floatVariables[parameter->slot] = m->F[nextFloat++];
        }
        else if (symbol->signature[k] == 'I')
        {
            m->savedInts[m->savedIntTop++] = m->intVariables[parameter->slot];
            m->intVariables[parameter->slot] = m->I[nextInt++];
        }
    }

    ++m->callDepth;
    m->IP = symbol->value;
    runBody(m);
    --m->callDepth;

    // The body leaves its result in register 0, which the restore below overwrites when it is
    // live. Register b lies just above the restored range, so the copy has to be made first and
    // then survives.
    if (returnType == 'F')
        m->F[b] = m->F[0];
    else if (returnType == 'I')
        m->I[a] = m->I[0];
    else
        traceUnknownAttribute(returnType);

    // Parameter values come back in reverse order, then the registers.
    for (int k = numLetters - 1; k >= 1; --k)
    {
        // Skips the same parameters as the saving loop, so that each pop meets its push.
        const QZ_PScriptVariable* parameter = symbol->parameters[k];
        if (parameter == nullptr)
            continue;
        if (symbol->signature[k] == 'F')
            m->floatVariables[parameter->slot] = m->savedFloats[--m->savedFloatTop];
        else if (symbol->signature[k] == 'I')
            m->intVariables[parameter->slot] = m->savedInts[--m->savedIntTop];
    }
    for (int r = 0; r < b; ++r)
        m->F[r] = m->savedFloats[floatBase + r];
    for (int r = 0; r < a; ++r)
        m->I[r] = m->savedInts[intBase + r];
    // The register copies were read by index and not popped, so the tops are set back here.
    m->savedFloatTop = floatBase;
    m->savedIntTop = intBase;

    // The body has moved IP, so the return address comes from callAt.
    m->IP = callAt + 1;
    return true;
}

// Arguments are read upwards from F[registerB] and I[registerA], each type with its own counter,
// and the result lands in the register where the arguments of its type began.
bool inst_objectFunc(QZ_PScript* m)
{
    const QZ_PScriptInstruction& in = m->code[m->IP];
    auto* method = reinterpret_cast<QZ_AudioObjectMethod*>(in.value);
    method->fillIndexValues(m->I);

    int nextFloat = in.registerB;
    int nextInt = in.registerA;
    int numArguments = method->signatureLength - 1;
    if (numArguments > QZ_AudioObjectMethod::kMaxArguments)
        numArguments = QZ_AudioObjectMethod::kMaxArguments;
    for (int k = 0; k < numArguments; ++k)
    {
        switch (method->argumentTypes[k])
        {
        case 'F':
            // The argument words are raw 32 bits: 1.0 is passed as 0x3F800000, where a plain
            // conversion would pass 1.
            method->argumentValues[k] = std::bit_cast<std::uint32_t>(m->F[nextFloat++]);
            break;
        // The lower-case letters draw from the int registers too; the code generator loads a whole
        // array as its slot number into an int register.
        case 'I':
        case 'f':
        case 'i':
            method->argumentValues[k] = static_cast<std::uint32_t>(m->I[nextInt++]);
            break;
        default:
            traceUnknownAttribute(method->argumentTypes[k]);
            break;
        }
    }

    QZ_STD::trace("exectuting inst_objectFunc f: %d, i: %d, mode = '%c'", in.registerB, in.registerA, method->resultType);
    if (method->resultType == 'F')
        m->F[in.registerB] = method->getFloat(m);
    else if (method->resultType == 'I')
        m->I[in.registerA] = method->getInt(m);
    ++m->IP;
    return true;
}
