// Script variables: scopes, slots, refused declarations and retired names.
#include "MachineFixture.h"

#include "ExpScope.h"
#include "QZM_ObjectProperty.h"
#include "QZ_MemoryRecord.h"
#include "QZ_PScriptHandlers.h"
#include "QZ_PScriptRandom.h"
#include "QZ_PScriptVariable.h"
#include "QZ_Symbol.h"

#include <boost/test/data/test_case.hpp>

#include <ostream>
#include <string>

namespace bdata = boost::unit_test::data;

// Drives the script machine through declaring, scoping, finding and dumping variables, then checks
// the keyword table and the random generator. A case compares the returned record, the machine's
// counts and tables, and the trace text that a refusal leaves. Each fixture case and each data row
// gets its own MachineFixture, so slots and counts start afresh. The random generator's state is
// static instead, so the test that sets it also puts it back.
BOOST_AUTO_TEST_SUITE(script_variables)

BOOST_FIXTURE_TEST_CASE(reset_leavesTopLevelWithOneScopeDepth, MachineFixture)
{
    BOOST_TEST(m.scopeLevel == 0);
    BOOST_REQUIRE(m.scope != nullptr);
    // At the top level scopeLevel is 0 while the scope's depth is 1; the two do not count from the
    // same number.
    BOOST_TEST(m.scope->depth == 1);
    BOOST_TEST((m.keyWords == &keyWords));
}

struct KindRow
{
    int type;
    int arrayLength;
    // Capacity is the number of slots for this kind, and also the number that completes the
    // message.
    int capacity;
    const char* message;
};
std::ostream& operator<<(std::ostream& os, const KindRow& r)
{
    return os << r.type << "[" << r.arrayLength << "]";
}

const KindRow kKinds[] = {
    {0, 0, 256, "OUT OF MEMORY ERROR: can't create float v"},
    {1, 0, 256, "OUT OF MEMORY ERROR: can't create int v"},
    {0, 2, 16, "OUT OF MEMORY ERROR: can't create float array v"},
    {1, 2, 16, "OUT OF MEMORY ERROR: can't create int array v"},
};

// Slots are never reused: retired variables keep theirs.
BOOST_DATA_TEST_CASE_F(MachineFixture, slotsRunOut_evenWhenEarlierVariablesAreRetired, bdata::make(kKinds), row)
{
    // The variables go into an inner scope so that closing it retires all of them before the last
    // declaration is tried.
    m.openScope();
    for (int i = 0; i < row.capacity; ++i)
    {
        const std::string name = "v" + std::to_string(i);
        QZ_PScriptVariable* v = m.createVariable(name.c_str(), row.type, row.arrayLength, 0);
        BOOST_REQUIRE(v != nullptr);
        // Each kind hands out its slots in order from 0.
        BOOST_TEST(v->slot == i);
    }
    m.closeScope();
    const std::string last = "v" + std::to_string(row.capacity);
    // With capacity 256 the names v0 to v255 are taken, so v256 is new. The refusal therefore
    // comes from the full table and not from a redeclaration.
    BOOST_TEST((m.createVariable(last.c_str(), row.type, row.arrayLength, 0) == nullptr));
    BOOST_TEST(traced(row.message + std::to_string(row.capacity)));
}

BOOST_FIXTURE_TEST_CASE(stringDeclaration_isRefusedWithItsType, MachineFixture)
{
    BOOST_TEST((m.createVariable("s", 18, 0, 0) == nullptr));
    BOOST_TEST(traced("ERROR can't create variable s of type 18"));
    // The type reported depends on the array length: 18 for the plain declaration above, 20 for
    // the same type with four elements.
    BOOST_TEST((m.createVariable("sa", 18, 4, 0) == nullptr));
    BOOST_TEST(traced("ERROR can't create variable sa of type 20"));
    BOOST_TEST(m.numFloatVariables + m.numIntVariables == 0);
}

BOOST_FIXTURE_TEST_CASE(redeclaration_returnsTheSameRecordOrIsRefused, MachineFixture)
{
    QZ_PScriptVariable* x = m.createVariable("x", 0, 0, 0);
    // Repeating a declaration with the same type and length gives back the existing record.
    // Another type, or an array in place of a scalar, is refused, and the count stays at 1 after
    // all four calls.
    BOOST_TEST((m.createVariable("x", 0, 0, 0) == x));
    BOOST_TEST((m.createVariable("x", 1, 0, 0) == nullptr));
    BOOST_TEST(traced("ERROR can't redeclare variable x"));
    BOOST_TEST((m.createVariable("x", 0, 3, 0) == nullptr));
    BOOST_TEST(m.numFloatVariables == 1);
}

BOOST_FIXTURE_TEST_CASE(closedScope_retiresItsNamesAndKeepsTheirSlots, MachineFixture)
{
    QZ_PScriptVariable* outer = m.createVariable("x", 0, 0, 0);
    m.openScope();
    QZ_PScriptVariable* inner = m.createVariable("y", 0, 0, 0);
    BOOST_TEST(inner->scopeLevel == 1);
    // The second argument is the length of the name.
    BOOST_TEST((m.findVariable("y", 1) == inner));
    m.closeScope();
    BOOST_TEST((m.findVariable("y", 1) == nullptr));
    BOOST_TEST((m.findVariable("x", 1) == outer));
    // Closing the scope moves the record to the retired list instead of deleting it, so the
    // pointer can still be compared.
    BOOST_TEST((m.retired == inner));
    // A retired name no longer blocks a declaration: y comes back as type 1 although it was type 0
    // before.
    QZ_PScriptVariable* again = m.createVariable("y", 1, 0, 0);
    BOOST_REQUIRE(again != nullptr);
    BOOST_TEST(again->type == 1);
    BOOST_TEST(m.scopeLevel == 0);
    BOOST_TEST(m.scope->depth == 1);
}

struct NameRow
{
    int length;
    bool accepted;
};
std::ostream& operator<<(std::ostream& os, const NameRow& r)
{
    return os << r.length;
}
// 31 and 32 sit on either side of the limit, and 0 checks the lower end.
const NameRow kNameLengths[] = {{1, true}, {31, true}, {32, false}, {40, false}, {200, false}, {0, false}};

BOOST_DATA_TEST_CASE_F(MachineFixture, variableNames_haveOneTo31Characters, bdata::make(kNameLengths), row)
{
    const std::string name(row.length, 'n');
    QZ_PScriptVariable* v = m.createVariable(name.c_str(), 1, 0, 0);
    BOOST_TEST((v != nullptr) == row.accepted);
    // One check serves both outcomes: an accepted name has to be found as the same record, and a
    // refused one has to be found as null, like v.
    BOOST_TEST((m.findVariable(name.c_str(), row.length) == v));
    if (!row.accepted)
        BOOST_TEST(traced("ERROR can't create variable " + name + ": names have 1 to 31 characters"));
}

BOOST_FIXTURE_TEST_CASE(oversizedArray_isRefusedWithoutTakingASlot, MachineFixture)
{
    // The limit itself is allowed, as the last line shows with exactly kMaxArrayLength elements.
    // One more gives the 65537 in the message and leaves the array count at 0.
    BOOST_TEST((m.createVariable("big", 0, QZ_PScript::kMaxArrayLength + 1, 0) == nullptr));
    BOOST_TEST(traced("OUT OF MEMORY ERROR: can't create float array big[ 65537 ]"));
    BOOST_TEST(m.numFloatArrays == 0);
    BOOST_TEST((m.createVariable("ok", 1, QZ_PScript::kMaxArrayLength, 0) != nullptr));
}

// Counts destructor runs, so a test can tell that the keyword table deleted the properties it was
// given. The counter is static and outlives the objects, so it is zeroed before use.
struct CountingProperty : QZM_ObjectProperty
{
    static inline int deleted = 0;
    ~CountingProperty() override { ++deleted; }
};

BOOST_FIXTURE_TEST_CASE(dumpVariables_listsEveryVariableThenReleasesEverything, MachineFixture)
{
    const int liveBefore = QZ_MemoryRecord::live();
    QZ_PScriptVariable* x = m.createVariable("x", 0, 0, 0);
    QZ_PScriptVariable* n = m.createVariable("n", 1, 0, 0);
    QZ_PScriptVariable* fa = m.createVariable("fa", 0, 2, 0);
    m.openScope();
    QZ_PScriptVariable* ia = m.createVariable("ia", 1, 3, 0);
    m.closeScope();
    // Four variables but two allocations: the arrays fa and ia take one each, the scalars x and n
    // none.
    BOOST_TEST(QZ_MemoryRecord::live() == liveBefore + 2);
    m.floatVariables[x->slot] = 1.5f;
    m.intVariables[n->slot] = -7;
    m.floatArrays[fa->slot][1] = 0.25f;
    // ia's scope is already closed, yet its storage can still be written, since a retired array
    // keeps its slot and memory until the dump.
    m.intArrays[ia->slot][2] = 9;

    CountingProperty::deleted = 0;
    keyWords.addNode(new CountingProperty);
    keyWords.addNode(new CountingProperty);
    keyWords.addSymbol(new QZ_Symbol("f", 3, 'F'));
    // Leaves a scope open on purpose, so the dump has more than the top level to release.
    m.openScope();

    m.dumpVariables();
    BOOST_TEST(traced("x = 1.50"));
    BOOST_TEST(traced("n = -7"));
    // The dump writes one line for each element: two for fa, three for ia.
    BOOST_TEST(countOf("fa[") == 2);
    BOOST_TEST(countOf("ia[") == 3);  // retired variables are listed too
    // Array storage goes back to the allocator; the tables forget it.
    BOOST_TEST(QZ_MemoryRecord::live() == liveBefore);
    BOOST_TEST((m.floatArrays[0] == nullptr));
    BOOST_TEST((m.intArrays[0] == nullptr));
    BOOST_TEST(m.floatArrayLengths[0] == 0);
    BOOST_TEST((m.variables[0] == nullptr));
    BOOST_TEST((m.retired == nullptr));
    BOOST_TEST((m.scope == nullptr));
    BOOST_TEST((keyWords.getSymbols() == nullptr));
    BOOST_TEST((keyWords.getAccessors() == nullptr));
    // The table owns its properties: the test never deletes them, and both are gone after the
    // dump.
    BOOST_TEST(CountingProperty::deleted == 2);
    BOOST_TEST(keyWords.getValue() == 0);
}

BOOST_FIXTURE_TEST_CASE(arrayWithoutStorage_isListedAsNull, MachineFixture)
{
    QZ_PScriptVariable* fa = m.createVariable("fa", 0, 2, 0);
    // Takes the storage away while the variable stays declared with length 2. The entry has to be
    // nulled as well, or the dump would read and release memory that is already freed.
    QZ_STD::free(m.floatArrays[fa->slot], __FILE__, __LINE__);
    m.floatArrays[fa->slot] = nullptr;
    m.dumpVariables();
    BOOST_TEST(traced("Aaargh! fa is NULL"));
}

BOOST_FIXTURE_TEST_CASE(machineDeletedWithoutDump_freesItsArrays, MachineFixture)
{
    const int liveBefore = QZ_MemoryRecord::live();
    m.createVariable("fa", 0, 100, 0);
    m.createVariable("ia", 1, 100, 0);
    // Destroys the machine with no dumpVariables call before it, so the destructor alone has to
    // give back both arrays.
    machine.reset();
    BOOST_TEST(QZ_MemoryRecord::live() == liveBefore);
    machine = std::make_unique<QZ_PScript>();  // the fixture's reference stays valid
}

// --- keyword table ----------------------------------------------------------------------------

BOOST_FIXTURE_TEST_CASE(findFunction_prefersBuiltinsThenUserSymbols, MachineFixture)
{
    const QZ_PScriptBuiltin* clamp = keyWords.findFunction("clamp");
    BOOST_REQUIRE(clamp != nullptr);
    BOOST_TEST(clamp->length == 3);
    BOOST_TEST((clamp->handler == &inst_clamp));

    auto* symbol = new QZ_Symbol("twice", 12, 'F');
    // The signature starts with the symbol's own 'F' and adds one letter for each parameter,
    // giving "FI" with length 2.
    symbol->addParameter('I', nullptr);
    keyWords.addSymbol(symbol);
    const QZ_PScriptBuiltin* user = keyWords.findFunction("twice");
    BOOST_REQUIRE(user != nullptr);
    BOOST_TEST(std::string(user->signature) == "FI");
    BOOST_TEST(user->length == 2);
    // User functions share the handler inst_JSR, and the symbol pointer tells them apart.
    BOOST_TEST((user->handler == &inst_JSR));
    BOOST_TEST((user->symbol == symbol));
    BOOST_TEST(traced("found Symbol 'twice'"));

    BOOST_TEST((keyWords.findFunction("nothing") == nullptr));
    BOOST_TEST(traced("Not found... returning NULL"));
    BOOST_TEST(traced("searching function 'nothing'"));
    BOOST_TEST((keyWords.findFunction("main") != nullptr));  // the root symbol
}

// --- random generator -------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(randomGenerator_firstDrawsFromTheLoadState)
{
    // Other code draws from the same static state and step, so both are saved here and restored at
    // the end. The checks in between are BOOST_TEST, which carries on after a failure, so the
    // restore is still reached.
    const std::uint32_t savedState = QZ_PScriptRandom::state.load();
    const std::uint32_t savedStep = QZ_PScriptRandom::step.load();
    QZ_PScriptRandom::state = 0;
    QZ_PScriptRandom::step = 0;
    // These draws hold only when both state and step start at 0, and only in this order.
    const float expected[] = {0.49542069f, 0.28876913f, 0.62602484f};
    for (float e : expected)
        BOOST_TEST(QZ_PScriptRandom::next() == e, boost::test_tools::tolerance(1e-7f));
    BOOST_TEST(QZ_PScript::randomRange(-1.0f, 1.0f) >= -1.0f);
    QZ_PScriptRandom::state = savedState;
    QZ_PScriptRandom::step = savedStep;
}

BOOST_AUTO_TEST_CASE(randomGenerator_staysInsideZeroToOne)
{
    for (int i = 0; i < 10000; ++i)
    {
        const float r = QZ_PScriptRandom::next();
        // The REQUIRE form stops at the first bad draw instead of logging up to 10000 failures.
        // Zero is allowed, one is not.
        BOOST_TEST_REQUIRE(r >= 0.0f);
        BOOST_TEST_REQUIRE(r < 1.0f);
    }
}

BOOST_AUTO_TEST_SUITE_END()
