// The hand-over of changes to the editor's thread: marks from other threads are drained once,
// none is lost while producers keep marking.
#include "QZ_GuiChangeQueue.h"

#include <boost/test/unit_test.hpp>

#include <atomic>
#include <thread>
#include <vector>

BOOST_AUTO_TEST_SUITE(gui_change_queue)

BOOST_AUTO_TEST_CASE(drain_visitsEachMarkedParameterOnceInOrder)
{
    QZ_GuiChangeQueue queue(100);
    // Nine marks give six visits: 3 is marked twice but drained once, and 100 and -1 lie outside a
    // queue of 100.
    for (int index : {70, 3, 3, 64, 99, 100, -1, 31, 32})
        queue.markParameter(index);
    std::vector<int> seen;
    BOOST_TEST(queue.drainParameters([&](int i) { seen.push_back(i); }) == 6);
    BOOST_TEST(seen == (std::vector<int>{3, 31, 32, 64, 70, 99}));
    // The first drain cleared the marks it visited, so a second one finds nothing.
    BOOST_TEST(queue.drainParameters([&](int) {}) == 0);
}

BOOST_AUTO_TEST_CASE(flags_takenOnce)
{
    QZ_GuiChangeQueue queue(4);
    queue.markPresetChanged();
    // Two marks before a take collapse into one flag, so the second take below answers false.
    queue.markPresetChanged();
    queue.markPresetName();
    BOOST_TEST(queue.takePresetChanged());
    BOOST_TEST(!queue.takePresetChanged());
    BOOST_TEST(queue.takePresetName());
    queue.markParameter(2);
    queue.markPresetChanged();
    // Clearing drops a parameter mark and a flag that nobody has taken yet.
    queue.clear();
    BOOST_TEST(!queue.isParameterMarked(2));
    BOOST_TEST(!queue.takePresetChanged());
}

// Each producer marks its parameter again after the consumer has seen it: the last mark of
// every producer must reach the consumer.
BOOST_AUTO_TEST_CASE(concurrentMarks_noneLost)
{
    constexpr int kProducers = 4;
    constexpr int kRounds = 20000;
    QZ_GuiChangeQueue queue(200);
    std::atomic<int> seen[kProducers] = {};
    std::atomic<bool> done{false};
    std::vector<std::thread> producers;
    for (int p = 0; p < kProducers; ++p)
        producers.emplace_back([&, p] {
            for (int r = 0; r < kRounds; ++r)
            {
                // The count is read before the mark. Read after it, the consumer could already
                // have drained the mark, and the producer would wait for a visit that had
                // happened.
                const int before = seen[p].load();
                // The producers mark 7, 57, 107 and 157; the consumer's index / 50 turns these
                // back into 0 to 3.
                queue.markParameter(p * 50 + 7);
                while (seen[p].load() == before && !done.load())
                    std::this_thread::yield();
            }
        });
    int visits = 0;
    const auto consume = [&] {
        visits += queue.drainParameters([&](int index) { seen[index / 50].fetch_add(1); });
    };
    for (bool finished = false; !finished;)
    {
        consume();
        finished = true;
        for (int p = 0; p < kProducers; ++p)
            finished = finished && seen[p].load() >= kRounds;
    }
    done.store(true);
    for (std::thread& t : producers)
        t.join();
    consume();
    // A lost mark would keep the consuming loop from ending, so what the equality adds is that no
    // mark was visited twice.
    for (int p = 0; p < kProducers; ++p)
        BOOST_TEST(seen[p].load() == kRounds);
}

BOOST_AUTO_TEST_SUITE_END()
