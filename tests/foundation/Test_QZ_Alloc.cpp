// The aligned allocator: zero and null requests, block tags, alignment and the live counts.
#include "TestSupport.h"
#include "QZ_MemoryRecord.h"
#include "QZ_STD.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using TestSupport::TraceCapture;

namespace
{
// Tests the aligned allocator from two sides: the blocks it hands out, with their alignment,
// header and tag, and the record that counts them and reports what is still held. The counters
// belong to the whole process, so cases compare with values read at their start or call closeDown
// first to begin a fresh record. Addresses expected in report lines are formatted by hex, which
// keeps just the low 32 bits. The last suite forks a child, since the report made at exit appears
// when a process ends.
std::string hex(const void* p)
{
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(p)));
    return text;
}

struct TagRow
{
    const char* file;
    int line;
    const char* tag;
};
std::ostream& operator<<(std::ostream& os, const TagRow& r)
{
    return os << r.file << ':' << r.line;
}

// The tag is the text after the last separator, a dash and the line number. The first and last
// characters are not searched, so "a/b/" splits at its first slash and gives "b/", while "a/"
// stays whole.
const TagRow kTagRows[] = {
    {"C:\\source\\framework\\N", 1871, "N-1871"},
    {"/work/framework/foundation/QZ_String.cpp", 42, "QZ_String.cpp-42"},
    {"N", 1871, "N-1871"},
    {"/N", 3, "/N-3"},     // a separator at the first character is not looked at
    {"a/", 2, "a/-2"},     // nor one at the last
    {"a/b/", 7, "b/-7"},
    {"mixed\\dir/leaf", 0, "leaf-0"},
    {"keep", -1, "keep--1"},
};

struct AlignRow
{
    std::size_t alignment;
    std::size_t size;
};
std::ostream& operator<<(std::ostream& os, const AlignRow& r)
{
    return os << r.alignment << '/' << r.size;
}
// Sizes smaller than the alignment are included: with 4096/10 the gap before the user data has to
// grow, yet the header must still be found from the user pointer.
const AlignRow kAlignRows[] = {{16, 1}, {16, 1000}, {32, 7}, {64, 64}, {4096, 10}, {1, 3}, {8, 5}};
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_Alloc)

BOOST_AUTO_TEST_CASE(zeroBytes_returnsNullAndTraces)
{
    TraceCapture trace;
    BOOST_TEST(QZ_STD::alloc(0, 16, "dir/file.cpp", 12) == nullptr);
    BOOST_TEST(trace.contains("Allocating 0 bytes in dir/file.cpp - 12"), trace.text());
}

BOOST_AUTO_TEST_CASE(nullFree_tracesAndDoesNothingElse)
{
    TraceCapture trace;
    // A null free must not be counted, or the totals of the closing report would no longer match
    // the blocks.
    const int frees = QZ_MemoryRecord::frees();
    QZ_STD::free(nullptr, "owner.cpp", 9);
    BOOST_TEST(trace.contains("freeing NULL in owner.cpp 9"), trace.text());
    BOOST_TEST(QZ_MemoryRecord::frees() == frees);
}

BOOST_DATA_TEST_CASE(tag_isBaseNameDashLine, boost::unit_test::data::make(kTagRows), row)
{
    void* p = QZ_STD::alloc(8, 16, row.file, row.line);
    BOOST_TEST(std::string(QZ_MemoryRecord::tagOf(p)) == row.tag);
    // Line -1 marks a block as exempt, which keeps it out of the list of unfreed blocks at
    // close-down.
    BOOST_TEST(QZ_MemoryRecord::headerOf(p)->exempt == (row.line == -1 ? 1 : 0));
    QZ_STD::free(p, __FILE__, __LINE__);
}

BOOST_DATA_TEST_CASE(block_isAlignedWithHeaderBeforeIt, boost::unit_test::data::make(kAlignRows), row)
{
    auto* p = static_cast<unsigned char*>(QZ_STD::alloc(row.size, row.alignment, "align.cpp", 5));
    BOOST_REQUIRE(p);
    BOOST_TEST(reinterpret_cast<std::uintptr_t>(p) % row.alignment == 0u);
    const QZ_MemoryRecord::BlockHeader* header = QZ_MemoryRecord::headerOf(p);
    // The recorded size is the one asked for, without tag, header or padding.
    BOOST_TEST(header->size == static_cast<std::intptr_t>(row.size));
    BOOST_TEST(header->exempt == 0);
    // The raw block starts with the tag text; the user data lies further on, behind the header.
    const char* tag = static_cast<const char*>(header->blockStart);
    BOOST_TEST(std::string(tag) == "align.cpp-5");
    // The gap between the tag and the header words: at least 12 bytes before the user data.
    BOOST_TEST(reinterpret_cast<const char*>(p) - (tag + 12) >= 12);
    for (std::size_t i = 0; i < row.size; ++i)
        p[i] = static_cast<unsigned char>(i); // the whole block is writable
    QZ_STD::free(p, __FILE__, __LINE__);
}

BOOST_AUTO_TEST_CASE(allocAndFree_countBothAndKeepLive)
{
    // Earlier cases have already moved these counters, so the checks below use differences and not
    // fixed numbers.
    const int allocations = QZ_MemoryRecord::allocations();
    const int frees = QZ_MemoryRecord::frees();
    const int live = QZ_MemoryRecord::live();
    void* p = QZ_ALLOC(100);
    BOOST_TEST(QZ_MemoryRecord::holds(p));
    BOOST_TEST(QZ_MemoryRecord::live() == live + 1);
    QZ_FREE(p);
    BOOST_TEST(!QZ_MemoryRecord::holds(p));
    BOOST_TEST(QZ_MemoryRecord::live() == live);
    BOOST_TEST(QZ_MemoryRecord::allocations() == allocations + 1);
    BOOST_TEST(QZ_MemoryRecord::frees() == frees + 1);
}

BOOST_AUTO_TEST_CASE(doubleFree_isTracedAndNotReleasedAgain)
{
    void* p = QZ_STD::alloc(32, 16, "twice.cpp", 1);
    // Allocated while p is still held, so it cannot get p's address. Holding it after the refused
    // free shows that the record of another block was not dropped by mistake.
    void* other = QZ_STD::alloc(32, 16, "twice.cpp", 2);
    // This valid free comes before the capture, so the trace holds the second one alone.
    QZ_STD::free(p, "first.cpp", 10);
    TraceCapture trace;
    QZ_STD::free(p, "second.cpp", 20); // the heap would abort on a second release
    BOOST_TEST(trace.contains("free on non-existant memory block second.cpp"), trace.text());
    BOOST_TEST(QZ_MemoryRecord::holds(other));
    QZ_STD::free(other, __FILE__, __LINE__);
}

BOOST_AUTO_TEST_CASE(foreignPointer_isTracedAndNotReleased)
{
    // The pointer passed is 16-aligned and has 32 bytes of the array before it, so even a look at
    // the place of a header would stay inside the array.
    alignas(16) char onStack[64] = {};
    TraceCapture trace;
    QZ_STD::free(onStack + 32, "foreign.cpp", 3);
    BOOST_TEST(trace.contains("free on non-existant memory block foreign.cpp"), trace.text());
}

BOOST_AUTO_TEST_CASE(manyLiveBlocks_areAllRecorded)
{
    // Far past the old table of 10000: every block is still held and freed cleanly.
    std::vector<void*> blocks;
    for (int i = 0; i < 12000; ++i)
        blocks.push_back(QZ_STD::alloc(4, 16, "many.cpp", i));
    BOOST_TEST(QZ_MemoryRecord::holds(blocks.back()));
    // Starts after the allocations, so the check sees nothing but the traces of the frees.
    TraceCapture trace;
    for (void* p : blocks)
        QZ_STD::free(p, __FILE__, __LINE__);
    BOOST_TEST(!trace.contains("non-existant"));
}

BOOST_AUTO_TEST_CASE(threads_allocateAndFreeWithoutLosingBlocks)
{
    const int allocations = QZ_MemoryRecord::allocations();
    const int live = QZ_MemoryRecord::live();
    constexpr int kThreads = 4, kRounds = 5000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([] {
            // Each thread holds up to eight blocks. Round i frees what round i - 8 put in the same
            // slot, so allocations and frees of the threads keep overlapping.
            void* held[8] = {};
            for (int i = 0; i < kRounds; ++i)
            {
                void*& slot = held[i % 8];
                if (slot)
                    QZ_STD::free(slot, __FILE__, __LINE__);
                slot = QZ_STD::alloc(16 + i % 64, 16, "thread.cpp", i);
            }
            // With 5000 rounds every slot is filled, so this frees the last eight blocks and
            // brings the thread's own balance to zero.
            for (void* p : held)
                QZ_STD::free(p, __FILE__, __LINE__);
        });
    // The counters may be compared only once every thread has finished.
    for (std::thread& t : threads)
        t.join();
    // 4 threads x 5000 rounds = 20000 allocations; a lost update in the counter would show as a
    // smaller number.
    BOOST_TEST(QZ_MemoryRecord::allocations() == allocations + kThreads * kRounds);
    BOOST_TEST(QZ_MemoryRecord::live() == live);
}

BOOST_AUTO_TEST_CASE(closeDown_reportsNonExemptBlocksAndLateFrees)
{
    QZ_MemoryRecord::closeDown(); // start from a freshly opened record
    void* ordinary = QZ_STD::alloc(24, 16, "src/Leaky.cpp", 77);
    void* exempt = QZ_STD::alloc(40, 16, "src/Forever.cpp", -1);
    // The third allocation, freed at once: it makes the report say "3 allocations vs 1 freed" and
    // must not be listed as awaiting.
    QZ_STD::free(QZ_STD::alloc(8, 16, "src/Gone.cpp", 5), __FILE__, __LINE__);
    BOOST_TEST(QZ_MemoryRecord::isOpen());

    TraceCapture trace;
    QZ_MemoryRecord::closeDown();
    BOOST_TEST(!QZ_MemoryRecord::isOpen());
    BOOST_TEST(trace.contains("QZ_MemoryRecord closing down with 3 allocations vs 1 freed"), trace.text());
    BOOST_TEST(trace.contains("awaiting 24 bytes to be freed " + hex(ordinary) + " Leaky.cpp-77"), trace.text());
    // An exempt block counts among the 3 allocations but gets no line of its own.
    BOOST_TEST(!trace.contains("Forever.cpp"));
    BOOST_TEST(!trace.contains("Gone.cpp"));

    trace.clear();
    // Blocks that outlive close-down may still be freed; an ordinary one is traced with the tag
    // from its allocation.
    QZ_STD::free(ordinary, __FILE__, __LINE__);
    BOOST_TEST(trace.contains(" late free " + hex(ordinary) + " - Leaky.cpp-77"), trace.text());
    trace.clear();
    // An exempt block is expected to go this late, so its free is not reported as a late one.
    QZ_STD::free(exempt, __FILE__, __LINE__);
    BOOST_TEST(trace.contains(" alloCounter"), trace.text());
    BOOST_TEST(!trace.contains("late free"));

    void* reopened = QZ_ALLOC(4); // the next allocation opens the record again
    BOOST_TEST(QZ_MemoryRecord::isOpen());
    // The count starts again at 1 and does not continue from the 3 of the closed record.
    BOOST_TEST(QZ_MemoryRecord::allocations() == 1);
    QZ_FREE(reopened);
}

// With nothing held the report drops the record (an unloaded library leaves nothing behind);
// a free of a gone block is still refused afterwards and allocation starts a fresh record.
BOOST_AUTO_TEST_CASE(closeDown_withNothingHeld_stillRefusesAFreeOfAGoneBlock)
{
    if (QZ_MemoryRecord::live() != 0)
        return; // something of this process still holds a block: the record must stay
    void* gone = QZ_ALLOC(8);
    QZ_FREE(gone);
    QZ_MemoryRecord::closeDown();
    BOOST_TEST(QZ_MemoryRecord::live() == 0);

    TraceCapture trace;
    QZ_STD::free(gone, __FILE__, __LINE__);
    BOOST_TEST(trace.contains("free on non-existant memory block"), trace.text());
    void* fresh = QZ_ALLOC(4);
    BOOST_TEST(QZ_MemoryRecord::isOpen());
    BOOST_TEST(QZ_MemoryRecord::allocations() == 1);
    QZ_FREE(fresh);
}

BOOST_AUTO_TEST_SUITE_END()

// --- the exit report runs after the other statics' destructors -------------------------------
namespace
{
// The write end of the pipe, set in the child alone. It is a global because the sink is a plain
// function that receives nothing but the text.
int reportPipe = -1;
// Writes straight to the descriptor, without stdio buffers, because it runs while the process is
// exiting. A failed or short write aborts the child, which the parent sees as WIFEXITED being
// false.
void toPipe(const char* text)
{
    const std::size_t n = std::strlen(text);
    if (write(reportPipe, text, n) != static_cast<ssize_t>(n))
        std::abort();
}

// Constructed at start-up after the record; its destructor frees at exit.
struct StaticOwner
{
    // Set in the forked child alone; in the parent it stays null and the destructor frees nothing.
    void* block = nullptr;
    ~StaticOwner()
    {
        if (block)
            QZ_STD::free(block, __FILE__, __LINE__);
    }
} staticOwner;
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_Alloc_exit)

BOOST_AUTO_TEST_CASE(exitReport_followsOtherStaticDestructors)
{
    int fds[2];
    BOOST_REQUIRE(pipe(fds) == 0);
    // Empties the stdio buffers before the fork, otherwise the child would inherit pending output
    // and write it a second time at exit.
    std::fflush(nullptr);
    const pid_t child = fork();
    BOOST_REQUIRE(child >= 0);
    if (child == 0)
    {
        close(fds[0]);
        reportPipe = fds[1];
        QZ_Platform::setDebugSink(&toPipe);
        // 10 bytes that the static destructor frees, against 11 bytes below that nobody frees: the
        // sizes and tags tell the two apart in the report.
        staticOwner.block = QZ_STD::alloc(10, 16, "owner/StaticOwner.cpp", 1);
        QZ_STD::alloc(11, 16, "leak/Leaked.cpp", 2);
        // std::exit runs the static destructors and the exit report; _exit would skip both.
        std::exit(0);
    }
    // The parent has to close its own copy of the write end, or read would never see the end of
    // the data and the loop would hang.
    close(fds[1]);
    std::string report;
    char chunk[512];
    for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;)
        report.append(chunk, n);
    close(fds[0]);
    int status = 0;
    // Waiting comes after the pipe is drained: a child blocked on a full pipe would never end if
    // the parent waited first.
    waitpid(child, &status, 0);
    BOOST_TEST(WIFEXITED(status));
    BOOST_TEST(report.find("QZ_MemoryRecord closing down with") != std::string::npos, report);
    BOOST_TEST(report.find("awaiting 11 bytes to be freed") != std::string::npos, report);
    BOOST_TEST(report.find("Leaked.cpp-2") != std::string::npos, report);
    // If the report ran before the static destructor, the block would be listed here as awaiting,
    // and its free would then show up as a late one.
    BOOST_TEST(report.find("StaticOwner.cpp") == std::string::npos, report);
    BOOST_TEST(report.find("late free") == std::string::npos, report);
}

BOOST_AUTO_TEST_SUITE_END()
