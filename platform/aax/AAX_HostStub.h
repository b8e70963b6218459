// A small AAX host for the tests and the renderer. It plays the host's part towards a
// library's GetEffectDescriptions (recording every effect, component, field, property, meter
// and procedure), instantiates an effect's component as a host does (create procedure,
// Initialize, one algorithm context with the described fields, ResetFieldData for every
// private-data block), and renders batches of instances through the component's render
// callback. Scripted answers: a host that gives no descriptors, a controller whose packet
// posts fail. Everything runs on the caller's thread; a render allocates nothing.
#pragma once

#include "AAX_EffectGUI.h"
#include "AAX_EffectParameters.h"
#include "AAX_Roles.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class AAX_HostStub
{
public:
    static constexpr int kMaxFields = 16;
    static constexpr int kMidiCapacity = 1024;

    enum FieldKind
    {
        kNoField,
        kAudioIn,
        kAudioOut,
        kBufferLength,
        kSideChainIn,
        kMeters,
        kDataInPort,
        kMIDINode,
        kPrivateData,
    };

    struct FieldDescription
    {
        FieldKind kind = kNoField;
        std::int32_t size = 0; // data-in port and private data bytes
        std::vector<AAX_CTypeID> meterIDs;
        AAX_MIDINodeType midiType = kAAX_MIDINode_LocalInput;
        std::string midiName;
        std::uint32_t channelMask = 0;
    };

    struct MeterDescription
    {
        AAX_CTypeID id = 0;
        std::string name;
        std::map<std::int32_t, std::int64_t> properties;
    };

    struct ComponentDescription
    {
        std::map<AAX_CFieldIndex, FieldDescription> fields;
        std::map<std::int32_t, std::int64_t> properties;
        AAX_RenderProc renderProc = nullptr;
        // The property (-1 when absent).
        std::int64_t property(std::int32_t id) const;
    };

    struct EffectDescription
    {
        std::string effectID;
        std::string name;
        std::vector<std::uint32_t> categories;
        std::vector<ComponentDescription> components;
        AAX_CreateProc createParameters = nullptr;
        AAX_CreateProc createGUI = nullptr;
        std::vector<MeterDescription> meters;
    };

    using DescribeFunction = AAX_Result (*)(AAX_ICollection* collection);

    AAX_HostStub();
    ~AAX_HostStub();
    AAX_HostStub(const AAX_HostStub&) = delete;
    AAX_HostStub& operator=(const AAX_HostStub&) = delete;

    // Scripted: false makes NewDescriptor and every NewPropertyMap answer null.
    void setGivesDescriptors(bool on) { givesDescriptors = on; }
    // Calls the library's description entry with a fresh collection and returns its result.
    AAX_Result describe(DescribeFunction describeEffects);

    const std::vector<EffectDescription>& effects() const { return effectList; }
    const std::string& manufacturerName() const { return manufacturer; }
    const std::vector<std::string>& packageNames() const { return packages; }
    std::uint32_t packageVersion() const { return version; }

    class Instance;
    class ViewContainer;
    class GuiSide;
    struct InstanceSettings
    {
        float sampleRate = 44100.0f;
        int maxBlock = 512;
    };
    // Creates and initialises one instance of a described component; null (with the reason in
    // lastError) when the effect or component does not exist or creation or Initialize fails.
    std::unique_ptr<Instance> instantiate(int effect, int component, const InstanceSettings& settings);
    std::unique_ptr<Instance> instantiate(int effect, int component) { return instantiate(effect, component, InstanceSettings()); }
    const std::string& lastError() const { return errorText; }

    // One render call over a batch of instances of the same component, each rendering frames
    // samples (at most its maxBlock). Input MIDI packets are consumed. audio thread
    static void render(Instance* const* batch, int count, int frames);

private:
    class Collection;
    class EffectDescriptor;
    class ComponentDescriptor;
    class PropertyMap;
    friend class Collection;
    friend class EffectDescriptor;
    friend class ComponentDescriptor;

    bool givesDescriptors = true;
    std::vector<EffectDescription> effectList;
    std::string manufacturer;
    std::vector<std::string> packages;
    std::uint32_t version = 0;
    std::string errorText;
};

// One instance: the effect object, its controller, its algorithm context and its buffers.
class AAX_HostStub::Instance
{
public:
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    AAX_CEffectParameters& effect() { return *parameters; }
    const ComponentDescription& component() const { return description; }
    // The context the render callback receives: one pointer per field.
    void* const* context() const { return fields; }

    // Host parameter traffic.
    AAX_Result updateParameter(const char* id, double normalized) { return parameters->UpdateParameterNormalizedValue(id, normalized, 0); }
    AAX_Result generateCoefficients() { return parameters->GenerateCoefficients(); }
    // Re-runs ResetFieldData for every private-data block, as a host does on a reset.
    AAX_Result resetFields();

    // Host chunk traffic. Reads a chunk through GetChunkSize and GetChunk into bytes.
    AAX_Result readChunk(AAX_CTypeID id, std::vector<std::uint8_t>& bytes);
    // Hands bytes (header and data) to SetChunk; a header whose size runs past the bytes is
    // refused here, as a host never delivers one.
    AAX_Result writeChunk(AAX_CTypeID id, const std::vector<std::uint8_t>& bytes);
    AAX_Result compareChunk(const std::vector<std::uint8_t>& bytes, bool* equal);

    // Audio buffers: channel c of the component's inputs (the sidechain follows them) and outputs.
    float* input(int channel);
    float* output(int channel);
    int numInputs() const { return static_cast<int>(inputs.size()); }
    int numOutputs() const { return static_cast<int>(outputs.size()); }
    int maxBlock() const { return blockCapacity; }
    // The sidechain field's value (index of the sidechain channel, 0 = none).
    void setSideChainIndex(std::int32_t index) { sideChainIndex = index; }

    // MIDI: packets for the next render, and what the effect posted to its output node.
    bool queueMidi(std::uint32_t timestamp, std::uint8_t status, std::uint8_t data1 = 0, std::uint8_t data2 = 0);
    const AAX_CMidiPacket* postedMidi() const { return outPackets.data(); }
    int numPostedMidi() const { return outCount; }
    void clearPostedMidi() { outCount = 0; }

    // Transport as the transport node reports it; without it the node gives no transport.
    struct Transport
    {
        bool present = true;
        double tempo = 120.0;
        std::int32_t numerator = 4;
        std::int32_t denominator = 4;
        std::int64_t tickPosition = 0;
        std::uint32_t ticksPerQuarter = 960000;
        std::int64_t sampleLocation = 0;
        std::int32_t bars = 1; // from 1
        std::int32_t beats = 1; // from 1
        std::int64_t displayTicks = 0;
    };
    Transport& transport() { return transportState; }

    // Controller: what the effect told the host, and scripted answers.
    std::int32_t reportedLatency() const { return latency; }
    int numLatencyReports() const { return latencyReports; }
    int numPostedPackets() const { return postedPackets; }
    void setPostFails(bool on) { postFails = on; }
    void setSampleRate(float rate) { sampleRate = rate; }
    // The bytes of a data-in port (null when the field is none).
    const void* dataInPort(AAX_CFieldIndex field) const;
    // A private-data block (null when the field is none) and its size.
    void* privateData(AAX_CFieldIndex field, std::int32_t* size = nullptr) const;

    // The host's automation: "touch <id>", "set <id> <value>", "release <id>" in order. A set
    // value is handed back to the effect as the host's own change.
    std::vector<std::string>& automation() { return automationLog; }

    // What the host hands the effect's editor (AAX_CEffectGUI::Initialize) in place of the
    // processing object: see GuiSide.
    GuiSide& guiSide();

private:
    friend class AAX_HostStub;
    class Automation;
    class Controller;
    class MidiNode;
    class TransportView;
    Instance(const ComponentDescription& component, AAX_CEffectParameters* effect, const InstanceSettings& settings);
    void beginRender(int frames); // audio thread
    void endRender();             // audio thread

    ComponentDescription description;
    AAX_CEffectParameters* parameters;
    std::unique_ptr<Controller> controller;
    std::unique_ptr<MidiNode> midiNodes[kMaxFields];
    std::unique_ptr<TransportView> transportView;
    void* fields[kMaxFields] = {};
    std::vector<std::vector<float>> inputs;
    std::vector<std::vector<float>> outputs;
    std::vector<float*> inputPointers;
    std::vector<float*> outputPointers;
    std::vector<float> meterValues;
    std::vector<float*> meterPointers;
    std::map<AAX_CFieldIndex, std::vector<std::uint64_t>> blocks; // ports and private data, 8-byte aligned
    std::int32_t bufferLength = 0;
    std::int32_t sideChainIndex = 0;
    int blockCapacity = 0;
    std::vector<AAX_CMidiPacket> inPackets;
    AAX_CMidiStream inStream{0, nullptr};
    std::vector<AAX_CMidiPacket> outPackets;
    int outCount = 0;
    Transport transportState;
    float sampleRate = 44100.0f;
    std::int32_t latency = 0;
    int latencyReports = 0;
    int postedPackets = 0;
    bool postFails = false;
    bool initialized = false;
    std::unique_ptr<Automation> automationDelegate;
    std::vector<std::string> automationLog;
    std::unique_ptr<GuiSide> gui;
};

// The processing object as the host shows it to the effect's editor, as when GUI and
// processing live in different memory: only the editor's calls (custom data, parameter
// gestures) cross, every buffer copied through the host's own memory, and the editor holds no
// pointer to the processing object itself. Records the custom-data blocks the editor read
// ("get <id>") and wrote ("set <id>").
class AAX_HostStub::GuiSide : public AAX_IEffectParameters
{
public:
    explicit GuiSide(AAX_IEffectParameters& processing) : processing(processing) {}

    AAX_Result GetCustomData(AAX_CTypeID id, std::uint32_t size, void* data, std::uint32_t* written) const override;
    AAX_Result SetCustomData(AAX_CTypeID id, std::uint32_t size, const void* data) override;
    AAX_Result TouchParameter(const char* id) override { return processing.TouchParameter(id); }
    AAX_Result ReleaseParameter(const char* id) override { return processing.ReleaseParameter(id); }
    AAX_Result SetParameterNormalizedValue(const char* id, double value) override
    {
        return processing.SetParameterNormalizedValue(id, value);
    }
    AAX_Result GetParameterNormalizedValue(const char* id, double* value) const override
    {
        return processing.GetParameterNormalizedValue(id, value);
    }

    mutable std::vector<std::string> calls;

private:
    AAX_IEffectParameters& processing;
    mutable std::vector<std::uint8_t> staging;
};

// The window container a host hands an effect's editor: its kind and window, the modifier keys
// it reports, and what the editor asked of it.
class AAX_HostStub::ViewContainer : public AAX_IViewContainer
{
public:
    ViewContainer(std::int32_t type, void* window) : type(type), window(window) {}
    std::int32_t GetType() override { return type; }
    void* GetPtr() override { return window; }
    AAX_Result GetModifiers(std::uint32_t* out) override
    {
        if (!out)
            return kAAX_NullObject;
        *out = modifiers;
        return kAAX_Success;
    }
    AAX_Result SetViewSize(AAX_Point& size) override
    {
        sizes.push_back(size);
        return kAAX_Success;
    }
    AAX_Result HandleParameterMouseDown(const char* id, std::uint32_t keys) override
    {
        mouseDowns.emplace_back(id ? id : "", keys);
        return kAAX_Success;
    }

    std::int32_t type;
    void* window;
    std::uint32_t modifiers = 0;
    std::vector<AAX_Point> sizes;
    std::vector<std::pair<std::string, std::uint32_t>> mouseDowns;
};
