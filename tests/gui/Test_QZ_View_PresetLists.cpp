// Preset lists of the view interface: list names, folders, the current folder and name,
// navigation over the folder chain, and the preset name in the engine.
#include "ModulePresetList.h"
#include "PresetFolder.h"
#include "PresetHostDouble.h"
#include "PresetListItem.h"
#include "QZ_GuiMessage.h"
#include "QZ_PlatformShell.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>
#include <vector>

namespace bdata = boost::unit_test::data;

namespace
{
// Pairs a module name with the name of the preset list it must get. Boost.Test prints the sample
// of a data test, so the row needs the stream operator below.
struct NameCase
{
    const char* module;
    const char* list;
};

std::ostream& operator<<(std::ostream& out, const NameCase& c)
{
    return out << c.module << " -> " << c.list;
}

// The rows fix which modules share one list. A slash ends the name, so Filter/Presets and Filter/
// both give Filter, and the two envelopes meet in Envelope. The cut at a trailing number depends
// on the length: the five characters of LFO 1 lose the space and the digit, the four of Ab 1 lose
// the digit but keep the space, Ab12 loses one digit, and the three of Ab1 stay whole.
const NameCase kNameCases[] = {
    {"Osc 2", "Osc"},
    {"Amp Envelope", "Envelope"},
    {"Mod Envelope", "Envelope"},
    {"Filter/Presets", "Filter"},
    {"Filter/", "Filter"},
    {"LFO 1", "LFO"},
    {"Ab1", "Ab1"},
    {"Ab12", "Ab1"},
    {"Ab 1", "Ab "},
    {"Chorus", "Chorus"},
    {"Presets", "Presets"},
};

// Every preset of the chain in navigation order: folders depth first, items in list order.
std::vector<std::string> presetsInChainOrder(QZ_View_PresetLists& lists)
{
    // The order is read from the lists themselves instead of being fixed in the test, because the
    // order in which a directory yields its entries is not specified. Navigation is then compared
    // with what this walk saw.
    std::vector<std::string> names;
    PresetFolder* keep = lists.getCurrentPresetFolder(nullptr);
    for (PresetFolder* f = lists.getPresetRootFolder(nullptr); f; f = f->getNext())
    {
        // Items are read for the current folder, so each folder has to be made current before its
        // first item is asked for. The loop then goes on from the folder the lists report, not
        // from the pointer passed in here.
        lists.setCurrentPresetFolder(f, nullptr);
        for (PresetListItem* item = lists.getFirstPresetItem(nullptr); item; item = item->getNext(true))
            names.push_back(item->getName());
        // The chain stays; only the items are re-read.
        f = lists.getCurrentPresetFolder(nullptr);
    }
    // Puts the caller's folder back. Otherwise the walk would leave the last folder current and a
    // navigation test would start from there.
    lists.setCurrentPresetFolder(keep, nullptr);
    return names;
}

// A library: root with one preset, an empty folder, a folder with two and a subfolder with
// one. Each preset's content is its name.
void makeLibrary(PresetRig& rig)
{
    // Content equal to the name lets a test tell from the imported bytes which preset was loaded.
    // The empty folder gives navigation something to step over.
    rig.file("Root One.zqp", "Root One");
    std::filesystem::create_directories(rig.presets() + "Empty");
    rig.file("Pads/Pad A.zqp", "Pad A");
    rig.file("Pads/Pad B.zqp", "Pad B");
    rig.file("Pads/Soft/Soft C.zqp", "Soft C");
}
} // namespace

// Each case that needs files builds its own PresetRig and writes them before addPresetLocation,
// because that call does the scan. The rig's host double records imports, messages and undo steps,
// which the checks read back.
BOOST_AUTO_TEST_SUITE(View_PresetLists)

BOOST_DATA_TEST_CASE(modulePresetFolderName_sharesListsOfNumberedModules, bdata::make(kNameCases), c)
{
    BOOST_TEST(QZ_View_PresetLists::modulePresetFolderName(c.module) == c.list);
}

BOOST_AUTO_TEST_CASE(modulePresetFolderName_cutsLongSkinNamesToItsBuffer)
{
    // 500 characters are far above the 63 that the size check allows. The comparison uses the
    // length of the result, so the test does not depend on where exactly the cut falls. A null
    // name must give an empty string.
    const std::string longName(500, 'x');
    const std::string result = QZ_View_PresetLists::modulePresetFolderName(longName.c_str());
    BOOST_TEST(result.size() < 64u);
    BOOST_TEST(result == std::string(result.size(), 'x'));
    BOOST_TEST(QZ_View_PresetLists::modulePresetFolderName(nullptr) == "");
}

BOOST_AUTO_TEST_CASE(addPresetLocation_scansTheLibraryUnderLocal)
{
    PresetRig rig;
    makeLibrary(rig);
    rig.lists->addPresetLocation(nullptr, 0);
    PresetFolder* root = rig.lists->getPresetRootFolder(nullptr);
    BOOST_REQUIRE(root);
    BOOST_TEST(root->getName() == "Local");
    BOOST_TEST(PresetFolder::countVisible(root, true) == 4);
    BOOST_TEST(rig.lists->getCurrentPresetFolder(nullptr) == root);
    BOOST_TEST(rig.lists->getModulePresetList(nullptr)->getListName() == "Presets");
    // A null module stands for the main list, whose name is Presets, so both calls must return the
    // same object.
    BOOST_TEST(rig.lists->getModulePresetList("Presets") == rig.lists->getModulePresetList(nullptr));
    // Making the list again keeps the one there is.
    rig.lists->addPresetLocation("Presets", 0);
    // A successor here would mean that the repeated call had appended a second list instead of
    // finding the first.
    BOOST_TEST(rig.lists->getModulePresetList(nullptr)->getNext() == nullptr);
    BOOST_TEST(rig.host.countSent(QZ_GuiMessage::kPresetListChanged) >= 1);
}

BOOST_AUTO_TEST_CASE(aChainHeldByTheInterfaceOutlivesThePresetLists)
{
    PresetRig rig;
    rig.file("One.zqp", "One");
    // The head pointer lives outside the block, and the lists write into it through its address.
    // When they are destroyed at the end of the block the chain must still be intact: Presets
    // first, then Osc, the list name of Osc 1. The test owns the chain from there and deletes it.
    ModulePresetList* chain = nullptr;
    {
        QZ_View_PresetLists lists(rig.host, &chain);
        lists.addPresetLocation(nullptr, 0);
        lists.addPresetLocation("Osc 1", 2);
        BOOST_TEST(lists.getFirstList() == chain);
    }
    BOOST_REQUIRE(chain);
    BOOST_TEST(chain->getListName() == "Presets");
    BOOST_REQUIRE(chain->getNext());
    BOOST_TEST(chain->getNext()->getListName() == "Osc");
    delete chain;
}

BOOST_AUTO_TEST_CASE(addPresetLocation_restoresTheFolderStoredInPFold)
{
    PresetRig rig;
    makeLibrary(rig);
    // Has to be stored before the location is added, because addPresetLocation reads it to choose
    // the current folder. The path begins with the root's shown name, Local, and getModulePath
    // must turn the folder back into the same text.
    rig.host.setText("PFold", "Local/Pads/Soft");
    rig.lists->addPresetLocation(nullptr, 0);
    PresetFolder* current = rig.lists->getCurrentPresetFolder(nullptr);
    BOOST_REQUIRE(current);
    BOOST_TEST(current->getName() == "Soft");
    BOOST_REQUIRE(rig.lists->getFirstPresetItem(nullptr));
    BOOST_TEST(rig.lists->getFirstPresetItem(nullptr)->getName() == "Soft C");
    // getModulePath is given a pointer and no length, so the buffer needs the size the class
    // defines for it.
    char path[QZ_View_PresetLists::kModulePathSize];
    QZ_View_PresetLists::getModulePath(path, current);
    BOOST_TEST(std::string(path) == "Local/Pads/Soft");
}

BOOST_AUTO_TEST_CASE(addPresetLocation_withoutAnyRootTraces)
{
    PresetRig rig;
    // The base folder is a file: no preset folder can be made below it.
    const std::string blocked = rig.top + "/blocked";
    std::ofstream(blocked) << "x";
    ScopedEnv env("ZELQUORIN_BASE", blocked.c_str());
    TraceCapture trace;
    rig.lists->addPresetLocation(nullptr, 0);
    BOOST_TEST(trace.contains("Can't access any Patch Location for 'Presets'"));
    BOOST_TEST(trace.contains("QZ_FileErr"));
    BOOST_TEST(rig.lists->getPresetRootFolder(nullptr) == nullptr);
    BOOST_TEST(rig.lists->getFirstPresetItem(nullptr) == nullptr);
}

BOOST_AUTO_TEST_CASE(moduleLists_liveInTheModulesFolderUnderTheirListName)
{
    PresetRig rig;
    rig.file("Osc/Bright.zqp", "Bright", kFolderModulePresets);
    rig.file("Osc/Other.fxp", "not a module preset", kFolderModulePresets);
    rig.lists->addPresetLocation("Osc 2", 2);
    // Osc 3 was never added itself. It reaches the list made for Osc 2 because both names shorten
    // to Osc. The .fxp file in the same folder must not be listed, hence the check that Bright has
    // no successor.
    PresetListItem* first = rig.lists->getFirstPresetItem("Osc 3");
    BOOST_REQUIRE(first);
    BOOST_TEST(first->getName() == "Bright");
    BOOST_TEST(first->getNext(true) == nullptr);
}

BOOST_AUTO_TEST_CASE(addTuningLocation_namesTheListAfterTheModule)
{
    PresetRig rig;
    rig.file("Just.tun", "[Tuning]\n", kFolderTuningFiles);
    // The returned name is the key for the later lookups. The list stores the parameter counted
    // from one while the host's index counts from zero, so an index of 5 would be stored as 6.
    const char* name = rig.lists->addTuningLocation(&rig.host.parameters[static_cast<std::size_t>(rig.host.tuningIndex)]);
    BOOST_TEST(std::string(name) == "Osc 1 Tuning");
    ModulePresetList* list = rig.lists->getModulePresetList("Osc 1 Tuning");
    BOOST_REQUIRE(list);
    BOOST_TEST(list->getTuningParameter() == rig.host.tuningIndex + 1);
    BOOST_TEST(list->getPresetType() == 4);
    BOOST_REQUIRE(rig.lists->getFirstPresetItem("Osc 1 Tuning"));
    // Without a parameter the call still returns text, not null, so the result can be used as a
    // string.
    BOOST_TEST(rig.lists->addTuningLocation(nullptr) == std::string("not applicable"));
}

BOOST_AUTO_TEST_CASE(doesPresetExist_prefersTheSuffixElseTheLastOfThatName)
{
    PresetRig rig;
    rig.file("Same.zqp", "z");
    rig.file("Same.fxp", "f");
    rig.file("Other.zqp", "o");
    rig.lists->addPresetLocation(nullptr, 0);
    PresetListItem* fxp = rig.lists->doesPresetExist("Same", "fxp", nullptr);
    BOOST_REQUIRE(fxp);
    BOOST_TEST(fxp->getExtension() == "fxp");
    BOOST_TEST(rig.lists->doesPresetExist("Same", "zqp", nullptr)->getExtension() == "zqp");
    // No file has the suffix nksf, so the lookup falls back to the name alone and must return the
    // last match. The test finds that item by its own walk, since list order decides whether the
    // .zqp or the .fxp comes last.
    PresetListItem* lastOfName = nullptr;
    for (PresetListItem* i = rig.lists->getFirstPresetItem(nullptr); i; i = i->getNext(true))
        if (std::string(i->getName()) == "Same")
            lastOfName = i;
    BOOST_TEST(rig.lists->doesPresetExist("Same", "nksf", nullptr) == lastOfName);
    TraceCapture trace;
    PresetListItem* any = rig.lists->doesPresetExist("Same", nullptr, nullptr);
    BOOST_REQUIRE(any);
    BOOST_TEST(any->getName() == "Same");
    BOOST_TEST(trace.contains("QZ_View_Interface::doesPresetExist inSuffix is NULL"));
    BOOST_TEST(rig.lists->doesPresetExist("Missing", "zqp", nullptr) == nullptr);
    BOOST_TEST(rig.lists->doesPresetExist("Same", "zqp", "NoSuchModule") == nullptr);
}

BOOST_AUTO_TEST_CASE(goNextPreset_walksTheChainAndWrapsToTheFirstFolderWithPresets)
{
    PresetRig rig;
    makeLibrary(rig);
    rig.lists->addPresetLocation(nullptr, 0);
    const std::vector<std::string> order = presetsInChainOrder(*rig.lists);
    BOOST_REQUIRE(order.size() == 4u);
    // With no current name the first step has to load the first preset of the current folder, not
    // the one after it.
    rig.lists->setCurrentPresetName("", "", nullptr);
    std::vector<std::string> loaded;
    for (std::size_t i = 0; i < order.size() + 2; ++i)
    {
        rig.lists->goNextPreset(nullptr);
        loaded.push_back(rig.host.lastImport());
        BOOST_TEST(rig.lists->getCurrentPresetName(nullptr) == loaded.back());
    }
    // Six steps over four presets load positions 0, 1, 2, 3 and then 0 and 1 again, which shows
    // the wrap. Every step also counts as one undo step, so the undo count must be six.
    std::vector<std::string> expected = order;
    expected.push_back(order[0]);
    expected.push_back(order[1]);
    BOOST_TEST(loaded == expected, boost::test_tools::per_element());
    BOOST_TEST(rig.host.undoCount == static_cast<int>(expected.size()));
}

BOOST_AUTO_TEST_CASE(goPrevPreset_fromTheFirstOfTheRootGoesToTheLastOfTheLastFolderWithPresets)
{
    PresetRig rig;
    makeLibrary(rig);
    rig.lists->addPresetLocation(nullptr, 0);
    const std::vector<std::string> order = presetsInChainOrder(*rig.lists);
    // Starting on position 0, four steps back load positions 3, 2, 1 and 0. The first step is the
    // wrap, and the whole run is the chain order reversed.
    rig.lists->setCurrentPresetName(order[0].c_str(), "zqp", nullptr);
    std::vector<std::string> loaded;
    for (std::size_t i = 0; i < order.size(); ++i)
    {
        rig.lists->goPrevPreset(nullptr);
        loaded.push_back(rig.host.lastImport());
    }
    const std::vector<std::string> expected(order.rbegin(), order.rend());
    BOOST_TEST(loaded == expected, boost::test_tools::per_element());
    BOOST_TEST(rig.host.undoCount == 4);
}

BOOST_AUTO_TEST_CASE(navigation_withoutACurrentPresetStartsWithAFirstPreset)
{
    PresetRig rig;
    makeLibrary(rig);
    rig.lists->addPresetLocation(nullptr, 0);
    // The current folder is empty: next looks in the folders after it, previous in those before.
    PresetFolder* empty = rig.lists->getPresetRootFolder(nullptr)->findByName("Empty");
    BOOST_REQUIRE(empty);
    rig.lists->setCurrentPresetFolder(empty, nullptr);
    rig.lists->setCurrentPresetName("", "", nullptr);
    rig.lists->goNextPreset(nullptr);
    const PresetFolder* after = rig.lists->getCurrentPresetFolder(nullptr);
    BOOST_REQUIRE(after);
    BOOST_TEST(after != empty);
    BOOST_TEST(rig.host.lastImport() == rig.lists->getFirstPresetItem(nullptr)->getName());

    rig.lists->setCurrentPresetFolder(rig.lists->getPresetRootFolder(nullptr)->findByName("Empty"), nullptr);
    rig.lists->setCurrentPresetName("", "", nullptr);
    rig.lists->goPrevPreset(nullptr);
    // Without a current preset, going back also lands on the first item of the folder it finds.
    // That differs from stepping back off the first preset of a folder, which goes to the last
    // item of an earlier one.
    BOOST_TEST(rig.host.lastImport() == rig.lists->getFirstPresetItem(nullptr)->getName());
    BOOST_TEST(rig.host.undoCount == 2);
}

BOOST_AUTO_TEST_CASE(navigation_skipsJunkUnlessTheControlsShowIt)
{
    PresetRig rig;
    rig.file("A.zqp", "A");
    rig.file("B.zqp", "B");
    rig.file("C.zqp", "C");
    rig.lists->addPresetLocation(nullptr, 0);
    ModulePresetList* list = rig.lists->getModulePresetList(nullptr);
    std::vector<PresetListItem*> items;
    for (PresetListItem* i = list->getCurrentItems(); i; i = i->getNext(true))
        items.push_back(i);
    BOOST_REQUIRE(items.size() == 3u);
    const std::string first = items[0]->getName();
    const std::string middle = items[1]->getName();
    const std::string last = items[2]->getName();
    // The tag goes on the item in the middle of the list order, whichever file that is. Next from
    // the first must then reach the last, and previous from the last must come back to the first.
    list->setTag(items[1], "Junk", true);
    rig.lists->setCurrentPresetName(first.c_str(), "zqp", nullptr);
    rig.lists->goNextPreset(nullptr);
    BOOST_TEST(rig.host.lastImport() == last);
    rig.lists->goPrevPreset(nullptr);
    BOOST_TEST(rig.host.lastImport() == first);

    rig.host.junkShown = true;
    rig.lists->goNextPreset(nullptr);
    BOOST_TEST(rig.host.lastImport() == middle);
}

BOOST_AUTO_TEST_CASE(sendPresetNameToAudioMan_writesFolderPathAndFileName)
{
    PresetRig rig;
    makeLibrary(rig);
    rig.lists->addPresetLocation(nullptr, 0);
    rig.lists->setCurrentPresetFolder(rig.lists->getPresetRootFolder(nullptr)->findByName("Soft"), nullptr);
    // The suffix is given with its dot here and without it in other cases. PFile must hold exactly
    // one dot either way, and a name sent on its own gets the current suffix.
    rig.lists->setCurrentPresetName("Soft C", ".zqp", nullptr);
    rig.lists->syncPresetName();
    BOOST_TEST(rig.host.text("PFold") == "Local/Pads/Soft");
    BOOST_TEST(rig.host.text("PFile") == "Soft C.zqp");
    rig.lists->sendPresetNameToAudioMan("Other");
    BOOST_TEST(rig.host.text("PFile") == "Other.zqp");
}

BOOST_AUTO_TEST_CASE(sendPresetNameToAudioMan_cutsTheNameToTheParameterWithATrace)
{
    PresetRig rig;
    rig.lists->addPresetLocation(nullptr, 0);
    // Name, dot and suffix come to 127 + 1 + 63 = 191 characters. PFile keeps the first 63, so the
    // cut falls inside the name and nothing of the suffix is left.
    const std::string name(127, 'n');
    const std::string suffix(63, 's');
    rig.lists->setCurrentPresetName(name.c_str(), suffix.c_str(), nullptr);
    TraceCapture trace;
    rig.lists->syncPresetName();
    BOOST_TEST(rig.host.text("PFile") == std::string(63, 'n'));
    BOOST_TEST(trace.contains("cut to 63"));
}

BOOST_AUTO_TEST_CASE(presentPresetChanged_showsAStoredNameWithoutFolderAndExtension)
{
    PresetRig rig;
    rig.lists->addPresetLocation(nullptr, 0);
    rig.host.setText("PFile", "Pads/Soft/Warm Pad.zqp");
    rig.lists->presentPresetChanged();
    BOOST_TEST(rig.lists->getCurrentPresetName(nullptr) == "Warm Pad");
    BOOST_TEST(rig.lists->getCurrentSuffix(nullptr) == ".zqp");

    // A name the user chose is kept.
    rig.host.setText("PFile", "Else.zqp");
    rig.lists->presentPresetChanged();
    BOOST_TEST(rig.lists->getCurrentPresetName(nullptr) == "Warm Pad");
}

BOOST_AUTO_TEST_CASE(getPresetnameFromState_cutsTheExtensionOfLongerNames)
{
    PresetRig rig;
    char out[QZ_View_PresetLists::kModulePathSize] = {};
    rig.host.setText("PFile", "Lead.zqp");
    rig.lists->getPresetnameFromState(out, false);
    BOOST_TEST(std::string(out) == "Lead");
    rig.lists->getPresetnameFromState(out, true);
    BOOST_TEST(std::string(out) == "Lead.zqp");
    // Three characters are too short for the extension cut, so the dot stays part of the name,
    // while Lead.zqp above loses its last four characters.
    rig.host.setText("PFile", "a.b");
    rig.lists->getPresetnameFromState(out, false);
    BOOST_TEST(std::string(out) == "a.b");
}

BOOST_AUTO_TEST_CASE(createPresetFolder_makesTheFolderAndRescans)
{
    PresetRig rig;
    makeLibrary(rig);
    rig.lists->addPresetLocation(nullptr, 0);
    rig.lists->setCurrentPresetFolder(rig.lists->getPresetRootFolder(nullptr)->findByName("Pads"), nullptr);
    rig.lists->createPresetFolder("New", nullptr);
    BOOST_TEST(std::filesystem::is_directory(rig.presets() + "Pads/New"));
    // The current folder is asked for again after the rescan and checked by name, so the test does
    // not rely on a folder pointer from before it.
    PresetFolder* current = rig.lists->getCurrentPresetFolder(nullptr);
    BOOST_REQUIRE(current);
    BOOST_TEST(current->getName() == "Pads");
    BOOST_TEST(rig.lists->getPresetRootFolder(nullptr)->findByPath("Local/Pads/New") != nullptr);
    TraceCapture trace;
    rig.lists->createPresetFolder("X", "NoSuchModule");
    rig.lists->rescanPresetFolder("NoSuchModule");
    BOOST_TEST(trace.contains("no ModulePresetList to craete new folder into..."));
    BOOST_TEST(trace.contains("no ModulePresetList to rescan..."));
}

BOOST_AUTO_TEST_CASE(revealFile_startsTheOpenerWithoutAShell)
{
    PresetRig rig;
    rig.file("Shown.zqp", "x");
    rig.lists->addPresetLocation(nullptr, 0);
    QZ_Platform::RecordingShellLauncher launcher;
    // The launcher is a local object, so the previous one has to be put back before the test ends.
    // Otherwise the shell would keep a pointer to a destroyed object.
    QZ_Platform::ShellLauncher* previous = QZ_Platform::Shell::setLauncher(&launcher);
    QZ_Platform::Shell::setAllowedFolders({rig.top});
    rig.lists->revealFile(rig.lists->getFirstPresetItem(nullptr)->getFile());
    BOOST_REQUIRE(launcher.launched.size() == 1u);
    BOOST_TEST(launcher.launched[0][0] != "sh");
    BOOST_TEST(launcher.launched[0].back().find(rig.top) == 0u);

    // With no allowed folder the same file must be refused: the launcher still holds the one
    // earlier call, and a trace reports the refusal.
    QZ_Platform::Shell::setAllowedFolders({});
    TraceCapture trace;
    rig.lists->revealFile(rig.lists->getFirstPresetItem(nullptr)->getFile());
    BOOST_TEST(launcher.launched.size() == 1u);
    BOOST_TEST(trace.contains("Error 666 revealing file"));
    QZ_Platform::Shell::setLauncher(previous);
}

BOOST_AUTO_TEST_SUITE_END()
