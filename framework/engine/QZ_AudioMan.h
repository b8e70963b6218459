// The per-instance engine object. Host adapters create one per plug-in instance (through the
// product's subclass) and drive it through its virtual operations; the parameter manager,
// the modules and the GUI's view interface call back into it. It owns the module tree (its
// main circuit), the process block with the process state, the module records and table,
// and its object host when none was given. Construction, module layout and destruction run
// on the host's main thread; the level and meter reads run on any thread.
#pragma once

#include "QZ_IParameterProvider.h"
#include "QZ_InstanceRecs.h"
#include "QZ_MidiEventChain.h"
#include "QZ_Object.h"
#include "QZ_ProcessDescription.h"

#include <boost/shared_ptr.hpp>

#include <cstdint>

class AudioPrefEnum;
class QZ_AudioManPreferenceLink;
class QZ_AudioObject;
class QZ_Filesystem;
class QZ_CircuitObject;
class QZ_ParameterInterface;
struct QZ_ModuleRecord;
struct QZ_ProcessState;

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

    QZ_AudioMan(QZ_ObjectHost* host, int numInternalChannels, int numMatrixSlots);
    ~QZ_AudioMan() override;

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

    // Called by the parameter table build after every record is copied; nothing in the base.
    virtual void customizeParameters() {}
    virtual void setSetting(int index, int value);
    virtual int getSetting(int index);
    virtual QZ_InstanceRec* getInstanceRecord();

    // The first call creates the main circuit "main: Main Loop Circuit"; the object becomes
    // its child. The tree then owns it.
    virtual void addModule(QZ_AudioObject* object);
    virtual QZ_ProcessState* getProcessState() { return processState; }
    virtual QZ_ProcessDescription* getProcessDescription() { return &description; }
    virtual void setPluginID(std::uint32_t id);
    virtual std::uint32_t getPluginID() { return pluginID; }
    virtual void setHostName(const char* name);
    virtual const char* getHostName() { return hostName; }
    virtual void setHostAPI(const char* name);
    virtual const char* getHostAPI() { return hostAPI; }
    virtual void setXYDimensions(int pads, int slots);
    // Makes the next block rebuild the voice routing.
    virtual void requestRoutingUpdate() { routingUpdatePending = true; }
    virtual void setParaMan(QZ_ParameterInterface* target) { parameterTarget = target; }
    virtual QZ_ParameterInterface* getParaMan() { return paraMan; }
    // Source 0 ("none") included.
    virtual int getNumModSources() { return numModSources; }
    virtual const char* getModuleName(int moduleIndex);
    // First module whose long or short name equals the name; null when none.
    virtual QZ_AudioObject* findModule(const char* name);
    virtual QZ_AudioObject* getModule(int moduleIndex);
    // A circuit's routing selector changed; nothing in the base.
    virtual void circuitRoutingChanged(QZ_CircuitObject* /*circuit*/, int /*routing*/) {}

    // --- QZ_IParameterProvider --------------------------------------------------------------
    int getNumParameters(bool published) override;
    QZ_ParameterInfo* getParameterInfo(int index, bool published) override;
    int getNumModules() override { return numModuleRecords; }
    QZ_ModuleRecord* getModuleInfo(int moduleIndex) override;
    QZ_ModuleRecord* getModuleInfo(const char* shortName) override;
    void setParameterValue(int index, float value, bool published) override;

    // Steps of the initialisation that lay the module tree out: counts modulation buffers,
    // sources and circuits, sizes and assigns the process block, numbers the modules, fills
    // the module table and records and links the event lists. The tree must be complete.
    void layoutModules();
    // Levels of channel 0..15; each read restarts the level hold counter.
    float getInputLevel(int channel);
    float getOutputLevel(int channel);
    float* getMeterValuePointer(Meter meter) { return &meters[meter]; }
    QZ_IParameterProvider* getParameterProvider() { return this; }
    // ParamID of a module's port, -1 when the table has none.
    int findParameterByModulePort(int moduleIndex, int port);
    float getParameterValue(int index);
    float nextRandom(float lo, float hi);
    QZ_CircuitObject* getMainCircuit() const { return mainCircuit; }
    int getNumXYPads() const { return numXYPads; }
    int getNumXYSlots() const { return numXYSlots; }
    int getNumMatrixSlots() const { return numMatrixSlots; }
    bool isRoutingUpdatePending() const { return routingUpdatePending; }
    int getInitState() const { return initState; }

    // --- preferences, InterCom and MIDI learn --------------------------------------------------
    // The work is done by the parameter layer through the installed link (not owned); without
    // one these operations do nothing. QZ_AudioMan_preferences.cpp.
    void setPreferenceLink(QZ_AudioManPreferenceLink* link) { preferenceLink = link; }
    QZ_AudioManPreferenceLink* getPreferenceLink() const { return preferenceLink; }
    // The manager's root filesystem; the caller's copy keeps it alive.
    virtual boost::shared_ptr<QZ_Filesystem> getFilesystem() { return filesystem; }
    void setFilesystem(boost::shared_ptr<QZ_Filesystem> root) { filesystem = root; }
    // Type 3: an InterCom message for "AudioMan"; type 163: the MIDI assignments changed.
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override;
    virtual void loadPreferences();
    virtual AudioPrefEnum* setPreference(const char* key, const char* value);
    virtual AudioPrefEnum* getPreference(const char* key);
    virtual void sendInterComMessage(const char* addressees, const char* subject, const char* body); // audio thread
    // MIDI learn for the waiting learn parameters; a learned table is saved by the idle timer.
    virtual void handleMidiController(int channel, int controller, int value, int timestamp); // audio thread
    virtual void saveMidiSettings();
    // The idle timer's preference work: deferred saves and InterCom hand-over.
    virtual void idlePreferences();
    // The record of a module's parameter by both short names; null when none.
    virtual QZ_ParameterInfo* findParameter(const char* moduleShortName, const char* parameterShortName);

protected:
    static constexpr int kLevelHold = 2000;

    QZ_CircuitObject* mainCircuit = nullptr;
    QZ_ModuleRecord* moduleRecords = nullptr;
    QZ_ParameterInterface* paraMan = nullptr;
    QZ_ParameterInterface* parameterTarget = nullptr;
    QZ_AudioObject* voiceEventReceivers = nullptr;
    QZ_ProcessState* processState = nullptr;
    void* processBlock = nullptr;
    int initState = 0;
    HostCallback hostCallback = nullptr;
    void* hostCallbackData = nullptr;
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
    int blockBytes = 0;
    bool routingUpdatePending = false;
    QZ_ObjectHost* ownObjectHost = nullptr;
    QZ_ProcessDescription description;
    std::uint32_t pluginID = 0;
    char hostName[128] = "unknown";
    char hostAPI[128] = "unknown";
    float meters[kNumMeters] = {};
    int levelHold = 0;
    int settings[6] = {};
    QZ_AudioObject** moduleTable = nullptr;
    std::int32_t randomSeedA = 5687865;
    std::int32_t randomSeedB = 65107134;
    // 0..15 input levels, 16..31 output levels.
    float levels[64] = {};

    QZ_AudioManPreferenceLink* preferenceLink = nullptr;
    boost::shared_ptr<QZ_Filesystem> filesystem;
};
