// Ray tests of the shaded primitives: line against plane (crossing, parallel, lying in the
// plane), nearest approach of two lines (skew and parallel), segment against box (faces in
// their order, start inside, misses).
#include "QZ_Geometry3D.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <ostream>

namespace bdata = boost::unit_test::data;

namespace
{
// The tolerance is absolute, 1e-4 on each coordinate separately. A NaN coordinate makes its
// comparison false, so a point that went wrong in a division can't pass as near.
bool near(const QZ_Point3& p, float x, float y, float z)
{
    return std::fabs(p.x - x) < 1e-4f && std::fabs(p.y - y) < 1e-4f && std::fabs(p.z - z) < 1e-4f;
}

// The code decides which expected columns count: 1 is a crossing, with point and parameter
// compared; 2 is a line in the plane, with only the point compared; 0 is a parallel line, where
// neither column is read.
struct PlaneRow
{
    const char* what;
    QZ_Point3 p, d, q, n;
    int code;
    QZ_Point3 point;
    float parameter;
};
// Boost prints the sample of a data test case through this operator, so a failing row is reported
// by its description.
std::ostream& operator<<(std::ostream& os, const PlaneRow& row)
{
    return os << row.what;
}
// The slanted row shows that the parameter counts multiples of d, not distance: from the origin
// along (1, 0, 1) the plane z=5 is reached at parameter 5 in (5, 0, 5), although the way there is
// about 7.07 long.
const PlaneRow kPlaneRows[] = {
    {"straight down onto z=10", {3, 4, 1000}, {0, 0, -1}, {0, 0, 10}, {0, 0, 1}, 1, {3, 4, 10}, 990},
    {"slanted", {0, 0, 0}, {1, 0, 1}, {0, 0, 5}, {0, 0, 1}, 1, {5, 0, 5}, 5},
    {"lying in the plane", {7, 8, 10}, {1, 0, 0}, {0, 0, 10}, {0, 0, 1}, 2, {7, 8, 10}, 0},
    {"parallel above", {7, 8, 12}, {0, 1, 0}, {0, 0, 10}, {0, 0, 1}, 0, {0, 0, 0}, 0},
};

struct BoxRow
{
    const char* what;
    QZ_Point3 o, e;
    bool hit;
    QZ_Point3 point, normal;
};
std::ostream& operator<<(std::ostream& os, const BoxRow& row)
{
    return os << row.what;
}
// The box 0..10 x 0..10 x 0..4.
const BoxRow kBoxRows[] = {
    {"from above onto the top", {5, 5, 100}, {5, 5, -100}, true, {5, 5, 4}, {0, 0, 1}},
    {"from below onto the bottom", {5, 5, -100}, {5, 5, 100}, true, {5, 5, 0}, {0, 0, -1}},
    {"from the right", {50, 5, 2}, {-50, 5, 2}, true, {10, 5, 2}, {1, 0, 0}},
    {"from the left", {-50, 5, 2}, {50, 5, 2}, true, {0, 5, 2}, {-1, 0, 0}},
    {"from the far side in y", {5, 50, 2}, {5, -50, 2}, true, {5, 10, 2}, {0, 1, 0}},
    {"beside the box", {20, 5, 100}, {20, 5, -100}, false, {}, {}},
    {"ends before the box", {5, 5, 100}, {5, 5, 50}, false, {}, {}},
    {"through an edge only", {10, 10, 100}, {10, 10, -100}, false, {}, {}},
};
} // namespace

BOOST_AUTO_TEST_SUITE(geometry3d)

BOOST_DATA_TEST_CASE(intersectLinePlane_answersItsCodes, bdata::make(kPlaneRows), row)
{
    // These start values are ones that no row expects as a result, so an output that was never
    // written shows up. The check for code 2 below relies on the -1 still being there.
    QZ_Point3 point{-1, -1, -1};
    float parameter = -1.0f;
    const int code = intersectLinePlane(row.p, row.d, row.q, row.n, &point, &parameter);
    BOOST_TEST(code == row.code);
    // NaN is unequal even to itself, so the parallel case needs isnan instead of a comparison with
    // the row.
    if (code == 0)
        BOOST_TEST(std::isnan(parameter));
    else
        BOOST_TEST(near(point, row.point.x, row.point.y, row.point.z));
    if (code == 1)
        BOOST_TEST(parameter == row.parameter, boost::test_tools::tolerance(1e-4f));
    if (code == 2)
        BOOST_TEST(parameter == -1.0f); // no parameter for a line in the plane
}

BOOST_AUTO_TEST_CASE(closestApproach_skewLinesMeetAtTheirCommonPerpendicular)
{
    float s = -1.0f, t = -1.0f;
    // The x axis and a line along y at height 2 through (3, 0, 2).
    const float d = closestApproach({-5, 0, 0}, {1, 0, 0}, {3, -7, 2}, {0, 1, 0}, &s, &t);
    // The common perpendicular stands at (3, 0). The first line gets there from x=-5 after s=8,
    // the second from y=-7 after t=7, and the height between them is 2.
    BOOST_TEST(d == 2.0f, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(s == 8.0f, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(t == 7.0f, boost::test_tools::tolerance(1e-5f));
}

BOOST_AUTO_TEST_CASE(closestApproach_parallelLinesTakeTheParallelBranch)
{
    float s = -1.0f, t = -1.0f;
    // A ray straight down beside a vertical axis: the distance is the horizontal offset.
    const float d = closestApproach({3, 4, 1000}, {0, 0, -1}, {0, 0, 10}, {0, 0, 1}, &s, &t);
    // Parallel lines have no single nearest pair, so s is pinned to the start of the first line.
    // The second line then runs from z=10 up to z=1000, t=990, and the offset (3, 4) gives the
    // distance 5.
    BOOST_TEST(s == 0.0f);
    BOOST_TEST(t == 990.0f, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(d == 5.0f, boost::test_tools::tolerance(1e-5f));
}

BOOST_DATA_TEST_CASE(intersectSegmentBox_findsTheFirstFaceTheSegmentCrosses, bdata::make(kBoxRows), row)
{
    QZ_Point3 hit{-1, -1, -1};
    QZ_Point3 normal{-1, -1, -1};
    const bool answer = intersectSegmentBox({0, 0, 0}, {10, 10, 4}, row.o, row.e, &hit, &normal);
    BOOST_TEST(answer == row.hit);
    if (row.hit)
    {
        BOOST_TEST(near(hit, row.point.x, row.point.y, row.point.z));
        BOOST_TEST(near(normal, row.normal.x, row.normal.y, row.normal.z));
    }
}

BOOST_AUTO_TEST_CASE(intersectSegmentBox_segmentStartingInsideAnswersItsStart)
{
    QZ_Point3 hit;
    // The sevens must survive: a start inside the box crosses no face, so no normal is written.
    // The segment does leave through the top at z=4, which tells the start point (2, 3, 1) apart
    // from an exit point.
    QZ_Point3 normal{7, 7, 7};
    BOOST_TEST(intersectSegmentBox({0, 0, 0}, {10, 10, 4}, {2, 3, 1}, {2, 3, 100}, &hit, &normal));
    BOOST_TEST(near(hit, 2, 3, 1));
    BOOST_TEST(near(normal, 7, 7, 7));
}

BOOST_AUTO_TEST_CASE(normalised_leavesAZeroVectorZero)
{
    const QZ_Point3 n = normalised(QZ_Point3{});
    // Dividing by the zero length would give NaN, and near rejects that.
    BOOST_TEST(near(n, 0, 0, 0));
    BOOST_TEST(near(normalised(QZ_Point3{0, 3, 4}), 0, 0.6f, 0.8f));
    BOOST_TEST(near(cross({1, 0, 0}, {0, 1, 0}), 0, 0, 1));
}

BOOST_AUTO_TEST_SUITE_END()
