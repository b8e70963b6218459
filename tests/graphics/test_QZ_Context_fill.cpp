// Polygon fill and strokes: exact coverage, winding, clip, gradients, shaders, the traces of
// the crossing-list variants, and the limits of the working arrays.
#include "GraphicsTestSupport.h"
#include "QZ_Context.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <cstring>
#include <vector>

namespace bdata = boost::unit_test::data;

namespace
{
// What an opaque red paint leaves at full coverage. Partly covered pixels differ from it, so
// counting this value counts fully covered pixels only.
constexpr QZ_Pixel kRed{255, 0, 0, 255};
// A point with this value ends one ring and starts the next within a single array of points.
constexpr QZ_Point kSeparator{-10000.0f, -10000.0f};

// The direction matters as soon as rings are combined: the same corners listed the other way round
// count with the opposite sign in the winding.
std::vector<QZ_Point> square(float x0, float y0, float x1, float y1, bool clockwise = true)
{
    if (clockwise)
        return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

// Sets a paint at once, because a fill without one traces a message and falls back to the solid
// colour.
struct RedContext : SizedContext
{
    RedContext(int w, int h) : SizedContext(w, h) { setColourRGBA(1, 0, 0, 1); }
};

// Records the polylines handed to strokePolyline.
struct StrokeRecorder : QZ_Context
{
    // Point counts in call order. strokeCircle reaches the override below through the virtual
    // call, so its point count can be checked without drawing anything.
    std::vector<int> counts;
    int strokePolyline(QZ_Point*, int n, float, bool) override
    {
        counts.push_back(n);
        return 0;
    }
};

// The alpha of 0.1 is there to be ignored: if the fill used it, the pixels would come out far from
// opaque.
struct RedShader : PathShader
{
    void shade(const QZ_Point*, QZ_Colour* colour) override { colour->setRGBAFloats(1, 0, 0, 0.1f); }
};
} // namespace

BOOST_AUTO_TEST_SUITE(polygon_fill)

BOOST_AUTO_TEST_CASE(integerSquare_fillsExactlyItsPixels)
{
    RedContext context(20, 20);
    // Right and bottom edges are exclusive: columns 2 to 11 and rows 3 to 12 give 10 * 10 pixels.
    // Both counts being 100 also means that no pixel is partly covered.
    auto points = square(2, 3, 12, 13);
    context.fillPolygon(points.data(), int(points.size()), nullptr);
    BOOST_TEST(context.countPixels(kRed) == 100);
    BOOST_TEST(context.countNonZero() == 100);
    BOOST_TEST(context.getPixel(2, 3) == kRed);
    BOOST_TEST(context.getPixel(11, 12) == kRed);
    BOOST_TEST(context.getPixel(12, 12) == QZ_Pixel{});
}

BOOST_AUTO_TEST_CASE(halfPixelEdges_getHalfCoverage)
{
    RedContext context(20, 20);
    // Columns 0 and 10 are each half covered: 0.5 * 255 = 127.5, cut to 127. Red falls along with
    // alpha because the pixels hold premultiplied colour.
    auto points = square(0.5f, 0, 10.5f, 10);
    context.fillPolygon(points.data(), int(points.size()), nullptr);
    for (int y = 0; y < 10; ++y)
    {
        BOOST_TEST(int(context.getPixel(0, y).a) == 127);
        BOOST_TEST(int(context.getPixel(0, y).r) == 127);
        BOOST_TEST(int(context.getPixel(10, y).a) == 127);
        BOOST_TEST(context.getPixel(5, y) == kRed);
    }
    BOOST_TEST(context.getPixel(0, 10) == QZ_Pixel{});
}

BOOST_AUTO_TEST_CASE(ringsInOppositeDirections_leaveAHole)
{
    RedContext context(20, 20);
    std::vector<QZ_Point> points = square(0, 0, 10, 10, true);
    points.push_back(kSeparator);
    // The inner ring runs the other way, so the winding inside it is 1 - 1 = 0 and its 4 * 4
    // pixels stay empty.
    for (const QZ_Point& p : square(3, 3, 7, 7, false))
        points.push_back(p);
    context.fillPolygon(points.data(), int(points.size()), nullptr);
    BOOST_TEST(context.getPixel(5, 5) == QZ_Pixel{});
    BOOST_TEST(context.getPixel(1, 1) == kRed);
    BOOST_TEST(context.countPixels(kRed) == 100 - 16);
}

BOOST_AUTO_TEST_CASE(ringsInTheSameDirection_fillTheInsideOnce)
{
    SizedContext context(20, 20);
    // Half transparent on purpose: painting the inner square a second time would raise its alpha
    // above 127, which an opaque paint could not show.
    context.setColourRGBA(1, 0, 0, 0.5f);
    std::vector<QZ_Point> points = square(0, 0, 10, 10, true);
    points.push_back(kSeparator);
    // Same direction as the outer ring, so the winding inside is 2. Any value other than 0 counts
    // as inside, and the area is covered once.
    for (const QZ_Point& p : square(3, 3, 7, 7, true))
        points.push_back(p);
    points.push_back(kSeparator); // already closed: not extended
    context.fillPolygon(points.data(), int(points.size()), nullptr);
    BOOST_TEST(context.getPixel(5, 5) == context.getPixel(1, 1));
    BOOST_TEST(int(context.getPixel(5, 5).a) == 127);
}

BOOST_AUTO_TEST_CASE(clip_limitsRowsAndColumns)
{
    RedContext context(20, 20);
    // Covers columns 4 to 9 and rows 5 to 7. The pixels read below lie on its first corner and
    // just outside its left, right and bottom edges.
    QZ_Rect clip{4, 5, 6, 3};
    context.clipRect(&clip);
    auto points = square(0, 0, 20, 20);
    context.fillPolygon(points.data(), int(points.size()), nullptr);
    BOOST_TEST(context.countPixels(kRed) == 6 * 3);
    BOOST_TEST(context.getPixel(4, 5) == kRed);
    BOOST_TEST(context.getPixel(3, 5) == QZ_Pixel{});
    BOOST_TEST(context.getPixel(10, 5) == QZ_Pixel{});
    BOOST_TEST(context.getPixel(4, 8) == QZ_Pixel{});
}

BOOST_AUTO_TEST_CASE(polygonReachingTheBottom_fillsTheLastRow)
{
    RedContext context(10, 10);
    // Runs past the image bottom at 10, so rows 5 to 9 remain: 5 * 10 pixels. The last row is
    // checked by itself because it is the one lost if the scan stops a row early.
    auto points = square(0, 5, 10, 30);
    context.fillPolygon(points.data(), int(points.size()), nullptr);
    BOOST_TEST(context.getPixel(3, 9) == kRed);
    BOOST_TEST(context.countPixels(kRed) == 50);
}

BOOST_AUTO_TEST_CASE(gradientPaint_dependsOnTheRowOnly)
{
    SizedContext context(10, 10);
    QZ_Colour* gradient = new QZ_Colour(nullptr, "GRADIENT", 0x000000ffu);
    QZ_Colour* white = new QZ_Colour(nullptr, "white", 0xffffffffu);
    white->setLocation(1.0f);
    gradient->addChild(white);
    // The position along the gradient is the row over the height: row 0 reads 0 and row 9 reads 9
    // / 10. No position reaches 1 inside the image, so the last row is not fully white.
    context.setPaint(gradient);
    auto points = square(0, 0, 10, 10);
    context.fillPolygon(points.data(), int(points.size()), nullptr);
    BOOST_TEST(int(context.getPixel(4, 0).r) == 0);
    BOOST_TEST(int(context.getPixel(4, 9).r) == int(0.9f * 255.0f)); // position 0.9
    BOOST_TEST(context.getPixel(0, 9) == context.getPixel(9, 9));
    // The context does not own its paint, and nothing is drawn after this.
    delete gradient;
}

BOOST_AUTO_TEST_CASE(shader_setsTheColourButNotTheCoverage)
{
    SizedContext context(10, 10);
    // Blue, so any pixel that did not go through the shader would stand out.
    context.setColourRGBA(0, 0, 1, 1);
    RedShader shader;
    auto points = square(0.5f, 0, 10, 10);
    context.fillPolygon(points.data(), int(points.size()), &shader);
    BOOST_TEST(context.getPixel(5, 5) == kRed);
    // Column 0 is half covered, and that alone sets its alpha to 127. The shader supplies the red.
    BOOST_TEST(context.getPixel(0, 5) == (QZ_Pixel{127, 0, 0, 127}));
}

BOOST_AUTO_TEST_CASE(nullPaint_tracesAndUsesTheSolidColour)
{
    TraceCapture trace;
    // No colour is set here, which leaves the paint null. The fill still goes ahead, with the
    // solid colour a new context starts with, opaque black.
    SizedContext context(10, 10);
    auto points = square(0, 0, 2, 2);
    context.fillPolygon(points.data(), int(points.size()), nullptr);
    BOOST_TEST(trace.contains("PaintColour is NULL"));
    BOOST_TEST(context.getPixel(1, 1) == (QZ_Pixel{0, 0, 0, 255}));
}

BOOST_DATA_TEST_CASE(fewerThanThreePoints_drawNothing, bdata::make({0, 1, 2}), n)
{
    RedContext context(10, 10);
    // Exactly n points: nothing before or after them may be read or written.
    std::vector<QZ_Point> points(std::size_t(n), QZ_Point{5, 5});
    if (n > 1)
        points[1] = {9, 9};
    // For n = 0 the pointer is null, so each variant has to look at the count before it reads a
    // point.
    context.fillPolygon(n ? points.data() : nullptr, n, nullptr);
    context.fillPolygonB(n ? points.data() : nullptr, n, nullptr);
    context.fillPolygonC(n ? points.data() : nullptr, n, nullptr);
    BOOST_TEST(context.countNonZero() == 0);
}

BOOST_AUTO_TEST_CASE(fill_readsButNeverWritesTheCallersPoints)
{
    RedContext context(10, 10);
    const std::vector<QZ_Point> original = square(1, 1, 4, 4);
    // The vector holds exactly n points, so a fill that closes the ring by appending the first
    // point has to do that in storage of its own.
    std::vector<QZ_Point> points = original; // no room beyond n
    context.fillPolygon(points.data(), int(points.size()), nullptr);
    BOOST_TEST(std::memcmp(points.data(), original.data(), sizeof(QZ_Point) * original.size()) == 0);
    BOOST_TEST(context.countPixels(kRed) == 9);
}

BOOST_AUTO_TEST_CASE(tooManyEdges_refusesThePolygon)
{
    TraceCapture trace;
    RedContext context(100, 100);
    std::vector<QZ_Point> zigzag;
    // The y values stay below 80, so the polygon lies inside the image and only its number of
    // edges can stop it.
    for (int i = 0; i < 4000; ++i)
        zigzag.push_back({float(i % 2) * 50.0f, float(i) * 0.02f});
    context.fillPolygon(zigzag.data(), int(zigzag.size()), nullptr);
    BOOST_TEST(trace.contains("WARNING: polygon of more than 3997 edges not filled"));
    // The polygon is refused as a whole; filling just the edges that fit would leave the outline
    // open.
    BOOST_TEST(context.countNonZero() == 0);
    // The edge from the last point back to the first counts too, which makes this the largest
    // polygon accepted.
    zigzag.resize(3997); // 3996 edges + closing edge
    context.fillPolygon(zigzag.data(), int(zigzag.size()), nullptr);
    BOOST_TEST(context.countNonZero() > 0);
}

// Edges reaching past the int range (or overflowing to infinity) still end their spans at
// the row's end.
BOOST_DATA_TEST_CASE(crossingListFill_farRightCrossings_stayInTheRow, bdata::make({3.0e9f, 3.0e38f}), far)
{
    RedContext context(10, 10);
    // 3.0e9 is above the largest 32-bit int, and converting such a float to int is undefined, so a
    // crossing has to be limited to the row first. The edges run so flat that both rows are
    // covered across all 10 pixels.
    std::vector<QZ_Point> points = {{0, 0}, {far, 1}, {0, 2}};
    context.fillPolygonC(points.data(), int(points.size()), nullptr);
    BOOST_TEST(context.countPixels(kRed) == 20);
    context.clear();
    // From -3.0e38 to 3.0e38 the difference exceeds the float range and becomes infinite. No exact
    // picture is expected, only that nothing is written outside the two rows of 10 pixels.
    points = {{-far, 0}, {far, 2}, {0, 2}};
    context.fillPolygonC(points.data(), int(points.size()), nullptr);
    context.fillPolygonB(points.data(), int(points.size()), nullptr);
    BOOST_TEST(context.countNonZero() <= 20);
}

BOOST_AUTO_TEST_CASE(imageWiderThanTheWorkingRows_isFilledUpToTheirWidth)
{
    // The working rows hold 4096 columns. Wider images are filled from column 0 to 4095 and left
    // untouched from there on, so nothing runs past the arrays.
    RedContext context(5000, 2);
    auto points = square(0, 0, 5000, 2);
    context.fillPolygon(points.data(), int(points.size()), nullptr);
    BOOST_TEST(context.getPixel(4095, 1) == kRed);
    BOOST_TEST(context.getPixel(4096, 1) == QZ_Pixel{});
    // Removes the first fill, so the check below sees only what the other two variants write.
    context.clear();
    context.fillPolygonB(points.data(), int(points.size()), nullptr);
    context.fillPolygonC(points.data(), int(points.size()), nullptr);
    BOOST_TEST(context.getPixel(4096, 1) == QZ_Pixel{});
}

BOOST_AUTO_TEST_CASE(manyEdgesRetiredOnTheWay_giveTheSamePixels)
{
    // A staircase of 300 steps retires edges in batches while it is scanned.
    std::vector<QZ_Point> stairs;
    // Each step goes 0.3 right and then 0.3 down, so edges keep ending inside pixel rows. The two
    // corners added after the loop close the shape along the bottom, which makes the area below
    // and left of the diagonal the inside.
    for (int i = 0; i < 300; ++i)
    {
        stairs.push_back({float(i) * 0.3f, float(i) * 0.3f});
        stairs.push_back({float(i + 1) * 0.3f, float(i) * 0.3f});
    }
    stairs.push_back({90.0f, 90.0f});
    stairs.push_back({0.0f, 90.0f});
    RedContext withRetirement(100, 100);
    withRetirement.fillPolygon(stairs.data(), int(stairs.size()), nullptr);
    // The crossing-list variant serves as the reference, since it fills the same outline by
    // another method.
    RedContext crossingLists(100, 100);
    crossingLists.fillPolygonB(stairs.data(), int(stairs.size()), nullptr);
    int differing = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
        {
            const QZ_Pixel a = withRetirement.getPixel(x, y);
            const QZ_Pixel b = crossingLists.getPixel(x, y);
            // A difference of one in alpha is allowed, as the two methods may truncate partial
            // coverage differently.
            differing += std::abs(int(a.a) - int(b.a)) > 1;
        }
    BOOST_TEST(differing == 0);
    // Two empty images would agree as well, so one pixel inside the diagonal and one outside are
    // checked by value.
    BOOST_TEST(withRetirement.getPixel(10, 50) == kRed);
    BOOST_TEST(withRetirement.getPixel(60, 50) == QZ_Pixel{});
}

BOOST_AUTO_TEST_CASE(variantsBAndC_fillTheSameSquare)
{
    for (int variant = 0; variant < 2; ++variant)
    {
        RedContext context(20, 20);
        // Same square and same counts as the test of fillPolygon, so all three variants are held
        // to one result.
        auto points = square(2, 3, 12, 13);
        if (variant == 0)
            context.fillPolygonB(points.data(), int(points.size()), nullptr);
        else
            context.fillPolygonC(points.data(), int(points.size()), nullptr);
        BOOST_TEST(context.countPixels(kRed) == 100);
        BOOST_TEST(context.countNonZero() == 100);
    }
}

BOOST_AUTO_TEST_CASE(variants_traceBridgesUnevenCrossingsAndEmptySpans)
{
    TraceCapture trace;
    RedContext context(20, 20);
    // Out along an edge and back along the same edge.
    std::vector<QZ_Point> bridge = {{0, 0}, {10, 0}, {10, 10}, {15, 15}, {10, 10}, {0, 10}};
    context.fillPolygonB(bridge.data(), int(bridge.size()), nullptr);
    BOOST_TEST(trace.contains("found bridge segments"));

    // A corner exactly on a sample line is crossed by both of its edges.
    std::vector<QZ_Point> corner = {{0, 0}, {10, 0.625f}, {0, 10}};
    context.fillPolygonC(corner.data(), int(corner.size()), nullptr);
    BOOST_TEST(trace.contains("Ugh, an uneven number of crossing lines on this"));

    // Two edges crossing at the same x with opposite directions make an empty span.
    std::vector<QZ_Point> notch = {{5, 0}, {5, 10}, {8, 10}, {8, 5}, {5, 5}};
    context.fillPolygonC(notch.data(), int(notch.size()), nullptr);
    BOOST_TEST(trace.contains("out of order or same"));
}

BOOST_AUTO_TEST_CASE(strokeCircle_usesUpTo64PointsPerQuarter)
{
    StrokeRecorder context;
    QZ_Point centre{50, 50};
    context.strokeCircle(&centre, 0.5f, 1.0f);
    context.strokeCircle(&centre, 1.9f, 1.0f);
    context.strokeCircle(&centre, 10.0f, 1.0f);
    context.strokeCircle(&centre, 100.0f, 1.0f);
    // The points per quarter follow the radius, cut to a whole number and kept between 1 and 64:
    // 0.5 and 1.9 give 1, 10 gives 10, 100 gives 64. The counts are four times that.
    BOOST_TEST(context.counts == (std::vector<int>{4, 4, 40, 256}));
}

BOOST_AUTO_TEST_CASE(strokeCircle_startsAtTheBottom)
{
    struct FirstPoint : QZ_Context
    {
        // Copied inside the call, so it stays readable after strokeCircle has returned.
        QZ_Point first;
        int strokePolyline(QZ_Point* points, int, float, bool) override
        {
            first = points[0];
            return 0;
        }
    } context;
    QZ_Point centre{50, 40};
    context.strokeCircle(&centre, 10.0f, 1.0f);
    // y grows downward, so the lowest point of the circle is (50, 40 + 10). At angle 0 the sine
    // puts no offset on x, which can be compared exactly.
    BOOST_TEST(context.first.x == 50.0f);
    BOOST_TEST(context.first.y == 50.0f, boost::test_tools::tolerance(1e-5f)); // the polynomial's cos 0
}

BOOST_AUTO_TEST_CASE(strokeRect_drawsABandAroundTheRectangle)
{
    RedContext context(20, 20);
    QZ_Rect rect{5, 5, 10, 10};
    // A width of 2 puts one pixel on either side of each edge: the top edge at y = 5 covers rows 4
    // and 5. The middle stays empty because only the outline is drawn.
    context.strokeRect(&rect, 2.0f);
    BOOST_TEST(context.getPixel(10, 4) == kRed);  // outside the top edge
    BOOST_TEST(context.getPixel(10, 5) == kRed);  // inside the top edge
    BOOST_TEST(context.getPixel(10, 10) == QZ_Pixel{});
    BOOST_TEST(context.getPixel(10, 2) == QZ_Pixel{});
    BOOST_TEST(context.getPixel(4, 10) == kRed);
}

BOOST_AUTO_TEST_CASE(strokePolyline_closedLeavesTheCallersPointsAlone)
{
    RedContext context(30, 30);
    // The third point lies only 0.1 from the second. Whatever the stroke does to close the line or
    // to handle such short pieces must not show in the caller's array.
    const std::vector<QZ_Point> original = {{5, 5}, {20, 5}, {20.1f, 5}, {20, 20}};
    std::vector<QZ_Point> points = original;
    context.strokePolyline(points.data(), int(points.size()), 2.0f, true);
    BOOST_TEST(std::memcmp(points.data(), original.data(), sizeof(QZ_Point) * original.size()) == 0);
    BOOST_TEST(context.getPixel(12, 5) == kRed);
    // Lies inside the bend but away from the closing line, which runs diagonally from (20, 20)
    // back to (5, 5). A fill instead of a stroke would colour it.
    BOOST_TEST(context.getPixel(14, 10) == QZ_Pixel{});
}

BOOST_AUTO_TEST_CASE(strokePolylineWithColour_restoresThePaint)
{
    RedContext context(10, 10);
    QZ_Colour* red = context.getPaint();
    // Lives on the stack, so a paint left pointing at it would dangle once the test ends.
    QZ_Colour blue(nullptr, "blue", 0x0000ffffu);
    QZ_Point line[2] = {{0, 5}, {10, 5}};
    context.strokePolylineWithColour(line, 2, 2.0f, false, &blue);
    BOOST_TEST(context.getPaint() == red);
    // The band around y = 5 is 2 wide and covers rows 4 and 5 completely, so the pure blue shows
    // that the passed colour was used.
    BOOST_TEST(context.getPixel(5, 5) == (QZ_Pixel{0, 0, 255, 255}));
    QZ_Point triangle[3] = {{0, 0}, {10, 0}, {0, 10}};
    // The filling counterpart swaps the paint in the same way and must put it back too.
    context.fillPolygonWithColour(triangle, 3, &blue);
    BOOST_TEST(context.getPaint() == red);
}

BOOST_AUTO_TEST_SUITE_END()

BOOST_AUTO_TEST_SUITE(strokes)

BOOST_AUTO_TEST_CASE(degenerateStrokes_drawNothingQuietly)
{
    TraceCapture trace;
    RedContext context(20, 20);
    // Two equal points give no direction, and a normal computed from them would mean dividing by a
    // length of 0.
    QZ_Point dot[2] = {{5, 5}, {5, 5}};
    context.strokePolyline(dot, 2, 2.0f, false);
    QZ_Point centre{10, 10};
    // Radius 0 puts all points of the circle on its centre, which is the same case for a closed
    // line.
    context.strokeCircle(&centre, 0.0f, 1.0f);
    BOOST_TEST(context.countNonZero() == 0);
    // Degenerate input is ordinary here and must not leave a message. The second argument shows
    // the trace if one appears.
    BOOST_TEST(trace.text().empty(), trace.text());
}

BOOST_AUTO_TEST_SUITE_END()
