// The audio manager's life: construction, initialise, modules, lookups and the idle timer.
#include "QZ_AudioMan.h"

#include "QZ_AudioManCoreLink.h"
#include "QZ_AudioManPreferenceLink.h"
#include "QZ_CircuitObject.h"
#include "QZ_EngineMessage.h"
#include "QZ_FFT.h"
#include "QZ_FilesystemFactory.h"
#include "QZ_HostNotice.h"
#include "QZ_Math.h"
#include "QZ_ModSourceInfo.h"
#include "QZ_PlatformLasting.h"
#include "QZ_ModuleRecord.h"
#include "QZ_ParameterInterface.h"
#include "QZ_PlatformCpu.h"
#include "QZ_PlatformTimers.h"
#include "QZ_PlatformZeroedPages.h"
#include "QZ_PluginDefinitions.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"
#include "QZ_VoiceRandom.h"
#include "QZ_TraceRing.h"
#include "QZ_VoiceCircuitMin.h"
#include "QZ_SampleDelay.h"
#include "QZ_StopWatch.h"
#include "QZ_Types.h"

#include <boost/thread/recursive_mutex.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <new>

namespace
{
// Bounded copy: cuts and terminates.
void copyText(char* target, const char* source, int capacity)
{
    // Going through "%s" keeps percent signs in the source from being read as formats. The
    // capacity includes the terminator.
    QZ_STD::snprintf(target, capacity, "%s", source);
}

// Read by the constructor, so a manager built before setDefaultLinks() keeps whatever was set
// then. The manager's destructor does not delete the links.
QZ_AudioManCoreLink* defaultCoreLink = nullptr;
QZ_AudioManPreferenceLink* defaultPreferenceLink = nullptr;

// Timer identifier to manager. The lock is also held while a manager's idle tick runs, so a
// manager destroyed on another thread waits for its tick to end.
struct TimerMap
{
    // Recursive because a tick holds it while calling out to the host: a host that answers with
    // runIdleTimer() on the same thread would otherwise deadlock.
    std::recursive_mutex mutex;
    std::map<unsigned, QZ_AudioMan*> managers;
};

TimerMap& timerMap()
{
    // Lasting storage, so a manager destroyed after the static destructors can still take the lock
    // and remove its entry.
    static QZ_Platform::Lasting<TimerMap> instance;
    return *instance;
}

// Process-wide: the render watchdog warns once.
bool renderWatchdog = true;

// Indexed by the argument of getFFT(), so the order is part of its contract; 2048 stands at both 3
// and 7 and gets two separate tables.
constexpr int kFFTLengths[QZ_AudioMan::kNumFFTTables] = {256, 512, 1024, 2048, 4096, 8192, 16384, 2048};
} // namespace

void QZ_AudioMan::setDefaultLinks(QZ_AudioManCoreLink* core, QZ_AudioManPreferenceLink* preferences)
{
    defaultCoreLink = core;
    defaultPreferenceLink = preferences;
}

// Sets up only what needs no modules. The circuit, the process state and the idle timer come from
// initialize(), which has to follow once the plug-in ID and the XY dimensions are set.
QZ_AudioMan::QZ_AudioMan(QZ_ObjectHost* host, int inNumInternalChannels, int inNumMatrixSlots)
    : QZ_Object(host), numInternalChannels(inNumInternalChannels), numMatrixSlots(inNumMatrixSlots),
      coreLink(defaultCoreLink), preferenceLink(defaultPreferenceLink)
{
    messageMask = 1;
    // The level meters start at silence, as a silent block leaves them: 0 would read 0 dB on
    // their -100..+6 dB scale in an editor opened before the first block.
    for (Meter level : {kInputVU, kInputPeak, kOutputVU, kOutputPeak})
        meters[level] = QZ_math::ampToDb(0.0f);
    processLock = new boost::recursive_mutex;
    renderer.setMode(0);
    renderer.resetChannelMatrix();
    QZ_STD::trace("Win32");
    lastIdleTime = QZ_StopWatch::nowNanoseconds();
    if (!host)
    {
        // Without a host the manager makes and owns one, and the destructor deletes it again.
        // addModule() later hands this host on to the modules.
        ownObjectHost = new QZ_ObjectHost(100, "AudioHost");
        setHost(ownObjectHost);
    }
}

// Builds the tables on the first valid request and then returns them without locking. They belong
// to the manager, so a returned pointer ends with it; an index out of range gives null and builds
// nothing.
const QZ_FFT* QZ_AudioMan::getFFT(int i) const
{
    if (i < 0 || i >= kNumFFTTables)
        return nullptr;
    // The acquire pairs with the release store below: a thread that sees fftBuilt set also sees
    // finished tables.
    if (!fftBuilt.load(std::memory_order_acquire))
    {
        static std::mutex building;
        std::lock_guard<std::mutex> lock(building);
        // Asked again under the lock, since another thread may have built the tables while this
        // one waited. The mutex gives the ordering, so relaxed is enough.
        if (!fftBuilt.load(std::memory_order_relaxed))
        {
            // The longest table first: the others copy their cosines from it.
            int longest = 0;
            // Finds index 6, the 16384 table, and keeps working if the lengths are reordered.
            for (int k = 1; k < kNumFFTTables; ++k)
                if (kFFTLengths[k] > kFFTLengths[longest])
                    longest = k;
            fftTables[longest] = new QZ_FFT(kFFTLengths[longest]);
            for (int k = 0; k < kNumFFTTables; ++k)
                if (k != longest)
                    fftTables[k] = new QZ_FFT(kFFTLengths[k], fftTables[longest]);
            // Has to come after the last table is in place, because readers that see it skip the
            // lock.
            fftBuilt.store(fftTables, std::memory_order_release);
        }
    }
    return fftTables[i];
}

QZ_AudioMan::~QZ_AudioMan()
{
    // The timer goes first, under the map's lock: a tick on another thread has then either
    // finished or no longer finds this manager, and the members it uses can be freed. The
    // identifier is 0 if no timer was started.
    if (timerId != 0)
    {
        TimerMap& map = timerMap();
        std::lock_guard<std::recursive_mutex> lock(map.mutex);
        QZ_Platform::killThreadTimer(timerId);
        map.managers.erase(timerId);
        timerId = 0;
    }
    // What its blocks traced since the last tick still reaches the log.
    QZ_STD::flushDeferredTraces();
    delete stopWatch;
    // Deleted before processBlock, because layoutModules() gave the circuit's modules their
    // working memory inside that block.
    delete mainCircuit;
    freeBypassDelayLines();
    if (moduleRecords)
        QZ_FREE(moduleRecords);
    if (moduleTable)
        QZ_FREE(moduleTable);
    // The size has to be the one layoutModules() allocated, which is why blockBytes is kept.
    QZ_Platform::freeZeroedPages(processBlock, static_cast<std::size_t>(blockBytes));
    for (QZ_FFT*& table : fftTables)
    {
        delete table;
        table = nullptr;
    }
    // Undoes the count added by setPluginID(). At zero the record keeps its ID, so a later
    // instance of the same plug-in finds the slot again.
    if (QZ_InstanceRec* record = getInstanceRecord())
    {
        record->instanceCount -= 1;
        if (record->instanceCount <= 0)
            QZ_STD::trace("QZ_InstanceRecs[ i ].preferences == NULL: %d", record->preferences == nullptr ? 1 : 0);
    }
    if (ownObjectHost)
    {
        // Detached before the delete, so the rest of this object's destruction does not run with a
        // pointer to a dead host.
        setHost(nullptr);
        delete ownObjectHost;
    }
    filesystem.reset();
    delete processLock;
}

void QZ_AudioMan::setHostCallback(HostCallback callback, void* userData)
{
    hostCallback = callback;
    hostCallbackData = userData;
}

int QZ_AudioMan::notifyHost(int type, int value)
{
    // initState is 1 while initialize() runs and 2 once it is done, so notices raised during
    // start-up return 0 without reaching the host.
    if (!hostCallback || initState != 2)
        return 0;
    return hostCallback(type, value, hostCallbackData);
}

void QZ_AudioMan::setMidiLearnParameter(int index)
{
    // Replaces the whole list with one parameter; a negative index empties it.
    midiLearnParameters[0] = index;
    numMidiLearnParameters = index >= 0 ? 1 : 0;
}

void QZ_AudioMan::addMidiLearnParameter(int index)
{
    // Appends up to eight and silently ignores more. After set(5) and add(9) the list is 5, 9;
    // duplicates are kept.
    if (index >= 0 && numMidiLearnParameters < 8)
        midiLearnParameters[numMidiLearnParameters++] = index;
}

void QZ_AudioMan::createModules()
{
    QZ_STD::trace("void QZ_AudioMan::createModules()");
}

void QZ_AudioMan::setSetting(int index, int value)
{
    if (index < 0 || index >= 6)
        return;
    // Stored before the switch because setLatency() reads settings[1] to decide on its extra
    // samples.
    settings[index] = value;
    switch (index)
    {
    case 0:
        // Other values leave the flag as it is, so it can be raised here but not lowered.
        if (value == 1)
            description.editorFlag = 1;
        break;
    // Passes the plain sample count again, without the earlier surcharge, so toggling the setting
    // does not add 16 each time.
    case 1: setLatency(latencySamples); break;
    case 2:
    {
        // Storing a value here writes the parameter list to the trace and checks that each
        // publishedIndex equals its position.
        const int count = getNumParameters(false);
        for (int i = 0; i < count; ++i)
        {
            const QZ_ParameterInfo* info = getParameterInfo(i, false);
            if (!info)
                continue;
            if (info->publishedIndex != i)
                QZ_STD::trace("WRONG! %d != %d", info->publishedIndex, i);
            const QZ_ModuleRecord* module = getModuleInfo(info->moduleIndex);
            QZ_STD::trace("%d: %s:%s:\"%s\"\t\t//%s->%s", i, module ? module->shortName : "", info->shortName,
                        info->name, module ? module->longName : "", info->name);
        }
        break;
    }
    case 4:
        if (processState)
            processState->smoothingMode = value;
        break;
    default: break;
    }
}

int QZ_AudioMan::getSetting(int index)
{
    return (index >= 0 && index < 6) ? settings[index] : 0;
}

QZ_InstanceRec* QZ_AudioMan::getInstanceRecord()
{
    // ID 0 marks a free slot in the table, so a manager without an ID must not match one.
    if (pluginID == 0)
        return nullptr;
    QZ_InstanceRec* records = QZ_InstanceRecs::table();
    for (int i = 0; i < QZ_InstanceRecs::kCount; ++i)
        if (records[i].pluginID == pluginID)
            return &records[i];
    return nullptr;
}

int QZ_AudioMan::getNumInstances()
{
    const QZ_InstanceRec* record = getInstanceRecord();
    return record ? record->instanceCount : 0;
}

void QZ_AudioMan::setPluginID(std::uint32_t id)
{
    // Adds one to the instance count on each call, while the destructor takes off one, so it
    // belongs once in a manager's life. It has to precede initialize(), because layoutModules()
    // sizes its buffers from channelsPerBus.
    pluginID = id;
    QZ_InstanceRec* records = QZ_InstanceRecs::table();
    bool recorded = false;
    // The whole table is searched for the ID before a free slot is claimed; in a single pass, a
    // free slot ahead of the existing record would give the plug-in two records. With a full table
    // nothing is recorded and getNumInstances() returns 0.
    for (int i = 0; i < QZ_InstanceRecs::kCount && !recorded; ++i)
        if (records[i].pluginID == id)
        {
            records[i].instanceCount += 1;
            recorded = true;
        }
    for (int i = 0; i < QZ_InstanceRecs::kCount && !recorded; ++i)
        if (records[i].pluginID == 0)
        {
            records[i].pluginID = id;
            records[i].instanceCount = 1;
            recorded = true;
        }
    const QZ_PluginDefinition* definition = findPluginDefinition(id);
    if (!definition)
    {
        QZ_STD::trace("ALERT! No plug-in definition for Plug-In ID %X", id);
        return;
    }
    description.inputBusses = definition->inputBusses;
    description.outputBusses = definition->outputBusses;
    description.channelsPerBus = definition->channelsPerBus;
}

const QZ_PluginDefinition* QZ_AudioMan::findPluginDefinition(std::uint32_t id, int* index)
{
    // The first entry with ID 0 ends the table early, so entries after it are not found.
    for (int i = 0; i < kNumPluginDefinitions && kPluginDefinitions[i].pluginID != 0; ++i)
        if (kPluginDefinitions[i].pluginID == id)
        {
            if (index)
                *index = i;
            return &kPluginDefinitions[i];
        }
    // A failed search writes -1, so the caller need not preset the index.
    if (index)
        *index = -1;
    return nullptr;
}

const QZ_PluginDefinition* QZ_AudioMan::findPluginDefinitionByName(const char* name)
{
    if (!name)
        return nullptr;
    for (int i = 0; i < kNumPluginDefinitions && kPluginDefinitions[i].pluginID != 0; ++i)
        if (std::strcmp(kPluginDefinitions[i].productName, name) == 0)
            return &kPluginDefinitions[i];
    return nullptr;
}

const char* QZ_AudioMan::getPluginTags(const char* name, const char* kind)
{
    const QZ_PluginDefinition* definition = findPluginDefinitionByName(name);
    if (!definition || !kind)
        return nullptr;
    if (std::strcmp(kind, "Categories") == 0)
        return definition->categories;
    if (std::strcmp(kind, "Features") == 0)
        return definition->features;
    if (std::strcmp(kind, "Characters") == 0)
        return definition->characters;
    return nullptr;
}

int QZ_AudioMan::simdLevelFor(int osSupport)
{
    // osSupport is a bit mask of which only the SSE2 bit counts here; other vector bits do not
    // raise the level.
    return (osSupport & QZ_Platform::kCpuSSE2) ? 3 : 1;
}

void QZ_AudioMan::addModule(QZ_AudioObject* object)
{
    // The main circuit is made with the first module, so a manager without modules has none, and
    // layoutModules() then leaves processState null.
    if (!mainCircuit)
    {
        mainCircuit = new QZ_CircuitObject(this, "main: Main Loop Circuit", numInternalChannels, 0);
        mainCircuit->setHost(getHost());
    }
    mainCircuit->addChild(object);
    if (QZ_ObjectHost* objectHost = getHost())
        object->setHost(objectHost);
    // The first module that is a parameter interface becomes the parameter manager. Later ones do
    // not displace it here, though initialize() installs the core link's own regardless.
    if (!paraMan)
        if (auto* parameters = dynamic_cast<QZ_ParameterInterface*>(object))
            paraMan = parameterTarget = parameters;
}

// Brings the manager up in a fixed order: parameter manager, modules, memory, parameter table,
// module preparation, preferences, then the timer. Later steps use what earlier ones made, and
// most of them test for null because a missing core link or circuit leaves parts out.
void QZ_AudioMan::initialize()
{
    // A second call, or one made from inside the steps below, does nothing.
    if (initState != 0)
        return;
    initState = 1;
    if (coreLink)
    {
        if (QZ_ParameterInterface* parameters =
                coreLink->createParameterManager(*this, numXYPads, numXYSlots, numMatrixSlots))
        {
            addModule(parameters);
            paraMan = parameterTarget = parameters;
            interCom = coreLink->createInterCom(*this, 64, 512);
            if (interCom)
            {
                paraMan->addChild(interCom);
                interCom->setHost(getHost());
            }
        }
        coreLink->attachPreferenceStore(*this);
    }
    else
        QZ_STD::trace("ALERT! QZ_AudioMan::initialize without core link: no parameter manager");
    createModules();
    // Has to follow createModules(), since it measures the modules present, and precede initAll(),
    // since it gives them their memory and creates processState.
    layoutModules();
    if (paraMan)
        paraMan->buildParameterTable(processState);
    if (mainCircuit)
    {
        mainCircuit->initAll();
        prepareModules();
    }
    postInitialize();
    loadPreferences();
    // Looked up by product name, not by ID; an unknown name leaves the flag unchanged.
    if (const QZ_PluginDefinition* definition = findPluginDefinitionByName(description.productName))
        description.noLatencyCompensation = definition->definitionKind == 0 ? 1 : 0;
    if (paraMan)
        paraMan->resetPresetName();
    if (processState)
        for (int i = 0; i < 16; ++i)
        {
            processState->outputs[i] = nullptr;
            processState->inputs[i] = nullptr;
            processState->sidechains[i] = nullptr;
        }
    stopWatch = new QZ_StopWatch(this, "watch: watch", 0, nullptr);
    createBypassDelayLines();
    // The instance's blocks are made: what the shared chunks did not hand out goes back.
    QZ_Platform::settleZeroedPages();
    {
        TimerMap& map = timerMap();
        // Held from starting the timer until the entry is in the map, so a first tick on another
        // thread waits and then finds this manager.
        std::lock_guard<std::recursive_mutex> lock(map.mutex);
        timerId = QZ_Platform::setThreadTimer(kIdleMilliseconds, &QZ_AudioMan::timerProc);
        if (timerId != 0)
            map.managers[timerId] = this;
    }
    // Restarted here so that the first onIdle() is not told the whole loading time as elapsed.
    lastIdleTime = QZ_StopWatch::nowNanoseconds();
    // Loading the default state may have reset inside the initialisation: the first real
    // reset must work.
    resetNesting = 0;
    // Last, because it opens notifyHost() and runIdleTimer(), which expect a complete manager.
    initState = 2;
}

void QZ_AudioMan::prepareModules()
{
    // Needs a main circuit; the caller checks. The rate noted below is the one the modules were
    // prepared with, at first the 44100 that layoutModules() sets.
    mainCircuit->prepareAll();
    if (processState)
        preparedSampleRate = processState->sampleRate;
}

void QZ_AudioMan::setHostName(const char* name)
{
    if (!name)
        name = "";
    QZ_STD::trace("HOST '%s'", name);
    copyText(hostName, name, 128);
    // Four letters are enough to match "Cubase" and "Nuendo" with any suffix; the comparison is
    // case-sensitive. In this mode a changed latency waits for a latencyReportRequested before the
    // tick reports it.
    if (std::strncmp(hostName, "Cuba", 4) == 0 || std::strncmp(hostName, "Nuen", 4) == 0)
    {
        QZ_STD::trace("Cubase/Nuendo safe reporting activated");
        latencyReportMode = kReportAfterReset;
    }
}

void QZ_AudioMan::setHostAPI(const char* name)
{
    if (!name)
        name = "";
    QZ_STD::trace("API '%s'", name);
    copyText(hostAPI, name, 128);
}

void QZ_AudioMan::setXYDimensions(int pads, int slots)
{
    // Read when initialize() creates the parameter manager, so a later call does not resize it.
    numXYPads = pads;
    numXYSlots = slots;
}

int QZ_AudioMan::setLatency(int samples)
{
    // The plain count is kept apart from the published value so it can be recomputed: 100 samples
    // publish as 100, or as 116 with settings[1] on.
    latencySamples = samples;
    const int latency = samples + (settings[1] ? 16 : 0);
    // The audio thread switches the base-latency buffer on; hosts read on their own threads.
    std::atomic_ref<int>(description.latency).store(latency, std::memory_order_relaxed);
    // Raised after the value is stored, while reportLatency() clears the flag before reading the
    // value. A change that falls between the two raises it again and is reported later.
    latencyChanged = true;
    return latency;
}

void QZ_AudioMan::reportLatency()
{
    // In kReportNever the flag is not touched, so the change stays pending and is reported if the
    // mode is switched.
    if (latencyReportMode == kReportNever || !latencyChanged.exchange(false))
        return;
    notifyHost(kHostLatencyChanged, std::atomic_ref<int>(description.latency).load(std::memory_order_relaxed));
}

void QZ_AudioMan::timerProc(unsigned id)
{
    TimerMap& map = timerMap();
    std::lock_guard<std::recursive_mutex> lock(map.mutex);
    // Looked up by identifier because a timer may still fire after its manager has removed itself;
    // an unknown one is ignored.
    const auto it = map.managers.find(id);
    if (it != map.managers.end())
        it->second->onIdleTimer();
}

void QZ_AudioMan::onIdleTimer()
{
    // Taken before the work: a request made while this tick saves or starts workers asks for
    // the next tick, where clearing it afterwards would lose it.
    idleWorkRequested.exchange(false, std::memory_order_acq_rel);
    if (latencyReportMode == kReportEveryTick)
        reportLatency();
    // Counts ticks, so the periodic mode looks for a changed latency once in 20 of them.
    if (--latencyCountdown <= 0)
    {
        latencyCountdown = 20;
        if (latencyReportMode == kReportPeriodic)
            reportLatency();
    }
    // The exchange comes first so that a request is used up in every mode and cannot fire later
    // after a mode change.
    if (latencyReportRequested.exchange(0) != 0 && latencyReportMode == kReportAfterReset)
        reportLatency();
    // Read and cleared in one step: blocks skipped meanwhile count towards the next tick.
    if (const int skipped = skippedBlocks.exchange(0, std::memory_order_relaxed))
        QZ_STD::trace("%d blocks skipped while the engine was locked", skipped);
    // The limit is in nanoseconds, 2 seconds. The flag is shared by all managers, so one warning
    // silences the others too.
    if (stopWatch && renderWatchdog && stopWatch->isRunning() && stopWatch->getElapsed() > 2000000000ull)
    {
        QZ_STD::trace("ALERT: Render longer than 2 sec. Crash?");
        renderWatchdog = false;
    }
    const std::uint64_t now = QZ_StopWatch::nowNanoseconds();
    const std::uint64_t elapsed = now - lastIdleTime;
    lastIdleTime = now;
    // Nanoseconds to milliseconds, scaled in double before narrowing: 50000000 becomes 50.0.
    onIdle(static_cast<float>(static_cast<double>(elapsed) * 1e-6));
    idlePreferences();
    // Voice circuits start the worker threads their process calls asked for.
    startWantedWorkers();
    QZ_STD::flushDeferredTraces();
    // Counted after the work, with release ordering, so a thread that sees the new number also
    // sees what this tick did.
    idleTicks.fetch_add(1, std::memory_order_acq_rel);
}

bool QZ_AudioMan::hasIdleWork() const
{
    // Only looks and clears nothing, so asking does not use up a request; onIdleTimer() takes
    // them.
    if (isIdleWorkRequested() || skippedBlocks.load(std::memory_order_relaxed) != 0 ||
        latencyReportRequested.load(std::memory_order_relaxed) != 0 || QZ_TraceRing::waiting())
        return true;
    // The modes that report a changed latency from the tick itself.
    return latencyChanged.load(std::memory_order_relaxed) &&
           (latencyReportMode == kReportEveryTick || latencyReportMode == kReportPeriodic);
}

void QZ_AudioMan::runIdleTimer()
{
    TimerMap& map = timerMap();
    std::lock_guard<std::recursive_mutex> lock(map.mutex);
    // Runs a tick on the caller's thread. The lock keeps it from overlapping a timer tick, and
    // without a registered timer or before initialize() has finished it does nothing.
    if (timerId != 0 && initState == 2)
        onIdleTimer();
}

void QZ_AudioMan::startWantedWorkers()
{
    if (!moduleTable || !processState)
        return;
    // The call that switched MultiCore on and the idle tick may come on two threads at once.
    static std::mutex starting;
    const std::lock_guard<std::mutex> lock(starting);
    // The table holds modules of all kinds; the cast picks out the voice circuits and gives null
    // for the rest.
    for (int m = 0; m < processState->numModules; ++m)
        if (auto* circuit = dynamic_cast<QZ_VoiceCircuitMin*>(moduleTable[m]))
            circuit->startWantedWorkers();
}

void QZ_AudioMan::setRenderMode(int mode)
{
    // An unchanged mode sends no message, so modules are not made to react to a repeated call.
    if (mode == renderMode)
        return;
    renderMode = mode;
    QZ_STD::trace("QZ_Message_RenderModeChanged! %d", mode);
    sendMessage(0, QZ_EngineMessage::kRenderModeChanged, mode, nullptr);
}

// Tries the exact name first, then the name with its aliases swapped. Failure gives 0, the same as
// a match on source 0, so a caller cannot tell the two apart.
int QZ_AudioMan::findModSource(const char* name)
{
    const QZ_ModSourceInfo* sources = paraMan ? paraMan->getModSources() : nullptr;
    if (!sources)
    {
        QZ_STD::trace("can't not find modSource %s yet", name ? name : "");
        return 0;
    }
    if (!name)
        return 0;
    auto lookup = [&](const char* text) {
        // Bounded by the size of the name field, so a name that fills it without a terminator is
        // not read past its end.
        for (int i = 0; i < numModSources; ++i)
            if (std::strncmp(sources[i].name, text, sizeof sources[i].name) == 0)
                return i;
        return -1;
    };
    int found = lookup(name);
    if (found >= 0)
        return found;
    static constexpr const char* kAliases[][2] = {
        {"ArpModulator", "ArpMod"}, {"Pressure", "ATouch"}, {"KeyFollow", "KeyFol"}, {"StackVoice", "Voice"},
        {"ADSR1", "Env1"},          {"ADSR2", "Env2"},      {"ADSR3", "Env3"},      {"ADSR4", "Env4"},
    };
    char text[32];
    copyText(text, name, sizeof text);
    // Swaps each pair in whichever direction fits: "ADSR2" becomes "Env2" and "Env2" becomes
    // "ADSR2". The swaps add up, so a text holding several aliases has them all exchanged before
    // the second lookup.
    for (const auto& pair : kAliases)
    {
        const char* with = nullptr;
        // The long form has to be tried first because it can contain the short one: starting with
        // "KeyFol", "KeyFollow" would turn into "KeyFollowlow".
        const char* found1 = std::strstr(text, pair[0]);
        const char* from = pair[0];
        if (found1)
            with = pair[1];
        else if ((found1 = std::strstr(text, pair[1])) != nullptr)
        {
            from = pair[1];
            with = pair[0];
        }
        if (!with)
            continue;
        char swapped[64];
        const std::size_t at = static_cast<std::size_t>(found1 - text);
        // Keeps the text before the match, then appends the replacement and the remainder. In
        // "MyEnv2" the match is at 2, giving "My" and "ADSR2". text holds at most 31 characters,
        // so the prefix fits.
        std::memcpy(swapped, text, at);
        QZ_STD::snprintf(swapped + at, static_cast<int>(sizeof swapped - at), "%s%s", with, found1 + std::strlen(from));
        copyText(text, swapped, sizeof text);
    }
    found = lookup(text);
    return found >= 0 ? found : 0;
}

void QZ_AudioMan::createFilesystem()
{
    QZ_FilesystemFactory factory;
    // Built from the description's names, which must be filled in beforehand.
    filesystem = factory.createFilesystem(description.componentName, description.productName);
}

float QZ_AudioMan::nextRandom(float lo, float hi)
{
    return nextRandom(lo, hi, nullptr);
}

float QZ_AudioMan::nextRandom(float lo, float hi, const QZ_ProcessState* state)
{
    // Signed seeds with arithmetic shifts, done in unsigned arithmetic to keep the sequence.
    auto step = [](std::int32_t seed, std::uint32_t factor) {
        // A multiply-with-carry step: the low 16 bits are multiplied and the high half is added as
        // carry. Seed 1 with factor 36969 gives 36969, and seed 65536 gives 1. Seed 0 stays 0, so
        // seeds must start nonzero.
        const std::uint32_t low = static_cast<std::uint32_t>(seed) & 0xFFFFu;
        const std::uint32_t high = static_cast<std::uint32_t>(seed >> 16);
        return static_cast<std::int32_t>(low * factor + high);
    };
    // A voice rendered by MultiCore draws from its slot's own seeds, never the instance's.
    QZ_VoiceRandom::VoiceState* voice = state ? state->voiceRandom : nullptr;
    // References, so the new seeds are written back to whichever owner was chosen and the next
    // draw continues from there.
    std::int32_t& seedA = voice ? voice->seedA : randomSeedA;
    std::int32_t& seedB = voice ? voice->seedB : randomSeedB;
    seedA = step(seedA, 36969u);
    seedB = step(seedB, 18000u);
    // Keeps 23 bits, the width of a float's mantissa; of seedA only the low 7 bits survive the
    // shift and the mask.
    const std::uint32_t bits = ((static_cast<std::uint32_t>(seedA) << 16) + static_cast<std::uint32_t>(seedB)) & 0x7FFFFFu;
    float unit;
    // 0x3F800000 is the bit pattern of 1.0f, so the random mantissa gives a value from 1 to just
    // under 2. Bits 0x400000 give 1.5, hence 0.5 after the subtraction, and with lo -1 and hi 1
    // the result is 0.
    const std::uint32_t pattern = bits | 0x3F800000u;
    std::memcpy(&unit, &pattern, sizeof unit);
    return lo + (hi - lo) * (unit - 1.0f);
}

void QZ_AudioMan::updateSongPosition(int samples)
{
    QZ_ThreadCheck::assertAudioThread();
    if (processState)
        processState->advanceTransport(samples, nullptr);
}

namespace
{
std::size_t align16(std::size_t bytes)
{
    // Adds 15 and clears the low four bits: 16 stays 16, 17 becomes 32.
    return (bytes + 15) & ~std::size_t{15};
}

// To a cache line: the rows below then start on one whatever the state's size, and no eight-lane
// load or store of a row's eight floats spans two lines.
std::size_t align64(std::size_t bytes)
{
    return (bytes + 63) & ~std::size_t{63};
}
} // namespace

// Works in two passes: it first adds up the offset of each area, then allocates one block and
// turns the offsets into pointers. An area that is added or resized must change in both, or the
// pointers run into their neighbours.
void QZ_AudioMan::layoutModules()
{
    if (!mainCircuit)
        return;
    // The counter's address goes out with each message for the receivers to report through.
    // Buffers and outputs start at 1, so with no answer the count is still 1; circuits start at 0.
    int counter = 1;
    sendMessage(0, QZ_EngineMessage::kNumberModBuffers, 0, &counter);
    numModBuffers = counter;
    counter = 1;
    sendMessage(0, QZ_EngineMessage::kNumberModOutputs, 0, &counter);
    numModSources = counter;
    counter = 0;
    sendMessage(0, QZ_EngineMessage::kNumberCircuits, 0, &counter);
    numCircuits = counter;

    // The stereo path needs its six FIFO rows and four work channels whatever the bus.
    const int busChannels = description.channelsPerBus > 2 ? description.channelsPerBus : 2;
    fifoChannels = busChannels;
    // Two sets of bus channels plus the internal ones: a stereo bus with 4 internal channels makes
    // 8 work channels.
    const int workChannels = 2 * busChannels + numInternalChannels;
    numWorkChannels = workChannels;
    // Measured before the block exists; assignMemory() later hands out these same amounts, so a
    // module's size must not change in between.
    const int voiceBytes = mainCircuit->computeVoiceDataSize();
    const int globalBytes = mainCircuit->computeGlobalDataSize();
    std::size_t bytes = align64(sizeof(QZ_ProcessState));
    const std::size_t modBufferOffset = bytes;
    // A row is 16 floats, one cache line, and there is one row more than the count.
    bytes += align64(sizeof(float) * 16 * static_cast<std::size_t>(numModBuffers + 1));
    const std::size_t fifoOffset = bytes;
    // A row of 64 floats is 256 bytes, so this area and the two after it stay on cache lines
    // without rounding. A stereo bus takes 6 rows here, 1536 bytes.
    bytes += sizeof(float) * 64 * 3 * static_cast<std::size_t>(busChannels);
    const std::size_t workOffset = bytes;
    bytes += sizeof(float) * 64 * static_cast<std::size_t>(workChannels);
    const std::size_t rowOffset = bytes;
    bytes += sizeof(float) * 64 * 4 * static_cast<std::size_t>(busChannels);
    const std::size_t matrixOffset = bytes;
    bytes += align16(sizeof(QZ_ModMatrixSlot) * static_cast<std::size_t>(numMatrixSlots));
    const std::size_t circuitOffset = bytes;
    // Three entries per circuit and two lists with one entry per circuit and matrix slot: 2
    // circuits and 8 slots need 6 + 32 = 38 integers, 152 bytes, rounded up to 160.
    const std::size_t circuitInts =
        3 * static_cast<std::size_t>(numCircuits) + 2 * static_cast<std::size_t>(numCircuits * numMatrixSlots);
    bytes += align16(sizeof(std::int32_t) * circuitInts);
    const std::size_t modTableOffset = bytes;
    bytes += align16(sizeof(std::int32_t) * static_cast<std::size_t>(numModBuffers + 1));
    const std::size_t voiceOffset = bytes;
    bytes += static_cast<std::size_t>(voiceBytes) + static_cast<std::size_t>(globalBytes) + 256;
    blockBytes = static_cast<int>(bytes);

    // Zeroed and resident in one go, beside the modules' lines, where a cleared heap block
    // faults its pages in one by one; page-aligned, so on a cache line as the layout wants.
    processBlock = QZ_Platform::allocateZeroedPages(bytes);
    if (!processBlock)
        throw std::bad_alloc();
    char* base = static_cast<char*>(processBlock);
    // The state lies at the start of the block and no constructor runs: fields not set below keep
    // the zero of the fresh pages.
    processState = reinterpret_cast<QZ_ProcessState*>(base);
    QZ_ProcessState& state = *processState;
    // Modules are prepared with a real rate before any adapter has written one.
    state.sampleRate = 44100.0f;
    state.sampleTime = 1.0f / 44100.0f;
    state.sampleRateD = 44100.0;
    state.secondsPerSample = 1.0 / 44100.0;
    state.sampleRateInt = 44100;
    state.modBuffers = reinterpret_cast<float*>(base + modBufferOffset);
    latencyFifo = reinterpret_cast<float*>(base + fifoOffset);
    outputRowsClear = false;
    state.workArea = reinterpret_cast<float*>(base + workOffset);
    state.rowArea = reinterpret_cast<float*>(base + rowOffset);
    state.matrixSlots = reinterpret_cast<QZ_ModMatrixSlot*>(base + matrixOffset);
    // One integer array cut into five parts, in the order counted above. With 2 circuits and 8
    // slots they start at 0, 2, 4, 20 and 22 and end at 38.
    auto* circuitTables = reinterpret_cast<std::int32_t*>(base + circuitOffset);
    state.circuitModules = circuitTables;
    state.applyCounts = circuitTables + numCircuits;
    state.applyLists = state.applyCounts + numCircuits;
    state.restoreCounts = state.applyLists + numCircuits * numMatrixSlots;
    state.restoreLists = state.restoreCounts + numCircuits;
    state.modBufferTable = reinterpret_cast<std::int32_t*>(base + modTableOffset);
    state.numModBuffers = numModBuffers;
    state.numModSources = numModSources;
    state.numInternalChannels = numInternalChannels;
    state.numMatrixSlots = numMatrixSlots;
    state.numCircuits = numCircuits;
    state.pluginVersion = description.pluginVersion;
    state.smoothingMode = 2;
    state.simdLevel = simdLevelFor(QZ_Platform::getCpuVectorSupport());
    // Set explicitly because zeroed memory would read as target 0 instead of none.
    for (int m = 0; m < numMatrixSlots; ++m)
        state.matrixSlots[m].target = -1;

    // Voice data comes first and global data directly after it. The cursors are passed by address
    // so the circuit can advance them as it hands out memory.
    char* voiceCursor = base + voiceOffset;
    char* globalCursor = voiceCursor + voiceBytes;
    mainCircuit->assignMemory(&voiceCursor, &globalCursor, processState);

    // Counted first to size the table, then filled by a second message; a module must answer both
    // alike or the table is overrun.
    counter = 0;
    sendMessage(0, QZ_EngineMessage::kNumberModules, 0, &counter);
    state.numModules = counter;
    moduleTable = static_cast<QZ_AudioObject**>(QZ_ALLOC(sizeof(QZ_AudioObject*) * static_cast<std::size_t>(counter)));
    sendMessage(0, QZ_EngineMessage::kFillModuleTable, 0, moduleTable);
    state.moduleTable = moduleTable;

    // Starts at the address of the list head, so the first receiver can be linked into
    // nextMidiReceiver itself. The head is copied to the state after the walk, when it is set.
    QZ_MidiEventChain** midiCursor = &nextMidiReceiver;
    mainCircuit->collectMidiReceivers(&midiCursor);
    state.firstMidiReceiver = nextMidiReceiver;
    QZ_AudioObject** voiceEventCursor = &voiceEventReceivers;
    mainCircuit->collectVoiceEventReceivers(&voiceEventCursor);
    state.firstVoiceEventReceiver = voiceEventReceivers;

    // Every record holder answers with message 19.
    numModuleRecords = 0;
    sendMessage(2, QZ_ObjectMessage::kEcho, QZ_EngineMessage::kModuleRecordReply, nullptr);
    // Records are filled by module index: never fewer than modules.
    const int records = numModuleRecords > state.numModules ? numModuleRecords : state.numModules;
    moduleRecords = static_cast<QZ_ModuleRecord*>(QZ_ALLOC(sizeof(QZ_ModuleRecord) * static_cast<std::size_t>(records)));
    // Cleared so that an entry no module fills reads as zeros, not as leftover heap contents.
    std::memset(moduleRecords, 0, sizeof(QZ_ModuleRecord) * static_cast<std::size_t>(records));
    sendMessage(2, QZ_EngineMessage::kFillModuleRecords, 0, moduleRecords);

    // Gives modules a usable transport, 120 quarters a minute and four to the bar, before a first
    // position is supplied.
    state.songPosition = 0.0;
    state.lastHostQuarter = 0.0;
    state.UpBeatQuarter = 0.0;
    state.QuartersPerBar = 4.0f;
    state.tempo = 120.0;
    // Writes into the first part of the circuit tables, which has room for numCircuits entries.
    sendMessage(2, QZ_EngineMessage::kFillCircuitModules, 0, state.circuitModules);
}
