// The AAX parameters object: the published host parameters, delay lines, chunks and custom data.
#include "QZ_AAX_Parameters.h"

#include "QZ_AudioMan.h"
#include "QZ_Guarded.h"
#include "QZ_HostNotice.h"
#include "QZ_ModuleRecord.h"
#include "QZ_ParaMan.h"
#include "QZ_PluginDefinitions.h"
#include "QZ_ProcessDescription.h"
#include "QZ_ProcessState.h"
#include "QZ_SampleDelay.h"
#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"
#include "QZ_Types.h"

#include <boost/thread/recursive_mutex.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <new>

namespace
{
QZ_AAX_Parameters::AudioManFactory audioManFactory = nullptr;

std::int64_t systemSeconds()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

QZ_AAX_Parameters::Clock secondsClock = &systemSeconds;

bool isIntegerType(int baseType)
{
    return baseType == k_integer || baseType == k_reference;
}
} // namespace

void QZ_AAX_Parameters::setAudioManFactory(AudioManFactory factory)
{
    audioManFactory = factory;
}

void QZ_AAX_Parameters::setClock(Clock inClock)
{
    secondsClock = inClock ? inClock : &systemSeconds;
}

QZ_AAX_Parameters::QZ_AAX_Parameters(const QZ_PluginDefinition& row)
    : pluginID(row.pluginID), productName(row.productName ? row.productName : "")
{
    QZ_ThreadCheck::markUiThread();
    QZ_STD::trace("inPlugDef name %s sub %s", productName, productName);
}

QZ_AAX_Parameters::~QZ_AAX_Parameters()
{
    // A host that never called Uninitialize still gets everything freed.
    QZ_STD::guarded("~QZ_AAX_Parameters", [&] {
        releaseDelayLines();
        if (audioMan)
            audioMan->setHostCallback(nullptr, nullptr);
        delete audioMan;
    });
}

const char* QZ_AAX_Parameters::parameterIdString(const QZ_ParameterInfo* record)
{
    static char buffer[32];
    QZ_STD::snprintf(buffer, sizeof buffer, "%x", record ? record->publishedIndex : 0);
    return buffer;
}

AAX_Result QZ_AAX_Parameters::EffectInit()
{
    return QZ_STD::guarded("EffectInit", kAAX_Failed, [&]() -> AAX_Result {
        QZ_STD::trace("EffectInit");
        QZ_STD::snprintf(masterBypassID, sizeof masterBypassID, "%s", kMasterBypassID);

        auto* bypass = new AAX_CParameter<bool>(masterBypassID, "Master Bypass", false, AAX_CBinaryTaperDelegate<bool>(),
                                                AAX_CBinaryDisplayDelegate<bool>("bypass", "on"), true);
        bypass->SetNumberOfSteps(2);
        mParameterManager.AddParameter(bypass);
        mPacketDispatcher.RegisterPacket(masterBypassID, kFieldBypass);

        if (!audioManFactory)
        {
            QZ_STD::trace("ALERT! EffectInit: no audio manager factory installed");
            return kAAX_NullObject;
        }
        audioMan = audioManFactory(pluginID);
        if (!audioMan)
            return kAAX_NullObject;
        audioMan->initialize();
        audioMan->setHostCallback(&QZ_AAX_Parameters::notify, this);
        audioMan->setHostName("Pro Tools");
        audioMan->setHostAPI("AAX");

        const QZ_ProcessDescription* description = audioMan->getProcessDescription();
        const int count = audioMan->getNumParameters(true);
        publishedByHost.assign(1, -1);
        hostByPublished.assign(static_cast<std::size_t>(count > 0 ? count : 0), -1);
        for (int p = 0; p < count; ++p)
        {
            const QZ_ParameterInfo* record = audioMan->getParameterInfo(p, true);
            if (!record || record->baseType() == k_meter)
                continue;
            char name[128];
            const QZ_ModuleRecord* module = audioMan->getModuleInfo(record->moduleIndex);
            if (description->editorFlag == 1 && module)
            {
                char shortName[sizeof module->shortName + 1] = {};
                std::memcpy(shortName, module->shortName, sizeof module->shortName);
                QZ_STD::snprintf(name, sizeof name, "%s:%s", shortName, record->name);
            }
            else
                QZ_STD::snprintf(name, sizeof name, "%s", record->name);
            const float value = audioMan->getParameterValue(p, true);
            const char* id = parameterIdString(record);
            AAX_IParameter* parameter = nullptr;
            if (isIntegerType(record->baseType()))
            {
                parameter = new AAX_CParameter<std::int32_t>(
                    id, name, static_cast<std::int32_t>(value),
                    AAX_CLinearTaperDelegate<std::int32_t, 1>(static_cast<std::int32_t>(record->minValue),
                                                              static_cast<std::int32_t>(record->maxValue)),
                    AAX_CNumberDisplayDelegate<std::int32_t, 2, 0>(), true);
                parameter->SetNumberOfSteps(static_cast<std::int32_t>(record->maxValue - record->minValue));
            }
            else
            {
                parameter = new AAX_CParameter<float>(id, name, value,
                                                      AAX_CLinearTaperDelegate<float, 0>(record->minValue, record->maxValue),
                                                      AAX_CNumberDisplayDelegate<float, 2, 0>(), true);
                parameter->SetNumberOfSteps(static_cast<std::int32_t>((record->maxValue - record->minValue) * 100.0f));
            }
            if (!mParameterManager.AddParameter(parameter))
                continue;
            hostByPublished[static_cast<std::size_t>(p)] = static_cast<int>(publishedByHost.size());
            publishedByHost.push_back(p);
        }

        guiChanges.resize(audioMan->getNumParameters(false));
        hostChanges.resize(audioMan->getNumParameters(false));
        handedValues.resize(audioMan->getNumParameters(false));

        QZ_STD::trace("adding sampleDelays");
        for (sampleDelay*& line : delayLines)
            line = new sampleDelay(kDelayLineLength);
        QZ_STD::trace("/ adding sampleDelays");

        reportLatency();
        audioMan->createBypassDelayLines();
        creationTime = secondsClock();
        QZ_STD::trace("done EffectInit");
        return kAAX_Success;
    });
}

void QZ_AAX_Parameters::releaseDelayLines()
{
    for (sampleDelay*& line : delayLines)
    {
        delete line;
        line = nullptr;
    }
}

AAX_Result QZ_AAX_Parameters::Uninitialize()
{
    return QZ_STD::guarded("Uninitialize", kAAX_Failed, [&]() -> AAX_Result {
        QZ_STD::trace("QZ_AAX_Parameters::Uninitialize  1 ");
        releaseDelayLines();
        if (audioMan)
        {
            audioMan->setHostCallback(nullptr, nullptr);
            if (audioMan->getNumInstances() <= 1)
                audioMan->saveMidiSettings();
            delete audioMan;
            audioMan = nullptr;
        }
        viewInterface = nullptr;
        QZ_STD::trace("QZ_AAX_Parameters::Uninitialize  2 ");
        const AAX_Result result = AAX_CEffectParameters::Uninitialize();
        QZ_STD::trace("QZ_AAX_Parameters::Uninitialize  3 ");
        return result;
    });
}

AAX_Result QZ_AAX_Parameters::UpdateParameterNormalizedValue(const char* id, double value, std::int32_t)
{
    return QZ_STD::guarded("UpdateParameterNormalizedValue", kAAX_Failed, [&]() -> AAX_Result {
        AAX_IParameter* parameter = mParameterManager.GetParameterByID(id);
        if (!parameter)
            return kAAX_InvalidParameterID;
        parameter->SetNormalizedValue(value);
        followEngineChanges();
        if (std::strcmp(id, masterBypassID) == 0)
            bypassPending.store(true);
        else if (audioMan)
        {
            int index = -1;
            const QZ_ParameterInfo* record =
                QZ_STD::parseHex(id, &index) > 0 ? audioMan->getParameterInfo(index, true) : nullptr;
            if (record)
            {
                // As the manager maps a normalized value.
                const float x = static_cast<float>(value);
                setEngineValue(record->ParamID, record->maxValue == record->minValue
                                                    ? record->minValue
                                                    : record->minValue + x * (record->maxValue - record->minValue));
                chunkDirty.fetch_add(1);
                if (record->flags & kFlagReloadAll)
                    UpdateParametersInHost();
            }
        }
        ++mNumPlugInChanges;
        return kAAX_Success;
    });
}

AAX_Result QZ_AAX_Parameters::GenerateCoefficients()
{
    return QZ_STD::guarded("GenerateCoefficients", kAAX_Failed, [&]() -> AAX_Result {
        followEngineChanges();
        if (!bypassPending.load())
            return kAAX_Success;
        AAX_IParameter* bypass = mParameterManager.GetParameterByID(masterBypassID);
        bool on = false;
        if (!bypass || !bypass->GetValueAsBool(&on))
            return kAAX_Success;
        const std::int32_t value = on ? 1 : 0;
        const AAX_CFieldIndex field = mPacketDispatcher.GetRegisteredField(masterBypassID);
        if (!mController || field < 0 || mController->PostPacket(field, &value, sizeof value) != kAAX_Success)
            return kAAX_NullObject;
        bypassPending.store(false);
        return kAAX_Success;
    });
}

AAX_Result QZ_AAX_Parameters::ResetFieldData(AAX_CFieldIndex field, void* data, std::uint32_t size)
{
    return QZ_STD::guarded("ResetFieldData", kAAX_Failed, [&]() -> AAX_Result {
        if (field == kFieldAudioMan)
        {
            QZ_STD::trace("ResetFieldData");
            if (!audioMan || !data)
                return kAAX_NullObject;
            audioMan->reset();
            // One audio manager pointer in every pointer-sized slot of the block.
            const std::uint32_t slots = size / sizeof(QZ_AudioMan*);
            QZ_STD::trace("QZ_AAX_Parameters::ResetFieldData AudioMen: %d", static_cast<int>(slots));
            QZ_AudioMan** slot = static_cast<QZ_AudioMan**>(data);
            for (std::uint32_t i = 0; i < slots; ++i)
                slot[i] = audioMan;
            float rate = 0.0f;
            if (mController && mController->GetSampleRate(&rate) == kAAX_Success && rate > 0.0f)
            {
                QZ_ProcessState* state = audioMan->getProcessState();
                const bool changed = state->sampleRate != rate;
                state->sampleRate = rate;
                state->sampleTime = 1.0f / rate;
                state->sampleRateD = rate;
                state->secondsPerSample = 1.0 / static_cast<double>(rate);
                state->sampleRateInt = static_cast<std::int64_t>(rate);
                // The modules must be prepared for the host's rate, not the one before.
                if (changed)
                    audioMan->reset();
            }
            return kAAX_Success;
        }
        if (field == kFieldBypassDelays)
        {
            QZ_STD::trace("inFieldIndex == eAlgFieldID_BypassDelays");
            if (!data)
                return kAAX_NullObject;
            const std::size_t bytes = std::min<std::size_t>(size, sizeof delayLines);
            std::memcpy(data, delayLines, bytes);
            return kAAX_Success;
        }
        QZ_STD::trace("ResetFieldData");
        return kAAX_InvalidFieldIndex;
    });
}

// --- chunks ------------------------------------------------------------------------------------------

AAX_Result QZ_AAX_Parameters::GetNumberOfChunks(std::int32_t* count) const
{
    if (!count)
        return kAAX_NullObject;
    *count = 1;
    return kAAX_Success;
}

AAX_Result QZ_AAX_Parameters::GetChunkIDFromIndex(std::int32_t index, AAX_CTypeID* id) const
{
    if (index != 0)
        return kAAX_InvalidChunkIndex;
    if (!id)
        return kAAX_NullObject;
    *id = kChunkID;
    return kAAX_Success;
}

AAX_Result QZ_AAX_Parameters::GetChunkSize(AAX_CTypeID id, std::uint32_t* size) const
{
    return QZ_STD::guarded("GetChunkSize", kAAX_Failed, [&]() -> AAX_Result {
        if (id != kChunkID)
            return kAAX_Success;
        if (!size || !audioMan)
            return kAAX_NullObject;
        const EngineHold engine(const_cast<QZ_AAX_Parameters&>(*this));
        const int bytes = audioMan->prepareStateInfo(nullptr);
        *size = static_cast<std::uint32_t>(bytes > 0 ? bytes : 0);
        return kAAX_Success;
    });
}

AAX_Result QZ_AAX_Parameters::GetChunk(AAX_CTypeID id, AAX_SPlugInChunk* chunk) const
{
    return QZ_STD::guarded("GetChunk", kAAX_Failed, [&]() -> AAX_Result {
        if (id != kChunkID)
            return kAAX_Success;
        if (!chunk || !audioMan)
            return kAAX_NullObject;
        QZ_STD::trace("GetChunk");
        const EngineHold engine(const_cast<QZ_AAX_Parameters&>(*this));
        int size = 0;
        const char* text = audioMan->fetchStateInfo(&size);
        if (!text || size < 0)
            size = 0;
        if (size > 0)
            std::memcpy(chunk->fData, text, static_cast<std::size_t>(size));
        chunk->fSize = size;
        chunk->fVersion = 1;
        chunk->fManufacturerID = kManufacturerID;
        chunk->fProductID = kPluginDefinitions[0].pluginID;
        chunk->fPlugInID = audioMan->getPluginID();
        chunk->fChunkID = kChunkID;
        QZ_STD::trace("/ GetChunk");
        return kAAX_Success;
    });
}

AAX_Result QZ_AAX_Parameters::SetChunk(AAX_CTypeID id, const AAX_SPlugInChunk* chunk)
{
    return QZ_STD::guarded("SetChunk", kAAX_Failed, [&]() -> AAX_Result {
        if (id != kChunkID)
            return kAAX_Success;
        if (!chunk || !audioMan)
            return kAAX_NullObject;
        if (chunk->fSize < 0)
        {
            QZ_STD::trace("Error! SetChunk: chunk size %d refused", static_cast<int>(chunk->fSize));
            return kAAX_Failed;
        }
        const bool inSong = secondsClock() - creationTime <= 0;
        if (inSong)
        {
            audioMan->getProcessDescription()->loadedWithSong = 1;
            QZ_STD::trace("IN SONG!");
        }
        {
            const EngineHold engine(*this);
            audioMan->setStateInfo(chunk->fData, chunk->fSize, inSong ? 1 : 0);
        }
        UpdateParametersInHost();
        chunkDirty.store(0);
        return kAAX_Success;
    });
}

AAX_Result QZ_AAX_Parameters::CompareActiveChunk(const AAX_SPlugInChunk* chunk, bool* isEqual) const
{
    if (!chunk || !isEqual)
        return kAAX_NullObject;
    if (chunk->fChunkID == kChunkID)
        *isEqual = chunkDirty.load() == 0;
    return kAAX_Success;
}

// --- values towards the host -------------------------------------------------------------------------

int QZ_AAX_Parameters::hostIndexOfPublished(int publishedIndex) const
{
    if (publishedIndex < 0 || publishedIndex >= static_cast<int>(hostByPublished.size()))
        return -1;
    return hostByPublished[static_cast<std::size_t>(publishedIndex)];
}

int QZ_AAX_Parameters::publishedIndexOfHost(int hostIndex) const
{
    if (hostIndex < 0 || hostIndex >= static_cast<int>(publishedByHost.size()))
        return -1;
    return publishedByHost[static_cast<std::size_t>(hostIndex)];
}

void QZ_AAX_Parameters::setHostValue(int hostIndex, const QZ_ParameterInfo& record, float value)
{
    AAX_IParameter* parameter = mParameterManager.GetParameter(hostIndex);
    if (!parameter)
        return;
    const int type = record.baseType();
    if (isIntegerType(type))
        parameter->SetValueWithInt32(static_cast<std::int32_t>(std::floor(value + 0.5f)));
    else if (type == k_float || type == k_meta)
        parameter->SetValueWithFloat(value);
}

void QZ_AAX_Parameters::UpdateParametersInHost()
{
    QZ_STD::trace("QZ_AAX_Parameters::UpdateParametersInHost()");
    const int n = mParameterManager.NumParameters();
    for (int host = 1; audioMan && host < n; ++host)
    {
        const int p = publishedIndexOfHost(host);
        const QZ_ParameterInfo* record = audioMan->getParameterInfo(p, true);
        if (record)
            setHostValue(host, *record, engineValue(record->ParamID));
    }
    QZ_STD::trace("/ QZ_AAX_Parameters::UpdateParametersInHost()");
}

void QZ_AAX_Parameters::reportLatency()
{
    if (!audioMan)
        return;
    const int latency = audioMan->getProcessDescription()->latency;
    QZ_STD::trace("%s AAX telling %s about %d samples latency", productName, audioMan->getHostName(), latency);
    if (mController)
        mController->SetSignalLatency(latency);
    for (sampleDelay* line : delayLines)
        if (line)
            line->set(latency);
}

int QZ_AAX_Parameters::notify(int type, int value, void* user)
{
    auto* self = static_cast<QZ_AAX_Parameters*>(user);
    if (!self)
        return 0;
    QZ_STD::guarded("notification", kAAX_Failed, [&]() -> AAX_Result {
        self->handleNotification(type, value);
        return kAAX_Success;
    });
    return 0;
}

void QZ_AAX_Parameters::handleNotification(int type, int value)
{
    if (!audioMan)
        return;
    switch (type)
    {
    case kHostBlockStarts:
        // audio thread, engine held
        renderThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
        handedValues.take([&](int index, float plain) { audioMan->setParameterValue(index, plain, false); });
        break;
    case kHostBlockEnded:
        // audio thread, engine held
        handedValues.publish([&](int index) { return audioMan->getParameterValue(index, false); });
        rendering.store(true, std::memory_order_release);
        break;
    case kHostParameterChanged:
    {
        const QZ_ParameterInfo* record = audioMan->getParameterInfo(value, false);
        if (!record)
            return;
        if (record->baseType() == k_complex)
        {
            if (auto* paraMan = dynamic_cast<QZ_ParaMan*>(audioMan->getParaMan()))
                paraMan->scheduleComplexParamNotification(value);
        }
        if (record->publishedIndex < 0)
            guiChanges.markParameter(value);
        else if (onRenderThread())
            hostChanges.markParameter(value); // the host's parameters are its own threads'
        else
        {
            const int host = hostIndexOfPublished(record->publishedIndex);
            if (host > 0)
                setHostValue(host, *record, audioMan->getParameterValue(value, false));
        }
        break;
    }
    case kHostProgramChanged:
        if (onRenderThread())
            hostReloadWanted.store(true, std::memory_order_release);
        else
            UpdateParametersInHost();
        guiChanges.markPresetChanged();
        break;
    case kHostLatencyChanged: reportLatency(); break;
    default: break;
    }
}

// --- the engine from host threads -------------------------------------------------------------

QZ_AAX_Parameters::EngineHold::EngineHold(QZ_AAX_Parameters& o) : owner(o)
{
    owner.audioMan->getProcessLock().lock();
    try
    {
        owner.handedValues.take([&](int index, float plain) { owner.audioMan->setParameterValue(index, plain, false); });
    }
    catch (...)
    {
        // No destructor runs for a constructor that throws: the lock must not stay held.
        owner.audioMan->getProcessLock().unlock();
        throw;
    }
}

QZ_AAX_Parameters::EngineHold::~EngineHold()
{
    owner.handedValues.publish([&](int index) { return owner.audioMan->getParameterValue(index, false); });
    owner.audioMan->getProcessLock().unlock();
}

void QZ_AAX_Parameters::setEngineValue(int index, float plain)
{
    if (!audioMan)
        return;
    if (rendering.load(std::memory_order_acquire))
    {
        handedValues.set(index, plain);
        return;
    }
    const EngineHold engine(*this);
    audioMan->setParameterValue(index, plain, false);
}

float QZ_AAX_Parameters::engineValue(int index) const
{
    if (rendering.load(std::memory_order_acquire))
        return handedValues.shown(index);
    return audioMan->getParameterValue(index, false);
}

bool QZ_AAX_Parameters::onRenderThread() const
{
    return renderThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void QZ_AAX_Parameters::followEngineChanges()
{
    if (!audioMan)
        return;
    if (hostReloadWanted.exchange(false, std::memory_order_acq_rel))
    {
        hostChanges.drainParameters([](int) {});
        UpdateParametersInHost();
        return;
    }
    hostChanges.drainParameters([&](int index) {
        const QZ_ParameterInfo* record = audioMan->getParameterInfo(index, false);
        const int host = record ? hostIndexOfPublished(record->publishedIndex) : -1;
        if (host > 0)
            setHostValue(host, *record, engineValue(index));
    });
}
