// View control geometry: adding, growing, moving, scaling and aligning, visibility and hit tests.
#include "ControlDoubles.h"
#include "TestSupport.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>
#include <vector>

using namespace ControlDoubles;
using TestSupport::TraceCapture;

namespace
{
constexpr std::uint32_t kAll = QZ_ViewControl::kAllLayers;

// Builds a control on the parent's view manager and hands it to the parent on all layers. With
// relative left at false, the rectangle is in the same absolute coordinates as the parent's, so a
// child meant to lie inside a parent at 100 100 has to be given a position beyond 100 itself.
ProbeControl* add(QZ_ViewControl* parent, float x, float y, float w, float h, const char* name, bool relative = false)
{
    auto* c = new ProbeControl(parent->getViewMan(), QZ_Rect{x, y, w, h}, name);
    parent->addControl(c, kAll, relative);
    return c;
}

// Turns the bounds into "x y w h" text, so one comparison covers all four values and a failing
// test prints both rectangles.
std::string rectOf(QZ_ViewControl* c)
{
    return RecordingContext::rectText(&c->getBounds());
}

// A hit test that finds nothing returns null, which becomes "none" here, so a miss can be compared
// like a name.
const char* nameOf(QZ_ViewControl* c)
{
    return c ? c->getName() : "none";
}
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_ViewControlGeometrySuite)

// --- adding and moving ---------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(addControl_relativeTurnsANestedSubtreeAbsolute)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot(500, 500);
    auto* parent = add(root, 100, 100, 200, 200, "parent");
    auto* child = new ProbeControl(&viewMan, QZ_Rect{10, 10, 50, 50}, "child");
    // Attached with addChild while the child itself has no parent yet, so 5 5 is still counted
    // from the child's corner. The relative add below has to convert both levels: the child lands
    // at 100 + 10 = 110, the grandchild at 110 + 5 = 115.
    auto* grandchild = new ProbeControl(&viewMan, QZ_Rect{5, 5, 10, 10}, "grandchild");
    child->addChild(grandchild);
    parent->addControl(child, 0x3, true);
    BOOST_TEST(rectOf(child) == "110 110 50 50");
    BOOST_TEST(rectOf(grandchild) == "115 115 10 10");
    BOOST_TEST(child->getLayerMask() == 0x3u);
    BOOST_TEST(child->isVisible(false)); // takes the parent's visibility
    BOOST_TEST(child->getHost() == viewMan.getObjectHost());
    // The relative position is worked out against the direct parent: 110 - 100 = 10 for the child,
    // and 115 - 110 = 5 for the grandchild below.
    BOOST_TEST(child->getRelativeX() == 10.0f);
    BOOST_TEST(grandchild->getRelativeY() == 5.0f);
}

struct GrowRow
{
    // Amounts by which the edges move outward; a negative amount pulls that edge in.
    float left, top, right, bottom;
    const char* result;
};
// Boost's data test cases print the sample of a failing run, so the row type needs an output
// operator. The expected result serves as the label.
std::ostream& operator<<(std::ostream& out, const GrowRow& row)
{
    return out << row.result;
}
// All rows start from 10 10 20 20. In the last one the left edge moves out by 2, giving x = 10 - 2
// = 8 and a width of 20 + 2 + 3 = 25, while the bottom edge comes in by 1 for a height of 19. The
// -14 and -13 rows sit on either side of the limit: 20 - 14 is exactly 6, and 20 - 13 = 7 is left
// as it is. The limit changes the size and leaves x and y alone.
const GrowRow kGrowRows[] = {
    {0, 0, -100, -100, "10 10 6 6"}, // never below 6 x 6
    {5, 5, 5, 5, "5 5 30 30"},
    {0, 0, -14, 0, "10 10 6 20"},
    {0, 0, -13, 0, "10 10 7 20"},
    {2, 0, 3, -1, "8 10 25 19"},
};

BOOST_DATA_TEST_CASE(growBy_movesEveryEdgeOutwardAndKeepsAMinimumSize, kGrowRows, row)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot();
    auto* c = add(root, 10, 10, 20, 20, "c");
    // Takes no part in the resize. It is there to receive the four amounts in its growth vector,
    // and these must be the requested ones even where the minimum size cut the result short.
    auto* clone = add(root, 0, 0, 1, 1, "clone");
    c->growBy(row.left, row.top, row.right, row.bottom, false);
    BOOST_TEST(rectOf(c) == row.result);
    // Clones hear the growth record {0, left, top, right, bottom}.
    BOOST_TEST(clone->growth == (std::vector<float>{row.left, row.top, row.right, row.bottom}));
}

// Being selected takes two things here: the state bit on the control and a place in the chain that
// starts at the control being moved. The child of b has neither and moves because its parent does.
BOOST_AUTO_TEST_CASE(moveBy_withSelectionMovesEveryChainMemberOnceWithItsChildren)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot(500, 500);
    auto* a = add(root, 10, 10, 20, 20, "a");
    auto* b = add(root, 50, 10, 20, 20, "b");
    auto* c = add(root, 90, 10, 20, 20, "c");
    auto* childOfB = add(b, 55, 15, 5, 5, "childOfB");
    auto* bystander = add(root, 200, 200, 5, 5, "bystander");
    for (ProbeControl* x : {a, b, c})
        x->setState(x->getState() | QZ_ControlState::kSelected);
    a->setNextSelected(b);
    b->setNextSelected(c);
    // The last argument takes the chain along. A child reached twice, once through its parent and
    // once by itself, would end at 61 23 instead of 58 19.
    a->moveBy(3, 4, false, true);
    BOOST_TEST(rectOf(a) == "13 14 20 20");
    BOOST_TEST(rectOf(b) == "53 14 20 20");
    BOOST_TEST(rectOf(c) == "93 14 20 20");
    BOOST_TEST(rectOf(childOfB) == "58 19 5 5");
    BOOST_TEST(rectOf(bystander) == "200 200 5 5");
    // The chain is still linked at this point, yet b has to stay at 53 14: this call moves a
    // alone.
    a->moveTo(QZ_Point{0, 0}, false);
    BOOST_TEST(rectOf(a) == "0 0 20 20");
    BOOST_TEST(rectOf(b) == "53 14 20 20");
    // One change for moveBy and one for moveTo. Being the head of the chain must not make a count
    // its own move twice.
    BOOST_TEST(a->boundsChanges == 2);
}

BOOST_AUTO_TEST_CASE(scaleBy_scalesSizesAndChildPositionsAboutTheOrigin)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot(500, 500);
    auto* parent = add(root, 100, 100, 100, 50, "parent");
    auto* child = add(parent, 120, 110, 10, 10, "child");
    auto* second = add(parent, 150, 100, 20, 20, "second");
    // The parent's top left corner stays put and the distances of the children from it are scaled
    // along with their sizes. The child was 20 right and 10 down, so it goes to 100 + 20 * 2 = 140
    // and 100 + 10 * 3 = 130. The second child has no vertical distance and keeps y = 100.
    parent->scaleBy(2, 3, false, false);
    BOOST_TEST(rectOf(parent) == "100 100 200 150");
    BOOST_TEST(rectOf(child) == "140 130 20 30");
    BOOST_TEST(rectOf(second) == "200 100 40 60");
}

BOOST_AUTO_TEST_CASE(alignTo_movesTheControlAndItsSubtreeToTheAnchor)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot(500, 500);
    auto* c = add(root, 10, 10, 20, 10, "c");
    auto* child = add(c, 12, 12, 2, 2, "child");
    // Centred means x = 100 + (40 - 20) / 2 = 110, and below means y = 100 + 40 = 140. The control
    // has thus moved by 100 and 130, and the child has to move by the same amounts, from 12 12 to
    // 112 142.
    c->alignTo(QZ_Rect{100, 100, 40, 40}, 0x17, false); // centred below
    BOOST_TEST(rectOf(c) == "110 140 20 10");
    BOOST_TEST(rectOf(child) == "112 142 2 2");
}

// --- visibility ----------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(setVisible_onOtherLayersChangesNothingButStillInvalidates)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot();
    auto* c = add(root, 10, 10, 20, 20, "c");
    c->setLayerMask(0x1);
    c->setState(c->getState() | QZ_ControlState::kSelected);
    // Drawing empties the dirty slots that building the tree may have filled, so the count further
    // down belongs to setVisible alone.
    viewMan.draw(nullptr);
    // Mask 0x2 shares no bit with the control's 0x1, so visibility and selection must survive,
    // though one dirty slot is still filled. Mask 0x3 below does contain 0x1 and takes effect.
    c->setVisible(false, 0x2, false);
    BOOST_TEST(c->isVisible(false));
    BOOST_TEST(c->isSelected());
    BOOST_TEST(viewMan.filledSlots() == 1);
    c->setVisible(false, 0x3, false);
    BOOST_TEST(!c->isVisible(false));
    BOOST_TEST(!c->isSelected()); // showing or hiding deselects
}

BOOST_AUTO_TEST_CASE(isVisible_hitTestsSkipControlsMarkedIgnored)
{
    DrawViewMan viewMan;
    QZ_ViewControl c(&viewMan, QZ_Rect{});
    c.setVisible(true, kAll, false);
    // The bit is set alone instead of being added to getState(), and the control still has to
    // count as visible afterwards. Visibility therefore must not get lost when the state is
    // written.
    c.setState(QZ_ControlState::kIgnoredByHitTest);
    BOOST_TEST(c.isVisible(false));
    BOOST_TEST(!c.isVisible(true));
}

// --- hit tests -------------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(getControlInPoint_theLaterOfTwoOverlappingSiblingsWins)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot();
    auto* first = add(root, 10, 10, 50, 50, "first");
    auto* second = add(root, 30, 30, 50, 50, "second");
    // Controls made by add() start in edit mode, as the getTreeBounds test relies on, and edit
    // mode changes how hit tests treat children. It is switched off here to test the rules of
    // play.
    first->setEditMode(false);
    second->setEditMode(false);
    // The first control covers 10 to 60 and the second 30 to 80 on both axes. 40 40 lies in both
    // and goes to the one added later, 15 15 lies in the first alone. 150 90 misses both and falls
    // back to the root, while 250 90 is outside the root too and finds nothing.
    BOOST_TEST(nameOf(root->getControlInPoint(QZ_Point{40, 40}, false, nullptr)) == std::string("second"));
    BOOST_TEST(nameOf(root->getControlInPoint(QZ_Point{15, 15}, false, nullptr)) == std::string("first"));
    BOOST_TEST(nameOf(root->getControlInPoint(QZ_Point{60, 60}, false, nullptr)) == std::string("second"));
    BOOST_TEST(nameOf(root->getControlInPoint(QZ_Point{150, 90}, false, nullptr)) == std::string("root"));
    BOOST_TEST(nameOf(root->getControlInPoint(QZ_Point{250, 90}, false, nullptr)) == std::string("none"));
}

// Both controls cover the same area and are registered in the same order in both runs. What
// changes is which of them gets level 2, so neither tree order nor registration order can explain
// the result.
BOOST_DATA_TEST_CASE(getControlInPoint_aHigherOverlayWinsRegardlessOfTreeOrder,
                     boost::unit_test::data::make({false, true}), higherFirst)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot();
    auto* a = add(root, 10, 10, 50, 50, "a");
    auto* b = add(root, 10, 10, 50, 50, "b");
    a->setEditMode(false);
    b->setEditMode(false);
    ProbeControl* high = higherFirst ? a : b;
    ProbeControl* low = higherFirst ? b : a;
    high->setOverlayLevel(2);
    low->setOverlayLevel(1);
    viewMan.registerOverlay(a, true, 0);
    viewMan.registerOverlay(b, true, 0);
    BOOST_TEST(root->getControlInPoint(QZ_Point{20, 20}, false, nullptr) == high);
}

BOOST_AUTO_TEST_CASE(getControlInPoint_equalOverlayLevelsGoByRegistrationOrder)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot();
    // The names tell the order of registration, which is the reverse of the order in the tree. By
    // the sibling rule alone the control called "earlier" would win, because it was added last.
    auto* later = add(root, 10, 10, 50, 50, "later");
    auto* earlier = add(root, 10, 10, 50, 50, "earlier");
    later->setEditMode(false);
    earlier->setEditMode(false);
    later->setOverlayLevel(1);
    earlier->setOverlayLevel(1);
    viewMan.registerOverlay(earlier, true, 0);
    viewMan.registerOverlay(later, true, 0);
    // Equal levels: the one registered later wins, even when it is earlier in the tree.
    BOOST_TEST(root->getControlInPoint(QZ_Point{20, 20}, false, nullptr) == later);
}

BOOST_AUTO_TEST_CASE(getControlInPoint_inEditModeAChildOutsideItsParentIsStillFound)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot(500, 500);
    auto* parent = add(root, 10, 10, 50, 50, "parent");
    // Lies at 200 to 220, far outside its parent, which ends at 60. The search has to go into the
    // parent's children although the parent itself does not contain the point.
    auto* outside = add(parent, 200, 200, 20, 20, "outside");
    parent->setEditMode(true);
    BOOST_TEST(root->getControlInPoint(QZ_Point{210, 210}, false, nullptr) == outside);
    // Out of edit mode the parent's own bounds limit the search, so the same point falls through
    // to the root.
    parent->setEditMode(false);
    BOOST_TEST(root->getControlInPoint(QZ_Point{210, 210}, false, nullptr) == root);
}

BOOST_AUTO_TEST_CASE(getControlInPoint_tracesEachVisitWhenAsked)
{
    // Has to exist before the hit test, since it is the trace written during that call that is
    // examined. The second argument of getControlInPoint turns the tracing on.
    TraceCapture capture;
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot();
    add(root, 10, 10, 50, 50, "a")->setEditMode(false);
    root->getControlInPoint(QZ_Point{20, 20}, true, nullptr);
    BOOST_TEST(capture.contains("getControlInPoint RELATIVE"));
}

BOOST_AUTO_TEST_CASE(getSiblingBelowInPoint_walksThePreviousSiblings)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot();
    auto* bottom = add(root, 0, 0, 50, 50, "bottom");
    auto* hidden = add(root, 0, 0, 50, 50, "hidden");
    auto* top = add(root, 0, 0, 50, 50, "top");
    // Sits between the other two in the sibling order, so the walk down from the top must pass
    // over it to reach the bottom one.
    hidden->setVisible(false, kAll, false);
    BOOST_TEST(top->getSiblingBelowInPoint(QZ_Point{10, 10}) == bottom);
    // Without a sibling at the point the answer is null; there is no fallback to the parent as in
    // getControlInPoint.
    BOOST_TEST(top->getSiblingBelowInPoint(QZ_Point{60, 60}) == nullptr);
}

BOOST_AUTO_TEST_CASE(getControlInRect_theFirstInTreeOrderWinsAChildBeforeItsParent)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot(500, 500);
    auto* a = add(root, 10, 10, 50, 50, "a");
    auto* child = add(a, 20, 20, 5, 5, "child");
    // Covers the same area as a but comes later in the tree. Here the first match wins, the
    // opposite of getControlInPoint, where the later sibling does. The child covers 20 to 25, so
    // the rectangle at 22 finds it before its parent, and the one at 12 misses it and finds a.
    add(root, 10, 10, 50, 50, "b");
    for (QZ_ViewControl* c : {static_cast<QZ_ViewControl*>(a), static_cast<QZ_ViewControl*>(child)})
        c->setEditMode(false);
    BOOST_TEST(root->getControlInRect(QZ_Rect{22, 22, 1, 1}, false) == child);
    BOOST_TEST(root->getControlInRect(QZ_Rect{12, 12, 1, 1}, false) == a);
    BOOST_TEST(a->getControlInRect(QZ_Rect{400, 400, 1, 1}, false) == nullptr);
}

BOOST_AUTO_TEST_CASE(collectVisibleControls_keepsWhatTheHitTestFindsAtTheCentre)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot(500, 500);
    // Its centre, 20 20, lies under the cover, so a hit test there finds the cover and this
    // control is left out. The root stays in the list because no child lies over its own centre.
    auto* covered = add(root, 10, 10, 20, 20, "covered");
    auto* cover = add(root, 0, 0, 60, 60, "cover");
    auto* free = add(root, 100, 100, 20, 20, "free");
    auto* overlay = add(root, 200, 200, 20, 20, "overlay");
    for (ProbeControl* c : {covered, cover, free, overlay})
        c->setEditMode(false);
    overlay->setOverlayLevel(5);
    viewMan.registerOverlay(overlay, true, 0);
    QZ_ViewControlList list;
    root->collectVisibleControls(&list, 0);
    BOOST_TEST(list == (QZ_ViewControlList{root, cover, free}));
    list.clear();
    // The second argument is the highest overlay level accepted: with 0 the overlay on level 5 is
    // left out, with 5 it is included.
    root->collectVisibleControls(&list, 5);
    BOOST_TEST(list == (QZ_ViewControlList{root, cover, free, overlay}));
}

BOOST_AUTO_TEST_CASE(findControlsOfType_comparesTheTypeRecordName)
{
    // Two separate records that share a name but differ in their numbers. A search comparing
    // record addresses would find one of the two controls at most.
    static const ControlTypeInfo knobType{"Knob", 10, 10, 0, nullptr, nullptr, 0};
    static const ControlTypeInfo otherKnobType{"Knob", 20, 20, 0, nullptr, nullptr, 0};
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot();
    auto* a = add(root, 0, 0, 5, 5, "a");
    // Nested inside another match, so the search must go on below a control it has already taken.
    auto* b = add(a, 0, 0, 5, 5, "b");
    auto* c = add(root, 0, 0, 5, 5, "c");
    a->type = &knobType;
    b->type = &otherKnobType;
    QZ_ViewControlList list;
    root->findControlsOfType("Knob", &list);
    BOOST_TEST(list == (QZ_ViewControlList{a, b}));
    (void)c;
}

// --- clipped bounds and invalidation ------------------------------------------------------------------------

struct ClipRow
{
    QZ_Rect child;
    const char* clipped;
};
std::ostream& operator<<(std::ostream& out, const ClipRow& row)
{
    return out << row.clipped;
}
// The container covers 50 to 150 on both axes. A child at x = 40 and 20 wide spans 40 to 60, of
// which 50 to 60 remains, giving x = 50 and width 10. A child wholly outside keeps its own
// position and gets size zero, so callers have to look at the size to tell that nothing is
// visible.
const ClipRow kClipRows[] = {
    {{10, 60, 20, 10}, "10 60 0 0"},    // entirely left of the container
    {{40, 60, 20, 10}, "50 60 10 10"},  // left edge pulled in
    {{60, 40, 10, 20}, "60 50 10 10"},  // top edge pulled in
    {{140, 140, 20, 20}, "140 140 10 10"}, // far corner pulled in
    {{60, 60, 10, 10}, "60 60 10 10"},  // inside
    {{200, 60, 10, 10}, "200 60 0 0"},  // entirely right
};

BOOST_DATA_TEST_CASE(getClippedBounds_onlyTheDirectContainerClips, kClipRows, row)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot(500, 500);
    auto* pane = add(root, 50, 50, 100, 100, "pane");
    // Clipping depends on this flag; an ordinary parent does not cut off its children, as the
    // drawTree test shows with its plain control.
    pane->setContainer(true);
    auto* child = add(pane, row.child.x, row.child.y, row.child.w, row.child.h, "child");
    child->setEditMode(false);
    QZ_Rect clipped = child->getClippedBounds();
    BOOST_TEST(RecordingContext::rectText(&clipped) == row.clipped);
}

BOOST_AUTO_TEST_CASE(invalidate_aChildOutsideItsContainerDirtiesNothingOutsideEditMode)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot(500, 500);
    auto* pane = add(root, 50, 50, 100, 100, "pane");
    pane->setContainer(true);
    // Spans 10 to 30, while the container begins at 50, so nothing of it can show. The slots are
    // emptied by the draw before counting starts.
    auto* child = add(pane, 10, 60, 20, 10, "child");
    child->setEditMode(false);
    viewMan.draw(nullptr);
    child->invalidate();
    BOOST_TEST(viewMan.filledSlots() == 0);
    // The child's own mode decides this; the container's mode is not touched. In edit mode a child
    // can be dragged outside its container and still needs repainting there.
    child->setEditMode(true);
    child->invalidate();
    BOOST_TEST(viewMan.filledSlots() == 1);
}

BOOST_AUTO_TEST_CASE(getTreeBounds_growsByTheSubtreeOnlyInEditMode)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot(500, 500);
    auto* c = add(root, 10, 10, 10, 10, "c");
    // Joined with 10 to 20, its 100 to 110 gives a span of 10 to 110, hence a size of 100.
    add(c, 100, 100, 10, 10, "far");
    QZ_Rect r;
    c->getTreeBounds(&r, false);
    BOOST_TEST(RecordingContext::rectText(&r) == "10 10 100 100");
    c->setEditMode(false);
    c->getTreeBounds(&r, false);
    BOOST_TEST(RecordingContext::rectText(&r) == "10 10 10 10");
}

// --- drawing ------------------------------------------------------------------------------------------------------

BOOST_DATA_TEST_CASE(drawTree_aContainerAwayFromTheDirtyAreaSkipsItsChildrenOutsideEditMode,
                     boost::unit_test::data::make({false, true}), editMode)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot(500, 500);
    auto* pane = add(root, 0, 0, 50, 50, "pane");
    pane->setContainer(true);
    add(pane, 100, 100, 10, 10, "stray");
    auto* plain = add(root, 200, 0, 10, 10, "plain");
    add(plain, 100, 105, 10, 10, "strayOfPlain");
    root->setEditMode(false);
    pane->setEditMode(editMode);
    drawLog().clear();
    // Covers 95 to 125, which reaches both stray children but neither of their parents. The
    // parents are therefore not drawn themselves, and the question is just whether the walk goes
    // on into their children. It does for the plain parent in both runs, and for the container in
    // edit mode alone.
    QZ_Rect dirty{95, 95, 30, 30};
    root->drawTree(&viewMan.context, &dirty, true, false, true);
    const std::vector<std::string> expected = editMode
                                                  ? std::vector<std::string>{"draw root", "draw stray", "draw strayOfPlain"}
                                                  : std::vector<std::string>{"draw root", "draw strayOfPlain"};
    BOOST_TEST(drawLog() == expected);
}

BOOST_AUTO_TEST_CASE(drawAll_drawsEverythingWithoutTests)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot();
    // Both hidden and placed at 500 500, so drawTree's visibility and area tests would have
    // grounds to skip it. drawAll has to draw it and its child anyway, parents before children.
    auto* hidden = add(root, 500, 500, 10, 10, "hidden");
    add(hidden, 0, 0, 1, 1, "inner");
    hidden->setVisible(false, kAll, false);
    drawLog().clear();
    root->drawAll(&viewMan.context, false);
    BOOST_TEST(drawLog() == (std::vector<std::string>{"draw root", "draw hidden", "draw inner"}));
}

BOOST_DATA_TEST_CASE(drawFocusFrame_strokesInsideTheBoundsRoundOrSquare, boost::unit_test::data::make({false, true}),
                     round)
{
    DrawViewMan viewMan;
    ProbeControl c(&viewMan, QZ_Rect{10, 20, 30, 40}, "c");
    c.round = round;
    QZ_Colour frame(&viewMan, "frame", 0xffffffffu);
    QZ_Colour fill(&viewMan, "fill", 0x000000ffu);
    c.drawFocusFrame(&viewMan.context, true, &frame, &fill);
    // The rectangle is drawn 1 inside the bounds, so a line of width 2 stays within them. The
    // circle has its centre at 10 + 30 / 2 = 25 and 20 + 40 / 2 = 40, and its radius follows the
    // shorter side: 13 against half the width of 15. The frame colour is set again after the fill
    // because the fill changed the paint.
    const std::vector<std::string> expected =
        round ? std::vector<std::string>{"paint frame", "paint fill", "fillArc 25 40 0 13 0 360", "paint frame",
                                         "strokeCircle 25 40 13 w2"}
              : std::vector<std::string>{"paint frame", "paint fill", "fillRect 11 21 28 38", "paint frame",
                                         "strokeRect 11 21 28 38 w2"};
    BOOST_TEST(viewMan.context.log == expected);
    viewMan.context.clearLog();
    c.drawFocusFrame(&viewMan.context, false, nullptr, nullptr); // keeps the context's paint
    BOOST_TEST(viewMan.context.linesStartingWith("paint").empty());
}

BOOST_AUTO_TEST_CASE(drawLockIndicator_fitsTheLockGraphicAtTheBottomEdge)
{
    FakeViewInterface core;
    const int locked = core.addParameter("Osc", "Pitch", 0.0f, k_float, 0, 1, kPF_locked);
    DrawViewMan viewMan(&core);
    // At 40 by 20 it is twice as wide as the control, so it is halved to 20 by 10. Its bottom edge
    // meets the control's at 150, which puts it at y = 140.
    auto* lock = new TestGraphic(&viewMan, "Lock", 40, 20);
    viewMan.addGraphic(lock);
    static const std::int32_t kTypes[] = {1};
    static const QZ_PortDefinition kPort[] = {{0, "value", 1, kTypes}};
    ProbeControl c(&viewMan, QZ_Rect{100, 100, 20, 50}, "c");
    c.init(0, 1, kPort, 0, nullptr, 0, nullptr, 0, nullptr, false);
    c.setVisible(true, kAll, false);
    drawLog().clear();
    c.drawLockIndicator(&viewMan.context);
    BOOST_TEST(drawLog().empty()); // not connected to a locked parameter
    // Set directly on the port, without the usual connecting call, and taken back at the end so
    // that the control is destroyed with an unconnected port.
    c.port(0)->ParamInfo = core.getParameterInfo(locked, false);
    c.drawLockIndicator(&viewMan.context);
    BOOST_TEST(drawLog() == (std::vector<std::string>{"graphic Lock 100 140 20 10 1.000000"}));
    BOOST_TEST(lock->getLoadCount() >= 1);
    c.port(0)->ParamInfo = nullptr;
}

BOOST_AUTO_TEST_CASE(drawLockIndicator_withoutTheGraphicWritesLockedInOrange)
{
    FakeViewInterface core;
    const int locked = core.addParameter("Osc", "Pitch", 0.0f, k_float, 0, 1, kPF_locked);
    DrawViewMan viewMan(&core);
    static const std::int32_t kTypes[] = {1};
    static const QZ_PortDefinition kPort[] = {{0, "value", 1, kTypes}};
    ProbeControl c(&viewMan, QZ_Rect{0, 0, 40, 20}, "c");
    c.init(0, 1, kPort, 0, nullptr, 0, nullptr, 0, nullptr, false);
    c.setVisible(true, kAll, false);
    c.port(0)->ParamInfo = core.getParameterInfo(locked, false);
    viewMan.context.clearLog();
    c.drawLockIndicator(&viewMan.context);
    // Without a graphic the word is written across the full bounds of the control.
    BOOST_TEST(viewMan.context.log ==
               (std::vector<std::string>{"colour ff8800ff", "fontSize 10", "drawText locked 0 0 40 20 1 1"}));
    // The parameter is still locked here, so the empty log is due to the control being hidden.
    c.setVisible(false, kAll, false);
    viewMan.context.clearLog();
    c.drawLockIndicator(&viewMan.context);
    BOOST_TEST(viewMan.context.log.empty());
    c.port(0)->ParamInfo = nullptr;
}

BOOST_AUTO_TEST_SUITE_END()
