// Reading and writing VST 2 program files (".fxp") around a program chunk.
#include "QZ_ProgramFile.h"

#include "QZ_AudioMan.h"
#include "QZ_STD.h"

#include <cstring>

namespace
{
// Four characters without a terminating NUL, so this mark and the next are copied and compared
// with an explicit length of 4.
constexpr char kChunkMagic[4] = {'C', 'c', 'n', 'K'};
constexpr char kOpaqueProgramMagic[4] = {'F', 'P', 'C', 'h'};
// The largest chunk whose file size still fits a 32-bit signed size.
constexpr int kMaxChunk = 0x7FFFFFFF - QZ_ProgramFile::kHeaderSize;

// Shifting takes the bytes from the value itself, so the result doesn't depend on the machine's
// byte order: 60 is stored as 00 00 00 3C.
void putBigEndian(char* at, std::uint32_t value)
{
    at[0] = static_cast<char>(value >> 24);
    at[1] = static_cast<char>(value >> 16);
    at[2] = static_cast<char>(value >> 8);
    at[3] = static_cast<char>(value);
}

std::uint32_t getBigEndian(const char* at)
{
    // Plain char may be signed; a byte of 0x80 or more would then sign-extend and overwrite the
    // higher bytes of the result.
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | std::uint32_t(b[3]);
}
} // namespace

namespace QZ_ProgramFile
{
char* write(const char* chunk, int chunkSize, std::uint32_t pluginID, int numParams, const char* presetName,
            int* sizeOut)
{
    if (sizeOut)
        *sizeOut = 0;
    // Tested before the header size is added, so the sum below can't overflow an int. A null chunk
    // is accepted when its size is 0.
    if (chunkSize < 0 || chunkSize > kMaxChunk || (chunkSize > 0 && !chunk))
        return nullptr;
    const int size = chunkSize + kHeaderSize;
    auto* file = static_cast<char*>(QZ_ALLOC(static_cast<std::size_t>(size)));
    if (!file)
        return nullptr;
    std::memset(file, 0, kHeaderSize);
    std::memcpy(file, kChunkMagic, 4);
    // The size field leaves out the first 8 bytes, the mark and the field itself: a 100-byte chunk
    // makes a 160-byte file and stores 152.
    putBigEndian(file + 4, static_cast<std::uint32_t>(chunkSize + 52));
    std::memcpy(file + 8, kOpaqueProgramMagic, 4);
    putBigEndian(file + 12, 1);
    putBigEndian(file + 16, pluginID);
    putBigEndian(file + 20, 1);
    putBigEndian(file + 24, static_cast<std::uint32_t>(numParams));
    const char* name = (presetName && presetName[0] != '\0') ? presetName : "init";
    // Copies at most 27 characters; the last byte of the field keeps its zero from the memset, so
    // a longer name is cut but still terminated.
    std::strncpy(file + 28, name, kNameFieldSize - 1);
    putBigEndian(file + 56, static_cast<std::uint32_t>(chunkSize));
    if (chunkSize > 0)
        std::memcpy(file + kHeaderSize, chunk, static_cast<std::size_t>(chunkSize));
    if (sizeOut)
        *sizeOut = size;
    return file;
}

char* createFxpChunk(QZ_AudioMan& manager, const char* presetName, int* sizeOut)
{
    if (sizeOut)
        *sizeOut = 0;
    int size = 0;
    const char* state = manager.getStateInfo(&size, false, nullptr);
    if (!state || size < 0)
        return nullptr;
    return write(state, size, manager.getPluginID(), manager.getNumParameters(true), presetName, sizeOut);
}

bool findChunk(const char* data, std::int64_t size, std::int64_t* offset, std::int64_t* length)
{
    if (offset)
        *offset = 0;
    if (length)
        *length = 0;
    if (!data || size < kHeaderSize)
    {
        QZ_STD::trace("Error! program file too short (%d bytes)", static_cast<int>(size < 0 ? 0 : size));
        return false;
    }
    std::int64_t found = size - kHeaderSize;
    if (std::memcmp(data, kChunkMagic, 4) == 0 && std::memcmp(data + 8, kOpaqueProgramMagic, 4) == 0)
    {
        // Widened from unsigned, so a huge declared size stays positive and can't pass the test
        // below. In a 100-byte file 40 bytes follow the header: a declared 25 gives 25, a declared
        // 500 leaves 40.
        const std::int64_t declared = getBigEndian(data + 56);
        if (declared < found)
            found = declared;
    }
    if (offset)
        *offset = kHeaderSize;
    if (length)
        *length = found;
    // A file of just the header returns false, though offset is already 60.
    return found > 0;
}
} // namespace QZ_ProgramFile
