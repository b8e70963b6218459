// Reads the whole of an open text file into a zero-terminated buffer from the tracked
// allocator, for the preference and parameter-table readers. Text files above kMaxSize are
// refused as a read failure, so a file's size never decides a large allocation. Runs on the
// thread that loads the file, never on the audio thread.
#pragma once

#include "QZ_FileService.h"

#include <cstdint>

namespace QZ_TextFileContent
{
// The same cap as the virtual files, so every text reader refuses the same sizes.
inline constexpr std::int64_t kMaxSize = QZ_VirtualFile_QZFile::kMaxContentSize;

enum class Failure
{
    None,
    Size,     // the size could not be read (code set)
    Empty,    // the size is 0
    TooLarge, // above kMaxSize
    Memory,   // the buffer could not be allocated
    Read,     // reading failed or came short (code set)
};

// The content (free with QZ_FREE), or null with the failure and the file's error code.
char* read(QZ_File& file, std::int64_t* size, Failure* failure, int* code);
} // namespace QZ_TextFileContent
