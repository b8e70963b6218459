// The VST 3 adapter's life: creation, the audio manager, buses, setup, and the notifications
// the audio manager sends to the host.
#include "QZ_VST3_Processor.h"

#include "QZ_AudioMan.h"
#include "QZ_Guarded.h"
#include "QZ_HostNotice.h"
#include "QZ_IdleThread.h"
#include "QZ_ParaMan.h"
#include "QZ_Platform.h"
#include "QZ_PlatformFiles.h"
#include "QZ_PlatformTimers.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"
#include "QZ_STD_text.h"
#include "QZ_ThreadCheck.h"
#include "QZ_VST3_ViewInterface.h"
#include "QZ_VST3_utils.h"

#include <boost/thread/recursive_mutex.hpp>

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
std::int64_t systemSeconds()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::atomic<QZ_VST3_Processor::Clock> clockSource{&systemSeconds};

// The latency hosts are told; the audio thread changes it when the base-latency buffer
// switches on.
int latencyOf(QZ_AudioMan& man)
{
    return std::max(0, std::atomic_ref<int>(man.getProcessDescription()->latency).load(std::memory_order_relaxed));
}
} // namespace

void QZ_VST3_Processor::setClock(Clock clock)
{
    clockSource.store(clock ? clock : &systemSeconds);
}

std::int64_t QZ_VST3_Processor::now()
{
    return clockSource.load()();
}

QZ_VST3_Processor::QZ_VST3_Processor(std::uint32_t id) : pluginID(id), uiThread(std::this_thread::get_id())
{
    QZ_ThreadCheck::markUiThread();
}

QZ_VST3_Processor::~QZ_VST3_Processor()
{
    QZ_STD::guarded("QZ_VST3_Processor::~QZ_VST3_Processor", [&] {
        QZ_STD::trace("QZ_VST3_Processor::~QZ_VST3_Processor");
        // The view belongs to the host until it releases it; it loses its editor and processor.
        dropHostContract();
        stopIdleThread();
        deleteAudioManager();
    });
}

tresult QZ_VST3_Processor::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    void* found = nullptr;
    if (IEditController::iid.matches(iid))
        found = static_cast<IEditController*>(this);
    else if (IMidiMapping::iid.matches(iid))
        found = static_cast<IMidiMapping*>(this);
    else if (IUnitInfo::iid.matches(iid))
        found = static_cast<IUnitInfo*>(this);
    else if (Zorvanex::IIdleWork::iid.matches(iid))
        found = static_cast<Zorvanex::IIdleWork*>(this);
    if (found)
    {
        addRef();
        *obj = found;
        return kResultOk;
    }
    return AudioEffect::queryInterface(iid, obj);
}

bool QZ_VST3_Processor::isTypeOf(const char* name, bool askBaseClass) const
{
    if (name && std::strcmp(name, "QZ_VST3_Processor") == 0)
        return true;
    return askBaseClass && AudioEffect::isTypeOf(name, true);
}

// --- life ---------------------------------------------------------------------------------------

tresult QZ_VST3_Processor::initialize(FUnknown* context)
{
    QZ_ThreadCheck::assertUiThread();
    const tresult result = QZ_STD::guarded("QZ_VST3_Processor::initialize", kInternalError, [&]() -> tresult {
        const tresult result = AudioEffect::initialize(context);
        if (result != kResultOk)
            return result;
        if (audioMan)
            return kResultOk;
        createAudioManager();
        const QZ_PluginDefinition* definition = QZ_AudioMan::findPluginDefinition(audioMan->getPluginID());
        const SpeakerArrangement arrangement =
            (definition && definition->channelsPerBus == 2) ? SpeakerArr::kStereo : SpeakerArrangement(0xFF);
        declaredArrangement = mainInputArrangement = sidechainArrangement = mainOutputArrangement = arrangement;
        addAudioInput("Audio Input", arrangement);
        if (definition && definition->inputBusses == 2)
            addAudioInput("Audio Sidechain", arrangement, kAux);
        addAudioOutput("Audio Output", arrangement);
        addEventInput("Midi In", 1);
        hostTraits = QZ_VST3_HostTraits::of(context);
        if (*hostTraits.name)
            QZ_STD::trace("VST3 host %s: %s", hostTraits.name, hostTraits.reason);
        joinHostRunLoop();
        return kResultOk;
    });
    // A failed start leaves no half-built audio manager behind.
    if (result == kInternalError)
        deleteAudioManager();
    return result;
}

tresult QZ_VST3_Processor::terminate()
{
    QZ_ThreadCheck::assertUiThread();
    return QZ_STD::guarded("QZ_VST3_Processor::terminate", kInternalError, [&]() -> tresult {
        QZ_STD::trace("QZ_VST3_Processor::terminate");
        // The host may free its handler and frame from here on.
        dropHostContract();
        stopIdleThread();
        deleteAudioManager();
        return AudioEffect::terminate();
    });
}

void QZ_VST3_Processor::createAudioManager()
{
    QZ_STD::trace("INIT AudioProcessor %d", static_cast<int>(reinterpret_cast<std::uintptr_t>(this)));
    audioMan = createAudioMan(pluginID);
    if (!audioMan)
        throw "no audio manager";
    tellHost();
    audioMan->initialize();
    paraMan = dynamic_cast<QZ_ParaMan*>(audioMan->getParaMan());
    if (paraMan)
    {
        paraMan->setChangeListener(this);
        guiChanges.resize(paraMan->getParameterCount());
    }
    numEngineParameters = audioMan->getNumParameters(false);
    if (numEngineParameters < 0)
        numEngineParameters = 0;
    const int slots = numEngineParameters + 16 * kMidiControllersPerChannel + 2;
    queuedSlots.resize(slots);
    queuedValues.reset(new std::atomic<double>[static_cast<std::size_t>(slots)]);
    editedValues.resize(numEngineParameters);
    shownValues.resize(numEngineParameters);
    for (int i = 0; i < numEngineParameters; ++i)
        shownValues.reset(i, audioMan->getParameterValue(i, false));
    if (const QZ_ParameterInfo* file = audioMan->findParameter("PCore", "PFile"))
    {
        const char* text = static_cast<const char*>(audioMan->getComplexParameterModuleData(file->ParamID));
        if (text && (std::strcmp(text, "default.zqp") == 0 || std::strcmp(text, "...") == 0))
            audioMan->setPresetName("initialize");
    }
    readings.layOut(*audioMan);
    hostLatency.store(latencyOf(*audioMan));
    creationTime = now();
    audioMan->setHostCallback(&QZ_VST3_Processor::hostCallback, this);
    const int count = audioMan->getNumParameters(false);
    for (int i = 0; i < count; ++i)
        if (const QZ_ParameterInfo* info = audioMan->getParameterInfo(i, false))
        {
            if (std::strncmp(info->shortName, "rMW", sizeof(info->shortName)) == 0)
                modWheelIndex = i;
            else if (std::strncmp(info->shortName, "rPW", sizeof(info->shortName)) == 0)
                pitchBendIndex = i;
        }
    takeDeclaredDefaults();
    QZ_STD::trace("Created AudioMan at %d", static_cast<int>(reinterpret_cast<std::uintptr_t>(audioMan)));
    QZ_STD::trace("/ INIT AudioProcessor %d", static_cast<int>(reinterpret_cast<std::uintptr_t>(this)));
}

void QZ_VST3_Processor::tellHost()
{
    char16_t wide[256] = {};
    if (QZ_Platform::getProcessFilePath(wide, 256) == 0 && wide[0])
    {
        char path[256] = {};
        if (QZ_Platform::wideToAnsi(wide, -1, path, sizeof(path)) <= 0)
            QZ_STD::trace("Can not perform WideCharToMultiByte on hostpath");
        const char* base = path;
        for (const char* p = path; *p; ++p)
            if (*p == '\\' || *p == '/')
                base = p + 1;
        char name[256] = {};
        QZ_STD::Strncpy(name, base, sizeof(name));
        if (char* exe = std::strstr(name, ".exe"))
            *exe = 0;
        audioMan->setHostName(name);
    }
    audioMan->setHostAPI("VST3");
}

void QZ_VST3_Processor::deleteAudioManager()
{
    if (!audioMan)
        return;
    if (paraMan)
        paraMan->setChangeListener(nullptr);
    paraMan = nullptr;
    audioMan->setHostCallback(nullptr, nullptr);
    if (audioMan->getNumInstances() == 1)
        audioMan->saveMidiSettings();
    delete audioMan;
    audioMan = nullptr;
}

// --- buses and setup ------------------------------------------------------------------------

bool QZ_VST3_Processor::arrangementFits(SpeakerArrangement wanted, SpeakerArrangement declared, bool input)
{
    if (wanted == declared)
        return true;
    // One or two channels always fit: the engine folds mono onto both sides.
    const int channels = std::popcount(wanted);
    return channels == 1 || channels == 2 || (input && channels == 0);
}

tresult QZ_VST3_Processor::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                              int32 numOuts)
{
    QZ_ThreadCheck::assertUiThread();
    return QZ_STD::guarded("QZ_VST3_Processor::setBusArrangements", kInternalError, [&]() -> tresult {
        if (!audioMan)
        {
            QZ_STD::trace("AudioMan == NULL in QZ_VST3_Processor::setBusArrangements");
            return kResultFalse;
        }
        const QZ_ProcessDescription* d = audioMan->getProcessDescription();
        QZ_STD::trace("QZ_VST3_Processor::setBusArrangements %d %d vs %d %d", numIns, numOuts, d->inputBusses,
                      d->outputBusses);
        // Zero or one input, or every input bus; exactly the one output bus.
        bool fits = numIns >= 0 && numIns <= audioInputs.count && (numIns == 0 || inputs) && numOuts == 1 &&
                    audioOutputs.count == 1 && outputs;
        for (int32 i = 0; fits && i < numIns; ++i)
            fits = arrangementFits(inputs[i], declaredArrangement, true);
        if (fits)
            fits = arrangementFits(outputs[0], declaredArrangement, false);
        // A refused request leaves the last accepted arrangement in place.
        if (!fits)
            return kResultFalse;
        for (int32 i = 0; i < numIns; ++i)
            setBusArrangement(kInput, i, inputs[i]);
        if (numIns >= 1)
            mainInputArrangement = inputs[0];
        if (numIns >= 2)
            sidechainArrangement = inputs[1];
        setBusArrangement(kOutput, 0, outputs[0]);
        mainOutputArrangement = outputs[0];
        return kResultTrue;
    });
}

tresult QZ_VST3_Processor::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
    return AudioEffect::getBusArrangement(dir, index, arr);
}

tresult QZ_VST3_Processor::canProcessSampleSize(int32 symbolicSampleSize)
{
    return AudioEffect::canProcessSampleSize(symbolicSampleSize);
}

uint32 QZ_VST3_Processor::getLatencySamples()
{
    return QZ_STD::guarded("QZ_VST3_Processor::getLatencySamples", 0, [&]() -> uint32 {
        if (!audioMan)
            return 0;
        const int latency = latencyOf(*audioMan);
        hostLatency.store(latency);
        if (latencyLog.exchange(false))
            QZ_STD::trace("QZ_VST3_Processor::getLatencySamples (%d)", latency);
        return static_cast<uint32>(latency);
    });
}

tresult QZ_VST3_Processor::setupProcessing(ProcessSetup& setup)
{
    QZ_ThreadCheck::assertUiThread();
    return QZ_STD::guarded("QZ_VST3_Processor::setupProcessing", kInternalError, [&]() -> tresult {
        if (setup.symbolicSampleSize != kSample32)
            return kResultFalse;
        // No audio runs at rates outside these: below, the modules' 40 Hz smoothing no longer
        // settles; above, the delay lines sized for the rate grow past any use, and a NaN
        // cannot become the engine's integer rate.
        if (!(setup.sampleRate >= kMinSampleRate && setup.sampleRate <= kMaxSampleRate))
            return kInvalidArgument;
        processMode = setup.processMode;
        if (audioMan)
        {
            boost::recursive_mutex::scoped_lock engine(audioMan->getProcessLock());
            if (QZ_ProcessState* state = audioMan->getProcessState())
            {
                const double rate = setup.sampleRate;
                state->sampleRate = static_cast<float>(rate);
                state->sampleTime = 1.0f / static_cast<float>(rate);
                state->sampleRateInt = static_cast<std::int64_t>(rate);
                state->sampleRateD = rate;
                state->secondsPerSample = 1.0 / rate;
                fadeStep = static_cast<float>(1.0 / (kFadeSeconds * rate));
            }
            if (QZ_IdleThread* own = idleThread.load(std::memory_order_acquire))
                own->setSampleRate(setup.sampleRate);
            audioMan->reset();
        }
        return AudioEffect::setupProcessing(setup);
    });
}

tresult QZ_VST3_Processor::setProcessing(TBool)
{
    QZ_ThreadCheck::assertUiThread();
    return kNotImplemented;
}

uint32 QZ_VST3_Processor::getTailSamples()
{
    return 0;
}

// --- notifications ------------------------------------------------------------------------------

int QZ_VST3_Processor::hostCallback(int type, int value, void* userData)
{
    QZ_STD::guarded("QZ_VST3_Processor::hostCallback", [&] {
        if (auto* self = static_cast<QZ_VST3_Processor*>(userData))
            self->handleNotification(type, value);
    });
    return 0;
}

bool QZ_VST3_Processor::onProcessThread() const
{
    return processThread.load(std::memory_order_acquire) == std::this_thread::get_id();
}

bool QZ_VST3_Processor::mayCallHost() const
{
    return std::this_thread::get_id() == uiThread && !onProcessThread();
}

void QZ_VST3_Processor::requestRestart(int32 flags)
{
    // Collected from any thread; the host's run loop hands them over on its UI thread.
    pendingRestartFlags.fetch_or(flags);
}

void QZ_VST3_Processor::releaseComponentHandler()
{
    if (Steinberg::Vst::IComponentHandler* held = std::exchange(componentHandler, nullptr))
        held->release();
}

void QZ_VST3_Processor::dropHostContract()
{
    leaveHostRunLoop();
    pendingRestartFlags.store(0);
    endedGestures.clear();
    // The editor reads the audio manager, which goes next; the host releases the view later.
    if (QZ_VST3_ViewInterface* closing = std::exchange(view, nullptr))
        closing->detachProcessor();
    releaseComponentHandler();
    hostTraits = {};
}

QZ_VST3_Processor::HostCallEnd::~HostCallEnd()
{
    if (owner.hostTraits.answersInsideItsCalls)
        QZ_STD::guarded("QZ_VST3_Processor::HostCallEnd", [&] { owner.deliverHostNotifications(); });
}

void QZ_VST3_Processor::endGestureOfClosingEditor(ParamID id)
{
    if (hostRunLoop || !mayCallHost())
    {
        endedGestures.push_back(id);
        return;
    }
    if (componentHandler)
        QZ_STD::guarded("IComponentHandler::endEdit", [&] { componentHandler->endEdit(id); });
}

void QZ_VST3_Processor::deliverHostNotifications()
{
    // The thread comes first: delivering and the handler are the UI thread's own. The host
    // may call back into the controller from restartComponent: what that raises waits for
    // the next delivery.
    if (!mayCallHost() || delivering || !componentHandler)
        return;
    delivering = true;
    // Gestures the editor left open when it closed end first: the host's call that closed it
    // could not be answered from inside.
    const std::vector<ParamID> ended = std::move(endedGestures);
    endedGestures.clear();
    for (const ParamID id : ended)
        QZ_STD::guarded("IComponentHandler::endEdit", [&] { componentHandler->endEdit(id); });
    if (const int32 flags = pendingRestartFlags.exchange(0))
        QZ_STD::guarded("IComponentHandler::restartComponent", [&] {
            // The host may call back into the controller, also from inside an audio scope.
            const QZ_ThreadCheck::HostCallScope hostCall;
            componentHandler->restartComponent(flags);
        });
    delivering = false;
}

QZ_VST3_Processor::MutedNotices::MutedNotices(std::atomic<std::thread::id>& t)
    : thread(t), before(t.exchange(std::this_thread::get_id(), std::memory_order_acq_rel))
{
}

QZ_VST3_Processor::MutedNotices::~MutedNotices()
{
    thread.store(before, std::memory_order_release);
}

tresult QZ_VST3_Processor::NotificationTimer::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (FUnknown::iid.matches(iid) || Linux::ITimerHandler::iid.matches(iid))
    {
        *obj = static_cast<Linux::ITimerHandler*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

void QZ_VST3_Processor::NotificationTimer::onTimer()
{
    QZ_ThreadCheck::assertUiThread();
    QZ_STD::guarded("QZ_VST3_Processor::NotificationTimer::onTimer", [&] {
        // The audio manager's timer belongs to this thread: it fires here, editor or not.
        QZ_Platform::pumpTimers(QZ_Platform::monotonicMilliseconds());
        owner.deliverHostNotifications();
    });
}

void QZ_VST3_Processor::joinHostRunLoop()
{
    leaveHostRunLoop();
    // A run loop from the host's context or its handler delivers without an editor.
    FUnknown* offers[2] = {getHostContext(), componentHandler};
    for (FUnknown* offer : offers)
    {
        void* found = nullptr;
        if (!offer || offer->queryInterface(Linux::IRunLoop::iid.data, &found) != kResultOk || !found)
            continue;
        auto* loop = static_cast<Linux::IRunLoop*>(found);
        if (loop->registerTimer(&notificationTimer, kNotificationMilliseconds) == kResultOk)
        {
            hostRunLoop = loop;
            // The host's loop ticks from now on.
            if (QZ_IdleThread* own = idleThread.load(std::memory_order_acquire))
                own->standDown();
            return;
        }
        loop->release();
    }
}

void QZ_VST3_Processor::startIdleThread()
{
    if (!audioMan || hostRunLoop || idleStarted || idleThread.load(std::memory_order_acquire))
        return;
    auto* own = new QZ_IdleThread(*audioMan);
    if (const QZ_ProcessState* state = audioMan->getProcessState())
        own->setSampleRate(state->sampleRateD);
    idleThread.store(own, std::memory_order_release);
}

void QZ_VST3_Processor::stopIdleThread()
{
    delete idleThread.exchange(nullptr, std::memory_order_acq_rel);
}

void QZ_VST3_Processor::leaveHostRunLoop()
{
    if (!hostRunLoop)
        return;
    hostRunLoop->unregisterTimer(&notificationTimer);
    hostRunLoop->release();
    hostRunLoop = nullptr;
}

void QZ_VST3_Processor::handleNotification(int type, int value)
{
    if (!audioMan)
        return;
    switch (type)
    {
    case kHostParameterChanged:
    {
        const QZ_ParameterInfo* info = audioMan->getParameterInfo(value, false);
        if (!info)
            return;
        // The engine holds the value already: the editor shows it, the block's end publishes
        // it and reports it to the host.
        flagViewChange(info->ParamID);
        return;
    }
    case kHostProgramChanged:
        // The host's own state load asks for itself; a change of names changes no value.
        if (noticesMutedThread.load(std::memory_order_acquire) == std::this_thread::get_id())
            return;
        requestRestart(kParamValuesChanged);
        return;
    case kHostLatencyChanged:
    {
        // The host is asked to restart only for an answer it has not had yet.
        const int latency = latencyOf(*audioMan);
        if (hostLatency.exchange(latency) == latency)
            return;
        QZ_STD::trace("%s VST3 telling %s host about latency change, host should request number of latency samples next",
                      audioMan->getProcessDescription()->productName, audioMan->getHostName());
        latencyLog = true;
        requestRestart(kLatencyChanged);
        return;
    }
    case kHostMidiAssignmentsChanged:
        requestRestart(kMidiCCAssignmentChanged);
        return;
    default:
        return;
    }
}

// --- the editor's hand-over ---------------------------------------------------------------------

int QZ_VST3_Processor::drainViewChanges(void (*apply)(int index, void* user), void* user, bool* programChanged)
{
    QZ_ThreadCheck::assertUiThread();
    return QZ_STD::guarded("QZ_VST3_Processor::drainViewChanges", 0, [&]() -> int {
        if (programChanged)
            *programChanged = guiChanges.takePresetChanged();
        return guiChanges.drainParameters([&](int index) {
            if (apply)
                apply(index, user);
        });
    });
}

void QZ_VST3_Processor::parameterChanged(int index, float value)
{
    QZ_ThreadCheck::assertAudioThread();
    if (outgoingCount >= kOutgoingQueueSize)
        return;
    outgoing[outgoingCount++] = OutgoingChange{index, value};
}

// --- idle work ------------------------------------------------------------------------------------

tresult QZ_VST3_Processor::idle(uint64 renderedMilliseconds)
{
    QZ_ThreadCheck::assertUiThread();
    return QZ_STD::guarded("QZ_VST3_Processor::idle", kInternalError, [&]() -> tresult {
        // The timers run on the platform's clock: the host's time is laid onto it, so the
        // idle work follows rendered time, not wall time. Time 0 lies past every timer that
        // is already due, so the ticks fall at the same rendered times in every run.
        if (!idleStarted)
        {
            idleOrigin = QZ_Platform::monotonicMilliseconds() + QZ_AudioMan::kIdleMilliseconds;
            idleStarted = true;
            // The host clocks the idle work: the own thread stands down. It goes at deactivation,
            // since the audio thread may be reporting a block to it now.
            if (QZ_IdleThread* own = idleThread.load(std::memory_order_acquire))
                own->standDown();
        }
        QZ_Platform::pumpTimers(idleOrigin + renderedMilliseconds);
        deliverHostNotifications();
        return kResultOk;
    });
}
