// The view manager: construction, the steps of initialisation and the hooks later layers fill in.
#include "FakeViewInterface.h"
#include "TestSupport.h"
#include "QZ_Colour.h"
#include "QZ_Graphic.h"
#include "QZ_PreferencesView.h"
#include "QZ_ViewControl.h"
#include "QZ_ViewMan.h"
#include "QZ_View_ControlsRegistrar.h"
#include "QZ_View_IModalMessageBox.h"
#include "QZ_View_ModalMessageBox.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using TestSupport::TraceCapture;

namespace
{
// A view manager that records the hooks later layers fill in.
class ProbeViewMan : public QZ_ViewMan
{
public:
    using QZ_ViewMan::QZ_ViewMan;

    // Records the key and reports it as handled without calling the base class, so the tests see
    // exactly what message 65 decodes to.
    bool handleKeyEvent(int key, std::uint32_t modifiers) override
    {
        keys.push_back({key, static_cast<int>(modifiers)});
        return true;
    }
    // Counts the call and still lets the base class apply the scale, because the scale tests read
    // the result back.
    void setScale(float s) override
    {
        ++setScaleCalls;
        QZ_ViewMan::setScale(s);
    }
    // Only notes the index and loads nothing, so a test can request a script number without having
    // a file for it.
    void loadSetupFile(int index) override { loadedScripts.push_back(index); }
    void loadDefaults() override
    {
        ++loadDefaultsCalls;
        QZ_ViewMan::loadDefaults();
    }
    // Notes the path and the editable flag as one text such as /s/EditorSetup.txt|0, with an empty
    // path for null, and then really tries to load it.
    bool loadScriptFile(const char* path, int editable, const char* placeholder) override
    {
        scripts.push_back(std::string(path ? path : "") + "|" + std::to_string(editable));
        return QZ_ViewMan::loadScriptFile(path, editable, placeholder);
    }
    // Only counts, so onTimer can be run without anything to draw on.
    void draw(const QZ_Rect*) override { ++draws; }

    std::vector<std::pair<int, int>> keys;
    std::vector<int> loadedScripts;
    std::vector<std::string> scripts;
    int setScaleCalls = 0;
    int loadDefaultsCalls = 0;
    int draws = 0;
};

// A core with the PCore parameters the view manager reads.
struct Core : FakeViewInterface
{
    int uiOpens;
    int updateComplex;
    Core(float gScale = 0.0f, bool withScale = true)
    {
        // The counter starts at 4 so that the tests can tell the value read on opening, 4, from
        // the value written back, 5.
        uiOpens = addParameter("PCore", "UI_op", 4.0f);
        updateComplex = addParameter("PCore", "updCplx", 0.0f, k_complex, 0, 4);
        if (withScale)
            addParameter("PCore", "GScale", gScale, k_integer, -3, 10);
    }
};

// Describes a product by name with the skin editor off. strncpy pads a short name with zeros and
// stops one byte before the end of the field. Tests use product names of their own because records
// and stored preferences are kept per name.
QZ_ProcessDescription product(const char* name)
{
    QZ_ProcessDescription d;
    std::strncpy(d.productName, name, sizeof d.productName - 1);
    d.editorFlag = 0;
    return d;
}

// Counts what reaches it through the view manager's host.
class Listener : public QZ_GuiObject
{
public:
    // The extra kind goes into the message mask before setHost makes the object reachable, so no
    // message can arrive under the incomplete mask.
    explicit Listener(QZ_ViewMan* v, std::int32_t extraKind = 0) : QZ_GuiObject(v)
    {
        messageMask |= extraKind;
        setHost(v->getObjectHost());
    }
    // Notes the type of each message before passing it to the base class. Message 99 is a pass of
    // the image loader: its data is a counter, and a receiver with work left adds 1 to it to ask
    // for another pass.
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override
    {
        received.push_back(type);
        if (type == 99)
        {
            // The thread is kept to show where the pass runs, which must be the GUI thread and not
            // the loader's own.
            threads.push_back(std::this_thread::get_id());
            if (pending > 0)
            {
                --pending;
                *static_cast<std::int32_t*>(data) += 1;
            }
        }
        QZ_GuiObject::receiveMessage(sender, type, value, data);
    }
    std::vector<int> received;
    std::vector<std::thread::id> threads;
    // The number of passes for which this listener still reports work. With 0 it hears a pass but
    // leaves the counter alone.
    int pending = 0;
};

// A message box without a window. Its buttons only mark it as done, and the log shows when the
// view manager shows and deletes it.
class Box : public QZ_View_IModalMessageBox
{
public:
    // With initOk false the box stands for one that cannot be set up, which the view manager must
    // drop without showing.
    Box(std::vector<std::string>& log, const char* name, bool initOk = true) : log(log), name(name), initOk(initOk) {}
    ~Box() override { log.push_back(name + " deleted"); }
    bool init() override { return initOk; }
    void show() override { log.push_back(name + " shown"); }
    bool isDone() override { return done; }
    void onConfirmButtonClicked() override { done = true; }
    void onAbortButtonClicked() override { done = true; }
    void onDisagreeButtonClicked() override { done = true; }
    void close() override { done = true; }
    // Held by reference and used in the destructor, so the log has to outlive the view manager
    // that deletes the box. The test therefore declares the log first.
    std::vector<std::string>& log;
    std::string name;
    bool initOk;
    bool done = false;
};

// A graphic that draws nothing and exists only to be found by its name and theme.
class TestGraphic : public QZ_Graphic
{
public:
    TestGraphic(QZ_ViewMan* v, const char* text, int theme) : QZ_Graphic(v, theme) { setName(text); }
    void drawState(QZ_Context*, const QZ_Rect&, float, float, float, QZ_Colour*, QZ_Colour*) override {}
};

// The two types stand at namespace scope because a TypedControl keeps just a pointer to its type.
// The type is what getRack uses to recognise a rack on its way up.
ControlTypeInfo rackType{"Rack", 100, 100, 0, nullptr, nullptr, 0};
ControlTypeInfo paneType{"Pane", 100, 100, 0, nullptr, nullptr, 0};

// A control whose type and key handling are set from outside. The type may be null, which the
// climb in getRack has to cope with.
class TypedControl : public QZ_ViewControl
{
public:
    TypedControl(QZ_ViewMan* v, const ControlTypeInfo* t, const char* text = "c", bool keys = false)
        : QZ_ViewControl(v, QZ_Rect{0, 0, 10, 10}), type(t), keys(keys)
    {
        setName(text);
    }
    const ControlTypeInfo* getControlTypeInfo() const override { return type; }
    bool isKeyHandler() const override { return keys; }
    void receiveMessage(QZ_Object* sender, int t, int value, void* data) override
    {
        // Message 66 brings the highlighted name as its data and 1 or 0 for on or off as its
        // value, which is noted as a text such as 1:Cutoff.
        if (t == 66)
            highlights.push_back(std::to_string(value) + ":" + static_cast<const char*>(data));
        QZ_ViewControl::receiveMessage(sender, t, value, data);
    }
    const ControlTypeInfo* type;
    bool keys;
    std::vector<std::string> highlights;
};

// Shortens the loader's delays to 1 ms and restores 500 and 10 at the end. The delays are static
// and shared by all view managers, so this object is declared before them and goes after them.
struct FastLoader
{
    FastLoader() { QZ_ViewMan::setImageLoaderDelays(1, 1); }
    ~FastLoader() { QZ_ViewMan::setImageLoaderDelays(500, 10); }
};

// Polls a condition up to 2000 times with 1 ms between tries, so a failing condition gives up
// after about two seconds or a little more. If a view manager is given, its timer runs on the
// calling thread in each round, which the image loader needs to get on.
bool waitFor(const std::function<bool()>& condition, ProbeViewMan* tick = nullptr)
{
    for (int i = 0; i < 2000; ++i)
    {
        if (condition())
            return true;
        if (tick)
            tick->onTimer();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One last look, because the condition may have become true during the final tick and sleep.
    return condition();
}
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_ViewManSuite)

// --- construction ------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(construction_setsUpHostCountersAndCoreParameters)
{
    TraceCapture capture;
    Core core;
    core.setIntValue(core.updateComplex, 0);
    {
        // The view manager lives in an inner block so that the checks after it see the state once
        // the last instance is gone.
        ProbeViewMan viewMan(&core);
        BOOST_TEST(std::string(viewMan.getObjectHost()->getName()) == "ViewHost");
        BOOST_TEST(viewMan.getObjectHost()->getCapacity() == 10000);
        // The host already has one member although the test has added nothing to it.
        BOOST_TEST(viewMan.getObjectHost()->getCount() == 1);
        BOOST_TEST(core.viewMan == &viewMan);
        BOOST_TEST(viewMan.getEditorOpenCount() == 4);
        // The view manager remembers the count it found, 4, and writes the next one back to the
        // core.
        BOOST_TEST(core.value(core.uiOpens) == 5.0f);
        BOOST_TEST(viewMan.getComplexUpdateParameter() == core.updateComplex);
        BOOST_TEST(QZ_ViewMan::getNumInstances() == 1);
        BOOST_TEST(QZ_View_ControlsRegistrar::exists());
        BOOST_TEST(viewMan.getScale() == 1.0f);
        // These five ticks are counted down by onTimer, which applies the scale again on the
        // fifth.
        BOOST_TEST(viewMan.getPendingScaleTicks() == 5);
        BOOST_TEST(viewMan.getMessageMask() == 0x200);
        BOOST_TEST(capture.contains("create viewMan "));
    }
    BOOST_TEST(QZ_ViewMan::getNumInstances() == 0);
    BOOST_TEST(!QZ_View_ControlsRegistrar::exists());
}

// Both a core without the expected parameters and no core at all must be accepted. Counters and
// indices then read 0, and the host exists either way.
BOOST_AUTO_TEST_CASE(construction_withoutCoreParametersStillWorks)
{
    FakeViewInterface empty;
    ProbeViewMan viewMan(&empty);
    BOOST_TEST(viewMan.getComplexUpdateParameter() == 0);
    BOOST_TEST(viewMan.getEditorOpenCount() == 0);
    ProbeViewMan noInterface(nullptr);
    BOOST_TEST(noInterface.getObjectHost() != nullptr);
}

BOOST_AUTO_TEST_CASE(construction_insideAnotherConstructionIsReported)
{
    TraceCapture capture;
    // Creates a second view manager from inside attachViewMan, which the first one calls from its
    // own constructor, so the two constructions overlap on a single thread.
    struct Nesting : FakeViewInterface
    {
        std::unique_ptr<ProbeViewMan> inner;
        void attachViewMan(QZ_ViewMan* v) override
        {
            FakeViewInterface::attachViewMan(v);
            // The inner view manager gets no interface and so does not call attachViewMan again,
            // and the test on inner keeps a repeated call from creating another.
            if (!inner)
                inner = std::make_unique<ProbeViewMan>(nullptr);
        }
    } core;
    {
        ProbeViewMan outer(&core);
        BOOST_TEST(capture.contains("ALERT: MultiThreaded UI constrcution"));
        BOOST_TEST(QZ_ViewMan::getNumInstances() == 2);
        // The core outlives this block, and with it the inner view manager. Without the reset one
        // instance would still be counted at the final check.
        core.inner.reset();
    }
    BOOST_TEST(QZ_ViewMan::getNumInstances() == 0);
}

// --- initialize -----------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(initialize_runsItsStepsInOrder)
{
    TraceCapture capture;
    Core core;
    ProbeViewMan viewMan(&core);
    viewMan.setProcessDescription(product("Zq"));
    // The path ends in a slash on purpose: the expected paths below show where initialize adds a
    // slash of its own and where it does not.
    viewMan.setPath(QZ_ViewMan::kPathScripts, "/data/Scripts/");
    QZ_Rect bounds{0, 0, 712, 350};
    viewMan.initialize(&bounds);

    const std::string text = capture.text();
    // Trace lines in the order in which the steps must appear. Other lines may stand between them.
    const char* order[] = {"QZ_ViewMan::initialize",
                           "numInstances 1",
                           "NO INITIAL SCALE, try to load default scale",
                           "QZ_ViewMan::initialize before scanImages",
                           "QZ_ViewMan::initialize after scanThemes",
                           "QZ_ViewMan::initialize before loadSetup",
                           "QZ_ViewMan::initialize after loadSetup",
                           "QZ_ViewMan::initialize before setCurrentFolder",
                           "QZ_ViewMan::initialize after loadDefaults",
                           "QZ_ViewMan::initialize before collectPreferencesFromControls",
                           "QZ_ViewMan::initialize before QZ_Message_ViewInitialized",
                           "QZ_ViewMan::initialize after QZ_Message_ViewInitialized",
                           "QZ_ViewMan::initialize after scheduleModulatorActivityUpdate",
                           "QZ_ViewMan::initialize ended"};
    std::size_t last = 0;
    for (const char* step : order)
    {
        // Each search starts where the previous step was found, so a step that is traced too early
        // counts as missing. After a miss the position stays put and the remaining steps are still
        // checked.
        const std::size_t at = text.find(step, last);
        BOOST_TEST_INFO(step);
        BOOST_TEST(at != std::string::npos);
        if (at != std::string::npos)
            last = at;
    }
    BOOST_TEST(core.presetLocations == std::vector<std::string>{"Presets:0"});
    BOOST_TEST(core.currentFolder == "Presets");
    BOOST_TEST(core.warnCalls == 1);
    // The first editor of a product calls loadDefaults twice while it initialises. For a second
    // editor the count is 0, as the test for two editors shows.
    BOOST_TEST(viewMan.loadDefaultsCalls == 2);
    // The main setup is the script path directly followed by the product name and .txt, while the
    // other two files get a slash in front of their names.
    BOOST_TEST(std::string(viewMan.getPath(QZ_ViewMan::kPathMainSetup)) == "/data/Scripts/Zq.txt");
    BOOST_TEST(std::string(viewMan.getPath(QZ_ViewMan::kPathPreferencesMenu)) == "/data/Scripts//PreferencesMenu.txt");
    BOOST_TEST(std::string(viewMan.getPath(QZ_ViewMan::kPathInject)) == "/data/Scripts//Inject.txt");
    // The number after the bar is the editable flag. Without the skin editor the product's skin is
    // loaded as not editable.
    BOOST_TEST(viewMan.scripts == std::vector<std::string>{"/data/Scripts/Zq.txt|0"});
    BOOST_TEST(!viewMan.getEditorOption());
    BOOST_REQUIRE(viewMan.getRootControl() != nullptr);
    BOOST_TEST(viewMan.getRootControl() == viewMan.getEditRootPane());
    BOOST_TEST(std::string(viewMan.getRootControl()->getName()) == "editRootControl");
    // The edit root is a pane, shown once the skin is loaded, and out of edit mode.
    BOOST_TEST(std::string(viewMan.getRootControl()->getControlTypeInfo()->typeName) == "Pane");
    BOOST_TEST(viewMan.getRootControl()->isVisible());
    BOOST_TEST(viewMan.getRootControl()->getState() == 0u);
}

// With the skin editor on, the editor's own setup is loaded first and stays fixed, and the
// product's skin follows as editable.
BOOST_AUTO_TEST_CASE(initialize_withSkinEditorLoadsEditorSetupFirst)
{
    Core core;
    ProbeViewMan viewMan(&core);
    QZ_ProcessDescription d = product("Zq");
    d.editorFlag = 1;
    viewMan.setProcessDescription(d);
    viewMan.setPath(QZ_ViewMan::kPathScripts, "/s");
    QZ_Rect bounds{0, 0, 712, 350};
    viewMan.initialize(&bounds);
    BOOST_TEST(viewMan.getEditorOption());
    BOOST_TEST(viewMan.isEditMode());
    // The script path has no slash at its end here, so /s and Zq.txt join to /sZq.txt, while
    // EditorSetup.txt gets a slash of its own.
    BOOST_TEST(viewMan.scripts == (std::vector<std::string>{"/s/EditorSetup.txt|0", "/sZq.txt|1"}));
}

// A scale value in the core, the scale the editor must end up with, and the trace that shows which
// path was taken.
struct ScaleRow
{
    float gScale;
    float wantScale;
    const char* wantTrace;
};
std::ostream& operator<<(std::ostream& os, const ScaleRow& r) { return os << r.gScale; }
// The value is cut to a whole number and 3 is added to get the table position, where the scale is
// 0.7 + 0.1 times the position: 2 gives position 5 and 1.20, and 2.7 gives the same. A value of 0
// means that no scale was set, which leads to the default instead of straight to position 3.
const ScaleRow kScaleRows[] = {
    {-3, 0.7f, "GUIScale on init 0 -> 0.70"},
    {10, 2.0f, "GUIScale on init 13 -> 2.00"},
    {2, 1.2f, "GUIScale on init 5 -> 1.20"},
    {2.7f, 1.2f, "GUIScale on init 5 -> 1.20"},
    // Values a preset or host may hold beyond the table are ignored.
    {11, 1.0f, "GUIScale on init out of range"},
    {-4, 1.0f, "GUIScale on init out of range"},
    {1.0e9f, 1.0f, "GUIScale on init out of range"},
    {std::numeric_limits<float>::quiet_NaN(), 1.0f, "GUIScale on init out of range"},
    {0, 1.0f, "NO INITIAL SCALE, try to load default scale"},
};

BOOST_DATA_TEST_CASE(initialize_takesTheScaleFromTheCore, kScaleRows, row)
{
    TraceCapture capture;
    Core core(row.gScale);
    ProbeViewMan viewMan(&core);
    viewMan.setProcessDescription(product("ScaleTest"));
    QZ_Rect bounds{0, 0, 712, 350};
    viewMan.initialize(&bounds);
    BOOST_TEST(std::fabs(viewMan.getScale() - row.wantScale) < 1e-6f);
    // The inverse scale has to change together with the scale, so their product must stay 1 in
    // every row.
    BOOST_TEST(std::fabs(viewMan.getInverseScale() * viewMan.getScale() - 1.0f) < 1e-6f);
    BOOST_TEST_INFO(capture.text());
    BOOST_TEST(capture.contains(row.wantTrace));
}

// Without the parameter the trace differs from that of a scale of 0, and the scale keeps its
// initial 1.
BOOST_AUTO_TEST_CASE(initialize_missingScaleParameterIsTraced)
{
    TraceCapture capture;
    Core core(0, false);
    ProbeViewMan viewMan(&core);
    QZ_Rect bounds{0, 0, 712, 350};
    viewMan.initialize(&bounds);
    BOOST_TEST(capture.contains("NO GUIScale on init"));
    BOOST_TEST(viewMan.getScale() == 1.0f);
}

BOOST_AUTO_TEST_CASE(initialize_scaleZeroFallsBackToTheStoredDefaultSize)
{
    TraceCapture capture;
    Core core(0);
    ProbeViewMan viewMan(&core);
    viewMan.setProcessDescription(product("DefaultSize"));
    // Stored before initialize, which is when the default is read. The text 150% is found at
    // position 8 of the scale table: 0.7 + 0.8 = 1.5.
    static_cast<QZ_IPreferencesStorage&>(viewMan).setPreference("AllViews", "DefaultUISize", "150%", 0, 1, 0);
    QZ_Rect bounds{0, 0, 712, 350};
    viewMan.initialize(&bounds);
    BOOST_TEST(std::fabs(viewMan.getScale() - 1.5f) < 1e-6f);
    BOOST_TEST(capture.contains("GUIScale on init by default ui scalse from prefs 8 -> 1.50"));
}

// The table has 14 entries, 0 to 13. A position past the end gives an empty text and not null, so
// a caller can use the result directly.
BOOST_AUTO_TEST_CASE(scaleTable_namesRunFrom70To200Percent)
{
    BOOST_TEST(std::string(QZ_ViewMan::getScaleName(0)) == "70%");
    BOOST_TEST(std::string(QZ_ViewMan::getScaleName(3)) == "100%");
    BOOST_TEST(std::string(QZ_ViewMan::getScaleName(13)) == "200%");
    BOOST_TEST(std::string(QZ_ViewMan::getScaleName(14)).empty());
    BOOST_TEST(QZ_ViewMan::getScaleValue(13) == 2.0f);
}

// Two editors of one product share the record that holds their preferences. The second finds it
// already filled and skips the defaults, and the record goes only with the last of them.
BOOST_AUTO_TEST_CASE(secondEditor_sharesRegistrarAndRecordAndSkipsDefaults)
{
    TraceCapture capture;
    Core core;
    // Held by pointer so that the test can close the two editors one after the other and look at
    // the state in between.
    auto first = std::make_unique<ProbeViewMan>(&core);
    first->setProcessDescription(product("Shared"));
    QZ_Rect bounds{0, 0, 712, 350};
    first->initialize(&bounds);
    Core core2;
    auto second = std::make_unique<ProbeViewMan>(&core2);
    second->setProcessDescription(product("Shared"));
    second->initialize(&bounds);
    BOOST_TEST(second->loadDefaultsCalls == 0);
    BOOST_TEST(first->getInstanceRecord() == second->getInstanceRecord());
    BOOST_TEST(first->getInstanceRecord()->instanceCount == 2);
    BOOST_TEST(capture.contains("numInstances 2"));

    first.reset();
    BOOST_TEST(capture.contains("Records Still existing: 1"));
    BOOST_TEST(QZ_View_ControlsRegistrar::exists());
    // The first editor created the shared record, yet the second must still be able to use it
    // after the first has closed.
    BOOST_TEST(second->getPreferencesView() != nullptr);
    second.reset();
    BOOST_TEST(!QZ_View_ControlsRegistrar::exists());
    BOOST_TEST(capture.contains("~QZ_ViewInstanceRecord for Shared"));
}

// Closing the last editor removes the record from memory, so a later editor can only get the
// values back from what was stored on closing.
BOOST_AUTO_TEST_CASE(lastEditorClosing_storesThePreferencesForTheNextOne)
{
    TraceCapture capture;
    QZ_Rect bounds{0, 0, 712, 350};
    {
        Core core;
        ProbeViewMan first(&core);
        first.setProcessDescription(product("StoreTest"));
        first.initialize(&bounds);
        first.setPreference("AllViews", "KeyControl", "NO", 0, 1, false);
        first.setAuthor("Someone");
    }
    BOOST_TEST(capture.contains("~QZ_ViewInstanceRecord for StoreTest"));
    Core core;
    ProbeViewMan next(&core);
    next.setProcessDescription(product("StoreTest"));
    // Still null before initialize, which proves that the value found afterwards was read back and
    // had not simply stayed in memory.
    BOOST_TEST(next.getPreference("AllViews", "KeyControl", 0) == nullptr);
    next.initialize(&bounds);
    QZ_PreferenceEntry* entry = next.getPreference("AllViews", "KeyControl", 0);
    BOOST_REQUIRE(entry != nullptr);
    BOOST_TEST(std::string(entry->value) == "NO");
    BOOST_TEST(std::string(next.getInstanceTitle()) == "Someone");
}

// --- onTimer --------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(onTimer_doesNothingWhileDrawingIsOff)
{
    TraceCapture capture;
    Core core;
    ProbeViewMan viewMan(&core);
    viewMan.setAbsolutelyNoDrawing(true);
    // The redraw is requested while drawing is off. The tick must leave the request standing, so
    // that the first tick after switching drawing on again carries it out.
    viewMan.requestFullRedraw();
    viewMan.onTimer();
    BOOST_TEST(capture.contains("absolutelyNoDrawing"));
    BOOST_TEST(core.refreshCalls == 0);
    // The messages from the core are not fetched either, so the tick really ends before any of its
    // work.
    BOOST_TEST(core.interComPumps == 0);
    viewMan.setAbsolutelyNoDrawing(false);
    viewMan.onTimer();
    BOOST_TEST(core.refreshCalls == 1);
    BOOST_TEST(!viewMan.isFullRedrawRequested());
    BOOST_TEST(viewMan.draws == 1);
}

// The pump callback runs inside onTimer and calls it again, as a nested event loop would. The
// inner call has to return without doing any of the tick's work.
BOOST_AUTO_TEST_CASE(onTimer_reenteredFromANestedLoopReturnsAtOnce)
{
    Core core;
    ProbeViewMan viewMan(&core);
    int nested = 0;
    core.onPump = [&] {
        BOOST_TEST(viewMan.isInTimer());
        // The limit of 3 makes the test fail with wrong counts instead of recursing without end if
        // the inner call were let through.
        if (nested++ < 3)
            viewMan.onTimer();
    };
    // Two steps are requested so that an inner tick would have something to do: one preset call
    // after one outer tick shows that none ran.
    viewMan.stepPreset(2);
    viewMan.onTimer();
    BOOST_TEST(core.interComPumps == 1);
    BOOST_TEST(core.nextPresetCalls == 1);
    BOOST_TEST(viewMan.draws == 1);
    BOOST_TEST(!viewMan.isInTimer());
}

// Each tick uses up one pending step, so after 3 requested steps the ticks 1 to 5 see 1, 2, 3, 3
// and 3 calls. Negative steps go backwards and stop at zero in the same way.
BOOST_AUTO_TEST_CASE(onTimer_stepsOnePresetPerTick)
{
    Core core;
    ProbeViewMan viewMan(&core);
    viewMan.stepPreset(3);
    for (int tick = 1; tick <= 5; ++tick)
    {
        viewMan.onTimer();
        BOOST_TEST(core.nextPresetCalls == std::min(tick, 3));
    }
    viewMan.stepPreset(-2);
    viewMan.onTimer();
    viewMan.onTimer();
    viewMan.onTimer();
    BOOST_TEST(core.prevPresetCalls == 2);
    BOOST_TEST(viewMan.getPendingPresetSteps() == 0);
}

BOOST_AUTO_TEST_CASE(onTimer_showsMessageBoxesOneAtATime)
{
    std::vector<std::string> log;
    Core core;
    auto viewMan = std::make_unique<ProbeViewMan>(&core);
    // The view manager takes over the box. The pointer is kept only to press its button and is not
    // used once the next tick has deleted the box.
    auto* first = new Box(log, "first");
    viewMan->showMessageBox(first);
    viewMan->showMessageBox(new Box(log, "broken", false));
    viewMan->showMessageBox(new Box(log, "third"));
    viewMan->showMessageBox(new Box(log, "queued"));
    viewMan->onTimer();
    // The second tick changes nothing: the first box is not shown again, and the others wait until
    // it is done.
    viewMan->onTimer();
    BOOST_TEST(log == std::vector<std::string>{"first shown"});
    first->onConfirmButtonClicked();
    viewMan->onTimer(); // first goes, broken fails its init and is dropped
    viewMan->onTimer(); // third shows
    BOOST_TEST(log == (std::vector<std::string>{"first shown", "first deleted", "broken deleted", "third shown"}));
    viewMan.reset(); // the queued box is deleted unseen
    // On closing, the waiting box goes first and the one on screen last.
    BOOST_TEST(log == (std::vector<std::string>{"first shown", "first deleted", "broken deleted", "third shown",
                                                 "queued deleted", "third deleted"}));
}

// The scale is applied once more after the five ticks set at construction, and the ten ticks that
// follow must not repeat it.
BOOST_AUTO_TEST_CASE(onTimer_reappliesTheScaleOnTheFifthTick)
{
    Core core;
    ProbeViewMan viewMan(&core);
    for (int tick = 1; tick <= 4; ++tick)
        viewMan.onTimer();
    BOOST_TEST(viewMan.setScaleCalls == 0);
    viewMan.onTimer();
    BOOST_TEST(viewMan.setScaleCalls == 1);
    for (int tick = 0; tick < 10; ++tick)
        viewMan.onTimer();
    BOOST_TEST(viewMan.setScaleCalls == 1);
}

// Requests made between two ticks are merged into one update, and one forced request among them
// makes the whole update forced.
BOOST_AUTO_TEST_CASE(onTimer_forcedModulatorUpdateSurvivesALaterUnforcedRequest)
{
    Core core;
    ProbeViewMan viewMan(&core);
    viewMan.onTimer(); // the update pending since construction
    BOOST_TEST(core.modSourceUpdates == std::vector<bool>{false});
    viewMan.scheduleModulatorActivityUpdate(true);
    viewMan.scheduleModulatorActivityUpdate(false);
    viewMan.onTimer();
    viewMan.onTimer();
    BOOST_TEST(core.modSourceUpdates == (std::vector<bool>{false, true}));
    // The forced flag is used up by the update, so a later plain request gives a plain update
    // again.
    viewMan.scheduleModulatorActivityUpdate(false);
    viewMan.onTimer();
    BOOST_TEST(core.modSourceUpdates == (std::vector<bool>{false, true, false}));
}

// The updCplx parameter holds the index of the parameter to send again. While it is 0 there is
// nothing to send, which is why the first tick leaves externCalls empty.
BOOST_AUTO_TEST_CASE(onTimer_resendsTheComplexParameterNamedByTheCore)
{
    Core core;
    const int levels = core.addParameter("Osc", "lvl", 0.0f, k_complexLevels);
    ProbeViewMan viewMan(&core);
    viewMan.onTimer();
    BOOST_TEST(core.externCalls.empty());
    core.setIntValue(core.updateComplex, levels);
    viewMan.onTimer();
    BOOST_TEST(core.externCalls == std::vector<int>{levels});
}

// setCurrentScript only notes the request and the next tick loads it. The pending index then
// returns to -1, so the second tick finds nothing to do.
BOOST_AUTO_TEST_CASE(onTimer_loadsTheRequestedScriptOnce)
{
    Core core;
    ProbeViewMan viewMan(&core);
    viewMan.setCurrentScript(2);
    BOOST_TEST(viewMan.getPendingScript() == 2);
    viewMan.onTimer();
    viewMan.onTimer();
    BOOST_TEST(viewMan.loadedScripts == std::vector<int>{2});
    BOOST_TEST(viewMan.getPendingScript() == -1);
}

// --- image loader -------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(imageLoader_passesRunOnTheGuiThreadWhileReceiversAskForMore)
{
    FastLoader fast;
    Core core;
    ProbeViewMan viewMan(&core);
    auto* listener = new Listener(&viewMan);
    // The listener reports work in three passes and none in the fourth, which is how the loader
    // knows that it has finished.
    listener->pending = 3;
    QZ_Rect bounds{0, 0, 712, 350};
    viewMan.initialize(&bounds);
    BOOST_TEST(viewMan.isImageLoaderRunning());
    // Without ticks nothing is broadcast: the loader only asks.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The sleep is many times the loader's delay of 1 ms, so a loader that broadcast by itself
    // would have been heard by now.
    BOOST_TEST(listener->threads.empty());

    BOOST_TEST(waitFor([&] { return viewMan.isImageLoaderFinished(); }, &viewMan));
    // Three passes found work, the fourth found none and ended the loader.
    BOOST_TEST(listener->threads.size() == 4u);
    // The receivers must be called from onTimer's thread, the one this test runs on.
    for (std::thread::id id : listener->threads)
        BOOST_TEST((id == std::this_thread::get_id()));
    // Deleted while the view manager, whose host it is registered with, still exists.
    delete listener;
}

// Each view manager has its own host and its own loader, so a listener hears only the passes of
// its own editor. With no work reported, one pass is enough for each.
BOOST_AUTO_TEST_CASE(imageLoader_everyEditorLoadsItsOwnImages)
{
    FastLoader fast;
    Core core1, core2;
    ProbeViewMan first(&core1);
    ProbeViewMan second(&core2);
    Listener a(&first), b(&second);
    QZ_Rect bounds{0, 0, 712, 350};
    first.initialize(&bounds);
    second.initialize(&bounds);
    // No view manager is passed to waitFor, which could tick only one, so the condition ticks both
    // itself.
    BOOST_TEST(waitFor([&] {
        first.onTimer();
        second.onTimer();
        return first.isImageLoaderFinished() && second.isImageLoaderFinished();
    }));
    BOOST_TEST(a.threads.size() == 1u);
    BOOST_TEST(b.threads.size() == 1u);
}

BOOST_AUTO_TEST_CASE(imageLoader_stopsAtOnceWhenTheEditorCloses)
{
    // The loader is given a delay of 5 seconds. Closing has to wake it up: an editor that sat out
    // the delay would exceed the limit of 2 seconds checked below.
    QZ_ViewMan::setImageLoaderDelays(5000, 10);
    Core core;
    auto viewMan = std::make_unique<ProbeViewMan>(&core);
    QZ_Rect bounds{0, 0, 712, 350};
    viewMan->initialize(&bounds);
    const auto start = std::chrono::steady_clock::now();
    viewMan.reset();
    const auto took = std::chrono::steady_clock::now() - start;
    BOOST_TEST(std::chrono::duration_cast<std::chrono::milliseconds>(took).count() < 2000);
    // The delays are static, so the usual values are put back for the tests that follow.
    QZ_ViewMan::setImageLoaderDelays(500, 10);
}

// The loader has asked for a pass that no tick will ever answer. Closing has to release it,
// otherwise the reset would wait forever for the thread to end.
BOOST_AUTO_TEST_CASE(imageLoader_closingDuringAPendingPassDoesNotHang)
{
    FastLoader fast;
    Core core;
    auto viewMan = std::make_unique<ProbeViewMan>(&core);
    QZ_Rect bounds{0, 0, 712, 350};
    viewMan->initialize(&bounds);
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the loader now waits for a tick
    viewMan.reset();
    BOOST_TEST(QZ_ViewMan::getNumInstances() == 0);
}

// --- messages ---------------------------------------------------------------------------------------

struct KeyRow
{
    const char* text;
    int key;
    int modifiers;
};
std::ostream& operator<<(std::ostream& os, const KeyRow& r) { return os << r.text; }
// Leading signs set modifier bits, 8 for @ and 1 for ^, in any order, so both @^a and ^@^b give 9.
// A repeated sign sets the same bit again, so @@1 stays at 8. A text of signs only gives key 0
// with its modifiers.
const KeyRow kKeyRows[] = {{"@^a", 'a', 9}, {"^@^b", 'b', 9}, {"x", 'x', 0}, {"@@1", '1', 8}, {"^", 0, 1}};

BOOST_DATA_TEST_CASE(message65_typesTheKeyWithItsModifiers, kKeyRows, row)
{
    ProbeViewMan viewMan(nullptr);
    QZ_GuiObject sender(&viewMan);
    sender.setHost(viewMan.getObjectHost());
    // The message data is a plain void pointer, hence the cast that takes away the const.
    sender.sendMessage(0, 65, 0, const_cast<char*>(row.text));
    BOOST_REQUIRE(viewMan.keys.size() == 1u);
    BOOST_TEST(viewMan.keys[0].first == row.key);
    BOOST_TEST(viewMan.keys[0].second == row.modifiers);
    // A null text must not produce a key, so the count stays at 1.
    sender.sendMessage(0, 65, 0, nullptr);
    BOOST_TEST(viewMan.keys.size() == 1u);
}

// A message sent with a kind reaches only objects whose mask has that kind, while a kind of 0
// reaches all that are registered, except the sender itself.
BOOST_AUTO_TEST_CASE(broadcast_kindMasksSelectTheReceivers)
{
    ProbeViewMan viewMan(nullptr);
    TypedControl control(&viewMan, nullptr);
    control.setHost(viewMan.getObjectHost());
    Listener colour(&viewMan, QZ_GuiKind::kColour);
    Listener graphic(&viewMan, QZ_GuiKind::kGraphic);
    Listener other(&viewMan);

    other.sendMessage(QZ_GuiKind::kViewControl, 65, 0, const_cast<char*>("z"));
    // The key text was addressed to view controls. The view manager is not one of them, so it must
    // not type the key.
    BOOST_TEST(viewMan.keys.empty());
    BOOST_TEST(colour.received.empty());
    BOOST_TEST(graphic.received.empty());

    other.sendMessage(0, 161, 0, nullptr);
    BOOST_TEST(colour.received == std::vector<int>{161});
    BOOST_TEST(graphic.received == std::vector<int>{161});
    BOOST_TEST(other.received.empty());

    // The text goes out as message 161. Here the former sender hears it too, as the view manager
    // is now the one sending.
    viewMan.broadcastText("line", 7);
    BOOST_TEST(other.received == std::vector<int>{161});
}

// The report is queued in the core and fetched by the next tick. It is split at the colon into
// name and value, and stored under AudioPrefs.
BOOST_AUTO_TEST_CASE(receiveCom_storesReportedAudioPreferencesWithoutAnswering)
{
    Core core;
    ProbeViewMan viewMan(&core);
    viewMan.setProcessDescription(product("ComTest"));
    core.queueInterCom("COM_AUDIO_PREF_STATE_REPORT", "SmoothMidiCtrls:OFF");
    viewMan.onTimer();
    QZ_PreferenceEntry* entry = viewMan.getPreference("AudioPrefs", "SmoothMidiCtrls", 0);
    BOOST_REQUIRE(entry != nullptr);
    BOOST_TEST(std::string(entry->value) == "OFF");
    // Storing a reported value must not send it out again, or the two sides could keep answering
    // each other.
    BOOST_TEST(core.outbox.empty());
}

// A report without a colon cannot be split and is traced. An unknown command and null texts pass
// without effect, and none of the three queues a message box.
BOOST_AUTO_TEST_CASE(receiveCom_unparsableReportIsTraced)
{
    TraceCapture capture;
    ProbeViewMan viewMan(nullptr);
    viewMan.receiveCom("COM_AUDIO_PREF_STATE_REPORT", "NoColonHere");
    BOOST_TEST(capture.contains("QZ_ViewMan::receiveCom failed to parse COM_AUDIO_PREF_STATE_REPORT NoColonHere"));
    viewMan.receiveCom("COM_SOMETHING_ELSE", "a:b");
    viewMan.receiveCom(nullptr, nullptr);
    BOOST_TEST(viewMan.getQueuedMessageBoxCount() == 0u);
}

// Each report queues its own box, so two reports give two. No tick runs here, so both are still
// waiting and can be examined.
BOOST_AUTO_TEST_CASE(receiveCom_latencyEmergencyQueuesTheBoxAndStoresTheFlag)
{
    ProbeViewMan viewMan(nullptr);
    viewMan.setProcessDescription(product("Latency"));
    viewMan.receiveCom("COM_LATENCY_EMERGENCY", "");
    viewMan.receiveCom("COM_LATENCY_EMERGENCY", "");
    BOOST_REQUIRE(viewMan.getQueuedMessageBoxCount() == 2u);
    auto* box = dynamic_cast<QZ_View_BaseLatencyEmergencyMessageBox*>(viewMan.getQueuedMessageBox(0));
    BOOST_REQUIRE(box != nullptr);
    BOOST_TEST(box->getViewMan() == &viewMan);
    QZ_PreferenceEntry* entry = viewMan.getPreference("AudioPrefs", "BaseLatencyBuffer16", 0);
    BOOST_REQUIRE(entry != nullptr);
    BOOST_TEST(std::string(entry->value) == "YES");
}

// --- registries -------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(instanceRecords_onePerProductName)
{
    ProbeViewMan a(nullptr), b(nullptr), c(nullptr);
    a.setProcessDescription(product("Alpha"));
    b.setProcessDescription(product("Alpha"));
    c.setProcessDescription(product("Beta"));
    BOOST_TEST(a.getInstanceRecord() == b.getInstanceRecord());
    BOOST_TEST(a.getInstanceRecord() != c.getInstanceRecord());
    BOOST_TEST(a.getPreferencesView() == b.getPreferencesView());
    BOOST_TEST(a.getPreferencesView() != c.getPreferencesView());
    BOOST_TEST(std::string(c.getInstanceRecord()->name) == "Beta");
}

// The image loader's thread asks for a preference (a graphic's gamma) while the GUI thread may
// too: the first lookup of a product from two threads at once makes one record.
BOOST_AUTO_TEST_CASE(instanceRecords_lookedUpFromTwoThreadsAtOnce_areOne)
{
    // The two threads meet at the critical moment only now and then, so the attempt is repeated.
    // Both view managers are new in each round, so the record has to be made anew each time.
    for (int round = 0; round < 200; ++round)
    {
        ProbeViewMan a(nullptr), b(nullptr);
        a.setProcessDescription(product("Race"));
        b.setProcessDescription(product("Race"));
        std::atomic<bool> go{false};
        QZ_ViewInstanceRecord* seen[2] = {};
        std::thread other([&] {
            // The thread spins until go is set, so that it is already running when the main thread
            // starts its own lookup.
            while (!go.load())
            {
            }
            seen[1] = b.getInstanceRecord();
        });
        go = true;
        seen[0] = a.getInstanceRecord();
        // The join must come before seen[1] is read, as the other thread writes it without a lock.
        other.join();
        BOOST_TEST_REQUIRE(seen[0] == seen[1], "round " << round);
        BOOST_TEST_REQUIRE(a.getPreferencesView() == b.getPreferencesView());
    }
}

// The field has room for 128 characters including the terminator, so 127 of the 200 remain.
BOOST_AUTO_TEST_CASE(authorText_isCutAt127Characters)
{
    ProbeViewMan viewMan(nullptr);
    const std::string longText(200, 'a');
    viewMan.setAuthor(longText.c_str());
    BOOST_TEST(std::string(viewMan.getInstanceTitle()) == std::string(127, 'a'));
}

// The path identifies an entry. The third call repeats the path of the first and is dropped as a
// whole, so the name Dark stays and position 2 is still free.
BOOST_AUTO_TEST_CASE(scriptEntries_ignoreAPathTheyAlreadyHave)
{
    ProbeViewMan viewMan(nullptr);
    viewMan.addScriptEntry("/t/Dark/Zq.txt", "Dark", 1, 0);
    viewMan.addScriptEntry("/t/Light/Zq.txt", "Light", 2, 1);
    viewMan.addScriptEntry("/t/Dark/Zq.txt", "Other", 3, 1);
    BOOST_REQUIRE(viewMan.getScriptEntry(1) != nullptr);
    BOOST_TEST(std::string(viewMan.getScriptEntry(0)->themeName) == "Dark");
    BOOST_TEST(viewMan.getScriptEntry(1)->editorSetup == 1);
    BOOST_TEST(viewMan.getScriptEntry(2) == nullptr);
    BOOST_TEST(viewMan.getScriptEntry(-1) == nullptr);
    const std::string longPath(2000, 'p');
    const std::string longName(50, 'n');
    viewMan.addScriptEntry(longPath.c_str(), longName.c_str(), 4, 0);
    // The long entry takes position 2. Path and name are cut to 1023 and 31 characters, one less
    // than their fields because of the terminator.
    BOOST_TEST(std::strlen(viewMan.getScriptEntry(2)->path) == 1023u);
    BOOST_TEST(std::strlen(viewMan.getScriptEntry(2)->themeName) == 31u);
}

// There are eight categories, 0 to 7, and a number outside gets the name "no path". Looking up an
// unknown name or null answers 0, so a result of 0 does not prove that the name was found.
BOOST_AUTO_TEST_CASE(pathCategories_haveFixedNames)
{
    ProbeViewMan viewMan(nullptr);
    BOOST_TEST(viewMan.getNumPaths() == 8);
    BOOST_TEST(std::string(viewMan.getPathName(9)) == "no path");
    BOOST_TEST(std::string(viewMan.getPathName(-1)) == "no path");
    BOOST_TEST(std::string(viewMan.getPathName(7)) == "Other");
    BOOST_TEST(viewMan.findPath("Stickers") == 6);
    BOOST_TEST(viewMan.findPath("Unknown") == 0);
    BOOST_TEST(viewMan.findPath(nullptr) == 0);
}

BOOST_AUTO_TEST_CASE(paths_areOwnedCopiesAndOpenSetupFileNeedsOne)
{
    TraceCapture capture;
    ProbeViewMan viewMan(nullptr);
    BOOST_TEST(viewMan.openSetupFile(6, false) == nullptr);
    BOOST_TEST(capture.contains("path is NULL"));
    std::string text = "/nowhere/at/all.txt";
    viewMan.setPath(6, text.c_str());
    // Changing the caller's string after setPath shows that the view manager has made its own
    // copy.
    text[1] = 'X';
    BOOST_TEST(std::string(viewMan.getPath(6)) == "/nowhere/at/all.txt");
    // The path is set now but leads to no file, so the result is null again. Only the trace tells
    // the two cases apart.
    BOOST_TEST(viewMan.openSetupFile(6, false) == nullptr);
    BOOST_TEST(capture.contains("path is /nowhere/at/all.txt"));
    // Category 42 does not exist: setting it is ignored and reading it gives null.
    viewMan.setPath(42, "ignored");
    BOOST_TEST(viewMan.getPath(42) == nullptr);
}

BOOST_AUTO_TEST_CASE(getGraphic_fallsBackToTheBaseTheme)
{
    ProbeViewMan viewMan(nullptr);
    viewMan.addGraphic(new TestGraphic(&viewMan, "knob", 0));
    viewMan.addGraphic(new TestGraphic(&viewMan, "frame", 0));
    viewMan.addGraphic(new TestGraphic(&viewMan, "frame", 2));
    BOOST_TEST(viewMan.getGraphic("knob")->getThemeIndex() == 0);
    // findGraphic looks only in the theme it is given. The knob exists just in theme 0, so asking
    // for theme 2 finds nothing.
    BOOST_TEST(viewMan.findGraphic("knob", 2) == nullptr);
    BOOST_TEST(viewMan.getGraphic("missing") == nullptr);
    // Two graphics share the name frame, and getGraphic picks the one of theme 0 because no other
    // theme has been chosen.
    BOOST_TEST(viewMan.getGraphic("frame")->getThemeIndex() == 0);
    BOOST_TEST(viewMan.findGraphic("frame", 2)->getThemeIndex() == 2);
    BOOST_TEST(viewMan.getGraphic("knob")->getHost() == viewMan.getObjectHost());
}

BOOST_AUTO_TEST_CASE(colours_areFoundByNameAndTheFirstByNull)
{
    ProbeViewMan viewMan(nullptr);
    // With no colours added yet, null as the name has no first colour to return and gives null as
    // well.
    BOOST_TEST(viewMan.getColour(nullptr) == nullptr);
    BOOST_TEST(viewMan.getColour("black") == nullptr);
    auto* black = new QZ_Colour(&viewMan, "black", 0x000000ffu);
    auto* white = new QZ_Colour(&viewMan, "white", 0xffffffffu);
    auto* gradient = new QZ_Colour(&viewMan, "sky", 0x0000ffffu);
    auto* element = new QZ_Colour(&viewMan, "sky end", 0xffffffffu);
    // Attached to the gradient before that is added. The element is never added itself, yet it
    // must be found by name and belong to the same host.
    gradient->addChild(element);
    viewMan.addColour(black);
    viewMan.addColour(white);
    viewMan.addColour(gradient);
    BOOST_TEST(viewMan.getColour(nullptr) == black);
    BOOST_TEST(viewMan.getColour("white") == white);
    BOOST_TEST(viewMan.getColour("sky end") == element);
    BOOST_TEST(viewMan.getColour("grey") == nullptr);
    BOOST_TEST(white->getHost() == viewMan.getObjectHost());
    BOOST_TEST(element->getHost() == viewMan.getObjectHost());
}

// With false a control joins the chain of top-level controls, whose first member is the root
// control. With true it only gets the host and stays outside the chain.
BOOST_AUTO_TEST_CASE(registerControl_chainsTopLevelControlsAndFindsTheKeyHandler)
{
    ProbeViewMan viewMan(nullptr);
    auto* first = new TypedControl(&viewMan, nullptr, "first");
    auto* second = new TypedControl(&viewMan, nullptr, "second", true);
    auto* loose = new TypedControl(&viewMan, nullptr, "loose");
    viewMan.registerControl(first, false);
    viewMan.registerControl(second, false);
    viewMan.registerControl(loose, true);
    BOOST_TEST(viewMan.getRootControl() == first);
    BOOST_TEST(first->getNext() == second);
    BOOST_TEST(second->getNext() == nullptr);
    BOOST_TEST(loose->getHost() == viewMan.getObjectHost());
    // Not part of the chain, so the test deletes this one itself.
    delete loose;
}

BOOST_AUTO_TEST_CASE(setHighlightName_switchesTheHighlightByMessage66)
{
    ProbeViewMan viewMan(nullptr);
    auto* root = new TypedControl(&viewMan, nullptr, "root");
    viewMan.registerControl(root, false);
    TypedControl watcher(&viewMan, nullptr, "watcher");
    // The host is enough for the watcher to hear the broadcast, without a place in the control
    // tree.
    watcher.setHost(viewMan.getObjectHost());
    viewMan.setHighlightName("Cutoff");
    viewMan.setHighlightName("Cutoff");
    viewMan.setHighlightName("Reso");
    // Setting the same name again only repeats the switch-on. A new name first switches the old
    // one off, so a control that matches both names ends up highlighted.
    BOOST_TEST(watcher.highlights == (std::vector<std::string>{"1:Cutoff", "1:Cutoff", "0:Cutoff", "1:Reso"}));
}

BOOST_AUTO_TEST_CASE(getRack_climbsToTheNearestRack)
{
    ProbeViewMan viewMan(nullptr);
    auto* outerRack = new TypedControl(&viewMan, &rackType, "outer");
    auto* rack = new TypedControl(&viewMan, &rackType, "rack");
    auto* pane = new TypedControl(&viewMan, &paneType, "pane");
    auto* knob = new TypedControl(&viewMan, &paneType, "knob");
    auto* untyped = new TypedControl(&viewMan, nullptr, "untyped");
    auto* deep = new TypedControl(&viewMan, &paneType, "deep");
    // Two racks, one inside the other, with a pane below the inner one. From there one branch
    // leads to a knob and the other through a control without a type.
    outerRack->addChild(rack);
    rack->addChild(pane);
    pane->addChild(knob);
    pane->addChild(untyped);
    untyped->addChild(deep);
    BOOST_TEST(knob->getRack() == rack);
    // The search starts at the parent, so a rack finds the one around it and not itself, and the
    // outermost rack finds none.
    BOOST_TEST(rack->getRack() == outerRack);
    BOOST_TEST(outerRack->getRack() == nullptr);
    BOOST_TEST(deep->getRack() == nullptr); // the climb stops at a control without a type
    // None of these controls was registered with the view manager, so the test deletes the tree
    // from its top.
    delete outerRack;
}

BOOST_AUTO_TEST_SUITE_END()
