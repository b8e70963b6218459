// Resident zeroed blocks: every block zero and apart from the others, middle-sized blocks from
// shared huge-page chunks that keep no more than their blocks and go back to the system with
// their last block, large ones from huge pages that keep no more than the block, from two
// threads.
#include "QZ_PlatformZeroedPages.h"

#include <boost/test/unit_test.hpp>

#include <sys/mman.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr std::size_t kChunkBytes = 2u << 20;

bool hugePagesOnRequest()
{
    std::ifstream file("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    std::getline(file, line);
    std::ifstream size("/sys/kernel/mm/transparent_hugepage/hpage_pmd_size");
    std::size_t bytes = 0;
    size >> bytes;
    return bytes == kChunkBytes &&
           (line.find("[always]") != std::string::npos || line.find("[madvise]") != std::string::npos);
}

// Whether any mapping of this process covers the address.
bool mapped(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);)
    {
        unsigned long long from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx", &from, &to) == 2 && at >= from && at < to)
            return true;
    }
    return false;
}

// Resident KB of the mapping that covers the address; -1 when none does.
long residentKilobytes(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(smaps, line);)
    {
        unsigned long long from = 0, to = 0;
        char dash = 0;
        if (std::sscanf(line.c_str(), "%llx%c%llx", &from, &dash, &to) == 3 && dash == '-')
            inside = at >= from && at < to;
        else if (inside && line.rfind("Rss:", 0) == 0)
            return std::stol(line.substr(4));
    }
    return -1;
}

// Resident KB of the chunk that holds the address, page by page: neighbouring mappings with
// the same flags merge, so a mapping's figure may span more than one chunk.
long chunkResidentKilobytes(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address) / kChunkBytes * kChunkBytes;
    unsigned char pages[kChunkBytes / 4096] = {};
    if (::mincore(reinterpret_cast<void*>(at), kChunkBytes, pages) != 0)
        return -1;
    long kilobytes = 0;
    for (unsigned char page : pages)
        kilobytes += (page & 1) ? 4 : 0;
    return kilobytes;
}

struct Block
{
    unsigned char* bytes;
    std::size_t size;
};

// Sizes the product asks for (a MIDI queue, a module's lines, the effect unit's lines, two
// bypass lines) and both ends of the shared range.
const std::size_t kSizes[] = {294912, 524288, 524288, 1048576, 2 * 16424, 262144, 1048575, 4096, 3u << 20};

bool allEqual(const Block& block, unsigned char value)
{
    for (std::size_t i = 0; i < block.size; ++i)
        if (block.bytes[i] != value)
            return false;
    return true;
}
} // namespace

BOOST_AUTO_TEST_SUITE(zeroedPages)

// Two threads set plug-ins up at once, each settling when done: each block is zero when handed
// out, page-aligned, and no other block shares a byte with it; given back, chunks open again
// for the next round.
BOOST_AUTO_TEST_CASE(blocksFromTwoThreads_areZeroAndApart)
{
    for (int round = 0; round < 3; ++round)
    {
        std::vector<Block> made[2];
        bool zero[2] = {true, true};
        auto setUp = [&](int thread) {
            for (std::size_t size : kSizes)
            {
                auto* bytes = static_cast<unsigned char*>(QZ_Platform::allocateZeroedPages(size));
                if (!bytes)
                    continue;
                const Block block{bytes, size};
                zero[thread] = zero[thread] && allEqual(block, 0);
                std::memset(bytes, 0x40 + thread * 16 + static_cast<int>(made[thread].size()), size);
                made[thread].push_back(block);
            }
            // Its set-up done, while the other may still be carving from the open chunk.
            QZ_Platform::settleZeroedPages();
        };
        std::thread other(setUp, 1);
        setUp(0);
        other.join();
        for (int thread = 0; thread < 2; ++thread)
        {
            BOOST_TEST(zero[thread]);
            BOOST_TEST_REQUIRE(made[thread].size() == std::size(kSizes));
            for (std::size_t k = 0; k < made[thread].size(); ++k)
            {
                const Block& block = made[thread][k];
                BOOST_TEST(reinterpret_cast<std::uintptr_t>(block.bytes) % 4096 == 0u);
                BOOST_TEST(allEqual(block, static_cast<unsigned char>(0x40 + thread * 16 + static_cast<int>(k))));
            }
        }
        std::thread freeing([&] {
            for (const Block& block : made[1])
                QZ_Platform::freeZeroedPages(block.bytes, block.size);
        });
        for (const Block& block : made[0])
            QZ_Platform::freeZeroedPages(block.bytes, block.size);
        freeing.join();
    }
}

// A plug-in's middle-sized blocks sit in one huge-page chunk; the chunk stays while any of
// them lives, without the pages of those given back, and goes when the last one is given
// back. Smaller and larger blocks never open a chunk of their own.
BOOST_AUTO_TEST_CASE(middleSizedBlocks_shareAChunkThatGoesWithTheLast)
{
    if (!hugePagesOnRequest())
    {
        BOOST_TEST_MESSAGE("no transparent huge pages on request here: every block is its own mapping");
        return;
    }
    const std::size_t sizes[] = {294912, 524288, 524288, 524288};
    void* blocks[4] = {};
    for (int i = 0; i < 4; ++i)
        blocks[i] = QZ_Platform::allocateZeroedPages(sizes[i]);
    const auto chunkOf = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p) / kChunkBytes; };
    for (int i = 1; i < 4; ++i)
        BOOST_TEST(chunkOf(blocks[i]) == chunkOf(blocks[0]));
    void* large = QZ_Platform::allocateZeroedPages(kChunkBytes / 2);
    BOOST_TEST(chunkOf(large) != chunkOf(blocks[1]));
    QZ_Platform::freeZeroedPages(large, kChunkBytes / 2);
    BOOST_TEST(!mapped(large));
    BOOST_TEST(residentKilobytes(blocks[0]) == 2048);
    for (int i = 0; i < 3; ++i)
        QZ_Platform::freeZeroedPages(blocks[i], sizes[i]);
    BOOST_TEST(mapped(blocks[3]));
    BOOST_TEST(residentKilobytes(blocks[3]) <= 2048 - (294912 + 2 * 524288) / 1024);
    auto* last = static_cast<unsigned char*>(blocks[3]);
    BOOST_TEST(last[0] == 0);
    BOOST_TEST(last[sizes[3] - 1] == 0);
    last[sizes[3] - 1] = 1;
    QZ_Platform::freeZeroedPages(blocks[3], sizes[3]);
    BOOST_TEST(!mapped(blocks[0]));
    // A small block with no chunk open gets a mapping of its own, gone when given back.
    void* small = QZ_Platform::allocateZeroedPages(16384);
    BOOST_TEST_REQUIRE(small != nullptr);
    QZ_Platform::freeZeroedPages(small, 16384);
    BOOST_TEST(!mapped(small));
}

// Blocks of half a chunk or more are faulted in as huge pages, and the pages past the block go
// back at once: each holds its own pages only, zero, and goes back whole.
BOOST_AUTO_TEST_CASE(largeBlocks_holdTheirOwnPagesOnly_andGoBackWhole)
{
    if (!hugePagesOnRequest())
    {
        BOOST_TEST_MESSAGE("no transparent huge pages on request here: every block is its own mapping");
        return;
    }
    for (const std::size_t size : {kChunkBytes / 2, kChunkBytes / 2 + 1, 3 * kChunkBytes / 2 + 4096, 2 * kChunkBytes})
    {
        BOOST_TEST_CONTEXT("block of " << size << " bytes")
        {
            auto* block = static_cast<unsigned char*>(QZ_Platform::allocateZeroedPages(size));
            BOOST_TEST_REQUIRE(block != nullptr);
            BOOST_TEST(reinterpret_cast<std::uintptr_t>(block) % kChunkBytes == 0u);
            BOOST_TEST(residentKilobytes(block) == static_cast<long>((size + 4095) / 4096 * 4));
            BOOST_TEST(allEqual({block, size}, 0));
            block[size - 1] = 1;
            QZ_Platform::freeZeroedPages(block, size);
            BOOST_TEST(!mapped(block));
            BOOST_TEST(!mapped(block + (size + kChunkBytes - 1) / kChunkBytes * kChunkBytes - 1));
        }
    }
}

// A plug-in's set-up as it asks: the chunk that can take no more gives back the pages it never
// handed out when the next one opens, a large block takes the open chunk's room, and a settled
// chunk gives back its spare pages and hands out nothing more.
BOOST_AUTO_TEST_CASE(chunksHoldTheirBlocksOnly_onceTheNextOpensOrTheSetUpSettles)
{
    if (!hugePagesOnRequest())
    {
        BOOST_TEST_MESSAGE("no transparent huge pages on request here: every block is its own mapping");
        return;
    }
    const auto chunkOf = [](const void* p) { return reinterpret_cast<std::uintptr_t>(p) / kChunkBytes; };
    const std::size_t sizes[] = {294912, 245776, 524288, 524288, 524288, 1048576, 32768};
    std::vector<Block> blocks;
    for (std::size_t size : sizes)
    {
        auto* bytes = static_cast<unsigned char*>(QZ_Platform::allocateZeroedPages(size));
        BOOST_TEST_REQUIRE(bytes != nullptr);
        blocks.push_back({bytes, size});
    }
    // The first five up to the fifth line, which does not fit: the first chunk holds four.
    BOOST_TEST(chunkOf(blocks[1].bytes) == chunkOf(blocks[0].bytes));
    BOOST_TEST(chunkOf(blocks[3].bytes) == chunkOf(blocks[0].bytes));
    BOOST_TEST(chunkOf(blocks[4].bytes) != chunkOf(blocks[0].bytes));
    BOOST_TEST(chunkResidentKilobytes(blocks[0].bytes) == static_cast<long>((294912 + 249856 + 2 * 524288) / 1024));
    // The large block and the small one join the second chunk, which stays whole while open.
    BOOST_TEST(chunkOf(blocks[5].bytes) == chunkOf(blocks[4].bytes));
    BOOST_TEST(chunkOf(blocks[6].bytes) == chunkOf(blocks[4].bytes));
    BOOST_TEST(chunkResidentKilobytes(blocks[4].bytes) == 2048);
    QZ_Platform::settleZeroedPages();
    BOOST_TEST(chunkResidentKilobytes(blocks[4].bytes) == static_cast<long>((524288 + 1048576 + 32768) / 1024));
    // Settled: a block that would have fitted opens a chunk of its own.
    auto* after = static_cast<unsigned char*>(QZ_Platform::allocateZeroedPages(294912));
    BOOST_TEST_REQUIRE(after != nullptr);
    BOOST_TEST(chunkOf(after) != chunkOf(blocks[4].bytes));
    blocks.push_back({after, 294912});
    // Every block is still zero and its own, and everything goes back.
    for (std::size_t k = 0; k < blocks.size(); ++k)
    {
        BOOST_TEST(allEqual(blocks[k], 0));
        std::memset(blocks[k].bytes, static_cast<int>(k + 1), blocks[k].size);
    }
    for (std::size_t k = 0; k < blocks.size(); ++k)
        BOOST_TEST(allEqual(blocks[k], static_cast<unsigned char>(k + 1)));
    for (const Block& block : blocks)
        QZ_Platform::freeZeroedPages(block.bytes, block.size);
    for (const Block& block : blocks)
        BOOST_TEST(!mapped(block.bytes));
    QZ_Platform::settleZeroedPages();
}

BOOST_AUTO_TEST_CASE(nothingAsked_givesNull)
{
    BOOST_TEST(QZ_Platform::allocateZeroedPages(0) == nullptr);
    QZ_Platform::freeZeroedPages(nullptr, 4096);
}

BOOST_AUTO_TEST_SUITE_END()
