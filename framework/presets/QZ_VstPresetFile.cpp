// Reading a VST 3 preset file held in memory: header, chunk list, component state.
#include "QZ_VstPresetFile.h"

#include "QZ_STD.h"

#include <cstring>

namespace
{
// Indexes a preset held in memory and finds the plug-in state inside one of its chunks.
// readChunkList has to succeed first: it keeps the caller's pointer and size, follows the header
// to the chunk list and stores the entries that pass the range check. getEntry then searches those
// entries, and componentState turns one into an offset and length past its inner header. No chunk
// data is copied, so results are positions in the caller's buffer.
constexpr char kFileId[4] = {'V', 'S', 'T', '3'};
constexpr char kListId[4] = {'L', 'i', 's', 't'};
constexpr char kWrapperId[4] = {'V', 's', 't', 'W'};
constexpr std::int64_t kWrapperHeader = 176;
constexpr std::int64_t kPlainHeader = 4;
constexpr int kListOffsetAt = 40;

std::uint64_t readLittleEndian(const char* at, int bytes)
{
    // Unsigned bytes keep values from 0x80 up from being sign-extended. Going from the last byte
    // down, 34 12 00 00 gives 0, 0, 0x12, then 0x1234.
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | b[i];
    return value;
}

// A 64-bit field as the signed size the file format declares; anything above the signed
// range is negative and so refused by the range checks.
std::int64_t readSize(const char* at)
{
    const std::uint64_t raw = readLittleEndian(at, 8);
    return raw > static_cast<std::uint64_t>(INT64_MAX) ? -1 : static_cast<std::int64_t>(raw);
}

// Whether [offset, offset + length) lies inside a file of size bytes.
bool inside(std::int64_t offset, std::int64_t length, std::int64_t size)
{
    // Subtracting instead of adding offset and length avoids overflow with huge values from the
    // file. With size 100, offset 90 accepts length 10 but not 11.
    return offset >= 0 && length >= 0 && offset <= size && length <= size - offset;
}
} // namespace

bool QZ_VstPresetFile::readChunkList(const char* fileData, std::int64_t fileSize)
{
    data = fileData;
    size = fileSize;
    // Reset before any check, so a failed read leaves no entries from an earlier file.
    entryCount = 0;
    if (!fileData || fileSize < kHeaderSize || std::memcmp(fileData, kFileId, 4) != 0)
    {
        QZ_STD::trace("Error! no VST 3 preset header (%d bytes)", static_cast<int>(fileSize < 0 ? 0 : fileSize));
        return false;
    }
    const std::int64_t listAt = readSize(fileData + kListOffsetAt);
    if (!inside(listAt, kListHeaderSize, fileSize) || std::memcmp(fileData + listAt, kListId, 4) != 0)
    {
        QZ_STD::trace("Error! VST 3 preset chunk list outside the file");
        return false;
    }
    // A count above the signed 32-bit range turns negative here and is refused below.
    const auto declared = static_cast<std::int32_t>(readLittleEndian(fileData + listAt + 4, 4));
    // Whole entries that fit after the list header: a list at 900 in a 1000-byte file has room for
    // (1000 - 900 - 8) / 20 = 4.
    const std::int64_t room = (fileSize - listAt - kListHeaderSize) / kEntrySize;
    if (declared < 0 || declared > room || declared > kMaxEntries)
    {
        QZ_STD::trace("Error! VST 3 preset chunk list of %d entries does not fit", static_cast<int>(declared));
        return false;
    }
    for (int i = 0; i < declared; ++i)
    {
        const char* at = fileData + listAt + kListHeaderSize + static_cast<std::int64_t>(i) * kEntrySize;
        Entry entry{};
        std::memcpy(entry.id, at, 4);
        entry.offset = readSize(at + 4);
        entry.size = readSize(at + 12);
        if (!inside(entry.offset, entry.size, fileSize))
        {
            QZ_STD::trace("Error! VST 3 preset chunk %d lies outside the file", i);
            continue;
        }
        entries[entryCount++] = entry;
    }
    return true;
}

const QZ_VstPresetFile::Entry* QZ_VstPresetFile::getEntry(const char id[4]) const
{
    // With duplicate ids the first kept entry in list order wins.
    for (int i = 0; i < entryCount; ++i)
        if (std::memcmp(entries[i].id, id, 4) == 0)
            return &entries[i];
    return nullptr;
}

bool QZ_VstPresetFile::componentState(const Entry& entry, std::int64_t* offset, std::int64_t* length) const
{
    *offset = 0;
    *length = 0;
    if (!inside(entry.offset, entry.size, size))
        return false;
    const bool wrapped = entry.size >= 4 && std::memcmp(data + entry.offset, kWrapperId, 4) == 0;
    const std::int64_t skip = wrapped ? kWrapperHeader : kPlainHeader;
    // An entry exactly as long as its header is refused too. A wrapped entry of 200 bytes at
    // offset 48 yields offset 224 and length 24.
    if (entry.size <= skip)
    {
        QZ_STD::trace("Error! VST 3 preset component state of %d bytes holds no state", static_cast<int>(entry.size));
        return false;
    }
    *offset = entry.offset + skip;
    *length = entry.size - skip;
    return true;
}
