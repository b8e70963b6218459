// The product's own editor as a host opens it, over the authored data folder: it opens at its
// size on the product's skin, every value control is bound to a parameter of the product,
// every page and overlay is reachable through the editor's own controls, and a knob turned
// in the window is heard in the rendered audio.
#include "ProductEditorSession.h"
#include "QZ_AGG_ViewMan.h"
#include "QZ_AudioMan.h"
#include "QZ_ControlPort.h"
#include "QZ_FilePath.h"
#include "QZ_TuneFile.h"
#include "QZ_Types.h"
#include "QZ_View_Button.h"
#include "QZ_View_Knob.h"
#include "QZ_View_KnobInt.h"
#include "QZ_View_LayerSelector.h"
#include "QZ_View_Pane.h"
#include "QZ_View_XY.h"
#include "StdoutCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

using ZelquorinEditor::Session;

namespace
{
std::string workFolder()
{
    const char* base = std::getenv("ZELQUORIN_BASE");
    return base && *base ? base : std::filesystem::temp_directory_path().string();
}

struct EditorSession : Session
{
    EditorSession() : Session(ZQ_DATA_FOLDER, workFolder()) { BOOST_REQUIRE_MESSAGE(ok(), error()); }
};

// Every control below the root, depth first.
void forEachControl(QZ_ViewControl* control, const std::function<void(QZ_ViewControl*)>& visit)
{
    for (QZ_Tree* node = control; node; node = node->getNext())
        if (auto* c = dynamic_cast<QZ_ViewControl*>(node))
        {
            visit(c);
            if (auto* child = dynamic_cast<QZ_ViewControl*>(c->getFirstChild()))
                forEachControl(child, visit);
        }
}

std::string boundTo(QZ_ViewControl* control, int port)
{
    QZ_ParameterInfo* info = control->getNumPorts() > port ? control->getParamInfo(port) : nullptr;
    return info ? info->shortName : "";
}

// Clicks the page strip's cell of a page.
void choosePage(Session& session, int page)
{
    auto* pages = dynamic_cast<QZ_View_Pane*>(session.find("PagePane"));
    QZ_ViewControl* strip = session.find("PageSelector");
    BOOST_REQUIRE(pages && strip);
    int x, y, w, h;
    session.windowRect(strip, x, y, w, h);
    const int count = pages->getNumLayers();
    session.click(x + 1 + (w - 2) * (2 * page + 1) / (2 * count), y + h / 2);
    session.tick();
}

const char* const kPageNames[] = {"Osc1Page", "Osc2Page", "Osc3Page", "EnvPage", "LfoPage", "MixPage", "FxPage"};
} // namespace

BOOST_AUTO_TEST_SUITE(product_editor)

BOOST_AUTO_TEST_CASE(theEditor_opensAtItsSize_onTheProductsSkin_withoutAnyWrongParameterType)
{
    StdoutCapture out;
    EditorSession session;
    const std::string printed = out.text();
    BOOST_TEST(session.width() == 712);
    BOOST_TEST(session.height() == 350);
    BOOST_TEST(session.find("MainPane"));
    // The fallback skin's pane appears only when the skin is missing or empty.
    BOOST_TEST(!session.find("MsgPane"));
    BOOST_TEST(printed.find("trying to connect wrong parameter type!") == std::string::npos, printed);
}

// Controls the framework looks up by these names are in the skin.
const char* const kLookedUpNames[] = {"MainPane", "PresetBrowserOVL", "_PresetType"};

BOOST_DATA_TEST_CASE(aControlTheFrameworkLooksUpByName_isInTheSkin, boost::unit_test::data::make(kLookedUpNames), name)
{
    EditorSession session;
    BOOST_TEST(session.find(name));
}

BOOST_AUTO_TEST_CASE(everyValueControl_isBoundToAParameterOfTheProduct)
{
    EditorSession session;
    int knobs = 0;
    std::vector<std::string> unbound;
    forEachControl(session.viewMan()->getRootControl(), [&](QZ_ViewControl* c) {
        const bool knob = dynamic_cast<QZ_View_Knob*>(c) || dynamic_cast<QZ_View_KnobInt*>(c);
        auto* button = dynamic_cast<QZ_View_Button*>(c);
        const bool valueButton = button && !button->getActionId() && !button->getClientPane();
        const bool xy = dynamic_cast<QZ_View_XY*>(c) != nullptr;
        if (!knob && !valueButton && !xy)
            return;
        knobs += knob;
        if (boundTo(c, 0).empty() || (xy && boundTo(c, 1).empty()))
            unbound.push_back(c->getName());
    });
    BOOST_TEST(knobs > 60);
    BOOST_TEST(unbound.empty(), "unbound: " << (unbound.empty() ? "" : unbound.front()) << " and "
                                            << (unbound.size() ? unbound.size() - 1 : 0) << " more");
}

BOOST_AUTO_TEST_CASE(everyPage_isReachableThroughThePageStrip_andShowsOnlyItself)
{
    EditorSession session;
    for (int page = 6; page >= 0; --page)
    {
        choosePage(session, page);
        for (int other = 0; other < 7; ++other)
        {
            QZ_ViewControl* pane = session.find(kPageNames[other]);
            BOOST_REQUIRE(pane);
            BOOST_TEST(pane->isVisible() == (other == page), kPageNames[other] << " on page " << page);
        }
    }
}

BOOST_AUTO_TEST_CASE(aKnobTurnedInTheWindow_isHeardInTheRenderedAudio)
{
    EditorSession session;
    const double before = ZelquorinEditor::rms(session.renderNote(57, 0.4, 0.6));
    BOOST_TEST_REQUIRE(before > 1e-3);
    session.renderSilence(2.0);
    // Unchanged, the same note sounds the same.
    BOOST_TEST(ZelquorinEditor::rms(session.renderNote(57, 0.4, 0.6)) == before, boost::test_tools::tolerance(0.05));
    session.renderSilence(2.0);

    choosePage(session, 5);
    QZ_ViewControl* knob = session.find("VCA1Vol");
    BOOST_REQUIRE(knob && knob->isVisible());
    int x, y, w, h;
    session.windowRect(knob, x, y, w, h);
    const float volume = session.parameter("VCA1", "Vol");
    session.dragFromTo(x + w / 2, y + h / 2, x + w / 2, y + h / 2 + 300);
    BOOST_TEST(session.parameter("VCA1", "Vol") < volume);
    BOOST_TEST(session.parameter("VCA1", "Vol") == 0.0f);

    // The first note and its echoes die away before the second.
    session.renderSilence(2.0);
    const double after = ZelquorinEditor::rms(session.renderNote(57, 0.4, 0.6));
    BOOST_TEST(after < before * 0.001, "before " << before << ", after " << after);
}

BOOST_AUTO_TEST_CASE(thePresetsButton_opensTheBrowserOverlay_andItsCloseButtonHidesIt)
{
    EditorSession session;
    QZ_ViewControl* browser = session.find("PresetBrowserOVL");
    BOOST_REQUIRE(browser);
    BOOST_TEST(!browser->isVisible());
    BOOST_TEST(session.clickControl("BrowseButton"));
    session.tick(2);
    BOOST_TEST(browser->isVisible());
    BOOST_TEST(session.clickControl("PresetBrowserClose"));
    session.tick(2);
    BOOST_TEST(!browser->isVisible());
}

// The data folder the build lays out: every folder the plug-in reads, with the content.
struct FolderCase
{
    const char* folder;
    const char* file; // one file it must hold, or null
};
const FolderCase kFolders[] = {
    {"Data/Scripts", "Zelquorin.txt"}, {"Data/Scripts", "PreferencesMenu.txt"}, {"Data/Scripts", "Inject.txt"},
    {"Data/Images", nullptr},          {"Data/Fonts", "Vera.ttf"},             {"Presets/Zelquorin", nullptr},
    {"Modules", nullptr},              {"NKS/Zelquorin", nullptr},             {"Tunefiles", nullptr},
    {"Support", nullptr},
};
std::ostream& operator<<(std::ostream& out, const FolderCase& c)
{
    return out << c.folder << "/" << (c.file ? c.file : "");
}

BOOST_DATA_TEST_CASE(theBuiltDataFolder_holdsEveryFolderThePluginReads, boost::unit_test::data::make(kFolders), c)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(ZQ_DATA_FOLDER) / c.folder;
    BOOST_TEST(fs::is_directory(folder));
    if (c.file)
        BOOST_TEST(fs::file_size(folder / c.file) > 0u);
}

// The factory presets: each loads through the product's own preset folder and sets its sound.
struct PresetCase
{
    const char* file;
    const char* module;
    const char* parameter;
    float value;
};
const PresetCase kPresets[] = {
    {"Plucks/Nylon Pluck.zqp", "ENV1", "Sus", 0.0f},        {"Plucks/Square Harp.zqp", "FXU1", "Mode", 4.0f},
    {"Pads/Bowed Strings.zqp", "CSO1", "Wave", 3.0f},       {"Pads/Breath Choir.zqp", "CSO2", "Wave", 4.0f},
    {"Keys/Comb Piano.zqp", "ENV1", "Dec", 55.0f},          {"Textures/Crackle Drone.zqp", "CSO1", "Wave", 7.0f},
};
std::ostream& operator<<(std::ostream& out, const PresetCase& c)
{
    return out << c.file;
}

BOOST_DATA_TEST_CASE(aFactoryPreset_loadsFromTheDataFolder_andSetsItsSound, boost::unit_test::data::make(kPresets), c)
{
    EditorSession session;
    session.audioMan()->loadPreset(path((std::string("/patches/") + c.file).c_str()));
    BOOST_TEST(session.parameter(c.module, c.parameter) == c.value);
    BOOST_TEST(ZelquorinEditor::rms(session.renderNote(60, 0.5, 0.5)) > 1e-3);
}

// The tuning files: AnaMark files the tuning reader takes, each tuning C itself.
const char* const kTunings[] = {"Equal Temperament.tun", "Just Intonation C.tun", "Pythagorean C.tun",
                                "Quarter-Comma Meantone C.tun"};

BOOST_DATA_TEST_CASE(aShippedTuningFile_readsAsATuningOfC, boost::unit_test::data::make(kTunings), file)
{
    std::ifstream in(std::string(ZQ_DATA_FOLDER) + "/Tunefiles/" + file, std::ios::binary);
    BOOST_REQUIRE(in);
    std::stringstream text;
    text << in.rdbuf();
    const QZ_TuneFile tuning("tun", text.str().c_str());
    for (int octave = 0; octave < 10; ++octave)
        BOOST_TEST(tuning.getTargetNote(12 * octave) == 12.0f * float(octave), boost::test_tools::tolerance(1e-4f));
    // The fifth above C lies within a few cents of the equal one in all four.
    BOOST_TEST(std::fabs(tuning.getTargetNote(67) - 67.0f) < 0.06f);
    BOOST_TEST(tuning.getTargetNote(127) > tuning.getTargetNote(126));
}

// The overlay scripts: the preferences pane loads into the main pane on request; the script
// the skin editor injects carries the placeholder.
BOOST_AUTO_TEST_CASE(thePreferencesPane_loadsFromItsScript_intoTheMainPane)
{
    EditorSession session;
    BOOST_TEST(!session.find("preferencesPane"));
    session.viewMan()->showPreferencesPane();
    QZ_ViewControl* pane = session.find("preferencesPane");
    BOOST_REQUIRE(pane);
    BOOST_TEST(pane->isVisible());
    BOOST_TEST(pane->getParent() == session.find("MainPane"));
    BOOST_TEST(session.clickControl("PreferencesClose"));
    BOOST_TEST(!pane->isVisible());

    std::ifstream inject(std::string(ZQ_DATA_FOLDER) + "/Data/Scripts/Inject.txt");
    std::stringstream text;
    text << inject.rdbuf();
    BOOST_TEST(text.str().find("*placeholder*") != std::string::npos);
}

BOOST_AUTO_TEST_SUITE_END()
