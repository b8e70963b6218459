// 3D vector arithmetic on QZ_Point3 and the ray tests of the shaded primitives: nearest
// approach of two lines, line against plane, segment against box. Plain float code without
// allocation: safe on any thread.
#pragma once

#include "QZ_Rect.h"

#include <cmath>

inline QZ_Point3 operator+(const QZ_Point3& a, const QZ_Point3& b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline QZ_Point3 operator-(const QZ_Point3& a, const QZ_Point3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline QZ_Point3 operator-(const QZ_Point3& a)
{
    return {-a.x, -a.y, -a.z};
}
inline QZ_Point3 operator*(const QZ_Point3& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}
inline float dot(const QZ_Point3& a, const QZ_Point3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline QZ_Point3 cross(const QZ_Point3& a, const QZ_Point3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float lengthSquared(const QZ_Point3& a)
{
    return dot(a, a);
}
inline float length(const QZ_Point3& a)
{
    return std::sqrt(dot(a, a));
}
// A zero vector stays zero instead of turning into NaN.
inline QZ_Point3 normalised(const QZ_Point3& a)
{
    const float l = length(a);
    return l > 0.0f ? a * (1.0f / l) : a;
}

// Distance between the line through p0 along u and the line through q0 along v; sc and tc
// receive the parameters of the nearest points. Nearly parallel lines take sc = 0.
float closestApproach(const QZ_Point3& p0, const QZ_Point3& u, const QZ_Point3& q0, const QZ_Point3& v, float* sc,
                      float* tc);

// 1: one crossing (point and parameter written); 0: parallel, off the plane (parameter NaN);
// 2: the line lies in the plane (the point is p, no parameter).
int intersectLinePlane(const QZ_Point3& p, const QZ_Point3& d, const QZ_Point3& q, const QZ_Point3& n,
                       QZ_Point3* point, float* parameter);

// The first face of the box p1..p2 that the segment from o to e crosses, in the order z, x,
// y; a segment starting inside answers its start (normal not written).
bool intersectSegmentBox(const QZ_Point3& p1, const QZ_Point3& p2, const QZ_Point3& o, const QZ_Point3& e,
                         QZ_Point3* hit, QZ_Point3* normal);
