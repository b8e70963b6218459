// The wave order strip: its client control, slots and thumbnails, choosing, reordering and ranges.
#include "RecordingContext.h"
#include "TraceCapture.h"
#include "WavesetFixture.h"
#include "QZ_GuiObject.h"
#include "QZ_View_MultiOrder.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstdio>
#include <string>

using namespace WavesetTest;

namespace
{
// The property ties the strip to the control named W, which is the waveset fixture's own editor.
constexpr char kStrip[] = "CONTROL type='MultiOrder' name='S' bounds='0 200 200 16'\n"
                          "PROPERTY control='S' name='clientmultipoint' id='1' value='W'\n";

// The editor with a strip "S" at (0, 200, 200 x 16): slot i spans x 3.5 + 12.125 i, 10.25 wide.
struct Strip : Waveset
{
    QZ_View_MultiOrder* strip = nullptr;
    // The base constructor has already run the skin with the strip's lines, so the strip can be
    // looked up here. A failed requirement throws, so no test starts with a null strip.
    Strip() : Waveset(8196.0f, 8192.0f, kStrip)
    {
        strip = find<QZ_View_MultiOrder>("S");
        BOOST_REQUIRE(strip);
    }
    // Lets the slots settle and every thumbnail refresh.
    void settle(int ticks = 60)
    {
        // One thumbnail is refreshed per tick, so 16 ticks would do for those. The slots close in
        // on their targets step by step and need more.
        for (int i = 0; i < ticks; ++i)
            strip->timer();
    }
    // A point near the middle of settled slot i: slot 5 starts at 3.5 + 60.625 = 64.125, which
    // gives x = 69.125. While the slots are still moving it may hit another one, so call settle()
    // first.
    static QZ_Point slot(int i) { return QZ_Point{3.5f + 12.125f * i + 5.0f, 208.0f}; }
    void pressSlot(int i, int modifiers = 0)
    {
        // mouseDown returns false when no drag has begun, for example after a menu, and then there
        // is no release to send.
        if (strip->mouseDown(slot(i), modifiers))
            strip->mouseUp(slot(i));
    }
    // Gives every wave its own level at point 1.
    void numberTheWaves()
    {
        // Wave k gets 0.05 k, so wave 3 holds 0.15. After a move or a copy, the level tells which
        // wave ended up where.
        for (int k = 0; k < 16; ++k)
            coreCurves().y[k][1] = k * 0.05f;
        // The values were written straight into the core's data, so the change has to be announced
        // before the editor sees them.
        core.changeFromCore(curve);
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(MultiOrderSuite)

BOOST_AUTO_TEST_CASE(clientProperty_attachesAndIsWrittenBack)
{
    // The link runs both ways: the strip knows its client and the client knows its strip. Each
    // change of client must update both ends.
    Strip s;
    BOOST_TEST(s.strip->getClient() == s.editor);
    BOOST_TEST(s.editor->getOrderClient() == s.strip);
    BOOST_TEST(s.strip->getNumPorts() == 4);
    BOOST_TEST(s.strip->getPortDefinition(1)->name == std::string("Cluster"));
    std::FILE* file = std::tmpfile();
    s.strip->writeProperties(file);
    std::rewind(file);
    char text[512] = {};
    const std::size_t n = std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    // The search text begins with a line break, so the property must start a line of its own to be
    // read back as skin text.
    BOOST_TEST(std::string(text, n).find("\nPROPERTY control='S' name='clientmultipoint' id='1' value='W'") !=
               std::string::npos);
}

BOOST_AUTO_TEST_CASE(clientProperty_namingNoControlLeavesTheStripWithout)
{
    Strip s;
    // Captures from here on, after the fixture is built, so the text can be compared whole.
    TraceCapture out;
    // An unknown name does not keep the old client: the message is written and both ends of the
    // link are cleared.
    s.strip->setProperty("clientmultipoint", 1, "Nowhere");
    BOOST_TEST(out.text() == "WOOOPS... S wants clientpane Nowhere, but it doesn't exist...\n");
    BOOST_TEST(s.strip->getClient() == nullptr);
    BOOST_TEST(s.editor->getOrderClient() == nullptr);
}

BOOST_AUTO_TEST_CASE(showing_fansTheSlotsOutAndRefreshesOneThumbnailPerTick)
{
    Strip s;
    // Showing the strip gathers all slots at 8/17 and gives slot i the target i/16, and it marks
    // all 16 thumbnails for a refresh.
    s.strip->setVisible(true, QZ_ViewControl::kAllLayers, false);
    for (int i = 0; i < 16; ++i)
    {
        BOOST_TEST(s.strip->getPosition(i) == 8.0f / 17.0f);
        BOOST_TEST(s.strip->getTarget(i) == i / 16.0f);
    }
    BOOST_TEST(s.strip->getPendingThumbnails() == 16);
    s.strip->timer();
    BOOST_TEST(s.strip->getPendingThumbnails() == 15);
    BOOST_TEST(!s.strip->isThumbnailPending(0));
    // A tick covers 40 percent of the way to the target. Slot 0 heads for 0, so 0.4706 becomes
    // 0.2824.
    BOOST_TEST(s.strip->getPosition(0) == 8.0f / 17.0f * 0.6f, boost::test_tools::tolerance(1e-6f));
    s.settle();
    BOOST_TEST(s.strip->getPendingThumbnails() == 0);
    // The comparison is exact: shrinking the distance by 0.6 a tick would leave a tiny rest at
    // slot 0, so a slot must finally be set onto its target.
    for (int i = 0; i < 16; ++i)
        BOOST_TEST(s.strip->getPosition(i) == i / 16.0f);
    // A position is scaled by 194 pixels and offset by 3.5, so neighbours lie 194 / 16 = 12.125
    // apart and slot 15 starts at 185.375.
    BOOST_TEST(s.strip->getSlotRect(15).x == 3.5f + 15.0f / 16.0f * 194.0f);
    // Each value is the client's thumbnail value v drawn at 0.5 - 0.4 v.
    const float* values = s.editor->getWaveThumbnail(3, 20);
    // The first, an inner and the last of the 20 values. v = 1 becomes 0.1 and v = -1 becomes 0.9,
    // so high values end up near the top.
    for (int k : {0, 5, 19})
        BOOST_TEST(s.strip->getThumbnail(3)[k] == 0.5f - values[k] * 0.4f, boost::test_tools::tolerance(1e-6f));
}

BOOST_AUTO_TEST_CASE(press_choosesTheClientsWave)
{
    Strip s;
    s.settle();
    s.pressSlot(5);
    BOOST_TEST(s.strip->getSelectedSlot() == 5);
    BOOST_TEST(s.editor->getCurrentWave() == 5);
    // The choice goes through the client to the select parameter, so the core follows it too.
    BOOST_TEST(s.core.value(s.select) == 5.0f);
    // Dragging across the slots follows the pointer.
    BOOST_REQUIRE(s.strip->mouseDown(Strip::slot(5), 0));
    s.strip->mouseDrag(Strip::slot(9));
    BOOST_TEST(s.editor->getCurrentWave() == 9);
    // In a plain drag the highlighted range has no tail: its other end jumps along with the
    // pointer.
    BOOST_TEST(s.strip->getTweenSlot() == 9);
    s.strip->mouseUp(Strip::slot(9));
}

// The dragged wave is taken out and put back at the drop slot, and the waves between move one
// place down. Wave 2, level 0.1, ends in slot 15, and slot 2 then holds the old wave 3 with 0.15.
BOOST_AUTO_TEST_CASE(controlDrag_reordersTheWavesAndDropsAtTheFarRight)
{
    Strip s;
    s.numberTheWaves();
    s.settle();
    s.pressSlot(2);
    BOOST_REQUIRE(s.strip->mouseDown(Strip::slot(2), kControl));
    BOOST_TEST(s.strip->getDragState() == QZ_View_MultiOrder::kReorder);
    // x = 900 lies far outside the 200 wide strip, and the drop slot is held at the last one, 15.
    s.strip->mouseDrag(QZ_Point{900.0f, 208.0f});
    BOOST_TEST(s.strip->getDropSlot() == 15);
    s.strip->mouseUp(QZ_Point{900.0f, 208.0f});
    BOOST_TEST(s.strip->getSelectedSlot() == 15);
    BOOST_TEST(s.editor->getCurrentWave() == 15);
    BOOST_TEST(s.coreCurves().y[15][1] == 0.1f);
    BOOST_TEST(s.coreCurves().y[2][1] == 0.15f);
    // After the drop the targets are back at even spacing, with no gap left for the dragged slot.
    BOOST_TEST(s.strip->getTarget(15) == 15.0f / 16.0f);
}

BOOST_AUTO_TEST_CASE(rangeDrag_interpolatesTheInnerWavesAndRefreshesThem)
{
    Strip s;
    // Wave 7 is 1 at all points, so the blended waves between it and wave 2 have easily known
    // levels.
    for (int j = 0; j < 32; ++j)
        s.coreCurves().y[7][j] = 1.0f;
    s.core.changeFromCore(s.curve);
    s.settle();
    s.pressSlot(2);
    BOOST_REQUIRE(s.strip->mouseDown(Strip::slot(2), kAlt));
    s.strip->mouseDrag(Strip::slot(7));
    BOOST_TEST(s.strip->getTweenSlot() == 2);
    s.strip->mouseUp(Strip::slot(7));
    // Wave i gets (i - 2) / 5 of the way from wave 2 to wave 7: 0.2 for wave 3 and 0.8 for wave 6.
    // The end waves are unchanged, so only slots 3 to 6 need new thumbnails.
    BOOST_TEST(s.coreCurves().y[3][0] == 0.2f, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(s.coreCurves().y[6][0] == 0.8f, boost::test_tools::tolerance(1e-5f));
    for (int i = 0; i < 16; ++i)
        BOOST_TEST(s.strip->isThumbnailPending(i) == (i >= 3 && i <= 6));
    // The highlighted range then trails to the selection: 2 ticks, then one slot a tick.
    for (int tick = 0; tick < 5; ++tick)
        s.strip->timer();
    // Starting at 2, the highlight reaches 3 on the second tick and 6 on the fifth. The four
    // thumbnails are refreshed during the same ticks.
    BOOST_TEST(s.strip->getTweenSlot() == 6);
    s.strip->timer();
    BOOST_TEST(s.strip->getTweenSlot() == 7);
    BOOST_TEST(s.strip->getPendingThumbnails() == 0);
}

BOOST_AUTO_TEST_CASE(contextClick_onTheSelectedSlotIsAPlainPress)
{
    Strip s;
    s.settle();
    s.pressSlot(4);
    // The count runs on over the whole test, so only its change from here says whether a menu ran.
    const int menus = s.viewMan.menusRun;
    BOOST_TEST(s.strip->mouseDown(Strip::slot(4), kContext));
    s.strip->mouseUp(Strip::slot(4));
    BOOST_TEST(s.viewMan.menusRun == menus);
    // On another slot the menu opens inside mouseDown, which then returns false: no drag begins
    // and no release is due.
    BOOST_TEST(!s.strip->mouseDown(Strip::slot(9), kContext));
    BOOST_TEST(s.viewMan.menusRun == menus + 1);
    BOOST_TEST(s.viewMan.lastMenu == (std::vector<std::string>{"morph", "duplicate", "exchange"}));
}

struct MenuCase
{
    const char* item;
    float level9;
    float level4;
};
// Boost needs to print each case of a data test, and the menu item is enough to tell them apart.
std::ostream& operator<<(std::ostream& out, const MenuCase& c)
{
    return out << c.item;
}
// Wave 4 selected, the menu on slot 9; wave k's level at point 1 is 0.05 k.
const MenuCase kMenus[] = {{"morph", 0.45f, 0.2f}, {"duplicate", 0.2f, 0.2f}, {"exchange", 0.2f, 0.25f}};

BOOST_DATA_TEST_CASE(menu_morphsDuplicatesAndExchanges, boost::unit_test::data::make(kMenus), c)
{
    Strip s;
    s.numberTheWaves();
    s.settle();
    s.pressSlot(4);
    s.choose(c.item);
    s.strip->mouseDown(Strip::slot(9), kContext);
    BOOST_TEST(s.coreCurves().y[9][1] == c.level9, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(s.coreCurves().y[4][1] == c.level4, boost::test_tools::tolerance(1e-5f));
    // Morph leaves wave 9 as it was, so its thumbnail stays valid. The other two replace the wave.
    BOOST_TEST(s.strip->isThumbnailPending(9) == (std::string(c.item) != "morph"));
}

BOOST_AUTO_TEST_CASE(controlAltClick_copiesTheSelectedWaveOntoTheSlot)
{
    Strip s;
    s.numberTheWaves();
    s.settle();
    s.pressSlot(3);
    // The copy is done at once on the press, so no drag begins and the selection stays on the
    // source wave.
    BOOST_TEST(!s.strip->mouseDown(Strip::slot(11), kControl | kAlt));
    BOOST_TEST(s.coreCurves().y[11][1] == 0.15f, boost::test_tools::tolerance(1e-6f));
    BOOST_TEST(s.strip->getSelectedSlot() == 3);
}

BOOST_AUTO_TEST_CASE(editMenu_attachesAnotherEditor)
{
    Strip s;
    s.run("CONTROL type='MultiPoint' name='Other' bounds='300 0 210 110'\n");
    auto* other = s.find<QZ_View_Multipoint>("Other");
    BOOST_REQUIRE(other);
    // The answer is set up first because the menu runs inside buildEditMenu, which lists the
    // editors by name.
    s.choose("Other");
    s.strip->buildEditMenu(QZ_Point{10.0f, 205.0f}, true);
    BOOST_TEST(s.viewMan.hasItem("Attach MultiPoint"));
    BOOST_TEST(s.viewMan.hasItem("W"));
    BOOST_TEST(s.strip->getClient() == other);
    BOOST_TEST(other->getOrderClient() == s.strip);
    // Changing clients must release the old editor, or it would go on reporting its edits to this
    // strip. The waves now come from another editor, so all thumbnails are due.
    BOOST_TEST(s.editor->getOrderClient() == nullptr);
    BOOST_TEST(s.strip->getPendingThumbnails() == 16);
}

BOOST_AUTO_TEST_CASE(editorEdits_refreshTheStripsThumbnails)
{
    Strip s;
    s.settle();
    s.click(Waveset::at(0.3f, 0.0f), kContext | kAlt);
    // This click in the editor makes all 16 thumbnails stale, while the drag below changes the
    // chosen wave only and marks just its slot.
    BOOST_TEST(s.strip->getPendingThumbnails() == 16);
    s.settle();
    s.setSelect(6.0f);
    BOOST_TEST(s.strip->getSelectedSlot() == 6);
    s.dragFromTo(Waveset::at(0.1f, 0.5f), Waveset::at(0.2f, 0.5f));
    BOOST_TEST(s.strip->getPendingThumbnails() == 1);
    BOOST_TEST(s.strip->isThumbnailPending(6));
}

BOOST_AUTO_TEST_CASE(draw_outlinesTheSelectedSlotLast)
{
    Strip s;
    s.settle();
    s.pressSlot(2);
    RecordingContext context;
    s.strip->draw(&context);
    const auto strokes = context.linesStartingWith("strokeRect");
    BOOST_REQUIRE(strokes.size() == 16);
    // The selected slot comes last in the drawing order, so no neighbour's outline can cover it
    // while slots overlap on the move. Slot 2 starts at 3.5 + 24.25 = 27.75.
    BOOST_TEST(strokes.back().find("strokeRect 27.75 200.5 10.25 15") == 0);
    BOOST_TEST(context.linesStartingWith("paint orange").size() == 1);
}

// --- references between the two survive deletion -------------------------------------------------------------

BOOST_AUTO_TEST_CASE(deletingTheEditor_leavesTheStripWithoutAClient)
{
    Strip s;
    s.settle();
    // The editor is taken out of the view before it is deleted, and the fixture's pointer is
    // cleared because nothing may use it afterwards.
    s.editor->unlink();
    delete s.editor;
    s.editor = nullptr;
    BOOST_TEST(s.strip->getClient() == nullptr);
    // From here the strip is taken through showing, timer, press, reorder and menu without a
    // client; each path has to check for one first.
    s.strip->setVisible(true, QZ_ViewControl::kAllLayers, false);
    s.settle();
    s.pressSlot(3);
    s.strip->mouseDown(Strip::slot(3), kControl);
    s.strip->mouseDrag(QZ_Point{150.0f, 208.0f});
    s.strip->mouseUp(QZ_Point{150.0f, 208.0f});
    s.choose("duplicate");
    s.strip->mouseDown(Strip::slot(9), kContext);
    // With no client there are no wave values to draw, so the thumbnails stay pending however
    // often the timer runs.
    BOOST_TEST(s.strip->getPendingThumbnails() > 0);
}

BOOST_AUTO_TEST_CASE(deletingTheStrip_leavesTheEditorWithoutAClient)
{
    Strip s;
    s.strip->unlink();
    // s.strip dangles from here on and must not be used again in this test.
    delete s.strip;
    BOOST_TEST(s.editor->getOrderClient() == nullptr);
    // These edits are ones that normally mark the strip's thumbnails, so the editor must find its
    // link empty and not call the deleted strip.
    s.click(Waveset::at(0.3f, 0.0f), kContext | kAlt);
    s.dragFromTo(Waveset::at(0.1f, 0.5f), Waveset::at(0.2f, 0.5f));
    s.core.changeFromCore(s.curve);
    BOOST_TEST(s.coreCurves().count == 5);
}

BOOST_AUTO_TEST_CASE(message38_fromTheClientChoosesTheSlot)
{
    Strip s;
    s.strip->receiveMessage(s.editor, 38, 12, nullptr);
    BOOST_TEST(s.strip->getSelectedSlot() == 12);
    // Only the strip's own client may choose the slot. The same message from the root view is
    // ignored and slot 12 stays.
    s.strip->receiveMessage(s.root, 38, 3, nullptr);
    BOOST_TEST(s.strip->getSelectedSlot() == 12);
}

BOOST_AUTO_TEST_SUITE_END()
