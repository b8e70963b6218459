// The preset saver over a fake core: the preset clipboard between savers of lists with the
// same preset folder, the browser retargeting and its pane, the format and list menus, the
// quick save with stepping, and the shown preset name.
#include "ControlTestEditor.h"
#include "PresetListItem.h"
#include "QZ_File.h"
#include "QZ_View_Label.h"
#include "QZ_View_PresetManager.h"
#include "QZ_View_PresetSaver.h"
#include "QZ_View_PresetSelector.h"
#include "RecordingContext.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// The core's side of presets: module states, a few presets, and logs.
class SaverCore : public ControlTest::BlockCore
{
public:
    ~SaverCore() override { delete first; }
    char* getStateInfo(const char* module, int* size) override
    {
        const std::string text = states[module ? module : ""];
        char* copy = static_cast<char*>(QZ_ALLOC(text.size() + 1));
        std::memcpy(copy, text.c_str(), text.size() + 1);
        *size = static_cast<int>(text.size());
        return copy;
    }
    void setStateInfo(const void* data, int size, const char* module, PresetListItem*) override
    {
        imported.push_back({std::string(static_cast<const char*>(data), static_cast<std::size_t>(size)),
                            module ? module : ""});
    }
    PresetListItem* getFirstPresetItem(const char*) override { return first; }
    void addPreset(const char* fileName, bool junk = false)
    {
        auto* item = new PresetListItem(new QZ_File(QZ_String((std::string("/tmp/") + fileName).c_str())), nullptr);
        item->setJunk(junk);
        if (!first)
            first = item;
        else
            PresetListItem::getLast(first)->setNext(item);
    }
    void loadPreset(PresetListItem* item, const char* module, bool) override
    {
        loads.push_back(std::string(item->getName()) + "@" + (module ? module : ""));
    }
    bool savePreset(char* name, const char* module, bool noQuestion, bool) override
    {
        saves.push_back(std::string(name) + "@" + (module ? module : "") + (noQuestion ? " quiet" : ""));
        return true;
    }
    const char* addTuningLocation(QZ_ParameterInfo*) override { return "Osc1 Tunings"; }

    struct Import
    {
        std::string data;
        std::string module;
    };
    std::map<std::string, std::string> states;
    std::vector<Import> imported;
    std::vector<std::string> loads, saves;
    PresetListItem* first = nullptr;
};

// A module preset parameter has the module's long name.
int addModuleList(SaverCore& core, const char* module, const char* longName)
{
    const int index = core.addBlock(module, "MPre", k_complexText, 64);
    std::strncpy(core.parameters[std::size_t(index)].name, longName, sizeof core.parameters[0].name - 1);
    return index;
}

struct Rig
{
    SaverCore core;
    ControlTest::MenuViewMan viewMan{&core};
    ControlTest::RootPane* root = nullptr;

    Rig()
    {
        viewMan.createDefaultObjects();
        root = new ControlTest::RootPane(&viewMan, QZ_Rect{0, 0, 712, 350});
        root->setName("root");
        viewMan.registerControl(root, false);
        root->setVisible(true, QZ_ViewControl::kAllLayers, false);
    }
    void run(const std::string& text)
    {
        viewMan.interpretScript(text.c_str(), static_cast<std::int32_t>(text.size()), true);
        root->setEditMode(false);
        root->setVisible(true, QZ_ViewControl::kAllLayers, true);
    }
    template <typename T = QZ_ViewControl>
    T* find(const char* name)
    {
        return dynamic_cast<T*>(root->findObject(name));
    }
    QZ_View_PresetSaver* saver(const char* name, float x, const char* module = nullptr)
    {
        std::string skin = "CONTROL type='PresetSaver' name='" + std::string(name) + "' bounds='" +
                           std::to_string(int(x)) + " 300 26 12'\n";
        if (module)
            skin += "PARAMETER control='" + std::string(name) + "' port='MPreset' module='" + module +
                    "' parameter='MPre'\n";
        run(skin);
        return find<QZ_View_PresetSaver>(name);
    }
    void click(QZ_ViewControl* c, int modifiers = 0)
    {
        c->mouseDown(QZ_Point{c->getBounds().x + 2, c->getBounds().y + 2}, modifiers);
    }
};

const char kBrowser[] = "CONTROL type='Pane' name='Browser' bounds='0 0 400 280'\n"
                        "CONTROL type='PresetManager' name='_PresetFolders' bounds='0 0 100 200' parent='Browser'\n"
                        "CONTROL type='PresetSelector' name='_ModulePresets' bounds='100 0 200 200' parent='Browser'\n"
                        "CONTROL type='Label' name='_PresetType' bounds='0 210 100 12' parent='Browser'\n";
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_View_PresetSaverSuite)

BOOST_AUTO_TEST_CASE(kind_followsTheListOfPortZero)
{
    Rig rig;
    addModuleList(rig.core, "Osc1", "Osc 1");
    addModuleList(rig.core, "PCore", "Presets");
    const int tuning = addModuleList(rig.core, "Tun", "Tuning");
    rig.core.addParameter("Tun", "MTunT", 0, k_complex, 0, 128);
    (void)tuning;
    BOOST_TEST(rig.saver("Patch", 0)->getPresetKind() == 0);
    BOOST_TEST(rig.saver("Whole", 30, "PCore")->getPresetKind() == 0);
    QZ_View_PresetSaver* osc = rig.saver("Osc", 60, "Osc1");
    BOOST_TEST(osc->getPresetKind() == 1);
    BOOST_TEST(std::string(osc->getListName()) == "Osc 1");
    BOOST_TEST(rig.core.presetLocations.back() == "Osc 1:2");
    QZ_View_PresetSaver* tune = rig.saver("Tune", 90, "Tun");
    BOOST_TEST(tune->getPresetKind() == 2);
    BOOST_TEST(std::string(tune->getListName()) == "Osc1 Tunings");
    BOOST_TEST(tune->getParamInfo(2) != nullptr);
}

BOOST_AUTO_TEST_CASE(tuningWithoutTable_isTracedAndHasNoLockPort)
{
    Rig rig;
    addModuleList(rig.core, "Tun", "Tuning");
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
    rig.core.states["Osc 1"] = "#cm=Osc1\nwave=3\n";
    QZ_View_PresetSaver* one = rig.saver("One", 0, "Osc1");
    QZ_View_PresetSaver* two = rig.saver("Two", 30, "Osc2");
    QZ_View_PresetSaver* filter = rig.saver("Filter", 60, "Flt");
    rig.viewMan.choice = "copy";
    rig.click(one, 2);
    BOOST_TEST(std::string(QZ_View_PresetSaver::getCopiedFolderName()) == "Osc");
    rig.click(filter, 2);
    BOOST_TEST(!rig.viewMan.hasItem("paste"));
    rig.viewMan.choice = "paste";
    rig.click(two, 2);
    BOOST_REQUIRE(rig.core.imported.size() == 1u);
    BOOST_TEST(rig.core.imported[0].module == "Osc 2");
    BOOST_TEST(rig.core.imported[0].data == std::string("#cm=Osc1\nwave=3\n") + '\0');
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
    const int before = QZ_View_PresetSaver::getLiveSaverCount();
    {
        Rig second;
        addModuleList(second.core, "Osc1", "Osc 1");
        second.core.states["Osc 1"] = "state two";
        second.saver("S", 0, "Osc1")->copy();
        BOOST_TEST(QZ_View_PresetSaver::getLiveSaverCount() == before + 1);
    }
    BOOST_TEST(QZ_View_PresetSaver::getLiveSaverCount() == before);
    if (before > 0)
        BOOST_TEST(std::string(QZ_View_PresetSaver::getClipboardText()) == "state two");
    QZ_View_PresetSaver* s = first.saver("S", 0, "Osc1");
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
    pane->setVisible(false, QZ_ViewControl::kAllLayers, false);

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
    BOOST_TEST(rig.core.loads == (std::vector<std::string>{"Square@Osc 1"}));
    BOOST_TEST(std::string(osc->getShownText()) == "Square");
    rig.viewMan.flushUndoHistory();
    rig.viewMan.choice = "save Osc 1 settings";
    rig.click(osc);
    BOOST_TEST(rig.core.selectedModule == "Osc 1");
}

struct AltRow
{
    int modifiers;
    int previous;
    int next;
};
const AltRow kAltRows[] = {{8, 0, 0}, {8 | 4, 1, 0}, {8 | 1, 0, 1}};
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
    BOOST_TEST(rig.core.saves == (std::vector<std::string>{"My Patch@ quiet"}));
    BOOST_TEST(rig.core.prevPresetCalls == row.previous);
    BOOST_TEST(rig.core.nextPresetCalls == row.next);
}

BOOST_AUTO_TEST_CASE(formatMenu_marksAndStoresTheFormat)
{
    Rig rig;
    const int format = rig.core.addParameter("PCore", "PForm", 0, k_integer, 0, 2);
    rig.run("CONTROL type='Pane' name='TagPane' bounds='0 0 10 10'\n");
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
    for (QZ_View_PresetSaver* s : {osc, patch})
        s->setColourByName(rig.viewMan.getColour("Ink"), "Text");
    std::vector<char> block(64, 'n');
    osc->setParameterValue(0, reinterpret_cast<float*>(block.data()));
    BOOST_TEST(std::string(osc->getShownText()) == std::string(63, 'n'));
    RecordingContext context;
    osc->draw(&context);
    BOOST_TEST(context.linesStartingWith("drawText nnn").size() == 1u);
    RecordingContext none;
    patch->draw(&none);
    BOOST_TEST(none.linesStartingWith("drawText").empty());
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
    std::rewind(file);
    char text[512] = {};
    std::fread(text, 1, sizeof text - 1, file);
    std::fclose(file);
    BOOST_TEST(std::string(text).find("name='clientpane' id='1' value='Panel'") != std::string::npos);
    patch->setProperty("clientpane", 1, "nothing");
    BOOST_TEST(!patch->getClientPane());
}

BOOST_AUTO_TEST_SUITE_END()
