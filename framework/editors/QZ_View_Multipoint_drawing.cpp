// The waveset editor's picture: background, the wave's number, the morph between the two
// waves around Select, the current wave's segments and points (or its samples) and the
// rubber band.
#include "QZ_View_Multipoint.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_Graphic.h"
#include "QZ_STD.h"
#include "QZ_WavesetCurve.h"

#include <algorithm>
#include <cmath>

namespace
{
QZ_Point toScreen(const QZ_Rect& plot, float x, float level)
{
    return QZ_Point{plot.x + x * plot.w, plot.y + (level + 1.0f) * plot.h / 2.0f};
}

// Segment i of the curve as lines, `steps` of them.
void drawSegment(QZ_Context* context, const QZ_Rect& plot, const QZ_WavesetCurve& curve, int i, int steps)
{
    const float left = curve.positionOf(i);
    const float right = curve.positionOf(i + 1);
    QZ_Point from = toScreen(plot, left, curve.segmentLevel(i, 0.0f));
    for (int s = 1; s <= steps; ++s)
    {
        const float t = static_cast<float>(s) / static_cast<float>(steps);
        QZ_Point to = toScreen(plot, left + (right - left) * t, curve.segmentLevel(i, t));
        context->drawLine(&from, &to, 1.0f);
        from = to;
    }
}
} // namespace

void QZ_View_Multipoint::draw(QZ_Context* context)
{
    if (!context)
        return;
    const QZ_Rect plot = getPlotRect();
    context->pushClip();
    QZ_Rect clip = bounds;
    context->clipRect(&clip);
    if (QZ_Colour* c = getColour(kColourBackground))
    {
        context->setPaint(c);
        context->fillRect(&clip);
    }
    if (QZ_Colour* c = getColour(kColourBorder))
    {
        context->setPaint(c);
        QZ_Rect frame{bounds.x + 0.5f, bounds.y + 0.5f, bounds.w - 1.0f, bounds.h - 1.0f};
        context->strokeRect(&frame, 0.8f);
    }
    if (QZ_Graphic* g = getGraphic(0))
        g->draw(context, bounds, 1.0f);
    if (QZ_Colour* c = getColour(kColourText))
    {
        char text[32];
        QZ_STD::snprintf(text, sizeof text, "Wave %d", currentWave + 1);
        context->setPaint(c);
        context->setFontSize(32.0f);
        QZ_Rect r = plot;
        context->drawText(text, &r, 1, 1);
    }
    if (editMode == kSampleTables)
        drawTables(context, plot);
    else
        drawCurves(context, plot);
    if (rubberBandActive)
        if (QZ_Colour* c = getColour(kColourSelectDot))
        {
            context->setPaint(c);
            QZ_Rect band = rubberBand;
            context->strokeRect(&band, 1.0f);
        }
    context->popClip();
}

void QZ_View_Multipoint::drawCurves(QZ_Context* context, const QZ_Rect& plot)
{
    const float position = std::clamp(selectPosition, 0.0f, static_cast<float>(kQZ_WavesetWaves - 1) + 0.999f);
    const int k = std::clamp(static_cast<int>(position), 0, kQZ_WavesetWaves - 1);
    const float f = position - static_cast<float>(k);
    if (QZ_Colour* c = getColour(kColourMorphCurve))
    {
        context->setPaint(c);
        const QZ_WavesetCurve morph =
            QZ_WavesetCurve::blend(QZ_WavesetCurve::ofWave(curves, k, editMode),
                                   QZ_WavesetCurve::ofWave(curves, (k + 1) % kQZ_WavesetWaves, editMode), f);
        for (int i = 0; i < morph.count; ++i)
            drawSegment(context, plot, morph, i, 10);
    }
    const QZ_WavesetCurve curve = QZ_WavesetCurve::ofWave(curves, currentWave, editMode);
    if (QZ_Colour* c = getColour(kColourLine))
    {
        context->setPaint(c);
        for (int i = 0; i < curve.count; ++i)
        {
            const float dx = (curve.positionOf(i + 1) - curve.positionOf(i)) * plot.w;
            const int steps = dx == 0.0f ? 1 : dx < 10.0f ? 8 : dx > 80.0f ? 25 : 10;
            drawSegment(context, plot, curve, i, steps);
        }
    }
    QZ_Colour* dot = getColour(kColourDot);
    QZ_Colour* selectDot = getColour(kColourSelectDot);
    for (int i = 0; i <= curve.count; ++i)
    {
        QZ_Colour* c = selected[i == curve.count ? 0 : i] ? selectDot : dot;
        if (!c)
            continue;
        const QZ_Point p = pointPosition(currentWave, i);
        QZ_Rect square{p.x - 2.0f, p.y - 2.0f, 5.0f, 5.0f};
        context->setPaint(c);
        context->fillRect(&square);
    }
}

void QZ_View_Multipoint::drawTables(QZ_Context* context, const QZ_Rect& plot)
{
    const float half = plot.h / 2.0f;
    const float middle = plot.y + half;
    const float step = plot.w / 127.0f;
    const float position = std::clamp(selectPosition, 0.0f, static_cast<float>(kQZ_WavesetWaves - 1));
    const int k = std::clamp(static_cast<int>(position), 0, kQZ_WavesetWaves - 1);
    const float f = position - static_cast<float>(k);
    const int next = std::min(k + 1, kQZ_WavesetWaves - 1);
    if (QZ_Colour* c = getColour(kColourMorphCurve))
    {
        QZ_Point line[kQZ_WavesetTableSize];
        for (int j = 0; j < kQZ_WavesetTableSize; ++j)
        {
            const float a = tables.samples[k][j];
            const float value = a + (tables.samples[next][j] - a) * f;
            line[j] = QZ_Point{plot.x + 0.5f + static_cast<float>(j) * step, middle + 0.5f - value * half};
        }
        context->setPaint(c);
        context->strokePolyline(line, kQZ_WavesetTableSize, 1.0f, false);
    }
    if (QZ_Colour* c = getColour(kColourLine))
    {
        context->setPaint(c);
        for (int j = 0; j < kQZ_WavesetTableSize; ++j)
        {
            const float x = plot.x + 0.5f + static_cast<float>(j) * step;
            QZ_Point from{x, middle};
            QZ_Point to{x, middle - tables.samples[currentWave][j] * half};
            context->drawLine(&from, &to, 1.0f);
        }
    }
}
