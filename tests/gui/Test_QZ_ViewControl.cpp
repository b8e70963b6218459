// View controls: construction, colour and graphic slots, messages, timer chains, wheel and preferences.
#include "ControlDoubles.h"
#include "StdoutCapture.h"
#include "TestSupport.h"
#include "QZ_PreferenceItem.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace ControlDoubles;
using TestSupport::TraceCapture;

namespace
{
// The test of init registers objects called "defaultBack" and "defaultKnob" and expects both in
// slot 0, so a slot finds its default object by "default" plus the slot name. Renaming or
// reordering an entry here breaks that test and the lookups by index and name further down.
const QZ_SlotName kColourSlots[] = {"Back", "Front", "Text"};
const QZ_SlotName kGraphicSlots[] = {"Knob", "Scale"};
const std::int32_t kFloatType[] = {1};
// Controls keep pointers into this table instead of copies: a test compares a port's definition
// with the address of kPorts[1]. The table therefore has to outlive the controls built from it,
// which namespace scope ensures.
const QZ_PortDefinition kPorts[] = {{0, "value", 1, kFloatType}, {1, "other", 1, kFloatType}};
const QZ_ListenerDefinition kListeners[] = {{0, "follow", 1, kFloatType}};

// A control with three colour slots, two graphic slots, two ports and a listener slot.
ProbeControl* makeSlotted(QZ_ViewMan* v, const char* name, bool timer = false)
{
    // The caller takes over the raw pointer. The tests either wrap it in a unique_ptr, delete it
    // themselves after unlink(), or pass it to addControl, after which it is destroyed along with
    // its parent.
    auto* c = new ProbeControl(v, QZ_Rect{10, 10, 20, 20}, name);
    // The counts are written by hand and have to match the tables above: 2 ports, 1 listener, 3
    // colours and 2 graphics. Changing a table means changing its count here and the index limits
    // that the tests expect.
    c->init(0, 2, kPorts, 1, kListeners, 3, kColourSlots, 2, kGraphicSlots, timer);
    return c;
}

int count(const std::vector<int>& heard, int type)
{
    // The cast turns the signed difference type of std::count into the int that the tests compare
    // with. A result of 0 means that the message number never reached the probe.
    return static_cast<int>(std::count(heard.begin(), heard.end(), type));
}
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_ViewControlSuite)

// --- construction and init ---------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(construction_startsNamedInEditModeOnAllLayersWithNoSlots)
{
    // Locals are destroyed in reverse order, so the view manager has to be declared before the
    // controls that point to it. The other tests keep the same order.
    DrawViewMan viewMan;
    QZ_ViewControl control(&viewMan, QZ_Rect{1, 2, 3, 4});
    // No name is passed here, so the control makes one from its own object id. Comparing with
    // getObjectId() keeps the test independent of how many objects were created earlier.
    BOOST_TEST(std::string(control.getName()) == "Control " + std::to_string(control.getObjectId()));
    // The whole state word is compared, not just one bit, so any further bit set during
    // construction would fail here as well.
    BOOST_TEST(control.getState() == 0x10000u);
    BOOST_TEST(control.getLayerMask() == 0xFFFFFFFFu);
    BOOST_TEST((control.getFlags() & 0x800u) != 0u);
    // A control that is in no tree does not count as visible, even though its layer mask has all
    // 32 bits set.
    BOOST_TEST(!control.isVisible(false));
    BOOST_TEST(control.getNumPorts() == 0);
    BOOST_TEST(control.getNumListeners() == 0);
    BOOST_TEST(control.getPort(0) == nullptr);
    BOOST_TEST(control.getColour(0) == nullptr);
    BOOST_TEST(control.getGraphic(0) == nullptr);
    BOOST_TEST(control.getBounds().w == 3.0f);
}

BOOST_AUTO_TEST_CASE(init_fillsSlotsFromTheDefaultObjectsOfTheViewManager)
{
    DrawViewMan viewMan;
    // Without an available editor the graphic slots stay empty, as the next test shows, so this
    // has to come before init.
    viewMan.setEditorAvailable(true);
    auto* back = new QZ_Colour(&viewMan, "defaultBack", 0x112233ffu);
    viewMan.addColour(back);
    auto* knob = new TestGraphic(&viewMan, "defaultKnob", 10, 10);
    viewMan.addGraphic(knob);

    std::unique_ptr<ProbeControl> control(makeSlotted(&viewMan, "c", true));
    BOOST_TEST(control->getColour(0) == back);
    BOOST_TEST(control->getColour(1) == nullptr); // no "defaultFront"
    BOOST_TEST(control->getGraphic(0) == knob);
    // Putting a graphic into a slot loads it, and it happens exactly once for the one slot that
    // found a default.
    BOOST_TEST(knob->getLoadCount() == 1);
    BOOST_TEST(std::string(control->getColourName(2)) == "Text");
    BOOST_TEST(std::string(control->getGraphicName(1)) == "Scale");
    BOOST_TEST(control->hasTimer());
    BOOST_TEST(control->port(1)->definition == &kPorts[1]);
    BOOST_TEST(control->port(1)->owner == control.get());
    BOOST_TEST(control->port(1)->ParamInfo == nullptr);
    // Index 2 is one past the two ports. The getter answers null instead of reading beyond the
    // slots.
    BOOST_TEST(control->getPort(2) == nullptr);
    BOOST_TEST(control->listenerSlot(0) == nullptr);
}

// Each sample has exactly one reason for empty slots. Sample 0 is an ordinary control without the
// editor, and sample 1 is a container with the editor available. If both conditions were set
// together, a broken check for one of them would stay hidden behind the other.
BOOST_DATA_TEST_CASE(init_leavesGraphicsEmptyForContainersAndWithoutTheEditor,
                     boost::unit_test::data::make({0, 1}), containerCase)
{
    DrawViewMan viewMan;
    viewMan.setEditorAvailable(containerCase == 1);
    auto* knob = new TestGraphic(&viewMan, "defaultKnob", 10, 10);
    viewMan.addGraphic(knob);
    ProbeControl control(&viewMan, QZ_Rect{0, 0, 10, 10});
    control.setContainer(containerCase == 1);
    control.init(0, 0, nullptr, 0, nullptr, 0, nullptr, 2, kGraphicSlots, false);
    BOOST_TEST(control.getGraphic(0) == nullptr);
    // The graphic must not even be loaded, although one with a matching default name is
    // registered.
    BOOST_TEST(knob->getLoadCount() == 0);
}

// --- colour and graphic slots ---------------------------------------------------------------------------

struct SlotIndexRow
{
    int index;
    // Holds for the three colour slots. The graphic test reuses the rows and narrows this further.
    bool accepted;
};
// Boost.Test prints the sample of a data-driven case, which needs a stream operator for the row
// type. The index alone identifies the row.
std::ostream& operator<<(std::ostream& out, const SlotIndexRow& row)
{
    return out << row.index;
}
// Covers both sides of each limit: -1 lies just below the range, 0 and 2 are its ends, 3 is the
// first index past it and 200 is far outside.
const SlotIndexRow kColourIndexRows[] = {{-1, false}, {0, true}, {2, true}, {3, false}, {200, false}};

BOOST_DATA_TEST_CASE(setColour_acceptsOnlyIndexesOfExistingSlots, kColourIndexRows, row)
{
    TraceCapture capture;
    DrawViewMan viewMan;
    std::unique_ptr<ProbeControl> control(makeSlotted(&viewMan, "c"));
    QZ_Colour red(&viewMan, "red", 0xff0000ffu);
    control->setColour(&red, row.index);
    // The trace has to appear exactly when the index is refused. The two literals are joined into
    // one string, so the full wording of the message is part of the check.
    const bool traced = capture.contains("Error! Index out of bounds in QZ_ViewControl::setColour(colour*, index). "
                                         "Call will be ignored. Still, please fix this!");
    BOOST_TEST(traced == !row.accepted);
    // For refused rows this also calls the getter with a bad index, such as -1 or 200, and expects
    // anything but the new colour.
    BOOST_TEST((control->getColour(row.index) == &red) == row.accepted);
}

BOOST_DATA_TEST_CASE(setGraphic_acceptsOnlyIndexesOfExistingSlots, kColourIndexRows, row)
{
    TraceCapture capture;
    DrawViewMan viewMan;
    std::unique_ptr<ProbeControl> control(makeSlotted(&viewMan, "c"));
    TestGraphic graphic(&viewMan, "g", 4, 4);
    control->setGraphic(&graphic, row.index);
    // The rows describe three colour slots, but there are only two graphic slots. Index 2 is thus
    // accepted for colours and refused here: row.accepted is true, 2 < 2 is false, so the result
    // is false.
    const bool accepted = row.accepted && row.index < 2;
    BOOST_TEST(capture.contains("Index out of bounds in QZ_ViewControl::setGraphic") == !accepted);
    BOOST_TEST((control->getGraphic(row.index) == &graphic) == accepted);
    BOOST_TEST(graphic.getLoadCount() == (accepted ? 1 : 0));
}

BOOST_AUTO_TEST_CASE(portAndListenerDefinitions_outsideTheTablesAreNullAndTraced)
{
    TraceCapture capture;
    DrawViewMan viewMan;
    std::unique_ptr<ProbeControl> control(makeSlotted(&viewMan, "c"));
    BOOST_TEST(control->getPortDefinition(1) == &kPorts[1]);
    BOOST_TEST(control->getListenerDefinition(0) == &kListeners[0]);
    // Has to run before the bad calls below, because the capture collects their messages and the
    // text would then be found.
    BOOST_TEST(!capture.contains("Index out of bounds"));
    // 2 is the first index past the two ports, just as 1 is the first past the single listener in
    // the next loop.
    for (int bad : {-1, 2, 255})
        BOOST_TEST(control->getPortDefinition(bad) == nullptr);
    for (int bad : {-1, 1})
        BOOST_TEST(control->getListenerDefinition(bad) == nullptr);
    BOOST_TEST(capture.contains("Index out of bounds in QZ_ViewControl::getPortDefinition(-1)"));
    BOOST_TEST(capture.contains("Index out of bounds in QZ_ViewControl::getListenerDefinition(1)"));
}

BOOST_DATA_TEST_CASE(setColour_tellsClonesOnlyWithConstructionHistory, boost::unit_test::data::make({false, true}),
                     history)
{
    DrawViewMan viewMan;
    viewMan.setConstructionHistory(history);
    auto* root = viewMan.makeRoot();
    auto* control = makeSlotted(&viewMan, "c");
    root->addControl(control, QZ_ViewControl::kAllLayers, false);
    auto* clone = new ProbeControl(&viewMan, QZ_Rect{});
    root->addControl(clone, QZ_ViewControl::kAllLayers, false);
    QZ_Colour red(&viewMan, "red", 0xff0000ffu);
    control->setColour(&red, 2);
    BOOST_TEST(count(clone->heard, 37) == (history ? 1 : 0));
    if (history)
    {
        // heard, heardValues and heardData grow in step, so the position of message 37 in the
        // first one also selects its value and data in the others. The value carries the slot
        // index and the data carries the new colour.
        const auto at = std::find(clone->heard.begin(), clone->heard.end(), 37) - clone->heard.begin();
        BOOST_TEST(clone->heardValues[at] == 2);
        BOOST_TEST(clone->heardData[at] == &red);
    }
}

BOOST_AUTO_TEST_CASE(selection_colourByNameSendsNothingWhileGraphicByNameTellsClones)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot();
    auto* a = makeSlotted(&viewMan, "a");
    auto* b = makeSlotted(&viewMan, "b");
    auto* watcher = new ProbeControl(&viewMan, QZ_Rect{});
    root->addControl(a, QZ_ViewControl::kAllLayers, false);
    root->addControl(b, QZ_ViewControl::kAllLayers, false);
    root->addControl(watcher, QZ_ViewControl::kAllLayers, false);
    // A selection consists of three parts that this test sets by hand: the state bit of each
    // control, the next pointers that link them, and the first control, which the view manager
    // holds.
    a->setState(a->getState() | QZ_ControlState::kSelected);
    b->setState(b->getState() | QZ_ControlState::kSelected);
    a->setNextSelected(b);
    viewMan.setFirstSelected(a);

    // Several selected: construction history is off, so only graphics send their message.
    viewMan.setConstructionHistory(true);
    QZ_Colour red(&viewMan, "red", 0xff0000ffu);
    // b is the last link of the chain, so the change can only reach a if the walk begins at the
    // first selected control and not at b itself.
    b->setColour(&red, 1); // a selected control hands the change to the whole selection
    BOOST_TEST(a->getColour(1) == &red);
    BOOST_TEST(b->getColour(1) == &red);
    BOOST_TEST(count(watcher->heard, 37) == 0);

    // With history on (the view manager sees no multiple selection), every control of the
    // chain tells its clones.
    viewMan.setFirstSelected(nullptr);
    TestGraphic graphic(&viewMan, "g", 4, 4);
    // The name "Scale" resolves to slot 1. Clearing the first selected control left the link from
    // a to b in place, so the change still runs along the chain from a.
    a->setGraphicByName(&graphic, "Scale");
    BOOST_TEST(a->getGraphic(1) == &graphic);
    BOOST_TEST(b->getGraphic(1) == &graphic);
    // One message 36 for a and one for b.
    BOOST_TEST(count(watcher->heard, 36) == 2);
}

BOOST_AUTO_TEST_CASE(messages47And49_invalidateOnlyForTheirOwnSlots)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot();
    auto* control = makeSlotted(&viewMan, "c");
    root->addControl(control, QZ_ViewControl::kAllLayers, false);
    QZ_Colour red(&viewMan, "red", 0xff0000ffu);
    QZ_Colour other(&viewMan, "other", 0x00ff00ffu);
    control->setColour(&red, 0);
    // Drawing uses up the areas that adding and colouring the control had invalidated. Without it
    // the counts below would not start from 0.
    viewMan.draw(nullptr);
    BOOST_TEST(viewMan.filledSlots() == 0);
    // This colour sits in none of the control's slots, so the message must not cause a redraw.
    control->receiveMessage(nullptr, 49, 0, &other);
    BOOST_TEST(viewMan.filledSlots() == 0);
    // Now the data is the colour in slot 0, and exactly one area gets marked.
    control->receiveMessage(nullptr, 49, 0, &red);
    BOOST_TEST(viewMan.filledSlots() == 1);
}

// --- timer and display chains ------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(timerChain_leavesOutControlsInEditModeAndRunsDepthFirst)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot();
    auto* a = makeSlotted(&viewMan, "a", true);
    auto* child = makeSlotted(&viewMan, "child", true);
    auto* b = makeSlotted(&viewMan, "b", true);
    auto* editing = makeSlotted(&viewMan, "editing", true);
    root->addControl(a, QZ_ViewControl::kAllLayers, false);
    a->addControl(child, QZ_ViewControl::kAllLayers, false);
    root->addControl(editing, QZ_ViewControl::kAllLayers, false);
    root->addControl(b, QZ_ViewControl::kAllLayers, false);
    for (ProbeControl* c : {a, child, b}) // only these three; setEditMode would take the siblings along
        c->setState(c->getState() & ~QZ_ControlState::kEditMode);
    // The chain is a list built from the tree at this moment, so it has to be rebuilt after the
    // edit mode bits have changed.
    viewMan.updateTimerChain();
    // The log is shared between controls and may hold earlier entries, while the check below
    // compares all of it.
    drawLog().clear();
    viewMan.runTimerChain();
    // The child of a comes before its sibling b. The control between them in the tree has a timer
    // too, but it is skipped because it is still in edit mode.
    BOOST_TEST(drawLog() == (std::vector<std::string>{"timer a", "timer child", "timer b"}));
    BOOST_TEST(editing->timerCalls == 0);
}

BOOST_AUTO_TEST_CASE(timerChain_aTimerCallingTheChainAgainIsRefusedOnce)
{
    TraceCapture capture;
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot();
    auto* loop = makeSlotted(&viewMan, "loop", true);
    root->addControl(loop, QZ_ViewControl::kAllLayers, false);
    loop->setEditMode(false);
    // Makes the probe run the chain again from inside its own timer call.
    loop->reenter = true;
    viewMan.updateTimerChain();
    viewMan.runTimerChain();
    // The nested run is turned away before it reaches the control, so the count stays at 1 instead
    // of recursing without end.
    BOOST_TEST(loop->timerCalls == 1);
    const std::string text = capture.text();
    std::size_t found = 0;
    // Counts every occurrence by continuing one character after the last hit until find reports
    // npos. A plain contains() could not tell one message from several.
    for (std::size_t at = text.find("circular timer!"); at != std::string::npos;
         at = text.find("circular timer!", at + 1))
        ++found;
    BOOST_TEST(found == 1u);
    viewMan.runTimerChain(); // the guard is released again
    BOOST_TEST(loop->timerCalls == 2);
}

BOOST_AUTO_TEST_CASE(setTimer_schedulesAChainRebuildForTheNextTick)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot();
    auto* c = makeSlotted(&viewMan, "c");
    root->addControl(c, QZ_ViewControl::kAllLayers, false);
    c->setEditMode(false);
    c->setTimer(true);
    // Setting the timer only requests the rebuild. The chain stays empty until the next tick.
    BOOST_TEST(viewMan.getTimerChainHead() == nullptr);
    viewMan.onTimer();
    BOOST_TEST(viewMan.getTimerChainHead() == c);
    // The same tick first rebuilds the chain and then runs it, so the new timer is not delayed by
    // a further tick.
    BOOST_TEST(c->timerCalls == 1);
}

BOOST_AUTO_TEST_CASE(destroyingADisposedControl_rebuildsTheChainAndTellsEveryone)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot();
    auto* keep = makeSlotted(&viewMan, "keep", true);
    auto* gone = makeSlotted(&viewMan, "gone", true);
    root->addControl(keep, QZ_ViewControl::kAllLayers, false);
    root->addControl(gone, QZ_ViewControl::kAllLayers, false);
    keep->setEditMode(false);
    gone->setEditMode(false);
    viewMan.updateTimerChain();
    gone->unlink();
    // The disposed flag is what makes the destructor rebuild the chain and send message 31. The
    // next test deletes a control without it and expects neither.
    gone->setDisposed(true, false);
    std::string printed;
    {
        // The capture covers the deletion alone, and its text is copied out before the scope ends.
        // The check afterwards compares the entire output, so any additional trace fails it.
        TraceCapture out;
        delete gone;
        printed = out.text();
    }
    BOOST_TEST(printed == "gone ViewMan->updateTimerChain();\n");
    BOOST_TEST(count(keep->heard, 31) == 1);
    BOOST_TEST(viewMan.getTimerChainHead() == keep);
    // The chain had linked keep to gone. If it were not rebuilt, this pointer would refer to a
    // destroyed control.
    BOOST_TEST(keep->getNextTimer() == nullptr);
}

BOOST_AUTO_TEST_CASE(destroyingALiveControl_printsNothingAndSendsNoMessage)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot();
    auto* keep = makeSlotted(&viewMan, "keep");
    auto* gone = makeSlotted(&viewMan, "gone", true);
    root->addControl(keep, QZ_ViewControl::kAllLayers, false);
    root->addControl(gone, QZ_ViewControl::kAllLayers, false);
    gone->unlink();
    std::string printed;
    {
        StdoutCapture out;
        delete gone;
        printed = out.text();
    }
    BOOST_TEST(printed.empty());
    BOOST_TEST(count(keep->heard, 31) == 0);
}

BOOST_AUTO_TEST_CASE(message31_dropsListenersAndPrototypeOfTheControlThatGoes)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot();
    auto* source = makeSlotted(&viewMan, "source");
    auto* follower = makeSlotted(&viewMan, "follower");
    auto* older = makeSlotted(&viewMan, "older");
    root->addControl(older, QZ_ViewControl::kAllLayers, false);
    root->addControl(source, QZ_ViewControl::kAllLayers, false);
    root->addControl(follower, QZ_ViewControl::kAllLayers, false);
    follower->setListener(0, source->port(1));
    BOOST_TEST(source->port(1)->listenerCount == 1);
    // Builds the prototype chain follower, source, older. When the middle one goes, follower has
    // to skip to older or it would keep a dangling pointer.
    source->setPrototype(older);
    follower->setPrototype(source);

    source->unlink();
    // Only a disposed control announces its end, and that message is what lets follower clean up
    // its listener slot and prototype.
    source->setDisposed(true, false);
    delete source;
    BOOST_TEST(follower->listenerSlot(0) == nullptr);
    BOOST_TEST(follower->getPrototype() == older); // adopts the prototype's prototype
}

// --- what goes with a control (references the view manager holds) ------------------------------------------

BOOST_AUTO_TEST_CASE(destroyedControl_leavesEveryReferenceOfTheViewManager)
{
    FakeViewInterface core;
    DrawViewMan viewMan(&core);
    auto* root = viewMan.makeRoot();
    auto* victim = makeSlotted(&viewMan, "victim", true);
    // Set before setFocus. The test later expects the victim as key handler, though no call here
    // assigns that role directly.
    victim->keyHandlerFlag = true;
    root->addControl(victim, QZ_ViewControl::kAllLayers, false);
    victim->setEditMode(false);
    victim->setOverlayLevel(3);
    viewMan.registerOverlay(victim, true, 0);
    viewMan.setFocus(victim);
    viewMan.setWheel(victim, 3);
    viewMan.setNavigation(victim, victim);
    viewMan.setFirstSelected(victim);
    viewMan.getInfoLine(1)->source = victim;
    viewMan.updateTimerChain();
    // These two checks confirm that the references were really in place. Otherwise the null checks
    // after the deletion would prove nothing.
    BOOST_TEST(viewMan.getKeyHandler() == victim);
    BOOST_TEST(viewMan.getTimerChainHead() == victim);

    // No unlink() and no disposed flag come first, so the references have to be cleared for live
    // controls too, not just for those that announce their end.
    delete root; // the whole tree goes, nothing disposed
    BOOST_TEST(viewMan.getRootControl() == nullptr);
    BOOST_TEST(viewMan.getOverlayIndex(victim) == -1);
    BOOST_TEST(viewMan.getOverlay(0) == nullptr);
    BOOST_TEST(viewMan.getFocusControl() == nullptr);
    BOOST_TEST(viewMan.getWheelControl() == nullptr);
    BOOST_TEST(viewMan.getKeyHandler() == nullptr);
    BOOST_TEST(viewMan.getNavigationAnchor() == nullptr);
    BOOST_TEST(viewMan.getTextInputControl() == nullptr);
    BOOST_TEST(viewMan.getFirstSelected() == nullptr);
    BOOST_TEST(viewMan.getTimerChainHead() == nullptr);
    BOOST_TEST(viewMan.getInfoLine(1)->source == nullptr);
    viewMan.onTimer(); // the wheel timeout no longer reaches the control
}

BOOST_AUTO_TEST_CASE(closingTheEditor_withOverlaysTimersAndADisposedControlInTheTree)
{
    // Declared outside the inner scope so that it outlives the view manager and still catches what
    // is traced while that is destroyed.
    TraceCapture out;
    {
        FakeViewInterface core;
        DrawViewMan viewMan(&core);
        auto* root = viewMan.makeRoot();
        auto* pane = makeSlotted(&viewMan, "pane", true);
        root->addControl(pane, QZ_ViewControl::kAllLayers, false);
        for (int i = 0; i < 20; ++i)
        {
            auto* c = makeSlotted(&viewMan, "c", true);
            pane->addControl(c, QZ_ViewControl::kAllLayers, false);
            // Spreads the overlays over the levels 1 to 3: i = 0, 1, 2, 3 gives 1, 2, 3, 1. Of the
            // twenty controls, levels 1 and 2 get seven each and level 3 gets six.
            c->setOverlayLevel(1 + i % 3);
            viewMan.registerOverlay(c, true, 0);
        }
        root->setEditMode(false);
        viewMan.updateTimerChain();
        viewMan.setFocus(pane);
        viewMan.setWheel(pane, 2);
        pane->setDisposed(true, false); // still linked: it goes with the tree
    }
    // Every disposed control with a timer says so while the tree goes.
    const std::string printed = out.text();
    BOOST_TEST(printed.find("pane ViewMan->updateTimerChain();") != std::string::npos);
}

BOOST_AUTO_TEST_CASE(resetEditRoot_dropsEveryReferenceIntoTheOldSkin)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot();
    auto* c = makeSlotted(&viewMan, "c", true);
    root->addControl(c, QZ_ViewControl::kAllLayers, false);
    // Controls in edit mode are left out of the timer chain, so without this the timer check at
    // the end would pass for the wrong reason.
    c->setEditMode(false);
    viewMan.registerOverlay(c, true, 0);
    viewMan.setFocus(c);
    viewMan.setWheel(c, 5);
    viewMan.setNavigation(c, c);
    viewMan.setFirstSelected(c);
    viewMan.updateTimerChain();
    viewMan.resetEditRoot();
    BOOST_TEST(viewMan.getOverlay(0) == nullptr);
    BOOST_TEST(viewMan.getFocusControl() == nullptr);
    BOOST_TEST(viewMan.getWheelControl() == nullptr);
    BOOST_TEST(viewMan.getNavigationAnchor() == nullptr);
    BOOST_TEST(viewMan.getTextInputControl() == nullptr);
    BOOST_TEST(viewMan.getFirstSelected() == nullptr);
    BOOST_TEST(viewMan.getTimerChainHead() == nullptr);
}

BOOST_AUTO_TEST_CASE(destroyedSelectedControl_isTakenOutOfTheSelectionChain)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot();
    auto* a = makeSlotted(&viewMan, "a");
    auto* b = makeSlotted(&viewMan, "b");
    auto* c = makeSlotted(&viewMan, "c");
    for (ProbeControl* x : {a, b, c})
        root->addControl(x, QZ_ViewControl::kAllLayers, false);
    viewMan.setFirstSelected(a);
    a->setNextSelected(b);
    b->setNextSelected(c);
    b->unlink();
    // b is the middle link of a, b, c. Its destruction has to join a to c, since a would otherwise
    // point to freed memory. The selected state bit is not set on any of them, so the repair
    // cannot depend on it.
    delete b;
    BOOST_TEST(a->getNextSelected() == c);
}

// --- editor state ----------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(setEditMode_coversTheSubtreeAndTheLaterSiblingsOnly)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot();
    auto* before = makeSlotted(&viewMan, "before");
    auto* target = makeSlotted(&viewMan, "target");
    auto* child = makeSlotted(&viewMan, "child");
    auto* after = makeSlotted(&viewMan, "after");
    root->addControl(before, QZ_ViewControl::kAllLayers, false);
    root->addControl(target, QZ_ViewControl::kAllLayers, false);
    target->addControl(child, QZ_ViewControl::kAllLayers, false);
    root->addControl(after, QZ_ViewControl::kAllLayers, false);
    // The call starts at the middle child of the root, so one sibling lies before it and one after
    // it. Code that needs to change a single control sets the state bit directly, as the timer
    // chain test does.
    target->setEditMode(false);
    BOOST_TEST(before->isInEditMode());
    BOOST_TEST(!target->isInEditMode());
    BOOST_TEST(!child->isInEditMode());
    BOOST_TEST(!after->isInEditMode());
}

BOOST_DATA_TEST_CASE(setDisposed_takesTheLaterSiblingsOnlyWhenAsked, boost::unit_test::data::make({false, true}),
                     siblings)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot();
    auto* target = makeSlotted(&viewMan, "target");
    auto* child = makeSlotted(&viewMan, "child");
    auto* after = makeSlotted(&viewMan, "after");
    root->addControl(target, QZ_ViewControl::kAllLayers, false);
    target->addControl(child, QZ_ViewControl::kAllLayers, false);
    root->addControl(after, QZ_ViewControl::kAllLayers, false);
    // Children are covered in both samples. The second argument only decides about the siblings
    // that follow.
    target->setDisposed(true, siblings);
    BOOST_TEST(target->isDisposed());
    BOOST_TEST(child->isDisposed());
    BOOST_TEST(after->isDisposed() == siblings);
    target->setDisposed(false, true); // the tree goes with the view manager, not disposed
}

// --- messages ---------------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(message90_addsTheRegisteredSizeOfTheControlType)
{
    DrawViewMan viewMan;
    QZ_View_ControlsRegistrar::getRegistrar()->registerControlType(kTestPaneType, 321);
    QZ_ViewControl* pane = viewMan.createControl("Pane", nullptr);
    BOOST_REQUIRE(pane);
    // The second argument of createControl is null, and the control still gets a width of 100.
    BOOST_TEST(pane->getBounds().w == 100.0f);
    // Starts at 5 rather than 0 to show that the message adds to the total and does not overwrite
    // it: 5 + 321 = 326.
    std::int32_t total = 5;
    pane->receiveMessage(nullptr, 90, 0, &total);
    BOOST_TEST(total == 5 + 321);
    // The created control was never added to a tree, so the test has to delete it.
    delete pane;
}

BOOST_AUTO_TEST_CASE(message27_aSelectedControlAnswersWithTheValueAsType)
{
    DrawViewMan viewMan;
    ProbeControl asker(&viewMan, QZ_Rect{});
    ProbeControl selected(&viewMan, QZ_Rect{});
    ProbeControl idle(&viewMan, QZ_Rect{});
    // Replaces the whole state word, which also removes the edit mode bit that a new control
    // starts with.
    selected.setState(QZ_ControlState::kSelected);
    // The value 77 comes back as the number of the answer, so the asker chooses which message it
    // wants to hear. Only one answer may arrive, as the idle control stays silent.
    selected.receiveMessage(&asker, 27, 77, nullptr);
    idle.receiveMessage(&asker, 27, 77, nullptr);
    BOOST_TEST(asker.heard == (std::vector<int>{77}));
}

BOOST_AUTO_TEST_CASE(message30_onlyADisposedControlAnnouncesItsEnd)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot();
    auto* live = makeSlotted(&viewMan, "live");
    auto* disposed = makeSlotted(&viewMan, "disposed");
    auto* watcher = makeSlotted(&viewMan, "watcher");
    for (ProbeControl* c : {live, disposed, watcher})
        root->addControl(c, QZ_ViewControl::kAllLayers, false);
    disposed->setDisposed(true, false);
    live->receiveMessage(nullptr, 30, 0, nullptr);
    BOOST_TEST(count(watcher->heard, 31) == 0);
    disposed->receiveMessage(nullptr, 30, 0, nullptr);
    BOOST_TEST(count(watcher->heard, 31) == 1);
    // With the flag cleared, the control does not announce its end a second time when the tree is
    // destroyed.
    disposed->setDisposed(false, false);
}

BOOST_AUTO_TEST_CASE(message87_anInvisibleControlPassesItToItsParent)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot();
    auto* parent = makeSlotted(&viewMan, "parent");
    auto* child = makeSlotted(&viewMan, "child");
    root->addControl(parent, QZ_ViewControl::kAllLayers, false);
    parent->addControl(child, QZ_ViewControl::kAllLayers, false);
    child->receiveMessage(nullptr, 87, 5, nullptr);
    BOOST_TEST(count(parent->heard, 87) == 0); // visible: kept
    child->setVisible(false, QZ_ViewControl::kAllLayers, false);
    child->receiveMessage(nullptr, 87, 5, nullptr);
    BOOST_TEST(count(parent->heard, 87) == 1);
    // The parent receives the value 0, not the 5 that was sent to the child.
    BOOST_TEST(parent->heardValues.back() == 0);
}

BOOST_AUTO_TEST_CASE(message95_setsTheColourSlotOfTheValue)
{
    DrawViewMan viewMan;
    std::unique_ptr<ProbeControl> control(makeSlotted(&viewMan, "c"));
    QZ_Colour red(&viewMan, "red", 0xff0000ffu);
    // The value selects the slot and the data carries the colour, the same layout that message 37
    // uses for its report.
    control->receiveMessage(nullptr, 95, 2, &red);
    BOOST_TEST(control->getColour(2) == &red);
}

BOOST_AUTO_TEST_CASE(sendMessageTo_reachesTheTargetFromEverySelectedControl)
{
    DrawViewMan viewMan;
    ProbeControl target(&viewMan, QZ_Rect{});
    ProbeControl a(&viewMan, QZ_Rect{});
    ProbeControl b(&viewMan, QZ_Rect{});
    a.setNextSelected(&b);
    // The walk follows only the next pointers from the sender. Neither the state bit nor the view
    // manager's first selected control is set here, yet the target hears the message twice, once
    // each for a and b.
    a.sendMessageTo(&target, 44, 1, nullptr);
    BOOST_TEST(target.heard == (std::vector<int>{44, 44}));
    // b is destroyed before a because it was declared later, so the link has to be cut while both
    // still exist.
    a.setNextSelected(nullptr);
}

BOOST_AUTO_TEST_CASE(mouseWheel_goesUpToTheParent)
{
    struct WheelPane : ProbeControl
    {
        using ProbeControl::ProbeControl;
        // Packs both arguments into one number so that a single comparison checks them: an amount
        // of 2.0 with modifiers 1 gives 2 * 10 + 1 = 21.
        void mouseWheel(float amount, int modifiers) override { wheels.push_back(amount * 10 + modifiers); }
        std::vector<float> wheels;
    };
    DrawViewMan viewMan;
    auto* pane = new WheelPane(&viewMan, QZ_Rect{});
    auto* child = new ProbeControl(&viewMan, QZ_Rect{});
    pane->addChild(child);
    child->mouseWheel(2.0f, 1);
    QZ_ViewControl orphan(&viewMan, QZ_Rect{});
    // Without a parent the event has nowhere to go, and the call must simply return.
    orphan.mouseWheel(1.0f, 0);
    BOOST_TEST(pane->wheels == (std::vector<float>{21.0f}));
    delete pane;
}

// --- preferences --------------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(registerPreferences_storesDefaultsOnceAndListsSharedItemsOnce)
{
    // Both items are static because member functions of a local class cannot use automatic
    // variables of the enclosing function. The item list also stores their addresses.
    static QZ_PreferenceItem shared("", "Shade", "dark", 0, 1, nullptr, 0);
    static QZ_PreferenceItem own("", "Size", "12", 0, 0, nullptr, 0);
    static const ControlTypeInfo kType{"Shader", 10, 10, 0, nullptr, nullptr, 0};
    struct PrefControl : ProbeControl
    {
        using ProbeControl::ProbeControl;
        void getPreferenceItems(QZ_PreferenceItemList* list) override
        {
            // Both controls push the same two addresses, so without a check for duplicates the
            // list would end up with four entries instead of two.
            list->push_back(&shared);
            list->push_back(&own);
        }
        bool isPreferenceRegistered(const char* n) override { return std::strcmp(n, "Shade") == 0; }
    };
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot();
    auto* a = new PrefControl(&viewMan, QZ_Rect{}, "a");
    auto* b = new PrefControl(&viewMan, QZ_Rect{}, "b");
    // With a common type, both controls share the value stored under "Shader" and "Shade". "Size"
    // is stored under the name of each control instead.
    a->type = &kType;
    b->type = &kType;
    root->addControl(a, QZ_ViewControl::kAllLayers, false);
    root->addControl(b, QZ_ViewControl::kAllLayers, false);
    // Stored before the registration, so that the default "dark" meets an existing value and has
    // to leave it alone.
    viewMan.setPreference("Shader", "Shade", "light", 0, 1, false);

    QZ_PreferenceItemList items;
    root->registerPreferences(true, &items);
    BOOST_TEST(items.size() == 2u);
    BOOST_TEST(std::string(viewMan.getPreference("Shader", "Shade", 0)->value) == "light"); // kept
    // "Size" appears once in the list but is stored for each control separately, which is why a
    // and b are both checked.
    BOOST_TEST(std::string(viewMan.getPreference("a", "Size", 0)->value) == "12");
    BOOST_TEST(std::string(viewMan.getPreference("b", "Size", 0)->value) == "12");

    TraceCapture capture;
    root->unregisterPreferences(true);
    BOOST_TEST(capture.contains("unregister a from prefs"));
    BOOST_TEST(capture.contains("unregister b from prefs"));
}

BOOST_AUTO_TEST_SUITE_END()
