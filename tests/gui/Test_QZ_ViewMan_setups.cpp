// Skin set-ups: themes, loading scripts, the fallback skin, the default-skin file and writing skins.
#include "SkinSetupFixture.h"
#include "TestSupport.h"
#include "WriteFault.h"
#include "QZ_Colour.h"
#include "QZ_ViewControl.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Button.h"
#include "QZ_View_Display.h"
#include "QZ_View_Grid.h"
#include "QZ_View_Label.h"
#include "QZ_View_LayerSelector.h"
#include "QZ_View_PresetSaver.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <filesystem>
#include <set>
#include <string>

using SkinSetup::Editor;
using TestSupport::TraceCapture;

namespace
{
// Base skin that many tests write as Zq.txt: two colours, a pane under root and one knob in that
// pane. Finding Cutoff shows that this skin is loaded, and not finding it shows that another one
// has taken its place. The speed of 0.25 is also checked after a write and reload, so a change to
// these names or values means changing the tests that look for them.
const std::string kMainSkin = "COLOUR name='Ink' rgba='112233ff'\n"
                              "COLOUR name='Paper' rgba='eeeeeeff'\n"
                              "CONTROL type='Pane' name='MainPane' bounds='0 0 400 200' parent='root'\n"
                              "CONTROL type='Knob' name='Cutoff' bounds='10 10 28 28' parent='MainPane'\n"
                              "PROPERTY control='Cutoff' name='speed' id='0' value='0.25'\n";

} // namespace

BOOST_AUTO_TEST_SUITE(SetupsSuite)

// --- themes ------------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(scanThemes_skipsFoldersWithoutTheProductScriptAndNumbersTheRestFromOne)
{
    Editor editor;
    const auto themes = SkinSetup::themesFolder("Zq");
    // Bare has a Scripts folder but no Zq.txt in it, and Stray.txt is a plain file beside the
    // theme folders. Dark is left as the one theme that counts.
    SkinSetup::writeFile(themes / "Bare" / "Scripts" / "Other.txt", "x");
    SkinSetup::writeFile(themes / "Dark" / "Scripts" / "Zq.txt", kMainSkin);
    // The file is empty on purpose: editorSetup is expected to be 1 from its presence, whatever it
    // holds.
    SkinSetup::writeFile(themes / "Dark" / "Scripts" / "EditorSetup.txt", "");
    SkinSetup::writeFile(themes / "Stray.txt", "not a folder");

    TraceCapture capture;
    editor.viewMan->scanThemes();
    QZ_ScriptEntry* entry = editor.viewMan->getScriptEntry(0);
    BOOST_REQUIRE(entry);
    // Entries are indexed from 0 but themes are numbered from 1, so Dark is entry 0 with theme
    // number 1. Bare must not use up a number. Theme number 0 is what getCurrentTheme() gives when
    // no theme is loaded, as the default set-up test below expects.
    BOOST_TEST(editor.viewMan->getScriptEntry(1) == nullptr);
    BOOST_TEST(std::string(entry->themeName) == "Dark");
    BOOST_TEST(entry->themeNumber == 1);
    BOOST_TEST(entry->editorSetup == 1);
    BOOST_TEST(std::string(entry->path) == (themes / "Dark" / "Scripts" / "Zq.txt").string());
    // The image path is traced with a closing slash and is derived from the theme folder. The test
    // itself creates no Images folder.
    BOOST_TEST(capture.contains("ImagePath: " + (themes / "Dark" / "Images").string() + "/"));
}

BOOST_AUTO_TEST_CASE(scanThemes_withoutAThemesFolderAddsNothing)
{
    Editor editor;
    editor.viewMan->scanThemes();
    BOOST_TEST(editor.viewMan->getScriptEntry(0) == nullptr);
}

// --- choosing and loading ------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(loadSetup_defaultWithEmptyGFileLoadsTheDefaultSetupFile)
{
    Editor editor;
    editor.write("Zq.txt", kMainSkin);
    // The default file holds just an include, so finding Cutoff later proves that the include was
    // followed and not merely that the file was opened.
    editor.write("Zqdefault.txt", "INCLUDE filename='Zq.txt'\n");
    editor.open();
    TraceCapture capture;
    // open() has already loaded a skin. Emptying the edit root first makes sure that the Cutoff
    // found below comes from the second load, and starting the capture after open() keeps the
    // first load out of the trace.
    editor.viewMan->resetEditRoot();
    editor.viewMan->loadSetup("default");
    BOOST_TEST(capture.contains("loadSetup " + editor.scripts() + "Zqdefault.txt"));
    BOOST_TEST(editor.find("Cutoff") != nullptr);
    BOOST_TEST(editor.viewMan->getCurrentTheme() == 0);
}

BOOST_AUTO_TEST_CASE(loadSetup_defaultWithGFileNamingAThemeLoadsTheThemeScript)
{
    Editor editor;
    const auto themes = SkinSetup::themesFolder("Zq");
    SkinSetup::writeFile(themes / "Dark" / "Scripts" / "Zq.txt",
                         "CONTROL type='Knob' name='DarkKnob' bounds='0 0 28 28' parent='root'\n");
    editor.write("Zq.txt", kMainSkin);
    editor.open();
    // The name goes in after open(), so it steers the explicit "default" load below and not the
    // first one. With "Dark" in gFile the theme's own Zq.txt wins over the base Zq.txt, and the
    // current theme becomes 1.
    editor.core.setText(editor.gFile, "Dark");
    editor.viewMan->resetEditRoot();
    TraceCapture capture;
    editor.viewMan->loadSetup("default");
    BOOST_TEST(capture.contains("loadSetup " + (themes / "Dark" / "Scripts" / "Zq.txt").string()));
    BOOST_TEST(editor.find("DarkKnob") != nullptr);
    BOOST_TEST(editor.viewMan->getCurrentTheme() == 1);
}

// One way for the script to be unusable. When create is false no file is written and content plays
// no part; message is the text expected in the first label of the fallback skin.
struct FallbackRow
{
    const char* name;
    bool create;
    const char* content;
    const char* message;
};
const FallbackRow kFallbackRows[] = {
    {"missing", false, "", "Installation Issue: No GUI resources"},
    {"empty", true, "", "Installation Issue: GUI Script empty"},
};
// Boost.Test prints the sample of a data-driven case in its reports, so the row type needs a
// stream operator. Showing the name alone keeps the failing row easy to spot.
std::ostream& operator<<(std::ostream& out, const FallbackRow& row)
{
    return out << row.name;
}

BOOST_DATA_TEST_CASE(loadScriptFile_missingOrEmptyScriptShowsTheFallbackSkin,
                     boost::unit_test::data::make(kFallbackRows), row)
{
    Editor editor;
    if (row.create)
        editor.write("Zq.txt", row.content);
    editor.open();
    BOOST_TEST(editor.labelText("Message") == row.message);
    // Message3 carries the product name and is also the label that getFallbackMessageLabel() must
    // return, so the view manager and the skin have to agree on that control name.
    BOOST_TEST(editor.labelText("Message3") == "Zq");
    BOOST_TEST(editor.labelText("Message2") != "(none)");
    BOOST_TEST(editor.viewMan->getFallbackMessageLabel() == editor.find("Message3"));
    QZ_ViewControl* pane = editor.find("MsgPane");
    BOOST_REQUIRE(pane);
    BOOST_TEST(pane->getBounds().w == 600.0f);
}

BOOST_AUTO_TEST_CASE(loadFallbackSkin_messagesUseTheLargeFont)
{
    Editor editor;
    // No script was written, so open() ends in the fallback skin, just as in the "missing" row
    // above.
    editor.open();
    for (const char* name : {"Message", "Message2", "Message3"})
    {
        auto* label = dynamic_cast<QZ_View_Label*>(editor.find(name));
        BOOST_REQUIRE(label);
        BOOST_TEST(label->getFontSize() == 20.0f);
    }
}

BOOST_AUTO_TEST_CASE(loadFallbackSkin_centredSitsInTheMiddleOfTheRoot)
{
    Editor editor;
    editor.write("Zq.txt", kMainSkin);
    editor.open();
    QZ_ViewControl* root = editor.viewMan->getRootControl();
    // The root is resized to known numbers but keeps its own x and y, which is why the expected
    // position below is counted from r.x and r.y and not from zero.
    QZ_Rect r = root->getBounds();
    r.w = 800;
    r.h = 600;
    root->setBounds(r);
    // A null message is valid here and must turn into the text "unspecified error" in the first
    // label; the second argument asks for the centred placement.
    editor.viewMan->loadFallbackSkin(nullptr, true);
    QZ_ViewControl* pane = editor.find("MsgPane");
    BOOST_REQUIRE(pane);
    // The pane is 600 wide, so in a root of 800 it starts at (800 - 600) / 2 = 100. The same
    // offset of 100 in a height of 600 means a pane 400 high.
    BOOST_TEST(pane->getBounds().x == r.x + 100.0f);
    BOOST_TEST(pane->getBounds().y == r.y + 100.0f);
    BOOST_TEST(editor.labelText("Message") == "unspecified error");
}

BOOST_AUTO_TEST_CASE(loadSetupFile_printsDoneLoadingAndSwitchesTheSkin)
{
    Editor editor;
    // The ALTERNATIVE line is what puts Alt.txt in the list of entries. With no theme folder in
    // this test it becomes entry 0, the index loaded below.
    editor.write("Zq.txt", kMainSkin + "ALTERNATIVE filename='Alt.txt' name='Alternative'\n");
    editor.write("Alt.txt", "CONTROL type='Knob' name='AltKnob' bounds='5 6 28 28' parent='root'\n");
    editor.open();
    BOOST_REQUIRE(editor.viewMan->getScriptEntry(0));
    TraceCapture out;
    editor.viewMan->loadSetupFile(0);
    const std::string printed = out.text();
    BOOST_TEST(printed.find("done loading '" + editor.scripts() + "Alt.txt'\n") != std::string::npos);
    BOOST_TEST(editor.find("AltKnob") != nullptr);
    BOOST_TEST(editor.find("Cutoff") == nullptr);
    // The flag must be off once the load is over; if it stayed set, the new skin would be in place
    // with drawing still barred.
    BOOST_TEST(!editor.viewMan->isAbsolutelyNoDrawing());
    // Without the skin editor the editor takes the skin's size.
    BOOST_TEST(editor.viewMan->getRootControl()->getBounds().w == 28.0f);
    BOOST_TEST(std::string(editor.viewMan->getPath(QZ_ViewMan::kPathMainSetup)) == editor.scripts() + "Alt.txt");
}

BOOST_AUTO_TEST_CASE(loadSetupFile_pastTheLastEntryChangesNothing)
{
    Editor editor;
    editor.write("Zq.txt", kMainSkin);
    editor.open();
    // The pointer is kept to compare identity: an index past the end has to be turned down before
    // the edit root is rebuilt, so the very same root object must still be there afterwards.
    QZ_ViewControl* skinRoot = editor.viewMan->getEditRootControl();
    editor.viewMan->loadSetupFile(3);
    BOOST_TEST(editor.viewMan->getEditRootControl() == skinRoot);
    BOOST_TEST(editor.find("Cutoff") != nullptr);
    BOOST_TEST(!editor.viewMan->isAbsolutelyNoDrawing());
}

BOOST_AUTO_TEST_CASE(setCurrentScript_switchesOnTheNextTick)
{
    Editor editor;
    editor.write("Zq.txt", kMainSkin + "ALTERNATIVE filename='Alt.txt' name='Alternative'\n");
    editor.write("Alt.txt", "CONTROL type='Knob' name='AltKnob' bounds='5 6 28 28' parent='root'\n");
    editor.open();
    // This merely records the request. The old skin stays up until onTimer() performs the load,
    // and getPendingScript() then returns to -1, the value for nothing pending.
    editor.viewMan->setCurrentScript(0);
    BOOST_TEST(editor.find("Cutoff") != nullptr);
    editor.viewMan->onTimer();
    BOOST_TEST(editor.find("AltKnob") != nullptr);
    BOOST_TEST(editor.viewMan->getPendingScript() == -1);
}

// Base entries name files of the scripts folder; others are refused before the skin goes.
BOOST_AUTO_TEST_CASE(loadSetupFile_refusesAnEntryOutsideTheScriptsFolder)
{
    Editor editor;
    editor.write("Zq.txt", kMainSkin + "ALTERNATIVE filename='../Zq.txt' name='Escape'\n");
    editor.open();
    TraceCapture capture;
    editor.viewMan->loadSetupFile(0);
    BOOST_TEST(capture.contains("refusing script name '../Zq.txt'"));
    BOOST_TEST(editor.find("Cutoff") != nullptr);
    BOOST_TEST(!editor.viewMan->isAbsolutelyNoDrawing());
}

BOOST_AUTO_TEST_CASE(loadSetup_defaultRefusesAGFileEntryOutsideTheScriptsFolder)
{
    Editor editor;
    editor.write("Zq.txt", kMainSkin + "ALTERNATIVE filename='/etc/hostname' name='Escape'\n");
    editor.open();
    // gFile holds the name of the entry, not its file. The lookup therefore succeeds by name, and
    // what is refused is the filename behind it; the last check makes sure that no load of that
    // path was begun.
    editor.core.setText(editor.gFile, "Escape");
    TraceCapture capture;
    editor.viewMan->loadSetup("default");
    BOOST_TEST(capture.contains("refusing script name '/etc/hostname'"));
    BOOST_TEST(!capture.contains("LOADING /etc/hostname"));
}

// --- placeholders ---------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(resolvePlaceholder_withoutPlaceholderInTheTextLoadsNothing)
{
    Editor editor;
    editor.write("Zq.txt", kMainSkin);
    editor.open();
    TraceCapture capture;
    // The control in this text has a valid parent, yet it must not be created: a parent name was
    // passed for the placeholder and the text has no place to put it. The call returns false and
    // says so in the trace.
    BOOST_TEST(!editor.viewMan->resolvePlaceholder("CONTROL type='Knob' name='Lost' parent='MainPane'\n", 1,
                                                   "MainPane"));
    BOOST_TEST(capture.contains("'*placeholder*' not found but parent set in loadSetup!"));
    BOOST_TEST(editor.find("Lost") == nullptr);
}

// A placeholder text that holds the placeholder itself is inserted once per occurrence.
BOOST_AUTO_TEST_CASE(resolvePlaceholder_replacementHoldingThePlaceholderStillEnds)
{
    Editor editor;
    editor.write("Zq.txt", kMainSkin);
    editor.open();
    const char* text = "CONTROL type='Pane' name='*placeholder*' bounds='0 0 50 50' parent='MainPane'\n"
                       "CONTROL type='Knob' name='Inner' bounds='1 1 28 28' parent='*placeholder*'\n";
    // The replacement contains the search text, so a search that started again at the inserted
    // text would find it for ever. Going on behind each insertion, the two occurrences give two
    // replacements and the call ends.
    BOOST_TEST(editor.viewMan->resolvePlaceholder(text, 1, "x*placeholder*"));
    // Both occurrences became the same literal name, so the pane is found under "x*placeholder*"
    // and Inner finds it as its parent.
    QZ_ViewControl* pane = editor.find("x*placeholder*");
    BOOST_REQUIRE(pane);
    QZ_ViewControl* inner = editor.find("Inner");
    BOOST_REQUIRE(inner);
    BOOST_TEST(inner->getParent() == pane);
}

// --- the default skin -------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(saveSetup_onTheProductsOwnScriptRefuses)
{
    Editor editor;
    editor.write("Zq.txt", kMainSkin);
    editor.open();
    TraceCapture capture;
    editor.viewMan->saveSetup();
    BOOST_TEST(capture.contains("Couldn't make default: Editor opened on default theme..."));
    // A refusal must leave no default file behind, not even an empty one, since its presence alone
    // changes how readDefaultSetupName() behaves.
    BOOST_TEST(!std::filesystem::exists(editor.folder / "Zqdefault.txt"));
}

BOOST_AUTO_TEST_CASE(saveSetup_onAnAlternativeScriptWritesOneIncludeLine)
{
    Editor editor;
    editor.write("Zq.txt", kMainSkin + "ALTERNATIVE filename='Alt.txt' name='Alternative'\n");
    editor.write("Alt.txt", "CONTROL type='Knob' name='AltKnob' bounds='5 6 28 28' parent='root'\n");
    editor.open();
    // saveSetup() works from the skin that is current, so the alternative has to be loaded before
    // saving; straight after open() the call would be refused as in the test above.
    editor.viewMan->loadSetupFile(0);
    TraceCapture capture;
    editor.viewMan->saveSetup();
    // Two forms of the same choice are stored: the file names the script, Alt.txt, while the
    // preference holds the entry's display name, Alternative. readDefaultSetupName() maps the
    // first back to the second.
    BOOST_TEST(editor.read("Zqdefault.txt") == "INCLUDE filename='Alt.txt'\n");
    BOOST_TEST(capture.contains("new default: 'Alt.txt'"));
    QZ_PreferenceEntry* entry = editor.viewMan->getPreference("AllViews", "DefaultSkin", 0);
    BOOST_REQUIRE(entry);
    BOOST_TEST(std::string(entry->value) == "Alternative");

    // The written file brings the same skin back.
    std::string name;
    BOOST_TEST(editor.viewMan->readDefaultSetupName(&name));
    BOOST_TEST(name == "Alternative");
}

BOOST_AUTO_TEST_CASE(saveSetup_onAThemeWritesItsThemeLine)
{
    Editor editor;
    const auto themes = SkinSetup::themesFolder("Zq");
    SkinSetup::writeFile(themes / "Dark" / "Scripts" / "Zq.txt",
                         "CONTROL type='Knob' name='DarkKnob' bounds='0 0 28 28' parent='root'\n");
    editor.write("Zq.txt", kMainSkin);
    editor.open();
    editor.viewMan->loadSetupFile(0);
    BOOST_TEST(editor.viewMan->getCurrentTheme() == 1);
    editor.viewMan->saveSetup();
    // A theme is saved by its folder name and not by a script path, because its script is called
    // Zq.txt just like the base one and the file name could not tell them apart.
    BOOST_TEST(editor.read("Zqdefault.txt") == "THEME name='Dark'\n");
    BOOST_TEST(editor.viewMan->findCurrentScript() == editor.viewMan->getScriptEntry(0));
}

// A first line for the default-skin file and what reading it must give. The test looks at expected
// just for rows where found is true.
struct DefaultFileRow
{
    const char* name;
    const char* content;
    bool found;
    const char* expected;
};
// THEME is matched against theme names and INCLUDE against script filenames, so Alt.txt gives
// Alternative while an INCLUDE of the name Alternative itself finds nothing. A line needs its
// closing quote, and a leading line break makes the first line empty, so the valid THEME line
// after it is not read.
const DefaultFileRow kDefaultFileRows[] = {
    {"theme by name", "THEME name='Dark'\n", true, "Dark"},
    {"include by path", "INCLUDE filename='Alt.txt'\n", true, "Alternative"},
    {"include of no entry", "INCLUDE filename='None.txt'\n", false, ""},
    {"theme of no entry", "THEME name='Light'\n", false, ""},
    {"include by entry name", "INCLUDE filename='Alternative'\n", false, ""},
    {"no closing quote", "THEME name='Dark\n", false, ""},
    {"garbage", "\x01\x02 nothing here", false, ""},
    {"empty", "", false, ""},
    {"second line ignored", "\nTHEME name='Dark'\n", false, ""},
};
std::ostream& operator<<(std::ostream& out, const DefaultFileRow& row)
{
    return out << row.name;
}

BOOST_DATA_TEST_CASE(readDefaultSetupName_readsTheFirstLine, boost::unit_test::data::make(kDefaultFileRows), row)
{
    Editor editor;
    const auto themes = SkinSetup::themesFolder("Zq");
    // An empty script is enough here, as a theme is listed by the presence of its Zq.txt.
    SkinSetup::writeFile(themes / "Dark" / "Scripts" / "Zq.txt", "");
    editor.write("Zq.txt", kMainSkin + "ALTERNATIVE filename='Alt.txt' name='Alternative'\n");
    editor.open();
    // The row's text is written after open(), so it plays no part in opening the editor. The
    // entries it is matched against come from Zq.txt and the Dark folder.
    editor.write("Zqdefault.txt", row.content);
    std::string name = "unchanged";
    BOOST_TEST(editor.viewMan->readDefaultSetupName(&name) == row.found);
    if (row.found)
        BOOST_TEST(name == row.expected);
}

// A default-skin file that cannot be opened (a folder of that name) is traced and gives no name.
BOOST_AUTO_TEST_CASE(readDefaultSetupName_ofAFileThatCannotBeOpened_isTraced)
{
    Editor editor;
    editor.open();
    // A folder in the file's place exists as far as a mere existence test can tell, yet it cannot
    // be read as a text file. This reaches the failure path behind that test.
    std::filesystem::create_directories(std::filesystem::path(editor.scripts()) / "Zqdefault.txt");
    TraceCapture capture;
    std::string name = "unchanged";
    BOOST_TEST(!editor.viewMan->readDefaultSetupName(&name));
    // The name is cleared in this case. With no file at all, as in the next test, the caller's
    // text stays as it was, so the two failures differ in what they leave in the argument.
    BOOST_TEST(name.empty());
    BOOST_TEST(capture.all().find("readDefaultSetupNameFromDefaultSetupFilen e: ") != std::string::npos);
    BOOST_TEST(capture.all().find("DEFAULT SKIN FILE") == std::string::npos);
}

BOOST_AUTO_TEST_CASE(readDefaultSetupName_withoutTheFileLeavesTheNameAlone)
{
    Editor editor;
    std::string name = "unchanged";
    BOOST_TEST(!editor.viewMan->readDefaultSetupName(&name));
    BOOST_TEST(name == "unchanged");
}

// --- the skin root ---------------------------------------------------------------------------------------------

// Nothing the view manager holds may point into a skin tree that was replaced.
BOOST_AUTO_TEST_CASE(resetEditRoot_leavesNoPointerIntoTheOldTree)
{
    Editor editor;
    editor.write("Zq.txt", kMainSkin + "CONTROL type='Knob' name='Second' bounds='50 10 28 28' parent='MainPane'\n");
    editor.open();
    SkinSetup::ViewMan& viewMan = *editor.viewMan;
    QZ_ViewControl* knob = editor.find("Cutoff");
    QZ_ViewControl* second = editor.find("Second");
    BOOST_REQUIRE(knob);
    BOOST_REQUIRE(second);
    // From here to the info line, references to the two knobs are planted in the view manager:
    // control pointers, the selection chain, an overlay, the menu target and the source of an info
    // line. The checks after the reset expect them gone.
    viewMan.pointAt(knob, second, knob, second, knob);
    viewMan.setFirstSelected(knob);
    knob->setNextSelected(second);
    viewMan.registerOverlay(second, true, 0);
    viewMan.beginMenu(knob, QZ_Point{1, 2}, 0);
    viewMan.getInfoLine(0)->source = knob;

    viewMan.resetEditRoot();
    BOOST_TEST(viewMan.getEditRootControl()->getFirstChild() == nullptr);
    // The new root is empty but has to keep the name "root", because skin scripts attach their top
    // controls with parent='root'.
    BOOST_TEST(std::string(viewMan.getEditRootControl()->getName()) == "root");
    BOOST_TEST(viewMan.getFocusControl() == nullptr);
    BOOST_TEST(viewMan.getFirstSelected() == nullptr);
    BOOST_TEST(viewMan.getWheelControl() == nullptr);
    BOOST_TEST(viewMan.getKeyHandler() == nullptr);
    BOOST_TEST(viewMan.getNavigationAnchor() == nullptr);
    BOOST_TEST(viewMan.getTextInputControl() == nullptr);
    // second belongs to the replaced tree. After the reset it is just a value to look up and must
    // not be dereferenced.
    BOOST_TEST(viewMan.getOverlayIndex(second) < 0);
    BOOST_TEST(viewMan.getMenuTarget() == nullptr);
    BOOST_TEST(viewMan.getInfoLine(0)->source == nullptr);
    BOOST_TEST(editor.find("Cutoff") == nullptr);
    // The timer must not reach the old controls.
    viewMan.onTimer();
}

// Controls that show a pane and sit outside the edit root (on the edit-root pane itself)
// outlive a reset of the edit root; the pane they point at does not.
struct PaneHolderRow
{
    const char* type;
    const char* property;
    QZ_ViewControl* (*clientPane)(QZ_ViewControl*);
};
// Gives null when the control is not a T. A row with the wrong class is therefore caught by the
// check before the reset, where the result must equal the Settings pane; the null expected after
// the reset would not reveal it.
template <typename T> QZ_ViewControl* singlePane(QZ_ViewControl* control)
{
    auto* holder = dynamic_cast<T*>(control);
    return holder ? holder->getClientPane() : nullptr;
}
// The layer selector's getter takes an index, so it does not fit the template. Index 0 is read, in
// step with the id='0' in the PROPERTY line.
QZ_ViewControl* firstLayerPane(QZ_ViewControl* control)
{
    auto* holder = dynamic_cast<QZ_View_LayerSelector*>(control);
    return holder ? holder->getClientPane(0) : nullptr;
}
const PaneHolderRow kPaneHolders[] = {
    {"Button On-Off", "clientpane", &singlePane<QZ_View_Button>},
    {"Display", "clientpane", &singlePane<QZ_View_Display>},
    {"PresetSaver", "clientpane", &singlePane<QZ_View_PresetSaver>},
    {"Grid", "clientPane", &singlePane<QZ_View_Grid>},
    {"LayerSelector", "clientpane", &firstLayerPane},
};
std::ostream& operator<<(std::ostream& out, const PaneHolderRow& row)
{
    return out << row.type;
}

BOOST_DATA_TEST_CASE(resetEditRoot_dropsThePaneOfAControlOutsideTheTree, boost::unit_test::data::make(kPaneHolders),
                     row)
{
    Editor editor("Zq", true);
    editor.write("EditorSetup.txt", "");
    // Settings hangs under root and goes with the reset, while Holder hangs under editRootControl
    // and stays. The PROPERTY line ties the two together, which makes Holder the one left with a
    // reference to a removed pane.
    editor.write("Zq.txt", "CONTROL type='Pane' name='Settings' bounds='0 0 100 100' parent='root'\n"
                           "CONTROL type='" + std::string(row.type) +
                               "' name='Holder' bounds='120 0 60 20' parent='editRootControl'\n"
                               "PROPERTY control='Holder' name='" + row.property + "' id='0' value='Settings'\n");
    editor.open();
    QZ_ViewControl* holder = editor.find("Holder");
    BOOST_REQUIRE(holder);
    BOOST_REQUIRE(row.clientPane(holder) == editor.find("Settings"));

    editor.viewMan->resetEditRoot();
    BOOST_TEST(editor.find("Settings") == nullptr);
    // Comparing the pointer shows that Holder is the same object as before and was not removed and
    // built again. This must hold before its pane is read on the next line.
    BOOST_REQUIRE(editor.find("Holder") == holder);
    BOOST_TEST(row.clientPane(holder) == nullptr);
    // Writing the next skin asks every control for its properties, the holder too: it has no
    // pane name left to write.
    editor.write("Other.txt", "CONTROL type='Knob' name='Other' bounds='5 6 28 28' parent='root'\n");
    editor.viewMan->loadScriptFile((editor.scripts() + "Other.txt").c_str(), 1, nullptr);
    editor.viewMan->writeSkin();
    // The path comes from the view manager, so the text checked is that of the file it regards as
    // current after loading Other.txt.
    const std::string text = SkinSetup::readFile(editor.viewMan->getCurrentScriptPath());
    BOOST_TEST(text.find("name='Other'") != std::string::npos);
    BOOST_TEST(text.find("value='Settings'") == std::string::npos);
}

// --- writing skins ------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(writeSkin_writesBannersSectionsAndTheObjectCounter)
{
    Editor editor(/*productName*/ "Zq", /*skinEditor*/ true);
    editor.write("EditorSetup.txt", "");
    // The extra DEFAULT line gives the Default/Pref section something to hold, which is checked
    // further down.
    editor.write("Zq.txt", kMainSkin + "DEFAULT type='Knob' property='Speed' id='2' value='fast'\n");
    editor.open();
    editor.viewMan->writeSkin();
    const std::string text = editor.read("Zq.txt");
    // The banner lines are equally long in characters: the first is a slash and 56 stars, the last
    // 56 stars and a slash, and a blank line is 55 spaces between two stars, each 57. Title lines
    // use tabs and are compared exactly, so a change in spacing fails here.
    const std::string stars(56, '*');
    const std::string blanks = "\n*" + std::string(55, ' ') + "*";
    for (const char* title : {"\n*\t\t\t\t\t   Colours                           *",
                              "\n*\t\t\t\t\t Controls                            *",
                              "\n*\t\t\t\t\tProperties                           *",
                              "\n*\t\t\t\t\t   Default/Pref Properties           *"})
        BOOST_TEST(text.find("\n\n/" + stars + blanks + title + blanks + "\n" + stars + "/") != std::string::npos,
                   title);
    BOOST_TEST(text.find("\n\nDEFAULT type='Knob' property='Speed' id='2' value='fast'") != std::string::npos);
    BOOST_TEST(text.find("COLOUR name='Ink'") != std::string::npos);
    BOOST_TEST(text.find("COLOUR name='Paper'") != std::string::npos);
    BOOST_TEST(text.find("name='Cutoff'") != std::string::npos);
    BOOST_TEST(text.find("PROPERTY control='Cutoff' name='speed'") != std::string::npos);
    // The fixed text takes 49 characters; with up to 11 for a 32-bit number, the closing quote and
    // the terminator that makes 62, so 80 is enough.
    char counter[80];
    std::snprintf(counter, sizeof counter, "\n\nV_PROPERTY name='ObjectInstance' id='0' value='%d'",
                  editor.viewMan->getNextObjectID());
    BOOST_TEST(text.size() >= std::strlen(counter));
    // The counter has to be the very last thing in the file, without a line break after it.
    BOOST_TEST(text.substr(text.size() - std::strlen(counter)) == counter);
    BOOST_TEST(!std::filesystem::exists(editor.folder / "Zq.txt.saving"));

    // What was written reads back into the same skin.
    Editor second("Zq", true);
    second.write("EditorSetup.txt", "");
    second.write("Zq.txt", text);
    second.open();
    QZ_ViewControl* knob = second.find("Cutoff");
    BOOST_REQUIRE(knob);
    // 0.25 is exact in binary floating point, so plain equality works after the trip through text.
    BOOST_TEST(dynamic_cast<GuiTest::Knob*>(knob)->speed == 0.25f);
    BOOST_TEST(second.viewMan->getColour("Ink") != nullptr);
}

// The file written is the one that was opened, not the last file it included.
BOOST_AUTO_TEST_CASE(writeSkin_goesToTheOuterScriptOfAnInclude)
{
    Editor editor("Zq", true);
    editor.write("EditorSetup.txt", "");
    editor.write("Zq.txt", "INCLUDE filename='Colours.txt'\n" + kMainSkin);
    editor.write("Colours.txt", "COLOUR name='Shared' rgba='445566ff'\n");
    editor.open();
    BOOST_TEST(std::string(editor.viewMan->getCurrentScriptPath()) == editor.scripts() + "Zq.txt");
    editor.viewMan->writeSkin();
    BOOST_TEST(editor.read("Colours.txt") == "COLOUR name='Shared' rgba='445566ff'\n");
    // The shared colour now stands in Zq.txt itself, while Colours.txt keeps its former bytes:
    // what came in through the include is saved with the outer skin.
    BOOST_TEST(editor.read("Zq.txt").find("COLOUR name='Shared'") != std::string::npos);
    BOOST_TEST(editor.read("Zq.txt").find("name='Cutoff'") != std::string::npos);
}

// The default-setup file only names the skin: saving goes to the skin it names.
BOOST_AUTO_TEST_CASE(writeSkin_afterTheDefaultSetupFileGoesToTheSkinItNames)
{
    Editor editor("Zq", true);
    editor.write("EditorSetup.txt", "");
    editor.write("Zq.txt", kMainSkin);
    editor.write("Alt.txt", "CONTROL type='Knob' name='AltKnob' bounds='5 6 28 28' parent='root'\n");
    editor.write("Zqdefault.txt", "INCLUDE filename='Alt.txt'\n");
    editor.open();
    editor.viewMan->resetEditRoot();
    editor.viewMan->loadSetup("default");
    // This is the exception to the rule of the previous test: Zqdefault.txt is the file opened
    // first, yet the current path must be the included Alt.txt. Otherwise writing the skin would
    // overwrite the one-line default file with a whole skin.
    BOOST_TEST(std::string(editor.viewMan->getCurrentScriptPath()) == editor.scripts() + "Alt.txt");
    editor.viewMan->writeSkin();
    BOOST_TEST(editor.read("Zqdefault.txt") == "INCLUDE filename='Alt.txt'\n");
    BOOST_TEST(editor.read("Alt.txt").find("name='AltKnob'") != std::string::npos);
}

BOOST_DATA_TEST_CASE(writeSkin_failingMidway_keepsTheOldFile, boost::unit_test::data::make({0, 1, 100}), bytes)
{
    Editor editor("Zq", true);
    editor.write("EditorSetup.txt", "");
    editor.write("Zq.txt", kMainSkin);
    editor.open();
    TraceCapture capture;
    {
        // The fault lasts for this block, so the reads that follow work normally. The different
        // values move the point of failure, from before the first byte to somewhere inside the
        // text.
        WriteFault full(bytes);
        editor.viewMan->writeSkin();
    }
    BOOST_TEST(capture.contains("Zq.txt not saved: write failed: No space left on device"), capture.text());
    BOOST_TEST(capture.contains("couldn't write: '"));
    BOOST_TEST(editor.read("Zq.txt") == kMainSkin);
    // Besides the old content being intact, no partly written file such as Zq.txt.saving may stay
    // beside it.
    BOOST_TEST(folderNames(editor.folder.string(), "Zq.txt") == std::set<std::string>{"Zq.txt"});
}

BOOST_DATA_TEST_CASE(saveSetup_failingMidway_keepsTheFormerDefault, boost::unit_test::data::make({0, 9}), bytes)
{
    Editor editor;
    editor.write("Zq.txt", kMainSkin + "ALTERNATIVE filename='Alt.txt' name='Alternative'\n");
    editor.write("Alt.txt", "CONTROL type='Knob' name='AltKnob' bounds='5 6 28 28' parent='root'\n");
    editor.open();
    editor.viewMan->loadSetupFile(0);
    // The former default is put in place after the alternative is loaded. Former.txt need not
    // exist, as just the bytes of this file are compared.
    editor.write("Zqdefault.txt", "INCLUDE filename='Former.txt'\n");
    TraceCapture capture;
    {
        // The new line, INCLUDE filename='Alt.txt' with its line break, is 27 bytes long, so 9
        // falls inside it and 0 before it.
        WriteFault full(bytes);
        editor.viewMan->saveSetup();
    }
    BOOST_TEST(editor.read("Zqdefault.txt") == "INCLUDE filename='Former.txt'\n");
    BOOST_TEST(capture.contains("Zqdefault.txt not saved: write failed: No space left on device"), capture.text());
    // The success message must not be traced when the write failed.
    BOOST_TEST(!capture.contains("new default: 'Alt.txt'"));
}

BOOST_AUTO_TEST_CASE(writeSkinAs_writesAStripThatLoadsUnderAnotherPane)
{
    Editor editor("MySkin", true);
    editor.write("EditorSetup.txt", "");
    editor.write("MySkin.txt", "CONTROL type='Pane' name='Strip' bounds='0 0 100 100' parent='root'\n"
                               "CONTROL type='Knob' name='A' bounds='10 10 28 28' parent='Strip'\n"
                               "CONTROL type='Knob' name='B' bounds='50 10 28 28' parent='Strip'\n"
                               "PROPERTY control='B' name='speed' id='0' value='0.75'\n"
                               "CONTROL type='Pane' name='OtherPane' bounds='200 0 100 100' parent='root'\n");
    editor.open();
    QZ_ViewControl* strip = editor.find("Strip");
    BOOST_REQUIRE(strip);
    // The file name is put together from the product and the pane: MySkin and Strip give
    // MySkinStrip.txt.
    editor.viewMan->writeSkinAs(strip);
    BOOST_TEST(std::string(strip->getName()) == "Strip");
    const std::string text = editor.read("MySkinStrip.txt");
    BOOST_TEST(text.find("\n*\t\t\t\t\t Controls                           *") != std::string::npos);
    // The pane itself is not written. Its children name *placeholder* as their parent in its
    // stead, so the strip can be hung under another pane on loading, and the pane's own name has
    // to be unchanged after the call.
    BOOST_TEST(text.find("parent='*placeholder*'") != std::string::npos);
    BOOST_TEST(text.find("name='Strip'") == std::string::npos);

    // The copies take the names once more; the strip's originals are the first found.
    BOOST_TEST(editor.viewMan->loadScriptFile((editor.scripts() + "MySkinStrip.txt").c_str(), 1, "OtherPane"));
    QZ_ViewControl* other = editor.find("OtherPane");
    int children = 0;
    // The children of OtherPane are walked directly, because A and B now exist twice and find()
    // would return the originals under Strip.
    for (QZ_Tree* child = other->getFirstChild(); child; child = child->getNext())
    {
        ++children;
        auto* knob = dynamic_cast<GuiTest::Knob*>(child);
        BOOST_REQUIRE(knob);
        if (std::string(knob->getName()) == "B")
            BOOST_TEST(knob->speed == 0.75f);
    }
    BOOST_TEST(children == 2);
    // A placeholder load leaves the remembered skin file alone.
    BOOST_TEST(std::string(editor.viewMan->getCurrentScriptPath()) == editor.scripts() + "MySkin.txt");
}

struct UnsafeNameRow
{
    const char* name;
};
// Names with separators of either kind, the parent folder, a control character and the empty name.
// The hex escape stands last in its string because it would take in any hex digits that followed.
const UnsafeNameRow kUnsafeNames[] = {{"../../evil"}, {"sub/dir"}, {"back\\slash"}, {".."}, {"bell\x07"}, {""}};
std::ostream& operator<<(std::ostream& out, const UnsafeNameRow& row)
{
    // The quotes keep the row with the empty name visible in the test report.
    return out << '"' << row.name << '"';
}

BOOST_DATA_TEST_CASE(writeSkinAs_refusesNamesThatAreNoFileName, boost::unit_test::data::make(kUnsafeNames), row)
{
    Editor editor("Zq", true);
    editor.write("EditorSetup.txt", "");
    editor.write("Zq.txt", kMainSkin);
    editor.open();
    QZ_ViewControl* pane = editor.find("MainPane");
    BOOST_REQUIRE(pane);
    // setName makes the name skin-safe but keeps separators: set the raw bytes.
    pane->QZ_GuiObject::setName(row.name);
    // Counting the entries before and after catches a new file under whatever name it might get.
    // The count covers this folder alone, so the folder above is checked separately at the end.
    const auto before = std::distance(std::filesystem::directory_iterator(editor.folder),
                                      std::filesystem::directory_iterator());
    TraceCapture capture;
    editor.viewMan->writeSkinAs(pane);
    BOOST_TEST(capture.contains("can't save"));
    BOOST_TEST(std::distance(std::filesystem::directory_iterator(editor.folder),
                             std::filesystem::directory_iterator()) == before);
    BOOST_TEST(!std::filesystem::exists(editor.folder.parent_path() / "evil.txt"));
}

BOOST_AUTO_TEST_SUITE_END()
