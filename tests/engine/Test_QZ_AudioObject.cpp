// Audio objects: names, parameter numbering, layout, initialisation order and modulation use.
#include "EngineTestSupport.h"
#include "StdoutCapture.h"
#include "TestSupport.h"

#include "QZ_AudioMan.h"
#include "QZ_InterComSource.h"
#include "QZ_SharedMemoryRecord.h"
#include "QZ_AudioObject.h"
#include "QZ_CircuitObject.h"
#include "QZ_ModSourceInfo.h"
#include "QZ_ModuleRecord.h"
#include "QZ_ProcessState.h"
#include "QZ_Types.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>
#include <string>
#include <vector>

// Builds small trees of audio objects and checks what they report about names, parameter indices,
// modulation buffers, shared memory and activity. Trees are linked by addChild() or addSibling()
// and searched from a starting object, or handed to a manager by addModule() and numbered by
// layoutModules(), which must run before a buffer number is read. The local Module supplies port
// records and logs its init() calls in one list shared by all its instances, so a test that reads
// the list clears it first. Tests on EngineTest::Module run without a manager.
BOOST_AUTO_TEST_SUITE(audioObject)

namespace
{
class Module : public QZ_AudioObject
{
public:
    Module(QZ_AudioMan* manager, const char* name, int ports = 0, int outputs = 0, int flags = 0)
        : QZ_AudioObject(manager, name), records(static_cast<std::size_t>(ports))
    {
        update(flags, ports, 1, outputs, outputs);
        for (int p = 0; p < ports; ++p)
            QZ_ParameterInfo("P", "Port", k_float, 0, 1, 0, "").storeTo(records[static_cast<std::size_t>(p)]);
    }
    // Deliberately uneven for the layout test, where the distance between two modules' blocks
    // shows the padding.
    int getVoiceDataSize() override { return 20; }
    int getGlobalDataSize() override { return 0; }
    // Hands out a pointer into the vector, which keeps its size after construction, so the pointer
    // holds as long as the module does.
    QZ_ParameterInfo* getParameterInfo(int port) override { return &records[static_cast<std::size_t>(port)]; }
    void init() override { order().push_back(typeName()); }
    // The list is created on first use and outlives each test, so names from an earlier test stay
    // in it until it is cleared.
    static std::vector<std::string>& order()
    {
        static std::vector<std::string> names;
        return names;
    }

private:
    std::vector<QZ_ParameterInfo> records;
};
} // namespace

struct NameRow
{
    const char* name;
    const char* type;
    const char* shortName;
    const char* longName;
};
std::ostream& operator<<(std::ostream& os, const NameRow& r)
{
    return os << (r.name ? r.name : "(null)");
}
// The text before ": " gives the type, cut to seven characters, and the text after it the long
// name. When the first part is longer than seven, the long name keeps the whole text: "ABCDEFGH:
// x", with eight letters, is just over that limit. A null name acts as "untitled", whose type is
// cut to "untitle".
const NameRow kNames[] = {
    {"CSO1: CombSynOsc1", "CSO1", "CSO1", "CombSynOsc1"},
    {nullptr, "untitle", "untitle", "untitled"},
    {"Tenletters: Word", "Tenlett", "Tenlett", "Tenletters: Word"},
    {"ABCDEFGH: x", "ABCDEFG", "ABCDEFG", "ABCDEFGH: x"},
};

BOOST_DATA_TEST_CASE(naming_givesTypeAndModuleRecord, boost::unit_test::data::make(kNames), r)
{
    QZ_AudioMan man(nullptr, 2, 0);
    Module module(&man, r.name);
    BOOST_TEST(std::string(module.getType()) == r.type);
    QZ_ModuleRecord records[1] = {};
    // Message 5 has the module write its own record into the caller's array; one entry is enough
    // for a module without children.
    module.receiveMessage(nullptr, 5, 0, records);
    // Lookups read the short name as a C string: it ends inside its 8 bytes.
    BOOST_REQUIRE(strnlen(records[0].shortName, sizeof records[0].shortName) < sizeof records[0].shortName);
    BOOST_TEST(std::string(records[0].shortName) == r.shortName);
    BOOST_TEST(std::string(records[0].shortName) == module.getType());
    BOOST_TEST(std::string(records[0].longName) == r.longName);
}

BOOST_AUTO_TEST_CASE(hasType_matchesPrefixesAndAllButTheLastCharacter)
{
    QZ_AudioMan man(nullptr, 2, 0);
    Module module(&man, "CSO1: CombSynOsc1");
    BOOST_TEST(module.hasType("CSO"));
    // With equal lengths the last character may differ, so asking for "CSO2" finds a CSO1. "CSO12"
    // is longer than the type and does not match.
    BOOST_TEST(module.hasType("CSO2"));
    BOOST_TEST(!module.hasType("CSO12"));
    BOOST_TEST(!module.hasType("LFO"));
}

BOOST_AUTO_TEST_CASE(modOutputNames_numberOnlySeveralOutputs)
{
    QZ_AudioMan man(nullptr, 2, 0);
    Module one(&man, "CSO1: CombSynOsc1", 0, 1);
    Module three(&man, "CSO1: CombSynOsc1", 0, 3);
    QZ_ModSourceInfo info{};
    one.getModOutputInfo(0, &info);
    BOOST_TEST(std::string(info.name) == "CombSynOsc1");
    // The suffix is the index counted from zero: the third output is asked for as 2 and named with
    // 2. A module with a single output gets no suffix.
    three.getModOutputInfo(2, &info);
    BOOST_TEST(std::string(info.name) == "CombSynOsc1 2");
    BOOST_TEST(info.flags == 0xa0000);
}

BOOST_AUTO_TEST_CASE(parameterNumbering_coversSubtreeThenSiblings)
{
    QZ_AudioMan man(nullptr, 2, 0);
    auto* root = new Module(&man, "R: Root", 3);
    auto* a = new Module(&man, "A: A", 2);
    auto* b = new Module(&man, "B: B", 4);
    root->addChild(a);
    root->addChild(b);
    BOOST_TEST(root->getNumParametersRecursive(true) == 9);
    QZ_ParameterInfo out{};
    // The root holds indices 0 to 2, a holds 3 and 4, and b holds 5 to 8. Index 4 is therefore a's
    // second parameter and index 8 is b's fourth.
    root->copyParameterInfo(4, &out);
    BOOST_TEST(out.moduleParamIndex == 1);
    root->copyParameterInfo(8, &out);
    BOOST_TEST(out.moduleParamIndex == 3);
    // Nine parameters end at index 8, so 9 is the first index past the end. It gives null, as a
    // negative index does.
    BOOST_TEST(root->getParameterInfoRecursive(9) == nullptr);
    BOOST_TEST(root->getParameterValuePointerRecursive(-1) == nullptr);
    // The tree was never given to addModule(), so the test deletes it, through the root alone.
    delete root;
}

// The cursor that walks the parameters in order lands where a search from the root does, at
// every index: through modules without parameters, down into children and back up, past the
// end, and when it jumps or starts again.
BOOST_AUTO_TEST_CASE(parameterCursor_walkMatchesTheSearchAtEveryIndex)
{
    QZ_AudioMan man(nullptr, 2, 0);
    auto* root = new Module(&man, "R: Root", 2);
    auto* empty = new Module(&man, "E: Empty", 0);
    auto* a = new Module(&man, "A: A", 3);
    auto* a1 = new Module(&man, "A1: A1", 1);
    auto* a2 = new Module(&man, "A2: A2", 0);
    auto* a3 = new Module(&man, "A3: A3", 2);
    auto* b = new Module(&man, "B: B", 4);
    root->addChild(empty);
    root->addChild(a);
    a->addChild(a1);
    a->addChild(a2);
    a->addChild(a3);
    root->addChild(b);
    const int total = root->getNumParametersRecursive(true);
    // The root has indices 0 and 1, a has 2 to 4, a1 has 5, a3 has 6 and 7, and b has 8 to 11; the
    // two modules without parameters take no index.
    BOOST_REQUIRE(total == 12);
    // From the root, and from a child whose walk goes on into its later sibling; forward
    // jumps cross several owners at once.
    struct Walk
    {
        Module* from;
        std::vector<int> indices;
    };
    // Counted from a, its own parameters are 0 to 2, a1 has 3, a3 has 4 and 5, and b has 6 to 9,
    // so 10 and 11 miss. From a3, which has no later sibling, only 0 and 1 exist: the cursor must
    // not climb to a and go on into b.
    const Walk walks[] = {
        {root, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 5, 6, 0, 1, 11, 12, -1, 0}},
        {root, {0, 3, 9, 10, 12, 2, 8}},
        {a, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 5, 9, 3}},
        {a3, {0, 2, 5, 6, 1, 0}},
    };
    for (const Walk& walk : walks)
    {
        QZ_AudioObject* from = walk.from;
        const int count = from->getNumParametersRecursive(true);
        // One cursor serves the whole walk, so each move starts from where the last one ended,
        // also after a miss. A new cursor for each index would test only the first move.
        QZ_AudioObject::ParameterCursor cursor;
        for (const int index : walk.indices)
        {
            BOOST_TEST_CONTEXT("from " << from->typeName() << " index " << index)
            {
                const bool found = from->moveParameterCursor(cursor, index);
                BOOST_TEST(found == (index >= 0 && index < count));
                // After a miss the cursor must give null too, as the search does.
                BOOST_TEST(QZ_AudioObject::getParameterInfoAt(cursor) == from->getParameterInfoRecursive(index));
                BOOST_TEST(QZ_AudioObject::getParameterValuePointerAt(cursor) ==
                           from->getParameterValuePointerRecursive(index));
                // Both start zeroed, so fields that neither copy fills still compare equal.
                QZ_ParameterInfo walked{};
                QZ_ParameterInfo searched{};
                QZ_AudioObject::copyParameterInfoAt(cursor, &walked);
                from->copyParameterInfo(index, &searched);
                BOOST_TEST(walked.moduleIndex == searched.moduleIndex);
                BOOST_TEST(walked.moduleParamIndex == searched.moduleParamIndex);
            }
        }
    }
    delete root;
}

BOOST_AUTO_TEST_CASE(layout_numbersModulesAndCountsFromOne)
{
    Module::order().clear();
    QZ_AudioMan man(nullptr, 2, 0);
    auto* first = new Module(&man, "A: A", 0, 2);
    auto* second = new Module(&man, "B: B", 0, 1);
    man.addModule(first);
    man.addModule(second);
    man.layoutModules();
    // The main circuit's four controller outputs come first.
    BOOST_TEST(first->getFirstModBuffer() == 5);
    // The first module's two outputs take buffers 5 and 6.
    BOOST_TEST(second->getFirstModBuffer() == 7);
    // Four controller outputs and three module outputs make seven; numbering starts at one, so the
    // count is 8.
    BOOST_TEST(man.getNumModSources() == 8);
    // The main circuit takes index 0, which puts A at 1 and B at 2 and leaves 3 past the end.
    BOOST_TEST(man.getModule(0) == man.getMainCircuit());
    BOOST_TEST(man.getModule(2) == second);
    BOOST_TEST(man.findModule("B") == second);
    BOOST_TEST(man.getModuleInfo("A")->index == 1);
    BOOST_TEST(man.getModuleInfo(3) == nullptr);
    // Voice data: 20 bytes round up to 32.
    BOOST_TEST(static_cast<char*>(second->getVoiceDataBlock()) - static_cast<char*>(first->getVoiceDataBlock()) == 32);
}

BOOST_AUTO_TEST_CASE(initAll_runsSubtreeAndSiblingsFirst)
{
    Module::order().clear();
    QZ_AudioMan man(nullptr, 2, 0);
    auto* root = new Module(&man, "root");
    auto* a = new Module(&man, "A");
    auto* b = new Module(&man, "B");
    auto* c = new Module(&man, "C");
    root->addChild(a);
    root->addChild(b);
    a->addChild(c);
    // Each object first runs its children, then its later siblings, then itself. From the root
    // this enters A, which runs its child C and its sibling B before its own init(), and the root
    // comes last.
    root->initAll();
    BOOST_TEST(Module::order() == (std::vector<std::string>{"C", "B", "A", "root"}), boost::test_tools::per_element());
    delete root;
}

BOOST_AUTO_TEST_CASE(circuit_refusesChildWithMoreChannels)
{
    QZ_AudioMan man(nullptr, 2, 0);
    QZ_CircuitObject circuit(&man, "sub: Sub", 2, 0);
    auto* wide = new Module(&man, "W: Wide");
    // The third argument is the channel count: 4 here, against the circuit's 2.
    wide->update(0, 0, 4, 0, 0);
    BOOST_TEST(!circuit.addChildChecked(wide));
    BOOST_TEST(circuit.getFirstChild() == nullptr);
    // A refused child is not linked into the circuit, so it still belongs to the test.
    delete wide;
}

BOOST_AUTO_TEST_CASE(modulationInUse_followsTheUsageWords)
{
    QZ_AudioMan man(nullptr, 2, 0);
    auto* lfo = new Module(&man, "LFO1: Lfo1", 0, 1, QZ_AudioObject::kChecksModBuffers);
    man.addModule(lfo);
    man.layoutModules();
    BOOST_TEST(!lfo->isModulationUsed(-1));
    // Buffers count from one and bits from zero: this module's buffer 5 is bit 4.
    man.getProcessState()->modBufferUsage[0] |= 1u << (lfo->getFirstModBuffer() - 1);
    BOOST_TEST(lfo->isModulationUsed(-1));
    // The mark is cleared first, so the next true can come only from setAlwaysActive().
    man.getProcessState()->modBufferUsage[0] = 0;
    lfo->setAlwaysActive(true);
    BOOST_TEST(lfo->isModulationUsed(-1));
}

struct UsageRow
{
    const char* why;
    int buffer; // the tested module's only modulation buffer
    std::uint32_t words[2];
    bool used;
};
std::ostream& operator<<(std::ostream& os, const UsageRow& r)
{
    return os << r.why;
}
// Each word marks 23 buffers in bits 0 to 22, so buffer n is bit (n - 1) % 23 of word (n - 1) /
// 23. Buffer 24 gives 23 / 23 = 1 and remainder 0, the second word's lowest bit. Buffer 47 would
// come right after the second word's last mark, on bit 23, which 0x3F800000 sets; it must still
// read as unused.
const UsageRow kUsage[] = {
    {"buffer23IsTheLastBitOfTheFirstWord", 23, {0x3F800000u | (1u << 22), 0x3F800000u}, true},
    {"buffer24IsBit0OfTheSecondWord", 24, {0x3F800000u, 0x3F800000u | 1u}, true},
    {"buffer46IsTheLastMarkedBuffer", 46, {0x3F800000u, 0x3F800000u | (1u << 22)}, true},
    {"exponentBitsMarkNoBuffer", 47, {0x3F800000u, 0x3F800000u}, false},
    {"buffersPastTheWordHaveNoMark", 60, {0xFFFFFFFFu, 0xFFFFFFFFu}, false},
};

BOOST_DATA_TEST_CASE(modulationInUse_readsOnly23MarksPerWord, boost::unit_test::data::make(kUsage), r)
{
    QZ_AudioMan man(nullptr, 2, 0);
    // The main circuit's four controller outputs take buffers 1 to 4.
    man.addModule(new Module(&man, "FILL: Filler", 0, r.buffer - 5));
    auto* lfo = new Module(&man, "LFO1: Lfo1", 0, 1, QZ_AudioObject::kChecksModBuffers);
    man.addModule(lfo);
    man.layoutModules();
    BOOST_REQUIRE(lfo->getFirstModBuffer() == r.buffer);
    man.getProcessState()->modBufferUsage[0] = r.words[0];
    man.getProcessState()->modBufferUsage[1] = r.words[1];
    BOOST_TEST(lfo->isModulationUsed(-1) == r.used);
}

BOOST_AUTO_TEST_CASE(notifyHost_waitsForInitialisation)
{
    // Static, so the lambda needs no capture and converts to a plain function pointer.
    static int received = 0;
    QZ_AudioMan man(nullptr, 2, 0);
    man.setHostCallback([](int, int, void*) { return ++received; }, nullptr);
    // initialize() has not run. The callback would return 1 on its first call, so the 0 shows that
    // it was not reached.
    BOOST_TEST(man.notifyHost(2, 0) == 0);
    BOOST_TEST(received == 0);
}

BOOST_AUTO_TEST_CASE(parameterInfo_declaredPortWithoutRecordTracesAndAsserts)
{
    auto* root = new EngineTest::Module(nullptr, "R: Root", EngineTest::Shape{0, 1});
    auto* child = new EngineTest::Module(nullptr, "CH: Child", EngineTest::Shape{0, 2});
    root->addChild(child);
    child->missingRecord = true;
    TestSupport::TraceCapture trace;
    // Index 0 is the root's only port, so index 2 is the child's port 1, the number the trace
    // gives.
    const std::string thrown = TestSupport::thrownText([&] { root->getParameterInfoRecursive(2); });
    BOOST_TEST(trace.contains("getParameterInfo ( 1 ) is NULL in CH: Child"));
    BOOST_TEST(thrown.find("Object does not return ParameterInfo for declared numer of parameters") != std::string::npos);
    delete root;
}

BOOST_AUTO_TEST_CASE(parameterNumbering_laterSiblingsFollowTheSubtree)
{
    auto* a = new EngineTest::Module(nullptr, "A: A", EngineTest::Shape{0, 2});
    auto* a1 = new EngineTest::Module(nullptr, "A1: A1", EngineTest::Shape{0, 1});
    auto* b = new EngineTest::Module(nullptr, "B: B", EngineTest::Shape{0, 3});
    a->addChild(a1);
    // b is a sibling of the object the search starts from, so its parameters follow a's whole
    // subtree: a has 0 and 1, a1 has 2, b has 3 to 5.
    a->addSibling(b);
    // With false the count is a's own ports, without a1 or b.
    BOOST_TEST(a->getNumParametersRecursive(false) == 2);
    BOOST_TEST(a->getNumParametersRecursive(true) == 6);
    BOOST_TEST(a->getParameterValuePointerRecursive(2) == a1->getParameterValuePointer(0));
    BOOST_TEST(a->getParameterValuePointerRecursive(5) == b->getParameterValuePointer(2));
    BOOST_TEST(a->getParameterValuePointerRecursive(6) == nullptr);
    delete a;
}

BOOST_AUTO_TEST_CASE(textMessages_keepAtMost127Characters)
{
    EngineTest::Module module(nullptr, "M: M");
    const std::string longText(200, 'x');
    module.receiveMessage(nullptr, 12, 0, const_cast<char*>("first"));
    // Message 12 sets text A and message 41 text B, each apart from the other. The cast is needed
    // because the message data is passed as a mutable pointer; the 200 characters are cut to 127.
    module.receiveMessage(nullptr, 41, 0, const_cast<char*>(longText.c_str()));
    BOOST_TEST(std::string(module.getTextA()) == "first");
    BOOST_TEST(std::string(module.getTextB()) == longText.substr(0, 127));
    module.receiveMessage(nullptr, 12, 0, const_cast<char*>("second"));
    BOOST_TEST(std::string(module.getTextA()) == "second");
}

BOOST_AUTO_TEST_CASE(sharedMemory_growsZeroedAndIsFreedByTheLastHolder)
{
    auto* owner = new EngineTest::Module(nullptr, "O: Owner");
    auto* user = new EngineTest::Module(nullptr, "U: User");
    TestSupport::TraceCapture trace;
    auto* block = static_cast<unsigned char*>(owner->allocateSharedMemory(64));
    BOOST_REQUIRE(block);
    BOOST_TEST(trace.contains("size: 64 O: Owner"));
    BOOST_TEST(block[63] == 0);
    // A request that fits in the present block returns that same block.
    BOOST_TEST(owner->allocateSharedMemory(32) == block);
    user->shareMemory(owner->getSharedMemory());
    BOOST_TEST(owner->getSharedMemory()->refCount == 2);
    // This record lives on the stack. The user already holds one, so the second is refused and its
    // count stays at 1.
    QZ_SharedMemoryRecord other{nullptr, 0, nullptr, 1};
    user->shareMemory(&other);
    BOOST_TEST(trace.contains("Duplicate Shared Memory Pointer ERROR in U: User"));
    BOOST_TEST(other.refCount == 1);
    // Deleting the owner lowers the count from 2 to 1 and must leave the block to the user, whose
    // own deletion then frees it.
    delete owner;
    BOOST_TEST(!trace.contains("deletes sharedMemoryRec"));
    BOOST_TEST(user->getSharedMemory()->refCount == 1);
    delete user;
    BOOST_TEST(trace.contains("U: User deletes sharedMemoryRec of size 64"));
}

// Checkpoints run in process, so the values go to the trace, never to stdout.
BOOST_AUTO_TEST_CASE(testValue_tracesOnlyNonZeroValues)
{
    EngineTest::Module module(nullptr, "M: M");
    StdoutCapture printed;
    TestSupport::TraceCapture trace;
    module.printTestValue("a");
    float value = 0.0f;
    // The module keeps the address, not the value, so the later change to 1.5 shows at checkpoint
    // c without another call. Before this call there is no address, which checkpoint a traces as
    // NULL.
    module.setTestValue(&value);
    module.printTestValue("b");
    value = 1.5f;
    module.printTestValue("c");
    BOOST_TEST(trace.contains("#TEST# NULL @ a - (M: M)"));
    BOOST_TEST(trace.contains("#TEST# 1.500000 @ c - (M: M)"));
    BOOST_TEST(!trace.contains("@ b"));
    BOOST_TEST(printed.text().empty());
}

BOOST_AUTO_TEST_CASE(message25_dumpsTheDiagnosticsHeader)
{
    EngineTest::Module module(nullptr, "M: M");
    TraceCapture printed;
    module.receiveMessage(nullptr, 25, 0, nullptr);
    const std::string rule(68, '-');
    // The whole captured text is compared, so one extra trace line would fail the test.
    BOOST_TEST(printed.text() == rule + "\nDataDiagnostics Object M: M:\n" + rule + "\n");
}

BOOST_AUTO_TEST_CASE(message3_handsTheSendersMessageToReceiveCom)
{
    struct Sender : QZ_Object, QZ_InterComSource
    {
        const char* getCurrentSubject() override { return "SUBJ"; }
        const char* getCurrentBody() override { return "body"; }
    } sender;
    EngineTest::Module module(nullptr, "M: M");
    module.receiveMessage(&sender, 3, 0, nullptr);
    BOOST_TEST(module.lastCom == "SUBJ|body");
    // A plain QZ_Object is no QZ_InterComSource and has no subject or body to hand on, so message
    // 3 from it must deliver nothing.
    QZ_Object stranger;
    // Cleared first, so that text found afterwards could come only from the second message.
    module.lastCom.clear();
    module.receiveMessage(&stranger, 3, 0, nullptr);
    BOOST_TEST(module.lastCom.empty());
}

BOOST_AUTO_TEST_CASE(activity_ofALeafFollowsItsCounterAndOfAParentItsChildren)
{
    auto* parent = new EngineTest::Module(nullptr, "P: P");
    auto* child = new EngineTest::Module(nullptr, "C: C");
    parent->addChild(child);
    // The parent's own counter is never touched here: its answer changes only as the child's
    // counter goes up and back down.
    BOOST_TEST(!parent->isActive());
    child->addActivity(true);
    BOOST_TEST(parent->isActive());
    child->addActivity(false);
    BOOST_TEST(!parent->isActive());
    delete parent;
}

BOOST_AUTO_TEST_SUITE_END()
