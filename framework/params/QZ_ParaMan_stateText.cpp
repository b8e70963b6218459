// The state text: an optional prefix line, the preset text and, when complex parameters were
// written, the data section ("$$$$" and the size of the records, then the records as encoded
// text). A data record is {magic "QZbc", int32 length, float minimum, float default, data} in
// the writing machine's byte order; readers recognise the other order by the magic.
// Host or GUI thread; the state buffer is reused by the next request.
#include "QZ_ParaMan.h"

#include "QZ_AudioMan.h"
#include "QZ_BinaryText.h"
#include "QZ_Filesystem.h"
#include "QZ_PresetName.h"
#include "QZ_STD.h"
#include "QZ_SaturatedInt.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace
{
constexpr int kStateSaveMessage = 76;
constexpr int kDumpSetting = 3;
constexpr char kSectionHeader[] = "\n\n// Section for ugly compressed binary Data\n// DON'T TOUCH THIS\n\n$$$$%d\n";
// The header with the widest count.
constexpr int kSectionHeaderRoom = sizeof kSectionHeader + 12;

std::int32_t reversed(std::int32_t word)
{
    std::uint32_t w;
    std::memcpy(&w, &word, 4);
    w = (w >> 24) | ((w >> 8) & 0xFF00u) | ((w << 8) & 0xFF0000u) | (w << 24);
    std::int32_t out;
    std::memcpy(&out, &w, 4);
    return out;
}

int recordLength(const QZ_ParameterInfo& info)
{
    return std::max(0, QZ_truncatedValue(info.maxValue));
}
} // namespace

char* QZ_ParaMan::reservePresetBuffer(int level, int bytes)
{
    if (presetBufferSizes[level] < bytes || !presetBuffers[level])
    {
        if (presetBuffers[level])
            QZ_FREE(presetBuffers[level]);
        presetBuffers[level] = static_cast<char*>(QZ_ALLOC(static_cast<std::size_t>(bytes)));
        presetBufferSizes[level] = bytes;
    }
    return presetBuffers[level];
}

const char* QZ_ParaMan::refuseExport()
{
    exportRefused = true;
    return nullptr;
}

const char* QZ_ParaMan::getStateInfo(int* sizeOut, bool /*flag*/, const char* prefixLine)
{
    if (sizeOut)
        *sizeOut = 0;
    exportRefused = false;
    if (!params_Info)
        return "";
    // Only what this save writes may leave a data record.
    if (dataRecordMarks.size() != static_cast<std::size_t>(numParams) && !exportMayGrow)
        return refuseExport();
    dataRecordMarks.assign(static_cast<std::size_t>(std::max(0, numParams)), 0);
    sendMessage(0, kStateSaveMessage, 0, nullptr);

    dataTotal = 0;
    int textLength = 0;
    createSetting(&QZ_ParaMan::countText, &textLength);
    const int total = dataTotal;
    const int prefixLength = prefixLine ? static_cast<int>(std::strlen(prefixLine)) + 1 : 0;
    const int room = (textLength + 1 + prefixLength + 3) & ~3;
    const int needed = room + (patchFormat != 0 ? 2 : 1) * total;
    // Four times the room asked for, and never less than the widest encoding of the records.
    const std::int64_t bytes = std::max<std::int64_t>(
        4 * static_cast<std::int64_t>(needed),
        static_cast<std::int64_t>(room) + kSectionHeaderRoom + encodedTextBound(total) + 2);
    // The scratch of the data records, below, is sized as the buffer is.
    const int scratchBytes = std::max(5 * total, 16384);
    const bool scratchFits = total <= 0 || (stateInfoLevel == 0 && presetBuffers[0] && presetBufferSizes[0] >= scratchBytes);
    if (!exportMayGrow && (!stateBuffer || stateBufferSize < bytes || !scratchFits))
    {
        sendMessage(0, kStateSaveMessage, 1, nullptr);
        return refuseExport();
    }
    if (!stateBuffer || stateBufferSize < bytes)
    {
        if (stateBuffer)
            QZ_FREE(stateBuffer);
        // Room to spare: a state that grows a little takes no new buffer.
        const std::int64_t grown = std::min<std::int64_t>(2 * bytes, std::max<std::int64_t>(bytes, INT32_MAX / 2));
        stateBuffer = static_cast<char*>(QZ_ALLOC(static_cast<std::size_t>(grown)));
        stateBufferSize = static_cast<int>(grown);
    }
    std::memset(stateBuffer, 0, static_cast<std::size_t>(stateBufferSize));

    if (prefixLine)
    {
        // One line: a name inside it cannot start another.
        QZ_PresetName::clean(stateBuffer, prefixLength, prefixLine);
        stateBuffer[prefixLength - 1] = '\n';
    }
    dataTotal = 0;
    createSetting(&QZ_ParaMan::appendText, stateBuffer + prefixLength);

    int size = needed;
    if (dataTotal > 0)
    {
        // While a load runs (a script may save), its level-0 buffer still holds its records.
        char* ownScratch = stateInfoLevel > 0 ? static_cast<char*>(QZ_ALLOC(static_cast<std::size_t>(scratchBytes))) : nullptr;
        char* records = ownScratch ? ownScratch : reservePresetBuffer(0, scratchBytes);
        const int recordBytes = collectBinaryChunks(records);
        char* header = stateBuffer + room - 1;
        const int headerLength = QZ_STD::snprintf(header, kSectionHeaderRoom, kSectionHeader, recordBytes);
        if (2 * needed - (room - 1 + headerLength) < dataTotal)
            QZ_STD::trace("WARNING! This may crash");
        const int encoded = encodeBinaryText(header + headerLength, reinterpret_cast<unsigned char*>(records), recordBytes);
        if (ownScratch)
            QZ_FREE(ownScratch);
        header[headerLength + encoded] = '\n';
        header[headerLength + encoded + 1] = '\0';
        // The text's terminator and padding become line ends: one text up to the data.
        for (int k = std::max(0, room - 9); k < room + 3; ++k)
            if (stateBuffer[k] == '\0')
                stateBuffer[k] = '\n';
        size = room + headerLength + encoded + 2;
    }
    if (sizeOut)
        *sizeOut = size;
    if (manager->getSetting(kDumpSetting) != 0)
        writeStateDump(stateBuffer, size);
    sendMessage(0, kStateSaveMessage, 1, nullptr);
    return stateBuffer;
}

int QZ_ParaMan::collectBinaryChunks(char* target)
{
    int used = 0;
    for (int i = 0; i < numParams; ++i)
    {
        QZ_ParameterInfo& info = params_Info[i];
        const std::size_t at = static_cast<std::size_t>(i);
        if (info.baseType() != k_complex || info.hasFlag(kPF_hidden | kPF_notSaved) || at >= dataRecordMarks.size() ||
            !dataRecordMarks[at])
            continue;
        dataRecordMarks[at] = 0;
        const std::int32_t header[2] = {kBinaryChunkMagic, recordLength(info)};
        const int length = header[1];
        char* record = target + used;
        std::memcpy(record, header, 8);
        std::memcpy(record + 8, &info.minValue, 4);
        std::memcpy(record + 12, &info.defaultValue, 4);
        if (const void* data = complexChunkData(info))
            std::memcpy(record + kBinaryChunkHeader, data, static_cast<std::size_t>(length));
        else
        {
            // An empty record keeps the later records at the indices the text gave them.
            QZ_STD::trace("dataPtr == NULL");
            std::memset(record + kBinaryChunkHeader, 0, static_cast<std::size_t>(length));
        }
        used += kBinaryChunkHeader + length;
    }
    return used;
}

void QZ_ParaMan::swapWords(void* data, int byteCount)
{
    auto* bytes = static_cast<char*>(data);
    for (int offset = 0; byteCount - offset >= 4; offset += 4)
    {
        std::int32_t word;
        std::memcpy(&word, bytes + offset, 4);
        word = reversed(word);
        std::memcpy(bytes + offset, &word, 4);
    }
}

char* QZ_ParaMan::findBinaryChunk(char* records, int recordBytes, int index, int* size, bool keepDataOrder)
{
    if (size)
        *size = 0;
    if (!records)
    {
        QZ_STD::trace("Binary Chunks are NULL!\n");
        return nullptr;
    }
    if (index < 0)
        return nullptr;
    int offset = 0;
    for (int r = 0;; ++r)
    {
        std::int32_t header[2] = {};
        const bool headerInside = recordBytes - offset >= kBinaryChunkHeader;
        if (headerInside)
        {
            std::memcpy(header, records + offset, 8);
            if (header[0] == reversed(kBinaryChunkMagic))
            {
                swapWords(records + offset, kBinaryChunkHeader);
                std::memcpy(header, records + offset, 8);
                const bool dataInside = header[1] >= 0 && header[1] <= recordBytes - offset - kBinaryChunkHeader;
                if (dataInside && !keepDataOrder)
                    swapWords(records + offset + kBinaryChunkHeader, header[1]);
            }
        }
        const int length = header[1];
        if (!headerInside || header[0] != kBinaryChunkMagic || length < 0 ||
            length > recordBytes - offset - kBinaryChunkHeader)
        {
            QZ_STD::trace("FOUND INVALID BINARY CHUNK #%d\n", r);
            return nullptr;
        }
        if (r == index)
        {
            if (size)
                *size = length;
            return records + offset + kBinaryChunkHeader;
        }
        offset += kBinaryChunkHeader + length;
    }
}

void QZ_ParaMan::writeStateDump(const char* state, int size)
{
    boost::shared_ptr<QZ_Filesystem> filesystem = manager->getFilesystem();
    const QZ_ProcessDescription* description = manager->getProcessDescription();
    char name[160];
    QZ_STD::snprintf(name, sizeof name, "/support/%s.%X.state.h", description->productName, description->pluginVersion);
    if (!filesystem)
    {
        QZ_STD::trace("can't do that file thing\n");
        return;
    }
    QZ_STD::trace("\n\nBINARY STATE\n\n");
    std::string text;
    char line[32 * 5 + 2];
    text.append(line, static_cast<std::size_t>(QZ_STD::snprintf(line, sizeof line, "int initStateSize = %d;\n\n", size)));
    text.append("char init_state[] = {\n");
    int n = 0;
    for (int i = 0; i < size; ++i)
    {
        if (i % 32 == 0)
        {
            text.append(line, static_cast<std::size_t>(n));
            n = 0;
            line[n++] = '\n';
        }
        n += QZ_STD::snprintf(line + n, static_cast<int>(sizeof line) - n, "%d,", static_cast<int>(static_cast<signed char>(state[i])));
    }
    text.append(line, static_cast<std::size_t>(n));
    text.append("\n};\n\n");
    // Whole or not at all: a failed write leaves the last dump as it was.
    if (!filesystem->save(path(name), text.data(), text.size()))
        QZ_STD::trace("can't do that file thing\n");
}
