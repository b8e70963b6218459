// The product's own editor as a host opens it, over the authored data folder: it opens at its
// size on the product's skin, every value control is bound to a parameter of the product,
// every page and overlay is reachable through the editor's own controls, and a knob turned
// in the window is heard in the rendered audio.
#include "DescriptorCapture.h"
#include "ProductEditorSession.h"
#include "QZ_AGG_Context.h"
#include "QZ_AGG_ViewMan.h"
#include "QZ_AudioMan.h"
#include "QZ_ControlPort.h"
#include "QZ_FileNotices.h"
#include "QZ_FilePath.h"
#include "QZ_FontControl.h"
#include "QZ_PresetName.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_TuneFile.h"
#include "QZ_Types.h"
#include "PresetFolder.h"
#include "PresetListItem.h"
#include "QZ_View_Button.h"
#include "QZ_View_IModalMessageBox.h"
#include "QZ_View_ModalMessageBox.h"
#include "QZ_View_Display.h"
#include "QZ_View_InfoDisplay.h"
#include "QZ_View_Interface.h"
#include "QZ_View_Keyboard.h"
#include "QZ_View_Knob.h"
#include "QZ_View_KnobInt.h"
#include "QZ_View_Label.h"
#include "QZ_View_LayerSelector.h"
#include "QZ_View_Meter.h"
#include "QZ_View_MidiAssignMenu.h"
#include "QZ_View_MidiLearnPane.h"
#include "QZ_View_Pane.h"
#include "QZ_View_PresetManager.h"
#include "QZ_View_PresetSelector.h"
#include "QZ_View_XY.h"
#include "QZ_PlatformDialogTemplates.h"
#include "QZ_PlatformDialogs.h"
#include "QZ_PlatformHeadlessWindow.h"
#include "QZ_PlatformSurfacePainter.h"
#include "QZ_PlatformX11Dialog.h"
#include "TestFolder.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using ZelquorinEditor::Session;

namespace
{
struct EditorSession : Session
{
    EditorSession() : Session(ZQ_DATA_FOLDER, runFolder().string()) { BOOST_REQUIRE_MESSAGE(ok(), error()); }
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

// Opens the preset browser and chooses a folder in its tree.
void openBrowserAt(Session& session, const char* folder)
{
    BOOST_TEST(session.clickControl("BrowseButton"));
    session.tick(2);
    session.paint();
    BOOST_REQUIRE(session.clickBrowserRow("_PresetFolders", folder));
    session.tick(2);
}

const char* const kPageNames[] = {"Osc1Page", "Osc2Page", "Osc3Page", "EnvPage", "LfoPage", "MixPage", "FxPage"};
} // namespace

BOOST_AUTO_TEST_SUITE(product_editor)

BOOST_AUTO_TEST_CASE(theEditor_opensAtItsSize_onTheProductsSkin_withoutAnyWrongParameterType)
{
    TraceCapture out;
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
const char* const kLookedUpNames[] = {"MainPane",       "PresetBrowserOVL", "_PresetType",          "_PresetFolders",
                                      "_ModulePresets", "MidiLearnPane",    "MidiAssignMenu",       "preferencesPane",
                                      "PreferencesMenuInfo"};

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

// The value displays, the meters and the keyboard read parameters of the product too.
BOOST_AUTO_TEST_CASE(everyValueDisplayMeterAndKeyboard_isBound)
{
    EditorSession session;
    int displays = 0, meters = 0, keyboards = 0;
    std::vector<std::string> unbound;
    forEachControl(session.viewMan()->getRootControl(), [&](QZ_ViewControl* c) {
        if (dynamic_cast<QZ_View_Display*>(c) || dynamic_cast<QZ_View_Meter*>(c))
        {
            displays += dynamic_cast<QZ_View_Display*>(c) != nullptr;
            meters += dynamic_cast<QZ_View_Meter*>(c) != nullptr;
            if (boundTo(c, 0).empty())
                unbound.push_back(c->getName());
        }
        else if (dynamic_cast<QZ_View_Keyboard*>(c))
        {
            ++keyboards;
            for (int port : {QZ_View_Keyboard::kPortInternalKey, QZ_View_Keyboard::kPortInternalVel,
                             QZ_View_Keyboard::kPortKeyPressed})
                if (boundTo(c, port).empty())
                    unbound.push_back(c->getName());
        }
    });
    BOOST_TEST(displays >= 20);
    BOOST_TEST(meters == 4);
    BOOST_TEST(keyboards == 1);
    BOOST_TEST(unbound.empty(), "unbound: " << (unbound.empty() ? "" : unbound.front()));
    BOOST_TEST(dynamic_cast<QZ_View_InfoDisplay*>(session.find("StatusLine")));
}

// Nothing of the skin is cut off: every control lies within the pane that holds it (controls
// that size themselves, like the assignment table, included).
BOOST_AUTO_TEST_CASE(everyControl_liesWithinItsPane)
{
    EditorSession session;
    std::vector<std::string> outside;
    forEachControl(session.viewMan()->getRootControl(), [&](QZ_ViewControl* c) {
        auto* parent = dynamic_cast<QZ_View_Pane*>(c->getParent());
        if (!parent)
            return;
        const QZ_Rect r = c->getBounds();
        const QZ_Rect p = parent->getBounds();
        if (r.x < p.x - 0.5f || r.y < p.y - 0.5f || r.x + r.w > p.x + p.w + 0.5f || r.y + r.h > p.y + p.h + 0.5f)
            outside.push_back(c->getName());
    });
    BOOST_TEST(outside.empty(), "outside: " << (outside.empty() ? "" : outside.front()) << " and "
                                            << (outside.size() ? outside.size() - 1 : 0) << " more");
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
    {"Data/Scripts", "EditorSetup.txt"}, {"Data/Images", nullptr},             {"Data/Fonts", "Vera.ttf"},
    {"Presets/Zelquorin", nullptr},    {"Modules", nullptr},                   {"NKS/Zelquorin", nullptr},
    {"Tunefiles", nullptr},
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

// The preferences: the main skin holds the pane, hidden until the settings button or the view
// manager's request shows it. The preferences script makes the same pane for a skin without
// one, under the pane named in place of its placeholder; the script the skin editor injects
// carries the placeholder.
BOOST_AUTO_TEST_CASE(thePreferencesPane_opensFromTheSettingsButton_andOnRequest)
{
    EditorSession session;
    QZ_ViewControl* pane = session.find("preferencesPane");
    BOOST_REQUIRE(pane);
    BOOST_TEST(!pane->isVisible());
    BOOST_TEST(pane->getParent() == session.find("MainPane"));
    BOOST_TEST(session.clickControl("SettingsButton"));
    session.tick(2);
    BOOST_TEST(pane->isVisible());
    BOOST_TEST(session.find("PreferencesList")->isVisible());
    BOOST_TEST(session.clickControl("PreferencesClose"));
    session.tick(2);
    BOOST_TEST(!pane->isVisible());

    session.viewMan()->showPreferencesPane();
    BOOST_TEST(pane->isVisible());
    BOOST_TEST(session.find("preferencesPane") == pane);
}

BOOST_AUTO_TEST_CASE(thePreferencesScript_makesItsPaneUnderThePaneItIsLoadedInto)
{
    EditorSession session;
    QZ_ViewControl* host = session.find("PagePane");
    QZ_ViewControl* own = session.find("preferencesPane");
    BOOST_REQUIRE(host && own);
    const std::string script = std::string(ZQ_DATA_FOLDER) + "/Data/Scripts/PreferencesMenu.txt";
    session.viewMan()->loadScriptFile(script.c_str(), 0, "PagePane");
    auto* loaded = dynamic_cast<QZ_ViewControl*>(host->findObject("preferencesPane"));
    BOOST_REQUIRE(loaded);
    BOOST_TEST(loaded != own);
    BOOST_TEST(loaded->getParent() == host);
    BOOST_TEST(loaded->findObject("PreferencesList"));

    std::ifstream inject(std::string(ZQ_DATA_FOLDER) + "/Data/Scripts/Inject.txt");
    std::stringstream text;
    text << inject.rdbuf();
    BOOST_TEST(text.str().find("*placeholder*") != std::string::npos);
}

// The browser's two panes: a click on a folder lists its presets, a click on a preset loads it.
struct BrowserCase
{
    const char* folder;
    const char* preset;
    const char* module;
    const char* parameter;
    float value;
};
const BrowserCase kBrowserCases[] = {
    {"Pads", "Bowed Strings", "CSO1", "Wave", 3.0f},
    {"Plucks", "Square Harp", "FXU1", "Mode", 4.0f},
    {"Textures", "Crackle Drone", "CSO1", "Wave", 7.0f},
};
std::ostream& operator<<(std::ostream& out, const BrowserCase& c)
{
    return out << c.folder << "/" << c.preset;
}

BOOST_DATA_TEST_CASE(aPresetClickedInTheBrowser_isLoaded, boost::unit_test::data::make(kBrowserCases), c)
{
    EditorSession session;
    BOOST_TEST(session.clickControl("BrowseButton"));
    session.tick(2);
    auto* tree = dynamic_cast<QZ_View_PresetManager*>(session.find("_PresetFolders"));
    auto* list = dynamic_cast<QZ_View_PresetSelector*>(session.find("_ModulePresets"));
    BOOST_REQUIRE(tree && list);
    BOOST_REQUIRE(tree->isVisible() && list->isVisible());
    session.paint();

    BOOST_REQUIRE(session.clickBrowserRow("_PresetFolders", c.folder));
    session.tick(2);
    session.paint();
    BOOST_TEST(std::string(session.viewMan()->getViewInterface()->getCurrentPresetFolder(nullptr)->getName()) ==
               c.folder);
    BOOST_TEST(session.parameter(c.module, c.parameter) != c.value);
    BOOST_REQUIRE(session.clickBrowserRow("_ModulePresets", c.preset));
    session.tick(2);
    BOOST_TEST(session.parameter(c.module, c.parameter) == c.value);
    BOOST_TEST(std::string(session.viewMan()->getViewInterface()->getCurrentPresetName(nullptr)) == c.preset);
    BOOST_TEST(ZelquorinEditor::rms(session.renderNote(60, 0.5, 0.5)) > 1e-3);
}

// The browser's saver opens the save dialog on the current name; the preset saved there is
// listed in the current folder and loads again.
BOOST_AUTO_TEST_CASE(aPresetSavedFromTheBrowser_isListedInTheCurrentFolder)
{
    using namespace QZ_Platform;
    EditorSession session;
    openBrowserAt(session, "Keys");
    BOOST_REQUIRE(session.clickBrowserRow("_ModulePresets", "Comb Piano"));
    session.tick(2);
    BOOST_TEST(!Dialogs::findOpen(kDialogSavePreset));

    BOOST_TEST(session.clickControl("PresetSave"));
    Dialog* dialog = Dialogs::findOpen(kDialogSavePreset);
    BOOST_REQUIRE(dialog);
    BOOST_TEST(dialog->itemText(kDialogItemText) == "Comb Piano");
    dialog->setItemText(kDialogItemText, "Comb Piano Soft");
    BOOST_TEST(Dialogs::press(dialog, kDialogItemOk));
    session.tick(4);
    session.paint();
    BOOST_TEST(!Dialogs::findOpen(kDialogSavePreset));
    // Saved in the user's presets folder, never in the data folder beside the library.
    const std::string data = ZelquorinEditor::installDataFolder(ZQ_DATA_FOLDER, runFolder().string());
    BOOST_TEST(std::filesystem::exists(runFolder().string() + "/zavo/Presets/Zelquorin/Keys/Comb Piano Soft.zqp"));
    BOOST_TEST(!std::filesystem::exists(data + "/Presets/Zelquorin/Keys/Comb Piano Soft.zqp"));

    BOOST_REQUIRE(session.clickBrowserRow("_ModulePresets", "Comb Piano Soft"));
    session.tick(2);
    BOOST_TEST(std::string(session.viewMan()->getViewInterface()->getCurrentPresetName(nullptr)) ==
               "Comb Piano Soft");
    BOOST_TEST(session.parameter("ENV1", "Dec") == 55.0f);
}

// Save as: every place that names the preset (the header, the status line, the state the host
// saves) names the new preset as soon as the dialog closes, not at the next change.
BOOST_AUTO_TEST_CASE(aPresetSavedUnderANewName_isNamedByTheHeaderAndTheStatusLineAtOnce)
{
    using namespace QZ_Platform;
    EditorSession session;
    auto* status = dynamic_cast<QZ_View_InfoDisplay*>(session.find("StatusLine"));
    auto* header = dynamic_cast<QZ_View_Label*>(session.find("PresetNameLabel"));
    BOOST_REQUIRE(status && header);
    auto headerText = [&] {
        const char* shown = header->getLongTextSize() > QZ_View_Label::kShortTextLimit ? header->getLongText()
                                                                                      : header->getText();
        return std::string(shown ? shown : "");
    };
    openBrowserAt(session, "Keys");
    BOOST_REQUIRE(session.clickBrowserRow("_ModulePresets", "Comb Piano"));
    session.tick(12);
    BOOST_REQUIRE(status->getPresetName());
    BOOST_TEST(std::string(status->getPresetName()) == "Comb Piano");
    BOOST_TEST(headerText() == "Comb Piano.zqp");

    BOOST_TEST(session.clickControl("PresetSave"));
    Dialog* dialog = Dialogs::findOpen(kDialogSavePreset);
    BOOST_REQUIRE(dialog);
    dialog->setItemText(kDialogItemText, "Comb Piano Bright");
    BOOST_TEST(Dialogs::press(dialog, kDialogItemOk));
    session.tick(2);
    session.paint();
    BOOST_TEST(headerText() == "Comb Piano Bright.zqp");
    BOOST_REQUIRE(status->getPresetName());
    BOOST_TEST(std::string(status->getPresetName()) == "Comb Piano Bright");
    // At rest the status line shows that name, not a parameter's.
    BOOST_TEST(status->getShowCountdown() == 0);
    char stateName[256] = {};
    session.audioMan()->getPresetName(stateName, sizeof stateName);
    BOOST_TEST(std::string(stateName) == "Comb Piano Bright");
    std::filesystem::remove(runFolder().string() + "/zavo/Presets/Zelquorin/Keys/Comb Piano Bright.zqp");
}

// A name beginning with an accented capital ("Été Chœur", Windows-1252): the header and the
// status line draw that capital whole, accent included, inside their boxes. The capital's
// inked rows there are as many as a plain drawing of it alone at the same size has.
struct AccentBox
{
    const char* control;
    // The box's border, which is not text.
    int border;
    // The size the control draws the name at, from its font size.
    float (*drawnSize)(QZ_ViewControl*);
};
float fontSizeOf(QZ_ViewControl* control)
{
    auto* font = dynamic_cast<QZ_FontControl*>(control);
    return font ? font->getFontSize() : 0.0f;
}
float bigFontSizeOf(QZ_ViewControl* control)
{
    QZ_PropertyDescriptor table[kQZ_MaxProperties];
    const int n = control->getProperties(table);
    for (int i = 0; i < n; ++i)
        if (std::string(table[i].name) == "bigFontScale")
            return *static_cast<float*>(table[i].value) * fontSizeOf(control);
    return 0.0f;
}
const AccentBox kAccentBoxes[] = {
    {"PresetNameLabel", 0, &fontSizeOf},
    // A short name is drawn big.
    {"StatusLine", 1, &bigFontSizeOf},
};
std::ostream& operator<<(std::ostream& out, const AccentBox& c)
{
    return out << c.control;
}

// Rows from the first to the last at least half inked of a letter drawn alone at that size,
// antialiased as the editor draws text.
int inkedRowsAlone(const char* letter, float size)
{
    QZ_AGG_Context alone(80, 80);
    alone.setTextOversampling(true);
    alone.setFontSize(size);
    alone.beginPaint();
    QZ_Rect r{10.0f, 10.0f, 60.0f, 60.0f};
    alone.drawText(letter, &r, 0, 0);
    int top = -1, bottom = -1;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x)
            if (alone.getPixel(x, y).a >= 128)
            {
                top = top < 0 ? y : top;
                bottom = y;
            }
    return top < 0 ? 0 : bottom - top + 1;
}

// The text inside a box of the window: a pixel is inked when it is at least half as far from
// the box's own colour (its commonest) as the text's colour (the farthest) is.
class BoxInk
{
public:
    BoxInk(Session& session, int x, int y, int w, int h) : session(session), x(x), y(y), w(w), h(h)
    {
        std::map<std::uint32_t, int> counts;
        for (int py = y; py < y + h; ++py)
            for (int px = x; px < x + w; ++px)
                ++counts[colourAt(px, py)];
        background = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                         return a.second < b.second;
                     })->first;
        for (int py = y; py < y + h; ++py)
            for (int px = x; px < x + w; ++px)
                textDistance = std::max(textDistance, distance(px, py));
    }
    bool inked(int px, int py) const { return textDistance > 150 && 2 * distance(px, py) >= textDistance; }
    // The leftmost inked column, or -1.
    int left() const
    {
        for (int px = x; px < x + w; ++px)
            for (int py = y; py < y + h; ++py)
                if (inked(px, py))
                    return px;
        return -1;
    }
    // The first and last inked rows within those columns.
    void rows(int fromX, int toX, int& top, int& bottom) const
    {
        top = bottom = -1;
        for (int py = y; py < y + h; ++py)
            for (int px = fromX; px < toX; ++px)
                if (inked(px, py))
                {
                    top = top < 0 ? py : top;
                    bottom = py;
                }
    }

private:
    std::uint32_t colourAt(int px, int py) const
    {
        const auto p = session.window().pixel(px, py);
        return (std::uint32_t(p.r) << 16) | (std::uint32_t(p.g) << 8) | p.b;
    }
    int distance(int px, int py) const
    {
        const std::uint32_t p = colourAt(px, py);
        int d = 0;
        for (int shift : {0, 8, 16})
            d += std::abs(int((p >> shift) & 0xFF) - int((background >> shift) & 0xFF));
        return d;
    }
    Session& session;
    int x, y, w, h;
    std::uint32_t background = 0;
    int textDistance = 0;
};

BOOST_DATA_TEST_CASE(anAccentedCapitalOfThePresetName_isDrawnWholeInsideItsBox,
                     boost::unit_test::data::make(kAccentBoxes), c)
{
    using namespace QZ_Platform;
    const std::string name = "\xC9t\xE9 Ch\x9Cur";
    EditorSession session;
    openBrowserAt(session, "Keys");
    BOOST_TEST(session.clickControl("PresetSave"));
    Dialog* dialog = Dialogs::findOpen(kDialogSavePreset);
    BOOST_REQUIRE(dialog);
    dialog->setItemText(kDialogItemText, name);
    BOOST_TEST(Dialogs::press(dialog, kDialogItemOk));
    session.tick(2);
    BOOST_TEST(session.clickControl("BrowseButton"));
    // Past any info the status line shows for a while: at rest it names the preset.
    session.tick(QZ_View_InfoDisplay::kInfoTicks + 10);
    session.paint();

    QZ_ViewControl* box = session.find(c.control);
    BOOST_REQUIRE(box);
    int x, y, w, h;
    BOOST_REQUIRE(session.windowRect(box, x, y, w, h));
    const BoxInk ink(session, x + c.border, y + c.border, w - 2 * c.border, h - 2 * c.border);
    const float size = c.drawnSize(box);
    BOOST_REQUIRE(size > 0.0f);
    // The capital is the text's first letter: its columns run from the text's leftmost ink
    // for less than its width, short of the next letter.
    const int left = ink.left();
    BOOST_REQUIRE(left >= 0);
    int top = 0, bottom = 0;
    ink.rows(left, left + int(size * 0.5f), top, bottom);
    BOOST_TEST(bottom - top + 1 == inkedRowsAlone("\xC9", size),
               "the capital has rows " << top - y << " to " << bottom - y << " of its box");
    // The file's name on the disk is UTF-8.
    std::filesystem::remove(runFolder().string() + "/zavo/Presets/Zelquorin/Keys/\xC3\x89t\xC3\xA9 Ch\xC5\x93ur.zqp");
}

// The header's buttons open and close the MIDI learn pane and the assignment table.
struct OverlayCase
{
    const char* button;
    const char* overlay;
};
const OverlayCase kOverlays[] = {{"LearnButton", "MidiLearnPane"},
                                 {"AssignButton", "MidiAssignOVL"},
                                 {"SettingsButton", "preferencesPane"},
                                 {"BrowseButton", "PresetBrowserOVL"}};
std::ostream& operator<<(std::ostream& out, const OverlayCase& c)
{
    return out << c.button;
}

BOOST_DATA_TEST_CASE(anOverlayButton_showsItsOverlay_andASecondPressHidesIt, boost::unit_test::data::make(kOverlays), c)
{
    EditorSession session;
    QZ_ViewControl* overlay = session.find(c.overlay);
    BOOST_REQUIRE(overlay);
    BOOST_TEST(!overlay->isVisible());
    BOOST_TEST(session.clickControl(c.button));
    session.tick(2);
    BOOST_TEST(overlay->isVisible());
    BOOST_TEST(session.clickControl(c.button));
    session.tick(2);
    BOOST_TEST(!overlay->isVisible());
}

// The header's action buttons ("<", ">", Undo, Redo) light while pressed and go dark again once
// the pointer has let go, after a single click and after a quick second click (which the
// window reports as a double click): none stays lit as if it were a switch.
BOOST_DATA_TEST_CASE(anActionButton_goesDarkAfterItsClick,
                     boost::unit_test::data::make({"PrevPresetButton", "NextPresetButton", "UndoButton", "RedoButton"}),
                     name)
{
    EditorSession session;
    auto* button = dynamic_cast<QZ_View_Button*>(session.find(name));
    BOOST_REQUIRE(button);
    BOOST_TEST(button->getActionId() != 0u);
    BOOST_TEST(!button->isOn());
    int x, y, w, h;
    BOOST_REQUIRE(session.windowRect(button, x, y, w, h));
    session.window().mouseDown(x + w / 2, y + h / 2);
    BOOST_TEST(button->isOn());
    session.window().up(x + w / 2, y + h / 2);
    session.window().move(x + w / 2, y + h + 40);
    session.tick(4);
    BOOST_TEST(!button->isOn());

    session.window().mouseDown(x + w / 2, y + h / 2);
    session.window().up(x + w / 2, y + h / 2);
    session.window().doubleClick(x + w / 2, y + h / 2);
    session.window().up(x + w / 2, y + h / 2);
    session.window().move(x + w / 2, y + h + 40);
    session.tick(4);
    BOOST_TEST(!button->isOn());
}

// The assignment table's "Add" button, where the skin lays it out, opens a row for a new
// assignment.
BOOST_AUTO_TEST_CASE(theAssignmentTablesAddButton_opensARowForANewAssignment)
{
    EditorSession session;
    BOOST_TEST(session.clickControl("AssignButton"));
    session.tick(2);
    auto* table = dynamic_cast<QZ_View_MidiAssignMenu*>(session.find("MidiAssignMenu"));
    BOOST_REQUIRE(table);
    BOOST_REQUIRE(table->isVisible());
    session.paint();
    BOOST_TEST(!table->isNewRowShown());
    int x, y, w, h;
    session.windowRect(table, x, y, w, h);
    const QZ_Rect add = table->getAddButton();
    session.click(x + int(add.x + add.w / 2), y + int(table->getHeaderOffsetY() + add.y + add.h / 2));
    BOOST_TEST(table->isNewRowShown());
}

BOOST_AUTO_TEST_CASE(whileTheLearnPaneIsShown_aPressOnAKnobStartsLearnForItsParameter)
{
    EditorSession session;
    BOOST_TEST(session.clickControl("LearnButton"));
    session.tick(2);
    auto* pane = dynamic_cast<QZ_View_MidiLearnPane*>(session.find("MidiLearnPane"));
    BOOST_REQUIRE(pane);
    BOOST_REQUIRE(pane->isVisible());
    QZ_ViewControl* knob = session.find("CSO1Tune");
    BOOST_REQUIRE(knob && knob->getParamInfo(0));
    const float tune = session.parameter("CSO1", "Tune");
    BOOST_TEST(!session.viewMan()->isMidiLearnTarget(knob->getParamInfo(0)->ParamID));
    BOOST_TEST(session.clickControl("CSO1Tune"));
    BOOST_TEST(session.viewMan()->isMidiLearnTarget(knob->getParamInfo(0)->ParamID));
    // The knob itself is not operated.
    BOOST_TEST(session.parameter("CSO1", "Tune") == tune);

    // The page strip stays usable through the pane.
    choosePage(session, 3);
    BOOST_TEST(session.find("EnvPage")->isVisible());

    // Hiding the pane cancels the learn.
    BOOST_TEST(session.clickControl("LearnButton"));
    session.tick(2);
    BOOST_TEST(!pane->isVisible());
    BOOST_TEST(!session.viewMan()->isMidiLearnTarget(knob->getParamInfo(0)->ParamID));
}

// The keyboard shows the notes the voice circuit holds; the meters show the output level.
BOOST_AUTO_TEST_CASE(aHeldNote_showsOnTheKeyboard_andTheOutputMetersRise)
{
    EditorSession session;
    auto* keyboard = dynamic_cast<QZ_View_Keyboard*>(session.find("Keyboard"));
    auto* vu = dynamic_cast<QZ_View_Meter*>(session.find("OutVUMeter"));
    auto* peak = dynamic_cast<QZ_View_Meter*>(session.find("OutPeakMeter"));
    BOOST_REQUIRE(keyboard && vu && peak);
    session.renderSilence(0.2);
    session.tick(8);
    BOOST_TEST(!keyboard->isHeld(64));
    const float quiet = vu->getValue();

    // No release: the note is still held.
    session.renderNote(64, 0.3, 0.0);
    session.tick(8);
    BOOST_TEST(keyboard->isHeld(64));
    BOOST_TEST(!keyboard->isHeld(65));
    BOOST_TEST(vu->getValue() > quiet + 10.0f, "quiet " << quiet << ", playing " << vu->getValue());
    BOOST_TEST(peak->getValue() > quiet + 10.0f);
}

// The status line: the product's name at rest, the parameter a knob turns while it turns, and
// the name of a preset loaded from the browser.
BOOST_AUTO_TEST_CASE(theStatusLine_showsTheTurnedParameter_thenTheLoadedPreset)
{
    EditorSession session;
    auto* status = dynamic_cast<QZ_View_InfoDisplay*>(session.find("StatusLine"));
    BOOST_REQUIRE(status);
    session.tick(12);
    BOOST_TEST(status->getShowCountdown() == 0);
    BOOST_TEST(std::string(status->getProductText()).rfind("Zelquorin", 0) == 0, status->getProductText());

    QZ_ViewControl* knob = session.find("CSO1Tune");
    int x, y, w, h;
    session.windowRect(knob, x, y, w, h);
    session.dragFromTo(x + w / 2, y + h / 2, x + w / 2, y + h / 2 - 40);
    session.tick();
    BOOST_TEST(status->getShowCountdown() > 0);
    BOOST_TEST(status->getInfoLineIndex() == 0);
    const QZ_ViewInfoLine* line = session.viewMan()->getInfoLine(0);
    BOOST_REQUIRE(line);
    BOOST_TEST(line->source != nullptr);
    BOOST_TEST(std::string(line->title).find("Tune") != std::string::npos, line->title);
    BOOST_TEST(std::string(line->text).size() > 0u);

    openBrowserAt(session, "Plucks");
    BOOST_REQUIRE(session.clickBrowserRow("_ModulePresets", "Nylon Pluck"));
    session.tick(2);
    BOOST_REQUIRE(status->getPresetName());
    BOOST_TEST(std::string(status->getPresetName()) == "Nylon Pluck");
}

// A preset in the browser that cannot be read: the editor shows why in its message box on its
// next tick, says it in the trace, keeps the preset it had (the status line's name and the
// name the plug-in saves), and prints nothing into the host's terminal.
struct UnreadablePresetCase
{
    const char* what;
    std::string bytes; // written as "Broken.zqp" into the Plucks folders
    bool removedAfterListing;
    const char* boxTitle;
};
std::ostream& operator<<(std::ostream& out, const UnreadablePresetCase& c)
{
    return out << c.what;
}
std::string noiseBytes()
{
    std::string bytes;
    std::uint32_t x = 89;
    for (int i = 0; i < 1200; ++i)
    {
        x = x * 1664525u + 1013904223u;
        bytes.push_back(char(x >> 24));
    }
    return bytes;
}
const UnreadablePresetCase kUnreadablePresets[] = {
    {"empty", "", false, "Preset not loaded"},
    {"random bytes", noiseBytes(), false, "Preset not loaded"},
    {"gone from the disk after listing", "Sus=1\n", true, "zavo Error 3"},
};

BOOST_DATA_TEST_CASE(anUnreadablePresetPickedInTheBrowser_isShownInAMessageBox_andKeepsThePreset,
                     boost::unit_test::data::make(kUnreadablePresets), c)
{
    namespace fs = std::filesystem;
    EditorSession session;
    auto* status = dynamic_cast<QZ_View_InfoDisplay*>(session.find("StatusLine"));
    BOOST_REQUIRE(status);
    // The other cases of this program share the folders: the file goes again, whatever happens.
    struct Written
    {
        std::vector<fs::path> files;
        ~Written()
        {
            std::error_code ignored;
            for (const fs::path& file : files)
                fs::remove(file, ignored);
        }
    } broken;
    for (const auto& entry : fs::recursive_directory_iterator(runFolder().string()))
        if (entry.is_directory() && entry.path().filename() == "Plucks")
        {
            broken.files.push_back(entry.path() / "Broken.zqp");
            std::ofstream(broken.files.back(), std::ios::binary) << c.bytes;
        }
    BOOST_REQUIRE(!broken.files.empty());
    openBrowserAt(session, "Plucks");
    BOOST_REQUIRE(session.clickBrowserRow("_ModulePresets", "Nylon Pluck"));
    session.tick(2);
    session.paint();
    if (c.removedAfterListing)
        for (const fs::path& file : broken.files)
            fs::remove(file);

    BOOST_TEST(!session.viewMan()->getCurrentMessageBox());
    QZ_FileNotices::rearm();
    TraceCapture trace;
    bool clicked = false;
    std::string printedOut, printedErr;
    {
        DescriptorCapture out(1);
        DescriptorCapture err(2);
        clicked = session.clickBrowserRow("_ModulePresets", "Broken");
        session.tick(2);
        printedOut = out.text();
        printedErr = err.text();
    }
    BOOST_REQUIRE(clicked);
    BOOST_TEST(printedOut == "");
    BOOST_TEST(printedErr == "");
    QZ_View_IModalMessageBox* box = session.viewMan()->getCurrentMessageBox();
    BOOST_TEST_REQUIRE(box);
    BOOST_TEST(std::string(box->getTitle()) == c.boxTitle);
    BOOST_TEST(trace.contains(box->getMessage()));
    BOOST_TEST(std::string(box->getMessage()).find("Broken") != std::string::npos, box->getMessage());
    BOOST_REQUIRE(status->getPresetName());
    BOOST_TEST(std::string(status->getPresetName()) == "Nylon Pluck");
    char stateName[256] = {};
    session.audioMan()->getPresetName(stateName, sizeof stateName);
    BOOST_TEST(std::string(stateName) == "Nylon Pluck");
    // Its OK closes it.
    auto* shown = dynamic_cast<QZ_View_BaseModalMessageBox*>(box);
    BOOST_TEST_REQUIRE(shown);
    int x = 0, y = 0, w = 0, h = 0;
    BOOST_TEST_REQUIRE(session.windowRect(shown->getConfirmButton(), x, y, w, h));
    session.click(x + w / 2, y + h / 2);
    session.tick(2);
    BOOST_TEST(!session.viewMan()->getCurrentMessageBox());
}

// While a knob turns, the status line shows the module on its first line and the parameter's
// name on its second; the second line is drawn whole inside the box, descenders included.
BOOST_AUTO_TEST_CASE(theStatusLine_drawsTheTouchedParametersNameWholeInsideItsBox)
{
    EditorSession session;
    // Past the hold-off of the preset name shown at opening.
    session.tick(12);
    choosePage(session, 3);
    QZ_ViewControl* knob = session.find("ENV1Dec");
    QZ_ViewControl* status = session.find("StatusLine");
    BOOST_REQUIRE(knob && status);
    int x, y, w, h;
    BOOST_REQUIRE(session.windowRect(knob, x, y, w, h));
    session.dragFromTo(x + w / 2, y + h / 2, x + w / 2, y + h / 2 - 10);
    session.tick();
    const QZ_ViewInfoLine* line = session.viewMan()->getInfoLine(0);
    BOOST_REQUIRE(line);
    BOOST_TEST(std::string(line->title) == "Decay");
    session.paint();

    BOOST_REQUIRE(session.windowRect(status, x, y, w, h));
    // The left half holds the two left-aligned lines; the box's own colour is its commonest.
    std::map<std::uint32_t, int> counts;
    auto colourAt = [&](int px, int py) {
        const auto c = session.window().pixel(px, py);
        return (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b;
    };
    for (int py = y + 1; py < y + h - 1; ++py)
        for (int px = x + 1; px < x + w / 2; ++px)
            ++counts[colourAt(px, py)];
    const std::uint32_t box =
        std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
    auto isText = [&](int px, int py) {
        const std::uint32_t c = colourAt(px, py);
        int d = 0;
        for (int shift : {0, 8, 16})
            d += std::abs(int((c >> shift) & 0xFF) - int((box >> shift) & 0xFF));
        return d > 90;
    };
    int lowest = -1, rowsBelowMiddle = 0;
    for (int py = y + 1; py < y + h - 1; ++py)
    {
        bool any = false;
        for (int px = x + 1; px < x + w / 2; ++px)
            any = any || isText(px, py);
        if (any)
        {
            lowest = py;
            rowsBelowMiddle += py > y + h / 2 ? 1 : 0;
        }
    }
    BOOST_TEST(rowsBelowMiddle >= 5, "the second line has " << rowsBelowMiddle << " rows below the middle");
    BOOST_TEST(lowest <= y + h - 3, "text reaches row " << lowest - y << " of a box " << h << " high");
}

// A press on the keyboard sends its key's note and velocity to the voice circuit's remote
// note, a drag glides to the next key, and the release ends the note.
BOOST_AUTO_TEST_CASE(aPressOnTheKeyboard_playsTheKey_aDragGlides_andTheReleaseEndsTheNote)
{
    EditorSession session;
    auto* keyboard = dynamic_cast<QZ_View_Keyboard*>(session.find("Keyboard"));
    BOOST_REQUIRE(keyboard);
    int x, y, w, h;
    session.windowRect(keyboard, x, y, w, h);
    session.paint();
    // A white key low on the keyboard, a black key further up, and the white key beside it.
    const QZ_Point points[] = {{float(x + 30), float(y + h - 6)},
                               {float(x + 3 * w / 5), float(y + 20)},
                               {float(x + 3 * w / 5), float(y + h - 4)}};
    int notes[3], velocities[3];
    for (int i = 0; i < 3; ++i)
    {
        keyboard->keyAt(points[i], &notes[i], &velocities[i]);
        BOOST_TEST_REQUIRE(notes[i] >= 36);
        BOOST_TEST(velocities[i] > 0);
    }
    BOOST_TEST(notes[1] != notes[2]);

    session.window().mouseDown(int(points[0].x), int(points[0].y), 0);
    BOOST_TEST(session.parameter("VCC", "RNote") == float(notes[0]));
    BOOST_TEST(session.parameter("VCC", "RVel") == float(velocities[0]));
    session.window().up(int(points[0].x), int(points[0].y));
    BOOST_TEST(session.parameter("VCC", "RNote") == float(notes[0]));
    BOOST_TEST(session.parameter("VCC", "RVel") == 0.0f);

    session.window().mouseDown(int(points[1].x), int(points[1].y), 0);
    BOOST_TEST(session.parameter("VCC", "RNote") == float(notes[1]));
    BOOST_TEST(session.parameter("VCC", "RVel") == float(velocities[1]));
    session.window().drag(int(points[2].x), int(points[2].y));
    BOOST_TEST(session.parameter("VCC", "RNote") == float(notes[2]));
    BOOST_TEST(session.parameter("VCC", "RVel") == float(velocities[2]));
    session.window().up(int(points[2].x), int(points[2].y));
    BOOST_TEST(session.parameter("VCC", "RVel") == 0.0f);
}

// A press on the keyboard is heard: the voice circuit plays its remote note, and the
// release lets it die away.
BOOST_AUTO_TEST_CASE(aPressOnTheKeyboard_isHeard_andItsReleaseFallsSilent)
{
    EditorSession session;
    auto* keyboard = dynamic_cast<QZ_View_Keyboard*>(session.find("Keyboard"));
    BOOST_REQUIRE(keyboard);
    int x, y, w, h;
    session.windowRect(keyboard, x, y, w, h);
    session.paint();
    BOOST_TEST(ZelquorinEditor::rms(session.renderSilence(0.3)) < 1e-6);

    const int px = x + 30;
    const int py = y + h - 6;
    session.window().mouseDown(px, py, 0);
    const double pressed = ZelquorinEditor::rms(session.renderSilence(0.3));
    BOOST_TEST(pressed > 1e-3);
    session.tick(4);
    BOOST_TEST(keyboard->isHeld(static_cast<int>(session.parameter("VCC", "RNote"))));

    session.window().up(px, py);
    session.renderSilence(3.0);
    const double released = ZelquorinEditor::rms(session.renderSilence(0.3));
    BOOST_TEST(released < pressed * 0.001, "pressed " << pressed << ", released " << released);
    session.tick(4);
    BOOST_TEST(!keyboard->isHeld(static_cast<int>(session.parameter("VCC", "RNote"))));
}

// A switch's value display names the switch's value and follows it.
BOOST_AUTO_TEST_CASE(aSwitchsValueDisplay_followsTheSwitch)
{
    EditorSession session;
    auto* display = dynamic_cast<QZ_View_Display*>(session.find("CSO1WaveVal"));
    QZ_ViewControl* knob = session.find("CSO1Wave");
    BOOST_REQUIRE(display && knob);
    BOOST_TEST(display->getParamInfo(0) == knob->getParamInfo(0));
    const float before = display->getShownValue();
    BOOST_TEST(before == session.parameter("CSO1", "Wave"));
    int x, y, w, h;
    session.windowRect(knob, x, y, w, h);
    session.dragFromTo(x + w / 2, y + h / 2, x + w / 2, y + h / 2 - 60);
    session.tick(4);
    BOOST_TEST(session.parameter("CSO1", "Wave") > before);
    BOOST_TEST(display->getShownValue() == session.parameter("CSO1", "Wave"));
    BOOST_TEST(display->getValueNameCount() > 7);
    BOOST_TEST(display->getValueName());
}

// The Save Preset, Enter Text and Preset exists dialogs on a real display, measured with the
// font the editor draws them in: every text fits its box, wrapped over no more lines than its
// template gives it, and no box runs over another or out of the dialog.
BOOST_AUTO_TEST_CASE(theDesktopDialogs_textsFitTheirBoxesInTheEditorsFont)
{
    EditorSession session;
    QZ_Platform::SurfacePainter& painter = session.platformWindow()->surfacePainter();
    for (const QZ_Platform::DialogTemplate& t : QZ_Platform::kDialogTemplates)
    {
        BOOST_TEST_CONTEXT(t.caption << " (" << t.id << ")")
        {
            const QZ_Platform::X11::DesktopDialogLayout layout = QZ_Platform::X11::layoutDesktopDialog(t, painter);
            BOOST_TEST_REQUIRE(int(layout.items.size()) == t.itemCount);
            BOOST_TEST(layout.width >= t.width * 3 / 2);
            BOOST_TEST(layout.height >= t.height * 13 / 8);
            const QZ_Platform::PixelRect dialog{0, 0, layout.width, layout.height};
            for (int i = 0; i < t.itemCount; ++i)
            {
                const QZ_Platform::X11::DesktopDialogItem& item = layout.items[std::size_t(i)];
                BOOST_TEST_CONTEXT(t.items[i].text)
                {
                    BOOST_TEST((QZ_Platform::intersectRects(item.box, dialog) == item.box));
                    for (int j = 0; j < i; ++j)
                        BOOST_TEST(QZ_Platform::intersectRects(item.box, layout.items[std::size_t(j)].box).empty());
                    if (item.kind == QZ_Platform::DialogItemKind::Text)
                    {
                        BOOST_TEST(int(item.lines.size()) <= t.items[i].lines);
                        BOOST_TEST(item.box.height >= int(item.lines.size()) * layout.lineHeight);
                        std::string joined;
                        for (const std::string& line : item.lines)
                        {
                            BOOST_TEST(painter.textWidth(line) < item.box.width, line);
                            joined += (joined.empty() ? "" : " ") + line;
                        }
                        BOOST_TEST(joined == t.items[i].text);
                    }
                    if (item.kind == QZ_Platform::DialogItemKind::Button ||
                        item.kind == QZ_Platform::DialogItemKind::DefaultButton)
                        BOOST_TEST(painter.textWidth(t.items[i].text) < item.box.width);
                }
            }
        }
    }

    // Why a name is refused fits the one line where the dialog asks for it.
    QZ_ViewControl* folders = session.find("_PresetFolders");
    BOOST_TEST_REQUIRE(folders);
    const char* const reasons[] = {QZ_PresetName::typedNameProblem("...."), QZ_PresetName::typedNameProblem(".a"),
                                   QZ_PresetName::typedNameProblem("a\nb"), folders->textInputProblem("a/b"),
                                   folders->textInputProblem("new"), folders->textInputProblem("")};
    for (const int id : {QZ_Platform::kDialogSavePreset, QZ_Platform::kDialogEnterTextLine})
    {
        const QZ_Platform::X11::DesktopDialogLayout layout =
            QZ_Platform::X11::layoutDesktopDialog(*QZ_Platform::Dialogs::findTemplate(id), painter);
        const auto prompt = std::find_if(layout.items.begin(), layout.items.end(),
                                         [](const auto& item) { return item.id == QZ_Platform::kDialogItemPrompt; });
        BOOST_TEST_REQUIRE((prompt != layout.items.end()));
        BOOST_TEST(prompt->box.height >= layout.lineHeight);
        for (const char* reason : reasons)
        {
            BOOST_TEST_REQUIRE(reason);
            BOOST_TEST(painter.textWidth(reason) < prompt->box.width, reason);
        }
    }
}

BOOST_AUTO_TEST_SUITE_END()
