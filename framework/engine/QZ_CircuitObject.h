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

    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    // Refuses (traces, adds nothing) a child that needs more channels than the circuit has.
    void addChild(QZ_Tree* child) override;
    int getVoiceDataSize() override;
    int getGlobalDataSize() override;
    QZ_ParameterInfo* getParameterInfo(int port) override;
    int getValueStrings(int port, const char (**names)[32]) override;
    void* getParameterValuePointer(int port) override;
    void parameterChanged(const int* port, float* value, float* rate) override;
    QZ_ProcessFunction getProcessFunction(QZ_ProcessState* state) override;
    void getModOutputInfo(int output, QZ_ModSourceInfo* out) override;
    void randomize(float amount) override;
    void memoryAssigned(QZ_ProcessState* state) override;
    bool isModulationUsed(int moduleIndex) override;
    void handleEvent(int type, int id, float value1, float value2, unsigned timestamp) override; // audio thread

    virtual void setChannelSplit(int split) { channelSplit = split; }
    virtual void addExtraParameter();
    virtual int removeOwnParameters();
    virtual void addSelectorParameter(int valueCount);
    virtual void setSelectorValueNames(const char (*names)[32]) { selectorNames = names; }
    virtual void setProcessOrderCount(int count);
    virtual void setModule(const char* name, std::uint8_t inputChannel, std::uint8_t outputChannel);
    virtual void setRampMode(int mode) { rampMode = mode; }

    bool addChildChecked(QZ_Tree* child);
    QZ_CircuitGlobalHeader* globalHeader() const { return static_cast<QZ_CircuitGlobalHeader*>(globalData); }
    QZ_CircuitVoiceHeader* voiceHeader() const { return static_cast<QZ_CircuitVoiceHeader*>(voiceData); }

protected:
    // audio thread: runs the switched-on children in processing order.
    static void processChildren(int* start, int* count, QZ_ProcessSlot* slot, QZ_ProcessState* state);

    int numSlots = 0;
    int numSwitches = 0;
    int selectorCount = 0;
    const char (*selectorNames)[32] = nullptr;
    QZ_ParameterInfo* records = nullptr;
    int channelSplit = 0;
    QZ_ProcessState* state = nullptr;
    bool extraParameter = false;
    int extraIndex = -1;
    int ownParameters = 3;
    int rampMode = 1;
    QZ_AudioObject* modulatorHead = nullptr;
};
