// The script machine's instruction handlers: operations, loads, stores and indexing.
#include "MachineFixture.h"

#include "QZM_ObjectProperty.h"
#include "QZ_AudioObjectMethod.h"
#include "QZ_PScriptBuiltin.h"
#include "QZ_PScriptRandom.h"
#include "QZ_PScriptVariable.h"

#include <boost/test/data/test_case.hpp>

#include <climits>
#include <cmath>
#include <limits>
#include <ostream>

namespace bdata = boost::unit_test::data;

namespace
{
// NaN compares unequal to everything, itself included, so in the rows below it can be an operand
// but not an expected value, because results are checked with ==. Infinity equals itself and can
// serve as either.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// One instruction on registers 0 (B, left operand and result) and 1 (A, right operand).
struct OpRow
{
    // Must match the name in the opcode table letter for letter, blanks included: "f+i" has none,
    // "i += f" has two.
    const char* name;
    float fB, fA;
    int iB, iA;
    // Tells which register 0 is checked, the int or the float one. The other is left unchecked.
    bool intResult;
    // A double holds each int exactly, even INT_MAX, which a float would round up. The test
    // narrows it to the type of the result.
    double expected;
};
// Boost.Test prints the row of a data-driven case through this operator, so every row type used
// with bdata::make here needs one.
std::ostream& operator<<(std::ostream& os, const OpRow& r)
{
    return os << "\"" << r.name << "\"";
}

// The opcode is the position in the table. Searching by name keeps the rows independent of the
// table's order; the first match wins, and -1 says that no entry has this name.
int opcodeNamed(const char* name)
{
    for (int i = 0; i < kNumPScriptOpcodes; ++i)
        if (std::string(QZ_PScriptOpcodes[i].name) == name)
            return i;
    return -1;
}

// The left operand's type decides how a mixed form computes: "i/f" with 7 and 2.9 cuts the right
// side to 2 and gives 3, while "f/i" with 7.0 and 2 gives 3.5. Operands a form does not read are
// 0. "i+f" with infinity first saturates to INT_MAX and then wraps: 2147483647 + 5 - 4294967296 =
// -2147483644. "f mod f" with 1e30 becomes INT_MAX mod 7 = 1. "i<-i" goes through a float, which
// cannot hold 16777217 and gives 16777216.
const OpRow kOperations[] = {
    // truth values, comparisons and the typed forms' conversions
    {"!f", 2.5f, 0, 0, 0, false, 1.0},
    {"!f", 0.0f, 0, 0, 0, false, 0.0},
    {"!f", kNaN, 0, 0, 0, false, 1.0},
    {"!i", 0, 0, 5, 0, true, 0},
    {"!i", 0, 0, 0, 0, true, 1},
    {"f mod f", 7.9f, 2.1f, 0, 0, false, 1.0},
    {"i mod i", 0, 0, -7, 2, true, -1},
    {"i < f", 0, 3.7f, 3, 0, true, 0},
    {"f < i", 3.5f, 0, 0, 4, false, 1.0},
    {"f == i", 3.0f, 0, 0, 3, false, 1.0},
    {"i >= f", 0, 2.9f, 2, 0, true, 1},
    {"i/i", 0, 0, -7, 2, true, -3},
    {"i/f", 0, 2.9f, 7, 0, true, 3},
    {"f/i", 7.0f, 0, 0, 2, false, 3.5},
    {"f/f", 1.0f, 0.0f, 0, 0, false, kInf},
    {"f+i", 0.5f, 0, 0, 2, false, 2.5},
    {"i+f", 0, 2.9f, 3, 0, true, 5},
    {"i += f", 0, 2.9f, 3, 0, true, 5},
    {"f*f", 1.5f, -2.0f, 0, 0, false, -3.0},
    {"i-i", 0, 0, 3, 5, true, -2},
    // bitwise and logical forms truncate float operands
    {"f & i", 6.9f, 0, 0, 3, false, 2.0},
    {"i | i", 0, 0, 5, 2, true, 7},
    {"i |= i", 0, 0, 5, 2, true, 7},
    {"i ^ f", 0, 3.9f, 5, 0, true, 6},
    {"f && f", 0.5f, 2.0f, 0, 0, false, 1.0},
    {"i || f", 0, 0.9f, 0, 0, true, 0},
    {"f || i", 0.0f, 0, 0, 1, false, 1.0},
    // shifts take the count modulo 32; ">>" keeps the sign
    {"i << i", 0, 0, 1, 33, true, 2},
    {"i >> i", 0, 0, -8, 1, true, -4},
    {"f << f", 1.5f, 2.7f, 0, 0, false, 4.0},
    {"i <<= f", 0, 3.5f, 1, 0, true, 8},
    // unary forms
    {"-f", 2.5f, 0, 0, 0, false, -2.5},
    {"~f", 2.5f, 0, 0, 0, false, -3.0},
    {"~i", 0, 0, 0, 0, true, -1},
    {"--f", 1.5f, 0, 0, 0, false, 0.5},
    {"f ++", 1.5f, 0, 0, 0, false, 2.5},
    // moves and conversions
    {"f<-i", 0, 0, 0, 3, false, 3.0},
    {"i<-f", 0, -2.7f, 0, 0, true, -2},
    {"i = f", 0, 1.5f, 0, 0, true, 1},
    {"i<-i", 0, 0, 0, 16777217, true, 16777216},
    // integer faults are defined: 0 for division faults, wrap-around for overflow
    {"i/i", 0, 0, 7, 0, true, 0},
    {"i/i", 0, 0, INT_MIN, -1, true, 0},
    {"i mod i", 0, 0, 5, 0, true, 0},
    {"i mod i", 0, 0, INT_MIN, -1, true, 0},
    {"i mod f", 0, 0.5f, 5, 0, true, 0},
    {"f mod i", 7.5f, 0, 0, 0, false, 0.0},
    {"i /= f", 0, 0.0f, 9, 0, true, 0},
    {"i+i", 0, 0, INT_MAX, 1, true, INT_MIN},
    {"i*i", 0, 0, 65536, 65536, true, 0},
    {"i << i", 0, 0, 1, 31, true, INT_MIN},
    {"-i", 0, 0, INT_MIN, 0, true, INT_MIN},
    {"++i", 0, 0, INT_MAX, 0, true, INT_MIN},
    // float to int saturates; NaN gives 0
    {"i<-f", 0, kNaN, 0, 0, true, 0},
    {"i<-f", 0, 1e20f, 0, 0, true, INT_MAX},
    {"i<-f", 0, -1e20f, 0, 0, true, INT_MIN},
    {"i+f", 0, kInf, 5, 0, true, double(INT_MAX) + 5 - 4294967296.0},
    {"~f", kNaN, 0, 0, 0, false, -1.0},
    {"f mod f", 1e30f, 7.0f, 0, 0, false, double(INT_MAX % 7)},
};

} // namespace

BOOST_AUTO_TEST_SUITE(script_handlers)

BOOST_DATA_TEST_CASE_F(MachineFixture, operation_givesItsResultInRegisterB, bdata::make(kOperations), row)
{
    const int opcode = opcodeNamed(row.name);
    // Ends the case for a misspelled name, since -1 must not reach emit as an opcode.
    BOOST_REQUIRE(opcode >= 0);
    // Both register files are filled because a mixed form such as "f+i" takes B from the float
    // registers and A from the int registers.
    m.floatRegisters[0] = row.fB;
    m.floatRegisters[1] = row.fA;
    m.intRegisters[0] = row.iB;
    m.intRegisters[1] = row.iA;
    emit(opcode, 0, 1);
    run();
    // The comparison has no tolerance, so a float row must expect exactly the value the operation
    // reaches.
    if (row.intResult)
        BOOST_TEST(m.intRegisters[0] == static_cast<int>(row.expected));
    else
        BOOST_TEST(m.floatRegisters[0] == static_cast<float>(row.expected));
}

BOOST_FIXTURE_TEST_CASE(negateFloat_flipsOnlyTheSignBit, MachineFixture)
{
    m.floatRegisters[0] = 0.0f;
    emit(op_negate);
    run();
    // 0.0f == -0.0f holds, so comparing values could not show the change. Computing 0 - x instead
    // of flipping the sign would leave +0 and fail here.
    BOOST_TEST(std::signbit(m.floatRegisters[0]));
}

BOOST_FIXTURE_TEST_CASE(constantLoads_takeTheValueBits, MachineFixture)
{
    // -1.25 has an exact binary form, so plain equality is enough. A load that converted the value
    // to an integer on its way would give -1.
    emitLoadF(3, -1.25f);
    emitLoadI(4, -7);
    run();
    BOOST_TEST(m.floatRegisters[3] == -1.25f);
    BOOST_TEST(m.intRegisters[4] == -7);
}

BOOST_FIXTURE_TEST_CASE(variableLoadsAndStores_moveBetweenSlotsAndRegisters, MachineFixture)
{
    // The second argument picks the type: 0 gives a slot in floatVariables, 1 a slot in
    // intVariables. A slot number means something only together with the array of its type.
    QZ_PScriptVariable* x = m.createVariable("x", 0, 0, 0);
    QZ_PScriptVariable* n = m.createVariable("n", 1, 0, 0);
    m.floatVariables[x->slot] = 2.5f;
    m.intVariables[n->slot] = 4;
    emit(op_loadF, 0, 0, x->slot);
    emit(op_loadI, 0, 0, n->slot);
    // Float register 0 times int register 0, so 2.5 * 4 = 10, left in the float register. The two
    // registers share a number but not their storage.
    emit(op_mul + 2, 0, 0);  // "f*i"
    emit(op_storeF, 0, 0, x->slot);
    emit(op_loadI + 0, 1, 0, n->slot);
    // The offset 1 selects the int form; plain op_preInc counts up a float register.
    emit(op_preInc + 1, 1);
    emit(op_storeI, 1, 0, n->slot);
    run();
    BOOST_TEST(m.floatVariables[x->slot] == 10.0f);
    BOOST_TEST(m.intVariables[n->slot] == 5);
}

struct IndexRow
{
    int index;
    bool inside;
};
std::ostream& operator<<(std::ostream& os, const IndexRow& r)
{
    return os << r.index;
}
// For arrays of three elements, 0 and 2 are the ends of the valid range, 3 and -1 the nearest
// indices outside it. 65536 would turn into a valid 0 if the index were cut to 16 bits.
const IndexRow kIndices[] = {{0, true}, {2, true}, {3, false}, {-1, false}, {INT_MIN, false}, {65536, false}};

BOOST_DATA_TEST_CASE_F(MachineFixture, arrayElements_outsideTheArrayReadZeroAndWriteNothing, bdata::make(kIndices), row)
{
    QZ_PScriptVariable* fa = m.createVariable("fa", 0, 3, 0);
    QZ_PScriptVariable* ia = m.createVariable("ia", 1, 3, 0);
    BOOST_REQUIRE(fa != nullptr);
    BOOST_REQUIRE(ia != nullptr);
    // The count at the end takes every nonzero element as written, so it relies on the arrays
    // starting at zero.
    for (int k = 0; k < 3; ++k)
    {
        BOOST_TEST(m.floatArrays[fa->slot][k] == 0.0f);  // elements start at 0
        BOOST_TEST(m.intArrays[ia->slot][k] == 0);
    }
    // The index comes from an int register for both arrays, the float one included.
    m.intRegisters[1] = row.index;
    m.floatRegisters[0] = 4.5f;
    m.intRegisters[0] = 9;
    emit(op_storeFArray, 0, 1, fa->slot);
    emit(op_storeIArray, 0, 1, ia->slot);
    // 99 is neither a stored value nor 0, so a load that left its register alone would fail the
    // checks below.
    emitLoadF(2, 99.0f);
    emitLoadI(2, 99);
    emit(op_loadFArray, 2, 1, fa->slot);
    emit(op_loadIArray, 2, 1, ia->slot);
    run();
    BOOST_TEST(m.floatRegisters[2] == (row.inside ? 4.5f : 0.0f));
    BOOST_TEST(m.intRegisters[2] == (row.inside ? 9 : 0));
    // An index inside changes one float and one int element, which makes 2. If a store moved index
    // 3 to the nearest element instead of dropping it, the count would be 2 where 0 is expected.
    int written = 0;
    for (int k = 0; k < 3; ++k)
        written += (m.floatArrays[fa->slot][k] != 0.0f) + (m.intArrays[ia->slot][k] != 0);
    BOOST_TEST(written == (row.inside ? 2 : 0));
}

// The shape of an "if": condition, branch-if-false over the then-statement and the load of 1.
BOOST_DATA_TEST_CASE_F(MachineFixture, ifStatement_runsItsThenPartOnceWhenTrue, bdata::make({0, 1, -3}), condition)
{
    QZ_PScriptVariable* x = m.createVariable("x", 0, 0, 0);
    emitLoadI(0, condition);
    // The target lies ahead and is not known yet, so the branch's position is kept and setTarget
    // fills in the target once the then-part is emitted.
    const int branch = emit(op_branchFalse, 0);
    emit(op_loadF, 1, 0, x->slot);
    emit(op_preInc, 1);
    emit(op_storeF, 1, 0, x->slot);
    emit(op_endOfLine);
    // Leaves register 0 true after the then-part, even if that code had reused the register. The
    // false path jumps over this load, so the 0 stays.
    emitLoadI(0, 1);
    // m.IP is the next free position, here the one just behind the load of 1.
    setTarget(branch, m.IP);
    run();
    BOOST_TEST(m.floatVariables[x->slot] == (condition != 0 ? 1.0f : 0.0f));
}

BOOST_FIXTURE_TEST_CASE(branchTrueAndJump_skipToTheirTargets, MachineFixture)
{
    QZ_PScriptVariable* n = m.createVariable("n", 1, 0, 0);
    emitLoadI(0, 1);
    const int branch = emit(op_branchTrue, 0);
    emitLoadI(1, 100);  // skipped
    const int landing = emitLoadI(1, 7);
    const int jump = emit(op_jump);
    emitLoadI(1, 200);  // skipped
    // Reached from the jump with 7 in register 1; falling through instead would store 200.
    const int end = emit(op_storeI, 1, 0, n->slot);
    setTarget(branch, landing);
    setTarget(jump, end);
    emit(op_nop);
    run();
    BOOST_TEST(m.intVariables[n->slot] == 7);
}

// --- built-in functions ---------------------------------------------------------------------

struct BuiltinCallRow
{
    const char* name;
    // y is 0 for the functions that take one argument.
    float x, y;
    float expected;
};
std::ostream& operator<<(std::ostream& os, const BuiltinCallRow& r)
{
    return os << r.name << "(" << r.x << ", " << r.y << ")";
}

// "clamp" limits x to the range from -y to y: 5 with 2 gives 2, -5 with 2 gives -2. "sqrt" of a
// negative number gives 0 and not NaN.
const BuiltinCallRow kBuiltinCalls[] = {
    {"abs", -3.0f, 0, 3.0f},      {"clamp", 5.0f, 2.0f, 2.0f},   {"clamp", -5.0f, 2.0f, -2.0f},
    {"clamp", 1.0f, 2.0f, 1.0f},  {"sqrt", -4.0f, 0, 0.0f},      {"sqrt", 9.0f, 0, 3.0f},
    {"max", 1.0f, 2.0f, 2.0f},    {"min", 1.0f, 2.0f, 1.0f},     {"pow", 2.0f, 10.0f, 1024.0f},
    {"pow2", 3.0f, 0, 8.0f},      {"log2", 8.0f, 0, 3.0f},       {"log10", 1000.0f, 0, 3.0f},
    {"ln", 1.0f, 0, 0.0f},        {"atan", 1.0f, 0, 0.78539816f}, {"cos", 0.0f, 0, 1.0f},
    {"sin", 0.0f, 0, 0.0f},       {"tan", 0.0f, 0, 0.0f},        {"tanh", 0.0f, 0, 0.0f},
};

// Returns a pointer into the table itself, or nullptr when no entry has the name.
const QZ_PScriptBuiltin* builtinNamed(const char* name)
{
    for (int i = 0; i < kNumPScriptBuiltins; ++i)
        if (std::string(QZ_PScriptBuiltins[i].name) == name)
            return &QZ_PScriptBuiltins[i];
    return nullptr;
}

BOOST_DATA_TEST_CASE_F(MachineFixture, builtin_leavesItsResultInFloatRegisterB, bdata::make(kBuiltinCalls), row)
{
    const QZ_PScriptBuiltin* builtin = builtinNamed(row.name);
    BOOST_REQUIRE(builtin != nullptr);
    m.floatRegisters[4] = 123.0f;  // a live value below the arguments
    // The arguments lie in consecutive registers from the base passed to emitWith, and the result
    // replaces the first of them.
    m.floatRegisters[5] = row.x;
    m.floatRegisters[6] = row.y;
    emitWith(builtin->handler, op_callF, 5, 0, 0);
    run();
    BOOST_TEST(m.floatRegisters[5] == row.expected, boost::test_tools::tolerance(1e-6f));
    BOOST_TEST(m.floatRegisters[4] == 123.0f);
}

BOOST_FIXTURE_TEST_CASE(paramTest_tracesItsArgumentsInSignatureOrder, MachineFixture)
{
    const float floats[] = {1.5f, 3.25f, 6.75f};
    const int ints[] = {2, 4, 5};
    for (int k = 0; k < 3; ++k)
    {
        // Each register file is counted on its own, floats from 2 and ints from 1. The signature
        // mixes them: float 1.5, int 2, float 3.25, ints 4 and 5, float 6.75.
        m.floatRegisters[2 + k] = floats[k];
        m.intRegisters[1 + k] = ints[k];
    }
    emitWith(builtinNamed("paramTest")->handler, op_callF, 2, 1, 0);
    run();
    BOOST_TEST(traced("paramTest( 1.50, 2, 3.25, 4, 5, 6.75 )"));
    BOOST_TEST(m.floatRegisters[2] == 1.5f);
}

BOOST_FIXTURE_TEST_CASE(randBuiltin_drawsFromTheSharedGenerator, MachineFixture)
{
    // The generator's state is static and outlives this case, so it is saved here and put back at
    // the end.
    const std::uint32_t savedState = QZ_PScriptRandom::state.load();
    const std::uint32_t savedStep = QZ_PScriptRandom::step.load();
    // With both at 0 the draw is repeatable, which lets the check use a fixed fraction.
    QZ_PScriptRandom::state = 0;
    QZ_PScriptRandom::step = 0;
    m.floatRegisters[0] = 2.0f;
    m.floatRegisters[1] = 4.0f;
    emitWith(builtinNamed("rand")->handler, op_callF, 0, 0, 0);
    run();
    // Low bound plus range times fraction: 2 + (4 - 2) * 0.49542069, about 2.99.
    BOOST_TEST(m.floatRegisters[0] == 2.0f + 2.0f * 0.49542069f, boost::test_tools::tolerance(1e-6f));
    QZ_PScriptRandom::state = savedState;
    QZ_PScriptRandom::step = savedStep;
}

// --- object access --------------------------------------------------------------------------

struct RecordingProperty : QZM_ObjectProperty
{
    // The two values are kept apart, so storing 42 through the int form leaves the 1.25 of the
    // float form in place.
    float floatValue = 0.0f;
    int intValue = 0;
    float getFloat() override { return floatValue; }
    int getInt() override { return intValue; }
    void setFloat(float v) override { floatValue = v; }
    void setInt(int v) override { intValue = v; }
};

BOOST_FIXTURE_TEST_CASE(objectProperties_getTheirIndexValuesBeforeEveryAccess, MachineFixture)
{
    auto* property = new RecordingProperty;
    keyWords.addNode(property);
    // Component 0 takes its index from int register 3 and component 2 from int register 4.
    // Component 1 is given no register.
    property->indexRegisters[0] = 3;
    property->indexRegisters[2] = 4;
    property->indexValues[1] = 77;  // a component without index keeps its value
    property->floatValue = 0.25f;
    // The 16 bits are read as a signed number: 0x12345 becomes 0x2345, while -2 stays -2.
    m.intRegisters[3] = 0x12345;  // only the low 16 bits count
    m.intRegisters[4] = -2;
    // The instruction's operand is an integer, so the pointer travels as an intptr_t.
    const auto accessor = reinterpret_cast<std::intptr_t>(property);
    emit(op_loadObjF, 5, 0, accessor);
    emit(op_preInc, 5);
    emit(op_storeObjF, 5, 0, accessor);
    emitLoadI(6, 42);
    emit(op_storeObjI, 6, 0, accessor);
    emit(op_loadObjI, 7, 0, accessor);
    run();
    BOOST_TEST(property->indexValues[0] == 0x2345);
    BOOST_TEST(property->indexValues[1] == 77);
    BOOST_TEST(property->indexValues[2] == -2);
    BOOST_TEST(property->floatValue == 1.25f);
    BOOST_TEST(m.intRegisters[7] == 42);
}

struct SumMethod : QZ_AudioObjectMethod
{
    // The argument helpers take a position in the argument list, not a register number: argument 1
    // is the first int and comes from int register 1.
    float getFloat(QZ_PScript*) override { return argumentFloat(0) + static_cast<float>(argumentInt(1)); }
    int getInt(QZ_PScript*) override { return argumentInt(1) * 2; }
};

BOOST_FIXTURE_TEST_CASE(objectMethod_receivesItsArgumentsAndReturnsByItsResultLetter, MachineFixture)
{
    auto* method = new SumMethod;
    keyWords.addNode(method);
    method->signatureLength = 4;
    method->resultType = 'F';
    method->argumentTypes[0] = 'F';
    method->argumentTypes[1] = 'I';
    // 'X' is no known type letter. The call traces an error for it and still returns its result.
    method->argumentTypes[2] = 'X';
    m.floatRegisters[2] = 1.5f;
    m.intRegisters[1] = 3;
    emit(op_callObjF, 2, 1, reinterpret_cast<std::intptr_t>(method));
    run();
    // 1.5 + 3, written over the first float argument.
    BOOST_TEST(m.floatRegisters[2] == 4.5f);
    BOOST_TEST(traced("ERROR: unknown ObjFunc Attribute 'X' on execution"));
    BOOST_TEST(traced("exectuting inst_objectFunc f: 2, i: 1, mode = 'F'"));

    method->resultType = 'I';
    // Starting behind the first call runs the new instruction alone.
    const int first = m.IP;
    emit(op_callObjI, 2, 1, reinterpret_cast<std::intptr_t>(method));
    run(first);
    // 3 * 2, written over the first int argument, since the letter 'I' selects getInt.
    BOOST_TEST(m.intRegisters[1] == 6);
}

BOOST_AUTO_TEST_SUITE_END()
