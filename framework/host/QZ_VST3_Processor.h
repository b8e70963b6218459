// The VST 3 adapter: one object per plug-in instance that is the host's component, audio
// processor and edit controller at once. It owns the instance's audio manager (created by
// the product's subclass in initialize) and turns every host call into audio-manager work.
//
// Threads, entry point by entry point. The engine (the audio manager and everything under
// it) is guarded by the audio manager's process lock; the audio thread only ever tries it.
// - process, process4598: the host's audio thread. Allocates nothing and never waits: it
//   tries the engine's lock, which other threads take only while no block comes or to load
//   another sound after the output has faded out; then the block is silence, its parameter
//   values wait in the hand-over below and its events in the engine's event queue. With the
//   lock it first applies the values and editor blocks set outside the block, then the block's
//   own, and after rendering runs the work another thread handed to it (withEngine).
// - setParamNormalized: any host thread outside process (normally the GUI thread). While
//   the component is active the value goes into a lock-free hand-over (one slot per
//   parameter, the latest value wins) that the audio thread applies at the start of its
//   next block; it reads back at once. While inactive nothing renders: it takes the lock
//   and sets the engine at once.
// - getParamNormalized: any thread; while active it reads the values the audio thread
//   publishes after every block (atomics), never the engine itself.
// - setState, getState: any host thread outside process. While blocks render, a state is
//   exported, and compared with one set, by the audio thread between two blocks (withEngine;
//   the caller waits), after the values set before it; a state of the sound that plays
//   changes nothing that sounds. A state of another sound, and a program change over sounding
//   blocks, fade the output out over 5 ms first: the load holds the engine while the blocks are
//   silent (skipped: the idle tick traces how many), then the output fades in. While no block
//   comes they hold the engine's lock for the whole load or export.
// - setActive, setupProcessing, setBusArrangements, initialize, terminate: the GUI thread
//   while the host does not process; setActive and setupProcessing take the engine's lock.
// - getParamStringByValue, getParamValueByString, normalizedParamToPlain,
//   plainParamToNormalized, getParameterInfo, getParameterCount, units, programs, MIDI
//   mapping: any thread; they read only the parameter table, which changes only under the
//   lock on the GUI thread. Values from outside are checked before any cast: a NaN is
//   refused, anything else is clamped to the parameter's range.
// - idle (the audio manager's idle timer) and the editor's calls: the GUI thread. Values
//   the editor must show are handed over through lock-free per-parameter flags that the
//   editor's timer drains (drainViewChanges). The editor's own edits take the road of
//   setParamNormalized (editParameter: a lock-free slot per parameter while active, the
//   engine at once while inactive); the blocks it writes as it opens (MIDI learn targets, the
//   audio preferences it asks for and sets) wait in a ring of copies for the next block
//   (editBlockInBlocks); its other block parameters (texts, file names) and the presets it
//   imports are set with the engine locked, as a state load is. The editor reads
//   the values getParamNormalized reads (engineValue); meters, modulation activity and
//   complex blocks (texts, level data), which only the engine writes, it reads from the copy
//   that the end of a block, a load or an edit hands over (QZ_EngineReadings), and it hears of
//   a program the audio thread loads only once that copy holds it. The records it copies as it
//   opens (modules, parameters, the process description), which state loads write, it copies
//   under their own lock, which every host thread that writes them holds with the engine and
//   the audio thread never takes (readEngine).
// The component handler is called only on the thread that created this object, never inside
// process and never inside a call the host is making into the plug-in: a host may hold its own
// lock across a state load and take it again in restartComponent (Ardour does). Requests wait in
// an atomic flag word until a callback of the host's run loop (the one its context or handler
// offers, the open editor's) or the idle work hands them over, once, after the call that raised
// them has returned; hosts known to answer from inside their own calls (QZ_VST3_HostTraits) get
// them as such a call ends. The instance holds a reference to the handler while it is set and
// lets it go at terminate, which also drops what waits for the host, leaves every run loop and
// closes the editor: nothing calls the host after it. A state the host sets asks once for kParamValuesChanged, since some hosts
// (Qtractor) reread values only then; a state set inside the plug-in's own restart call (the
// host's answer to it) asks for nothing, and a state equal to what the plug-in holds is not
// loaded at all, so a host that reloads on every restart stops after one; its values still read
// back as the state holds them, and only where that changes what the host read does it ask.
// Setting the program parameter to the current program changes nothing and asks for nothing:
// hosts write the current program back after every reload, and after a state load the program
// the state was taken with counts as current, so the host's echo of it keeps the state's sound.
// A MIDI program change that JUCE's hosts hand over as a legacy MIDI event is the program
// parameter's change. Every entry point catches everything, traces
// it and answers with the format's failure value.
// The audio manager's idle tick runs where the host gives a timer: the run loop of the
// host's context or component handler, the open editor's run loop, or idle calls; with none
// of them, a thread of its own (QZ_IdleThread) runs it on rendered time while active.
#pragma once

#include "Vst3AudioEffect.h"
#include "IEditController.h"
#include "IIdleWork.h"
#include "IPlugView.h"
#include "QZ_EngineReadings.h"
#include "QZ_GuiChangeQueue.h"
#include "QZ_ParameterHandOff.h"
#include "QZ_VST3_HostTraits.h"
#include "QZ_ShownValues.h"
#include "QZ_ThreadCheck.h"
#include "QZ_ParameterChangeListener.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class QZ_AudioMan;
class QZ_IdleThread;
class QZ_ParaMan;
class QZ_VST3_ViewInterface;
struct QZ_ParameterInfo;

class QZ_VST3_Processor : public Steinberg::Vst::AudioEffect,
                          public Steinberg::Vst::IEditController,
                          public Steinberg::Vst::IMidiMapping,
                          public Steinberg::Vst::IUnitInfo,
                          public Zorvanex::IIdleWork,
                          public QZ_ParameterChangeListener
{
public:
    using tresult = Steinberg::tresult;
    using int32 = Steinberg::int32;
    using uint32 = Steinberg::uint32;
    using ParamID = Steinberg::Vst::ParamID;
    using ParamValue = Steinberg::Vst::ParamValue;

    static constexpr int kOutgoingQueueSize = 1024;
    // After the published parameters the host sees the MIDI parameters (7 kinds on 16
    // channels), then the program.
    static constexpr int kMidiParameterCount = 112;
    static constexpr int kExtraParameterCount = kMidiParameterCount + 1;
    // The sample rates setupProcessing accepts: above 768 kHz (four times 192 kHz) no host
    // runs, and the comb lines alone would take hundreds of megabytes.
    static constexpr double kMinSampleRate = 1000.0;
    static constexpr double kMaxSampleRate = 768000.0;

    // The seconds clock of the in-song test; tests install their own.
    using Clock = std::int64_t (*)();
    static void setClock(Clock clock);
    static std::int64_t now();

    explicit QZ_VST3_Processor(std::uint32_t pluginID);
    ~QZ_VST3_Processor() override;

    // --- FUnknown (one count for every interface)
    tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
    uint32 addRef() override { return AudioEffect::addRef(); }
    uint32 release() override { return AudioEffect::release(); }
    const char* isA() const override { return "QZ_VST3_Processor"; }
    bool isTypeOf(const char* name, bool askBaseClass = true) const override;

    // --- IPluginBase (component and controller)
    tresult initialize(Steinberg::FUnknown* context) override;
    tresult terminate() override;

    // --- IComponent / IEditController state (QZ_VST3_Processor_state.cpp)
    tresult setState(Steinberg::IBStream* state) override;
    tresult getState(Steinberg::IBStream* state) override;

    // --- IAudioProcessor
    tresult setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, int32 numIns,
                               Steinberg::Vst::SpeakerArrangement* outputs, int32 numOuts) override;
    tresult getBusArrangement(Steinberg::Vst::BusDirection dir, int32 index,
                              Steinberg::Vst::SpeakerArrangement& arr) override;
    tresult canProcessSampleSize(int32 symbolicSampleSize) override;
    uint32 getLatencySamples() override;
    tresult setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    // Activation and deactivation both start the engine afresh.
    tresult setActive(Steinberg::TBool state) override;
    tresult setProcessing(Steinberg::TBool state) override;
    tresult process(Steinberg::Vst::ProcessData& data) override; // audio thread
    uint32 getTailSamples() override;
    // The same block as process, exported under the build number (the library defines it).
    __attribute__((visibility("default"))) tresult process4598(Steinberg::Vst::ProcessData& data); // audio thread

    // --- IEditController (QZ_VST3_Processor_controller.cpp; setComponentState in _state.cpp)
    tresult setComponentState(Steinberg::IBStream* state) override;
    int32 getParameterCount() override;
    tresult getParameterInfo(int32 paramIndex, Steinberg::Vst::ParameterInfo& info) override;
    tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, Steinberg::Vst::String128 string) override;
    tresult getParamValueByString(ParamID id, Steinberg::TChar* string, ParamValue& valueNormalized) override;
    ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) override;
    ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) override;
    ParamValue getParamNormalized(ParamID id) override;
    tresult setParamNormalized(ParamID id, ParamValue value) override;
    tresult setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
    Steinberg::IPlugView* createView(Steinberg::FIDString name) override;

    // --- IMidiMapping
    tresult getMidiControllerAssignment(int32 busIndex, Steinberg::int16 channel,
                                        Steinberg::Vst::CtrlNumber midiControllerNumber, ParamID& id) override;

    // --- IUnitInfo
    int32 getUnitCount() override;
    tresult getUnitInfo(int32 unitIndex, Steinberg::Vst::UnitInfo& info) override;
    int32 getProgramListCount() override;
    tresult getProgramListInfo(int32 listIndex, Steinberg::Vst::ProgramListInfo& info) override;
    tresult getProgramName(Steinberg::Vst::ProgramListID listId, int32 programIndex,
                           Steinberg::Vst::String128 name) override;
    tresult getProgramInfo(Steinberg::Vst::ProgramListID listId, int32 programIndex, Steinberg::FIDString attributeId,
                           Steinberg::Vst::String128 attributeValue) override;
    tresult hasProgramPitchNames(Steinberg::Vst::ProgramListID listId, int32 programIndex) override;
    tresult getProgramPitchName(Steinberg::Vst::ProgramListID listId, int32 programIndex, Steinberg::int16 midiPitch,
                                Steinberg::Vst::String128 name) override;
    Steinberg::Vst::UnitID getSelectedUnit() override;
    tresult selectUnit(Steinberg::Vst::UnitID unitId) override;
    tresult getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir, int32 busIndex,
                         int32 channel, Steinberg::Vst::UnitID& unitId) override;
    tresult setUnitProgramData(int32 listOrUnitId, int32 programIndex, Steinberg::IBStream* data) override;

    // --- IIdleWork: the audio manager's idle timer, pumped on the host's clock; the own
    // idle thread stands down for good
    tresult idle(Steinberg::uint64 renderedMilliseconds) override;

    // --- QZ_ParameterChangeListener: engine changes queued for the block's output changes
    void parameterChanged(int index, float value) override; // audio thread

    // --- what must reach the host's handler (restart requests)
    // True on the thread that created the controller while it is not inside process: the
    // only place where IComponentHandler may be called.
    bool mayCallHost() const;
    // Hands what waits for the host (gesture ends, restart flags) over when called where
    // mayCallHost holds and not from inside the host's own answer; elsewhere it does nothing.
    // Only callbacks of the host's run loop and the idle work call it, never an entry point the
    // host calls.
    void deliverHostNotifications();
    // A gesture the editor leaves open as it closes (GUI thread). Where the host's run loop
    // ticks for the instance its end goes with the next tick; elsewhere no callback of the host's
    // may ever come, and it ends at once: the host would keep the parameter touched.
    void endGestureOfClosingEditor(ParamID id);

    // --- the editor's side of the hand-over (GUI thread)
    // Calls apply(internal index, user) once for every parameter flagged since the last drain
    // and clears the flags; returns how many. programChanged receives whether a program
    // change is waiting for the editor (and clears it).
    int drainViewChanges(void (*apply)(int index, void* user), void* user, bool* programChanged = nullptr);
    void setView(QZ_VST3_ViewInterface* v) { view = v; }
    // An edit in the editor (GUI thread): the plain value of an internal parameter reaches
    // the engine the way setParamNormalized's values do, and reads back at once.
    void editParameter(int index, float plain);
    // Work of the editor on the engine as a whole (a block parameter, a preset it imports):
    // done with the engine locked, as a state load is (the audio thread skips the blocks that
    // fall into it), after the values set before; the GUI thread then reads the results.
    // A restart it asks for goes to the host at the next tick of the host's run loop.
    template <typename Work>
    void editEngine(Work&& work)
    {
        if (!audioMan)
            return;
        const EngineEdit edit(*this);
        work(*audioMan);
    }
    // The same for a preset the editor imports: another sound, which fades the output out first
    // and in again after it, as a state of another sound does.
    template <typename Work>
    void editEngineNewSound(Work&& work)
    {
        if (!audioMan)
            return;
        const FadedOut faded(*this);
        const EngineEdit edit(*this);
        work(*audioMan);
    }
    // The same for an edit that changes names only (the preset's file and folder, as a save
    // sets them): no value a host reads changed, so it asks the host for nothing.
    template <typename Work>
    void editEngineNamesOnly(Work&& work)
    {
        if (!audioMan)
            return;
        const EngineEdit edit(*this);
        const MutedNotices muted(noticesMutedThread);
        work(*audioMan);
    }
    // A block parameter of the editor's that takes no lock and allocates nothing in the engine
    // (its MIDI learn targets, the audio preferences it asks for and sets as it opens): while
    // blocks render a copy waits for the next block, which sets it; else (or with the copies
    // full) it is set as editEngine sets it. GUI thread.
    void editBlockInBlocks(int index, const void* data, int length);
    // A read of the engine's records by the editor (the copies it takes as it opens): with the
    // records held, which every load on another host thread holds as it writes them; the audio
    // thread never waits for it. GUI thread.
    void readEngine(const std::function<void()>& read);
    // Work on the engine for another thread that must not stop the blocks: while blocks render
    // on another thread, the audio thread runs it at the end of its next block, after the values
    // set before it (work then must neither allocate nor wait, and says so through its result:
    // false asks for the engine locked on this thread instead); else, or where no block comes
    // in time, this thread runs it with the engine locked. True where the audio thread ran it.
    bool withEngine(const std::function<bool()>& work);
    // A framework parameter's plain value as the GUI thread may read it: while active what
    // the audio thread last published or the editor or host set since, else the engine's.
    float engineValue(int index) const;
    // Meters and blocks as the editor reads them (GUI thread: take, shown).
    QZ_EngineReadings& getEngineReadings() { return readings; }
    // The host's handler for edits from the editor; null until the host sets one and after
    // terminate. The instance holds a reference to it while it is set.
    Steinberg::Vst::IComponentHandler* getComponentHandler() const { return componentHandler; }
    const QZ_VST3_HostTraits& getHostTraits() const { return hostTraits; }
    QZ_VST3_ViewInterface* getView() const { return view; }

    // --- what tests and the renderer look at
    QZ_AudioMan* getAudioMan() const { return audioMan; }
    std::int64_t getCreationTime() const { return creationTime; }
    int getCurrentProgram() const { return currentProgram.load(); }
    int getPendingOutgoingCount() const { return outgoingCount; }
    int32 getPendingRestartFlags() const { return pendingRestartFlags.load(); }
    int getModWheelIndex() const { return modWheelIndex; }
    int getPitchBendIndex() const { return pitchBendIndex; }
    int getProcessMode() const { return processMode; }
    // The idle work's own thread while it runs (null where the host gives a timer).
    const QZ_IdleThread* getIdleThread() const { return idleThread.load(std::memory_order_acquire); }
    bool hasHostRunLoop() const { return hostRunLoop != nullptr; }

protected:
    // The product's audio manager for the plug-in ID (owned by this object).
    virtual QZ_AudioMan* createAudioMan(std::uint32_t id) = 0;

private:
    // While it lives, the engine's program-changed notices raised on this thread reach no host:
    // the echo of the host's own load, or a change of names only.
    class MutedNotices
    {
    public:
        explicit MutedNotices(std::atomic<std::thread::id>& thread);
        ~MutedNotices();
        MutedNotices(const MutedNotices&) = delete;
        MutedNotices& operator=(const MutedNotices&) = delete;

    private:
        std::atomic<std::thread::id>& thread;
        std::thread::id before;
    };
    // The engine held on a host thread outside process: its lock, the records the editor copies
    // and the audio-thread role for the engine's own checks.
    class EngineHold
    {
    public:
        explicit EngineHold(QZ_VST3_Processor& owner);
        ~EngineHold();
        EngineHold(const EngineHold&) = delete;
        EngineHold& operator=(const EngineHold&) = delete;

    private:
        QZ_VST3_Processor& owner;
        std::optional<QZ_ThreadCheck::AudioScope> audioThread;
    };
    // Holds the engine for editEngine: queued values first, the publication last. The editor's
    // thread renders for the engine meanwhile (the queued values may be the audio thread's
    // kinds: MIDI controllers, programs).
    class EngineEdit
    {
    public:
        explicit EngineEdit(QZ_VST3_Processor& owner);
        ~EngineEdit();
        EngineEdit(const EngineEdit&) = delete;
        EngineEdit& operator=(const EngineEdit&) = delete;

    private:
        QZ_VST3_Processor& owner;
        std::optional<EngineHold> hold;
    };

    // While it lives the output is faded out (where blocks render): fadeOut, then fadeIn.
    class FadedOut
    {
    public:
        explicit FadedOut(QZ_VST3_Processor& owner) : owner(owner), faded(owner.fadeOut()) {}
        ~FadedOut()
        {
            if (faded)
                owner.fadeIn();
        }
        FadedOut(const FadedOut&) = delete;
        FadedOut& operator=(const FadedOut&) = delete;

    private:
        QZ_VST3_Processor& owner;
        const bool faded;
    };

    struct OutgoingChange
    {
        std::int32_t index;
        float value;
    };

    static bool arrangementFits(Steinberg::Vst::SpeakerArrangement wanted,
                                Steinberg::Vst::SpeakerArrangement declared, bool input);
    static int hostCallback(int type, int value, void* userData);
    void handleNotification(int type, int value);
    void createAudioManager();
    void tellHost();
    void deleteAudioManager();
    // A restart request from any thread: delivered at once on the host's UI thread outside
    // process and outside work that holds the engine, else at the next delivery.
    void requestRestart(int32 flags);
    bool onProcessThread() const;
    // Any thread: a mark made inside a block waits for the block's end, where the values and
    // copies that hold the change are handed over (mirrorEngineValues).
    void flagViewChange(int index)
    {
        if (onProcessThread())
            readings.holdParameterChange(index);
        else
            guiChanges.markParameter(index);
    }

    tresult processBlock(Steinberg::Vst::ProcessData& data); // audio thread
    // deferred: the engine is locked elsewhere; the values wait in the hand-over.
    void applyParameterChanges(Steinberg::Vst::IParameterChanges* changes, bool deferred); // audio thread
    // deferred: the engine is locked elsewhere; the events only join its queue.
    void applyEvents(Steinberg::Vst::IEventList* events, bool deferred); // audio thread
    void applyTransport(Steinberg::Vst::ProcessData& data); // audio thread
    void renderAudio(Steinberg::Vst::ProcessData& data); // audio thread
    static void fillUnrenderedOutputs(const Steinberg::Vst::AudioBusBuffers& out, std::uint32_t handed,
                                      int32 samples); // audio thread
    void sendOutgoingChanges(Steinberg::Vst::IParameterChanges* changes); // audio thread
    // Host MIDI parameter ids: false for ids outside the 16 channels.
    bool splitMidiId(ParamID id, int& channel, int& controller) const;
    // True when it selected another bank.
    bool setMidiParameter(int channel, int controller, ParamValue value, int timestamp); // audio thread
    ParamValue getMidiParameter(int channel, int controller);
    static int midiSlot(int controller);
    // Starting values of the MIDI controllers and the defaults declared to the host (initialize).
    void takeDeclaredDefaults();
    // False, with nothing done, for the program the engine holds already and for a number that
    // names no program of the current bank. Engine locked.
    bool setProgram(ParamValue value); // audio thread
    // The state getState hands out, without its length; withProgram adds the program line
    // (the program the host reads). Engine held. On the audio thread false where the state does
    // not fit the room prepared for it (exportRoom, reserved in state beforehand).
    bool exportState(std::vector<char>& state, bool withProgram);
    std::size_t exportRoom() const;
    static constexpr int kProgramLineRoom = 16;
    // setState while blocks render: true where the state holds the sound the engine plays, which
    // then changes nothing that sounds; false where it must be loaded.
    bool setHeldState(const char* bytes, int length, int program, bool inSong, bool answersOwnRestart);
    // After a state load: the state's program (-1: the state names none) is reported and
    // counts as applied. Engine locked.
    void takeStateProgram(int program);
    // The normalised values getParamNormalized answers for the published parameters (into the
    // room values has: no allocation where it has enough), and whether they now differ from such
    // a reading. Engine held.
    void readHostValues(std::vector<float>& values);
    bool hostValuesDiffer(const std::vector<float>& before);
    static bool hostValuesDiffer(const std::vector<float>& before, const std::vector<float>& now);
    // A checked value the host set outside the block, with the engine locked; it is
    // acknowledged to the change report (not sent back to the host).
    void applyNormalized(ParamID id, ParamValue value);

    // --- values set outside the block (QZ_VST3_Processor_handoff.cpp)
    // The hand-over slot of a host id: framework parameters by internal index, then the MIDI
    // parameters, the program and the bypass switch; -1 for an id that names nothing.
    int handOffSlot(ParamID id) const;
    ParamID handOffId(int slot) const;
    void queueForBlock(ParamID id, ParamValue value); // any thread
    // The engine's lock is held by the caller.
    void applyQueuedChanges();
    // The engine's values published for other threads: after a block (changedOnly) those that
    // may have changed, after a state or preset load every one. Engine locked.
    void mirrorEngineValues(bool changedOnly = false);
    // The plain value a setter shows for what it hands over: as the engine will hold it.
    float editorPlain(int index, float plain) const;
    static float hostPlain(const QZ_ParameterInfo& record, Steinberg::Vst::ParamValue value);
    // What getParamNormalized answers for a value set but not yet applied.
    void showValue(ParamID id, ParamValue value);
    // A block the engine could not render: silence on every output channel.
    void skipBlock(Steinberg::Vst::ProcessData& data); // audio thread
    // After an edit of the editor: it reads the copy of the edit's end now, and the workers a
    // setting asks for start.
    void endEngineEdit();
    // True while blocks come on a thread other than the caller's.
    bool blocksRender() const;
    static std::int64_t steadyNanos();
    // The work another thread asked for, at the end of a block with the engine held.
    void runAskedWork(); // audio thread
    // A new sound replaces the one that plays (a state of another sound, a program): the output
    // fades out over a few milliseconds first, and in again after it. fadeOut waits (host
    // thread) until the blocks are silent or none come; false where it did not fade.
    bool fadeOut();
    void fadeIn();
    void applyFade(Steinberg::Vst::ProcessData& data); // audio thread
    // A program change that waited for the fade (engine held).
    void takeFadedProgram();
    static bool lastSampleSounds(const Steinberg::Vst::ProcessData& data); // audio thread

    // The idle work may announce a latency change on its own thread.
    std::atomic<bool> latencyLog{false};
    // The latency the host has been told (getLatencySamples' last answer or the one announced).
    std::atomic<int> hostLatency{0};
    QZ_AudioMan* audioMan = nullptr;
    QZ_ParaMan* paraMan = nullptr; // the audio manager's, for the change listener
    int32 processMode = -1;
    std::uint32_t pluginID;
    std::int64_t creationTime = 0;
    OutgoingChange outgoing[kOutgoingQueueSize] = {};
    int outgoingCount = 0;
    QZ_VST3_ViewInterface* view = nullptr;
    Steinberg::Vst::IComponentHandler* componentHandler = nullptr;
    int modWheelIndex = -1;
    int pitchBendIndex = -1;
    std::atomic<int> currentProgram{0};
    // The program the engine last took and its bank (engine locked); none before the first, so
    // that the first program chosen loads even where it is the one reported.
    int appliedProgram = -1;
    int appliedBank = 0;
    // The program the host last set, as it reads it back (engine locked); a fresh instance
    // reports program 0.
    int takenProgram = 0;
    // The fingerprint of the last state setState found no sound in, 0 when it loaded one: the
    // controller's copy of it (setComponentState) names no program that sounds. Engine locked.
    std::size_t soundlessState = 0;
    // The last value of each MIDI-controller kind (slot) on each channel, as the host set it;
    // written on the audio thread, read on the UI thread.
    std::atomic<ParamValue> midiValues[7][16] = {};
    // What a fresh instance reports: the host's declared defaults.
    std::vector<ParamValue> publishedDefaults;
    ParamValue midiDefaults[7] = {};
    std::atomic<int32> pendingRestartFlags{0};
    Steinberg::Vst::SpeakerArrangement mainInputArrangement = 3;
    Steinberg::Vst::SpeakerArrangement sidechainArrangement = 3;
    Steinberg::Vst::SpeakerArrangement mainOutputArrangement = 3;
    // What getBusInfo reported before any request.
    Steinberg::Vst::SpeakerArrangement declaredArrangement = 3;

    // Runs the idle tick and delivers restart flags on the host's run loop when it offers one.
    class NotificationTimer : public Steinberg::Linux::ITimerHandler
    {
    public:
        explicit NotificationTimer(QZ_VST3_Processor& owner) : owner(owner) {}
        tresult queryInterface(const Steinberg::TUID iid, void** obj) override;
        uint32 addRef() override { return 1; }
        uint32 release() override { return 1; }
        void onTimer() override;

    private:
        QZ_VST3_Processor& owner;
    };
    static constexpr Steinberg::uint64 kNotificationMilliseconds = 50;
    void joinHostRunLoop();
    void leaveHostRunLoop();
    void releaseComponentHandler();
    // Ends every host call of a terminating instance: requests and gesture ends waiting for the
    // host are dropped, the editor closes and the handler is let go.
    void dropHostContract();
    // At the end of a host call on its UI thread: hosts known to take requests from inside their
    // calls get what waits for them (see QZ_VST3_HostTraits); others wait for their run loop.
    class HostCallEnd
    {
    public:
        explicit HostCallEnd(QZ_VST3_Processor& owner) : owner(owner) {}
        ~HostCallEnd();
        HostCallEnd(const HostCallEnd&) = delete;
        HostCallEnd& operator=(const HostCallEnd&) = delete;

    private:
        QZ_VST3_Processor& owner;
    };
    // The own idle thread: started on activation where the host gives no timer, stopped on
    // deactivation and before the audio manager goes. UI thread, while nothing renders.
    void startIdleThread();
    void stopIdleThread();

    // The host's UI thread: the one that created this object.
    const std::thread::id uiThread;
    bool delivering = false; // UI thread
    std::vector<ParamID> endedGestures; // UI thread
    // The thread whose engine work raises no program-changed notice (MutedNotices).
    std::atomic<std::thread::id> noticesMutedThread{};
    NotificationTimer notificationTimer{*this};
    Steinberg::Linux::IRunLoop* hostRunLoop = nullptr;
    // The host as its context names itself (initialize).
    QZ_VST3_HostTraits hostTraits;
    // The audio thread while it is inside process.
    std::atomic<std::thread::id> processThread{};
    // What the editor must show, one flag per internal parameter; sized in initialize.
    QZ_GuiChangeQueue guiChanges;
    // Values set outside the block, one slot per host parameter (handOffSlot): a flag and the
    // latest normalised value; sized in initialize.
    QZ_GuiChangeQueue queuedSlots;
    std::unique_ptr<std::atomic<double>[]> queuedValues;
    // The editor's plain values, by internal index; taken after the host's.
    QZ_ParameterHandOff editedValues;
    // Plain values of the framework parameters as the audio thread last published them or a
    // setter set them since, for getParamNormalized and the editor.
    QZ_ShownValues shownValues;
    // The engine's meters and blocks for the editor, handed over at the end of blocks, loads and
    // edits, with what they marked for it.
    QZ_EngineReadings readings;
    int numEngineParameters = 0;
    std::atomic<bool> active{false};
    // The platform clock at the host's idle time 0.
    std::uint64_t idleOrigin = 0;
    bool idleStarted = false;
    // Owned; the audio thread reports its blocks to it.
    std::atomic<QZ_IdleThread*> idleThread{nullptr};

    // Work other threads hand to the audio thread (withEngine): one at a time, its phase and,
    // while asked, the work itself.
    enum AskedPhase
    {
        kNoneAsked,
        kAsked,
        kRunning,
        kRan,
    };
    std::mutex askingThread;
    std::atomic<int> askedPhase{kNoneAsked};
    const std::function<bool()>* askedWork = nullptr;
    bool askedResult = false;
    // The editor's blocks for the next block (editBlockInBlocks): copies in a ring that the GUI
    // thread writes and whoever holds the engine takes.
    static constexpr int kBlockEditBytes = 1024;
    static constexpr unsigned kBlockEdits = 64;
    struct BlockEdit
    {
        int index = -1;
        int length = 0;
        char data[kBlockEditBytes] = {};
    };
    std::unique_ptr<BlockEdit[]> blockEdits = std::make_unique<BlockEdit[]>(kBlockEdits);
    std::mutex blockEditWriter;
    std::atomic<unsigned> blockEditsWritten{0};
    std::atomic<unsigned> blockEditsTaken{0};
    // When the last block started (steady clock, nanoseconds) and on which thread.
    std::atomic<std::int64_t> lastBlockNanos{0};
    std::atomic<std::thread::id> lastBlockThread{};
    // Held by every host thread that writes the records the editor copies (with the engine).
    std::recursive_mutex engineRecords;
    // The fade around a new sound: asked by host threads, run by the audio thread, which
    // reports when its output is silent.
    std::atomic<bool> fadeWanted{false};
    // The length of the last state exported, for the room the next one is given.
    std::atomic<int> exportedBytes{0};
    std::atomic<bool> fadedOut{false};
    float fadeGain = 1.0f;     // audio thread
    // A program change over sounding blocks waits for the fade (audio thread, or the engine
    // held while nothing renders).
    std::atomic<bool> programFading{false};
    Steinberg::Vst::ParamValue fadingProgram = 0.0;
    bool blocksSound = false;
    static constexpr double kFadeSeconds = 0.005;
    float fadeStep = 1.0f / 240.0f; // per sample; setupProcessing
};
