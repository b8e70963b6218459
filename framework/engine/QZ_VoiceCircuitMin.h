// The polyphonic voice circuit: a circuit whose children are rendered once per voice slot.
// Note, pressure, all-notes-off and sustain events arrive from the MIDI dispatch (audio
// thread) and go into its note scheduler; the process functions drain the scheduler, map the
// notes onto the voice records and render each sounding voice through the children, on the
// audio thread or, with "MultiCore", on the audio thread and a pool of worker threads that
// starts the first time MultiCore is switched on (QZ_VoiceWorkerPool). The circuit offers a
// section of voice parameters (voices, stack, mode, glide, tuning, arpeggiator), chosen right
// after construction, followed by the on/off switches of its switchable children, and nine
// per-voice modulation outputs. Constructed on the initialising thread; it owns its
// scheduler, its worker pool and its render area.
#pragma once

#include "QZ_CircuitObject.h"
#include "QZ_ProcessState.h"
#include "QZ_VoiceRandom.h"
#include "QZ_VoiceCircuitMin_records.h"
#include "QZ_VoiceEvent.h"

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

class note_scheduler;
class QZ_VoiceWorkerPool;

// Where a voice is in its life; the values are the design's.
enum class QZ_VoiceState : std::int32_t
{
    kFree = 0,
    kSounding = 1,
    kStopping = 2,
};

struct QZ_VoiceRecord
{
    QZ_VoiceState state;
    std::int32_t chunksTillNextEvent; // INT_MAX: none
    std::int32_t resetMark;
    std::int32_t gate;
    std::int32_t chunksSinceGateOff;
    std::int32_t key;
    float pitch;
    float pitch2;
    float velocity;
    static constexpr std::int32_t kNoFade = 1024;
    std::int32_t fadeCountdown; // kNoFade: no fade
    float alternate;
    float random;
    float stackVoice;
    float glideProgress;
    float glide2Progress;
    float glideStart;
    float glide2Start;
    float gateLevel;
    float fadeStep;
    float pressure;
    std::int32_t nextKey;
    std::int32_t nextKey2;
    std::int32_t nextVelocity; // 1..127; 0: pending note-off
    std::int32_t stackIndex;
    // The pending note-on's sample within its 16-sample unit: the voice starts with the unit
    // and sounds that many samples later, on the note's own sample.
    std::int32_t startOffset;
    float modValues[32];
};

// Stores a value only when it differs bit for bit. The audio thread and the MultiCore workers
// read and write neighbouring voice records each call; a store of an unchanged value would still
// move the cache line to the writer's core.
template <typename T>
inline void storeChanged(T& field, T value)
{
    if (std::memcmp(&field, &value, sizeof(T)) != 0)
        field = value;
}

struct QZ_ArpNote
{
    std::int32_t key;
    std::int32_t velocity;
    std::int32_t id;
};

struct QZ_ArpState
{
    float phase;
    std::int32_t octaveCounter;
    std::int32_t heldCount;
    std::int32_t notePosition;
    std::int32_t stepIndex;
    std::int32_t stepVoices;
    QZ_ArpNote notes[16];
};

// The circuit's own per-voice data after the circuit header; the voice records follow after
// 16 x reserveBlocks bytes (voiceRecords()).
struct QZ_VoiceCircuitVoiceBlock
{
    QZ_ArpState arp;
    float keyPressure[128];
    float channelPressure;
    std::uint8_t lastMonoKey;
    float alternateSign;
    std::int32_t heldNoteCount;
    std::int32_t voicesActive;
    std::int32_t sustain;
    std::uint8_t heldKeys[128];
};

struct QZ_ArpStep
{
    std::int32_t gate;
    std::int32_t transpose;
    std::int32_t voices;
    std::int32_t duration;
    std::int32_t stepControl;
    float stepMod;
};

// The circuit's own global data after the circuit header: the parameter values and links.
struct QZ_VoiceCircuitGlobals
{
    std::int32_t voices;
    std::int32_t voiceStack;
    std::int32_t effectiveMode;
    std::int32_t mode;
    std::int32_t glideMode;
    float glide;
    float glide2;
    float portaRange;
    std::int32_t pitchBendUp;
    std::int32_t pitchBendDown;
    std::int32_t drift;
    std::int32_t tuningMode;
    char tuningName[64];
    float tuningTable[128];
    std::int32_t transpose;
    float fineTuneCents;
    float voiceOffset[8];
    std::int32_t arpGlobals[6]; // "ArSc", "ArOrd", "ArLp", "ArOct", "ArLL", "ArTr"
    QZ_ArpStep arpSteps[16];
    std::int32_t firstModBuffer;
    note_scheduler* scheduler;
    std::int32_t voiceSlots;
    std::int32_t childVoiceStride; // bytes of the children's voice data per voice
    float arpRunning;
    std::int32_t continuousEnv;
    std::int32_t notePriority;
    float* glideSpreadTable;
    std::int32_t glideSpreadCount;
    std::int32_t multiCore;
    std::int32_t remoteNote;
    std::int32_t remoteVel;
    std::uint8_t keyPressed[16];
};

// The rest of a voice's call, rendered by the worker pool: the batch's slot for this voice.
struct QZ_VoiceJob
{
    int voice;
    int start;
    int count;
    // kAlone, kRenderedLater (its voice renders side by side with a later job's, at that job's
    // turn) or the job whose voice renders first beside this one's, at this job's turn.
    int pair;
    static constexpr int kAlone = -1;
    static constexpr int kRenderedLater = -2;
};

// What the process function hands the note mapping.
struct QZ_ScheduleFlags
{
    bool tie = false;
    bool glide = true;
    bool noteOffSeen = false;
    int mode = 0;
    int stack = 1;
    int referenceVoice = 0;
};

class QZ_VoiceCircuitMin : public QZ_CircuitObject
{
public:
    enum VoiceMode
    {
        kPoly = 0,
        kMono = 1,
        kLegato = 2,
        kArpeggiator = 3,
        kDuo = 4,
        kUnison = 5,
        kPoly2 = 6,
    };
    static constexpr int kMaxVoiceSlots = 16;

    // Starts no thread: the worker pool follows the first time MultiCore is wanted.
    QZ_VoiceCircuitMin(QZ_AudioMan* manager, const char* name, int voiceSlots, int reserveBlocks, int channels,
                       int extraChannels);
    ~QZ_VoiceCircuitMin() override;

    // 77 (a state load) with a value of 1..2405: old tunings had half the fine tune.
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    void addChild(QZ_Tree* child) override;
    int getVoiceDataSize() override;
    int getGlobalDataSize() override;
    // The voice section, then the children's switch ports.
    QZ_ParameterInfo* getParameterInfo(int port) override;
    int getValueStrings(int port, const char (**names)[32]) override;
    void* getParameterValuePointer(int port) override;
    // Voices, Voicing, Mode, Prior and ContEn recompute the voice mode; the scheduler and the
    // voices follow at the start of the next process call.
    void parameterChanged(const int* port, float* value, float* rate) override;
    void handleVoiceEvent(int voice, int code, float velocity, float pitch, QZ_ProcessState* state) override;
    QZ_ProcessFunction getProcessFunction(QZ_ProcessState* state) override;
    void prepare() override;
    void getModOutputInfo(int output, QZ_ModSourceInfo* out) override;
    void memoryAssigned(QZ_ProcessState* state) override;
    // Notes, pressure, all notes off and sustain. audio thread
    void handleEvent(int type, int id, float value1, float value2, unsigned timestamp) override;
    // No voice sounding and no note due: the call's bookkeeping without the voices. audio thread
    bool processQuietly(int start, int count, QZ_ProcessSlot* slot, QZ_ProcessState* state) override;

    virtual void useFullVoiceSection();
    virtual void useReducedVoiceSection(bool apply);
    virtual void useMinimalVoiceSection();
    virtual void setAlternateParameter25() { alternateContinuousEnv = true; }
    virtual std::uint32_t* getActiveVoiceMask() { return &activeVoiceMask; }
    virtual void setExplicitVoiceCounts(bool on) { explicitVoiceCounts = on; }
    virtual void setVoiceModeNames(const char (*names)[32], int count);
    virtual void setGlideSpreadTable(float* table, int count);
    virtual void releaseHangingNote(int voice); // audio thread
    virtual bool isMonoMode();
    virtual bool isPolyMode();
    virtual void scheduleMonoNotes(QZ_ScheduleFlags* flags, int count); // audio thread
    virtual void schedulePolyNotes(QZ_ScheduleFlags* flags, int count); // audio thread
    // Queues the voice named by slot's voice byte for the call's worker batch. audio thread
    virtual void renderVoiceJob(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state);
    // Starts the worker pool once MultiCore has been wanted (its parameter switched on, or a
    // call that found it on). The audio manager calls it, after the call that switched it on
    // or on the idle tick, one thread at a time; never on the audio thread.
    void startWantedWorkers();

    // The process functions of the voice modes. audio thread
    static void processPoly(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state);
    static void processMono(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state);
    static void processArp(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state);
    // What holds for every voice of one call on one process state, found once for the call
    // (or a worker's job) instead of once a voice. Points into itself, so it is not copied.
    struct VoiceCall
    {
        // Children past these take the general child path.
        static constexpr int kChildren = 32;
        struct Child
        {
            const QZ_ProcessSlot* record; // the circuit's record of the child
            int firstOutput; // the modulation values the child publishes, within 0..63
            int endOutput;
            // The record as the call found it, moved to each voice in turn: a voice sets only
            // its own fields instead of copying the whole record.
            QZ_ProcessSlot slot;
            // Runs this child and the next in one pass; null unless both have its process
            // function and the child's object offers one.
            QZ_PairProcessFunction pair;
            QZ_ProcessFunction pairedProcess; // the process function pair was given for
            // Runs this child for two voices in one pass; null unless its object offers one.
            QZ_VoicePairProcessFunction voicePair;
            QZ_ProcessFunction voicePairedProcess; // the process function voicePair was given for
            // Runs this child for four voices in one pass; null unless its object offers one.
            QZ_VoiceQuadProcessFunction voiceQuad;
            // Runs pair for two voices in one pass; null unless pair is set and its object offers one.
            QZ_VoicesPairProcessFunction voicesPair;
            // Runs pair for four voices in one pass; null unless pair is set and its object offers one.
            QZ_VoicesQuadPairProcessFunction voicesQuadPair;
            QZ_CallValues values;             // lent to the child's routine through slot
            // The record's object when the table was built (its routine: voicePairedProcess).
            QZ_AudioObject* builtObject;
        };
        QZ_ProcessState* state = nullptr;
        QZ_VoiceCircuitGlobals* g = nullptr;
        QZ_VoiceCircuitVoiceBlock* block = nullptr;
        QZ_VoiceRecord* voices = nullptr;
        QZ_CircuitGlobalHeader* header = nullptr;
        float* out[8] = {};
        const float* wheel = nullptr;
        float bendUp = 0.0f;
        float bendDown = 0.0f;
        float fine = 0.0f;
        int outputs = 0;
        int voiceBuffers = 0;
        int stride = 0;
        int chunkStart = 0;
        bool routings = false; // routings of this circuit apply to its voices
        bool direct = false;   // no modulators: children without a fade run straight
        int childCount = 0;
        // Built by beginVoiceCall when the child list, a child's object or routine, the output
        // numbering or what the call lends differs from what it was built for; kept otherwise.
        Child children[kChildren];
        int builtCount = -1;
        std::uint32_t builtNumbering = 0;
        int builtFirstBuffer = 0;
        bool builtLend = false;
        float scratch[16];

        VoiceCall() = default;
        VoiceCall(const VoiceCall&) = delete;
        VoiceCall& operator=(const VoiceCall&) = delete;
    };
    // False while the circuit has no memory.
    bool beginVoiceCall(QZ_ProcessState* state, VoiceCall& call);
    // What the children of `from` work out once for the call, read by those of `to` from
    // `from`'s room: each voice sees the same parameters and shared buffers on every state.
    // Both calls on one thread, `to` just begun.
    static void shareCallValues(VoiceCall& to, const VoiceCall& from);
    // With false, the calls lend their children no room for what all voices share (see
    // QZ_CallValues): every voice works out everything for itself, the reference the tests
    // hold the shared values to. Any thread.
    static void lendCallValues(bool lend);
    // With false, every call builds its children table anew: the reference the kept tables are
    // held to. Any thread.
    static void keepChildTables(bool keep);
    // Times the process functions' own call built its children table. Read on the audio
    // thread between calls.
    std::uint32_t getChildTableBuilds() const { return childTableBuilds; }
    // Renders chunks s .. s + n - 1 of voice L on the call's state.
    void renderVoice(VoiceCall& call, int s, int n, int L);
    // With true, the audio thread renders the quiet calls' voices two side by side (the same
    // bits as one after the other, the reference the pairs are held to); on at start where the
    // processor runs AVX. Any thread.
    static void useLockstep(bool on);
    static bool lockstepInUse();
    // With true, the audio thread renders four voices side by side where four may (pairs and
    // single voices for the rest); with false (at start), two at a time. Off by default: on the
    // default sound the groups' extra states cost more than their four-voice loops save (1 to 6%
    // slower than pairs, measured). Any thread.
    static void useVoiceQuads(bool on);
    static bool voiceQuadsInUse();
    // With false, a voice's children's rows take its kept values four positions a store even
    // where the processor runs AVX (eight a store): the reference the wide stores are held to.
    // Any thread.
    static void useWideRows(bool on);
    // Renders chunks s .. s + n - 1 of voices `first` and `second` side by side, child by
    // child: first on its call's state, second on its own (the lockstep area's), whose channels
    // are added into the first's state after it, as if the two were rendered one after the
    // other; the children's values are published on the second's state alone, the one the call
    // takes its values from after its last group (takeLastVoiceRows). Only for voices without
    // a gate fade in a call canPairVoices allows, whose children draw no random numbers for
    // them. onWorker: on a MultiCore worker, which counts its pairs itself. audio thread
    void renderVoicePair(VoiceCall& call, VoiceCall& secondCall, int s, int n, int first, int second,
                         bool onWorker);
    // Renders chunks s .. s + n - 1 of four voices side by side as renderVoicePair does two:
    // voices[0] on calls[0]'s state, the others each on its own, their channels added into the
    // first's in turn, the children's values published on the last one's. Children with a
    // four-voice routine run it; pair routines run for the first two voices and for the last
    // two (or for all four, where the object offers it); the rest run voice by voice. audio
    // thread
    void renderVoiceQuad(VoiceCall* const calls[4], int s, int n, const int voices[4]);
    // Whether the call's voices of voiceMask may render in pairs: no modulators or routings, no
    // child fading, run for the reference voice alone or past the call's list, and none that
    // may draw random numbers while it renders them (side by side would change the draws'
    // order). One walk over the children. audio thread
    bool canPairVoices(const VoiceCall& call, std::uint32_t voiceMask) const;
    // The process state a pair's second voice renders on: the call's, pointed at the lockstep
    // area, its channels clear over the call's chunks s .. s + n - 1. audio thread
    void prepareLockstepState(const QZ_ProcessState& from, QZ_ProcessState& to, int s, int n, int area = 0) const;
    // `from` pointed at `area` for a voice rendered beside the call's: its channels clear over
    // the chunks s .. s + n - 1, the global buffers' values (the first globalBuffers of them)
    // copied from globalValues. The thread that renders the voice.
    void prepareSideState(const QZ_ProcessState& from, QZ_ProcessState& to, float* area, int s, int n,
                          const float* globalValues, int globalBuffers) const;
    // The modulation buffers below the circuit's own, which no voice keeps: the same for all.
    int globalModBuffers(const QZ_ProcessState& state) const;
    // Voice pairs rendered side by side so far. Read on the audio thread between calls.
    std::uint32_t getLockstepPairs() const { return lockstepPairs; }
    // Groups of four voices rendered side by side so far. Read on the audio thread between calls.
    std::uint32_t getLockstepQuads() const { return lockstepQuads; }
    // The process state and voice call of a pair's second voice (area 0), or of a group's
    // voice 1 + area, made with the circuit and filled by a call's first group. audio thread
    static constexpr int kLockstepAreas = 3;
    QZ_ProcessState& lockstepState(int area = 0) { return lockstep[area].state; }
    VoiceCall& lockstepCall(int area = 0) { return lockstep[area].call; }
    // One render's chunk and control range and the voice's pitch, shared by its steps.
    struct VoiceSpan
    {
        int s, n, first, last, positions;
        float offset, bend, k1, k2;
    };
    // renderVoice's work before the children and after them. audio thread (or a voice worker)
    VoiceSpan openVoice(VoiceCall& call, int s, int n, int L);
    void closeVoice(VoiceCall& call, const VoiceSpan& span, int L, bool finished);
    // A pair's second voice was the call's last: the call's state takes over what it left in
    // its own (its modulation rows up to the call's end, their table, key and published values).
    void takeLastVoiceRows(VoiceCall& call, const VoiceCall& secondCall, int s, int n);
    // The steps of renderVoice, in its order. audio thread (or a voice worker)
    void enterVoice(VoiceCall& call, const QZ_VoiceRecord& voice, const VoiceSpan& span);
    void writeVoiceRows(VoiceCall& call, QZ_VoiceRecord& voice, int L, VoiceSpan& span);
    bool runVoiceChildren(VoiceCall& call, int s, int n, int L);
    void releaseHangingNotes(QZ_ProcessSlot* slot); // audio thread
    // Whether a sounding voice's next note is on a key no longer held. With the sustain pedal
    // up, the poly call's end marks such a note (markHangingNote): the next call releases it.
    static bool noteHangsAtCallEnd(const QZ_VoiceRecord& voice, const QZ_VoiceCircuitVoiceBlock& block)
    {
        return voice.state == QZ_VoiceState::kSounding && voice.nextVelocity != 0 && voice.nextKey >= 0 &&
               voice.nextKey <= 127 && block.heldKeys[voice.nextKey] == 0;
    }
    static void markHangingNote(QZ_VoiceRecord& voice);
    // Runs the children that keep per-voice state for the reference voice alone (a "single"
    // LFO) before the voices go to the workers. audio thread
    void renderVoiceBlock(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state);
    // Whether renderVoiceBlock has a child to run.
    bool needsReferenceVoiceBlock() const;
    // Whether this call may render its voices on the workers: the pool runs, no routings or
    // modulators write shared values per voice, and the modulation buffers fit the render
    // areas. Asks for the pool when MultiCore is on and it has not started. audio thread
    bool canRenderOnWorkers(const QZ_ProcessState* state);
    void resetJobs(); // audio thread
    // Renders the queued jobs on the pool and the audio thread, the reference voice's last on
    // the call's modulation buffers, and adds their channels into the state's in voice order.
    // audio thread
    // callerCall: the process call's voice call, found for `state`; the audio thread's own
    // jobs render on it instead of finding one of their own.
    void collectVoiceJobs(QZ_ProcessState* state, int referenceVoice, VoiceCall* callerCall = nullptr);
    // collectVoiceJobs in two halves: the jobs handed over (the workers may begin), then the
    // caller's share, the wait and the sum. In between the caller touches no voice of a
    // worker's share but for its event countdown. audio thread
    void postVoiceJobs(QZ_ProcessState* state, int referenceVoice, VoiceCall* callerCall = nullptr);
    void finishVoiceJobs(QZ_ProcessState* state);
    // A host block's first call with voices for the workers wakes them ahead of its batch
    // (not while the circuit sits out: no batch comes); its last lets them sleep. audio thread
    void openWorkerBlock();
    void closeWorkerBlock();
    // The next `calls` calls run their jobs on the audio thread alone, as after batches the
    // workers missed. audio thread
    void sitOutWorkers(int calls);
    // The process-state copies the workers made (one per batch they took a share of), and the
    // wake-ups of sleeping workers so far. Read on the audio thread between calls.
    std::uint32_t getWorkerStateCopies() const;
    std::uint32_t getWorkerWakeCount() const;
    // Calls whose jobs the audio thread ran alone, sitting the workers out, and batches handed
    // to the workers so far. Read on the audio thread between calls.
    std::uint32_t getCallsSatOut() const { return callsSatOut; }
    // Of the sit-outs, those begun because the workers, on time, cost more than the voices
    // alone, and those begun to measure the voices alone. Read on the audio thread between calls.
    std::uint32_t getSitOutsForCost() const { return sitOutsForCost; }
    std::uint32_t getAloneMeasures() const { return aloneMeasures; }
    std::uint32_t getWorkerBatches() const;
    // Of those batches, the late ones (a worker lost its core in the middle of its share).
    std::uint32_t getLateBatches() const;
    // Voice pairs the workers rendered side by side so far (the audio thread's own count in
    // getLockstepPairs). Read on the audio thread between calls.
    std::uint32_t getWorkerPairs() const;
    // Moves the switch fades of the children on by count chunks, once per call. audio thread
    void advanceChildFades(int count);
    // Whether a child's crossfade runs. audio thread
    bool anyChildFading() const;
    // The sounding voice (kSounding) that leads by note priority; -1 when none sounds.
    static int pickReferenceVoice(const QZ_VoiceRecord* voices, int count, int notePriority);
    int countPlayingVoices(const QZ_VoiceRecord* voices, int slots);
    // Chunks since the voice's gate closed move on by count; an open gate counts 0.
    static void countChunksSinceGateOff(QZ_VoiceRecord& voice, int count)
    {
        if (voice.gate != 0)
            storeChanged(voice.chunksSinceGateOff, 0);
        else
            voice.chunksSinceGateOff =
                voice.chunksSinceGateOff < INT_MAX - count ? voice.chunksSinceGateOff + count : INT_MAX;
    }
    // True when no voice sounds or waits for an event; their chunks since the gate closed have
    // then moved on by count (0: not yet). False leaves the records as they were. audio thread
    bool countQuietChunks(QZ_VoiceRecord* voices, int count);
    // The chunks a quiet block's calls left to count at its last chunk, counted now. audio thread
    void settleQuietGates();
    // The full calls may change the records: the next quiet call looks at them again, and they
    // find every count where it belongs. audio thread
    void forgetQuietCheck()
    {
        if (gatesPendingUnits != 0)
            settleQuietGates();
        quietCheckedIn = 0;
    }
    // Applies a voice-mode change made since the last call: scheduler voices, reset, stopped
    // voices. The process functions call it first. audio thread
    void applyPendingVoiceMode();
    // Plays the note written through "RNote" / "RVel" (the on-screen keyboard) through the
    // same note path as MIDI: a changed pair releases the remote note it started and starts
    // the new one when its velocity is above 0. The first pair after a prepare, a memory
    // assignment or a state load is only taken as the starting point, so a loaded preset never
    // plays. The process functions call it after applyPendingVoiceMode. audio thread
    void pollRemoteNote();
    // The note the remote pair started and still holds; -1 when none.
    int getRemoteHeldKey() const { return remoteHeldKey; }

    note_scheduler* getScheduler() const { return scheduler.get(); }
    // Inline: the audio thread asks for them for every voice.
    QZ_VoiceCircuitGlobals* globals() const
    {
        QZ_CircuitGlobalHeader* header = globalHeader();
        return header ? static_cast<QZ_VoiceCircuitGlobals*>(header->extension) : nullptr;
    }
    QZ_VoiceCircuitVoiceBlock* voiceBlock() const
    {
        QZ_CircuitVoiceHeader* header = voiceHeader();
        return header ? reinterpret_cast<QZ_VoiceCircuitVoiceBlock*>(header + 1) : nullptr;
    }
    QZ_VoiceRecord* voiceRecords() const
    {
        QZ_VoiceCircuitVoiceBlock* block = voiceBlock();
        if (!block)
            return nullptr;
        constexpr std::size_t blockBytes = (sizeof(QZ_VoiceCircuitVoiceBlock) + 15) & ~std::size_t{15};
        char* bytes = reinterpret_cast<char*>(block) + blockBytes + 16 * static_cast<std::size_t>(reserveBlocks);
        return reinterpret_cast<QZ_VoiceRecord*>(bytes);
    }
    int getVoiceSlots() const { return voiceSlots; }
    int getSectionParameterCount() const { return sectionParameterCount; }
    int getKeptCircuitParameters() const { return keptCircuitParameters; }
    bool isVoiceModePending() const { return voiceModePending.load(std::memory_order_acquire); }
    // The worker threads running, 0 before MultiCore was first wanted.
    int getWorkerCount() const;
    // A slot's render area; null until the workers first start.
    float* getRenderArea(int voice) const { return renderBuffer ? renderBuffer + voice * renderStride : nullptr; }
    int getRenderStride() const { return renderStride; }

protected:
    int firstSwitchPort() override { return keptCircuitParameters + sectionParameterCount; }
    // Local index in the voice section, or -1 for ports outside it.
    int sectionIndex(int port) const;
    void recomputeVoiceMode();
    // One job of the batch on an executor (0: the audio thread); a worker renders on its own
    // copy of the call's process state, the audio thread on the call's.
    static void renderJob(void* circuit, int job, int executor);
    // A job of a worker's share that the audio thread runs in its place: on the call's state,
    // pointed at the executor's takeover area for the job.
    void renderTakenOverJob(int job, int executor);
    // Readies a share's render area for the current batch (its channels left alone when the
    // worker zeroed them whole already).
    void prepareShareArea(float* area, bool cleared) const;
    // After a worker's share: zeroes the area its next batch renders into. On the worker.
    static void tidyWorkerArea(void* circuit, int executor);
    // Executor's areas: two a worker alternates between by batch parity, and one for a share
    // the audio thread runs in its place (which the worker may be tidying the other two).
    float* workerArea(int executor, int parity) const { return getRenderArea(executor + parity * voiceSlots); }
    // The area of a lockstep pair's second voice, its own allocation made with the circuit.
    float* lockstepArea(int area = 0) const { return lockstepBuffer + static_cast<std::size_t>(area) * renderStride; }
    float* takeoverArea(int executor) const { return getRenderArea(executor + 2 * voiceSlots); }
    // The area of the second voice of the pairs a worker renders side by side.
    float* workerPairArea(int executor) const { return getRenderArea(executor + 3 * voiceSlots); }
    // Marks the posted jobs that render side by side: neighbours in one executor's share (and
    // the audio thread's last with the job it keeps for last), as the quiet calls pair them on
    // the audio thread. audio thread
    void pairPostedJobs(const QZ_VoiceWorkerPool& pool);
    // A job's voice, or the voices of its pair, on `call` (the first voice's state and call):
    // on executor's worker, or on the audio thread (its own jobs or a share it took over).
    void renderJobVoices(VoiceCall& call, const QZ_VoiceJob& job, int executor, bool onWorker);
    // MultiCore is wanted: the first time, the manager is asked for its idle work. Any thread.
    void wantWorkers();
    void stopWorkers();

    bool fullSection = false;
    bool reducedSection = false;
    bool minimalSection = false;
    const char (*voiceModeNames)[32] = nullptr;
    int voiceModeNameCount = 0;
    bool alternateContinuousEnv = false;
    int keptCircuitParameters = 0;
    int sectionParameterCount = QZ_VoiceCircuitRecords::kDefaultSection;
    int voiceSlots;
    int reserveBlocks;
    std::unique_ptr<note_scheduler> scheduler;
    std::uint32_t activeVoiceMask = 0;
    bool explicitVoiceCounts = false;
    float* glideSpreadTable = nullptr;
    int glideSpreadCount = 0;
    // The workers' and their shares' areas, made when the workers start (before the pool is
    // published to the audio thread). Not on the audio thread.
    void allocateRenderAreas();
    float* renderBuffer = nullptr;
    void* renderAllocation = nullptr;
    float* lockstepBuffer = nullptr;
    void* lockstepAllocation = nullptr;
    int renderStride = 0;
    // MultiCore: the pool (owned; published to the audio thread once started), whether it is
    // wanted, the call's jobs and the state they start from, and each worker's own state.
    // The audio thread renders its share on the call's state itself; a worker's share renders
    // on the worker's copy of it (or, run by the audio thread, on the call's state pointed
    // there), into the render area named by its executor number (channels, modulation
    // buffers, table and rows), which the audio thread then adds in.
    std::atomic<QZ_VoiceWorkerPool*> workerPool{nullptr};
    std::atomic<bool> workersWanted{false};
    // What a call's jobs read: written before the batch is handed over, only read while it
    // runs, and on lines of its own, so a handful of lines move to a worker per call.
    struct alignas(64) Batch
    {
        QZ_ProcessState* state = nullptr;
        float* modBuffers = nullptr;
        std::int32_t* modBufferTable = nullptr;
        int globalBuffers = 0; // the modulation buffers below the circuit's own
        int start = 0;         // the call's chunks
        int count = 0;
        std::uint32_t number = 0;
        QZ_VoiceJob jobs[kMaxVoiceSlots] = {};
    } batch;
    int jobCount = 0;
    // How the queued jobs went out: not at all, to the pool, or to run on the audio thread
    // alone; and the job the audio thread keeps for last.
    enum class JobsPosted : std::uint8_t
    {
        kNone,
        kToPool,
        kAlone,
    };
    JobsPosted jobsPosted = JobsPosted::kNone;
    int lastJob = -1;
    // The voice of the pair whose render the audio thread's own state ends with (its second
    // voice); -1: the state ends with a voice rendered alone.
    int lastOwnPairVoice = -1;
    VoiceCall* callerCall = nullptr; // the posted batch's, for the audio thread's jobs
    int batchesWithoutWorkers = 0; // batches in a row the workers took no job of
    int callsSittingOut = 0;       // calls left whose jobs the audio thread runs alone
    std::uint32_t callsSatOut = 0; // calls whose jobs it ran alone, ever
    // What a call's jobs cost, per voice and chunk, with the workers and alone: where the
    // workers take their shares on time and the call still costs more (the voices' data
    // crossing between cores can cost more than the half it saves), the voices stay on the
    // audio thread, and are tried on the workers again now and then.
    struct CallCosts
    {
        static constexpr int kWindow = 32;
        float costs[kWindow] = {};
        int filled = 0;
        // True once the window is full: median() then gives its median and empties it.
        bool add(float cost);
        float median();
    };
    CallCosts workerCosts;
    CallCosts aloneCosts;
    float aloneCost = 0.0f;          // the median of the last full window alone; 0: none yet
    JobsPosted lastPosted = JobsPosted::kNone;
    int callsInMode = 0;             // calls in a row that went out as the last one did
    int windowsSinceAloneCost = 0;   // full windows with the workers since aloneCost was measured
    int callsAloneForCost = 0;       // the next sit-out when the workers cost more
    std::uint32_t sitOutsForCost = 0; // sit-outs begun as the workers cost more, ever
    std::uint32_t aloneMeasures = 0;  // sit-outs begun to measure the voices alone, ever
    std::int64_t postedAt = 0;       // steady clock, nanoseconds, of the posted batch
    void weighCallCost(JobsPosted posted, const QZ_VoiceWorkerPool& pool, float sampleRate);
    struct alignas(64) Executor
    {
        QZ_ProcessState state;
        std::uint32_t batch; // the batch it was readied for (state copied, call found)
        // What the executor's jobs of one batch share, found at its first job.
        VoiceCall call;
        bool callReady;
        // Only the worker's own thread touches these: the batch it last readied, and which of
        // its two areas (by batch parity) it has zeroed whole since their last use.
        std::uint32_t workerBatch;
        bool areaClear[2];
        int clearedChannels[2];
        std::uint32_t stateCopies = 0;
        // A worker's pairs: the second voice's state and call, readied at the batch's first pair.
        QZ_ProcessState pairState;
        VoiceCall pairCall;
        std::uint32_t pairBatch;
        bool pairReady;
        std::uint32_t pairs = 0;
    };
    // By executor; the audio thread's (0) keeps only its voice call, as it renders on the
    // call's own process state.
    std::unique_ptr<Executor[]> executors;
    // The audio thread's record for the worker shares it runs itself, one after the other:
    // the workers' records stay on their cores, and no process state is copied. Made with
    // the executors, so a circuit that never starts its workers carries no voice call for it.
    struct Takeover
    {
        VoiceCall call;
        std::uint32_t batch = ~0u; // the batch and executor the call was found for
        int executor = -1;
        bool callReady = false;
    };
    std::unique_ptr<Takeover> takeover;
    // The batch the audio thread's pair state (the lockstep one) was readied for, for its own
    // jobs and the shares it runs in the workers' place.
    std::uint32_t callerPairBatch = ~0u;
    bool callerPairReady = false;
    // A line each: noise draws per sample, and neighbouring voices may render on two cores.
    struct alignas(64) VoiceRandom
    {
        QZ_VoiceRandom::VoiceState state;
    };
    VoiceRandom voiceRandom[kMaxVoiceSlots] = {};
    std::uint32_t lockstepPairs = 0;
    std::uint32_t lockstepQuads = 0;
    struct Lockstep
    {
        QZ_ProcessState state{};
        VoiceCall call;
    };
    std::unique_ptr<Lockstep[]> lockstep;
    // The process functions' own voice call, kept from call to call with its children table.
    std::unique_ptr<VoiceCall> ownCall;
    // Bumped when the modulation outputs are numbered again (any thread): the calls' children
    // tables are built anew.
    std::atomic<std::uint32_t> outputNumbering{0};
    std::uint32_t childTableBuilds = 0;
    int lastVoices = -1000;
    int lastStack = -1000;
    int lastMode = -1000;
    int lastPriority = -1000;
    int lastContinuousEnv = -1000;
    std::atomic<bool> voiceModePending{false};
    // The remote pair last acted on, the note it holds, and whether the next pair is only a
    // starting point.
    int remoteSeenNote = 0;
    int remoteSeenVel = 0;
    int remoteHeldKey = -1;
    std::atomic<bool> remoteBaselinePending{true};
    // The quiet call's view of its children's crossfades: whether one may still run, and the
    // switch change count it last looked at.
    bool childFadesRunning = true;
    std::uint32_t fadesCheckedAt = 0;
    // The last poly call left a voice sounding or waiting for an event, so the next call's
    // quiet check would most likely fail: that call goes the full way at once. Records a reset
    // left free cost one full call, which renders them as the quiet call would.
    bool voicesBusy = false;
    // The eventless block (QZ_ProcessState::eventlessBlock) in which the quiet call last found
    // every voice free; 0 once a full call or a voice mode change may have touched them.
    std::uint32_t quietCheckedIn = 0;
    // Chunks since the gates closed that the quiet calls of eventless block gatesPendingBlock
    // have not yet added to the free records: one pass at the block's last chunk, not one a chunk.
    std::uint32_t gatesPendingBlock = 0;
    std::int32_t gatesPendingUnits = 0;

    QZ_ParameterInfo fullRecords[QZ_VoiceCircuitRecords::kFullRows];
    QZ_ParameterInfo defaultRecords[QZ_VoiceCircuitRecords::kDefaultRows];
    // Step records are built here on request; the next request overwrites it.
    QZ_ParameterInfo stepScratch;
};
