// The AAX host stub: describing, instantiating and rendering an effect.
#include "AAX_HostStub.h"

#include <algorithm>
#include <cstring>

// --- description side -----------------------------------------------------------------------------

class AAX_HostStub::PropertyMap : public AAX_IPropertyMap
{
public:
    // Adding the same property twice keeps the later value.
    AAX_Result AddProperty(std::int32_t property, std::int64_t value) override
    {
        values[property] = value;
        return kAAX_Success;
    }
    // A null value pointer turns the call into a presence test: the result still tells whether the
    // property was added.
    bool GetProperty(std::int32_t property, std::int64_t* value) const override
    {
        const auto found = values.find(property);
        if (found == values.end())
            return false;
        if (value)
            *value = found->second;
        return true;
    }
    // Public so that the descriptors can copy the whole map out when they take a property
    // snapshot.
    std::map<std::int32_t, std::int64_t> values;
};

// Collects one component's fields, properties and render callback in record.
// EffectDescriptor::AddComponent copies that record, so a change made through this descriptor
// afterwards does not reach the effect.
class AAX_HostStub::ComponentDescriptor : public AAX_IComponentDescriptor
{
public:
    explicit ComponentDescriptor(bool gives) : givesMaps(gives) {}

    AAX_Result Clear() override
    {
        // Only the record is reset. The maps stay alive, so property map pointers handed out
        // earlier remain valid.
        record = ComponentDescription();
        return kAAX_Success;
    }
    AAX_Result AddAudioIn(AAX_CFieldIndex field) override { return add(field, kAudioIn); }
    AAX_Result AddAudioOut(AAX_CFieldIndex field) override { return add(field, kAudioOut); }
    AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) override { return add(field, kBufferLength); }
    AAX_Result AddSideChainIn(AAX_CFieldIndex field) override { return add(field, kSideChainIn); }
    AAX_Result AddMeters(AAX_CFieldIndex field, const AAX_CTypeID* ids, std::uint32_t count) override
    {
        FieldDescription f;
        f.kind = kMeters;
        // Null ids still describe a meter field, but one with no IDs, which adds no meter values
        // to an instance.
        if (ids)
            f.meterIDs.assign(ids, ids + count);
        return add(field, f);
    }
    AAX_Result AddDataInPort(AAX_CFieldIndex field, std::uint32_t size) override
    {
        FieldDescription f;
        f.kind = kDataInPort;
        // PostPacket later uses this size as the upper limit for a packet to the port.
        f.size = static_cast<std::int32_t>(size);
        return add(field, f);
    }
    AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_MIDINodeType type, const char* name, std::uint32_t mask) override
    {
        FieldDescription f;
        f.kind = kMIDINode;
        // The type decides later which of the three MidiNode roles (input, output or transport)
        // the field's node plays.
        f.midiType = type;
        f.midiName = name ? name : "";
        f.channelMask = mask;
        return add(field, f);
    }
    AAX_Result AddPrivateData(AAX_CFieldIndex field, std::int32_t size) override
    {
        FieldDescription f;
        f.kind = kPrivateData;
        f.size = size;
        return add(field, f);
    }
    AAX_IPropertyMap* NewPropertyMap() override
    {
        if (!givesMaps)
            return nullptr;
        // The descriptor owns the map. Holding it by unique_ptr keeps the returned address valid
        // when the vector grows.
        maps.push_back(std::make_unique<PropertyMap>());
        return maps.back().get();
    }
    AAX_Result AddProcessProc_Native(AAX_RenderProc proc, AAX_IPropertyMap* properties) override
    {
        record.renderProc = proc;
        // The values are copied now, so properties added to the map after this call are not
        // recorded. A null map fails the cast and leaves the recorded properties as they were.
        if (auto* map = dynamic_cast<PropertyMap*>(properties))
            record.properties = map->values;
        return kAAX_Success;
    }

    ComponentDescription record;

private:
    AAX_Result add(AAX_CFieldIndex field, FieldKind kind)
    {
        FieldDescription f;
        f.kind = kind;
        return add(field, f);
    }
    AAX_Result add(AAX_CFieldIndex field, const FieldDescription& f)
    {
        // Instance uses the index directly into arrays of kMaxFields entries, so 15 is accepted
        // and 16 refused. A repeated index is refused too, and the first description stays.
        if (field < 0 || field >= kMaxFields || record.fields.count(field))
            return kAAX_InvalidFieldIndex;
        record.fields[field] = f;
        return kAAX_Success;
    }
    bool givesMaps;
    std::vector<std::unique_ptr<PropertyMap>> maps;
};

// Collects one effect. It owns the component descriptors and property maps it hands out, while
// record holds plain copies that outlive them.
class AAX_HostStub::EffectDescriptor : public AAX_IEffectDescriptor
{
public:
    explicit EffectDescriptor(bool gives) : givesMaps(gives) {}

    AAX_IComponentDescriptor* NewComponentDescriptor() override
    {
        components.push_back(std::make_unique<ComponentDescriptor>(givesMaps));
        return components.back().get();
    }
    AAX_Result AddComponent(AAX_IComponentDescriptor* component) override
    {
        // A null pointer, or a descriptor of some other class, fails the cast and is refused.
        auto* c = dynamic_cast<ComponentDescriptor*>(component);
        if (!c)
            return kAAX_NullObject;
        // This is a snapshot, so the component must be fully described before it is added.
        record.components.push_back(c->record);
        return kAAX_Success;
    }
    AAX_Result AddName(const char* name) override
    {
        record.name = name ? name : "";
        return kAAX_Success;
    }
    AAX_Result AddCategory(std::uint32_t category) override
    {
        record.categories.push_back(category);
        return kAAX_Success;
    }
    // The GUI id selects createGUI and every other id lands in createParameters. A second call for
    // the same slot replaces the first.
    AAX_Result AddProcPtr(AAX_CreateProc proc, AAX_ProcPtrID id) override
    {
        (id == kAAX_ProcPtr_CreateEffectGUI ? record.createGUI : record.createParameters) = proc;
        return kAAX_Success;
    }
    AAX_IPropertyMap* NewPropertyMap() override
    {
        if (!givesMaps)
            return nullptr;
        maps.push_back(std::make_unique<PropertyMap>());
        return maps.back().get();
    }
    AAX_Result AddMeterDescription(AAX_CTypeID id, const char* name, AAX_IPropertyMap* properties) override
    {
        MeterDescription m;
        m.id = id;
        m.name = name ? name : "";
        // Like a component's properties, a meter's are copied at this call; without a map they
        // stay empty.
        if (auto* map = dynamic_cast<PropertyMap*>(properties))
            m.properties = map->values;
        record.meters.push_back(m);
        return kAAX_Success;
    }

    EffectDescription record;

private:
    bool givesMaps;
    std::vector<std::unique_ptr<ComponentDescriptor>> components;
    std::vector<std::unique_ptr<PropertyMap>> maps;
};

// The object a describe function talks to. It writes names, version and finished effects straight
// into the host and owns the effect descriptors it creates.
class AAX_HostStub::Collection : public AAX_ICollection
{
public:
    explicit Collection(AAX_HostStub& inHost) : host(inHost) {}

    AAX_IEffectDescriptor* NewDescriptor() override
    {
        if (!host.givesDescriptors)
            return nullptr;
        // The check above has already returned for a host that gives no descriptors, so the flag
        // is known to be true here.
        descriptors.push_back(std::make_unique<EffectDescriptor>(true));
        return descriptors.back().get();
    }
    AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* effect) override
    {
        auto* d = dynamic_cast<EffectDescriptor*>(effect);
        if (!d || !effectID)
            return kAAX_NullObject;
        // The ID is set on a copy, so one descriptor can be added under several IDs, and later
        // changes to it do not alter the listed effect.
        EffectDescription e = d->record;
        e.effectID = effectID;
        host.effectList.push_back(std::move(e));
        return kAAX_Success;
    }
    AAX_Result SetManufacturerName(const char* name) override
    {
        host.manufacturer = name ? name : "";
        return kAAX_Success;
    }
    AAX_Result AddPackageName(const char* name) override
    {
        host.packages.emplace_back(name ? name : "");
        return kAAX_Success;
    }
    AAX_Result SetPackageVersion(std::uint32_t inVersion) override
    {
        host.version = inVersion;
        return kAAX_Success;
    }

private:
    AAX_HostStub& host;
    std::vector<std::unique_ptr<EffectDescriptor>> descriptors;
};

std::int64_t AAX_HostStub::ComponentDescription::property(std::int32_t id) const
{
    // A lookup with find leaves the map unchanged. A stored value of -1 cannot be told apart from
    // an absent property.
    const auto found = properties.find(id);
    return found == properties.end() ? -1 : found->second;
}

AAX_HostStub::AAX_HostStub() = default;
AAX_HostStub::~AAX_HostStub() = default;

AAX_Result AAX_HostStub::describe(DescribeFunction describeEffects)
{
    // Earlier results are dropped before the null check, so a call without a function also leaves
    // the host empty.
    effectList.clear();
    packages.clear();
    manufacturer.clear();
    version = 0;
    if (!describeEffects)
        return kAAX_NullObject;
    // The collection lives only for this call. Every descriptor and property map pointer the
    // library received dies with it, and the host keeps only the copies. If the function fails,
    // whatever it added before that stays listed.
    Collection collection(*this);
    return describeEffects(&collection);
}

// --- instance side ------------------------------------------------------------------------------------

class AAX_HostStub::Instance::TransportView : public AAX_ITransport
{
public:
    // Keeps a reference to the instance's transport state, so edits through transport() and the
    // advance made by endRender show up in the next query.
    explicit TransportView(const Transport& inState) : state(inState) {}
    AAX_Result GetCurrentTempo(double* tempo) const override { return put(tempo, state.tempo); }
    AAX_Result GetCurrentMeter(std::int32_t* numerator, std::int32_t* denominator) const override
    {
        put(numerator, state.numerator);
        return put(denominator, state.denominator);
    }
    AAX_Result GetCurrentTickPosition(std::int64_t* ticks) const override { return put(ticks, state.tickPosition); }
    AAX_Result GetTicksPerQuarter(std::uint32_t* ticks) const override { return put(ticks, state.ticksPerQuarter); }
    AAX_Result GetCurrentNativeSampleLocation(std::int64_t* location) const override { return put(location, state.sampleLocation); }
    // Bars, beats and display ticks are separate fields of the state. Nothing here derives them
    // from the tick or sample position, so a test has to set them consistently itself.
    AAX_Result GetBarBeatPosition(std::int32_t* bars, std::int32_t* beats, std::int64_t* ticks, std::int64_t) const override
    {
        put(bars, state.bars);
        put(beats, state.beats);
        return put(ticks, state.displayTicks);
    }

private:
    // Shared by the getters: a null destination is reported and nothing is written.
    template <typename T>
    static AAX_Result put(T* out, T value)
    {
        if (!out)
            return kAAX_NullObject;
        *out = value;
        return kAAX_Success;
    }
    const Transport& state;
};

// One class serves all three node types. Each method first checks the type and answers null or an
// error when the node does not play that role.
class AAX_HostStub::Instance::MidiNode : public AAX_IMIDINode
{
public:
    MidiNode(Instance& inOwner, AAX_MIDINodeType inType) : owner(inOwner), type(inType) {}
    // Input nodes return the instance's single stream, so several of them in one component would
    // see the same packets.
    AAX_CMidiStream* GetNodeBuffer() override { return type == kAAX_MIDINode_LocalInput ? &owner.inStream : nullptr; }
    AAX_Result PostMIDIPacket(const AAX_CMidiPacket* packet) override
    {
        if (type != kAAX_MIDINode_LocalOutput || !packet)
            return kAAX_NullObject;
        // The output buffer has a fixed size, so posting does not allocate. Rendering does not
        // empty it: packets pile up over blocks until clearPostedMidi, and the one after
        // kMidiCapacity fails.
        if (owner.outCount >= static_cast<int>(owner.outPackets.size()))
            return kAAX_Failed;
        owner.outPackets[static_cast<std::size_t>(owner.outCount++)] = *packet;
        return kAAX_Success;
    }
    AAX_ITransport* GetTransport() override
    {
        // Clearing present in the transport state makes even a transport node answer null, which
        // plays a host without transport.
        if (type != kAAX_MIDINode_Transport || !owner.transportState.present)
            return nullptr;
        return owner.transportView.get();
    }

private:
    Instance& owner;
    AAX_MIDINodeType type;
};

class AAX_HostStub::Instance::Automation : public AAX_IAutomationDelegate
{
public:
    explicit Automation(Instance& inOwner) : owner(inOwner) {}
    AAX_Result PostTouchRequest(const char* id) override
    {
        owner.automationLog.push_back(std::string("touch ") + (id ? id : ""));
        return kAAX_Success;
    }
    AAX_Result PostSetValueRequest(const char* id, double value) override
    {
        char text[64];
        // Only the number goes through the fixed buffer; the ID is joined as a string, so a long
        // one is not cut. ID gain with value 0.5 logs "set gain 0.5". %g keeps six significant
        // digits, so 0.123456789 is logged as 0.123457.
        std::snprintf(text, sizeof text, " %g", value);
        // Logged before the value is handed back, so requests the effect posts in reaction to the
        // update appear after this one.
        owner.automationLog.push_back(std::string("set ") + (id ? id : "") + text);
        // The host records the value and hands it back as its own change.
        return owner.parameters->UpdateParameterNormalizedValue(id, value, 0);
    }
    AAX_Result PostReleaseRequest(const char* id) override
    {
        owner.automationLog.push_back(std::string("release ") + (id ? id : ""));
        return kAAX_Success;
    }

private:
    Instance& owner;
};

class AAX_HostStub::Instance::Controller : public AAX_IController
{
public:
    explicit Controller(Instance& inOwner) : owner(inOwner) {}
    AAX_IAutomationDelegate* GetAutomationDelegate() override
    {
        // Created on the first request and kept, so each later call returns the same delegate.
        if (!owner.automationDelegate)
            owner.automationDelegate = std::make_unique<Automation>(owner);
        return owner.automationDelegate.get();
    }
    AAX_Result GetSampleRate(float* rate) const override
    {
        if (!rate)
            return kAAX_NullObject;
        *rate = owner.sampleRate;
        return kAAX_Success;
    }
    AAX_Result SetSignalLatency(std::int32_t samples) override
    {
        // The last value wins, while the counter shows how often the effect reported, even when
        // the value did not change.
        owner.latency = samples;
        ++owner.latencyReports;
        return kAAX_Success;
    }
    // Delivers a packet at once by overwriting the port's block. There is no queue: of two packets
    // posted between renders, the callback sees the later one.
    AAX_Result PostPacket(AAX_CFieldIndex field, const void* data, std::uint32_t size) override
    {
        // The scripted failure comes first, so a refused packet neither changes the port nor
        // counts as posted.
        if (owner.postFails)
            return kAAX_Failed;
        const auto f = owner.description.fields.find(field);
        if (f == owner.description.fields.end() || f->second.kind != kDataInPort || !data ||
            size > static_cast<std::uint32_t>(f->second.size))
            return kAAX_InvalidFieldIndex;
        // The constructor made a block for each data-in port, and the context points at it, so it
        // must be written in place and not resized. A packet shorter than the port leaves the
        // remaining bytes from before.
        std::memcpy(owner.blocks[field].data(), data, size);
        ++owner.postedPackets;
        return kAAX_Success;
    }

private:
    Instance& owner;
};

// Takes ownership of effect. The controller and the transport view may only store their references
// while being constructed: transportState is declared after transportView, so it does not exist
// yet at that point.
AAX_HostStub::Instance::Instance(const ComponentDescription& component, AAX_CEffectParameters* effect,
                                 const InstanceSettings& settings)
    : description(component), parameters(effect), controller(std::make_unique<Controller>(*this)),
      transportView(std::make_unique<TransportView>(transportState)), blockCapacity(std::max(1, settings.maxBlock)),
      inPackets(kMidiCapacity), outPackets(kMidiCapacity), sampleRate(settings.sampleRate)
{
    // The stream keeps a raw pointer, so inPackets must keep its size for the life of the
    // instance.
    inStream.buffer = inPackets.data();
    // The input stem format sets the channel count for inputs and outputs alike. An absent
    // property reads as -1 and gives one channel.
    const bool stereo = description.property(kAAX_Property_InputStemFormat) == kAAX_StemFormat_Stereo;
    const int channels = stereo ? 2 : 1;
    bool sideChain = false;
    int numMeters = 0;
    // A first pass only counts, because the buffers must have their final size before their
    // addresses are taken.
    for (const auto& [index, field] : description.fields)
    {
        sideChain = sideChain || field.kind == kSideChainIn;
        if (field.kind == kMeters)
            numMeters += static_cast<int>(field.meterIDs.size());
    }
    const std::vector<float> silence(static_cast<std::size_t>(blockCapacity), 0.0f);
    // The sidechain is one extra buffer behind the main inputs: stereo with a sidechain gives
    // three, the sidechain at index 2.
    inputs.assign(static_cast<std::size_t>(channels + (sideChain ? 1 : 0)), silence);
    outputs.assign(static_cast<std::size_t>(channels), silence);
    // From here on the buffers must not be resized, since the context hands these addresses to the
    // render callback.
    for (auto& v : inputs)
        inputPointers.push_back(v.data());
    for (auto& v : outputs)
        outputPointers.push_back(v.data());
    // One float per meter ID. The vector must not grow afterwards, as the pointers refer to its
    // elements.
    meterValues.assign(static_cast<std::size_t>(numMeters), 0.0f);
    for (auto& m : meterValues)
        meterPointers.push_back(&m);

    // The second pass fills the context. Indices without a description keep the null pointer they
    // start with.
    for (const auto& [index, field] : description.fields)
    {
        switch (field.kind)
        {
        case kAudioIn: fields[index] = inputPointers.data(); break;
        case kAudioOut: fields[index] = outputPointers.data(); break;
        // The context holds the address, so beginRender only has to change the member for the
        // callback to see a new length.
        case kBufferLength: fields[index] = &bufferLength; break;
        case kSideChainIn: fields[index] = &sideChainIndex; break;
        case kMeters: fields[index] = meterPointers.data(); break;
        case kDataInPort:
        case kPrivateData:
        {
            std::vector<std::uint64_t>& block = blocks[index];
            // Bytes are rounded up to 8-byte words, plus one spare word. A size of 12 gives 19 / 8
            // = 2, plus 1, so 24 bytes; a size of 0 still gives one word and therefore a real
            // address.
            block.assign(static_cast<std::size_t>(std::max(0, field.size) + 7) / 8 + 1, 0);
            fields[index] = block.data();
            break;
        }
        case kMIDINode:
            midiNodes[index] = std::make_unique<MidiNode>(*this, field.midiType);
            // The context stores void pointers, so the node is converted to its interface first. A
            // callback that casts the pointer back to AAX_IMIDINode* then gets the right address.
            fields[index] = static_cast<AAX_IMIDINode*>(midiNodes[index].get());
            break;
        case kNoField: break;
        }
    }
}

AAX_HostStub::GuiSide& AAX_HostStub::Instance::guiSide()
{
    // Made on first use and then kept, so its record of calls covers the instance's whole life.
    if (!gui)
        gui = std::make_unique<GuiSide>(*parameters);
    return *gui;
}

AAX_Result AAX_HostStub::GuiSide::GetCustomData(AAX_CTypeID id, std::uint32_t size, void* data,
                                                std::uint32_t* written) const
{
    calls.push_back("get " + std::to_string(id));
    // The request's bytes travel to the processing side and the answer travels back.
    staging.assign(size, 0);
    // Null data is passed on as null below, so the effect can tell a missing buffer from an empty
    // one.
    if (data && size > 0)
        std::memcpy(staging.data(), data, size);
    std::uint32_t answered = 0;
    const AAX_Result result = processing.GetCustomData(id, size, data ? staging.data() : nullptr, &answered);
    // All size bytes go back, whatever the result or the answered count. Bytes the effect did not
    // touch return as the editor sent them.
    if (data && size > 0)
        std::memcpy(data, staging.data(), size);
    if (written)
        *written = answered;
    return result;
}

// The effect reads from the staging copy, which the next custom-data call overwrites, so it must
// not keep the pointer.
AAX_Result AAX_HostStub::GuiSide::SetCustomData(AAX_CTypeID id, std::uint32_t size, const void* data)
{
    calls.push_back("set " + std::to_string(id));
    staging.assign(size, 0);
    if (data && size > 0)
        std::memcpy(staging.data(), data, size);
    return processing.SetCustomData(id, size, data ? staging.data() : nullptr);
}

AAX_HostStub::Instance::~Instance()
{
    // The GUI side refers to the effect object and has to go before it. The controller and the
    // buffers are members, destroyed after this body, so they still exist while the effect
    // uninitializes and is deleted.
    gui.reset();
    if (initialized)
        parameters->Uninitialize();
    delete parameters;
}

// Once the Instance exists it owns the effect object, so every later failure cleans up simply by
// returning null.
std::unique_ptr<AAX_HostStub::Instance> AAX_HostStub::instantiate(int effect, int component, const InstanceSettings& settings)
{
    errorText.clear();
    if (effect < 0 || effect >= static_cast<int>(effectList.size()))
    {
        errorText = "no such effect";
        return nullptr;
    }
    const EffectDescription& e = effectList[static_cast<std::size_t>(effect)];
    if (component < 0 || component >= static_cast<int>(e.components.size()))
    {
        errorText = "no such component";
        return nullptr;
    }
    AAX_IObject* created = e.createParameters ? e.createParameters() : nullptr;
    auto* parameters = dynamic_cast<AAX_CEffectParameters*>(created);
    if (!parameters)
    {
        // An object of another class was created but has no owner yet, so it is deleted here. When
        // nothing was created this deletes null, which does nothing.
        delete created;
        errorText = "the create procedure made no effect";
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<Instance> instance(new Instance(e.components[static_cast<std::size_t>(component)], parameters, settings));
    const AAX_Result init = parameters->Initialize(instance->controller.get());
    // Set before the result is checked, so the destructor calls Uninitialize even when Initialize
    // reported a failure.
    instance->initialized = true;
    if (init != kAAX_Success)
    {
        errorText = "Initialize failed: " + std::to_string(init);
        return nullptr;
    }
    const AAX_Result reset = instance->resetFields();
    if (reset != kAAX_Success)
    {
        errorText = "ResetFieldData failed: " + std::to_string(reset);
        return nullptr;
    }
    return instance;
}

// Visits the blocks in ascending field order and stops at the first error, leaving later blocks
// without a reset. The host does not clear the memory itself; that is left to the effect.
AAX_Result AAX_HostStub::Instance::resetFields()
{
    for (const auto& [index, field] : description.fields)
    {
        if (field.kind != kPrivateData)
            continue;
        const AAX_Result r = parameters->ResetFieldData(index, fields[index], static_cast<std::uint32_t>(std::max(0, field.size)));
        if (r != kAAX_Success)
            return r;
    }
    return kAAX_Success;
}

AAX_Result AAX_HostStub::Instance::readChunk(AAX_CTypeID id, std::vector<std::uint8_t>& bytes)
{
    std::uint32_t size = 0;
    // When the size query fails, bytes keeps its earlier content.
    const AAX_Result sized = parameters->GetChunkSize(id, &size);
    if (sized != kAAX_Success)
        return sized;
    // Room for a terminating byte the effect may add; the header's size says what counts.
    bytes.assign(aaxChunkBytes(size) + 1, 0);
    const AAX_Result r = parameters->GetChunk(id, reinterpret_cast<AAX_SPlugInChunk*>(bytes.data()));
    // Drops the spare byte again. This happens even when GetChunk fails, so the result must be
    // checked before the bytes are used.
    bytes.resize(aaxChunkBytes(size));
    return r;
}

namespace
{
// A copy with room for the header even when bytes are fewer, 8-byte aligned.
std::vector<std::uint64_t> chunkCopy(const std::vector<std::uint8_t>& bytes)
{
    // Adding 8 before dividing leaves at least one zero byte behind the content. If 100 bytes is
    // the larger of the two sizes, 108 / 8 gives 13 words, or 104 bytes.
    std::vector<std::uint64_t> copy((std::max(bytes.size(), aaxChunkBytes(0)) + 8) / 8, 0);
    if (!bytes.empty())
        std::memcpy(copy.data(), bytes.data(), bytes.size());
    return copy;
}
} // namespace

AAX_Result AAX_HostStub::Instance::writeChunk(AAX_CTypeID id, const std::vector<std::uint8_t>& bytes)
{
    // Comes first so that the header can be read, and so that the subtraction below cannot wrap
    // around.
    if (bytes.size() < aaxChunkBytes(0))
        return kAAX_NullObject;
    std::vector<std::uint64_t> copy = chunkCopy(bytes);
    const auto* chunk = reinterpret_cast<const AAX_SPlugInChunk*>(copy.data());
    // The sign is tested before the conversion to an unsigned type. With 10 bytes behind the
    // header, a stated size of 10 passes and 11 is refused.
    if (chunk->fSize > 0 && static_cast<std::size_t>(chunk->fSize) > bytes.size() - aaxChunkBytes(0))
        return kAAX_Failed;
    // The chunk lies in a local copy, so the pointer is valid only during this call.
    return parameters->SetChunk(id, chunk);
}

AAX_Result AAX_HostStub::Instance::compareChunk(const std::vector<std::uint8_t>& bytes, bool* equal)
{
    // Unlike writeChunk this refuses nothing: fewer bytes than a header reach the effect filled up
    // with zeros.
    std::vector<std::uint64_t> copy = chunkCopy(bytes);
    return parameters->CompareActiveChunk(reinterpret_cast<const AAX_SPlugInChunk*>(copy.data()), equal);
}

float* AAX_HostStub::Instance::input(int channel)
{
    // The sidechain counts as an input, so its buffer is reached with the index after the last
    // main channel.
    return channel >= 0 && channel < numInputs() ? inputs[static_cast<std::size_t>(channel)].data() : nullptr;
}

float* AAX_HostStub::Instance::output(int channel)
{
    return channel >= 0 && channel < numOutputs() ? outputs[static_cast<std::size_t>(channel)].data() : nullptr;
}

// Appends a packet for the next render. Packets stay in the order queued and are not sorted by
// timestamp, so the caller must queue them in time order if the effect relies on it.
bool AAX_HostStub::Instance::queueMidi(std::uint32_t timestamp, std::uint8_t status, std::uint8_t data1, std::uint8_t data2)
{
    if (inStream.bufferSize >= inPackets.size())
        return false;
    AAX_CMidiPacket& p = inPackets[inStream.bufferSize++];
    p.timestamp = timestamp;
    // Program change and channel pressure carry one data byte, the others are given two. Status
    // 0xC5 masks to 0xC0 and gives length 2; 0x90 gives 3.
    p.length = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 2 : 3;
    p.data[0] = status;
    p.data[1] = data1;
    p.data[2] = data2;
    p.data[3] = 0;
    p.immediate = false;
    return true;
}

const void* AAX_HostStub::Instance::dataInPort(AAX_CFieldIndex field) const
{
    const auto f = description.fields.find(field);
    if (f == description.fields.end() || f->second.kind != kDataInPort)
        return nullptr;
    // The kind check above guarantees that the constructor made a block, so at does not throw
    // here.
    return blocks.at(field).data();
}

void* AAX_HostStub::Instance::privateData(AAX_CFieldIndex field, std::int32_t* size) const
{
    const auto f = description.fields.find(field);
    if (f == description.fields.end() || f->second.kind != kPrivateData)
        return nullptr;
    if (size)
        *size = f->second.size;
    // Callers get writable memory from a const method: it is the same block the render callback
    // works on, so a write changes the effect's state.
    return const_cast<std::uint64_t*>(blocks.at(field).data());
}

void AAX_HostStub::Instance::beginRender(int frames)
{
    // Each instance limits the length to its own capacity: with a maximum block of 512, a request
    // for 600 renders 512, and a negative one renders 0.
    bufferLength = std::clamp(frames, 0, blockCapacity);
}

void AAX_HostStub::Instance::endRender()
{
    // Resetting the count is enough to consume the queued packets; their storage is reused.
    inStream.bufferSize = 0;
    // Advances by the clamped length, not the requested one. Tempo, ticks, bars and beats stay as
    // the caller set them.
    transportState.sampleLocation += bufferLength;
}

void AAX_HostStub::render(Instance* const* batch, int count, int frames)
{
    if (!batch || count <= 0)
        return;
    void* contexts[64];
    // The first instance's callback serves the whole batch, which is why all instances must come
    // from the same component.
    const AAX_RenderProc proc = batch[0]->description.renderProc;
    // The pointer array on the stack holds 64 entries, so a larger batch takes several callback
    // calls: 150 instances run as 64, 64 and 22.
    for (int start = 0; start < count; start += 64)
    {
        const int n = std::min(64, count - start);
        for (int i = 0; i < n; ++i)
        {
            Instance* instance = batch[start + i];
            instance->beginRender(frames);
            contexts[i] = instance->fields;
        }
        // The callback receives the range as a begin and end pointer. Without a callback the
        // instances still consume their MIDI and move their sample location on.
        if (proc)
            proc(contexts, contexts + n);
        // Runs only after the callback has returned, because the callback reads the queued MIDI
        // and the sample location that endRender changes.
        for (int i = 0; i < n; ++i)
            batch[start + i]->endRender();
    }
}
