// Path geometry: stroke outlines (corners, bevels, reversals, closed bands), capacity limits,
// nearest-segment search with degenerate paths, simplification.
#include "QZ_VectorMath.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <vector>

namespace bdata = boost::unit_test::data;
using namespace QZ_VectorMath;

namespace
{
// Both axes must be within 1e-4, as an absolute limit. Float steps near 10 are about 1e-6, so
// rounding in the offset arithmetic passes, while a wrong corner does not. A NaN coordinate makes
// the comparison false and so fails the check.
bool near(const QZ_Point& p, float x, float y)
{
    return std::fabs(p.x - x) < 1e-4f && std::fabs(p.y - y) < 1e-4f;
}

std::vector<QZ_Point> outline(const std::vector<QZ_Point>& points, float halfWidth, int capacity = 64)
{
    std::vector<QZ_Point> out(capacity);
    // The count goes in as the room in the buffer and comes back as the number of points written.
    // Cutting the vector to it lets the cases read the result count from size().
    int count = capacity;
    outlinePolyline(points.data(), int(points.size()), halfWidth, 0, out.data(), &count);
    out.resize(count);
    return out;
}
} // namespace

BOOST_AUTO_TEST_SUITE(vector_math)

BOOST_AUTO_TEST_CASE(outlinePolyline_rightAngleGetsMitreOutsideAndIntersectionInside)
{
    // Points run along the left side to the end, then back along the right side. The first leg has
    // its left at y = 1, the second at x = 9, and these lines cross at (9, 1). The right sides y =
    // -1 and x = 11 cross at (11, -1).
    const auto out = outline({{0, 0}, {10, 0}, {10, 10}}, 1.0f);
    BOOST_TEST_REQUIRE(out.size() == 6u);
    BOOST_TEST(near(out[0], 0, 1));   // start, left
    BOOST_TEST(near(out[1], 9, 1));   // inner corner
    BOOST_TEST(near(out[2], 9, 10));  // end, left
    BOOST_TEST(near(out[3], 11, 10)); // end, right
    BOOST_TEST(near(out[4], 11, -1)); // outer mitre
    BOOST_TEST(near(out[5], 0, -1));  // start, right
}

BOOST_AUTO_TEST_CASE(outlinePolyline_sharpTurnGetsThreePointBevelOutside)
{
    const float c = std::cos(150.0f * 3.14159265f / 180.0f);
    const float s = std::sin(150.0f * 3.14159265f / 180.0f);
    // The second leg turns 150 degrees and ends near (1.34, 5). A mitre here would reach 1 /
    // cos(75°), about 3.9 half widths from the corner, so the outer side gets three points instead
    // of one. Only the count is checked.
    const auto out = outline({{0, 0}, {10, 0}, {10 + 10 * c, 10 * s}}, 1.0f);
    BOOST_TEST(out.size() == 8u); // 2 start + 1 inner + 3 bevel + 2 end
}

BOOST_AUTO_TEST_CASE(outlinePolyline_exactReversalWritesNoCorner)
{
    // The path runs back over itself, so the side lines of both legs are parallel and have no
    // crossing to use as a corner. Two points per end remain. The end pair keeps the first leg's
    // sides, y = 1 before y = -1, although the second leg points along -x.
    const auto out = outline({{0, 0}, {10, 0}, {5, 0}}, 1.0f);
    BOOST_TEST_REQUIRE(out.size() == 4u);
    BOOST_TEST(near(out[1], 5, 1));
    BOOST_TEST(near(out[2], 5, -1));
}

BOOST_AUTO_TEST_CASE(outlinePolyline_closedGivesTwoRingsWithoutTouchingTheInput)
{
    // Exactly n points: a closed list is read on past its end without a write into it.
    const QZ_Point square[5] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    QZ_Point out[32];
    int count = 32;
    outlinePolyline(square, 5, 1.0f, 0, out, &count);
    // Five points for the left ring, one separator at index 5 and five for the right ring. The
    // last point of each ring repeats its first, as the square's own list does.
    BOOST_TEST_REQUIRE(count == 11);
    BOOST_TEST(isSeparator(out[5]));
    BOOST_TEST(near(out[4], out[0].x, out[0].y)); // left ring closed
    BOOST_TEST(near(out[6], out[10].x, out[10].y)); // right ring closed
    // The inner ring has its corners at x = 1 or 9, the outer one at x = -1 or 11. Either is
    // accepted, so the check does not depend on which side counts as left.
    for (int i = 0; i < 5; ++i)
    {
        // Left ring at 1 inside... or outside: every corner lies 1 from the square's side lines.
        BOOST_TEST((std::fabs(out[i].x - 1) < 1e-4f || std::fabs(out[i].x - 9) < 1e-4f ||
                    std::fabs(out[i].x + 1) < 1e-4f || std::fabs(out[i].x - 11) < 1e-4f));
    }
}

BOOST_DATA_TEST_CASE(outlinePolyline_sidesMeetingInsideTheCapacityKeepNothing, bdata::make({0, 1, 2, 3, 5}), capacity)
{
    TraceCapture trace;
    // One element more than the capacity passed in acts as a guard: it can be read legally
    // afterwards and must still hold -7. It also gives the call a real buffer when the capacity is
    // 0.
    std::vector<QZ_Point> out(capacity + 1, QZ_Point{-7, -7});
    int count = capacity;
    const QZ_Point corner[3] = {{0, 0}, {10, 0}, {10, 10}}; // needs 6 places
    outlinePolyline(corner, 3, 1.0f, 0, out.data(), &count);
    BOOST_TEST(count == 0);
    BOOST_TEST(trace.contains("WARNING"));
    BOOST_TEST(near(out[capacity], -7, -7)); // nothing past the capacity
}

BOOST_AUTO_TEST_CASE(outlinePolyline_exactCapacityFits)
{
    // The same corner needs 2 points at each end and 2 at the bend, 6 in all. A completely full
    // buffer must not be taken for an overflow.
    const auto out = outline({{0, 0}, {10, 0}, {10, 10}}, 1.0f, 6);
    BOOST_TEST(out.size() == 6u);
}

BOOST_DATA_TEST_CASE(outlinePolyline_fewerThanTwoPointsKeepNothing, bdata::make({0, 1}), n)
{
    TraceCapture trace;
    const QZ_Point one[1] = {{3, 3}};
    QZ_Point out[16];
    // Starts at 16 so that the expected 0 has to come from the call itself.
    int count = 16;
    outlinePolyline(one, n, 1.0f, 0, out, &count);
    BOOST_TEST(count == 0);
}

BOOST_AUTO_TEST_CASE(outLinePath_belowTwoNPlusSixWritesNothing)
{
    TraceCapture trace;
    const QZ_Point path[3] = {{0, 0}, {5, 0}, {10, 0}};
    QZ_Point out[12];
    for (QZ_Point& p : out)
        p = {-7, -7};
    // Three path points need 2 * 3 + 6 = 12 places, so 11 is one short. The prefilled -7 then
    // shows that the refusal comes before the first write.
    int count = 11;
    outLinePath(path, 3, 2.0f, 0, out, &count);
    BOOST_TEST(count == 0);
    BOOST_TEST(trace.contains("too many points in outline path!"));
    BOOST_TEST(near(out[0], -7, -7));
    // The refused call has set count to 0, so the capacity has to be given again.
    count = 12;
    outLinePath(path, 3, 2.0f, 0, out, &count);
    BOOST_TEST(count == 12);
    // Half width 2 pushes the tips to x = 0 - 2 and x = 10 + 2. With the tips at 0 and 6, five of
    // the 12 points lie along each side between them.
    BOOST_TEST(near(out[0], -2, 0));  // start tip
    BOOST_TEST(near(out[6], 12, 0));  // end tip
}

BOOST_AUTO_TEST_CASE(getClosestPathSegmentPoints_nullPathGivesNoSegment)
{
    TraceCapture trace;
    const QZ_Point p{1, 1};
    QZ_Point out[4];
    // A value the call would not produce, so that 0 proves the output was written even on the
    // early exit.
    int segments = 7;
    getClosestPathSegmentPoints(&p, nullptr, 5, out, &segments);
    BOOST_TEST(segments == 0);
    BOOST_TEST(trace.contains("NULL? Why would you do that?!"));
}

BOOST_AUTO_TEST_CASE(getClosestPathSegmentPoints_emptyAndOnePointPathsGiveNoSegment)
{
    TraceCapture trace;
    const QZ_Point p{1, 1};
    const QZ_Point path[1] = {{0, 0}};
    QZ_Point out[4];
    int segments = 7;
    getClosestPathSegmentPoints(&p, path, 0, out, &segments);
    BOOST_TEST(segments == 0);
    BOOST_TEST(trace.contains("numberOfPointsInPath = 0? Why would you do that?!"));
    BOOST_TEST(trace.contains("no points in path found!"));
    // Reset, because the call before left 0 here and would hide a missing write.
    segments = 7;
    getClosestPathSegmentPoints(&p, path, 1, out, &segments);
    BOOST_TEST(segments == 0);
}

BOOST_AUTO_TEST_CASE(getClosestPathSegmentPoints_endsGiveOneSegmentInteriorTwo)
{
    // The search picks the nearest path point and returns the segments that touch it. At either
    // end the nearest point comes first in its pair; in the interior it comes second in both
    // pairs.
    const QZ_Point path[4] = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
    QZ_Point out[4];
    int segments = 0;
    const QZ_Point nearStart{-1, 0};
    getClosestPathSegmentPoints(&nearStart, path, 4, out, &segments);
    BOOST_TEST(segments == 1);
    BOOST_TEST((near(out[0], 0, 0) && near(out[1], 10, 0)));
    const QZ_Point nearEnd{31, 1};
    getClosestPathSegmentPoints(&nearEnd, path, 4, out, &segments);
    BOOST_TEST(segments == 1);
    BOOST_TEST((near(out[0], 30, 0) && near(out[1], 20, 0)));
    // The point lies above the segment from 10 to 20, yet the result is the two segments around
    // 10, since the choice is made between path points.
    const QZ_Point tie{15, 3}; // equally near 10 and 20: the first wins
    getClosestPathSegmentPoints(&tie, path, 4, out, &segments);
    BOOST_TEST(segments == 2);
    BOOST_TEST((near(out[0], 0, 0) && near(out[1], 10, 0) && near(out[2], 20, 0) && near(out[3], 10, 0)));
}

BOOST_AUTO_TEST_CASE(getShortestVecFromPointToLine_clampsToTheSegment)
{
    const QZ_Point a{0, 0};
    const QZ_Point b{10, 0};
    QZ_Point v;
    const QZ_Point before{-3, 4};
    // The vector leads from the nearest place on the segment to the point: (-3, 4) minus (0, 0)
    // here, and (13, -4) minus (10, 0) further down.
    getShortestVecFromPointToLine(&before, &a, &b, &v);
    BOOST_TEST(near(v, -3, 4));
    const QZ_Point beyond{13, -4};
    getShortestVecFromPointToLine(&beyond, &a, &b, &v);
    BOOST_TEST(near(v, 3, -4));
    const QZ_Point above{5, 2};
    getShortestVecFromPointToLine(&above, &a, &b, &v);
    BOOST_TEST(near(v, 0, 2));
    // With both ends equal the squared length is 0, and a projection would divide by it. The
    // result is then measured from that one point.
    getShortestVecFromPointToLine(&above, &a, &a, &v); // a point, not a line
    BOOST_TEST(near(v, 5, 2));
}

BOOST_AUTO_TEST_CASE(simplifyPath_dropsCloseAndCollinearPoints)
{
    // Two points are kept even when they coincide, so a path does not shrink to a single point.
    QZ_Point two[2] = {{0, 0}, {0, 0}};
    BOOST_TEST(simplifyPath(two, 2, 0.3f, 0.05f) == 2);
    // The path is shortened in place: the middle point goes, (10, 0) moves down to index 1, and
    // the return value is the new length.
    QZ_Point line[3] = {{0, 0}, {5, 0}, {10, 0}};
    BOOST_TEST(simplifyPath(line, 3, 0.3f, 0.05f) == 2);
    BOOST_TEST((near(line[0], 0, 0) && near(line[1], 10, 0)));
    // The second point is about 0.14 from the first and also on the straight line to (5, 5), so
    // both reasons to drop it apply.
    QZ_Point close[4] = {{0, 0}, {0.1f, 0.1f}, {5, 5}, {5, 5}};
    BOOST_TEST(simplifyPath(close, 4, 0.3f, 0.05f) == 2); // a point on its successor is dropped
    QZ_Point corner[3] = {{0, 0}, {5, 0}, {5, 5}};
    BOOST_TEST(simplifyPath(corner, 3, 0.3f, 0.05f) == 3);
}

BOOST_AUTO_TEST_CASE(scanLineIntersection_endOnTheScanLineCountsHorizontalNever)
{
    // Each lane is one test. Lane 0 starts on its scan line y = 0, lane 1 ends on it, lane 2 is
    // horizontal on its scan line and lane 3 is horizontal off it.
    const vfloat x0 = {0, 0, 0, 3};
    const vfloat y0 = {0, 2, 1, 1};
    const vfloat x1 = {4, 4, 4, 8};
    const vfloat y1 = {2, 0, 1, 1};
    vfloat out;
    const int mask = vf_scanLineIntersection(x0, y0, x1, y1, vfloat{0, 0, 1, 2}, &out);
    // Bits 0 and 1 are set, one per lane that hits. Lane 2 must give a plain 0 rather than the
    // result of dividing by its zero height.
    BOOST_TEST(mask == 3);
    float x[4];
    _mm_storeu_ps(x, out);
    BOOST_TEST(x[0] == 0.0f);
    BOOST_TEST(x[1] == 4.0f);
    BOOST_TEST(x[2] == 0.0f);
}

BOOST_AUTO_TEST_CASE(distanceToLine_measuresToTheUnboundedLine)
{
    const QZ_Point3 p{5, 3, 4};
    QZ_Point3 foot;
    // The foot is (5, 0, 0) and the distance sqrt(3² + 4²) = 5, which floats hold exactly, so ==
    // is fine here.
    BOOST_TEST(p.distanceToLine(0, 0, 0, 1, 0, 0, &foot) == 5.0f);
    BOOST_TEST((foot.x == 5.0f && foot.y == 0.0f && foot.z == 0.0f));
    const QZ_Point3 beyond{-10, 0, 2};
    // Measured to the origin the distance would be about 10.2; 2 shows that the line runs on
    // behind it. The foot may be left out by passing null.
    BOOST_TEST(beyond.distanceToLine(0, 0, 0, 1, 0, 0, nullptr) == 2.0f); // not limited to the segment
}

BOOST_AUTO_TEST_SUITE_END()
