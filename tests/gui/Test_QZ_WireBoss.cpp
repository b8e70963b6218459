// The wire boss: identities, the chain and colour texts, re-sequencing, orphans, the boss
// search, and the bounds of the texts that come back from presets.
#include "TraceCapture.h"
#include "WireTestEditor.h"

#include "QZ_SerializableDictionary.h"
#include "QZ_UndoObject.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>
#include <string>

using WireTest::CountingWireIn;
using WireTest::Editor;

namespace
{
void setText(QZ_View_WireIn* boss, int port, const std::string& text)
{
    std::vector<char> bytes(text.begin(), text.end());
    bytes.push_back(0);
    boss->setParameterValue(port, reinterpret_cast<float*>(bytes.data()));
}

std::string chainOf(const QZ_View_WireIn* a, const QZ_View_WireIn* b)
{
    return std::string(a->getWireId()) + ">" + b->getWireId() + ":";
}
} // namespace

BOOST_AUTO_TEST_SUITE(WireBoss)

BOOST_AUTO_TEST_CASE(identities_areBase62_leastSignificantDigitFirst_collisionsBumpedBy1)
{
    Editor e(true);
    const int p = e.fake.addSelector("m", "a", {"off", "LFO"});
    CountingWireIn* boss = e.input(10, 300, -1);
    CountingWireIn* first = e.input(100, 300, p);
    CountingWireIn* second = e.input(200, 300, p);
    e.makeBoss(boss);
    // h = 'a' * 37 + 'm' = 3698 = 40 + 59 * 62: "E", "X", "0".
    BOOST_TEST(std::string(first->getWireId()) == "EX0");
    BOOST_TEST(std::string(second->getWireId()) == "FX0");
    BOOST_TEST(boss->getWireCount() == 3);
    BOOST_TEST(boss->getWireTable()[0].input == boss);
    BOOST_TEST(first->getBoss() == boss);
    BOOST_TEST(boss->findWireById("FX0") == second);
    BOOST_TEST(boss->findWireById("zzz") == nullptr);
    BOOST_TEST(boss->isSequenced());
    BOOST_TEST(second->isSequenced());
}

struct Chain
{
    Editor e{true};
    QZ_View_WireOut* lfo = e.socket("LFO", 10, 10);
    QZ_View_WireOut* env = e.socket("Env", 10, 100);
    CountingWireIn* boss = e.input(600, 300, -1);
    CountingWireIn* a = e.input(300, 50);
    CountingWireIn* b = e.input(300, 150);
    CountingWireIn* c = e.input(300, 250);
    Chain()
    {
        Editor::plug(a, 1.0f);
        Editor::plug(b, 1.0f);
        e.makeBoss(boss);
    }
    // c pulls a new cable and drops it on `onto`.
    void chain(CountingWireIn* from, CountingWireIn* onto)
    {
        from->mouseDown(Editor::centre(from), 0);
        from->mouseUp(Editor::centre(onto));
    }
};

BOOST_FIXTURE_TEST_CASE(newCableDroppedOnAnInput_chainsIt_andTheBossWritesTheTexts, Chain)
{
    e.fake.textSets.clear();
    chain(c, a);
    BOOST_TEST(c->getProxy() == a);
    BOOST_TEST(e.value(c) == 1);
    BOOST_TEST(e.fake.text(e.sequence) == chainOf(c, a));
    QZ_SerializableDictionary written(128);
    written.deserialize(e.fake.text(e.colourMap));
    BOOST_TEST(written.get(c->getWireId()) == std::to_string(c->getColourIndex()));
    // The cable hangs from its proxy's centre.
    BOOST_TEST(c->getPath()[0].x == 312.0f);
}

BOOST_FIXTURE_TEST_CASE(pluggingAnInput_movesItsChainAlong, Chain)
{
    chain(c, a);
    Editor::plug(a, 2.0f);
    boss->notifyBossAboutWireChange(a);
    BOOST_TEST(e.value(c) == 2);
    BOOST_TEST(c->getSource() == env);
    BOOST_TEST(c->getProxy() == a);
}

BOOST_FIXTURE_TEST_CASE(draggingAChainedPlugOntoB_movesTheChainToB, Chain)
{
    chain(c, a);
    Editor::plug(b, 2.0f);
    a->mouseDown(Editor::centre(a), 0);
    a->mouseUp(Editor::centre(b));
    BOOST_TEST(e.value(a) == 0);
    BOOST_TEST(e.value(b) == 1);
    BOOST_TEST(c->getProxy() == b);
    BOOST_TEST(e.value(c) == 1);
}

BOOST_FIXTURE_TEST_CASE(sequenceText_restoresChains_onlyBetweenEqualValues, Chain)
{
    Editor::plug(c, 2.0f);
    setText(boss, 1, chainOf(b, a) + chainOf(c, a));
    BOOST_TEST(boss->isResequencePending());
    boss->timer();
    BOOST_TEST(!boss->isResequencePending());
    BOOST_TEST(b->getProxy() == a);
    BOOST_TEST(c->getProxy() == nullptr);
}

BOOST_FIXTURE_TEST_CASE(sequenceText_aLoopOfEqualValues_isSkipped, Chain)
{
    // "a>b:b>a:" would make each the other's proxy, and plugging would then recurse forever.
    setText(boss, 1, chainOf(a, b) + chainOf(b, a));
    boss->timer();
    BOOST_TEST(a->getProxy() == b);
    BOOST_TEST(b->getProxy() == nullptr);
    Editor::plug(b, 2.0f);
    boss->notifyBossAboutWireChange(b);
    BOOST_TEST(e.value(a) == 2);
    setText(boss, 1, chainOf(a, a));
    boss->timer();
    BOOST_TEST(a->getProxy() == nullptr);
}

struct LengthCase
{
    int length;
    bool parsed;
};
std::ostream& operator<<(std::ostream& s, const LengthCase& c)
{
    return s << c.length;
}
const LengthCase kLengths[] = {{10000, true}, {10001, false}};

BOOST_DATA_TEST_CASE(sequenceText_over10000Characters_stopsAfterColours, boost::unit_test::data::make(kLengths), row)
{
    Editor e(true, 20000);
    e.socket("LFO", 10, 10);
    CountingWireIn* boss = e.input(600, 300, -1);
    CountingWireIn* a = e.input(300, 50);
    CountingWireIn* b = e.input(300, 150);
    Editor::plug(a, 1.0f);
    Editor::plug(b, 1.0f);
    e.makeBoss(boss);
    const std::string item = chainOf(a, b);
    std::string text = item + std::string(std::size_t(row.length) - item.size(), ':');
    TraceCapture trace;
    setText(boss, 1, text);
    boss->timer();
    BOOST_TEST(trace.contains("QZ_View_WireIn::reSequenceWires exceeds max length of 10kB") == !row.parsed);
    BOOST_TEST((a->getProxy() == b) == row.parsed);
    BOOST_TEST(a->isSequenced());
}

BOOST_AUTO_TEST_CASE(texts_longerThanTheirBuffers_areCut_andAppendsStopAtTheEnd)
{
    // Each buffer keeps its own parameter's capacity.
    Editor e(true, 16);
    const int wideColours = e.fake.addText("PCore", "WideColours", 4096);
    e.socket("LFO", 10, 10);
    CountingWireIn* boss = e.input(600, 300, -1);
    std::vector<CountingWireIn*> inputs;
    for (int i = 0; i < 8; ++i)
        inputs.push_back(e.input(100.0f + 40.0f * float(i), 50));
    Editor::plug(inputs[0], 1.0f);
    boss->connectParameterPort(1, e.fake.getParameterInfo(e.sequence, false));
    boss->connectParameterPort(2, e.fake.getParameterInfo(wideColours, false));
    e.initialise();
    BOOST_TEST(boss->getSequenceCapacity() == 16);
    BOOST_TEST(boss->getColourCapacity() == 4096);
    setText(boss, 1, std::string(5000, 'x'));
    BOOST_TEST(std::strlen(boss->getSequenceText()) == 15u);
    for (std::size_t i = 1; i < inputs.size(); ++i)
    {
        inputs[i]->mouseDown(Editor::centre(inputs[i]), 0);
        inputs[i]->mouseUp(Editor::centre(inputs[0]));
    }
    // Items of eight characters: one fits into 15, and it is written whole.
    BOOST_TEST(std::strlen(boss->getSequenceText()) == 8u);
    BOOST_TEST(e.fake.text(e.sequence) == std::string(boss->getSequenceText()));
}

BOOST_FIXTURE_TEST_CASE(colourText_restoresColours_andRemovalIsWritten, Chain)
{
    QZ_SerializableDictionary map(128);
    map.set(a->getWireId(), "4");
    map.set(b->getWireId(), "11");
    setText(boss, 2, map.serialize());
    boss->timer();
    BOOST_TEST(a->getColourIndex() == 4);
    BOOST_TEST(b->getColourIndex() == 5);
    BOOST_TEST(a->getColour(3) == e.viewMan.getColour("WireC5"));
    a->setProperty("WireColor", 0, nullptr);
    BOOST_TEST(!boss->getColourMap()->hasKey(a->getWireId()));
    BOOST_TEST(e.fake.text(e.colourMap).find(a->getWireId()) == std::string::npos);
}

BOOST_FIXTURE_TEST_CASE(chainTextDuringADrag_unplugsOrphansAsOneUndoStep, Chain)
{
    chain(c, a);
    CountingWireIn* d = e.input(400, 250);
    e.initialise();
    chain(d, c);
    BOOST_REQUIRE(d->getProxy() == c);
    CountingWireIn::records = 0;
    e.viewMan.closeUndoGroup();
    // A text arrives mid-drag that leaves a unchained and unplugged: c and d hang from nothing.
    a->setProxy(nullptr);
    QZ_View_WireIn::wireDragActive = true;
    Editor::plug(a, 0.0f);
    TraceCapture trace;
    setText(boss, 1, "zzz>yyy:");
    QZ_View_WireIn::wireDragActive = false;
    BOOST_TEST(trace.contains("will remove orphan wire: "));
    BOOST_TEST(e.value(c) == 0);
    BOOST_TEST(e.value(d) == 0);
    BOOST_TEST(e.value(b) == 1);
    BOOST_TEST(CountingWireIn::records == 1);
    BOOST_TEST(CountingWireIn::groupedRecords == 1);
    BOOST_REQUIRE(e.viewMan.getUndoGroup());
    BOOST_TEST(e.viewMan.getUndoGroup()->countRecords() == 2);
    e.viewMan.closeUndoGroup();
    e.viewMan.undo();
    // One step puts both values back in the core (whose echo replugs the cables).
    BOOST_TEST(e.fake.value(c->getParamInfo(0)->ParamID) == 1.0f);
    BOOST_TEST(e.fake.value(d->getParamInfo(0)->ParamID) == 1.0f);
}

BOOST_AUTO_TEST_CASE(twoBosses_theSecondToAnswerTracesAlert_theFirstStays)
{
    Editor e(true);
    CountingWireIn* first = e.input(10, 300, -1);
    CountingWireIn* second = e.input(60, 300, -1);
    first->connectParameterPort(1, e.fake.getParameterInfo(e.sequence, false));
    second->connectParameterPort(1, e.fake.getParameterInfo(e.sequence, false));
    CountingWireIn* asking = e.input(300, 300);
    QZ_View_WireIn* slot = nullptr;
    TraceCapture trace;
    asking->sendMessage(0, 80, 0, &slot);
    BOOST_TEST(trace.contains("ALERT: Multiple Wirebosses!"));
    BOOST_TEST(slot == first);
}

BOOST_AUTO_TEST_CASE(withoutBoss_anInputTakingAColourPromotesItself)
{
    Editor e(true);
    e.socket("LFO", 10, 10);
    CountingWireIn* in = e.input(300, 200);
    TraceCapture trace;
    in->setProperty("WireColor", 0, "2");
    BOOST_TEST(trace.contains("no wire boss found!!!"));
    BOOST_TEST(trace.contains("nope, none here"));
    BOOST_TEST(in->getBoss() == in);
    BOOST_TEST(trace.contains("You, "));
}

BOOST_AUTO_TEST_CASE(withoutWireParameters_noBossAndNothingSequenced)
{
    Editor e;
    e.socket("LFO", 10, 10);
    CountingWireIn* in = e.input(300, 200);
    TraceCapture trace;
    in->setProperty("WireColor", 0, "2");
    BOOST_TEST(trace.contains("can't find wire parameters..."));
    BOOST_TEST(in->getBoss() == nullptr);
    Editor::plug(in, 1.0f);
    BOOST_TEST(in->getSource() != nullptr);
    BOOST_TEST(!in->isSequenced());
}

BOOST_FIXTURE_TEST_CASE(deletingTheBoss_leavesNoInputPointingAtIt, Chain)
{
    boss->unlink();
    delete boss;
    BOOST_TEST(a->getBoss() == nullptr);
    Editor::plug(a, 2.0f);
    a->setProperty("WireUp!", 0, "Wire@LFO");
    BOOST_TEST(e.value(a) == 1);
}

BOOST_AUTO_TEST_SUITE_END()
