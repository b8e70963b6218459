// The root view: cloning modes, grid snapping and drawing, and the edit overlay.
#include "InputDoubles.h"
#include "TestSupport.h"

#include "QZ_ControlPort.h"
#include "QZ_MenuItem.h"
#include "QZ_RootView.h"
#include "QZ_View_EditMenus.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

using TestSupport::TraceCapture;

namespace
{
// Logs lines with their end points, besides what the recording context logs.
class LineContext : public RecordingContext
{
public:
    // Replaces the base method without calling it, so a line leaves one entry in the log. %g drops
    // trailing zeros, which is why the expected texts say 42.5 and w1.
    void drawLine(QZ_Point* a, QZ_Point* b, float width) override
    {
        char text[128];
        std::snprintf(text, sizeof text, "line %g %g %g %g w%g", static_cast<double>(a->x), static_cast<double>(a->y),
                      static_cast<double>(b->x), static_cast<double>(b->y), static_cast<double>(width));
        log.push_back(text);
    }
};

struct RootRig
{
    // Declared before the view manager, which takes its address, and therefore destroyed after it.
    InputDoubles::InputCore core;
    InputDoubles::InputViewMan viewMan{&core};
    // The rig does not delete the root; it hands it over to the view manager in the constructor.
    QZ_RootView* root = nullptr;

    explicit RootRig(QZ_Rect bounds = {0, 0, 200, 100})
    {
        root = new QZ_RootView(&viewMan, bounds);
        viewMan.registerControl(root, false);
        root->setVisible(true, QZ_ViewControl::kAllLayers, false);
        // Without this call snapPoint() of the view manager has no root to forward to and snaps
        // nothing.
        viewMan.setEditRoot(root);
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(RootView)

BOOST_AUTO_TEST_CASE(newRoot_isALockedContainerNamedRoot_withSixListeners)
{
    RootRig rig;
    QZ_RootView& root = *rig.root;
    BOOST_TEST(std::string(root.getName()) == "root");
    BOOST_TEST(root.isContainer());
    // The state is compared as a whole. A new root is already in edit mode, so the drawing tests
    // below only ever have to switch it off.
    BOOST_TEST(root.getState() == (QZ_ControlState::kEditMode | QZ_ControlState::kLocked |
                                   QZ_ControlState::kNotResizable));
    BOOST_TEST(root.getControlTypeInfo() == nullptr);
    BOOST_TEST(root.getNumPorts() == 0);
    BOOST_TEST(root.getNumColours() == 0);
    BOOST_TEST(root.getNumGraphics() == 0);
    BOOST_TEST(!root.hasTimer());
    // The order is part of the contract, because listeners are addressed by index: 1 is FontGamma,
    // 5 is GridSize.
    const char* names[] = {"Gamma", "FontGamma", "FontWeight", "FontRenderer", "FontFace", "GridSize"};
    // Stops here on a wrong count, since the loop indexes all six definitions.
    BOOST_REQUIRE(root.getNumListeners() == 6);
    for (int i = 0; i < 6; ++i)
        BOOST_TEST(std::string(root.getListenerDefinition(i)->name) == names[i]);
    BOOST_TEST(root.getListenerDefinition(5)->allowedTypes[0] == k_integer);
    BOOST_TEST(root.getListenerDefinition(0)->allowedTypes[0] == k_float);
    // Later tests build on these defaults, such as the spacing of 20 in the snapping and info line
    // checks.
    BOOST_TEST(root.gridSpacing == 20);
    BOOST_TEST(root.gridOn == 0);
    BOOST_TEST(root.cloneArrayCount == 8);
    BOOST_TEST(root.transformWidth == 100);
    BOOST_TEST(root.transformHeight == 100);
}

BOOST_AUTO_TEST_CASE(tables_holdTheCloningModesAndTheGridSpacings)
{
    // The index is the cloning mode itself: 0 for an empty instance, 1 to 16 for a parameter step,
    // 17 for the next module.
    BOOST_TEST(std::string(QZ_RootView::kCloneModeNames[0]) == "empty instance");
    BOOST_TEST(std::string(QZ_RootView::kCloneModeNames[1]) == "Param +1");
    BOOST_TEST(std::string(QZ_RootView::kCloneModeNames[16]) == "Param +16");
    BOOST_TEST(std::string(QZ_RootView::kCloneModeNames[17]) == "next Module");
    for (int i = 0; i < QZ_RootView::kNumGridSpacings; ++i)
    {
        BOOST_TEST(QZ_RootView::kGridSpacings[i].value == static_cast<float>(8 + i));
        BOOST_TEST(std::string(QZ_RootView::kGridSpacings[i].text) == std::to_string(8 + i) + "px");
    }
    // One more entry follows the counted ones and ends the table with the value -1.
    BOOST_TEST(QZ_RootView::kGridSpacings[QZ_RootView::kNumGridSpacings].value == -1.0f);
}

// One row: grid settings, the point, and the expected answer with the offset for each axis. The
// offset is what has to be added to reach the grid line at or below the point: at spacing 20, x =
// 47 lies 7 past the line at 40 and gives -7. One snapping axis is enough for the answer true.
struct SnapCase
{
    int gridOn;
    int spacing;
    float x, y;
    bool snapped;
    float offsetX, offsetY;
};
std::ostream& operator<<(std::ostream& os, const SnapCase& c)
{
    return os << "grid " << c.gridOn << " s" << c.spacing << " (" << c.x << "," << c.y << ")";
}
// The offset starts at (99, 99): an axis that does not snap keeps it.
const SnapCase kSnapCases[] = {
    {1, 20, 47, 3, true, -7, -3},     // both pulled back onto the line below
    {1, 20, 49, 30, false, 99, 99},   // 9 and 10 away: too far
    {1, 20, 49, 44, true, 99, -4},    // only y
    {1, 20, 40, 60, true, 0, 0},      // on the lines: snapped by nothing
    {0, 20, 47, 3, false, 99, 99},    // grid off
    {1, 32, 70, 100, true, -6, -4},
    {1, 8, 15, 7.5f, true, -7, -7.5f}, // with 8 px everything snaps
};

BOOST_DATA_TEST_CASE(snapToGrid_pullsBackWithinEightPixels, boost::unit_test::data::make(kSnapCases), c)
{
    RootRig rig;
    rig.root->gridOn = c.gridOn;
    rig.root->gridSpacing = c.spacing;
    // The value 99 cannot result from snapping, so it shows which axis was left untouched.
    QZ_Point offset{99, 99};
    BOOST_TEST(rig.root->snapToGrid(QZ_Point{c.x, c.y}, &offset) == c.snapped);
    BOOST_TEST(offset.x == c.offsetX);
    BOOST_TEST(offset.y == c.offsetY);

    // The view manager forwards to its skin root.
    QZ_Point again{99, 99};
    // Uses a fresh offset, so that a result left over from the direct call cannot pass for a
    // forwarded one.
    BOOST_TEST(rig.viewMan.snapPoint(QZ_Point{c.x, c.y}, &again) == c.snapped);
    BOOST_TEST(again.x == c.offsetX);
}

BOOST_AUTO_TEST_CASE(snapPoint_withoutASkinRoot_snapsNothing)
{
    InputDoubles::InputViewMan viewMan;
    QZ_Point offset{1, 2};
    BOOST_TEST(!viewMan.snapPoint(QZ_Point{47, 3}, &offset));
    BOOST_TEST(offset.x == 1.0f);
}

BOOST_AUTO_TEST_CASE(grid_drawsLinesEverySpacing_strongerEveryFourth)
{
    // An origin away from zero shows that lines are counted from the root's own corner.
    RootRig rig({10, 20, 100, 40});
    rig.root->gridOn = 1;
    rig.root->gridSpacing = 32;
    LineContext context;
    rig.root->drawLockIndicator(&context);
    // Vertical lines come first, then horizontal ones, each with its own colour call. Positions
    // are origin + n * spacing + 0.5, so the first is 10 + 32 + 0.5 = 42.5. 100 / 32 leaves room
    // for three vertical lines and 40 / 32 for one horizontal line at 52.5.
    const std::vector<std::string> expected = {
        "colour a080ff30", "line 42.5 20.5 42.5 60.5 w1",  "colour a080ff30", "line 74.5 20.5 74.5 60.5 w1",
        "colour a080ff30", "line 106.5 20.5 106.5 60.5 w1", "colour a080ff30", "line 10.5 52.5 110.5 52.5 w1",
    };
    // Compares element by element, so a failure names the entry that differs.
    BOOST_TEST(context.log == expected, boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(grid_everyFourthLineIsStronger)
{
    RootRig rig({0, 0, 100, 10});
    rig.root->gridOn = 1;
    rig.root->gridSpacing = 8;
    LineContext context;
    rig.root->drawLockIndicator(&context);
    const std::vector<std::string> colours = context.linesStartingWith("colour");
    BOOST_REQUIRE(colours.size() == 13u); // 100 / 8 = 12.5 vertical lines, one horizontal
    // The log counts from 0, so indices 3 and 7 are the fourth and the eighth line. Index 12 is
    // the horizontal line, the first of its own count, and is weak again.
    BOOST_TEST(colours[2] == "colour a080ff30");
    BOOST_TEST(colours[3] == "colour a080ff80");
    BOOST_TEST(colours[7] == "colour a080ff80");
    BOOST_TEST(colours[12] == "colour a080ff30");
}

BOOST_AUTO_TEST_CASE(grid_isDrawnOnlyInEditModeWithTheGridOn)
{
    RootRig rig;
    LineContext context;
    // The root is in edit mode here but its grid is off. The next step turns this round, so each
    // of the two conditions is shown to block the drawing by itself.
    rig.root->drawLockIndicator(&context);
    BOOST_TEST(context.log.empty());
    rig.root->gridOn = 1;
    rig.root->setEditMode(false);
    rig.root->drawLockIndicator(&context);
    BOOST_TEST(context.log.empty());
    // A root one spacing wide has no vertical line.
    RootRig narrow({0, 0, 30, 10});
    narrow.root->gridOn = 1;
    narrow.root->drawLockIndicator(&context);
    BOOST_TEST(context.log.empty());
}

BOOST_AUTO_TEST_CASE(editOverlay_isAGreyPageWithABlueFrame_inEditModeOnly)
{
    RootRig rig({0, 0, 100, 50});
    RecordingContext context;
    rig.root->drawEditOverlay(&context);
    // The page is filled before the frame is stroked, so the fill does not cover the frame. Both
    // are inset by half a pixel on each side: 100 x 50 becomes 99 x 49.
    const std::vector<std::string> expected = {"colour e0e0e0ff", "fillRect 0.5 0.5 99 49", "colour 0000ff60",
                                               "strokeRect 0.5 0.5 99 49 w1"};
    BOOST_TEST(context.log == expected, boost::test_tools::per_element());
    // The log keeps growing across calls, so it is emptied before the second drawing is checked.
    context.clearLog();
    rig.root->setEditMode(false);
    rig.root->drawEditOverlay(&context);
    BOOST_TEST(context.log.empty());
}

BOOST_AUTO_TEST_CASE(gridKeyTwice_showsGridOnThenGridOff_onInfoLineZero)
{
    RootRig rig;
    // Message 55 toggles the grid and reports the new state on the info line.
    rig.root->receiveMessage(&rig.viewMan, 55, 0, nullptr);
    // The pointer is read again after the second message and shows the new title, so the line is
    // updated in place.
    const QZ_ViewInfoLine* line = rig.viewMan.getInfoLine(0);
    BOOST_TEST(rig.root->gridOn == 1);
    BOOST_TEST(line->source == rig.root);
    BOOST_TEST(std::string(line->title) == "Grid ON");
    BOOST_TEST(std::string(line->text) == "pix: 20");
    BOOST_TEST(!line->visible);
    rig.root->receiveMessage(&rig.viewMan, 55, 0, nullptr);
    BOOST_TEST(rig.root->gridOn == 0);
    BOOST_TEST(std::string(line->title) == "Grid OFF");
}

namespace
{
// The listener lines of a root connected to a port of another control, in the given mode.
std::string writtenProperties(bool editMode, TraceCapture& trace)
{
    RootRig rig;
    // Static, so that the table outlives the probe that is initialised with it.
    static const QZ_PortDefinition kPort[] = {{0, "out", 0, nullptr}};
    auto* source = new InputDoubles::InputProbe(&rig.viewMan, QZ_Rect{0, 0, 10, 10}, "source", nullptr);
    source->init(0, 1, kPort, 0, nullptr, 0, nullptr, 0, nullptr, false);
    rig.root->addControl(source, QZ_ViewControl::kAllLayers, false);
    // Listener 1 is FontGamma and port 0 is "out"; these are the names that have to appear in the
    // written line.
    rig.root->setListener(1, source->port(0));
    rig.root->setEditMode(editMode);
    std::FILE* file = std::tmpfile();
    // Drops the messages of the setup, so that only those of the writing are left for the caller.
    trace.clear();
    // Message 33 carries the open file as its last argument.
    rig.root->receiveMessage(&rig.viewMan, 33, 0, file);
    std::string text;
    std::rewind(file);
    // ch is an int because EOF has to stay distinct from every byte value.
    for (int ch; (ch = std::fgetc(file)) != EOF;)
        text += static_cast<char>(ch);
    std::fclose(file);
    return text;
}
} // namespace

BOOST_AUTO_TEST_CASE(propertyLines_areWrittenOnceInEitherMode)
{
    TraceCapture trace;
    const std::string line = "\nLISTENER control='root' port='FontGamma' listento='source' extport='out'";
    // Leaving edit mode changes only the trace message, not the output. An exact comparison also
    // catches a line written twice.
    BOOST_TEST(writtenProperties(false, trace) == line);
    BOOST_TEST(trace.contains("RootControl outputs properties anyway :-p"));
    BOOST_TEST(writtenProperties(true, trace) == line);
    BOOST_TEST(!trace.contains("RootControl outputs properties anyway"));
}

BOOST_AUTO_TEST_CASE(viewInitialised_bindsTheEditorToolsFoundByName)
{
    RootRig rig;
    // The name is set before the control joins the root, because the root finds its tools by name
    // when message 63 arrives.
    const auto tool = [&rig](const char* name) {
        auto* control = new QZ_View_EditMenus(&rig.viewMan, QZ_Rect{0, 0, 40, 12});
        control->setName(name);
        rig.root->addControl(control, QZ_ViewControl::kAllLayers, false);
        return control;
    };
    QZ_View_EditMenus* gridSwitch = tool("*i*GridSwitch");
    QZ_View_EditMenus* cloneMode = tool("*i*CloneMode");
    QZ_View_EditMenus* unrelated = tool("Other");
    // Binding happens on this message and not when a control is added, so all tools have to be in
    // the tree by now.
    rig.root->receiveMessage(nullptr, 63, 0, nullptr);

    BOOST_TEST(gridSwitch->getTarget() == rig.root);
    // The maximum follows the field that is edited: the grid is 0 or 1, and cloning modes end at
    // 17.
    BOOST_TEST(gridSwitch->getMaximum() == 1);
    BOOST_TEST(cloneMode->getTarget() == rig.root);
    BOOST_TEST(cloneMode->getMaximum() == 17);
    BOOST_TEST(unrelated->getTarget() == nullptr);

    // The bound control edits the root's own field.
    QZ_Point offset{};
    // 43 lies 3 past the line at 40, well within reach, so only the grid being off makes this
    // fail. The same point snaps once the switch has been applied.
    BOOST_TEST(!rig.root->snapToGrid(QZ_Point{43, 43}, &offset));
    gridSwitch->setValueDirect(1);
    // The value reaches the root's field through this call.
    gridSwitch->applyValue();
    BOOST_TEST(rig.root->snapToGrid(QZ_Point{43, 43}, &offset));
}

BOOST_AUTO_TEST_CASE(listenerChange_redrawsTheRoot)
{
    RootRig rig;
    rig.root->setEditMode(false);
    // Empties the redraw requests left from the setup, so that the count below starts at zero.
    rig.viewMan.draw(nullptr);
    BOOST_TEST(rig.viewMan.filledSlots() == 0);
    rig.root->listenerChanged(2, nullptr);
    BOOST_TEST(rig.viewMan.filledSlots() == 1);
}

// --- the page menu -------------------------------------------------------------------------------------

namespace
{
// The entries of the menu table after a build, as "menu:text:value:flags" lines.
std::vector<std::string> menuLines(QZ_ViewMan& viewMan)
{
    std::vector<std::string> lines;
    // Menu items count from 1, so the last index is the count itself.
    for (int i = 1; i <= viewMan.getMenuItemCount(); ++i)
    {
        const QZ_MenuItem* item = viewMan.getMenuItem(i);
        char text[160];
        // An item may have no text, and a null pointer must not reach %s.
        std::snprintf(text, sizeof text, "%u:%s:%x:%x", item->flags & QZ_MenuFlags::kMenuMask,
                      item->text ? item->text : "", static_cast<unsigned>(item->value),
                      item->flags & ~QZ_MenuFlags::kMenuMask);
        lines.push_back(text);
    }
    return lines;
}

// Returns the index of the first item with exactly this text, or -1. As indices start at 1, the
// callers test for a result above 0.
int findItem(QZ_ViewMan& viewMan, const char* text)
{
    for (int i = 1; i <= viewMan.getMenuItemCount(); ++i)
        if (const QZ_MenuItem* item = viewMan.getMenuItem(i); item->text && std::strcmp(item->text, text) == 0)
            return i;
    return -1;
}

// Plays the user's choice of an item and returns the handler's answer. The menu has to be built
// and not yet ended, because the item is looked up in the current table; a missing item ends the
// test case.
bool choose(RootRig& rig, const char* text)
{
    const int index = findItem(rig.viewMan, text);
    BOOST_REQUIRE(index > 0);
    QZ_Point p{};
    return rig.root->handleMenuCommand(&p, 0x7FFFFFFF, index, const_cast<QZ_MenuItem*>(rig.viewMan.getMenuItem(index)));
}
} // namespace

BOOST_AUTO_TEST_CASE(pageMenu_offersGridCloningEditorAndTools)
{
    RootRig rig;
    // Set before the menu is built, because the marks of the current choices are put in while
    // building.
    rig.root->gridOn = 1;
    rig.root->cloneMode = 2;
    BOOST_TEST(!rig.root->buildEditMenu(QZ_Point{5, 5}, true)); // the base has no window to run it
    const std::vector<std::string> lines = menuLines(rig.viewMan);
    const auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    BOOST_TEST(has("0:root:0:0"));
    // The value holds the command in its upper 16 bits and 5 in the lower ones: 10005 is command
    // 1. Flag 40000 marks what is switched on or chosen, here the grid, the spacing of 20 and
    // cloning mode 2; 60000 for 20px contains it.
    BOOST_TEST(has("0:show Grid:10005:40000"));
    BOOST_TEST(has("1:8px:20005:0"));
    BOOST_TEST(has("1:20px:20005:60000"));
    BOOST_TEST(has("1:32px:20005:0"));
    BOOST_TEST(has("0:Construction History:70005:40000"));
    BOOST_TEST(has("0:Live Scale:80005:40000"));
    BOOST_TEST(has("0:First Click:90005:40000"));
    BOOST_TEST(has("2:Param +2:60005:40000"));
    BOOST_TEST(has("2:next Module:60005:0"));
    // Outside the view manager's edit mode the menu offers the way back to it and no saving.
    BOOST_TEST(has("0:back to edit:50005:0"));
    BOOST_TEST(!has("0:save changes:30005:0"));
    BOOST_TEST(has("0:Inspector:a0005:0"));
    BOOST_TEST(has("0:ShapeLab:a0005:0"));
    BOOST_TEST(has("0:Delete Selection:a0005:0"));
    BOOST_TEST(rig.viewMan.getMenuTarget() == rig.root);
    rig.viewMan.endMenu();
}

BOOST_AUTO_TEST_CASE(pageMenuInEditMode_offersSaveAndCheckOut)
{
    RootRig rig;
    // Has to come before the build, which picks the entries by this flag.
    rig.viewMan.setEditModeFlag(true);
    rig.root->buildEditMenu(QZ_Point{}, true);
    BOOST_TEST(findItem(rig.viewMan, "save changes") > 0);
    BOOST_TEST(findItem(rig.viewMan, "check out") > 0);
    BOOST_TEST(findItem(rig.viewMan, "back to edit") < 0);
    rig.viewMan.endMenu();
}

BOOST_AUTO_TEST_CASE(choosingASpacingWithTheGridOff_changesItWithoutARedraw)
{
    RootRig rig;
    rig.root->buildEditMenu(QZ_Point{}, true);
    // Clears pending redraws, so that only the choices below can fill a slot.
    rig.viewMan.draw(nullptr);
    BOOST_TEST(choose(rig, "8px"));
    BOOST_TEST(rig.root->gridSpacing == 8);
    // A new spacing is not visible while the grid is off, so no redraw is requested. Switching the
    // grid on does request one.
    BOOST_TEST(rig.viewMan.filledSlots() == 0);
    BOOST_TEST(choose(rig, "show Grid"));
    BOOST_TEST(rig.root->gridOn == 1);
    BOOST_TEST(rig.viewMan.filledSlots() == 1);
    rig.viewMan.endMenu();
}

BOOST_AUTO_TEST_CASE(pageMenuCommands_setTheEditorOptions)
{
    RootRig rig;
    rig.root->buildEditMenu(QZ_Point{}, true);
    TraceCapture trace;
    BOOST_TEST(choose(rig, "next Module"));
    BOOST_TEST(rig.root->cloneMode == 17);
    // The view manager reports the mode chosen on the root, so the two have to agree.
    BOOST_TEST(rig.viewMan.getCloningMode() == 17);
    BOOST_TEST(trace.contains("cloning mode next Module"));
    // This option and the next two are on in a fresh view manager, so choosing each once turns it
    // off.
    choose(rig, "Live Scale");
    BOOST_TEST(!rig.viewMan.isLiveScaleOn());
    choose(rig, "First Click");
    BOOST_TEST(!rig.viewMan.isFirstClickOn());
    choose(rig, "Construction History");
    BOOST_TEST(!rig.viewMan.isConstructionHistoryOn());
    rig.viewMan.endMenu();
}

BOOST_AUTO_TEST_CASE(toolItems_typeTheirKeys)
{
    RootRig rig;
    rig.viewMan.setEditor(true);
    rig.root->buildEditMenu(QZ_Point{}, true);
    TraceCapture trace;
    BOOST_TEST(choose(rig, "Inspector"));
    BOOST_TEST(trace.contains("fake inspector i pressed"));
    // The item takes the route of a real key press through the view manager and does not open the
    // tool directly.
    BOOST_TEST(trace.contains("QZ_ViewMan::handleKeyEvent"));
    // Set to zero so that only the choice of Undo is counted.
    rig.viewMan.undoCalls = 0;
    choose(rig, "Undo");
    BOOST_TEST(rig.viewMan.undoCalls == 1);
    rig.viewMan.endMenu();
}

BOOST_AUTO_TEST_CASE(pageMenuCommands_ofOtherMenus_goToTheBase)
{
    RootRig rig;
    // The lower half is 4 and not the 5 of the page menu's own entries, so the root leaves this
    // item to its base.
    QZ_MenuItem item{"x", 0, (3 << 16) | 4, nullptr, 0};
    QZ_Point p{};
    BOOST_TEST(rig.root->handleMenuCommand(&p, 0x7FFFFFFF, 0, &item)); // index 0 answers true
    item.value = (12 << 16) | 5;
    BOOST_TEST(rig.root->handleMenuCommand(&p, 0x7FFFFFFF, 3, &item)); // k above 10 does nothing
    // Neither item may have reached the grid switch, which is command 1.
    BOOST_TEST(rig.root->gridOn == 0);
}

BOOST_AUTO_TEST_SUITE_END()
