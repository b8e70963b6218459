// 3D vector arithmetic and the ray tests of the shaded primitives.
#include "QZ_Geometry3D.h"

#include <limits>

float closestApproach(const QZ_Point3& p0, const QZ_Point3& u, const QZ_Point3& q0, const QZ_Point3& v, float* sc,
                      float* tc)
{
    const float a = dot(u, u);
    const float b = dot(u, v);
    const float c = dot(v, v);
    const QZ_Point3 w0 = p0 - q0;
    const float d = dot(u, w0);
    const float e = dot(v, w0);
    const float denominator = a * c - b * b;
    float s;
    float t;
    if (denominator < 0.001f)
    {
        s = 0.0f;
        t = c < b ? d / b : e / c;
    }
    else
    {
        s = (b * e - c * d) / denominator;
        t = (a * e - b * d) / denominator;
    }
    if (sc)
        *sc = s;
    if (tc)
        *tc = t;
    return length(w0 + u * s - v * t);
}

int intersectLinePlane(const QZ_Point3& p, const QZ_Point3& d, const QZ_Point3& q, const QZ_Point3& n,
                       QZ_Point3* point, float* parameter)
{
    const float t = dot(n, d);
    const float s = -dot(n, p - q);
    if (std::fabs(t) < 0.001f)
    {
        if (s != 0.0f)
        {
            if (parameter)
                *parameter = std::numeric_limits<float>::quiet_NaN();
            return 0;
        }
        if (point)
            *point = p;
        return 2;
    }
    const float r = s / t;
    if (parameter)
        *parameter = r;
    if (point)
        *point = p + d * r;
    return 1;
}

namespace
{
float axisOf(const QZ_Point3& p, int k)
{
    return k == 0 ? p.x : (k == 1 ? p.y : p.z);
}

// Whether the segment crosses the face at coordinate c of axis k inside the box's other two
// ranges.
bool crossFace(const QZ_Point3& p1, const QZ_Point3& p2, const QZ_Point3& o, const QZ_Point3& e, int k, float c,
               QZ_Point3* hit)
{
    const float d1 = axisOf(o, k) - c;
    const float d2 = axisOf(e, k) - c;
    if (d1 * d2 >= 0.0f || d1 == d2)
        return false;
    const QZ_Point3 crossing = o + (e - o) * (-d1 / (d2 - d1));
    for (int other = 0; other < 3; ++other)
    {
        if (other == k)
            continue;
        const float v = axisOf(crossing, other);
        if (!(v > axisOf(p1, other) && v < axisOf(p2, other)))
            return false;
    }
    *hit = crossing;
    return true;
}
} // namespace

bool intersectSegmentBox(const QZ_Point3& p1, const QZ_Point3& p2, const QZ_Point3& o, const QZ_Point3& e,
                         QZ_Point3* hit, QZ_Point3* normal)
{
    for (int k = 0; k < 3; ++k)
    {
        if (axisOf(o, k) < axisOf(p1, k) && axisOf(e, k) < axisOf(p1, k))
            return false;
        if (axisOf(o, k) > axisOf(p2, k) && axisOf(e, k) > axisOf(p2, k))
            return false;
    }
    if (o.x > p1.x && o.x < p2.x && o.y > p1.y && o.y < p2.y && o.z > p1.z && o.z < p2.z)
    {
        if (hit)
            *hit = o;
        return true;
    }
    // Faces in the order z, x, y, each on the side the ray faces.
    static constexpr int kAxes[3] = {2, 0, 1};
    for (int k : kAxes)
    {
        const bool towardsLow = axisOf(e, k) < axisOf(o, k);
        const float c = towardsLow ? axisOf(p2, k) : axisOf(p1, k);
        QZ_Point3 crossing;
        if (!crossFace(p1, p2, o, e, k, c, &crossing))
            continue;
        if (hit)
            *hit = crossing;
        if (normal)
        {
            QZ_Point3 n;
            const float sign = towardsLow ? 1.0f : -1.0f;
            (k == 0 ? n.x : (k == 1 ? n.y : n.z)) = sign;
            *normal = n;
        }
        return true;
    }
    return false;
}
