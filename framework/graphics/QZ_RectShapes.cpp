// The rectangular shapes (rounded, lollipop, caption): drawing and parameters.
#include "QZ_RectShapes.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_STD.h"
#include "QZ_ShapePaths.h"
#include "QZ_ViewInfoLine.h"

#include <algorithm>
#include <cstring>

namespace
{
// Draws three kinds of panel and keeps their adjustable numbers. Each kind describes its
// parameters in a table of names, field pointers and ranges, and the shared methods rebuild that
// table on each call to count, name, nudge, save or load them. Drawing first turns the border and
// radius fractions into limited pixel sizes, then builds a path inset by half the border, fills it
// and strokes the outline last so that it covers the edge of the fill. Shapes without a usable
// radius take a plain rectangle route in two of the kinds.
constexpr int kMaxListed = 4;
// The captioned rect's path buffer (a path plus the two extra caption corners).
constexpr int kCaptionBufferPoints = 320;

// Both tests run, so the smaller side decides: 30 in an area of 100 x 20 becomes 10.
void limitToHalf(float* v, float areaW, float areaH)
{
    if (*v * 2.0f > areaH)
        *v = areaH * 0.5f;
    if (*v * 2.0f > areaW)
        *v = areaW * 0.5f;
}
} // namespace

// --- shared ------------------------------------------------------------------------------------

void QZ_RectShape::limitedSizes(float areaW, float areaH, float* R, float* B) const
{
    *R = radius * 100.0f;
    *B = border * 25.0f;
    limitToHalf(R, areaW, areaH);
    limitToHalf(B, areaW, areaH);
}

// The table points into this object, so writing through a field pointer changes the shape itself.
// Callers provide kMaxListed slots, and an override that lists more must raise that constant. An
// override calls this first, which keeps border at index 0 and radius at index 1.
int QZ_RectShape::listParameters(Parameter* out)
{
    out[0] = {"border", &border, 0.0f, 1.0f, 0.01};
    out[1] = {"radius", &radius, 0.0f, 1.0f, 0.01};
    return 2;
}

int QZ_RectShape::getNumParameters()
{
    Parameter list[kMaxListed];
    return listParameters(list);
}

const char* QZ_RectShape::getParameterName(int index)
{
    Parameter list[kMaxListed];
    const int count = listParameters(list);
    return index >= 0 && index < count ? list[index].name : "huh?";
}

void QZ_RectShape::nudgeParameter(int index, float delta)
{
    // Begin and end are called as a pair even when the index is out of range and nothing changes.
    QZ_ViewInfoLine* line = beginParameterInfo("RRParam");
    Parameter list[kMaxListed];
    const int count = listParameters(list);
    if (index >= 0 && index < count)
    {
        const Parameter& p = list[index];
        // With scale 0.01, a delta of 5 takes border from 0.10 to 0.15. The limits apply to the
        // result, so a value of 3 loaded from a skin drops to 1 at the first nudge.
        float v = float(double(*p.field) + double(delta) * p.scale);
        if (v < p.lowest)
            v = p.lowest;
        if (v > p.highest)
            v = p.highest;
        *p.field = v;
        if (line)
            QZ_STD::snprintf(line->text, int(sizeof line->text), "%s: %.2f", p.name, double(v));
    }
    endParameterInfo();
}

void QZ_RectShape::writeGraphic(std::FILE* stream)
{
    if (!stream)
        return;
    // The base's lines come first, then one line for each parameter under the same name that
    // setProperty compares, so a saved value finds its field again.
    QZ_Shape::writeGraphic(stream);
    Parameter list[kMaxListed];
    const int count = listParameters(list);
    for (int i = 0; i < count; ++i)
        writeParameterLine(stream, list[i].name, 0, *list[i].field);
}

void QZ_RectShape::setProperty(const char* propertyName, int id, const char* value)
{
    // The base sees each property, including those matched below and a null name. Names found in
    // neither place leave the parameters as they were.
    QZ_Shape::setProperty(propertyName, id, value);
    if (!propertyName)
        return;
    Parameter list[kMaxListed];
    const int count = listParameters(list);
    for (int i = 0; i < count; ++i)
        if (std::strcmp(propertyName, list[i].name) == 0)
            *list[i].field = readFloat(value);
}

// --- rounded rect ------------------------------------------------------------------------------

QZ_RoundRect::QZ_RoundRect(QZ_GuiObjectOwner* owner, int theme) : QZ_RectShape(owner, theme)
{
    QZ_STD::snprintf(name, int(sizeof name), "Rounded Rect #%d", objectId);
}

void QZ_RoundRect::drawState(QZ_Context* context, const QZ_Rect& rect, float, float, float,
                             QZ_Colour* overrideA, QZ_Colour* overrideB)
{
    if (!context)
        return;
    QZ_Colour* fill = overrideA ? overrideA : colours[0];
    QZ_Colour* outline = overrideB ? overrideB : colours[1];
    float R, B;
    limitedSizes(rect.w, rect.h, &R, &B);
    // A radius under one pixel counts as square: 0.005 gives 0.5, which truncates to 0.
    if (QZ_truncInt(R) != 0)
    {
        QZ_Point points[QZ_ShapePaths::kMaxRoundRectPoints];
        // The path lies half a border inside the rectangle and its radius is smaller by the same
        // half, so a stroke of width B centred on it ends at the rectangle's edge with outer
        // radius R.
        const QZ_Rect inset{rect.x + B / 2.0f, rect.y + B / 2.0f, rect.w - B, rect.h - B};
        const int n = makeRoundRectPath(points, inset, R - B / 2.0f);
        if (fill)
        {
            context->setPaint(fill);
            context->fillPolygon(points, n, nullptr);
        }
        if (outline)
        {
            context->setPaint(outline);
            context->strokePolyline(points, n, B, true);
        }
        return;
    }
    if (fill)
    {
        // Here the fill stops at the inner side of the border, a full B in, while the outline
        // below runs along the middle of the border.
        QZ_Rect inner{rect.x + B, rect.y + B, rect.w - 2.0f * B, rect.h - 2.0f * B};
        context->setPaint(fill);
        context->fillRect(&inner);
    }
    if (outline)
    {
        QZ_Rect half{rect.x + B / 2.0f, rect.y + B / 2.0f, rect.w - B, rect.h - B};
        context->setPaint(outline);
        context->strokeRect(&half, B);
    }
}

// --- lolli rect --------------------------------------------------------------------------------

QZ_LolliRect::QZ_LolliRect(QZ_GuiObjectOwner* owner, int theme) : QZ_RectShape(owner, theme)
{
    QZ_STD::snprintf(name, int(sizeof name), "Lolli Rect #%d", objectId);
}

// Adds two entries after the base's two, which uses up all kMaxListed slots.
int QZ_LolliRect::listParameters(Parameter* out)
{
    const int base = QZ_RectShape::listParameters(out);
    out[base] = {"shadowSize", &shadowSize, 0.0f, 1.0f, 0.01};
    out[base + 1] = {"shadowAlpha", &shadowAlpha, 0.0f, 1.0f, 0.01};
    return base + 2;
}

void QZ_LolliRect::drawState(QZ_Context* context, const QZ_Rect& rect, float, float, float, QZ_Colour*,
                             QZ_Colour*)
{
    if (!context)
        return;
    // Shadow size in whole pixels, 0.5 giving 5. Below 16 pixels in either direction there is no
    // shadow and the body gets the whole rectangle.
    int s = QZ_truncInt(shadowSize * 10.0f);
    if (rect.w < 16.0f || rect.h < 16.0f)
        s = 0;
    // A shadow of absurd extent (skin values are not range-checked) would draw rings for ever.
    s = std::clamp(s, 0, 1000);
    float R, B;
    // Limits are taken from the body, which gives up s pixels at the right and bottom even when
    // slot 2 holds no colour.
    limitedSizes(rect.w - float(s), rect.h - float(s), &R, &B);
    QZ_Point points[QZ_ShapePaths::kMaxRoundRectPoints];

    if (s != 0 && colours[2])
    {
        const QZ_Colour* shade = colours[2];
        // For w 100 and s 10 the core spans 15 to 95 across, and the four rings grow it to 99,
        // still inside the rectangle.
        QZ_Rect S{rect.x + 1.5f * float(s), rect.y + 1.5f * float(s), rect.w - 2.0f * float(s),
                  rect.h - 2.0f * float(s)};
        float a = shadowAlpha;
        // Only the red, green and blue of slot 2 are used; shadowAlpha replaces its alpha.
        context->setColourRGBA(shade->getRed(), shade->getGreen(), shade->getBlue(), a);
        int n = makeRoundRectPath(points, S, R);
        context->fillPolygon(points, n, nullptr);
        // Rings fading outward: alpha shadowAlpha x 0.707^i.
        for (int i = 1; i < s / 2; ++i)
        {
            a *= 0.707f;
            // Each ring is a whole filled shape, one pixel larger on every side, painted over the
            // previous ones. Layers therefore add up toward the middle and the outer rim stays
            // faintest. The radius stays at R + 1 for all of them.
            S = QZ_Rect{S.x - 1.0f, S.y - 1.0f, S.w + 2.0f, S.h + 2.0f};
            context->setColourRGBA(shade->getRed(), shade->getGreen(), shade->getBlue(), a);
            n = makeRoundRectPath(points, S, R + 1.0f);
            context->fillPolygon(points, n, nullptr);
        }
    }
    // Drawn after the shadow, so the body hides the part of it that lies underneath.
    const QZ_Rect body{rect.x + B / 2.0f, rect.y + B / 2.0f, rect.w - float(s) - B, rect.h - float(s) - B};
    if (colours[0])
    {
        const int n = makeRoundRectPath(points, body, R - B / 2.0f);
        context->setPaint(colours[0]);
        context->fillPolygon(points, n, nullptr);
    }
    if (colours[1])
    {
        // Built again because the fill branch is skipped when slot 0 is empty, and the buffer may
        // then hold a shadow ring.
        const int n = makeRoundRectPath(points, body, R - B / 2.0f);
        context->setPaint(colours[1]);
        context->strokePolyline(points, n, B, true);
    }
}

// --- captioned rect ----------------------------------------------------------------------------

QZ_CaptionRect::QZ_CaptionRect(QZ_GuiObjectOwner* owner, int theme) : QZ_RectShape(owner, theme)
{
    QZ_STD::snprintf(name, int(sizeof name), "Captioned Rect #%d", objectId);
}

int QZ_CaptionRect::listParameters(Parameter* out)
{
    const int base = QZ_RectShape::listParameters(out);
    out[base] = {"caption", &caption, 5.0f, 100.0f, 1.0};
    return base + 1;
}

void QZ_CaptionRect::drawState(QZ_Context* context, const QZ_Rect& rect, float, float, float,
                               QZ_Colour* overrideA, QZ_Colour* overrideB)
{
    if (!context)
        return;
    QZ_Colour* body = overrideA ? overrideA : colours[0];
    QZ_Colour* band = overrideB ? overrideB : colours[1];
    QZ_Colour* upper = colours[2];
    QZ_Colour* lower = colours[3];
    float R, B;
    limitedSizes(rect.w, rect.h, &R, &B);
    const float x = rect.x, y = rect.y, w = rect.w, h = rect.h;

    if (QZ_truncInt(R) == 0)
    {
        if (body || band)
        {
            const float innerH = h - 2.0f * B;
            // The band can take at most the inner height: with h 15 and B 2.5 that is 10, so a
            // caption of 12 is cut to 10 and the remaining body, now 0 high, is not drawn.
            const float captionH = std::min(innerH, caption);
            QZ_Rect top{x + B, y + B, w - 2.0f * B, captionH};
            if (band)
            {
                context->setPaint(band);
                context->fillRect(&top);
            }
            QZ_Rect rest{x + B, y + B + captionH, w - 2.0f * B, innerH - captionH};
            if (body && rest.h > 0.0f)
            {
                context->setPaint(body);
                context->fillRect(&rest);
            }
        }
        // Slot 3 counts only together with slot 2; without slot 2 there is no outline at all.
        if (upper)
        {
            QZ_Rect o{x + B / 2.0f, y + B / 2.0f, w - B, h - B};
            if (lower)
            {
                // Both lines run from the bottom-left corner to the top-right one, the first over
                // the top-left and the second over the bottom-right. The lower tone is painted
                // second and wins where they meet.
                QZ_Point first[3] = {{o.x, o.y + o.h}, {o.x, o.y}, {o.x + o.w, o.y}};
                QZ_Point second[3] = {{o.x, o.y + o.h}, {o.x + o.w, o.y + o.h}, {o.x + o.w, o.y}};
                context->setPaint(upper);
                context->strokePolyline(first, 3, B, false);
                context->setPaint(lower);
                context->strokePolyline(second, 3, B, false);
            }
            else
            {
                context->setPaint(upper);
                context->strokeRect(&o, B);
            }
        }
        return;
    }

    const float rr = R - B / 2.0f;
    // The band's straight sides start where the top arcs end, so the arc height is taken off the
    // caption: R 10 and B 2.5 give rr 8.75, and a caption of 12 leaves 3.25.
    float capH = caption - rr;
    if (capH > h - rr)
        capH = h - rr;
    // A caption shorter than the arcs would give a negative height, as 5 - 8.75 does. The negated
    // test also turns NaN into 1.
    if (!(capH >= 1.0f))
        capH = 1.0f;
    const QZ_Rect inset{x + B / 2.0f, y + B / 2.0f, w - B, h - B};
    QZ_Point path[kCaptionBufferPoints];
    QZ_Point polygon[kCaptionBufferPoints];
    if (body || band)
    {
        const int n = makeRoundRectPath(path, inset, rr);
        // The first half of the path is the top side from left to right, the second half the
        // bottom side. The split relies on makeRoundRectPath keeping that order.
        const int half = n / 2;
        if (band)
        {
            int k = 0;
            for (int i = 0; i < half; ++i)
                polygon[k++] = path[i];
            polygon[k++] = {path[half - 1].x, path[half - 1].y + capH};
            polygon[k++] = {path[0].x, path[0].y + capH};
            context->setPaint(band);
            context->fillPolygon(polygon, k, nullptr);
        }
        if (body)
        {
            int k = 0;
            // Starts on the same two points that close the band, so band and body share an edge
            // without a gap.
            polygon[k++] = {path[0].x, path[0].y + capH};
            polygon[k++] = {path[half - 1].x, path[half - 1].y + capH};
            for (int i = half; i < n; ++i)
                polygon[k++] = path[i];
            context->setPaint(body);
            context->fillPolygon(polygon, k, nullptr);
        }
    }
    if (upper)
    {
        // Built again, since the path is still unset when neither body nor band has a colour.
        const int q = makeRoundRectPath(path, inset, rr);
        if (!lower)
        {
            context->setPaint(upper);
            context->strokePolyline(path, q, B, true);
            return;
        }
        // Cut at the middles of the bottom-left and top-right arcs; the halves share both ends.
        // Indexes wrap, so the four-corner path (e = 0) ends its second half on point 0.
        const int e = q / 8;
        // With q = 32, e is 4: the upper line takes points 28 to 31 and then 0 to 12, the lower
        // one 12 to 28, 17 points each.
        int k = 0;
        for (int i = q - e; i <= q - 1; ++i)
            polygon[k++] = path[i];
        for (int i = 0; i <= q / 2 - e; ++i)
            polygon[k++] = path[i];
        context->setPaint(upper);
        context->strokePolyline(polygon, k, B, false);
        k = 0;
        for (int i = q / 2 - e; i <= q - e; ++i)
            polygon[k++] = path[i % q];
        context->setPaint(lower);
        context->strokePolyline(polygon, k, B, false);
    }
}
