// The pane's menus: the standard context menu and its commands, and the pane's edit-menu
// commands, "enumerate children" and "integerize children".
#include "PaneTestSupport.h"
#include "QZ_ModuleRecord.h"
#include "TestSupport.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bdata = boost::unit_test::data;
using namespace PaneTest;
using ControlDoubles::ProbeControl;
using TestSupport::TraceCapture;
using Lines = std::vector<std::string>;

namespace
{
constexpr int kEditMenu = 0x7FFFFFFF;

// Runs a command of the pane as if the entry had been chosen from the table.
bool choose(QZ_View_Pane* pane, int menuValue, int value, int index = 1)
{
    QZ_MenuItem entry{"item", 0, value, nullptr, 0};
    QZ_Point point{0, 0};
    return pane->handleMenuCommand(&point, menuValue, index, &entry);
}

Lines sizeLines(const char* marked)
{
    static const char* const labels[] = {"70%",  "80%",  "90%",  "100%", "110%", "120%", "130%",
                                         "140%", "150%", "160%", "170%", "180%", "190%", "200%"};
    static const float scales[] = {0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.7f, 1.8f, 1.9f, 2.0f};
    Lines lines;
    for (int k = 1; k <= 14; ++k)
    {
        char text[96];
        const int w = static_cast<int>(scales[k - 1] * 1000.0f);
        const int h = static_cast<int>(scales[k - 1] * 500.0f);
        const bool on = std::string(labels[k - 1]) == marked;
        std::snprintf(text, sizeof text, "%s - %d x %d|%x|%x", labels[k - 1], w, h, (k << 16) | 5,
                      (on ? 0x40000 : 0x20000) | 0x100000);
        lines.push_back(text);
    }
    return lines;
}

struct MenuEditor : Editor
{
    MenuEditor()
    {
        root->setBounds(QZ_Rect{0, 0, 1000, 500});
        viewMan.setPreference("AllViews", "Graphics Gamma", "dark", 0, 1, true);
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_View_PaneMenusSuite)

BOOST_AUTO_TEST_CASE(standardMenu_offersSkinsMakeDefaultSizesAntialiasingAndGamma)
{
    MenuEditor editor;
    editor.viewMan.addScriptEntry("/skins/Main.txt", "Main", 0, 0);
    editor.viewMan.addScriptEntry("/themes/Dark/Dark.txt", "Dark", 1, 0);
    editor.viewMan.setSetupName("/other/Main.txt");
    LoggedPane* pane = editor.pane(0, 0, 100, 100);
    BOOST_TEST(pane->mouseDown(QZ_Point{10, 10}, 0x2));
    BOOST_TEST(editor.viewMan.menusRun == 1);
    BOOST_TEST(editor.viewMan.getMenuTarget() == pane);

    Lines expected{"Main|17|40000", "Dark|10017|20000", "-", "make default|3e70017|20000", "-"};
    for (const std::string& line : sizeLines("100%"))
        expected.push_back(line);
    for (const std::string& line :
         {std::string("-"), std::string("Text Antialiasing|1e|40000"), std::string("Gamma|1|10000"),
          std::string("brighter|1f|20001"), std::string("bright|1001f|20001"), std::string("neutral|2001f|20001"),
          std::string("dark|3001f|40001"), std::string("darker|4001f|20001")})
        expected.push_back(line);
    BOOST_TEST(editor.viewMan.menuLines() == expected, boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(standardMenu_withOneSkinAndAMidiLearnPane_offersOnlyTheSizes)
{
    MenuEditor editor;
    editor.viewMan.addScriptEntry("/skins/Main.txt", "Main", 0, 0);
    editor.viewMan.setScale(2.0f);
    editor.child(editor.root, 0, 0, 5, 5, "MidiLearnPane");
    LoggedPane* pane = editor.pane(0, 0, 100, 100);
    editor.viewMan.menuAnswer = false;
    BOOST_TEST(!pane->mouseDown(QZ_Point{10, 10}, 0x2));
    BOOST_TEST(editor.viewMan.menuLines() == sizeLines("200%"), boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(guiSizeCommand_setsTheCoreScaleAndTheEditorScale)
{
    MenuEditor editor;
    const int scale = editor.core.addParameter("PCore", "GScale", 0.0f, k_float, -3.0f, 10.0f);
    LoggedPane* pane = editor.pane(0, 0, 100, 100);
    BOOST_TEST(choose(pane, 0, (14 << 16) | 5));
    BOOST_TEST(editor.viewMan.getScale() == 2.0f);
    BOOST_REQUIRE(!editor.core.setCalls.empty());
    BOOST_TEST(editor.core.setCalls.back().first == scale);
    BOOST_TEST(editor.core.setCalls.back().second == 10.0f);
    BOOST_TEST(choose(pane, 0, (1 << 16) | 5));
    BOOST_TEST(editor.core.setCalls.back().second == -3.0f);
    BOOST_TEST(!choose(pane, 0, (16 << 16) | 5));
    BOOST_TEST(choose(pane, 0, 5, 0)); // index 0 is answered at once
}

BOOST_AUTO_TEST_CASE(skinCommand_switchesOnTheNextTickAndStoresTheSkinNameInTheCore)
{
    MenuEditor editor;
    const int file = editor.core.addParameter("PCore", "GFile", 0.0f, k_complexText);
    editor.viewMan.addScriptEntry("/skins/Main.txt", "Main", 0, 0);
    editor.viewMan.addScriptEntry("/themes/Dark/Dark.txt", "Dark", 1, 0);
    LoggedPane* pane = editor.pane(0, 0, 100, 100);
    BOOST_TEST(choose(pane, 0, (1 << 16) | 23));
    BOOST_TEST(editor.viewMan.getPendingScript() == 1);
    BOOST_REQUIRE(editor.core.setCalls.size() == 1u);
    BOOST_TEST(editor.core.setCalls[0].first == file);
}

BOOST_AUTO_TEST_CASE(antialiasingAndGammaCommands_changeTheViewPreferences)
{
    MenuEditor editor;
    LoggedPane* pane = editor.pane(0, 0, 100, 100);
    BOOST_TEST(choose(pane, 0, 30));
    BOOST_TEST(std::string(editor.viewMan.getStringPreference("AllViews", "Text Antialiasing", 0, "YES", 1)) == "NO");
    BOOST_TEST(choose(pane, 0, 30));
    BOOST_TEST(std::string(editor.viewMan.getStringPreference("AllViews", "Text Antialiasing", 0, "YES", 1)) == "YES");
    BOOST_TEST(choose(pane, 0, (4 << 16) | 31));
    BOOST_TEST(editor.viewMan.getGraphicsGamma() == 4);
}

// --- edit-menu commands --------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(editMenu_endsWithThePanesOwnItems_andOffersEmbeddingOnlyForASelection)
{
    MenuEditor editor;
    LoggedPane* pane = editor.pane(0, 0, 100, 100);
    pane->setLayerName(0, "Main");
    pane->setProperty("movable", 0, "YES");
    BOOST_TEST(pane->buildEditMenu(QZ_Point{10, 10}, true) == 1);
    BOOST_TEST(editor.viewMan.getMenuTarget() == pane);
    Lines lines = editor.viewMan.menuLines();
    BOOST_REQUIRE(lines.size() > 29u);
    BOOST_TEST(lines.front().rfind(std::string(pane->getName()) + "|0|", 0) == 0u);
    Lines expected{"-",
                   "rename Main|40005|100000",
                   "-",
                   "movable|10005|40000",
                   "hideOnInit|30005|20000",
                   "RackMember|50005|20000",
                   "collapsible|60005|20000",
                   "keepOffscreenCached|a0005|40000",
                   "filtersOnBackground|c0005|40000",
                   "Blendmode|1|10000"};
    const char* const modes[] = {"selected", "normal", "multiply", "screen", "overlay", "darken",
                                 "lighten", "colourdodge", "colourburn", "difference", "colour"};
    for (int i = 0; i < 11; ++i)
    {
        char line[64];
        std::snprintf(line, sizeof line, "%s|%x|%x", modes[i], 0x640005 + i * 0x10000, (i == 1 ? 0x40000 : 0x20000) | 1);
        expected.push_back(line);
    }
    for (const char* line : {"-", "save to file|70005|0", "edit script|80005|0", "enumerate children|90005|0",
                             "integerize children|b0005|0", "resize|d0005|0", "un-cache|e0005|0", "inject file|100005|0"})
        expected.push_back(line);
    const Lines tail(lines.end() - static_cast<long>(expected.size()), lines.end());
    BOOST_TEST(tail == expected, boost::test_tools::per_element());
    BOOST_TEST(std::none_of(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("embed to Layer", 0) == 0; }));

    Painter* selected = editor.child(editor.root, 200, 200, 10, 10, "s");
    editor.viewMan.setFirstSelected(selected);
    pane->buildEditMenu(QZ_Point{10, 10}, true);
    editor.viewMan.setFirstSelected(nullptr);
    lines = editor.viewMan.menuLines();
    const auto embed = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string& line) { return line.rfind("embed to Layer|20005|", 0) == 0; });
    BOOST_REQUIRE(embed != lines.end());
    BOOST_TEST(*(embed - 1) == "Selection|1|10000");
}

BOOST_AUTO_TEST_CASE(editFlagsCommands_toggleTheirFlags)
{
    Editor editor;
    LoggedPane* pane = editor.pane(0, 0, 100, 100);
    const struct
    {
        int k;
        bool (QZ_View_Pane::*flag)() const;
    } rows[] = {{1, &QZ_View_Pane::isMovable},
                {3, &QZ_View_Pane::isHideOnInit},
                {5, &QZ_View_Pane::isRackMember},
                {6, &QZ_View_Pane::isCollapsible},
                {10, &QZ_View_Pane::isKeepingOffscreenCached},
                {12, &QZ_View_Pane::hasFiltersOnBackground}};
    for (const auto& row : rows)
    {
        BOOST_TEST_INFO("k = " << row.k);
        const bool before = (pane->*row.flag)();
        BOOST_TEST(choose(pane, kEditMenu, (row.k << 16) | 5));
        BOOST_TEST((pane->*row.flag)() == !before);
    }
}

BOOST_DATA_TEST_CASE(blendModeCommands_setTheModeAndSelectedLeavesIt, bdata::make({100, 101, 103, 110, 111}) ^
                                                                          bdata::make({2, 1, 3, 10, 2}),
                     k, expected)
{
    Editor editor;
    LoggedPane* pane = editor.pane(0, 0, 100, 100);
    pane->setProperty("BlendMode", 0, "multiply");
    BOOST_TEST(choose(pane, kEditMenu, (k << 16) | 5));
    BOOST_TEST(pane->getBlendMode() == expected);
}

// The text input writes maxLength characters and a terminator: 31 fit the 32-byte name, and
// the value handed back with message 58 is the buffer's address at full width.
BOOST_AUTO_TEST_CASE(renameCommand_editsTheCurrentLayersName_andItsReplyRepaints)
{
    Editor editor;
    LoggedPane* pane = editor.pane(0, 0, 100, 100);
    pane->setProperty("layer", 1, "Second");
    pane->setLayer(1);
    BOOST_TEST(choose(pane, kEditMenu, (4 << 16) | 5));
    BOOST_TEST(editor.viewMan.getTextInputControl() == pane);
    BOOST_TEST(editor.viewMan.getTextInputMaxLength() == 31);
    const void* text = editor.viewMan.getTextInputText();
    BOOST_TEST(text == static_cast<const void*>(pane->getLayerName(1)));
    BOOST_TEST(editor.viewMan.getTextInputValue() == static_cast<const void*>(pane->getLayerName(1)));
    editor.viewMan.draw(nullptr);
    BOOST_TEST(editor.viewMan.filledSlots() == 0);
    editor.viewMan.abortTextInput(); // sends message 58 with the buffer
    BOOST_TEST(editor.viewMan.filledSlots() == 1);
}

BOOST_AUTO_TEST_CASE(embedCommand_movesEverySelectedControlIntoTheCurrentLayer)
{
    Editor editor;
    LoggedPane* pane = editor.pane(0, 0, 300, 300);
    pane->setProperty("layer", 2, "Third");
    pane->setLayer(2);
    Painter* a = editor.child(editor.root, 400, 10, 10, 10, "a");
    Painter* b = editor.child(editor.root, 420, 10, 10, 10, "b");
    a->setState(a->getState() | QZ_ControlState::kSelected);
    b->setState(b->getState() | QZ_ControlState::kSelected);
    a->setNextSelected(b);
    editor.viewMan.setFirstSelected(a);
    BOOST_TEST(choose(pane, kEditMenu, (2 << 16) | 5));
    BOOST_TEST(a->getParent() == pane);
    BOOST_TEST(b->getParent() == pane);
    BOOST_TEST(a->getLayerMask() == 0x4u);
    editor.viewMan.setFirstSelected(nullptr);
}

BOOST_AUTO_TEST_CASE(enumerateChildren_namesSiblingChainsFirst_thenDepth)
{
    Editor editor;
    LoggedPane* pane = editor.pane(0, 0, 300, 300, "Main");
    static const ControlTypeInfo knob{"Knob", 28, 28, 0, nullptr, nullptr, 0};
    static const ControlTypeInfo slider{"Slider", 28, 28, 0, nullptr, nullptr, 0};
    auto* first = editor.child<ProbeControl>(pane, 10, 10, 10, 10, "x");
    first->type = &knob;
    auto* inner = editor.child<ProbeControl>(first, 10, 10, 5, 5, "y");
    inner->type = &slider;
    auto* second = editor.child<ProbeControl>(pane, 30, 10, 10, 10, "z");
    second->type = &slider;
    BOOST_TEST(choose(pane, kEditMenu, (9 << 16) | 5));
    BOOST_TEST(std::string(first->getName()) == "MainKn0");
    BOOST_TEST(std::string(second->getName()) == "MainSl1");
    BOOST_TEST(std::string(inner->getName()) == "MainSl2");

    // A long pane name goes after the counter and is cut to 31 characters.
    pane->setName("ABCDEFGHIJKLMNOPQRSTUVWXYZabcd");
    choose(pane, kEditMenu, (9 << 16) | 5);
    BOOST_TEST(std::string(first->getName()) == "Kn0ABCDEFGHIJKLMNOPQRSTUVWXYZab");
}

BOOST_AUTO_TEST_CASE(integerizeChildren_truncatesAndSquaresNearSquares)
{
    Editor editor;
    LoggedPane* pane = editor.pane(0, 0, 300, 300);
    Painter* near = editor.child(pane, 10.7f, 20.2f, 28.9f, 28.1f, "near");
    Painter* wide = editor.child(pane, 50.5f, 60.5f, 40.9f, 20.9f, "wide");
    Painter* inside = editor.child(near, 11.5f, 21.5f, 5.5f, 6.5f, "inside");
    BOOST_TEST(choose(pane, kEditMenu, (11 << 16) | 5));
    BOOST_TEST(RecordingContext::rectText(&near->getBounds()) == "10 20 28 28");
    BOOST_TEST(RecordingContext::rectText(&wide->getBounds()) == "50 60 40 20");
    // Moved with its parent first, then truncated itself.
    BOOST_TEST(RecordingContext::rectText(&inside->getBounds()) == "10 21 6 6");
}

BOOST_AUTO_TEST_CASE(resizeAndUncacheCommands_workOnTheOffscreenImage)
{
    Editor editor;
    LoggedPane* pane = editor.pane(0, 0, 100, 100);
    TraceCapture capture;
    BOOST_TEST(choose(pane, kEditMenu, (13 << 16) | 5));
    BOOST_TEST(capture.contains("getOffScreenContext() == NULL"));
    pane->setProperty("useOffscreen", 0, "YES");
    BOOST_TEST(choose(pane, kEditMenu, (13 << 16) | 5));
    BOOST_TEST(pane->getOffScreenContext() != nullptr);
    pane->cacheValid = true;
    BOOST_TEST(choose(pane, kEditMenu, (14 << 16) | 5));
    BOOST_TEST(!pane->isCacheValid());
}

BOOST_AUTO_TEST_CASE(reassignCommand_namesARackMembersFirstLayerAfterTheModule)
{
    Editor editor;
    editor.core.addParameter("Osc1", "Pitch", 0.0f);
    editor.core.addParameter("Osc2", "Pitch", 0.0f);
    auto* rack = editor.child<ProbeControl>(editor.root, 0, 0, 300, 300, "rack");
    auto* pane = new LoggedPane(&editor.viewMan, QZ_Rect{0, 0, 100, 100});
    rack->addControl(pane, kAll, false);
    choose(pane, kEditMenu, (1 << 16) | 22);
    BOOST_TEST(std::string(pane->getLayerName(0)) == "Layer 1"); // not a rack member
    pane->setProperty("RackMember", 0, "YES");
    TraceCapture capture;
    choose(pane, kEditMenu, (1 << 16) | 22);
    BOOST_TEST(std::string(pane->getLayerName(0)) == "Osc2");
    BOOST_TEST(capture.contains("reassigning Rackmember!"));
    BOOST_REQUIRE(!rack->heard.empty());
    BOOST_TEST(rack->heard.back() == 86);
}

BOOST_AUTO_TEST_SUITE_END()
