// Reading a whole text file into a tracked buffer.
#include "QZ_TextFileContent.h"

#include "QZ_File.h"
#include "QZ_STD.h"

#include <cstring>

// Gets the file's size, refuses empty and oversized files before allocating, then reads everything
// in one call. Each early return sets failure, and a buffer is handed out only when complete.
char* QZ_TextFileContent::read(QZ_File& file, std::int64_t* size, Failure* failure, int* code)
{
    *size = 0;
    *code = 0;
    *failure = Failure::None;
    if ((*code = file.getSize(*size)) != 0)
    {
        *failure = Failure::Size;
        return nullptr;
    }
    if (*size <= 0)
    {
        *failure = Failure::Empty;
        return nullptr;
    }
    if (*size > kMaxSize)
    {
        QZ_STD::trace("error: text file of %d KiB is larger than %d KiB, not read", static_cast<int>(*size / 1024),
                      static_cast<int>(kMaxSize / 1024));
        *failure = Failure::TooLarge;
        return nullptr;
    }
    char* buffer = nullptr;
    try
    {
        // The extra byte, zeroed below, terminates the text. An allocator that throws a message is
        // treated like one that returns null.
        buffer = static_cast<char*>(QZ_ALLOC(static_cast<std::size_t>(*size) + 1));
    }
    catch (const char*)
    {
    }
    if (!buffer)
    {
        *failure = Failure::Memory;
        return nullptr;
    }
    std::memset(buffer, 0, static_cast<std::size_t>(*size) + 1);
    int bytesRead = 0;
    *code = file.read(buffer, static_cast<int>(*size), bytesRead);
    // A short read fails even with code 0, and the buffer is freed here because the caller gets
    // null.
    if (*code != 0 || bytesRead != *size)
    {
        QZ_FREE(buffer);
        *failure = Failure::Read;
        return nullptr;
    }
    return buffer;
}
