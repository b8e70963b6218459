// The double-buffered MIDI event queue: appending, swapping and sorting by time.
#include "QZ_MidiEventQueue.h"

#include "QZ_PlatformZeroedPages.h"
#include "QZ_STD.h"
#include "QZ_ThreadCheck.h"

#include <new>

namespace
{
constexpr std::size_t kEventBytes = sizeof(QZ_MidiEvent) * 3 * QZ_MidiEventQueue::kCapacity;
}

QZ_MidiEventQueue::QZ_MidiEventQueue()
{
    // Resident zero pages from one kernel call: constructing the events in them writes no page
    // for the first time, where a clear of a fresh heap block faults each in on its own.
    void* block = QZ_Platform::allocateZeroedPages(kEventBytes);
    if (!block)
        throw std::bad_alloc();
    events = static_cast<QZ_MidiEvent*>(block);
    for (int i = 0; i < 3 * kCapacity; ++i)
        new (events + i) QZ_MidiEvent();
    readBuffer = events;
    writeBuffer = events + kCapacity;
    scratch = events + 2 * kCapacity;
}

QZ_MidiEventQueue::~QZ_MidiEventQueue()
{
    for (int i = 0; i < 3 * kCapacity; ++i)
        events[i].~QZ_MidiEvent();
    QZ_Platform::freeZeroedPages(events, kEventBytes);
}

void QZ_MidiEventQueue::acquire()
{
    int expected = 0;
    while (!lock.compare_exchange_weak(expected, 1, std::memory_order_acquire))
        expected = 0;
}

void QZ_MidiEventQueue::release()
{
    lock.store(0, std::memory_order_release);
}

bool QZ_MidiEventQueue::append(int type, int id, float field1, float field2, unsigned timestamp)
{
    acquire();
    const int slot = writePos.fetch_add(1);
    if (slot < kCapacity)
    {
        QZ_MidiEvent& event = writeBuffer[slot];
        event.type = type;
        event.id = id;
        event.field1 = field1;
        event.field2 = field2;
        event.timestamp = timestamp;
        release();
        return true;
    }
    const int bytes = (kCapacity - slot) * static_cast<int>(sizeof(QZ_MidiEvent));
    QZ_STD::trace("BAD! difference between write and after-write pointer %d", bytes);
    QZ_STD::trace("QZ_MidiEvent( type %d, id %d, field1 %f, field2 %f, timestamp %d ) ", type, id,
                  static_cast<double>(field1), static_cast<double>(field2), static_cast<int>(timestamp));
    release();
    return false;
}

void QZ_MidiEventQueue::swap()
{
    QZ_ThreadCheck::assertAudioThread();
    // Nothing appended: an append that has not reached its slot yet lands in the write
    // buffer, which the next swap takes, just as if it had come after this one.
    if (writePos.load(std::memory_order_acquire) == 0)
    {
        readCount = 0;
        return;
    }
    acquire();
    QZ_MidiEvent* filled = writeBuffer;
    writeBuffer = readBuffer;
    readBuffer = filled;
    const int written = writePos.load();
    readCount = written < kCapacity ? written : kCapacity;
    writePos.store(0);
    release();
}

int QZ_MidiEventQueue::pending() const
{
    const int written = writePos.load();
    return written < kCapacity ? written : kCapacity;
}

void QZ_MidiEventQueue::sort()
{
    QZ_ThreadCheck::assertAudioThread();
    // Bottom-up merge sort through the scratch buffer: stable, no allocation.
    QZ_MidiEvent* from = readBuffer;
    QZ_MidiEvent* to = scratch;
    const int n = readCount;
    bool sorted = true;
    for (int i = 1; i < n && sorted; ++i)
        sorted = from[i - 1].timestamp <= from[i].timestamp;
    if (sorted)
        return;
    for (int width = 1; width < n; width *= 2)
    {
        for (int left = 0; left < n; left += 2 * width)
        {
            const int mid = left + width < n ? left + width : n;
            const int right = left + 2 * width < n ? left + 2 * width : n;
            int a = left, b = mid, k = left;
            while (a < mid && b < right)
                to[k++] = from[b].timestamp < from[a].timestamp ? from[b++] : from[a++];
            while (a < mid)
                to[k++] = from[a++];
            while (b < right)
                to[k++] = from[b++];
        }
        QZ_MidiEvent* t = from;
        from = to;
        to = t;
    }
    if (from != readBuffer)
        for (int i = 0; i < n; ++i)
            readBuffer[i] = from[i];
}
