// Cable geometry and the flat and natural cable styles.
#include "QZ_AGG_Context.h"
#include "QZ_Colour.h"
#include "QZ_View_Wires.h"
#include "QZ_WireDrawing.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <vector>

namespace
{
// Counts what the flat styles draw.
class CableRecorder : public QZ_Context
{
public:
    struct Line
    {
        QZ_Point a, b;
        float width;
    };
    // Passes the call on to the base class, because the caller uses the colour object it returns.
    // The copy keeps the call order, in which index 0 is the outermost pass.
    QZ_Colour* setColourRGBA(float r, float g, float b, float a) override
    {
        colours.push_back({r, g, b, a});
        return QZ_Context::setColourRGBA(r, g, b, a);
    }
    void drawLine(QZ_Point* a, QZ_Point* b, float w) override { lines.push_back({*a, *b, w}); }
    // Circles reuse Line: a is the centre and b.x holds the radius.
    int strokeCircle(QZ_Point* c, float radius, float w) override
    {
        circles.push_back({*c, QZ_Point{radius, 0}, w});
        return 0;
    }
    int strokePolyline(QZ_Point*, int n, float w, bool closed) override
    {
        polylines.push_back({n, w, closed});
        return 0;
    }
    // Of the shader only its presence is kept, which tells a flat fill from a shaded one.
    int fillPolygon(QZ_Point*, int n, PathShader* shader) override
    {
        fills.push_back({n, shader != nullptr});
        return 0;
    }
    std::vector<std::array<float, 4>> colours;
    std::vector<Line> lines;
    std::vector<Line> circles;
    struct Polyline
    {
        int n;
        float width;
        bool closed;
    };
    std::vector<Polyline> polylines;
    std::vector<std::pair<int, bool>> fills;
};

// A long straight cable of n points, 10 apart along x.
std::vector<QZ_Point> straightCable(int n)
{
    // n points make n - 1 segments: ten points run from x 100 to 190 and give nine segments. The
    // line counts below rest on this.
    std::vector<QZ_Point> points;
    for (int i = 0; i < n; ++i)
        points.push_back(QZ_Point{100.0f + 10.0f * float(i), 100.0f});
    return points;
}

// Puts the static settings back in its destructor, so they are also restored when a failed
// BOOST_REQUIRE leaves the case by an exception.
struct Restore
{
    ~Restore()
    {
        QZ_View_WireIn::wireWeight = 1;
        QZ_View_WireIn::wireTransparency = 1;
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(WireDrawing)

struct LengthCase
{
    float dx, dy;
    // The expected count before simplification, not the number of points returned.
    int points;
};
// Boost.Test prints the sample of a data-driven case through this operator and does not compile
// without it.
std::ostream& operator<<(std::ostream& s, const LengthCase& c)
{
    return s << c.dx << "," << c.dy;
}
// Length 1000 would give 100 points and is capped at 64; 50 would give 5 and is raised to 16; 600
// gives 60. Two equal ends still get 16, and the long diagonal is capped again.
const LengthCase kLengthCases[] = {{0, 1000, 64}, {0, 50, 16}, {600, 0, 60}, {0, 0, 16}, {5000, 5000, 64}};

BOOST_DATA_TEST_CASE(buildCablePath_countsOnePointPerTenUnitsWithin16To64, boost::unit_test::data::make(kLengthCases),
                     c)
{
    // The caller provides the array and must leave room for the upper limit of 64 points.
    QZ_Point points[64];
    int before = 0;
    const int n = QZ_Wires::buildCablePath(points, QZ_Point{10, 10}, QZ_Point{10 + c.dx, 10 + c.dy}, &before);
    BOOST_TEST(before == c.points);
    // Simplification can only remove points, and even a cable of no length keeps one.
    BOOST_TEST(n <= before);
    BOOST_TEST(n >= 1);
}

BOOST_AUTO_TEST_CASE(buildCablePath_equalX_isAStraightLineFromTheUpperEnd)
{
    QZ_Point points[64];
    const int n = QZ_Wires::buildCablePath(points, QZ_Point{50, 400}, QZ_Point{50, 100});
    BOOST_REQUIRE(n >= 2);
    // The call starts at y 400, but the path runs from the smaller y: its direction follows the
    // height of the ends, not the order of the arguments.
    BOOST_TEST(points[0].y == 100.0f);
    BOOST_TEST(points[n - 1].y == 400.0f, boost::test_tools::tolerance(0.001f));
    for (int i = 0; i < n; ++i)
        BOOST_TEST(points[i].x == 50.0f);
}

BOOST_AUTO_TEST_CASE(buildCablePath_endsAtEqualHeight10Apart_sag5AtTheMiddle)
{
    QZ_Point points[64];
    int before = 0;
    QZ_Wires::buildCablePath(points, QZ_Point{100, 100}, QZ_Point{110, 100}, &before);
    // Before simplification: 16 points of the quadratic curve through the control point 10 below.
    QZ_Point raw[64];
    QZ_Point u{110, 100};
    float deepest = 0;
    (void)u;
    const int n = QZ_Wires::buildCablePath(raw, QZ_Point{100, 100}, QZ_Point{110, 100});
    for (int i = 0; i < n; ++i)
        deepest = std::max(deepest, raw[i].y - 100.0f);
    BOOST_TEST(before == 16);
    // 16 points put no point at exactly t = 0.5: the deepest are t = 7/15 and 8/15.
    BOOST_TEST(deepest <= 5.0f);
    // With the control point 10 below, the curve hangs 20 * t * (1 - t) below the ends. At t =
    // 7/15 that is 20 * 56 / 225, about 4.98, hence the narrow range. Simplification must keep one
    // of these two points.
    BOOST_TEST(deepest > 4.9f);
    // Equal heights: the upper end is the second point.
    BOOST_TEST(raw[0].x == 110.0f);
}

BOOST_AUTO_TEST_CASE(buildCablePath_farApartButLevel_sagsAtMost30AtTheMiddle)
{
    QZ_Point points[64];
    const int n = QZ_Wires::buildCablePath(points, QZ_Point{0, 100}, QZ_Point{600, 100});
    float deepest = 0;
    for (int i = 0; i < n; ++i)
        deepest = std::max(deepest, points[i].y - 100.0f);
    // The middle of a quadratic curve drops half as far as its control point, so a sag of 30 means
    // a control point 60 below the ends, however long the cable. The lower limit also proves that
    // simplification keeps a point near the middle.
    BOOST_TEST(deepest <= 30.0f);
    BOOST_TEST(deepest > 29.0f);
}

BOOST_AUTO_TEST_CASE(getPathBounds_floorsTheOriginAndCeilsTheSize)
{
    const QZ_Point points[] = {{1.5f, 2.25f}, {10.25f, 7.5f}};
    QZ_Rect r;
    QZ_Wires::getPathBounds(&r, points, 2);
    BOOST_TEST(r.x == 1.0f);
    BOOST_TEST(r.y == 2.0f);
    // The size comes from the exact span, not from the floored origin: 10.25 - 1.5 = 8.75 becomes
    // 9, and 7.5 - 2.25 = 5.25 becomes 6. Measured from x = 1 the width would be 9.25 and round up
    // to 10.
    BOOST_TEST(r.w == 9.0f);
    BOOST_TEST(r.h == 6.0f);
}

BOOST_AUTO_TEST_CASE(findSegmentsInRect_growsTheClipBy20_andAddsOneSegmentEachSide)
{
    const std::vector<QZ_Point> cable = straightCable(40); // x 100 .. 490
    int first = -1;
    int last = -1;
    // The clip 300..310 grown by 20 (x 280..330) touches segments 17 to 23, edges included.
    BOOST_REQUIRE(QZ_Wires::findSegmentsInRect(QZ_Rect{300, 90, 10, 20}, cable.data(), 40, &first, &last));
    // Segment i runs from x 100 + 10 * i to 110 + 10 * i. Segment 17 ends at 280 and segment 23
    // starts at 330, so both just touch the grown clip; one more on each side gives 16 and 24.
    BOOST_TEST(first == 16);
    BOOST_TEST(last == 24);
    // Grown by 20 this clip covers y 130 to 180, still below the cable at y 100.
    BOOST_TEST(!QZ_Wires::findSegmentsInRect(QZ_Rect{300, 150, 10, 10}, cable.data(), 40, &first, &last));
    BOOST_REQUIRE(QZ_Wires::findSegmentsInRect(QZ_Rect{70, 90, 10, 20}, cable.data(), 40, &first, &last));
    // The grown clip ends at x 100 and touches segment 0. The extra segment in front would be -1,
    // so the range has to stop at 0.
    BOOST_TEST(first == 0);
}

struct WeightCase
{
    int weight;
    int passes;
};
std::ostream& operator<<(std::ostream& s, const WeightCase& c)
{
    return s << c.weight;
}
// Weight 7 draws the same nine passes as weight 0.
const WeightCase kGradientWeights[] = {{0, 9}, {1, 7}, {7, 9}};

BOOST_DATA_TEST_CASE(drawCable_gradientWeights_drawOneLinePerPassAndSegment_withRingCaps,
                     boost::unit_test::data::make(kGradientWeights), c)
{
    const std::vector<QZ_Point> cable = straightCable(10);
    QZ_Colour colour(nullptr, "c", 0xff0000ffu);
    CableRecorder context;
    QZ_Rect clip{0, 0, 1000, 1000};
    QZ_Wires::drawCableWith(&clip, &context, cable.data(), 10, &colour, c.weight, 1);
    // Nine segments give 63 lines with seven passes and 81 with nine. Each pass also draws one
    // ring at either end, so 14 or 18 circles.
    BOOST_TEST(context.lines.size() == std::size_t(9 * c.passes));
    BOOST_TEST(context.circles.size() == std::size_t(2 * c.passes));
    // The middle pass is the cable colour, the outer ones darken towards black.
    BOOST_TEST(context.lines[std::size_t(c.passes / 2)].width == 1.0f);
    const auto& middle = context.colours[std::size_t(c.passes / 2)];
    BOOST_TEST(middle[0] > 0.85f);
    BOOST_TEST(context.colours[0][0] < 0.2f);
}

BOOST_AUTO_TEST_CASE(drawCable_clipInTheMiddle_redrawsOnlyTheNearSegments_withoutCaps)
{
    const std::vector<QZ_Point> cable = straightCable(40);
    QZ_Colour colour(nullptr, "c", 0x00ff00ffu);
    CableRecorder context;
    QZ_Rect clip{300, 90, 10, 20};
    QZ_Wires::drawCableWith(&clip, &context, cable.data(), 40, &colour, 0, 1);
    // Points 16 to 24: eight segments, 9 lines each.
    BOOST_TEST(context.lines.size() == 8u * 9u);
    // The range reaches neither end of the cable, so no caps are drawn. The first line starts at
    // point 16, x = 100 + 160.
    BOOST_TEST(context.circles.empty());
    BOOST_TEST(context.lines[0].a.x == 260.0f, boost::test_tools::tolerance(0.01f));
}

BOOST_AUTO_TEST_CASE(drawCable_fewerThanFiveSegmentsInRange_drawsTheWholeCable)
{
    const std::vector<QZ_Point> cable = straightCable(8);
    QZ_Colour colour(nullptr, "c", 0x00ff00ffu);
    CableRecorder context;
    // Grown by 20 the clip covers x 155 to 196 and touches the last two segments. With one more in
    // front that is three, below the limit of five, so all seven segments and both caps are drawn.
    QZ_Rect clip{175, 90, 1, 20};
    QZ_Wires::drawCableWith(&clip, &context, cable.data(), 8, &colour, 0, 1);
    BOOST_TEST(context.lines.size() == 7u * 9u);
    BOOST_TEST(context.circles.size() == 18u);
}

BOOST_AUTO_TEST_CASE(drawCable_solidKeepsTheColoursAlpha_andAnOpaqueEdge_seeThruHalves)
{
    const std::vector<QZ_Point> cable = straightCable(10);
    QZ_Colour colour(nullptr, "c", 0xff000080u);
    QZ_Rect clip{0, 0, 1000, 1000};
    CableRecorder solid;
    QZ_Wires::drawCableWith(&clip, &solid, cable.data(), 10, &colour, 0, 0);
    // Index 4 is the middle of nine passes. The colour's low byte 0x80 gives an alpha of about
    // 0.5, and the tolerance allows a deviation of 20 percent.
    BOOST_TEST(solid.colours[4][3] == colour.getAlpha(), boost::test_tools::tolerance(0.2f));
    BOOST_TEST(solid.lines[0].width == 2.0f);
    // The outermost pass is nearly the edge colour: opaque.
    BOOST_TEST(solid.colours[0][3] > 0.9f);
    CableRecorder seeThru;
    QZ_Wires::drawCableWith(&clip, &seeThru, cable.data(), 10, &colour, 0, 1);
    for (const auto& c : seeThru.colours)
        BOOST_TEST(c[3] == 0.5f);
    // Drawing solid again with the same colour object shows that the see-thru draw left no changed
    // alpha behind.
    CableRecorder back;
    QZ_Wires::drawCableWith(&clip, &back, cable.data(), 10, &colour, 0, 0);
    BOOST_TEST(back.colours[0][3] > 0.9f);
}

BOOST_AUTO_TEST_CASE(drawCable_lineAndHair_strokeTheWholePathOnce)
{
    const std::vector<QZ_Point> cable = straightCable(10);
    QZ_Colour colour(nullptr, "c", 0xff0000ffu);
    QZ_Rect clip{0, 0, 1000, 1000};
    CableRecorder line;
    QZ_Wires::drawCableWith(&clip, &line, cable.data(), 10, &colour, 2, 3);
    BOOST_REQUIRE(line.polylines.size() == 1u);
    BOOST_TEST(line.polylines[0].width == 3.0f);
    // The last colour set is the one in force for the stroke. Transparency 3 gives the line an
    // alpha of 0.2, and the thinner hair its square root, about 0.447.
    BOOST_TEST(line.colours.back()[3] == 0.2f);
    CableRecorder hair;
    QZ_Wires::drawCableWith(&clip, &hair, cable.data(), 10, &colour, 3, 3);
    BOOST_TEST(hair.polylines[0].width == 1.0f);
    BOOST_TEST(hair.colours.back()[3] == std::sqrt(0.2f), boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(line.lines.empty());
}

BOOST_AUTO_TEST_CASE(drawCable_natural_drawsTheThreeLayerTube)
{
    const std::vector<QZ_Point> cable = straightCable(10);
    QZ_Colour colour(nullptr, "c", 0xff0000ffu);
    QZ_Rect clip{0, 0, 1000, 1000};
    CableRecorder natural;
    QZ_Wires::drawCableWith(&clip, &natural, cable.data(), 10, &colour, 4, 0);
    // Two fills and one closed stroke make up the three layers. The first fill is flat, with two
    // outline points per cable point and six more: 26 for ten points. Its red is 0.4 of the
    // cable's.
    BOOST_REQUIRE(natural.fills.size() == 2u);
    BOOST_TEST(natural.fills[0].first == 2 * 10 + 6);
    BOOST_TEST(!natural.fills[0].second);
    BOOST_REQUIRE(natural.polylines.size() == 1u);
    BOOST_TEST(natural.polylines[0].closed);
    BOOST_TEST(natural.colours[0][0] == 0.4f, boost::test_tools::tolerance(1e-5f));
}

BOOST_AUTO_TEST_CASE(naturalCable_shaded_isBrightOnTheLitSideOfTheCentreLine)
{
    Restore restore;
    const std::vector<QZ_Point> cable = straightCable(20);
    QZ_AGG_Context context(400, 200);
    context.clear();
    const float rgba[4] = {0.2f, 0.4f, 0.8f, 1.0f};
    // Set before the call below, where currentLook() is evaluated without arguments.
    QZ_View_WireIn::wireTransparency = 0;
    QZ_Wires::drawNaturalCable(&context, cable.data(), 20, rgba, true, 3.0f, QZ_View_WireIn::currentLook());
    const QZ_Pixel centre = context.getPixel(200, 100);
    // Ten units off the centre line is well clear of a tube drawn with 3.0, so the pixel must stay
    // as clear() left it.
    const QZ_Pixel outside = context.getPixel(200, 110);
    BOOST_TEST(int(centre.a) > 200);
    BOOST_TEST(int(outside.a) == 0);
    BOOST_TEST(int(centre.b) > int(centre.r));
}

BOOST_AUTO_TEST_CASE(wireShader_keepsAlpha_andLimitsChannelsToOne)
{
    const std::vector<QZ_Point> cable = straightCable(5);
    const QZ_WireLook look{0, 0.05f, 0.35f, 0.35f, 0.18f};
    QZ_Wires::WireShader shader(cable.data(), 5, 3.0f, look);
    // The centre line at y 100, 3 units to either side of it, and a point far away. White input is
    // the case most likely to push a channel above 1.
    for (float y : {97.0f, 100.0f, 103.0f, 500.0f})
    {
        QZ_Colour colour;
        colour.setRGBAFloats(1.0f, 1.0f, 1.0f, 0.5f);
        const QZ_Point p{120.0f, y};
        shader.shade(&p, &colour);
        BOOST_TEST(colour.getAlpha() == 0.5f);
        BOOST_TEST(colour.getRed() <= 1.0f);
        BOOST_TEST(colour.getRed() >= 0.0f);
    }
    // Far from the tube only the ambient light remains.
    QZ_Colour far;
    far.setRGBAFloats(1.0f, 1.0f, 1.0f, 1.0f);
    const QZ_Point p{120.0f, 500.0f};
    shader.shade(&p, &far);
    // With a white colour the result equals the light itself, here the 0.05 given as the second
    // value of the look.
    BOOST_TEST(far.getRed() == 0.05f, boost::test_tools::tolerance(1e-4f));
}

BOOST_AUTO_TEST_SUITE_END()
