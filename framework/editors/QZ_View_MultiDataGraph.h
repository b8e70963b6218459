// A display-only graph of several curves the core supplies in one "RenderData" record (skin
// type "MultiDataGraph"): each curve a polyline, polygon or bar set in one of fourteen colour
// slots, on linear or logarithmic axes that the "RenderConfig" block describes. It shares the
// data graph's image pipeline (off-screen image, trail effects, blurred background, alpha
// mask, timer refresh) with a "Graph Mode" of its own class. The record is read only through
// a live producer's reader (QZ_RenderData.h), so a stale or foreign pointer draws nothing.
// GUI thread only.
#pragma once

#include "QZ_RenderData.h"
#include "QZ_View_DataGraph.h"

#include <cstdint>

// A linear or base-10 logarithmic mapping of one axis onto 0 … 1.
struct QZ_GraphAxisScale
{
    double origin = 0.0;
    double inverseRange = 1.0;
    double range = 1.0;

    void setLinearRange(float min, float max);
    float mapLinear(float v) const;
    // A minimum or maximum of 0 becomes 1e-13.
    void setLogRange(float min, float max);
    float mapLog(float v) const;
};

class QZ_View_MultiDataGraph : public QZ_View_DataGraph
{
public:
    static constexpr int kMaxCurvePoints = 16384;
    static constexpr int kNumColourSlots = 14;
    static const ControlTypeInfo typeInfo;
    static QZ_ViewControl* create(QZ_Object* parent, const QZ_Rect* bounds);

    enum Port
    {
        kPortRenderData = 0,
        kPortRenderConfig = 1,
        kPortUpdate = 2,
        kPortBlurAmount = 3,
    };

    QZ_View_MultiDataGraph(QZ_ViewMan* viewMan, const QZ_Rect& bounds);
    ~QZ_View_MultiDataGraph() override;

    const ControlTypeInfo* getControlTypeInfo() const override { return &typeInfo; }
    // A "RenderData" parameter that could be saved is refused: its block is a pointer.
    void connectParameterPort(int port, QZ_ParameterInfo* parameter) override;
    void draw(QZ_Context* context) override;
    int getProperties(QZ_PropertyDescriptor* table) override;

    void renderImage() override;
    // No marks on this graph.
    void drawMarks(QZ_Context* context) override;

    // Maps a curve into `out` (room for kMaxCurvePoints) in image pixels; answers the number of
    // points, 0 for no curve or a curve whose reserved field is not 0.
    virtual int mapPoints(const QZ_RenderCurve* curve, QZ_Point* out);
    virtual void drawCurves(QZ_Context* image);

    // The axis ranges in use: the block, or 0 … 1 linear on both axes without one.
    QZ_RenderConfig getRenderConfig();
    // The class's graph mode (0 eco … 4 wind), apart from the data graph's.
    static int getGraphMode();
    static void setGraphMode(int mode);

protected:
    bool offersAllModes() const override;
    bool usesPixelTrails() const override { return true; }
    void drawWithoutImage(QZ_Context* context) override;

    // Scratch of the mapped points, made with the graph.
    QZ_Point* mapped = nullptr;
    // Stopwatch time of the construction or the last draw.
    std::uint64_t lastDraw = 0;
};
