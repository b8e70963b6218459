// Cable geometry and the cable styles (see QZ_WireDrawing.h).
#include "QZ_WireDrawing.h"

#include "QZ_Colour.h"
#include "QZ_Graphic.h"
#include "QZ_STD.h"
#include "QZ_VectorMath.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Wires.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace QZ_Wires
{
namespace
{
// Turns the two ends of a patch cable into a point path and paints that path, flat or lit. A path
// from buildCablePath goes to drawCableWith, which asks findSegmentsInRect whether the clip comes
// near it and then picks a style by weight. Natural weight goes on to drawNaturalCable, whose
// shaded form lets fillPolygon light the outline through a WireShader. Flat cables share
// previousCentre, so the look of a cable drawn without a colour depends on the drawing order.
constexpr float kTubeAlpha[QZ_View_WireIn::kNumTransparencies] = {1.0f, 0.5f, 0.35f, 0.2f};
constexpr float kLightX = 500.0f;
constexpr float kLightY = 1240.0f;

QZ_Point lerp(const QZ_Point& a, const QZ_Point& b, float t)
{
    return QZ_Point{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

float length(float x, float y)
{
    return std::sqrt(x * x + y * y);
}

// A cable without a colour keeps the centre colour of the cable drawn before it.
float previousCentre[4] = {1.0f, 1.0f, 1.0f, 1.0f};

// Gives the two points hw away from P[i] on either side, square to the cable's direction there.
// Inner points take that direction from both neighbours, so the segments before and after can
// share one edge. For a cable running right, *a is (x, y + hw) and *b is (x, y - hw). last must be
// at least 1.
void edgePoints(const QZ_Point* P, int i, int last, float hw, QZ_Point* a, QZ_Point* b)
{
    float dx;
    float dy;
    if (i == 0)
    {
        // The missing neighbour is P[1] mirrored through P[0], which makes dx and dy twice the
        // first segment. Only the direction matters, as k divides by the length.
        dx = P[1].x - (2.0f * P[0].x - P[1].x);
        dy = P[1].y - (2.0f * P[0].y - P[1].y);
    }
    else if (i == last)
    {
        dx = (2.0f * P[i].x - P[i - 1].x) - P[i - 1].x;
        dy = (2.0f * P[i].y - P[i - 1].y) - P[i - 1].y;
    }
    else
    {
        dx = P[i + 1].x - P[i - 1].x;
        dy = P[i + 1].y - P[i - 1].y;
    }
    const float d = length(dx, dy);
    // Neighbours that coincide give no direction; k = 0 then puts both points on P[i] instead of
    // dividing by zero.
    const float k = d > 0.0f ? hw / d : 0.0f;
    *a = QZ_Point{P[i].x - k * dy, P[i].y + k * dx};
    *b = QZ_Point{P[i].x + k * dy, P[i].y - k * dx};
}

void shift(QZ_Point* points, int count, float dx, float dy)
{
    // Separators keep their coordinates: isSeparator sees only the point itself, so an offset
    // could stop it from being recognised.
    for (int i = 0; i < count; ++i)
        if (!QZ_VectorMath::isSeparator(points[i]))
        {
            points[i].x += dx;
            points[i].y += dy;
        }
}
} // namespace

// The array needs room for 64 points even when few remain, because all n are written before the
// simplification. Ends (0, 0) and (300, 400) give dist 500 and n = 50.
int buildCablePath(QZ_Point* points, QZ_Point start, QZ_Point end, int* unsimplified)
{
    // At equal heights U is end and L is start, so the path may run against the caller's order.
    const QZ_Point U = start.y < end.y ? start : end;
    const QZ_Point L = start.y < end.y ? end : start;
    const float dist = length(L.x - U.x, L.y - U.y);
    const float scaled = dist * 0.1f;
    // NaN and huge distances end at the limits too.
    const int n = !(scaled >= 16.0f) ? 16 : scaled >= 64.0f ? 64 : int(scaled);
    const float h = 1.0f / float(n - 1);
    if (U.x != L.x)
    {
        // C is the control point of a quadratic curve, evaluated by nested lerps. For (0, 0) and
        // (300, 400) it is (150, 460), and the middle of the curve lies at y = 330 where a
        // straight line has 200. The min keeps C at most 60 below the lower end.
        const QZ_Point C{(U.x + L.x) * 0.5f, std::min(U.y + dist, L.y + 60.0f)};
        float t = 0.0f;
        for (int i = 0; i < n; ++i)
        {
            points[i] = lerp(lerp(U, C, t), lerp(C, L, t), t);
            t += h;
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            const float f = float(i) * h;
            points[i] = QZ_Point{U.x + (L.x - U.x) * f, U.y + (L.y - U.y) * f};
        }
    }
    if (unsimplified)
        *unsimplified = n;
    return QZ_VectorMath::simplifyPath(points, n, 0.5f, 0.2f);
}

void getPathBounds(QZ_Rect* out, const QZ_Point* points, int count)
{
    if (!out)
        return;
    // Without points the caller gets a default rectangle, not whatever *out held before.
    if (!points || count <= 0)
    {
        *out = QZ_Rect{};
        return;
    }
    float x0 = points[0].x;
    float y0 = points[0].y;
    float x1 = x0;
    float y1 = y0;
    for (int i = 1; i < count; ++i)
    {
        x0 = std::min(x0, points[i].x);
        y0 = std::min(y0, points[i].y);
        x1 = std::max(x1, points[i].x);
        y1 = std::max(y1, points[i].y);
    }
    *out = QZ_Rect{std::floor(x0), std::floor(y0), std::ceil(x1 - x0), std::ceil(y1 - y0)};
}

bool findSegmentsInRect(const QZ_Rect& rect, const QZ_Point* points, int count, int* first, int* last)
{
    if (!points || count < 2)
        return false;
    const float gx0 = rect.x - 20.0f;
    const float gy0 = rect.y - 20.0f;
    // The 40 makes up for the 20 already taken off the origin, so the box reaches 20 beyond the
    // rect on each side.
    const float gx1 = gx0 + rect.w + 40.0f;
    const float gy1 = gy0 + rect.h + 40.0f;
    int firstTouch = -1;
    int lastTouch = -1;
    for (int i = 0; i < count - 1; ++i)
    {
        const QZ_Point& a = points[i];
        const QZ_Point& b = points[i + 1];
        if (std::min(a.x, b.x) <= gx1 && std::max(a.x, b.x) >= gx0 && std::min(a.y, b.y) <= gy1 &&
            std::max(a.y, b.y) >= gy0)
        {
            if (firstTouch < 0)
                firstTouch = i;
            lastTouch = i;
        }
    }
    // first and last are point indexes and stay untouched on false. If segments 4 and 5 touch,
    // they become 3 and 6, which covers segments 3 to 5.
    if (firstTouch < 0)
        return false;
    *first = std::max(firstTouch - 1, 0);
    *last = lastTouch + 1;
    return true;
}

void drawCable(const QZ_Rect* clip, QZ_Context* context, const QZ_Point* points, int count, const QZ_Colour* colour)
{
    drawCableWith(clip, context, points, count, colour, QZ_View_WireIn::wireWeight,
                  QZ_View_WireIn::wireTransparency);
}

void drawCableWith(const QZ_Rect* clip, QZ_Context* context, const QZ_Point* points, int count,
                   const QZ_Colour* colour, int weight, int transparency)
{
    if (!context || !points || count < 2)
        return;
    int first = 0;
    int last = count - 1;
    if (clip && !findSegmentsInRect(*clip, points, count, &first, &last))
        return;
    // A range of fewer than five segments is widened to the whole path: 3 to 6 spans three, so
    // everything from point 0 is drawn.
    if (last - first < 5)
    {
        first = 0;
        last = count - 1;
    }

    const float b = QZ_View_WireIn::getWeightWidth(weight);
    if (weight == QZ_View_WireIn::kNaturalWeight)
    {
        // A local copy, so a natural cable can inherit the previous centre colour but does not
        // change it for later cables.
        float rgba[4] = {previousCentre[0], previousCentre[1], previousCentre[2], previousCentre[3]};
        if (colour)
        {
            rgba[0] = colour->getRed();
            rgba[1] = colour->getGreen();
            rgba[2] = colour->getBlue();
            rgba[3] = colour->getAlpha();
        }
        QZ_WireLook look = QZ_View_WireIn::currentLook();
        // The argument wins over the process-wide transparency that currentLook may carry.
        look.transparency = transparency;
        drawNaturalCable(context, points, count, rgba, false, 3.0f, look);
        return;
    }

    float centre[4];
    if (colour)
    {
        previousCentre[0] = colour->getRed();
        previousCentre[1] = colour->getGreen();
        previousCentre[2] = colour->getBlue();
        previousCentre[3] = colour->getAlpha();
    }
    std::copy(previousCentre, previousCentre + 4, centre);
    float edge[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float lw = 2.0f;
    // Passes lie one unit apart, so opaque lines of width 2 overlap and close gaps, while
    // translucent ones use width 1 to keep overlaps from building up alpha. Level 0 or a level
    // outside the table keeps the colour's own alpha.
    if (transparency >= 1 && transparency < QZ_View_WireIn::kNumTransparencies)
    {
        centre[3] = kTubeAlpha[transparency];
        edge[3] = kTubeAlpha[transparency];
        lw = 1.0f;
    }

    auto* P = const_cast<QZ_Point*>(points);
    if (weight == 2 || weight == 3)
    {
        // The root raises a partial alpha, for example 0.25 to 0.5, and leaves 0 and 1 alone. Both
        // weights stroke the whole path and ignore first and last.
        const float alpha = weight == 3 ? std::sqrt(centre[3]) : centre[3];
        context->setColourRGBA(centre[0], centre[1], centre[2], alpha);
        context->strokePolyline(P, count, b, false);
        return;
    }

    const float hw = b * 0.5f;
    const int passes = int(b);
    // Sets the colour of pass p and returns its place t across the cable. With b = 4, t is 0.125,
    // 0.375, 0.625 and 0.875, and m is 0.75, 0.25, 0.25 and 0.75, so the colour moves from centre
    // to edge on both sides alike.
    const auto passColour = [&](int p) {
        const float t = (float(p) + 0.5f) / b;
        const float m = std::fabs(2.0f * t - 1.0f);
        context->setColourRGBA(centre[0] + (edge[0] - centre[0]) * m, centre[1] + (edge[1] - centre[1]) * m,
                               centre[2] + (edge[2] - centre[2]) * m, centre[3] + (edge[3] - centre[3]) * m);
        return t;
    };

    // Rings are drawn only at real cable ends, not where the clip cut the range, and before the
    // segments, which paint over them.
    if (first == 0 || last == count - 1)
        for (int p = 0; p < passes; ++p)
        {
            const float t = passColour(p);
            if (first == 0)
                context->strokeCircle(&P[0], t * hw, lw);
            if (last == count - 1)
                context->strokeCircle(&P[count - 1], t * hw, lw);
        }

    QZ_Point A;
    QZ_Point B;
    edgePoints(P, first, last, hw, &A, &B);
    for (int i = first + 1; i <= last; ++i)
    {
        QZ_Point A2;
        QZ_Point B2;
        edgePoints(P, i, last, hw, &A2, &B2);
        for (int p = 0; p < passes; ++p)
        {
            const float t = passColour(p);
            QZ_Point from = lerp(A, B, t);
            QZ_Point to = lerp(A2, B2, t);
            context->drawLine(&from, &to, lw);
        }
        // The far edge becomes the next near edge, so neighbouring segments meet without a gap.
        A = A2;
        B = B2;
    }
}

// Reads only the first three values of rgba; the alpha comes from the transparency table, or is 1
// for a level outside it. Paths longer than kPathCapacity are not drawn.
void drawNaturalCable(QZ_Context* context, const QZ_Point* points, int count, const float rgba[4], bool shaded,
                      float width, const QZ_WireLook& look)
{
    if (!context || !points || count < 2 || count > QZ_View_WireIn::kPathCapacity)
        return;
    const float alpha =
        look.transparency >= 0 && look.transparency < QZ_View_WireIn::kNumTransparencies ? kTubeAlpha[look.transparency]
                                                                                        : 1.0f;
    QZ_Point outline[kOutlineCapacity];
    int n = kOutlineCapacity;
    QZ_VectorMath::outLinePath(points, count, width * 0.94f, 0, outline, &n);
    if (shaded)
    {
        context->setColourRGBA(rgba[0], rgba[1], rgba[2], alpha);
        // The shader gets the same scaled width as the outline, so its light fades out in step
        // with the shape being filled.
        WireShader shader(points, count, width * 0.94f, look);
        context->fillPolygon(outline, n, &shader);
        return;
    }
    context->setColourRGBA(rgba[0] * 0.4f, rgba[1] * 0.4f, rgba[2] * 0.4f, alpha);
    context->fillPolygon(outline, n, nullptr);

    // n carries the capacity in and the point count out, so it must be reset before each outline.
    // The narrow, brighter stripe is moved up and left over the dark body.
    n = kOutlineCapacity;
    QZ_VectorMath::outLinePath(points, count, width * 0.4f, 0, outline, &n);
    shift(outline, n, -0.5f, -0.5f);
    context->setColourRGBA(rgba[0] * 0.8f, rgba[1] * 0.8f, rgba[2] * 0.8f, alpha);
    context->fillPolygon(outline, n, nullptr);

    n = kOutlineCapacity;
    QZ_VectorMath::outLinePath(points, count, width * 0.9f, 0, outline, &n);
    shift(outline, n, 0.2f, 0.0f);
    context->setColourRGBA(rgba[0] * 0.08f, rgba[1] * 0.08f, rgba[2] * 0.08f, alpha * 0.8f);
    context->strokePolyline(outline, n, width * 0.13f, true);
}

// Keeps the path pointer without copying the points, so they must outlive the shader; the look
// values are copied.
WireShader::WireShader(const QZ_Point* inPoints, int inCount, float inRadius, const QZ_WireLook& look)
    : points(inPoints), count(inCount), radius(inRadius), ambientLightOffset(look.ambientLightOffset),
      roundness(look.roundness), lightNShadow(look.lightNShadow), highLight(look.highLight)
{
}

void WireShader::shade(const QZ_Point* position, QZ_Colour* colour)
{
    if (!position || !colour)
        return;
    QZ_Point segments[4];
    int numSegments = 0;
    QZ_VectorMath::getClosestPathSegmentPoints(position, points, count, segments, &numSegments);
    QZ_Point v{0.0f, 0.0f};
    float d = FLT_MAX;
    // segments holds point pairs, and the nearer of at most two wins. With none, d stays FLT_MAX
    // and o below becomes 0.
    for (int s = 0; s < numSegments && s < 2; ++s)
    {
        QZ_Point w;
        QZ_VectorMath::getShortestVecFromPointToLine(position, &segments[2 * s], &segments[2 * s + 1], &w);
        const float dw = length(w.x, w.y);
        if (dw < d)
        {
            d = dw;
            v = w;
        }
    }
    const float lx0 = position->x - kLightX;
    const float ly0 = position->y - kLightY;
    const float lLength = length(lx0, ly0);
    const QZ_Point l = lLength > 0.0f ? QZ_Point{lx0 / lLength, ly0 / lLength} : QZ_Point{0.0f, 0.0f};
    if (v.x + v.y == 0.0f)
        v = l;
    const float vLength = length(v.x, v.y);
    const QZ_Point vn = vLength > 0.0f ? QZ_Point{v.x / vLength, v.y / vLength} : QZ_Point{0.0f, 0.0f};
    // The length of the mean of two unit vectors: 1 when they agree, about 0.71 at right angles, 0
    // when opposed.
    const float k = length((vn.x + l.x) * 0.5f, (vn.y + l.y) * 0.5f);
    // o runs from 1 on the path to 0 at radius and beyond.
    float o = radius > 0.0f ? 1.0f - std::min(d, radius) / radius : 0.0f;
    o = std::clamp(o, 0.0f, 1.0f);
    const float A = std::sin(o * 1.5707964f);
    const float B0 = std::max(0.0f, std::cos((1.0f - o) * 3.1415927f * (1.0f - k)));
    const float B1 = std::pow(B0, 6.0f);
    float S = std::pow(B1, 6.0f) * k * k * k;
    // The cut gives the highlight a hard border. Even with B1 at 1, k must reach about 0.77, since
    // 0.7 cubed is only 0.343.
    if (S < 0.45f)
        S = 0.0f;
    // The min caps F at 1, so light never pushes the cable above its own colour. With an offset of
    // 0.25 and a light sum of 0.5, F is 0.625.
    const float F = ambientLightOffset + std::min((B1 * lightNShadow + A * roundness) * (1.0f - ambientLightOffset),
                                                  1.0f - ambientLightOffset);
    // H is added equally to the three channels, which pulls the highlight towards white; alpha
    // passes through.
    const float H = highLight * 0.4f * S;
    colour->setRGBAFloats(std::min(1.0f, H + colour->getRed() * F), std::min(1.0f, H + colour->getGreen() * F),
                          std::min(1.0f, H + colour->getBlue() * F), colour->getAlpha());
}

void drawSocket(QZ_Context* context, const QZ_Rect& bounds, QZ_Graphic* plug, QZ_Colour* ring, QZ_Colour* inner)
{
    if (!context)
        return;
    if (plug)
        plug->draw(context, bounds, 1.0f);
    if (ring)
    {
        context->setPaint(ring);
        QZ_Rect r = bounds;
        context->fillRect(&r);
    }
    if (inner)
    {
        context->setPaint(inner);
        // Inset by half the line width, so a line centred on this rect stays within bounds.
        QZ_Rect r{bounds.x + 0.5f, bounds.y + 0.5f, bounds.w - 1.0f, bounds.h - 1.0f};
        context->strokeRect(&r, 1.0f);
    }
}

QZ_Colour* getWireColourByIndex(QZ_ViewMan* viewMan, int index)
{
    if (!viewMan)
        return nullptr;
    // Room for the five letters, ten digits and the terminator; index 0 gives "WireC1".
    char colourName[16];
    QZ_STD::snprintf(colourName, sizeof colourName, "WireC%d", index + 1);
    return viewMan->getColour(colourName);
}
} // namespace QZ_Wires
