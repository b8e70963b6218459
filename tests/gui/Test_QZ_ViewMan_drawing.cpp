// The view manager's drawing: dirty areas, paint passes and snapping to device pixels.
#include "ControlDoubles.h"
#include "TestSupport.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <string>
#include <vector>

using namespace ControlDoubles;
using TestSupport::TraceCapture;

namespace
{
constexpr std::uint32_t kAll = QZ_ViewControl::kAllLayers;

// A view manager with a visible 1000 x 1000 root whose slots and log start empty.
struct Editor
{
    // Members are built in this order: the view manager takes the address of core, and the root is
    // made through the view manager. Moving one of them up would use an object that is not built
    // yet.
    FakeViewInterface core;
    DrawViewMan viewMan{&core};
    ProbeControl* root = viewMan.makeRoot(1000, 1000);

    Editor() { settle(); }
    // The draw has to come first, because it empties the dirty slots but also writes to both logs.
    // Clearing the logs afterwards leaves a test with just the lines that its own calls cause.
    void settle()
    {
        viewMan.draw(nullptr);
        viewMan.context.clearLog();
        drawLog().clear();
    }
    void dirty(float x, float y, float w, float h)
    {
        const QZ_Rect r{x, y, w, h};
        viewMan.invalidateRect(&r);
    }
    // Gives a slot as "x y w h", the form in which the expected texts are written.
    std::string slot(int i) const { return RecordingContext::rectText(&viewMan.getDirtySlot(i)); }
    std::vector<std::string> presents() const { return viewMan.context.linesStartingWith("present"); }
    // The name is what the control writes into drawLog(). Edit mode is switched off after the
    // control has joined the root, so a test that needs an edited control has to set the state bit
    // again.
    ProbeControl* add(float x, float y, float w, float h, const char* name)
    {
        auto* c = new ProbeControl(&viewMan, QZ_Rect{x, y, w, h}, name);
        root->addControl(c, kAll, false);
        c->setEditMode(false);
        return c;
    }
};

std::vector<std::string> filledSlots(const Editor& editor)
{
    std::vector<std::string> slots;
    for (int i = 0; i < QZ_ViewMan::kNumDirtySlots; ++i)
        if (editor.viewMan.getDirtySlot(i).w * editor.viewMan.getDirtySlot(i).h >= 1.0f)
            slots.push_back(editor.slot(i));
    return slots;
}
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_ViewManDrawingSuite)

// --- dirty slots ------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(invalidateRect_theFirstAreaGoesIntoSlotZero)
{
    // Built by hand instead of through Editor, so no draw has run and the slots are as the
    // constructor left them.
    FakeViewInterface core;
    DrawViewMan viewMan(&core);
    auto* root = new ProbeControl(&viewMan, QZ_Rect{0, 0, 100, 100}, "root");
    viewMan.registerControl(root, false);
    const QZ_Rect r{10, 10, 5, 5};
    viewMan.invalidateRect(&r);
    BOOST_TEST(RecordingContext::rectText(&viewMan.getDirtySlot(0)) == "10 10 5 5");
    viewMan.invalidateRect(nullptr); // the whole root covers it: slot 0 empties
    // Emptying a slot zeroes its size and leaves its position. The covering area does not reuse
    // that slot in the same call but lands in slot 1.
    BOOST_TEST(RecordingContext::rectText(&viewMan.getDirtySlot(0)) == "10 10 0 0");
    BOOST_TEST(RecordingContext::rectText(&viewMan.getDirtySlot(1)) == "0 0 100 100");
}

// One sample: the areas are reported in order without a draw between them, and the slots are what
// must be filled at the end, in index order.
struct MergeRow
{
    const char* name;
    std::vector<QZ_Rect> areas;
    std::vector<std::string> slots;
};
// Boost prints the sample of a failing data case, so each row type needs a stream operator.
std::ostream& operator<<(std::ostream& out, const MergeRow& row)
{
    return out << row.name;
}
// In "5 apart merge" the areas span x 10..20 and 25..35, so their union is x 10 with width 25. In
// "merge chains on" the third area spans 15..105: it joins the first to make 0..105, and that
// union is then near enough to 110..120 to take it in as well, giving 0..120. The clipped row ends
// at 1040 and is cut at the root's 1000, leaving 10. The last row covers 5 but is only 0.5 high,
// so the side length is what drops it.
const MergeRow kMergeRows[] = {
    {"same twice", {{10, 10, 10, 10}, {10, 10, 10, 10}}, {"10 10 10 10"}},
    {"inside a slot", {{10, 10, 50, 50}, {20, 20, 5, 5}}, {"10 10 50 50"}},
    {"covering a slot", {{20, 20, 5, 5}, {10, 10, 50, 50}}, {"10 10 50 50"}},
    {"5 apart merge", {{10, 10, 10, 10}, {25, 10, 10, 10}}, {"10 10 25 10"}},
    {"100 apart stay", {{0, 0, 10, 10}, {110, 0, 10, 10}}, {"0 0 10 10", "110 0 10 10"}},
    {"merge chains on", {{0, 0, 10, 10}, {110, 0, 10, 10}, {15, 0, 90, 10}}, {"0 0 120 10"}},
    {"clipped to the root", {{990, 990, 50, 50}}, {"990 990 10 10"}},
    {"zero width", {{10, 10, 0, 10}}, {}},
    {"outside the root", {{1200, 10, 10, 10}}, {}},
    {"thinner than one", {{10, 10, 10, 0.5f}}, {}},
};

BOOST_DATA_TEST_CASE(invalidateRect_mergesCloseAreasAndKeepsFarOnesApart, kMergeRows, row)
{
    Editor editor;
    for (const QZ_Rect& r : row.areas)
        editor.dirty(r.x, r.y, r.w, r.h);
    BOOST_TEST(filledSlots(editor) == row.slots);
}

// Eight areas 110 apart do not merge and fill the slots, so the ninth has to be joined to one of
// them.
BOOST_AUTO_TEST_CASE(invalidateRect_aNinthAreaJoinsTheSlotThatGrowsLeast)
{
    Editor editor;
    for (int i = 0; i < 8; ++i)
        editor.dirty(static_cast<float>(i * 120), 0, 10, 10);
    BOOST_TEST(filledSlots(editor).size() == 8u);
    // Joining the slot at x 240 gives 10 x 310, a growth from 100 to 3100. Joining the one at x
    // 120 would give 130 x 310, which is 40300.
    editor.dirty(240, 300, 10, 10); // nearest to the area at x 240
    std::vector<std::string> slots = filledSlots(editor);
    // Sorting makes the comparison independent of which slot took which area. The sort is by text,
    // and for these numbers that happens to be the order of their x values.
    std::sort(slots.begin(), slots.end());
    BOOST_TEST(slots == (std::vector<std::string>{"0 0 10 10", "120 0 10 10", "240 0 10 310", "360 0 10 10",
                                                  "480 0 10 10", "600 0 10 10", "720 0 10 10", "840 0 10 10"}));
}

BOOST_AUTO_TEST_CASE(invalidateRect_aLimitRectangleClipsAndDrops)
{
    Editor editor;
    // The area at 40..60 is cut at the limit's edge 50 and keeps 10 x 10. The one at 300 lies
    // wholly outside and takes no slot.
    const QZ_Rect limit{0, 0, 50, 50};
    editor.viewMan.setInvalidateLimitRect(&limit);
    editor.dirty(40, 40, 20, 20);
    editor.dirty(300, 300, 10, 10);
    BOOST_TEST(filledSlots(editor) == (std::vector<std::string>{"40 40 10 10"}));
    // A null limit lifts the restriction, so the same area that was dropped before now gets the
    // second slot.
    editor.viewMan.setInvalidateLimitRect(nullptr);
    editor.dirty(300, 300, 10, 10);
    BOOST_TEST(filledSlots(editor).size() == 2u);
}

// Without a root there is nothing to clip against or to draw. Both forms of invalidateRect and of
// draw, and redrawAll, must return without touching a slot or presenting.
BOOST_AUTO_TEST_CASE(invalidateRect_withoutARootDoesNothing)
{
    DrawViewMan viewMan;
    const QZ_Rect r{0, 0, 10, 10};
    viewMan.invalidateRect(&r);
    viewMan.invalidateRect(nullptr);
    BOOST_TEST(viewMan.filledSlots() == 0);
    viewMan.draw(nullptr);
    viewMan.draw(&r);
    viewMan.redrawAll();
    BOOST_TEST(viewMan.context.linesStartingWith("present").empty());
}

// --- paint passes --------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(timerPass_bracketsEachAreaWithItsClipAndOnePresent)
{
    Editor editor;
    auto* overlay = editor.add(100, 100, 50, 50, "overlay");
    auto* away = editor.add(600, 600, 50, 50, "away");
    // The level is set before registering because the list is sorted by it on entry.
    overlay->setOverlayLevel(1);
    away->setOverlayLevel(1);
    editor.viewMan.registerOverlay(overlay, true, 0);
    editor.viewMan.registerOverlay(away, true, 0);
    // Draws away whatever adding and registering marked dirty, so that the next area is the sole
    // one in the pass.
    editor.settle();
    // This area reaches the context as 109 109 12 12: it grows by one device pixel on every side.
    editor.dirty(110, 110, 10, 10);
    editor.viewMan.draw(nullptr);
    BOOST_TEST(editor.viewMan.context.log ==
               (std::vector<std::string>{"oversampling YES", "beginPaint", "pushClip", "clipRect 109 109 12 12",
                                         "clipRect 109 109 12 12", "present 109 109 12 12", "popClip",
                                         "endPaint"}));
    // The overlay is drawn twice, first with the tree and then in the overlay pass, which hands it
    // the painted area. The control at 600 lies outside that area and appears in neither pass.
    BOOST_TEST(drawLog() == (std::vector<std::string>{"draw root", "draw overlay", "overlay overlay 109 109 12 12"}));
    BOOST_TEST(editor.viewMan.context.getClipDepth() == 0);
    BOOST_TEST(editor.viewMan.filledSlots() == 0);
}

// A 1 x 1 area takes a slot but is discarded when the timer pass reaches it, so three filled slots
// give two presents. All three slots are empty afterwards.
BOOST_AUTO_TEST_CASE(timerPass_paintsEverySlotOnceAndThrowsAwayAreasOfOne)
{
    Editor editor;
    editor.dirty(10, 10, 1, 1);
    editor.dirty(500, 500, 10, 10);
    editor.dirty(100, 800, 10, 10);
    BOOST_TEST(editor.viewMan.filledSlots() == 3);
    editor.viewMan.draw(nullptr);
    BOOST_TEST(editor.presents() ==
               (std::vector<std::string>{"present 499 499 12 12", "present 99 799 12 12"}));
    BOOST_TEST(editor.viewMan.filledSlots() == 0);
    editor.viewMan.context.clearLog();
    editor.viewMan.draw(nullptr); // nothing left: no clip, no tree
    BOOST_TEST(editor.viewMan.context.log ==
               (std::vector<std::string>{"oversampling YES", "beginPaint", "endPaint"}));
}

// The painted text serves both as the expected present line and as the printed name of the sample.
struct SnapRow
{
    float scale;
    QZ_Rect area;
    const char* painted;
};
std::ostream& operator<<(std::ostream& out, const SnapRow& row)
{
    return out << row.painted;
}
// Edges go to device pixels, outward to whole ones, then one more pixel out, and back. In the
// first row x 10.3 is 20.6, goes down to 20 and then 19, which is 9.5. The right edge 14.3 is
// 28.6, goes up to 29 and then 30, which is 15, so the width is 5.5. The second and third rows
// touch the root's edges, where the extra pixel is cut off: 0 stays 0 and 1001 becomes 1000.
const SnapRow kSnapRows[] = {
    {2.0f, {10.3f, 5.0f, 4.0f, 4.0f}, "present 9.5 4.5 5.5 5"},
    {1.0f, {0.0f, 0.0f, 10.0f, 10.0f}, "present 0 0 11 11"},
    {1.0f, {995.0f, 990.0f, 5.0f, 10.0f}, "present 994 989 6 11"},
    {1.0f, {10.5f, 20.25f, 3.0f, 3.0f}, "present 9 19 6 6"},
};

BOOST_DATA_TEST_CASE(paint_snapsOutwardToWholeDevicePixelsInsideTheRoot, kSnapRows, row)
{
    Editor editor;
    editor.viewMan.setScale(row.scale);
    // Changing the scale repaints at once, so those lines have to be cleared before the area under
    // test is reported.
    editor.settle();
    editor.dirty(row.area.x, row.area.y, row.area.w, row.area.h);
    editor.viewMan.draw(nullptr);
    BOOST_TEST(editor.presents() == (std::vector<std::string>{row.painted}));
}

// Runs twice, once through the dirty slots and draw(nullptr) and once through draw(&area), since
// both paths must leave the blocked part alone.
BOOST_DATA_TEST_CASE(blockedRect_leavesItsInsideUnpaintedInFourStrips, boost::unit_test::data::make({false, true}),
                     explicitPass)
{
    Editor editor;
    auto* overlay = editor.add(0, 0, 200, 200, "overlay");
    overlay->setOverlayLevel(1);
    editor.viewMan.registerOverlay(overlay, true, 0);
    editor.settle();
    // The area spans x 40..80 and y 20..60, the hole x 50..70 and y 30..50. That leaves full-width
    // strips above and below, and 10 wide strips at the left and right that are as high as the
    // hole.
    const QZ_Rect blocked{50, 30, 20, 20};
    editor.viewMan.setBlockedRect(&blocked);
    const QZ_Rect area{40, 20, 40, 40};
    if (explicitPass)
        editor.viewMan.draw(&area);
    else
    {
        editor.viewMan.invalidateRect(&area);
        editor.viewMan.draw(nullptr);
    }
    // The strips are exact, without the extra pixel that a normal pass adds, because growing them
    // would paint into the hole.
    BOOST_TEST(editor.presents() == (std::vector<std::string>{"present 40 20 40 10", "present 40 50 40 10",
                                                              "present 40 30 10 20", "present 70 30 10 20"}));
    // Every strip has its own clip, and a push without its pop would leave the clip of one strip
    // acting on the next.
    BOOST_TEST(editor.viewMan.context.linesStartingWith("pushClip").size() == 4u);
    BOOST_TEST(editor.viewMan.context.linesStartingWith("popClip").size() == 4u);
    // Only the explicit pass paints overlays on the strips.
    const auto overlays = std::count_if(drawLog().begin(), drawLog().end(),
                                        [](const std::string& line) { return line.rfind("overlay", 0) == 0; });
    // The overlay covers 0..200 and so meets all four strips, which gives four lines when overlays
    // are painted at all.
    BOOST_TEST(overlays == (explicitPass ? 4 : 0));

    // With the hole gone the same area is painted in one piece again, grown by a pixel on each
    // side to 39 19 42 42.
    editor.viewMan.setBlockedRect(nullptr);
    editor.viewMan.context.clearLog();
    editor.viewMan.draw(&area);
    BOOST_TEST(editor.presents() == (std::vector<std::string>{"present 39 19 42 42"}));
}

// An explicit pass sets its clip once without push and pop. Of the two overlays far outside the
// area, the one in edit mode is still painted and the running one is not.
BOOST_AUTO_TEST_CASE(explicitPass_clipsOnceAndPaintsOverlaysInEditModeToo)
{
    Editor editor;
    auto* near = editor.add(10, 10, 10, 10, "near");
    auto* farEdited = editor.add(700, 700, 10, 10, "farEdited");
    auto* farRunning = editor.add(800, 800, 10, 10, "farRunning");
    for (ProbeControl* c : {near, farEdited, farRunning})
    {
        c->setOverlayLevel(1);
        editor.viewMan.registerOverlay(c, true, 0);
    }
    // add() has switched edit mode off, so the bit is put back by hand and the other state bits
    // are kept.
    farEdited->setState(farEdited->getState() | QZ_ControlState::kEditMode);
    editor.settle();
    // The left and top edges lie on the root's edge and cannot grow, so only the far sides move,
    // from 30 to 31.
    const QZ_Rect area{0, 0, 30, 30};
    editor.viewMan.draw(&area);
    BOOST_TEST(editor.viewMan.context.log ==
               (std::vector<std::string>{"oversampling YES", "beginPaint", "clipRect 0 0 31 31",
                                         "present 0 0 31 31", "endPaint"}));
    BOOST_TEST(drawLog() == (std::vector<std::string>{"draw root", "draw near", "overlay near 0 0 31 31",
                                                      "overlay farEdited 0 0 31 31"}));
}

BOOST_AUTO_TEST_CASE(draw_withoutAContextPaintsNothingButTracesTheFirstTimings)
{
    // The capture has to exist before the view manager, or lines traced while it starts would be
    // missed.
    TraceCapture capture;
    DrawViewMan viewMan(nullptr, false);
    viewMan.makeRoot();
    viewMan.draw(nullptr);
    BOOST_TEST(capture.contains("time since ViewMan started"));
    BOOST_TEST(capture.contains("first draw time since ViewMan started"));
    // The timings belong to the first draw. Clearing the capture and drawing again shows that they
    // are not traced a second time.
    capture.clear();
    viewMan.redrawAll();
    BOOST_TEST(!capture.contains("time since ViewMan started"));
    BOOST_TEST(viewMan.context.log.empty());
}

BOOST_AUTO_TEST_CASE(draw_textOversamplingFollowsThePreference)
{
    Editor editor;
    // Editor has already drawn once with the default YES. The next draw gives NO, so the
    // preference is read on each pass and not kept from the first.
    editor.viewMan.setPreference("AllViews", "Text Antialiasing", "NO", 0, 1, false);
    editor.viewMan.draw(nullptr);
    // The setting is the first line because it is made before beginPaint.
    BOOST_TEST(editor.viewMan.context.log.front() == "oversampling NO");
}

// --- overlays and the modal count -----------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(registerOverlay_sortsByLevelAndKeepsRegistrationOrderWithinOne)
{
    Editor editor;
    auto* a = editor.add(0, 0, 1, 1, "a");
    auto* b = editor.add(0, 0, 1, 1, "b");
    auto* c = editor.add(0, 0, 1, 1, "c");
    auto* d = editor.add(0, 0, 1, 1, "d");
    a->setOverlayLevel(3);
    b->setOverlayLevel(1);
    c->setOverlayLevel(3);
    d->setOverlayLevel(2);
    // The levels arrive as 3, 1, 3, 2. Sorting gives b, d, a, c: a stays ahead of c because it was
    // registered first.
    for (ProbeControl* x : {a, b, c, d})
        editor.viewMan.registerOverlay(x, true, 7);
    // The control keeps its one place in the list but is told about the call again, this time with
    // 8.
    editor.viewMan.registerOverlay(b, true, 8); // again: one entry
    const std::vector<QZ_ViewControl*> order{editor.viewMan.getOverlay(0), editor.viewMan.getOverlay(1),
                                             editor.viewMan.getOverlay(2), editor.viewMan.getOverlay(3),
                                             editor.viewMan.getOverlay(4)};
    BOOST_TEST(order == (std::vector<QZ_ViewControl*>{b, d, a, c, nullptr}));
    BOOST_TEST(b->overlayChanges == (std::vector<std::string>{"add 7", "add 8"}));

    // Unregistering closes the gap, so c moves from index 3 to 2, and the control hears the
    // removal with its number. A later removeOverlay for the same control finds nothing and
    // returns false.
    editor.viewMan.registerOverlay(d, false, 9);
    BOOST_TEST(editor.viewMan.getOverlayIndex(d) == -1);
    BOOST_TEST(editor.viewMan.getOverlayIndex(c) == 2);
    BOOST_TEST(d->overlayChanges.back() == "remove 9");
    BOOST_TEST(!editor.viewMan.removeOverlay(d));
    BOOST_TEST(editor.viewMan.removeOverlay(a));
    BOOST_TEST(editor.viewMan.getOverlay(1) == c);
    BOOST_TEST(editor.viewMan.getOverlay(2) == nullptr);
}

// A newcomer at the level of the others would sort behind them, past the last place, so it is
// refused and not notified. A newcomer with a lower level goes in front, which moves the rest up
// by one and pushes the last control out.
BOOST_AUTO_TEST_CASE(registerOverlay_holdsAtMost128)
{
    Editor editor;
    std::vector<ProbeControl*> controls;
    for (int i = 0; i < 128; ++i)
    {
        controls.push_back(editor.add(0, 0, 1, 1, "o"));
        controls.back()->setOverlayLevel(2);
        editor.viewMan.registerOverlay(controls.back(), true, 0);
    }
    auto* refused = editor.add(0, 0, 1, 1, "refused");
    refused->setOverlayLevel(2);
    editor.viewMan.registerOverlay(refused, true, 0);
    BOOST_TEST(editor.viewMan.getOverlayIndex(refused) == -1);
    BOOST_TEST(refused->overlayChanges.empty());

    auto* low = editor.add(0, 0, 1, 1, "low");
    low->setOverlayLevel(1);
    editor.viewMan.registerOverlay(low, true, 0);
    BOOST_TEST(editor.viewMan.getOverlayIndex(low) == 0);
    BOOST_TEST(editor.viewMan.getOverlayIndex(controls[126]) == 127);
    BOOST_TEST(editor.viewMan.getOverlayIndex(controls[127]) == -1); // dropped out

    // The entries behind the removed one move down, and place 127 must be cleared too, or the
    // control that stood there would be listed twice.
    BOOST_TEST(editor.viewMan.removeOverlay(controls[126])); // the last place is freed as well
    BOOST_TEST(editor.viewMan.getOverlay(127) == nullptr);
}

// The first and the last step repaint the whole root from inside changeModalCount, without a draw
// by the caller. Steps between higher counts do not change what is visible.
BOOST_AUTO_TEST_CASE(modalCount_hidesOverlaysAndRepaintsOnEveryStepFromOrToZero)
{
    Editor editor;
    auto* overlay = editor.add(10, 10, 10, 10, "overlay");
    overlay->setOverlayLevel(1);
    editor.viewMan.registerOverlay(overlay, true, 0);
    editor.settle();

    editor.viewMan.changeModalCount(true);
    BOOST_TEST(editor.presents() == (std::vector<std::string>{"present 0 0 1000 1000"}));
    editor.viewMan.changeModalCount(true);
    BOOST_TEST(editor.presents().size() == 1u); // 1 -> 2 repaints nothing
    BOOST_TEST(editor.viewMan.getModalCount() == 2);
    editor.dirty(10, 10, 5, 5);
    drawLog().clear();
    editor.viewMan.draw(nullptr);
    // While the count is above 0 the control is still drawn with the tree, but its overlay pass is
    // left out.
    BOOST_TEST(drawLog() == (std::vector<std::string>{"draw root", "draw overlay"}));

    editor.viewMan.changeModalCount(false);
    editor.viewMan.context.clearLog();
    drawLog().clear();
    // Going from 1 to 0 brings the overlays back, so this step paints them with the full root as
    // their area.
    editor.viewMan.changeModalCount(false);
    BOOST_TEST(editor.presents().size() == 1u);
    BOOST_TEST(std::count(drawLog().begin(), drawLog().end(), "overlay overlay 0 0 1000 1000") == 1);
    editor.viewMan.context.clearLog();
    editor.viewMan.changeModalCount(false); // never below 0
    BOOST_TEST(editor.viewMan.getModalCount() == 0);
    BOOST_TEST(editor.presents().empty());
}

BOOST_AUTO_TEST_CASE(getModalBlockerPane_makesOneHiddenOverlayPaneOverTheSkin)
{
    Editor editor;
    // The pane is created through the registrar, so its type has to be known there first, and it
    // is filled with the colour found under this name.
    QZ_View_ControlsRegistrar::getRegistrar()->registerControlType(kTestPaneType, 0);
    auto* black = new QZ_Colour(&editor.viewMan, "trans black", 0x0000007fu);
    editor.viewMan.addColour(black);
    BOOST_TEST(editor.viewMan.getModalBlockerPane() == nullptr); // no skin yet

    editor.add(5, 6, 300, 200, "skin");
    QZ_ViewControl* pane = editor.viewMan.getModalBlockerPane();
    // The checks below use the pointer, so the case has to stop here if no pane was made.
    BOOST_REQUIRE(pane);
    auto* probe = dynamic_cast<ProbeControl*>(pane);
    BOOST_REQUIRE(probe);
    BOOST_TEST(std::string(pane->getName()) == "ModalMessageBlockerPane");
    BOOST_TEST(RecordingContext::rectText(&pane->getBounds()) == "5 6 300 200");
    // The pane takes the bounds of the skin but hangs under the root as its sibling.
    BOOST_TEST(pane->getParent() == editor.root);
    // Hidden when made, and still hidden after joining a visible root.
    BOOST_TEST(editor.root->isVisible(false));
    BOOST_TEST(!pane->isVisible(false));
    BOOST_TEST(!pane->isInEditMode());
    BOOST_TEST(pane->getOverlayLevel() == 40);
    BOOST_TEST(pane->getColour(0) == black);
    BOOST_TEST(!pane->isListed());
    BOOST_TEST(!pane->isMutable());
    BOOST_TEST(probe->properties == (std::vector<std::string>{"hideOnInit=YES#0"}));
    // A second call returns the existing pane. Making another one would stack panes over the skin.
    BOOST_TEST(editor.viewMan.getModalBlockerPane() == pane);
}

// Here a skin exists, but the case neither registers the pane type nor adds the colour, and the
// call answers null.
BOOST_AUTO_TEST_CASE(getModalBlockerPane_withoutAPaneTypeIsNull)
{
    Editor editor;
    editor.add(5, 6, 300, 200, "skin");
    BOOST_TEST(editor.viewMan.getModalBlockerPane() == nullptr);
}

// --- scale and gamma -----------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(setScale_resizesTheEditorTellsEveryoneAndRepaints)
{
    // The size sent to the core is the root's size times the scale: 1000 x 1.5 is 1500. The
    // controls hear of the change, and one full repaint follows without a separate draw.
    Editor editor;
    auto* watcher = editor.add(0, 0, 1, 1, "watcher");
    editor.settle();
    editor.viewMan.setScale(1.5f);
    BOOST_TEST(editor.viewMan.getScale() == 1.5f);
    BOOST_TEST(editor.viewMan.getInverseScale() == 1.0f / 1.5f);
    BOOST_TEST(editor.viewMan.context.linesStartingWith("setScale") ==
               (std::vector<std::string>{"setScale 1.5 1500 1500"}));
    BOOST_TEST(editor.core.resizes == (std::vector<std::pair<int, int>>{{1500, 1500}}));
    BOOST_TEST(watcher->boundsChanges == 1); // message 64
    BOOST_TEST(editor.presents().size() == 1u);

    // Zero has no inverse, so the call must leave the scale, its inverse and the window size as
    // they are.
    editor.viewMan.setScale(0.0f); // refused
    BOOST_TEST(editor.viewMan.getScale() == 1.5f);
    BOOST_TEST(editor.core.resizes.size() == 1u);
}

// 201 x 1.5 is 301.5 and 99 x 1.5 is 148.5. Both are cut down to 301 and 148, so the window is not
// larger than the scaled root.
BOOST_AUTO_TEST_CASE(setScale_floorsTheDeviceSize)
{
    FakeViewInterface core;
    DrawViewMan viewMan(&core);
    viewMan.makeRoot(201, 99);
    viewMan.setScale(1.5f);
    BOOST_TEST(core.resizes == (std::vector<std::pair<int, int>>{{301, 148}}));
}

// index goes in, stored is the text that the preference must hold, and readBack is the index that
// this text turns into again.
struct GammaRow
{
    int index;
    const char* stored;
    int readBack;
};
std::ostream& operator<<(std::ostream& out, const GammaRow& row)
{
    return out << row.index;
}
// The last two rows lie outside 0..4. They are stored as "neutral" and therefore read back as 2,
// not as the number passed in.
const GammaRow kGammaRows[] = {{0, "brighter", 0}, {3, "dark", 3}, {4, "darker", 4}, {7, "neutral", 2},
                               {-1, "neutral", 2}};

BOOST_DATA_TEST_CASE(setGraphicsGamma_storesTheNameOfTheIndex, kGammaRows, row)
{
    TraceCapture capture;
    Editor editor;
    editor.viewMan.setGraphicsGamma(row.index);
    BOOST_TEST(std::string(editor.viewMan.getPreference("AllViews", "Graphics Gamma", 0)->value) == row.stored);
    BOOST_TEST(editor.viewMan.getGraphicsGamma() == row.readBack);
    // Comparing two booleans checks both directions: the line must appear for an index outside
    // 0..4 and must be missing for one inside.
    BOOST_TEST(capture.contains("inGamma " + std::to_string(row.index)) == (row.index < 0 || row.index > 4));
    BOOST_TEST(capture.contains(std::string("graphics Gamma ") + row.stored));
}

// Setting a new value traces a reload. Setting the same value again stops early, which spares
// reloading the graphics.
BOOST_AUTO_TEST_CASE(setGraphicsGamma_sameValueStopsAndANewOneReloadsTheGraphics)
{
    TraceCapture capture;
    Editor editor;
    editor.viewMan.addGraphic(new TestGraphic(&editor.viewMan, "g", 4, 4));
    editor.viewMan.setGraphicsGamma(1);
    BOOST_TEST(capture.contains("RELOAD INITIATED"));
    capture.clear();
    editor.viewMan.setGraphicsGamma(1);
    BOOST_TEST(capture.contains("inGamma == graphicsGamma - 1"));
    BOOST_TEST(!capture.contains("RELOAD INITIATED"));
}

// The two traces differ only in word order: "value undefined" is for a missing preference and
// "undefined value" for a text that is no known name. Both cases answer 2.
BOOST_AUTO_TEST_CASE(getGraphicsGamma_missingOrUnknownValuesFallBackToNeutral)
{
    TraceCapture capture;
    Editor editor;
    BOOST_TEST(editor.viewMan.getGraphicsGamma() == 2);
    BOOST_TEST(capture.contains("ALERT! int\tQZ_ViewMan::getGraphicsGamma() value undefined"));
    editor.viewMan.setPreference("AllViews", "Graphics Gamma", "sepia", 0, 1, false);
    BOOST_TEST(editor.viewMan.getGraphicsGamma() == 2);
    BOOST_TEST(capture.contains("ALERT! int\tQZ_ViewMan::getGraphicsGamma() undefined value"));
}

// --- info lines and chains ------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(infoLines_visibilityIsToldToTheHeadOfTheDisplayChain)
{
    Editor editor;
    auto* display = new ProbeControl(&editor.viewMan, QZ_Rect{0, 0, 10, 10}, "display");
    // The kind is set before the control joins the root, so that it already counts as an info
    // display when it is added.
    display->init(QZ_GuiKind::kInfoDisplay, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
    auto* other = new ProbeControl(&editor.viewMan, QZ_Rect{0, 0, 10, 10}, "other");
    other->init(QZ_GuiKind::kInfoDisplay, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, false);
    editor.root->addControl(display, kAll, false);
    editor.root->addControl(other, kAll, false);
    BOOST_TEST(editor.viewMan.getDisplayChainHead() == display);
    BOOST_TEST(display->getNextDisplay() == other);
    BOOST_TEST(other->getNextDisplay() == nullptr);

    // Index 2 is past the last info line and gives null, not a new line.
    BOOST_TEST(editor.viewMan.getInfoLine(2) == nullptr);
    editor.viewMan.setInfoLineVisible(1, true);
    BOOST_TEST(editor.viewMan.getInfoLine(1)->visible);
    // Message 53 carries the new visibility as its value and the line itself as its data. It goes
    // to the first display, and the second one does not get it from the view manager.
    BOOST_TEST(display->heard.back() == 53);
    BOOST_TEST(display->heardValues.back() == 1);
    BOOST_TEST(display->heardData.back() == editor.viewMan.getInfoLine(1));
    BOOST_TEST(std::count(other->heard.begin(), other->heard.end(), 53) == 0);
}

// The chains are built by walking down from the root. Without one they must end up empty, and
// running the empty timer chain must do nothing.
BOOST_AUTO_TEST_CASE(chains_withoutARootAreEmpty)
{
    DrawViewMan viewMan;
    viewMan.updateTimerChain();
    viewMan.updateDisplayChain();
    viewMan.runTimerChain();
    BOOST_TEST(viewMan.getTimerChainHead() == nullptr);
    BOOST_TEST(viewMan.getDisplayChainHead() == nullptr);
}

BOOST_AUTO_TEST_SUITE_END()
