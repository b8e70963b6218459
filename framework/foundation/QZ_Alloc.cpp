// The tracked allocation record: live blocks, their order and the report at close-down.
#include "QZ_Assert.h"
#include "QZ_MemoryRecord.h"
#include "QZ_Platform.h"
#include "QZ_STD.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace
{
struct RecordState
{
    // Live blocks by user address, with their allocation sequence for an ordered report.
    // The map takes its nodes from the C++ heap, never from QZ_STD::alloc.
    std::unordered_map<const void*, std::uint64_t> liveBlocks;
    std::uint64_t sequence = 0;
    bool open = false;
    int allocations = 0;
    int frees = 0;
    int allocCounter = 0; // +1 per allocation, -1 per free; shown in late-free lines
};

std::mutex recordLock;

// Kept past the exit report while blocks are still held: their later frees need the set to
// tell a live block from one that is gone. With nothing held the report frees it, so a
// library that is unloaded leaves nothing behind; a later call makes a fresh one.
RecordState* recordState = nullptr;

RecordState& state()
{
    if (!recordState)
        recordState = new RecordState;
    return *recordState;
}

// Constructed before the library's other statics, destroyed after them: the exit report.
QZ_MemoryRecord theRecord __attribute__((init_priority(101)));

// The part after the last '/' or '\', looked for from the second-last character down to
// the second; the whole text when there is none.
const char* baseName(const char* file)
{
    const int len = static_cast<int>(std::strlen(file));
    for (int i = len - 2; i >= 1; --i)
        if (file[i] == '/' || file[i] == '\\')
            return file + i + 1;
    return file;
}

// %X shows the low 32 bits of an address, as the report always has.
unsigned addressWord(const void* p)
{
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p));
}

void openRecord(RecordState& s)
{
    // Blocks still held from before a close stay in the set: dropping them would turn their
    // later frees into refused ones.
    s.open = true;
    s.allocations = 0;
    s.frees = 0;
}
} // namespace

void QZ_MemoryRecord::closeDown()
{
    struct Awaiting
    {
        std::uint64_t sequence;
        const void* p;
    };
    std::vector<Awaiting> awaiting;
    int allocations, frees;
    {
        std::lock_guard<std::mutex> guard(recordLock);
        RecordState& s = state();
        allocations = s.allocations;
        frees = s.frees;
        for (const auto& [p, sequence] : s.liveBlocks)
            if (!headerOf(p)->exempt)
                awaiting.push_back({sequence, p});
        s.open = false;
        if (s.liveBlocks.empty())
        {
            delete recordState;
            recordState = nullptr;
        }
    }
    std::sort(awaiting.begin(), awaiting.end(),
              [](const Awaiting& a, const Awaiting& b) { return a.sequence < b.sequence; });
    QZ_STD::trace("QZ_MemoryRecord closing down with %d allocations vs %d freed", allocations, frees);
    for (const Awaiting& a : awaiting)
        QZ_STD::trace("awaiting %d bytes to be freed %X %s", static_cast<int>(headerOf(a.p)->size),
                      addressWord(a.p), tagOf(a.p));
}

bool QZ_MemoryRecord::isOpen()
{
    std::lock_guard<std::mutex> guard(recordLock);
    return state().open;
}

bool QZ_MemoryRecord::holds(const void* p)
{
    std::lock_guard<std::mutex> guard(recordLock);
    return state().liveBlocks.count(p) != 0;
}

int QZ_MemoryRecord::allocations()
{
    std::lock_guard<std::mutex> guard(recordLock);
    return state().allocations;
}

int QZ_MemoryRecord::frees()
{
    std::lock_guard<std::mutex> guard(recordLock);
    return state().frees;
}

int QZ_MemoryRecord::live()
{
    std::lock_guard<std::mutex> guard(recordLock);
    return static_cast<int>(state().liveBlocks.size());
}

namespace QZ_STD
{

void* alloc(std::size_t size, std::size_t alignment, const char* file, int line)
{
    if (!file)
        file = "";
    if (size == 0)
    {
        trace("Allocating 0 bytes in %s - %d", file, line);
        return nullptr;
    }
    using Header = QZ_MemoryRecord::BlockHeader;
    const char* base = baseName(file);
    char lineText[12];
    const std::size_t lineLength = QZ_STD::ItoA(lineText, line);
    lineText[lineLength] = 0;
    const std::size_t baseLength = std::strlen(base);
    const std::size_t tagBytes = baseLength + 1 + lineLength + 1;
    const std::size_t align = std::max<std::size_t>(alignment, alignof(Header));
    const std::size_t overhead = 2 * align + sizeof(Header) + tagBytes;

    char* block = nullptr;
    if (size <= SIZE_MAX - overhead && align <= SIZE_MAX / 4)
        block = static_cast<char*>(QZ_Platform::alignedAlloc(size + overhead, align));
    QZ_ASSERT_MSG(block != nullptr, "Out of Memory?");

    std::memcpy(block, base, baseLength);
    block[baseLength] = '-';
    std::memcpy(block + baseLength + 1, lineText, lineLength + 1);
    const std::uintptr_t afterHeader = reinterpret_cast<std::uintptr_t>(block) + tagBytes + sizeof(Header);
    char* p = block + ((afterHeader + align - 1) / align * align - reinterpret_cast<std::uintptr_t>(block));
    Header* header = reinterpret_cast<Header*>(p) - 1;
    header->blockStart = block;
    header->size = static_cast<std::intptr_t>(size);
    header->exempt = line == -1 ? 1 : 0;

    std::lock_guard<std::mutex> guard(recordLock);
    RecordState& s = state();
    ++s.allocCounter;
    if (!s.open)
        openRecord(s);
    ++s.allocations;
    s.liveBlocks.emplace(p, ++s.sequence);
    return p;
}

void free(void* p, const char* file, int line)
{
    if (!file)
        file = "";
    if (!p)
    {
        trace("freeing NULL in %s %d", file, line);
        return;
    }
    bool held, open;
    int counter;
    {
        std::lock_guard<std::mutex> guard(recordLock);
        RecordState& s = state();
        --s.allocCounter;
        counter = s.allocCounter;
        open = s.open;
        if (open)
            ++s.frees;
        held = s.liveBlocks.erase(p) != 0;
        // The last block held past the exit report (a plug-in a host releases while its process
        // exits, after the report): nothing is left to tell apart, so the set goes as the
        // report would have let it go.
        if (held && !open && s.liveBlocks.empty())
        {
            delete recordState;
            recordState = nullptr;
        }
    }
    if (!held)
    {
        // Freed twice, or never made here: releasing it would corrupt the heap.
        trace("free on non-existant memory block %s", file);
        return;
    }
    const QZ_MemoryRecord::BlockHeader* header = QZ_MemoryRecord::headerOf(p);
    if (!open)
    {
        if (!header->exempt)
            trace("%d late free %X - %s", counter, addressWord(p), QZ_MemoryRecord::tagOf(p));
        else if (counter < 100 || counter % 100 == 0)
            trace("%d alloCounter", counter);
    }
    QZ_Platform::alignedFree(header->blockStart);
}

} // namespace QZ_STD
