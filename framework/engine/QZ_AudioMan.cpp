#include "QZ_AudioMan.h"

#include "QZ_CircuitObject.h"
#include "QZ_ModSourceInfo.h"
#include "QZ_ModuleRecord.h"
#include "QZ_ParameterInterface.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"
#include "QZ_Types.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr int kChunkFloats = 64;

// Bounded copy: cuts and terminates.
void copyText(char* target, const char* source, int capacity)
{
    QZ_STD::snprintf(target, capacity, "%s", source);
}

std::size_t align16(std::size_t bytes)
{
    return (bytes + 15) & ~std::size_t{15};
}
} // namespace

QZ_AudioMan::QZ_AudioMan(QZ_ObjectHost* host, int inNumInternalChannels, int inNumMatrixSlots)
    : QZ_Object(host), numInternalChannels(inNumInternalChannels), numMatrixSlots(inNumMatrixSlots)
{
    messageMask = 1;
    QZ_STD::trace("Win32");
    if (!host)
    {
        ownObjectHost = new QZ_ObjectHost(100, "AudioHost");
        setHost(ownObjectHost);
    }
}

QZ_AudioMan::~QZ_AudioMan()
{
    delete mainCircuit;
    if (moduleRecords)
        QZ_FREE(moduleRecords);
    if (moduleTable)
        QZ_FREE(moduleTable);
    if (processBlock)
        QZ_FREE(processBlock);
    if (QZ_InstanceRec* record = getInstanceRecord())
    {
        record->instanceCount -= 1;
        if (record->instanceCount <= 0)
            QZ_STD::trace("QZ_InstanceRecs[ i ].preferences == NULL: %d", record->preferences == nullptr ? 1 : 0);
    }
    if (ownObjectHost)
    {
        setHost(nullptr);
        delete ownObjectHost;
    }
}

void QZ_AudioMan::setHostCallback(HostCallback callback, void* userData)
{
    hostCallback = callback;
    hostCallbackData = userData;
}

int QZ_AudioMan::notifyHost(int type, int value)
{
    if (!hostCallback || initState != 2)
        return 0;
    return hostCallback(type, value, hostCallbackData);
}

void QZ_AudioMan::setMidiLearnParameter(int index)
{
    midiLearnParameters[0] = index;
    numMidiLearnParameters = 1;
}

void QZ_AudioMan::addMidiLearnParameter(int index)
{
    if (numMidiLearnParameters < 8)
        midiLearnParameters[numMidiLearnParameters++] = index;
}

void QZ_AudioMan::setSetting(int index, int value)
{
    if (index < 0 || index >= 6)
        return;
    settings[index] = value;
    if (index == 0 && value == 1)
        description.editorFlag = 1;
    if (index == 4 && processState)
        processState->smoothingMode = value;
}

int QZ_AudioMan::getSetting(int index)
{
    return (index >= 0 && index < 6) ? settings[index] : 0;
}

QZ_InstanceRec* QZ_AudioMan::getInstanceRecord()
{
    if (pluginID == 0)
        return nullptr;
    QZ_InstanceRec* records = QZ_InstanceRecs::table();
    for (int i = 0; i < QZ_InstanceRecs::kCount; ++i)
        if (records[i].pluginID == pluginID)
            return &records[i];
    return nullptr;
}

void QZ_AudioMan::setPluginID(std::uint32_t id)
{
    pluginID = id;
    QZ_InstanceRec* records = QZ_InstanceRecs::table();
    for (int i = 0; i < QZ_InstanceRecs::kCount; ++i)
        if (records[i].pluginID == id)
        {
            records[i].instanceCount += 1;
            return;
        }
    for (int i = 0; i < QZ_InstanceRecs::kCount; ++i)
        if (records[i].pluginID == 0)
        {
            records[i].pluginID = id;
            records[i].instanceCount = 1;
            return;
        }
}

void QZ_AudioMan::addModule(QZ_AudioObject* object)
{
    if (!mainCircuit)
    {
        mainCircuit = new QZ_CircuitObject(this, "main: Main Loop Circuit", numInternalChannels, 0);
        mainCircuit->setHost(getHost());
    }
    mainCircuit->addChild(object);
    if (QZ_ObjectHost* objectHost = getHost())
        object->setHost(objectHost);
    if (!paraMan)
        if (auto* parameters = dynamic_cast<QZ_ParameterInterface*>(object))
            paraMan = parameterTarget = parameters;
}

void QZ_AudioMan::setHostName(const char* name)
{
    QZ_STD::trace("HOST '%s'", name);
    copyText(hostName, name, 128);
}

void QZ_AudioMan::setHostAPI(const char* name)
{
    QZ_STD::trace("API '%s'", name);
    copyText(hostAPI, name, 128);
}

void QZ_AudioMan::setXYDimensions(int pads, int slots)
{
    numXYPads = pads;
    numXYSlots = slots;
}

const char* QZ_AudioMan::getModuleName(int moduleIndex)
{
    QZ_AudioObject* module = getModule(moduleIndex);
    return module ? module->typeName() : nullptr;
}

QZ_AudioObject* QZ_AudioMan::findModule(const char* name)
{
    for (int i = 0; i < numModuleRecords; ++i)
        if (std::strcmp(moduleRecords[i].longName, name) == 0 || std::strcmp(moduleRecords[i].shortName, name) == 0)
            return getModule(moduleRecords[i].index);
    return nullptr;
}

QZ_AudioObject* QZ_AudioMan::getModule(int moduleIndex)
{
    if (!moduleTable || !processState || moduleIndex < 0 || moduleIndex >= processState->numModules)
        return nullptr;
    return moduleTable[moduleIndex];
}

int QZ_AudioMan::getNumParameters(bool published)
{
    if (!paraMan)
        return 0;
    return published ? paraMan->getPublishedCount() : paraMan->getParameterCount();
}

QZ_ParameterInfo* QZ_AudioMan::getParameterInfo(int index, bool published)
{
    if (!paraMan || !paraMan->getParameterTable())
        return nullptr;
    if (published)
        index = paraMan->mapPublishedIndex(index);
    if (index < 0 || index >= paraMan->getParameterCount())
        return nullptr;
    return &paraMan->getParameterTable()[index];
}

QZ_ModuleRecord* QZ_AudioMan::getModuleInfo(int moduleIndex)
{
    if (moduleIndex < 0 || moduleIndex >= numModuleRecords)
        return nullptr;
    return &moduleRecords[moduleIndex];
}

QZ_ModuleRecord* QZ_AudioMan::getModuleInfo(const char* shortName)
{
    for (int i = 0; i < numModuleRecords; ++i)
        if (std::strncmp(moduleRecords[i].shortName, shortName, sizeof moduleRecords[i].shortName) == 0)
            return &moduleRecords[i];
    return nullptr;
}

void QZ_AudioMan::setParameterValue(int index, float value, bool published)
{
    if (!parameterTarget)
        return;
    if (published)
        index = parameterTarget->mapPublishedIndex(index);
    const QZ_ParameterInfo* info = getParameterInfo(index, false);
    if (!info)
        return;
    const int kind = info->baseType();
    if (kind == k_integer || kind == k_reference)
        value = std::floor(value + 0.5f);
    if (kind == k_meter)
    {
        QZ_STD::trace("type = k_meter!");
        return;
    }
    if (value != parameterTarget->getParameterValue(index, false))
        parameterTarget->setParameterValue(index, value, processState ? processState->sampleRate : 44100.0f, false);
}

int QZ_AudioMan::findParameterByModulePort(int moduleIndex, int port)
{
    QZ_AudioObject* module = getModule(moduleIndex);
    if (!module || port < 0 || port >= module->getNumParameters())
        return -1;
    return module->getParameterOffset() + port;
}

float QZ_AudioMan::getParameterValue(int index)
{
    return parameterTarget ? parameterTarget->getParameterValue(index, false) : 0.0f;
}

float QZ_AudioMan::nextRandom(float lo, float hi)
{
    // Signed seeds with arithmetic shifts, done in unsigned arithmetic to keep the sequence.
    auto step = [](std::int32_t seed, std::uint32_t factor) {
        const std::uint32_t low = static_cast<std::uint32_t>(seed) & 0xFFFFu;
        const std::uint32_t high = static_cast<std::uint32_t>(seed >> 16);
        return static_cast<std::int32_t>(low * factor + high);
    };
    randomSeedA = step(randomSeedA, 36969u);
    randomSeedB = step(randomSeedB, 18000u);
    const std::uint32_t bits = ((static_cast<std::uint32_t>(randomSeedA) << 16) + static_cast<std::uint32_t>(randomSeedB)) & 0x7FFFFFu;
    float unit;
    const std::uint32_t pattern = bits | 0x3F800000u;
    std::memcpy(&unit, &pattern, sizeof unit);
    return lo + (hi - lo) * (unit - 1.0f);
}

float QZ_AudioMan::getInputLevel(int channel)
{
    levelHold = kLevelHold;
    return (channel >= 0 && channel < 16) ? levels[channel] : 0.0f;
}

float QZ_AudioMan::getOutputLevel(int channel)
{
    levelHold = kLevelHold;
    return (channel >= 0 && channel < 16) ? levels[16 + channel] : 0.0f;
}

void QZ_AudioMan::layoutModules()
{
    if (!mainCircuit)
        return;
    int counter = 1;
    sendMessage(0, 7, 0, &counter);
    numModBuffers = counter;
    counter = 1;
    sendMessage(0, 6, 0, &counter);
    numModSources = counter;
    counter = 0;
    sendMessage(0, 20, 0, &counter);
    numCircuits = counter;

    const int workChannels = description.channelsPerBus * (description.inputBusses + description.outputBusses) +
                             numInternalChannels;
    const int voiceBytes = mainCircuit->computeVoiceDataSize();
    const int globalBytes = mainCircuit->computeGlobalDataSize();
    std::size_t bytes = align16(sizeof(QZ_ProcessState));
    const std::size_t modBufferOffset = bytes;
    bytes += align16(sizeof(float) * 16 * static_cast<std::size_t>(numModBuffers + 1));
    const std::size_t workOffset = bytes;
    bytes += sizeof(float) * kChunkFloats * static_cast<std::size_t>(workChannels);
    // Four rows per bus channel; circuits keep a fading child's dry signal there.
    const int busChannels = description.channelsPerBus * (description.inputBusses + description.outputBusses);
    const std::size_t rowOffset = bytes;
    bytes += sizeof(float) * kChunkFloats * 4 * static_cast<std::size_t>(busChannels > 0 ? busChannels : 1);
    const std::size_t matrixOffset = bytes;
    bytes += align16(sizeof(QZ_ModMatrixSlot) * static_cast<std::size_t>(numMatrixSlots));
    const std::size_t circuitOffset = bytes;
    const std::size_t circuitInts =
        3 * static_cast<std::size_t>(numCircuits) + 2 * static_cast<std::size_t>(numCircuits * numMatrixSlots);
    bytes += align16(sizeof(std::int32_t) * circuitInts);
    const std::size_t modTableOffset = bytes;
    bytes += align16(sizeof(std::int32_t) * static_cast<std::size_t>(numModBuffers + 1));
    const std::size_t voiceOffset = bytes;
    bytes += static_cast<std::size_t>(voiceBytes) + static_cast<std::size_t>(globalBytes) + 256;
    blockBytes = static_cast<int>(bytes);

    processBlock = QZ_ALLOC(bytes + 16);
    std::memset(processBlock, 0, bytes + 16);
    char* base = reinterpret_cast<char*>(align16(reinterpret_cast<std::size_t>(processBlock)));
    processState = reinterpret_cast<QZ_ProcessState*>(base);
    QZ_ProcessState& state = *processState;
    state.sampleRate = 44100.0f;
    state.modBuffers = reinterpret_cast<float*>(base + modBufferOffset);
    state.workArea = reinterpret_cast<float*>(base + workOffset);
    state.rowArea = reinterpret_cast<float*>(base + rowOffset);
    state.matrixSlots = reinterpret_cast<QZ_ModMatrixSlot*>(base + matrixOffset);
    auto* circuitTables = reinterpret_cast<std::int32_t*>(base + circuitOffset);
    state.circuitModules = circuitTables;
    state.applyCounts = circuitTables + numCircuits;
    state.applyLists = state.applyCounts + numCircuits;
    state.restoreCounts = state.applyLists + numCircuits * numMatrixSlots;
    state.restoreLists = state.restoreCounts + numCircuits;
    state.modBufferTable = reinterpret_cast<std::int32_t*>(base + modTableOffset);
    state.numModBuffers = numModBuffers;
    state.numModSources = numModSources;
    state.numInternalChannels = numInternalChannels;
    state.numMatrixSlots = numMatrixSlots;
    state.numCircuits = numCircuits;
    state.pluginVersion = description.pluginVersion;
    state.smoothingMode = 2;
    for (int m = 0; m < numMatrixSlots; ++m)
        state.matrixSlots[m].target = -1;

    char* voiceCursor = base + voiceOffset;
    char* globalCursor = voiceCursor + voiceBytes;
    mainCircuit->assignMemory(&voiceCursor, &globalCursor, processState);

    counter = 0;
    sendMessage(0, 9, 0, &counter);
    state.numModules = counter;
    moduleTable = static_cast<QZ_AudioObject**>(QZ_ALLOC(sizeof(QZ_AudioObject*) * static_cast<std::size_t>(counter)));
    sendMessage(0, 10, 0, moduleTable);
    state.moduleTable = moduleTable;

    QZ_MidiEventChain** midiCursor = &nextMidiReceiver;
    mainCircuit->collectMidiReceivers(&midiCursor);
    state.firstMidiReceiver = nextMidiReceiver;
    QZ_AudioObject** voiceEventCursor = &voiceEventReceivers;
    mainCircuit->collectVoiceEventReceivers(&voiceEventCursor);
    state.firstVoiceEventReceiver = voiceEventReceivers;

    numModuleRecords = state.numModules;
    moduleRecords = static_cast<QZ_ModuleRecord*>(QZ_ALLOC(sizeof(QZ_ModuleRecord) * static_cast<std::size_t>(numModuleRecords)));
    std::memset(moduleRecords, 0, sizeof(QZ_ModuleRecord) * static_cast<std::size_t>(numModuleRecords));
    sendMessage(2, 5, 0, moduleRecords);

    state.QuartersPerBar = 4.0f;
    state.tempo = 120.0;
    sendMessage(2, 21, 0, state.circuitModules);
}
