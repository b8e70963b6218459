// Path geometry: stroke outlines, capsule outlines, nearest segments, simplification.
#include "QZ_VectorMath.h"

#include "QZ_STD.h"

#include <cmath>
#include <cstring>

namespace QZ_VectorMath
{
namespace
{
inline QZ_Point add(QZ_Point a, QZ_Point b)
{
    return {a.x + b.x, a.y + b.y};
}
inline QZ_Point sub(QZ_Point a, QZ_Point b)
{
    return {a.x - b.x, a.y - b.y};
}
inline QZ_Point mul(QZ_Point a, float k)
{
    return {a.x * k, a.y * k};
}
inline float dot(QZ_Point a, QZ_Point b)
{
    return a.x * b.x + a.y * b.y;
}
inline float cross(QZ_Point a, QZ_Point b)
{
    return a.x * b.y - a.y * b.x;
}
inline float length(QZ_Point a)
{
    return std::sqrt(dot(a, a));
}
inline bool same(QZ_Point a, QZ_Point b)
{
    return a.x == b.x && a.y == b.y;
}
// Unit vector; a zero vector stays zero.
inline QZ_Point unit(QZ_Point a)
{
    const float l = length(a);
    return l > 0.0f ? QZ_Point{a.x / l, a.y / l} : QZ_Point{0.0f, 0.0f};
}
// Left normal of half-width w of the segment a -> b.
inline QZ_Point normal(QZ_Point a, QZ_Point b, float w)
{
    const QZ_Point d = sub(b, a);
    const float l = length(d);
    // A segment of no length has no direction; the zero normal avoids dividing by zero.
    if (l == 0.0f)
        return {0.0f, 0.0f};
    // For (0, 0) to (10, 0) and w = 2 this is (0, 2).
    return {w * -d.y / l, w * d.x / l};
}
inline QZ_Point rot(QZ_Point a)
{
    return {a.y, -a.x};
}
inline QZ_Point rotBack(QZ_Point a)
{
    return {-a.y, a.x};
}

// One side of the outline: points written forwards (left) or backwards (right) into out,
// refusing any write that would reach the other side's points.
struct Side
{
    // Both sides share this one buffer: the left grows up from index 0 and the right down from the
    // last index.
    QZ_Point* out;
    int* next;     // index of the next write
    int step;      // +1 or -1
    const int* limitOther; // the other side's next write index
    bool* overflow;

    void put(QZ_Point p)
    {
        // Equal indices still mean one free place, so only a crossing is refused. A refused point
        // does not move the index, and the flag is shared, so either side stops the whole outline.
        if (step > 0 ? *next > *limitOther : *next < *limitOther)
        {
            *overflow = true;
            return;
        }
        out[*next] = p;
        *next += step;
    }
};

// Corner at v between the offset segments (a + n1 -> v + n1) and (v + n2 -> b + n2). Returns
// false when they are parallel (nothing written).
bool writeCorner(Side& side, QZ_Point a, QZ_Point v, QZ_Point b, QZ_Point n1, QZ_Point n2, float w)
{
    const QZ_Point p = add(a, n1);
    const QZ_Point r = sub(v, a);
    const QZ_Point q = add(v, n2);
    const QZ_Point s = sub(b, v);
    const float denominator = cross(r, s);
    // The cross product vanishes for a straight run, a full reversal and a segment of no length;
    // the divisions below need it nonzero.
    if (std::fabs(denominator) < 1e-5f)
        return false;
    const QZ_Point qp = sub(q, p);
    const float t1 = cross(qp, s) / denominator;
    const float t2 = cross(qp, r) / denominator;
    const QZ_Point x = add(p, mul(r, t1));
    const QZ_Point turn = sub(n2, n1);
    // The meeting point x is used when it lies on both offset segments, as on the inside of a
    // bend, or when the turn is at most 120 degrees: the squared difference of the normals is
    // 2w²(1 - cos), which reaches 3w² there. A right angle gives 2w², so one point.
    if ((t1 >= 0.0f && t1 <= 1.0f && t2 >= 0.0f && t2 <= 1.0f) || dot(turn, turn) <= 3.0f * w * w)
    {
        side.put(x);
        return true;
    }
    // A sharper turn would push x far out, so the corner is cut with three points, each w away
    // from v.
    side.put(add(v, n1));
    side.put(add(v, mul(unit(sub(x, v)), w)));
    side.put(add(v, n2));
    return true;
}
} // namespace

void outlinePolyline(const QZ_Point* points, int n, float halfWidth, int, QZ_Point* out, int* inOutCount)
{
    if (!inOutCount)
        return;
    // The capacity has to be read before the count is zeroed; every early return after that leaves
    // an empty outline.
    const int capacity = *inOutCount;
    *inOutCount = 0;
    if (!points || !out || n < 2 || capacity < 2)
    {
        QZ_STD::trace("WARNING: outline of %d points into %d places refused", n, capacity);
        return;
    }
    const float w = halfWidth;
    const bool closed = same(points[0], points[n - 1]);
    // A closed list runs on to point 1 again; read through here instead of writing into the
    // caller's array.
    const int m = closed ? n + 1 : n;
    // For a triangle A, B, C, A, n is 4 and m is 5: the loop below visits B, C and the closing A,
    // whose next point is B.
    auto at = [&](int k) { return k < n ? points[k] : points[1]; };

    int left = 0;
    int right = capacity - 1;
    bool overflow = false;
    Side leftSide{out, &left, +1, &right, &overflow};
    Side rightSide{out, &right, -1, &left, &overflow};

    QZ_Point n2 = normal(at(0), at(1), w);
    if (!closed)
    {
        // An open line starts with a square cut, one point on each side of its first vertex.
        leftSide.put(add(at(0), n2));
        rightSide.put(sub(at(0), n2));
    }
    QZ_Point a = at(0);
    for (int k = 1; k <= m - 2 && !overflow; ++k)
    {
        const QZ_Point v = at(k);
        const QZ_Point b = at(k + 1);
        const QZ_Point n1 = normal(a, v, w);
        n2 = normal(v, b, w);
        writeCorner(leftSide, a, v, b, n1, n2, w);
        // Both sides test the same two segments, so they agree on whether the corner is parallel
        // and one result is enough.
        if (writeCorner(rightSide, a, v, b, mul(n1, -1.0f), mul(n2, -1.0f), w))
            a = v;
        else
            n2 = n1;
    }
    if (closed)
    {
        if (left == 0 || right == capacity - 1)
            return; // every point on one spot: an empty outline
        // Each ring repeats its first point to close, with the separator between them. The right
        // side's first point sits at the top of the buffer.
        leftSide.put(out[0]);
        leftSide.put({kRingSeparator, kRingSeparator});
        rightSide.put(out[capacity - 1]);
    }
    else
    {
        leftSide.put(add(at(n - 1), n2));
        rightSide.put(sub(at(n - 1), n2));
    }
    // Tested after the closing points, since these can run out of room too.
    if (overflow)
    {
        QZ_STD::trace("WARNING: outline of %d points does not fit into %d places", n, capacity);
        return;
    }
    const int rightCount = capacity - 1 - right;
    // The right side lies in reverse order at the top of the buffer; moving it down behind the
    // left side completes the outline. For (0, 0) to (10, 0) with w = 1 the result is (0, 1), (10,
    // 1), (10, -1), (0, -1). The ranges may overlap, hence memmove.
    std::memmove(out + left, out + right + 1, sizeof(QZ_Point) * rightCount);
    *inOutCount = left + rightCount;
}

void outLinePath(const QZ_Point* points, int n, float halfWidth, int, QZ_Point* out, int* inOutCount)
{
    if (!inOutCount)
        return;
    if (!points || !out || n < 2)
    {
        *inOutCount = 0;
        QZ_STD::trace("WARNING: outline path of %d points refused", n);
        return;
    }
    // The points below go to fixed indices without further checks, so the room is tested first.
    if (*inOutCount < 2 * n + 6)
    {
        *inOutCount = 0;
        QZ_STD::trace("too many points in outline path!");
        return;
    }
    const float w = halfWidth;
    const QZ_Point p0 = points[0];
    const QZ_Point pe = points[n - 1];
    const QZ_Point u0 = unit(sub(p0, points[1]));
    const QZ_Point n0 = normal(p0, points[1], w);
    const QZ_Point ue = unit(sub(pe, points[n - 2]));
    const QZ_Point ne = normal(points[n - 2], pe, w);

    // Point 0 is the tip of the start cap, and the outline runs along one side to index n + 1,
    // round the end cap to n + 5 and back along the other side. The tip and both side points of a
    // cap must be set before the chamfer points between them, which are computed from them.
    out[0] = add(p0, mul(u0, w));
    out[2] = add(p0, n0);
    out[1] = add(p0, mul(unit(rot(sub(out[0], out[2]))), w));
    for (int k = 1; k <= n - 2; ++k)
    {
        // The normal is taken across both neighbours, so each vertex gets one point per side and
        // no mitre. If the two neighbours coincide it is zero, and both points fall on the vertex.
        const QZ_Point nk = normal(points[k - 1], points[k + 1], w);
        out[2 + k] = add(points[k], nk);
        // The return side is filled from its far end: k = 1 goes to 2n + 3 and k = n - 2 to n + 6.
        out[2 * n + 4 - k] = sub(points[k], nk);
    }
    out[n + 1] = add(pe, ne);
    out[n + 3] = add(pe, mul(ue, w));
    out[n + 5] = sub(pe, ne);
    out[n + 2] = add(pe, mul(unit(rot(sub(out[n + 1], out[n + 3]))), w));
    out[n + 4] = add(pe, mul(unit(rotBack(sub(out[n + 5], out[n + 3]))), w));
    out[2 * n + 4] = sub(p0, n0);
    out[2 * n + 5] = add(p0, mul(unit(rotBack(sub(out[0], out[2 * n + 4]))), w));
    *inOutCount = 2 * n + 6;
}

void getShortestVecFromPointToLine(const QZ_Point* p, const QZ_Point* a, const QZ_Point* b, QZ_Point* out)
{
    const QZ_Point ab = sub(*b, *a);
    const float t = dot(sub(*p, *a), ab) / dot(ab, ab);
    QZ_Point c;
    // With a equal to b, t is 0 / 0 and fails both comparisons, so the equality test is what
    // selects a.
    if (t < 0.0f || same(*a, *b))
        c = *a;
    else if (t > 1.0f)
        c = *b;
    else
        c = add(*a, mul(ab, t));
    *out = sub(*p, c);
}

void getClosestPathSegmentPoints(const QZ_Point* p, const QZ_Point* path, int n, QZ_Point* out, int* outSegments)
{
    *outSegments = 0;
    if (!path)
    {
        QZ_STD::trace("NULL? Why would you do that?!");
        return;
    }
    if (n == 0)
        QZ_STD::trace("numberOfPointsInPath = 0? Why would you do that?!");
    if (n <= 0)
    {
        QZ_STD::trace("no points in path found!");
        return;
    }
    if (n == 1)
    {
        QZ_STD::trace("WARNING: a path of one point has no segment");
        return;
    }
    int nearest = -1;
    float best = 3.4028235e38f;
    for (int i = 0; i < n; ++i)
    {
        const float d = length(sub(path[i], *p));
        // The strict comparison keeps the first of equally near vertices. A NaN distance never
        // passes it, so nearest can stay -1, which is tested below.
        if (d < best)
        {
            best = d;
            nearest = i;
        }
    }
    if (nearest < 0)
    {
        QZ_STD::trace("no points in path found!");
        return;
    }
    if (nearest == 0)
    {
        out[0] = path[0];
        out[1] = path[1];
        *outSegments = 1;
    }
    else if (nearest == n - 1)
    {
        out[0] = path[n - 1];
        out[1] = path[n - 2];
        *outSegments = 1;
    }
    else
    {
        // Both pairs end in the nearest vertex, whereas the single pair at either end of the path
        // begins with it.
        out[0] = path[nearest - 1];
        out[1] = path[nearest];
        out[2] = path[nearest + 1];
        out[3] = path[nearest];
        *outSegments = 2;
    }
}

int simplifyPath(QZ_Point* points, int n, float minStep, float tolerance)
{
    if (!points || n < 3)
        return n;
    // The index of the last kept point. It stays behind k, so writing a kept point never
    // overwrites one still to be read.
    int kept = 0;
    for (int k = 1; k <= n - 2; ++k)
    {
        const QZ_Point p = points[k];
        const QZ_Point q = points[k + 1];
        const QZ_Point fromKept = sub(p, points[kept]);
        if (dot(fromKept, fromKept) < minStep * minStep)
            continue;
        QZ_Point toLine;
        // With (0, 0) kept, (5, 0.1) under test, (10, 0) next and a tolerance of 0.5, the point is
        // dropped. The line starts at the last kept point, not at the previous one.
        getShortestVecFromPointToLine(&p, &points[kept], &q, &toLine);
        if (length(toLine) < tolerance)
            continue;
        points[++kept] = p;
    }
    // The end of the path survives whatever its distance, unless it equals the last kept point; a
    // path whose points all coincide shrinks to one.
    if (!same(points[n - 1], points[kept]))
        points[++kept] = points[n - 1];
    return kept + 1;
}
} // namespace QZ_VectorMath

float QZ_Point3::distanceToLine(float ax, float ay, float az, float bx, float by, float bz, QZ_Point3* foot) const
{
    const float dx = bx - ax;
    const float dy = by - ay;
    const float dz = bz - az;
    // t is not limited to 0..1, so the distance is to the endless line through a and b, and the
    // foot may lie outside them. The two points must differ, or this divides by zero.
    const float t = ((x - ax) * dx + (y - ay) * dy + (z - az) * dz) / (dx * dx + dy * dy + dz * dz);
    const QZ_Point3 f{ax + t * dx, ay + t * dy, az + t * dz};
    if (foot)
        *foot = f;
    const float ex = x - f.x;
    const float ey = y - f.y;
    const float ez = z - f.z;
    return std::sqrt(ex * ex + ey * ey + ez * ez);
}
