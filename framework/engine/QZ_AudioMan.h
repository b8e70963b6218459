// The per-instance engine object. Host adapters create one per plug-in instance (through the
// product's subclass), set its plug-in ID, host name and API, call initialize and then drive
// it through its virtual operations; the parameter manager, the modules and the GUI's view
// interface call back into it. It owns the module tree (its main circuit), the process block
// with the process state, the module records and table, the MIDI event queue, the stopwatch,
// the FFT tables and its object host when none was given.
//
// The parameter manager "PCore: Core" and the InterCom object "iCom" belong to the parameter
// layer above the engine: initialize obtains them through the installed core link
// (QZ_AudioManCoreLink), and the preference work goes through the preference link
// (QZ_AudioManPreferenceLink). The parameter layer installs both, per manager or as the
// default for every manager constructed afterwards (setDefaultLinks). Without a core link
// initialize builds no parameter manager and traces so.
//
// Threads: construction, initialize, the 50 ms idle timer and destruction run on the thread
// that initialised the manager (the timer fires when that thread calls
// QZ_Platform::pumpTimers); where the host offers the adapter no timer, the adapter's own
// thread runs the tick instead (runIdleTimer). Any thread queues MIDI events; the block paths
// run on the audio thread.
#pragma once

#include "QZ_ControllerPages.h"
#include "QZ_IParameterProvider.h"
#include "QZ_InstanceRecs.h"
#include "QZ_MidiProgram.h"
#include "QZ_MidiEventChain.h"
#include "QZ_MidiEventQueue.h"
#include "QZ_NksState.h"
#include "QZ_Object.h"
#include "QZ_PresetAdapter.h"
#include "QZ_ProcessDescription.h"
#include "QZ_ProcessSlot.h"

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace boost
{
class recursive_mutex;
}

class AudioPrefEnum;
class QZ_AudioManCoreLink;
class QZ_AudioManPreferenceLink;
class QZ_AudioMan;
class QZ_AudioObject;
class QZ_FFT;
class QZ_Filesystem;
class QZ_CircuitObject;
class QZ_ParameterInterface;
class QZ_StopWatch;
class sampleDelay;
class path;
struct QZ_MidiAssignPage;
struct QZ_ModuleRecord;
struct QZ_ProcessSlot;
struct QZ_ProcessState;

// One row of the plug-in definition table; the first row with plug-in ID 0 ends it.
struct QZ_PluginDefinition
{
    std::int32_t definitionKind;
    std::uint32_t pluginID;
    std::int32_t reserved1;
    const char* productName;
    std::uint32_t vendorCode;
    const char* vendorName;
    std::int32_t inputBusses;
    std::int32_t channelsPerBus;
    std::int32_t outputBusses;
    std::int32_t editorWidth;
    std::int32_t editorHeight;
    // NKS tag texts; null: none.
    const char* categories;
    const char* features;
    const char* characters;
    std::int32_t reserved2;
};

// Renders plug-ins with two or more output buses: it runs the main circuit in chunks of at
// most 64 samples behind a 16-sample latency, holding back up to 16 input samples and up to 16
// rendered samples per channel between blocks (their counts add up to 16 at every block
// boundary). Embedded in the audio manager, whose renderBlock calls render on the audio thread
// under the process lock; reset re-selects the mode and clears the rows.
class QZ_MultiChannelRenderer
{
public:
    // Buffer kinds of copyBuffers and getBuffer.
    enum BufferKind
    {
        kInLatency,
        kOutLatency,
        kInput,
        kOutput,
        kAudioIn,
        kAudioOut,
    };
    static constexpr int kRowSamples = 16;

    QZ_MultiChannelRenderer() { resetChannelMatrix(); }
    // 0 one group of 2, 1 two groups of 2, 2 one group of 8, 3 a pair then 15 singles,
    // 4 sixteen singles.
    void setMode(int mode);
    int getMode() const { return mode; }
    // Zeroes the rows; counters 0 and 16, gain -1 (taken from the circuit at the next block).
    void resetChannelMatrix();
    int getGroupSize(int group) const { return groupSizes[group]; }

    // One host block; returns the samples rendered. audio thread
    int render(QZ_AudioMan& manager, QZ_ProcessState& state);
    // Copies count floats per channel of the groups from one kind of buffer to another, each
    // distinct destination once; copies are kept inside the rows, the host block and the work
    // channels. audio thread
    void copyBuffers(int sourceKind, int sourceOffset, int destKind, int count, QZ_ProcessState& state,
                     int destOffset);
    // Null when the kind's buffer does not exist for the channel.
    float* getBuffer(int kind, int channel, QZ_ProcessState& state);
    // Zeroes the internal work channels and chooses the next chunk (0: nothing to render).
    // audio thread
    int clearOutputs(QZ_ProcessState& state);
    // Ramps the first group's outputs over the block towards the main circuit's level. audio thread
    void applyOutputGain(QZ_ProcessState& state);

    QZ_ProcessSlot& getProcessSlot() { return processSlot; }
    int getInLatencyCounter() const { return inLatencyCounter; }
    int getOutLatencyCounter() const { return outLatencyCounter; }
    void setCounters(int in, int out)
    {
        inLatencyCounter = in;
        outLatencyCounter = out;
    }
    float getGain() const { return gain; }
    const float* getInLatencyRow(int channel) const { return inLatency[channel]; }
    const float* getOutLatencyRow(int channel) const { return outLatency[channel]; }
    void setChannelMap(int channel, int workChannel) { channelMap[channel] = workChannel; }

private:
    // Samples that fit a buffer of the kind from offset on.
    int roomOf(int kind, int offset, const QZ_ProcessState& state) const;

    int mode = 0;
    QZ_ProcessSlot processSlot = {};
    float inLatency[16][16] = {};
    float outLatency[16][16] = {};
    int groupSizes[16] = {};
    int channelMap[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    int inLatencyCounter = 0;
    int outLatencyCounter = 16;
    int samplesLeft = 0;
    int inputPos = 0;
    int outputPos = 0;
    float gain = -1.0f;
    // Of the running block: the manager's internal and work channel counts, tracing.
    int internalChannels = 0;
    int workChannels = 0;
    float targetGain = 1.0f;
    bool tracing = false;
};

class QZ_AudioMan : public QZ_Object, public QZ_MidiEventChain, public QZ_IParameterProvider
{
public:
    using HostCallback = int (*)(int type, int value, void* userData);

    // The meter values the core module's meter parameters point at.
    enum Meter
    {
        kInputVU,
        kInputPeak,
        kOutputVU,
        kOutputPeak,
        kMidiActivity,
        kChannelMeter,
        kNumMeters
    };

    // Latency report modes: 0 every idle tick, 1 every 20th, 2 at once from reset, 3 at the
    // first idle tick after a reset, 4 never.
    enum ReportMode
    {
        kReportEveryTick,
        kReportPeriodic,
        kReportOnReset,
        kReportAfterReset,
        kReportNever
    };

    static constexpr int kNumFFTTables = 8;
    static constexpr int kIdleMilliseconds = 50;

    QZ_AudioMan(QZ_ObjectHost* host, int numInternalChannels, int numMatrixSlots);
    ~QZ_AudioMan() override;

    // --- links to the parameter layer ---------------------------------------------------------
    // Taken by every manager constructed afterwards; null clears. Not owned.
    static void setDefaultLinks(QZ_AudioManCoreLink* core, QZ_AudioManPreferenceLink* preferences);
    void setCoreLink(QZ_AudioManCoreLink* link) { coreLink = link; }
    QZ_AudioManCoreLink* getCoreLink() const { return coreLink; }

    const char* typeName() const override { return "AudioMan"; }

    virtual void setHostCallback(HostCallback callback, void* userData);
    // Reaches the host only once the manager is initialised; returns the callback's answer.
    virtual int notifyHost(int type, int value);
    virtual int getCurrentPage() { return currentPage; }

    // MIDI learn. The base keeps the parameters waiting for a controller; the assignment
    // table and its file come with the audio preference store.
    virtual void setMidiLearnParameter(int index);
    virtual void removeMidiAssignment(int index);
    virtual void addMidiLearnParameter(int index);
    virtual void clearMidiAssignments();

    // The product builds its module graph here; the base only traces.
    virtual void createModules();
    // Called by the parameter table build after every record is copied; nothing in the base.
    virtual void customizeParameters() {}
    virtual void postInitialize() {}
    virtual int postInitializeHook() { return 0; }
    virtual void setSetting(int index, int value);
    virtual int getSetting(int index);
    virtual QZ_InstanceRec* getInstanceRecord();

    // The first call creates the main circuit "main: Main Loop Circuit"; the object becomes
    // its child. The tree then owns it.
    virtual void addModule(QZ_AudioObject* object);
    // Builds the parameter manager, the module graph and its memory, the stopwatch and the
    // idle timer, and loads the preferences. Once.
    virtual void initialize();
    virtual QZ_ProcessState* getProcessState() { return processState; }
    virtual QZ_ProcessDescription* getProcessDescription() { return &description; }
    // Stores the latency (plus 16 with the base-latency buffer on) in the description and
    // returns it; the next report tells the host.
    virtual int setLatency(int samples);
    virtual int getNumInstances();
    virtual void setPluginID(std::uint32_t id);
    virtual std::uint32_t getPluginID() { return pluginID; }
    virtual void setHostName(const char* name);
    virtual const char* getHostName() { return hostName; }
    virtual void setHostAPI(const char* name);
    virtual const char* getHostAPI() { return hostAPI; }
    virtual void setXYDimensions(int pads, int slots);
    // Clears the audio paths and prepares the module tree again; only the first reset after
    // a block start works unless the sample rate changed.
    virtual void reset();
    virtual bool isResetting() { return resetting; }
    virtual void setRenderMode(int mode);
    virtual int getRenderMode() { return renderMode; }
    // The song position step of one chunk, not committed (nextPosition, swungAdvance).
    virtual void updateSongPosition(int samples); // audio thread
    virtual QZ_MultiChannelRenderer* getRenderer() { return &renderer; }
    // Makes the next block rebuild the voice routing.
    virtual void requestRoutingUpdate() { routingUpdatePending = true; }
    virtual void setParaMan(QZ_ParameterInterface* target) { parameterTarget = target; }
    virtual QZ_ParameterInterface* getParaMan() { return paraMan; }
    // Index in the first modulation-source list, with the older names tried too; 0 ("none")
    // when not found.
    virtual int findModSource(const char* name);
    // Source 0 ("none") included.
    virtual int getNumModSources() { return numModSources; }
    virtual const char* getModuleName(int moduleIndex);
    // First module whose long or short name equals the name; null when none.
    virtual QZ_AudioObject* findModule(const char* name);
    virtual QZ_AudioObject* getModule(int moduleIndex);
    // A circuit's routing selector changed; nothing in the base.
    virtual void circuitRoutingChanged(QZ_CircuitObject* /*circuit*/, int /*routing*/) {}
    // Optional hooks of a product, reached by messages 25 and 56 (data or null) and 48.
    virtual void optionalHook(void* /*data*/) {}
    virtual void optionalHook2(int /*value*/, void* /*data*/) {}
    // Idle work of the product; milliseconds since the previous idle tick.
    virtual void onIdle(float /*milliseconds*/) {}
    virtual void reportLatency();
    // Mounts the product's folders (componentName, productName); replaces the previous root.
    virtual void createFilesystem();

    // --- MIDI events (QZ_AudioMan_midi.cpp) -----------------------------------------------------
    // The entry of every note and MIDI event; parameter changes (type 7) apply at once.
    virtual void handleMidiEvent(int type, int id, float field1, float field2, unsigned timestamp); // any thread
    bool queueMidiEvent(int type, int id, float field1, float field2, unsigned timestamp); // any thread
    void swapMidiEventBuffers(); // audio thread
    void sortMidiEvents();       // audio thread
    void dispatchMidiEvents(unsigned from, unsigned to); // audio thread
    void carryOverMidiEvents(unsigned processed);         // audio thread
    // The paths behind the 16-sample base latency take every event 16 samples after it came,
    // as they take the input: the block's events sit `shift` samples (its input FIFO's fill)
    // after the start of its first chunk, and those the block leaves unrendered wait, at their
    // place on the engine's clock, for the next block. audio thread
    void beginLatentEvents(int shift);
    void dispatchLatentEvents(unsigned from, unsigned to);
    void carryOverLatentEvents(unsigned processed);
    bool latentEventsWaiting() const { return latentCount != 0 || eventQueue.size() != 0; }
    const QZ_MidiEventQueue& getEventQueue() const { return eventQueue; }

    // --- MIDI input, learn and controller assignments (QZ_AudioMan_midi.cpp) -----------------
    // Division of MIDI data bytes by 127.
    static constexpr float kMidiValueScale = 0.007874016f;
    // One short message; the bytes it consumed: 3, 2 (program change, channel pressure) or 0
    // (data bytes, system messages).
    virtual int receiveMidiBytes(const unsigned char* bytes, int timestamp); // audio thread
    // Bank select, sustain and all-notes-off become their events; every other controller its
    // controller event, then MIDI learn for the waiting parameters (the learned table is saved
    // by the idle timer), then the controller assignments.
    virtual void handleMidiController(int channel, int controller, int value, int timestamp); // audio thread
    // --- MIDI banks and programs (QZ_AudioMan_programs.cpp) -----------------------------------
    // Applies the prepared program of the current bank (no parsing, allocation or file access);
    // false when there is none. outText, when given, receives its label (64 bytes).
    virtual bool setMidiProgram(int program, char* outText); // audio thread
    // Whether setMidiProgram would apply a program for that number now.
    bool namesMidiProgram(int program); // audio thread
    // Builds the product's program list from "/patches/MIDI Programs": the preset files of the
    // folder are bank 0, each subfolder a further bank. Loads every program into this instance,
    // which gets its previous state back afterwards. Each program is its file read into that
    // state, the same for all (at the product's start a fresh instance's, every value at its
    // default), whichever file was read before it. Initialising thread.
    virtual void createMidiPrograms();
    // Appends a program for each ".zqp" and ".fxp" file of files to list, each file read into
    // the state `start` (startSize bytes; null: the instance's of the moment). A file that does
    // not load or sets no value keeps its number and name, with no block. Initialising thread.
    virtual void createMidiBank(const std::vector<path>& files, int bank, QZ_MidiProgramList* list, const char* start,
                                int startSize);
    // The page record with that id; null (traced) when none.
    virtual QZ_MidiAssignPage* getMidiAssignPage(int page); // audio thread
    // Also sets the core parameter "PAGE" and tells the host.
    virtual void setCurrentPage(int page); // audio thread
    void setLastTouchedParameter(int index) { lastTouchedParameter = index; }
    bool hasHostCallback() const { return hostCallback != nullptr; }
    // Any thread: hosts read program names on their UI thread while blocks select banks.
    int getCurrentMidiBank() const { return currentMidiBank.load(std::memory_order_relaxed); }
    int getNumMidiLearnParameters() const { return numMidiLearnParameters; }

    // --- block processing (QZ_AudioMan_process.cpp, QZ_AudioMan_aligned.cpp) ------------------
    // One host block: everything comes through the process state. Holds the process lock,
    // which it only tries: while a state load holds it the block is silence (skipBlock).
    virtual void process(); // audio thread
    // Blocks that are multiples of 16 while the base-latency buffer is off: no latency.
    virtual void processBlockAligned(); // audio thread
    // Buses of more than two channels: the stereo path's 16-sample latency per channel,
    // through the host channel routing.
    virtual void processMultiChannel(); // audio thread
    // Two or more output buses, through the multichannel renderer.
    virtual void renderBlock(); // audio thread
    // The process lock, also taken by state loads. The audio thread only ever tries it.
    boost::recursive_mutex& getProcessLock() { return *processLock; }
    // A block the audio thread could not render because the engine was locked: the outputs
    // of the process state get silence and the idle tick traces how many there were. Only for
    // a block whose outputs the process state holds already.
    void skipBlock(); // audio thread
    // Such a block counted alone, for an adapter that silences the host's buffers itself: the
    // process state still holds the last rendered block's buffers, which are the host's again.
    void countSkippedBlock() { skippedBlocks.fetch_add(1, std::memory_order_relaxed); } // audio thread
    int getSkippedBlocks() const { return skippedBlocks.load(std::memory_order_relaxed); }
    // Host channel routing of the aligned and multichannel paths, rebuilt every block.
    void updateChannelRouting(); // audio thread
    const int* getInputMap() const { return inputMap; }
    const int* getOutputMap() const { return outputMap; }
    const int* getChannelOff() const { return channelOff; }
    const float* getChannelPositions() const { return channelPositions; }

    // Applies a ".zqp" file, the program chunk of an ".fxp" or the plug-in state of an ".nksf"
    // of the plug-in's filesystem (QZ_AudioMan_state.cpp); no exception of a file reader leaves
    // it. True when the preset set a value. A file that cannot be opened, is empty or is no
    // preset text (QZ_STD::isPresetText, the browser's rule) applies nothing; one whose text
    // sets no value is read all the same (a module line in it puts the values to their
    // defaults, as in any preset). Each of them traces why and gives false.
    // Initialising or editor thread.
    virtual bool loadPreset(const path& file);

    // The NKS file reader lives in a layer above the engine, which installs it here (the
    // product's audio manager does so in its constructor). It gets the disk path of an ".nksf"
    // file and returns the plug-in state bytes of its PCHK chunk; it may throw anything. Without
    // one, ".nksf" files apply nothing.
    using NksStateReader = QZ_NksStateReader;
    void setNksStateReader(NksStateReader reader) { nksStateReader = reader; }

    // --- QZ_IParameterProvider and parameter access (QZ_AudioMan_parameters.cpp) -------------
    // Indices outside the table are refused: hosts hand them in unchecked.
    using QZ_IParameterProvider::getNumParameters;
    int getNumParameters(bool published) override;
    QZ_ParameterInfo* getParameterInfo(int index, bool published) override;
    int getNumModules() override { return numModuleRecords; }
    QZ_ModuleRecord* getModuleInfo(int moduleIndex) override;
    QZ_ModuleRecord* getModuleInfo(const char* shortName) override;
    // Rounds integers and references (halves upward), refuses meters, records the last
    // touched parameter and sets the value when it differs.
    void setParameterValue(int index, float value, bool published) override;
    bool hasBypassParameter() override { return false; }
    float getParameterValue(int index, bool published) override;

    // Record reshaping, before the table is in use.
    virtual void hideParameter(const char* module, const char* parameter);
    virtual void hideModuleParameters(const char* module);
    virtual void setParameterRange(const char* module, const char* parameter, float min, float max, float def);
    virtual void publishParameter(const char* module, const char* parameter, int order);
    virtual void setParameterDefaultModSource(const char* module, const char* parameter, const char* sourceName);
    virtual void extendParameterMax(const char* module, const char* parameter, int amount);
    virtual void setParameterDefault(const char* module, const char* parameter, float value);
    // min + x (max - min), then setParameterValue.
    virtual void setParameterNormalized(int index, float x, bool published);
    // The value name of the current value, "n/a" without one.
    virtual const char* getParameterValueString(int index, bool published);
    virtual void* getComplexParameterModuleData(int index);
    virtual void setComplexParameter(int index, const void* data, int length);
    virtual int getNumValueStrings(int index, const char (**names)[32], bool published);
    virtual int getValueForValueString(int index, const char* name, bool published);
    // The record's published index, -1 without one.
    virtual int getParameterID(int index);
    virtual int mapPublishedIndex(int publishedIndex);
    virtual QZ_ParameterInfo* findParameterByShortName(const char* shortName);
    // The ParamID, or -1 (traced).
    virtual int findParameterIndex(const char* module, const char* parameter);
    virtual int findModuleIndex(const char* module);
    // Routes the modulation matrix slots to the circuits that apply and restore them.
    virtual void updateVoiceRouting(); // audio thread
    void setBypass(bool on);
    bool isBypassed() const { return bypassed; }
    // Off: every chunk runs the modules' full process paths, the reference the short paths
    // for silence must match. On by default; set between blocks, once the state exists.
    void setQuietPaths(bool on);

    // --- latency-compensated bypass (QZ_AudioMan_bypass.cpp) -----------------------------------
    // One delay line per channel of the bus (4096 samples) holds the dry input, so a bypassed
    // block puts out the input delayed by the reported latency plus one sample. initialize
    // creates them; an adapter may call it again (nothing happens then). Initialising thread.
    void createBypassDelayLines();
    // Deletes the lines and gives back their memory; the destructor runs it. Initialising thread.
    void freeBypassDelayLines();
    // Writes the block's inputs into the lines. process does it itself while playing unless
    // the adapter already did for this block. audio thread
    void feedBypassDelay();
    // The outputs of a bypassed block from the lines, channel by channel until an input or an
    // output is missing; meters as for a played block. An adapter calls it instead of process.
    // Returns the number of channels written. audio thread
    int renderBypass();
    sampleDelay* getBypassDelay(int channel) const
    {
        return channel >= 0 && channel < 16 ? bypassDelays[channel] : nullptr;
    }
    int getLastTouchedParameter() const { return lastTouchedParameter; }

    // Steps of the initialisation that lay the module tree out: counts modulation buffers,
    // sources and circuits, sizes and assigns the process block, numbers the modules, fills
    // the module table and records, links the event lists and sets the transport defaults.
    // The tree must be complete.
    void layoutModules();
    // 0..15 RMS, 16..31 peak; each read restarts the level hold counter.
    float getInputLevel(int index);
    float getOutputLevel(int index);
    // Measures the state's inputs (which 0) or outputs (1): smoothed RMS, decaying peak and
    // the block's loudest channel in dB. An empty block leaves the levels as they are.
    // `silent`: the caller knows every sample is zero, so nothing need be scanned.
    void measureLevels(int which, int channels, int samples, bool silent = false); // audio thread
    // With false, a pair of channels is metered in four lanes even where the processor has
    // eight (the same operations and bits): the reference the tests hold the wide loop to.
    // Any thread.
    static void useWideMeters(bool wide);
    // With false, the stereo path hands the host its samples with a steady gain four at a time
    // even where the processor has eight lanes (the same products): the reference the tests
    // hold the wide pass to. Any thread.
    static void useWideOutput(bool wide);
    // The editor reads the meters while the audio thread writes them: each write is one atomic
    // store, and readers load them through std::atomic_ref.
    float* getMeterValuePointer(Meter meter) { return &meters[meter]; }
    void setMeter(Meter meter, float value) // audio thread
    {
        std::atomic_ref<float>(meters[meter]).store(value, std::memory_order_relaxed);
    }
    QZ_IParameterProvider* getParameterProvider() { return this; }
    // ParamID of a module's port, -1 when the table has none.
    int findParameterByModulePort(int moduleIndex, int port);
    float getParameterValue(int index);
    // A number in [lo, hi) from the instance's seeds.
    float nextRandom(float lo, float hi);
    // The same from a module rendering on `state`: from the voice's seeds while a MultiCore
    // job renders it (QZ_VoiceRandom), else from the instance's. audio thread
    float nextRandom(float lo, float hi, const QZ_ProcessState* state);
    QZ_CircuitObject* getMainCircuit() const { return mainCircuit; }
    QZ_StopWatch* getStopWatch() const { return stopWatch; }
    QZ_AudioObject* getInterCom() const { return interCom; }
    // The tables are built at the first call (no module of this product transforms, so a load
    // builds none); any thread but the audio thread.
    const QZ_FFT* getFFT(int i) const;
    int getNumXYPads() const { return numXYPads; }
    int getNumXYSlots() const { return numXYSlots; }
    int getNumMatrixSlots() const { return numMatrixSlots; }
    int getNumModBuffers() const { return numModBuffers; }
    int getNumCircuits() const { return numCircuits; }
    bool isRoutingUpdatePending() const { return routingUpdatePending; }
    int getInitState() const { return initState; }
    int getLatencyReportMode() const { return latencyReportMode; }
    unsigned getTimerId() const { return timerId; }
    // The idle tick: latency reports, the render watchdog, the product's onIdle and the
    // deferred preference work.
    void onIdleTimer();
    // The idle tick for a thread of an adapter's own, where the host offers no timer: under
    // the lock the timer's routine holds, so it never overlaps another manager's tick or this
    // manager's destruction. Never the audio thread.
    void runIdleTimer();
    // Ticks run so far, on any thread: an adapter's own thread sees whether another one ticks.
    std::uint32_t getIdleTickCount() const { return idleTicks.load(std::memory_order_acquire); }
    // Starts the worker threads the voice circuits want (MultiCore switched on); nothing when
    // none is wanted. The call that switched MultiCore on, or the idle tick. Never the audio
    // thread.
    void startWantedWorkers();
    // A module needs the idle work soon (MultiCore switched on inside a block). audio thread
    void requestIdleWork() { idleWorkRequested.store(true, std::memory_order_release); }
    bool isIdleWorkRequested() const { return idleWorkRequested.load(std::memory_order_acquire); }
    // Whether a tick now would do anything: a request, a latency report due, skipped blocks
    // or deferred trace lines to write out. A thread that ticks only for these may sleep
    // while it is false. No lock, no allocation. Any thread, the audio thread too.
    bool hasIdleWork() const;

    // Plug-in definitions (process-wide constants).
    static const QZ_PluginDefinition* findPluginDefinition(std::uint32_t id, int* index = nullptr);
    static const QZ_PluginDefinition* findPluginDefinitionByName(const char* name);
    // "Categories", "Features" or "Characters"; null otherwise or without a record.
    static const char* getPluginTags(const char* name, const char* kind);
    // SIMD level for a processor's OS-support word: 3 with SSE2, else 1.
    static int simdLevelFor(int osSupport);

    // --- preferences, InterCom and MIDI learn --------------------------------------------------
    // The work is done by the parameter layer through the installed link (not owned); without
    // one these operations do nothing. QZ_AudioMan_preferences.cpp.
    void setPreferenceLink(QZ_AudioManPreferenceLink* link) { preferenceLink = link; }
    QZ_AudioManPreferenceLink* getPreferenceLink() const { return preferenceLink; }
    // The manager's root filesystem; the caller's copy keeps it alive.
    virtual boost::shared_ptr<QZ_Filesystem> getFilesystem() { return filesystem; }
    void setFilesystem(boost::shared_ptr<QZ_Filesystem> root) { filesystem = root; }
    // 3: InterCom for "AudioMan"; 19: a module-record reply; 70: swing restart; 163: the
    // MIDI assignments changed. Everything goes on to the base afterwards.
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    virtual void loadPreferences();
    virtual AudioPrefEnum* setPreference(const char* key, const char* value);
    virtual AudioPrefEnum* getPreference(const char* key);
    virtual void sendInterComMessage(const char* addressees, const char* subject, const char* body); // audio thread
    virtual void saveMidiSettings();
    // The idle timer's preference work: deferred saves and InterCom hand-over.
    virtual void idlePreferences();
    // The record of a module's parameter by both short names; null when none.
    virtual QZ_ParameterInfo* findParameter(const char* moduleShortName, const char* parameterShortName);

    // --- state and presets (QZ_AudioMan_state.cpp) ----------------------------------------------
    // Host, GUI or idle thread, never the audio thread. The state buffer belongs to the
    // parameter manager and is overwritten by the next export; prefixLine is the hosts'
    // "#pgm=" line (built with QZ_PresetName::programLine), null otherwise.
    virtual const char* getStateInfo(int* sizeOut, bool flag, const char* prefixLine);
    // Two steps for hosts that ask for the size first: the export is copied into a cache that
    // fetchStateInfo hands out (the manager keeps owning it).
    virtual int prepareStateInfo(const char* prefixLine);
    virtual const char* fetchStateInfo(int* sizeOut);
    // Applies a state under the process lock (mode: 0 preset, 1 complete state, 2 module
    // import), then clears the work channels and resets. Gives the number of values the
    // state's parameter lines set (QZ_ParameterInterface::setStateInfo).
    virtual int setStateInfo(const void* data, int size, std::uint8_t mode);
    // The base exports the current state and applies it again.
    virtual void loadDefaultState();
    // The "PFile" text without a known preset extension, cut to size - 1; "initialize" for an
    // empty or dot-only name. out stays untouched without "PFile".
    virtual void getPresetName(char* out, int size);
    virtual void setPresetName(const char* name);
    virtual void importStateInfo(const void* data, int size, int mode);

    // --- preset adapters and the loader's services -------------------------------------------
    // The registry owns what it keeps; 16 when full (the adapter is then not kept).
    virtual int addPresetAdapter(PresetAdapter* adapter) { return presetAdapters.add(adapter); }
    virtual PresetAdapter* findPresetAdapter(const char* name) { return presetAdapters.find(name); }
    // The NKS controller pages (at most maxPages of itemsPerPage items) the product offers its
    // hosts; the base offers none.
    virtual void getControllerPages(int /*maxPages*/, int /*itemsPerPage*/, QZ_ControllerPageList& /*pages*/) {}
    // The feature tags the product derives from the current sound, as a text from QZ_ALLOC that
    // the caller frees; null when it derives none (the base).
    virtual char* createAutoFeatureText() { return nullptr; }

protected:
    friend class QZ_MultiChannelRenderer;
    // The ".nksf" branch of loadPreset; true when its state set a value.
    bool loadNksPreset(const path& file);
    static constexpr int kLevelHold = 2000;

    static void timerProc(unsigned id);
    void prepareModules();
    // The stereo path behind the 16-sample base latency.
    void processStereo(); // audio thread
    // Host outputs of a bypassed block: the delayed input where the lines can give it, silence
    // on every other output; never left unwritten.
    void renderBypassOutputs(); // audio thread
    // Takes the block's events; false when bypassed (bypass outputs written, events dropped).
    bool beginBlock(); // audio thread
    // The main circuit's output level (its "CcOp", in percent) as a gain.
    float mainOutputLevel() const;
    void fillMainSlot(QZ_ProcessSlot& slot);
    // Runs one chunk of units through the main slot; true when it came out silent. audio thread
    bool runChunk(QZ_ProcessSlot& slot, int units);
    // After a block: the reset a state load asked for.
    // silent: the block ended in silence on the quiet paths, as its watch sampling needs to know.
    void finishBlockReset(int resetSeen, int samples, bool silent = false); // audio thread

    QZ_CircuitObject* mainCircuit = nullptr;
    QZ_ModuleRecord* moduleRecords = nullptr;
    QZ_ParameterInterface* paraMan = nullptr;
    QZ_ParameterInterface* parameterTarget = nullptr;
    QZ_AudioObject* voiceEventReceivers = nullptr;
    QZ_ProcessState* processState = nullptr;
    void* processBlock = nullptr;
    unsigned timerId = 0;
    int initState = 0;
    int latencyCountdown = 0;
    // Set by reset on the audio thread, taken by the idle tick.
    std::atomic<int> latencyReportRequested{0};
    std::uint64_t lastIdleTime = 0;
    HostCallback hostCallback = nullptr;
    void* hostCallbackData = nullptr;
    std::atomic<bool> latencyChanged{false};
    int latencySamples = 0;
    int latencyReportMode = kReportEveryTick;
    int currentPage = -1;
    int lastTouchedParameter = -1;
    int midiLearnParameters[8] = {};
    int numMidiLearnParameters = 0;
    int numModuleRecords = 0;
    int numInternalChannels;
    int numMatrixSlots;
    int numCircuits = 0;
    int numXYPads = 0;
    int numXYSlots = 0;
    int numModBuffers = 1;
    int numModSources = 1;
    int blockBytes = 0; // the process block's size
    // Rows of 64 floats: fifoChannels output rows, then as many input and sidechain rows.
    float* latencyFifo = nullptr;
    int fifoChannels = 2;
    int outputOverhang = 0;
    int inputFifoFill = 0;
    // The stereo path's output rows hold only zeros: a block of them and silent chunks is silent.
    bool outputRowsClear = false;
    // The stereo path's count of blocks without events or input (QZ_ProcessState::eventlessBlock).
    std::uint32_t eventlessBlocks = 0;
    bool routingUpdatePending = false;
    int renderMode = -1;
    int numWorkChannels = 0;
    QZ_ObjectHost* ownObjectHost = nullptr;
    mutable std::atomic<QZ_FFT**> fftBuilt{nullptr};
    mutable QZ_FFT* fftTables[kNumFFTTables] = {};
    int resetNesting = 0;
    // The sample rate the module tree was last prepared with.
    float preparedSampleRate = 0.0f;
    float outputGain = 0.0f;
    QZ_ProcessDescription description;
    std::uint32_t pluginID = 0;
    std::atomic<int> currentMidiBank{0}; // written on the audio thread
    char hostName[128] = "unknown";
    char hostAPI[128] = "unknown";
    float meters[kNumMeters] = {};
    int levelHold = 0;
    int settings[6] = {};
    QZ_MidiEventQueue eventQueue;
    // Events of earlier blocks behind the base latency, in time stamps from the engine's next
    // chunk; the block's shift for the events it brought.
    static constexpr int kLatentCapacity = 512;
    QZ_MidiEvent latentEvents[kLatentCapacity];
    int latentCount = 0;
    int latentShift = 0;
    // 16-sample units rendered since the instance began, which places the chunks: unlike the
    // state's unit counter, no state load sets it.
    std::uint64_t clockUnits = 0;
    QZ_AudioObject* interCom = nullptr;
    QZ_StopWatch* stopWatch = nullptr;
    QZ_MultiChannelRenderer renderer;
    QZ_AudioObject** moduleTable = nullptr;
    std::int32_t randomSeedA = 5687865;
    std::int32_t randomSeedB = 65107134;
    // 0..15 input RMS, 16..31 input peak, 32..47 output RMS, 48..63 output peak.
    float levels[64] = {};
    // Input and output: from this channel on every meter reads cleared (peak 0, RMS -1), so
    // the channels a block does not use are cleared once, not on every block.
    int levelsClearedFrom[2] = {16, 16};
    bool bypassRequested = false;
    bool bypassed = false;
    sampleDelay* bypassDelays[16] = {};
    float* bypassMemory = nullptr; // every bypass line's ring, resident pages
    std::size_t bypassLineCount = 0; // lines in bypassMemory, one per bus channel
    // The adapter fed the lines for the coming block.
    bool bypassFed = false;
    int resetRequests = 0;
    bool resetting = false;

    int inputMap[16] = {};
    int outputMap[16] = {};
    int channelOff[16] = {};
    float channelPositions[16] = {};
    boost::recursive_mutex* processLock = nullptr;
    // Blocks skipped since the idle tick last traced them.
    std::atomic<int> skippedBlocks{0};
    std::atomic<std::uint32_t> idleTicks{0};
    std::atomic<bool> idleWorkRequested{false};

    QZ_AudioManCoreLink* coreLink = nullptr;
    QZ_AudioManPreferenceLink* preferenceLink = nullptr;
    QZ_PresetAdapterRegistry presetAdapters;
    // The last prepared state with one zero byte behind it; freed with the manager.
    struct StateCache
    {
        char* bytes = nullptr;
        int size = 0;
        int phase = 0; // 1: prepared and not yet fetched
        ~StateCache();
    } stateInfoCache;
    bool inSetStateInfo = false;
    boost::shared_ptr<QZ_Filesystem> filesystem;
    NksStateReader nksStateReader = nullptr;
};
