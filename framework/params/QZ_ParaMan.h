// The parameter manager of one plug-in instance, which is also the core module
// "PCore: Core", the first module of the main circuit. It holds params_Info (every module's
// parameter records, indexed by ParamID), the value block with the current values, smoothers
// and XY assignments, the published numbering for hosts and the modulation-source lists.
// Every parameter change of the host, the GUI, MIDI, scripts and presets ends in setParam.
//
// Threads: construction, getVoiceDataSize and buildParameterTable run on the initialising
// thread before processing. The core process function runs on the audio thread and owns the
// smoothing queue; setParam may be called from any thread: a smoothed change from a thread
// other than the audio thread is handed over lock-free and applied at the start of the next
// process call (preset and chunk loads, which run under the engine's process lock, apply at
// once). Lookups by name keep unguarded round-robin cursors. The manager owns params_Info,
// the source lists, the text and preset buffers; the value block belongs to the engine.
#pragma once

#include "QZ_ModSourceInfo.h"
#include "QZ_ParameterInterface.h"
#include "QZ_ParameterValueBlock.h"
#include "QZ_Types.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class QZ_AudioMan;
class QZ_MeterListener;
class QZ_ParameterChangeListener;
class CustomParamTable;
class ParamKeyWords;

class QZ_ParaMan;
// Receives the preset text one NUL-terminated fragment at a time.
using QZ_ParaManReportProc = void (*)(QZ_ParaMan* manager, const char* fragment, void* user);

class QZ_ParaMan : public QZ_ParameterInterface
{
public:
    // A smoothed change ramps over 50 chunks of 64 samples at 44.1 kHz, the rate the sound
    // was voiced at, and over the same time at other rates: counted in 16-sample units, so a
    // chunk the host's block cuts short moves the value by its share of a step.
    static constexpr int kSmoothingSteps = 50;
    static constexpr int kUnitsPerStep = 4;
    static int smoothingSteps(float sampleRate);
    static constexpr int kNumTextBuffers = 6;
    static constexpr int kComplexQueueSlots = 32;

    // Asserts numXYAxes <= 8 and numXYAxes * numXYSlots <= 64: only that many axis values
    // and XY-touched slots exist.
    QZ_ParaMan(QZ_AudioMan* manager, int numXYAxes, int numXYSlots, int numMatrixSlots);
    ~QZ_ParaMan() override;

    // --- QZ_AudioObject ---------------------------------------------------------------------
    int getVoiceDataSize() override;
    int getGlobalDataSize() override { return 0; }
    // Valid until the next call (the XY, matrix and fixed records are named in one scratch
    // record); not thread-safe.
    QZ_ParameterInfo* getParameterInfo(int localIndex) override;
    // Value names of a ParamID (not a local index).
    int getValueStrings(int paramID, const char (**names)[32]) override;
    void* getParameterValuePointer(int localIndex) override;
    void* getParameterData(int localIndex) override;
    void parameterChanged(const int* localIndex, float* value, float* rate) override;
    QZ_ProcessFunction getProcessFunction(QZ_ProcessState* state) override;
    void receiveCom(const char* subject, const char* body) override;

    // --- QZ_ParameterInterface ----------------------------------------------------------------
    // Forwards unchanged to setParam.
    void setParameterValue(int index, float value, float sampleRate, bool immediate) override;
    void setParameterValueComplex(int index, const void* data, int length) override;
    // The state text (see "preset text and state" below); flag has no effect on the text.
    // setStateInfo loads a state: mode 0 a preset, 1 a complete state, 2 a module preset into
    // the selected module; it reads a terminated copy of size bytes and gives the number of
    // values its parameter lines set (those of a nested load or a script block not counted).
    const char* getStateInfo(int* sizeOut, bool flag = false, const char* prefixLine = nullptr) override;
    // While false, getStateInfo gives no text (nullptr, size 0) where its buffers would have to
    // grow: the audio thread exports for other threads and must not allocate. Whether the last
    // export was refused so.
    void setExportMayGrow(bool may) { exportMayGrow = may; }
    // Whether the state text being written names the complex parameter's data record (the
    // marks are cleared as the records are collected).
    bool marksDataRecord(int index) const
    {
        return index >= 0 && static_cast<std::size_t>(index) < dataRecordMarks.size() &&
               dataRecordMarks[static_cast<std::size_t>(index)] != 0;
    }
    bool exportWasRefused() const { return exportRefused; }
    int setStateInfo(const char* data, int size, int flag) override;
    void* getParameterChunk(int* size) override;
    void setParameterChunk(const void* chunk, int size) override; // audio thread

    // --- own operations -----------------------------------------------------------------------
    virtual void setParam(int index, float value, float sampleRate, bool immediate); // audio thread (and any)
    virtual void scheduleComplexParamNotification(int index);
    float getParameterValue(int index, bool published) override; // audio thread (and any)
    void* getModuleValuePointer(int index) override;
    virtual void setReservedValue(int value) { reservedValue = value; }
    void buildParameterTable(QZ_ProcessState* state) override;
    void resetPresetName() override;
    virtual void clearXYAssignments();
    virtual void setModuleValuePointer(int index, float* pointer);
    virtual void assignXY(int axis, int slot, int target);
    virtual QZ_XYAssignment* getXYAssignment(int axis, int slot);
    int* getPublishedIndexMap() override;
    virtual void applyCustomParamTable(CustomParamTable* table);
    // Writes the data records of the complex parameters the last createSetting marked into
    // target and clears their marks; returns the bytes written.
    virtual int collectBinaryChunks(char* target);
    virtual void createSetting(QZ_ParaManReportProc report, void* user);
    virtual void setActivityBit(int source);
    virtual void changeActivityRef(int source, bool up);
    virtual void updateModSourceActivity(bool reset);
    virtual void setRevision(int revision, bool silent);
    virtual int findModule(const char* name);
    virtual int findModuleParameter(int moduleIndex, const char* name);
    virtual int getPresetReadPosition() { return presetReadPosition; }
    virtual void setPresetReadPosition(int position) { presetReadPosition = position; }
    virtual void reserveTextBuffers(const int* sizes);
    virtual void setLoadOption(std::uint8_t option) { loadOption = option; }
    virtual void initMeterPolling();
    void pollMeters(int samples) override; // audio thread
    virtual void setMeterPollInterval(int samples);
    // The editor's meter reads it meanwhile (see QZ_AudioMan::setMeter).
    void setCpuLoad(float percent) override // audio thread
    {
        std::atomic_ref<float>(cpuLoad).store(percent, std::memory_order_relaxed);
    }

    void checkParameterTable();
    void setMeterListener(QZ_MeterListener* listener) { meterListener = listener; }

    // --- engine-side changes for a host (QZ_ParaMan_changes.cpp) ---------------------------
    // Watched: the automatable parameters that are not complex. One listener, not owned; null
    // removes it. Setting one takes the current values as reported. Initialising thread,
    // after the table is built and before processing.
    void setChangeListener(QZ_ParameterChangeListener* listener);
    QZ_ParameterChangeListener* getChangeListener() const { return changeListener; }
    // The listener already knows the value the parameter holds now (its host set it).
    void acknowledgeChange(int index); // any thread
    void reportParameterChanges() override; // audio thread

    // Which parameters may read differently since a reader last looked, so that a block
    // visits those rather than every parameter. setParam marks its parameter for every reader
    // as the change arrives; values a module keeps itself (meters, integers behind a module
    // pointer) change without setParam: the end of each block (reportParameterChanges, which
    // every block calls) compares their bits once and marks those that changed.
    enum ChangeReader
    {
        kReportReader,  // reportParameterChanges
        kPublishReader, // a host adapter that publishes the engine's values after its blocks
        kChangeReaders
    };
    void markChanged(int index);  // any thread
    void markAllChanged();        // any thread
    // visit(index) for every parameter marked for `reader` since its last call, each once, the
    // marks cleared first. audio thread, or the engine locked
    template <typename Visit> void visitChanged(ChangeReader reader, Visit&& visit);

    // State the preset writer and loader share with setParam: while either is raised every
    // change is applied at once (they run under the engine's process lock).
    void setBulkLoad(bool on) { bulkLoad = on; }
    void enterStateInfo() { ++stateInfoLevel; }
    void leaveStateInfo() { --stateInfoLevel; }
    // Drops every queued ramp: changes are immediate until the next process call.
    void dropSmoothingQueue();
    void setCurrentModule(int module) { currentModule = module; }
    int getCurrentModule() const { return currentModule; }

    QZ_ParameterValueBlock* getValueBlock() const { return block; }
    const QZ_ModSourceInfo* getModSources() const override { return modSources; }
    // A quiet chunk's call: the core's pass as in any chunk. audio thread
    bool processQuietly(int start, int count, QZ_ProcessSlot* slot, QZ_ProcessState* state) override;
    const QZ_ModSourceInfo* getSecondModSources() const { return secondModSources; }
    int getNumSecondModSources() const { return numSecondSources; }
    int getNumXYAxes() const { return numXYAxes; }
    int getNumXYSlots() const { return numXYSlots; }
    int getNumMatrixSlots() const { return numMatrixSlots; }

protected:
    // Local index layout of the core records.
    int xySlotBase() const { return numXYAxes; }
    int modUsageBase() const { return numXYAxes + 3 * numXYAxes * numXYSlots; }
    int matrixBase() const { return modUsageBase() + 2; }
    int fixedBase() const { return matrixBase() + 5 * numMatrixSlots; }
    int fixedIndexOf(int paramID) const;

    // audio thread
    static void processCore(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state);
    void processParameters(int units = kUnitsPerStep);
    bool handoffWaiting() const;
    void drainHandoff();
    void applyChange(int index, float value, float sampleRate, bool immediate);
    bool isQueued(int smoother) const;
    void appendToQueue(int smoother);
    // any thread
    bool mustHandOver() const;
    void handOver(int smoother, float value, float sampleRate, bool immediate);
    // A change applied directly (by the audio thread or a load) replaces one still waiting
    // in the hand-over, which would otherwise land after it.
    void supersedeHandOver(int smoother, float value, float sampleRate, bool immediate);
    bool pushRing(int smoother);
    bool popRing(int* smoother);
    float smootherTarget(int smoother) const;
    void setSmootherTarget(int smoother, float value);
    float xyOffset(const QZ_XYAssignment& record, float x) const;
    float currentSampleRate() const;
    // A slot may steer only a float parameter outside the core's XY records: steering one of
    // those would make the assignment set itself again without end.
    bool isXYTarget(int paramID) const;

    int numXYAxes;
    int numXYSlots;
    int numMatrixSlots;
    int numSmoothed = 0;    // K
    int numAssignable = 0;  // E
    int numModSources = 0;  // D
    QZ_ParameterValueBlock* block = nullptr;
    QZ_ProcessState* processState = nullptr;
    QZ_ModSourceInfo* modSources = nullptr;
    QZ_ModSourceInfo* secondModSources = nullptr;
    int numSecondSources = 0;
    int secondListDefault = 0;
    int pastLastAxis = 0;
    std::uint64_t xyAssigning = 0; // slots whose assignXY is running (A x S <= 64)
    int selectedModule = 0;
    int currentModule = -1;
    int findModuleCursor = 0;
    int findParameterCursor = 0;
    QZ_ParameterInfo scratch = {};
    std::atomic<std::thread::id> audioThread{};

    // Preset machinery shared with the preset writer and loader.
    bool bulkLoad = false;
    int stateInfoLevel = 0;
    int presetReadPosition = 0;
    std::uint8_t loadOption = 0;
    int presetBufferSizes[8] = {};
    char* presetBuffers[8] = {};
    int stateBufferSize = 0;
    char* stateBuffer = nullptr;
    int revision = 4598;

    // Storage of the core parameters that live in the manager.
    std::int32_t selMod = 0, patchFormat = 0, patchCompression = 0, patchNamed = 0, patchSong = 0, guiScale = 0;
    std::int32_t page = 0, midiLearnType = 0, midiLearnMode = 0, pagesOn = 0, guiOpens = 0, doNotSaveInstance = 0;
    float ledColour = 0.0f;
    float cpuLoad = 0.0f;
    std::int32_t midiCommand[2] = {};
    char patchFolder[256] = {};
    char patchFile[64] = {};
    char guiFile[64] = {};
    char midiAParam[256] = {};
    char midiPParam[128] = {};
    char coreN[64] = {};
    int textBufferSizes[kNumTextBuffers] = {};
    char* textBuffers[kNumTextBuffers] = {};
    float axisValues[8] = {};
    std::uint8_t activityCounters[64] = {};
    // While the table takes its defaults, a selector's change only asks for the recount, which
    // then runs once: it counts every selector afresh, so one at the end gives the same counts.
    bool activityRecountHeld = false;
    bool activityRecountWanted = false;
    // Every modulation-source selector with the depth its module scales the source by
    // (ParamIDs; depth -1: read unscaled), paired when the table is built; the core process
    // works out from them which buffers change nothing (QZ_ParaMan_depths.cpp).
    struct SourceReader
    {
        std::int32_t selector;
        std::int32_t depth;
        bool secondList;
    };
    std::unique_ptr<SourceReader[]> sourceReaders;
    int numSourceReaders = 0;
    // Raised by every applied change (any thread), taken by the next parameter pass.
    std::atomic<bool> quietBuffersStale{true};
    void pairSourceDepths();      // initialising thread, with the table
    void updateQuietModBuffers(); // audio thread
    std::int32_t complexQueue[kComplexQueueSlots] = {};
    std::int32_t complexResult = 0;
    std::uint8_t levelData[16] = {};
    QZ_MeterListener* meterListener = nullptr;
    QZ_ParameterChangeListener* changeListener = nullptr;
    // The last reported value of every parameter (NaN: not watched); sized with the table.
    std::unique_ptr<std::atomic<float>[]> reportedValues;
    // Per reader, one bit a parameter and a flag for "any bit set"; sized with the table
    // (QZ_ParaMan_changes.cpp). The parameters whose values their modules keep.
    // A bit a word of marks says which words may hold a bit, so that a visit reads the
    // marked words only, not all of them.
    struct ChangeMarks
    {
        std::unique_ptr<std::atomic<std::uint32_t>[]> words;
        std::unique_ptr<std::atomic<std::uint64_t>[]> markedWords;
        std::atomic<bool> any{false};
    };
    ChangeMarks changeMarks[kChangeReaders];
    int changeWordCount = 0;
    // One entry a meter or integer: where its module keeps it (a copy of the table's pointer,
    // taken again when a pointer was set) and its bits at the last look.
    struct ModuleKept
    {
        const std::uint32_t* bits;
        std::uint32_t seen;
        std::int32_t index;
    };
    std::unique_ptr<ModuleKept[]> moduleKept;
    int numModuleKept = 0;
    // Those with a pointer, in table order: the ones each block looks at. Taken with the
    // pointers.
    std::unique_ptr<ModuleKept[]> keptLooked;
    int numKeptLooked = 0;
    void takeModuleKeptPointers(); // audio thread
    std::atomic<std::uint32_t> modulePointersSet{1};
    std::uint32_t moduleKeptTaken = 0;
    void notePointersSet() { modulePointersSet.fetch_add(1, std::memory_order_release); }
    void sizeChangeMarks();
    void markModuleKeptChanges(); // audio thread
    int meterPollInterval = 0;
    int reservedValue = 0;

    // === Preset text and state (QZ_ParaMan_presetWriter.cpp, QZ_ParaMan_stateText.cpp) ======
    // Host or GUI thread, never the audio thread; the caller serialises state requests.
public:
    // Report procedures of createSetting. countText: user is an int that grows by the
    // fragment's length. appendText: user is a NUL-terminated text the fragment is appended to.
    static void countText(QZ_ParaMan* manager, const char* fragment, void* user);
    static void appendText(QZ_ParaMan* manager, const char* fragment, void* user);
    // Bytes the data records of the last createSetting need.
    int getDataTotal() const { return dataTotal; }
    // The data of record index among the records in the first recordBytes bytes, and its
    // length; a record of the other byte order is swapped in place (its data words too unless
    // keepDataOrder). Null (size 0) when the records end or a record is damaged.
    static char* findBinaryChunk(char* records, int recordBytes, int index, int* size, bool keepDataOrder);
    // True when two state texts hold one sound: the same text and the same data records but for
    // the running unit count ("Slice"), which every block advances. Allocates.
    static bool sameSound(const char* a, int aLength, const char* b, int bLength);
    // Reverses the byte order of each whole 32-bit word; a remainder stays as it is.
    static void swapWords(void* data, int byteCount);

    static constexpr std::int32_t kBinaryChunkMagic = 0x515A6263; // "QZbc" read big-endian
    static constexpr int kBinaryChunkHeader = 16;

    // The preset loader (QZ_ParaMan_presetLoader.cpp). The length of a meta value ("Author:"
    // ...) after the first "@meta" of text, and its offset; 0 (offset 0) when there is none.
    static int extractMetaField(const char* key, const char* text, int* offset);
    // Raised while a preset adapter finishes a load.
    bool isAdapterFinishing() const { return adapterFinishing; }
    // A preset's script set the parameter: the load that runs it keeps the value, no default.
    void markSetByLoad(int index)
    {
        if (index >= 0 && index < notYetSetCount)
            notYetSet[index] = false;
    }

protected:
    friend class QZ_PresetTextLoader;
    // Empties the smoothing queue and stops every ramp (loads run under the process lock).
    void stopSmoothing();
    void writeMetaBlock(QZ_ParaManReportProc report, void* user);
    void writeParameter(QZ_ParaManReportProc report, void* user, int index, int* dataIndex);
    void writeStateDump(const char* state, int size);
    // Makes the level's preset buffer hold at least bytes; its old content is dropped.
    char* reservePresetBuffer(int level, int bytes);
    const char* refuseExport();

    int dataTotal = 0;
    bool adapterFinishing = false;
    // The loads' "not yet set" mark of each parameter (nested loads share it). Kept out of the
    // records: a load on a host worker thread writes it while the UI thread reads the records.
    std::unique_ptr<bool[]> notYetSet;
    int notYetSetCount = 0;

    // === Services: source activity, meters, parameter chunk, locking, script keywords =====
public:
    // The keyword table the script machine of every preset load borrows; owned.
    ParamKeyWords* getKeyWords() const { return keyWords; }
    // 0..255 (255: used for good); 0 outside 1..64.
    int getActivityCount(int source) const;
    int getMeterPollInterval() const { return meterPollInterval; }
    int getNumMeters() const { return numMeters; }
    int getRevision() const { return revision; }

protected:
    // What buildParameterTable does, in order (QZ_ParaMan.cpp).
    struct ModSourceDefaults
    {
        int groupFirst[16] = {};
        int firstMarked = 0;
    };
    void buildValueBlock(QZ_ProcessState& state, std::int32_t* sourceArrays[3]);
    void collectModSources();
    ModSourceDefaults indexModSources(QZ_ProcessState& state, std::int32_t* const sourceArrays[3]);
    void fillParameterRecords(const ModSourceDefaults& defaults);
    void rangeModSourceParameter(QZ_ParameterInfo& info, QZ_AudioObject* module, const ModSourceDefaults& defaults);
    void applyDefaultValues(QZ_ProcessState& state);

    // Called by the constructor and the destructor.
    void startServices();
    void stopServices();
    void releaseMeterLists();
    // Walks the records the chunk holds and returns their byte count; with an output, writes
    // those that fit into capacity bytes and drops the others.
    int walkChunkRecords(char* out, int capacity);
    void applyChunkRecord(int index, const unsigned char* data, int length); // audio thread
    // Where the chunk's bytes of a complex parameter come from: the module's storage, or its
    // computed data when it keeps none.
    const void* complexChunkData(const QZ_ParameterInfo& info);

    ParamKeyWords* keyWords = nullptr;
    std::int32_t* meterIDs = nullptr;
    float* meterLastValues = nullptr;
    int numMeters = 0;
    int meterSampleCounter = 0;

    // The complex parameters whose records the state text being written names, by index: kept
    // apart from the records, which other threads copy while the audio thread exports.
    std::vector<std::uint8_t> dataRecordMarks;
    bool exportMayGrow = true;
    bool exportRefused = false;
};

template <typename Visit> void QZ_ParaMan::visitChanged(ChangeReader reader, Visit&& visit)
{
    ChangeMarks& marks = changeMarks[reader];
    if (!marks.words || !marks.any.exchange(false, std::memory_order_acq_rel))
        return;
    for (int g = 0; g * 64 < changeWordCount; ++g)
    {
        std::uint64_t words = marks.markedWords[g].exchange(0, std::memory_order_acq_rel);
        while (words != 0)
        {
            const int w = g * 64 + __builtin_ctzll(words);
            words &= words - 1;
            std::uint32_t bits = marks.words[w].exchange(0, std::memory_order_acq_rel);
            while (bits != 0)
            {
                const int index = w * 32 + __builtin_ctz(bits);
                bits &= bits - 1;
                if (index < numParams)
                    visit(index);
            }
        }
    }
}
