// Resident zeroed blocks: an anonymous mapping, populated for writing in one kernel call.
#include "QZ_PlatformZeroedPages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14
#endif

namespace QZ_Platform
{
namespace
{
std::size_t pageBytes()
{
    static const std::size_t bytes = [] {
        const long got = ::sysconf(_SC_PAGESIZE);
        return got > 0 ? static_cast<std::size_t>(got) : std::size_t{4096};
    }();
    return bytes;
}
} // namespace

void* allocateZeroedPages(std::size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return nullptr;
    if (::madvise(block, bytes, MADV_POPULATE_WRITE) != 0)
    {
        if (errno != EINVAL)
        {
            // Out of memory while populating: refuse rather than fault on the audio thread later.
            ::munmap(block, bytes);
            return nullptr;
        }
        // An older kernel: a write per page faults each in, still without clearing it again.
        const std::size_t step = pageBytes();
        for (std::size_t at = 0; at < bytes; at += step)
            static_cast<volatile char*>(block)[at] = 0;
    }
    return block;
}

void freeZeroedPages(void* block, std::size_t bytes)
{
    if (block && bytes)
        ::munmap(block, bytes);
}
} // namespace QZ_Platform
