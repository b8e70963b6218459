// The user's folders as the plug-in meets them when it starts: the factory presets reach the
// user's preset folder on every start until each arrived once, and a user folder that cannot be
// written still lists the factory presets from the bundle's data, to load but not to save into.
#include "EditorNotices.h"
#include "LoopLinks.h"
#include "ProductEditorSession.h"
#include "PresetFolder.h"
#include "QZ_AGG_ViewMan.h"
#include "QZ_AudioMan.h"
#include "QZ_FoldersTesting.h"
#include "QZ_InstanceRecs.h"
#include "QZ_MidiProgram.h"
#include "QZ_PlatformDialogs.h"
#include "QZ_View_Interface.h"
#include "ScopedEnv.h"
#include "ScopedMount.h"
#include "ScopedUnreadable.h"
#include "TestFolder.h"
#include "TraceCapture.h"
#include "WriteFault.h"

#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using ZelquorinEditor::Session;

namespace
{
struct FactoryPreset
{
    const char* folder;
    const char* name;
};
const FactoryPreset kFactoryPresets[] = {
    {"Keys", "Comb Piano"},     {"Pads", "Bowed Strings"},    {"Pads", "Breath Choir"},
    {"Plucks", "Nylon Pluck"},  {"Plucks", "Square Harp"},    {"Textures", "Crackle Drone"},
};

// A user base folder of its own for one case, in the run's folder.
std::string freshBase(const char* name)
{
    const fs::path base = runFolder() / name;
    fs::remove_all(base);
    fs::create_directories(base);
    return base.string();
}

// The factory data, as a new process finds it.
std::string dataOfANewProcess()
{
    QZ_FoldersTesting::forgetAlternateFolder();
    return ZQ_DATA_FOLDER;
}

// A start of the plug-in in a new process: the editor opened on the factory data.
struct Start : Session
{
    Start() : Session(dataOfANewProcess(), runFolder().string())
    {
        BOOST_REQUIRE_MESSAGE(ok(), error());
    }
};

// The .zqp files below the user's preset folder, relative and sorted.
std::vector<std::string> userPresets(const std::string& base)
{
    std::vector<std::string> files;
    const fs::path folder = fs::path(base) / "zavo/Presets/Zelquorin";
    if (fs::is_directory(folder))
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.path().extension() == ".zqp")
                files.push_back(entry.path().lexically_relative(folder).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> allFactoryPresets()
{
    std::vector<std::string> files;
    for (const FactoryPreset& preset : kFactoryPresets)
        files.push_back(std::string(preset.folder) + "/" + preset.name + ".zqp");
    return files;
}

// The disk fills up within the fourth preset the start copies: the presets are the
// first files it writes, in name order.
std::int64_t bytesBeforeTheDiskIsFull()
{
    std::int64_t bytes = 0;
    const std::vector<std::string> all = allFactoryPresets();
    for (int i = 0; i < 3; ++i)
        bytes += std::int64_t(fs::file_size(fs::path(ZQ_DATA_FOLDER) / "Presets/Zelquorin" / all[std::size_t(i)]));
    return bytes + 100;
}

void openBrowser(Session& session)
{
    BOOST_TEST(session.clickControl("BrowseButton"));
    session.tick(2);
    session.paint();
}
} // namespace

BOOST_AUTO_TEST_SUITE(product_user_folders)

BOOST_AUTO_TEST_CASE(aStartThatCopiedHalfTheFactoryPresets_getsTheRestAtTheNextStart_andNoneTheUserDeleted)
{
    const std::string base = freshBase("partial-copy");
    ScopedEnv useBase("ZELQUORIN_BASE", base.c_str());
    {
        WriteFault full(bytesBeforeTheDiskIsFull());
        Start first;
    }
    {
        // The preferences the full disk refused as the editor closed are told by the next
        // editor; this case looks at the presets.
        EditorNotices next(true);
        const auto told = next.taken();
        BOOST_TEST_REQUIRE(told.size() == 1u);
        BOOST_TEST(told[0].first == "Preferences not saved");
    }
    const std::vector<std::string> all = allFactoryPresets();
    BOOST_TEST(userPresets(base) == std::vector<std::string>(all.begin(), all.begin() + 3),
               boost::test_tools::per_element());

    { Start second; }
    BOOST_TEST(userPresets(base) == all, boost::test_tools::per_element());

    // The user deletes one and writes over another: a third start brings neither back.
    const fs::path presets = fs::path(base) / "zavo/Presets/Zelquorin";
    fs::remove(presets / "Pads/Breath Choir.zqp");
    { std::ofstream(presets / "Keys/Comb Piano.zqp") << "mine"; }
    {
        Start third;
        openBrowser(third);
        BOOST_REQUIRE(third.clickBrowserRow("_PresetFolders", "Pads"));
        third.tick(2);
        BOOST_TEST(!third.clickBrowserRow("_ModulePresets", "Breath Choir"));
        BOOST_TEST(third.clickBrowserRow("_ModulePresets", "Bowed Strings"));
    }
    BOOST_TEST(!fs::exists(presets / "Pads/Breath Choir.zqp"));
    std::ifstream mine(presets / "Keys/Comb Piano.zqp");
    BOOST_TEST(std::string(std::istreambuf_iterator<char>(mine), std::istreambuf_iterator<char>()) == "mine");
}

BOOST_AUTO_TEST_CASE(aReadOnlyUserFolder_listsTheFactoryPresets_loadsThem_andSavesNothing)
{
    using namespace QZ_Platform;
    const std::string base = freshBase("read-only");
    // A read-only mount stops even root; without the right to mount, an unprivileged user's
    // folder without write permission does.
    ScopedMount readOnly(base, 64 * 1024, true);
    if (!readOnly.ok())
        fs::permissions(base, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                  fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    struct Writable
    {
        std::string folder;
        ~Writable()
        {
            std::error_code ignored;
            fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add, ignored);
        }
    } restore{base};
    const int probe = ::open((base + "/probe").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (probe >= 0)
    {
        ::close(probe);
        ::unlink((base + "/probe").c_str());
        BOOST_TEST_MESSAGE("read-only case skipped: root without the right to mount (" << readOnly.reason() << ")");
        return;
    }
    ScopedEnv useBase("ZELQUORIN_BASE", base.c_str());

    TraceCapture trace;
    Start session;
    BOOST_TEST(!trace.contains("Can't access any Patch Location"));
    openBrowser(session);
    for (const FactoryPreset& preset : kFactoryPresets)
    {
        BOOST_TEST_CONTEXT(preset.folder << "/" << preset.name)
        {
            BOOST_REQUIRE(session.clickBrowserRow("_PresetFolders", preset.folder));
            session.tick(2);
            BOOST_REQUIRE(session.clickBrowserRow("_ModulePresets", preset.name));
            session.tick(2);
            BOOST_TEST(std::string(session.viewMan()->getViewInterface()->getCurrentPresetName(nullptr)) == preset.name);
        }
    }
    BOOST_REQUIRE(session.clickBrowserRow("_PresetFolders", "Keys"));
    session.tick(2);
    BOOST_REQUIRE(session.clickBrowserRow("_ModulePresets", "Comb Piano"));
    session.tick(2);
    BOOST_TEST(session.parameter("ENV1", "Dec") == 55.0f);

    // Saving says it cannot, and writes into neither the bundle's data nor the user folder.
    trace.clear();
    BOOST_TEST(session.clickControl("PresetSave"));
    Dialog* dialog = Dialogs::findOpen(kDialogSavePreset);
    BOOST_REQUIRE(dialog);
    dialog->setItemText(kDialogItemText, "Comb Piano Mine");
    BOOST_TEST(Dialogs::press(dialog, kDialogItemOk));
    session.tick(4);
    BOOST_TEST(trace.contains("No permission to save in preset directory"));
    const std::string data = ZelquorinEditor::installDataFolder(ZQ_DATA_FOLDER, runFolder().string());
    BOOST_TEST(!fs::exists(data + "/Presets/Zelquorin/Keys/Comb Piano Mine.zqp"));
    BOOST_TEST(fs::is_empty(base));
    BOOST_TEST(!session.clickBrowserRow("_ModulePresets", "Comb Piano Mine"));
}

// A folder and a preset named in bytes that are not UTF-8 (as another system may leave them):
// the folder lists its preset, shown with a '?' for each such byte, the preset loads, saves
// back into its own file, and is a MIDI program.
BOOST_AUTO_TEST_CASE(aFolderAndAPresetNamedInBytesThatAreNotUtf8_listLoadAndSaveBackUnderTheirOwnNames)
{
    using namespace QZ_Platform;
    const std::string base = freshBase("not-utf8");
    const fs::path presets = fs::path(base) / "zavo/Presets/Zelquorin";
    const fs::path folder = presets / "\xFF\xFE Folder";
    const fs::path preset = folder / "\xFF\xFE Mine.zqp";
    fs::create_directories(folder);
    {
        // Comb Piano with a decay of its own.
        std::ifstream in(fs::path(ZQ_DATA_FOLDER) / "Presets/Zelquorin/Keys/Comb Piano.zqp", std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t decay = text.find("Dec=55.00", text.find("#cm=ENV1"));
        BOOST_REQUIRE(decay != std::string::npos);
        text.replace(decay, 9, "Dec=33.00");
        std::ofstream(preset, std::ios::binary) << text;
    }
    fs::create_directories(presets / "MIDI Programs");
    fs::copy_file(fs::path(ZQ_DATA_FOLDER) / "Presets/Zelquorin/Pads/Bowed Strings.zqp",
                  presets / "MIDI Programs/0 Pad.zqp");
    fs::create_symlink(preset, presets / "MIDI Programs/1 \xFF\xFE.zqp");
    ScopedEnv useBase("ZELQUORIN_BASE", base.c_str());

    TraceCapture trace;
    Start session;
    openBrowser(session);
    BOOST_REQUIRE(session.clickBrowserRow("_PresetFolders", "Pads"));
    session.tick(2);
    BOOST_REQUIRE(session.clickBrowserRow("_ModulePresets", "Bowed Strings"));
    session.tick(2);
    BOOST_TEST(session.parameter("ENV1", "Dec") != 33.0f);
    BOOST_REQUIRE(session.clickBrowserRow("_PresetFolders", "?? Folder"));
    session.tick(2);
    BOOST_REQUIRE(session.clickBrowserRow("_ModulePresets", "?? Mine"));
    session.tick(2);
    BOOST_TEST(std::string(session.viewMan()->getViewInterface()->getCurrentPresetName(nullptr)) == "?? Mine");
    BOOST_TEST(session.parameter("ENV1", "Dec") == 33.0f);
    BOOST_TEST(!trace.contains("couldn't be opened"));

    // Saved under the name it shows, with the question answered "overwrite".
    ScriptedDialogResponder answers;
    DialogResponder* previous = Dialogs::setResponder(&answers);
    answers.answer(kDialogPresetExists, kDialogItemOverwrite);
    std::string before;
    {
        std::ifstream in(preset, std::ios::binary);
        before.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    BOOST_TEST(session.clickControl("PresetSave"));
    Dialog* dialog = Dialogs::findOpen(kDialogSavePreset);
    BOOST_REQUIRE(dialog);
    dialog->setItemText(kDialogItemText, "?? Mine");
    BOOST_TEST(Dialogs::press(dialog, kDialogItemOk));
    session.tick(4);
    Dialogs::setResponder(previous);
    BOOST_TEST(answers.pending() == 0u);
    std::vector<std::string> inFolder;
    for (const auto& entry : fs::directory_iterator(folder))
        inFolder.push_back(entry.path().filename().string());
    BOOST_TEST(inFolder == std::vector<std::string>{"\xFF\xFE Mine.zqp"}, boost::test_tools::per_element());
    std::ifstream in(preset, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    BOOST_TEST(after != before);
    BOOST_TEST(after.find("#QZ=Zelquorin") != std::string::npos);

    // The MIDI program that links to it was built from it.
    const QZ_MidiProgramList* programs = session.audioMan()->getInstanceRecord()->midiPrograms.load();
    BOOST_REQUIRE(programs);
    BOOST_REQUIRE(programs->size() == 2u);
    BOOST_TEST(std::string(programs->back().name) == "0:1 1 ??");
    BOOST_TEST(programs->back().data != nullptr);
}

namespace
{
// Every factory preset is listed in its folder and loads.
void loadEachFactoryPreset(Session& session)
{
    for (const FactoryPreset& preset : kFactoryPresets)
    {
        BOOST_TEST_CONTEXT(preset.folder << "/" << preset.name)
        {
            BOOST_REQUIRE(session.clickBrowserRow("_PresetFolders", preset.folder));
            session.tick(2);
            BOOST_REQUIRE(session.clickBrowserRow("_ModulePresets", preset.name));
            session.tick(2);
            BOOST_TEST(std::string(session.viewMan()->getViewInterface()->getCurrentPresetName(nullptr)) == preset.name);
        }
    }
}
} // namespace

// Links in the user's preset folder that lead back into it, to a sibling and to the folder
// above: the editor opens at once and lists each real folder once.
BOOST_AUTO_TEST_CASE(linksThatLoopInTheUserFolder_openTheEditorAtOnce_andListEachFolderOnce)
{
    const std::string base = freshBase("loop-links");
    ScopedEnv useBase("ZELQUORIN_BASE", base.c_str());
    { Start first; }
    const fs::path presets = fs::path(base) / "zavo/Presets/Zelquorin";
    LoopLinks::make(presets, "Keys", "Pads");

    const auto start = std::chrono::steady_clock::now();
    Start session;
    openBrowser(session);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    BOOST_TEST_MESSAGE("editor with loop links opened in " << seconds << " s");
    BOOST_TEST(seconds < 20.0);
    BOOST_TEST(!session.clickBrowserRow("_PresetFolders", "Loop1"));
    BOOST_TEST(session.clickBrowserRow("_PresetFolders", "Up"));
    session.tick(2);
    loadEachFactoryPreset(session);
}

// Links in the user's preset folder to the root folder and to /proc: the editor opens with no
// more work than without them (the folders it lists and the entries it reads; a time would
// measure the machine), and the browser lists the user's folder alone.
BOOST_AUTO_TEST_CASE(linksToSystemFolders_openTheEditorWithTheWorkOfWithout_andBringInNothing)
{
    const std::string base = freshBase("system-links");
    ScopedEnv useBase("ZELQUORIN_BASE", base.c_str());
    { Start first; }
    const fs::path presets = fs::path(base) / "zavo/Presets/Zelquorin";
    const auto countedOpen = [](std::unique_ptr<Start>& session) {
        const QZ_Platform::ListingCount before = QZ_Platform::listingCount();
        session = std::make_unique<Start>();
        openBrowser(*session);
        const QZ_Platform::ListingCount after = QZ_Platform::listingCount();
        return QZ_Platform::ListingCount{after.folders - before.folders, after.entries - before.entries};
    };
    const auto folderCount = [](Start& session) {
        int n = 0;
        PresetFolder* root = session.viewMan()->getViewInterface()->getPresetRootFolder(nullptr);
        for (PresetFolder* f = root; f; f = f->getNext())
            ++n;
        return n;
    };
    std::unique_ptr<Start> session;
    const QZ_Platform::ListingCount without = countedOpen(session);
    const int folders = folderCount(*session);
    session.reset();
    fs::create_directory_symlink("/", presets / "Root");
    const QZ_Platform::ListingCount withRoot = countedOpen(session);
    BOOST_TEST(!session->clickBrowserRow("_PresetFolders", "Root"));
    session.reset();
    fs::create_directory_symlink("/proc", presets / "Proc");
    const QZ_Platform::ListingCount withRootAndProc = countedOpen(session);
    BOOST_TEST_MESSAGE("the editor's open listed " << without.folders << " folders (" << without.entries
                                                   << " entries) without links, " << withRoot.folders << " ("
                                                   << withRoot.entries << ") with Root -> /, "
                                                   << withRootAndProc.folders << " (" << withRootAndProc.entries
                                                   << ") with Proc -> /proc too");
    BOOST_TEST(!session->clickBrowserRow("_PresetFolders", "Root"));
    BOOST_TEST(!session->clickBrowserRow("_PresetFolders", "Proc"));
    BOOST_TEST(folderCount(*session) == folders);
    // Not one folder more; the links themselves are the only entries more, once in each
    // listing of the user's folder.
    BOOST_TEST(without.folders > 0u);
    BOOST_TEST(withRoot.folders <= without.folders);
    BOOST_TEST(withRootAndProc.folders <= without.folders);
    BOOST_TEST(withRoot.entries <= without.entries + without.folders);
    BOOST_TEST(withRootAndProc.entries <= without.entries + 2 * without.folders);
    loadEachFactoryPreset(*session);
}

// A user preset folder the user may not read lists the factory presets from the bundle and
// says why.
BOOST_AUTO_TEST_CASE(anUnreadableUserFolder_listsTheFactoryPresets_andSaysWhy)
{
    const std::string base = freshBase("unreadable");
    ScopedEnv useBase("ZELQUORIN_BASE", base.c_str());
    { Start first; }
    const std::string presets = base + "/zavo/Presets/Zelquorin";
    ScopedUnreadable unreadable(presets);
    if (!unreadable.ok())
    {
        BOOST_TEST_MESSAGE("unreadable case skipped: " << unreadable.reason());
        return;
    }
    TraceCapture trace;
    Start session;
    openBrowser(session);
    BOOST_TEST(trace.contains("the user's preset folder " + presets + "/ cannot be read (Permission denied): the "
                              "factory presets are listed, read-only"));
    loadEachFactoryPreset(session);
}

BOOST_AUTO_TEST_SUITE_END()
