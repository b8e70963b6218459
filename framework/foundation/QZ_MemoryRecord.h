// The process-wide record of the blocks made by QZ_STD::alloc. Every live block is held in
// a complete set (no cap), so a free of a block the record does not hold (freed twice, or
// never made here) is traced and refused instead of corrupting the heap. Its destructor is
// the exit report naming every block still alive; the record is constructed before every
// other static of the library so that report runs after their destructors.
// Any thread; one mutex guards the record and its counters (so: not for the audio thread).
#pragma once

#include <cstdint>

class QZ_MemoryRecord
{
public:
    // The words directly before a block's user address (pointer-sized, so 64-bit addresses
    // fit). The tag "<basename>-<line>" starts at blockStart.
    struct BlockHeader
    {
        void* blockStart;
        std::intptr_t size;
        std::intptr_t exempt; // 1 when allocated with line -1: left out of the exit report
    };

    QZ_MemoryRecord() = default;
    QZ_MemoryRecord(const QZ_MemoryRecord&) = delete;
    QZ_MemoryRecord& operator=(const QZ_MemoryRecord&) = delete;
    ~QZ_MemoryRecord() { closeDown(); }

    // The exit report: traces the allocation and free counts and every non-exempt live
    // block, then closes the record. Frees after it trace as late frees; the next
    // allocation opens the record again.
    static void closeDown();

    // Header and tag of a block the caller knows to be live.
    static const BlockHeader* headerOf(const void* p) { return static_cast<const BlockHeader*>(p) - 1; }
    static const char* tagOf(const void* p) { return static_cast<const char*>(headerOf(p)->blockStart); }

    static bool isOpen();
    static bool holds(const void* p);
    static int allocations(); // blocks entered since the record opened
    static int frees();       // frees offered while open
    static int live();        // blocks currently held
};
