// Rectangle arithmetic: union, corners, rounding, alignment and resize handles.
#include "QZ_Rect.h"

#include "QZ_STD.h"

#include <algorithm>
#include <cmath>

// Does arithmetic on rectangles held as origin plus size: exact comparison, rounding, alignment,
// growth, bounding boxes and resize-handle hits. Some methods change the rectangle in place, while
// the corner conversions and the outward rounding return a new one and leave this one alone.
// Growing has no notion of an empty rectangle, so a zero-sized one still contributes its origin.
// Far edges are derived from origin plus size, so they must be worked out before the origin moves.
bool QZ_Rect::equals(const QZ_Rect& other) const
{
    return x == other.x && y == other.y && w == other.w && h == other.h;
}

void QZ_Rect::print(const char* label) const
{
    QZ_STD::trace("%s: %f %f %f %f", label ? label : "", static_cast<double>(x), static_cast<double>(y),
                  static_cast<double>(w), static_cast<double>(h));
}

void QZ_Rect::setFromPoints(float x1, float y1, float x2, float y2)
{
    x = std::min(x1, x2);
    w = std::fabs(x2 - x1);
    y = std::min(y1, y2);
    h = std::fabs(y2 - y1);
}

void QZ_Rect::round()
{
    // Size is rounded by itself, not from the rounded edges: x 0.5 and w 0.5 both become 1, which
    // moves the right edge from 1 to 2.
    x = std::floor(x + 0.5f);
    y = std::floor(y + 0.5f);
    w = std::floor(w + 0.5f);
    h = std::floor(h + 0.5f);
}

QZ_Rect QZ_Rect::getCorners() const
{
    return {x, y, x + w, y + h};
}

// Undoes getCorners: {10, 20, 40, 60} gives {10, 20, 30, 40}. Corners in the wrong order give
// negative sizes.
QZ_Rect QZ_Rect::setFromCorners() const
{
    return {x, y, w - x, h - y};
}

QZ_Rect QZ_Rect::roundOut() const
{
    const float left = std::floor(x);
    const float top = std::floor(y);
    // Measured from the floored origin, not from w alone: x 0.5 with w 1 ends at 1.5, so the width
    // must be 2.
    return {left, top, std::ceil(x + w) - left, std::ceil(y + h) - top};
}

namespace
{
// New start coordinate for one axis, or the old one when the code places nothing.
float alignAxis(float start, float size, float refStart, float refSize, int code)
{
    switch (code)
    {
    case 1: return refStart - size;
    case 2: return refStart;
    case 3: return refStart + (refSize - size) * 0.5f;
    case 4: return refStart + refSize - size;
    case 5: return refStart + refSize;
    default: return start;
    }
}
} // namespace

void QZ_Rect::alignTo(const QZ_Rect& r, int anchorCode)
{
    // Code 15 gives 2 for x (start) and 3 for y (centre).
    x = alignAxis(x, w, r.x, r.w, anchorCode / 6);
    y = alignAxis(y, h, r.y, r.h, anchorCode % 6);
}

void QZ_Rect::unite(const QZ_Rect& other)
{
    const float right = std::max(x + w, other.x + other.w);
    const float bottom = std::max(y + h, other.y + other.h);
    x = std::min(x, other.x);
    y = std::min(y, other.y);
    w = right - x;
    h = bottom - y;
}

void QZ_Rect::include(float px, float py)
{
    if (px < x)
    {
        w += x - px;
        x = px;
    }
    else if (px > x + w)
        w = px - x;
    if (py < y)
    {
        h += y - py;
        y = py;
    }
    else if (py > y + h)
        h = py - y;
}

void QZ_Rect::setToPoints(const QZ_Point* points, int count)
{
    // With fewer than two points the rectangle keeps its old values, because the first two seed
    // the bounds without a marker test.
    if (!points || count <= 1)
        return;
    float left = std::min(points[0].x, points[1].x);
    float right = std::max(points[0].x, points[1].x);
    float top = std::min(points[0].y, points[1].y);
    float bottom = std::max(points[0].y, points[1].y);
    for (int i = 2; i < count; ++i)
    {
        const QZ_Point& p = points[i];
        if (p.x == kQZ_PointSkipMarker && p.y == kQZ_PointSkipMarker)
            continue;
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    x = left;
    y = top;
    w = right - left;
    h = bottom - top;
}

int QZ_Rect::hitResizeHandle(const QZ_Point& p) const
{
    // k shifts the middle handles back by about half their size: at w 100 the band runs from 47 to
    // 54.
    const float s = (w > 14.0f && h > 14.0f) ? 7.0f : 5.0f;
    const float k = (s == 7.0f) ? 3.0f : 2.0f;
    if (p.x >= x + s && p.x <= x + w - s && p.y >= y + s && p.y <= y + h - s)
        return -1;

    const auto within = [](float v, float lo, float hi) { return v >= lo && v <= hi; };
    const bool left = within(p.x, x, x + s);
    const bool right = within(p.x, x + w - s, x + w);
    const bool centreX = within(p.x, x + w / 2 - k, x + w / 2 - k + s);
    const bool top = within(p.y, y, y + s);
    const bool bottom = within(p.y, y + h - s, y + h);
    const bool centreY = within(p.y, y + h / 2 - k, y + h / 2 - k + s);

    // Edge middles are tested before corners, which decides overlaps on small rectangles: at w 10,
    // x offset 4 on the bottom edge is in both bands and gives 5, not 6.
    if (centreX && bottom) return 5;
    if (right && centreY) return 3;
    if (left && centreY) return 7;
    if (centreX && top) return 1;
    if (left && top) return 0;
    if (right && top) return 2;
    if (left && bottom) return 6;
    if (right && bottom) return 4;
    return -1;
}
