// The cache worker of "natural" cables: the job list, the thread's lifetime, jobs of deleted
// inputs and the round trip of a cached image.
#include "WireTestEditor.h"

#include "QZ_AGG_Context.h"
#include "QZ_Platform.h"
#include "QZ_STD_traceTesting.h"
#include "QZ_WireDrawing.h"

#include <boost/test/unit_test.hpp>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

using WireTest::CountingWireIn;
using WireTest::Editor;

namespace
{
// The worker traces from its own thread: this capture takes a lock.
struct LockedTrace
{
    // Static because record() is installed as a plain function pointer and gets no object to write
    // to. The constructor clears this shared text, so two captures must not overlap.
    static inline std::mutex lock;
    static inline std::string text;
    static void record(const char* piece)
    {
        std::lock_guard<std::mutex> guard(lock);
        text += piece;
    }
    LockedTrace()
    {
        // Cleared before the sink is installed, so that a message from an earlier case cannot
        // satisfy contains().
        text.clear();
        QZ_STD::traceTesting::resetState();
        previous = QZ_Platform::setDebugSink(&record);
    }
    ~LockedTrace() { QZ_Platform::setDebugSink(previous); }
    bool contains(const std::string& part)
    {
        std::lock_guard<std::mutex> guard(lock);
        return text.find(part) != std::string::npos;
    }
    QZ_Platform::DebugSink previous;
};

// Polls up to 300 times with 10 ms pauses, so it gives up after about three seconds, with one last
// look after the final pause. A worker that never finishes makes the check fail instead of hanging
// the run.
template <typename F>
bool waitFor(F&& condition)
{
    for (int i = 0; i < 300; ++i)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// x serves as a tag: it lands in points[0].x, where a case can read which of several jobs for one
// input survived.
PaintWireJob jobFor(QZ_View_WireIn* input, float x)
{
    PaintWireJob job;
    job.input = input;
    job.count = 2;
    job.points[0] = QZ_Point{x, 0};
    return job;
}

// Declared first in each case, so it is destroyed last, after the trace and the editor. An Editor
// built after it sets the weight back to 1.
struct Natural
{
    Natural() { QZ_View_WireIn::wireWeight = QZ_View_WireIn::kNaturalWeight; }
    ~Natural()
    {
        QZ_View_WireIn::wireWeight = 1;
        // The worker is stopped before the list is drained, so no other thread takes jobs between
        // the size check and the pop. The list is static: leftovers would reach the next case.
        QZ_View_WireIn::stopWireCacheWorker();
        while (QZ_View_WireIn::getSizeOfPaintWireJobQueue() > 0)
            QZ_View_WireIn::popPaintWireJob();
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(WireCache)

BOOST_AUTO_TEST_CASE(queue_keepsOneJobPerInput_movedToTheEndWhenQueuedAgain)
{
    Natural natural;
    Editor e;
    CountingWireIn* a = e.input(10, 10, -1);
    CountingWireIn* b = e.input(60, 10, -1);
    QZ_View_WireIn::pushPaintWireJob(jobFor(a, 1));
    QZ_View_WireIn::pushPaintWireJob(jobFor(b, 2));
    QZ_View_WireIn::pushPaintWireJob(jobFor(a, 3));
    // Required, not just tested: with fewer jobs the pops below would read an empty list. The
    // second job for a replaces the first and goes behind b, so the order is b, then a with x = 3.
    BOOST_REQUIRE(QZ_View_WireIn::getSizeOfPaintWireJobQueue() == 2);
    const PaintWireJob first = QZ_View_WireIn::popPaintWireJob();
    const PaintWireJob second = QZ_View_WireIn::popPaintWireJob();
    BOOST_TEST(first.input == b);
    BOOST_TEST(second.input == a);
    BOOST_TEST(second.points[0].x == 3.0f);
}

BOOST_AUTO_TEST_CASE(pop_onAnEmptyList_tracesAndGivesAZeroedJob)
{
    Natural natural;
    LockedTrace trace;
    const PaintWireJob job = QZ_View_WireIn::popPaintWireJob();
    BOOST_TEST(job.input == nullptr);
    BOOST_TEST(job.count == 0);
    BOOST_TEST(trace.contains("Error! the queue is empty."));
}

BOOST_AUTO_TEST_CASE(deletingAnInput_dropsItsQueuedJobs)
{
    Natural natural;
    Editor e;
    CountingWireIn* a = e.input(10, 10, -1);
    CountingWireIn* b = e.input(60, 10, -1);
    QZ_View_WireIn::pushPaintWireJob(jobFor(a, 1));
    QZ_View_WireIn::pushPaintWireJob(jobFor(b, 2));
    a->unlink();
    delete a;
    // Checked after both unlink() and delete, so it does not tell which of the two drops the job.
    // The job of b must survive.
    BOOST_REQUIRE(QZ_View_WireIn::getSizeOfPaintWireJobQueue() == 1);
    BOOST_TEST(QZ_View_WireIn::popPaintWireJob().input == b);
}

BOOST_AUTO_TEST_CASE(worker_startsOnDemand_rendersTheImage_andStopsWhenAnInputGoes)
{
    Natural natural;
    LockedTrace trace;
    Editor e;
    e.socket("LFO", 10, 10);
    CountingWireIn* in = e.input(300, 200);
    // Value 1 of the input's selector is named "LFO", which matches the socket above. That gives
    // the cable a source to be drawn from.
    Editor::plug(in, 1.0f);
    in->startWireCacheUpdater();
    BOOST_TEST(trace.contains("start new WireCacheUpdater thread"));
    BOOST_TEST(QZ_View_WireIn::isWireCacheWorkerRunning());
    BOOST_TEST(waitFor([&] { return !in->isPainting(); }));
    BOOST_TEST(in->isCacheFilled());
    BOOST_TEST(QZ_View_WireIn::getSizeOfPaintWireJobQueue() == 0);

    // This input has no parameter and never asked for an image. Deleting it stops the shared
    // worker all the same.
    CountingWireIn* other = e.input(400, 200, -1);
    other->unlink();
    delete other;
    // These checks do not wait, so the worker must have ended by the time delete returns. The
    // first input stays alive and can ask again.
    BOOST_TEST(trace.contains("killing wirePaintWorker thread"));
    BOOST_TEST(trace.contains("WireCacheUpdater interrupted"));
    BOOST_TEST(trace.contains("WirePaintWorker killed"));
    BOOST_TEST(!QZ_View_WireIn::isWireCacheWorkerRunning());
    BOOST_TEST(QZ_View_WireIn::getWireCacheUpdaterCount() == 0);

    // The next request starts a new worker.
    in->startWireCacheUpdater();
    BOOST_TEST(QZ_View_WireIn::isWireCacheWorkerRunning());
}

BOOST_AUTO_TEST_CASE(worker_withoutColourOrSource_queuesNothing)
{
    Natural natural;
    Editor e;
    CountingWireIn* in = e.input(300, 200);
    in->startWireCacheUpdater();
    // Checked at once: after a wait, a job that had been queued and already rendered would go
    // unnoticed.
    BOOST_TEST(QZ_View_WireIn::getSizeOfPaintWireJobQueue() == 0);
    BOOST_TEST(!in->isPainting());
}

BOOST_AUTO_TEST_CASE(manyInputsDeletedWhileTheWorkerRenders_leaveNoJobBehind)
{
    Natural natural;
    Editor e;
    e.socket("LFO", 10, 10);
    for (int round = 0; round < 5; ++round)
    {
        std::vector<CountingWireIn*> inputs;
        for (int i = 0; i < 8; ++i)
        {
            CountingWireIn* w = e.input(100.0f + 40.0f * float(i), 150.0f + 20.0f * float(round));
            Editor::plug(w, 1.0f);
            w->startWireCacheUpdater();
            inputs.push_back(w);
        }
        // Gives the worker time to be inside a job while others may still be queued. How far it
        // gets varies from run to run; the list must be empty after the deletions in either case.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        for (CountingWireIn* w : inputs)
        {
            w->unlink();
            delete w;
        }
        BOOST_TEST(QZ_View_WireIn::getSizeOfPaintWireJobQueue() == 0);
    }
}

BOOST_AUTO_TEST_CASE(cachedImage_roundTripsThroughRuns)
{
    Natural natural;
    Editor e(true);
    e.socket("LFO", 10, 10);
    CountingWireIn* in = e.input(300, 200);
    Editor::plug(in, 1.0f);
    // Only sequenced inputs paint from the cache: this one is its own boss.
    e.makeBoss(in);
    BOOST_REQUIRE(in->isSequenced());
    // Needed again because the Editor constructor reset the weight to 1 after Natural had set it.
    QZ_View_WireIn::wireWeight = QZ_View_WireIn::kNaturalWeight;
    in->startWireCacheUpdater();
    BOOST_REQUIRE(waitFor([&] { return !in->isPainting(); }));

    // The same tube drawn directly at the paint bounds' origin.
    const QZ_Rect b = in->getPaintBounds();
    QZ_AGG_Context direct(int(b.w), int(b.h));
    direct.clear();
    // Shifts the drawing so that the corner of the paint bounds falls on pixel 0,0 of a context
    // just as large as the bounds.
    direct.setOrigin(-b.x, -b.y);
    QZ_Colour* colour = in->getColour(3);
    const float rgba[4] = {colour->getRed(), colour->getGreen(), colour->getBlue(), colour->getAlpha()};
    QZ_Wires::drawNaturalCable(&direct, in->getPath(), in->getPathCount(), rgba, true, 3.0f,
                               QZ_View_WireIn::currentLook());

    in->setVisible(true, QZ_ViewControl::kAllLayers, false);
    QZ_AGG_Context screen(712, 350);
    screen.clear();
    QZ_Rect clip{0, 0, 712, 350};
    in->drawOverlay(&screen, &clip);
    int compared = 0;
    int visible = 0;
    for (int y = 0; y < int(b.h); ++y)
        for (int x = 0; x < int(b.w); ++x)
        {
            const QZ_Pixel p = direct.getPixel(x, y);
            const QZ_Pixel q = screen.getPixel(x + int(b.x), y + int(b.y));
            visible += p.a != 0;
            compared += p.r == q.r && p.g == q.g && p.b == q.b && p.a == q.a;
        }
    // Two blank images would also match pixel for pixel, so a minimum of drawn pixels is asked for
    // first.
    BOOST_TEST(visible > 100);
    BOOST_TEST(compared == int(b.w) * int(b.h));
    // Equal pixels could also come from drawing the cable directly; this shows that the cached
    // image was used.
    BOOST_TEST(in->wasCacheDrawn());
}

BOOST_AUTO_TEST_SUITE_END()
