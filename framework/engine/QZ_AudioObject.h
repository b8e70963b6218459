// Base of every module of the engine: circuits, the parameter manager's core module, the
// InterCom object and the sound modules. A subclass declares its shape once with update()
// and overrides what it needs; the base answers everything else neutrally. Modules keep no
// audio state in the object: their per-voice and global data live in the audio manager's
// process block, handed out by assignMemory. Objects are created and wired on the
// initialising thread; process functions run on the audio thread. A module owns its first
// child and its next sibling (deleting the main circuit deletes the tree).
#pragma once

#include "QZ_MidiEventChain.h"
#include "QZ_Object.h"
#include "QZ_ProcessSlot.h"

#include <cstdint>

class QZ_AudioMan;
class QZM_ObjectAccessor;
struct QZ_ModSourceInfo;
struct QZ_ParameterInfo;
struct QZ_ProcessState;
struct QZ_ModuleRecord;
struct QZ_SharedMemoryRecord;

class QZ_AudioObject : public QZ_Tree, public QZ_MidiEventChain
{
public:
    enum Flags : std::int32_t
    {
        kModule = 0x2,
        kContainer = 0x4,
        kMetaProcess = 0x8, // addressee group AudioMetaProcess
        kChannelSplitChild = 0x10,
        kChecksModBuffers = 0x20,
        kMidiReceiver = 0x20000,
        kVoiceEventReceiver = 0x40000,
        kSwitchable = 0x1000000,
        kAlwaysActive = 0x2000000,
    };

    // Keeps the manager; the name is "type: name", at most 31 characters (null: "untitled").
    QZ_AudioObject(QZ_AudioMan* manager, const char* name);
    ~QZ_AudioObject() override;

    void update(int flags, int numParameters, int numChannels, int numModOutputs, int numModBuffers);
    void setVoiceMultiplier(int multiplier) { voiceMultiplier = multiplier; }
    QZ_AudioObject* findByIndex(int index);
    QZ_AudioObject* findByLongName(const char* fullName);
    int computeVoiceDataSize();
    int computeGlobalDataSize();
    QZ_AudioMan* getManager() const { return manager; }
    const char* getType() const { return type; }
    int getNumParameters() const { return numParameters; }
    int getModBufferCount() const { return numModBuffers; }
    int getFirstModBuffer() const { return firstModBuffer; }
    int getVoiceCount() const { return voiceCount; }
    void setVoiceCountOfCircuit(int count) { voiceCount = count; }
    void* getVoiceDataBlock() const { return voiceData; }
    int getVoiceStride() const { return voiceStride; }
    int getGlobalStride() const { return globalStride; }
    int getVoiceMultiplier() const { return voiceMultiplier; }
    // Per-voice stride in bytes and voice count handed down by setVoiceCount.
    int getVoiceBytes() const { return voiceBytes; }
    int getVoices() const { return voices; }
    int getCircuitIndex() const { return circuitIndex; }
    const char* getTextA() const { return textA; }
    const char* getTextB() const { return textB; }
    QZ_SharedMemoryRecord* getSharedMemory() const { return sharedMemory; }
    static void defaultProcess(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state);

    // --- QZ_Object / QZ_Tree -------------------------------------------------------------
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    const char* typeName() const override { return name; }
    void addChild(QZ_Tree* child) override;

    // --- module interface --------------------------------------------------------------
    virtual void checkpoint(const char* /*port*/) {} // audio thread
    virtual int getVoiceDataSize() = 0;
    virtual int getGlobalDataSize() = 0;
    virtual void init() {}
    virtual void setParamIDBase(int base);
    virtual int getParamIDBase() { return paramIDBase; }
    virtual void voiceCountChanged() {}
    // Grows the shared block (created on first use, owned by this object) to at least bytes
    // and returns it zeroed when it had to grow.
    virtual void* allocateSharedMemory(int bytes);
    // Adopts another module's block; an object that already holds one keeps it (traced).
    virtual void shareMemory(QZ_SharedMemoryRecord* record);
    virtual bool hasType(const char* text);
    virtual QZ_ParameterInfo* getParameterInfo(int /*port*/) { return nullptr; }
    virtual int getValueStrings(int /*port*/, const char (**/*names*/)[32]) { return 0; }
    virtual void* getParameterValuePointer(int /*port*/) { return nullptr; }
    virtual float getParameterValue(int port);
    virtual void* getParameterData(int /*port*/) { return nullptr; }
    // The module's reaction after the parameter manager set a value; it may change *value.
    virtual void parameterChanged(const int* /*port*/, float* /*value*/, float* /*rate*/) {}
    virtual void setComplexParameter(const int* /*port*/, const void* /*data*/, int /*length*/) {}
    virtual QZM_ObjectAccessor* createMethodAccessor(const char (*/*parts*/)[32], int /*numParts*/) { return nullptr; }
    virtual bool setComplexField(int /*port*/, const char (*/*parts*/)[32], int /*numParts*/, float /*value*/) { return false; }
    virtual bool getComplexField(int /*port*/, const char (*/*parts*/)[32], int /*numParts*/, float* /*out*/) { return false; }
    virtual bool callComplexMethod(int /*port*/, const char (*/*parts*/)[32], int /*numParts*/, float /*a*/, float /*b*/,
                                   float /*c*/)
    {
        return false;
    }
    // Sets global parameter parameterOffset + port through the manager; notify: tell the host.
    virtual void setOwnParameter(int port, float value, bool notify);
    virtual float getOwnParameter(int port);
    virtual int getParameterOffset() { return parameterOffset; }
    // Per-voice event from the voice circuit (start, release, stop, restart).
    virtual void handleVoiceEvent(int /*voice*/, int /*code*/, float /*velocity*/, float /*pitch*/, QZ_ProcessState*) {}
    virtual void printSideChain(int value);
    virtual QZ_ProcessFunction getProcessFunction(QZ_ProcessState* state);
    // The routine running this object's slot with process function `process` and the next
    // slot of the same function in one pass; null when there is none. The caller asks only
    // for such neighbours, and runs the pair where it would run the two, so the routine must
    // not read what the first slot publishes after its call (its modulation values). audio thread
    virtual QZ_PairProcessFunction getPairProcessFunction(QZ_ProcessFunction /*process*/) { return nullptr; }
    // The routine running two voices of this object's slot with process function `process` in
    // one pass, each on its own process state; null when there is none. audio thread
    virtual QZ_VoicePairProcessFunction getVoicePairProcessFunction(QZ_ProcessFunction /*process*/)
    {
        return nullptr;
    }
    // The routine running four voices of this object's slot with process function `process` in
    // one pass, each on its own process state; null when there is none. audio thread
    virtual QZ_VoiceQuadProcessFunction getVoiceQuadProcessFunction(QZ_ProcessFunction /*process*/)
    {
        return nullptr;
    }
    // The routine running the pair getPairProcessFunction(process) offers for two voices in
    // one pass; null when there is none. audio thread
    virtual QZ_VoicesPairProcessFunction getVoicesPairProcessFunction(QZ_ProcessFunction /*process*/)
    {
        return nullptr;
    }
    // The routine running the pair getPairProcessFunction(process) offers for four voices in
    // one pass; null when there is none. audio thread
    virtual QZ_VoicesQuadPairProcessFunction getVoicesQuadPairProcessFunction(QZ_ProcessFunction /*process*/)
    {
        return nullptr;
    }
    // Whether running record for the voices in voiceMask (bit v: voice v, voiceStride bytes
    // apart from the record's voice 0) may draw random numbers: a voice circuit then renders
    // those voices strictly one after the other, so the draws keep their order. True unless
    // the module knows better. audio thread
    virtual bool drawsWhileRendering(const QZ_ProcessSlot& /*record*/, int /*voiceStride*/, std::uint32_t /*voiceMask*/)
    {
        return true;
    }
    virtual void processBlock(int* /*start*/, int* /*count*/, QZ_ProcessSlot*, QZ_ProcessState*) {} // audio thread
    virtual bool needsReferenceVoiceRun() { return false; }
    // Runs the chunk as the slot's process function does, with less work while the module has
    // nothing to sound (no note, silent input, its tail died out). True when it wrote nothing
    // but silence to its output rows. audio thread
    virtual bool processQuietly(int start, int count, QZ_ProcessSlot* slot, QZ_ProcessState* state);
    // Sample-rate dependent preparation (prepareAll, reset, a switched child turned on).
    virtual void prepare() {}
    virtual int getNumModOutputs() { return numModOutputs; }
    virtual int getFirstModOutput() { return firstModOutput; }
    virtual void getModOutputInfo(int output, QZ_ModSourceInfo* out);
    virtual void setVoiceGroup(int group) { voiceGroup = group; }
    virtual int getVoiceGroup() { return voiceGroup; }
    virtual void addActivity(bool up) { activity += up ? 1 : -1; }
    virtual bool isActive();
    // Writes the object's data diagnostics to standard output; subclasses add theirs after.
    virtual void dumpDiagnostics(void* data);
    virtual void setTestValue(float* value) { testValue = value; }
    virtual void printTestValue(const char* label);
    virtual void randomize(float amount);
    // Modules that follow this module's on/off switch; sets *list and returns their count.
    virtual int getLinkedModules(QZ_AudioObject*** list)
    {
        *list = nullptr;
        return 0;
    }
    virtual void collectMidiReceivers(QZ_MidiEventChain*** cursor);
    virtual void collectVoiceEventReceivers(QZ_AudioObject*** cursor);
    virtual void assignMemory(char** voiceCursor, char** globalCursor, QZ_ProcessState* state);
    virtual void memoryAssigned(QZ_ProcessState* /*state*/) {}
    virtual void initAll();
    virtual void setVoiceCount(int voices, int strideBytes);
    virtual int getNumParametersRecursive(bool recursive);
    virtual QZ_ParameterInfo* getParameterInfoRecursive(int index);
    virtual void copyParameterInfo(int index, QZ_ParameterInfo* out);
    virtual void* getParameterValuePointerRecursive(int index);
    // A walk through this subtree's parameters in index order, as the recursive calls above
    // number them: the owner and port of the index last moved to. While one object owns the
    // next index, no search from the root is needed.
    struct ParameterCursor
    {
        QZ_AudioObject* owner = nullptr;
        int index = -1;
        int port = 0;
    };
    // False, with no owner, when no object owns index.
    bool moveParameterCursor(ParameterCursor& cursor, int index);
    // As the recursive calls, for the cursor's index.
    static QZ_ParameterInfo* getParameterInfoAt(const ParameterCursor& at);
    static void copyParameterInfoAt(const ParameterCursor& at, QZ_ParameterInfo* out);
    static void* getParameterValuePointerAt(const ParameterCursor& at);
    virtual void setParameterOffset(int offset) { parameterOffset = offset; }
    virtual void* getVoiceData(int copy);
    virtual void* getGlobalData() { return globalData; }
    virtual void dispatchVoiceEvent(int voice, int code, float velocity, float pitch, QZ_ProcessState* state);
    virtual int getIntProperty() { return intProperty; }
    virtual void setIntProperty(int value) { intProperty = value; }
    virtual int getNumChannels() { return numChannels; }
    virtual int getChannelOffset() { return channelOffset; }
    virtual void setChannelOffset(int offset) { channelOffset = offset; }
    virtual void prepareAll();
    virtual void randomizeAll(float amount);
    virtual int getModuleIndex() { return moduleIndex; }
    virtual bool isModulationUsed(int moduleIndex);
    virtual void setAlwaysActive(bool on);
    virtual void receiveCom(const char* /*subject*/, const char* /*body*/) {}
    // The port of the depth that scales what the source selector at port reads, so that a
    // depth of 0 leaves the result as it is for any finite source value; -1 when the source is
    // read unscaled (the default). The parameter manager pairs them when it builds its table.
    virtual int getModDepthPort(int /*port*/) { return -1; }

protected:
    // The object owning global index (relative to this object) and its local port; null
    // when no object of this subtree or of the later siblings owns it.
    QZ_AudioObject* findParameterOwner(int index, int* port);
    // The object numbered after node in this object's parameter walk (node, its children, its
    // later siblings); null after the last.
    QZ_AudioObject* nextParameterObject(const QZ_AudioObject* node) const;
    QZ_AudioObject* firstChildObject() const;
    QZ_AudioObject* nextObject() const;

    float* testValue = nullptr;
    QZ_AudioMan* manager;
    char name[32] = {};
    char type[8] = {};
    char* textA = nullptr; // message 12, 128 bytes
    int voiceStride = 0;
    int globalStride = 0;
    int intProperty = 0;
    int voiceCount = 1;
    int voiceBytes = 0;
    int voices = 1;
    char* textB = nullptr; // message 41, 128 bytes
    int numParameters = 0;
    int numChannels = 1;
    int voiceMultiplier = 1;
    int numModOutputs = 0;
    int firstModOutput = 0;
    int numModBuffers = 0;
    int firstModBuffer = 0;
    int parameterOffset = 0;
    int channelOffset = 0;
    int moduleIndex = 0;
    int voiceGroup = -1;
    int circuitIndex = -1;
    int activity = 0;
    int paramIDBase = 0;
    void* voiceData = nullptr;
    void* globalData = nullptr;
    QZ_AudioObject* nextVoiceEventReceiver = nullptr;
    QZ_SharedMemoryRecord* sharedMemory = nullptr;
};
