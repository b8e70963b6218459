// The view manager's life: construction, initialise, the timer, scaling and the image loader.
#include "QZ_ViewMan.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_FilesystemFactory.h"
#include "QZ_Graphic.h"
#include "QZ_GuiMessage.h"
#include "QZ_PreferencesView.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_Types.h"
#include "QZ_UndoObject.h"
#include "QZ_View_Pane.h"
#include "QZ_ViewControl.h"
#include "QZ_View_ControlsRegistrar.h"
#include "QZ_View_IModalMessageBox.h"
#include "QZ_View_Interface.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace
{
// Process-wide: editors are made and closed on the one GUI thread; the alerts report when not.
std::int32_t editorInstanceCount = 0;
bool constructionInProgress = false;
bool destructionInProgress = false;
QZ_ViewInstanceRecord* instanceRecords = nullptr;
// The records are looked up from the image loader's thread too (a graphic's gamma preference).
std::mutex instanceRecordsMutex;

// Milliseconds. They are atomic because the loader thread reads them while setImageLoaderDelays
// may write; the start delay is read once, the pass delay before each pass.
std::atomic<int> loaderStartDelay{500};
std::atomic<int> loaderPassDelay{10};

// Shares its indices with kScaleNames, so both tables must change together: index 3 is 1.0 and
// "100%".
constexpr float kScales[QZ_ViewMan::kNumScales] = {0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f, 1.3f,
                                                   1.4f, 1.5f, 1.6f, 1.7f, 1.8f, 1.9f, 2.0f};
constexpr char kScaleNames[QZ_ViewMan::kNumScales + 1][32] = {
    "70%", "80%", "90%", "100%", "110%", "120%", "130%", "140%", "150%", "160%", "170%", "180%", "190%", "200%", ""};
constexpr char kGammaNames[6][32] = {"brighter", "bright", "neutral", "dark", "darker", ""};

int identity(const void* p)
{
    return static_cast<int>(reinterpret_cast<std::uintptr_t>(p));
}
} // namespace

// The loader thread only asks; the GUI thread runs each pass in onTimer and answers with the
// "more" flag, so no receiver of message 99 ever runs beside the GUI thread.
struct QZ_ViewMan::ImageLoader
{
    boost::thread thread;
    boost::mutex mutex;
    boost::condition_variable changed;
    // The mutex guards this flag, passDone and more. running and finished are atomic and are read
    // without it.
    bool passRequested = false;
    bool passDone = false;
    std::int32_t more = 0;
    std::atomic<bool> running{false};
    std::atomic<bool> finished{false};

    // Sleeps for the start delay, then repeats: sleep, request a pass, wait for runImageLoaderPass
    // to answer, until a pass reports no more work or running is cleared. The sleeps and the wait
    // are interruption points, which is how stopImageLoader cuts a delay short; the exception is
    // caught here so that finished is still set.
    void body()
    {
        try
        {
            boost::this_thread::sleep(boost::posix_time::milliseconds(loaderStartDelay.load()));
            std::int32_t lastMore = 1;
            while (lastMore != 0 && running)
            {
                boost::this_thread::sleep(boost::posix_time::milliseconds(loaderPassDelay.load()));
                if (!running)
                    break;
                boost::unique_lock<boost::mutex> lock(mutex);
                passRequested = true;
                passDone = false;
                // Looping covers spurious wake-ups; testing running as well lets a stop end the
                // wait without any pass having answered.
                while (!passDone && running)
                    changed.wait(lock);
                lastMore = more;
            }
        }
        catch (const boost::thread_interrupted&)
        {
        }
        // Reached after an interruption too, so finished means that the thread is done, not that
        // all images are loaded.
        finished = true;
    }
};

// --- construction and destruction ---------------------------------------------------------------

QZ_ViewMan::QZ_ViewMan(QZ_View_Interface* interface, void* /*hostValueA*/, void* /*hostValueB*/)
    : imageLoader(std::make_unique<ImageLoader>())
{
    messageMask = 0x200;
    if (constructionInProgress)
        QZ_STD::trace("ALERT: MultiThreaded UI constrcution");
    constructionInProgress = true;
    if (destructionInProgress)
        QZ_STD::trace("ALERT: MultiThreaded UI deconstrcuction/constrcution");
    ++editorInstanceCount;

    scale = 1.0f;
    inverseScale = 1.0f;
    viewInterface = interface;
    pendingScaleTicks = 5;

    objectHost = new QZ_ObjectHost(10000, "ViewHost");
    setHost(objectHost);
    registrar = QZ_View_ControlsRegistrar::getRegistrar();

    dirtySlots = new QZ_Rect[kNumDirtySlots]();

    if (viewInterface)
    {
        viewInterface->attachViewMan(this);
        if (QZ_ParameterInfo* opens = viewInterface->findParameter("PCore", "UI_op"))
            if (float* value = viewInterface->getParameterValuePointer(opens->ParamID))
            {
                // This editor keeps the count found in the parameter and stores one more for the
                // next: a stored 4 gives editorOpenCount 4 and leaves 5 behind.
                editorOpenCount = static_cast<std::int32_t>(*value);
                float next = static_cast<float>(editorOpenCount + 1);
                viewInterface->view_setParameter(opens->ParamID, &next);
            }
        QZ_ParameterInfo* complex = viewInterface->findParameter("PCore", "updCplx");
        complexUpdateParameter = complex ? complex->ParamID : 0;
    }

    QZ_STD::trace("create viewMan %d", identity(this));
    for (std::int32_t& target : midiLearnTargets)
        target = -1;
    midiLearnCount = 0;
    constructionInProgress = false;
    currentSetupName.clear();
    mouseBlocked = false;
}

QZ_ViewMan::~QZ_ViewMan()
{
    // The thread uses the ImageLoader's mutex and flags, so it has to be joined before anything
    // else is torn down.
    stopImageLoader();
    if (destructionInProgress)
        QZ_STD::trace("ALERT: MultiThreaded UI deconstruction");
    if (inTimer)
        QZ_STD::trace("ALERT: UI deconstruction druing timer");
    destructionInProgress = true;
    if (constructionInProgress)
        QZ_STD::trace("ALERT: MultiThreaded UI constrcution/deconstruction");
    if (imageLoader->thread.joinable())
    {
        QZ_STD::trace("killing ImageLoader thread");
        imageLoader->thread.interrupt();
        imageLoader->thread.join();
        QZ_STD::trace("ImageLoader thread killed");
    }

    unregisterViewsPreferenceListeners();
    if (rootControl)
        rootControl->unregisterPreferences(true);

    if (QZ_ViewInstanceRecord* record = getInstanceRecord())
    {
        // Balances the increment in initialize. Only the last editor of this product writes the
        // preferences, and it must happen before deleteInstanceRecords destroys the preferences
        // view.
        if (--record->instanceCount == 0)
        {
            if (record->preferencesView)
                record->preferencesView->storePreferences(processDescription, getInstanceTitle());
        }
        else
            QZ_STD::trace("Records Still existing: %d", record->instanceCount);
    }
    else
        QZ_STD::trace("NO RECORD");

    // The plug-in keeps the preset name it holds: every name the editor chose (a load, a save)
    // reached it then, and writing the editor's own back here would put a stale name, or the
    // placeholder of an editor that never learned one, into the state.

    flushUndoHistory();

    delete rootControl;
    rootControl = nullptr;
    editRootPane = nullptr;
    delete graphicsHead;
    graphicsHead = graphicsTail = nullptr;
    delete coloursHead;
    coloursHead = nullptr;
    delete[] dirtySlots;
    dirtySlots = nullptr;
    // The tree is gone, and with it every control in the overlay list.
    if (overlays)
        QZ_FREE(overlays);
    if (overlayScratch)
        QZ_FREE(overlayScratch);
    overlays = overlayScratch = nullptr;
    for (char*& path : paths)
    {
        delete[] path;
        path = nullptr;
    }

    endMenu();
    for (QZ_View_IModalMessageBox* box : messageBoxQueue)
        delete box;
    messageBoxQueue.clear();
    delete currentMessageBox;
    currentMessageBox = nullptr;
    while (scriptEntries)
    {
        QZ_ScriptEntry* next = scriptEntries->next;
        delete scriptEntries;
        scriptEntries = next;
    }

    --editorInstanceCount;
    // The manager leaves the host first, so that the host is not deleted while it still lists an
    // object under destruction.
    objectHost->remove(this);
    delete objectHost;
    objectHost = nullptr;
    // The registrar and the records are shared by the whole process, so they go only with the last
    // editor, whatever its product.
    if (editorInstanceCount == 0)
    {
        QZ_View_ControlsRegistrar::releaseRegistrar();
        deleteInstanceRecords();
    }
    registrar = nullptr;
    destructionInProgress = false;
}

void QZ_ViewMan::setProcessDescription(const QZ_ProcessDescription& description)
{
    // Records are found by the product name held here. Changing it between initialize and
    // destruction would make the destructor count down another product's record.
    processDescription = description;
    filesystem.reset();
    filesystem = QZ_FilesystemFactory().createFilesystem(processDescription.componentName,
                                                         processDescription.productName);
}

double QZ_ViewMan::getElapsedMilliseconds()
{
    return static_cast<double>(stopwatch.getElapsed()) / 1.0e6;
}

// --- initialize ------------------------------------------------------------------------------------

const char* QZ_ViewMan::getScaleName(int index)
{
    return index >= 0 && index < kNumScales ? kScaleNames[index] : "";
}

float QZ_ViewMan::getScaleValue(int index)
{
    return index >= 0 && index < kNumScales ? kScales[index] : 1.0f;
}

void QZ_ViewMan::applyScaleIndex(int index)
{
    // The index is not checked: it must lie from 0 to kNumScales - 1. The inverse is kept beside
    // the scale, so the two have to change together.
    scale = kScales[index];
    inverseScale = 1.0f / scale;
    if (QZ_Context* context = getContext())
        context->setScale(scale, 0.0f, 0.0f);
}

void QZ_ViewMan::initialize(QZ_Rect* bounds)
{
    // Without caller bounds a local rectangle takes their place, so later steps can read and write
    // through the pointer; the fitted size is then dropped.
    QZ_Rect unused;
    if (!bounds)
        bounds = &unused;

    QZ_STD::trace("QZ_ViewMan::initialize");
    if (QZ_ViewInstanceRecord* record = getInstanceRecord())
    {
        // Counts the editors of this product; the destructor takes this back, so initialize must
        // run exactly once for each manager.
        ++record->instanceCount;
        QZ_STD::trace("numInstances %d", record->instanceCount);
    }

    if (viewInterface)
        viewInterface->addPresetLocation("Presets", 0);

    createDefaultObjects();
    registerViewPreferences();
    // The count covers the whole process, so defaults load only when no other editor is open:
    // here, ahead of the gamma preference, and again after the main setup.
    if (getNumInstances() == 1)
        loadDefaults();

    const char* gamma = getStringPreference("AllViews", "Graphics Gamma", 0, "neutral", 1);
    // A stored name that is not in the list leaves the gamma unchanged; "dark" gives index 3.
    const int gammaIndex = QZ_STD::findNameIndex(kGammaNames, gamma);
    if (gammaIndex >= 0)
        setGraphicsGamma(gammaIndex);

    // Has to come before loadMainSetup, which multiplies the fitted size by the scale.
    applyInitialScale();

    QZ_STD::trace("QZ_ViewMan::initialize before scanImages %f", getElapsedMilliseconds());
    scanImages(paths[kPathImages], 0);
    QZ_STD::trace("QZ_ViewMan::initialize after scanImages %f", getElapsedMilliseconds());

    QZ_STD::trace("QZ_ViewMan::initialize before scanThemes %f", getElapsedMilliseconds());
    scanThemes();
    QZ_STD::trace("QZ_ViewMan::initialize after scanThemes %f", getElapsedMilliseconds());

    editRootPane = createEditRootPane(*bounds);

    prepareSetupPaths();

    resetEditRoot();

    loadMainSetup(*bounds);

    QZ_STD::trace("QZ_ViewMan::initialize before setCurrentFolder %f", getElapsedMilliseconds());
    if (viewInterface)
        viewInterface->setCurrentPresetFolder(viewInterface->getCurrentPresetFolder("Presets"), "Presets");
    QZ_STD::trace("QZ_ViewMan::initialize after setCurrentFolder %f", getElapsedMilliseconds());

    if (getNumInstances() == 1)
        loadDefaults();
    QZ_STD::trace("QZ_ViewMan::initialize after loadDefaults %f", getElapsedMilliseconds());
    registerViewPreferences();

    QZ_STD::trace("QZ_ViewMan::initialize before collectPreferencesFromControls %f", getElapsedMilliseconds());
    {
        QZ_PreferenceItemList items;
        if (rootControl)
            rootControl->registerPreferences(true, &items);
    }

    QZ_STD::trace("QZ_ViewMan::initialize before QZ_Message_ViewInitialized %f", getElapsedMilliseconds());
    if (editRootPane)
        editRootPane->sendMessage(0, QZ_GuiMessage::kViewInitialized, 0, &editorOpenCount);
    QZ_STD::trace("QZ_ViewMan::initialize after QZ_Message_ViewInitialized %f", getElapsedMilliseconds());

    updateUndoButtons();
    std::int32_t objectSizes = 0;
    if (editRootPane)
        editRootPane->sendMessage(QZ_GuiKind::kViewControl, QZ_GuiMessage::kSumObjectSizes, 0, &objectSizes);
    scheduleModulatorActivityUpdate(true);
    QZ_STD::trace("QZ_ViewMan::initialize after scheduleModulatorActivityUpdate %f", getElapsedMilliseconds());

    // Every editor loads its own images; the passes run on the GUI thread.
    startImageLoader();

    if (viewInterface)
        viewInterface->warnUnconnectedParameters();
    QZ_STD::trace("QZ_ViewMan::initialize ended %f", getElapsedMilliseconds());
}

// The scale the editor opens at: the preset's "GScale", else the user's default size.
void QZ_ViewMan::applyInitialScale()
{
    // Both the parameter and its storage may be missing; then the scale stays at the constructor's
    // 1.0 and the default size is not consulted.
    QZ_ParameterInfo* guiScale = viewInterface ? viewInterface->findParameter("PCore", "GScale") : nullptr;
    float* guiScaleValue = guiScale ? viewInterface->getParameterValuePointer(guiScale->ParamID) : nullptr;
    if (!guiScale || !guiScaleValue)
        QZ_STD::trace("NO GUIScale on init");
    else if (*guiScaleValue != 0.0f)
    {
        // The live value may come from a preset or the host: only the table's range is used.
        const float v = *guiScaleValue;
        // The negated test also turns away NaN, whose conversion to int would be undefined.
        if (!(v >= -3.0f && v < 11.0f))
            QZ_STD::trace("WARNING: GUIScale on init out of range %f", static_cast<double>(v));
        else
        {
            // The parameter counts steps from 100%: -3 gives index 0 (70%), 1 gives 4 (110%), 10
            // gives 13 (200%). Fractions are cut, so 1.6 also gives 4. The value 0 never gets
            // here, as it stands for no stored scale.
            const int index = static_cast<int>(v + 3.0f);
            applyScaleIndex(index);
            QZ_STD::trace("GUIScale on init %d -> %f", index, static_cast<double>(scale));
        }
    }
    else
    {
        QZ_STD::trace("NO INITIAL SCALE, try to load default scale");
        // Matched by name, not by number: a stored "120%" is index 5 and scale 1.2. With no entry
        // or an unknown name the scale stays 1.0.
        QZ_PreferenceEntry* stored = getPreference("AllViews", "DefaultUISize", 0);
        const int index = stored ? QZ_STD::findNameIndex(kScaleNames, stored->value) : -1;
        if (index >= 0)
        {
            applyScaleIndex(index);
            QZ_STD::trace("GUIScale on init by default ui scalse from prefs %d -> %f", index,
                          static_cast<double>(scale));
        }
    }
}

// With the skin editor, its own setup; the script paths not set yet, in the scripts folder.
void QZ_ViewMan::prepareSetupPaths()
{
    char text[1200];
    if (processDescription.editorFlag)
    {
        editorAvailable = true;
        editMode = true;
        if (!paths[kPathEditorSetup] && paths[kPathScripts])
        {
            QZ_STD::snprintf(text, sizeof text, "%s/EditorSetup.txt", paths[kPathScripts]);
            setPath(kPathEditorSetup, text);
        }
        loadScriptFile(paths[kPathEditorSetup], 0, nullptr);
        if (editRootPane)
        {
            editRootPane->setVisible(true, 0xFFFFFFFFu, true);
            if (QZ_ViewControl* first = dynamic_cast<QZ_ViewControl*>(editRootPane->getFirstChild()))
                first->setVisible(false, 0xFFFFFFFFu, false);
        }
    }

    if (paths[kPathScripts])
    {
        if (!paths[kPathPreferencesMenu])
        {
            QZ_STD::snprintf(text, sizeof text, "%s/PreferencesMenu.txt", paths[kPathScripts]);
            setPath(kPathPreferencesMenu, text);
        }
        if (!paths[kPathInject])
        {
            QZ_STD::snprintf(text, sizeof text, "%s/Inject.txt", paths[kPathScripts]);
            setPath(kPathInject, text);
        }
        if (!paths[kPathMainSetup])
        {
            QZ_STD::snprintf(text, sizeof text, "%s%s.txt", paths[kPathScripts], processDescription.productName);
            setPath(kPathMainSetup, text);
        }
    }
}

// The product's skin: editable with the skin editor, else fitted, with the size it takes
// given back in bounds.
void QZ_ViewMan::loadMainSetup(QZ_Rect& bounds)
{
    if (editorAvailable)
        loadScriptFile(paths[kPathMainSetup], 1, nullptr);
    else
    {
        QZ_STD::trace("QZ_ViewMan::initialize before loadSetup %f", getElapsedMilliseconds());
        loadScriptFile(paths[kPathMainSetup], 0, nullptr);
        if (editRoot && editRoot->getFirstChild())
        {
            // The fit is given the caller's origin and returns unscaled measures: a skin of 800 by
            // 600 at scale 1.5 gives bounds of 1200 by 900. An empty setup leaves the bounds as
            // they came.
            const QZ_Rect tree = fitEditorToSkin(QZ_Point{bounds.x, bounds.y});
            bounds.w = tree.w * scale;
            bounds.h = tree.h * scale;
        }
        QZ_STD::trace("QZ_ViewMan::initialize after loadSetup %f", getElapsedMilliseconds());
        if (editRootPane)
            editRootPane->setVisible(true, 0xFFFFFFFFu, true);
    }
}

QZ_ViewControl* QZ_ViewMan::createEditRootPane(const QZ_Rect& bounds)
{
    auto* pane = new QZ_View_Pane(this, bounds);
    pane->setName("editRootControl");
    pane->setState(0);
    pane->setColour(nullptr, 0);
    registerControl(pane, false);
    return pane;
}

// --- timer -----------------------------------------------------------------------------------------

void QZ_ViewMan::onTimer()
{
    if (absolutelyNoDrawing)
    {
        QZ_STD::trace("absolutelyNoDrawing");
        return;
    }
    // A nested message loop can deliver another tick inside this one; it is dropped, not queued.
    if (inTimer)
        return;
    // Set before anything that may run a nested message loop.
    inTimer = true;

    if (parameterRefreshRequested)
    {
        // Cleared before the call, so a request made during the refresh survives to the next tick.
        parameterRefreshRequested = false;
        if (viewInterface)
            viewInterface->refreshAllParameters();
    }

    if (presetStepCount > 0)
    {
        // One step a tick: a count of 3 asks for three presets over three ticks, and a negative
        // count walks back the same way towards 0.
        --presetStepCount;
        if (viewInterface)
            viewInterface->goNextPreset(nullptr);
    }
    else if (presetStepCount < 0)
    {
        ++presetStepCount;
        if (viewInterface)
            viewInterface->goPrevPreset(nullptr);
    }

    if (viewInterface)
        viewInterface->processInterComMessages();

    if (currentMessageBox && currentMessageBox->isDone())
    {
        delete currentMessageBox;
        currentMessageBox = nullptr;
    }
    if (!messageBoxQueue.empty() && !currentMessageBox)
    {
        currentMessageBox = messageBoxQueue.front();
        messageBoxQueue.pop_front();
        if (!currentMessageBox->init())
        {
            delete currentMessageBox;
            currentMessageBox = nullptr;
        }
        else
            currentMessageBox->show();
    }

    if (complexUpdateParameter > 0 && viewInterface)
        if (float* holder = viewInterface->getParameterValuePointer(complexUpdateParameter))
        {
            std::int32_t index = 0;
            // The parameter's float storage carries the bits of an integer parameter id, so the
            // bytes are copied; a numeric conversion of the float would give another number.
            std::memcpy(&index, holder, sizeof index);
            if (index > 0)
                viewInterface->extern_setParameter(index, viewInterface->getParameterValuePointer(index), false);
        }

    if (pendingScript >= 0)
    {
        loadSetupFile(pendingScript);
        pendingScript = -1;
    }

    if (modulatorUpdatePending && viewInterface)
    {
        viewInterface->updateModSourceUsage(modulatorUpdateForce);
        modulatorUpdatePending = false;
        modulatorUpdateForce = false;
    }

    // The edit closes once the ticks run out: wheelTicks 3 ends it on the third tick unless the
    // count is raised in between.
    if (wheelControl && --wheelTicks <= 0)
    {
        wheelControl->endWheelEdit();
        wheelControl = nullptr;
    }

    if (timerChainUpdatePending)
    {
        updateTimerChain();
        timerChainUpdatePending = false;
    }
    if (timerChainHead)
        runTimerChain();

    runImageLoaderPass();

    draw(nullptr);

    // Counts down to 0 and rests there; the constructor's 5 makes the fifth tick repeat setScale
    // with the current scale.
    if (pendingScaleTicks != 0 && --pendingScaleTicks == 0)
        setScale(scale);

    // No path between the setting of this flag and here returns early; a new early return would
    // have to clear it, or later ticks would all be dropped.
    inTimer = false;
}

void QZ_ViewMan::scheduleModulatorActivityUpdate(bool force)
{
    modulatorUpdatePending = true;
    // A forced request stays forced until onTimer has served it, even if an unforced one follows.
    modulatorUpdateForce = force || modulatorUpdateForce;
}

void QZ_ViewMan::rescaleGraphics(float value)
{
    if (graphicsHead)
        graphicsHead->setFrame(value);
}

void QZ_ViewMan::sortMenus()
{
    QZ_STD::trace("QZ_ViewMan::sortMenus() is not yet ready to go (Cocoa menu Index bug)");
}

// --- image loader ------------------------------------------------------------------------------------

void QZ_ViewMan::setImageLoaderDelays(int startMilliseconds, int passMilliseconds)
{
    loaderStartDelay = startMilliseconds;
    loaderPassDelay = passMilliseconds;
}

bool QZ_ViewMan::isImageLoaderRunning() const
{
    return imageLoader->running;
}

bool QZ_ViewMan::isImageLoaderFinished() const
{
    return imageLoader->finished;
}

void QZ_ViewMan::startImageLoader()
{
    // A thread that has ended but was not joined is still joinable, so no second loader starts
    // until stopImageLoader has joined the first.
    if (imageLoader->thread.joinable())
        return;
    imageLoader->running = true;
    imageLoader->finished = false;
    // The thread gets the loader's address and not the manager's; the loader must outlive it,
    // which the join in stopImageLoader ensures.
    ImageLoader* loader = imageLoader.get();
    imageLoader->thread = boost::thread([loader] { loader->body(); });
}

void QZ_ViewMan::stopImageLoader()
{
    imageLoader->running = false;
    if (!imageLoader->thread.joinable())
        return;
    {
        // Taking the mutex closes the gap between the thread's test of running and its wait; a
        // notification sent in that gap would be lost.
        boost::lock_guard<boost::mutex> lock(imageLoader->mutex);
        imageLoader->changed.notify_all();
    }
    imageLoader->thread.interrupt();
    imageLoader->thread.join();
}

void QZ_ViewMan::runImageLoaderPass()
{
    {
        // Takes the request and lets go of the mutex, so it is not held while the images load. The
        // loader thread meanwhile waits for passDone and cannot post a second request.
        boost::lock_guard<boost::mutex> lock(imageLoader->mutex);
        if (!imageLoader->passRequested)
            return;
        imageLoader->passRequested = false;
    }
    // Stays 0 when no receiver asks for another pass, and that ends the loader thread.
    std::int32_t more = 0;
    sendMessage(0, QZ_GuiMessage::kLoadImages, 0, &more);
    boost::lock_guard<boost::mutex> lock(imageLoader->mutex);
    // The answer and passDone are written under one lock, so the thread never reads the old value
    // of more after a finished pass.
    imageLoader->more = more;
    imageLoader->passDone = true;
    imageLoader->changed.notify_all();
}

// --- process-wide records --------------------------------------------------------------------------

std::int32_t QZ_ViewMan::getNumInstances()
{
    return editorInstanceCount;
}

// Finds the record of the current product or appends a new one, so it does not return null. tail
// points at the link itself, which lets the first and later records be appended in the same way.
QZ_ViewInstanceRecord* QZ_ViewMan::getInstanceRecord()
{
    const char* product = processDescription.productName;
    // Held until the new record is linked, so two threads cannot both create one. std::mutex is
    // not recursive, so QZ_PreferencesView::get must not come back here.
    const std::lock_guard<std::mutex> lock(instanceRecordsMutex);
    QZ_ViewInstanceRecord** tail = &instanceRecords;
    for (; *tail; tail = &(*tail)->next)
        if (std::strncmp((*tail)->name, product, sizeof(*tail)->name - 1) == 0)
            return *tail;
    auto* record = new QZ_ViewInstanceRecord{};
    // One byte less than the array: the record starts zeroed, so its last byte ends the name. The
    // search above compares the same length, so longer names that agree that far share a record.
    std::memcpy(record->name, product, sizeof record->name - 1);
    record->preferencesView = QZ_PreferencesView::get(record->name);
    *tail = record;
    return record;
}

void QZ_ViewMan::deleteInstanceRecords()
{
    if (editorInstanceCount > 0)
        QZ_STD::trace("ALERT! deleteInstanceRecords() with %d instances left", editorInstanceCount);
    QZ_ViewInstanceRecord* record = nullptr;
    {
        // The list is detached under the lock and destroyed outside it, so destroy can reach code
        // that takes the lock without a deadlock.
        const std::lock_guard<std::mutex> lock(instanceRecordsMutex);
        record = instanceRecords;
        instanceRecords = nullptr;
    }
    while (record)
    {
        QZ_ViewInstanceRecord* next = record->next;
        QZ_STD::trace("~QZ_ViewInstanceRecord for %s", record->name);
        if (record->preferencesView)
            record->preferencesView->destroy();
        delete record;
        record = next;
    }
}
