// View control gestures: presses and drags in the skin editor and play presses with their records.
#include "ControlDoubles.h"
#include "GuiTestControls.h"
#include "TestSupport.h"

#include "QZ_Types.h"
#include "QZ_UndoObject.h"
#include "QZ_View_Label.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace ControlDoubles;
using TestSupport::TraceCapture;

namespace
{
constexpr std::uint32_t kAll = QZ_ViewControl::kAllLayers;
using namespace QZ_ControlState;

// Snaps to a grid of 10 when the grid is on.
class GridViewMan : public DrawViewMan
{
public:
    using DrawViewMan::DrawViewMan;
    // Answers with the distance to the nearest grid point, not with the point itself: 113 gives -3
    // and 126 gives 4. When the grid is off it returns false and leaves the offset unwritten, so
    // callers must look at the result first.
    bool snapPoint(const QZ_Point& point, QZ_Point* offset) override
    {
        if (!grid)
            return false;
        offset->x = std::round(point.x / 10.0f) * 10.0f - point.x;
        offset->y = std::round(point.y / 10.0f) * 10.0f - point.y;
        return true;
    }
    // Off by default, so the other tests see drags that follow the pointer exactly.
    bool grid = false;
};

// A knob whose own press handling answers as told.
class PressKnob : public GuiTest::Knob
{
public:
    PressKnob(QZ_ViewMan* v, const QZ_Rect& r) : GuiTest::Knob(v, r) {}
    // Counts the press before answering, so refused presses are counted too. The position and the
    // second argument play no part.
    bool mouseDown(const QZ_Point&, int) override
    {
        ++presses;
        return accept;
    }
    void mouseUp(const QZ_Point&) override { ++releases; }
    void setWheelEditable(bool on) { wheelEditable = on; }
    bool accept = true;
    int presses = 0;
    int releases = 0;
};

// The members depend on their order: the view manager takes the address of the fake interface, and
// the root comes from the view manager. They are built from top to bottom and destroyed the other
// way round, so the interface outlives its user.
struct GestureEditor
{
    FakeViewInterface fake;
    GridViewMan viewMan{&fake};
    ProbeControl* root = viewMan.makeRoot(600, 400);

    ProbeControl* addEditable(float x, float y, float w, float h, const char* name)
    {
        auto* c = new ProbeControl(&viewMan, QZ_Rect{x, y, w, h}, name);
        root->addControl(c, kAll, false);
        c->setEditMode(true);
        return c;
    }
    // Marks the control and makes it the head of the selection chain. Tests with more than one
    // selected control have to set the bit on the others and link them with setNextSelected
    // themselves.
    void select(QZ_ViewControl* c)
    {
        c->setState(c->getState() | kSelected);
        viewMan.setFirstSelected(c);
    }
    // The knob covers 50 to 78 and is taken out of edit mode, so a press at 60 60 goes to its own
    // mouseDown instead of starting a drag in the editor.
    PressKnob* addKnob()
    {
        auto* knob = new PressKnob(&viewMan, QZ_Rect{50, 50, 28, 28});
        root->addControl(knob, kAll, false);
        knob->setEditMode(false);
        return knob;
    }
};

std::string rectOf(const QZ_ViewControl* c)
{
    return RecordingContext::rectText(&c->getBounds());
}
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_ViewControlGesturesSuite)

// --- editor presses and drags ----------------------------------------------------------------------

BOOST_DATA_TEST_CASE(editPress_bottomRightHandleResizesOnlyWithLiveScale, boost::unit_test::data::make({true, false}),
                     liveScale)
{
    GestureEditor e;
    auto* c = e.addEditable(100, 100, 100, 50, "c");
    e.select(c);
    e.viewMan.setLiveScale(liveScale);
    // The control ends at 200 150, so the press is 2 away from its bottom right corner on both
    // axes. Whether that counts as grabbing the corner depends on live scaling; without it the
    // same press starts a move.
    BOOST_TEST(c->handleMouseDown(QZ_Point{198, 148}, 0));
    // The low five state bits hold the kind of drag in progress, and the release has to clear them
    // again.
    const std::uint32_t drag = c->getState() & 0x1F;
    BOOST_TEST(drag == (liveScale ? (kDragRight | kDragBottom) : kDragMoves));
    QZ_UndoObject* group = e.viewMan.getUndoGroup();
    // Stops the test here if there is no group, because the next lines use the pointer.
    BOOST_REQUIRE(group);
    BOOST_TEST(std::string(group->getName()) == (liveScale ? "resize" : "move"));
    BOOST_TEST(group->countRecords() == 1);

    // The pointer moves by 20 and 10. A resize adds that to the size, 100 50 becoming 120 60, and
    // a move adds it to the position.
    c->handleMouseDrag(QZ_Point{218, 158});
    BOOST_TEST(rectOf(c) == (liveScale ? "100 100 120 60" : "120 110 100 50"));
    c->handleMouseUp(QZ_Point{218, 158});
    BOOST_TEST((c->getState() & 0x1F) == 0u);
}

BOOST_AUTO_TEST_CASE(editPress_lockedControlRefusesTheDrag)
{
    GestureEditor e;
    auto* c = e.addEditable(100, 100, 100, 50, "c");
    e.select(c);
    // The control is selected as well, so the lock alone is what makes the press fail. No undo
    // group may be left behind by a refused press.
    c->setState(c->getState() | kLocked);
    BOOST_TEST(!c->handleMouseDown(QZ_Point{150, 120}, 0));
    c->handleMouseDrag(QZ_Point{170, 140});
    BOOST_TEST(rectOf(c) == "100 100 100 50");
    BOOST_TEST(e.viewMan.getUndoGroup() == nullptr);
}

BOOST_AUTO_TEST_CASE(editPress_withoutSelectionRecordsNothingAndMovesNothing)
{
    GestureEditor e;
    auto* c = e.addEditable(100, 100, 100, 50, "c");
    // Unlike on a locked control, the press is accepted here. It still starts no drag and opens no
    // undo group, because the control is not selected.
    BOOST_TEST(c->handleMouseDown(QZ_Point{150, 120}, 0));
    c->handleMouseDrag(QZ_Point{170, 140});
    BOOST_TEST(rectOf(c) == "100 100 100 50");
    BOOST_TEST(e.viewMan.getUndoGroup() == nullptr);
}

struct SnapRow
{
    // Press and drag are pointer positions. What gets snapped is the edge, so the distance between
    // pointer and edge at the press has to be kept.
    QZ_Point press;
    QZ_Point drag;
    const char* result;
};
std::ostream& operator<<(std::ostream& s, const SnapRow& r)
{
    return s << r.result;
}
// In the first row the pointer goes from 198 to 211, which is 13, so the right edge goes from 200
// to 213 and snaps to 210. In the left and top rows the opposite edge must stay where it was: 110
// + 90 is still 200, and 130 + 20 is still 150.
const SnapRow kSnapRows[] = {
    {{198, 125}, {211, 125}, "100 100 110 50"}, // right edge: 213 snaps to 210
    {{101, 125}, {114, 125}, "110 100 90 50"},  // left edge: 113 snaps to 110
    {{150, 101}, {150, 127}, "100 130 100 20"}, // top edge: 126 snaps to 130
    {{150, 120}, {163, 127}, "110 110 100 50"}, // move: 113/107 snaps to 110/110
};

BOOST_DATA_TEST_CASE(editDrag_gridSnapsTheEdgeBeingDragged, kSnapRows, row)
{
    GestureEditor e;
    // Live scaling is left at the view manager's starting value, and the edge rows rely on that
    // value allowing a resize.
    e.viewMan.grid = true;
    auto* c = e.addEditable(100, 100, 100, 50, "c");
    e.select(c);
    BOOST_TEST(c->handleMouseDown(row.press, 0));
    c->handleMouseDrag(row.drag);
    BOOST_TEST(rectOf(c) == row.result);
}

BOOST_AUTO_TEST_CASE(editDrag_movesTheWholeSelectionAndShowsTheBounds)
{
    GestureEditor e;
    auto* a = e.addEditable(100, 100, 40, 40, "a");
    auto* b = e.addEditable(300, 100, 40, 40, "b");
    e.select(a);
    // Joins the selection through the bit and the link from a; the head of the chain stays a, the
    // control that is pressed.
    b->setState(b->getState() | kSelected);
    a->setNextSelected(b);
    BOOST_TEST(a->handleMouseDown(QZ_Point{120, 120}, 0));
    // One record for each selected control, gathered in one group, so that a single undo can bring
    // both back.
    BOOST_TEST(e.viewMan.getUndoGroup()->countRecords() == 2);
    a->handleMouseDrag(QZ_Point{130, 125});
    BOOST_TEST(rectOf(a) == "110 105 40 40");
    BOOST_TEST(rectOf(b) == "310 105 40 40");
    // The line reports the bounds of the control under the pointer, not those of the whole
    // selection, and its source tells which control wrote it.
    QZ_ViewInfoLine* line = e.viewMan.getInfoLine(1);
    BOOST_TEST(std::string(line->title) == "Bounds");
    BOOST_TEST(std::string(line->text) == "x/y 110/105 h/w 40x40");
    BOOST_TEST(line->source == a);
    a->handleMouseUp(QZ_Point{130, 125});
    // The group is closed before undoing, so that undo works on a finished step from the history.
    e.viewMan.closeUndoGroup();
    e.viewMan.undo();
    BOOST_TEST(rectOf(a) == "100 100 40 40");
    BOOST_TEST(rectOf(b) == "300 100 40 40");
}

// --- play presses ------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(playPress_stateParameterRecordsOnePresetRecord)
{
    GestureEditor e;
    const int program = e.fake.addParameter("PCore", "Prog", 0.0f, k_float, 0.0f, 10.0f, kPF_automatable | 0x40000000);
    const int level = e.fake.addParameter("Filter", "Cut", 1.0f, k_float, 0.0f, 10.0f, kPF_automatable);
    // Both ports get a parameter, yet the press must leave a single record: the state record takes
    // the place of one record per port.
    auto* knob = e.addKnob();
    knob->connectParameterPort(0, e.fake.getParameterInfo(program, false));
    knob->connectParameterPort(1, e.fake.getParameterInfo(level, false));
    BOOST_TEST(knob->handleMouseDown(QZ_Point{60, 60}, 0));
    QZ_UndoObject* group = e.viewMan.getUndoGroup();
    BOOST_REQUIRE(group);
    BOOST_TEST(std::string(group->getName()) == "preset");
    BOOST_TEST(group->countRecords() == 1);
    // The group is itself the state record, which is why the count is 1 and the cast is made on
    // the group.
    BOOST_TEST(dynamic_cast<QZ_ViewControl_StateUndo*>(group) != nullptr);
}

BOOST_AUTO_TEST_CASE(playPress_recordsEachParameterPortAndReleaseClosesTheStep)
{
    GestureEditor e;
    const int cut = e.fake.addParameter("Filter", "Cut", 1.0f, k_float, 0.0f, 10.0f, kPF_automatable);
    const int res = e.fake.addParameter("Filter", "Res", 2.0f, k_float, 0.0f, 10.0f, 0x20000000);
    auto* knob = e.addKnob();
    knob->connectParameterPort(0, e.fake.getParameterInfo(cut, false));
    knob->connectParameterPort(1, e.fake.getParameterInfo(res, false));
    BOOST_TEST(knob->handleMouseDown(QZ_Point{60, 60}, 0));
    // One of two connected ports is recorded. The touches checked at the end show that the other
    // is still touched and let go like the first.
    BOOST_TEST(e.viewMan.getUndoGroup()->countRecords() == 1); // "Res" asks for no undo
    // The value changes between press and release, so the step has something to undo and goes into
    // the history. In the refused press further down nothing changes, and the history stays empty.
    e.fake.value(cut) = 7.0f;
    knob->handleMouseUp(QZ_Point{60, 60});
    BOOST_TEST(knob->releases == 1);
    BOOST_TEST(e.viewMan.getUndoGroup() == nullptr);
    BOOST_TEST(e.viewMan.getUndoHistory() != nullptr);
    // Touches begin with the first port and end with the last one, so the list opens with true for
    // "Cut" and closes with false for "Res".
    BOOST_TEST((e.fake.touches.front() == std::make_pair(cut, true)));
    BOOST_TEST((e.fake.touches.back() == std::make_pair(res, false)));
}

BOOST_AUTO_TEST_CASE(playPress_refusedClosesTheGroupAndEndsTheTouchAtOnce)
{
    GestureEditor e;
    const int cut = e.fake.addParameter("Filter", "Cut", 1.0f, k_float, 0.0f, 10.0f, kPF_automatable);
    auto* knob = e.addKnob();
    // Has to be set before the press, since mouseDown answers with it. The undo group and the
    // touch are begun before the knob is asked, so a refusal has to take both back within the same
    // call.
    knob->accept = false;
    knob->connectParameterPort(0, e.fake.getParameterInfo(cut, false));
    TraceCapture trace;
    BOOST_TEST(!knob->handleMouseDown(QZ_Point{60, 60}, 0));
    BOOST_TEST(e.viewMan.getUndoGroup() == nullptr);
    BOOST_TEST(e.viewMan.getUndoHistory() == nullptr);
    BOOST_TEST(trace.contains("undoObject Change Parameter reports invalid!"));
    // One begin and one end. No release follows a refused press, so a missing end here would leave
    // the parameter touched.
    BOOST_TEST(e.fake.touches.size() == 2u);
    BOOST_TEST((e.fake.touches.back() == std::make_pair(cut, false)));
}

// --- wheel -------------------------------------------------------------------------------------------------

BOOST_DATA_TEST_CASE(wheelGesture_recordsOnlyOutsideAMouseGesture, boost::unit_test::data::make({false, true}),
                     duringPress)
{
    GestureEditor e;
    const int cut = e.fake.addParameter("Filter", "Cut", 1.0f, k_float, 0.0f, 10.0f, kPF_automatable);
    auto* knob = e.addKnob();
    knob->setWheelEditable(true);
    knob->connectParameterPort(0, e.fake.getParameterInfo(cut, false));
    if (duringPress)
    {
        knob->handleMouseDown(QZ_Point{60, 60}, 0);
        // Closes the group opened by the press, so that a group found after beginWheelEdit could
        // come from the wheel alone. The value has not changed yet, so closing leaves nothing in
        // the history.
        e.viewMan.closeUndoGroup();
    }
    knob->beginWheelEdit();
    BOOST_TEST((e.viewMan.getUndoGroup() != nullptr) == !duringPress);
    if (!duringPress)
        BOOST_TEST(std::string(e.viewMan.getUndoGroup()->getName()) == "Wheel Parameter");
    // Changes the value in both runs, so an empty history in the second one means the wheel did
    // not record, not that there was nothing to record.
    e.fake.value(cut) = 4.0f;
    knob->endWheelEdit();
    BOOST_TEST(e.viewMan.getUndoGroup() == nullptr);
    BOOST_TEST((e.viewMan.getUndoHistory() != nullptr) == !duringPress);
    // Ending the touch does not depend on the recording: it has to happen in both runs.
    BOOST_TEST((e.fake.touches.back() == std::make_pair(cut, false)));
}

// --- edit frame --------------------------------------------------------------------------------------------

struct FrameRow
{
    // Kind and selection together pick the colour; the expected colour line is also the label of
    // the row.
    std::int32_t kind;
    std::uint32_t selection;
    const char* colour;
};
std::ostream& operator<<(std::ostream& s, const FrameRow& r)
{
    return s << r.colour;
}
// There are three colour sets with four entries each: not selected, selected, inside a selection,
// and both. The surface and filter kinds share the second set, so its rows alternate between them.
// Kind 0 stands for a control with none of these kinds.
const FrameRow kFrameRows[] = {
    {QZ_GuiKind::k3D, 0, "colour 80ff8040"},
    {QZ_GuiKind::k3D, kSelected, "colour 00ff00ff"},
    {QZ_GuiKind::k3D, kInsideSelected, "colour 80ff80a0"},
    {QZ_GuiKind::k3D, kSelected | kInsideSelected, "colour 00ff00a0"},
    {QZ_GuiKind::kSurface, 0, "colour 80ffff40"},
    {QZ_GuiKind::kFilter, kSelected, "colour 00ffffff"},
    {QZ_GuiKind::kSurface, kInsideSelected, "colour 8080ffa0"},
    {QZ_GuiKind::kFilter, kSelected | kInsideSelected, "colour 00ffffa0"},
    {0, 0, "colour 8080ff40"},
    {0, kSelected, "colour ff0000ff"},
    {0, kInsideSelected, "colour 8080ffa0"},
    {0, kSelected | kInsideSelected, "colour ff0000a0"},
};

BOOST_DATA_TEST_CASE(editFrame_colourComesFromTheKindAndSelectionTable, kFrameRows, row)
{
    GestureEditor e;
    auto* c = e.addEditable(10, 20, 30, 40, "c");
    c->init(static_cast<std::uint32_t>(row.kind), 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
    c->setState(c->getState() | row.selection);
    // A fresh context, so the first entry in its log is the frame colour and the second the frame
    // itself.
    RecordingContext context;
    c->drawEditOverlay(&context);
    BOOST_REQUIRE(context.log.size() >= 2u);
    BOOST_TEST(context.log[0] == row.colour);
    // Half a unit in from 10 20 on every side, which takes 1 off the width and height and keeps a
    // line of width 1 within the bounds.
    BOOST_TEST(context.log[1] == "strokeRect 10.5 20.5 29 39 w1");
    // An exact comparison on purpose: a control that is selected and also inside a selection gets
    // no handles, although its selected bit is set.
    const bool handles = row.selection == kSelected;
    BOOST_TEST(std::count_if(context.log.begin(), context.log.end(),
                             [](const std::string& l) { return l.rfind("fillRect", 0) == 0; }) == (handles ? 8 : 0));
    const bool named = row.kind != 0;
    BOOST_TEST(std::count_if(context.log.begin(), context.log.end(), [](const std::string& l) {
                   return l.rfind("drawText c ", 0) == 0;
               }) == (named ? 1 : 0));
}

BOOST_AUTO_TEST_CASE(editFrame_lockedOrFixedControlsOfferNoHandles)
{
    GestureEditor e;
    // Any one of these bits has to be enough, so each is tried on a new control with a context of
    // its own. The selected bit is set too, since an unselected control would show no handles
    // anyway.
    for (std::uint32_t bit : {kLocked, kFixed, kNotResizable})
    {
        auto* c = e.addEditable(10, 20, 30, 40, "c");
        c->setState(c->getState() | kSelected | bit);
        RecordingContext context;
        c->drawEditOverlay(&context);
        BOOST_TEST(std::count_if(context.log.begin(), context.log.end(),
                                 [](const std::string& l) { return l.rfind("fillRect", 0) == 0; }) == 0);
    }
}

// --- undo records, deleting -------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(deleteControl_detachesTheSelectionUntilUndone)
{
    GestureEditor e;
    auto* a = e.addEditable(10, 10, 20, 20, "a");
    auto* b = e.addEditable(40, 10, 20, 20, "b");
    auto* c = e.addEditable(70, 10, 20, 20, "c");
    e.select(a);
    c->setState(c->getState() | kSelected);
    // Skips b, which lies between the two in the tree. The chain follows the selection and not the
    // sibling order, and b must survive as the first child left.
    a->setNextSelected(c);
    a->deleteControl();
    e.viewMan.closeUndoGroup();
    // The controls can still be asked after being deleted, because they are detached and marked
    // and not freed. Undo depends on that to put the same objects back.
    BOOST_TEST(a->isDisposed());
    BOOST_TEST(c->isDisposed());
    BOOST_TEST(e.root->getFirstChild() == b);
    e.viewMan.undo();
    // The names are one letter long, so the joined text shows the sibling order. Coming out as
    // "abc" means both went back to their old places instead of to the end.
    std::string order;
    for (QZ_Tree* n = e.root->getFirstChild(); n; n = n->getNext())
        order += static_cast<QZ_GuiObject*>(n)->getName();
    BOOST_TEST(order == "abc");
    BOOST_TEST(!a->isDisposed());
}

BOOST_AUTO_TEST_CASE(createUndo_withChildrenCoversTheSubtree)
{
    GestureEditor e;
    auto* box = e.addEditable(10, 10, 200, 200, "box");
    auto* inner = new ProbeControl(&e.viewMan, QZ_Rect{20, 20, 10, 10}, "inner");
    box->addControl(inner, kAll, false);
    // The third argument extends the record to the subtree: one record for the box and one for the
    // control inside it.
    box->createUndo("scale", 0, true, false);
    BOOST_TEST(e.viewMan.getUndoGroup()->countRecords() == 2);
}

// --- renaming ---------------------------------------------------------------------------------------------------

namespace
{
// What the text dialog does: writes the typed text into the buffer and answers with message 58.
void typeName(QZ_ViewControl* c, const char* text, void* data)
{
    // The dialog edits the control's own name in place, so the cast goes around the const of
    // getName to do the same.
    char* buffer = const_cast<char*>(c->getName());
    // Clearing the whole buffer first guarantees the terminator, because strncpy adds none when
    // the text fills all of the kNameSize - 1 characters it may copy.
    std::memset(buffer, 0, QZ_GuiObject::kNameSize);
    std::strncpy(buffer, text, QZ_GuiObject::kNameSize - 1);
    c->receiveMessage(nullptr, 58, 0, data);
}
} // namespace

struct RenameRow
{
    const char* typed;
    const char* result;
};
std::ostream& operator<<(std::ostream& s, const RenameRow& r)
{
    return s << r.typed;
}
// The typed text has already replaced the name by the time the answer arrives, so refusing it
// means putting the old name back. The last row types the control's own name, which must not count
// as taken.
const RenameRow kRenameRows[] = {
    {"Cutoff Knob", "Cutoff Knob"},
    {"ab", "Knob A"},    // too short
    {"Other", "Knob A"}, // taken
    {"Knob A", "Knob A"},
};

BOOST_DATA_TEST_CASE(rename_refusesShortAndTakenNames, kRenameRows, row)
{
    GestureEditor e;
    auto* c = e.addEditable(10, 10, 20, 20, "Knob A");
    e.addEditable(40, 10, 20, 20, "Other");
    TraceCapture out;
    // Must come before the typing, as the old name can no longer be read from the buffer
    // afterwards.
    c->beginRename();
    BOOST_TEST(e.viewMan.getTextInputControl() == c);
    typeName(c, row.typed, const_cast<char*>(c->getName()));
    BOOST_TEST(std::string(c->getName()) == row.result);
    const bool taken = std::strcmp(row.typed, "Other") == 0;
    // The message belongs to the taken name alone; the name that is too short is refused without
    // it.
    BOOST_TEST((out.text().find("A Control called Other already exists!\n") != std::string::npos) == taken);
    // The rename is over in all four rows, whether the name was accepted or refused.
    BOOST_TEST(QZ_ViewControl::getRenamingControl() == nullptr);
}

BOOST_AUTO_TEST_CASE(rename_answerForAnotherBufferIsIgnored)
{
    GestureEditor e;
    auto* c = e.addEditable(10, 10, 20, 20, "Knob A");
    c->beginRename();
    // Its content does not matter. The address sent with the message tells which field the answer
    // is for, and this one is not the name being edited.
    char elsewhere[32] = "x";
    typeName(c, "Zz", elsewhere);
    // The rename stays open, so the proper answer that follows can still finish it.
    BOOST_TEST(QZ_ViewControl::getRenamingControl() == c);
    typeName(c, "Knob B", const_cast<char*>(c->getName()));
    BOOST_TEST(std::string(c->getName()) == "Knob B");
}

BOOST_AUTO_TEST_CASE(rename_textInputGetsTheFieldAddressAndRoomForItsTerminator)
{
    GestureEditor e;
    auto* c = e.addEditable(10, 10, 20, 20, "Knob A");
    c->beginRename();
    // One less than the size of the field, which leaves the last character for the terminator.
    BOOST_TEST(e.viewMan.getTextInputMaxLength() == QZ_GuiObject::kNameSize - 1);
    BOOST_TEST(e.viewMan.getTextInputValue() == static_cast<const void*>(c->getName()));
}

// --- labels -------------------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(createLabel_centresADefaultSizeLabelUnderTheControl)
{
    GuiTest::Editor editor;
    auto* knob = new GuiTest::Knob(&editor.viewMan, QZ_Rect{100, 100, 40, 40});
    editor.root->addControl(knob, kAll, false);
    knob->createLabel(0x1700);
    auto* label = dynamic_cast<QZ_View_Label*>(knob->getFirstChild());
    BOOST_REQUIRE(label);
    // The label is 64 wide against the control's 40, so it starts at 100 + (40 - 64) / 2 = 88 and
    // sticks out by 12 on both sides. Its top is the control's lower edge, 100 + 40 = 140.
    BOOST_TEST(rectOf(label) == "88 140 64 12");
    BOOST_TEST(label->isParentLabel());
}

BOOST_AUTO_TEST_SUITE_END()

BOOST_AUTO_TEST_SUITE(QZ_View_LabelEditingSuite)

BOOST_AUTO_TEST_CASE(label_doubleClickInEditModeEditsItsText)
{
    GuiTest::Editor editor;
    auto* label = dynamic_cast<QZ_View_Label*>(editor.viewMan.createControl("Label", nullptr));
    BOOST_REQUIRE(label);
    editor.root->addControl(label, kAll, false);
    label->setText("Cutoff");
    label->setEditMode(true);
    // Copied into a string, because getName points at the live buffer and a changed name would
    // otherwise be compared with itself.
    const std::string name = label->getName();
    label->mouseDoubleClick(QZ_Point{1, 1}, 0);
    BOOST_TEST(editor.viewMan.getTextInputControl() == label);
    BOOST_TEST(editor.viewMan.getTextInputMaxLength() == QZ_View_Label::kTextCapacity - 1);
    char* buffer = editor.viewMan.getTextInputText();
    // The text is written straight through this pointer, so it has to be the label's own buffer
    // before strcpy may use it.
    BOOST_REQUIRE(buffer == label->getText());
    std::strcpy(buffer, "Cut 'off'");
    label->receiveMessage(nullptr, 58, 0, editor.viewMan.getTextInputValue());
    // Shown as typed; only a written skin line escapes the quotes.
    BOOST_TEST(std::string(label->getText()) == "Cut 'off'");
    BOOST_TEST(std::string(label->getName()) == name);
}

BOOST_AUTO_TEST_CASE(label_doubleClickInPlayModeDoesNothing)
{
    GuiTest::Editor editor;
    auto* label = dynamic_cast<QZ_View_Label*>(editor.viewMan.createControl("Label", nullptr));
    BOOST_REQUIRE(label);
    editor.root->addControl(label, kAll, false);
    // The same double click as above; the mode is what keeps the text input from opening.
    label->setEditMode(false);
    label->mouseDoubleClick(QZ_Point{1, 1}, 0);
    BOOST_TEST(editor.viewMan.getTextInputControl() == nullptr);
}

BOOST_AUTO_TEST_SUITE_END()
