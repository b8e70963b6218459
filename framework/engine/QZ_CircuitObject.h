// A module that hosts other modules: gives each child a process slot with its channels,
// runs the children in its processing order, offers its own parameters (output level,
// randomize amount and button, optional routing selector, one on/off switch per switchable
// child, optional "Sync Trigger") and turns four MIDI controllers into modulation sources.
// The audio manager's main loop circuit is one. Built and wired on the initialising thread;
// its process function and MIDI handling run on the audio thread. Owns its children and
// its parameter records.
#pragma once

#include "QZ_AudioObject.h"
#include "QZ_Types.h"

#include <atomic>
#include <cstdint>

class QZ_Modulator;

struct QZ_CircuitSwitch
{
    std::int32_t value;
    std::int32_t slot;
};

struct QZ_CircuitVoiceHeader
{
    float target[4];
    float current[4];
    float slope[4];
    std::int32_t chunkCount;
    std::int32_t chunkStart;
    void* extension;
};

struct QZ_CircuitGlobalHeader
{
    std::int32_t numSlots;
    std::int32_t orderCount;
    QZ_ProcessSlot* slots;
    std::int32_t* order;
    std::int32_t circuitIndex;
    std::int32_t routing;
    std::int32_t numSwitches;
    float output;
    float random;
    std::int32_t randomize;
    std::int32_t syncTrigger;
    std::int32_t firstModBuffer;
    QZ_CircuitSwitch* switches;
    void* extension;
};

class QZ_CircuitObject : public QZ_AudioObject
{
public:
    QZ_CircuitObject(QZ_AudioMan* manager, const char* name, int channels, int channelOffset);
    ~QZ_CircuitObject() override;

    // 11: refetch process functions; 22: a modulator registers; 48: passed on to the manager.
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    // Refuses (traces, adds nothing) a child that needs more channels than the circuit has.
    void addChild(QZ_Tree* child) override;
    int getVoiceDataSize() override;
    int getGlobalDataSize() override;
    QZ_ParameterInfo* getParameterInfo(int port) override;
    int getValueStrings(int port, const char (**names)[32]) override;
    void* getParameterValuePointer(int port) override;
    // Randomize button, routing hook, and the on/off switches with their crossfade.
    void parameterChanged(const int* port, float* value, float* rate) override;
    QZ_ProcessFunction getProcessFunction(QZ_ProcessState* state) override;
    void getModOutputInfo(int output, QZ_ModSourceInfo* out) override;
    void randomize(float amount) override;
    // Builds the records, the global header, the process slots and the processing order.
    void memoryAssigned(QZ_ProcessState* state) override;
    bool isModulationUsed(int moduleIndex) override;
    // Mod wheel, pitch bend, breath (controller 2) and expression (controller 11) set the
    // targets of the four controller lanes.
    void handleEvent(int type, int id, float value1, float value2, unsigned timestamp) override; // audio thread

    virtual void setChannelSplit(int split) { channelSplit = split; }
    virtual void addExtraParameter();
    virtual int removeOwnParameters();
    virtual void addSelectorParameter(int valueCount);
    virtual void setSelectorValueNames(const char (*names)[32]) { selectorNames = names; }
    // Clamped to 0..numSlots; only after memoryAssigned.
    virtual void setProcessOrderCount(int count);
    // Appends the slot of the named descendant to the processing order (refused, traced,
    // once the order holds numSlots entries) and sets its channels.
    virtual void setModule(const char* name, std::uint8_t inputChannel, std::uint8_t outputChannel);
    // The last modulator when one changed something for the child, else null. audio thread
    virtual QZ_Modulator* runModulators(QZ_AudioObject* child);
    virtual void finishModulators(QZ_AudioObject* child, QZ_Modulator* last); // audio thread
    // Runs one child: modulators, crossfade or process function, its modulation outputs.
    virtual void processChild(int start, int count, QZ_ProcessSlot* slot, QZ_ProcessState* state); // audio thread
    virtual void setRampMode(int mode) { rampMode = mode; }
    // Its process function's work, each child run through its own quiet path. audio thread
    bool processQuietly(int start, int count, QZ_ProcessSlot* slot, QZ_ProcessState* state) override;

    // The circuit's two process functions: controller lanes (with or without the smoothing
    // modes), matrix modulation, the children in order. slot is the circuit's own slot.
    static void processRamped(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state); // audio thread
    static void processPlain(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state);  // audio thread
    // The matrix routings of circuit circuitIndex: applied with their sources read at
    // lastPosition, and undone where the target still holds the routed value. audio thread
    static void applyRoutings(QZ_ProcessState* state, int circuitIndex, int lastPosition);
    static void undoRoutings(QZ_ProcessState* state, int circuitIndex);
    // Runs a child whose slot has a fade in progress and mixes its output with its input.
    // The dry signal is kept in the given state's row area, so a job with its own state
    // can fade concurrently with others. audio thread
    static void crossfadeChild(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state);

    bool addChildChecked(QZ_Tree* child);
    int getNumSlots() const { return numSlots; }
    int getNumSwitches() const { return numSwitches; }
    int getOwnParameterCount() const { return ownParameters; }
    QZ_Modulator* getModulatorHead() const { return modulatorHead; }
    QZ_CircuitGlobalHeader* globalHeader() const { return static_cast<QZ_CircuitGlobalHeader*>(globalData); }
    QZ_CircuitVoiceHeader* voiceHeader() const { return static_cast<QZ_CircuitVoiceHeader*>(voiceData); }

    // The controller lanes a ramped circuit last wrote at rest within a block without events:
    // positions [0, end) of its four buffers (at buffers, for voiceData) hold value, so a later
    // chunk of the block with the lanes still there need not write them again. audio thread
    struct SettledLanes
    {
        std::uint32_t block = 0; // the state's eventlessBlock; 0: nothing known
        const void* voiceData = nullptr;
        const float* buffers = nullptr;
        int end = 0;
        std::uint32_t value[4] = {};
    };
    SettledLanes settledLanes;

protected:
    // Port of the first on/off switch: after the base parameters and the selector. A
    // subclass with a parameter section of its own puts its switches after that section.
    virtual int firstSwitchPort() { return ownParameters + (selectorCount != 0 ? 1 : 0); }
    // Index into records of a port of the circuit's own parameters; -1 when none.
    int recordIndexOfPort(int port);

    int numSlots = 0;
    int numSwitches = 0;
    int selectorCount = 0;
    const char (*selectorNames)[32] = nullptr;
    QZ_ParameterInfo* records = nullptr;
    int numRecords = 0;
    int channelSplit = 0;
    QZ_ProcessState* state = nullptr;
    bool extraParameter = false;
    int extraIndex = -1;
    int ownParameters = 3;
    int rampMode = 1;
    QZ_Modulator* modulatorHead = nullptr;
    // Counts the switch changes, the only starts of a child's crossfade: a circuit that found
    // no fade running need not look again until it moves.
    std::atomic<std::uint32_t> switchChanges{0};
};
