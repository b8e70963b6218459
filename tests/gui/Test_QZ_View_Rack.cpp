// The rack: clipping in every pass, drawing, stacking its members and scrolling.
#include "ControlDoubles.h"
#include "PaneTestSupport.h"
#include "QZ_MenuItem.h"
#include "TestSupport.h"
#include "QZ_View_Rack.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>
#include <vector>

using namespace ControlDoubles;
using TestSupport::TraceCapture;

BOOST_AUTO_TEST_SUITE(QZ_View_RackSuite)

struct FrameRow
{
    bool drawContent;
    bool drawEditFrames;
};
// Boost prints the data row of a failing case through this operator, so a row type used in a data
// test has to be streamable.
std::ostream& operator<<(std::ostream& out, const FrameRow& row)
{
    return out << row.drawContent << row.drawEditFrames;
}
// The two flags are passed on to drawTree unchanged, and the four rows cover their combinations.
const FrameRow kFrameRows[] = {{true, true}, {false, true}, {true, false}, {false, false}};

// A composite layer repaints its children every frame with the content switched off; the
// rack's clip must close within each pass whatever the flags.
BOOST_DATA_TEST_CASE(drawTree_opensAndClosesItsClipInEveryPass, kFrameRows, row)
{
    TraceCapture capture;
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot(500, 500);
    auto* rack = new QZ_View_Rack(&viewMan, QZ_Rect{10, 20, 100, 200});
    root->addControl(rack, QZ_ViewControl::kAllLayers, false);
    auto* unit = new ProbeControl(&viewMan, QZ_Rect{10, 20, 100, 50}, "unit");
    rack->addControl(unit, QZ_ViewControl::kAllLayers, false);
    root->setEditMode(false);
    // The dirty area covers the whole root, so the rack is not skipped and the clip expected below
    // is its full bounds.
    QZ_Rect dirty{0, 0, 500, 500};
    // Clearing the log for each frame leaves the checks after the loop with the last frame alone,
    // while the depth check inside the loop catches an unclosed clip in the very pass that left
    // it.
    for (int frame = 0; frame < 20; ++frame)
    {
        viewMan.context.clearLog();
        rack->drawTree(&viewMan.context, &dirty, row.drawContent, row.drawEditFrames, false);
        BOOST_TEST(viewMan.context.getClipDepth() == 0);
    }
    BOOST_TEST(viewMan.context.log.front() == "pushClip");
    BOOST_TEST(viewMan.context.log[1] == "clipRect 10 20 100 200");
    BOOST_TEST(viewMan.context.log.back() == "popClip");
    BOOST_TEST(!capture.contains("clip stack"));
    // A control added to a rack finds that rack again through getRack().
    BOOST_TEST(unit->getRack() == rack);
}

BOOST_AUTO_TEST_CASE(drawTree_aRackAwayFromTheDirtyAreaOpensNoClip)
{
    DrawViewMan viewMan;
    auto* root = viewMan.makeRoot(500, 500);
    auto* rack = new QZ_View_Rack(&viewMan, QZ_Rect{10, 20, 100, 200});
    auto* after = new ProbeControl(&viewMan, QZ_Rect{300, 300, 10, 10}, "after");
    root->addControl(rack, QZ_ViewControl::kAllLayers, false);
    root->addControl(after, QZ_ViewControl::kAllLayers, false);
    root->setEditMode(false);
    // The dirty area runs from 290 to 320 both ways. The rack ends at x 110 and y 220 and lies
    // outside it, while the probe at 300 to 310 lies inside.
    QZ_Rect dirty{290, 290, 30, 30};
    viewMan.context.clearLog();
    // drawLog() is not part of viewMan, so clearing the context log does not empty it; it needs a
    // clear of its own before the pass.
    drawLog().clear();
    // The walk starts at the rack and not at the root, so a line from "after" shows that skipping
    // the rack does not end the walk over its siblings.
    rack->drawTree(&viewMan.context, &dirty, true, true, true);
    BOOST_TEST(viewMan.context.linesStartingWith("pushClip").empty());
    BOOST_TEST(drawLog() == (std::vector<std::string>{"draw after"})); // the siblings still follow
}

BOOST_AUTO_TEST_CASE(draw_paintsBackgroundAndFramesFromItsColourSlots)
{
    DrawViewMan viewMan;
    QZ_View_Rack rack(&viewMan, QZ_Rect{0, 0, 100, 50});
    BOOST_TEST(std::string(rack.getName()) == "Rack " + std::to_string(rack.getObjectId()));
    BOOST_TEST(rack.isContainer());
    QZ_Colour back(&viewMan, "back", 0x101010ffu);
    QZ_Colour border(&viewMan, "border", 0x202020ffu);
    // Slot 0 colours the background and slot 1 the frame. The background is filled first, because
    // it would otherwise paint over the frame.
    rack.setColour(&back, 0);
    rack.setColour(&border, 1);
    viewMan.context.clearLog();
    rack.draw(&viewMan.context);
    // The frame is inset by half a pixel on each side, so a rack of 100 x 50 gives a stroke from
    // 0.5, 0.5 with size 99 x 49.
    BOOST_TEST(viewMan.context.log == (std::vector<std::string>{"paint back", "fillRect 0 0 100 50", "paint border",
                                                                "strokeRect 0.5 0.5 99 49 w0"}));
}



// --- stacking and scrolling ------------------------------------------------------------------------------

namespace
{
using PaneTest::Editor;
using PaneTest::Painter;

// Builds a rack whose layout has already come to rest. The position helpers subtract the rack's
// origin of (100, 50), so expected values read as offsets inside the rack.
struct RackEditor : Editor
{
    QZ_View_Rack* rack = nullptr;
    std::vector<QZ_ViewControl*> members;

    // A live rack at (100, 50) with one member per height, each in a unit of its own.
    RackEditor(float rackHeight, std::vector<float> heights)
    {
        rack = new QZ_View_Rack(&viewMan, QZ_Rect{100, 50, 200, rackHeight});
        root->addControl(rack, QZ_ViewControl::kAllLayers, false);
        // The rack is live before the members arrive, and its layout then runs from timer().
        rack->setEditMode(false);
        for (std::size_t i = 0; i < heights.size(); ++i)
        {
            const std::string text = "m" + std::to_string(i);
            // The members start on top of one another at the rack's corner; it is the timer passes
            // in settle() that stack them. Member i gets the name "m" plus i, which tests can look
            // up.
            members.push_back(child(rack, 100, 50, 150, heights[i], text.c_str()));
        }
        settle();
    }
    // Layout moves members in timer passes and a long move takes several, so positions are to be
    // read after settling. A move of 200 px is done in four passes, which makes 40 ample for the
    // distances used here.
    void settle(int ticks = 40)
    {
        for (int i = 0; i < ticks; ++i)
            rack->timer();
    }
    std::vector<float> ys() const
    {
        std::vector<float> out;
        for (QZ_ViewControl* m : members)
            out.push_back(m->getBounds().y - 50.0f);
        return out;
    }
    std::vector<float> xs() const
    {
        std::vector<float> out;
        for (QZ_ViewControl* m : members)
            out.push_back(m->getBounds().x - 100.0f);
        return out;
    }
};

struct StackRow
{
    float rackHeight;
    float indent;
    bool scrollBar;
};
std::ostream& operator<<(std::ostream& out, const StackRow& row)
{
    return out << row.rackHeight;
}
// The heights 100, 150 and 80 add up to 330, so the rows stand for a rack above, exactly at and
// below its content. The middle row fixes the edge: an exact fit still counts as fitting and
// brings no scroll bar.
const StackRow kStackRows[] = {{400, 6, false}, {330, 6, false}, {200, 0, true}};
} // namespace

// A rack as high as its content or higher keeps the members 6 px in; a lower one brings the
// scroll bar in and the members make room for it.
BOOST_DATA_TEST_CASE(layoutUnits_stacksTheMembersTopDown, kStackRows, row)
{
    RackEditor e(row.rackHeight, {100, 150, 80});
    BOOST_TEST(e.ys() == (std::vector<float>{0, 100, 250}));
    // The round brackets make three copies of the indent; braces would make a vector of two
    // elements, 3 and the indent.
    BOOST_TEST(e.xs() == (std::vector<float>(3, row.indent)));
    BOOST_TEST(e.rack->getContentHeight() == 330.0f);
    BOOST_TEST(e.rack->isScrollBarShown() == row.scrollBar);
    BOOST_TEST(e.rack->getNumLayers() == 3); // every member opened a unit of its own
    // The mask has one bit per unit, so the third member, in unit 2, has 1 << 2 = 4.
    BOOST_TEST(e.members[2]->getLayerMask() == 4u);
}

BOOST_AUTO_TEST_CASE(layoutUnits_anEmptyRackHasNoContentAndNoScrollBar)
{
    RackEditor e(200, {});
    BOOST_TEST(e.rack->getContentHeight() == 0.0f);
    BOOST_TEST(!e.rack->isScrollBarShown());
    BOOST_TEST(e.rack->getScrollOffset() == 0.0f);
}

BOOST_AUTO_TEST_CASE(layoutUnits_membersBelowTheRackAreHidden)
{
    RackEditor e(200, {100, 150, 80});
    BOOST_TEST(e.members[0]->isVisible());
    // This member spans 100 to 250 and is cut off at the rack's end at 200; being partly inside is
    // enough to stay visible.
    BOOST_TEST(e.members[1]->isVisible());
    BOOST_TEST(!e.members[2]->isVisible()); // starts at 250, the rack ends at 200
}

BOOST_AUTO_TEST_CASE(mouseWheel_scrollsInStepsOf30UpToTheEndOfTheContent)
{
    RackEditor e(200, {100, 150, 80});
    std::vector<float> offsets;
    for (int i = 0; i < 6; ++i)
    {
        // The offset changes at once within the call, while the members follow in later timer
        // passes. That is why offsets are read here without settling and positions only after
        // settle().
        e.rack->mouseWheel(-1.0f, 0);
        offsets.push_back(e.rack->getScrollOffset());
    }
    // The lowest offset is rack height minus content height, 200 - 330 = -130. The fifth step
    // would go from -120 to -150 and is held at -130, and the sixth changes nothing.
    BOOST_TEST(offsets == (std::vector<float>{-30, -60, -90, -120, -130, -130}));
    BOOST_TEST(e.viewMan.getWheelControl() == e.rack);
    e.settle();
    BOOST_TEST(e.ys() == (std::vector<float>{-130, -30, 120}));
    // The first member now spans -130 to -30, wholly above the rack's top edge.
    BOOST_TEST(!e.members[0]->isVisible());
    BOOST_TEST(e.members[2]->isVisible());
    // Ten steps up would be 300 px from -130, so the offset is held at 0, its upper limit.
    e.rack->mouseWheel(10.0f, 0);
    BOOST_TEST(e.rack->getScrollOffset() == 0.0f);
}

BOOST_AUTO_TEST_CASE(mouseWheel_doesNothingWhileTheContentFits)
{
    RackEditor e(400, {100, 150, 80});
    e.rack->mouseWheel(-1.0f, 0);
    BOOST_TEST(e.rack->getScrollOffset() == 0.0f);
    // A rack with nothing to scroll does not register itself as the wheel control either.
    BOOST_TEST(e.viewMan.getWheelControl() == nullptr);
}

// Long moves are eased by 75 % a pass while more than 10 px remain, then made whole.
BOOST_AUTO_TEST_CASE(layoutUnits_easesLongMovesOverSeveralTicks)
{
    // A plain Editor is used because RackEditor settles in its constructor, which would finish the
    // moves before they could be watched.
    Editor e;
    auto* rack = new QZ_View_Rack(&e.viewMan, QZ_Rect{0, 0, 200, 400});
    e.root->addControl(rack, QZ_ViewControl::kAllLayers, false);
    // The member already stands at the indent of 6, so its way is purely vertical.
    auto* member = e.child(rack, 6, 200, 100, 50, "m");
    std::vector<float> ys{member->getBounds().y};
    for (int i = 0; i < 4; ++i)
    {
        rack->timer();
        ys.push_back(member->getBounds().y);
    }
    // The step is cut to whole pixels. From 200 it is 150, leaving 50; from 50 it is 37.5, cut to
    // 37, leaving 13; from 13 it is 9.75, cut to 9, leaving 4. That is within 10 px, so the next
    // pass goes straight to 0.
    BOOST_TEST(ys == (std::vector<float>{50, 13, 4, 0, 0}));
    BOOST_TEST(rack->getEasing() == 0.35f); // nothing moved on the last pass
}

BOOST_AUTO_TEST_CASE(scrollBarDrag_scrollsTheContentByItsRatio)
{
    RackEditor e(200, {100, 150, 80});
    BOOST_TEST(!e.rack->mouseDown(QZ_Point{150, 100}, 0)); // away from the bar
    // The rack spans x 100 to 300, so 295 is 5 px from its right edge, on the bar. Taking the
    // press starts the drag, and its y of 100 is the point later drags are measured from.
    BOOST_TEST(e.rack->mouseDown(QZ_Point{295, 100}, 0));
    BOOST_TEST(e.rack->getEasing() == 1.0f);
    e.rack->mouseDrag(QZ_Point{295, 120});
    BOOST_TEST(e.rack->getScrollOffset() == -33.0f); // trunc(-20 * 330 / 200)
    // The pointer is now 300 px below the press, which would give -300 * 330 / 200 = -495; the
    // drag obeys the same limit of -130 as the wheel.
    e.rack->mouseDrag(QZ_Point{295, 400});
    BOOST_TEST(e.rack->getScrollOffset() == -130.0f);
}

BOOST_AUTO_TEST_CASE(mouseDown_onTheBarOfARackWithoutScrollingTakesNothing)
{
    RackEditor e(400, {100, 150, 80});
    // The same point starts a drag in a rack 200 high. Here the content of 330 fits into 400, so
    // there is no bar to take the press.
    BOOST_TEST(!e.rack->mouseDown(QZ_Point{295, 100}, 0));
}

// --- units -------------------------------------------------------------------------------------------------

namespace
{
// Names go to unit ids 0, 1, 2 in list order. RackEditor's members open their units in the same
// order, so name i belongs to members[i].
void nameUnits(QZ_View_Rack* rack, std::initializer_list<const char*> names)
{
    int id = 0;
    for (const char* text : names)
        rack->setProperty("layer", id++, text);
}
} // namespace

BOOST_AUTO_TEST_CASE(message28_hidesAndShowsTheMembersOfAUnit)
{
    RackEditor e(400, {100, 150, 80});
    nameUnits(e.rack, {"Osc1", "Osc2", "Env"});
    char unit[] = "Osc2";
    // Message 28 finds the unit by name; value 0 hides it and 1 shows it.
    e.rack->receiveMessage(nullptr, 28, 0, unit);
    e.settle();
    BOOST_TEST(!e.members[1]->isVisible());
    // A hidden member gives up its place: the third moves up by 150, from 250 to 100, and the
    // content shrinks from 330 to 180.
    BOOST_TEST(e.members[2]->getBounds().y - 50 == 100.0f);
    BOOST_TEST(e.rack->getContentHeight() == 180.0f);
    e.rack->receiveMessage(nullptr, 28, 1, unit);
    e.settle();
    BOOST_TEST(e.members[1]->isVisible());
    BOOST_TEST(e.ys() == (std::vector<float>{0, 100, 250}));
    char unknown[] = "Lfo";
    e.rack->receiveMessage(nullptr, 28, 0, unknown);
    // A name that matches no unit leaves the mask of shown units with all its bits set.
    BOOST_TEST(e.rack->getShownUnits() == 0xFFFFFFFFu);
}

BOOST_AUTO_TEST_CASE(selectingAUnitBelowTheVisibleAreaCentresItsMember)
{
    RackEditor e(200, {100, 150, 80});
    nameUnits(e.rack, {"A", "B", "C"});
    // State 2 selects the unit. B spans 100 to 250 and so reaches past the rack's end at 200,
    // which is enough to make the rack scroll to it.
    e.rack->setUnitState("B", 2);
    BOOST_TEST(e.rack->getScrollOffset() == -75.0f); // (200 - 150) / 2 - 100
    BOOST_TEST(std::string(e.rack->getSelectedUnitName()) == "B");
    e.rack->setUnitState("C", 2);
    // Centring C would give (200 - 80) / 2 - 250 = -190, beyond the limit of -130.
    BOOST_TEST(e.rack->getScrollOffset() == -130.0f); // held at the end of the content
}

BOOST_AUTO_TEST_CASE(selectingAUnitWithSelectedOnTopMovesItsMemberFirst)
{
    RackEditor e(200, {100, 150, 80});
    nameUnits(e.rack, {"A", "B", "C"});
    // The command number sits above the low 16 bits of the id, here 2. The same entry is sent
    // again at the end, because choosing the active mode switches it off.
    QZ_MenuItem entry{"selected on top", 0, (2 << 16) | 5, nullptr, 0};
    BOOST_TEST(e.rack->handleMenuCommand(nullptr, 0, 1, &entry));
    BOOST_TEST(e.rack->getScrollMode() == QZ_View_Rack::kScrollSelectedOnTop);
    e.rack->setUnitState("C", 2);
    e.settle();
    // The selected member is moved within the rack's list of children, and the stacking then puts
    // it at the top.
    BOOST_TEST(e.rack->getFirstChild() == e.members[2]);
    BOOST_TEST(e.members[2]->getBounds().y == 50.0f);
    BOOST_TEST(e.rack->handleMenuCommand(nullptr, 0, 1, &entry));
    BOOST_TEST(e.rack->getScrollMode() == QZ_View_Rack::kScrollNone);
}

// Unit names have 31 characters; the selected name is kept whole, so two long names that
// share their start are told apart.
BOOST_AUTO_TEST_CASE(selectingLongUnitNamesComparesThemWhole)
{
    RackEditor e(400, {100, 150});
    const std::string a(31, 'x');
    // The names differ in their 31st character alone, so a comparison that stops one short would
    // take b for a.
    const std::string b = std::string(30, 'x') + "y";
    nameUnits(e.rack, {a.c_str(), b.c_str()});
    auto* listener = e.child<ProbeControl>(e.root, 0, 0, 10, 10, "listener");
    // Whatever the listener heard while the rack was set up must not count among the highlights.
    listener->heard.clear();
    e.rack->setUnitState(a.c_str(), 2);
    e.rack->setUnitState(b.c_str(), 2);
    BOOST_TEST(std::string(e.rack->getSelectedUnitName()) == b);
    std::vector<int> highlights;
    for (std::size_t i = 0; i < listener->heard.size(); ++i)
        if (listener->heard[i] == 66)
            highlights.push_back(listener->heardValues[i]);
    // Message 66 carries 1 for a unit being selected and 0 for one being left: a on, then a off
    // and b on.
    BOOST_TEST(highlights == (std::vector<int>{1, 0, 1}));
}

BOOST_AUTO_TEST_CASE(message86_putsTheAskingMemberIntoTheUnitOfThatName)
{
    RackEditor e(400, {100, 150});
    nameUnits(e.rack, {"Osc1", "Env1"});
    char module[] = "Env1";
    e.rack->receiveMessage(e.members[0], 86, 0, module);
    // The sender starts in unit 0 with mask 1. "Env1" is unit 1, so its mask becomes 1 << 1 = 2;
    // the old bit is replaced, not added to.
    BOOST_TEST(e.members[0]->getLayerMask() == 2u);
}

BOOST_AUTO_TEST_CASE(message63_hidesARackMarkedHideOnInit)
{
    RackEditor e(400, {100});
    // Without the property the message leaves the rack visible, so the second sending shows that
    // the property makes the difference.
    e.rack->receiveMessage(nullptr, 63, 0, nullptr);
    BOOST_TEST(e.rack->isVisible());
    e.rack->setProperty("hideOnInit", 0, "YES");
    e.rack->receiveMessage(nullptr, 63, 0, nullptr);
    BOOST_TEST(!e.rack->isVisible());
    BOOST_TEST(!e.members[0]->isVisible());
}

// Layer masks have 32 bits: a 33rd unit is refused with a trace.
BOOST_AUTO_TEST_CASE(addControl_opensAtMost32Units)
{
    TraceCapture capture;
    Editor e;
    auto* rack = new QZ_View_Rack(&e.viewMan, QZ_Rect{0, 0, 200, 400});
    e.root->addControl(rack, QZ_ViewControl::kAllLayers, false);
    for (int i = 0; i < 33; ++i)
        e.child(rack, 0, 0, 10, 10, ("m" + std::to_string(i)).c_str());
    BOOST_TEST(rack->getNumLayers() == 32);
    auto* last = dynamic_cast<QZ_ViewControl*>(rack->findObject("m32"));
    // Stops the test if the control was not found, since the next line dereferences the pointer. A
    // refused unit must not cost the control its place in the rack.
    BOOST_REQUIRE(last);
    BOOST_TEST(last->getLayerMask() == 0x80000000u); // joins the current, last unit
    BOOST_TEST(capture.contains("32 units already"));
}

struct UnitIdRow
{
    int id;
    bool taken;
};
std::ostream& operator<<(std::ostream& out, const UnitIdRow& row)
{
    return out << row.id;
}
// The rows sit on both edges of the range, 0 and 31 inside, -1 and 32 just outside, with one id
// far beyond.
const UnitIdRow kUnitIdRows[] = {{0, true}, {31, true}, {32, false}, {-1, false}, {1000, false}};

BOOST_DATA_TEST_CASE(setPropertyLayer_acceptsUnitIds0To31, kUnitIdRows, row)
{
    TraceCapture capture;
    Editor e;
    QZ_View_Rack rack(&e.viewMan, QZ_Rect{0, 0, 200, 400});
    rack.setProperty("layer", row.id, "Unit");
    // Naming a unit opens those up to its id: id 31 on an empty rack gives 32 units. A refused id
    // leaves the count at 0.
    BOOST_TEST(rack.getNumLayers() == (row.taken ? row.id + 1 : 0));
    BOOST_TEST(capture.contains("refused") == !row.taken);
    if (row.taken)
        BOOST_TEST(std::string(rack.getLayerName(row.id)) == "Unit");
}

// --- skin lines -----------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(writeControl_writesUnitsAndFlagsAndAllowSwappingOnlyWhenOff)
{
    Editor e;
    QZ_View_Rack rack(&e.viewMan, QZ_Rect{0, 0, 200, 400});
    rack.setName("R");
    const std::string fresh = PaneTest::written([&](std::FILE* f) { rack.writeControl(f); });
    BOOST_TEST(fresh.find("allowSwapping") == std::string::npos);
    BOOST_TEST(fresh.find("name='layer'") == std::string::npos);
    rack.setProperty("layer", 0, "Osc1");
    rack.setProperty("layer", 1, "Env");
    rack.setProperty("allowSwapping", 0, "NO");
    rack.setProperty("movable", 0, "yes"); // only "YES" sets it
    rack.setProperty("hideOnInit", 0, "YES");
    const std::string text = PaneTest::written([&](std::FILE* f) { rack.writeControl(f); });
    // Units come first in id order, then the flags in a fixed order: allowSwapping was set before
    // hideOnInit but is written after it. The comparison covers the end of the text, whatever the
    // rack writes ahead of it.
    const std::string expected = "\nPROPERTY control='R' name='layer' id='0' value='Osc1'"
                                 "\nPROPERTY control='R' name='layer' id='1' value='Env'"
                                 "\nPROPERTY control='R' name='hideOnInit' id='0' value='YES'"
                                 "\nPROPERTY control='R' name='allowSwapping' id='0' value='NO'";
    BOOST_TEST(TestSupport::endsWith(text, expected));
    BOOST_TEST(!rack.isMovable());
}

// --- menus --------------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(contextClick_offersTheScrollModes)
{
    RackEditor e(200, {100});
    // The flag 0x2 turns the press into a context click, which opens the menu.
    e.rack->mouseDown(QZ_Point{150, 100}, 0x2);
    // The second field is the command id in hexadecimal: 20005 is (2 << 16) | 5, the id that
    // selectingAUnitWithSelectedOnTopMovesItsMemberFirst sends.
    BOOST_TEST(e.viewMan.menuLines() == (std::vector<std::string>{"auto scroll|10005|40000", "selected on top|20005|0"}));
}

BOOST_AUTO_TEST_CASE(editMenuRename_opensTheTextInputOnTheUnitNameWithRoomFor31Characters)
{
    RackEditor e(200, {100});
    QZ_MenuItem entry{"rename", 0, (4 << 16) | 5, nullptr, 0};
    BOOST_TEST(e.rack->handleMenuCommand(nullptr, QZ_ViewControl::kEditMenuKind, 1, &entry));
    BOOST_TEST(e.viewMan.getTextInputControl() == e.rack);
    BOOST_TEST(e.viewMan.getTextInputMaxLength() == 31);
    // The member opened this unit without naming it, so it has a default name, which counts from 1
    // although unit ids start at 0.
    BOOST_TEST(std::string(e.viewMan.getTextInputText()) == "RackUnit 1");
    // Command numbers belong to a menu kind: 1 is "movable" in the edit menu but "auto scroll" in
    // the context menu, so the kind passed along decides what happens.
    QZ_MenuItem toggle{"movable", 0, (1 << 16) | 5, nullptr, 0};
    BOOST_TEST(e.rack->handleMenuCommand(nullptr, QZ_ViewControl::kEditMenuKind, 1, &toggle));
    BOOST_TEST(e.rack->isMovable());
}

BOOST_AUTO_TEST_SUITE_END()
