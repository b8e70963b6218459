// The VST 2 program file (".fxp") around a program chunk, the plug-in's preset text: a
// 60-byte header of big-endian fields ("CcnK", byte size, "FPCh", version 1, plug-in ID,
// plug-in version 1, published parameter count, a 28-byte program name, chunk size) and the
// chunk. The view interfaces of both VST formats write it for their native preset files; the
// preset loaders read it. Plain functions, any thread but the audio thread.
#pragma once

#include <cstdint>

class QZ_AudioMan;

namespace QZ_ProgramFile
{
inline constexpr int kHeaderSize = 60;
// The name field holds at most 27 characters and its terminator.
inline constexpr int kNameFieldSize = 28;

// The file image of chunk: a buffer from QZ_ALLOC (16-byte aligned) that the caller frees
// with QZ_FREE, and its size (chunkSize + 60) in sizeOut. presetName null or empty writes
// "init". Null (size 0) for a negative or oversized chunk.
char* write(const char* chunk, int chunkSize, std::uint32_t pluginID, int numParams, const char* presetName,
            int* sizeOut);

// The program file of the manager's current state (exported without header, not marked as
// saved); null and size 0 when there is no state.
char* createFxpChunk(QZ_AudioMan& manager, const char* presetName, int* sizeOut);

// Where a file's program chunk lies. A file shorter than the header is refused (traced).
// With the "CcnK" and "FPCh" marks the chunk is the header's chunk size, cut to what the
// file holds; without them everything after the header, as older files were read. False
// when there is nothing to import.
bool findChunk(const char* data, std::int64_t size, std::int64_t* offset, std::int64_t* length);
} // namespace QZ_ProgramFile
