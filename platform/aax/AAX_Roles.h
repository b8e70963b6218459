// The AAX host roles the adapter talks to, declared by us with the numbers the adapter needs:
// result codes, four-character ids, property ids, the algorithm's MIDI packets and streams,
// the MIDI-node and transport interfaces, the controller, and the description interfaces a
// host hands to GetEffectDescriptions. There is no AAX host on Linux: the host stub
// (AAX_HostStub.h) implements these roles for the tests and the renderer.
//
// Threads: description and controller calls come from host threads; MIDI nodes and the
// transport are read on the audio thread inside a render call.
#pragma once

#include <cstdint>

using AAX_Result = std::int32_t;
using AAX_CTypeID = std::uint32_t;
using AAX_CFieldIndex = std::int32_t;

// Result codes. kAAX_Failed is ours: an adapter call that caught a failure answers it.
enum : AAX_Result
{
    kAAX_Success = 0,
    kAAX_Failed = -20000,
    kAAX_InvalidParameterID = -20001,
    kAAX_NullObject = -20004,
    kAAX_IncorrectSize = -20008, // a data block of the wrong size for its id
    kAAX_InvalidChunkIndex = -20006,
    kAAX_InvalidFieldIndex = -20025,
};

// The 32-bit value whose big-endian characters spell the code.
constexpr AAX_CTypeID aaxFourCC(const char (&code)[5])
{
    return (AAX_CTypeID(std::uint8_t(code[0])) << 24) | (AAX_CTypeID(std::uint8_t(code[1])) << 16) |
           (AAX_CTypeID(std::uint8_t(code[2])) << 8) | AAX_CTypeID(std::uint8_t(code[3]));
}

// Component property ids.
enum AAX_Property : std::int32_t
{
    kAAX_Property_ManufacturerID = 11,
    kAAX_Property_ProductID = 12,
    kAAX_Property_PlugInID_Native = 13,
    kAAX_Property_InputStemFormat = 51,
    kAAX_Property_OutputStemFormat = 52,
    kAAX_Property_60 = 60,   // set to 1 on every component
    kAAX_Property_116 = 116, // set to 1 on components with a sidechain input
    kAAX_Property_MeterType = 200,
    kAAX_Property_MeterOrientation = 201,
};

enum : std::uint32_t
{
    kAAX_StemFormat_Mono = 1,
    kAAX_StemFormat_Stereo = 0x00010002,
};

enum : std::int32_t
{
    kAAX_MeterType_Input = 0,
    kAAX_MeterType_Output = 1,
    kAAX_MeterOrientation_Default = 0,
};

// Effect category bits.
enum : std::uint32_t
{
    kAAX_Category_EQ = 0x0001,
    kAAX_Category_Dynamics = 0x0002,
    kAAX_Category_Reverb = 0x0008,
    kAAX_Category_Delay = 0x0010,
    kAAX_Category_Modulation = 0x0020,
    kAAX_Category_Harmonic = 0x0040,
    kAAX_Category_SWGenerators = 0x0800,
};

enum AAX_MIDINodeType : std::int32_t
{
    kAAX_MIDINode_LocalInput = 0,
    kAAX_MIDINode_LocalOutput = 1,
    kAAX_MIDINode_Transport = 2,
};

enum AAX_ProcPtrID : std::int32_t
{
    kAAX_ProcPtr_CreateEffectParameters = 0,
    kAAX_ProcPtr_CreateEffectGUI = 1,
};

// Every object a create procedure makes; the host deletes it through this base.
class AAX_IObject
{
public:
    virtual ~AAX_IObject() = default;
};

using AAX_CreateProc = AAX_IObject* (*)();
// The render callback: the batch of instance contexts [first, last).
using AAX_RenderProc = void (*)(void* const* first, void* const* last);

// --- MIDI --------------------------------------------------------------------------------------
struct AAX_CMidiPacket
{
    std::uint32_t timestamp; // samples from the start of the render call
    std::uint32_t length;    // bytes of data used, 1..4
    std::uint8_t data[4];
    bool immediate;
};

struct AAX_CMidiStream
{
    std::uint32_t bufferSize; // packets in buffer
    AAX_CMidiPacket* buffer;
};

class AAX_ITransport
{
public:
    virtual ~AAX_ITransport() = default;
    virtual AAX_Result GetCurrentTempo(double* quartersPerMinute) const = 0;
    virtual AAX_Result GetCurrentMeter(std::int32_t* numerator, std::int32_t* denominator) const = 0;
    virtual AAX_Result GetCurrentTickPosition(std::int64_t* ticks) const = 0;
    virtual AAX_Result GetTicksPerQuarter(std::uint32_t* ticks) const = 0;
    virtual AAX_Result GetCurrentNativeSampleLocation(std::int64_t* sampleLocation) const = 0;
    // Bar and beat counted from 1, and the ticks into the beat, at a sample location.
    virtual AAX_Result GetBarBeatPosition(std::int32_t* bars, std::int32_t* beats, std::int64_t* displayTicks,
                                          std::int64_t sampleLocation) const = 0;
};

class AAX_IMIDINode
{
public:
    virtual ~AAX_IMIDINode() = default;
    virtual AAX_CMidiStream* GetNodeBuffer() = 0;                     // audio thread
    virtual AAX_Result PostMIDIPacket(const AAX_CMidiPacket* packet) = 0; // audio thread
    virtual AAX_ITransport* GetTransport() = 0;                        // audio thread
};

// --- the host's side of one instance ------------------------------------------------------------
// The host's automation of one instance: the editor's gestures and the values they set, which
// the host records and hands back through UpdateParameterNormalizedValue.
class AAX_IAutomationDelegate
{
public:
    virtual ~AAX_IAutomationDelegate() = default;
    virtual AAX_Result PostTouchRequest(const char* parameterID) = 0;
    virtual AAX_Result PostSetValueRequest(const char* parameterID, double normalizedValue) = 0;
    virtual AAX_Result PostReleaseRequest(const char* parameterID) = 0;
};

class AAX_IController
{
public:
    virtual ~AAX_IController() = default;
    // Null when the host automates nothing.
    virtual AAX_IAutomationDelegate* GetAutomationDelegate() { return nullptr; }
    virtual AAX_Result GetSampleRate(float* rate) const = 0;
    virtual AAX_Result SetSignalLatency(std::int32_t samples) = 0;
    // Sends a data packet to a data-in port of the algorithm.
    virtual AAX_Result PostPacket(AAX_CFieldIndex field, const void* data, std::uint32_t size) = 0;
};

// --- description -----------------------------------------------------------------------------------
class AAX_IPropertyMap
{
public:
    virtual ~AAX_IPropertyMap() = default;
    virtual AAX_Result AddProperty(std::int32_t property, std::int64_t value) = 0;
    // False when the property was never added.
    virtual bool GetProperty(std::int32_t property, std::int64_t* value) const = 0;
};

class AAX_IComponentDescriptor
{
public:
    virtual ~AAX_IComponentDescriptor() = default;
    virtual AAX_Result Clear() = 0;
    virtual AAX_Result AddAudioIn(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddAudioOut(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddAudioBufferLength(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddSideChainIn(AAX_CFieldIndex field) = 0;
    virtual AAX_Result AddMeters(AAX_CFieldIndex field, const AAX_CTypeID* meterIDs, std::uint32_t count) = 0;
    virtual AAX_Result AddDataInPort(AAX_CFieldIndex field, std::uint32_t size) = 0;
    virtual AAX_Result AddMIDINode(AAX_CFieldIndex field, AAX_MIDINodeType type, const char* name,
                                   std::uint32_t channelMask) = 0;
    virtual AAX_Result AddPrivateData(AAX_CFieldIndex field, std::int32_t size) = 0;
    // Owned by the descriptor.
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    virtual AAX_Result AddProcessProc_Native(AAX_RenderProc proc, AAX_IPropertyMap* properties) = 0;
};

class AAX_IEffectDescriptor
{
public:
    virtual ~AAX_IEffectDescriptor() = default;
    // Owned by the effect descriptor.
    virtual AAX_IComponentDescriptor* NewComponentDescriptor() = 0;
    virtual AAX_Result AddComponent(AAX_IComponentDescriptor* component) = 0;
    virtual AAX_Result AddName(const char* name) = 0;
    virtual AAX_Result AddCategory(std::uint32_t category) = 0;
    virtual AAX_Result AddProcPtr(AAX_CreateProc proc, AAX_ProcPtrID id) = 0;
    virtual AAX_IPropertyMap* NewPropertyMap() = 0;
    virtual AAX_Result AddMeterDescription(AAX_CTypeID id, const char* name, AAX_IPropertyMap* properties) = 0;
};

class AAX_ICollection
{
public:
    virtual ~AAX_ICollection() = default;
    // Owned by the collection; null when the host has none to give.
    virtual AAX_IEffectDescriptor* NewDescriptor() = 0;
    virtual AAX_Result AddEffect(const char* effectID, AAX_IEffectDescriptor* effect) = 0;
    virtual AAX_Result SetManufacturerName(const char* name) = 0;
    virtual AAX_Result AddPackageName(const char* name) = 0;
    virtual AAX_Result SetPackageVersion(std::uint32_t version) = 0;
};
