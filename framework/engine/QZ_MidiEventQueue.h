// The audio manager's double buffer of MIDI and note events. Any thread appends to the write
// buffer under a compare-and-swap spin lock; once per block the audio thread swaps the
// buffers, sorts the read buffer by time stamp and walks it. Both buffers (and the sort's
// scratch buffer) are built once, in pages the kernel hands over zeroed and resident: nothing
// allocates after construction.
#pragma once

#include "QZ_MidiEvent.h"

#include <atomic>

class QZ_MidiEventQueue
{
public:
    static constexpr int kCapacity = 3072;

    QZ_MidiEventQueue();
    ~QZ_MidiEventQueue();
    QZ_MidiEventQueue(const QZ_MidiEventQueue&) = delete;
    QZ_MidiEventQueue& operator=(const QZ_MidiEventQueue&) = delete;

    // False (traced, the event lost) when kCapacity events came since the last swap.
    bool append(int type, int id, float field1, float field2, unsigned timestamp); // any thread
    // The events appended since the last swap become the read range.
    void swap(); // audio thread
    // Stable: equal time stamps keep their arrival order.
    void sort(); // audio thread

    int size() const { return readCount; } // audio thread
    const QZ_MidiEvent& at(int i) const { return readBuffer[i]; } // audio thread
    // Events appended since the last swap, as far as they fitted.
    int pending() const;

private:
    void acquire();
    void release();

    std::atomic<int> lock{0};
    std::atomic<int> writePos{0}; // may run past kCapacity after failed appends
    int readCount = 0;
    // The two buffers and the scratch buffer, one after another in one block of resident pages:
    // the audio thread writes them from its first block on.
    QZ_MidiEvent* events;
    QZ_MidiEvent* readBuffer;
    QZ_MidiEvent* writeBuffer;
    QZ_MidiEvent* scratch;
};
