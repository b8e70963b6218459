// The VST 2 adapter: one object per plug-in instance behind the host's effect record. It
// owns the instance's audio manager and maps the VST 2 calls onto it: parameters by the
// VST 2 index scheme (below 10000 a published parameter, from 10000 on the internal index
// plus 10000), program names, chunks (program chunk: the preset text; bank chunk: a "#pgm="
// line and the preset text), buses, pins and speaker arrangements, events and transport,
// names, versions and capabilities. QZ_VST_Edit adds the NKS extension.
//
// Threads: processReplacing and processEvents run on the host's audio thread and allocate
// nothing; parameter, program and chunk calls come on host threads. Between resume and
// suspend the engine's values are the audio thread's: setParameter and the editor's edits
// wait in a lock-free hand-over that the next block applies (it only tries the engine's
// lock), getParameter reads what the blocks publish; a chunk is imported with the engine
// locked, between two blocks. Events that come while a chunk loads wait too: notes in the
// engine's lock-free queue, controller and program messages in the adapter's own list. Nothing here touches the editor's GUI from those threads:
// changes for an open editor are marked in the GUI change queue and the editor's timer tick
// applies them on the GUI thread. The editor reads the values the blocks publish, and meters
// and complex blocks from the copy a block's end hands over (QZ_EngineReadings).
#pragma once

#include "AudioEffectX.h"
#include "QZ_EngineReadings.h"
#include "QZ_GuiChangeQueue.h"
#include "QZ_ParameterHandOff.h"

#include <atomic>
#include <cstdint>

class ControllerAssignmetChunk;
class QZ_AudioMan;
class QZ_VST_Editor;
class QZ_VST_ViewInterfaceSeam;
struct QZ_ParameterInfo;

class QZ_VST_base : public AudioEffectX
{
public:
    // Makes the product's audio manager for a plug-in ID (not yet initialised).
    using AudioManFactory = QZ_AudioMan* (*)(std::uint32_t pluginID);
    // The millisecond clock of the in-song test (GetTickCount).
    using TickSource = std::uint32_t (*)();

    static constexpr int kBaseWidth = 712;
    static constexpr int kBaseHeight = 350;
    // Indices from here on name internal parameters.
    static constexpr int kInternalIndexBase = 10000;
    // What the adapter writes into a host's parameter text buffer, terminator included.
    static constexpr int kParameterTextCapacity = 64;

    QZ_VST_base(audioMasterCallback audioMaster, std::uint32_t plugInID, AudioManFactory createAudioMan);
    ~QZ_VST_base() override;

    // --- AudioEffectX -----------------------------------------------------------------------------
    void suspend() override;
    void resume() override;
    std::int32_t startProcess() override;
    std::int32_t stopProcess() override;
    void setSampleRate(float rate) override;
    void processReplacing(float** inputs, float** outputs, std::int32_t frames) override; // audio thread
    void setParameter(std::int32_t index, float value) override;
    float getParameter(std::int32_t index) override;
    void getParameterLabel(std::int32_t index, char* text) override;
    void getParameterDisplay(std::int32_t index, char* text) override;
    void getParameterName(std::int32_t index, char* text) override;
    void setProgram(std::int32_t program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* text) override;
    bool getProgramNameIndexed(std::int32_t category, std::int32_t index, char* text) override;
    std::int32_t getChunk(void** data, bool isPreset) override;
    std::int32_t setChunk(void* data, std::int32_t byteSize, bool isPreset) override;
    bool getInputProperties(std::int32_t index, VstPinProperties* properties) override;
    bool getOutputProperties(std::int32_t index, VstPinProperties* properties) override;
    bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) override;
    bool getSpeakerArrangement(VstSpeakerArrangement** input, VstSpeakerArrangement** output) override;
    std::int32_t processEvents(VstEvents* events) override; // audio thread
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    std::int32_t getVendorVersion() override;
    std::int32_t canDo(char* text) override;
    std::int32_t getPlugCategory() override;

    // The exported process entry (non-virtual), defined by the plug-in library's VST 2 entry
    // file so that it keeps its default visibility there; the same block as processReplacing.
    __attribute__((visibility("default"))) void processReplacing4598(float** inputs, float** outputs,
                                                                     std::int32_t frames); // audio thread
    // The block itself. Audio thread.
    void renderReplacing(float** inputs, float** outputs, std::int32_t frames); // audio thread

    // --- own operations ---------------------------------------------------------------------------
    // The audio manager's notifications: 1 parameter changed, 2 program changed, 3 latency.
    virtual void onAudioManNotification(int type, int value);
    // The deprecated accumulating call: traced once per process, then processReplacing.
    void process(float** inputs, float** outputs, std::int32_t frames) override; // audio thread
    // Keeps up to 63 characters, then tells the host to refresh its display.
    virtual void storeProgramName(const char* name);
    virtual void inputConnected(int pin, bool state);
    virtual void outputConnected(int pin, bool state);
    virtual int getBaseWidth() { return kBaseWidth; }
    virtual int getBaseHeight() { return kBaseHeight; }
    // The base size times the GUI scale ("PCore" "GScale"), truncated.
    virtual int getSizedWidth();
    virtual int getSizedHeight();
    // The library's folder, with its trailing separator (256 bytes).
    virtual void getDllFolder(char* out);
    // The library's folder into buffer (256 bytes) and its file name into the name buffer.
    virtual void findDllPath(char* buffer);
    virtual const char* getDllFileName() { return dllFileName; }
    // The stored program name into out (64 bytes); nothing for null.
    void copyProgramName(char* out) const;

    QZ_AudioMan* getAudioMan() const { return audioMan; }
    QZ_VST_Editor* getVstEditor() const;
    // The open editor's view interface, null when none. GUI thread.
    QZ_VST_ViewInterfaceSeam* getViewInterface() const;
    // Marks for the open editor; drained by QZ_VST_Editor::idle.
    QZ_GuiChangeQueue& getGuiChanges() { return guiChanges; }
    bool isConnected(bool input, int pin) const;
    bool isForcedStereo() const { return forceStereo; }
    bool wasArrangementNegotiated() const { return arrangementNegotiated; }

    // A plain value for the engine from outside the block (host or editor, any thread):
    // while resumed it waits in a lock-free hand-over that the next block applies, else it
    // is set at once with the engine locked.
    void setEngineValue(int index, float plain);
    // A plain value as a thread outside the block may read it: while resumed what the blocks
    // published or was set since, else the engine's.
    float engineValue(int index) const;
    // Meters and blocks as the editor reads them (GUI thread: take, shown).
    QZ_EngineReadings& getEngineReadings() { return readings; }
    // A plain value as the host sees it: 0..1 over the bounds, 0 when they are equal.
    static float normaliseForHost(const QZ_ParameterInfo& info, float plain);

    // --- the VST 2 view interface's road to the core (GUI thread) ---------------------------------
    // A value the editor changed: a complex parameter's data goes to the manager; any other
    // value is set and, when automatable, told to the host normalised (0 for equal bounds).
    void editorSetParameter(int index, const void* value);
    // The host's edit gesture of an automatable parameter.
    void editorTouchParameter(int index, bool begin);
    // The manager's NKS controller pages, eight assignments a page.
    static void fillControllerAssignments(QZ_AudioMan& manager, ControllerAssignmetChunk& chunk);

    // --- process-wide state -------------------------------------------------------------------------
    static void setTickSource(TickSource source);
    static std::uint32_t tickCount();
    static std::uint64_t getProcessCallCount();
    // Tests: back to a fresh process (no calls counted, no state loaded with the song).
    static void resetProcessWideState();

    // The record of a host index by the VST 2 scheme; null when it names none.
    QZ_ParameterInfo* recordOf(std::int32_t index) const;

protected:
    static int notificationEntry(int type, int value, void* user);
    void setupBuses();

    int baseWidth = kBaseWidth;
    int baseHeight = kBaseHeight;
    bool synth = true;
    char programName[64] = {};
    VstSpeakerArrangement* inputArrangement = nullptr;
    VstSpeakerArrangement* outputArrangement = nullptr;
    bool arrangementNegotiated = false;
    bool processLevelRecheck = true;
    bool forceStereo = false;
    bool inputConnectedFlags[16] = {};
    bool outputConnectedFlags[16] = {};
    char dllFolder[256] = {};
    char dllFileName[256] = {};
    QZ_AudioMan* audioMan = nullptr;
    std::uint32_t constructionTick = 0;
    int keyStateParameter = -1;
    // True while setChunk imports (host thread).
    bool importingChunk = false;
    QZ_GuiChangeQueue guiChanges;
    // Values set outside the block by internal index, and whether blocks may run (between
    // resume and suspend).
    QZ_ParameterHandOff handedValues;
    // The engine's lock is held by the caller.
    void applyHandedValues();
    // The engine's values, and its meters and blocks for the editor (after a block,
    // afterBlock: for an open editor), with what the work marked for it.
    void publishEngineValues(bool afterBlock = false);
    QZ_EngineReadings readings;
    // A program the engine loaded, for the editor: while resumed it follows the copy that
    // holds the program.
    void markPresetForEditor();
    // One channel message of the host's, with the engine's lock held; deferred: while a
    // state load holds it (notes join the engine's queue, the others wait in heldMidi).
    void applyMidiMessage(const unsigned char* bytes, unsigned stamp, bool deferred); // audio thread
    // Controller and program messages that came while a state load held the engine: they
    // change parameters, so they wait for the next block that takes the lock (audio thread).
    static constexpr int kHeldMidiMessages = 64;
    struct HeldMidiMessage
    {
        unsigned char bytes[3];
    };
    HeldMidiMessage heldMidi[kHeldMidiMessages] = {};
    int heldMidiCount = 0;
    void applyHeldMidi();
    std::atomic<bool> resumed{false};
    // Set by the first chunk that came with a song; later chunks of the process still mark
    // their description.
    static std::atomic<bool> songLoadedWithSong;
};
