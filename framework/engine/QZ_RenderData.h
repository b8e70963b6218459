// The curves a core module hands to a multi data graph. The "RenderData" parameter's block
// holds a pointer to a QZ_RenderRecord; the pointer only means something inside the process
// that made it, so such a parameter is never saved or loaded (kPF_notSaved) and the graph
// reads a record only through QZ_RenderDataProducer::Reader, which accepts nothing but a
// record of a producer that is alive. The producer fills one of its two frames while the
// graph reads the other: the audio thread never waits and the graph never sees a frame half
// written. The "RenderConfig" block gives the axis ranges.
#pragma once

#include "QZ_Types.h"

#include <atomic>
#include <cstdint>
#include <vector>

struct QZ_RenderCurve
{
    // Must be 0; any other value ends the drawing of the frame.
    std::int32_t reserved;
    // 0 open polyline, 1 closed polyline, 2 filled polygon, 3 vertical bars, 4 horizontal bars.
    std::int32_t style;
    std::int32_t unused;
    std::uint32_t pointCount;
    // pointCount pairs x, y in axis units.
    const float* points;
    // A colour slot of the graph (0 … 13).
    std::int32_t colour;
};

struct QZ_RenderRecord
{
    std::int32_t curveCount;
    // Curve i is drawn when byte i is not 0.
    const std::uint8_t* enabled;
    const QZ_RenderCurve* const* curves;
};

// The "RenderConfig" block (24 bytes).
struct QZ_RenderConfig
{
    float verticalMin;
    float verticalMax;
    float horizontalMin;
    float horizontalMax;
    std::int32_t horizontalLog;
    std::int32_t verticalLog;
};
static_assert(sizeof(QZ_RenderConfig) == 24, "the RenderConfig block is 24 bytes");

class QZ_RenderDataProducer
{
public:
    // The flags of a "RenderData" parameter: its block is a pointer, never state.
    static constexpr std::int32_t kParameterFlags = kPF_notSaved | kPF_hidden;

    // Room for maxCurves curves of maxPoints points in each of the two frames.
    QZ_RenderDataProducer(int maxCurves, int maxPoints);
    // Waits for a graph still reading a frame.
    ~QZ_RenderDataProducer();
    QZ_RenderDataProducer(const QZ_RenderDataProducer&) = delete;
    QZ_RenderDataProducer& operator=(const QZ_RenderDataProducer&) = delete;

    // What the "RenderData" block holds for this producer.
    const QZ_RenderRecord* identity() const { return &frames[0].record; }
    int getMaxCurves() const { return maxCurves; }
    int getMaxPoints() const { return maxPoints; }

    // Starts a new frame with no curves; false while the graph still reads the frame that
    // would be written (the frame is then skipped).
    bool beginFrame(); // audio thread
    // Copies curve i (points cut to the room); false outside the room or without a frame begun.
    bool setCurve(int i, int style, int colour, const float* xy, int points, bool enabled = true); // audio thread
    // The frame begun becomes the one graphs read, with curves 0 … count - 1.
    void publish(int count); // audio thread

    // GUI thread: the newest frame of the live producer a block names, held while the reader
    // lives. Anything that is not a live producer's record gives no record.
    class Reader
    {
    public:
        explicit Reader(const void* blockRecord);
        ~Reader();
        Reader(const Reader&) = delete;
        Reader& operator=(const Reader&) = delete;
        const QZ_RenderRecord* record() const { return held; }

    private:
        QZ_RenderDataProducer* producer = nullptr;
        const QZ_RenderRecord* held = nullptr;
    };

    // Live producers, for tests.
    static int liveCount();

private:
    struct Frame
    {
        QZ_RenderRecord record{};
        std::vector<std::uint8_t> enabled;
        std::vector<QZ_RenderCurve> curves;
        std::vector<const QZ_RenderCurve*> curvePointers;
        std::vector<float> points;
    };
    // Points the records at their own storage.
    void prepare(Frame& frame);

    int maxCurves;
    int maxPoints;
    Frame frames[2];
    std::atomic<int> published{0};
    std::atomic<int> reading{-1};
    int writing = -1;
};
