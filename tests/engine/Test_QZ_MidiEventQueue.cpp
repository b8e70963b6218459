// The MIDI event queue: stable sorting, chunk offsets, carry-over, its limit and concurrent writers.
#include "AudioManTestSupport.h"

#include "QZ_ParameterInterface.h"
#include "QZ_Types.h"

#include <boost/test/unit_test.hpp>

#include <atomic>
#include <thread>

using namespace AudioManTest;

// Pushes events into an audio manager and checks what its test module receives. Writers fill the
// pending side of the queue, swapMidiEventBuffers hands those events to the reader, and
// dispatchMidiEvents delivers the ones whose timestamps lie in a sample window. Sorting and
// carry-over act on the events already swapped in, so both come after a swap. Most cases enter
// through handleMidiEvent, which filters by type; the bulk and threaded ones call queueMidiEvent,
// which reports a refusal through its result.
BOOST_AUTO_TEST_SUITE(midiEventQueue)

struct Initialised
{
    Initialised() { man.initialize(); }
    std::vector<Event>& events() { return man.module->events; }
    // Declared before the manager, so it is built first and destroyed last and can capture traces
    // during the manager's whole life.
    TraceCapture log;
    TestAudioMan man;
};

// Ids 1 and 3 share timestamp 5, so after id 2 at timestamp 3 they must keep their arrival order:
// 2, 1, 3.
BOOST_FIXTURE_TEST_CASE(sort_isStableByTimestamp, Initialised)
{
    man.handleMidiEvent(0, 1, 60.0f, 1.0f, 5);
    man.handleMidiEvent(0, 2, 61.0f, 1.0f, 3);
    man.handleMidiEvent(0, 3, 62.0f, 1.0f, 5);
    man.swapMidiEventBuffers();
    man.sortMidiEvents();
    man.dispatchMidiEvents(0, 64);
    BOOST_REQUIRE(events().size() == 3u);
    BOOST_TEST(events()[0].id == 2);
    BOOST_TEST(events()[1].id == 1);
    BOOST_TEST(events()[2].id == 3);
}

BOOST_FIXTURE_TEST_CASE(sort_ordersALongReversedRun, Initialised)
{
    // Timestamps fall from 999 to 500 in equal pairs: i = 0 and 1 both give 999, i = 998 and 999
    // both give 500. The run is reversed, yet each pair must stay in order of id.
    for (int i = 0; i < 1000; ++i)
        man.queueMidiEvent(0, i, 0.0f, 0.0f, static_cast<unsigned>(999 - i / 2));
    man.swapMidiEventBuffers();
    man.sortMidiEvents();
    man.dispatchMidiEvents(0, 2000);
    BOOST_REQUIRE(events().size() == 1000u);
    for (std::size_t i = 1; i < events().size(); ++i)
    {
        BOOST_TEST(events()[i - 1].timestamp <= events()[i].timestamp);
        // Ids were handed out in arrival order, so a rising id among equal timestamps proves the
        // sort stable.
        if (events()[i - 1].timestamp == events()[i].timestamp)
            BOOST_TEST(events()[i - 1].id < events()[i].id);
    }
}

BOOST_FIXTURE_TEST_CASE(dispatch_givesChunkRelativeOffsets, Initialised)
{
    // Timestamp 70 lies outside the window 0 to 64. In the window 64 to 80 it arrives as 70 - 64 =
    // 6, because the second argument is an end position and not a length.
    man.handleMidiEvent(0, 0, 60.0f, 1.0f, 70);
    man.swapMidiEventBuffers();
    man.dispatchMidiEvents(0, 64);
    BOOST_TEST(events().empty());
    man.dispatchMidiEvents(64, 80);
    BOOST_REQUIRE(events().size() == 1u);
    BOOST_TEST(events()[0].timestamp == 6u);
}

BOOST_FIXTURE_TEST_CASE(carryOver_requeuesEventsBeyondTheProcessedPart, Initialised)
{
    // The later event is queued first and nothing is sorted, so dispatch must pass over timestamp
    // 100 and still deliver the one at 20.
    man.handleMidiEvent(0, 0, 60.0f, 1.0f, 100);
    man.handleMidiEvent(0, 1, 60.0f, 1.0f, 20);
    man.swapMidiEventBuffers();
    man.dispatchMidiEvents(0, 96);
    // Carry-over has to run before the next swap, which would otherwise discard the undelivered
    // event. It queues it again relative to the next block: 100 - 96 = 4.
    man.carryOverMidiEvents(96);
    BOOST_REQUIRE(events().size() == 1u);
    man.swapMidiEventBuffers();
    man.dispatchMidiEvents(0, 64);
    BOOST_REQUIRE(events().size() == 2u);
    BOOST_TEST(events()[1].id == 0);
    BOOST_TEST(events()[1].timestamp == 4u);
}

BOOST_FIXTURE_TEST_CASE(append_refusesThe3073rdEvent, Initialised)
{
    for (int i = 0; i < QZ_MidiEventQueue::kCapacity; ++i)
        BOOST_REQUIRE(man.queueMidiEvent(0, i, 0.0f, 0.0f, 0));
    BOOST_TEST(!log.contains("BAD!"));
    // The buffer is full now. The refusal must return false and trace both the pointer difference
    // and the event's own fields.
    BOOST_TEST(!man.queueMidiEvent(1, 7, 2.0f, 0.5f, 9));
    BOOST_TEST(log.contains("BAD! difference between write and after-write pointer 0"));
    BOOST_TEST(log.contains("QZ_MidiEvent( type 1, id 7, field1 2.00, field2 0.50, timestamp 9 ) "));
    BOOST_TEST(!man.queueMidiEvent(1, 8, 2.0f, 0.5f, 9));
    man.swapMidiEventBuffers();
    man.dispatchMidiEvents(0, 64);
    // The two refused events have neither overwritten stored ones nor raised the count.
    BOOST_TEST(events().size() == static_cast<std::size_t>(QZ_MidiEventQueue::kCapacity));
    // The next swap starts afresh.
    BOOST_TEST(man.queueMidiEvent(0, 1, 0.0f, 0.0f, 0));
    man.swapMidiEventBuffers();
    BOOST_TEST(man.getEventQueue().size() == 1);
}

BOOST_FIXTURE_TEST_CASE(droppedTypesAndParameterChanges, Initialised)
{
    // Types 5 and 9 are dropped before they reach the queue.
    man.handleMidiEvent(5, 0, 0.0f, 0.0f, 0);
    man.handleMidiEvent(9, 0, 0.0f, 0.0f, 0);
    BOOST_TEST(man.getEventQueue().pending() == 0);
    const int index = man.getNumParameters(false) - 1;
    const QZ_ParameterInfo* info = man.getParameterInfo(index, false);
    BOOST_REQUIRE(info);
    // Look for a float parameter whose range includes 0.25 but whose default differs, so that
    // reading 0.25 back can only come from the change sent below.
    int target = -1;
    for (int i = 0; i < man.getNumParameters(false); ++i)
    {
        const QZ_ParameterInfo* p = man.getParameterInfo(i, false);
        if (p->baseType() == k_float && p->minValue <= 0.25f && p->maxValue >= 0.25f && p->defaultValue != 0.25f)
        {
            target = i;
            break;
        }
    }
    BOOST_REQUIRE(target >= 0);
    man.handleMidiEvent(7, -1, 0.25f, 0.0f, 30); // no such parameter: ignored
    man.handleMidiEvent(7, 1 << 20, 0.25f, 0.0f, 30);
    // For type 7 the id is a parameter index and the first field its new value. The change takes
    // effect at once, without a swap or dispatch, so nothing becomes pending.
    man.handleMidiEvent(7, target, 0.25f, 0.0f, 30);
    BOOST_TEST(man.getEventQueue().pending() == 0);
    BOOST_TEST(man.getParaMan()->getParameterValue(target, false) == 0.25f);
    // Neither parameter changes nor dropped types light the activity meter; the type 0 event below
    // does.
    BOOST_TEST(*man.getMeterValuePointer(QZ_AudioMan::kMidiActivity) == 0.0f);
    man.handleMidiEvent(0, 0, 60.0f, 1.0f, 0);
    BOOST_TEST(*man.getMeterValuePointer(QZ_AudioMan::kMidiActivity) == 1.0f);
}

BOOST_AUTO_TEST_CASE(aulabZeroesTimestamps)
{
    TraceCapture log;
    TestAudioMan man;
    // The host name is set before initialize, and with it the timestamp 50 must become 0. Left at
    // 50, the event would miss the window 0 to 16.
    man.setHostName("AULab");
    man.initialize();
    man.handleMidiEvent(0, 0, 60.0f, 1.0f, 50);
    man.swapMidiEventBuffers();
    man.dispatchMidiEvents(0, 16);
    BOOST_REQUIRE(man.module->events.size() == 1u);
    BOOST_TEST(man.module->events[0].timestamp == 0u);
}

BOOST_AUTO_TEST_CASE(withoutReceiversNothingIsQueued)
{
    TraceCapture log;
    // Circuits always receive MIDI: only a manager without a module tree has no chain.
    TestAudioMan man(false);
    man.handleMidiEvent(0, 0, 60.0f, 1.0f, 0);
    BOOST_TEST(man.getEventQueue().pending() == 0);
    // The meter shows incoming MIDI even though no receiver exists and the event is not stored.
    BOOST_TEST(*man.getMeterValuePointer(QZ_AudioMan::kMidiActivity) == 1.0f);
}

BOOST_FIXTURE_TEST_CASE(concurrentWritersLoseNothing, Initialised)
{
    std::vector<std::thread> writers;
    // Four writers with 500 events each give 2000, which fit in one buffer, so a lower count would
    // mean that two writers claimed the same slot.
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([this, w] {
            for (int i = 0; i < 500; ++i)
                man.queueMidiEvent(0, w * 1000 + i, 0.0f, 0.0f, static_cast<unsigned>(i));
        });
    for (std::thread& t : writers)
        t.join();
    // The swap waits until all writers have joined, so a single one collects everything.
    man.swapMidiEventBuffers();
    man.sortMidiEvents();
    man.dispatchMidiEvents(0, 1000);
    BOOST_TEST(events().size() == 2000u);
}

BOOST_FIXTURE_TEST_CASE(swapWithNothingNew_leavesAnEmptyRange, Initialised)
{
    man.handleMidiEvent(0, 1, 60.0f, 1.0f, 0);
    man.swapMidiEventBuffers();
    BOOST_TEST(man.getEventQueue().size() == 1);
    // Swapping again without a dispatch drops event 1: the reader's range is replaced, not
    // extended.
    man.swapMidiEventBuffers();
    man.dispatchMidiEvents(0, 64);
    BOOST_TEST(man.getEventQueue().size() == 0);
    BOOST_TEST(events().empty());
    // What comes after an empty swap waits for the next one.
    man.handleMidiEvent(0, 2, 61.0f, 1.0f, 0);
    man.swapMidiEventBuffers();
    // This second swap discards event 2 in the same way, which leaves only event 3 for the
    // dispatch below.
    man.swapMidiEventBuffers();
    man.handleMidiEvent(0, 3, 62.0f, 1.0f, 0);
    man.swapMidiEventBuffers();
    man.dispatchMidiEvents(0, 64);
    BOOST_REQUIRE(events().size() == 1u);
    BOOST_TEST(events()[0].id == 3);
}

BOOST_FIXTURE_TEST_CASE(writersDuringSwaps_deliverEveryEventOnce, Initialised)
{
    // Fewer events than one buffer holds, so none may be refused.
    constexpr int kPerWriter = 1000;
    std::atomic<int> running{2};
    std::vector<std::thread> writers;
    for (int w = 0; w < 2; ++w)
        writers.emplace_back([this, w, &running] {
            for (int i = 0; i < kPerWriter; ++i)
            {
                man.queueMidiEvent(0, w * kPerWriter + i, 0.0f, 0.0f, 0);
                if (i % 64 == 0)
                    std::this_thread::yield();
            }
            running.fetch_sub(1);
        });
    // Ids run from 0 to 1999 without gaps and index this tally directly. Only the test thread
    // touches it, so it needs no lock.
    std::vector<int> seen(2 * kPerWriter, 0);
    auto drain = [&] {
        man.swapMidiEventBuffers();
        const QZ_MidiEventQueue& queue = man.getEventQueue();
        for (int i = 0; i < queue.size(); ++i)
            seen[static_cast<std::size_t>(queue.at(i).id)] += 1;
    };
    while (running.load() > 0)
        drain();
    for (std::thread& t : writers)
        t.join();
    // A writer may queue its last events after the loop's final swap, so one more drain is needed
    // once both have joined.
    drain();
    for (int id = 0; id < 2 * kPerWriter; ++id)
        BOOST_REQUIRE(seen[static_cast<std::size_t>(id)] == 1);
}

BOOST_AUTO_TEST_SUITE_END()
