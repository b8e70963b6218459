// The binary parameter chunk with which the MIDI program store keeps and recalls programs:
// records {uint16 length, uint16 index, data padded to 4 bytes}, the revision record
// {4, 0xFFFF, int32} first, a zero length last, native (little-endian) byte order. The chunk
// is written into the state buffer, which the preset writer shares; it is read on the audio
// thread when a program is selected, without allocating.
#include "QZ_ParaMan.h"

#include "QZ_AudioMan.h"
#include "QZ_EngineMessage.h"
#include "QZ_ParaMan_records.h"
#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace
{
// Index 0xFFFF carries the revision and 0xFFF1 to 0xFFFE are skipped on reading, so a parameter's
// record can be read back only while its index stays below 0xFFF1.
constexpr std::uint16_t kRevisionRecord = 0xFFFF;
constexpr std::uint16_t kFirstReserved = 0xFFF1;
constexpr std::uint16_t kLastReserved = 0xFFFE;
constexpr std::uint32_t kNotInChunk = kPF_hidden | kPF_notSaved | 0x8000u; // 0x8000: instance setting
constexpr int kEndRecordBytes = 4;
constexpr int kChunkMessage = QZ_EngineMessage::kStateLoad;

// Rounds up to a multiple of 4: a length of 5 takes 8 bytes and a length of 4 stays 4. The record
// header keeps the unpadded length, so the reader has to apply the same rounding to find the next
// record.
int padded(int length)
{
    return (length + 3) & ~3;
}
} // namespace

// The module's own storage is preferred, and getParameterData is asked only when there is none.
// Null, also for a missing manager or module, makes the walk leave the record out.
const void* QZ_ParaMan::complexChunkData(const QZ_ParameterInfo& info)
{
    QZ_AudioObject* module = manager ? manager->getModule(info.moduleIndex) : nullptr;
    if (!module) return nullptr;
    if (const void* storage = module->getParameterValuePointer(info.moduleParamIndex)) return storage;
    return module->getParameterData(info.moduleParamIndex);
}

// Runs twice for each chunk: with a null out it only adds up bytes, then it writes. Both passes
// must choose the same records, or the buffer sized by the first would not hold the second. It
// also overwrites the member currentModule, with which it asks once per run of one module's
// parameters whether that module is active.
int QZ_ParaMan::walkChunkRecords(char* out, int capacity)
{
    int used = 0;
    auto append = [&](int index, const void* data, int length)
    {
        const int bytes = kEndRecordBytes + padded(length);
        if (!out)
        {
            used += bytes;
            return;
        }
        if (bytes > capacity - used) return; // a smaller later record may still fit
        const auto length16 = static_cast<std::uint16_t>(length);
        const auto index16 = static_cast<std::uint16_t>(index);
        std::memcpy(out + used, &length16, 2);
        std::memcpy(out + used + 2, &index16, 2);
        std::memcpy(out + used + 4, data, static_cast<std::size_t>(length));
        std::memset(out + used + 4 + length, 0, static_cast<std::size_t>(padded(length) - length));
        used += bytes;
    };

    const std::int32_t chunkRevision = revision;
    append(kRevisionRecord, &chunkRevision, 4);
    currentModule = -1;
    bool moduleActive = true;
    for (int i = 0; i < numParams; ++i)
    {
        const QZ_ParameterInfo& info = params_Info[i];
        const int kind = info.baseType();
        if (kind == k_meter || info.hasFlag(kNotInChunk)) continue;
        if (info.moduleIndex != currentModule)
        {
            currentModule = info.moduleIndex;
            // A module that cannot be found keeps the previous answer.
            if (QZ_AudioObject* module = findByIndex(currentModule))
                moduleActive = module->isModulationUsed(currentModule);
        }
        if (!moduleActive) continue;
        if (kind == k_integer)
        {
            // Integers are stored as floats too, so applyChunkRecord can read the four numeric
            // kinds alike.
            const float value = block->values[i];
            append(i, &value, 4);
        }
        else if (kind == k_float || kind == k_meta || kind == k_reference)
        {
            const float value = getParameterValue(i, false);
            append(i, &value, 4);
        }
        else if (kind == k_complex)
        {
            const int length = static_cast<int>(info.maxValue);
            const void* data = complexChunkData(info);
            // The length must fit the 16-bit field, and a length of 0 would read as the end record
            // and hide everything behind it.
            if (data && length > 0 && length <= 0xFFFF) append(i, data, length);
        }
    }
    return used;
}

void* QZ_ParaMan::getParameterChunk(int* size)
{
    if (size) *size = 0;
    if (!params_Info || !block) return nullptr;
    // The program store copies the reported size plus the end record: the buffer always
    // holds both, zero-filled behind the records.
    const int needed = walkChunkRecords(nullptr, INT_MAX) + kEndRecordBytes;
    if (!stateBuffer || stateBufferSize < needed)
    {
        // The manager keeps the buffer and hands out the same pointer until more room is needed,
        // so a caller must have copied the chunk before the next call.
        if (stateBuffer) QZ_FREE(stateBuffer);
        // With the revision record alone the walk gives 8 bytes, the end record makes 12, and the
        // buffer is rounded up to 16.
        stateBufferSize = (needed + 15) & ~15;
        stateBuffer = static_cast<char*>(QZ_ALLOC(static_cast<std::size_t>(stateBufferSize)));
    }
    std::memset(stateBuffer, 0, static_cast<std::size_t>(stateBufferSize));
    const int used = walkChunkRecords(stateBuffer, stateBufferSize - kEndRecordBytes);
    if (size) *size = used;
    return stateBuffer;
}

void QZ_ParaMan::applyChunkRecord(int index, const unsigned char* data, int length)
{
    QZ_ThreadCheck::assertAudioThread();
    if (index == kRevisionRecord)
    {
        std::int32_t chunkRevision = 0;
        if (length >= 4)
        {
            std::memcpy(&chunkRevision, data, 4);
            setRevision(chunkRevision, false);
        }
        return;
    }
    if ((index >= kFirstReserved && index <= kLastReserved) || index >= numParams) return;
    const QZ_ParameterInfo& info = params_Info[index];
    if (info.hasFlag(kPF_locked)) return;
    const int kind = info.baseType();
    if (kind == k_integer || kind == k_float || kind == k_meta || kind == k_reference)
    {
        if (length < 4) return;
        float value = 0.0f;
        std::memcpy(&value, data, 4);
        setParameterValue(index, value, 44100.0f, true);
    }
    else if (kind == k_complex)
    {
        const int room = static_cast<int>(info.maxValue);
        // A longer record is cut to the parameter's size, and a shorter one passes its own length.
        if (room > 0) setParameterValueComplex(index, data, length < room ? length : room);
    }
}

void QZ_ParaMan::setParameterChunk(const void* chunk, int size)
{
    QZ_ThreadCheck::assertAudioThread();
    sendMessage(0, kChunkMessage, 0, nullptr);
    // Restored at the end instead of cleared, so a chunk applied inside another bulk load leaves
    // that load's flag set.
    const bool wasBulkLoad = bulkLoad;
    bulkLoad = true;
    if (block)
    {
        for (int j = 0; j < block->queueCount; ++j)
            block->smoothers[block->queue[j]].stepsLeft = 0;
        if (block->queueCount > 0) block->queueCount = 0;
    }
    if (chunk && params_Info)
    {
        const auto* bytes = static_cast<const unsigned char*>(chunk);
        int position = 0;
        // The last record may lack its padding: with 9 bytes left and a length of 5 the position
        // moves on by 12, the remainder becomes -3 and the loop ends.
        while (size - position >= kEndRecordBytes)
        {
            std::uint16_t length = 0;
            std::uint16_t index = 0;
            std::memcpy(&length, bytes + position, 2);
            std::memcpy(&index, bytes + position + 2, 2);
            if (length == 0) break;
            if (length > size - position - kEndRecordBytes)
            {
                QZ_STD::trace("ALERT! parameter chunk record %d runs past the chunk end",
                              static_cast<int>(index));
                break;
            }
            applyChunkRecord(index, bytes + position + kEndRecordBytes, length);
            position += kEndRecordBytes + padded(length);
        }
    }
    dropSmoothingQueue();
    bulkLoad = wasBulkLoad;
    sendMessage(0, kChunkMessage, QZ_CoreRecords::kRevision, nullptr);
}
