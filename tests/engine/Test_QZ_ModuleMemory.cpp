// Module memory: voice and global data layout, voice replication, receiver lists and modulation buffers.
#include "EngineTestSupport.h"

#include "QZ_AudioMan.h"
#include "QZ_MidiEventChain.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstdint>
#include <vector>

using EngineTest::Module;
using EngineTest::Shape;

// Builds small module trees and checks how memory and links are laid over them. Sizes are computed
// from the tree first, then an Arena supplies the storage and the tests measure distances between
// the pointers the modules were given. Voice and global areas are separate, and each share is
// rounded up to 16 bytes. Further cases cover the call order of the set-up steps, the receiver
// lists threaded through the tree, and the numbering of modulation buffers.
BOOST_AUTO_TEST_SUITE(moduleMemory)

namespace
{
std::ptrdiff_t distance(void* from, void* to)
{
    // Pointers to void have no arithmetic, so both go through char to give a distance in bytes.
    // They must point into the same area.
    return static_cast<char*>(to) - static_cast<char*>(from);
}
} // namespace

struct SizeRow
{
    int voiceBytes;
    int multiplier;
    int stride; // bytes of all copies
};
std::ostream& operator<<(std::ostream& os, const SizeRow& r)
{
    return os << r.voiceBytes << " x" << r.multiplier;
}
// Rounding happens per copy, before multiplying: 17 bytes become 32, and three copies take 96,
// whereas rounding the total of 51 would give 64. Zero bytes stay zero.
const SizeRow kSizes[] = {{20, 1, 32}, {20, 2, 64}, {16, 1, 16}, {0, 1, 0}, {17, 3, 96}};

BOOST_DATA_TEST_CASE(voiceData_roundsEachCopyUpTo16Bytes, boost::unit_test::data::make(kSizes), r)
{
    Module module(nullptr, "M: M", Shape{0, 0, 1, 0, r.voiceBytes, 0});
    // The multiplier must be set before the size is computed, as it scales the result.
    module.setVoiceMultiplier(r.multiplier);
    BOOST_TEST(module.computeVoiceDataSize() == r.stride);
    // The stride is counted in units of 4 bytes: 20 bytes twice give 64 bytes, or a stride of 16.
    BOOST_TEST(module.getVoiceStride() * 4 == r.stride);
    EngineTest::Arena arena(module);
    if (r.multiplier > 1)
        BOOST_TEST(distance(module.getVoiceData(0), module.getVoiceData(1)) == r.stride / r.multiplier);
}

BOOST_AUTO_TEST_CASE(globalData_followsTheTreeDepthFirst)
{
    auto* root = new Module(nullptr, "R: R", Shape{0, 0, 1, 0, 0, 20});
    auto* a = new Module(nullptr, "A: A", Shape{0, 0, 1, 0, 0, 16});
    auto* b = new Module(nullptr, "B: B", Shape{0, 0, 1, 0, 0, 4});
    auto* c = new Module(nullptr, "C: C", Shape{0, 0, 1, 0, 0, 48});
    root->addChild(a);
    root->addChild(b);
    a->addChild(c);
    // The requests of 20, 16, 4 and 48 bytes round to 32, 16, 16 and 48, which makes 112 in all.
    BOOST_TEST(root->computeGlobalDataSize() == 32 + 16 + 16 + 48);
    EngineTest::Arena arena(*root);
    // A's child C comes before A's sibling B: A starts at 32, C at 32 + 16 = 48, B at 48 + 48 =
    // 96.
    BOOST_TEST(distance(root->getGlobalData(), a->getGlobalData()) == 32);
    BOOST_TEST(distance(root->getGlobalData(), c->getGlobalData()) == 48);
    BOOST_TEST(distance(root->getGlobalData(), b->getGlobalData()) == 96);
    delete root;
}

BOOST_AUTO_TEST_CASE(voiceCircuit_replicatesItsChildrenAfterTheyInitialisedVoice0)
{
    auto* circuit = new Module(nullptr, "VC: Voices", Shape{QZ_AudioObject::kContainer, 0, 1, 0, 16, 0});
    // The voice count has to be known before the size is computed, because it multiplies the
    // children's share.
    circuit->setVoiceCountOfCircuit(16);
    auto* a = new Module(nullptr, "A: A", Shape{0, 0, 1, 0, 20, 0});
    auto* b = new Module(nullptr, "B: B", Shape{0, 0, 1, 0, 16, 0});
    circuit->addChild(a);
    circuit->addChild(b);
    // The circuit's own 16 bytes exist once. One voice of the children takes 32 + 16 = 48 bytes,
    // repeated 16 times, so the total is 784.
    BOOST_TEST(circuit->computeVoiceDataSize() == 16 + 16 * 48);
    EngineTest::Arena arena(*circuit);

    // For a child this is the step from one voice to the next, the 48 bytes of all children
    // together and not A's own 32.
    BOOST_TEST(a->getVoiceBytes() == 48);
    BOOST_TEST(b->getVoices() == 16);
    BOOST_TEST(distance(circuit->getVoiceData(0), a->getVoiceData(0)) == 16);
    // The whole voice area is used, nothing past it.
    BOOST_TEST(arena.voiceCursor == arena.voiceEnd);
    for (int v = 0; v < 16; ++v)
    {
        // Voice v of either child lies v * 48 bytes after its voice 0. The children put 1000 plus
        // the word index into voice 0, and finding the same words at every step shows that the
        // copy ran after they had done so.
        auto* aWords = reinterpret_cast<std::int32_t*>(static_cast<char*>(a->getVoiceData(0)) + v * 48);
        auto* bWords = reinterpret_cast<std::int32_t*>(static_cast<char*>(b->getVoiceData(0)) + v * 48);
        BOOST_TEST(aWords[0] == 1000);
        BOOST_TEST(aWords[4] == 1004);
        BOOST_TEST(bWords[3] == 1003);
    }
    BOOST_TEST(distance(a->getVoiceData(0), static_cast<char*>(a->getVoiceData(0)) + 5 * a->getVoiceBytes()) == 240);
    delete circuit;
}

BOOST_AUTO_TEST_CASE(memoryAssigned_runsAfterSubtreeAndLaterSiblings)
{
    // The log is shared between tests, so entries left by earlier ones are cleared first.
    EngineTest::callLog().clear();
    auto* root = new Module(nullptr, "root");
    auto* a = new Module(nullptr, "A");
    auto* b = new Module(nullptr, "B");
    auto* c = new Module(nullptr, "C");
    root->addChild(a);
    root->addChild(b);
    a->addChild(c);
    EngineTest::Arena arena(*root);
    root->initAll();
    // A waits for its child C and its later sibling B, and the root comes last. The arena triggers
    // the first four entries and initAll the rest, so every module has its memory before any is
    // initialised.
    BOOST_TEST(EngineTest::callLog() ==
                   (std::vector<std::string>{"assigned C", "assigned B", "assigned A", "assigned root", "init C",
                                             "init B", "init A", "init root"}),
               boost::test_tools::per_element());
    delete root;
}

BOOST_AUTO_TEST_CASE(receiverLists_linkFlaggedObjectsDepthFirst)
{
    auto* root = new Module(nullptr, "R", Shape{QZ_AudioObject::kMidiReceiver | QZ_AudioObject::kVoiceEventReceiver});
    auto* a = new Module(nullptr, "A", Shape{QZ_AudioObject::kVoiceEventReceiver});
    auto* b = new Module(nullptr, "B", Shape{QZ_AudioObject::kMidiReceiver});
    auto* c = new Module(nullptr, "C", Shape{QZ_AudioObject::kVoiceEventReceiver});
    root->addChild(a);
    root->addChild(b);
    a->addChild(c);

    QZ_MidiEventChain head;
    // The cursor points to the link that the next receiver will fill. Passing its address lets the
    // walk move it along, and the head serves only as a starting link.
    QZ_MidiEventChain** midiCursor = &head.nextMidiReceiver;
    root->collectMidiReceivers(&midiCursor);
    BOOST_TEST(head.nextMidiReceiver == static_cast<QZ_MidiEventChain*>(root));
    // A and C lack the MIDI flag, so the root links straight to B.
    BOOST_TEST(root->nextMidiReceiver == static_cast<QZ_MidiEventChain*>(b));
    BOOST_TEST(b->nextMidiReceiver == nullptr);

    QZ_AudioObject* first = nullptr;
    QZ_AudioObject** voiceCursor = &first;
    root->collectVoiceEventReceivers(&voiceCursor);
    BOOST_TEST(first == root);
    EngineTest::callLog().clear();
    // The event sent to the root travels along the list to A and C. B has no voice event flag and
    // logs nothing.
    root->dispatchVoiceEvent(3, 1, 0.5f, 60.0f, nullptr);
    BOOST_TEST(EngineTest::callLog() == (std::vector<std::string>{"R 3/1", "A 3/1", "C 3/1"}),
               boost::test_tools::per_element());
    delete root;
}

BOOST_AUTO_TEST_CASE(modulationBuffers_countFromOneInRegistrationOrder)
{
    QZ_AudioMan man(nullptr, 2, 0);
    auto* two = new Module(&man, "A: A", Shape{0, 0, 1, 2});
    auto* none = new Module(&man, "N: N");
    auto* one = new Module(&man, "B: B", Shape{0, 0, 1, 1});
    man.addModule(two);
    man.addModule(none);
    man.addModule(one);
    // Buffers are numbered here, so all modules must have been added before.
    man.layoutModules();
    // The main circuit's four controller lanes take buffers 1 to 4.
    BOOST_TEST(man.getMainCircuit()->getFirstModBuffer() == 1);
    BOOST_TEST(two->getFirstModBuffer() == 5);
    BOOST_TEST(two->getFirstModOutput() == 5);
    // Zero means that the module has no modulation buffer, which is why real numbers start at 1.
    // The module with two buffers takes 5 and 6, this one takes none, and the next gets 7.
    BOOST_TEST(none->getFirstModBuffer() == 0);
    BOOST_TEST(one->getFirstModBuffer() == 7);
    BOOST_TEST(man.getMainCircuit()->getCircuitIndex() == 0);
    BOOST_TEST(man.getProcessState()->circuitModules[0] == 0);
}

BOOST_AUTO_TEST_SUITE_END()
