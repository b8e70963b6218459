// Test double of the engine around the parameter manager: an audio manager that records the
// calls the manager makes into it, configurable fake modules, and a fixture that builds a
// small module tree, lays it out and builds the parameter table as the initialisation does.
#pragma once

#include "TraceCapture.h"

#include "QZ_AudioMan.h"
#include "QZ_AudioObject.h"
#include "QZ_ParaMan.h"
#include "QZ_ProcessSlot.h"
#include "QZ_Types.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct RecordedCall
{
    std::string name;
    int a;
    int b;
    bool operator==(const RecordedCall&) const = default;
};
std::ostream& operator<<(std::ostream& os, const RecordedCall& call);

class FakeAudioMan : public QZ_AudioMan
{
public:
    FakeAudioMan() : QZ_AudioMan(nullptr, 2, 0) {}
    explicit FakeAudioMan(int matrixSlots) : QZ_AudioMan(nullptr, 2, matrixSlots) {}

    int notifyHost(int type, int value) override;
    void requestRoutingUpdate() override;
    void setMidiLearnParameter(int index) override;
    void removeMidiAssignment(int index) override;
    void addMidiLearnParameter(int index) override;
    void clearMidiAssignments() override;
    void customizeParameters() override { customized = true; }
    // The feature text handed to the preset loader; none while empty.
    char* createAutoFeatureText() override;

    void setLevels(int channel, float input, float output)
    {
        levels[channel] = input;
        levels[32 + channel] = output;
    }
    void markInitialised() { initState = 2; }

    std::vector<RecordedCall> calls;
    bool customized = false;
    std::string autoFeatures;
};

// One parameter of a fake module: its record and whether the module keeps its value.
struct FakeParam
{
    QZ_ParameterInfo info;
    bool hasPointer = true;
};

class FakeModule : public QZ_AudioObject
{
public:
    FakeModule(QZ_AudioMan* manager, const char* name, std::vector<FakeParam> params, int modOutputs = 0);

    int getVoiceDataSize() override { return 16; }
    int getGlobalDataSize() override { return 0; }
    QZ_ParameterInfo* getParameterInfo(int port) override;
    void* getParameterValuePointer(int port) override;
    void parameterChanged(const int* port, float* value, float* rate) override;
    void getModOutputInfo(int output, QZ_ModSourceInfo* out) override;
    int getValueStrings(int port, const char (**names)[32]) override;

    float floatValue(int port) const { return values[static_cast<std::size_t>(port)].f; }
    int intValue(int port) const { return values[static_cast<std::size_t>(port)].i; }
    // A second parameter reading the same storage as `port`.
    void sharePointer(int port, int with) { shared.emplace_back(port, with); }
    void setOutputFlags(int flags) { outputFlags = flags; }
    // Value names of port 0 in place of "off" and "on".
    void setValueNames(const std::vector<std::string>& names);

    struct Change
    {
        int port;
        float value;
        float rate;
    };
    std::vector<Change> changes;
    // Called after a change is recorded, for modules that react by setting parameters.
    std::function<void(int port)> onChange;

private:
    union Value
    {
        float f;
        std::int32_t i;
    };
    std::vector<FakeParam> params;
    std::vector<Value> values;
    std::vector<std::pair<int, int>> shared;
    int outputFlags = 0;
    std::vector<std::array<char, 32>> valueNames;
};

// Builds main circuit -> PCore -> the given modules, lays them out and builds the table.
class FakeEngine
{
public:
    explicit FakeEngine(int axes = 0, int slots = 0, int matrixSlots = 0, const char* hostName = nullptr);
    FakeModule* addModule(const char* name, std::vector<FakeParam> params, int modOutputs = 0);
    void build();
    // Runs the core module's process function `blocks` times.
    void process(int blocks = 1);
    int idOf(const char* moduleType, const char* shortName) const;
    const QZ_ParameterInfo& info(int id) const { return paraMan->getParameterTable()[id]; }

    FakeAudioMan man;
    QZ_ParaMan* paraMan;
};

// Shorthand for a table entry built through the record builder.
QZ_ParameterInfo makeRecord(const char* shortName, int type, float lo, float hi, float def, int flags = 0,
                            int publishOrder = 0);

// Collects trace output while alive.
using TraceLog = TraceCapture;
