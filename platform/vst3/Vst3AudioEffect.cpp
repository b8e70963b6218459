// The default VST 3 component and audio processor: buses, references, connections.
#include "Vst3AudioEffect.h"

#include <bit>
#include <cstring>

namespace Steinberg::Vst
{

AudioEffect::AudioEffect()
{
    processSetup.processMode = kRealtime;
    processSetup.symbolicSampleSize = kSample32;
    processSetup.maxSamplesPerBlock = 1024;
    processSetup.sampleRate = 44100.0;
}

AudioEffect::~AudioEffect()
{
    if (hostContext)
        hostContext->release();
}

tresult AudioEffect::queryInterface(const TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    void* found = nullptr;
    if (FUnknown::iid.matches(iid) || IPluginBase::iid.matches(iid) || IComponent::iid.matches(iid))
        found = static_cast<IComponent*>(this);
    else if (IAudioProcessor::iid.matches(iid))
        found = static_cast<IAudioProcessor*>(this);
    else if (IConnectionPoint::iid.matches(iid))
        found = static_cast<IConnectionPoint*>(this);
    if (!found)
    {
        *obj = nullptr;
        return kNoInterface;
    }
    addRef();
    *obj = found;
    return kResultOk;
}

uint32 AudioEffect::addRef()
{
    return refCount.fetch_add(1) + 1;
}

uint32 AudioEffect::release()
{
    const uint32 left = refCount.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return left;
}

bool AudioEffect::isTypeOf(const char* name, bool askBaseClass) const
{
    if (!name)
        return false;
    if (std::strcmp(name, "AudioEffect") == 0)
        return true;
    if (!askBaseClass)
        return false;
    return std::strcmp(name, "Component") == 0 || std::strcmp(name, "ComponentBase") == 0 ||
           std::strcmp(name, "FObject") == 0;
}

tresult AudioEffect::initialize(FUnknown* context)
{
    if (hostContext)
        return kResultFalse;
    hostContext = context;
    if (hostContext)
        hostContext->addRef();
    return kResultOk;
}

tresult AudioEffect::terminate()
{
    removeAllBusses();
    if (peerConnection)
        peerConnection = nullptr;
    if (hostContext)
    {
        hostContext->release();
        hostContext = nullptr;
    }
    return kResultOk;
}

tresult AudioEffect::getControllerClassId(TUID)
{
    // The object is its own controller: hosts then ask it for IEditController.
    return kResultFalse;
}

tresult AudioEffect::setIoMode(IoMode)
{
    return kNotImplemented;
}

AudioEffect::BusList* AudioEffect::getBusList(MediaType type, BusDirection dir)
{
    if (type == kAudio)
        return dir == kInput ? &audioInputs : dir == kOutput ? &audioOutputs : nullptr;
    if (type == kEvent)
        return dir == kInput ? &eventInputs : dir == kOutput ? &eventOutputs : nullptr;
    return nullptr;
}

int32 AudioEffect::getBusCount(MediaType type, BusDirection dir)
{
    const BusList* list = getBusList(type, dir);
    return list ? list->count : 0;
}

tresult AudioEffect::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus)
{
    const BusList* list = getBusList(type, dir);
    if (!list || index < 0 || index >= list->count)
        return kInvalidArgument;
    const Bus& b = list->buses[index];
    bus.mediaType = type;
    bus.direction = dir;
    bus.channelCount = b.channelCount;
    // Hosts copy the whole field: nothing of ours may follow the terminator.
    std::memset(bus.name, 0, sizeof(bus.name));
    for (int i = 0; i < 127 && b.name[i]; ++i)
        bus.name[i] = b.name[i];
    bus.busType = b.busType;
    bus.flags = b.flags;
    return kResultOk;
}

tresult AudioEffect::getRoutingInfo(RoutingInfo&, RoutingInfo&)
{
    return kNotImplemented;
}

tresult AudioEffect::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
    BusList* list = getBusList(type, dir);
    if (!list || index < 0 || index >= list->count)
        return kInvalidArgument;
    list->buses[index].active = state != 0;
    return kResultOk;
}

tresult AudioEffect::setActive(TBool)
{
    return kResultOk;
}

tresult AudioEffect::setState(IBStream*)
{
    return kNotImplemented;
}

tresult AudioEffect::getState(IBStream*)
{
    return kNotImplemented;
}

tresult AudioEffect::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                        int32 numOuts)
{
    if (numIns < 0 || numOuts < 0 || numIns > audioInputs.count || numOuts > audioOutputs.count)
        return kInvalidArgument;
    for (int32 i = 0; i < numIns; ++i)
        if (inputs && channelCount(inputs[i]) != audioInputs.buses[i].channelCount)
            return kResultFalse;
    for (int32 i = 0; i < numOuts; ++i)
        if (outputs && channelCount(outputs[i]) != audioOutputs.buses[i].channelCount)
            return kResultFalse;
    return kResultOk;
}

tresult AudioEffect::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
    const BusList* list = getBusList(kAudio, dir);
    if (!list || index < 0 || index >= list->count)
        return kInvalidArgument;
    arr = list->buses[index].arrangement;
    return kResultOk;
}

bool AudioEffect::setBusArrangement(BusDirection dir, int32 index, SpeakerArrangement arrangement)
{
    BusList* list = getBusList(kAudio, dir);
    if (!list || index < 0 || index >= list->count)
        return false;
    list->buses[index].arrangement = arrangement;
    list->buses[index].channelCount = channelCount(arrangement);
    return true;
}

tresult AudioEffect::canProcessSampleSize(int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

uint32 AudioEffect::getLatencySamples()
{
    return 0;
}

tresult AudioEffect::setupProcessing(ProcessSetup& setup)
{
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
        return kResultFalse;
    processSetup = setup;
    return kResultOk;
}

tresult AudioEffect::setProcessing(TBool)
{
    return kNotImplemented;
}

tresult AudioEffect::process(ProcessData&)
{
    return kNotImplemented;
}

uint32 AudioEffect::getTailSamples()
{
    return 0;
}

tresult AudioEffect::connect(IConnectionPoint* other)
{
    if (!other)
        return kInvalidArgument;
    if (peerConnection)
        return kResultFalse;
    peerConnection = other;
    return kResultOk;
}

tresult AudioEffect::disconnect(IConnectionPoint* other)
{
    if (peerConnection && other == peerConnection)
    {
        peerConnection = nullptr;
        return kResultOk;
    }
    return kResultFalse;
}

tresult AudioEffect::notify(IMessage*)
{
    return kResultFalse;
}

int32 AudioEffect::channelCount(SpeakerArrangement arrangement)
{
    return std::popcount(arrangement);
}

bool AudioEffect::addBusTo(BusList& list, const char* name, SpeakerArrangement arrangement, int32 channels,
                           BusType type, uint32 flags)
{
    if (list.count >= kMaxBuses)
        return false;
    Bus& bus = list.buses[list.count++];
    bus = Bus{};
    copyToString16(bus.name, 128, name);
    bus.busType = type;
    bus.flags = flags;
    bus.active = (flags & BusInfo::kDefaultActive) != 0;
    bus.arrangement = arrangement;
    bus.channelCount = channels;
    return true;
}

bool AudioEffect::addAudioInput(const char* name, SpeakerArrangement arrangement, BusType type, uint32 flags)
{
    return addBusTo(audioInputs, name, arrangement, channelCount(arrangement), type, flags);
}

bool AudioEffect::addAudioOutput(const char* name, SpeakerArrangement arrangement, BusType type, uint32 flags)
{
    return addBusTo(audioOutputs, name, arrangement, channelCount(arrangement), type, flags);
}

bool AudioEffect::addEventInput(const char* name, int32 channels, BusType type, uint32 flags)
{
    return addBusTo(eventInputs, name, SpeakerArr::kEmpty, channels, type, flags);
}

void AudioEffect::removeAllBusses()
{
    audioInputs.count = 0;
    audioOutputs.count = 0;
    eventInputs.count = 0;
    eventOutputs.count = 0;
}

} // namespace Steinberg::Vst
