// The processing-side base of an AAX effect: the parameter manager (parameters in the host's
// order, found by id), the packet dispatcher (which parameter feeds which data-in port), the
// plug-in chunk record, and AAX_CEffectParameters, whose virtual calls the host makes on the
// effect. The host creates the effect through its create procedure, calls Initialize (which
// runs EffectInit), then the parameter, chunk, field and coefficient calls, and Uninitialize
// before it deletes it. Host threads only; nothing here runs in the render callback.
#pragma once

#include "AAX_Parameter.h"
#include "AAX_Roles.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Owns the parameters; index order is the order they were added.
class AAX_CParameterManager
{
public:
    // Takes ownership; a parameter whose id is already present is refused (and deleted).
    bool AddParameter(AAX_IParameter* parameter);
    void RemoveAllParameters();
    std::int32_t NumParameters() const { return static_cast<std::int32_t>(parameters.size()); }
    // Null when no parameter has the id or the index is outside.
    AAX_IParameter* GetParameterByID(const char* id) const;
    AAX_IParameter* GetParameter(std::int32_t index) const;
    // -1 when absent.
    std::int32_t GetParameterIndex(const char* id) const;

private:
    std::vector<std::unique_ptr<AAX_IParameter>> parameters;
    std::unordered_map<std::string, std::int32_t> byID;
};

// Which parameter's value goes to which data-in port of the algorithm.
class AAX_CPacketDispatcher
{
public:
    void RegisterPacket(const char* parameterID, AAX_CFieldIndex field);
    // -1 when the parameter feeds no port.
    AAX_CFieldIndex GetRegisteredField(const char* parameterID) const;
    void Clear() { packets.clear(); }

private:
    std::vector<std::pair<std::string, AAX_CFieldIndex>> packets;
};

// The plug-in chunk: a 56-byte header in host byte order, then fSize bytes of data.
struct AAX_SPlugInChunk
{
    std::int32_t fSize;
    std::int32_t fVersion;
    AAX_CTypeID fManufacturerID;
    AAX_CTypeID fProductID;
    AAX_CTypeID fPlugInID;
    AAX_CTypeID fChunkID;
    std::uint8_t fName[32];
    char fData[1]; // fSize bytes in the host's allocation
};

static_assert(offsetof(AAX_SPlugInChunk, fData) == 56, "the chunk data starts at byte 56");

// Bytes a host allocates for a chunk of dataSize bytes.
constexpr std::size_t aaxChunkBytes(std::uint32_t dataSize)
{
    return offsetof(AAX_SPlugInChunk, fData) + dataSize;
}

// What an effect's editor may call on the processing object: the custom-data channel (a 32-bit
// block id, a size and a buffer; written answers the bytes produced) and the host-recorded
// parameter gestures, by parameter id.
class AAX_IEffectParameters : public AAX_IObject
{
public:
    virtual AAX_Result GetCustomData(AAX_CTypeID id, std::uint32_t size, void* data,
                                     std::uint32_t* written) const = 0;
    virtual AAX_Result SetCustomData(AAX_CTypeID id, std::uint32_t size, const void* data) = 0;
    virtual AAX_Result TouchParameter(const char* id) = 0;
    virtual AAX_Result ReleaseParameter(const char* id) = 0;
    virtual AAX_Result SetParameterNormalizedValue(const char* id, double value) = 0;
    virtual AAX_Result GetParameterNormalizedValue(const char* id, double* value) const = 0;
};

class AAX_CEffectParameters : public AAX_IEffectParameters
{
public:
    AAX_CEffectParameters() = default;
    ~AAX_CEffectParameters() override = default;
    AAX_CEffectParameters(const AAX_CEffectParameters&) = delete;
    AAX_CEffectParameters& operator=(const AAX_CEffectParameters&) = delete;

    // Stores the controller (not owned) and runs EffectInit.
    virtual AAX_Result Initialize(AAX_IController* controller);
    // Drops the parameters and the controller.
    virtual AAX_Result Uninitialize();
    virtual AAX_Result EffectInit() { return kAAX_Success; }

    // The base sets the parameter's normalised value and counts the change.
    virtual AAX_Result UpdateParameterNormalizedValue(const char* id, double value, std::int32_t source);
    virtual AAX_Result GenerateCoefficients() { return kAAX_Success; }
    // The host hands every private-data block of the algorithm context here after creating it.
    virtual AAX_Result ResetFieldData(AAX_CFieldIndex field, void* data, std::uint32_t size);

    virtual AAX_Result GetNumberOfChunks(std::int32_t* count) const;
    virtual AAX_Result GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) const;
    virtual AAX_Result GetChunkSize(AAX_CTypeID id, std::uint32_t* size) const;
    virtual AAX_Result GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const;
    virtual AAX_Result SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk);
    virtual AAX_Result CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* isEqual) const;

    // The base has no custom data: nothing written, success.
    AAX_Result GetCustomData(AAX_CTypeID id, std::uint32_t size, void* data, std::uint32_t* written) const override;
    AAX_Result SetCustomData(AAX_CTypeID id, std::uint32_t size, const void* data) override;
    // Through the host's automation delegate when it has one; a set value without one is
    // applied at once. Unknown ids: kAAX_InvalidParameterID.
    AAX_Result TouchParameter(const char* id) override;
    AAX_Result ReleaseParameter(const char* id) override;
    AAX_Result SetParameterNormalizedValue(const char* id, double value) override;
    AAX_Result GetParameterNormalizedValue(const char* id, double* value) const override;

    std::int32_t GetNumberOfParameters() const { return mParameterManager.NumParameters(); }
    AAX_IParameter* GetParameter(const char* id) const { return mParameterManager.GetParameterByID(id); }
    AAX_IParameter* GetParameter(std::int32_t index) const { return mParameterManager.GetParameter(index); }
    const AAX_CPacketDispatcher& GetPacketDispatcher() const { return mPacketDispatcher; }
    AAX_IController* Controller() const { return mController; }
    // Changes the host has made since the effect was created.
    std::int32_t GetNumPlugInChanges() const { return mNumPlugInChanges; }

protected:
    AAX_CParameterManager mParameterManager;
    AAX_CPacketDispatcher mPacketDispatcher;
    AAX_IController* mController = nullptr;
    std::int32_t mNumPlugInChanges = 0;
};
