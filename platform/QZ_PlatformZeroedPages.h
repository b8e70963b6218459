// Zeroed memory that is resident from the start: delay lines the audio thread will write, which
// must not fault pages in while it plays. The pages come zeroed from the kernel in one call for
// the whole block, instead of a user-space clear that faults them in one by one. Called by the
// sound modules' initialisation and resets, off the audio thread; the caller owns the block and
// gives it back with its size.
#pragma once

#include <cstddef>

namespace QZ_Platform
{
// A page-aligned block of at least bytes, every byte zero and every page resident; null when the
// system refuses the memory (or for 0 bytes).
void* allocateZeroedPages(std::size_t bytes);
// Gives back a block of allocateZeroedPages with the size it was asked for; null does nothing.
void freeZeroedPages(void* block, std::size_t bytes);
// A set-up's blocks are all made: the pages the shared chunks have not handed out go back, and
// later blocks start a new chunk.
void settleZeroedPages();
} // namespace QZ_Platform
