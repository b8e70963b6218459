// The machine's instruction handlers except calls (QZ_PScript_calls.cpp) and built-ins
// (QZ_PScriptBuiltins.cpp). Every integer fault is defined here: division and remainder by
// zero or of the smallest int by -1 give 0, overflow wraps, shift counts are taken modulo 32
// and float-to-int conversions saturate (NaN gives 0).
#include "QZ_PScriptHandlers.h"

#include "QZM_ObjectProperty.h"
#include "QZ_PScript.h"

#include <bit>
#include <climits>
#include <cstdint>

namespace
{

// Carries out the script machine's operators, branches, loads, stores and conversions. A handler
// reads the instruction at IP, works on the float registers F and int registers I, and then moves
// IP, by one through next() or by the instruction's value in a taken branch. Binary operators are
// small structs that four templates apply to the four mixes of operand types, and a macro gives
// the results their handler names. As current() goes through IP, it must be called before IP
// moves.
const QZ_PScriptInstruction& current(const QZ_PScript* m)
{
    return m->code[m->IP];
}

// Goes on with the next instruction.
bool next(QZ_PScript* m)
{
    ++m->IP;
    return true;
}

// trunc() that never leaves the int range.
int toInt(float x)
{
    // Only NaN differs from itself. It has to be caught first, because it would fail both range
    // tests below and reach the cast, which is undefined for it.
    if (!(x == x))
        return 0;
    // The bound is 2^31, since INT_MAX itself has no exact float; hence >= here. The lower bound
    // -2^31 is exact and fits an int, hence the strict < there.
    if (x >= 2147483648.0f)
        return INT_MAX;
    if (x < -2147483648.0f)
        return INT_MIN;
    return static_cast<int>(x);
}

// Operators compute in unsigned, where overflow is defined, and come back through here: INT_MAX +
// 1 becomes INT_MIN.
int wrap(std::uint32_t x)
{
    return static_cast<int>(x);
}

// --- operators -----------------------------------------------------------------------------
// Arithmetic and comparisons work in float when the left operand is float; integer-only
// operators truncate float operands first and give a float-left result back as float.

struct Mul
{
    static constexpr bool integerOnly = false;
    static float f(float a, float b) { return a * b; }
    static int i(int a, int b) { return wrap(std::uint32_t(a) * std::uint32_t(b)); }
};
struct Div
{
    static constexpr bool integerOnly = false;
    // Float division has no zero check: 1 / 0 gives infinity and 0 / 0 gives NaN.
    static float f(float a, float b) { return a / b; }
    // Both excluded cases are undefined in C++: the quotient of INT_MIN and -1 does not fit an
    // int. Other quotients round toward zero, so -7 / 2 is -3.
    static int i(int a, int b) { return (b == 0 || (a == INT_MIN && b == -1)) ? 0 : a / b; }
};
struct Mod
{
    static constexpr bool integerOnly = true;
    // Every remainder by -1 is 0, so testing b alone also covers INT_MIN. The sign follows the
    // left operand: -7 % 3 is -1.
    static int i(int a, int b) { return (b == 0 || b == -1) ? 0 : a % b; }
};
struct Add
{
    static constexpr bool integerOnly = false;
    static float f(float a, float b) { return a + b; }
    static int i(int a, int b) { return wrap(std::uint32_t(a) + std::uint32_t(b)); }
};
struct Sub
{
    static constexpr bool integerOnly = false;
    static float f(float a, float b) { return a - b; }
    static int i(int a, int b) { return wrap(std::uint32_t(a) - std::uint32_t(b)); }
};
struct Shl
{
    static constexpr bool integerOnly = true;
    // The mask makes a shift by 33 a shift by 1, and a shift by -1 a shift by 31.
    static int i(int a, int b) { return wrap(std::uint32_t(a) << (b & 31)); }
};
struct Shr
{
    static constexpr bool integerOnly = true;
    static int i(int a, int b) { return a >> (b & 31); }  // arithmetic: keeps the sign
};
struct And
{
    static constexpr bool integerOnly = true;
    static int i(int a, int b) { return a & b; }
};
struct Xor
{
    static constexpr bool integerOnly = true;
    static int i(int a, int b) { return a ^ b; }
};
struct Or
{
    static constexpr bool integerOnly = true;
    static int i(int a, int b) { return a | b; }
};

// The result has the type of the left operand, so a float comparison leaves 1.0 or 0.0 in F, while
// the branch handlers test I. With a NaN operand, NotEqual gives 1 and the other five give 0.
#define QZ_COMPARISON(Name, op)                                                                    \
    struct Name                                                                                    \
    {                                                                                              \
        static constexpr bool integerOnly = false;                                                 \
        static float f(float a, float b) { return (a op b) ? 1.0f : 0.0f; }                        \
        static int i(int a, int b) { return (a op b) ? 1 : 0; }                                    \
    };
QZ_COMPARISON(Less, <)
QZ_COMPARISON(LessEqual, <=)
QZ_COMPARISON(Greater, >)
QZ_COMPARISON(GreaterEqual, >=)
QZ_COMPARISON(Equal, ==)
QZ_COMPARISON(NotEqual, !=)
#undef QZ_COMPARISON

struct LogicalAnd
{
    // Both operands are already in registers, so nothing is skipped here when the left one decides
    // the result. A NaN is unequal to 0 and counts as true.
    static constexpr bool integerOnly = false;
    static float f(float a, float b) { return (a != 0.0f && b != 0.0f) ? 1.0f : 0.0f; }
    static int i(int a, int b) { return (a != 0 && b != 0) ? 1 : 0; }
};
struct LogicalOr
{
    static constexpr bool integerOnly = false;
    static float f(float a, float b) { return (a != 0.0f || b != 0.0f) ? 1.0f : 0.0f; }
    static int i(int a, int b) { return (a != 0 || b != 0) ? 1 : 0; }
};

// Register B is both left operand and destination, so the left value is lost. An integer-only
// operator truncates both sides: 7.9 % 3.2 becomes 7 % 3 and stores 1.0.
template <class Op>
bool binaryFF(QZ_PScript* m)
{
    const QZ_PScriptInstruction& in = current(m);
    float& b = m->F[in.registerB];
    // The branch not taken is discarded at compile time, which lets integer-only operators go
    // without an f function.
    if constexpr (Op::integerOnly)
        b = static_cast<float>(Op::i(toInt(b), toInt(m->F[in.registerA])));
    else
        b = Op::f(b, m->F[in.registerA]);
    return next(m);
}

template <class Op>
bool binaryII(QZ_PScript* m)
{
    const QZ_PScriptInstruction& in = current(m);
    m->I[in.registerB] = Op::i(m->I[in.registerB], m->I[in.registerA]);
    return next(m);
}

// The int operand is converted to float, so 0.5 + 2 gives 2.5; ints beyond 2^24 in magnitude may
// be rounded.
template <class Op>
bool binaryFI(QZ_PScript* m)
{
    const QZ_PScriptInstruction& in = current(m);
    float& b = m->F[in.registerB];
    if constexpr (Op::integerOnly)
        b = static_cast<float>(Op::i(toInt(b), m->I[in.registerA]));
    else
        b = Op::f(b, static_cast<float>(m->I[in.registerA]));
    return next(m);
}

// The int on the left decides: the right operand is truncated before any operator, comparisons
// included. So 5 * 0.5 is 5 * 0 = 0, and 1 < 1.5 compares 1 < 1 and gives 0.
template <class Op>
bool binaryIF(QZ_PScript* m)
{
    const QZ_PScriptInstruction& in = current(m);
    m->I[in.registerB] = Op::i(m->I[in.registerB], toInt(m->F[in.registerA]));
    return next(m);
}

// Every access names a slot the compiler handed out; the index of an element is checked.
bool inRange(int index, int length)
{
    return index >= 0 && index < length;
}

// The instruction's value is the accessor's address. The accessor is given the int registers anew
// on each access, before the caller's get or set, and the caller may move IP only afterwards.
QZM_ObjectProperty* property(QZ_PScript* m)
{
    auto* accessor = reinterpret_cast<QZM_ObjectProperty*>(current(m).value);
    accessor->fillIndexValues(m->I);
    return accessor;
}

} // namespace

// Pastes the name and the type suffix together: mul with Mul defines inst_mulFF, inst_mulII,
// inst_mulFI and inst_mulIF.
#define QZ_BINARY_HANDLERS(name, Op)                                                               \
    bool inst_##name##FF(QZ_PScript* m) { return binaryFF<Op>(m); }                               \
    bool inst_##name##II(QZ_PScript* m) { return binaryII<Op>(m); }                               \
    bool inst_##name##FI(QZ_PScript* m) { return binaryFI<Op>(m); }                               \
    bool inst_##name##IF(QZ_PScript* m) { return binaryIF<Op>(m); }
QZ_BINARY_HANDLERS(mul, Mul)
QZ_BINARY_HANDLERS(div, Div)
QZ_BINARY_HANDLERS(mod, Mod)
QZ_BINARY_HANDLERS(add, Add)
QZ_BINARY_HANDLERS(sub, Sub)
QZ_BINARY_HANDLERS(shl, Shl)
QZ_BINARY_HANDLERS(shr, Shr)
QZ_BINARY_HANDLERS(lt, Less)
QZ_BINARY_HANDLERS(le, LessEqual)
QZ_BINARY_HANDLERS(gt, Greater)
QZ_BINARY_HANDLERS(ge, GreaterEqual)
QZ_BINARY_HANDLERS(eq, Equal)
QZ_BINARY_HANDLERS(ne, NotEqual)
QZ_BINARY_HANDLERS(and, And)
QZ_BINARY_HANDLERS(xor, Xor)
QZ_BINARY_HANDLERS(or, Or)
QZ_BINARY_HANDLERS(land, LogicalAnd)
QZ_BINARY_HANDLERS(lor, LogicalOr)
#undef QZ_BINARY_HANDLERS

// --- control --------------------------------------------------------------------------------

bool inst_endChain(QZ_PScript*)
{
    return false;
}

bool inst_nop(QZ_PScript* m)
{
    return next(m);
}

bool inst_jump(QZ_PScript* m)
{
    // The offset counts from this instruction, not the one after it: at IP 10 a value of 3 leads
    // to 13, and a value of 1 acts like next(). Negative values go back.
    m->IP += static_cast<int>(current(m).value);
    return true;
}

bool inst_branchTrue(QZ_PScript* m)
{
    const QZ_PScriptInstruction& in = current(m);
    // The condition is read from the int registers only; when it fails, the chain goes on with the
    // following instruction.
    if (m->I[in.registerB] != 0)
        m->IP += static_cast<int>(in.value);
    else
        ++m->IP;
    return true;
}

bool inst_branchFalse(QZ_PScript* m)
{
    const QZ_PScriptInstruction& in = current(m);
    if (m->I[in.registerB] == 0)
        m->IP += static_cast<int>(in.value);
    else
        ++m->IP;
    return true;
}

// --- loads and stores -----------------------------------------------------------------------

bool inst_loadF(QZ_PScript* m)
{
    const QZ_PScriptInstruction& in = current(m);
    m->F[in.registerB] = m->floatVariables[in.value];
    return next(m);
}

bool inst_loadI(QZ_PScript* m)
{
    const QZ_PScriptInstruction& in = current(m);
    m->I[in.registerB] = m->intVariables[in.value];
    return next(m);
}

bool inst_loadFArray(QZ_PScript* m)
{
    const QZ_PScriptInstruction& in = current(m);
    const int k = m->I[in.registerA];
    // The index is tested before the element is read. An array of length 4 accepts 0 to 3; any
    // other index loads 0 and the chain goes on.
    m->F[in.registerB] = inRange(k, m->floatArrayLengths[in.value]) ? m->floatArrays[in.value][k] : 0.0f;
    return next(m);
}

bool inst_loadIArray(QZ_PScript* m)
{
    const QZ_PScriptInstruction& in = current(m);
    const int k = m->I[in.registerA];
    m->I[in.registerB] = inRange(k, m->intArrayLengths[in.value]) ? m->intArrays[in.value][k] : 0;
    return next(m);
}

bool inst_loadConstF(QZ_PScript* m)
{
    const QZ_PScriptInstruction& in = current(m);
    // The low 32 bits of value are taken as the float's bit pattern, not converted as a number:
    // 0x3F800000 loads 1.0.
    m->F[in.registerB] = std::bit_cast<float>(static_cast<std::uint32_t>(in.value));
    return next(m);
}

bool inst_loadConstI(QZ_PScript* m)
{
    const QZ_PScriptInstruction& in = current(m);
    m->I[in.registerB] = static_cast<int>(in.value);
    return next(m);
}

bool inst_loadObjF(QZ_PScript* m)
{
    const int b = current(m).registerB;
    m->F[b] = property(m)->getFloat();
    return next(m);
}

bool inst_loadObjI(QZ_PScript* m)
{
    const int b = current(m).registerB;
    m->I[b] = property(m)->getInt();
    return next(m);
}

bool inst_storeF(QZ_PScript* m)
{
    const QZ_PScriptInstruction& in = current(m);
    m->floatVariables[in.value] = m->F[in.registerB];
    return next(m);
}

bool inst_storeI(QZ_PScript* m)
{
    const QZ_PScriptInstruction& in = current(m);
    m->intVariables[in.value] = m->I[in.registerB];
    return next(m);
}

bool inst_storeFArray(QZ_PScript* m)
{
    const QZ_PScriptInstruction& in = current(m);
    const int k = m->I[in.registerA];
    // A store outside the array is dropped without ending the chain.
    if (inRange(k, m->floatArrayLengths[in.value]))
        m->floatArrays[in.value][k] = m->F[in.registerB];
    return next(m);
}

bool inst_storeIArray(QZ_PScript* m)
{
    const QZ_PScriptInstruction& in = current(m);
    const int k = m->I[in.registerA];
    if (inRange(k, m->intArrayLengths[in.value]))
        m->intArrays[in.value][k] = m->I[in.registerB];
    return next(m);
}

bool inst_storeObjF(QZ_PScript* m)
{
    const int b = current(m).registerB;
    property(m)->setFloat(m->F[b]);
    return next(m);
}

bool inst_storeObjI(QZ_PScript* m)
{
    const int b = current(m).registerB;
    property(m)->setInt(m->I[b]);
    return next(m);
}

// --- unary operators, moves and conversions -------------------------------------------------

bool inst_preIncF(QZ_PScript* m)
{
    // Changes only the register; the variable keeps its old value until a store instruction writes
    // it. From 2^24 on, adding 1 may no longer change a float.
    m->F[current(m).registerB] += 1.0f;
    return next(m);
}

bool inst_preIncI(QZ_PScript* m)
{
    int& b = m->I[current(m).registerB];
    b = wrap(std::uint32_t(b) + 1u);
    return next(m);
}

bool inst_preDecF(QZ_PScript* m)
{
    m->F[current(m).registerB] -= 1.0f;
    return next(m);
}

bool inst_preDecI(QZ_PScript* m)
{
    int& b = m->I[current(m).registerB];
    b = wrap(std::uint32_t(b) - 1u);
    return next(m);
}

bool inst_negF(QZ_PScript* m)
{
    float& b = m->F[current(m).registerB];
    // Flipping the sign bit also turns 0 into -0, which subtracting from 0 would not do.
    b = std::bit_cast<float>(std::bit_cast<std::uint32_t>(b) ^ 0x80000000u);
    return next(m);
}

bool inst_negI(QZ_PScript* m)
{
    int& b = m->I[current(m).registerB];
    // INT_MIN has no positive counterpart in an int and stays INT_MIN.
    b = wrap(0u - std::uint32_t(b));
    return next(m);
}

// The truth value, not its negation: a NaN counts as true.
bool inst_notF(QZ_PScript* m)
{
    float& b = m->F[current(m).registerB];
    b = (b == 0.0f) ? 0.0f : 1.0f;
    return next(m);
}

bool inst_notI(QZ_PScript* m)
{
    int& b = m->I[current(m).registerB];
    b = (b == 0) ? 1 : 0;
    return next(m);
}

bool inst_complementF(QZ_PScript* m)
{
    float& b = m->F[current(m).registerB];
    // The operand is truncated first: 5.7 becomes 5, and its complement is stored as -6.0.
    b = static_cast<float>(~toInt(b));
    return next(m);
}

bool inst_complementI(QZ_PScript* m)
{
    int& b = m->I[current(m).registerB];
    b = ~b;
    return next(m);
}

bool inst_moveFF(QZ_PScript* m)
{
    const QZ_PScriptInstruction& in = current(m);
    m->F[in.registerB] = m->F[in.registerA];
    return next(m);
}

// Passes through single precision: exact only up to 2^24 in magnitude.
bool inst_moveII(QZ_PScript* m)
{
    const QZ_PScriptInstruction& in = current(m);
    // 16777217 comes out as 16777216. INT_MAX rounds up to 2^31 as a float, and toInt() brings it
    // back to INT_MAX.
    m->I[in.registerB] = toInt(static_cast<float>(m->I[in.registerA]));
    return next(m);
}

bool inst_moveFI(QZ_PScript* m)
{
    const QZ_PScriptInstruction& in = current(m);
    m->F[in.registerB] = static_cast<float>(m->I[in.registerA]);
    return next(m);
}

bool inst_moveIF(QZ_PScript* m)
{
    const QZ_PScriptInstruction& in = current(m);
    // 2.9 gives 2 and -2.9 gives -2. The second trip through float loses nothing, because a
    // truncated float is still exact as a float; a saturated INT_MAX becomes 2^31 and saturates
    // again.
    m->I[in.registerB] = toInt(static_cast<float>(toInt(m->F[in.registerA])));
    return next(m);
}
