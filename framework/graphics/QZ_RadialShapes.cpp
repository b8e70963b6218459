// The round shapes (rotating triangle, tick ring, circle, star): outlines and parameters.
#include "QZ_RadialShapes.h"

#include "QZ_Colour.h"
#include "QZ_Context.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_STD.h"
#include "QZ_ShapePaths.h"
#include "QZ_ViewInfoLine.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Computes the outlines of four round shapes from their settings and draws them through the
// context. In the triangle, circle and star, the value moves the drawing between a minimum and a
// maximum setting; the tick ring ignores it and spreads its marks over the whole range. The
// triangle and tick ring expose their settings as descriptors, the circle and star as indexed
// parameters that are nudged, written and read back by name. Limits on counts are applied after
// reading, because the drawing code divides by them and fills fixed buffers on the stack.
constexpr float kPi = 3.1415927f;

// Clearing the whole descriptor first leaves the choice names null and the text capacity zero, so
// the entry reads as a plain number. The value pointer refers to a member of the shape, so the
// descriptor must not outlive it.
void floatDescriptor(QZ_PropertyDescriptor& d, const char* name, float* value, float min, float max,
                     float defaultValue, float step)
{
    std::memset(&d, 0, sizeof d);
    d.type = QZ_PropertyDescriptor::kFloat;
    QZ_STD::snprintf(d.name, int(sizeof d.name), "%s", name);
    d.value = value;
    d.min = min;
    d.max = max;
    d.defaultValue = defaultValue;
    d.step = step;
}

float limitTo(float v, float lowest, float highest)
{
    if (v < lowest)
        v = lowest;
    if (v > highest)
        v = highest;
    return v;
}
} // namespace

// --- rotate tri -------------------------------------------------------------------------------

QZ_ShapeRotateTri::QZ_ShapeRotateTri(QZ_GuiObjectOwner* owner, int theme) : QZ_Shape(owner, theme) {}

// The array needs room for five entries, and the result says how many were filled.
int QZ_ShapeRotateTri::getProperties(QZ_PropertyDescriptor* d)
{
    floatDescriptor(d[0], "minAngle", &minAngle, -360.0f, 360.0f, -150.0f, 1.0f);
    floatDescriptor(d[1], "maxAngle", &maxAngle, -360.0f, 360.0f, 150.0f, 1.0f);
    floatDescriptor(d[2], "innerRadius", &innerRadius, 0.0f, 100.0f, 50.0f, 1.0f);
    floatDescriptor(d[3], "outerRadius", &outerRadius, 0.0f, 100.0f, 70.0f, 1.0f);
    floatDescriptor(d[4], "arrowAngle", &arrowAngle, 1.0f, 120.0f, 60.0f, 1.0f);
    return 5;
}

// The tip sits at the outer radius in the direction of the value, and the two other corners lie
// one leg behind it, half the arrow angle to either side. The radii are percentages of half the
// width: at width 200 with radii 50 and 70 the leg is 20, so an arrow angle of 60 puts the corners
// about 17.3 behind the tip and 10 to each side.
int QZ_ShapeRotateTri::getValuePolygon(QZ_Point* points, const QZ_Rect& rect, float value, float, int)
{
    const float toRadians = kPi * 2.0f / 360.0f;
    const float halfW = rect.w * 0.5f;
    const double cx = double(rect.x + rect.w * 0.5f);
    const double cy = double(rect.y + rect.h * 0.5f);
    // -90: angle 0 points straight up, positive angles turn clockwise.
    const float theta = minAngle + (maxAngle - minAngle) * value - 90.0f;
    const double rOut = double(outerRadius * halfW * 0.01f);
    const double leg = double((outerRadius - innerRadius) * halfW * 0.01f);
    const double t = double(theta * toRadians);
    const double tipX = cx + std::cos(t) * rOut;
    const double tipY = cy + std::sin(t) * rOut;
    const double a1 = double((theta - arrowAngle / 2.0f) * toRadians);
    const double a2 = double((theta + arrowAngle / 2.0f) * toRadians);
    points[0] = {float(tipX - leg * std::cos(a1)), float(tipY - leg * std::sin(a1))};
    points[1] = {float(tipX), float(tipY)};
    points[2] = {float(tipX - leg * std::cos(a2)), float(tipY - leg * std::sin(a2))};
    // The last corner is stored twice, so the buffer must hold four points although three are
    // reported.
    points[3] = points[2];
    return 3;
}

void QZ_ShapeRotateTri::drawState(QZ_Context* context, const QZ_Rect& rect, float value, float angle, float,
                                  QZ_Colour* overrideA, QZ_Colour*)
{
    // An override replaces slot 0; with neither colour there is nothing to draw.
    QZ_Colour* colour = overrideA ? overrideA : colours[0];
    if (!context || !colour)
        return;
    QZ_Point points[4];
    getValuePolygon(points, rect, value, angle, 4);
    context->setPaint(colour);
    context->fillPolygon(points, 3, nullptr);
}

// --- tick ring --------------------------------------------------------------------------------

QZ_ShapeTickRing::QZ_ShapeTickRing(QZ_GuiObjectOwner* owner, int theme) : QZ_Shape(owner, theme)
{
    QZ_STD::snprintf(name, int(sizeof name), "Tick Ring #%d", objectId);
}

// The counts and the form are floats here like the other settings; drawState truncates them to
// whole numbers.
int QZ_ShapeTickRing::getProperties(QZ_PropertyDescriptor* d)
{
    floatDescriptor(d[0], "minAngle", &minAngle, -360.0f, 360.0f, -150.0f, 1.0f);
    floatDescriptor(d[1], "maxAngle", &maxAngle, -360.0f, 360.0f, 150.0f, 1.0f);
    floatDescriptor(d[2], "numTicks", &numTicks, 2.0f, 100.0f, 5.0f, 1.0f);
    floatDescriptor(d[3], "numDivs", &numDivs, 0.0f, 10.0f, 0.0f, 1.0f);
    floatDescriptor(d[4], "innerRadius", &innerRadius, 0.0f, 100.0f, 50.0f, 1.0f);
    floatDescriptor(d[5], "outerRadius", &outerRadius, 0.0f, 100.0f, 70.0f, 1.0f);
    floatDescriptor(d[6], "tickWidth", &tickWidth, 0.1f, 10.0f, 2.0f, 0.1f);
    floatDescriptor(d[7], "divWidth", &divWidth, 1.0f, 100.0f, 90.0f, 1.0f);
    floatDescriptor(d[8], "divLen", &divLen, 0.0f, 100.0f, 50.0f, 1.0f);
    floatDescriptor(d[9], "shape", &shape, 0.0f, 1.0f, 0.0f, 1.0f);
    return 10;
}

void QZ_ShapeTickRing::setProperty(const char* propertyName, int id, const char* value)
{
    // The base call comes first because it may change the counts. Both are then checked whichever
    // property was named, and the negated comparisons also turn NaN into the lower limit.
    QZ_Shape::setProperty(propertyName, id, value);
    // The mark count decides the loop length and a divisor: keep it to what the editor allows.
    if (!(numTicks >= 2.0f))
        numTicks = 2.0f;
    if (numTicks > 100.0f)
        numTicks = 100.0f;
    if (!(numDivs >= 0.0f))
        numDivs = 0.0f;
    if (numDivs > 10.0f)
        numDivs = 10.0f;
}

void QZ_ShapeTickRing::drawState(QZ_Context* context, const QZ_Rect& rect, float, float, float,
                                 QZ_Colour* overrideA, QZ_Colour*)
{
    if (!context)
        return;
    QZ_Colour* colour = overrideA ? overrideA : colours[0];
    const float halfW = rect.w * 0.5f;
    const float cx = rect.x + rect.w * 0.5f;
    const float cy = rect.y + rect.h * 0.5f;
    // The same limits as on reading, for values set any other way.
    const int ticks = std::clamp(QZ_truncInt(numTicks), 2, 100);
    // A period is one tick plus the divisions after it, and the last tick has none following. Five
    // ticks with four divisions give a period of 5, 21 marks and, from -150 to 150, a step of 15
    // degrees. Two ticks at least keep marks - 1 above zero.
    const int period = std::clamp(QZ_truncInt(numDivs), 0, 10) + 1;
    const int marks = (ticks - 1) * period + 1;
    const float step = (maxAngle - minAngle) / float(marks - 1);
    const int form = QZ_truncInt(shape);
    QZ_Point points[QZ_ShapePaths::kTickBufferPoints];
    float alpha = minAngle;
    // The mark count ends the loop, not the angle, so rounding errors added up in alpha cannot
    // gain or lose a mark.
    for (int i = 0; i < marks; ++i, alpha += step)
    {
        const float inner = innerRadius * halfW * 0.01f;
        float outer, width;
        if (i % period == 0)
        {
            outer = outerRadius * halfW * 0.01f;
            width = tickWidth * halfW * 0.01f;
        }
        else
        {
            // Division length is a percentage of the outer radius, not of the tick's own length:
            // 50 with an outer radius of 70 ends the mark at 35 percent of half the width. The
            // width is likewise a percentage of the tick width.
            outer = divLen * 0.01f * outerRadius * halfW * 0.01f;
            width = divWidth * 0.01f * tickWidth * halfW * 0.01f;
        }
        const int n = makeTickPolygon(points, cx, cy, alpha, outer, inner, width, form);
        if (colour)
        {
            // The first mark samples the gradient at 0 and the last at 1.
            context->setColourFromGradient(colour, float(i) / float(marks - 1));
            context->fillPolygon(points, n, nullptr);
        }
    }
    // Leaves the context with the colour itself as paint instead of the last mark's sample.
    if (colour)
        context->setPaint(colour);
}

// --- circ -------------------------------------------------------------------------------------

QZ_ShapeCirc::QZ_ShapeCirc(QZ_GuiObjectOwner* owner, int theme) : QZ_Shape(owner, theme)
{
    QZ_STD::snprintf(name, int(sizeof name), "Circ #%d", objectId);
    // Names count from 1 and slots from 0, so the pointer's slot 3 takes defaultCirc4. Without an
    // owner the slots stay null.
    for (int i = 0; i < 9; ++i)
    {
        char colourName[32];
        QZ_STD::snprintf(colourName, int(sizeof colourName), "defaultCirc%d", i + 1);
        colours[i] = owner ? owner->getColour(colourName) : nullptr;
    }
}

const char* QZ_ShapeCirc::getParameterName(int index)
{
    // The order must match the switch in nudgeParameter: the first four apply at value 0, the last
    // four at value 1.
    static const char* const names[kNumParameters] = {"AS0", "AE0", "RI0", "RO0", "AS1", "AE1", "RI1", "RO1"};
    return index >= 0 && index < kNumParameters ? names[index] : "huh?";
}

void QZ_ShapeCirc::nudgeParameter(int index, float delta)
{
    QZ_ViewInfoLine* line = beginParameterInfo("CircParam");
    const char* format = nullptr;
    float shown = 0.0f;
    // Changes the field by the full delta and leaves the format and the result for the one
    // snprintf after the switch.
    auto angle = [&](float& field, float lowest, float highest, const char* text) {
        field = field + delta;
        if (field < lowest)
            field = lowest;
        if (field > highest)
            field = highest;
        format = text;
        shown = field;
    };
    switch (index)
    {
    case 0: angle(startAngle0, -360.0f, 360.0f, "minAngleStart: %.2f"); break;
    case 1: angle(arc0, -359.0f, 359.0f, "minAngleArc: %.2f"); break;
    case 2:
        // Radii are fractions of the rectangle's smaller side, hence the finer step of 0.02. The
        // bound against the outer radius is applied last: an inner radius of 0.48 nudged by 1
        // reaches 0.50 and is cut back to an outer radius of 0.49.
        innerRadius0 = std::min(std::max(innerRadius0 + delta * 0.02f, 0.0f), outerRadius0);
        format = "minRadiusInner: %.2f", shown = innerRadius0;
        break;
    case 3:
        // Just under half the side, so a centred ring stays inside the rectangle. The inner radius
        // is applied last and wins over that cap.
        outerRadius0 = std::max(std::min(outerRadius0 + delta * 0.02f, 0.499f), innerRadius0);
        format = "minRadiusOuter: %.2f", shown = outerRadius0;
        break;
    case 4: angle(startAngle1, -360.0f, 360.0f, "maxAngleStart: %.2f"); break;
    case 5: angle(arc1, -359.0f, 359.0f, "maxAngleArc: %.2f"); break;
    case 6:
        innerRadius1 = std::min(std::max(innerRadius1 + delta * 0.02f, 0.0f), outerRadius1);
        format = "maxRadiusInner: %.2f", shown = innerRadius1;
        break;
    case 7:
        outerRadius1 = std::max(std::min(outerRadius1 + delta * 0.02f, 0.499f), innerRadius1);
        format = "maxRadiusOuter: %.2f", shown = outerRadius1;
        break;
    default: break;
    }
    if (line && format)
        QZ_STD::snprintf(line->text, int(sizeof line->text), format, double(shown));
    // Also reached for an unknown index, so beginParameterInfo is matched on every path.
    endParameterInfo();
}

void QZ_ShapeCirc::writeGraphic(std::FILE* stream)
{
    if (!stream)
        return;
    QZ_Shape::writeGraphic(stream);
    // The position in these arrays becomes the id in the skin, and setProperty lists its fields in
    // the same order. Reordering one side alone would load saved values into the wrong fields.
    const float angles[4] = {startAngle0, arc0, startAngle1, arc1};
    const float radii[4] = {innerRadius0, outerRadius0, innerRadius1, outerRadius1};
    for (int i = 0; i < 4; ++i)
        writeParameterLine(stream, "angles", i, angles[i]);
    for (int i = 0; i < 4; ++i)
        writeParameterLine(stream, "radius", i, radii[i]);
}

void QZ_ShapeCirc::setProperty(const char* propertyName, int id, const char* value)
{
    QZ_Shape::setProperty(propertyName, id, value);
    if (!propertyName)
        return;
    float* angles[4] = {&startAngle0, &arc0, &startAngle1, &arc1};
    float* radii[4] = {&innerRadius0, &outerRadius0, &innerRadius1, &outerRadius1};
    if (id < 0 || id > 3)
        return;
    if (std::strcmp(propertyName, "angles") == 0)
        *angles[id] = readFloat(value);
    else if (std::strcmp(propertyName, "radius") == 0)
        *radii[id] = readFloat(value);
}

void QZ_ShapeCirc::drawState(QZ_Context* context, const QZ_Rect& rect, float value, float, float, QZ_Colour*,
                             QZ_Colour*)
{
    if (!context)
        return;
    QZ_Point centre{rect.x + centreX * rect.w, rect.y + centreY * rect.h};
    // Using the smaller side keeps the ring round in a rectangle that is not square.
    const float m = std::min(rect.w, rect.h);
    const float rIn = (innerRadius0 + (innerRadius1 - innerRadius0) * value) * m;
    const float rOut = (outerRadius0 + (outerRadius1 - outerRadius0) * value) * m;

    // The arc's colour runs from slot 0 over slot 1 to slot 2.
    int k = 0;
    // Each half of the value range covers one colour pair: 0.25 is halfway from slot 0 to slot 1,
    // 0.75 halfway from slot 1 to slot 2. At 0.5 the second pair starts with t = 0, which is slot
    // 1 exactly, so the colour does not jump.
    float t = value * 2.0f;
    if (!(value < 0.5f))
    {
        k = 1;
        t = (value - 0.5f) * 2.0f;
    }
    float rgba[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    // A missing start colour is replaced by the end colour, which makes the blend constant; a
    // missing end colour leaves the start as it is. With both missing the arc is opaque black.
    if (const QZ_Colour* start = colours[k] ? colours[k] : colours[k + 1])
        rgba[0] = start->getRed(), rgba[1] = start->getGreen(), rgba[2] = start->getBlue(),
        rgba[3] = start->getAlpha();
    if (const QZ_Colour* end = colours[k + 1])
    {
        rgba[0] = rgba[0] + (end->getRed() - rgba[0]) * t;
        rgba[1] = rgba[1] + (end->getGreen() - rgba[1]) * t;
        rgba[2] = rgba[2] + (end->getBlue() - rgba[2]) * t;
        rgba[3] = rgba[3] + (end->getAlpha() - rgba[3]) * t;
    }
    context->setColourVector(rgba);

    const float s = startAngle0 + (startAngle1 - startAngle0) * value;
    // The arc settings are sweeps added to the start, not end angles. With both starts at -150 and
    // sweeps of 0 and 300, value 0.5 gives an arc from -150 to 0.
    const float e = s + arc0 + (arc1 - arc0) * value;
    // A negative sweep puts e before s, so the two are sorted for the call.
    context->fillArc(&centre, rIn, rOut, std::min(s, e), std::max(s, e), 0);

    // The pointer sits at the end angle as interpolated, whichever way the arc runs.
    if (colours[3])
    {
        context->setPaint(colours[3]);
        // Degrees to radians. Sine for x and minus cosine for y put angle 0 at the top and turn
        // clockwise, so 90 points right.
        const double er = double(e * 0.017453292f);
        QZ_Point from{float(centre.x + std::sin(er) * rIn), float(centre.y - std::cos(er) * rIn)};
        QZ_Point to{float(centre.x + std::sin(er) * rOut), float(centre.y - std::cos(er) * rOut)};
        context->drawLine(&from, &to, 1.0f);
    }
}

// --- star -------------------------------------------------------------------------------------

namespace
{
// One row per parameter; the limits here apply to nudging only.
struct StarParameter
{
    const char* name;      // getParameterName and the info line
    const char* skinName;  // GR_PROPERTY name
    float lowest;
    float highest;
};
// Rows must stay in the order of the fields in parameter(), since one index is used for both.
constexpr StarParameter kStarParameters[QZ_ShapeStar::kNumParameters] = {
    {"minAngle", "minAngle", -360.0f, 360.0f},  {"maxAngle", "maxAngle", -360.0f, 360.0f},
    {"numEdges", "numEdges", 3.0f, 23.0f},      {"cornerRadius", "cornerRadius", 0.0f, 50.0f},
    {"edgeBow", "edgeBow", 0.0f, 100.0f},       {"outline", "outlineWidth", 0.0f, 100.0f},
};
} // namespace

QZ_ShapeStar::QZ_ShapeStar(QZ_GuiObjectOwner* owner, int theme) : QZ_Shape(owner, theme)
{
    QZ_STD::snprintf(name, int(sizeof name), "Star Shape #%d", objectId);
}

// Null outside the range; the loops over kNumParameters stay inside it and dereference the result
// directly.
float* QZ_ShapeStar::parameter(int index)
{
    float* fields[kNumParameters] = {&minAngle, &maxAngle, &numEdges, &cornerRadius, &edgeBow, &outlineWidth};
    return index >= 0 && index < kNumParameters ? fields[index] : nullptr;
}

const char* QZ_ShapeStar::getParameterName(int index)
{
    return index >= 0 && index < kNumParameters ? kStarParameters[index].name : "huh?";
}

void QZ_ShapeStar::nudgeParameter(int index, float delta)
{
    QZ_ViewInfoLine* line = beginParameterInfo("RRParam");
    if (float* field = parameter(index))
    {
        const StarParameter& p = kStarParameters[index];
        *field = limitTo(*field + delta, p.lowest, p.highest);
        if (line)
            QZ_STD::snprintf(line->text, int(sizeof line->text), "%s: %.2f", p.name, double(*field));
    }
    endParameterInfo();
}

void QZ_ShapeStar::writeGraphic(std::FILE* stream)
{
    if (!stream)
        return;
    QZ_Shape::writeGraphic(stream);
    // The name alone identifies a parameter, so the id is written as 0 and setProperty ignores it
    // when matching.
    for (int i = 0; i < kNumParameters; ++i)
        writeParameterLine(stream, kStarParameters[i].skinName, 0, *parameter(i));
}

void QZ_ShapeStar::setProperty(const char* propertyName, int id, const char* value)
{
    QZ_Shape::setProperty(propertyName, id, value);
    if (!propertyName)
        return;
    for (int i = 0; i < kNumParameters; ++i)
        if (std::strcmp(propertyName, kStarParameters[i].skinName) == 0)
            *parameter(i) = readFloat(value);
    // Fewer than three edges divide by zero, more than thirty overrun the outline buffer.
    if (!(numEdges >= float(QZ_ShapePaths::kMinStarEdges)))
        numEdges = float(QZ_ShapePaths::kMinStarEdges);
    if (numEdges > float(QZ_ShapePaths::kMaxStarEdges))
        numEdges = float(QZ_ShapePaths::kMaxStarEdges);
}

// Shared by drawState and getValuePolygon, so the drawn star and the reported polygon have the
// same outline.
int QZ_ShapeStar::buildOutline(QZ_Point* points, const QZ_Rect& rect, float value)
{
    const float halfW = rect.w * 0.5f;
    const float rotation = (minAngle + (maxAngle - minAngle) * value) * (kPi / 180.0f);
    // A fractional count is cut, so 5.7 draws five edges.
    const int n = QZ_truncInt(numEdges);
    const float cr = cornerRadius * halfW * 0.01f;
    // The bow factor is 1 at an edgeBow of 0 and grows with the edge count: 50 with six edges
    // gives 1.6.
    const float bow = 1.0f + edgeBow * 0.002f * numEdges;
    return makeStarPath(points, rect.x + rect.w * 0.5f, rect.y + rect.h * 0.5f, halfW, cr, bow, rotation, n);
}

void QZ_ShapeStar::drawState(QZ_Context* context, const QZ_Rect& rect, float value, float, float,
                             QZ_Colour* overrideA, QZ_Colour*)
{
    if (!context)
        return;
    // The override replaces only the fill; the outline keeps slot 1 and is drawn second, on top of
    // the fill.
    QZ_Colour* fill = overrideA ? overrideA : colours[0];
    QZ_Colour* outline = colours[1];
    if (!fill && !outline)
        return;
    QZ_Point points[QZ_ShapePaths::kStarBufferPoints];
    const int n = buildOutline(points, rect, value);
    if (fill)
    {
        context->setPaint(fill);
        context->fillPolygon(points, n, nullptr);
    }
    if (outline)
    {
        context->setPaint(outline);
        context->strokePolyline(points, n, outlineWidth, true);
    }
}

int QZ_ShapeStar::getValuePolygon(QZ_Point* points, const QZ_Rect& rect, float value, float, int maxPoints)
{
    // Refuses early when the caller has less room than there are edges; 0 means no polygon.
    if (!points || numEdges > float(maxPoints))
        return 0;
    // Built in a local buffer of full size because the point count is known only afterwards.
    QZ_Point outline[QZ_ShapePaths::kStarBufferPoints];
    const int n = buildOutline(outline, rect, value);
    // An outline that would exactly fill the caller's array is refused too, so a copied one leaves
    // at least one point free.
    if (n >= maxPoints)
        return 0;
    std::copy(outline, outline + n, points);
    return n;
}
