// Resident zeroed blocks: an anonymous mapping, populated for writing in one kernel call.
// Middle-sized blocks share 2 MB chunks backed by one transparent huge page each.
#include "QZ_PlatformZeroedPages.h"
#include "QZ_PlatformLasting.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>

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

// bytes rounded up to whole pages.
std::size_t pageRounded(std::size_t bytes)
{
    return (bytes + pageBytes() - 1) & ~(pageBytes() - 1);
}

// Faults every page of the mapping in for writing; false when the system has no memory for it.
bool populate(void* block, std::size_t bytes)
{
    if (::madvise(block, bytes, MADV_POPULATE_WRITE) == 0)
        return true;
    if (errno != EINVAL)
        return false;
    // An older kernel: a write per page faults each in, still without clearing it again.
    const std::size_t step = pageBytes();
    for (std::size_t at = 0; at < bytes; at += step)
        static_cast<volatile char*>(block)[at] = 0;
    return true;
}

void* mapPopulated(std::size_t bytes)
{
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        return nullptr;
    if (!populate(block, bytes))
    {
        // Out of memory while populating: refuse rather than fault on the audio thread later.
        ::munmap(block, bytes);
        return nullptr;
    }
    return block;
}

// The huge page size when the kernel hands out transparent huge pages on request (THP
// "always" or "madvise"); 0 otherwise.
std::size_t readHugePageBytes()
{
    char enabled[64] = {};
    if (FILE* file = std::fopen("/sys/kernel/mm/transparent_hugepage/enabled", "re"))
    {
        const std::size_t got = std::fread(enabled, 1, sizeof enabled - 1, file);
        enabled[got] = 0;
        std::fclose(file);
    }
    if (!std::strstr(enabled, "[always]") && !std::strstr(enabled, "[madvise]"))
        return 0;
    unsigned long long bytes = 0;
    if (FILE* file = std::fopen("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size", "re"))
    {
        if (std::fscanf(file, "%llu", &bytes) != 1)
            bytes = 0;
        std::fclose(file);
    }
    // Only sizes a chunk can serve sensibly (2 MB on x86-64).
    return bytes >= (1u << 20) && bytes <= (8u << 20) && (bytes & (bytes - 1)) == 0 ? static_cast<std::size_t>(bytes)
                                                                                  : 0;
}

// `span` bytes (a multiple of `hugeBytes`) aligned to the huge page size, its first `resident`
// bytes faulted in: by huge pages where the kernel hands them out (each fault then makes its
// whole huge page resident), without (refused, or none free) by small ones.
char* mapHugePages(std::size_t span, std::size_t hugeBytes, std::size_t resident)
{
    void* mapped = ::mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    char* base = static_cast<char*>(mapped);
    if (reinterpret_cast<std::uintptr_t>(base) % hugeBytes != 0)
    {
        // Older kernels do not align large mappings: map a huge page more and trim.
        ::munmap(mapped, span);
        mapped = ::mmap(nullptr, span + hugeBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return nullptr;
        const auto start = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t aligned = (start + hugeBytes - 1) & ~(std::uintptr_t{hugeBytes} - 1);
        base = reinterpret_cast<char*>(aligned);
        if (aligned > start)
            ::munmap(mapped, aligned - start);
        if (const std::size_t tail = start + hugeBytes - aligned)
            ::munmap(base + span, tail);
    }
    ::madvise(base, span, MADV_HUGEPAGE);
    if (!populate(base, resident))
    {
        ::munmap(base, span);
        return nullptr;
    }
    return base;
}

// Of a mapping of `span` bytes in huge pages, only the first `used` stay: the pages past them go
// back (the last huge page is split), and the range stays out of huge pages, so that nothing
// makes them resident again.
void keepOnlyUsed(char* base, std::size_t used, std::size_t span)
{
    if (used < span)
        ::madvise(base + used, span - used, MADV_DONTNEED);
    ::madvise(base, span, MADV_NOHUGEPAGE);
}

// Whether a block of `bytes` gets whole huge pages of its own (`hugeBytes`, 0 without huge
// pages) rather than a place in a chunk: one of half a chunk or more, as the round-up to a
// chunk would waste too much.
bool ownHugePages(std::size_t bytes, std::size_t hugeBytes)
{
    return hugeBytes != 0 && bytes * 2 >= hugeBytes;
}

// The chunks: a module's lines, the MIDI queue's buffers and the like are a few hundred KB
// each and come in a row while a plug-in is set up. Faulting one huge page in costs less than
// half of faulting its 512 small pages one by one, so such blocks are carved from shared 2 MB
// chunks. A chunk is unmapped when its last block is given back; space given back earlier
// returns its pages to the system and is not handed out again. Only the open chunk is carved:
// when a block does not fit it and another opens, or when a set-up is done (settle), the
// pages it never handed out go back, so a chunk holds no more than its blocks. Blocks below
// an eighth of a chunk only join one that is open, so a lone small block never costs a whole
// chunk; blocks of half a chunk or more join an open chunk with room for them, and otherwise
// get mappings of their own, as the round-up would waste too much.
struct Chunk
{
    char* base = nullptr;
    std::size_t used = 0;
    int live = 0;
};

class ChunkPool
{
public:
    static ChunkPool& instance()
    {
        // Lasting: the blocks come back at a plug-in's end, also after the library's static
        // destructors.
        static Lasting<ChunkPool> pool;
        return *pool;
    }

    // The huge page size the chunks use; 0 without huge pages.
    std::size_t hugeBytes() const { return chunkBytes; }

    void* allocate(std::size_t bytes)
    {
        if (chunkBytes == 0 || bytes > chunkBytes)
            return nullptr;
        const std::size_t rounded = pageRounded(bytes);
        std::lock_guard<std::mutex> guard(mutex);
        if (open && open->used + rounded <= chunkBytes)
            return carve(*open, rounded);
        if (ownHugePages(bytes, chunkBytes) || rounded * 8 < chunkBytes)
            return nullptr;
        Chunk* slot = nullptr;
        for (Chunk& chunk : chunks)
            if (!chunk.base)
            {
                slot = &chunk;
                break;
            }
        if (!slot || !(slot->base = mapChunk()))
            return nullptr;
        slot->used = 0;
        slot->live = 0;
        closeOpen();
        open = slot;
        return carve(*slot, rounded);
    }

    // The open chunk hands out nothing more; its pages never handed out go back.
    void settle()
    {
        std::lock_guard<std::mutex> guard(mutex);
        closeOpen();
    }

    // True when the block came from a chunk (and is given back to it).
    bool release(void* block, std::size_t bytes)
    {
        if (chunkBytes == 0)
            return false;
        const auto address = reinterpret_cast<std::uintptr_t>(block);
        std::lock_guard<std::mutex> guard(mutex);
        for (Chunk& chunk : chunks)
        {
            const auto base = reinterpret_cast<std::uintptr_t>(chunk.base);
            if (!chunk.base || address < base || address >= base + chunkBytes)
                continue;
            if (--chunk.live == 0)
            {
                ::munmap(chunk.base, chunkBytes);
                chunk.base = nullptr;
                if (open == &chunk)
                    open = nullptr;
            }
            else
            {
                // Its pages go back now (the huge page is split): a reset to a higher rate
                // moves the lines out, and the chunk must not hold their memory meanwhile.
                ::madvise(block, pageRounded(bytes), MADV_DONTNEED);
            }
            return true;
        }
        return false;
    }

private:
    static constexpr int kChunks = 64;

    // Under the mutex. The blocks keep their pages.
    void closeOpen()
    {
        if (!open)
            return;
        if (open->used < chunkBytes)
            keepOnlyUsed(open->base, open->used, chunkBytes);
        open = nullptr;
    }

    void* carve(Chunk& chunk, std::size_t rounded)
    {
        void* block = chunk.base + chunk.used;
        chunk.used += rounded;
        ++chunk.live;
        return block;
    }

    // A chunk aligned to its size, so one huge page covers it, and resident.
    char* mapChunk() const { return mapHugePages(chunkBytes, chunkBytes, chunkBytes); }

    const std::size_t chunkBytes = readHugePageBytes();
    std::mutex mutex;
    Chunk chunks[kChunks];
    Chunk* open = nullptr;
};

// The mapping of a block the chunks do not take: whole huge pages, or its own pages.
std::size_t mappedBytes(std::size_t bytes)
{
    const std::size_t huge = ChunkPool::instance().hugeBytes();
    return ownHugePages(bytes, huge) ? (bytes + huge - 1) & ~(huge - 1) : bytes;
}

// A large block in huge pages, which the kernel zeroes at a fraction of the cost of faulting
// their small pages in one by one; it then holds no more than its own pages. Without huge pages
// only the block's own pages were faulted in.
void* mapLargeBlock(std::size_t bytes, std::size_t span)
{
    const std::size_t used = pageRounded(bytes);
    char* base = mapHugePages(span, ChunkPool::instance().hugeBytes(), used);
    if (!base)
        return nullptr;
    keepOnlyUsed(base, used, span);
    return base;
}
} // namespace

void* allocateZeroedPages(std::size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    if (void* block = ChunkPool::instance().allocate(bytes))
        return block;
    if (ownHugePages(bytes, ChunkPool::instance().hugeBytes()))
        return mapLargeBlock(bytes, mappedBytes(bytes));
    return mapPopulated(bytes);
}

void settleZeroedPages()
{
    ChunkPool::instance().settle();
}

void freeZeroedPages(void* block, std::size_t bytes)
{
    if (!block || !bytes)
        return;
    if (!ChunkPool::instance().release(block, bytes))
        ::munmap(block, mappedBytes(bytes));
}
} // namespace QZ_Platform
