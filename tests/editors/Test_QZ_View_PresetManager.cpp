// The preset folder tree: rows and hit testing, opening and closing branches, the folder
// menu (refresh, new folder, reveal, expansion level), revealing the current folder, drops of
// preset files, drawing and skin lines.
#include "PresetBrowserSupport.h"
#include "QZ_DragDropType.h"
#include "QZ_View_PresetManager.h"
#include "RecordingContext.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>

namespace bdata = boost::unit_test::data;
using namespace PresetBrowserTest;

namespace
{
// The tree at (10, 20), 200 x 96: six rows, the last 16 pixels are the scroll-bar column.
const char kTreeSkin[] = "COLOUR name='Ink' rgba='112233ff'\n"
                         "COLOUR name='Mark' rgba='445566ff'\n"
                         "CONTROL type='PresetManager' name='_PresetFolders' bounds='10 20 200 96'\n"
                         "PROPERTY control='_PresetFolders' name='colours' id='2' value='Mark'\n";

// The same tree with ten rows.
const char kTallTreeSkin[] = "COLOUR name='Mark' rgba='445566ff'\n"
                             "CONTROL type='PresetManager' name='_PresetFolders' bounds='10 20 200 160'\n"
                             "PROPERTY control='_PresetFolders' name='colours' id='2' value='Mark'\n";

// The index of a folder among the visible ones, -1 when hidden.
int visibleIndex(PresetFolder* root, PresetFolder* wanted)
{
    // getNext() walks the whole tree depth first, hidden folders included, so a child comes right
    // after its parent and has a greater depth.
    int i = 0;
    for (PresetFolder* f = root; f;)
    {
        if (f == wanted)
            return i;
        ++i;
        if (f->isCollapsed())
        {
            // A collapsed folder counts as a row itself, but everything after it with a greater
            // depth is skipped. With Keys collapsed at depth 1, Soft and Hard at depth 2 are
            // passed over and the next folder of depth 1 gets the following index.
            const int depth = f->getDepth();
            f = f->getNext();
            while (f && f->getDepth() > depth)
                f = f->getNext();
        }
        else
            f = f->getNext();
    }
    // Folders are only compared by address and wanted is never dereferenced, so a folder that has
    // left the tree also ends here.
    return -1;
}

// Editor fixture whose helpers turn folders into mouse input on the tree. The preset files must be
// on disk before startTree(), because the tests look folders up by name straight afterwards
// without a rescan.
struct TreeEditor : BrowserEditor
{
    // Local: Bass, Keys/{Soft, Hard}, Pads/Deep/Deeper.
    void library()
    {
        file("Root.zqp");
        file("Bass/Sub.zqp");
        file("Keys/Soft/Felt.zqp");
        makeFolder("Keys/Hard");
        file("Pads/Deep/Deeper/Drone.zqp");
    }
    // The extra lines go behind the skin, so a PROPERTY line in them can refer to the control that
    // the skin has already declared.
    void startTree(const std::string& extra = std::string(), const char* skin = kTreeSkin)
    {
        start(skin + extra);
        tree = find<QZ_View_PresetManager>("_PresetFolders");
        BOOST_TEST_REQUIRE(tree);
    }
    // The window point of a visible folder's row, x pixels into the row.
    int rowY(PresetFolder* f) { return 20 + 16 * (visibleIndex(root(), f) - tree->getFirstRow()) + 8; }
    // x counts from the tree's left edge at 10, and the row's middle comes from rowY: index 1 with
    // first row 0 gives y 20 + 16 + 8 = 44. A hidden folder has index -1 and gives y 12, above the
    // tree, so the folder must be visible. The clock moves on first to keep this press apart from
    // an earlier click.
    void click(PresetFolder* f, int x = 60, int modifiers = 0)
    {
        advance(1000);
        press(10 + x, rowY(f), modifiers);
        release(10 + x, rowY(f));
    }
    // The answer has to be scripted before the press, since the press with modifier 2 is what
    // opens the menu. A null folder presses at y 30, inside the first row shown.
    void menu(PresetFolder* f, const std::string& path)
    {
        chooseMenu(path);
        advance(1000);
        press(10 + 60, f ? rowY(f) : 30, 2);
        release(10 + 60, f ? rowY(f) : 30);
    }
    // Null until startTree() has run. rowY, click and menu all read it, so tests that call start()
    // directly have to work with a tree of their own.
    QZ_View_PresetManager* tree = nullptr;
};

// A stored preference text and the expansion level that a newly made tree should read from it; a
// null text means that no preference is stored at all.
struct LevelRow
{
    const char* stored;
    int level;
};
// The data-driven test prints its sample through this operator. A null char pointer must not be
// streamed, hence the substitute text.
std::ostream& operator<<(std::ostream& out, const LevelRow& row)
{
    return out << (row.stored ? row.stored : "<none>");
}
// No stored text gives the same level 0 as "top level only". The match is exact, including case,
// so "Two Down" is as unknown as "everything" and both give -1.
const LevelRow kLevelRows[] = {
    {nullptr, 0}, {"top level only", 0}, {"two down", 2}, {"all levels", 4}, {"Two Down", -1}, {"everything", -1},
};
} // namespace

BOOST_AUTO_TEST_SUITE(View_PresetManager)

BOOST_AUTO_TEST_CASE(construction_namesTheTreeAndDefaultsItsText)
{
    TreeEditor editor;
    editor.library();
    editor.start(kTreeSkin);
    // A second tree is made without any skin lines of its own, so the values checked below are the
    // control's defaults and not those of kTreeSkin.
    QZ_ViewControl* made = editor.viewMan->createControl("PresetManager", nullptr);
    auto* tree = dynamic_cast<QZ_View_PresetManager*>(made);
    BOOST_TEST_REQUIRE(tree);
    BOOST_TEST(tree->getBounds().w == 400.0f);
    // rfind with position 0 can only match at the start, which makes this a prefix check; whatever
    // follows the prefix in the generated name is left open.
    BOOST_TEST(std::string(tree->getName()).rfind("PresetManager ", 0) == 0u);
    BOOST_TEST(std::string(tree->getTitleText()) == tree->getName());
    BOOST_TEST(tree->getNumColours() == 6);
    BOOST_TEST(std::string(tree->getColourName(5)) == "ScrollBar");
    BOOST_TEST_REQUIRE(tree->getColour(1));
    BOOST_TEST(std::string(tree->getColour(1)->getName()) == "black");
    BOOST_TEST(tree->getTextSize() == 11.0f);
    BOOST_TEST(tree->getTextVOffset() == -2.0f);
    // The test made this control outside the skin and deletes it itself.
    delete made;
}

BOOST_DATA_TEST_CASE(construction_readsTheExpansionLevelPreference, bdata::make(kLevelRows), row)
{
    TreeEditor editor;
    editor.library();
    editor.start("");
    if (row.stored)
        static_cast<QZ_IPreferencesStorage*>(editor.viewMan.get())
            ->setPreference("PresetManager", "Folder Expansion Level", row.stored, 1, 1, 1);
    // The control is created after the preference is stored, because the level is read during
    // construction.
    QZ_ViewControl* made = editor.viewMan->createControl("PresetManager", nullptr);
    BOOST_TEST(dynamic_cast<QZ_View_PresetManager*>(made)->getExpansionLevel() == row.level);
    delete made;
}

BOOST_AUTO_TEST_CASE(folderAt_usesSixteenPixelRowsWithoutTheTextOffset)
{
    TreeEditor editor;
    editor.library();
    editor.startTree();
    QZ_View_PresetManager* tree = editor.tree;
    PresetFolder* root = editor.root();
    // Row edges are half open: the root owns y 20 up to but not including 36, and 36 already
    // belongs to the second row.
    BOOST_TEST(tree->folderAt(QZ_Point{50, 20}) == root);
    BOOST_TEST(tree->folderAt(QZ_Point{50, 35.9f}) == root);
    // Root and its four children (with "MIDI Programs") are visible; the rest is collapsed.
    PresetFolder* second = tree->folderAt(QZ_Point{50, 36});
    BOOST_TEST_REQUIRE(second);
    BOOST_TEST(second->getDepth() == 1);
    BOOST_TEST(tree->folderAt(QZ_Point{50, 20 + 4 * 16}) != nullptr);
    // y 100 is still inside the bounds, which reach down to 116, but the five visible folders end
    // at 100. Empty space below the rows must give null, not the last folder.
    BOOST_TEST(tree->folderAt(QZ_Point{50, 20 + 5 * 16}) == nullptr);
    BOOST_TEST(tree->folderAt(QZ_Point{50, 19}) == nullptr);
}

BOOST_AUTO_TEST_CASE(click_makesTheFolderCurrent)
{
    TreeEditor editor;
    editor.library();
    editor.startTree();
    PresetFolder* bass = editor.named("Bass");
    BOOST_TEST_REQUIRE(bass);
    editor.click(bass);
    // The folder is looked up by name again, so the check also holds if selecting it has replaced
    // the folder objects.
    BOOST_TEST(editor.current() == editor.named("Bass"));
    // The preset list now comes from Bass, whose only file Sub.zqp is listed without its
    // extension.
    BOOST_REQUIRE(editor.core.getFirstPresetItem(nullptr));
    BOOST_TEST(std::string(editor.core.getFirstPresetItem(nullptr)->getName()) == "Sub");
}

BOOST_AUTO_TEST_CASE(expanderZone_togglesABranchWithoutChangingTheCurrentFolder)
{
    TreeEditor editor;
    editor.library();
    editor.startTree();
    PresetFolder* keys = editor.named("Keys");
    BOOST_TEST_REQUIRE(keys->isCollapsed());
    // Depth 1: the zone is x < 22 from the left edge.
    editor.click(keys, 21);
    // 21 is the last whole pixel inside the zone. A branch only opens here and the root stays
    // current, which sets the zone apart from the rest of the row.
    BOOST_TEST(!keys->isCollapsed());
    BOOST_TEST(editor.current() == editor.root());
    // The walk reaches Soft only while Keys is open; once Keys is closed again the same call gives
    // -1.
    BOOST_TEST(visibleIndex(editor.root(), editor.named("Soft")) > 0);
    editor.click(keys, 5);
    BOOST_TEST(keys->isCollapsed());
    BOOST_TEST(visibleIndex(editor.root(), editor.named("Soft")) == -1);
    // Beyond the zone the click selects.
    editor.click(keys, 23);
    BOOST_TEST(editor.current() == editor.named("Keys"));
}

BOOST_AUTO_TEST_CASE(expanderZone_ofAFolderWithoutChildrenOpensItAndSelectsIt)
{
    TreeEditor editor;
    editor.library();
    editor.startTree();
    PresetFolder* bass = editor.named("Bass");
    // A leaf may carry a collapsed flag from the scan; it is cleared.
    BOOST_TEST_REQUIRE(bass->isCollapsed());
    if (!bass->getNext())
        return; // the last folder of the chain has no zone
    editor.click(bass, 5);
    // A folder without children has nothing to toggle, so one click in the zone both clears its
    // flag and selects it, whereas a branch clicked there is not selected.
    BOOST_TEST(!editor.named("Bass")->isCollapsed());
    BOOST_TEST(editor.current() == editor.named("Bass"));
}

BOOST_AUTO_TEST_CASE(doubleClick_togglesABranch)
{
    TreeEditor editor;
    editor.library();
    editor.startTree();
    PresetFolder* pads = editor.named("Pads");
    // x 80 is 70 pixels into the row, well past the expander zone, so it is the double click
    // itself that toggles. The point stays good for the second one, because opening Pads adds rows
    // only below it.
    const QZ_Point at{80, static_cast<float>(editor.rowY(pads))};
    editor.tree->mouseDoubleClick(at, 0);
    BOOST_TEST(!pads->isCollapsed());
    editor.tree->mouseDoubleClick(at, 0);
    BOOST_TEST(pads->isCollapsed());
}

BOOST_AUTO_TEST_CASE(menu_setsAndStoresTheExpansionLevel)
{
    TreeEditor editor;
    editor.library();
    editor.startTree();
    // The slash in the path separates the submenu from the entry inside it.
    editor.menu(editor.root(), "on open expand to/three down");
    BOOST_TEST(editor.tree->getExpansionLevel() == 3);
    QZ_PreferenceEntry* entry = editor.viewMan->getPreference("PresetManager", "Folder Expansion Level", 1);
    BOOST_REQUIRE(entry);
    // What is stored is the menu entry's own text, the same kind of text that a new tree reads
    // back into a level at construction.
    BOOST_TEST(std::string(entry->value) == "three down");
}

BOOST_AUTO_TEST_CASE(menu_revealsTheClickedFolder)
{
    TreeEditor editor;
    editor.library();
    editor.startTree();
    editor.menu(editor.named("Bass"), "open in file manager");
    // The test core records reveal requests. The root is still current here, so finding "Bass" in
    // the path shows that the clicked folder is used and not the current one.
    BOOST_REQUIRE(editor.core.reveals.size() == 1u);
    BOOST_TEST(editor.core.reveals[0].find("Bass") != std::string::npos);
}

BOOST_AUTO_TEST_CASE(menu_createsANamedFolderInTheCurrentFolder)
{
    TreeEditor editor;
    editor.library();
    editor.startTree();
    editor.menu(editor.root(), "create new folder");
    // The name field starts out as "new"; that text submitted unchanged is refused, as a later
    // test shows.
    BOOST_TEST(std::string(QZ_View_PresetManager::getFolderNameBuffer()) == "new");
    BOOST_TEST_REQUIRE(editor.submitText("Drums"));
    BOOST_TEST(editor.exists("Drums"));
    // The tree already knows the folder although the test asked for no rescan, so creating it also
    // brings the folder list up to date.
    BOOST_TEST(editor.named("Drums") != nullptr);
}

// The menu of a folder other than the current one: the new folder goes into the folder whose
// menu it was, also when the tree is read again while the name is typed.
BOOST_DATA_TEST_CASE(menu_createsTheFolderInTheFolderWhoseMenuItWas_notTheCurrentOne, bdata::make({false, true}),
                     rescanWhileTyping)
{
    TreeEditor editor;
    editor.library();
    // Ten rows are needed: with Pads open, the root, Bass, Keys, "MIDI Programs", Pads, Deep and
    // Drums make seven, one more than kTreeSkin can show.
    editor.startTree("", kTallTreeSkin);
    // Making Bass current first keeps the two candidate parents apart, so a folder made in the
    // wrong one would show up as Bass/Drums.
    editor.click(editor.named("Bass"));
    BOOST_TEST_REQUIRE(editor.current() == editor.named("Bass"));
    editor.menu(editor.named("Pads"), "create new folder");
    if (rescanWhileTyping)
        editor.core.rescanPresetFolder(nullptr);
    // After a rescan the folder objects may be new ones, so the target has to be found again at
    // this point and cannot simply be a pointer kept since the menu opened.
    BOOST_TEST_REQUIRE(editor.submitText("Drums"));
    BOOST_TEST(editor.exists("Pads/Drums"));
    BOOST_TEST(!editor.exists("Bass/Drums"));
    BOOST_TEST(!editor.exists("Drums"));
    BOOST_TEST(editor.current() == editor.named("Bass"));
    // A folder deeper down, and the root's own menu.
    if (editor.named("Pads")->isCollapsed())
        editor.click(editor.named("Pads"), 5);
    // The zone click toggles, so it is made only while Pads is collapsed; otherwise it would close
    // the branch. Deep must have a visible row before its menu can be opened.
    BOOST_TEST_REQUIRE(visibleIndex(editor.root(), editor.named("Deep")) >= 0);
    editor.menu(editor.named("Deep"), "create new folder");
    BOOST_TEST_REQUIRE(editor.submitText("Low"));
    BOOST_TEST(editor.exists("Pads/Deep/Low"));
    editor.menu(editor.root(), "create new folder");
    BOOST_TEST_REQUIRE(editor.submitText("Top"));
    BOOST_TEST(editor.exists("Top"));
    BOOST_TEST(!editor.exists("Bass/Top"));
}

// The folder whose menu it was is removed while the name is typed: nothing is made elsewhere.
BOOST_AUTO_TEST_CASE(menu_aFolderRemovedWhileItsNameIsTyped_makesNoFolderElsewhere)
{
    TreeEditor editor;
    editor.library();
    editor.startTree("", kTallTreeSkin);
    editor.click(editor.named("Bass"));
    editor.menu(editor.named("Keys"), "create new folder");
    // Keys has to vanish from the disk and, through the rescan, from the folder tree as well, all
    // while the name dialog is still waiting.
    std::filesystem::remove_all(editor.presets() + "Keys");
    editor.core.rescanPresetFolder(nullptr);
    // The capture begins just before the name is submitted, so the message can only come from that
    // step.
    TraceCapture capture;
    BOOST_TEST_REQUIRE(editor.submitText("Drums"));
    BOOST_TEST(capture.contains("to make the new folder in"));
    BOOST_TEST(!editor.exists("Bass/Drums"));
    BOOST_TEST(!editor.exists("Drums"));
    // Creating the missing parent again would be wrong too, so Keys itself must stay away.
    BOOST_TEST(!editor.exists("Keys"));
}

struct NameRow
{
    const char* typed;
    // The tests compare this text with the prompt item of the open dialog, not with trace output.
    const char* trace;
};
// The quotes keep an empty name or one of blanks visible in the test report.
std::ostream& operator<<(std::ostream& out, const NameRow& row)
{
    return out << "'" << row.typed << "'";
}
// OK on no name, or on the untouched "new", would make nothing: the dialog says why and waits.
// Its Cancel ends the input, which makes nothing and says so in the trace.
const NameRow kRefusedNames[] = {
    {"", "A folder needs a name."},
    {"new", "Type the folder's name over \"new\"."},
};

BOOST_DATA_TEST_CASE(menu_refusesEmptyDefaultAndUnsafeFolderNames, bdata::make(kRefusedNames), row)
{
    TreeEditor editor;
    editor.library();
    editor.startTree();
    // The folder count is taken before the menu opens and compared after Cancel, so a folder made
    // at any step in between would show.
    const auto before = PresetFolder::countVisible(editor.root(), true);
    editor.menu(editor.root(), "create new folder");
    BOOST_TEST_REQUIRE(editor.submitText(row.typed));
    QZ_Platform::Dialog* dialog = editor.viewMan->getOpenDialog();
    // An accepted name would have closed the dialog; finding it still open is the proof of the
    // refusal.
    BOOST_TEST_REQUIRE(dialog);
    BOOST_TEST(dialog->itemText(QZ_Platform::kDialogItemPrompt) == row.trace);
    BOOST_TEST(dialog->focusedItem() == QZ_Platform::kDialogItemText);
    TraceCapture capture;
    BOOST_TEST_REQUIRE(editor.cancelText());
    BOOST_TEST(!editor.viewMan->getOpenDialog());
    // Cancel goes through the same ending as an empty name, which is why the trace speaks of zero
    // length even after "new" was typed.
    BOOST_TEST(capture.contains("zero length - preset folder creation discarded"));
    BOOST_TEST(PresetFolder::countVisible(editor.root(), true) == before);
    // presets() ends with a separator, so the first parent_path() merely strips it and the second
    // one steps out of the preset folder. This line looks one level above that folder and the next
    // line inside it.
    BOOST_TEST(!std::filesystem::exists(std::filesystem::path(editor.presets()).parent_path().parent_path() / "Escaped"));
    BOOST_TEST(!std::filesystem::exists(std::filesystem::path(editor.presets()).parent_path() / "Escaped"));
}

// A folder name the dialog refuses: it stays open, says why above its buttons, and makes
// nothing; the name typed over it is then made.
const NameRow kNamesTheDialogRefuses[] = {
    {".hidden", "A name cannot begin with a dot."},
    {"....", "A name needs more than blanks and dots."},
    {"   ", "A name needs more than blanks and dots."},
    {"a/b", "A folder name cannot hold / \\ or .."},
    {"x..y", "A folder name cannot hold / \\ or .."},
    {"..", "A name needs more than blanks and dots."},
    {"../Escaped", "A name cannot begin with a dot."},
    {"Up/../../Escaped", "A folder name cannot hold / \\ or .."},
};

BOOST_DATA_TEST_CASE(newFolder_theDialogRefusesHiddenEmptyAndUnsafeNames_andSaysWhy,
                     bdata::make(kNamesTheDialogRefuses), row)
{
    TreeEditor editor;
    editor.library();
    editor.startTree();
    // The order of a directory_iterator is unspecified, so the names are gathered in sets that can
    // be compared element by element.
    std::set<std::string> before;
    for (const auto& e : std::filesystem::directory_iterator(editor.presets()))
        before.insert(e.path().filename().string());
    editor.menu(editor.root(), "create new folder");
    BOOST_TEST_REQUIRE(editor.submitText(row.typed));
    QZ_Platform::Dialog* dialog = editor.viewMan->getOpenDialog();
    BOOST_TEST_REQUIRE(dialog);
    // Only one reason is shown when several apply. ".." is nothing but dots and gets that reason,
    // "../Escaped" has letters and is stopped by its leading dot, and "Up/../../Escaped" passes
    // both and fails on the slash.
    BOOST_TEST(dialog->itemText(QZ_Platform::kDialogItemPrompt) == row.trace);
    BOOST_TEST(dialog->focusedItem() == QZ_Platform::kDialogItemText);
    std::set<std::string> now;
    for (const auto& e : std::filesystem::directory_iterator(editor.presets()))
        now.insert(e.path().filename().string());
    BOOST_TEST(now == before, boost::test_tools::per_element());
    BOOST_TEST(!std::filesystem::exists(std::filesystem::path(editor.presets()).parent_path() / "Escaped"));

    // The user's next change of the name takes the reason away.
    BOOST_TEST(dialog->takeEdit(QZ_Platform::kDialogItemText, "D"));
    BOOST_TEST(dialog->itemText(QZ_Platform::kDialogItemPrompt) == "");
    // submitText replaces the field's content instead of adding to it: after the "D" above, the
    // folder made is Drums.
    BOOST_TEST_REQUIRE(editor.submitText("Drums"));
    BOOST_TEST(!editor.viewMan->getOpenDialog());
    BOOST_TEST(editor.exists("Drums"));
}

// Names of dots alone, both kinds of slash, control characters (tab, 0x07 and 0x7f) and ".."
// inside a name. The hex escapes stand at the end of their strings because a hex digit after them
// would be read as part of the escape.
const char* const kUnsafeFolderNames[] = {".", "..", "..\\Up", "a\\b", "/abs", "tab\there", "bell\x07", "del\x7f", "x..y"};

BOOST_DATA_TEST_CASE(createPresetFolder_refusesNamesThatLeaveTheFolder, bdata::make(kUnsafeFolderNames), typed)
{
    TreeEditor editor;
    editor.library();
    editor.startTree();
    const auto before = PresetFolder::countVisible(editor.root(), true);
    TraceCapture capture;
    // This calls the core directly, without the dialog, so the core has to refuse such names by
    // itself.
    editor.core.createPresetFolder(typed, nullptr);
    BOOST_TEST(capture.contains("refusing the folder name"));
    BOOST_TEST(PresetFolder::countVisible(editor.root(), true) == before);
    std::set<std::string> entries;
    for (const auto& e : std::filesystem::directory_iterator(editor.presets()))
        entries.insert(e.path().filename().string());
    // "MIDI Programs" is expected although library() does not make it. The inner parentheses keep
    // the commas of the braced list from being taken as separate macro arguments.
    BOOST_TEST((entries == std::set<std::string>{"Bass", "Keys", "MIDI Programs", "Pads", "Root.zqp"}));
}

BOOST_AUTO_TEST_CASE(menu_offersNewFoldersOnlyAboveDepthFive)
{
    TreeEditor editor;
    // With the root at depth 0, a is at 1, d at 4, e at 5 and f at 6, so d and e lie on either
    // side of the limit.
    editor.file("a/b/c/d/e/f/deep.zqp");
    editor.startTree();
    // getNext() also visits folders under collapsed parents, so this single pass opens every
    // level.
    for (PresetFolder* f = editor.root(); f; f = f->getNext())
        f->setCollapsed(false);
    // Eight folders in six rows: the deep ones are scrolled into view.
    editor.tree->setFirstRow(2);
    for (const char* name : {"d", "e"})
    {
        PresetFolder* f = editor.named(name);
        BOOST_TEST_REQUIRE(f);
        // An answer must be scripted even here, as each press opens a menu; this one closes it
        // without choosing an entry.
        editor.chooseNothing();
        editor.advance(1000);
        editor.press(70, editor.rowY(f), 2);
        editor.release(70, editor.rowY(f));
    }
    // The scripted chooser saw both menus; the one of depth 5 has no "create new folder".
    const auto& shown = editor.menus.shown();
    BOOST_TEST_REQUIRE(shown.size() >= 2u);
    // The loop opens the menu of d first and that of e second, so they are the last two recorded.
    const std::string depth4 = shown[shown.size() - 2].describe();
    const std::string depth5 = shown.back().describe();
    BOOST_TEST(depth4.find("create new folder") != std::string::npos);
    BOOST_TEST(depth5.find("create new folder") == std::string::npos);
    // The depth 5 menu still has its other entries, which rules out that the missing entry comes
    // from an empty menu.
    BOOST_TEST(depth5.find("on open expand to") != std::string::npos);
}

BOOST_AUTO_TEST_CASE(reveal_leavesSmallTreesAsTheyAre)
{
    TreeEditor editor;
    editor.library();
    editor.startTree();
    editor.tree->revealCurrentFolder();
    // The library has nine folders counting the root and "MIDI Programs", and revealing opens none
    // of its closed branches. The two tests after this one use 24 folders, where the level is
    // applied.
    BOOST_TEST(editor.named("Keys")->isCollapsed());
    BOOST_TEST(editor.tree->getVisibleCount() == PresetFolder::countVisible(editor.root(), true));
}

BOOST_AUTO_TEST_CASE(reveal_appliesTheLevelAndOpensThePathToTheCurrentFolder)
{
    TreeEditor editor;
    // Eighteen flat folders, the four of the deep path, the root and "MIDI Programs" make 24,
    // enough for the expansion level to be applied.
    for (int i = 0; i < 18; ++i)
        editor.makeFolder("Flat " + std::to_string(i));
    editor.file("Deep/One/Two/Three/Target.zqp");
    editor.startTree();
    static_cast<QZ_IPreferencesStorage*>(editor.viewMan.get())
        ->setPreference("PresetManager", "Folder Expansion Level", "top level only", 1, 1, 1);
    // The editor's own tree read its level when it was made, before this preference was stored, so
    // a new tree is needed to get level 0.
    QZ_ViewControl* made = editor.viewMan->createControl("PresetManager", nullptr);
    auto* tree = dynamic_cast<QZ_View_PresetManager*>(made);
    BOOST_TEST_REQUIRE(tree->getExpansionLevel() == 0);
    editor.core.setCurrentPresetFolder(editor.named("Three"), nullptr);
    tree->revealCurrentFolder();
    // Level 0 accounts for the open root only. Deep, One and Two are open because they are
    // ancestors of the current folder Three, while Flat 3 is on no such path and stays closed.
    BOOST_TEST(!editor.root()->isCollapsed());
    for (const char* name : {"Deep", "One", "Two"})
        BOOST_TEST(!editor.named(name)->isCollapsed(), name);
    BOOST_TEST(editor.named("Flat 3")->isCollapsed());
    BOOST_TEST(tree->isCurrentFolderShown());
    delete made;
}

BOOST_AUTO_TEST_CASE(reveal_withAnUnknownLevelCollapsesEvenTheRoot)
{
    TreeEditor editor;
    for (int i = 0; i < 22; ++i)
        editor.makeFolder("Flat " + std::to_string(i));
    editor.startTree();
    static_cast<QZ_IPreferencesStorage*>(editor.viewMan.get())
        ->setPreference("PresetManager", "Folder Expansion Level", "nonsense", 1, 1, 1);
    QZ_ViewControl* made = editor.viewMan->createControl("PresetManager", nullptr);
    auto* tree = dynamic_cast<QZ_View_PresetManager*>(made);
    // The unknown text gives level -1, which is below even the root's depth 0. The root is also
    // the current folder and has no ancestor to open, so nothing undoes the collapse.
    tree->revealCurrentFolder();
    BOOST_TEST(editor.root()->isCollapsed());
    // Only the root itself is left as a row.
    BOOST_TEST(PresetFolder::countVisible(editor.root(), false) == 1);
    delete made;
}

BOOST_AUTO_TEST_CASE(isCurrentFolderShown_isFalseUnderACollapsedAncestor)
{
    TreeEditor editor;
    editor.library();
    editor.startTree();
    editor.core.setCurrentPresetFolder(editor.named("Soft"), nullptr);
    // Making Soft current does not open Keys by itself, so the current folder can be hidden.
    BOOST_TEST(!editor.tree->isCurrentFolderShown());
    editor.named("Keys")->setCollapsed(false);
    BOOST_TEST(editor.tree->isCurrentFolderShown());
    // A collapsed folder at any height hides the current one, even while its direct parent Keys is
    // open.
    editor.root()->setCollapsed(true);
    BOOST_TEST(!editor.tree->isCurrentFolderShown());
}

// --- drops ---------------------------------------------------------------------------------------------------

struct DropRow
{
    int keys;
    bool copies;
};
std::ostream& operator<<(std::ostream& out, const DropRow& row)
{
    return out << row.keys;
}
// Only the bit of value 4 decides: 0 and 1 move the file, while 4 and 5, which is 4 + 1, copy it.
const DropRow kDropRows[] = {{0, false}, {1, false}, {4, true}, {5, true}};

BOOST_DATA_TEST_CASE(drop_movesOrWithControlCopiesOnTheNextTick, bdata::make(kDropRows), row)
{
    TreeEditor editor;
    editor.library();
    editor.startTree();
    const std::string source = editor.presets() + "Root.zqp";
    PresetFolder* bass = editor.named("Bass");
    float at[2] = {60, static_cast<float>(editor.rowY(bass))};
    editor.viewMan->handleDragOver(at, row.keys, QZ_DragDropType_PresetFile);
    BOOST_TEST(editor.tree->getHoverFolder() == bass);
    // The payload arrives without its terminating zero.
    at[0] = 60;
    // handleDragOver receives the array by non-const pointer and may have changed it, so both
    // coordinates are set again for the drop.
    at[1] = static_cast<float>(editor.rowY(bass));
    // size() does not count the terminating zero, so the tree has to keep a terminated copy of its
    // own; otherwise reading the payload back as a C string would run past the path.
    editor.viewMan->handleDrop(at, row.keys, QZ_DragDropType_PresetFile, static_cast<int>(source.size()),
                               source.data());
    BOOST_TEST(editor.tree->getHoverFolder() == nullptr);
    BOOST_TEST_REQUIRE(editor.tree->getDropPayload());
    BOOST_TEST(std::string(editor.tree->getDropPayload()) == source);
    BOOST_TEST(editor.tree->isDropCopy() == row.copies);
    // The drop only stores the payload and the copy flag; the file stays where it was until the
    // tick.
    BOOST_TEST(editor.exists("Root.zqp"));
    editor.tick(3);
    BOOST_TEST(editor.tree->getDropPayload() == nullptr);
    BOOST_TEST(editor.exists("Bass/Root.zqp"));
    // A copy leaves the source in place and a move takes it away, so its existence has to equal
    // the row's flag.
    BOOST_TEST(editor.exists("Root.zqp") == row.copies);
}

BOOST_AUTO_TEST_CASE(drop_ofOtherKindsOrBesideTheRowsWaitsForNothing)
{
    TreeEditor editor;
    editor.library();
    editor.startTree();
    const std::string source = editor.presets() + "Root.zqp";
    float onBass[2] = {60, static_cast<float>(editor.rowY(editor.named("Bass")))};
    // The right place with the wrong kind: text over Bass is not kept, even though the text is a
    // valid preset path.
    editor.viewMan->handleDrop(onBass, 0, QZ_DragDropType_Text, static_cast<int>(source.size()), source.data());
    BOOST_TEST(editor.tree->getDropPayload() == nullptr);
    // y 110 is inside the bounds but in the sixth row, and only five folders are visible, so no
    // folder is there to take the drop.
    float below[2] = {60, 20 + 90};
    editor.viewMan->handleDrop(below, 0, QZ_DragDropType_PresetFile, static_cast<int>(source.size()), source.data());
    BOOST_TEST(editor.tree->getDropPayload() == nullptr);
    editor.tick(3);
    BOOST_TEST(editor.exists("Root.zqp"));
}

BOOST_AUTO_TEST_CASE(drop_onAFolderThatWentBeforeTheTickIsDropped)
{
    TreeEditor editor;
    editor.library();
    editor.startTree();
    const std::string source = editor.presets() + "Root.zqp";
    float onBass[2] = {60, static_cast<float>(editor.rowY(editor.named("Bass")))};
    editor.viewMan->handleDrop(onBass, 0, QZ_DragDropType_PresetFile, static_cast<int>(source.size()), source.data());
    BOOST_TEST_REQUIRE(editor.tree->getDropPayload());
    TraceCapture capture;
    // The folder goes after the drop was accepted but before the tick acts on it, so the target
    // has to be looked for again during the tick.
    std::filesystem::remove_all(editor.presets() + "Bass");
    editor.core.rescanPresetFolder(nullptr);
    editor.tick(3);
    BOOST_TEST(capture.contains("dropped presets have no folder"));
    BOOST_TEST(editor.exists("Root.zqp"));
    // The payload is cleared although nothing was moved, so a later tick does not try again.
    BOOST_TEST(editor.tree->getDropPayload() == nullptr);
}

// --- scrolling and drawing -----------------------------------------------------------------------------------

struct ScrollTree : TreeEditor
{
    ScrollTree()
    {
        for (int i = 0; i < 10; ++i)
            makeFolder("F" + std::to_string(i));
        startTree();
        // Drawing once fills in the page rows, track, thumb and step that the scroll tests read
        // right after construction.
        RecordingContext context;
        tree->draw(&context);
    }
};

BOOST_AUTO_TEST_CASE(draw_showsAScrollBarWhenTheFoldersDoNotFit)
{
    ScrollTree editor;
    QZ_View_PresetManager* tree = editor.tree;
    // Root, ten folders and "MIDI Programs".
    BOOST_TEST(tree->getVisibleCount() == 12);
    BOOST_TEST(tree->getPageRows() == 6);
    const QZ_Rect track = tree->getScrollTrack();
    // The bar's column starts at 200 - 16 = 184 pixels into the tree. A margin of 2 and half a
    // pixel for the outline give 196.5; by the same margins the sizes are 16 - 4 - 1 = 11 and 96 -
    // 4 - 1 = 91.
    BOOST_TEST(track.x == 10 + 184 + 2 + 0.5f);
    BOOST_TEST(track.y == 20 + 2 + 0.5f);
    BOOST_TEST(track.w == 11.0f);
    BOOST_TEST(track.h == 91.0f);
    // The thumb takes the visible share of the track: 6 of 12 rows on 90 pixels is 45. The other
    // 45 pixels are spread over the 6 rows out of view, so one row is a step of 7.5.
    const float thumb = 6.0f / 12.0f * 90.0f;
    BOOST_TEST(tree->getScrollThumb().h == thumb, boost::test_tools::tolerance(1e-4f));
    BOOST_TEST(tree->getScrollStep() == (90.0f - thumb) / 6.0f, boost::test_tools::tolerance(1e-4f));
}

BOOST_AUTO_TEST_CASE(thumbDrag_scrollsByWholeRowsWithinTheList)
{
    ScrollTree editor;
    QZ_View_PresetManager* tree = editor.tree;
    const QZ_Rect thumb = tree->getScrollThumb();
    const float step = tree->getScrollStep();
    const QZ_Point grab{thumb.x + 5, thumb.y + 5};
    BOOST_TEST(tree->mouseDown(grab, 0));
    // Two and a half steps are 18.75 pixels, which counts as two whole rows; the started third row
    // is dropped.
    tree->mouseDrag(QZ_Point{grab.x, grab.y + step * 2.5f});
    BOOST_TEST(tree->getFirstRow() == 2);
    tree->mouseDrag(QZ_Point{grab.x, grab.y + step * 40});
    // The first row stops at 12 - 6 = 6, where the last page fills the tree, however far the mouse
    // goes.
    BOOST_TEST(tree->getFirstRow() == 6);
    tree->mouseDrag(QZ_Point{grab.x, grab.y - step * 40});
    BOOST_TEST(tree->getFirstRow() == 0);
    // The track beside the thumb does nothing.
    BOOST_TEST(!tree->mouseDown(QZ_Point{thumb.x + 5, 20 + 94}, 0));
}

BOOST_AUTO_TEST_CASE(wheel_scrollsAndDrawingPullsBackToTheLastPage)
{
    ScrollTree editor;
    QZ_View_PresetManager* tree = editor.tree;
    tree->mouseWheel(-30, 0);
    // One wheel unit is one row with the sign reversed, and no upper limit is applied yet: 30 is
    // far beyond the 12 folders until the next draw.
    BOOST_TEST(tree->getFirstRow() == 30);
    RecordingContext context;
    tree->draw(&context);
    BOOST_TEST(tree->getFirstRow() == 6);
    tree->mouseWheel(10, 0);
    // The lower limit works at once, without a draw: 6 - 10 would be -4 and becomes 0.
    BOOST_TEST(tree->getFirstRow() == 0);
}

BOOST_AUTO_TEST_CASE(draw_rowsSitTwoPixelsAboveTheirHitArea)
{
    TreeEditor editor;
    editor.library();
    editor.startTree("", kTallTreeSkin);
    editor.named("Keys")->setCollapsed(false);
    RecordingContext context;
    editor.tree->draw(&context);
    // The recorded drawing calls are compared as whole strings, so every coordinate and its number
    // format must match exactly.
    const auto has = [&](const std::string& line) {
        return std::find(context.log.begin(), context.log.end(), line) != context.log.end();
    };
    // Root row: current, so its highlight is filled; the text rectangle starts at y 18.
    BOOST_TEST(has("fillRect 10 21 184 15"));
    // The text starts 2 pixels above the row's hit area at 20. The width of 184 leaves the
    // scroll-bar column free even though no bar is needed here.
    BOOST_TEST(has("drawText Local 26 18 184 16 0 1"));
    const int keys = visibleIndex(editor.root(), editor.named("Keys"));
    // An open branch gets an outlined box, moved by half a pixel. For index 2 its y is 18 + 32 + 5
    // = 55, giving "strokeRect 22.5 55.5 7 7 w1".
    const std::string keysBox = "strokeRect 22.5 " + std::to_string(18 + 16 * keys + 5) + ".5 7 7 w1";
    BOOST_TEST(has(keysBox));
    const int pads = visibleIndex(editor.root(), editor.named("Pads"));
    char padsBox[64];
    // The closed Pads gets a filled box of 8 x 8 on whole pixels instead. Its index is worked out
    // after Keys was opened, since the children of Keys push it down.
    std::snprintf(padsBox, sizeof padsBox, "fillRect 22 %d 8 8", 18 + 16 * pads + 5);
    BOOST_TEST(has(padsBox));
    // Everything fits: the clip is the whole bounds and no thumb is kept.
    BOOST_TEST(has("clipRect 10 20 200 160"));
    BOOST_TEST(editor.tree->getScrollStep() == 0.0f);
}

BOOST_AUTO_TEST_CASE(draw_withoutAListDrawsOnlyTheBackground)
{
    TreeEditor editor;
    editor.start(kTreeSkin);
    auto* tree = editor.find<QZ_View_PresetManager>("_PresetFolders");
    // A list name that matches nothing leaves the tree without folders, and drawing has to cope
    // with that.
    tree->setListName("NoSuchList");
    TraceCapture capture;
    RecordingContext context;
    tree->draw(&context);
    BOOST_TEST(capture.contains("presetFolders is NULL"));
    BOOST_TEST(std::none_of(context.log.begin(), context.log.end(),
                            [](const std::string& l) { return l.rfind("drawText", 0) == 0; }));
    // Without a list y 25 gives null, although it would be the root's row otherwise.
    BOOST_TEST(tree->folderAt(QZ_Point{50, 25}) == nullptr);
}

// --- skin ------------------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(skinLines_roundTripTheTextSettings)
{
    TreeEditor editor;
    editor.library();
    editor.startTree("PROPERTY control='_PresetFolders' name='labeltext' id='0' value='Folders'\n"
                     "PROPERTY control='_PresetFolders' name='labelTextAlignment' id='0' value='2'\n"
                     "PROPERTY control='_PresetFolders' name='labelTextVAlignment' id='0' value='0'\n"
                     "PROPERTY control='_PresetFolders' name='labelTextSize' id='0' value='13.5'\n"
                     "PROPERTY control='_PresetFolders' name='labelTextVOffset' id='0' value='1.25'\n");
    QZ_View_PresetManager* tree = editor.tree;
    BOOST_TEST(std::string(tree->getTitleText()) == "Folders");
    BOOST_TEST(tree->getTextAlignment() == 2);
    BOOST_TEST(tree->getTextVAlignment() == 0);
    BOOST_TEST(tree->getTextSize() == 13.5f);
    BOOST_TEST(tree->getTextVOffset() == 1.25f);
    char* text = nullptr;
    std::size_t length = 0;
    // open_memstream sets the buffer and its length reliably only on a flush or close, so both are
    // read after fclose. The buffer comes from malloc and is released with free.
    std::FILE* file = open_memstream(&text, &length);
    tree->writeControl(file);
    std::fclose(file);
    const std::string written(text, length);
    std::free(text);
    BOOST_TEST(written.find("name='labeltext' id='0' value='Folders'") != std::string::npos);
    BOOST_TEST(written.find("name='labelTextAlignment' id='0' value='2'") != std::string::npos);
    // Sizes are written with two decimals, so 13.5 comes back as 13.50.
    BOOST_TEST(written.find("name='labelTextSize' id='0' value='13.50'") != std::string::npos);
    BOOST_TEST(written.find("name='labelTextVOffset' id='0' value='1.25'") != std::string::npos);

    QZ_ViewControl* copy = tree->clone(false, editor.viewMan->getRootControl(), 5, 5);
    auto* twin = dynamic_cast<QZ_View_PresetManager*>(copy);
    BOOST_TEST_REQUIRE(twin);
    BOOST_TEST(twin->getTextSize() == 13.5f);
    BOOST_TEST(twin->getTextAlignment() == 2);
    // The clone takes over the text size and alignment but not the title.
    BOOST_TEST(std::string(twin->getTitleText()) != "Folders");
}

BOOST_AUTO_TEST_SUITE_END()
