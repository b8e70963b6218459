// The lock-free ring of trace lines that real-time threads leave for the idle timer.
#include "QZ_TraceRing.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace QZ_TraceRing
{
namespace
{
static_assert((kLines & (kLines - 1)) == 0, "the ring's index is masked");

// A bounded multi-producer queue: each cell's sequence tells whose turn it is. A producer
// owns cell p when its sequence is p, publishes it with p + 1; the consumer frees it for the
// producer of the next round with p + kLines. Sequences are kept less the cell's index, so
// the zeroed ring is ready before any constructor has run.
struct Cell
{
    std::atomic<std::uint32_t> sequence; // less the cell's index
    int length;
    char text[kLineCapacity + 1];
};

struct Ring
{
    Cell cells[kLines];
    alignas(64) std::atomic<std::uint32_t> head; // next cell to fill
    alignas(64) std::atomic<std::uint32_t> tail; // next cell to empty
    std::atomic<std::uint32_t> dropped;
};

constinit Ring gRing{};

Ring& ring()
{
    return gRing;
}

std::uint32_t sequenceOf(const Cell& cell, std::uint32_t position)
{
    return cell.sequence.load(std::memory_order_acquire) + (position & (kLines - 1));
}

void publish(Cell& cell, std::uint32_t position, std::uint32_t sequence)
{
    cell.sequence.store(sequence - (position & (kLines - 1)), std::memory_order_release);
}
} // namespace

bool push(const char* text, int length)
{
    Ring& r = ring();
    std::uint32_t position = r.head.load(std::memory_order_relaxed);
    Cell* cell;
    for (;;)
    {
        cell = &r.cells[position & (kLines - 1)];
        const std::uint32_t sequence = sequenceOf(*cell, position);
        const auto lag = static_cast<std::int32_t>(sequence - position);
        if (lag == 0)
        {
            if (r.head.compare_exchange_weak(position, position + 1, std::memory_order_relaxed))
                break;
        }
        else if (lag < 0)
        {
            r.dropped.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        else
            position = r.head.load(std::memory_order_relaxed);
    }
    const int n = length < 0 ? 0 : (length > kLineCapacity ? kLineCapacity : length);
    std::memcpy(cell->text, text, static_cast<std::size_t>(n));
    cell->text[n] = 0;
    cell->length = n;
    publish(*cell, position, position + 1);
    return true;
}

int drain(void (*write)(const char* line, void* context), void* context)
{
    Ring& r = ring();
    int handed = 0;
    char line[kLineCapacity + 1];
    for (;;)
    {
        std::uint32_t position = r.tail.load(std::memory_order_relaxed);
        Cell& cell = r.cells[position & (kLines - 1)];
        const std::uint32_t sequence = sequenceOf(cell, position);
        if (static_cast<std::int32_t>(sequence - (position + 1)) < 0)
            break; // empty, or the producer is still writing it
        if (!r.tail.compare_exchange_strong(position, position + 1, std::memory_order_relaxed))
            continue; // another drain took it
        std::memcpy(line, cell.text, static_cast<std::size_t>(cell.length) + 1);
        publish(cell, position, position + kLines);
        write(line, context);
        ++handed;
    }
    if (const std::uint32_t lost = r.dropped.exchange(0, std::memory_order_relaxed))
    {
        std::snprintf(line, sizeof line, "%u trace lines of the audio thread dropped: the ring was full",
                      static_cast<unsigned>(lost));
        write(line, context);
    }
    return handed;
}

std::uint32_t droppedLines()
{
    return ring().dropped.load(std::memory_order_relaxed);
}

bool waiting()
{
    const Ring& r = ring();
    return r.head.load(std::memory_order_relaxed) != r.tail.load(std::memory_order_relaxed) ||
           r.dropped.load(std::memory_order_relaxed) != 0;
}
} // namespace QZ_TraceRing
