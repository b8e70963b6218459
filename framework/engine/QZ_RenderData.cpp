// The curves a core module publishes for a multi data graph, frame by frame.
#include "QZ_RenderData.h"
#include "QZ_PlatformLasting.h"
#include "QZ_ThreadCheck.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

namespace
{
// Producers come and go on the GUI or load thread; the registry lock is never taken by the
// audio thread.
std::mutex& registryLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<QZ_RenderDataProducer*>& registry()
{
    // Lasting: a producer may leave it after the library's static destructors.
    static QZ_Platform::Lasting<std::vector<QZ_RenderDataProducer*>> live;
    return *live;
}
} // namespace

QZ_RenderDataProducer::QZ_RenderDataProducer(int curves, int points)
    : maxCurves(std::max(curves, 0)), maxPoints(std::max(points, 0))
{
    for (Frame& frame : frames)
        prepare(frame);
    std::lock_guard<std::mutex> hold(registryLock());
    registry().push_back(this);
}

QZ_RenderDataProducer::~QZ_RenderDataProducer()
{
    {
        std::lock_guard<std::mutex> hold(registryLock());
        auto& live = registry();
        live.erase(std::remove(live.begin(), live.end(), this), live.end());
    }
    // A reader found this producer before it left the registry: let it finish.
    while (reading.load() != -1)
        std::this_thread::yield();
}

void QZ_RenderDataProducer::prepare(Frame& frame)
{
    const auto curves = static_cast<std::size_t>(maxCurves);
    frame.enabled.assign(curves, 0);
    frame.curves.assign(curves, QZ_RenderCurve{});
    frame.curvePointers.assign(curves, nullptr);
    frame.points.assign(curves * static_cast<std::size_t>(maxPoints) * 2, 0.0f);
    for (std::size_t i = 0; i < curves; ++i)
    {
        frame.curves[i].points = frame.points.data() + i * static_cast<std::size_t>(maxPoints) * 2;
        frame.curvePointers[i] = &frame.curves[i];
    }
    frame.record.curveCount = 0;
    frame.record.enabled = frame.enabled.data();
    frame.record.curves = frame.curvePointers.data();
}

int QZ_RenderDataProducer::liveCount()
{
    std::lock_guard<std::mutex> hold(registryLock());
    return static_cast<int>(registry().size());
}

bool QZ_RenderDataProducer::beginFrame()
{
    QZ_ThreadCheck::assertAudioThread();
    const int target = 1 - published.load();
    // The graph may still hold the older frame; then this one is skipped.
    if (reading.load() == target)
    {
        writing = -1;
        return false;
    }
    writing = target;
    frames[target].record.curveCount = 0;
    return true;
}

bool QZ_RenderDataProducer::setCurve(int i, int style, int colour, const float* xy, int points, bool enabled)
{
    QZ_ThreadCheck::assertAudioThread();
    if (writing < 0 || i < 0 || i >= maxCurves)
        return false;
    Frame& frame = frames[writing];
    const int n = xy ? std::clamp(points, 0, maxPoints) : 0;
    QZ_RenderCurve& curve = frame.curves[static_cast<std::size_t>(i)];
    curve.reserved = 0;
    curve.style = style;
    curve.unused = 0;
    curve.colour = colour;
    curve.pointCount = static_cast<std::uint32_t>(n);
    if (n > 0)
        std::memcpy(const_cast<float*>(curve.points), xy, sizeof(float) * 2 * static_cast<std::size_t>(n));
    frame.enabled[static_cast<std::size_t>(i)] = enabled ? 1 : 0;
    return true;
}

void QZ_RenderDataProducer::publish(int count)
{
    QZ_ThreadCheck::assertAudioThread();
    if (writing < 0)
        return;
    frames[writing].record.curveCount = std::clamp(count, 0, maxCurves);
    published.store(writing);
    writing = -1;
}

QZ_RenderDataProducer::Reader::Reader(const void* blockRecord)
{
    if (!blockRecord)
        return;
    std::lock_guard<std::mutex> hold(registryLock());
    for (QZ_RenderDataProducer* live : registry())
        if (blockRecord == &live->frames[0].record || blockRecord == &live->frames[1].record)
        {
            producer = live;
            break;
        }
    if (!producer)
        return;
    // Hold the newest frame; when the producer published in between, hold the newer one.
    int front = producer->published.load();
    for (;;)
    {
        producer->reading.store(front);
        const int now = producer->published.load();
        if (now == front)
            break;
        front = now;
    }
    held = &producer->frames[front].record;
}

QZ_RenderDataProducer::Reader::~Reader()
{
    if (producer)
        producer->reading.store(-1);
}
