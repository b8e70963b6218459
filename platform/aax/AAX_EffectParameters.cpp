// The AAX processing side: parameters, chunks and custom data.
#include "AAX_EffectParameters.h"

#include <cstring>

bool AAX_CParameterManager::AddParameter(AAX_IParameter* parameter)
{
    std::unique_ptr<AAX_IParameter> owned(parameter);
    if (!owned || byID.count(owned->Identifier()))
        return false;
    byID.emplace(owned->Identifier(), NumParameters());
    parameters.push_back(std::move(owned));
    return true;
}

void AAX_CParameterManager::RemoveAllParameters()
{
    byID.clear();
    parameters.clear();
}

AAX_IParameter* AAX_CParameterManager::GetParameterByID(const char* id) const
{
    return GetParameter(GetParameterIndex(id));
}

AAX_IParameter* AAX_CParameterManager::GetParameter(std::int32_t index) const
{
    if (index < 0 || index >= NumParameters())
        return nullptr;
    return parameters[static_cast<std::size_t>(index)].get();
}

std::int32_t AAX_CParameterManager::GetParameterIndex(const char* id) const
{
    if (!id)
        return -1;
    const auto found = byID.find(id);
    return found == byID.end() ? -1 : found->second;
}

void AAX_CPacketDispatcher::RegisterPacket(const char* parameterID, AAX_CFieldIndex field)
{
    if (parameterID)
        packets.emplace_back(parameterID, field);
}

AAX_CFieldIndex AAX_CPacketDispatcher::GetRegisteredField(const char* parameterID) const
{
    if (!parameterID)
        return -1;
    for (const auto& packet : packets)
        if (packet.first == parameterID)
            return packet.second;
    return -1;
}

AAX_Result AAX_CEffectParameters::GetCustomData(AAX_CTypeID, std::uint32_t, void*, std::uint32_t* written) const
{
    if (written)
        *written = 0;
    return kAAX_Success;
}

AAX_Result AAX_CEffectParameters::SetCustomData(AAX_CTypeID, std::uint32_t, const void*)
{
    return kAAX_Success;
}

AAX_Result AAX_CEffectParameters::TouchParameter(const char* id)
{
    if (!GetParameter(id))
        return kAAX_InvalidParameterID;
    AAX_IAutomationDelegate* automation = mController ? mController->GetAutomationDelegate() : nullptr;
    return automation ? automation->PostTouchRequest(id) : kAAX_Success;
}

AAX_Result AAX_CEffectParameters::ReleaseParameter(const char* id)
{
    if (!GetParameter(id))
        return kAAX_InvalidParameterID;
    AAX_IAutomationDelegate* automation = mController ? mController->GetAutomationDelegate() : nullptr;
    return automation ? automation->PostReleaseRequest(id) : kAAX_Success;
}

AAX_Result AAX_CEffectParameters::SetParameterNormalizedValue(const char* id, double value)
{
    if (!GetParameter(id))
        return kAAX_InvalidParameterID;
    if (AAX_IAutomationDelegate* automation = mController ? mController->GetAutomationDelegate() : nullptr)
        return automation->PostSetValueRequest(id, value);
    return UpdateParameterNormalizedValue(id, value, 0);
}

AAX_Result AAX_CEffectParameters::GetParameterNormalizedValue(const char* id, double* value) const
{
    const AAX_IParameter* parameter = GetParameter(id);
    if (!parameter)
        return kAAX_InvalidParameterID;
    if (!value)
        return kAAX_NullObject;
    *value = parameter->GetNormalizedValue();
    return kAAX_Success;
}

AAX_Result AAX_CEffectParameters::Initialize(AAX_IController* controller)
{
    mController = controller;
    return EffectInit();
}

AAX_Result AAX_CEffectParameters::Uninitialize()
{
    mPacketDispatcher.Clear();
    mParameterManager.RemoveAllParameters();
    mController = nullptr;
    return kAAX_Success;
}

AAX_Result AAX_CEffectParameters::UpdateParameterNormalizedValue(const char* id, double value, std::int32_t)
{
    AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
    if (!parameter)
        return kAAX_InvalidParameterID;
    parameter->SetNormalizedValue(value);
    ++mNumPlugInChanges;
    return kAAX_Success;
}

AAX_Result AAX_CEffectParameters::ResetFieldData(AAX_CFieldIndex, void* data, std::uint32_t size)
{
    if (data && size)
        std::memset(data, 0, size);
    return kAAX_Success;
}

AAX_Result AAX_CEffectParameters::GetNumberOfChunks(std::int32_t* count) const
{
    if (!count)
        return kAAX_NullObject;
    *count = 0;
    return kAAX_Success;
}

AAX_Result AAX_CEffectParameters::GetChunkIDFromIndex(std::int32_t, AAX_CTypeID*) const
{
    return kAAX_InvalidChunkIndex;
}

AAX_Result AAX_CEffectParameters::GetChunkSize(AAX_CTypeID, std::uint32_t*) const
{
    return kAAX_InvalidChunkIndex;
}

AAX_Result AAX_CEffectParameters::GetChunk(AAX_CTypeID, AAX_SPlugInChunk*) const
{
    return kAAX_InvalidChunkIndex;
}

AAX_Result AAX_CEffectParameters::SetChunk(AAX_CTypeID, const AAX_SPlugInChunk*)
{
    return kAAX_InvalidChunkIndex;
}

AAX_Result AAX_CEffectParameters::CompareActiveChunk(const AAX_SPlugInChunk*, bool* isEqual) const
{
    if (isEqual)
        *isEqual = true;
    return kAAX_Success;
}
