// The preset saver over a fake core: the preset clipboard between savers of lists with the
// same preset folder, the browser retargeting and its pane, the format and list menus, the
// quick save with stepping, and the shown preset name.
#include "PresetListItem.h"
#include "PresetSaverRig.h"
#include "QZ_View_Label.h"
#include "QZ_View_PresetManager.h"
#include "QZ_View_PresetSaver.h"
#include "QZ_View_PresetSelector.h"
#include "RecordingContext.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using ControlTest::addModuleList;
using Rig = ControlTest::SaverRig;

// The savers in the browser tests stand at x 400 and 430, clear of this 400 wide pane. The three
// children carry the names that the tests look up again after a click.
const char kBrowser[] = "CONTROL type='Pane' name='Browser' bounds='0 0 400 280'\n"
                        "CONTROL type='PresetManager' name='_PresetFolders' bounds='0 0 100 200' parent='Browser'\n"
                        "CONTROL type='PresetSelector' name='_ModulePresets' bounds='100 0 200 200' parent='Browser'\n"
                        "CONTROL type='Label' name='_PresetType' bounds='0 210 100 12' parent='Browser'\n";
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_View_PresetSaverSuite)

BOOST_AUTO_TEST_CASE(kind_followsTheListOfPortZero)
{
    // Three outcomes are told apart: a saver without a list and one on PCore both give kind 0, an
    // ordinary module list gives 1 and the tuning list gives 2.
    Rig rig;
    addModuleList(rig.core, "Osc1", "Osc 1");
    addModuleList(rig.core, "PCore", "Presets");
    const int tuning = addModuleList(rig.core, "Tun", "Tuning");
    // This 128 entry table is what gives the tuning saver its port 2, checked at the end. The next
    // test leaves it out and gets a null port instead.
    rig.core.addParameter("Tun", "MTunT", 0, k_complex, 0, 128);
    (void)tuning;
    BOOST_TEST(rig.saver("Patch", 0)->getPresetKind() == 0);
    BOOST_TEST(rig.saver("Whole", 30, "PCore")->getPresetKind() == 0);
    QZ_View_PresetSaver* osc = rig.saver("Osc", 60, "Osc1");
    BOOST_TEST(osc->getPresetKind() == 1);
    BOOST_TEST(std::string(osc->getListName()) == "Osc 1");
    // back() reads the latest location asked for, so this check has to come before the tuning
    // saver is made, which may add its own.
    BOOST_TEST(rig.core.presetLocations.back() == "Osc 1:2");
    QZ_View_PresetSaver* tune = rig.saver("Tune", 90, "Tun");
    BOOST_TEST(tune->getPresetKind() == 2);
    // A tuning saver doesn't report the display name of its module, which is "Tuning" here, but a
    // name ending in "Tunings".
    BOOST_TEST(std::string(tune->getListName()) == "Osc1 Tunings");
    BOOST_TEST(tune->getParamInfo(2) != nullptr);
}

BOOST_AUTO_TEST_CASE(tuningWithoutTable_isTracedAndHasNoLockPort)
{
    Rig rig;
    addModuleList(rig.core, "Tun", "Tuning");
    // The capture has to exist before the saver does, because the message is written while
    // rig.saver() sets it up.
    TraceCapture trace;
    QZ_View_PresetSaver* tune = rig.saver("Tune", 90, "Tun");
    BOOST_TEST(trace.contains("NO TUNINGTBALE FOUND - Tun"));
    BOOST_TEST(!tune->getParamInfo(2));
}

BOOST_AUTO_TEST_CASE(paste_isOfferedOnlyBetweenListsOfOneFolder)
{
    Rig rig;
    addModuleList(rig.core, "Osc1", "Osc 1");
    addModuleList(rig.core, "Osc2", "Osc 2");
    addModuleList(rig.core, "Flt", "Filter");
    // States are keyed by the display name of the list, "Osc 1", while the savers are made with
    // the module id, "Osc1". Mixing up the two would leave the copy without this text.
    rig.core.states["Osc 1"] = "#cm=Osc1\nwave=3\n";
    QZ_View_PresetSaver* one = rig.saver("One", 0, "Osc1");
    QZ_View_PresetSaver* two = rig.saver("Two", 30, "Osc2");
    QZ_View_PresetSaver* filter = rig.saver("Filter", 60, "Flt");
    rig.viewMan.choice = "copy";
    rig.click(one, 2);
    BOOST_TEST(std::string(QZ_View_PresetSaver::getCopiedFolderName()) == "Osc");
    // Filter belongs to another folder than Osc, so its menu must lack the paste item. This click
    // must also leave the copied Osc text alone, since the paste into Osc 2 below still expects
    // it.
    rig.click(filter, 2);
    BOOST_TEST(!rig.viewMan.hasItem("paste"));
    rig.viewMan.choice = "paste";
    rig.click(two, 2);
    BOOST_REQUIRE(rig.core.imported.size() == 1u);
    BOOST_TEST(rig.core.imported[0].module == "Osc 2");
    // The terminator is part of what is handed over: the text has 9 + 7 = 16 characters, so the
    // import receives 17 bytes.
    BOOST_TEST(rig.core.imported[0].data == std::string("#cm=Osc1\nwave=3\n") + '\0');
    // A paste can be undone and leaves its undo group behind, so the history is flushed before the
    // rig is torn down.
    BOOST_TEST(rig.viewMan.getUndoGroup() != nullptr);
    rig.viewMan.flushUndoHistory();
}

// After a smaller second copy the buffer keeps the older text behind the terminator: paste
// hands over the new text and its terminator only.
BOOST_AUTO_TEST_CASE(pasteAfterASmallerCopy_handsOverOnlyTheNewText)
{
    Rig rig;
    addModuleList(rig.core, "Osc1", "Osc 1");
    QZ_View_PresetSaver* one = rig.saver("One", 0, "Osc1");
    // 100 characters and the terminator need 101 bytes, which sets the capacity. The later "short"
    // needs only 6, so the buffer is kept at 101 and paste must go by the length of the text, not
    // by the capacity.
    rig.core.states["Osc 1"] = std::string(100, 'a');
    one->copy();
    BOOST_TEST(QZ_View_PresetSaver::getClipboardCapacity() == 101);
    rig.core.states["Osc 1"] = "short";
    one->copy();
    BOOST_TEST(QZ_View_PresetSaver::getClipboardCapacity() == 101);
    one->paste();
    BOOST_REQUIRE(rig.core.imported.size() == 1u);
    BOOST_TEST(rig.core.imported[0].data == std::string("short") + '\0');
    rig.viewMan.flushUndoHistory();
}

BOOST_AUTO_TEST_CASE(clipboard_outlivesAnEditorWhileAnotherSaverLives)
{
    Rig first;
    addModuleList(first.core, "Osc1", "Osc 1");
    first.core.states["Osc 1"] = "state";
    // The clipboard and the saver count are static and shared by all editors in the process, so
    // the test compares with the count found here instead of assuming zero. The first rig has made
    // no saver yet and adds nothing to it.
    const int before = QZ_View_PresetSaver::getLiveSaverCount();
    {
        Rig second;
        addModuleList(second.core, "Osc1", "Osc 1");
        second.core.states["Osc 1"] = "state two";
        second.saver("S", 0, "Osc1")->copy();
        BOOST_TEST(QZ_View_PresetSaver::getLiveSaverCount() == before + 1);
    }
    BOOST_TEST(QZ_View_PresetSaver::getLiveSaverCount() == before);
    // The text copied in the inner editor is looked at only if some saver outside this test is
    // still alive, as the clipboard is promised to last only that long.
    if (before > 0)
        BOOST_TEST(std::string(QZ_View_PresetSaver::getClipboardText()) == "state two");
    QZ_View_PresetSaver* s = first.saver("S", 0, "Osc1");
    // Whatever the clipboard held before, a new copy replaces it with the state of the first rig's
    // own core.
    s->copy();
    BOOST_TEST(std::string(QZ_View_PresetSaver::getClipboardText()) == "state");
}

BOOST_AUTO_TEST_CASE(click_retargetsTheBrowserAndTheSecondClickHidesThePane)
{
    Rig rig;
    addModuleList(rig.core, "Osc1", "Osc 1");
    addModuleList(rig.core, "Flt", "Filter");
    rig.run(kBrowser);
    QZ_View_PresetSaver* osc = rig.saver("Osc", 400, "Osc1");
    QZ_View_PresetSaver* filter = rig.saver("Flt", 430, "Flt");
    QZ_ViewControl* pane = rig.find("Browser");
    osc->setProperty("clientpane", 1, "Browser");
    filter->setProperty("clientpane", 1, "Browser");
    BOOST_TEST(osc->getClientPane() == pane);
    // The pane starts hidden, so finding it visible after the click proves that the click showed
    // it.
    pane->setVisible(false, QZ_ViewControl::kAllLayers, false);

    // One click passes the saver's list name to the folder view, the preset list and the type
    // label, and links the preset list back to the saver.
    rig.click(osc);
    auto* folders = rig.find<QZ_View_PresetManager>("_PresetFolders");
    auto* list = rig.find<QZ_View_PresetSelector>("_ModulePresets");
    BOOST_TEST(std::string(folders->getListName()) == "Osc 1");
    BOOST_TEST(std::string(list->getListName()) == "Osc 1");
    BOOST_TEST(list->getLinkedSaver() == osc);
    BOOST_TEST(std::string(rig.find<QZ_View_Label>("_PresetType")->getText()) == "Osc 1");
    BOOST_TEST(pane->isVisible());
    // Another saver retargets and leaves the pane shown; a second click on it hides the pane.
    rig.click(filter);
    BOOST_TEST(std::string(list->getListName()) == "Filter");
    BOOST_TEST(pane->isVisible());
    rig.click(filter);
    BOOST_TEST(!pane->isVisible());
}

BOOST_AUTO_TEST_CASE(withoutBrowser_aClickOpensTheListMenuAndLoads)
{
    Rig rig;
    addModuleList(rig.core, "Osc1", "Osc 1");
    // Junk and Ugly are added with the same flag, yet the expected menu has only Junk: a flagged
    // preset in first place stays, the later one is left out. The menu also drops the file
    // extension.
    rig.core.addPreset("Junk.zqp", true);
    rig.core.addPreset("Saw.zqp");
    rig.core.addPreset("Ugly.zqp", true);
    rig.core.addPreset("Square.zqp");
    QZ_View_PresetSaver* osc = rig.saver("Osc", 400, "Osc1");
    rig.viewMan.choice = "Square";
    rig.click(osc);
    BOOST_TEST(rig.viewMan.lastMenu ==
                   (std::vector<std::string>{"copy", "save Osc 1 settings", "-", "Junk", "Saw", "Square"}),
               boost::test_tools::per_element());
    // The fake core logs a load as preset name, "@" and list name, which shows that the pick went
    // to this saver's list and not to the whole patch.
    BOOST_TEST(rig.core.loads == (std::vector<std::string>{"Square@Osc 1"}));
    BOOST_TEST(std::string(osc->getShownText()) == "Square");
    rig.viewMan.flushUndoHistory();
    rig.viewMan.choice = "save Osc 1 settings";
    rig.click(osc);
    BOOST_TEST(rig.core.selectedModule == "Osc 1");
}

// One row holds the modifiers of a click and how many steps back and forward it must cause after
// the save.
struct AltRow
{
    int modifiers;
    int previous;
    int next;
};
// 8 alone saves and stays, 8 | 4 = 12 also steps to the previous preset, and 8 | 1 = 9 to the next
// one.
const AltRow kAltRows[] = {{8, 0, 0}, {8 | 4, 1, 0}, {8 | 1, 0, 1}};
// Boost needs this to print the row of a failing case. The modifiers differ in each row, so they
// are enough to identify it. The operator stands in the same namespace as AltRow so that
// argument-dependent lookup finds it from within Boost.
std::ostream& operator<<(std::ostream& out, const AltRow& row)
{
    return out << row.modifiers;
}

BOOST_DATA_TEST_CASE(altClick_savesSilentlyAndSteps, boost::unit_test::data::make(kAltRows), row)
{
    Rig rig;
    rig.core.presetName = "My Patch";
    QZ_View_PresetSaver* patch = rig.saver("Patch", 0);
    rig.click(patch, row.modifiers);
    // This saver has no list, so nothing stands between "@" and "quiet". Exactly one save is
    // expected, with or without a step.
    BOOST_TEST(rig.core.saves == (std::vector<std::string>{"My Patch@ quiet"}));
    BOOST_TEST(rig.core.prevPresetCalls == row.previous);
    BOOST_TEST(rig.core.nextPresetCalls == row.next);
}

BOOST_AUTO_TEST_CASE(formatMenu_marksAndStoresTheFormat)
{
    Rig rig;
    const int format = rig.core.addParameter("PCore", "PForm", 0, k_integer, 0, 2);
    rig.run("CONTROL type='Pane' name='TagPane' bounds='0 0 10 10'\n");
    // The stored format starts at 1 and the parameter at 0, so the 2 read back from both below can
    // only come from the picked item.
    rig.core.setViewState(1);
    QZ_View_PresetSaver* patch = rig.saver("Patch", 100);
    rig.viewMan.choice = "2";
    rig.click(patch, 2);
    BOOST_TEST(rig.viewMan.lastMenu == (std::vector<std::string>{"0", "1", "2", "-", "close Tags"}),
               boost::test_tools::per_element());
    BOOST_TEST(rig.core.value(format) == 2.0f);
    BOOST_TEST(rig.core.getViewState() == 2);
    BOOST_TEST(patch->getFormatIndex() == 2);
    rig.viewMan.choice = "close Tags";
    // The tag entry depends on the pane: while TagPane is visible the menu offers to close it, and
    // once it is hidden the next menu offers "Tag this patch".
    rig.click(patch, 2);
    BOOST_TEST(!rig.find("TagPane")->isVisible());
    rig.click(patch, 2);
    BOOST_TEST(rig.viewMan.hasItem("Tag this patch"));
}

BOOST_AUTO_TEST_CASE(shownText_isCutTo63CharactersAndDrawnOnlyWithAList)
{
    Rig rig;
    addModuleList(rig.core, "Osc1", "Osc 1");
    rig.run("COLOUR name='Ink' rgba='000000FF'\n");
    QZ_View_PresetSaver* osc = rig.saver("Osc", 400, "Osc1");
    QZ_View_PresetSaver* patch = rig.saver("Patch", 0);
    // Both savers get the text colour, so when the patch saver draws no text, the missing list is
    // the reason and not a missing colour.
    for (QZ_View_PresetSaver* s : {osc, patch})
        s->setColourByName(rig.viewMan.getColour("Ink"), "Text");
    // Port 0 carries characters behind a float pointer. This block is full, with no terminator
    // among its 64 bytes, so the saver has to cut at 63 and end the text itself.
    std::vector<char> block(64, 'n');
    osc->setParameterValue(0, reinterpret_cast<float*>(block.data()));
    BOOST_TEST(std::string(osc->getShownText()) == std::string(63, 'n'));
    RecordingContext context;
    osc->draw(&context);
    BOOST_TEST(context.linesStartingWith("drawText nnn").size() == 1u);
    RecordingContext none;
    patch->draw(&none);
    BOOST_TEST(none.linesStartingWith("drawText").empty());
    // A block of zeros is an empty name. A saver with a list then draws the word "none" instead of
    // leaving the field blank.
    block.assign(64, 0);
    osc->setParameterValue(0, reinterpret_cast<float*>(block.data()));
    RecordingContext empty;
    osc->draw(&empty);
    BOOST_TEST(empty.linesStartingWith("drawText none 400 298 26 12 1 1").size() == 1u);
}

BOOST_AUTO_TEST_CASE(clientPane_isWrittenAndForgottenWhenItGoes)
{
    Rig rig;
    rig.run("CONTROL type='Pane' name='Panel' bounds='0 0 10 10'\n");
    QZ_View_PresetSaver* patch = rig.saver("Patch", 100);
    patch->setProperty("clientpane", 1, "Panel");
    std::FILE* file = std::tmpfile();
    patch->writeProperties(file);
    // The stream is switched from writing to reading, which C allows only after a repositioning
    // call such as this one.
    std::rewind(file);
    // The array is zeroed and one byte less than its size is read, so the text is terminated
    // however much was written.
    char text[512] = {};
    std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    BOOST_TEST(std::string(text).find("name='clientpane' id='1' value='Panel'") != std::string::npos);
    // A name that matches no control clears the pane instead of keeping the former one.
    patch->setProperty("clientpane", 1, "nothing");
    BOOST_TEST(!patch->getClientPane());
}

BOOST_AUTO_TEST_CASE(clientPane_isForgottenWhenThePaneGoes)
{
    Rig rig;
    addModuleList(rig.core, "Osc1", "Osc 1");
    rig.run(kBrowser);
    QZ_View_PresetSaver* osc = rig.saver("Osc", 400, "Osc1");
    osc->setProperty("clientpane", 1, "Browser");
    QZ_ViewControl* pane = rig.find("Browser");
    // Without this the null check further down would also pass for a saver that was never
    // attached.
    BOOST_REQUIRE(osc->getClientPane() == pane);
    pane->unlink();
    pane->setDisposed(true, false);
    // The local pointer dangles from here on, so the saver is asked for null and no longer
    // compared with it.
    delete pane;
    BOOST_TEST(!osc->getClientPane());
    // Without the browser a press opens the list menu.
    rig.click(osc);
    BOOST_TEST(rig.viewMan.hasItem("copy"));
}

BOOST_AUTO_TEST_CASE(attachPane_fromTheEditorMenuMarksTheAttachedPane)
{
    Rig rig;
    rig.run("CONTROL type='Pane' name='Panel' bounds='0 0 10 10'\n"
            "CONTROL type='Pane' name='Other' bounds='20 0 10 10'\n");
    QZ_View_PresetSaver* patch = rig.saver("Patch", 100);
    TraceCapture trace;
    rig.viewMan.choice = "Panel";
    patch->buildEditMenu(QZ_Point{101, 301}, true);
    BOOST_TEST(patch->getClientPane() == rig.find("Panel"));
    BOOST_TEST(trace.contains("adding clientPane to Patch"));
    // The marks are set while a menu is built, and the first one was built before Panel was
    // attached, so a second build is needed to see the check.
    patch->buildEditMenu(QZ_Point{101, 301}, true);
    const std::vector<std::string>& items = rig.viewMan.lastMenu;
    // Finds the flags of an item by its position, as lastMenu and lastFlags run in parallel. The
    // text must be in the menu, or the index lies past the end.
    const auto at = [&](const char* text) {
        return rig.viewMan.lastFlags[std::size_t(std::find(items.begin(), items.end(), text) - items.begin())];
    };
    BOOST_REQUIRE(std::find(items.begin(), items.end(), "Attach Pane") != items.end());
    BOOST_REQUIRE(std::find(items.begin(), items.end(), "Other") != items.end());
    BOOST_TEST((at("Panel") & QZ_MenuFlags::kChecked) != 0u);
    BOOST_TEST((at("Other") & QZ_MenuFlags::kChecked) == 0u);
}

BOOST_AUTO_TEST_CASE(copyWithoutAList_keepsTheCopiedFolderAndPasteIsRefused)
{
    Rig rig;
    addModuleList(rig.core, "Osc1", "Osc 1");
    rig.core.states["Osc 1"] = "osc";
    QZ_View_PresetSaver* osc = rig.saver("Osc", 400, "Osc1");
    QZ_View_PresetSaver* patch = rig.saver("Patch", 0);
    osc->copy();
    TraceCapture trace;
    // A copy without a list is traced and changes nothing, so the folder copied from Osc 1 is
    // still there afterwards.
    patch->copy();
    BOOST_TEST(trace.contains("can't copy NULL for ModuleName"));
    BOOST_TEST(std::string(QZ_View_PresetSaver::getCopiedFolderName()) == "Osc");
    BOOST_TEST(!patch->canPaste());
    BOOST_TEST(trace.contains("ModuleName = NULL"));
    // paste() is called directly, without a menu in between, to show that it refuses by itself.
    patch->paste();
    BOOST_TEST(rig.core.imported.empty());
}

BOOST_AUTO_TEST_CASE(paste_showsTheCopiedNameAndRefreshes)
{
    Rig rig;
    addModuleList(rig.core, "Osc1", "Osc 1");
    const int two = addModuleList(rig.core, "Osc2", "Osc 2");
    rig.core.states["Osc 1"] = "osc";
    QZ_View_PresetSaver* one = rig.saver("One", 0, "Osc1");
    QZ_View_PresetSaver* other = rig.saver("Two", 30, "Osc2");
    char name[64] = "Bright Saw";
    one->setParameterValue(0, reinterpret_cast<float*>(name));
    one->copy();
    BOOST_TEST(std::string(QZ_View_PresetSaver::getCopiedName()) == "Bright Saw");
    // Setting up the savers may already have refreshed the core, so only the difference made by
    // the paste is counted.
    const int refreshes = rig.core.refreshCalls;
    other->paste();
    BOOST_TEST(std::string(other->getShownText()) == "Bright Saw");
    // The copied name must reach the core's parameter block for the second list as well as the
    // text shown by the saver.
    BOOST_TEST(std::string(reinterpret_cast<const char*>(rig.core.block(two).data())) == "Bright Saw");
    BOOST_TEST(rig.core.refreshCalls == refreshes + 1);
    rig.viewMan.flushUndoHistory();
}

// The format items run from the parameter's minimum; the stored format is checked.
BOOST_AUTO_TEST_CASE(formatMenu_startsAtTheMinimumAndChecksTheStoredFormat)
{
    Rig rig;
    // With a range of 2 to 4 the menu position and the value differ: "4" is the third item, at
    // position 2, and must be stored as 2 + 2 = 4.
    const int format = rig.core.addParameter("PCore", "PForm", 2, k_integer, 2, 4);
    QZ_View_PresetSaver* patch = rig.saver("Patch", 100);
    // The first context click connects the format, whose value becomes the stored format.
    rig.click(patch, 2);
    BOOST_TEST(rig.core.getViewState() == 2);
    // The stored format now differs from the parameter, which still holds 2. The check must follow
    // the stored one, so the flags of "3" alone have an extra bit.
    rig.core.setViewState(3);
    rig.viewMan.choice = "4";
    rig.click(patch, 2);
    BOOST_TEST(rig.viewMan.lastMenu == (std::vector<std::string>{"2", "3", "4"}), boost::test_tools::per_element());
    BOOST_TEST(rig.viewMan.lastFlags == (std::vector<std::uint32_t>{0x120000u, 0x160000u, 0x120000u}),
               boost::test_tools::per_element());
    BOOST_TEST(rig.core.value(format) == 4.0f);
    BOOST_TEST(rig.core.getViewState() == 4);
    // A format set by the core is stored as the chosen one too.
    float value = 2.0f;
    patch->setParameterValue(1, &value);
    BOOST_TEST(rig.core.getViewState() == 2);
}

BOOST_AUTO_TEST_CASE(contextClickWithoutFormat_opensTheSaveDialog)
{
    Rig rig;
    QZ_View_PresetSaver* patch = rig.saver("Patch", 100);
    // A value other than empty is put in first, so finding it empty afterwards proves that the
    // click selected the whole patch.
    rig.core.selectedModule = "before";
    rig.click(patch, 2);
    BOOST_TEST(rig.viewMan.menusRun == 0);
    BOOST_TEST(rig.core.selectedModule.empty());
}

BOOST_AUTO_TEST_CASE(tuningMenu_offersNoSaveButTheLockEntries)
{
    Rig rig;
    addModuleList(rig.core, "Tun", "Tuning");
    rig.core.addParameter("Tun", "MTunT", 0, k_complex, 0, 128);
    QZ_View_PresetSaver* tune = rig.saver("Tune", 90, "Tun");
    rig.click(tune);
    const std::vector<std::string> menu = rig.viewMan.lastMenu;
    BOOST_REQUIRE(menu.size() > 2u);
    BOOST_TEST(menu[0] == "copy");
    // Ordinary lists have their save entry in this place. For a tuning list the separator follows
    // copy at once.
    BOOST_TEST(menu[1] == "-");
    for (const std::string& item : menu)
        BOOST_TEST(item.rfind("save ", 0) != 0u);
}

BOOST_AUTO_TEST_CASE(doubleClickActsAsAPressAndTheWheelDoesNothing)
{
    Rig rig;
    addModuleList(rig.core, "Osc1", "Osc 1");
    QZ_View_PresetSaver* osc = rig.saver("Osc", 400, "Osc1");
    osc->mouseDoubleClick(QZ_Point{402, 302}, 0);
    // With no browser in this rig, a press opens the list menu, so the count of menus shows that
    // the double click was taken as one.
    BOOST_TEST(rig.viewMan.menusRun == 1);
    osc->mouseWheel(1.0f, 0);
    BOOST_TEST(rig.viewMan.menusRun == 1);
}

BOOST_AUTO_TEST_SUITE_END()
