// The code generator: turns the tokens of one expression into machine instructions.
#include "QZ_PScript.h"
#include "QZ_PScriptErrors.h"
#include "QZ_PScriptOpcode.h"
#include "QZ_PScriptVariable.h"
#include "QZ_STD.h"

#include <bit>
#include <cstdint>

namespace
{

// A number outside the table yields the end row, so callers can read a name or a handler without a
// test of their own.
const QZ_PScriptOpcode& row(int opcode)
{
    return opcode >= 0 && opcode < kNumPScriptOpcodes ? QZ_PScriptOpcodes[opcode] : QZ_PScriptOpcodes[kNumPScriptOpcodes];
}

// 0 float, 1 int; a whole float array travels as its slot number, an int.
int typeBit(int byteCodeType)
{
    return byteCodeType == 4 ? 1 : (byteCodeType & 1);
}

// Whole arrays, strings, prefix markers and empty tokens are not values: combine and postfix emit
// no operator for them.
bool isValue(int t)
{
    return t <= 3 || (t >= 6 && t <= 9) || (t >= 12 && t <= 15);
}

// What a prefix operator applies to at run time: everything with a register but constants.
bool takesPrefixAtRunTime(int t)
{
    return t <= 3 || t == 8 || t == 9 || (t >= 12 && t <= 15);
}

const char* variableName(const QZ_PScriptToken& t)
{
    return reinterpret_cast<const QZ_PScriptVariable*>(t.value)->name;
}

// Valid only for kinds 0 to 5, where value points to a variable. For constants and object
// properties value holds something else, so callers must look at ByteCodeType first.
int slotOf(const QZ_PScriptToken& t)
{
    return reinterpret_cast<const QZ_PScriptVariable*>(t.value)->slot;
}

// Generates one expression from the tokens first to last, both included. Each token holds an
// operand and the operator behind it; operands are loaded first, then operators are worked off
// level by level, with each result staying in the left token's register. The end is taken from
// PrePointer once, at construction.
class Generator
{
public:
    Generator(QZ_PScript& machine, int first) : m(machine), first(first), last(machine.PrePointer) {}

    int run(QZ_PScriptResult* results)
    {
        QZ_STD::trace("Writing Line %d from %d to %d \t\t f_ix=%d, i_ix=%d", m.line, first, last, m.f_ix, m.i_ix);
        // The counters mark the registers that enclosing expressions occupy. They are set back
        // after the operators, so that results are placed directly above those registers and the
        // operand registers become free again.
        const int f0 = m.f_ix;
        const int i0 = m.i_ix;
        prepare();
        loadOperands();
        // Lower levels bind tighter: in a + b * c the multiplication is emitted in an earlier
        // pass, and its result is then the right operand of the addition.
        for (int level = 5; level <= 12; ++level)
            combine(level);
        postfix();
        m.f_ix = f0;
        m.i_ix = i0;
        // Registers claimed for results stay claimed after the return, so later code of an
        // enclosing expression does not overwrite them. Without results the counters are back at
        // their starting values.
        if (results != nullptr)
            placeResults(results);
        for (int k = first; k <= last; ++k)
        {
            QZ_PScriptToken& t = m.PreCode[k];
            // An assignment operator still present here was not combined with a right operand in
            // any pass.
            const int kind = row(t.opcode).kind;
            if (kind == 2 || kind == 3)
                store(t, t.resultRegister);
            t.opcode = op_done;
        }
        // Gives the token range back, so an enclosing expression goes on at first.
        m.PrePointer = first;
        // A register error takes precedence over a full code buffer. Both are reported only here,
        // after the whole expression has been walked.
        if (error < 0)
            return error;
        return m.codeOverflow ? err_codeBufferFull : 0;
    }

private:
    int emit(int byteCodeType, int opcode, int b, int a, std::intptr_t value)
    {
        return m.emitInstruction(byteCodeType, opcode, b, a, value);
    }

    // When registers run out, the first error is kept and the last register is handed out again,
    // so generation continues with a valid index and run reports the failure. The test is ">="
    // because prepare raises the counters without a check.
    int newRegister(bool isInt)
    {
        int& next = isInt ? m.i_ix : m.f_ix;
        if (next >= QZ_PScript::kMaxRegisters)
        {
            if (error == 0)
                error = isInt ? err_tooManyIntRegisters : err_tooManyFloatRegisters;
            return QZ_PScript::kMaxRegisters - 1;
        }
        return next++;
    }

    // Prefix tokens take over their operand; every result but the last gets a register of
    // each type reserved below the operands, so placing results never overwrites a value a
    // later result still needs.
    void prepare()
    {
        // Going from right to left lets stacked prefixes work: in - ! x the "!" token copies x
        // first, and the "-" token then copies x from it. Starting at last - 1 keeps k + 1 inside
        // the range.
        for (int k = last - 1; k >= first; --k)
        {
            QZ_PScriptToken& t = m.PreCode[k];
            if (t.ByteCodeType == 17)
            {
                const QZ_PScriptToken& operand = m.PreCode[k + 1];
                t.ByteCodeType = operand.ByteCodeType;
                t.value = operand.value;
                t.indexRegister = operand.indexRegister;
                t.resultRegister = operand.resultRegister;
            }
            if (t.opcode == op_nop)
                t.opcode = op_expressionEnd;
            if (t.opcode == op_expressionEnd || t.opcode == op_argumentEnd)
            {
                // Suppose both counters are 0, the first argument is a float wanted as int and the
                // second is an int. With one register reserved the operands load into F[1] and
                // I[1], and the first result goes to I[0]. Without it the second operand would sit
                // in I[0] and be overwritten by that conversion.
                ++m.f_ix;
                ++m.i_ix;
            }
        }
    }

    void loadOperands()
    {
        for (int k = first; k <= last; ++k)
        {
            QZ_PScriptToken& t = m.PreCode[k];
            const QZ_PScriptOpcode& op = row(t.opcode);
            // Level 4 holds the prefix operators. They are emitted from applyPrefixes once their
            // operand has been loaded.
            if (op.level == 4)
                continue;
            if (op.kind == 2)
            {
                // The left side of "=" only needs a register to receive the value.
                if (t.ByteCodeType == 0 || t.ByteCodeType == 2 || t.ByteCodeType == 8)
                    t.resultRegister = static_cast<std::uint8_t>(newRegister(false));
                else if (t.ByteCodeType == 1 || t.ByteCodeType == 3 || t.ByteCodeType == 9)
                    t.resultRegister = static_cast<std::uint8_t>(newRegister(true));
            }
            else if (op.kind == 1 || op.kind == 3 || op.kind == 4)
            {
                const int loadedAt = load(k);
                applyPrefixes(k, loadedAt);
            }
        }
    }

    // Loads token k into a new register; returns the load's position (or -1).
    int load(int k)
    {
        // Each load takes a fresh register, even for a variable already loaded, because operators
        // write their result over the left operand's register.
        QZ_PScriptToken& t = m.PreCode[k];
        int reg = 0;
        int at = -1;
        switch (t.ByteCodeType)
        {
        case 0:
            reg = newRegister(false);
            at = emit(0, op_loadF, reg, 0, slotOf(t));
            QZ_STD::trace("> %d: Loading float %s -> %d", k, variableName(t), reg);
            break;
        case 1:
            reg = newRegister(true);
            at = emit(1, op_loadI, reg, 0, slotOf(t));
            QZ_STD::trace("> %d: Loading int %s -> %d", k, variableName(t), reg);
            break;
        case 2:
            reg = newRegister(false);
            at = emit(2, op_loadFArray, reg, t.indexRegister, slotOf(t));
            QZ_STD::trace("> %d: Loading float %s[] %d -> %d", k, variableName(t), t.indexRegister, reg);
            break;
        case 3:
            reg = newRegister(true);
            at = emit(3, op_loadIArray, reg, t.indexRegister, slotOf(t));
            QZ_STD::trace("> %d: Loading int %s[] %d -> %d", k, variableName(t), t.indexRegister, reg);
            break;
        case 4:
        case 5:
            reg = newRegister(true);
            // A whole array is passed as its slot number, loaded like an int constant.
            at = emit(t.ByteCodeType, op_loadConstI, reg, 0, slotOf(t));
            break;
        case 6:
            reg = newRegister(false);
            at = emit(6, op_loadConstF, reg, 0, t.value);
            QZ_STD::trace("> %d: Loading %.2f -> %d", k, std::bit_cast<float>(static_cast<std::uint32_t>(t.value)), reg);
            break;
        case 7:
            reg = newRegister(true);
            at = emit(7, op_loadConstI, reg, 0, t.value);
            QZ_STD::trace("> %d: Loading %d -> %d", k, static_cast<int>(t.value), reg);
            break;
        case 8:
            reg = newRegister(false);
            at = emit(8, op_loadObjF, reg, t.indexRegister, t.value);
            QZ_STD::trace("> %d: Loading Object -> f %d", k, reg);
            break;
        case 9:
            reg = newRegister(true);
            at = emit(9, op_loadObjI, reg, t.indexRegister, t.value);
            QZ_STD::trace("> %d: Loading Object -> i %d", k, reg);
            break;
        default:
            // Results are in their registers already.
            QZ_STD::trace("BUG: Can't load specified type %d", t.ByteCodeType);
            // No load position means that applyPrefixes cannot fold into a constant; a result of
            // kind 14 or 15 takes its prefixes at run time instead.
            return -1;
        }
        t.resultRegister = static_cast<std::uint8_t>(reg);
        return at;
    }

    void applyPrefixes(int k, int loadedAt)
    {
        const QZ_PScriptToken& t = m.PreCode[k];
        for (int q = k - 1; q >= first && row(m.PreCode[q].opcode).level == 4; --q)
            QZ_STD::trace("found Prefix");
        // Runs outwards from the operand, so the nearest prefix acts first: - ! x negates the
        // outcome of "!".
        for (int q = k - 1; q >= first && row(m.PreCode[q].opcode).level == 4; --q)
        {
            QZ_STD::trace("Prefixing!");
            QZ_PScriptToken& prefix = m.PreCode[q];
            const int type = t.ByteCodeType;
            if (takesPrefixAtRunTime(type))
            {
                // The int form of a prefix follows its float form: op_negate is 29 for a float and
                // 30 for an int.
                emit(type, prefix.opcode + (type & 1), t.resultRegister, t.indexRegister, t.value);
                // Increment and decrement also write the new value back to the variable, element
                // or property; the other prefixes change only the register.
                if (row(prefix.opcode).kind == 4)
                    store(t, t.resultRegister);
            }
            else if ((type == 6 || type == 7) && loadedAt >= 0)
                fold(m.code[loadedAt].value, prefix.opcode, type == 6);
            else
                QZ_STD::trace("WARNING: Prefixing non-Value Type in Line %d", m.line);
            prefix.resultRegister = t.resultRegister;
        }
    }

    // A prefix on a constant changes the constant: no instruction. ("~" is no token of the
    // language, so its prefix never reaches here.)
    static void fold(std::intptr_t& value, int prefix, bool isFloat)
    {
        if (isFloat)
        {
            const std::uint32_t bits = static_cast<std::uint32_t>(value);
            float x = std::bit_cast<float>(bits);
            if (prefix == op_preInc)
                x += 1.0f;
            else if (prefix == op_preDec)
                x -= 1.0f;
            else if (prefix == op_negate)
                x = std::bit_cast<float>(bits ^ 0x80000000u);
            else if (prefix == op_not)
                x = x != 0.0f ? 1.0f : 0.0f;
            value = std::bit_cast<std::uint32_t>(x);
            return;
        }
        // Unsigned arithmetic makes overflow wrap instead of being undefined: incrementing
        // 2147483647 gives -2147483648.
        const std::uint32_t n = static_cast<std::uint32_t>(value);
        std::uint32_t r = n;
        if (prefix == op_preInc)
            r = n + 1u;
        else if (prefix == op_preDec)
            r = n - 1u;
        else if (prefix == op_negate)
            r = 0u - n;
        else if (prefix == op_not)
            r = n == 0u ? 1u : 0u;
        value = static_cast<std::int32_t>(r);
    }

    // One pass per level: equal-level operators fold from left to right, assignments too.
    void combine(int level)
    {
        for (int k = first; k < last; ++k)
        {
            // The left token takes over the operator behind its right operand, so the loop stays
            // on k while the level matches. For a - b - c it emits a - b, then subtracts c from
            // the same register, which gives (a - b) - c.
            while (row(m.PreCode[k].opcode).level == level)
            {
                int j = k + 1;
                // Tokens with a lower level are passed over, among them prefix and postfix tokens,
                // whose value is carried by a later token.
                while (j <= last && row(m.PreCode[j].opcode).level < level)
                    ++j;
                if (j > last)
                    break;  // no right operand
                QZ_PScriptToken& left = m.PreCode[k];
                QZ_PScriptToken& right = m.PreCode[j];
                const QZ_PScriptOpcode& op = row(left.opcode);
                if (isValue(left.ByteCodeType))
                {
                    int typed = left.opcode + typeBit(left.ByteCodeType);
                    // Picks the typed row by the order float-float, int-int, float-int, int-float.
                    // For op_add = 53, two ints give 54, a float and an int 55, an int and a float
                    // 56. The token keeps the left type, so later steps treat the result as that
                    // type.
                    if (op.binary == 1 && typeBit(left.ByteCodeType) != typeBit(right.ByteCodeType))
                    {
                        typed = left.opcode + 2 + typeBit(left.ByteCodeType);
                        QZ_STD::trace("type cast!");
                    }
                    QZ_STD::trace("%d performing %d: %d -> %s -> %d: %d", m.IP, k, right.resultRegister, row(typed).name, j,
                                  left.resultRegister);
                    emit(left.ByteCodeType, typed, left.resultRegister, right.resultRegister, left.value);
                }
                // The operator has only changed the left register; this writes it back to the
                // variable, element or property.
                if (op.kind == 2 || op.kind == 3)
                {
                    if (left.ByteCodeType == 14 || left.ByteCodeType == 15)
                        QZ_STD::trace("WARNING: Can't store a Result Code");
                    else
                        store(left, left.resultRegister);
                }
                // The pair now reads as one operand, followed by the operator that stood behind
                // the right one. This also happens when no instruction was emitted.
                left.opcode = right.opcode;
                right.opcode = op_done;
            }
        }
    }

    // After every operator: the expression has used the old value from the copy token.
    void postfix()
    {
        for (int k = first; k <= last; ++k)
        {
            QZ_PScriptToken& t = m.PreCode[k];
            const QZ_PScriptOpcode& op = row(t.opcode);
            if (op.level != 1)
                continue;
            if (isValue(t.ByteCodeType))
            {
                // The token was loaded into a register of its own, so changing it leaves the old
                // value in the copy token's register intact. With x = 5, x++ contributes 5 to the
                // expression, and 6 is stored here.
                emit(t.ByteCodeType, t.opcode + typeBit(t.ByteCodeType), t.resultRegister, t.indexRegister, t.value);
                if (op.kind == 4)
                    store(t, t.resultRegister);
            }
            t.opcode = op_done;
        }
    }

    void placeResults(QZ_PScriptResult* results)
    {
        // A type of -1 is settled by the first token, and the caller can read the chosen type back
        // from the descriptor.
        if (results[0].RegisterType == -1)
        {
            results[0].RegisterType = typeBit(m.PreCode[first].ByteCodeType);
            QZ_STD::trace("switched result->RegisterType to %d", results[0].RegisterType);
        }
        // A return value goes to register 0, whatever the statement's nested parts occupy.
        bool toZero = results == m.returnResult;
        // Set in advance because the loop fills in Register only at an argument end. The number is
        // the one newRegister hands out for the first result.
        results[0].Register = toZero ? 0 : (results[0].RegisterType == 0 ? m.f_ix : m.i_ix);
        QZ_PScriptResult* wanted = results;
        int index = 0;
        for (int k = first; k <= last; ++k)
        {
            const QZ_PScriptToken& t = m.PreCode[k];
            if (t.opcode != op_expressionEnd && t.opcode != op_argumentEnd)
                continue;
            const bool wantInt = wanted->RegisterType != 0;
            // inst_JSR fetches a function's result from F[0] or I[0], hence the fixed target for a
            // return value. It applies to the first result only and claims no register.
            const int target = toZero ? 0 : newRegister(wantInt);
            toZero = false;
            if (wanted->RegisterType == 2 && t.ByteCodeType != 4)
                QZ_STD::trace("WARNING: expected float[]");
            else if (wanted->RegisterType == 3 && t.ByteCodeType != 5)
                QZ_STD::trace("WARNING: expected int[]");
            // The typed forms of op_move name the target first: float to int is op_move + 3 = 40,
            // int to float is op_move + 2 = 39. A move within one type is left out when the value
            // is already in place.
            if (typeBit(t.ByteCodeType) != (wantInt ? 1 : 0))
                emit(t.ByteCodeType, wantInt ? op_move + 3 : op_move + 2, target, t.resultRegister, 0);
            else if (t.resultRegister != target)
                emit(t.ByteCodeType, wantInt ? op_move + 1 : op_move, target, t.resultRegister, 0);
            if (t.opcode == op_argumentEnd)
            {
                wanted->Register = target;
                QZ_STD::trace("result[ %d ].Register = %d", index, target);
                // An argument array must end with -2. Surplus arguments do not run past it; they
                // reuse the last descriptor.
                if (wanted[1].RegisterType != -2)
                {
                    ++wanted;
                    ++index;
                }
            }
        }
    }

    // Writes register reg back to where the token came from. Kinds without a storage place, such
    // as constants, whole arrays and results, emit nothing.
    void store(const QZ_PScriptToken& t, int reg)
    {
        switch (t.ByteCodeType)
        {
        case 0:
            emit(0, op_storeF, reg, 0, slotOf(t));
            break;
        case 1:
            emit(1, op_storeI, reg, 0, slotOf(t));
            break;
        case 2:
            emit(2, op_storeFArray, reg, t.indexRegister, slotOf(t));
            break;
        case 3:
            emit(3, op_storeIArray, reg, t.indexRegister, slotOf(t));
            break;
        case 8:
            emit(8, op_storeObjF, reg, t.indexRegister, t.value);
            break;
        case 9:
            emit(9, op_storeObjI, reg, t.indexRegister, t.value);
            break;
        default:
            break;
        }
    }

    QZ_PScript& m;
    const int first;
    const int last;
    int error = 0;
};

} // namespace

// Handles the tokens from first to PrePointer and returns 0 or a negative error code. PrePointer
// equals first afterwards.
int QZ_PScript::writeLine(int first, QZ_PScriptResult* results)
{
    return Generator(*this, first).run(results);
}

// Appends one instruction and returns its position, or -1 when the buffer is full. Registers and
// opcode are narrowed to 8 bits, so they must lie in 0 to 255. A handler passed in replaces the
// one from the table.
int QZ_PScript::emitInstruction(int byteCodeType, int opcode, int b, int a, std::intptr_t value, QZ_PScriptHandler handler)
{
    QZ_PScriptInstruction in;
    in.ByteCodeType = static_cast<std::uint8_t>(byteCodeType);
    in.registerA = static_cast<std::uint8_t>(a);
    in.registerB = static_cast<std::uint8_t>(b);
    in.opcode = static_cast<std::uint8_t>(opcode);
    in.value = value;
    in.handler = handler != nullptr ? handler : row(opcode).handler;
    const int at = IP;
    if (!addInstruction(in))
    {
        // Reported once; the flag then stays set, so writeLine can return the error after the
        // remaining emits have failed too.
        if (!codeOverflow)
            QZ_STD::trace("ERROR: code buffer full at %d instructions", IP);
        codeOverflow = true;
        return -1;
    }
    return at;
}
