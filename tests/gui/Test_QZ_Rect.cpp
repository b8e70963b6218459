// Rectangles: rounding, alignment, points and corners, unions and the resize handles.
#include "TestSupport.h"
#include "QZ_Rect.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <ostream>

// Placed in the global namespace beside QZ_Rect, where argument-dependent lookup finds it from
// inside the Boost macros.
static std::ostream& operator<<(std::ostream& os, const QZ_Rect& r)
{
    return os << '{' << r.x << ',' << r.y << ',' << r.w << ',' << r.h << '}';
}

namespace
{
void checkRect(const QZ_Rect& got, const QZ_Rect& want)
{
    // The text belongs to the next assertion only and is shown when that one fails, so it has to
    // stay directly before the check.
    BOOST_TEST_INFO("got " << got << " want " << want);
    BOOST_TEST(got.equals(want));
}

struct RoundRow
{
    float in;
    float out;
};
std::ostream& operator<<(std::ostream& os, const RoundRow& r) { return os << r.in; }
// The expected results equal floor(v + 0.5). For -2.5 that is floor(-2.0) = -2, and for -1.51 it
// is floor(-1.01) = -2, so negative halves also move up and not away from zero.
const RoundRow kRoundRows[] = {{2.5f, 3.0f}, {-2.5f, -2.0f}, {-0.5f, 0.0f}, {0.5f, 1.0f},
                               {1.49f, 1.0f}, {-1.51f, -2.0f}, {7.0f, 7.0f}};

// The code is horizontal * 6 + vertical, and both parts use the same digits: 0 keeps the position,
// 1 is outside before, 2 aligned at the start, 3 centred, 4 aligned at the end, 5 outside after.
// 0x17 is 23 = 3 * 6 + 5: x = 100 + (40 - 10) / 2 = 115 and y = 50 + 20 = 70. A negative code
// changes nothing.
struct AlignRow
{
    int code;
    QZ_Rect want;
};
std::ostream& operator<<(std::ostream& os, const AlignRow& r) { return os << "code " << r.code; }
// Reference {100, 50, 40, 20}; the aligned rectangle is 10 x 4 and starts at {1, 2}.
const AlignRow kAlignRows[] = {
    {0x17, {115, 70, 10, 4}}, // centred below
    {0x11, {100, 70, 10, 4}}, // left-aligned below
    {20, {115, 50, 10, 4}},
    {3, {1, 58, 10, 4}},   // vertical centring only
    {18, {115, 2, 10, 4}}, // horizontal centring only
    {0, {1, 2, 10, 4}},
    {6 + 1, {90, 46, 10, 4}},  // outside before on both axes
    {6 * 4 + 4, {130, 66, 10, 4}},
    {6 * 5 + 2, {140, 50, 10, 4}},
    {-1, {1, 2, 10, 4}},
};

// Handles count from the top left corner: 0, 2, 4 and 6 are corners, 1, 3, 5 and 7 the middles of
// the sides, and -1 means no handle. Where a corner and a middle handle overlap on a small
// rectangle, the middle one wins, as in the last row.
struct HandleRow
{
    QZ_Rect rect;
    QZ_Point point;
    int want;
};
std::ostream& operator<<(std::ostream& os, const HandleRow& r)
{
    return os << r.rect << " at " << r.point.x << ',' << r.point.y;
}
// The left handles cover x from 10 up to but not including 17, so 16.9 still hits and 17 does not.
// The far edges at 110 and 80 still count as hits.
const QZ_Rect kBox{10, 20, 100, 60}; // 7-pixel handles
const HandleRow kHandleRows[] = {
    {kBox, {10, 20}, 0},
    {kBox, {60, 21}, 1},
    {kBox, {110, 20}, 2},
    {kBox, {109, 50}, 3},
    {kBox, {110, 80}, 4},
    {kBox, {57, 79}, 5},
    {kBox, {11, 79}, 6},
    {kBox, {10, 51}, 7},
    {kBox, {60, 50}, -1},  // inside
    {kBox, {30, 20}, -1},  // top edge away from any handle
    {kBox, {200, 200}, -1},
    {kBox, {17, 27}, -1}, // first inner point
    {kBox, {16.9f, 20}, 0},
    // 14 pixels wide: 5-pixel handles, so 6 is already past the corner handle.
    {{0, 0, 14, 100}, {6, 50}, -1},
    {{0, 0, 14, 100}, {2, 50}, 7},
    {{0, 0, 14, 100}, {6, 100}, 5},
    {{0, 0, 14, 100}, {5.5f, 3}, 1},
    // 15 x 15: 7-pixel handles and a single-pixel inside.
    {{0, 0, 15, 15}, {7.5f, 7.5f}, -1},
    {{0, 0, 15, 15}, {7, 7}, -1},
    {{0, 0, 15, 15}, {8, 8}, -1},
    {{0, 0, 15, 15}, {6.9f, 6.9f}, 7},
};
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_RectSuite)

BOOST_DATA_TEST_CASE(round_movesHalvesUp, kRoundRows, row)
{
    QZ_Rect r{row.in, row.in, row.in, row.in};
    r.round();
    checkRect(r, {row.out, row.out, row.out, row.out});
}

BOOST_AUTO_TEST_CASE(roundOut_coversTheRectangleWithWholePixels)
{
    checkRect(QZ_Rect{0.5f, 0.5f, 1, 1}.roundOut(), {0, 0, 2, 2});
    // The edges and not the size are rounded: x runs from -1.5 to 1.5, which widens to -2 and 2
    // and gives a width of 4.
    checkRect(QZ_Rect{-1.5f, 2, 3, 0.25f}.roundOut(), {-2, 2, 4, 1});
    checkRect(QZ_Rect{3, 4, 5, 6}.roundOut(), {3, 4, 5, 6});
}

BOOST_DATA_TEST_CASE(alignTo_placesByAnchorCodeKeepingSize, kAlignRows, row)
{
    QZ_Rect r{1, 2, 10, 4};
    r.alignTo({100, 50, 40, 20}, row.code);
    checkRect(r, row.want);
}

BOOST_AUTO_TEST_CASE(setFromPoints_normalisesEitherOrder)
{
    QZ_Rect r;
    // Each axis is sorted by itself: here x arrives in reverse order and y does not.
    r.setFromPoints(30, 5, 10, 25);
    checkRect(r, {10, 5, 20, 20});
    r.setFromPoints(-1, -2, 3, 4);
    checkRect(r, {-1, -2, 4, 6});
}

BOOST_AUTO_TEST_CASE(corners_convertBothWays)
{
    const QZ_Rect r{2, 3, 10, 20};
    // The result holds the far corner in w and h (2 + 10 = 12, 3 + 20 = 23), so it must not be
    // used as a size until setFromCorners() has turned it back.
    checkRect(r.getCorners(), {2, 3, 12, 23});
    checkRect(r.getCorners().setFromCorners(), r);
}

BOOST_AUTO_TEST_CASE(unite_takesTheBoundingBox)
{
    QZ_Rect r{0, 0, 10, 10};
    // The right edge is the larger of 10 and 25 and the bottom the larger of 10 and 0, so the
    // height is 10 - (-5) = 15.
    r.unite({5, -5, 20, 5});
    checkRect(r, {0, -5, 25, 15});
    r.unite({1, 1, 1, 1});
    checkRect(r, {0, -5, 25, 15});
}

BOOST_AUTO_TEST_CASE(include_movesEdgesOnlyOutward)
{
    QZ_Rect r{10, 10, 10, 10};
    r.include(15, 15);
    checkRect(r, {10, 10, 10, 10});
    // The left edge moves to 5 while the right one stays at 20, giving a width of 15. The bottom
    // moves to 30, giving a height of 20.
    r.include(5, 30);
    checkRect(r, {5, 10, 15, 20});
    r.include(40, 0);
    checkRect(r, {5, 0, 35, 30});
}

BOOST_AUTO_TEST_CASE(setToPoints_skipsTheMarkerOnlyFromTheThirdPoint)
{
    const QZ_Rect start{1, 2, 3, 4};
    QZ_Rect r = start;
    // Null or fewer than two points leave the rectangle as it was, whatever count is passed.
    r.setToPoints(nullptr, 5);
    checkRect(r, start);
    const QZ_Point one[] = {{50, 50}};
    r.setToPoints(one, 1);
    checkRect(r, start);

    // The first two points are taken as they are, even with the marker's value: the width becomes
    // 10 - (-10000) = 10010.
    const QZ_Point two[] = {{-10000, -10000}, {10, 20}};
    r.setToPoints(two, 2);
    checkRect(r, {-10000, -10000, 10010, 10020});

    const QZ_Point three[] = {{0, 0}, {10, 20}, {-10000, -10000}};
    r.setToPoints(three, 3);
    checkRect(r, {0, 0, 10, 20});

    // A point is skipped only if both coordinates have the marker's value. This one counts and
    // pulls the left edge out.
    const QZ_Point halfMarker[] = {{0, 0}, {10, 20}, {-10000, 5}};
    r.setToPoints(halfMarker, 3);
    checkRect(r, {-10000, 0, 10010, 20});

    // The points after a marker still count: 30 and -2 set the right and the top edge.
    const QZ_Point rings[] = {{5, 5}, {0, 10}, {-10000, -10000}, {30, -2}, {4, 4}};
    r.setToPoints(rings, 5);
    checkRect(r, {0, -2, 30, 12});
}

BOOST_DATA_TEST_CASE(hitResizeHandle_numbersHandlesClockwise, kHandleRows, row)
{
    BOOST_TEST(row.rect.hitResizeHandle(row.point) == row.want);
}

BOOST_AUTO_TEST_CASE(print_writesLabelAndFields)
{
    TestSupport::TraceCapture capture;
    QZ_Rect{1, 2.5f, -3, 4}.print("bounds");
    BOOST_TEST_INFO(capture.text());
    BOOST_TEST(capture.contains("bounds: 1.00 2.50 -3.00 4.00"));
}

BOOST_AUTO_TEST_SUITE_END()
