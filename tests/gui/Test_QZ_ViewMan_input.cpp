// The view manager's input: coordinates, refusals, mouse and wheel gestures, drops, keys and editor keys.
#include "HeadlessInputDriver.h"
#include "InputDoubles.h"
#include "TestSupport.h"

#include "QZ_PlatformHeadlessWindow.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cstring>
#include <memory>
#include <ostream>

using namespace InputDoubles;
using TestSupport::TraceCapture;

namespace
{
// A view manager over the recording core with a 200 x 100 root out of edit mode; controls
// made with `add` hang under the root and log into `log`.
struct InputRig
{
    // The view manager is given the core's address and makes the root, so the three members must
    // stay in this order.
    InputCore core;
    InputViewMan viewMan{&core};
    ControlDoubles::ProbeControl* root = viewMan.makeRoot();
    // All probes of a rig write into this one list, which makes the order of calls across several
    // controls comparable.
    std::vector<std::string> log;

    // Turns the skin editor off, so presses and keys take the path of normal use.
    InputRig() { viewMan.setEditor(false); }

    // Without a parent the control goes under the root. Edit mode is switched off after it has
    // joined, so it reacts like a control in use.
    InputProbe* add(const char* name, QZ_Rect r, QZ_ViewControl* parent = nullptr)
    {
        auto* c = new InputProbe(&viewMan, r, name, &log);
        (parent ? parent : root)->addControl(c, QZ_ViewControl::kAllLayers, false);
        c->setEditMode(false);
        return c;
    }
    // The view manager takes a pointer to two floats, and getControlAt writes the converted point
    // back through it. A fresh array per call keeps one conversion from feeding into the next.
    bool down(float x, float y, std::uint32_t modifiers = 0)
    {
        float p[2] = {x, y};
        return viewMan.handleMouseDown(p, modifiers);
    }
    void drag(float x, float y)
    {
        float p[2] = {x, y};
        viewMan.handleMouseDrag(p);
    }
    void up(float x, float y)
    {
        float p[2] = {x, y};
        viewMan.handleMouseUp(p);
    }
    void wheel(float x, float y, float amount, std::uint32_t modifiers = 0)
    {
        float p[2] = {x, y};
        viewMan.handleMouseWheel(p, modifiers, amount);
    }
    void doubleClick(float x, float y, std::uint32_t modifiers = 0)
    {
        float p[2] = {x, y};
        viewMan.handleDoubleClick(p, modifiers);
    }
    // Steps the timer by hand, so timeouts are counted in ticks and no real time has to pass.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            viewMan.onTimer();
    }
    // Both this and count compare whole lines, so the coordinates and modifiers in the text must
    // match as well.
    bool logged(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
    int count(const std::string& line) const { return static_cast<int>(std::count(log.begin(), log.end(), line)); }
};

// The skin editor's set-up: a root view as edit root under the root, holding the skin.
struct EditorRig : InputRig
{
    QZ_RootView* skinRoot = nullptr;
    InputProbe* skin = nullptr;

    // The base constructor has turned the editor off, so it is turned on here before the edit root
    // is set.
    EditorRig()
    {
        viewMan.setEditor(true);
        skinRoot = new QZ_RootView(&viewMan, QZ_Rect{0, 0, 200, 100});
        root->addControl(skinRoot, QZ_ViewControl::kAllLayers, false);
        viewMan.setEditRoot(skinRoot);
        skin = add("skin", QZ_Rect{0, 0, 200, 100}, skinRoot);
        skin->setContainer(true);
        // This has to come last. add() switches edit mode off on the skin, and setting it on the
        // root view reaches the skin below it.
        skinRoot->setEditMode(true);
    }
    // add() leaves the control in run mode, so edit mode is switched on again afterwards.
    InputProbe* addSkinControl(const char* name, QZ_Rect r)
    {
        InputProbe* c = add(name, r, skin);
        c->setEditMode(true);
        return c;
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(ViewManInput)

// --- coordinates -----------------------------------------------------------------------------------

struct PointCase
{
    // The origin and the point are given in window units, the expected pair in logical units.
    float scale;
    float originX, originY;
    float x, y;
    float expectX, expectY;
};
std::ostream& operator<<(std::ostream& os, const PointCase& c)
{
    return os << c.scale << " (" << c.x << "," << c.y << ")";
}
// The origin is subtracted, the rest is divided by the scale, and the result is rounded with
// halves going up. In the third row 15.4 - 10 is 5.4 and becomes 5, and 7.6 - 5 is 2.6 and becomes
// 3.
const PointCase kPointCases[] = {
    {2.0f, 0, 0, 101, 51, 51, 26},     // 50.5 and 25.5 go up
    {1.0f, 0, 0, 10.4f, 10.6f, 10, 11},
    {1.0f, 10, 5, 15.4f, 7.6f, 5, 3},  // the origin comes off first
    {0.8f, 0, 0, 100, 50, 125, 63},    // 62.5 goes up
    {2.0f, 20, 10, 21, 11, 1, 1},      // 0.5 goes up after the origin
};

BOOST_DATA_TEST_CASE(windowPoints_becomeRoundedLogicalPoints, boost::unit_test::data::make(kPointCases), c)
{
    InputRig rig;
    rig.viewMan.setScaleDirectly(c.scale);
    rig.viewMan.setWindowOrigin(c.originX, c.originY);
    float p[2] = {c.x, c.y};
    // Called for its side effect: it replaces the window point in p with the logical one. The
    // control it returns does not matter here.
    rig.viewMan.getControlAt(p);
    BOOST_TEST(p[0] == c.expectX);
    BOOST_TEST(p[1] == c.expectY);
}

// 101 / 2 is 50.5 and 51 / 2 is 25.5, which round to 51 and 26, the corner of the target. The
// neighbour ends at 50.5, so searching with the unrounded point could pick the wrong control.
BOOST_AUTO_TEST_CASE(clickAtScaleTwo_hitsTheControlUnderTheLogicalPoint)
{
    InputRig rig;
    rig.viewMan.setScaleDirectly(2.0f);
    InputProbe* target = rig.add("target", QZ_Rect{51, 26, 10, 10});
    rig.add("left", QZ_Rect{40, 26, 10.5f, 10});
    BOOST_TEST(rig.down(101, 51));
    BOOST_TEST(rig.viewMan.getFocusControl() == target);
    BOOST_TEST(rig.logged("target down 51 26 0"));
}

BOOST_AUTO_TEST_CASE(windowOrigin_isTakenRelativeToTheRoot)
{
    InputRig rig;
    // The root's own position comes off the window origin: 40 - 30 is 10 and 25 - 20 is 5. The
    // point 10 10 therefore becomes 0 5.
    rig.root->moveBy(30, 20, false, false);
    rig.viewMan.setWindowOrigin(40, 25);
    float p[2] = {10, 10};
    rig.viewMan.getControlAt(p);
    BOOST_TEST(p[0] == 0.0f);
    BOOST_TEST(p[1] == 5.0f);
}

// --- blocked rectangle and refusals ---------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(clickInsideTheBlockedRectangle_isRefusedAndKeepsTheFocus)
{
    InputRig rig;
    InputProbe* a = rig.add("a", QZ_Rect{0, 0, 50, 50});
    rig.add("b", QZ_Rect{100, 0, 50, 50});
    // A full click gives the focus to a, so that the refused press has something to leave
    // unchanged.
    BOOST_TEST(rig.down(0, 0));
    rig.up(0, 0);
    BOOST_TEST(rig.viewMan.getFocusControl() == a);

    // Covers exactly the area of b, so the refusal comes from the rectangle and not from an empty
    // spot.
    const QZ_Rect blocked{100, 0, 50, 50};
    rig.viewMan.setBlockedRect(&blocked);
    BOOST_TEST(!rig.down(150, 50)); // the edge counts as inside
    BOOST_TEST(rig.viewMan.getFocusControl() == a);
    // A refusal must also clear the mark for a running input event, or the next press would be
    // turned away as reentrant.
    BOOST_TEST(!rig.viewMan.isInInputEvent());
    // The lookup honours the rectangle too and finds nothing, although b lies under the point.
    float p[2] = {120, 10};
    BOOST_TEST(rig.viewMan.getControlAt(p) == nullptr);
}

// The name both labels the sample and picks the condition to set up. The trace is the line that
// tells the two refusals apart.
struct RefusalCase
{
    const char* name;
    const char* trace;
};
std::ostream& operator<<(std::ostream& os, const RefusalCase& c)
{
    return os << c.name;
}
const RefusalCase kRefusals[] = {
    {"pending script", "omg... handleMouseDown during timed setup"},
    {"no drawing", "omg... handleMouseDown during absolutelyNoDrawing"},
};

BOOST_DATA_TEST_CASE(mouseDownWhileTheSkinIsNotReady_isDroppedWithItsTrace, boost::unit_test::data::make(kRefusals),
                     c)
{
    InputRig rig;
    rig.add("a", QZ_Rect{0, 0, 50, 50});
    // The name is a char pointer, so its text is compared with strcmp. The operator == would
    // compare addresses.
    if (std::strcmp(c.name, "pending script") == 0)
        rig.viewMan.setPendingScript(0);
    else
        rig.viewMan.setAbsolutelyNoDrawing(true);
    TraceCapture trace;
    BOOST_TEST(!rig.down(10, 10));
    BOOST_TEST(trace.contains(c.trace));
    BOOST_TEST(rig.log.empty());
    BOOST_TEST(!rig.viewMan.isInInputEvent());
}

BOOST_AUTO_TEST_CASE(reentrantMouseDown_isRefusedWithATrace_notQueued)
{
    InputRig rig;
    InputProbe* a = rig.add("a", QZ_Rect{0, 0, 50, 50});
    // Starts as true, so that false afterwards proves that the nested press ran and was refused.
    bool inner = true;
    a->onMouseDown = [&] { inner = rig.down(20, 20); };
    TraceCapture trace;
    BOOST_TEST(rig.down(10, 10));
    BOOST_TEST(!inner);
    BOOST_TEST(trace.contains("not taking handleMouseDown Event"));
    BOOST_TEST(rig.count("a down 10 10 0") == 1);
    // The nested press leaves no line even after the outer one has returned, so it was dropped and
    // not held back for later.
    BOOST_TEST(rig.log.size() == 1u);
    BOOST_TEST(!rig.viewMan.isInInputEvent());
}

// The block covers more than its name says: the wheel, double clicks and keys are turned away as
// well as presses.
BOOST_AUTO_TEST_CASE(blockedMouse_takesNoEvents)
{
    InputRig rig;
    rig.add("a", QZ_Rect{0, 0, 50, 50});
    rig.viewMan.setMouseBlocked(true);
    BOOST_TEST(!rig.down(10, 10));
    rig.wheel(10, 10, 1);
    rig.doubleClick(10, 10);
    BOOST_TEST(!rig.viewMan.handleKeyEvent('a', 0));
    BOOST_TEST(rig.log.empty());
}

// --- press, drag, release -------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(pressDragRelease_reachTheFocusControlInLogicalPoints)
{
    // At scale 2 the window points are halved: 20 becomes 10, 300 becomes 150, and 41 is 20.5 and
    // becomes 21.
    InputRig rig;
    rig.viewMan.setScaleDirectly(2.0f);
    rig.add("a", QZ_Rect{0, 0, 50, 50});
    BOOST_TEST(rig.down(20, 20, 1));
    BOOST_TEST(rig.viewMan.isTracking());
    BOOST_TEST(rig.viewMan.getLastModifiers() == 1u);
    rig.drag(300, 40); // outside the control: the drag still goes to it
    rig.up(300, 41);
    // The modifier of the press does not carry over: the drag and the release arrive with 0.
    const std::vector<std::string> expected = {"a down 10 10 1", "a drag 150 20 0", "a up 150 21 0"};
    BOOST_TEST(rig.log == expected, boost::test_tools::per_element());
    BOOST_TEST(!rig.viewMan.isTracking());
    // The release closes the undo group, so that a whole gesture is undone in one step.
    BOOST_TEST(rig.viewMan.undoGroupCloses >= 1);
}

BOOST_AUTO_TEST_CASE(secondPressWithoutRelease_sendsTheInterruptedControlItsMouseUpFirst)
{
    InputRig rig;
    rig.add("a", QZ_Rect{0, 0, 50, 50});
    rig.add("b", QZ_Rect{100, 0, 50, 50});
    BOOST_TEST(rig.down(10, 10));
    TraceCapture trace;
    BOOST_TEST(rig.down(110, 10));
    // The missing release goes to a before b hears of the press. It carries the point of the new
    // press, 110 10, since no other is known.
    const std::vector<std::string> expected = {"a down 10 10 0", "a up 110 10 0", "b down 110 10 0"};
    BOOST_TEST(rig.log == expected, boost::test_tools::per_element());
    BOOST_TEST(trace.contains("dragging was interrupted. sending mouse up"));
}

// A control that returns false from its press does not start tracking. Later drags are dropped in
// silence, and the release leaves a trace.
BOOST_AUTO_TEST_CASE(pressThatTheControlRefuses_bringsNoDragsOrRelease)
{
    InputRig rig;
    InputProbe* a = rig.add("a", QZ_Rect{0, 0, 50, 50});
    a->takesMouse = false;
    BOOST_TEST(!rig.down(10, 10));
    TraceCapture trace;
    rig.drag(20, 20);
    rig.up(20, 20);
    BOOST_TEST(rig.log.size() == 1u);
    BOOST_TEST(trace.contains("MouseUp Without Tracking\n"));
}

BOOST_AUTO_TEST_CASE(dragInsideADrag_isRefusedWithATrace)
{
    InputRig rig;
    InputProbe* a = rig.add("a", QZ_Rect{0, 0, 50, 50});
    // The hook sends a second drag from inside the first one. Without a guard every nested drag
    // would start another one without end.
    a->onMouseDrag = [&] { rig.drag(30, 30); };
    rig.down(10, 10);
    TraceCapture trace;
    rig.drag(20, 20);
    BOOST_TEST(rig.count("a drag 20 20 0") == 1);
    BOOST_TEST(rig.count("a drag 30 30 0") == 0);
    BOOST_TEST(trace.contains("MOUSE DRAGS TWICE"));
    rig.drag(25, 25); // the guard is released afterwards
    BOOST_TEST(rig.count("a drag 25 25 0") == 1);
}

// The host is asked first when the control has a parameter. If it takes the click, the press
// returns false and the control does not hear of it.
BOOST_AUTO_TEST_CASE(hostThatTakesTheClick_keepsItFromTheControl)
{
    InputRig rig;
    InputProbe* a = rig.add("a", QZ_Rect{0, 0, 50, 50});
    // The control needs a port with a parameter behind it, since the host is asked about a
    // parameter and not about a control.
    a->withPort();
    a->connectParameterPort(0, rig.core.getParameterInfo(rig.core.knob, false));
    rig.core.hostTakesClicks = true;
    BOOST_TEST(!rig.down(10, 10, 4));
    BOOST_REQUIRE(rig.core.hostClicks.size() == 1u);
    BOOST_TEST(rig.core.hostClicks[0].first == rig.core.knob);
    BOOST_TEST(rig.core.hostClicks[0].second == 4);
    BOOST_TEST(rig.count("a down 10 10 4") == 0);

    rig.core.hostTakesClicks = false;
    BOOST_TEST(rig.down(10, 10));
    // A press that reaches the control also records its parameter as the last one used and counts
    // as one touch.
    BOOST_TEST(rig.viewMan.getLastParameter() == rig.core.getParameterInfo(rig.core.knob, false));
    BOOST_TEST(rig.viewMan.getParameterTouchCount() == 1);
}

// --- wheel ----------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(wheelGesture_endsTwentyTicksAfterItsLastStep)
{
    InputRig rig;
    InputProbe* a = rig.add("a", QZ_Rect{0, 0, 50, 50});
    a->setWheelEditable(true);
    // The amount is cut towards zero: 2.7 becomes 2 and, further down, -1.5 becomes -1 and not -2.
    rig.wheel(10, 10, 2.7f, 4);
    BOOST_TEST(rig.viewMan.getWheelControl() == a);
    rig.ticks(16); // 400 ms
    // This step starts the wait again. Counted from the first step, the gesture would end 4 ticks
    // from here instead of 20.
    rig.wheel(12, 12, -1.5f);
    // The second step belongs to the running gesture, so the control is not told of a new
    // beginning.
    BOOST_TEST(rig.count("a beginWheel") == 1);
    rig.ticks(19);
    BOOST_TEST(rig.count("a endWheel") == 0);
    rig.ticks(1); // 500 ms after the last step
    BOOST_TEST(rig.count("a endWheel") == 1);
    BOOST_TEST(rig.viewMan.getWheelControl() == nullptr);
    const std::vector<std::string> expected = {"a beginWheel", "a wheel 2 4", "a wheel -1 0", "a endWheel"};
    BOOST_TEST(rig.log == expected, boost::test_tools::per_element());
}

// One control holds the wheel at a time. A step over another control ends the gesture on the old
// one before the new one begins, and a press ends it without waiting for the timeout.
BOOST_AUTO_TEST_CASE(wheelLeavingItsControl_orAPress_endsTheGesture)
{
    InputRig rig;
    InputProbe* a = rig.add("a", QZ_Rect{0, 0, 50, 50});
    InputProbe* b = rig.add("b", QZ_Rect{100, 0, 50, 50});
    a->setWheelEditable(true);
    b->setWheelEditable(true);
    rig.wheel(10, 10, 1);
    rig.wheel(110, 10, 1);
    BOOST_TEST(rig.count("a endWheel") == 1);
    BOOST_TEST(rig.viewMan.getWheelControl() == b);
    rig.down(110, 10);
    BOOST_TEST(rig.count("b endWheel") == 1);
    BOOST_TEST(rig.viewMan.getWheelControl() == nullptr);
}

// This control is not wheel editable, so the view manager does not hold on to it. The second step
// therefore begins anew, and there is no gesture to time out.
BOOST_AUTO_TEST_CASE(wheelOnAControlThatDoesNotKeepIt_startsNoGesture)
{
    InputRig rig;
    rig.add("a", QZ_Rect{0, 0, 50, 50});
    rig.wheel(10, 10, 1);
    rig.wheel(10, 10, 1);
    BOOST_TEST(rig.count("a beginWheel") == 2);
    BOOST_TEST(rig.viewMan.getWheelControl() == nullptr);
}

// With the flag set, wheel steps leave the undo group open, so several steps can be undone
// together. With the flag cleared, the next step closes the group again.
BOOST_AUTO_TEST_CASE(wheelGroupOpenFlag_keepsTheUndoGroupOpenBetweenSteps)
{
    InputRig rig;
    InputProbe* a = rig.add("a", QZ_Rect{0, 0, 50, 50});
    a->setWheelEditable(true);
    rig.viewMan.setWheelUndoOpen(true);
    rig.wheel(10, 10, 1);
    rig.wheel(10, 10, 1);
    BOOST_TEST(rig.viewMan.undoGroupCloses == 0);
    rig.viewMan.setWheelUndoOpen(false);
    rig.wheel(10, 10, 1);
    BOOST_TEST(rig.viewMan.undoGroupCloses == 1);
}

// --- double click and text input ----------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(doubleClickInEditMode_renamesWithinTheNameField)
{
    InputRig rig;
    InputProbe* a = rig.add("a", QZ_Rect{0, 0, 50, 50});
    // Edit mode is what turns the double click into renaming. The control itself does not receive
    // it.
    a->setEditMode(true);
    rig.doubleClick(10, 10);
    BOOST_TEST(rig.viewMan.getTextInputControl() == a);
    // The text input writes straight into the control's name field, so its length limit is what
    // protects the memory behind that field.
    BOOST_TEST(rig.viewMan.getTextInputText() == a->getNameBuffer());
    // The dialog writes at most maxLength characters and a NUL: that must fit the field.
    const int maxLength = rig.viewMan.getTextInputMaxLength();
    BOOST_TEST(maxLength == QZ_GuiObject::kNameSize - 1);
    // Fills the field to the limit and adds the terminating zero behind it. The name is then 31
    // characters long, which with the zero makes 32 in all.
    std::memset(rig.viewMan.getTextInputText(), 'x', static_cast<std::size_t>(maxLength));
    rig.viewMan.getTextInputText()[maxLength] = 0;
    BOOST_TEST(std::strlen(a->getName()) == 31u);
    BOOST_TEST(rig.count("a double 10 10 0") == 0);
    BOOST_TEST(rig.viewMan.getTextInputDepth() == 1);
}

BOOST_AUTO_TEST_CASE(doubleClickOnALabelOrInNormalUse_goesToTheControl)
{
    // Static, because the control keeps a pointer to this record and uses it for as long as it
    // lives.
    static const ControlTypeInfo kLabelType{"Label", 50, 20, 0, nullptr, nullptr, 0};
    InputRig rig;
    rig.add("a", QZ_Rect{0, 0, 50, 50});
    InputProbe* label = rig.add("label", QZ_Rect{100, 0, 50, 20});
    label->type = &kLabelType;
    // The label is in edit mode as well, so its type is what makes the double click reach it and
    // not open a rename.
    label->setEditMode(true);
    rig.doubleClick(10, 10, 8);
    rig.doubleClick(110, 10);
    BOOST_TEST(rig.count("a double 10 10 8") == 1);
    BOOST_TEST(rig.count("label double 110 10 0") == 1);
    BOOST_TEST(rig.viewMan.getTextInputControl() == nullptr);
    BOOST_TEST(!rig.viewMan.isInInputEvent());
}

BOOST_AUTO_TEST_CASE(endOfTextInput_handsTheWholePointerBackInMessage58)
{
    InputRig rig;
    InputProbe* a = rig.add("a", QZ_Rect{0, 0, 50, 50});
    // The test owns this buffer, and the input merely points at it. 63 characters and the final
    // zero fill its 64 bytes.
    auto buffer = std::make_unique<char[]>(64);
    rig.viewMan.beginTextInput(a, 63, buffer.get(), buffer.get(), true);
    TraceCapture trace;
    rig.viewMan.abortTextInput();
    BOOST_REQUIRE(!a->heard.empty());
    BOOST_TEST(a->heard.back() == 58);
    // Message 58 returns the same address that was passed in, so the receiver can read the text or
    // release the buffer.
    BOOST_TEST(a->heardData.back() == static_cast<void*>(buffer.get()));
    BOOST_TEST(rig.viewMan.getTextInputControl() == nullptr);
    BOOST_TEST(rig.viewMan.getTextInputText() == nullptr);
    BOOST_TEST(rig.viewMan.getTextInputValue() == nullptr);
    BOOST_TEST(rig.viewMan.getTextInputDepth() == 0);
    BOOST_TEST(trace.contains("QZ_ViewMan::abortTextInput()"));
    BOOST_TEST(trace.contains("QZ_ViewMan::abortTextInput called"));

    // A second abort finds no control. It must neither lower the depth below 0 nor send the
    // message again.
    rig.viewMan.abortTextInput(); // never below 0, nothing sent
    BOOST_TEST(rig.viewMan.getTextInputDepth() == 0);
    BOOST_TEST(std::count(a->heard.begin(), a->heard.end(), 58) == 1);
}

// --- drops ------------------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(dragOver_movesTheFocusAndAnswersForTheControlUnderThePoint)
{
    // The two drop answers and the leave answers differ, so each result shows which control gave
    // it and through which call.
    InputRig rig;
    InputProbe* a = rig.add("a", QZ_Rect{0, 0, 50, 50});
    InputProbe* b = rig.add("b", QZ_Rect{100, 0, 50, 50});
    a->dropAnswer = 1;
    a->leaveAnswer = 7;
    b->dropAnswer = 2;
    float p1[2] = {10, 10};
    BOOST_TEST(rig.viewMan.handleDragOver(p1, 1, 3) == 1);
    float p2[2] = {110, 10};
    // Moving on to b makes a hear the leave, but the result is b's answer 2 and not a's leave
    // answer 7.
    BOOST_TEST(rig.viewMan.handleDragOver(p2, 1, 3) == 2);
    BOOST_TEST(rig.logged("a dragLeave"));
    BOOST_TEST(rig.viewMan.getFocusControl() == b);
    // y 150 is below the root, which is 100 high, so the point hits no control.
    float p3[2] = {10, 150};
    b->leaveAnswer = 9;
    BOOST_TEST(rig.viewMan.handleDragOver(p3, 1, -1) == 9); // nothing hit: the old control's answer
    BOOST_TEST(rig.viewMan.getFocusControl() == nullptr);
    float p4[2] = {10, 150};
    // The previous call has taken the focus away, so no control is left to answer and the result
    // is 0.
    BOOST_TEST(rig.viewMan.handleDragOver(p4, 1, -1) == 0);
}

BOOST_AUTO_TEST_CASE(drop_deliversItsBytesThenLeaves)
{
    InputRig rig;
    InputProbe* a = rig.add("a", QZ_Rect{0, 0, 50, 50});
    const char bytes[] = "MThd";
    float p[2] = {10, 10};
    // The size 4 leaves out the zero that ends the string, since a drop carries plain bytes.
    rig.viewMan.handleDrop(p, 0, 2, 4, bytes);
    // The leave follows the drop, so a control that shows a drop mark has its cue to remove it.
    const std::vector<std::string> expected = {"a drop 10 10 2", "a dragLeave"};
    BOOST_TEST(rig.log == expected, boost::test_tools::per_element());
    // The control receives the caller's own pointer, so the bytes have to stay alive during the
    // call.
    BOOST_TEST(a->dropData == static_cast<const void*>(bytes));
    BOOST_TEST(a->dropSize == 4);
}

// --- arrow navigation -----------------------------------------------------------------------------------------------

namespace
{
// Row band of A is y 35..65; C lies in B's band but not in A's; F lies above E, G above A.
struct NavigationRig : InputRig
{
    // The centres decide. A's centre is at y 50, and the band reaches 15 to either side. B's
    // centre 62, D's 50 and E's 54 are inside. C spans 60..80 and overlaps the band, but its
    // centre 70 is outside. B's band would be 47..77 and would let C in.
    InputProbe* a = target("A", {0, 40, 20, 20});
    InputProbe* b = target("B", {30, 52, 20, 20});
    InputProbe* c = target("C", {55, 60, 20, 20});
    InputProbe* d = target("D", {60, 40, 20, 20});
    InputProbe* e = target("E", {90, 44, 20, 20});
    InputProbe* f = target("F", {90, 0, 20, 20});
    InputProbe* g = target("G", {0, 0, 20, 20});

    // Refusing the mouse matters: a press then moves the focus without starting to track, and keys
    // are refused while tracking is on.
    InputProbe* target(const char* name, QZ_Rect r)
    {
        InputProbe* p = add(name, r);
        p->keyTarget = true;
        p->takesMouse = false;
        return p;
    }
    bool key(int code) { return viewMan.handleKeyEvent(code, 0); }
};
} // namespace

BOOST_AUTO_TEST_CASE(rightPresses_keepTheRowBandOfTheAnchor_andUpTakesANewAnchor)
{
    NavigationRig rig;
    rig.down(10, 50);
    BOOST_REQUIRE(rig.viewMan.getFocusControl() == rig.a);
    TraceCapture trace;
    // The codes are 28 for left, 29 for right, 30 for up and 31 for down.
    BOOST_TEST(rig.key(29));
    BOOST_TEST(rig.viewMan.getFocusControl() == rig.b);
    BOOST_TEST(rig.key(29));
    BOOST_TEST(rig.viewMan.getFocusControl() == rig.d); // C is nearer but outside A's band
    BOOST_TEST(rig.key(29));
    BOOST_TEST(rig.viewMan.getFocusControl() == rig.e);
    // The anchor stays at the first control for as long as the direction stays on one axis, so a
    // row of presses does not drift downwards.
    BOOST_TEST(rig.viewMan.getNavigationAnchor() == rig.a);
    BOOST_TEST(rig.key(30));
    BOOST_TEST(rig.viewMan.getFocusControl() == rig.f); // G would be above the old anchor
    // Turning from right to up changes the axis, and the control in focus becomes the new anchor.
    // F stands directly above E at x 90, while G would be the hit above A.
    BOOST_TEST(rig.viewMan.getNavigationAnchor() == rig.e);
    BOOST_TEST(rig.viewMan.getNavigationAxis() == 2);
    BOOST_TEST(trace.contains("nearest is E"));
}

BOOST_AUTO_TEST_CASE(navigationWithNothingInTheArea_passesTheKeyToTheKeyHandler)
{
    NavigationRig rig;
    auto* handler = new InputProbe(&rig.viewMan, QZ_Rect{300, 300, 1, 1}, "handler", &rig.log);
    // The flag is set before the control joins the tree, so that it can be found as the key
    // handler when it is added.
    handler->keyHandlerFlag = true;
    rig.root->addControl(handler, QZ_ViewControl::kAllLayers, false);
    rig.down(10, 10); // G: nothing lies to its left
    // The arrow counts as handled although the focus stays where it was, and the handler still
    // gets to see it.
    BOOST_TEST(rig.key(28));
    BOOST_TEST(rig.viewMan.getFocusControl() == rig.g);
    BOOST_TEST(rig.logged("handler key 28 0"));
    BOOST_TEST(!rig.key('q')); // any other key goes to the handler, which refuses it
    BOOST_TEST(rig.logged("handler key 113 0"));
    // The failed search leaves no axis set, so the next arrow press takes a new anchor.
    BOOST_TEST(rig.viewMan.getNavigationAxis() == 0);
}

// The control in focus is asked before the view manager navigates. If it takes the arrow for
// itself, the focus stays.
BOOST_AUTO_TEST_CASE(focusControlThatTakesTheKey_stopsNavigation)
{
    NavigationRig rig;
    rig.down(10, 50);
    rig.a->takesKeys = true;
    BOOST_TEST(rig.key(29));
    BOOST_TEST(rig.viewMan.getFocusControl() == rig.a);
}

// With B hidden the search goes on to D. C is nearer but is still outside the band of A.
BOOST_AUTO_TEST_CASE(hiddenControls_andTheirChildren_areNotNavigatedTo)
{
    NavigationRig rig;
    rig.b->setVisible(false, QZ_ViewControl::kAllLayers, false);
    rig.down(10, 50);
    BOOST_TEST(rig.key(29));
    BOOST_TEST(rig.viewMan.getFocusControl() == rig.d);
}

BOOST_AUTO_TEST_CASE(navigatedControl_getsItsValueSentAgain)
{
    NavigationRig rig;
    rig.b->withPort();
    rig.b->connectParameterPort(0, rig.core.getParameterInfo(rig.core.knob, false));
    rig.down(10, 50);
    // Clears what connecting and pressing may have sent, so the one call left comes from the
    // navigation.
    rig.core.setCalls.clear();
    rig.key(29);
    BOOST_REQUIRE(rig.core.setCalls.size() == 1u);
    BOOST_TEST(rig.core.setCalls[0].first == rig.core.knob);
    // The value sent is the parameter's present one, 5, so arriving at a control by key does not
    // change it.
    BOOST_TEST(rig.core.setCalls[0].second == 5.0f);
}

BOOST_AUTO_TEST_CASE(keysWhileMousing_areRefusedWithAConsoleLine)
{
    NavigationRig rig;
    // Now the press is accepted, and without a release the view manager goes on tracking, which is
    // what blocks the key.
    rig.a->takesMouse = true;
    rig.down(10, 50);
    TraceCapture trace;
    BOOST_TEST(!rig.key(29));
    BOOST_TEST(trace.contains("\nno key events while mousing please!\n"));
    BOOST_TEST(rig.viewMan.getFocusControl() == rig.a);
}

BOOST_AUTO_TEST_CASE(reentrantKey_isRefusedWithATrace)
{
    NavigationRig rig;
    rig.down(10, 50);
    bool inner = true;
    // Calls back into the view manager from its own key handler. It returns true itself, so the
    // outer key counts as handled even though the inner one is refused.
    struct Reenter : InputProbe
    {
        using InputProbe::InputProbe;
        bool keyDown(int key, int modifiers) override
        {
            *inner = viewMan->handleKeyEvent(key, static_cast<std::uint32_t>(modifiers));
            return true;
        }
        bool* inner = nullptr;
    };
    // It hangs under the root at a spot of its own, and refusing the mouse lets the press give it
    // the focus without tracking.
    auto* r = new Reenter(&rig.viewMan, QZ_Rect{150, 80, 10, 10}, "re", &rig.log);
    r->inner = &inner;
    r->takesMouse = false;
    rig.root->addControl(r, QZ_ViewControl::kAllLayers, false);
    r->setEditMode(false);
    rig.down(155, 85);
    TraceCapture trace;
    BOOST_TEST(rig.key('k'));
    BOOST_TEST(!inner);
    BOOST_TEST(trace.contains("not taking Key Event"));
    BOOST_TEST(!rig.viewMan.isInInputEvent());
}

// The modifier 8 turns u and r into undo and redo, and each press calls its action once.
BOOST_AUTO_TEST_CASE(altR_andAltU_redoAndUndo)
{
    InputRig rig;
    BOOST_TEST(rig.viewMan.handleKeyEvent('u', 8));
    BOOST_TEST(rig.viewMan.handleKeyEvent('r', 8));
    BOOST_TEST(rig.viewMan.undoCalls == 1);
    BOOST_TEST(rig.viewMan.redoCalls == 1);
}

// --- the skin editor -----------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(editorFirstClick_onlySelects_whenFirstClickIsOn)
{
    EditorRig rig;
    InputProbe* k = rig.addSkinControl("k", QZ_Rect{10, 10, 20, 20});
    // This bit lets a control receive presses while it is being edited. Without it the check on
    // the down line would prove nothing about the first click.
    k->setState(k->getState() | QZ_ControlState::kMouseInEditMode);
    BOOST_TEST(rig.down(15, 15));
    BOOST_TEST(k->isSelected());
    BOOST_TEST(rig.viewMan.getFirstSelected() == k);
    BOOST_TEST(rig.count("k down 15 15 0") == 0); // the first click only selects
    rig.up(15, 15);

    // The key switches the option off. The release before it is needed, since keys are refused
    // while the mouse is held.
    BOOST_TEST(rig.viewMan.handleKeyEvent('f', 0));
    BOOST_TEST(!rig.viewMan.isFirstClick());
    InputProbe* m = rig.addSkinControl("m", QZ_Rect{50, 10, 20, 20});
    m->setState(m->getState() | QZ_ControlState::kMouseInEditMode);
    rig.down(55, 15);
    BOOST_TEST(m->isSelected());
    // A plain press replaces the selection, so the control that was selected before has to lose
    // it.
    BOOST_TEST(!k->isSelected());
    BOOST_TEST(rig.count("m down 55 15 0") == 1); // selected and handed the press at once
}

BOOST_AUTO_TEST_CASE(clickOnThePage_clearsTheSelection_andStartsNoSelectionDrag)
{
    EditorRig rig;
    InputProbe* a = rig.addSkinControl("a", QZ_Rect{10, 10, 20, 20});
    rig.viewMan.selectControl(a, true);
    // The skin control fills the page: make room for a click on the root view itself.
    rig.skin->setBounds(QZ_Rect{0, 0, 100, 50});
    // The press is not taken, and so no tracking starts, but it still moves the focus to the root
    // view and empties the selection.
    BOOST_TEST(!rig.down(150, 80));
    BOOST_TEST(rig.viewMan.getFocusControl() == rig.skinRoot);
    BOOST_TEST(!a->isSelected());
    BOOST_TEST(rig.viewMan.getFirstSelected() == nullptr);
    BOOST_TEST(!rig.viewMan.isTracking());
}

namespace
{
// The clone is made through a plain function pointer, which cannot carry a rig's log along. Clones
// therefore write into this shared list, which outlives a single case and has to be emptied before
// use.
std::vector<std::string>& copyLog()
{
    static std::vector<std::string> log;
    return log;
}
// Stands in as the factory of a control. A null rectangle gives an empty one, and the clone gets
// the same factory so that it can be cloned in turn.
QZ_ViewControl* makeCopy(QZ_Object* parent, const QZ_Rect* r)
{
    auto* c = new InputProbe(dynamic_cast<QZ_ViewMan*>(parent), r ? *r : QZ_Rect{}, "copy", &copyLog());
    c->setFactory(&makeCopy);
    return c;
}
} // namespace

BOOST_AUTO_TEST_CASE(controlClickInTheEditor_clonesTheSelection_andTheCloneTakesThePress)
{
    EditorRig rig;
    copyLog().clear();
    InputProbe* a = rig.addSkinControl("a", QZ_Rect{10, 10, 20, 20});
    a->setFactory(&makeCopy);
    a->setState(a->getState() | QZ_ControlState::kMouseInEditMode);
    rig.viewMan.selectControl(a, true);
    // The modifiers 4 and 8 add up to the 12 in the expected log lines.
    rig.down(15, 15, 4 | 8);
    QZ_ViewControl* copy = rig.viewMan.getFocusControl();
    BOOST_REQUIRE(copy != nullptr);
    BOOST_TEST(copy != a);
    BOOST_TEST(copy->getPrototype() == a);
    // The selection moves from the original to the clone, so a drag that follows moves the copy
    // and leaves the original in place.
    BOOST_TEST(!a->isSelected());
    BOOST_TEST(rig.viewMan.getFirstSelected() == copy);
    BOOST_TEST(std::count(copyLog().begin(), copyLog().end(), "copy down 15 15 12") == 1);
    // The press is redirected as a whole: the clone gets it once, and the original does not see
    // it.
    BOOST_TEST(rig.count("a down 15 15 12") == 0);
    // The mark for cloning must be gone once the press has been handled, or a later press would
    // still count as part of it.
    BOOST_TEST(!rig.viewMan.isCloneDragging());
    BOOST_TEST(!rig.viewMan.isInInputEvent());
}

// The first press sets the direction for the whole drag. Starting on an unselected control selects
// what the drag crosses, and starting on a selected one deselects it.
BOOST_AUTO_TEST_CASE(shiftClickAndDrag_selectOrDeselectSiblings)
{
    EditorRig rig;
    InputProbe* a = rig.addSkinControl("a", QZ_Rect{10, 10, 20, 20});
    InputProbe* b = rig.addSkinControl("b", QZ_Rect{40, 10, 20, 20});
    InputProbe* c = rig.addSkinControl("c", QZ_Rect{70, 10, 20, 20});
    BOOST_TEST(rig.down(15, 15, 1));
    // Each drag point lies inside the next control, so one step per control is enough to reach it.
    rig.drag(45, 15);
    rig.drag(75, 15);
    rig.up(75, 15);
    BOOST_TEST(a->isSelected());
    BOOST_TEST(b->isSelected());
    BOOST_TEST(c->isSelected());
    BOOST_TEST(rig.viewMan.hasMultipleSelection());
    BOOST_TEST(rig.logged("a inspector"));

    // Shift on a selected control deselects it, and the drag deselects too.
    BOOST_TEST(rig.down(75, 15, 1));
    rig.drag(45, 15);
    rig.up(45, 15);
    BOOST_TEST(a->isSelected());
    // The second drag starts at c and runs over b, so both lose the selection. It does not reach
    // a, which is left as the single selected control.
    BOOST_TEST(!b->isSelected());
    BOOST_TEST(!c->isSelected());
    BOOST_TEST(rig.viewMan.getFirstSelected() == a);
    BOOST_TEST(!rig.viewMan.hasMultipleSelection());
}

// The point 500 500 is outside the root, so the lookup finds no control. The drag must pass over
// that and keep the selection it has.
BOOST_AUTO_TEST_CASE(selectionDragOverNothing_tracesAndChangesNothing)
{
    EditorRig rig;
    InputProbe* a = rig.addSkinControl("a", QZ_Rect{10, 10, 20, 20});
    rig.down(15, 15, 1);
    TraceCapture trace;
    rig.drag(500, 500);
    BOOST_TEST(trace.contains("nControl = NULL"));
    BOOST_TEST(a->isSelected());
}

BOOST_AUTO_TEST_CASE(arrowKeysInTheEditor_moveTheSelectionInOneUndoGroup)
{
    EditorRig rig;
    InputProbe* a = rig.addSkinControl("a", QZ_Rect{10, 10, 20, 20});
    rig.viewMan.selectControl(a, true);
    // Each press moves the selection by one unit: two to the right take x from 10 to 12, and one
    // down takes y from 10 to 11.
    BOOST_TEST(rig.viewMan.handleKeyEvent(29, 0));
    BOOST_TEST(rig.viewMan.handleKeyEvent(29, 0));
    BOOST_TEST(rig.viewMan.handleKeyEvent(31, 0));
    BOOST_TEST(a->getBounds().x == 12.0f);
    BOOST_TEST(a->getBounds().y == 11.0f);
    // Three presses save the old position once, so a single undo takes back the whole series.
    BOOST_TEST(rig.count("a undo move 1") == 1);
    BOOST_TEST(rig.viewMan.isKeyMoveUndoOpen());
    rig.viewMan.setFocusControl(nullptr); // a focus change closes the group
    BOOST_TEST(!rig.viewMan.isKeyMoveUndoOpen());

    rig.viewMan.selectControl(nullptr, false);
    // Without a selection there is nothing to move, and the key is reported as not handled.
    BOOST_TEST(!rig.viewMan.handleKeyEvent(28, 0));
}

// With nothing selected the key is reported as not handled. Otherwise the control is told to
// delete itself and leaves the selection.
BOOST_AUTO_TEST_CASE(backspaceInTheEditor_deletesTheSelection)
{
    EditorRig rig;
    InputProbe* a = rig.addSkinControl("a", QZ_Rect{10, 10, 20, 20});
    BOOST_TEST(!rig.viewMan.handleKeyEvent(8, 0));
    rig.viewMan.selectControl(a, true);
    BOOST_TEST(rig.viewMan.handleKeyEvent(8, 0));
    BOOST_TEST(rig.logged("a delete"));
    BOOST_TEST(rig.viewMan.getFirstSelected() == nullptr);
    BOOST_TEST(!a->isSelected());
}

BOOST_AUTO_TEST_CASE(tabInTheEditor_selectsTheNextVisibleSibling_aroundTheRing)
{
    EditorRig rig;
    InputProbe* a = rig.addSkinControl("a", QZ_Rect{10, 10, 20, 20});
    InputProbe* b = rig.addSkinControl("b", QZ_Rect{40, 10, 20, 20});
    InputProbe* c = rig.addSkinControl("c", QZ_Rect{70, 10, 20, 20});
    // The walk has to pass over the hidden b, so tab goes from a to c and then around the end back
    // to a.
    b->setVisible(false, QZ_ViewControl::kAllLayers, false);
    rig.viewMan.selectControl(a, true);
    BOOST_TEST(rig.viewMan.handleKeyEvent(9, 0));
    BOOST_TEST(c->isSelected());
    BOOST_TEST(!a->isSelected());
    BOOST_TEST(rig.viewMan.handleKeyEvent(9, 0));
    BOOST_TEST(a->isSelected());

    // Alone and hidden siblings: the walk comes back and ends.
    c->setVisible(false, QZ_ViewControl::kAllLayers, false);
    BOOST_TEST(!rig.viewMan.handleKeyEvent(9, 0));
    a->setVisible(false, QZ_ViewControl::kAllLayers, false);
    // Now no sibling is visible, not even the one the walk starts from. It must still stop after
    // one round and not search on forever.
    BOOST_TEST(!rig.viewMan.handleKeyEvent(9, 0));
}

BOOST_AUTO_TEST_CASE(escape_switchesBetweenEditAndRun)
{
    EditorRig rig;
    BOOST_TEST(rig.skin->isInEditMode());
    // The view manager keeps its own edit flag beside the state of the controls. The rig has set
    // only the controls, so the flag is brought in line before the key switches both.
    rig.viewMan.setEditModeFlag(true);
    BOOST_TEST(rig.viewMan.handleKeyEvent(27, 0));
    BOOST_TEST(!rig.skin->isInEditMode());
    BOOST_TEST(!rig.viewMan.isEditMode());
    BOOST_TEST(rig.viewMan.handleKeyEvent(27, 0));
    BOOST_TEST(rig.skin->isInEditMode());
    BOOST_TEST(rig.viewMan.isEditMode());
}

BOOST_AUTO_TEST_CASE(editorKeys_flipTheOptions_andFReturnsWithoutClosing)
{
    EditorRig rig;
    BOOST_TEST(rig.viewMan.handleKeyEvent('h', 0));
    BOOST_TEST(!rig.viewMan.isConstructionHistoryOn());
    // Taken after the h key, so the comparison covers the f key alone.
    const int closes = rig.viewMan.undoGroupCloses;
    BOOST_TEST(rig.viewMan.handleKeyEvent('f', 0));
    BOOST_TEST(rig.viewMan.undoGroupCloses == closes);
    BOOST_TEST(rig.viewMan.handleKeyEvent('f', 0));
    BOOST_TEST(rig.viewMan.isFirstClick());
}

BOOST_AUTO_TEST_CASE(gKey_togglesTheGridOfTheEditRoot)
{
    EditorRig rig;
    BOOST_TEST(rig.viewMan.handleKeyEvent('g', 0));
    BOOST_TEST(rig.skinRoot->gridOn == 1);
    BOOST_TEST(std::string(rig.viewMan.getInfoLine(0)->title) == "Grid ON");
    rig.viewMan.setEditRoot(nullptr);
    BOOST_TEST(!rig.viewMan.handleKeyEvent('g', 0));
}

// An empty console text means that no message is checked for the missing pane.
struct ToolPaneCase
{
    int key;
    const char* pane;
    const char* console;
};
std::ostream& operator<<(std::ostream& os, const ToolPaneCase& c)
{
    return os << c.key << " " << c.pane;
}
// Upper and lower case are different keys here: C and c, and likewise L and l, open different
// panes.
const ToolPaneCase kToolPanes[] = {
    {'C', "*i*Colours", "no ColoursPane detected!\n"},
    {'L', "*i*CompLayerPane", "no CompositeLab detected!\n"},
    {'c', "*i*GradientLab", "no colourlab detected!\n"},
    {'l', "*i*CompLayerMan", "no CompositeLayers detected!\n"},
    {'s', "editShapeLabPane", ""},
    {'t', "*i*TreeViewPane", ""},
};

BOOST_DATA_TEST_CASE(toolPaneKeys_toggleTheirPane_orSayItIsMissing, boost::unit_test::data::make(kToolPanes), c)
{
    EditorRig rig;
    {
        // Held in a block of its own, so the capture ends before the pane exists and covers just
        // the failed attempt.
        TraceCapture trace;
        BOOST_TEST(!rig.viewMan.handleKeyEvent(c.key, 0));
        // Looks at the first character, which is zero for an empty text.
        if (*c.console)
            BOOST_TEST(trace.contains(c.console));
    }
    InputProbe* pane = rig.add(c.pane, QZ_Rect{0, 0, 40, 40});
    // Gives the pane a later sibling. Without it the pane would be last from the start, and the
    // check for the move would pass on its own.
    rig.add("after", QZ_Rect{0, 0, 1, 1});
    // Hidden first, so that the first press has to show the pane and the second one has to hide
    // it.
    pane->setVisible(false, QZ_ViewControl::kAllLayers, false);
    BOOST_TEST(rig.viewMan.handleKeyEvent(c.key, 0));
    BOOST_TEST(pane->isVisible(true));
    BOOST_TEST(pane->getOverlayLevel() == 100);
    BOOST_TEST(pane->getNext() == nullptr); // moved to the end of its siblings
    BOOST_TEST(rig.viewMan.handleKeyEvent(c.key, 0));
    BOOST_TEST(!pane->isVisible(true));
}

BOOST_AUTO_TEST_CASE(inspectorKey_showsItOnTopAndBindsTheEditRoot)
{
    EditorRig rig;
    // No inspector is in the tree yet, so the key finds nothing to show and is not handled.
    BOOST_TEST(!rig.viewMan.handleKeyEvent('i', 0));
    InputProbe* inspector = rig.add("*i*Inspector", QZ_Rect{0, 0, 40, 40});
    inspector->setVisible(false, QZ_ViewControl::kAllLayers, false);
    // Notes each message and passes it on to the base class, so the root view still behaves as it
    // would without the recording.
    struct Heard : QZ_RootView
    {
        using QZ_RootView::QZ_RootView;
        void receiveMessage(QZ_Object* s, int t, int v, void* d) override
        {
            types.push_back(t);
            data.push_back(d);
            QZ_RootView::receiveMessage(s, t, v, d);
        }
        std::vector<int> types;
        std::vector<void*> data;
    };
    auto* edit = new Heard(&rig.viewMan, QZ_Rect{0, 0, 10, 10});
    rig.root->addControl(edit, QZ_ViewControl::kAllLayers, false);
    // The new root view has to be the edit root before the key is pressed, because that is where
    // the message goes.
    rig.viewMan.setEditRoot(edit);
    BOOST_TEST(rig.viewMan.handleKeyEvent('i', 0));
    BOOST_TEST(inspector->isVisible(true));
    BOOST_TEST(inspector->getOverlayLevel() == 100);
    // Message 63 goes out when the inspector is shown. The count is still 1 after the next press,
    // so hiding sends nothing.
    BOOST_REQUIRE(std::count(edit->types.begin(), edit->types.end(), 63) == 1);
    BOOST_TEST(rig.viewMan.handleKeyEvent('i', 0));
    BOOST_TEST(!inspector->isVisible(true));
    BOOST_TEST(std::count(edit->types.begin(), edit->types.end(), 63) == 1);

    TraceCapture trace;
    BOOST_TEST(!rig.viewMan.handleKeyEvent('x', 0));
    BOOST_TEST(trace.contains("no XForms tool available"));
}

BOOST_AUTO_TEST_CASE(otherKeysInTheEditor_goToTheFocusControl)
{
    EditorRig rig;
    InputProbe* a = rig.addSkinControl("a", QZ_Rect{10, 10, 20, 20});
    // The key q has no meaning of its own in the editor. It is passed on with its modifiers, and
    // the control's answer becomes the result.
    a->takesKeys = true;
    rig.viewMan.setFocusControl(a);
    BOOST_TEST(rig.viewMan.handleKeyEvent('q', 2));
    BOOST_TEST(rig.logged("a key 113 2"));
}

// Four selections are refused in turn: a locked, a fixed and an immutable control, and the edit
// root itself. The chain must stay empty, and the immutable one leaves a trace.
BOOST_AUTO_TEST_CASE(selectControl_leavesLockedFixedAndImmutableControlsAlone)
{
    EditorRig rig;
    InputProbe* locked = rig.addSkinControl("locked", QZ_Rect{10, 10, 20, 20});
    InputProbe* fixed = rig.addSkinControl("fixed", QZ_Rect{40, 10, 20, 20});
    InputProbe* frozen = rig.addSkinControl("frozen", QZ_Rect{70, 10, 20, 20});
    locked->setState(locked->getState() | QZ_ControlState::kLocked);
    fixed->setState(fixed->getState() | QZ_ControlState::kFixed);
    frozen->setFlags(false, true, false);
    TraceCapture trace;
    rig.viewMan.selectControl(locked, true);
    rig.viewMan.selectControl(fixed, true);
    rig.viewMan.selectControl(frozen, true);
    rig.viewMan.selectControl(rig.skinRoot, true);
    BOOST_TEST(rig.viewMan.getFirstSelected() == nullptr);
    BOOST_TEST(trace.contains("Can't select immutable control"));
}

BOOST_AUTO_TEST_CASE(selectionChain_linksOnlyOutermostSelectedControls_inTreeOrder)
{
    EditorRig rig;
    InputProbe* inner = rig.addSkinControl("inner", QZ_Rect{0, 0, 10, 10});
    InputProbe* deep = rig.add("deep", QZ_Rect{5, 5, 2, 2}, inner);
    InputProbe* last = rig.addSkinControl("last", QZ_Rect{120, 0, 10, 10});
    // `inner` sits under the skin, `deep` under `inner`: select deep, last and pane.
    rig.viewMan.selectControl(deep, true);
    rig.viewMan.selectControl(last, true);
    BOOST_TEST(rig.viewMan.getFirstSelected() == deep);
    // The chain runs in the order of the tree: deep sits below the first child of the skin, and
    // last is a later child.
    BOOST_TEST(deep->getNextSelected() == last);
    rig.viewMan.selectControl(inner, true);
    // Selecting inner takes its place over deep in the chain. A step that walks the chain would
    // otherwise treat deep twice, once by itself and once with its parent.
    BOOST_TEST(rig.viewMan.getFirstSelected() == inner);
    BOOST_TEST(inner->getNextSelected() == last);
    // The bit marks deep as covered by a selected parent, which is why the chain leaves it out.
    BOOST_TEST((deep->getState() & QZ_ControlState::kInsideSelected) != 0);
}

// --- MIDI learn -------------------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(midiLearnOperations_sendTheirPairsToMidiC)
{
    InputRig rig;
    rig.viewMan.startMidiLearn(12);
    BOOST_TEST(rig.viewMan.isMidiLearnTarget(12));
    for (int p = 20; p < 28; ++p)
        rig.viewMan.addMidiLearnTarget(p); // the ninth target is not kept but still sent
    // Target 12 and the seven from 20 to 26 make 8. The list is full when 27 arrives, so it is
    // sent to the core but not kept.
    BOOST_TEST(rig.viewMan.getMidiLearnCount() == 8);
    BOOST_TEST(rig.viewMan.isMidiLearnTarget(26));
    BOOST_TEST(!rig.viewMan.isMidiLearnTarget(27));
    rig.viewMan.resetMidiLearn();
    rig.viewMan.cancelMidiLearn();
    rig.viewMan.midiUnlearn(33);
    BOOST_TEST(!rig.viewMan.isMidiLearnTarget(12));
    // Neither this call nor the one that clears the state sends anything, which the length of the
    // expected list confirms.
    rig.viewMan.setMidiLearnTarget(40);
    BOOST_TEST(rig.viewMan.isMidiLearnTarget(40));
    rig.viewMan.clearMidiLearnState();
    BOOST_TEST(rig.viewMan.getMidiLearnCount() == 0);

    // Each pair is a parameter and an operation: 1 starts, 3 adds, 4 resets and 0 unlearns.
    // Cancelling is sent as a start with parameter -1.
    std::vector<std::array<std::int32_t, 2>> expected = {{12, 1}};
    for (int p = 20; p < 28; ++p)
        expected.push_back({p, 3});
    expected.push_back({0, 4});
    expected.push_back({-1, 1});
    expected.push_back({33, 0});
    // The sizes must agree before the loop, because it uses one index for both lists.
    BOOST_REQUIRE(rig.core.midiPairs.size() == expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        BOOST_TEST(rig.core.midiPairs[i][0] == expected[i][0]);
        BOOST_TEST(rig.core.midiPairs[i][1] == expected[i][1]);
    }
}

BOOST_AUTO_TEST_CASE(midiLearnWithoutMidiC_doesNothing)
{
    // This core is the plain double without the MIDI part, so starting and adding must not even
    // change the local list of targets.
    FakeViewInterface core;
    InputViewMan viewMan(&core);
    viewMan.startMidiLearn(5);
    viewMan.addMidiLearnTarget(6);
    BOOST_TEST(viewMan.getMidiLearnCount() == 0);
    BOOST_TEST(!viewMan.isMidiLearnTarget(5));
    BOOST_TEST(core.setCalls.empty());
}

BOOST_AUTO_TEST_CASE(midiLearnPane_isFoundByName)
{
    InputRig rig;
    BOOST_TEST(!rig.viewMan.hasMidiLearnPane());
    rig.add("MidiLearnPane", QZ_Rect{0, 0, 10, 10});
    BOOST_TEST(rig.viewMan.hasMidiLearnPane());
}

// --- key mapping ------------------------------------------------------------------------------------------------------

struct KeyCase
{
    // The key as Windows numbers it, and the code that the view manager works with. A code of 0
    // means that the key is not mapped.
    int virtualKey;
    int code;
};
std::ostream& operator<<(std::ostream& os, const KeyCase& c)
{
    return os << c.virtualKey;
}
// The function keys 0x70 to 0x74 become letters, so they work like the editor keys g, c, s, i and
// h. The rows 0x2F, 0x3A and 0x5B probe the edges of the ranges that map to themselves, and the
// values from 127 up, with -1, show that a number outside the table gives 0 and is not used as an
// index.
const KeyCase kKeyCases[] = {
    {0x25, 28},  {0x27, 29},  {0x26, 30},  {0x28, 31},  {0x1B, 27},  {0x70, 'g'}, {0x71, 'c'},
    {0x72, 's'}, {0x73, 'i'}, {0x74, 'h'}, {0x30, 0x30}, {0x39, 0x39}, {0x3A, 0x3A}, {0x41, 'A'},
    {0x5A, 'Z'}, {0x5B, 0},   {0x2F, 0},   {0x75, 0},   {0x20, 0},   {0x0D, 0},   {0, 0},
    {127, 0},    {128, 0},    {255, 0},    {-1, 0},     {100000, 0},
};

BOOST_DATA_TEST_CASE(windowsKeys_mapToFrameworkCodes_andNothingOutsideTheTable,
                     boost::unit_test::data::make(kKeyCases), c)
{
    BOOST_TEST(QZ_ViewMan::getCharcodeFromWindowsKey(c.virtualKey) == c.code);
}

// --- the headless window driving the view manager -----------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(headlessWindow_drivesClicksWheelKeysAndTicks)
{
    InputRig rig;
    rig.viewMan.setScaleDirectly(2.0f);
    // At scale 2 the window point 101 51 becomes 51 26, the top left corner of this control. The
    // later point 121 61 is 60.5 and 30.5, which become 61 and 31.
    InputProbe* a = rig.add("a", QZ_Rect{51, 26, 20, 20});
    a->setWheelEditable(true);
    QZ_Platform::HeadlessWindow window(nullptr, 400, 200);
    HeadlessInputDriver driver(rig.viewMan);
    window.setEventSink(&driver);
    window.startTimer(25);

    window.mouseDown(101, 51, QZ_Platform::kModifierShift);
    window.drag(121, 61);
    window.up(121, 61);
    BOOST_TEST(rig.logged("a down 51 26 1"));
    BOOST_TEST(rig.logged("a drag 61 31 0"));
    BOOST_TEST(rig.logged("a up 61 31 0"));

    // The call names no point. The last release at 61 31 was inside the control, and the step
    // reaches it there.
    window.wheel(1.0f);
    BOOST_TEST(rig.viewMan.getWheelControl() == a);
    // With the timer at 25 ms, 20 ticks are the 500 ms after which a wheel gesture ends.
    window.tick(20);
    BOOST_TEST(rig.logged("a endWheel"));

    // Without this the control would refuse the left arrow, and the view manager would try to
    // navigate with it.
    a->takesKeys = true;
    BOOST_TEST(window.key(QZ_Platform::Key::Left));
    BOOST_TEST(window.key(QZ_Platform::Key::F1));
    BOOST_TEST(!window.key(QZ_Platform::Key::F6)); // maps to nothing
    // The driver also notes the 0 of the key that maps to nothing, while the window reports that
    // key as not handled.
    const std::vector<int> codes = {28, 'g', 0};
    BOOST_TEST(driver.keyCodes == codes, boost::test_tools::per_element());
    BOOST_TEST(rig.logged("a key 28 0"));
    BOOST_TEST(rig.logged("a key 103 0"));
}

// The function key passes through the key mapping and arrives as g, so it switches the grid just
// as the letter does.
BOOST_AUTO_TEST_CASE(headlessWindow_f1InTheEditor_togglesTheGrid)
{
    EditorRig rig;
    QZ_Platform::HeadlessWindow window(nullptr, 200, 100);
    HeadlessInputDriver driver(rig.viewMan);
    window.setEventSink(&driver);
    BOOST_TEST(window.key(QZ_Platform::Key::F1));
    BOOST_TEST(rig.skinRoot->gridOn == 1);
}

// --- controls that go away ---------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(deletedWheelControl_isNotCalledByTheTimeout)
{
    InputRig rig;
    InputProbe* a = rig.add("a", QZ_Rect{0, 0, 50, 50});
    a->setWheelEditable(true);
    rig.wheel(10, 10, 1);
    // The control is taken out of the tree before it is deleted, so the tree does not keep a
    // pointer to it.
    a->unlink();
    delete a;
    BOOST_TEST(rig.viewMan.getWheelControl() == nullptr);
    // 25 ticks are more than the 20 that end a gesture. If the view manager still held the
    // pointer, the timeout would call the deleted control.
    rig.ticks(25);
    BOOST_TEST(rig.count("a endWheel") == 0);
}

// Deleting the control in the middle of a press also ends the tracking. The drag and the release
// that follow find no receiver, and the log keeps just the line of the press.
BOOST_AUTO_TEST_CASE(deletedFocusControl_endsTheGesture)
{
    InputRig rig;
    InputProbe* a = rig.add("a", QZ_Rect{0, 0, 50, 50});
    rig.down(10, 10);
    a->unlink();
    delete a;
    BOOST_TEST(!rig.viewMan.isTracking());
    TraceCapture trace;
    rig.drag(20, 20);
    rig.up(20, 20);
    BOOST_TEST(trace.contains("MouseUp Without Tracking"));
    BOOST_TEST(rig.log.size() == 1u);
}

BOOST_AUTO_TEST_CASE(deletedTextInputControl_dropsTheBufferAndGetsNoMessage)
{
    InputRig rig;
    InputProbe* a = rig.add("a", QZ_Rect{0, 0, 50, 50});
    // Text and value both point into the control's own name field, so they become invalid together
    // with the control and have to be dropped with it.
    rig.viewMan.beginTextInput(a, 31, a->getNameBuffer(), a->getNameBuffer(), false);
    a->unlink();
    delete a;
    BOOST_TEST(rig.viewMan.getTextInputControl() == nullptr);
    BOOST_TEST(rig.viewMan.getTextInputText() == nullptr);
    BOOST_TEST(rig.viewMan.getTextInputValue() == nullptr);
    // Ending the input after the control has gone must bring the depth back to 0 without sending
    // message 58 to the deleted control.
    rig.viewMan.abortTextInput();
    BOOST_TEST(rig.viewMan.getTextInputDepth() == 0);
}

// Sets up one reference of each kind into the skin's tree, on several levels, and one outside it.
// Forgetting the tree has to find the deep ones too and must leave the outside one.
BOOST_AUTO_TEST_CASE(forgettingATree_dropsOnlyWhatPointsIntoIt)
{
    EditorRig rig;
    InputProbe* a = rig.addSkinControl("a", QZ_Rect{10, 10, 20, 20});
    InputProbe* b = rig.add("b", QZ_Rect{12, 12, 5, 5}, a);
    auto* handler = new InputProbe(&rig.viewMan, QZ_Rect{300, 300, 1, 1}, "handler", &rig.log);
    handler->keyHandlerFlag = true;
    rig.root->addControl(handler, QZ_ViewControl::kAllLayers, false);
    auto* wheelInTree = new InputProbe(&rig.viewMan, QZ_Rect{150, 50, 10, 10}, "w", &rig.log);
    wheelInTree->keyHandlerFlag = false;
    rig.skin->addControl(wheelInTree, QZ_ViewControl::kAllLayers, false);
    wheelInTree->setWheelEditable(true);
    wheelInTree->setEditMode(false);

    rig.viewMan.selectControl(a, true);
    // Set directly, without a wheel step, so there is a wheel control to forget although no
    // gesture has begun.
    rig.viewMan.setWheelControl(wheelInTree);
    rig.viewMan.beginTextInput(b, 31, b->getNameBuffer(), nullptr, false);
    rig.viewMan.setFocusControl(b);
    rig.viewMan.registerOverlay(b, true, 0);
    QZ_ViewInfoLine* line = rig.viewMan.getInfoLine(1);
    line->source = b;

    // The order matters: the tree is taken out first, then forgotten while its controls still
    // exist and can be walked, and deleted at the end.
    rig.skin->unlink();
    rig.viewMan.forgetTree(rig.skin);
    BOOST_TEST(rig.viewMan.getFirstSelected() == nullptr);
    BOOST_TEST(rig.viewMan.getWheelControl() == nullptr);
    BOOST_TEST(rig.viewMan.getTextInputControl() == nullptr);
    BOOST_TEST(rig.viewMan.getFocusControl() == nullptr);
    BOOST_TEST(rig.viewMan.getOverlayIndex(b) < 0);
    BOOST_TEST(line->source == nullptr);
    BOOST_TEST(rig.viewMan.getKeyHandler() == handler); // outside the tree: kept
    delete rig.skin;
    // Runs past the wheel timeout after the deletion, to show that no timer step still reaches
    // into the deleted tree.
    rig.ticks(25);
    BOOST_TEST(rig.count("w endWheel") == 0);
}

BOOST_AUTO_TEST_SUITE_END()
