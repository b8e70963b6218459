// Construction, parameters, programs, pins, speaker arrangements, names and capabilities of
// the VST 2 adapter.
#include "QZ_VST_base.h"

#include "ControllerAssignmetChunk.h"
#include "MsgPackKeyValuePairDefinition.h"
#include "ParameterAssignmetChunk.h"
#include "QZ_AudioMan.h"
#include "QZ_ControllerPages.h"
#include "QZ_ModuleRecord.h"
#include "QZ_Platform.h"
#include "QZ_PlatformFiles.h"
#include "QZ_ProcessDescription.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"
#include "QZ_Types.h"
#include "QZ_VST_Editor.h"
#include "QZ_Vst2Process.h"

#include <boost/thread/recursive_mutex.hpp>

#include <atomic>
#include <cmath>
#include <cstring>

namespace
{
// GUI scale steps -3..10.
constexpr float kGuiScales[14] = {0.7f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f, 1.3f, 1.4f, 1.5f, 1.6f, 1.7f, 1.8f, 1.9f, 2.0f};

constexpr const char* kHostCapabilities[] = {"receiveVstEvents", "receiveVstMidiEvent", "receiveVstTimeInfo",
                                              "2in2out", "plugAsChannelInsert", "plugAsSend"};

// Copies at most capacity - 1 bytes of text (a fixed field that may lack its terminator).
void copyField(char* out, int capacity, const char* text, int fieldSize)
{
    // Two limits apply: the source field may lack a terminator, and one output byte is kept for
    // the final zero. A capacity of 9 and a field of 32 thus copy at most 8 characters.
    int n = 0;
    while (n < fieldSize && n < capacity - 1 && text[n] != '\0')
    {
        out[n] = text[n];
        ++n;
    }
    out[n] = '\0';
}

// The first 6 characters of the product's name and a digit.
void shortPinLabel(char (&label)[8], const char* product, char digit)
{
    // Six characters, the digit and the terminator exactly fill the 8 bytes of the label, so the
    // limit of 6 cannot grow without a larger field.
    int n = 0;
    while (n < 6 && product[n] != '\0')
    {
        label[n] = product[n];
        ++n;
    }
    label[n++] = digit;
    label[n] = '\0';
}

// Picks one layout for a bare channel count. Counts of 9 to 11 share kSpeakerArr81Music, and
// whatever no case covers ends as kSpeakerArr102.
std::int32_t arrangementTypeFor(int channels)
{
    using namespace Vst2;
    switch (channels)
    {
    case 1: return kSpeakerArrMono;
    case 2: return kSpeakerArrStereo;
    case 3: return kSpeakerArr30Music;
    case 4: return kSpeakerArr40Music;
    case 5: return kSpeakerArr50;
    case 6: return kSpeakerArr51;
    case 7: return kSpeakerArr70Music;
    case 8: return kSpeakerArr71Music;
    default: return channels >= 9 && channels <= 11 ? kSpeakerArr81Music : kSpeakerArr102;
    }
}
} // namespace

QZ_VST_base::QZ_VST_base(audioMasterCallback master, std::uint32_t plugInID, AudioManFactory createAudioMan)
    : AudioEffectX(master, 1, 1)
{
    // The constructing thread is recorded as the GUI thread, before any other work is done here.
    QZ_ThreadCheck::markUiThread();
    // Where the library lies; a "_2io" library forces stereo buses.
    char path[256] = {};
    // Must run before the file name test below, since it fills dllFolder and dllFileName.
    findDllPath(path);
    QZ_STD::trace("%s", dllFolder);
    QZ_STD::trace("%s", dllFileName);
    if (std::strstr(dllFileName, "_2io"))
    {
        forceStereo = true;
        QZ_STD::trace("Force Stereo");
    }
    QZ_STD::snprintf(programName, sizeof programName, "%s", "initialize");
    QZ_STD::trace("preset=%s", programName);
    QZ_STD::trace("Trying setUniqueID(%d)...", static_cast<int>(plugInID));
    setUniqueID(static_cast<std::int32_t>(plugInID));
    QZ_STD::trace("setUniqueID (%d)", static_cast<int>(plugInID));
    // The factory may be absent or answer null. The object then stays alive without an audio
    // manager, which is why the host calls below test audioMan and fall back to fixed answers.
    audioMan = createAudioMan ? createAudioMan(plugInID) : nullptr;
    if (!audioMan)
    {
        QZ_STD::trace("Error! no audio manager for plug-in ID %X", static_cast<unsigned>(plugInID));
        return;
    }
    if (getCurrentProcessLevel() < 1)
    {
        QZ_STD::trace("QZ_VST_base getCurrentProcessLevel() < 1");
        audioMan->setRenderMode(-1);
    }
    else
        audioMan->setRenderMode(0);
    char host[Vst2::kVstMaxProductStrLen + 1] = {};
    if (getHostProductString(host))
        audioMan->setHostName(host);
    else
    {
        // The host gave no product string, so its name is taken from its executable:
        // "/opt/host/daw.exe" loses everything up to the last separator and then ".exe", leaving
        // "daw".
        char exe[256] = {};
        Vst2::hostExecutablePath(exe, sizeof exe);
        const char* base = exe;
        for (const char* c = exe; *c != '\0'; ++c)
            if (*c == '\\' || *c == '/')
                base = c + 1;
        char name[256] = {};
        QZ_STD::snprintf(name, sizeof name, "%s", base);
        if (char* dot = std::strstr(name, ".exe"))
            *dot = '\0';
        audioMan->setHostName(name);
    }
    audioMan->setHostAPI("VST2");
    audioMan->initialize();
    QZ_ProcessDescription* description = audioMan->getProcessDescription();
    // Has to precede setupBuses, which reads inputBusses from this same description to set the
    // host's input count.
    if (synth && std::strcmp(audioMan->getHostName(), "Digital Performer") == 0)
    {
        QZ_STD::trace("fix for Digital Performer VST2 (no inputs)");
        description->inputBusses = 0;
    }
    // The host counts published parameters, while the change queue, the handed values and the view
    // use internal indexes. The queues are therefore sized by the internal count; the published
    // one would not cover the indexes that setParameter passes on.
    numParams = audioMan->getNumParameters(true);
    cEffect.numParams = numParams;
    guiChanges.resize(audioMan->getNumParameters(false));
    handedValues.resize(audioMan->getNumParameters(false));
    readings.layOut(*audioMan);
    if (audioMaster)
        setupBuses();
    QZ_STD::trace("QZ_VST_base::suspend ()");
    processLevelRecheck = true;
    QZ_STD::trace("done QZ_VST_base::suspend ()");
    constructionTick = tickCount();
    // Registered once the queues and readings have their sizes, because a notification can lead to
    // marks being set in them.
    audioMan->setHostCallback(&QZ_VST_base::notificationEntry, this);
    keyStateParameter = audioMan->findParameterIndex("VCC", "KeyP");
}

// Tells the host the pin counts, speaker layouts, latency and capabilities, all taken from the
// process description. It needs an audio manager, and the constructor calls it only when there is
// a host callback.
void QZ_VST_base::setupBuses()
{
    const QZ_ProcessDescription& d = *audioMan->getProcessDescription();
    QZ_STD::trace("ProcessDescription->inputBusses = %d", d.inputBusses);
    // A forced stereo library counts two pins per bus whatever the description says: one input bus
    // of six channels is reported as 2 inputs, not 6.
    if (d.channelsPerBus == 2 || forceStereo)
    {
        setNumInputs(d.inputBusses * 2);
        if (d.inputBusses != 0 && allocateArrangement(&inputArrangement, d.inputBusses * 2))
            inputArrangement->type = Vst2::kSpeakerArrStereo;
        setNumOutputs(d.outputBusses * 2);
        if (allocateArrangement(&outputArrangement, 2))
            outputArrangement->type = Vst2::kSpeakerArrStereo;
    }
    else
    {
        setNumInputs(d.inputBusses * d.channelsPerBus);
        setNumOutputs(d.outputBusses * d.channelsPerBus);
        // -1 means that no layout fits the channel count; the pin counts are still set, but no
        // arrangement is allocated.
        std::int32_t type = -1;
        if (d.channelsPerBus == 1)
            type = Vst2::kSpeakerArrMono;
        else if (d.channelsPerBus == 0)
            type = Vst2::kSpeakerArrStereo;
        else if (d.channelsPerBus == 6 || d.channelsPerBus == 8)
            type = Vst2::kSpeakerArr51;
        else
            QZ_STD::trace("WRONG NUMBER OF CHANNELS - FLEASE PIX!");
        if (type >= 0)
        {
            if (d.inputBusses != 0 && allocateArrangement(&inputArrangement, d.channelsPerBus))
                inputArrangement->type = type;
            if (allocateArrangement(&outputArrangement, d.channelsPerBus))
                outputArrangement->type = type;
        }
    }
    arrangementNegotiated = false;
    canProcessReplacing(true);
    QZ_STD::trace("LATENCY %s:%d", d.name, d.latency);
    // Reports the processing delay in samples so that the host can compensate for it.
    setInitialDelay(d.latency);
    isSynth(synth);
    noTail(false);
    programsAreChunks(true);
}

QZ_VST_base::~QZ_VST_base()
{
    QZ_STD::trace("QZ_VST_base::~QZ_VST_base ()");
    // The editor goes first, because its view interface reaches the audio manager through this
    // object. The pointer is cleared so that the base class destructor finds nothing left to
    // delete.
    delete editor;
    editor = nullptr;
    if (audioMan)
    {
        // The count still includes this instance, so 1 means the last one, and the shared settings
        // are written once, before its manager is deleted.
        if (audioMan->getNumInstances() <= 1)
            audioMan->saveMidiSettings();
        delete audioMan;
        audioMan = nullptr;
    }
    deallocateArrangement(&inputArrangement);
    deallocateArrangement(&outputArrangement);
    QZ_STD::trace("done QZ_VST_base::~QZ_VST_base () %s", "QZ_PACKAGE_NAME");
}

// --- process-wide state ------------------------------------------------------------------------

namespace
{
// Atomic because the source is process-wide and may be replaced while another thread asks for the
// time.
std::atomic<QZ_VST_base::TickSource> tickSource{nullptr};
} // namespace

void QZ_VST_base::setTickSource(TickSource source)
{
    tickSource.store(source);
}

std::uint32_t QZ_VST_base::tickCount()
{
    // Loaded once into a local, so the pointer tested is also the one called even if the source
    // changes in between.
    const TickSource source = tickSource.load();
    return source ? source() : QZ_Platform::tickCount();
}

// --- host calls ----------------------------------------------------------------------------------

void QZ_VST_base::suspend()
{
    QZ_STD::trace("QZ_VST_base::suspend ()");
    // From here on setEngineValue writes to the engine directly and engineValue reads from it,
    // instead of using the hand-over.
    resumed.store(false, std::memory_order_release);
    readings.setRendering(false);
    processLevelRecheck = true;
    QZ_STD::trace("done QZ_VST_base::suspend ()");
}

// Brings the engine up to date before rendering starts: waiting values go in, the engine resets,
// and the resulting values are published for readers on other threads.
void QZ_VST_base::resume()
{
    AudioEffectX::resume();
    QZ_STD::trace("QZ_VST_base::resume ()");
    if (audioMan)
    {
        // The lock covers all three steps, so no other holder of it sees an engine that has the
        // new values but is not yet reset. It ends with this block, before the flags change.
        boost::recursive_mutex::scoped_lock engine(audioMan->getProcessLock());
        applyHandedValues();
        audioMan->reset();
        publishEngineValues();
    }
    processLevelRecheck = true;
    readings.setRendering(true);
    // Set last, with release order: a thread that sees it true with an acquiring load also sees
    // the values published above. Set earlier, engineValue could return values that had not been
    // published yet.
    resumed.store(true, std::memory_order_release);
    QZ_STD::trace("done QZ_VST_base::resume ()");
}

std::int32_t QZ_VST_base::startProcess()
{
    // The host may change its process level when it starts or stops, so the level is marked to be
    // looked at again.
    processLevelRecheck = true;
    return 1;
}

std::int32_t QZ_VST_base::stopProcess()
{
    processLevelRecheck = true;
    return 1;
}

void QZ_VST_base::setSampleRate(float rate)
{
    AudioEffectX::setSampleRate(rate);
    // Written as a negated comparison so that NaN is turned away along with zero and negative
    // rates; the divisions below rely on a positive rate.
    if (!audioMan || !(rate > 0.0f))
        return;
    // The rate is stored in several forms that must agree. For 48000 the double and float fields
    // hold 48000, the two period fields 1 / 48000, and the integer field 48000.
    if (QZ_ProcessState* state = audioMan->getProcessState())
    {
        state->sampleRateD = static_cast<double>(rate);
        state->secondsPerSample = 1.0 / static_cast<double>(rate);
        state->sampleRate = rate;
        state->sampleTime = 1.0f / rate;
        state->sampleRateInt = static_cast<std::int64_t>(rate);
    }
    // The reset follows the new rate, so that whatever the engine prepares in it can use the
    // updated state.
    audioMan->reset();
}

// One host index covers two ranges: below kInternalIndexBase it is a published index, from there
// on an internal index shifted up by that base. So kInternalIndexBase + 5 finds internal record 5.
// Negative indexes and a missing audio manager give null.
QZ_ParameterInfo* QZ_VST_base::recordOf(std::int32_t index) const
{
    if (!audioMan || index < 0)
        return nullptr;
    if (index < kInternalIndexBase)
        return audioMan->getParameterInfo(index, true);
    return audioMan->getParameterInfo(index - kInternalIndexBase, false);
}

void QZ_VST_base::setParameter(std::int32_t index, float value)
{
    QZ_ParameterInfo* info = recordOf(index);
    if (!info)
        return;
    // Turns the host's 0..1 into the plain range: 0.75 in -12..12 gives -12 + 0.75 * 24 = 6.
    // Integer and reference types then round to the nearest whole step, so 0.5 in 0..3 gives 1.5
    // and becomes 2.
    float plain = info->minValue + value * (info->maxValue - info->minValue);
    if (info->baseType() == k_integer || info->baseType() == k_reference)
        plain = std::floor(plain + 0.5f);
    // The record's own ParamID is passed on, not the host's index, as the hand-over and the GUI
    // marks are kept by internal index.
    setEngineValue(info->ParamID, plain);
    // An open editor follows at its next tick, on its own thread.
    guiChanges.markParameter(info->ParamID);
}

// Takes a plain value and an internal index. Which thread touches the engine depends on resumed:
// while running, the value only waits in handedValues, and otherwise it is written here under the
// process lock.
void QZ_VST_base::setEngineValue(int index, float plain)
{
    if (!audioMan)
        return;
    if (resumed.load(std::memory_order_acquire))
    {
        handedValues.set(index, plain);
        return;
    }
    // Nothing renders: the value reaches the engine at once, after those handed over before.
    boost::recursive_mutex::scoped_lock engine(audioMan->getProcessLock());
    // Older waiting values go in first; applied later, they would overwrite the newer value set on
    // the next line.
    applyHandedValues();
    audioMan->setParameterValue(index, plain, false);
}

// Empties the waiting values into the engine. It takes no lock itself: resume and setEngineValue
// both hold the process lock around the call.
void QZ_VST_base::applyHandedValues()
{
    handedValues.take([&](int index, float plain) { audioMan->setParameterValue(index, plain, false); });
}

// Copies the engine's values to where other threads can read them without touching the engine. It
// reads the engine directly, so it belongs to whoever owns the engine at that moment; resume calls
// it under the process lock.
void QZ_VST_base::publishEngineValues(bool afterBlock)
{
    handedValues.publish([&](int index) { return audioMan->getParameterValue(index, false); });
    // Meters and blocks for the editor, then what the work marked for it.
    readings.publish(*audioMan, !afterBlock, guiChanges);
}

// While running, the change is held with the readings, so that the editor does not learn of a
// preset before the values belonging to it are published. When suspended there is no such wait,
// and the mark is set at once.
void QZ_VST_base::markPresetForEditor()
{
    if (resumed.load(std::memory_order_acquire))
        readings.holdPresetChange();
    else
        guiChanges.markPresetChanged();
}

// Gives the plain value for an internal index. The suspended path reads the audio manager directly
// and so needs one to exist.
float QZ_VST_base::engineValue(int index) const
{
    // While blocks run the engine is the audio thread's: what it published, or what was set since.
    if (resumed.load(std::memory_order_acquire))
        return handedValues.shown(index);
    return audioMan->getParameterValue(index, false);
}

float QZ_VST_base::getParameter(std::int32_t index)
{
    QZ_ParameterInfo* info = recordOf(index);
    if (!info)
        return 0.0f;
    const float range = info->maxValue - info->minValue;
    // A parameter with equal bounds has no position to report, and the division below would be by
    // zero.
    if (range == 0.0f)
        return 0.0f;
    // The reverse of the scaling in setParameter: 6 in -12..12 gives 18 / 24 = 0.75.
    return (engineValue(info->ParamID) - info->minValue) / range;
}

void QZ_VST_base::getParameterLabel(std::int32_t index, char* text)
{
    const QZ_ParameterInfo* info = recordOf(index);
    if (!info)
    {
        QZ_STD::trace("Warning: QZ_VST_base::getParameterLabel paramInfo is null. That's unexpected!");
        QZ_STD::snprintf(text, kParameterTextCapacity, "%s", "unit");
        return;
    }
    // The record's own unit wins. Without one, a range of 0..100 or -100..100 is taken as a
    // percentage, and any other range gets an empty label.
    if (info->unitText[0] != '\0')
        copyField(text, kParameterTextCapacity, info->unitText, sizeof info->unitText);
    else if (info->maxValue == 100.0f && (info->minValue == 0.0f || info->minValue == -100.0f))
        QZ_STD::snprintf(text, kParameterTextCapacity, "%s", "%");
    else
        text[0] = '\0';
}

void QZ_VST_base::getParameterDisplay(std::int32_t index, char* text)
{
    if (!audioMan)
    {
        QZ_STD::snprintf(text, kParameterTextCapacity, "%s", "empty");
        return;
    }
    const QZ_ParameterInfo* info = recordOf(index);
    if (!info)
    {
        text[0] = '\0';
        return;
    }
    const float value = audioMan->getParameterValue(info->ParamID, false);
    if (info->baseType() == k_integer)
    {
        const char(*names)[32] = nullptr;
        const int count = audioMan->getNumValueStrings(info->ParamID, &names, false);
        // Value names are counted from the minimum: with a minimum of 1, the value 3 has offset 2
        // and shows names[2]. An offset outside the list falls through to the number, printed with
        // two decimals.
        const float offset = value - info->minValue;
        if (names && count > 0 && offset >= 0.0f && offset < static_cast<float>(count))
        {
            copyField(text, kParameterTextCapacity, names[static_cast<int>(offset)], 32);
            return;
        }
    }
    QZ_STD::snprintf(text, kParameterTextCapacity, "%.2f", static_cast<double>(value));
}

void QZ_VST_base::getParameterName(std::int32_t index, char* text)
{
    if (!audioMan)
    {
        QZ_STD::snprintf(text, kParameterTextCapacity, "%s", "empty");
        return;
    }
    const QZ_ParameterInfo* info = recordOf(index);
    if (!info)
        return;
    // Stays empty when the parameter has no module record; the text then begins with the colon.
    char module[9] = {};
    if (const QZ_ModuleRecord* record = audioMan->getModuleInfo(info->moduleIndex))
        copyField(module, sizeof module, record->shortName, sizeof record->shortName);
    char name[61] = {};
    copyField(name, sizeof name, info->name, sizeof info->name);
    char full[kParameterTextCapacity + 8] = {};
    QZ_STD::snprintf(full, sizeof full, "%s: %s", module, name);
    // Text beyond 23 characters is rebuilt with the short name. Module and short name have at most
    // 8 characters each, so with ": " the second form needs no more than 18.
    if (std::strlen(full) > 23)
    {
        char shortName[9] = {};
        copyField(shortName, sizeof shortName, info->shortName, sizeof info->shortName);
        QZ_STD::snprintf(full, sizeof full, "%s: %s", module, shortName);
    }
    copyField(text, kParameterTextCapacity, full, sizeof full);
}

void QZ_VST_base::setProgram(std::int32_t program)
{
    // Just the number is kept; no state is loaded and the program name stays as it is.
    curProgram = program;
}

void QZ_VST_base::setProgramName(char* name)
{
    if (!name)
        return;
    // Cut to 63 characters before the comparison, as the stored name is cut the same way. A longer
    // name sent twice is then recognised as unchanged instead of raising a new notification.
    char given[64] = {};
    copyField(given, sizeof given, name, 63);
    if (std::strcmp(given, programName) == 0)
        return;
    storeProgramName(given);
    // Only marked here; an open editor shows the new name when its own thread applies the marks.
    guiChanges.markPresetName();
}

void QZ_VST_base::getProgramName(char* text)
{
    const std::size_t length = std::strlen(programName);
    // A name shorter than the limit is copied with its terminator. A longer one, say of 30
    // characters, gives its first 20 and "...", and the 4 bytes copied last include the
    // terminating zero.
    if (length < static_cast<std::size_t>(Vst2::kVstMaxProgNameLen))
        std::memcpy(text, programName, length + 1);
    else
    {
        // 20 characters, then "..." in the last places of the host's 24 bytes.
        std::memcpy(text, programName, 20);
        std::memcpy(text + 20, "...", 4);
    }
    if (audioMan && std::strcmp(audioMan->getHostName(), "Tracktion") == 0)
        for (char* c = text; *c != '\0'; ++c)
            if (static_cast<unsigned char>(*c) == 0xAB)
                *c = '_';
}

// The category and index are ignored, so every program slot reports the current name.
bool QZ_VST_base::getProgramNameIndexed(std::int32_t, std::int32_t, char* text)
{
    getProgramName(text);
    return true;
}

void QZ_VST_base::storeProgramName(const char* name)
{
    if (!name)
        return;
    copyField(programName, sizeof programName, name, 63);
    // Asks the host to refresh what it shows, after the name is in place so that it reads the new
    // one.
    updateDisplay();
}

void QZ_VST_base::copyProgramName(char* out) const
{
    // Copies the whole field, not just the text, so out must be at least as large as programName;
    // presentPresetChanged passes 64 bytes.
    if (out)
        std::memcpy(out, programName, sizeof programName);
}

void QZ_VST_base::inputConnected(int pin, bool state)
{
    QZ_STD::trace("inputConnected %d %d", pin, state ? 1 : 0);
    if (pin >= 1 && pin <= 15)
        inputConnectedFlags[pin] = state;
}

void QZ_VST_base::outputConnected(int pin, bool state)
{
    if (pin >= 1 && pin <= 15)
        outputConnectedFlags[pin] = state;
}

bool QZ_VST_base::isConnected(bool input, int pin) const
{
    // Pins outside 0..15 have no entry in the flag arrays and count as not connected.
    if (pin < 0 || pin > 15)
        return false;
    return input ? inputConnectedFlags[pin] : outputConnectedFlags[pin];
}

// --- pins and speaker arrangements ------------------------------------------------------------

// Inputs count labels from 0, outputs from 1; only the count of busses and that differ.
static bool fillPinProperties(const QZ_ProcessDescription& d, bool input, std::int32_t index,
                              VstPinProperties* properties)
{
    const int busses = input ? d.inputBusses : d.outputBusses;
    // Pins are numbered through all busses: two stereo busses give indexes 0 to 3, and 4 is
    // refused.
    if (index < 0 || index >= d.channelsPerBus * busses)
        return false;
    // Without a structure to fill, the call just answers whether the pin exists.
    if (!properties)
        return true;
    const int first = input ? 0 : 1;
    // With two stereo input busses and one output bus, index 2 is the first pin of the second
    // input bus, which gets the sidechain label instead of a number.
    if (d.inputBusses == 2 && d.outputBusses == 1 && index == 2)
        QZ_STD::snprintf(properties->label, sizeof properties->label, "%s External Sidechain", d.productName);
    else
        QZ_STD::snprintf(properties->label, sizeof properties->label, input ? "%s-In%d" : "%s-Out%d",
                         d.productName, static_cast<int>(index) + first);
    // The digit follows the long label's numbering, so the first output, labelled "-Out1", ends in
    // 1 here as well.
    shortPinLabel(properties->shortLabel, d.productName, static_cast<char>('0' + first + index % 10));
    properties->flags = Vst2::kVstPinIsActive | (d.channelsPerBus != 1 ? Vst2::kVstPinIsStereo : 0);
    return true;
}

bool QZ_VST_base::getInputProperties(std::int32_t index, VstPinProperties* properties)
{
    // Without an audio manager the answer is true and the structure is left as the host passed it.
    return !audioMan || fillPinProperties(*audioMan->getProcessDescription(), true, index, properties);
}

bool QZ_VST_base::getOutputProperties(std::int32_t index, VstPinProperties* properties)
{
    return !audioMan || fillPinProperties(*audioMan->getProcessDescription(), false, index, properties);
}

// Accepts any layout that needs no more channels than the plug-in has. For a side that asks for
// more, the plug-in's own layout is put in place and the call returns false. Both sides are
// handled even when the input has already been refused.
bool QZ_VST_base::setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output)
{
    if (!audioMan)
        return true;
    if (!input || !output)
        return false;
    arrangementNegotiated = true;
    const QZ_ProcessDescription& d = *audioMan->getProcessDescription();
    const int inputChannels = d.inputBusses * d.channelsPerBus;
    QZ_STD::trace("QZ_VST_base::setSpeakerArrangement, pluginInput->numChannels = %d, "
                  "ProcessDescription->channelsPerBus = %d",
                  input->numChannels, inputChannels);
    bool taken = true;
    if (input->numChannels > inputChannels)
    {
        if (allocateArrangement(&inputArrangement, d.channelsPerBus))
            inputArrangement->type = arrangementTypeFor(d.channelsPerBus);
        taken = false;
    }
    else
        matchArrangement(&inputArrangement, input);
    // The output is measured against a single bus: a stereo plug-in asked for 6 channels keeps a
    // 2-channel stereo arrangement and refuses.
    if (output->numChannels > d.channelsPerBus)
    {
        if (allocateArrangement(&outputArrangement, d.channelsPerBus))
            outputArrangement->type = arrangementTypeFor(d.channelsPerBus);
        taken = false;
    }
    else
        matchArrangement(&outputArrangement, output);
    QZ_STD::trace("resulting in SpeakerArrangement %d - %d", inputArrangement ? inputArrangement->numChannels : 0,
                  outputArrangement ? outputArrangement->numChannels : 0);
    return taken;
}

bool QZ_VST_base::getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output)
{
    *input = inputArrangement;
    *output = outputArrangement;
    arrangementNegotiated = true;
    return true;
}

// --- names, versions, capabilities ---------------------------------------------------------------

bool QZ_VST_base::getEffectName(char* name)
{
    if (!audioMan)
        QZ_STD::snprintf(name, Vst2::kVstMaxEffectNameLen, "%s", "empty fx");
    else
        QZ_STD::snprintf(name, Vst2::kVstMaxEffectNameLen, "%s", audioMan->getProcessDescription()->productName);
    return true;
}

bool QZ_VST_base::getVendorString(char* text)
{
    QZ_STD::trace("QZ_VST_base::getVendorString (char* text)");
    if (!audioMan)
        QZ_STD::snprintf(text, Vst2::kVstMaxVendorStrLen, "%s", "zavo fx");
    else
        QZ_STD::snprintf(text, Vst2::kVstMaxVendorStrLen, "%s", audioMan->getProcessDescription()->vendor);
    QZ_STD::trace("/ QZ_VST_base::getVendorString (char* text)");
    return true;
}

bool QZ_VST_base::getProductString(char* text)
{
    if (!audioMan)
        QZ_STD::snprintf(text, Vst2::kVstMaxProductStrLen, "%s", "empty fx");
    else
        QZ_STD::snprintf(text, Vst2::kVstMaxProductStrLen, "%s", audioMan->getProcessDescription()->name);
    return true;
}

std::int32_t QZ_VST_base::getVendorVersion()
{
    return audioMan ? audioMan->getProcessDescription()->pluginVersion : 0;
}

std::int32_t QZ_VST_base::canDo(char* text)
{
    // Exact, case-sensitive comparison. By the VST 2 convention 1 means yes and -1 means no, so
    // anything outside the list is denied rather than left open as 0.
    for (const char* capability : kHostCapabilities)
        if (std::strcmp(text, capability) == 0)
            return 1;
    return -1;
}

std::int32_t QZ_VST_base::getPlugCategory()
{
    return synth ? Vst2::kPlugCategSynth : Vst2::kPlugCategEffect;
}

// --- editor sizes and the library's place ------------------------------------------------------

int QZ_VST_base::getSizedWidth()
{
    float scale = 1.0f;
    if (audioMan)
        if (const QZ_ParameterInfo* info = audioMan->findParameter("PCore", "GScale"))
        {
            const float v = audioMan->getParameterValue(info->ParamID, false);
            // Zero means unscaled and keeps 1.0, the same factor that step 3 of the table holds.
            if (v != 0.0f)
            {
                // Shifts -3..10 onto the table's indexes 0..13: the value 2 becomes step 5, a
                // factor of 1.2. The clamp keeps values outside that range from indexing past the
                // table.
                int step = static_cast<int>(v + 3.0f);
                step = step < 0 ? 0 : (step > 13 ? 13 : step);
                scale = kGuiScales[step];
            }
        }
    const int width = static_cast<int>(static_cast<float>(getBaseWidth()) * scale);
    QZ_STD::trace("QZ_VST_base::getSizedWidth GUIScale %f -> %d", static_cast<double>(scale), width);
    return width;
}

int QZ_VST_base::getSizedHeight()
{
    float scale = 1.0f;
    if (audioMan)
        if (const QZ_ParameterInfo* info = audioMan->findParameter("PCore", "GScale"))
        {
            const float v = audioMan->getParameterValue(info->ParamID, false);
            if (v != 0.0f)
            {
                // Must use the same shift, clamp and table as getSizedWidth, or the editor would
                // lose its proportions.
                int step = static_cast<int>(v + 3.0f);
                step = step < 0 ? 0 : (step > 13 ? 13 : step);
                scale = kGuiScales[step];
            }
        }
    return static_cast<int>(static_cast<float>(getBaseHeight()) * scale);
}

void QZ_VST_base::getDllFolder(char* out)
{
    // The full array is copied, so out needs at least the size of dllFolder.
    if (out)
        std::memcpy(out, dllFolder, sizeof dllFolder);
}

// Splits the library's path into folder and file name. For "/usr/lib/vst/synth_2io.so" the folder
// is "/usr/lib/vst/", with its separator, and the file name is "synth_2io.so". The buffer, when
// given, receives a copy of the folder and must be as large as dllFolder.
void QZ_VST_base::findDllPath(char* buffer)
{
    // Cleared first, so that both failure exits leave empty strings that later readers can use.
    dllFolder[0] = '\0';
    dllFileName[0] = '\0';
    char16_t wide[256] = {};
    char path[256] = {};
    if (QZ_Platform::getModuleFilePath(wide, 255) > 0)
        QZ_Platform::wideToAnsi(wide, -1, path, 255);
    path[255] = '\0';
    if (path[0] == '\0')
    {
        QZ_STD::trace("alternative Method failed!");
        QZ_STD::trace("Error! could not get location of .dll. This might cause problems when trying to load the GUI!");
        if (buffer)
            buffer[0] = '\0';
        return;
    }
    // The library's own extension on this system.
    const char* extension = std::strstr(path, ".so");
    if (!extension)
    {
        QZ_STD::trace("scanning path for .dll did not succeed!");
        QZ_STD::trace("Error! could not get location of .dll. This might cause problems when trying to load the GUI!");
        if (buffer)
            buffer[0] = '\0';
        return;
    }
    const int at = static_cast<int>(extension - path);
    if (at < 3)
        QZ_STD::trace("scanning path for .dll countloc <3..!");
    // Ends one past the last separator before the extension. With no separator it stays 0: the
    // folder is empty and the whole path becomes the file name.
    int cut = 0;
    for (int i = 0; i < at; ++i)
        if (path[i] == '/' || path[i] == '\\')
            cut = i + 1;
    std::memcpy(dllFolder, path, static_cast<std::size_t>(cut));
    dllFolder[cut] = '\0';
    QZ_STD::snprintf(dllFileName, sizeof dllFileName, "%s", path + cut);
    if (buffer)
        std::memcpy(buffer, dllFolder, sizeof dllFolder);
}

// --- the editor's road ---------------------------------------------------------------------------

QZ_VST_Editor* QZ_VST_base::getVstEditor() const
{
    // Gives null both when there is no editor and when the editor is of another type.
    return dynamic_cast<QZ_VST_Editor*>(editor);
}

QZ_VST_ViewInterfaceSeam* QZ_VST_base::getViewInterface() const
{
    QZ_VST_Editor* vstEditor = getVstEditor();
    return vstEditor ? vstEditor->getViewInterface() : nullptr;
}

// Entry for edits that carry an internal index and a plain value. The pointer is read according to
// the record's type: a data block for complex parameters, a single float for all others.
void QZ_VST_base::editorSetParameter(int index, const void* value)
{
    if (!audioMan || !value)
        return;
    const QZ_ParameterInfo* info = audioMan->getParameterInfo(index, false);
    if (!info)
        return;
    if (info->baseType() == k_complex)
    {
        // For a complex record maxValue is not an upper bound to scale by; it is passed along with
        // the block as an integer.
        audioMan->setComplexParameter(index, value, static_cast<int>(info->maxValue));
        return;
    }
    const float plain = *static_cast<const float*>(value);
    // The engine gets the plain value first; the host is then told the 0..1 form, and only for
    // automatable parameters that have a published index.
    setEngineValue(index, plain);
    if (info->hasFlag(kPF_automatable) && info->publishedIndex >= 0)
        setParameterAutomated(info->publishedIndex, normaliseForHost(*info, plain));
}

float QZ_VST_base::normaliseForHost(const QZ_ParameterInfo& info, float plain)
{
    // Equal bounds report 0, as a normalised value must stay within 0..1.
    const float range = info.maxValue - info.minValue;
    return range == 0.0f ? 0.0f : (plain - info.minValue) / range;
}

void QZ_VST_base::editorTouchParameter(int index, bool begin)
{
    if (!audioMan)
        return;
    const QZ_ParameterInfo* info = audioMan->getParameterInfo(index, false);
    // The host knows parameters by published index, so one without it has no gesture to begin or
    // end.
    if (!info || !info->hasFlag(kPF_automatable) || info->publishedIndex < 0)
        return;
    if (begin)
        beginEdit(info->publishedIndex);
    else
        endEdit(info->publishedIndex);
}

void QZ_VST_base::fillControllerAssignments(QZ_AudioMan& manager, ControllerAssignmetChunk& chunk)
{
    QZ_ControllerPageList pages;
    manager.getControllerPages(5, 8, pages);
    for (const QZ_ControllerPage& page : pages)
    {
        chunk.addPage();
        // The page just added is the last one, so its index is the count less one.
        const unsigned pageIndex = static_cast<unsigned>(chunk.getPageCount() - 1);
        // Runs on through all sections of the page, so they share its slots one after another.
        // Once the slots are used up, the same test ends each remaining section at its first item.
        int slot = 0;
        for (const QZ_ControllerSection& section : page.sections)
        {
            bool first = true;
            for (const QZ_ControllerItem& item : section.items)
            {
                if (slot >= ControllerAssignmetChunk::kSlotsPerPage)
                    break;
                ParameterAssignmetChunk* assignment = chunk.getParameter(pageIndex, slot++);
                if (!assignment)
                    break;
                // An item without a parameter still uses up a slot, so the items after it keep
                // their places on the controller.
                if (item.parameter)
                {
                    assignment->setIntValue(&ParameterAssignmetChunkProperty::ID, item.parameter->publishedIndex);
                    assignment->setStringValue(&ParameterAssignmetChunkProperty::NAME, item.name);
                    // Only a section's first item can carry the section name; repeating it would
                    // mark a new section at each slot.
                    if (first)
                        assignment->setStringValue(&ParameterAssignmetChunkProperty::SECTION, section.name);
                    assignment->setBoolValue(&ParameterAssignmetChunkProperty::AUTONAME, false);
                    assignment->setBoolValue(&ParameterAssignmetChunkProperty::VFLAG, false);
                    QZ_STD::trace("added %s to section %s on page %s", item.name.c_str(), section.name.c_str(),
                                  page.name.c_str());
                }
                else
                {
                    assignment->setStringValue(&ParameterAssignmetChunkProperty::NAME, "unset");
                    assignment->setBoolValue(&ParameterAssignmetChunkProperty::AUTONAME, false);
                    assignment->setBoolValue(&ParameterAssignmetChunkProperty::VFLAG, false);
                    QZ_STD::trace("added empty controller slot section %s on page %s", section.name.c_str(),
                                  page.name.c_str());
                }
                first = false;
            }
        }
    }
}

int QZ_VST_base::notificationEntry(int type, int value, void* user)
{
    // The callback is a plain function without an object, so the constructor registered this as
    // the user pointer, and it is turned back here before the call is passed on.
    if (auto* self = static_cast<QZ_VST_base*>(user))
        self->onAudioManNotification(type, value);
    return 0;
}
