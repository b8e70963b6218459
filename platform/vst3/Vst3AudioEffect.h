// The default VST 3 component and audio processor a plug-in object derives from: one
// reference count for every interface the object answers, the bus lists, the stored
// processing setup and the default answers of IComponent, IAudioProcessor and
// IConnectionPoint. Hosts call it from their GUI thread except for process (audio thread).
// The object deletes itself when the last reference is released, whichever interface the
// host releases it through.
#pragma once

#include "IComponent.h"

#include <atomic>

namespace Steinberg::Vst
{

class AudioEffect : public IComponent, public IAudioProcessor, public IConnectionPoint
{
public:
    static constexpr int kMaxBuses = 4;

    AudioEffect();
    virtual ~AudioEffect();
    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // --- FUnknown: FUnknown, IPluginBase, IComponent, IAudioProcessor, IConnectionPoint
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;
    uint32 getRefCount() const { return refCount.load(); }

    // The framework object's class test: "AudioEffect" and, with bases, its component bases.
    virtual const char* isA() const { return "AudioEffect"; }
    virtual bool isTypeOf(const char* name, bool askBaseClass = true) const;

    // --- IPluginBase
    tresult initialize(FUnknown* context) override;
    tresult terminate() override;

    // --- IComponent
    tresult getControllerClassId(TUID classId) override;
    tresult setIoMode(IoMode mode) override;
    int32 getBusCount(MediaType type, BusDirection dir) override;
    tresult getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override;
    tresult getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) override;
    tresult activateBus(MediaType type, BusDirection dir, int32 index, TBool state) override;
    tresult setActive(TBool state) override;
    tresult setState(IBStream* state) override;
    tresult getState(IBStream* state) override;

    // --- IAudioProcessor
    tresult setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                               int32 numOuts) override;
    tresult getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) override;
    tresult canProcessSampleSize(int32 symbolicSampleSize) override;
    uint32 getLatencySamples() override;
    tresult setupProcessing(ProcessSetup& setup) override;
    tresult setProcessing(TBool state) override;
    tresult process(ProcessData& data) override;
    uint32 getTailSamples() override;

    // --- IConnectionPoint
    tresult connect(IConnectionPoint* other) override;
    tresult disconnect(IConnectionPoint* other) override;
    tresult notify(IMessage* message) override;

    FUnknown* getHostContext() const { return hostContext; }
    const ProcessSetup& getProcessSetup() const { return processSetup; }

protected:
    struct Bus
    {
        String128 name;
        BusType busType;
        uint32 flags;
        bool active;
        SpeakerArrangement arrangement; // audio buses
        int32 channelCount;
    };
    struct BusList
    {
        Bus buses[kMaxBuses] = {};
        int32 count = 0;
    };

    // False when the list is full.
    bool addAudioInput(const char* name, SpeakerArrangement arrangement, BusType type = kMain,
                       uint32 flags = BusInfo::kDefaultActive);
    bool addAudioOutput(const char* name, SpeakerArrangement arrangement, BusType type = kMain,
                        uint32 flags = BusInfo::kDefaultActive);
    bool addEventInput(const char* name, int32 channels = 16, BusType type = kMain,
                       uint32 flags = BusInfo::kDefaultActive);
    void removeAllBusses();
    // An audio bus takes the arrangement and its channel count; false for no such bus.
    bool setBusArrangement(BusDirection dir, int32 index, SpeakerArrangement arrangement);
    BusList* getBusList(MediaType type, BusDirection dir);

    static int32 channelCount(SpeakerArrangement arrangement);

    ProcessSetup processSetup{};
    FUnknown* hostContext = nullptr;
    IConnectionPoint* peerConnection = nullptr;
    BusList audioInputs;
    BusList audioOutputs;
    BusList eventInputs;
    BusList eventOutputs;

private:
    static bool addBusTo(BusList& list, const char* name, SpeakerArrangement arrangement, int32 channels,
                         BusType type, uint32 flags);

    std::atomic<uint32> refCount{1};
};

} // namespace Steinberg::Vst
