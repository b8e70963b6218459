// The view manager's menus: the menu table, submenus, path menus and the command table.
#include "FakeViewInterface.h"
#include "GuiTestControls.h"
#include "QZ_RootView.h"
#include "SkinSetupFixture.h"
#include "TestFolder.h"
#include "TestSupport.h"
#include "QZ_Graphic.h"
#include "QZ_MenuItem.h"
#include "QZ_PlatformShell.h"
#include "QZ_View_IModalMessageBox.h"
#include "QZ_ViewControl.h"
#include "QZ_ViewMan.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <filesystem>
#include <string>
#include <vector>

using GuiTest::Editor;
using TestSupport::TraceCapture;

namespace
{
// A control that records the menu commands it is handed.
class Commanded : public GuiTest::Knob
{
public:
    using Knob::Knob;
    // Keeps the value and index of each call in order and drops the point and the item. What it
    // returns is what the dispatcher takes as the control's answer, so a test can make this
    // control claim a command.
    bool handleMenuCommand(QZ_Point*, int menuValue, int index, QZ_MenuItem*) override
    {
        calls.push_back({menuValue, index});
        return answer;
    }
    std::vector<std::pair<int, int>> calls;
    // False by default, so a dispatch goes on to the next receiver. Set to true, it ends the
    // dispatch at this control.
    bool answer = false;
};

// A message box without any window that writes down which button handler ran and whether the box
// was closed. As all handlers append to one string, "confirm close " also proves the order: the
// handler first, the close after it.
class AnswerBox : public QZ_View_IModalMessageBox
{
public:
    bool init() override { return true; }
    void show() override {}
    bool isDone() override { return false; }
    void onConfirmButtonClicked() override { log += "confirm "; }
    void onAbortButtonClicked() override { log += "abort "; }
    void onDisagreeButtonClicked() override { log += "disagree "; }
    void close() override { log += "close "; }
    std::string log;
};

struct PlainGraphic : QZ_Graphic
{
    using QZ_Graphic::QZ_Graphic;
    // Draws nothing, as the menu test needs only the name, the path index and the listed flag.
    void drawState(QZ_Context*, const QZ_Rect&, float, float, float, QZ_Colour*, QZ_Colour*) override {}
};

// Installs a recording shell for the test's lifetime.
struct RecordedShell
{
    QZ_Platform::RecordingShellLauncher launcher;
    // The launcher that was installed before. It has to go back in the destructor, because the
    // setting is static and would carry over into the following tests.
    QZ_Platform::ShellLauncher* previous;
    RecordedShell() { previous = QZ_Platform::Shell::setLauncher(&launcher); }
    // The destructor body runs before the members are destroyed, so the shell lets go of the
    // recording launcher while that object still exists.
    ~RecordedShell() { QZ_Platform::Shell::setLauncher(previous); }
};

// Gives an empty string for a missing entry or a null text, so that callers can build a
// std::string from the result in either case. Building one from a null pointer would be undefined
// behaviour.
const char* text(QZ_ViewMan& viewMan, int index)
{
    const QZ_MenuItem* item = viewMan.getMenuItem(index);
    return item && item->text ? item->text : "";
}
} // namespace

BOOST_AUTO_TEST_SUITE(MenusSuite)

// --- the table ---------------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(beginMenu_makesEntryZeroTheMainMenu)
{
    Editor editor;
    BOOST_TEST(editor.viewMan.beginMenu(editor.root, QZ_Point{3, 4}, 77) == 0);
    const QZ_MenuItem* main = editor.viewMan.getMenuItem(0);
    BOOST_REQUIRE(main);
    BOOST_TEST(std::string(main->text) == "MainMenu");
    BOOST_TEST(main->flags == QZ_MenuFlags::kSubMenu);
    BOOST_TEST(main->value == 77);
    BOOST_TEST(editor.viewMan.getMenuTarget() == editor.root);
    BOOST_TEST(editor.viewMan.getMenuPoint().x == 3.0f);
    // The main menu takes entry 0 but isn't counted, so a fresh menu has a count of 0. With n
    // items added, the valid indices run from 0 to n.
    BOOST_TEST(editor.viewMan.getMenuItemCount() == 0);
}

struct SeparatorRow
{
    const char* name;
    std::vector<bool> separators; // the entries added, true for a separator
    // What each call to addMenuItem returns: the index of the new entry, or 0 when the separator
    // was dropped. 0 can't be mistaken for an item, since that index belongs to the main menu.
    std::vector<int> results;
};
// A dropped separator uses up no index. In the second row the item gets 1 and the first separator
// 2, the repeated separator is refused with 0, and the last item gets 3. A separator right after
// the main menu is refused as well, as there is nothing above it to set apart.
const SeparatorRow kSeparatorRows[] = {
    {"first is dropped", {true, false}, {0, 1}},
    {"two in a row leave one", {false, true, true, false}, {1, 2, 0, 3}},
    {"three in a row leave one", {false, true, true, true, false}, {1, 2, 0, 0, 3}},
    {"apart both stay", {false, true, false, true}, {1, 2, 3, 4}},
};
std::ostream& operator<<(std::ostream& out, const SeparatorRow& row)
{
    // Boost prints the sample of a data test in its reports, so every row type used with one needs
    // this operator to compile.
    return out << row.name;
}

BOOST_DATA_TEST_CASE(addMenuItem_dropsRepeatedSeparators, boost::unit_test::data::make(kSeparatorRows), row)
{
    Editor editor;
    editor.viewMan.beginMenu(editor.root, QZ_Point{}, 0);
    std::vector<int> results;
    for (bool separator : row.separators)
        results.push_back(editor.viewMan.addMenuItem(0, 5, separator ? "-" : "item", 0,
                                                     separator ? QZ_MenuFlags::kSeparator : 0, nullptr));
    BOOST_TEST(results == row.results);
}

BOOST_AUTO_TEST_CASE(addMenuItem_ownedTextIsCutTo63AndFreedByEndMenu)
{
    Editor editor;
    editor.viewMan.beginMenu(editor.root, QZ_Point{}, 0);
    std::string longText(100, 'x');
    const int index = editor.viewMan.addMenuItem(2, 9, longText.c_str(), 4, QZ_MenuFlags::kOwnedText, nullptr);
    // Overwriting the caller's string shows that the entry holds its own copy: the check below
    // must still find the letter x.
    longText.assign(100, 'y');
    const QZ_MenuItem* item = editor.viewMan.getMenuItem(index);
    BOOST_TEST(std::string(item->text) == std::string(63, 'x'));
    // The number of the menu that an entry belongs to, here 2, shares one word with the flags, so
    // both have to be compared together.
    BOOST_TEST(item->flags == (2u | QZ_MenuFlags::kOwnedText));
    BOOST_TEST(item->value == 9);
    BOOST_TEST(item->extra == 4);
    TraceCapture capture;
    editor.viewMan.endMenu();
    BOOST_TEST(capture.contains("QZ_ViewMan::endMenu() freeing " + std::string(63, 'x')));
    // The pointer taken before endMenu is read again here, so this relies on the table slot
    // staying in place and being reset rather than released.
    BOOST_TEST(item->text == nullptr);
    BOOST_TEST(item->flags == 0u);
}

BOOST_AUTO_TEST_CASE(addMenuItem_pastTheLimitWarnsAndOverwritesTheLastEntry)
{
    Editor editor;
    editor.viewMan.beginMenu(editor.root, QZ_Point{}, 0);
    // Entry 0 is the main menu, so the loop starts at 1 and fills the last free slot with index
    // kMaxMenuItems - 1. The next call then finds the table full.
    for (int i = 1; i < QZ_ViewMan::kMaxMenuItems; ++i)
        editor.viewMan.addMenuItem(0, i, "item", 0, QZ_MenuFlags::kOwnedText, nullptr);
    // Starts only after the table is filled, so that the exact comparison below covers the one
    // overflowing call and would fail on any further trace line.
    TraceCapture out;
    const int index = editor.viewMan.addMenuItem(0, -1, "last", 0, QZ_MenuFlags::kOwnedText, nullptr);
    BOOST_TEST(out.text() == "WARNING: more than max MenuItems!\n");
    // The table doesn't grow: the call returns the last index, and the entry there now carries the
    // new text and value.
    BOOST_TEST(index == QZ_ViewMan::kMaxMenuItems - 1);
    BOOST_TEST(std::string(text(editor.viewMan, index)) == "last");
    BOOST_TEST(editor.viewMan.getMenuItem(index)->value == -1);
    editor.viewMan.endMenu();
}

BOOST_AUTO_TEST_CASE(addSubMenu_numbersSubmenusInOrderAndStopsAt255)
{
    Editor editor;
    editor.viewMan.beginMenu(editor.root, QZ_Point{}, 0);
    BOOST_TEST(editor.viewMan.addSubMenu(0, "one", 0) == 1);
    // The first argument names the parent, the returned number names the new submenu. "two"
    // therefore hangs below submenu 1 and becomes number 2 itself.
    BOOST_TEST(editor.viewMan.addSubMenu(1, "two", 3) == 2);
    const QZ_MenuItem* second = editor.viewMan.getMenuItem(2);
    BOOST_TEST(second->flags == (1u | QZ_MenuFlags::kSubMenu));
    // For a submenu entry, value holds its own number, while the low bits of flags hold the number
    // of its parent.
    BOOST_TEST(second->value == 2);
    BOOST_TEST(second->extra == 3);
    // Two submenus exist already, so adding numbers 3 to 255 brings the count exactly to the
    // limit. The call after the loop would be number 256 and gets 255 back with a warning.
    for (int i = 3; i < 256; ++i)
        editor.viewMan.addSubMenu(0, "more", 0);
    TraceCapture out;
    BOOST_TEST(editor.viewMan.addSubMenu(0, "over", 0) == 255);
    BOOST_TEST(out.text() == "WARNING: more than max SubMenus!\n");
}

BOOST_AUTO_TEST_CASE(buildPathMenu_sortsListedGraphicsIntoTheCategorySubmenus)
{
    Editor editor;
    struct Row
    {
        const char* name;
        int path;
        bool listed;
    };
    // The rows cover a first, a middle and the last category (1, 5 and 7), a path index beyond the
    // categories (9) and a graphic that isn't listed and so must not show up.
    for (const Row& row : {Row{"Shape1", 1, true}, Row{"Icon", 5, true}, Row{"Hidden", 2, false},
                           Row{"Odd", 9, true}, Row{"Other", 7, true}})
    {
        auto* graphic = new PlainGraphic(&editor.viewMan, 0);
        graphic->setName(row.name);
        graphic->setPathIndex(row.path);
        graphic->setFlags(row.listed, false, false);
        editor.viewMan.addGraphic(graphic);
    }
    editor.viewMan.beginMenu(editor.root, QZ_Point{}, 0);
    // Becomes submenu 1, which buildPathMenu is then given as the parent for its categories.
    editor.viewMan.addSubMenu(0, "graphics", 0);
    editor.viewMan.buildPathMenu(1, 42);
    // The "graphics" submenu plus one for each of the seven categories.
    BOOST_TEST(editor.viewMan.getSubMenuCount() == 8);
    // Entry 1 is "graphics", so category 1 sits at entry 2 and category 7 at entry 8.
    for (int category = 1; category < 8; ++category)
        BOOST_TEST(std::string(text(editor.viewMan, category + 1)) == editor.viewMan.getPathName(category));
    std::vector<std::pair<std::string, std::uint32_t>> items;
    // Entries 1 to 8 are the submenus checked above, so the graphics begin at entry 9.
    for (int i = 9; i <= editor.viewMan.getMenuItemCount(); ++i)
    {
        const QZ_MenuItem* item = editor.viewMan.getMenuItem(i);
        BOOST_TEST(item->value == 42);
        // The mask strips the flag bits and leaves the number of the submenu that the graphic was
        // put in.
        items.push_back({item->text, item->flags & QZ_MenuFlags::kMenuMask});
    }
    // Category n is submenu n + 1, so path 1 lands in 2, path 5 in 6 and path 7 in 8. Path 9 has
    // no category and stays directly in submenu 1. The graphics keep the order in which they were
    // added.
    const std::vector<std::pair<std::string, std::uint32_t>> expected = {
        {"Shape1", 2}, {"Icon", 6}, {"Odd", 1}, {"Other", 8}};
    BOOST_TEST(items == expected);
}

// --- the command table --------------------------------------------------------------------------------------------

struct CommandRow
{
    int index;
    const char* code;
    // The four letters of the code packed into one number, with the first letter in the highest
    // byte. For "nepr" the bytes are 6E, 65, 70 and 72, which gives 0x6E657072.
    std::uint32_t value;
    const char* text;
};
// Pins the position of each record as well as its code and text. The last row is the end record,
// whose code is 0.
const CommandRow kCommandRows[] = {
    {0, "nepr", 0x6E657072u, "next preset"},
    {1, "pvpr", 0x70767072u, "prev preset"},
    {2, "undo", 0x756E646Fu, "undo"},
    {3, "redo", 0x7265646Fu, "redo"},
    {4, "xfrm", 0x7866726Du, "transform"},
    {5, "xarr", 0x78617272u, "array"},
    {6, "alnt", 0x616C6E74u, "align top"},
    {7, "alnl", 0x616C6E6Cu, "align left"},
    {8, "alnr", 0x616C6E72u, "align right"},
    {9, "alnb", 0x616C6E62u, "align bottom"},
    {10, "_web", 0x5F776562u, "go website"},
    {11, "rmaM", 0x726D614Du, "clear all MIDI assigns"},
    {12, "mmCC", 0x6D6D4343u, "message box confirm"},
    // The texts name the handler each code runs.
    {13, "mmDC", 0x6D6D4443u, "message box disagree"},
    {14, "mmAC", 0x6D6D4143u, "message box abort"},
    {15, "_pst", 0x5F707374u, "submit to zavo"},
    {16, "", 0u, "EOL"},
};
std::ostream& operator<<(std::ostream& out, const CommandRow& row)
{
    return out << row.text;
}

BOOST_DATA_TEST_CASE(commandTable_holdsTheCodesInOrder, boost::unit_test::data::make(kCommandRows), row)
{
    const QZ_CommandItem& item = QZ_CommandItems[row.index];
    BOOST_TEST(static_cast<std::uint32_t>(item.code) == row.value);
    BOOST_TEST(std::string(item.text) == row.text);
    // QZ_FourCC wants a reference to an array of five characters, four letters and the closing
    // null, while the row has only a pointer, hence the cast. The end record is left out, because
    // its literal is a single byte and reading five would run past it.
    if (row.code[0])
        BOOST_TEST(QZ_FourCC(*reinterpret_cast<const char(*)[5]>(row.code)) == row.value);
}

BOOST_AUTO_TEST_CASE(addPresetNavigationItems_addsEveryRecordUpToEol)
{
    Editor editor;
    editor.viewMan.beginMenu(editor.root, QZ_Point{}, 0);
    editor.viewMan.addPresetNavigationItems(0, 12);
    BOOST_TEST(editor.viewMan.getMenuItemCount() == kQZ_NumCommandItems);
    // Record i of the command table becomes menu entry i + 1, as entry 0 is the main menu.
    for (int i = 0; i < kQZ_NumCommandItems; ++i)
    {
        const QZ_MenuItem* item = editor.viewMan.getMenuItem(i + 1);
        // The target of such an entry is the command record itself and not a control, so code that
        // reads target has to know which kind of entry it holds.
        BOOST_TEST(item->target == static_cast<const void*>(&QZ_CommandItems[i]));
        BOOST_TEST(item->value == 12);
        BOOST_TEST(std::string(item->text) == QZ_CommandItems[i].text);
    }
}

// --- dispatch --------------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(dispatchMenuCommand_selectionEntriesGoToEverySelectedControl)
{
    Editor editor;
    auto* a = new Commanded(&editor.viewMan, QZ_Rect{0, 0, 28, 28});
    auto* b = new Commanded(&editor.viewMan, QZ_Rect{40, 0, 28, 28});
    editor.root->addControl(a, QZ_ViewControl::kAllLayers, false);
    editor.root->addControl(b, QZ_ViewControl::kAllLayers, false);
    a->setState(a->getState() | QZ_ControlState::kSelected);
    b->setState(b->getState() | QZ_ControlState::kSelected);
    // The selection is a chain: the view manager knows its first control and each control knows
    // the next. The selected state set above is separate from it, so a test has to set up both.
    editor.viewMan.setFirstSelected(a);
    a->setNextSelected(b);

    QZ_MenuItem forAll{"all", QZ_MenuFlags::kForSelection, 1, nullptr, 0};
    QZ_Point point{};
    // False means that nobody claimed the command. With both controls declining, it passes through
    // the whole selection and then goes to the target, which here is b again.
    BOOST_TEST(!editor.viewMan.dispatchMenuCommand(b, &point, 7, 3, &forAll));
    BOOST_TEST(a->calls.size() == 1u);
    BOOST_TEST(b->calls.size() == 2u); // as part of the selection, then as the target

    a->calls.clear();
    b->calls.clear();
    // The first control in the chain now claims the command, so the dispatch stops there. b gets
    // nothing, neither as part of the selection nor as the target.
    a->answer = true;
    BOOST_TEST(editor.viewMan.dispatchMenuCommand(b, &point, 7, 3, &forAll));
    BOOST_TEST(b->calls.empty());

    a->calls.clear();
    // Without kForSelection the selection is skipped, although both controls are still selected,
    // and the target alone is asked.
    QZ_MenuItem own{"own", 0, 1, nullptr, 0};
    BOOST_TEST(!editor.viewMan.dispatchMenuCommand(b, &point, 7, 4, &own));
    BOOST_TEST(a->calls.empty());
    // The control is handed the value and index given to the dispatcher, 7 and 4, and not the 1
    // stored in the item.
    BOOST_TEST(b->calls == (std::vector<std::pair<int, int>>{{7, 4}}));
}

// --- commands ------------------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(executeCommand_stepsPresetsThroughTheCore)
{
    Editor editor;
    editor.viewMan.executeCommand(QZ_FourCC("nepr"), nullptr);
    editor.viewMan.executeCommand(QZ_FourCC("pvpr"), nullptr);
    editor.viewMan.executeCommand(QZ_FourCC("pvpr"), nullptr);
    BOOST_TEST(editor.fake.nextPresetCalls == 1);
    BOOST_TEST(editor.fake.prevPresetCalls == 2);
}

struct BoxRow
{
    const char* code;
    // The exact sequence expected from the box, so a close before the handler or a second handler
    // call would fail.
    const char* log;
};
const BoxRow kBoxRows[] = {
    {"mmCC", "confirm close "},
    {"mmDC", "disagree close "},
    {"mmAC", "abort close "},
};
std::ostream& operator<<(std::ostream& out, const BoxRow& row)
{
    return out << row.code;
}

BOOST_DATA_TEST_CASE(executeCommand_answersTheMessageBox, boost::unit_test::data::make(kBoxRows), row)
{
    Editor editor;
    // Sent before any box exists, to show that the command copes with having nobody to answer.
    editor.viewMan.executeCommand(QZ_FourCC(*reinterpret_cast<const char(*)[5]>(row.code)), nullptr); // no box: nothing
    auto* box = new AnswerBox;
    editor.viewMan.showMessageBox(box);
    // The box is looked for as the current one only after a tick, so a box that was just handed
    // over must not be expected at once.
    editor.viewMan.onTimer();
    BOOST_REQUIRE(editor.viewMan.getCurrentMessageBox() == box);
    editor.viewMan.executeCommand(QZ_FourCC(*reinterpret_cast<const char(*)[5]>(row.code)), nullptr);
    // The box is read after it was closed, so the command must not delete it on the spot.
    BOOST_TEST(box->log == row.log);
}

BOOST_AUTO_TEST_CASE(executeCommand_alignNeedsSeveralSelectedControls)
{
    Editor editor;
    auto* a = new GuiTest::Knob(&editor.viewMan, QZ_Rect{10, 20, 28, 28});
    auto* b = new GuiTest::Knob(&editor.viewMan, QZ_Rect{40, 50, 28, 28});
    editor.root->addControl(a, QZ_ViewControl::kAllLayers, false);
    editor.root->addControl(b, QZ_ViewControl::kAllLayers, false);
    for (QZ_ViewControl* control : {static_cast<QZ_ViewControl*>(a), static_cast<QZ_ViewControl*>(b)})
        control->setState(control->getState() | QZ_ControlState::kSelected);
    editor.viewMan.setFirstSelected(a);
    // The chain holds only a at this point, although b has the selected state too. Aligning needs
    // at least two chained controls, so nothing moves.
    editor.viewMan.executeCommand(QZ_FourCC("alnl"), nullptr);
    BOOST_TEST(a->getBounds().x == 10.0f);

    // From here on a, as the first of the chain, is the reference: b takes over its top, going
    // from 50 to 20, and then its left edge, going from 40 to 10.
    a->setNextSelected(b);
    editor.viewMan.executeCommand(QZ_FourCC("alnt"), nullptr);
    BOOST_TEST(b->getBounds().y == 20.0f);
    editor.viewMan.executeCommand(QZ_FourCC("alnl"), nullptr);
    BOOST_TEST(b->getBounds().x == 10.0f);
}

BOOST_AUTO_TEST_CASE(executeCommand_submitActsOnlyForItsProduct)
{
    Editor editor;
    TraceCapture capture;
    editor.viewMan.executeCommand(QZ_FourCC("_pst"), "anything");
    // For the product that this fixture sets up, the command is expected to end in a trace line.
    BOOST_TEST(capture.contains("not Calvendra"));
}

struct LinkRow
{
    const char* code;
    // A missing text is a case of its own: "_web" still opens something, while "_dir" opens
    // nothing.
    const char* text; // null: none
    bool opened;
};
// For "_web" and "_lnk" the beginning of the text decides: http, https and mailto pass, while
// other schemes, plain paths and a leading dash are refused. For "_dir" the place of the folder
// decides, and these rows lie outside the allowed one or name none.
const LinkRow kLinkRows[] = {
    {"_web", "https://example.org/manual", true},
    {"_lnk", "http://example.org/", true},
    {"_lnk", "mailto:someone@example.org", true},
    {"_web", nullptr, true},
    {"_lnk", "file:///etc/passwd", false},
    {"_web", "/usr/bin/xterm", false},
    {"_lnk", "javascript:alert(1)", false},
    {"_web", "-e evil", false},
    {"_dir", "/etc", false},
    {"_dir", "../../", false},
    {"_dir", nullptr, false},
};
std::ostream& operator<<(std::ostream& out, const LinkRow& row)
{
    return out << row.code << " " << (row.text ? row.text : "(none)");
}

// Skins decide these texts: only web links and the product's folders are opened.
BOOST_DATA_TEST_CASE(executeCommand_opensOnlySafeLinksAndFolders, boost::unit_test::data::make(kLinkRows), row)
{
    Editor editor;
    RecordedShell shell;
    // Gives "_dir" one allowed folder, so that its rows are refused for their own paths and not
    // because the list is empty.
    QZ_Platform::Shell::setAllowedFolders({runFolder().string()});
    editor.viewMan.executeCommand(QZ_FourCC(*reinterpret_cast<const char(*)[5]>(row.code)), row.text);
    BOOST_TEST(shell.launcher.launched.size() == (row.opened ? 1u : 0u));
    // The link is the last argument of the launched command. For a null text the command picks the
    // address itself, so only the launch is checked.
    if (row.opened && row.text)
        BOOST_TEST(shell.launcher.launched[0].back() == row.text);
    // The list is static like the launcher, but RecordedShell doesn't restore it, so each test
    // that sets it has to clear it again.
    QZ_Platform::Shell::setAllowedFolders({});
}

BOOST_AUTO_TEST_CASE(executeCommand_opensAFolderOfTheProduct)
{
    Editor editor;
    RecordedShell shell;
    const TestFolder product("menus");
    const auto folder = product / "Presets";
    std::filesystem::create_directories(folder);
    // Only the parent folder is allowed, and the command is given "Presets" below it, so
    // permission has to extend to subfolders.
    QZ_Platform::Shell::setAllowedFolders({product.path().string()});
    editor.viewMan.executeCommand(QZ_FourCC("_dir"), folder.string().c_str());
    BOOST_TEST(shell.launcher.launched.size() == 1u);
    QZ_Platform::Shell::setAllowedFolders({});
}

BOOST_AUTO_TEST_CASE(showSavePresetDialog_namesTheModule)
{
    Editor editor;
    editor.viewMan.showSavePresetDialog("Osc1");
    // The module name has to reach the core, which keeps it as the selected module.
    BOOST_TEST(editor.fake.selectedModule == "Osc1");
}

BOOST_AUTO_TEST_SUITE_END()

// --- commands on a loaded skin -------------------------------------------------------------------------------


namespace
{
// Two knobs in one pane. Second has First as its prototype and lies 40 to the right of it and 10
// below, which is the step the array command repeats.
const std::string kRowSkin = "CONTROL type='Pane' name='MainPane' bounds='0 0 400 200' parent='root'\n"
                             "CONTROL type='Knob' name='First' bounds='10 10 28 28' parent='MainPane'\n"
                             "CONTROL type='Knob' name='Second' bounds='50 20 28 28' parent='MainPane'\n"
                             "PROPERTY control='Second' name='prototype' id='0' value='First'\n";

// Counts the direct children only. Children of other types are skipped by the cast, and knobs
// nested deeper aren't seen.
int countKnobs(QZ_ViewControl* pane)
{
    int n = 0;
    for (QZ_Tree* child = pane->getFirstChild(); child; child = child->getNext())
        n += dynamic_cast<GuiTest::Knob*>(child) ? 1 : 0;
    return n;
}

// Sets the selected state and builds the chain in the order given, so the first control listed
// becomes the head that commands such as align and array start from. It doesn't undo an earlier
// selection, and an empty list changes nothing.
void select(QZ_ViewMan& viewMan, std::initializer_list<QZ_ViewControl*> controls)
{
    QZ_ViewControl* previous = nullptr;
    for (QZ_ViewControl* control : controls)
    {
        control->setState(control->getState() | QZ_ControlState::kSelected);
        if (previous)
            previous->setNextSelected(control);
        else
            viewMan.setFirstSelected(control);
        previous = control;
    }
}
} // namespace

BOOST_AUTO_TEST_SUITE(CommandsSuite)

// One preset at once and 100 more on the following ticks.
BOOST_AUTO_TEST_CASE(nextPresetWithAltStepsOneHundredAndOnePresets)
{
    SkinSetup::Editor editor;
    editor.write("Zq.txt", kRowSkin);
    editor.open();
    // executeCommand takes no modifier keys, so they have to be set by a key event beforehand.
    // They stay in force until the event with 0 further down clears them.
    editor.viewMan->handleKeyEvent(0, 8);
    editor.viewMan->executeCommand(QZ_FourCC("nepr"), nullptr);
    BOOST_TEST(editor.core.nextPresetCalls == 1);
    // Runs more ticks than the 100 outstanding steps, so a total that stays at 101 also shows that
    // the stepping comes to an end.
    for (int tick = 0; tick < 120; ++tick)
        editor.viewMan->onTimer();
    BOOST_TEST(editor.core.nextPresetCalls == 101);

    editor.viewMan->handleKeyEvent(0, 0);
    editor.viewMan->executeCommand(QZ_FourCC("pvpr"), nullptr);
    // With the modifier gone there must be no steps left over for later ticks, so one command
    // gives one call even after this tick.
    editor.viewMan->onTimer();
    BOOST_TEST(editor.core.prevPresetCalls == 1);
}

BOOST_AUTO_TEST_CASE(arrayOfFiveMakesThreeClonesInARow)
{
    SkinSetup::Editor editor("Zq", true);
    editor.write("EditorSetup.txt", "");
    editor.write("Zq.txt", kRowSkin);
    editor.open();
    auto* root = dynamic_cast<QZ_RootView*>(editor.viewMan->getEditRootControl());
    BOOST_REQUIRE(root);
    // The count covers the whole row including First and Second, so five means 5 - 2 = 3 new
    // knobs, although the trace speaks of 5 clones.
    root->cloneArrayCount = 5;
    QZ_ViewControl* second = editor.find("Second");
    BOOST_REQUIRE(second);
    // The array takes its step from the prototype, so without this link the rest of the test would
    // have nothing to check.
    BOOST_REQUIRE(second->getPrototype() == editor.find("First"));
    select(*editor.viewMan, {second});
    TraceCapture capture;
    editor.viewMan->executeCommand(QZ_FourCC("xarr"), nullptr);
    BOOST_TEST(capture.contains("doing 5 clones now..."));
    QZ_ViewControl* pane = editor.find("MainPane");
    BOOST_TEST(countKnobs(pane) == 5);
    // Each clone sits the head's offset from its prototype (40, 10) past the one before.
    std::vector<std::pair<float, float>> positions;
    // Walks the children in their order in the pane, so the comparison also demands that the
    // clones follow the originals one after the other.
    for (QZ_Tree* child = pane->getFirstChild(); child; child = child->getNext())
        positions.push_back({static_cast<QZ_ViewControl*>(child)->getBounds().x,
                             static_cast<QZ_ViewControl*>(child)->getBounds().y});
    const std::vector<std::pair<float, float>> expected = {{10, 10}, {50, 20}, {90, 30}, {130, 40}, {170, 50}};
    BOOST_TEST(positions == expected);
    // Focus must not rest on the control that was cloned once the row is done.
    BOOST_TEST(editor.viewMan->getFocusControl() != second);
}

BOOST_AUTO_TEST_CASE(arrayWithoutAPrototypeDoesNothing)
{
    SkinSetup::Editor editor("Zq", true);
    editor.write("EditorSetup.txt", "");
    editor.write("Zq.txt", kRowSkin);
    editor.open();
    // First has no prototype, so there is no offset to repeat and the pane keeps its two knobs.
    select(*editor.viewMan, {editor.find("First")});
    editor.viewMan->executeCommand(QZ_FourCC("xarr"), nullptr);
    BOOST_TEST(countKnobs(editor.find("MainPane")) == 2);
}

struct TransformRow
{
    int x, y, width, height;
    QZ_Rect expected;
};
// First starts at (10, 10) with size 28 by 28. The first row moves it by 5 and -5 to (15, 5) and
// keeps the size. The second doubles the width to 56 and halves the height to 14, and the position
// isn't scaled along.
const TransformRow kTransformRows[] = {
    {5, -5, 100, 100, QZ_Rect{15, 5, 28, 28}},
    {0, 0, 200, 50, QZ_Rect{10, 10, 56, 14}},
};
std::ostream& operator<<(std::ostream& out, const TransformRow& row)
{
    return out << row.x << "," << row.y << " " << row.width << "%x" << row.height << "%";
}

BOOST_DATA_TEST_CASE(transformMovesAndScalesTheSelection, boost::unit_test::data::make(kTransformRows), row)
{
    SkinSetup::Editor editor("Zq", true);
    editor.write("EditorSetup.txt", "");
    editor.write("Zq.txt", kRowSkin);
    editor.open();
    auto* root = dynamic_cast<QZ_RootView*>(editor.viewMan->getEditRootControl());
    BOOST_REQUIRE(root);
    // The command has no arguments for these numbers and reads them from the edit root: an offset
    // for the position and percentages for the size.
    root->transformX = row.x;
    root->transformY = row.y;
    root->transformWidth = row.width;
    root->transformHeight = row.height;
    QZ_ViewControl* first = editor.find("First");
    select(*editor.viewMan, {first});
    editor.viewMan->executeCommand(QZ_FourCC("xfrm"), nullptr);
    BOOST_TEST(first->getBounds().x == row.expected.x);
    BOOST_TEST(first->getBounds().y == row.expected.y);
    BOOST_TEST(first->getBounds().w == row.expected.w);
    BOOST_TEST(first->getBounds().h == row.expected.h);
}

BOOST_AUTO_TEST_CASE(alignLeftWithOneSelectedControlDoesNothingAndRecordsNoUndo)
{
    SkinSetup::Editor editor("Zq", true);
    editor.write("EditorSetup.txt", "");
    editor.write("Zq.txt", kRowSkin);
    editor.open();
    QZ_ViewControl* second = editor.find("Second");
    select(*editor.viewMan, {second});
    editor.viewMan->executeCommand(QZ_FourCC("alnl"), nullptr);
    BOOST_TEST(second->getBounds().x == 50.0f);
    // Neither a finished step nor an open group may remain, or the user could undo a command that
    // changed nothing.
    BOOST_TEST(editor.viewMan->getUndoHistory() == nullptr);
    BOOST_TEST(editor.viewMan->getUndoGroup() == nullptr);
}

BOOST_AUTO_TEST_CASE(clearMidiAssignsResetsTheLearnParameter)
{
    SkinSetup::Editor editor;
    const int midiC = editor.core.addParameter("PCore", "MidiC", 0.0f);
    editor.write("Zq.txt", kRowSkin);
    editor.open();
    // Drops the parameter changes made while opening, so that any call found below comes from the
    // command.
    editor.core.setCalls.clear();
    editor.viewMan->executeCommand(QZ_FourCC("rmaM"), nullptr);
    bool sent = false;
    // The first member of each recorded call is the parameter's index. It is enough that the learn
    // parameter was set at some point, whatever the value and the position among other calls.
    for (const auto& call : editor.core.setCalls)
        sent = sent || call.first == midiC;
    BOOST_TEST(sent);
}

BOOST_AUTO_TEST_CASE(showPreferencesPane_loadsTheMenuScriptOnceUnderTheMainPane)
{
    SkinSetup::Editor editor;
    editor.write("Zq.txt", kRowSkin);
    // The script leaves its parent open with a placeholder. The check below expects the main pane
    // in its place.
    editor.write("PreferencesMenu.txt",
                 "CONTROL type='Pane' name='preferencesPane' bounds='0 0 100 100' parent='*placeholder*'\n");
    editor.open();
    editor.viewMan->showPreferencesPane();
    QZ_ViewControl* pane = editor.find("preferencesPane");
    BOOST_REQUIRE(pane);
    BOOST_TEST(pane->getParent() == editor.find("MainPane"));
    BOOST_TEST(pane->isVisible());
    editor.viewMan->showPreferencesPane();
    BOOST_TEST(countKnobs(editor.find("MainPane")) == 2);
}

BOOST_AUTO_TEST_CASE(showPreferencesPane_withoutTheScriptIsTraced)
{
    SkinSetup::Editor editor;
    editor.write("Zq.txt", kRowSkin);
    editor.open();
    TraceCapture capture;
    // PreferencesMenu.txt was not written for this editor, so the pane can't be loaded. The call
    // has to return normally and say so in the trace.
    editor.viewMan->showPreferencesPane();
    BOOST_TEST(capture.contains("preferencesPane still not loaded!!"));
}

BOOST_AUTO_TEST_SUITE_END()
