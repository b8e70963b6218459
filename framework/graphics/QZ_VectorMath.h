// 2D path geometry of the drawing layer: stroke outlines, capsule outlines of cable paths,
// nearest segments and distances, path simplification, and the four-lane edge crossing of
// the polygon fills. Callers pass every output array; nothing here allocates, so the fills
// may use it from any thread. The point (-10000, -10000) separates rings of an outline.
#pragma once

#include "QZ_Rect.h"
#include "QZ_vfloat.h"

namespace QZ_VectorMath
{
inline constexpr float kRingSeparator = kQZ_PointSkipMarker;

inline bool isSeparator(const QZ_Point& p)
{
    return p.x == kRingSeparator && p.y == kRingSeparator;
}

// Outline polygon of a polyline thickened by halfWidth on each side: an open polyline gives
// one ring, a closed one (first point equal to the last) an outer and an inner ring joined by
// the separator. *inOutCount is the capacity of out on entry and the number of points written
// on return; when the two sides would meet inside out, or fewer than two points are given,
// nothing is kept (*inOutCount = 0) and a trace says why. The points are only read.
void outlinePolyline(const QZ_Point* points, int n, float halfWidth, int unused, QZ_Point* out,
                     int* inOutCount);

// Capsule outline (chamfered caps) around an open path of n >= 2 points: 2n + 6 points, each
// halfWidth away from its path vertex. A capacity below 2n + 6 writes nothing (count 0).
void outLinePath(const QZ_Point* points, int n, float halfWidth, int unused, QZ_Point* out,
                 int* inOutCount);

// out = p minus the point of segment a..b closest to p.
void getShortestVecFromPointToLine(const QZ_Point* p, const QZ_Point* a, const QZ_Point* b,
                                   QZ_Point* out);

// The segments of the path next to the vertex nearest p, as pairs of points: one
// segment at either end of the path, else two. out needs room for 4 points. A null path or
// one of fewer than two points gives no segment (*outSegments = 0) and a trace.
void getClosestPathSegmentPoints(const QZ_Point* p, const QZ_Point* path, int n, QZ_Point* out,
                                 int* outSegments);

// Drops interior points closer than minStep to the last kept point or within tolerance of the
// line on to the next point; compacts in place and returns the new count.
int simplifyPath(QZ_Point* points, int n, float minStep, float tolerance);

// Four edges (x0, y0) -> (x1, y1) against four scan values s. A lane crosses when
// (y0 - s)(y1 - s) <= 0 and y0 != y1; its x = x0 + (x1 - x0)(y0 - s)/(y0 - y1), else 0.
// Returns the mask of crossed lanes (bit i for lane i).
inline int vf_scanLineIntersection(vfloat x0, vfloat y0, vfloat x1, vfloat y1, vfloat scan,
                                   vfloat* outX)
{
    const vfloat a = _mm_sub_ps(y0, scan);
    const vfloat b = _mm_sub_ps(y1, scan);
    const vfloat crossed =
        _mm_and_ps(_mm_cmple_ps(_mm_mul_ps(a, b), vf_zero), _mm_cmpneq_ps(a, b));
    const vfloat x = _mm_add_ps(x0, _mm_div_ps(_mm_mul_ps(_mm_sub_ps(x1, x0), a), _mm_sub_ps(a, b)));
    *outX = _mm_and_ps(crossed, x);
    return _mm_movemask_ps(crossed);
}
} // namespace QZ_VectorMath
