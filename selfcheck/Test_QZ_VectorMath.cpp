// Self-checks of the path geometry: the four-lane edge crossing, capsule outlines and the
// nearest-segment search that the patch-cable wires use for hit tests.
#include "QZ_STD.h"
#include "QZ_SelfCheck.h"
#include "QZ_SelfCheckUnits.h"
#include "QZ_VectorMath.h"

#include <boost/test/unit_test.hpp>

#include <cmath>
#include <cstdio>

namespace
{
constexpr float tolerance = 0.0001f;

struct Vec
{
    float x;
    float y;
    float length() const { return std::sqrt(x * x + y * y); }
};

float distance(const QZ_Point& a, const QZ_Point& b)
{
    return Vec{a.x - b.x, a.y - b.y}.length();
}

void qz_vectorMath_vf_scanLineIntersection()
{
    const vfloat x0 = {-1.0f, -5.0f, 12.0f, 10.0f};
    const vfloat y0 = {1.0f, 0.0f, -10.0f, 12.0f};
    const vfloat x1 = {-1.0f, 5.0f, -8.0f, 5.0f};
    const vfloat y1 = {-1.0f, 0.0f, 10.0f, 2.0f};

    vfloat crossings;
    const int testMask1 = QZ_VectorMath::vf_scanLineIntersection(x0, y0, x1, y1, vf_zero, &crossings);
    float outX[4];
    _mm_storeu_ps(outX, crossings);
    BOOST_CHECK(testMask1 == 1 + 4);
    BOOST_CHECK(( outX[ 0 ] <= (-1.f+tolerance) && outX[ 0 ] >= (-1.f-tolerance) ));
    BOOST_CHECK(outX[ 1 ] == 0.f);
    BOOST_CHECK(( outX[ 2 ] <= (2.f+tolerance) && outX[ 2 ] >= (2.f-tolerance) ));
    BOOST_CHECK(outX[ 3 ] == 0.f);

    const vfloat scan = {5.0f, 2.0f, 10.0f, 12.0f};
    const int testMask2 = QZ_VectorMath::vf_scanLineIntersection(x0, y0, x1, y1, scan, &crossings);
    _mm_storeu_ps(outX, crossings);
    BOOST_CHECK(testMask2 == 4 + 8);
    BOOST_CHECK(outX[ 0 ] == 0.f);
    BOOST_CHECK(outX[ 1 ] == 0.f);
    BOOST_CHECK(( outX[ 2 ] <= (-8.f+tolerance) && outX[ 2 ] >= (-8.f-tolerance) ));
    BOOST_CHECK(( outX[ 3 ] <= (10.f+tolerance) && outX[ 3 ] >= (10.f-tolerance) ));
}

const QZ_Point kStraightPath[] = {{0.0f, 0.0f}, {1.2f, 0.0f}, {2.4f, 0.0f}, {3.2f, 0.0f}, {4.0f, 0.0f}};
constexpr int kStraightCount = 5;
constexpr int kCapacity = 2000;

// Index of the path vertex nearest to p, the first one on ties.
int nearestVertex(const QZ_Point& p, const QZ_Point* path, int n)
{
    int nearest = 0;
    float best = 3.402823466e+38F;
    for (int i = 0; i < n; ++i)
    {
        const float d = distance(p, path[i]);
        if (d < best)
        {
            best = d;
            nearest = i;
        }
    }
    return nearest;
}

void qz_vectorMath_outLinePath()
{
    const float offset = 3.0f;
    static QZ_Point outline[kCapacity];
    int count = kCapacity;
    QZ_VectorMath::outLinePath(kStraightPath, kStraightCount, offset, 0, outline, &count);
    BOOST_CHECK(count == 2 * kStraightCount + 6);
    for (int i = 0; i < count; ++i)
    {
        const float closetDist = distance(outline[i], kStraightPath[nearestVertex(outline[i], kStraightPath, kStraightCount)]);
        BOOST_CHECK(closetDist <= offset + tolerance && closetDist >= offset - tolerance);
    }
}

void qz_vectorMath_getClosestPathSegmentPoints()
{
    static QZ_Point outline[kCapacity];
    int count = kCapacity;
    QZ_VectorMath::outLinePath(kStraightPath, kStraightCount, 3.0f, 0, outline, &count);
    BOOST_CHECK(count > 0);
    for (int i = 0; i < count; ++i)
    {
        QZ_Point found[4];
        int segments = 0;
        QZ_VectorMath::getClosestPathSegmentPoints(&outline[i], kStraightPath, kStraightCount, found, &segments);
        const QZ_Point& vertex = kStraightPath[nearestVertex(outline[i], kStraightPath, kStraightCount)];
        bool isOneOfTheFoundPoints = false;
        for (int k = 0; k < 2 * segments; ++k)
            isOneOfTheFoundPoints = isOneOfTheFoundPoints || (found[k].x == vertex.x && found[k].y == vertex.y);
        BOOST_CHECK(isOneOfTheFoundPoints);
    }
}

const QZ_Point kBentPath[] = {{0.0f, 0.0f}, {100.2f, 0.0f}, {200.4f, 100.0f}, {300.2f, 200.0f}, {400.0f, 0.0f}};
constexpr int kBentCount = 5;

// The shortest vector from p to the path segments next to p's nearest vertex.
Vec directionVector(const QZ_Point& p)
{
    QZ_Point found[4];
    int segments = 0;
    QZ_VectorMath::getClosestPathSegmentPoints(&p, kBentPath, kBentCount, found, &segments);
    Vec directionVec{-3.402823466e+38F, -3.402823466e+38F};
    float shortest = 3.402823466e+38F;
    for (int s = 0; s < segments; ++s)
    {
        QZ_Point v;
        QZ_VectorMath::getShortestVecFromPointToLine(&p, &found[2 * s], &found[2 * s + 1], &v);
        const Vec candidate{v.x, v.y};
        if (candidate.length() < shortest)
        {
            shortest = candidate.length();
            directionVec = candidate;
        }
    }
    return directionVec;
}

void qz_vectorMath_getShortestVecFromPointToLine()
{
    const float offset = 2.8f;
    static QZ_Point outline[kCapacity];
    int count = kCapacity;
    QZ_VectorMath::outLinePath(kBentPath, kBentCount, offset, 0, outline, &count);
    BOOST_CHECK(count > 0);
    for (int i = 0; i < count; ++i)
    {
        Vec directionVec = directionVector(outline[i]);
        BOOST_CHECK(directionVec.x != -3.402823466e+38F && directionVec.y != -3.402823466e+38F);
        BOOST_CHECK(directionVec.length() <= offset + tolerance);
        if (i + 1 < count)
        {
            const QZ_Point middle{(outline[i].x + outline[i + 1].x) * 0.5f, (outline[i].y + outline[i + 1].y) * 0.5f};
            directionVec = directionVector(middle);
            BOOST_CHECK(directionVec.x != -3.402823466e+38F && directionVec.y != -3.402823466e+38F);
            BOOST_CHECK(directionVec.length() <= offset + tolerance);
        }
    }
    const QZ_Point& corner = kBentPath[3];
    for (int dy = -25; dy < 25; ++dy)
    {
        for (int dx = -25; dx < 25; ++dx)
        {
            const QZ_Point p{corner.x + float(dx), corner.y + float(dy)};
            const Vec directionVec = directionVector(p);
            const float distForCheck = distance(p, corner);
            BOOST_CHECK(directionVec.x != -3.402823466e+38F && directionVec.y != -3.402823466e+38F);
            BOOST_CHECK(directionVec.length() <= distForCheck + tolerance);
            if (!(directionVec.length() <= distForCheck + tolerance))
                QZ_STD::trace("directionVec.length() <= offset, length %f, offset %f", double(directionVec.length()),
                              double(distForCheck));
        }
    }
}
} // namespace

void QZ_SelfCheck::registerTest_QZ_VectorMath()
{
    addCase("qz_vectorMath_vf_scanLineIntersection", qz_vectorMath_vf_scanLineIntersection);
    addCase("qz_vectorMath_outLinePath", qz_vectorMath_outLinePath);
    addCase("qz_vectorMath_getClosestPathSegmentPoints", qz_vectorMath_getClosestPathSegmentPoints);
    addCase("qz_vectorMath_getShortestVecFromPointToLine", qz_vectorMath_getShortestVecFromPointToLine);
}
