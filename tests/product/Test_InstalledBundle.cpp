// The installed bundle, read-only, as a user meets it: the install test (tools/check_install.sh)
// installs it under a fresh HOME, write-protects it and runs these cases in two processes, one
// after the other. The plug-in code finds its data folder inside that bundle, as the bundle's
// own library does. Skipped when ZQ_INSTALLED_BUNDLE does not name an installed bundle.
#include "ProductEditorSession.h"
#include "QZ_AGG_ViewMan.h"
#include "QZ_PreferenceItemTables.h"
#include "QZ_PlatformDialogs.h"
#include "QZ_View_Interface.h"
#include "TestFolder.h"

#include <boost/test/unit_test.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using ZelquorinEditor::Session;

namespace
{
const char* const kUserPreset = "Comb Piano Mine";

std::string installedBundle()
{
    const char* bundle = std::getenv("ZQ_INSTALLED_BUNDLE");
    return bundle ? bundle : "";
}

boost::test_tools::assertion_result anInstalledBundle(boost::unit_test::test_unit_id)
{
    return !installedBundle().empty();
}

// The user's own data folder, where the plug-in keeps what it writes.
fs::path userFolder()
{
    const char* data = std::getenv("XDG_DATA_HOME");
    const fs::path base = data && *data ? fs::path(data) : fs::path(std::getenv("HOME")) / ".local/share";
    return base / "zavo";
}

struct InstalledSession : Session
{
    InstalledSession() : Session(installedBundleData(), runFolder().string())
    {
        BOOST_REQUIRE_MESSAGE(ok(), error());
    }
    static std::string installedBundleData()
    {
        const std::string data = ZelquorinEditor::useInstalledBundle(installedBundle());
        BOOST_REQUIRE_MESSAGE(!data.empty(), "no data folder in " << installedBundle());
        return data;
    }
};

void openKeysFolder(Session& session)
{
    BOOST_TEST(session.clickControl("BrowseButton"));
    session.tick(2);
    session.paint();
    BOOST_REQUIRE(session.clickBrowserRow("_PresetFolders", "Keys"));
    session.tick(2);
}
} // namespace

BOOST_AUTO_TEST_SUITE(installed_bundle, *boost::unit_test::precondition(&anInstalledBundle))

BOOST_AUTO_TEST_CASE(first_opensItsEditor_plays_savesAUserPreset_andAPreference)
{
    using namespace QZ_Platform;
    InstalledSession session;
    BOOST_TEST(session.find("PresetBrowserOVL")); // the product's skin, read from the bundle
    BOOST_TEST(ZelquorinEditor::rms(session.renderNote(60, 0.5, 0.5)) > 1e-3);

    openKeysFolder(session);
    BOOST_REQUIRE(session.clickBrowserRow("_ModulePresets", "Comb Piano"));
    session.tick(2);
    BOOST_TEST(session.clickControl("PresetSave"));
    Dialog* dialog = Dialogs::findOpen(kDialogSavePreset);
    BOOST_REQUIRE(dialog);
    dialog->setItemText(kDialogItemText, kUserPreset);
    BOOST_TEST(Dialogs::press(dialog, kDialogItemOk));
    session.tick(4);
    BOOST_TEST(fs::exists(userFolder() / "Presets/Zelquorin/Keys" / (std::string(kUserPreset) + ".zqp")));

    const QZ_PreferenceItem& item = QZ_PreferenceItems::mouseWheelRaster;
    session.viewMan()->setPreference(item.section, item.name, "NO", item.id, item.kind, true);
    BOOST_TEST(fs::exists(userFolder() / "Support/com.zavo.Zelquorin.Preferences.txt"));
}

// Run in a new process after the first case: another instance finds both.
BOOST_AUTO_TEST_CASE(second_findsTheUserPreset_andThePreference)
{
    InstalledSession session;
    const QZ_PreferenceItem& item = QZ_PreferenceItems::mouseWheelRaster;
    QZ_PreferenceEntry* entry = session.viewMan()->getPreference(item.section, item.name, item.id);
    BOOST_REQUIRE(entry);
    BOOST_TEST(std::string(entry->value) == "NO");

    openKeysFolder(session);
    BOOST_REQUIRE(session.clickBrowserRow("_ModulePresets", kUserPreset));
    session.tick(2);
    BOOST_TEST(std::string(session.viewMan()->getViewInterface()->getCurrentPresetName(nullptr)) == kUserPreset);
    BOOST_TEST(session.parameter("ENV1", "Dec") == 55.0f);
}

BOOST_AUTO_TEST_SUITE_END()
