// Undo: the history, groups, moves, resizes and deletions undone and redone.
#include "ControlDoubles.h"
#include "TestSupport.h"

#include "QZ_Types.h"
#include "QZ_UndoObject.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace ControlDoubles;
using TestSupport::TraceCapture;

namespace
{
constexpr std::uint32_t kAll = QZ_ViewControl::kAllLayers;

// addControl links the new control into the parent's tree, which deletes it in the end; callers
// use the returned pointer but do not free it.
ProbeControl* add(QZ_ViewControl* parent, float x, float y, float w, float h, const char* name)
{
    auto* c = new ProbeControl(parent->getViewMan(), QZ_Rect{x, y, w, h}, name);
    parent->addControl(c, kAll, false);
    return c;
}

// Counts closed steps, not records: a group of three records is one entry here, and a group still
// open is not part of the history.
int historySize(const QZ_ViewMan& viewMan)
{
    int n = 0;
    for (QZ_UndoObject* g = viewMan.getUndoHistory(); g; g = g->nextRecord())
        ++n;
    return n;
}

// A control that counts its destruction.
struct CountedControl : ProbeControl
{
    CountedControl(QZ_ViewMan* v, const QZ_Rect& r, const char* n, int* counter) : ProbeControl(v, r, n), gone(counter)
    {
    }
    ~CountedControl() override { ++*gone; }
    // Points to a counter that must outlive the control. The tests declare it before the editor,
    // so a destructor that runs while the editor closes can still write to it.
    int* gone;
};

// A view manager over the fake core with one float parameter "Cut" and a visible root.
struct UndoEditor
{
    // The order of these members matters, since each initialiser uses earlier ones: the parameter
    // needs the core, the view manager takes the core's address, and the knob needs the root.
    // Destruction runs the other way, so the view manager goes before the core it points to.
    FakeViewInterface fake;
    int cut = fake.addParameter("Filter", "Cut", 10.0f, k_float);
    DrawViewMan viewMan{&fake};
    ProbeControl* root = viewMan.makeRoot(500, 500);
    ProbeControl* knob = add(root, 10, 10, 40, 40, "knob");

    // One closed step that changes the parameter to `value`.
    void step(float value)
    {
        // The record is added before the value changes, because it holds the old value to go back
        // to. Closing the group then compares old and new, so a step to the value already set
        // would leave no history entry.
        viewMan.addUndo(new QZ_ViewControl_ParameterUndo(&viewMan, "Change Parameter",
                                                         fake.getParameterInfo(cut, false), knob));
        fake.value(cut) = value;
        viewMan.closeUndoGroup();
    }
};
} // namespace

// The cases share one pattern: add records to the open group, make the change, close the group,
// then undo and redo. Closing decides whether the group enters the history; for a deletion it also
// carries the change out.
BOOST_AUTO_TEST_SUITE(QZ_UndoObjectSuite)

// --- history ---------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(history_keepsTheNewestTenStepsAndUndoesThemInReverse)
{
    UndoEditor e;
    // The steps set 100, 200 and so on up to 1200. Only ten are kept, so the first two, 10 to 100
    // and 100 to 200, drop out.
    for (int i = 1; i <= 12; ++i)
        e.step(static_cast<float>(i * 100));
    BOOST_TEST(historySize(e.viewMan) == 10);
    // The oldest kept step changed 200 into 300.
    std::vector<float> undone;
    // Twelve undos meet ten steps: the first goes from 1200 to 1100, the tenth from 300 to 200,
    // and the last two change nothing.
    for (int i = 0; i < 12; ++i)
    {
        e.viewMan.undo();
        undone.push_back(e.fake.value(e.cut));
    }
    BOOST_TEST(undone == (std::vector<float>{1100, 1000, 900, 800, 700, 600, 500, 400, 300, 200, 200, 200}),
               boost::test_tools::per_element());
    // Redo takes the step undone last, which here is the oldest kept one, and not the newest in
    // the history.
    e.viewMan.redo();
    BOOST_TEST(e.fake.value(e.cut) == 300.0f);
}

BOOST_AUTO_TEST_CASE(newStep_dropsTheUndoneStepsAndFollowsTheLastDoneOne)
{
    UndoEditor e;
    // The values run 1, 2, 3, 4, and two undos return to 2. The new step to 50 then discards the
    // undone steps to 3 and 4, leaving 1, 2 and 50.
    for (int i = 1; i <= 4; ++i)
        e.step(static_cast<float>(i));
    e.viewMan.undo();
    e.viewMan.undo();
    BOOST_TEST(e.fake.value(e.cut) == 2.0f);
    e.step(50.0f);
    BOOST_TEST(historySize(e.viewMan) == 3);
    for (QZ_UndoObject* g = e.viewMan.getUndoHistory(); g; g = g->nextRecord())
        BOOST_TEST(g->isDone());
    e.viewMan.redo(); // nothing left to redo
    BOOST_TEST(e.fake.value(e.cut) == 50.0f);
    e.viewMan.undo();
    // The new step starts from 2, the value in force when it was made, so undoing it must not
    // bring back 3 or 4.
    BOOST_TEST(e.fake.value(e.cut) == 2.0f);
}

BOOST_AUTO_TEST_CASE(unchangedGroup_isDeletedWithATraceAndLeavesTheHistoryAlone)
{
    UndoEditor e;
    e.step(20.0f);
    TraceCapture trace;
    e.viewMan.addUndo(new QZ_ViewControl_ParameterUndo(&e.viewMan, "Change Parameter",
                                                       e.fake.getParameterInfo(e.cut, false), e.knob));
    // What counts is the value at the close against the value at the start. The detour through 33
    // leaves no mark, so the group is dropped and the earlier step stays the only one.
    e.fake.value(e.cut) = 33.0f;
    e.fake.value(e.cut) = 20.0f; // dragged back to where it started
    e.viewMan.closeUndoGroup();
    BOOST_TEST(trace.contains("undoObject Change Parameter reports invalid!\n"));
    BOOST_TEST(historySize(e.viewMan) == 1);
    BOOST_TEST(e.viewMan.getUndoGroup() == nullptr);
}

BOOST_AUTO_TEST_CASE(closeUndoGroup_asksEveryRecordEvenAfterAChange)
{
    // A record with a fixed answer that logs each call of end(), so the test sees which records
    // were asked and in what order.
    struct Probe : QZ_UndoObject
    {
        Probe(QZ_ViewMan* v, bool a, std::vector<std::string>* l) : QZ_UndoObject(v, "probe"), answer(a), log(l) {}
        bool end() override
        {
            log->push_back(answer ? "yes" : "no");
            return answer;
        }
        bool answer;
        std::vector<std::string>* log;
    };
    DrawViewMan viewMan;
    std::vector<std::string> log;
    // The answers are yes, no, yes. Stopping at the first yes would log one entry instead of
    // three, and later records would miss their chance to take the new values.
    viewMan.addUndo(new Probe(&viewMan, true, &log));
    viewMan.addUndo(new Probe(&viewMan, false, &log));
    viewMan.addUndo(new Probe(&viewMan, true, &log));
    viewMan.setKeyMoveUndoOpen(true);
    viewMan.setWheelUndoOpen(true);
    viewMan.closeUndoGroup();
    BOOST_TEST(log == (std::vector<std::string>{"yes", "no", "yes"}), boost::test_tools::per_element());
    BOOST_TEST(historySize(viewMan) == 1);
    // One yes keeps the whole group, including the record that answered no.
    BOOST_TEST(viewMan.getUndoHistory()->countRecords() == 3);
    // Closing a group also clears the marks of an open arrow key or wheel step, so the next key or
    // wheel move starts a group of its own.
    BOOST_TEST(!viewMan.isKeyMoveUndoOpen());
    BOOST_TEST(!viewMan.isWheelUndoOpen());
}

BOOST_AUTO_TEST_CASE(undo_closesAnOpenArrowKeyMoveFirst)
{
    UndoEditor e;
    // This group is left open on purpose. Undo has to close it first, or the move from x = 10 to
    // 15 would not yet be in the history and could not be taken back.
    e.viewMan.addUndo(new QZ_ViewControl_BoundsUndo(e.knob, "move", false));
    e.knob->moveBy(5, 0, false, false);
    e.viewMan.setKeyMoveUndoOpen(true);
    e.viewMan.undo();
    BOOST_TEST(e.viewMan.getUndoGroup() == nullptr);
    BOOST_TEST(e.knob->getBounds().x == 10.0f);
}

BOOST_AUTO_TEST_CASE(flushUndoHistory_emptiesGroupAndHistory)
{
    UndoEditor e;
    e.step(1.0f);
    e.step(2.0f);
    // Leaves a group open beside the two closed steps, so the flush has both to clear.
    e.viewMan.addUndo(new QZ_ViewControl_BoundsUndo(e.knob, "move", false));
    TraceCapture trace;
    e.viewMan.flushUndoHistory();
    BOOST_TEST(trace.contains("flushing Undo History"));
    BOOST_TEST(e.viewMan.getUndoHistory() == nullptr);
    BOOST_TEST(e.viewMan.getUndoGroup() == nullptr);
    // With nothing left, undo is a no-op, and the value stays at the 2 of the last step.
    e.viewMan.undo();
    BOOST_TEST(e.fake.value(e.cut) == 2.0f);
}

BOOST_AUTO_TEST_CASE(resetEditRoot_forgetsTheHistoryOfTheOldTree)
{
    UndoEditor e;
    e.step(1.0f);
    // Records keep pointers to controls, so a history that survived the change of root could act
    // on controls of the old tree.
    e.viewMan.resetEditRoot();
    BOOST_TEST(e.viewMan.getUndoHistory() == nullptr);
}

// --- bounds -------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(moveGroup_undoesAllThreeControlsInOneStep)
{
    UndoEditor e;
    ProbeControl* controls[] = {e.knob, add(e.root, 100, 10, 20, 20, "b"), add(e.root, 200, 10, 20, 20, "c")};
    // All three records join the open group before any control moves, so each holds its control's
    // old position and a single undo restores them together.
    for (ProbeControl* c : controls)
        e.viewMan.addUndo(new QZ_ViewControl_BoundsUndo(c, "move", false));
    for (ProbeControl* c : controls)
        c->moveBy(7, 9, false, false);
    e.viewMan.closeUndoGroup();
    e.viewMan.undo();
    BOOST_TEST(e.knob->getBounds().x == 10.0f);
    BOOST_TEST(controls[1]->getBounds().x == 100.0f);
    BOOST_TEST(controls[2]->getBounds().y == 10.0f);
    e.viewMan.undo(); // nothing more to undo
    BOOST_TEST(controls[2]->getBounds().x == 200.0f);
    // Redo brings back the positions from the time the group was closed: the second control goes
    // from 100 10 to 107 19 again.
    e.viewMan.redo();
    BOOST_TEST(controls[1]->getBounds().x == 107.0f);
    BOOST_TEST(controls[1]->getBounds().y == 19.0f);
}

BOOST_AUTO_TEST_CASE(resizeRecord_putsEdgesAndSizeBack)
{
    UndoEditor e;
    // The last argument is true here and false for moves; the undo has to restore width and height
    // along with the position.
    e.viewMan.addUndo(new QZ_ViewControl_BoundsUndo(e.knob, "resize", true));
    e.knob->growBy(5, 3, 20, 10, false);
    e.viewMan.closeUndoGroup();
    // A copy, not a reference: the undo below changes the control's own bounds, and the redo is
    // compared with these.
    const QZ_Rect after = e.knob->getBounds();
    e.viewMan.undo();
    BOOST_TEST(RecordingContext::rectText(&e.knob->getBounds()) == "10 10 40 40");
    e.viewMan.redo();
    BOOST_TEST(RecordingContext::rectText(&e.knob->getBounds()) == RecordingContext::rectText(&after));
}

// --- delete -----------------------------------------------------------------------------------------------

BOOST_DATA_TEST_CASE(deleteUndo_putsTheControlBackAtItsSiblingPosition, boost::unit_test::data::make({0, 1, 2}),
                     position)
{
    UndoEditor e;
    auto* box = add(e.root, 100, 100, 200, 200, "box");
    // The three positions cover the first, a middle and the last child, which have different
    // neighbours to be linked to again.
    ProbeControl* children[] = {add(box, 100, 100, 10, 10, "c0"), add(box, 120, 100, 10, 10, "c1"),
                                add(box, 140, 100, 10, 10, "c2")};
    ProbeControl* target = children[position];
    auto* record = new QZ_ViewControl_DeleteUndo("delete control");
    // The previous sibling is read while the control is still in the tree, because it tells the
    // undo where to put the control back. For the first child it is null.
    record->setControl(target, box, dynamic_cast<QZ_ViewControl*>(target->getPrev()));
    e.viewMan.addUndo(record);
    // Closing the group is what carries out the deletion. The control is unlinked and marked
    // disposed but not destroyed, so the pointer stays usable for the checks and for the undo.
    e.viewMan.closeUndoGroup();
    BOOST_TEST(box->numChildren() == 2);
    BOOST_TEST(target->isDisposed());
    BOOST_TEST(target->getParent() == nullptr);

    e.viewMan.undo();
    BOOST_TEST(box->numChildren() == 3);
    BOOST_TEST(!target->isDisposed());
    std::string order;
    // Joins the names in sibling order. If the first child were put back at the end, this would
    // read c1c2c0.
    for (QZ_Tree* c = box->getFirstChild(); c; c = c->getNext())
        order += static_cast<QZ_GuiObject*>(c)->getName();
    BOOST_TEST(order == "c0c1c2");
    BOOST_TEST(target->getParent() == box);
}

BOOST_AUTO_TEST_CASE(deleteUndo_ofAnOnlyChildMakesItTheOnlyChildAgain)
{
    UndoEditor e;
    auto* box = add(e.root, 100, 100, 200, 200, "box");
    auto* only = add(box, 100, 100, 10, 10, "only");
    auto* record = new QZ_ViewControl_DeleteUndo("delete control");
    // Null as the previous sibling means the first place. As the parent has no other child after
    // the deletion, the undo must set its first child without any neighbour to link to.
    record->setControl(only, box, nullptr);
    e.viewMan.addUndo(record);
    e.viewMan.closeUndoGroup();
    BOOST_TEST(box->getFirstChild() == nullptr);
    e.viewMan.undo();
    BOOST_TEST(box->getFirstChild() == only);
}

BOOST_DATA_TEST_CASE(deleteUndo_ownsTheControlOnlyWhileTheDeletionIsInForce, boost::unit_test::data::make({false, true}),
                     undoneFirst)
{
    // The counter lies outside the inner block, so it can still be read after the editor has been
    // destroyed at the block's end.
    int gone = 0;
    {
        UndoEditor e;
        auto* victim = new CountedControl(&e.viewMan, QZ_Rect{1, 1, 5, 5}, "victim", &gone);
        e.root->addControl(victim, kAll, false);
        auto* record = new QZ_ViewControl_DeleteUndo("delete control");
        record->setControl(victim, e.root, dynamic_cast<QZ_ViewControl*>(victim->getPrev()));
        e.viewMan.addUndo(record);
        e.viewMan.closeUndoGroup();
        if (undoneFirst)
        {
            e.viewMan.undo();
            // A new step deletes the undone record. That must not delete the control, which
            // belongs to the tree again since the undo.
            e.step(3.0f); // drops the undone deletion; the control stays in the tree
            BOOST_TEST(gone == 0);
            BOOST_TEST(e.root->findObject("victim") == victim);
        }
        else
            BOOST_TEST(gone == 0);
    }
    // Closing the editor deletes the control exactly once: with the history, or with the tree.
    BOOST_TEST(gone == 1);
}

BOOST_AUTO_TEST_CASE(deleteUndo_neverClosedLeavesTheControlInTheTree)
{
    int gone = 0;
    UndoEditor e;
    auto* victim = new CountedControl(&e.viewMan, QZ_Rect{1, 1, 5, 5}, "victim", &gone);
    e.root->addControl(victim, kAll, false);
    auto* record = new QZ_ViewControl_DeleteUndo("delete control");
    // The knob is the sibling just before the victim, as the victim was added to the root last.
    record->setControl(victim, e.root, e.knob);
    e.viewMan.addUndo(record);
    // The group was never closed, so the deletion never took place. The record goes without
    // touching the control, which still belongs to the tree.
    e.viewMan.flushUndoHistory();
    BOOST_TEST(gone == 0);
    BOOST_TEST(victim->getParent() == e.root);
}

BOOST_AUTO_TEST_CASE(trimmingTheHistory_deletesTheControlsOfTheDroppedSteps)
{
    int gone = 0;
    UndoEditor e;
    auto* victim = new CountedControl(&e.viewMan, QZ_Rect{1, 1, 5, 5}, "victim", &gone);
    e.root->addControl(victim, kAll, false);
    auto* record = new QZ_ViewControl_DeleteUndo("delete control");
    record->setControl(victim, e.root, e.knob);
    e.viewMan.addUndo(record);
    e.viewMan.closeUndoGroup();
    // The deletion and these nine steps make exactly ten, so nothing is dropped yet. The eleventh
    // step pushes the deletion out, and its record deletes the control it owns.
    for (int i = 1; i <= 9; ++i)
        e.step(static_cast<float>(i));
    BOOST_TEST(gone == 0);
    e.step(100.0f);
    BOOST_TEST(gone == 1);
    BOOST_TEST(historySize(e.viewMan) == 10);
}

// --- parameter -------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(parameterUndo_tellsTheParentOfAHiddenControl)
{
    UndoEditor e;
    auto* box = add(e.root, 100, 100, 200, 200, "box");
    auto* hidden = add(box, 100, 100, 10, 10, "hidden");
    // Visibility decides who is told: for a hidden control the parent gets message 87, for a
    // visible one it does not.
    hidden->setVisible(false, kAll, false);
    e.viewMan.addUndo(new QZ_ViewControl_ParameterUndo(&e.viewMan, "Change Parameter",
                                                       e.fake.getParameterInfo(e.cut, false), hidden));
    e.fake.value(e.cut) = 99.0f;
    e.viewMan.closeUndoGroup();
    // Cleared after the close, so that only messages caused by the undo are counted.
    box->heard.clear();
    e.viewMan.undo();
    // The undo sets the parameter in the core itself, and the last call carries the old value 10.
    BOOST_TEST(e.fake.setCalls.back().second == 10.0f);
    BOOST_TEST(std::count(box->heard.begin(), box->heard.end(), 87) == 1);
    e.root->heard.clear();
    e.step(5.0f); // the knob is visible: its parent hears nothing
    e.viewMan.undo();
    BOOST_TEST(std::count(e.root->heard.begin(), e.root->heard.end(), 87) == 0);
}

namespace
{
// A core whose complex parameter keeps its bytes in a buffer of its own, or has none.
struct BlobCore : FakeViewInterface
{
    // Holds 16 bytes, the same number the tests give as the parameter's maximum when they want the
    // data compared.
    char blob[16] = "first";
    bool hasData = true;
    std::vector<std::string> written;
    // The interface returns a float pointer for every type, so for a complex parameter it is only
    // the address of raw bytes. Null stands for a core that has no data; other types go to the
    // base class.
    float* getParameterValuePointer(int index) override
    {
        if (parameters[static_cast<std::size_t>(index)].type == k_complex)
            return hasData ? reinterpret_cast<float*>(blob) : nullptr;
        return FakeViewInterface::getParameterValuePointer(index);
    }
    // Logs the incoming text, then copies as many bytes as the buffer has, so the caller's data
    // must be at least 16 bytes long.
    void view_setParameter(int index, const void* v) override
    {
        if (parameters[static_cast<std::size_t>(index)].type != k_complex)
            return FakeViewInterface::view_setParameter(index, v);
        written.emplace_back(static_cast<const char*>(v));
        std::memcpy(blob, v, sizeof blob);
    }
};
} // namespace

BOOST_AUTO_TEST_CASE(parameterUndo_complexValuesAreCopiedByteWise)
{
    BlobCore core;
    // For a complex parameter the maximum serves as the number of bytes, here 16 to match the
    // buffer.
    const int index = core.addParameter("Mod", "Blob", 0.0f, k_complex, 0.0f, 16.0f);
    DrawViewMan viewMan(&core);
    viewMan.makeRoot();
    auto* record = new QZ_ViewControl_ParameterUndo(&viewMan, "Change Parameter", core.getParameterInfo(index, false),
                                                    nullptr);
    viewMan.addUndo(record);
    // Changes the core's buffer in place. The record must already hold its own copy of 'first';
    // with only the pointer it would find 'second' on both sides and see no change.
    std::strcpy(core.blob, "second");
    viewMan.closeUndoGroup();
    viewMan.undo();
    viewMan.redo();
    // The undo writes the old bytes and the redo the new ones, each exactly once.
    BOOST_TEST(core.written == (std::vector<std::string>{"first", "second"}), boost::test_tools::per_element());
}

struct ComplexRow
{
    float maximum;
    bool hasData;
    bool change;
    bool recorded;
};
// Three rows do change the bytes, so their missing history entry comes from a size of zero or
// below or from absent data, not from equal contents.
const ComplexRow kComplexRows[] = {
    {16.0f, true, false, false}, // all bytes equal
    {0.0f, true, true, false},   // no bytes to compare
    {-3.0f, true, true, false},
    {16.0f, false, true, false}, // the core has no data
};
std::ostream& operator<<(std::ostream& s, const ComplexRow& r)
{
    return s << "maximum " << r.maximum << (r.hasData ? " with data" : " without data");
}

BOOST_DATA_TEST_CASE(parameterUndo_complexValueWithoutBytesRecordsNothing, kComplexRows, row)
{
    BlobCore core;
    core.hasData = row.hasData;
    const int index = core.addParameter("Mod", "Blob", 0.0f, k_complex, 0.0f, row.maximum);
    DrawViewMan viewMan(&core);
    // The control passed to the record is null, which is accepted: a parameter record works
    // without one.
    viewMan.makeRoot();
    viewMan.addUndo(new QZ_ViewControl_ParameterUndo(&viewMan, "Change Parameter", core.getParameterInfo(index, false),
                                                     nullptr));
    if (row.change)
        std::strcpy(core.blob, "other");
    viewMan.closeUndoGroup();
    BOOST_TEST((viewMan.getUndoHistory() != nullptr) == row.recorded);
}

BOOST_AUTO_TEST_CASE(parameterUndo_otherTypesAlwaysReportAChangeAndSetNothing)
{
    UndoEditor e;
    // A meter is neither a float nor a complex value. Its record claims a change although nothing
    // was altered, so the step enters the history, but undoing it sends nothing to the core.
    const int meter = e.fake.addParameter("Filter", "Level", 0.0f, k_meter);
    e.viewMan.addUndo(new QZ_ViewControl_ParameterUndo(&e.viewMan, "Change Parameter",
                                                       e.fake.getParameterInfo(meter, false), e.knob));
    e.viewMan.closeUndoGroup();
    BOOST_TEST(historySize(e.viewMan) == 1);
    e.viewMan.undo();
    BOOST_TEST(e.fake.setCalls.empty());
}

// --- state -------------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(stateUndo_restoresStatePresetNameAndRedraws)
{
    UndoEditor e;
    // State, preset name and suffix are in place before the record is made, because that is the
    // moment it takes its picture of them.
    e.fake.state = "state one";
    e.fake.presetName = "Warm Pad";
    e.fake.presetSuffix = ".zqp";
    TraceCapture trace;
    e.viewMan.addUndo(new QZ_ViewControl_StateUndo(&e.viewMan, "preset", nullptr));
    // The second state is longer than the first, so the record has to keep a separate length for
    // each side.
    e.fake.state = "state two, longer";
    e.fake.presetName = "Cold Lead";
    e.viewMan.closeUndoGroup();
    BOOST_TEST(trace.contains("QZ_ViewControl_StateUndo::end()"));
    e.viewMan.undo();
    BOOST_TEST(e.fake.state == "state one");
    BOOST_TEST(e.fake.presetName == "Warm Pad");
    BOOST_TEST(e.fake.presetSuffix == ".zqp");
    // The restored state may affect every control, so the undo asks for a full redraw.
    BOOST_TEST(e.viewMan.isFullRedrawRequested());
    // The record took the second state when the group was closed, so redo can restore it after the
    // undo has overwritten it in the core.
    e.viewMan.redo();
    BOOST_TEST(e.fake.state == "state two, longer");
    BOOST_TEST(e.fake.presetName == "Cold Lead");
}

BOOST_AUTO_TEST_CASE(stateUndo_withoutViewManHoldsNoStateAndIsDiscarded)
{
    DrawViewMan viewMan;
    TraceCapture trace;
    // Without a view manager there is no core to read a state from: the constructor traces this
    // and leaves the blob null. The record can still join a group, but closing that group discards
    // it.
    auto* record = new QZ_ViewControl_StateUndo(nullptr, "preset", nullptr);
    BOOST_TEST(trace.contains(" ViewMan == NULL"));
    BOOST_TEST(record->getBefore().blob == nullptr);
    viewMan.addUndo(record);
    viewMan.closeUndoGroup();
    BOOST_TEST(viewMan.getUndoHistory() == nullptr);
}

// --- buttons ----------------------------------------------------------------------------------------------

namespace
{
struct ButtonEditor : UndoEditor
{
    static constexpr QZ_SlotName kFace[] = {"Face"};
    // These pointers are not handed to the view manager; the buttons are in its tree and can be
    // recognised there by their names.
    ProbeControl* undoButton = add(root, 0, 400, 20, 20, "UndoButton");
    ProbeControl* redoButton = add(root, 30, 400, 20, 20, "RedoButton");
    TestGraphic* plain = new TestGraphic(&viewMan, "plain", 20, 20);
    ButtonEditor()
    {
        // Gives the button its single graphic slot. This has to come before setGraphic, which
        // fills slot 0.
        undoButton->init(0, 0, nullptr, 0, nullptr, 0, nullptr, 1, kFace, false);
        redoButton->init(0, 0, nullptr, 0, nullptr, 0, nullptr, 1, kFace, false);
        viewMan.addGraphic(plain);
        undoButton->setGraphic(plain, 0);
        redoButton->setGraphic(plain, 0);
    }
};
} // namespace

BOOST_AUTO_TEST_CASE(undoButtons_showTheHighlightGraphicsWhileStepsExist)
{
    ButtonEditor e;
    auto* undoHighlight = new TestGraphic(&e.viewMan, "UndoHighlight", 20, 20);
    auto* redoHighlight = new TestGraphic(&e.viewMan, "RedoHighlight", 20, 20);
    e.viewMan.addGraphic(undoHighlight);
    e.viewMan.addGraphic(redoHighlight);
    // With no step in either direction, both buttons lose the plain graphic they started with.
    e.viewMan.updateUndoButtons();
    BOOST_TEST(e.undoButton->getGraphic(0) == nullptr);
    BOOST_TEST(e.redoButton->getGraphic(0) == nullptr);
    // Closing the step updates the buttons by itself, and so does the undo below; neither needs
    // another call of updateUndoButtons.
    e.step(1.0f);
    BOOST_TEST(e.undoButton->getGraphic(0) == undoHighlight);
    BOOST_TEST(e.redoButton->getGraphic(0) == nullptr);
    e.viewMan.undo();
    BOOST_TEST(e.undoButton->getGraphic(0) == nullptr);
    BOOST_TEST(e.redoButton->getGraphic(0) == redoHighlight);
}

BOOST_AUTO_TEST_CASE(undoButtons_withoutHighlightKeepTheirGraphicUntilNoStepRemains)
{
    ButtonEditor e;
    e.step(1.0f);
    // No highlight graphic is registered here, so an undo button with a step to offer keeps what
    // it shows, while the redo button, having none, is emptied.
    BOOST_TEST(e.undoButton->getGraphic(0) == e.plain);
    BOOST_TEST(e.redoButton->getGraphic(0) == nullptr);
    e.viewMan.undo();
    // The undo takes back the only step, so this button is emptied too.
    BOOST_TEST(e.undoButton->getGraphic(0) == nullptr);
    BOOST_TEST(e.redoButton->getGraphic(0) == nullptr); // no "RedoHighlight" to show
}

BOOST_AUTO_TEST_SUITE_END()
