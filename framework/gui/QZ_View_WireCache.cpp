// The cache of "natural" cables: the process-wide job list, the worker thread that renders
// jobs into the inputs' compressed images, and the paint that copies a finished image.
// Threads: the GUI thread queues, paints and stops the worker; the worker renders. The job
// list and the thread pointer are guarded by paintWireJobMutex, each input's image and
// painting flag by the input's own mutex; the two are never held together. A job carries
// copies of everything it reads except the input's image and flag, and an input drops its
// jobs and stops the worker (waiting for a job in progress) before it goes away.
#include "QZ_View_Wires.h"

#include "QZ_AGG_Context.h"
#include "QZ_Colour.h"
#include "QZ_PlatformLasting.h"
#include "QZ_STD.h"
#include "QZ_ViewMan.h"
#include "QZ_WireDrawing.h"

#include <boost/thread/thread.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <deque>

namespace
{
std::deque<PaintWireJob>& paintWireJobs()
{
    // Lasting, as its lock: an editor closed after the library's static destructors still
    // takes its jobs out.
    static QZ_Platform::Lasting<std::deque<PaintWireJob>> jobs;
    return *jobs;
}

boost::thread* wireCacheThread = nullptr;
std::atomic<int> updaterCount{0};
// Turns a cached image back into pixels; GUI thread only.
QZ_Context* wireScratchContext = nullptr;
// Larger cables are not cached (their context would not be made).
constexpr double kMaxCachePixels = 16.0 * 1024.0 * 1024.0;

// The worker's body. Its instances are counted for the traces only.
struct WireCacheUpdater
{
    WireCacheUpdater() { QZ_STD::trace("WireCacheUpdater count: %d", ++updaterCount); }
    WireCacheUpdater(const WireCacheUpdater&) { QZ_STD::trace("copy constructor WireCacheUpdater count: %d", ++updaterCount); }
    WireCacheUpdater& operator=(const WireCacheUpdater&) = delete;
    ~WireCacheUpdater() { QZ_STD::trace("~WireCacheUpdater count: %d", --updaterCount); }

    void operator()() const
    {
        try
        {
            for (;;)
            {
                std::size_t size;
                {
                    boost::mutex::scoped_lock lock(QZ_Wires::paintWireJobMutex());
                    size = paintWireJobs().size();
                }
                if (size == 0)
                {
                    boost::this_thread::sleep(boost::posix_time::milliseconds(100));
                    continue;
                }
                boost::this_thread::interruption_point();
                PaintWireJob job;
                bool taken = false;
                {
                    boost::mutex::scoped_lock lock(QZ_Wires::paintWireJobMutex());
                    if (!paintWireJobs().empty())
                    {
                        job = paintWireJobs().front();
                        paintWireJobs().pop_front();
                        taken = true;
                    }
                }
                if (taken)
                    job.render();
            }
        }
        catch (const boost::thread_interrupted&)
        {
            QZ_STD::trace("WireCacheUpdater interrupted");
        }
    }
};
} // namespace

boost::mutex& QZ_Wires::paintWireJobMutex()
{
    static QZ_Platform::Lasting<boost::mutex> mutex;
    return *mutex;
}

void QZ_Wires::removePaintWireJobsLocked(QZ_View_WireIn* boss)
{
    if (!boss)
        return;
    std::deque<PaintWireJob>& jobs = paintWireJobs();
    jobs.erase(std::remove_if(jobs.begin(), jobs.end(),
                              [boss](const PaintWireJob& job) {
                                  return job.input && boss->findWireById(job.input->getWireId()) == job.input;
                              }),
               jobs.end());
}

void QZ_View_WireIn::pushPaintWireJob(const PaintWireJob& job)
{
    boost::mutex::scoped_lock lock(QZ_Wires::paintWireJobMutex());
    std::deque<PaintWireJob>& jobs = paintWireJobs();
    for (auto it = jobs.rbegin(); it != jobs.rend(); ++it)
        if (it->input == job.input)
        {
            jobs.erase(std::next(it).base());
            break;
        }
    jobs.push_back(job);
}

PaintWireJob QZ_View_WireIn::popPaintWireJob()
{
    boost::mutex::scoped_lock lock(QZ_Wires::paintWireJobMutex());
    std::deque<PaintWireJob>& jobs = paintWireJobs();
    if (jobs.empty())
    {
        QZ_STD::trace("Error! the queue is empty. please check this using getSizeOfPaintWireJobQueue before you call "
                      "this method");
        return PaintWireJob{};
    }
    PaintWireJob job = jobs.front();
    jobs.pop_front();
    return job;
}

int QZ_View_WireIn::getSizeOfPaintWireJobQueue()
{
    boost::mutex::scoped_lock lock(QZ_Wires::paintWireJobMutex());
    return int(paintWireJobs().size());
}

bool QZ_View_WireIn::isWireCacheWorkerRunning()
{
    boost::mutex::scoped_lock lock(QZ_Wires::paintWireJobMutex());
    return wireCacheThread != nullptr;
}

int QZ_View_WireIn::getWireCacheUpdaterCount()
{
    return updaterCount.load();
}

void QZ_View_WireIn::stopWireCacheWorker()
{
    boost::thread* thread;
    {
        boost::mutex::scoped_lock lock(QZ_Wires::paintWireJobMutex());
        thread = wireCacheThread;
        wireCacheThread = nullptr;
    }
    if (!thread)
        return;
    if (thread->joinable())
    {
        QZ_STD::trace("killing wirePaintWorker thread");
        thread->interrupt();
        thread->join();
        QZ_STD::trace("WirePaintWorker killed");
    }
    delete thread;
}

void QZ_View_WireIn::removeQueuedJobs()
{
    boost::mutex::scoped_lock lock(QZ_Wires::paintWireJobMutex());
    std::deque<PaintWireJob>& jobs = paintWireJobs();
    jobs.erase(std::remove_if(jobs.begin(), jobs.end(), [this](const PaintWireJob& job) { return job.input == this; }),
               jobs.end());
}

void QZ_View_WireIn::releaseScratchContext()
{
    delete wireScratchContext;
    wireScratchContext = nullptr;
}

void QZ_View_WireIn::setPainting(bool on)
{
    boost::mutex::scoped_lock lock(mutex);
    painting = on;
}

bool QZ_View_WireIn::isPainting()
{
    boost::mutex::scoped_lock lock(mutex);
    return painting;
}

bool QZ_View_WireIn::isCacheFilled()
{
    boost::mutex::scoped_lock lock(mutex);
    return cache.isFilled();
}

bool QZ_View_WireIn::wasCacheDrawn()
{
    boost::mutex::scoped_lock lock(mutex);
    return cache.wasDrawn();
}

void QZ_View_WireIn::startWireCacheUpdater()
{
    QZ_Colour* colour = getWireColourSlot();
    if (!colour || !source)
        return;
    setPainting(true);
    {
        boost::mutex::scoped_lock lock(QZ_Wires::paintWireJobMutex());
        if (!wireCacheThread)
        {
            QZ_STD::trace("start new WireCacheUpdater thread");
            WireCacheUpdater updater;
            wireCacheThread = new boost::thread(updater);
        }
    }
    PaintWireJob job;
    job.viewMan = viewMan;
    job.input = this;
    job.target = &cache;
    job.count = std::clamp(pathCount, 0, int(kPathCapacity));
    job.hasColour = true;
    job.colour[0] = colour->getRed();
    job.colour[1] = colour->getGreen();
    job.colour[2] = colour->getBlue();
    job.colour[3] = colour->getAlpha();
    std::copy(path, path + kPathCapacity, job.points);
    job.bounds = getPaintBounds();
    job.width = getWeightWidth(wireWeight);
    job.look = currentLook();
    pushPaintWireJob(job);
}

void PaintWireJob::render() const
{
    if (!input || !target)
        return;
    const double w = std::ceil(double(bounds.w));
    const double h = std::ceil(double(bounds.h));
    // Made here rather than through the job's view manager: the worker must not call into an
    // editor that may be closing on the GUI thread meanwhile.
    QZ_Context* context =
        w >= 1.0 && h >= 1.0 && w * h <= kMaxCachePixels ? new QZ_AGG_Context(int(w), int(h)) : nullptr;
    // The input's own setPainting, not through its vtable: its destructor may have begun on the
    // GUI thread (it stops and joins this worker), and its vtable pointer changes as it begins.
    if (!context)
    {
        input->QZ_View_WireIn::setPainting(false);
        return;
    }
    context->clear();
    context->setOrigin(-bounds.x, -bounds.y);
    QZ_Wires::drawNaturalCable(context, points, count, colour, true, width, look);
    {
        boost::mutex::scoped_lock lock(input->mutex);
        target->clear();
        target->compress(context);
    }
    delete context;
    input->QZ_View_WireIn::setPainting(false);
}

void QZ_View_WireIn::drawShadedCable(QZ_Context* context)
{
    QZ_Colour* colour = getWireColourSlot();
    const float rgba[4] = {colour ? colour->getRed() : 1.0f, colour ? colour->getGreen() : 1.0f,
                           colour ? colour->getBlue() : 1.0f, colour ? colour->getAlpha() : 1.0f};
    QZ_Wires::drawNaturalCable(context, path, pathCount, rgba, true, getWeightWidth(wireWeight), currentLook());
}

void QZ_View_WireIn::drawOverlay(QZ_Context* context, QZ_Rect* clip)
{
    if (!context || !clip)
        return;
    int first = 0;
    int last = 0;
    if (!QZ_Wires::findSegmentsInRect(*clip, path, pathCount, &first, &last))
        return;
    QZ_Colour* colour = getWireColourSlot();
    if (!source)
    {
        if (newCableDrag && isVisible(true))
            QZ_Wires::drawCable(clip, context, path, pathCount, colour);
        return;
    }
    if (!isVisible(true) || !source->isVisible(true))
        return;
    if (wireWeight != kNaturalWeight || !sequenced || dragging || !viewMan)
    {
        QZ_Wires::drawCable(clip, context, path, pathCount, colour);
        return;
    }
    QZ_Rect B;
    QZ_Wires::getPathBounds(&B, path, pathCount);
    B = QZ_Rect{B.x - 8.0f, B.y - 8.0f, B.w + 16.0f, B.h + 16.0f};
    if (wireScratchContext &&
        (wireScratchContext->getWidth() != int(B.w) || wireScratchContext->getHeight() != int(B.h)))
        releaseScratchContext();
    if (!isCacheFilled() || isPainting())
    {
        QZ_Wires::drawCable(clip, context, path, pathCount, colour);
        startWireCacheUpdater();
        return;
    }
    if (!wireScratchContext)
        wireScratchContext = viewMan->createOffScreenContext(B);
    if (!wireScratchContext)
        return;
    {
        boost::mutex::scoped_lock lock(mutex);
        wireScratchContext->clear();
        cache.drawAt(wireScratchContext, 0, 0);
    }
    wireScratchContext->drawInto(context, &B, 0);
}

void QZ_View_WireIn::redrawFinishedImages()
{
    if (wireWeight != kNaturalWeight || !viewMan)
        return;
    for (int i = 0; wireTable && i < wireCount; ++i)
    {
        QZ_View_WireIn* w = wireTable[i].input;
        if (!w || !w->source || !w->isVisible(true) || !w->source->isVisible(true) || !w->sequenced || w->dragging)
            continue;
        if (w->wasCacheDrawn() || w->isPainting())
            continue;
        const QZ_Rect r = w->getPaintBounds();
        viewMan->invalidateRect(&r);
    }
}
