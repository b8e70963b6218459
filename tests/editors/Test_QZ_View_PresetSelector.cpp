// The preset list: item texts, the vertical and column layouts, loading and selecting,
// tags and Junk, the drag payload and its way onto the folder tree, the arrow keys, the
// conversion menu and its result box, and skin lines.
#include "PresetBrowserSupport.h"
#include "QZ_DragDropType.h"
#include "QZ_DragDropWin.h"
#include "QZ_UndoObject.h"
#include "QZ_View_IModalMessageBox.h"
#include "QZ_View_PresetManager.h"
#include "QZ_View_PresetSelector.h"
#include "RecordingContext.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace bdata = boost::unit_test::data;
using namespace PresetBrowserTest;
using namespace std::string_literals;

namespace
{
// The list at (10, 20), 200 x 80: five rows; the tree beside it.
const char kListSkin[] = "COLOUR name='Ink' rgba='112233ff'\n"
                         "COLOUR name='Mark' rgba='445566ff'\n"
                         "CONTROL type='PresetSelector' name='_ModulePresets' bounds='10 20 200 80'\n"
                         "PROPERTY control='_ModulePresets' name='colours' id='2' value='Mark'\n"
                         "CONTROL type='PresetManager' name='_PresetFolders' bounds='300 20 200 96'\n";

// A list of fifteen rows, the tree beside it with ten, and the header's ">" button (the product's
// skin lines).
const char kTallSkin[] = "CONTROL type='PresetSelector' name='_ModulePresets' bounds='10 20 200 240'\n"
                         "CONTROL type='PresetManager' name='_PresetFolders' bounds='300 20 200 160'\n"
                         "CONTROL type='Button On-Off' name='NextPresetButton' bounds='600 20 18 16'\n"
                         "PROPERTY control='NextPresetButton' name='ActionID' id='1' value='6E657072'\n"
                         "PROPERTY control='NextPresetButton' name='PushOnly' id='1' value='Yes'\n";

// The save formats the preset saver offers; the conversion box speaks of NKS files.
class FormatViewInterface : public PresetViewInterface
{
public:
    // Answers only for the parameter at formatIndex, cut to 32 bytes with the ending zero; other
    // indices go on to the base class. ConvertEditor::startConversion sets formatIndex.
    void getParameterValueString(int index, const float* v, char* out) override
    {
        if (index == formatIndex)
            std::snprintf(out, 32, "%s", formatText.c_str());
        else
            PresetViewInterface::getParameterValueString(index, v, out);
    }
    // A saved preset shows that it went through the conversion.
    char* getStateInfo(const char* module, int* size) override
    {
        // The extra line is in state only while the base class makes its copy. The copy has to be
        // taken before state is put back, or a saved file would lack the line; without putting it
        // back, a second save would carry the line twice.
        const std::string loaded = state;
        state += "Converted=1\n";
        char* copy = PresetViewInterface::getStateInfo(module, size);
        state = loaded;
        return copy;
    }
    // Stays -1 until a format parameter has been registered, so an index from 0 up goes to the
    // base class before then.
    int formatIndex = -1;
    // Appears in the menu entry and in the result box: with "nksf" the entry reads "convert to
    // nksf" and the box speaks of ".nksf" files.
    std::string formatText = "nksf";
};

// A browser editor with the list and the tree looked up by name, plus helpers that turn row
// numbers into mouse positions. Rows are 16 pixels high and start at y 20 in both skins, so the
// middle of row n is at 20 + 16 * n + 8. The mouse helpers go through the editor's press and
// release, and what they do to the rows is read back after another draw().
struct ListEditor : BrowserEditor
{
    // The Junk switch is static and outlives an editor, so it is turned off before and after each
    // test; otherwise a test that shows Junk would change the item counts of the next one.
    ListEditor() { QZ_View_PresetSelector::setJunkShown(false); }
    ~ListEditor() { QZ_View_PresetSelector::setJunkShown(false); }
    // Presets named A, B, C... in the root folder, each holding its own name.
    void presetsNamed(int count, const char* extension = "zqp")
    {
        for (int i = 0; i < count; ++i)
        {
            // One letter per preset, so count has to stay at 26 or below for the names to be
            // capital letters.
            const std::string name(1, static_cast<char>('A' + i));
            file(name + "." + extension, "#cm=PCore\nName=" + name + "\n");
        }
    }
    // Presets and folders are written before this call in the tests here. The extra lines follow
    // the skin's own, so a PROPERTY line in them can name a control the skin has already made.
    void startList(const std::string& extra = std::string(), const char* skin = kListSkin)
    {
        start(skin + extra);
        list = find<QZ_View_PresetSelector>("_ModulePresets");
        tree = find<QZ_View_PresetManager>("_PresetFolders");
        BOOST_TEST_REQUIRE(list);
        // The first draw fills log, and the tests read rows and counts after it. A test that
        // changes tags, files or the folder calls draw() again before it looks at the list.
        draw();
    }
    void draw()
    {
        RecordingContext context;
        list->draw(&context);
        // Replaces the lines of the draw before, so drew() speaks only of the latest one.
        log = context.log;
    }
    // The whole recorded line has to match, numbers included; part of a line is not found.
    bool drew(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
    // The item shown in a row of the first column.
    PresetListItem* atRow(int row) { return list->itemAt(QZ_Point{60, 20.0f + 16.0f * static_cast<float>(row) + 8}); }
    // The modifiers used in these tests are 1 for the range click, 2 for the click that opens the
    // menu and 8 for the click that toggles an item. Row 1 is pressed at y 20 + 16 + 8 = 44.
    void click(int row, int modifiers = 0)
    {
        // Time moves on before the press, so repeated clicks on the same row lie well apart.
        advance(1000);
        press(60, 20 + 16 * row + 8, modifiers);
        release(60, 20 + 16 * row + 8);
    }
    // The names the tree's rows show below the root, top down.
    std::vector<std::string> folderRows()
    {
        std::vector<std::string> names;
        // Starts at row 1 because row 0 is the root, and stops at the first row without a folder.
        // Folders scrolled out of view are therefore not returned, and a test has to use a skin
        // whose tree is high enough for its folders.
        for (int row = 1; PresetFolder* f = tree->folderAt(QZ_Point{360, 20.0f + 16.0f * float(row) + 8}); ++row)
            names.push_back(f->getName());
        return names;
    }
    // The names the list's rows show, top down.
    std::vector<std::string> presetRows()
    {
        std::vector<std::string> names;
        // Stops at the first row without an item, so it returns the visible rows only: at most
        // fifteen with kTallSkin and five with kListSkin.
        for (int row = 0; PresetListItem* item = atRow(row); ++row)
            names.push_back(item->getName());
        return names;
    }
    // A click on the tree's row showing that folder.
    void clickFolder(const std::string& name)
    {
        const std::vector<std::string> rows = folderRows();
        const auto at = std::find(rows.begin(), rows.end(), name);
        BOOST_REQUIRE(at != rows.end());
        // The 1 added makes up for the root, which folderRows() leaves out. With "Pads" fourth
        // below the root, at - begin is 3, the row is 4 and y is 20 + 64 + 8 = 92.
        const int y = 20 + 16 * int(at - rows.begin() + 1) + 8;
        advance(1000);
        press(360, y);
        release(360, y);
    }
    void clickNext()
    {
        advance(1000);
        // The middle of the button that kTallSkin puts at (600, 20) with 18 x 16 pixels: 600 + 9
        // and 20 + 8. With kListSkin there is no button here.
        press(609, 28);
        release(609, 28);
    }
    std::vector<std::string> selectedNames()
    {
        std::vector<std::string> names;
        // Walks the items of core and not the visible rows, so a selected item that is scrolled
        // out of view counts too.
        for (PresetListItem* item = core.getFirstPresetItem(nullptr); item; item = item->getNext(true))
            if (item->isSelected())
                names.push_back(item->getName());
        // Sorted, so that a test can compare with a fixed list whatever order the items come in.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Searches core's items by name without the extension and returns null when none matches.
    // Callers here use the result unchecked, so the preset has to exist.
    PresetListItem* item(const char* name)
    {
        for (PresetListItem* i = core.getFirstPresetItem(nullptr); i; i = i->getNext(true))
            if (std::string(i->getName()) == name)
                return i;
        return nullptr;
    }
    // Null until startList() or startConversion() has looked it up; startConversion() leaves tree
    // null.
    QZ_View_PresetSelector* list = nullptr;
    QZ_View_PresetManager* tree = nullptr;
    std::vector<std::string> log;
};

// An undo record of that text, open or in the history.
bool hasUndo(BrowserEditor& editor, const char* text)
{
    // Either pointer may be null, so each is checked before its records are searched.
    for (QZ_UndoObject* start : {editor.viewMan->getUndoGroup(), editor.viewMan->getUndoHistory()})
        if (start && start->findByName(text))
            return true;
    return false;
}

// The box the editor shows or has queued.
QZ_View_IModalMessageBox* shownBox(BrowserEditor& editor)
{
    // A queued box is taken first, so a box that has been asked for but is not on screen yet is
    // found as well. With neither queued nor shown the result is null, which the failed-saves test
    // relies on.
    if (editor.viewMan->getQueuedMessageBoxCount() > 0)
        return editor.viewMan->getQueuedMessageBox(0);
    return editor.viewMan->getCurrentMessageBox();
}

// One file extension with the text expected for its item in the vertical and in the column layout.
// Only nksf differs between the two.
struct TextRow
{
    const char* extension;
    const char* vertical;
    const char* columns;
};
// Boost's data tests print the sample of a case, so each row type in this suite needs such an
// operator; it shows just enough to tell the rows apart.
std::ostream& operator<<(std::ostream& out, const TextRow& row)
{
    return out << row.extension;
}
const TextRow kTextRows[] = {
    {"zqp", "Pad", "Pad"},
    {"aupreset", "Pad (AU)", "Pad (AU)"},
    {"vstpreset", "Pad (VST3)", "Pad (VST3)"},
    {"fxp", "Pad (VST)", "Pad (VST)"},
    {"nksf", "Pad.nksf", "Pad (NKS)"},
};
} // namespace

BOOST_AUTO_TEST_SUITE(View_PresetSelector)

BOOST_DATA_TEST_CASE(itemText_namesTheFormatOfForeignPresets, bdata::make(kTextRows), row)
{
    ListEditor editor;
    editor.file(std::string("Pad.") + row.extension);
    // No skin lines are needed: itemText is static and is given the item itself, so the test runs
    // without a list control.
    editor.start("");
    PresetListItem* item = editor.core.getFirstPresetItem(nullptr);
    BOOST_TEST_REQUIRE(item);
    char text[160];
    QZ_View_PresetSelector::itemText(item, false, text, sizeof text);
    BOOST_TEST(std::string(text) == row.vertical);
    // The flag picks the layout: false gave the vertical text above, true gives the text for
    // columns.
    QZ_View_PresetSelector::itemText(item, true, text, sizeof text);
    BOOST_TEST(std::string(text) == row.columns);
}

BOOST_AUTO_TEST_CASE(construction_namesTheListAndItsSlots)
{
    ListEditor editor;
    editor.start(kListSkin);
    QZ_ViewControl* made = editor.viewMan->createControl("PresetSelector", nullptr);
    auto* list = dynamic_cast<QZ_View_PresetSelector*>(made);
    BOOST_TEST_REQUIRE(list);
    // rfind with position 0 tests for a prefix only. What follows "PresetSelector " in the
    // generated name is left open.
    BOOST_TEST(std::string(list->getName()).rfind("PresetSelector ", 0) == 0u);
    BOOST_TEST(list->getNumColours() == 14);
    // The last of the fourteen slots, so an added or removed colour shows up both in the count and
    // in the name. The graphics below are checked in the same way, with index 2 as the last of
    // three.
    BOOST_TEST(std::string(list->getColourName(13)) == "JunkHiliteBack");
    BOOST_TEST(list->getNumGraphics() == 3);
    BOOST_TEST(std::string(list->getGraphicName(2)) == "JunkIcon");
    BOOST_TEST(std::string(list->getColour(1)->getName()) == "black");
    BOOST_TEST(list->acceptsKeyInput());
    // The control was made by this test and is deleted by it.
    delete made;
}

BOOST_AUTO_TEST_CASE(vertical_rowsAreAtLeastAPageSoASecondColumnFillsOnlyAfterIt)
{
    ListEditor editor;
    editor.presetsNamed(7);
    editor.startList("PROPERTY control='_ModulePresets' name='Columns' id='1' value='1'\n");
    QZ_View_PresetSelector* list = editor.list;
    BOOST_TEST(!list->isColumnLayout());
    // 80 pixels of height hold five rows of 16. Seven presets in one column make seven rows, two
    // more than fit.
    BOOST_TEST(list->getPageRows() == 5);
    BOOST_TEST(list->getRows() == 7);
    BOOST_TEST(list->getItemCount() == 7);
    // Seven rows do not fit five: a scroll bar at the right of the 184-pixel column.
    BOOST_TEST(list->getScrollStep() > 0.0f);
    // The column is 184 wide, the list's 200 less 16. The track starts 2.5 pixels right of its
    // edge, at 196.5.
    BOOST_TEST(list->getScrollTrack().x == 10 + 184 + 2 + 0.5f);
    BOOST_TEST(editor.atRow(0) != nullptr);
    BOOST_TEST(editor.atRow(4) != nullptr);
    // One pixel above the list's top edge at 20.
    BOOST_TEST(list->itemAt(QZ_Point{60, 19}) == nullptr);
    // Beside the list, over the scroll bar.
    BOOST_TEST(list->itemAt(QZ_Point{10 + 190, 30}) == nullptr);
}

BOOST_AUTO_TEST_CASE(vertical_drawsTheNksfFileWithItsExtension)
{
    ListEditor editor;
    editor.file("Pad.nksf", "x");
    editor.startList();
    // The text starts 16 pixels right of the list's left edge (10 + 16) and 2 above the row's top
    // (20 - 2), with the full column width of 184 and the row height of 16.
    BOOST_TEST(editor.drew("drawText Pad.nksf 26 18 184 16 0 1"));
}

BOOST_AUTO_TEST_CASE(click_loadsThePresetSelectsItAndPushesAnUndoRecord)
{
    ListEditor editor;
    editor.presetsNamed(3);
    editor.startList();
    // The expected name is read from the row before the click, so the test does not depend on
    // which preset is second.
    PresetListItem* second = editor.atRow(1);
    const std::string name = second->getName();
    editor.click(1);
    BOOST_REQUIRE(editor.core.loads.size() == 1u);
    BOOST_TEST(editor.core.loads[0] == name);
    // The file's own Name line has reached the state, so the file's contents were loaded and not
    // only its name noted.
    BOOST_TEST(editor.core.state.find("Name=" + name) != std::string::npos);
    BOOST_TEST(std::string(editor.core.getCurrentPresetName(nullptr)) == name);
    BOOST_TEST(editor.selectedNames() == std::vector<std::string>{name});
    BOOST_TEST(hasUndo(editor, "preset"));
    // Again on the one selected item: loaded again.
    editor.click(1);
    BOOST_TEST(editor.core.loads.size() == 2u);
}

BOOST_AUTO_TEST_CASE(altTogglesAndAClickOnOneOfSeveralSelectedLoadsNothing)
{
    ListEditor editor;
    editor.presetsNamed(4);
    editor.startList();
    const std::string a = editor.atRow(0)->getName();
    const std::string c = editor.atRow(2)->getName();
    // Two toggling clicks build a selection of two without loading either preset.
    editor.click(0, 8);
    editor.click(2, 8);
    BOOST_TEST(editor.core.loads.empty());
    // selectedNames() is sorted, hence min and max. The extra brackets keep the commas of the
    // braced list from splitting the macro's arguments.
    BOOST_TEST((editor.selectedNames() == std::vector<std::string>{std::min(a, c), std::max(a, c)}));
    // A plain click on an item that belongs to a larger selection keeps that selection and loads
    // nothing, unlike the click on a single selected item in the test above.
    editor.click(2);
    BOOST_TEST(editor.core.loads.empty());
    BOOST_TEST(editor.selectedNames().size() == 2u);
    // Toggling the selected item again takes it out and leaves only the first.
    editor.click(2, 8);
    BOOST_TEST(editor.selectedNames() == std::vector<std::string>{a});
}

struct RangeRow
{
    // Indices into the items in list order, counted from 0, like clicked and selectedAfter.
    std::vector<int> selectedBefore;
    int clicked;
    std::vector<int> selectedAfter;
};
std::ostream& operator<<(std::ostream& out, const RangeRow& row)
{
    return out << "click " << row.clicked;
}
// The range starts at the first selected item, not at the nearest one. With 0, 2 and 5 selected
// and a click on 3, it runs from 0 to 3 and so fills in 1, while 5 lies below the click and is
// left alone.
const RangeRow kRanges[] = {
    // A selection above: from it down to the click.
    {{1}, 4, {1, 2, 3, 4}},
    // Above wins over below (which stays as it was); items before the first selected one are
    // cleared.
    {{0, 2, 5}, 3, {0, 1, 2, 3, 5}},
    {{2, 5}, 3, {2, 3, 5}},
    // Nothing above: up to the next selected item below.
    {{4}, 1, {1, 2, 3, 4}},
    // Nothing selected: the click alone.
    {{}, 2, {2}},
};

BOOST_DATA_TEST_CASE(shiftClick_selectsARange, bdata::make(kRanges), row)
{
    ListEditor editor;
    editor.presetsNamed(6);
    editor.startList("PROPERTY control='_ModulePresets' name='Columns' id='1' value='1'\n");
    // The items in list order; the sixth is below the visible rows.
    std::vector<PresetListItem*> rows;
    for (PresetListItem* i = editor.core.getFirstPresetItem(nullptr); i; i = i->getNext(true))
        rows.push_back(i);
    // Clears whatever opening the editor may have selected, so that selectedBefore alone sets the
    // starting point.
    for (PresetListItem* i : rows)
        i->setSelected(0);
    for (int i : row.selectedBefore)
        rows[static_cast<std::size_t>(i)]->setSelected(1);
    const QZ_Point at{60, 20.0f + 16.0f * static_cast<float>(row.clicked) + 8};
    // Makes sure that the row clicked and the index in the table mean the same item; in a scrolled
    // or differently ordered list the expected indices would be about other presets.
    BOOST_TEST_REQUIRE(editor.list->itemAt(at) == rows[static_cast<std::size_t>(row.clicked)]);
    // Goes straight to the list with modifier 1 and without a release, so only the press is
    // tested.
    editor.list->mouseDown(at, 1);
    std::vector<int> after;
    // Runs upwards through the indices, so selectedAfter has to be written in rising order.
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i]->isSelected())
            after.push_back(static_cast<int>(i));
    BOOST_TEST(after == row.selectedAfter);
    BOOST_TEST(editor.core.loads.empty());
}

// --- drag and drop ---------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(getDragData_joinsTheSelectedPathsAndEndsInAZero)
{
    ListEditor editor;
    editor.presetsNamed(3);
    editor.startList();
    int size = 0;
    // With nothing selected there is no payload, and size is written as 0.
    BOOST_TEST(editor.list->getDragData(size) == nullptr);
    BOOST_TEST(size == 0);
    std::vector<std::string> paths;
    for (PresetListItem* i = editor.core.getFirstPresetItem(nullptr); i; i = i->getNext(true))
        if (std::string(i->getName()) != "B")
        {
            // Paths are collected in the order of the items, which is also the order expected in
            // the payload. A and C are selected and B is left out, so the selection has a gap.
            i->setSelected(1);
            paths.push_back(editor.presets() + i->getName() + ".zqp");
        }
    const auto* payload = static_cast<const char*>(editor.list->getDragData(size));
    BOOST_TEST_REQUIRE(payload);
    const std::string expected = paths[0] + "\n" + paths[1];
    // One newline between the two paths and none after the last; size counts the ending zero too.
    // Two paths of 30 bytes give 30 + 1 + 30 + 1 = 62.
    BOOST_TEST(size == static_cast<int>(expected.size()) + 1);
    // Built with an explicit length so that the ending zero is part of the comparison; a plain C
    // string would stop in front of it.
    BOOST_TEST(std::string(payload, static_cast<std::size_t>(size)) == expected + std::string(1, '\0'));
}

BOOST_AUTO_TEST_CASE(dragRoundTrip_theListsPayloadDroppedOnTheTreeMovesThePresets)
{
    ListEditor editor;
    editor.presetsNamed(3);
    editor.makeFolder("Target");
    editor.startList();
    // Selects A and B, and C is the one that has to stay behind.
    for (PresetListItem* i = editor.core.getFirstPresetItem(nullptr); i; i = i->getNext(true))
        i->setSelected(std::string(i->getName()) != "C" ? 1 : 0);
    int size = 0;
    const void* payload = editor.list->getDragData(size);
    BOOST_TEST_REQUIRE(payload);
    // Onto the tree's "Target" row, as the window's drop target hands it on.
    PresetFolder* target = editor.named("Target");
    // Counts folders along the chain from the root, which gives the target's row in the tree. With
    // "Target" right after the root the row is 1 and the drop lands at y 20 + 16 + 8 = 44.
    int row = 0;
    for (PresetFolder* f = editor.root(); f && f != target; f = f->getNext())
        ++row;
    float at[2] = {360, static_cast<float>(20 + 16 * row + 8)};
    // No modifier is passed, which makes the drop a move: the files are expected in the new folder
    // and gone from the old one. The next test drops with control held and expects copies.
    editor.viewMan->handleDrop(at, 0, QZ_DragDropType_PresetFile, size, payload);
    editor.tick(3);
    BOOST_TEST(editor.exists("Target/A.zqp"));
    BOOST_TEST(editor.exists("Target/B.zqp"));
    BOOST_TEST(!editor.exists("A.zqp"));
    BOOST_TEST(editor.exists("C.zqp"));
    // The list still has to be drawn before its count is read; only C is left in the folder shown.
    editor.draw();
    BOOST_TEST(editor.list->getItemCount() == 1);
}

BOOST_AUTO_TEST_CASE(dragRoundTrip_throughTheWindowsDropTargetControlCopies)
{
    ListEditor editor;
    editor.presetsNamed(2);
    editor.makeFolder("Target");
    editor.startList();
    // Only A is selected, so B shows that unselected presets are not copied.
    editor.item("A")->setSelected(1);
    int size = 0;
    const void* payload = editor.list->getDragData(size);
    BOOST_TEST_REQUIRE(payload);
    // The data object the drag offers, dropped back on the editor window with control held.
    QZ_DragDropWin* handler = editor.window->getDragDropHandler();
    BOOST_TEST_REQUIRE(handler);
    CDataObject* data = nullptr;
    // Required, because the drop and the release below use data, which stays null if the object
    // could not be made.
    BOOST_TEST_REQUIRE(handler->createDataObject(QZ_DragDropType_PresetFile, size, payload, &data) ==
                       QZ_Platform::kResultOk);
    PresetFolder* target = editor.named("Target");
    int row = 0;
    for (PresetFolder* f = editor.root(); f && f != target; f = f->getNext())
        ++row;
    // Takes the longer way through the window's drop target, in window coordinates, whereas the
    // test above calls handleDrop directly.
    editor.headless().drop(360, 20 + 16 * row + 8, data, QZ_Platform::kDragKeyControl);
    // Gives back the test's own reference once the drop has returned; releasing it sooner could
    // destroy the object while the drop reads it.
    data->release();
    editor.tick(3);
    BOOST_TEST(editor.exists("Target/A.zqp"));
    BOOST_TEST(editor.exists("A.zqp"));
    BOOST_TEST(!editor.exists("Target/B.zqp"));
}

// --- keys -------------------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(keys_upAndDownStepAndSideKeysNeedColumns)
{
    ListEditor editor;
    editor.presetsNamed(3);
    editor.startList();
    // Codes 31 and 30 are down and up, 29 and 28 are right and left. A result of true means that
    // the list took the key.
    BOOST_TEST(editor.list->keyDown(31, 0));
    BOOST_TEST(editor.core.nextPresetCalls == 1);
    BOOST_TEST(editor.list->keyDown(30, 0));
    BOOST_TEST(editor.core.prevPresetCalls == 1);
    // In the vertical layout the side keys are not taken, just like a letter the list has no use
    // for.
    BOOST_TEST(!editor.list->keyDown(28, 0));
    BOOST_TEST(!editor.list->keyDown(29, 0));
    BOOST_TEST(!editor.list->keyDown('a', 0));
}

BOOST_AUTO_TEST_CASE(keys_rightAndLeftJumpAColumnInTheColumnLayout)
{
    ListEditor editor;
    editor.presetsNamed(12);
    editor.startList("PROPERTY control='_ModulePresets' name='Columns' id='1' value='2'\n");
    QZ_View_PresetSelector* list = editor.list;
    BOOST_TEST(list->isColumnLayout());
    // The first item of the list is the current preset.
    PresetListItem* first = editor.core.getFirstPresetItem(nullptr);
    // Only sets the name, with no load, so the first jump below is load number one.
    editor.core.setCurrentPresetName(first->getName(), "zqp", nullptr);
    // The page size is read from the list and not fixed here, because a scroll bar takes a row
    // away in the column layout.
    const int page = list->getPageRows();
    BOOST_TEST_REQUIRE(page > 0);
    // One column holds a page of items, so a jump to the right from index 0 ends at index page,
    // and the jump back returns to 0.
    BOOST_TEST(list->keyDown(29, 0));
    BOOST_REQUIRE(editor.core.loads.size() == 1u);
    int count = 0, index = -1;
    list->findCurrentItem(count, index, false);
    BOOST_TEST(index == page);
    BOOST_TEST(list->keyDown(28, 0));
    list->findCurrentItem(count, index, false);
    BOOST_TEST(index == 0);
    // Left of the first column: nothing.
    BOOST_TEST(list->keyDown(28, 0));
    // The key was still taken, but the count stays at the two loads of the jumps before.
    BOOST_TEST(editor.core.loads.size() == 2u);
}

// --- tags and Junk ----------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(menu_tagsAnItemAndJunkIsHiddenUntilShown)
{
    ListEditor editor;
    editor.presetsNamed(3);
    editor.startList();
    PresetListItem* b = editor.item("B");
    int row = 0;
    for (PresetListItem* i = editor.core.getFirstPresetItem(nullptr); i && i != b; i = i->getNext(true))
        ++row;
    // The menu choice has to be arranged before the press, since the press with modifier 2 opens
    // the menu.
    editor.chooseMenu("mark as junk");
    editor.advance(1000);
    editor.press(60, 20 + 16 * row + 8, 2);
    editor.release(60, 20 + 16 * row + 8);
    BOOST_TEST(editor.item("B")->isJunk());
    editor.draw();
    // The item is tagged but Junk is not shown, so it drops out of the list: three presets, two
    // rows.
    BOOST_TEST(editor.list->getItemCount() == 2);
    // Starts as neither 0 nor 1, so the 0 below proves that the list wrote an answer to message
    // 98.
    unsigned char shown = 7;
    editor.list->receiveMessage(nullptr, 98, 0, &shown);
    BOOST_TEST(shown == 0);
    editor.chooseMenu("show Junk");
    editor.advance(1000);
    editor.press(60, 20 + 8, 2);
    editor.release(60, 20 + 8);
    // This sets the static switch that ListEditor turns off again when it is destroyed.
    BOOST_TEST(QZ_View_PresetSelector::isJunkShown());
    editor.draw();
    BOOST_TEST(editor.list->getItemCount() == 3);
}

BOOST_AUTO_TEST_CASE(menu_favouriteColoursTheRow)
{
    ListEditor editor;
    editor.presetsNamed(1);
    // Gives colour slot 8, the one the favourite's row is painted with, a name the draw log can be
    // searched for.
    editor.startList("PROPERTY control='_ModulePresets' name='colours' id='8' value='Ink'\n");
    editor.chooseMenu("make favourite");
    editor.advance(1000);
    editor.press(60, 28, 2);
    editor.release(60, 28);
    BOOST_TEST(editor.item("A")->isFavourite());
    // A selected row could be drawn in other colours, so the selection is cleared before the
    // favourite's colour is looked for.
    editor.item("A")->setSelected(0);
    editor.draw();
    BOOST_TEST(editor.drew("paint Ink"));
    // The row's 16 pixels less one at the top and one at the bottom: y 20 + 1 and height 14, over
    // the column's 184 pixels.
    BOOST_TEST(editor.drew("fillRect 10 21 184 14"));
}

// A tag file as a user's editor or another program left it in the library's root folder.
struct TagFileRow
{
    const char* what;
    const char* file;
    // A std::string, because some of the texts hold zero bytes; a C string would end at the first
    // one. The literals with such bytes carry the s suffix for the same reason.
    std::string text;
    const char* taggedItem; // the item the reader finds tagged in it, or none
    bool removed;           // it held nothing, so closing the editor removes it
};
std::ostream& operator<<(std::ostream& out, const TagFileRow& row)
{
    return out << row.what << " in " << row.file;
}
// The UTF-8 byte-order mark, which some editors put in front of a text file.
const std::string kMark = "\xEF\xBB\xBF";
// A key line names a folder, with "/" for the root, and the file names after it are tagged there.
// Names without a key line above them tag nothing. In the junk row two zero bytes stand before the
// slash, so that line is not a key line and A stays untagged.
const TagFileRow kTagFiles[] = {
    {"a byte-order mark", "Favourites.db.txt", kMark + "/\r\nA.zqp\r\n", "A", false},
    {"a byte-order mark", "Junk.db.txt", kMark + "/\nB.zqp\n", "B", false},
    {"entries without a key line", "Favourites.db.txt", "A.zqp\nB.zqp\n", nullptr, false},
    {"entries without a key line", "Junk.db.txt", "C.zqp\n", nullptr, false},
    {"a key line without entries", "Favourites.db.txt", "/Pads/\n", nullptr, false},
    {"junk", "Junk.db.txt", "\x01\xfe\x7fgarbage\r\r\n\0\0/\nA.zqp\n\xff"s, nullptr, false},
    {"nothing", "Favourites.db.txt", "", nullptr, true},
    {"the zeros of an earlier write", "Junk.db.txt", std::string(32, '\0'), nullptr, true},
};

BOOST_DATA_TEST_CASE(tagFile_survivesTheEditorByteForByte_unlessItHeldNothing, bdata::make(kTagFiles), row)
{
    ListEditor editor;
    editor.presetsNamed(3);
    editor.file(row.file, row.text);
    editor.startList();
    const bool junk = std::string(row.file) == "Junk.db.txt";
    for (const char* name : {"A", "B", "C"})
    {
        // The three presets are checked one by one, so a tag on the wrong preset fails as well as
        // a missing one.
        const bool tagged = row.taggedItem && std::string(name) == row.taggedItem;
        BOOST_TEST((junk ? editor.item(name)->isJunk() : editor.item(name)->isFavourite()) == tagged, name);
    }
    // The file is compared only after the editor has closed, because closing is when a file that
    // held nothing is removed. As no tag was changed, even the \r\n line ends have to be
    // unaltered.
    editor.closeEditor();
    if (row.removed)
        BOOST_TEST(!editor.exists(row.file));
    else
        BOOST_TEST(editor.read(row.file) == row.text);
}

struct TagChangeRow
{
    const char* what;
    const char* file;
    std::string text;
    // The whole file expected after C has been tagged and the editor closed.
    std::string afterTaggingC;
};
std::ostream& operator<<(std::ostream& out, const TagChangeRow& row)
{
    return out << row.what << " in " << row.file;
}
// Rewriting turns \r\n into \n but keeps the mark. Without a key line for the root, "/" and the
// entry are added: at the end of plain text, but ahead of the line that starts with zero bytes. An
// unfinished last line stays last, so C goes in front of "B.zq" and is not glued to it.
const TagChangeRow kTagChanges[] = {
    {"a byte-order mark", "Favourites.db.txt", kMark + "/\r\nA.zqp\r\n", kMark + "/\nA.zqp\nC.zqp\n"},
    {"entries without a key line", "Junk.db.txt", "A.zqp\nB.zqp\n", "A.zqp\nB.zqp\n/\nC.zqp\n"},
    {"junk", "Favourites.db.txt", "\x01garbage\xff\n\0\0/\nHidden.zqp\n"s,
     "\x01garbage\xff\n/\nC.zqp\n\0\0/\nHidden.zqp\n"s},
    {"a last line without line end", "Junk.db.txt", "/\nA.zqp\nB.zq", "/\nA.zqp\nC.zqp\nB.zq"},
};

BOOST_DATA_TEST_CASE(tagChange_keepsTheTextTheReaderCouldNotUse, bdata::make(kTagChanges), row)
{
    ListEditor editor;
    editor.presetsNamed(3);
    editor.file(row.file, row.text);
    editor.startList();
    const bool junk = std::string(row.file) == "Junk.db.txt";
    int shown = 0;
    // Finds the visible row that shows C, and the limit of five is the page size. The check after
    // the loop stops the test if C is not among those rows.
    while (shown < 5 && editor.atRow(shown) != editor.item("C"))
        ++shown;
    BOOST_REQUIRE(shown < 5);
    editor.chooseMenu(junk ? "mark as junk" : "make favourite");
    editor.click(shown, 2);
    // The tag has to be in effect at once, before the file is looked at.
    BOOST_TEST((junk ? editor.item("C")->isJunk() : editor.item("C")->isFavourite()));
    editor.closeEditor();
    BOOST_TEST(editor.read(row.file) == row.afterTaggingC);
}

// --- conversion -------------------------------------------------------------------------------------------------

struct ConvertEditor : ListEditor
{
    // The editor goes before the view interface it uses.
    ~ConvertEditor() { close(); }
    // Takes core's place as the editor's provider. The inherited item() and selectedNames() still
    // ask core, so conversion tests go through formats or the list.
    FormatViewInterface formats;
    void startConversion(int presets)
    {
        presetsNamed(presets);
        // Registering the parameter is what makes the conversion entry appear, and its index lets
        // formats answer with "nksf". It is done before the editor opens.
        formats.formatIndex = formats.addParameter("PCore", "PForm", 1.0f);
        useProvider(&formats);
        formats.addPresetLocation(nullptr, 0);
        open(kListSkin);
        list = find<QZ_View_PresetSelector>("_ModulePresets");
        // Drawn into a context of its own, so the inherited log stays empty here.
        RecordingContext context;
        list->draw(&context);
    }
    void selectAll()
    {
        for (PresetListItem* i = formats.getFirstPresetItem(nullptr); i; i = i->getNext(true))
            i->setSelected(1);
    }
    // Sends the menu click to that row. When the row's item is selected the whole selection is
    // converted, otherwise that item alone.
    void convertAt(int row)
    {
        chooseMenu("convert to nksf");
        advance(1000);
        press(60, 20 + 16 * row + 8, 2);
        release(60, 20 + 16 * row + 8);
    }
};

BOOST_AUTO_TEST_CASE(convert_savesEverySelectedPresetAndReportsTheCount)
{
    ConvertEditor editor;
    editor.startConversion(3);
    editor.selectAll();
    editor.convertAt(0);
    BOOST_TEST(editor.formats.saves.size() == 3u);
    // Name=A shows that A was loaded before its own save, and the single Converted line that
    // nothing from another save was left in the state.
    BOOST_TEST(PresetRig::read(editor.presets() + "A.zqp") == "#cm=PCore\nName=A\nConverted=1\n");
    QZ_View_IModalMessageBox* box = shownBox(editor);
    BOOST_TEST_REQUIRE(box);
    BOOST_TEST(std::string(box->getTitle()) == "Preset Conversion");
    BOOST_TEST(std::string(box->getMessage()) ==
               "3 presets saved as .nksf. Please go to preferences in your NKS host and Rescan the Zelquorin preset "
               "directory.");
    // The patch before the conversion is one undo away.
    BOOST_TEST(hasUndo(editor, "preset"));
}

BOOST_AUTO_TEST_CASE(convert_countsOnlyTheSavesThatSucceeded)
{
    ConvertEditor editor;
    editor.startConversion(3);
    editor.selectAll();
    // The attempts are still recorded in saves, but none of them succeeds. With a count of 0 no
    // result box appears at all.
    editor.formats.failSaves = true;
    editor.convertAt(0);
    BOOST_TEST(editor.formats.saves.size() == 3u);
    BOOST_TEST(shownBox(editor) == nullptr);
}

BOOST_AUTO_TEST_CASE(convert_ofAnUnselectedItemConvertsItAlone)
{
    ConvertEditor editor;
    editor.startConversion(3);
    PresetListItem* target = editor.list->itemAt(QZ_Point{60, 20 + 16 + 8});
    // Read before the conversion, so the expectation does not depend on the item pointer
    // afterwards.
    const std::string name = target->getName();
    editor.convertAt(1);
    BOOST_TEST(editor.formats.saves == std::vector<std::string>{name});
    BOOST_TEST_REQUIRE(shownBox(editor));
    // Only the start is compared; the wording does not change for a single preset.
    BOOST_TEST(std::string(shownBox(editor)->getMessage()).rfind("1 presets saved", 0) == 0u);
}

BOOST_AUTO_TEST_CASE(convert_isOfferedOnlyWithAFormatParameter)
{
    ListEditor editor;
    editor.presetsNamed(1);
    editor.startList();
    // The menu opens and is left without a choice, which is enough to read its entries.
    editor.chooseNothing();
    editor.advance(1000);
    editor.press(60, 28, 2);
    editor.release(60, 28);
    BOOST_REQUIRE(editor.menus.lastShown());
    const std::string menu = editor.menus.lastShown()->describe();
    BOOST_TEST(menu.find("open in file manager") != std::string::npos);
    BOOST_TEST(menu.find("convert to") == std::string::npos);
    BOOST_TEST(menu.find("show Junk") != std::string::npos);
}

// --- messages, scrolling, skin ------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(presetChanged_scrollsTheCurrentPresetIntoView)
{
    ListEditor editor;
    editor.presetsNamed(12);
    editor.startList();
    PresetListItem* last = editor.core.getFirstPresetItem(nullptr);
    int index = 0;
    while (last->getNext(true))
    {
        // Ends on the last item with index at its place in the list, 11 for twelve presets.
        last = last->getNext(true);
        ++index;
    }
    editor.core.setCurrentPresetName(last->getName(), "zqp", nullptr);
    editor.list->receiveMessage(nullptr, 61, 0, nullptr);
    // The preset is put in the middle of the page, even at the end of the list: with five rows, 11
    // - 5 / 2 in whole numbers makes 9 the first row.
    BOOST_TEST(editor.list->getFirstRow() == index - editor.list->getPageRows() / 2);
    BOOST_TEST(last->isSelected());
    // A list-changed message puts the list back to the top first (here to the preset again).
    editor.list->setFirstRow(0);
    // No item has this name, so the list cannot find the current preset when the next message
    // arrives; it reports that in the trace and stays at the top.
    editor.core.setCurrentPresetName("not there", "zqp", nullptr);
    // Has to exist before the message is sent, or the trace line would be missed.
    TraceCapture capture;
    editor.list->receiveMessage(nullptr, 62, 0, nullptr);
    BOOST_TEST(capture.contains("setFoundToCorrectNumber == NULL"));
    BOOST_TEST(editor.list->getFirstRow() == 0);
}

BOOST_AUTO_TEST_CASE(columns_scrollSidewaysWithAThumbUnderTheList)
{
    ListEditor editor;
    editor.presetsNamed(20);
    editor.startList("PROPERTY control='_ModulePresets' name='Columns' id='1' value='2'\n");
    QZ_View_PresetSelector* list = editor.list;
    // Five rows, one given up to the scroll bar: four rows of two columns.
    BOOST_TEST(list->getPageRows() == 4);
    const QZ_Rect track = list->getScrollTrack();
    // The bar lies in the bottom 12 pixels of the list: 20 + 80 - 12 = 88, plus half a pixel.
    BOOST_TEST(track.y == 20 + 80 - 12 + 0.5f);
    // Twenty presets in rows of four make five columns, so one step is a fifth of the track.
    BOOST_TEST(list->getScrollStep() == (track.w - 1.0f) / 5.0f, boost::test_tools::tolerance(1e-4f));
    // Far more than there is to scroll. In this layout the first row counts columns, and the list
    // stops at 3, where the last two of the five columns are in view.
    list->mouseWheel(10, 0);
    editor.draw();
    BOOST_TEST(list->getFirstRow() == 3);
    // A click right of the thumb scrolls back one column only when left of it.
    const QZ_Rect thumb = list->getScrollThumb();
    // Three pixels left of the thumb, so the list goes back one column, from 3 to 2.
    list->mouseDown(QZ_Point{thumb.x - 3, thumb.y + 4}, 0);
    BOOST_TEST(list->getFirstRow() == 2);
    // The thumb has moved with the scroll, so its x is asked for again; a press on the thumb
    // itself is taken.
    BOOST_TEST(list->mouseDown(QZ_Point{list->getScrollThumb().x + 2, thumb.y + 4}, 0));
}

BOOST_AUTO_TEST_CASE(editMenu_oneColumnKeepsTheColumnLayout)
{
    ListEditor editor;
    editor.presetsNamed(2);
    editor.startList("PROPERTY control='_ModulePresets' name='Columns' id='1' value='3'\n");
    QZ_View_PresetSelector* list = editor.list;
    BOOST_TEST(list->getColumns() == 3);
    editor.chooseMenu("1 Column");
    list->buildEditMenu(QZ_Point{20, 30}, true);
    BOOST_TEST(list->getColumns() == 1);
    // The layout is a state of its own and does not follow from the count: a skin value of 1 gives
    // the vertical list, while choosing one column in this menu keeps the columns.
    BOOST_TEST(list->isColumnLayout());
}

struct ColumnsRow
{
    const char* value;
    int columns;
    bool columnLayout;
};
std::ostream& operator<<(std::ostream& out, const ColumnsRow& row)
{
    return out << row.value;
}
// Values above 4 become 4, and those below 1 or without a number become 1. The column layout comes
// on only when more than one column is left.
const ColumnsRow kColumnRows[] = {{"1", 1, false}, {"2", 2, true}, {"4", 4, true}, {"9", 4, true},
                                  {"0", 1, false}, {"-3", 1, false}, {"x", 1, false}};

BOOST_DATA_TEST_CASE(columnsProperty_isKeptToOneToFour, bdata::make(kColumnRows), row)
{
    ListEditor editor;
    editor.presetsNamed(2);
    editor.startList(std::string("PROPERTY control='_ModulePresets' name='Columns' id='1' value='") + row.value +
                     "'\n");
    BOOST_TEST(editor.list->getColumns() == row.columns);
    BOOST_TEST(editor.list->isColumnLayout() == row.columnLayout);
    editor.draw();
    // The result is not checked; for each value in the table the lookup only has to return.
    editor.list->itemAt(QZ_Point{15, 25});
}

BOOST_AUTO_TEST_CASE(skinLines_writeColumnsOnlyAboveOne)
{
    ListEditor editor;
    editor.presetsNamed(1);
    editor.startList("PROPERTY control='_ModulePresets' name='labelTextSize' id='0' value='9'\n");
    // Writes the control's skin lines into memory and returns them as a string, afresh on each
    // call.
    const auto written = [&] {
        char* text = nullptr;
        std::size_t length = 0;
        std::FILE* file = open_memstream(&text, &length);
        editor.list->writeControl(file);
        // open_memstream makes the buffer and its length final only when the stream is flushed or
        // closed, so the string is built after this. The buffer then belongs to the caller, who
        // frees it.
        std::fclose(file);
        std::string s(text, length);
        std::free(text);
        return s;
    };
    BOOST_TEST(written().find("name='Columns'") == std::string::npos);
    // Given as 9 in the skin and written back with two decimals.
    BOOST_TEST(written().find("name='labelTextSize' id='0' value='9.00'") != std::string::npos);
    editor.list->setProperty("Columns", 1, "3");
    BOOST_TEST(written().find("PROPERTY control='_ModulePresets' name='Columns' id='1' value='3'") != std::string::npos);
}

BOOST_AUTO_TEST_CASE(emptyFolder_drawsOnlyTheBackground)
{
    ListEditor editor;
    editor.startList();
    BOOST_TEST(editor.list->getItemCount() == 0);
    // The background may be painted, but no text may be drawn.
    BOOST_TEST(std::none_of(editor.log.begin(), editor.log.end(),
                            [](const std::string& l) { return l.rfind("drawText", 0) == 0; }));
    BOOST_TEST(editor.list->itemAt(QZ_Point{60, 28}) == nullptr);
    // A press on an empty row is not taken, so the list returns false.
    BOOST_TEST(!editor.list->mouseDown(QZ_Point{60, 28}, 0));
}

// Names written to the disk out of order, capitals and small letters mixed, and the order the
// browser shows them in: letters without their case, names equal that way by their bytes
// (capitals first), digits as characters, letters beyond ASCII after Z.
const char* const kWrittenNames[] = {"banjo",    "Zebra",  "\xC3\xA4rger", "B Keys",   "apple",           "Apple",
                                     "10 Bells", "_Draft", "2 Bells",        "02 Bells", "\xC3\x89" "clair", "eel"};
// The browser keeps names as 8-bit text: Latin-1 here.
const std::vector<std::string> kNamesInOrder = {"02 Bells", "10 Bells", "2 Bells", "Apple",
                                                "apple",    "B Keys",   "banjo",   "eel",
                                                "Zebra",    "_Draft",   "\xE4rger", "\xC9" "clair"};

// The disk keeps a folder's names in an order of its own (a hash order on ext4): the browser
// shows folders and presets in name order whatever order they were made in.
BOOST_AUTO_TEST_CASE(theTreeAndTheList_showFoldersAndPresetsInNameOrder)
{
    ListEditor editor;
    for (const char* folder : {"Textures", "Pads", "MIDI Programs", "plucks", "\xC3\x84rger", "Keys", "bass"})
        editor.makeFolder(folder);
    for (const char* name : kWrittenNames)
        editor.file(std::string("Pads/") + name + ".zqp");
    // The tall skin is needed because the helpers see visible rows only: the root and seven
    // folders fit the tree's ten rows, and twelve presets fit the list's fifteen.
    editor.startList("", kTallSkin);
    // The folder written with two UTF-8 bytes for its first letter comes back with the single byte
    // C4.
    const std::vector<std::string> folders = {"bass",   "Keys",     "MIDI Programs", "Pads",
                                              "plucks", "Textures", "\xC4rger"};
    BOOST_TEST(editor.folderRows() == folders, boost::test_tools::per_element());
    editor.clickFolder("Pads");
    BOOST_TEST_REQUIRE(editor.current() == editor.named("Pads"));
    editor.draw();
    // The expected order fits letters compared as capitals: "_" (5F) comes after "Z" (5A), and the
    // small a-umlaut (E4) counts as C4 and so comes before C9. Digits are not read as numbers: "10
    // Bells" precedes "2 Bells" because "1" is less than "2".
    BOOST_TEST(editor.presetRows() == kNamesInOrder, boost::test_tools::per_element());
}

// The header's ">" goes through the folder's presets in the order the browser shows them, which
// is the order of the MIDI program numbers, and after the last program on to the first preset
// of the folder that follows.
BOOST_AUTO_TEST_CASE(theNextButton_stepsInNameOrder_andAfterTheLastProgramToTheNextFolder)
{
    ListEditor editor;
    for (const char* file : {"Textures/Crackle Drone", "MIDI Programs/b Organ", "Pads/Breath Choir",
                             "MIDI Programs/02 Strings", "Pads/bowed Strings", "MIDI Programs/A Piano",
                             "Keys/Comb Piano", "MIDI Programs/01 Keys", "MIDI Programs/a Bass", "plucks/Nylon Pluck"})
    {
        // The part after the slash; every path in the list has one, so strrchr finds it. The name
        // goes into the file as well, to tell later which file was loaded.
        const std::string name = std::strrchr(file, '/') + 1;
        editor.file(std::string(file) + ".zqp", "#cm=PCore\nName=" + name + "\n");
    }
    editor.startList("", kTallSkin);
    editor.clickFolder("MIDI Programs");
    editor.draw();
    editor.click(0);
    // Each step: the name the browser takes as current, and the preset the state was loaded from.
    std::vector<std::string> current, loaded;
    // The 5 skips "Name=". In "#cm=PCore\nName=A Piano\n" the match is at 10 and the newline at
    // 22, so 22 - 10 - 5 = 7 characters are taken.
    const auto record = [&] {
        current.push_back(editor.core.getCurrentPresetName(nullptr));
        const std::string& state = editor.core.state;
        const std::size_t at = state.find("Name=");
        loaded.push_back(at == std::string::npos ? "" : state.substr(at + 5, state.find('\n', at) - at - 5));
    };
    // Records the preset that was clicked, so six steps give seven entries.
    record();
    for (int step = 0; step < 6; ++step)
    {
        editor.clickNext();
        record();
    }
    // The folder has five programs, so four steps stay inside it. The fifth goes to the first
    // preset of "Pads", the folder next in name order, and the sixth to its second.
    const std::vector<std::string> expected = {"01 Keys", "02 Strings",    "a Bass",      "A Piano",
                                               "b Organ", "bowed Strings", "Breath Choir"};
    BOOST_TEST(current == expected, boost::test_tools::per_element());
    BOOST_TEST(loaded == expected, boost::test_tools::per_element());
    // Each press of the button reached the core exactly once, including the one that changed the
    // folder.
    BOOST_TEST(editor.core.nextPresetCalls == 6);
    BOOST_TEST(editor.current() == editor.named("Pads"));
}

BOOST_AUTO_TEST_SUITE_END()
