// Script function calls: results, restored caller state, recursion and returns.
#include "MachineFixture.h"

#include "QZ_PScriptHandlers.h"
#include "QZ_PScriptVariable.h"
#include "QZ_Symbol.h"

#include <boost/test/data/test_case.hpp>

namespace bdata = boost::unit_test::data;

namespace
{
// A user function: its symbol is owned by the keyword table, as the compiler leaves it.
QZ_Symbol* defineFunction(MachineFixture& f, const char* name, char returnType, int body)
{
    auto* symbol = new QZ_Symbol(name, body, returnType);
    f.keyWords.addSymbol(symbol);
    return symbol;
}

// The letter at signature[0] picks the opcode: 'I' gives op_callI, and other letters, 'C'
// included, give op_callF. b is the first float register of the arguments and a the first int
// register; the result comes back in the one matching its type. The instruction holds the bare
// symbol pointer, so the symbol must outlive the run.
int emitCall(MachineFixture& f, QZ_Symbol* symbol, int b, int a)
{
    const int opcode = symbol->signature[0] == 'I' ? op_callI : op_callF;
    return f.emitWith(inst_JSR, opcode, b, a, reinterpret_cast<std::intptr_t>(symbol));
}
} // namespace

BOOST_AUTO_TEST_SUITE(script_calls)

// float sum(float a, float b) { return a + b; }, called as 9.0 + sum(1.5, 2.25) would be.
BOOST_FIXTURE_TEST_CASE(userFunction_returnsItsResultAndRestoresCallerState, MachineFixture)
{
    // The parameters are ordinary machine variables. Starting them at -1 and -2, values the call
    // never passes, shows whether the call put the old contents back.
    QZ_PScriptVariable* a = m.createVariable("a", 0, 0, 0);
    QZ_PScriptVariable* b = m.createVariable("b", 0, 0, 0);
    QZ_PScriptVariable* r = m.createVariable("r", 0, 0, 0);
    m.floatVariables[a->slot] = -1.0f;
    m.floatVariables[b->slot] = -2.0f;

    // The run starts at instruction 0, so this branch has to jump over the body. Its target is set
    // once the body's length is known.
    const int over = emit(op_branch);
    const int body = emit(op_loadF, 0, 0, a->slot);
    emit(op_loadF, 1, 0, b->slot);
    emit(op_add, 0, 1);
    emit(op_endOfLine);
    emit(op_RTS);
    setTarget(over, m.IP);
    QZ_Symbol* sum = defineFunction(*this, "sum", 'F', body);
    BOOST_REQUIRE(sum->addParameter('F', a));
    BOOST_REQUIRE(sum->addParameter('F', b));

    // 9.0 sits in register 0, below the call's base register 1. The body uses registers 0 and 1
    // itself, so 9.0 survives only if the call saves it. The sum 1.5 + 2.25 = 3.75 returns in
    // register 1, and the last add gives 12.75.
    emitLoadF(0, 9.0f);
    emitLoadF(1, 1.5f);
    emitLoadF(2, 2.25f);
    emitCall(*this, sum, 1, 0);
    emit(op_storeF, 1, 0, r->slot);
    emit(op_add, 0, 1);
    run();

    BOOST_TEST(m.floatVariables[r->slot] == 3.75f);
    BOOST_TEST(m.floatRegisters[0] == 12.75f);  // the caller's lower register came back
    BOOST_TEST(m.floatVariables[a->slot] == -1.0f);
    BOOST_TEST(m.floatVariables[b->slot] == -2.0f);
    BOOST_TEST(m.callDepth == 0);
    BOOST_TEST(m.savedFloatTop == 0);
}

// int tri(int n) { if (n == 0) return 0; return n + tri(n - 1); }: every level sees its own n.
BOOST_FIXTURE_TEST_CASE(recursiveFunction_keepsEachLevelsParameter, MachineFixture)
{
    QZ_PScriptVariable* n = m.createVariable("n", 1, 0, 0);
    QZ_PScriptVariable* r = m.createVariable("r", 1, 0, 0);
    const int over = emit(op_branch);
    const int body = emit(op_loadI, 0, 0, n->slot);
    QZ_Symbol* tri = defineFunction(*this, "tri", 'I', body);
    BOOST_REQUIRE(tri->addParameter('I', n));
    emitLoadI(1, 0);
    // The int form of an operator is the float opcode plus one. The comparison overwrites register
    // 0, which is why n is loaded again after the branch.
    emit(op_equal + 1, 0, 1);
    const int notZero = emit(op_branchFalse, 0);
    emitLoadI(0, 0);
    emit(op_endOfLine);
    emit(op_RTS);
    setTarget(notZero, m.IP);
    emit(op_loadI, 0, 0, n->slot);
    emit(op_loadI, 1, 0, n->slot);
    emitLoadI(2, 1);
    emit(op_sub + 1, 1, 2);
    // The argument n - 1 is in int register 1, and the result returns there. Register 0 keeps this
    // level's n for the add that follows.
    emitCall(*this, tri, 0, 1);
    emit(op_add + 1, 0, 1);
    emit(op_endOfLine);
    emit(op_RTS);
    setTarget(over, m.IP);

    emitLoadI(0, 10);
    emitCall(*this, tri, 0, 0);
    emit(op_storeI, 0, 0, r->slot);
    run();
    // 10 + 9 + ... + 1 + 0 = 55.
    BOOST_TEST(m.intVariables[r->slot] == 55);
    BOOST_TEST(m.intVariables[n->slot] == 0);
    BOOST_TEST(m.savedIntTop == 0);
}

// A body that ends with an "if" whose condition is false branches onto the final "RTS".
BOOST_FIXTURE_TEST_CASE(functionEndingInFalseIf_returnsWithoutRunningWhatFollowsIt, MachineFixture)
{
    QZ_PScriptVariable* x = m.createVariable("x", 0, 0, 0);
    const int over = emit(op_branch);
    const int body = emitLoadI(0, 0);
    const int skip = emit(op_branchFalse, 0);
    emitLoadF(0, 5.0f);
    emit(op_storeF, 0, 0, x->slot);
    emit(op_endOfLine);
    emitLoadI(0, 1);
    // emit returns the position of the new instruction, so the branch lands on the "RTS" itself,
    // past the 5.0 store and the load of 1.
    setTarget(skip, emit(op_RTS));
    setTarget(over, m.IP);
    emitLoadF(1, 8.0f);  // behind the definition: must run only after the call returns
    emit(op_storeF, 1, 0, x->slot);
    emit(op_endOfLine);
    QZ_Symbol* f = defineFunction(*this, "f", 'F', body);
    emitCall(*this, f, 0, 0);
    run();
    BOOST_TEST(m.floatVariables[x->slot] == 8.0f);
    // One chain stores 8.0, one makes the call and one is the body. Running on past the "RTS"
    // would repeat the store of 8.0 and leave x unchanged, so the count is what reveals it.
    BOOST_TEST(m.chainCount == 3);
}

BOOST_FIXTURE_TEST_CASE(unknownSignatureLetters_areTracedAtEachCall, MachineFixture)
{
    QZ_PScriptVariable* s = m.createVariable("p", 0, 0, 0);
    const int over = emit(op_branch);
    const int body = emit(op_RTS);
    setTarget(over, m.IP);
    QZ_Symbol* f = defineFunction(*this, "f", 'C', body);
    BOOST_REQUIRE(f->addParameter('C', s));
    m.floatVariables[s->slot] = 4.0f;
    m.floatRegisters[0] = 1.0f;
    emitCall(*this, f, 0, 0);
    emitCall(*this, f, 0, 0);
    run();
    // Two calls, each reporting the return letter and the parameter letter: 2 * 2 = 4.
    BOOST_TEST(countOf("ERROR: unknown ObjFunc Attribute 'C' on execution") == 4);
    BOOST_TEST(m.floatVariables[s->slot] == 4.0f);  // that parameter is not set
}

// void f() { f(); } never ends by itself: the depth limit answers 0 and the levels unwind.
BOOST_FIXTURE_TEST_CASE(runawayRecursion_stopsAtTheDepthLimit, MachineFixture)
{
    QZ_PScriptVariable* r = m.createVariable("r", 0, 0, 0);
    // A nonzero start value proves that the 0 read at the end was stored by the call's result.
    m.floatVariables[r->slot] = 5.0f;
    const int over = emit(op_branch);
    // The body's first instruction is the call to f itself, which needs the symbol, so the
    // position is taken before anything is emitted there.
    const int body = m.IP;
    QZ_Symbol* f = defineFunction(*this, "f", 'F', body);
    emitCall(*this, f, 0, 0);
    emit(op_endOfLine);
    emit(op_RTS);
    setTarget(over, m.IP);
    emitCall(*this, f, 0, 0);
    emit(op_storeF, 0, 0, r->slot);
    run();
    BOOST_TEST(countOf("ERROR: calls of 'f' nested deeper than 256, result 0") == 1);
    BOOST_TEST(m.floatVariables[r->slot] == 0.0f);
    BOOST_TEST(m.callDepth == 0);
    BOOST_TEST(m.savedFloatTop == 0);
}

BOOST_FIXTURE_TEST_CASE(symbol_refusesAnEighthParameter, MachineFixture)
{
    QZ_Symbol symbol("f", 0, 'F');
    for (int k = 0; k < QZ_Symbol::kMaxParameters; ++k)
        BOOST_TEST(symbol.addParameter('F', nullptr));
    BOOST_TEST(!symbol.addParameter('F', nullptr));
    // The return letter plus seven parameter letters; the refused one leaves the length alone.
    BOOST_TEST(symbol.length == 8);
}

// --- run limits -----------------------------------------------------------------------------

BOOST_FIXTURE_TEST_CASE(endlessLoop_stopsAfter100000Chains, MachineFixture)
{
    emit(op_endOfLine);
    const int back = emit(op_jump);
    setTarget(back, 0);
    const int end = m.IP;
    // Called directly because run() would append another end of line.
    m.runInstructions(0, end);
    BOOST_TEST(traced("stopped machine after 100000 instruction chains"));
    // The stop comes when the counter passes the limit, hence one more than 100000.
    BOOST_TEST(m.chainCount == 100001);
    BOOST_TEST(m.IP == end);
}

BOOST_FIXTURE_TEST_CASE(endlessLoopInFunction_returnsAfter100000Chains, MachineFixture)
{
    const int over = emit(op_branch);
    const int body = emit(op_endOfLine);
    setTarget(emit(op_jump), body);
    emit(op_RTS);
    setTarget(over, m.IP);
    QZ_Symbol* f = defineFunction(*this, "f", 'F', body);
    emitCall(*this, f, 0, 0);
    run();
    BOOST_TEST(traced("returning from function after 100000 instruction chains"));
    // The chain counter is shared with the caller, so after the function gives up, the outer run
    // stops on the same count.
    BOOST_TEST(traced("stopped machine after 100000 instruction chains"));
}

BOOST_FIXTURE_TEST_CASE(missingHandler_stopsTheRunThere, MachineFixture)
{
    QZ_PScriptVariable* x = m.createVariable("x", 0, 0, 0);
    emit(op_endOfLine);
    emitWith(nullptr, op_stop, 0, 0, 0);
    emitLoadF(0, 1.0f);
    emit(op_storeF, 0, 0, x->slot);
    run();
    // The number is the instruction's index: the end of line is 0, the empty handler 1.
    BOOST_TEST(traced("stopped machine after missing callback in 1"));
    BOOST_TEST(m.floatVariables[x->slot] == 0.0f);
}

BOOST_FIXTURE_TEST_CASE(missingHandlerInChain_stopsTheRunInsteadOfCallingNothing, MachineFixture)
{
    emitLoadF(0, 1.0f);
    // Here the empty handler follows a load within the same chain, not an end of line as in the
    // test before.
    emitWith(nullptr, op_nop, 0, 0, 0);
    run();
    BOOST_TEST(traced("stopped machine after missing callback in 1"));
}

BOOST_FIXTURE_TEST_CASE(missingHandlerInFunction_returnsFromIt, MachineFixture)
{
    const int over = emit(op_branch);
    const int body = emitWith(nullptr, op_nop, 0, 0, 0);
    emit(op_RTS);
    setTarget(over, m.IP);
    emitLoadF(0, 2.0f);
    QZ_Symbol* f = defineFunction(*this, "f", 'F', body);
    emitCall(*this, f, 0, 0);
    run();
    BOOST_TEST(traced("returning from function after missing callback in " + std::to_string(body)));
}

BOOST_DATA_TEST_CASE_F(MachineFixture, branchOutOfTheCode_stopsTheRun, bdata::make({-5, 40000}), offset)
{
    emitLoadF(0, 1.0f);
    const int branch = emit(op_branch);
    // Offsets count from the branch itself, at index 1, so the targets are -4 and 40001.
    m.code[branch].value = offset;
    // One more than IP, for the end of line that run() appends.
    const int end = m.IP + 1;
    run();
    BOOST_TEST(traced("stopped machine at instruction " + std::to_string(branch + offset) + " outside the code"));
    BOOST_TEST(m.IP == end);
}

BOOST_FIXTURE_TEST_CASE(branchOntoItself_stopsInsteadOfHanging, MachineFixture)
{
    // An offset of 0 never reaches an end of line, so the chain limit cannot catch it; a separate
    // instruction limit does.
    setTarget(emit(op_jump), 0);
    run();
    BOOST_TEST(traced("stopped machine after 4194304 instructions without end of line"));
}

BOOST_FIXTURE_TEST_CASE(fullCodeBuffer_refusesFurtherInstructions, MachineFixture)
{
    // Moving IP to the last free slot saves filling the buffer: one instruction fits, and the next
    // is refused without moving IP.
    m.IP = QZ_PScript::kMaxInstructions - 1;
    BOOST_TEST(m.addInstruction(QZ_PScriptInstruction{}));
    BOOST_TEST(!m.addInstruction(QZ_PScriptInstruction{}));
    BOOST_TEST(m.IP == QZ_PScript::kMaxInstructions);
}

BOOST_AUTO_TEST_SUITE_END()
