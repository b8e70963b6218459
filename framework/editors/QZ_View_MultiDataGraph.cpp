// The multi-curve graph: mapping the curves onto linear or log axes and drawing them.
#include "QZ_View_MultiDataGraph.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_ControlPort.h"
#include "QZ_Graphic.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_StopWatch.h"
#include "QZ_ViewMan.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// Draws several curves from one shared record, each with its own colour and style. renderImage
// prepares the off-screen image, has drawCurves paint into it and then applies the alpha mask.
// drawCurves keeps the record's reader open while mapPoints converts one curve after another into
// the single scratch array `mapped`, scaled by the axis ranges of the config block. The graph mode
// lives in one file-level object, so it belongs to the class and not to a single graph.
const ControlTypeInfo QZ_View_MultiDataGraph::typeInfo = {"MultiDataGraph",
                                                          128.0f,
                                                          128.0f,
                                                          0x1700,
                                                          &QZ_View_MultiDataGraph::create,
                                                          nullptr,
                                                          static_cast<std::int32_t>(sizeof(QZ_View_MultiDataGraph))};

namespace
{
constexpr std::int32_t kComplexKind[] = {k_complex};
constexpr std::int32_t kMeterKind[] = {k_meter};
constexpr std::int32_t kFloatKind[] = {k_float};

// The entries must stay in the order of the Port enum, because the code indexes `ports` with those
// constants.
const QZ_PortDefinition kPorts[4] = {
    {0, "RenderData", 1, kComplexKind},
    {1, "RenderConfig", 1, kComplexKind},
    {2, "DoUpdate", 1, kMeterKind},
    {3, "Blur", 1, kFloatKind},
};

// Slots 0 to 9 are the curve colours. A curve's colour field is checked against all fourteen
// slots, so it may also pick 10 to 13.
const QZ_SlotName kColourNames[QZ_View_MultiDataGraph::kNumColourSlots] = {
    "Graph Colour 0", "Graph Colour 1", "Graph Colour 2", "Graph Colour 3", "Graph Colour 4",
    "Graph Colour 5", "Graph Colour 6", "Graph Colour 7", "Graph Colour 8", "Graph Colour 9",
    "Background",     "Border",         "Marks",          "Grid"};
constexpr int kColourBackground = 10, kColourBorder = 11;
const QZ_SlotName kGraphicNames[2] = {"DataGraphBackground", "DataGraphAlphaMask"};

// Every graph of this class is constructed with the address of this one object; the mode starts at
// 2.
QZ_GraphModeState gMultiMode{
    2, QZ_PreferenceItem("MultiDataGraph", "Graph Mode", "glow", 1, 1, QZ_View_DataGraph::graphModeNames(), 3),
    false};

// The logarithm of this value is -13, which stands in for the minus infinity that log10 gives for
// zero.
constexpr double kLogFloor = 1e-13;
} // namespace

// --- axis scale ----------------------------------------------------------------------------

void QZ_GraphAxisScale::setLinearRange(float min, float max)
{
    // Example: -1 to 3 gives a range of 4 and an inverse of 0.25, so the value 0 maps to 0.25.
    origin = min;
    range = static_cast<double>(max) - static_cast<double>(min);
    inverseRange = 1.0 / range;
}

float QZ_GraphAxisScale::mapLinear(float v) const
{
    // The result is not clamped: a value outside the range lands below 0 or above 1.
    return static_cast<float>((static_cast<double>(v) - origin) * inverseRange);
}

void QZ_GraphAxisScale::setLogRange(float min, float max)
{
    if (min == 0.0f || max == 0.0f)
        min = static_cast<float>(kLogFloor);
    // Example: a minimum of 0 and a maximum of 1 give an origin of about -13 and a range of about
    // 13, one unit per decade.
    origin = std::log10(static_cast<double>(min));
    // Equal bounds such as 10 and 10 give 1 - 1 = 0; the replacement below keeps the division
    // finite.
    range = static_cast<double>(static_cast<float>(std::log10(static_cast<double>(max)))) - origin;
    if (range == 0.0)
        range = kLogFloor;
    inverseRange = 1.0 / range;
}

float QZ_GraphAxisScale::mapLog(float v) const
{
    // Adding the floor lets an input of 0 map to a finite number. Example: on an axis from 20 to
    // 20000 the origin is 1.301 and the range 3, so 200 maps to (2.301 - 1.301) / 3, about 0.33.
    return static_cast<float>((std::log10(static_cast<double>(v) + kLogFloor) - origin) * inverseRange);
}

// --- construction ----------------------------------------------------------------------------

QZ_ViewControl* QZ_View_MultiDataGraph::create(QZ_Object* parent, const QZ_Rect* bounds)
{
    // The cast yields null when the parent is not a view manager; null bounds select the default
    // size from typeInfo.
    return new QZ_View_MultiDataGraph(dynamic_cast<QZ_ViewMan*>(parent),
                                      bounds ? *bounds
                                             : QZ_Rect{0.0f, 0.0f, typeInfo.defaultWidth, typeInfo.defaultHeight});
}

QZ_View_MultiDataGraph::QZ_View_MultiDataGraph(QZ_ViewMan* owner, const QZ_Rect& r)
    : QZ_View_DataGraph(owner, r, &gMultiMode)
{
    lastDraw = QZ_StopWatch::nowNanoseconds();
    factory = &QZ_View_MultiDataGraph::create;
    char text[32];
    QZ_STD::snprintf(text, sizeof text, "MultiDataGraph %d", static_cast<int>(objectId));
    setName(text);
    init(0, 4, kPorts, 0, nullptr, kNumColourSlots, kColourNames, 2, kGraphicNames, true);
    // These inherited indices point into this class's own port and colour tables, so they must
    // change together with kPorts and kColourNames. No entry of kPorts has the index -1.
    portDoUpdate = kPortUpdate;
    portBlur = kPortBlurAmount;
    portMeter = -1;
    colourBackground = kColourBackground;
    colourBorder = kColourBorder;
    // The size matches the cut in mapPoints; raising one without the other would write past the
    // end.
    mapped = new QZ_Point[kMaxCurvePoints];
    updateLayout();
}

QZ_View_MultiDataGraph::~QZ_View_MultiDataGraph()
{
    delete[] mapped;
    mapped = nullptr;
}

int QZ_View_MultiDataGraph::getGraphMode()
{
    return gMultiMode.mode;
}

void QZ_View_MultiDataGraph::setGraphMode(int mode)
{
    // A mode outside the range is ignored and the current one stays.
    if (mode >= 0 && mode < kNumGraphModes)
        gMultiMode.mode = mode;
}

bool QZ_View_MultiDataGraph::offersAllModes() const
{
    // The port count is tested first, so `ports` is not indexed before the port exists.
    return numPorts > kPortRenderData && ports[kPortRenderData].ParamInfo != nullptr;
}

void QZ_View_MultiDataGraph::connectParameterPort(int port, QZ_ParameterInfo* parameter)
{
    // The block of a record is a pointer into this process: a parameter that could be saved,
    // and so loaded from a file, must not feed it.
    if (port == kPortRenderData && parameter && !parameter->hasFlag(kPF_notSaved))
    {
        QZ_STD::trace("QZ_View_MultiDataGraph::connectParameterPort %s Param 0 / %s is saved with the state",
                      typeInfo.typeName, parameter->name);
        return;
    }
    // A null parameter passes the test above and reaches this call. It names QZ_FontControl
    // directly, so any handling in QZ_View_DataGraph is bypassed.
    QZ_FontControl::connectParameterPort(port, parameter);
}

int QZ_View_MultiDataGraph::getProperties(QZ_PropertyDescriptor* table)
{
    // The two line widths are appended after the font control's entries, so the caller's table
    // needs room for both on top of those.
    int n = QZ_FontControl::getProperties(table);
    table[n++] = {QZ_PropertyDescriptor::kFloat, "Line Width Normal", nullptr, &LineWidthNormal, 0.5f, 5.0f, 1.0f,
                  0.1f, 0};
    table[n++] = {QZ_PropertyDescriptor::kFloat, "Line Width Thick", nullptr, &LineWidthThick, 0.5f, 5.0f, 1.0f,
                  0.1f, 0};
    return n;
}

// --- curves ------------------------------------------------------------------------------------

QZ_RenderConfig QZ_View_MultiDataGraph::getRenderConfig()
{
    // These defaults are returned whenever the parameter or its block is absent or the block is
    // too small; a partial record is never copied.
    QZ_RenderConfig config{0.0f, 1.0f, 0.0f, 1.0f, 0, 0};
    const QZ_ParameterInfo* parameter = ports[kPortRenderConfig].ParamInfo;
    if (!parameter)
        return config;
    const void* block = blockOf(kPortRenderConfig);
    // The stated block size must hold the whole record.
    if (block && parameter->maxValue >= static_cast<float>(sizeof config))
        std::memcpy(&config, block, sizeof config);
    return config;
}

int QZ_View_MultiDataGraph::mapPoints(const QZ_RenderCurve* curve, QZ_Point* out)
{
    // Returning 0 has a consequence in drawCurves: it stops the drawing there.
    if (!curve || curve->reserved != 0 || !curve->points || !out)
        return 0;
    const QZ_RenderConfig config = getRenderConfig();
    const float w = bounds.w, h = bounds.h;
    QZ_GraphAxisScale horizontal, vertical;
    if (config.horizontalLog)
        horizontal.setLogRange(config.horizontalMin, config.horizontalMax);
    else
        horizontal.setLinearRange(config.horizontalMin, config.horizontalMax);
    if (config.verticalLog)
        vertical.setLogRange(config.verticalMin, config.verticalMax);
    else
        vertical.setLinearRange(config.verticalMin, config.verticalMax);
    // The scratch holds kMaxCurvePoints points; longer curves are cut there.
    const int n = static_cast<int>(std::min<std::uint32_t>(curve->pointCount, kMaxCurvePoints));
    // Image y grows downwards, so values are subtracted from this line, leaving a 2 pixel margin.
    // Example: in a 104 by 104 graph a point mapped to (0.25, 0.25) lands at x = 0.25 * 100 + 2 =
    // 27 and y = 102 - 25 = 77.
    const float bottom = std::trunc(h - 2.0f);
    for (int i = 0; i < n; ++i)
    {
        // Points are stored as interleaved x, y pairs.
        const float x = curve->points[2 * i], y = curve->points[2 * i + 1];
        const float mx = config.horizontalLog ? horizontal.mapLog(x) : horizontal.mapLinear(x);
        const float my = config.verticalLog ? vertical.mapLog(y) : vertical.mapLinear(y);
        out[i] = {mx * (w - 4.0f) + 2.0f, bottom - my * (h - 4.0f)};
    }
    return n;
}

void QZ_View_MultiDataGraph::drawCurves(QZ_Context* target)
{
    const QZ_ParameterInfo* parameter = ports[kPortRenderData].ParamInfo;
    if (!target || !parameter || !mapped)
        return;
    const void* block = blockOf(kPortRenderData);
    // maxValue serves as the block's size in bytes; it must cover the one pointer copied below.
    if (!block || parameter->maxValue < static_cast<float>(sizeof(void*)))
        return;
    const void* named = nullptr;
    std::memcpy(&named, block, sizeof named);
    // Only a live producer's record is read, and it stays unchanged while it is held.
    const QZ_RenderDataProducer::Reader reader(named);
    // The reader is a local of this function, so it covers the whole loop, including the reads in
    // mapPoints.
    const QZ_RenderRecord* record = reader.record();
    if (!record || !record->curves || !record->enabled)
        return;
    const float h = bounds.h;
    for (int i = 0; i < record->curveCount; ++i)
    {
        if (!record->enabled[i])
            continue;
        const QZ_RenderCurve* curve = record->curves[i];
        const int n = mapPoints(curve, mapped);
        // An enabled curve without points ends the loop and the curves after it are not drawn,
        // whereas a disabled curve is merely skipped.
        if (n < 1)
            break;
        // The curve's position switches its colour on; its colour field picks the slot.
        if (i < kNumColourSlots && getColour(i) && curve->colour >= 0 && curve->colour < kNumColourSlots)
            if (QZ_Colour* colour = getColour(curve->colour))
                target->setPaint(colour);
        // When the colour conditions above fail, the curve is drawn with the paint already set on
        // the target.
        switch (curve->style)
        {
        case 0:
        case 1:
            target->strokePolyline(mapped, n, 1.0f, curve->style == 1);
            break;
        case 2:
            target->fillPolygon(mapped, n, nullptr);
            break;
        case 3:
            for (int k = 0; k < n; ++k)
            {
                // Bars rise from 2 pixels below the graph's height, so their lower ends lie
                // outside the image.
                QZ_Point foot{mapped[k].x, h + 2.0f};
                target->drawLine(&foot, &mapped[k], 1.0f);
            }
            break;
        case 4:
            for (int k = 0; k < n; ++k)
            {
                // Horizontal bars, from the left edge to the point.
                QZ_Point foot{0.0f, mapped[k].y};
                target->drawLine(&foot, &mapped[k], 1.0f);
            }
            break;
        default:
            break;
        }
    }
}

// --- image and drawing ---------------------------------------------------------------------------

void QZ_View_MultiDataGraph::renderImage()
{
    if (!ports[kPortRenderData].ParamInfo || !prepareImage())
        return;
    // mapPoints answers coordinates relative to the graph's own corner, without bounds.x and
    // bounds.y, so the origin must be zero here.
    image->setOrigin(0.0f, 0.0f);
    drawCurves(image);
    // The mask comes last so that it also affects the curves just drawn.
    applyAlphaMask();
}

void QZ_View_MultiDataGraph::drawMarks(QZ_Context* /*context*/) {}

void QZ_View_MultiDataGraph::drawWithoutImage(QZ_Context* context)
{
    // Painted from back to front: colour, graphic, border. Each is optional.
    if (QZ_Colour* colour = getColour(kColourBackground))
    {
        context->setPaint(colour);
        QZ_Rect r = bounds;
        context->fillRect(&r);
    }
    if (QZ_Graphic* graphic = getGraphic(0))
        graphic->draw(context, bounds, 1.0f);
    if (QZ_Colour* border = getColour(kColourBorder))
    {
        context->setPaint(border);
        // The half pixel inset keeps the 1 pixel stroke inside the bounds: for x = 10 and w = 100
        // the frame runs from 10.5 to 109.5 and the stroke covers 10 to 110.
        QZ_Rect frame{bounds.x + 0.5f, bounds.y + 0.5f, bounds.w - 1.0f, bounds.h - 1.0f};
        context->strokeRect(&frame, 1.0f);
    }
}

void QZ_View_MultiDataGraph::draw(QZ_Context* context)
{
    const std::uint64_t now = QZ_StopWatch::nowNanoseconds();
    // Nanoseconds divided by 1e6 give milliseconds; the first draw reports the time since
    // construction.
    QZ_STD::trace("draw called at %fms", static_cast<double>(now - lastDraw) / 1.0e6);
    lastDraw = now;
    QZ_View_DataGraph::draw(context);
}
