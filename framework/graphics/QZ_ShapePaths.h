// Outline generators of the vector shapes: the rounded rectangle (also the panes' frames and
// highlight outlines), the star with rounded corners and bowed edges, and the tick marks of a
// tick ring. Plain geometry: each fills a caller's point array and returns how many points it
// wrote; nothing else is touched. Angles of the star are radians, of the tick marks degrees
// clockwise from 12 o'clock; screen y grows downward.
#pragma once

#include "QZ_Rect.h"

namespace QZ_ShapePaths
{
// Most points makeRoundRectPath writes (63 per corner arc).
inline constexpr int kMaxRoundRectPoints = 252;
// The star's working buffer, and the most edges that fit it with corners and bows (2 x 10 x N).
inline constexpr int kStarBufferPoints = 600;
inline constexpr int kMaxStarEdges = 30;
inline constexpr int kMinStarEdges = 3;
// Most points of one tick mark (a dot has at most 30).
inline constexpr int kTickBufferPoints = 50;
} // namespace QZ_ShapePaths

// Radius below 2 (or NaN): the four corners (x, y), (x, y + h), (x + w, y + h), (x + w, y).
// Otherwise four quarter arcs of trunc(radius) limited to 2..63 points each, clockwise from
// the left end of the top-left arc; at most 252 points.
int makeRoundRectPath(QZ_Point* points, const QZ_Rect& rect, float radius);

// A regular star of N points on radius R around (cx, cy), turned by rotation; corners rounded
// with radius cr (up to 10 points each), corner arcs swept by the bow factor and, for bow > 1,
// bowed edges between them. N outside 3..30 gives no points. `points` holds 600 points.
int makeStarPath(QZ_Point* points, float cx, float cy, float R, float cr, float bow, float rotation, int N);

// One mark of a tick ring at angle alpha: shape 0 a bar from radius inner to outer of the
// given width, shape 1 a dot of radius outer centred on radius inner (5..30 points), any other
// shape nothing. `points` holds 50 points.
int makeTickPolygon(QZ_Point* points, float cx, float cy, float alpha, float outer, float inner, float width,
                    int shape);
