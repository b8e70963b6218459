// The NKS preset file: its RIFF chunks, reading and writing.
#include "NKS_File.h"

#include "QZ_Exception.h"
#include "QZ_FileSaver.h"
#include "QZ_PlatformFiles.h"
#include "QZ_PlatformUtf8.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace
{
// Moves the four chunks of an NKS preset between a RIFF container and an NKS_Data object. Slots 0
// to 3 index both kChunks and versions, so the two must keep the same order. read checks the size
// of each chunk before it loads the body, then hands the payload to a chunk class or, for the last
// slot, to the raw state buffer. write does the reverse into chunks that must already exist, which
// createChunks provides, and saveWhole then puts the finished file at its path.
struct ChunkSlot
{
    const char* name;
    std::uint32_t id;
};
constexpr ChunkSlot kChunks[4] = {
    {"NISI", NKS_chunkId("NISI")},
    {"NICA", NKS_chunkId("NICA")},
    {"PLID", NKS_chunkId("PLID")},
    {"PCHK", NKS_chunkId("PCHK")},
};
// The slot whose payload is copied as raw bytes; the other three go through a MsgPackChunk.
constexpr int kPluginChunk = 3;
constexpr std::size_t kVersionSize = 4;

// The size test adds 8 because a RIFF header's size leaves out the identifier and the size field
// themselves: a 100-byte file announces 92. A new container has no file to compare with and skips
// that test.
void checkContainer(RIFF::File* riff)
{
    if (riff == nullptr)
        throw NullPointerException("NULL pointer reference to RIFF::File object");
    if (riff->GetListType() != NKS_File::kFormType)
        throw FormatException("Not a NKS file");
    // The RIFF layer walks its chunk list by the header's size and does not stop at the end
    // of the file: a file that claims more than it holds is refused before any walk.
    if (!riff->IsNew() && riff->GetSize() + 8 > riff->GetCurrentFileSize())
        throw FormatException("Broken NKS file (RIFF size beyond the end of the file)");
}

// Only builds the exception; the caller throws it. Slot 0 with "missing" gives "Broken NKS file
// (missing NISI chunk)".
FormatException brokenFile(int slot, const char* what)
{
    return FormatException(std::string("Broken NKS file (") + what + " " + kChunks[slot].name + " chunk)");
}
} // namespace

NKS_File::NKS_File(RIFF::File* inRiff, NKS_Data* inData) : riff(inRiff), data(inData)
{
    if (data == nullptr)
        throw NullPointerException("NULL pointer reference to NKS_Data object");
    checkContainer(riff);
}

// Chunks already present are left alone, so a second call adds nothing. The one-byte body is a
// placeholder: read would refuse it as shorter than a version, and write resizes it.
void NKS_File::createChunks(RIFF::File* riff)
{
    checkContainer(riff);
    for (const ChunkSlot& chunk : kChunks)
        if (riff->GetSubChunk(chunk.id) == nullptr)
            riff->AddSubChunk(chunk.id, 1);
}

RIFF::Chunk* NKS_File::findChunk(int slot) const
{
    RIFF::Chunk* chunk = riff->GetSubChunk(kChunks[slot].id);
    if (chunk == nullptr)
        throw brokenFile(slot, "missing");
    return chunk;
}

std::string NKS_File::readPluginState(const std::string& diskPath)
{
    try
    {
        RIFF::File riff(diskPath);
        NKS_Data data;
        NKS_File file(&riff, &data);
        file.read();
        if (!data.pluginChunkData || data.pluginChunkSize <= 0)
            return std::string();
        // The bytes are copied out because data, which owns them, ends with this block.
        return std::string(data.pluginChunkData, static_cast<std::size_t>(data.pluginChunkSize));
    }
    catch (RIFF::Exception& e)
    {
        // Only RIFF errors are translated here; format and msgpack errors pass through unchanged.
        throw QZ_Exception(e.Message);
    }
}

void NKS_File::read()
{
    for (int slot = 0; slot < 4; ++slot)
    {
        RIFF::Chunk* chunk = findChunk(slot);
        // The lower limit is tested before the subtraction because the size is unsigned: 3 - 4
        // would wrap to a huge number. The upper limit lets the payload size fit the int used
        // below.
        const RIFF::file_offset_t size = chunk->GetSize();
        // A body that claims more than the file holds, or less than its version, is broken;
        // neither is loaded.
        if (size < kVersionSize || size - kVersionSize > static_cast<RIFF::file_offset_t>(INT_MAX) ||
            (!riff->IsNew() && size > riff->GetCurrentFileSize()))
            throw brokenFile(slot, "bad size of");
        const auto* body = static_cast<const unsigned char*>(chunk->LoadChunkData());
        if (body == nullptr)
            throw brokenFile(slot, "unreadable");
        // Low byte first, so the bytes 01 00 00 00 give 1 whatever the machine's byte order.
        // Widening each byte before the shift keeps the top one from overflowing a signed int.
        versions[slot] = static_cast<std::uint32_t>(body[0]) | static_cast<std::uint32_t>(body[1]) << 8 |
                         static_cast<std::uint32_t>(body[2]) << 16 | static_cast<std::uint32_t>(body[3]) << 24;
        const char* payload = reinterpret_cast<const char*>(body) + kVersionSize;
        const int payloadSize = static_cast<int>(size - kVersionSize);
        if (slot == kPluginChunk)
        {
            data->setPluginChunkData(payload, payloadSize);
        }
        else
        {
            std::stringstream stream;
            stream.write(payload, payloadSize);
            MsgPackChunk* target = slot == 0   ? static_cast<MsgPackChunk*>(&data->soundInfo)
                                   : slot == 1 ? static_cast<MsgPackChunk*>(&data->controllerAssignments)
                                               : static_cast<MsgPackChunk*>(&data->pluginInfo);
            target->parse(stream, 0, payloadSize);
        }
        // The body belongs to the chunk and must not be used after this. Both branches have taken
        // their own copy by now.
        chunk->ReleaseChunkData();
    }
}

// The target path is touched only after all four chunks are filled, so a failure in the loop
// leaves it as it was. The container itself may then hold a mix of new and old chunks.
void NKS_File::write(std::string path, QZ_FileSaver::Existing existing)
{
    for (int slot = 0; slot < 4; ++slot)
    {
        RIFF::Chunk* chunk = findChunk(slot);
        std::string payload;
        if (slot == kPluginChunk)
        {
            // Without state bytes the payload stays empty, and the chunk holds just its four
            // version bytes.
            if (data->pluginChunkData != nullptr && data->pluginChunkSize > 0)
                payload.assign(data->pluginChunkData, static_cast<std::size_t>(data->pluginChunkSize));
        }
        else
        {
            std::stringstream stream;
            MsgPackChunk* source = slot == 0   ? static_cast<MsgPackChunk*>(&data->soundInfo)
                                   : slot == 1 ? static_cast<MsgPackChunk*>(&data->controllerAssignments)
                                               : static_cast<MsgPackChunk*>(&data->pluginInfo);
            source->write(stream);
            payload = stream.str();
        }
        // Resizing comes before loading so that the buffer has room for the version and the whole
        // payload.
        chunk->Resize(payload.size() + kVersionSize);
        auto* body = static_cast<unsigned char*>(chunk->LoadChunkData());
        if (body == nullptr)
            throw brokenFile(slot, "unwritable");
        // Mirrors read with the low byte first: version 258 becomes 02 01 00 00.
        const std::uint32_t version = versions[slot];
        for (std::size_t i = 0; i < kVersionSize; ++i)
            body[i] = static_cast<unsigned char>(version >> (8 * i));
        if (!payload.empty())
            std::memcpy(body + kVersionSize, payload.data(), payload.size());
    }
    saveWhole(path, existing);
}

void NKS_File::saveWhole(const std::string& path, QZ_FileSaver::Existing existing)
{
    // The RIFF layer writes only to a file of its own, unchecked: it writes into a private
    // temporary file, which must then hold the whole RIFF its header announces, and only those
    // bytes go to path, through the file saver.
    char16_t folder[1024];
    if (QZ_Platform::getPrivateTempFolder(folder, 1024) != 0)
        throw FormatException("NKS file not saved: no temporary folder");
    // For "/a/x.nksf" the temporary name is ".x.nksf.riff" in the private folder. A path without a
    // slash is used whole.
    const std::size_t slash = path.rfind('/');
    const std::string temporary =
        QZ_Platform::utf16ToUtf8(folder) + "/." + path.substr(slash == std::string::npos ? 0 : slash + 1) + ".riff";
    std::string bytes;
    // The temporary file is removed on both ways out. The handler catches everything because
    // RIFF::Exception is no std::exception, and it rethrows so that the caller still sees the
    // error.
    try
    {
        riff->Save(temporary);
        std::ifstream in(temporary, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    catch (...)
    {
        std::remove(temporary.c_str());
        throw;
    }
    std::remove(temporary.c_str());
    // Going through unsigned char stops a byte such as 0xF0 from being sign-extended, which would
    // spoil the combined size below.
    const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])); };
    // The length test must come first, since the later ones read up to byte 7. A 100-byte file has
    // to announce 92; the 64-bit 8 keeps the sum from wrapping for sizes near 4 GiB.
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 ||
        (byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24) + 8ull != bytes.size())
        throw FormatException("NKS file not saved: the RIFF layer wrote " + std::to_string(bytes.size()) +
                              " bytes that do not make the whole file");
    // The one step that touches path. The saver receives existing, so the choice between replacing
    // and keeping a file is made there, and its reason goes into the exception.
    if (std::string reason; !QZ_FileSaver::save(path, bytes.data(), bytes.size(), existing, &reason))
        throw FormatException("NKS file not saved: " + path + ": " + reason);
}
