// Rectangle shape kinds and the rounded-rectangle outline: point counts, insets and the
// pixel limits of radius and border, the lolli rect's fading shadow, the captioned rect's
// caption band and split outline, and the kinds' own parameter lists.
#include "GraphicsTestSupport.h"
#include "QZ_RectShapes.h"
#include "QZ_ShapePaths.h"
#include "ShapeTestSupport.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <string>

namespace bdata = boost::unit_test::data;
namespace tt = boost::test_tools;

namespace
{
// Bounding box of a point list.
QZ_Rect boxOf(const std::vector<QZ_Point>& pts)
{
    // Needs at least one point. Starting from the first point instead of from zero keeps the
    // origin out of the box when the outline lies away from it.
    QZ_Rect box{pts[0].x, pts[0].y, 0, 0};
    float x1 = pts[0].x, y1 = pts[0].y;
    for (const QZ_Point& p : pts)
        box.x = std::min(box.x, p.x), box.y = std::min(box.y, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    // Width and height can be taken only after the loop, once the smallest x and y are final.
    box.w = x1 - box.x;
    box.h = y1 - box.y;
    return box;
}

// Arc points come out of float trigonometry, so they are compared within a ten-thousandth of a
// pixel. A NaN coordinate makes the comparison false and so fails the test.
bool samePoint(QZ_Point a, QZ_Point b)
{
    return std::abs(a.x - b.x) < 1e-4f && std::abs(a.y - b.y) < 1e-4f;
}
} // namespace

BOOST_AUTO_TEST_SUITE(rect_shapes)

struct PathCase
{
    float radius;
    int points;
};
std::ostream& operator<<(std::ostream& os, const PathCase& c)
{
    return os << c.radius;
}
// Below a radius of 2 the path is four plain corners. From there on it has four arcs of
// trunc(radius) points: 2.9 gives 4 * 2 = 8, and 63.5 gives 4 * 63 = 252, which is also the
// ceiling for larger radii.
const PathCase kPathCases[] = {{1.5f, 4}, {0.0f, 4}, {-3.0f, 4}, {2.0f, 8}, {2.9f, 8},
                               {10.0f, 40}, {63.5f, 252}, {100.0f, 252}, {1e9f, 252}};

BOOST_DATA_TEST_CASE(makeRoundRectPath_pointCounts, bdata::make(kPathCases), c)
{
    QZ_Point points[QZ_ShapePaths::kMaxRoundRectPoints];
    // The 300-pixel rectangle is large enough that the path cases up to 100 fit inside half its
    // side. The buffer has the declared maximum size, so the huge radius must stop at it.
    BOOST_TEST(makeRoundRectPath(points, QZ_Rect{0, 0, 300, 300}, c.radius) == c.points);
}

BOOST_AUTO_TEST_CASE(makeRoundRectPath_nanRadius_givesTheFourCorners)
{
    QZ_Point points[QZ_ShapePaths::kMaxRoundRectPoints];
    // Comparisons with NaN are false, so a plain "smaller than 2" test would let it through to the
    // arc code. It has to end up with the square corners instead.
    BOOST_TEST(makeRoundRectPath(points, QZ_Rect{1, 2, 3, 4}, std::nanf("")) == 4);
    // Index 1 is the bottom-left corner, y = 2 + 4 = 6, and index 3 the top-right one, x = 1 + 3 =
    // 4. The four-corner form thus numbers its points differently from the arcs tested next.
    BOOST_TEST((samePoint(points[1], {1, 6}) && samePoint(points[3], {4, 2})));
}

BOOST_AUTO_TEST_CASE(makeRoundRectPath_arcsRunClockwiseAndTouchTheEdges)
{
    QZ_Point p[QZ_ShapePaths::kMaxRoundRectPoints];
    const int n = makeRoundRectPath(p, QZ_Rect{10, 20, 100, 50}, 10.0f);
    // The checks below read fixed indices of an uninitialised array, so the test stops here if the
    // count is wrong. Each arc owns ten consecutive points, both ends included, and the straight
    // edges are simply the joins between arcs.
    BOOST_REQUIRE(n == 40);
    BOOST_TEST(samePoint(p[0], {10, 30}));    // top-left arc starts on the left edge
    BOOST_TEST(samePoint(p[9], {20, 20}));    // ... and ends on the top edge
    BOOST_TEST(samePoint(p[10], {100, 20}));  // top-right
    BOOST_TEST(samePoint(p[19], {110, 30}));
    BOOST_TEST(samePoint(p[20], {110, 60}));  // bottom-right
    BOOST_TEST(samePoint(p[29], {100, 70}));
    BOOST_TEST(samePoint(p[30], {20, 70}));   // bottom-left
    BOOST_TEST(samePoint(p[39], {10, 60}));
}

BOOST_AUTO_TEST_CASE(roundRect_initialValues_fillPathInsetByHalfTheBorder)
{
    ShapeFixture f;
    QZ_RoundRect shape(nullptr, 0);
    shape.setColour(0, f.red);
    shape.setColour(1, f.white);
    RecordingContext context;
    const QZ_Rect rect{0, 0, 100, 40};
    float R, B;
    // The parameters are scaled to pixels: radius 0.1 gives 10 and border 0.1 gives 2.5. Neither
    // reaches the limit of half the height, 20.
    shape.limitedSizes(rect.w, rect.h, &R, &B);
    BOOST_TEST(R == 10.0f, tt::tolerance(1e-5f));
    BOOST_TEST(B == 2.5f, tt::tolerance(1e-5f));
    shape.drawState(&context, rect, 0.7f, 0.0f, 1.0f, nullptr, nullptr);
    const auto fills = context.all("fill");
    const auto strokes = context.all("stroke");
    BOOST_REQUIRE(fills.size() == 1u);
    BOOST_REQUIRE(strokes.size() == 1u);
    // Corner radius 8.75: trunc gives 8 points per arc.
    BOOST_TEST(fills[0]->points.size() == 32u);
    // Fill and stroke are inset by half the border, 1.25 on each side, so the width is 100 - 2.5 =
    // 97.5. A stroke 2.5 wide centred on this path then ends exactly on the rectangle's edge.
    const QZ_Rect box = boxOf(fills[0]->points);
    BOOST_TEST(box.x == 1.25f, tt::tolerance(1e-5f));
    BOOST_TEST(box.y == 1.25f, tt::tolerance(1e-5f));
    BOOST_TEST(box.w == 97.5f, tt::tolerance(1e-5f));
    BOOST_TEST(box.h == 37.5f, tt::tolerance(1e-5f));
    BOOST_TEST(samePoint(fills[0]->points[0], {1.25f, 10.0f}));  // left edge at y + 1.25 + 8.75
    BOOST_TEST(strokes[0]->closed);
    BOOST_TEST(strokes[0]->args[0] == 2.5f, tt::tolerance(1e-5f));
    BOOST_TEST(fills[0]->rgba[0] == 1.0f);
    // Blue tells the two paints apart: white has it, the red of the fill does not.
    BOOST_TEST(strokes[0]->rgba[2] == 1.0f);
}

BOOST_AUTO_TEST_CASE(roundRect_radiusZero_squareFillAndRectangleOutline)
{
    ShapeFixture f;
    QZ_RoundRect shape(nullptr, 0);
    shape.radius = 0.0f;
    RecordingContext context;
    // No slot is set on this shape, so the colours come from the last two arguments: the first one
    // paints the fill and the second the outline.
    shape.drawState(&context, QZ_Rect{0, 0, 100, 40}, 0.0f, 0.0f, 1.0f, f.red, f.blue);  // overrides
    BOOST_REQUIRE(context.calls.size() == 2u);
    const DrawCall& fill = context.calls[0];
    const DrawCall& outline = context.calls[1];
    BOOST_TEST(fill.op == "fillRect");
    // Unlike the rounded form, the square fill is inset by the full border, 2.5 a side, leaving 95
    // by 35. The outline runs on the middle of the border at 1.25, so the two meet without
    // overlapping.
    BOOST_TEST((fill.args[0] == 2.5f && fill.args[1] == 2.5f && fill.args[2] == 95.0f && fill.args[3] == 35.0f));
    BOOST_TEST(fill.rgba[0] == 1.0f);
    BOOST_TEST(outline.op == "strokeRect");
    BOOST_TEST((outline.args[0] == 1.25f && outline.args[2] == 97.5f && outline.args[3] == 37.5f));
    BOOST_TEST(outline.points[0].x == 2.5f);
    BOOST_TEST(outline.rgba[2] == 1.0f);
}

struct LimitCase
{
    float radius, border, w, h;
    float R, B;
};
std::ostream& operator<<(std::ostream& os, const LimitCase& c)
{
    return os << c.radius << "/" << c.border << " in " << c.w << "x" << c.h;
}
// Radius is scaled by 100 and border by 25 before the limits apply. The last row shows both limits
// at work: the radius starts at 50, becomes 20 by the height of 40 and then 15 by the width of 30;
// the border starts at 100 and goes the same way.
const LimitCase kLimits[] = {
    {0.3f, 0.1f, 100, 40, 20.0f, 2.5f},   // R limited by the height
    {0.3f, 0.1f, 30, 100, 15.0f, 2.5f},   // by the width
    {0.1f, 4.0f, 100, 40, 10.0f, 20.0f},  // the border by the height
    {0.5f, 4.0f, 30, 40, 15.0f, 15.0f},   // height first, then width
};

BOOST_DATA_TEST_CASE(radiusAndBorder_areLimitedToHalfTheRectangle, bdata::make(kLimits), c)
{
    QZ_RoundRect shape(nullptr, 0);
    shape.radius = c.radius;
    shape.border = c.border;
    float R, B;
    shape.limitedSizes(c.w, c.h, &R, &B);
    BOOST_TEST(R == c.R, tt::tolerance(1e-5f));
    BOOST_TEST(B == c.B, tt::tolerance(1e-5f));
}

BOOST_AUTO_TEST_CASE(roundRect_withoutColours_drawsNothing)
{
    QZ_RoundRect shape(nullptr, 0);
    RecordingContext context;
    shape.drawState(&context, QZ_Rect{0, 0, 100, 40}, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    // An unset colour means the part is skipped, so nothing may reach the context, not even a
    // transparent fill.
    BOOST_TEST(context.calls.empty());
}

BOOST_AUTO_TEST_CASE(lolliRect_shadowOfSix_baseAndTwoFadingRings)
{
    ShapeFixture f;
    QZ_LolliRect shape(nullptr, 0);
    // Slot 2 is the shadow colour. The body's slot 0 stays empty, so the fills recorded here
    // belong to the shadow alone.
    shape.setColour(2, f.blue);
    shape.shadowSize = 0.6f;
    shape.shadowAlpha = 0.5f;
    RecordingContext context;
    shape.drawState(&context, QZ_Rect{0, 0, 100, 60}, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    const auto fills = context.all("fill");
    BOOST_REQUIRE(fills.size() == 3u);
    // Each ring has 0.707 times the alpha of the one before it, which gives about 0.5, 0.354 and
    // 0.25.
    const float alphas[] = {0.5f, 0.5f * 0.707f, 0.5f * 0.707f * 0.707f};
    for (int i = 0; i < 3; ++i)
    {
        BOOST_TEST(fills[std::size_t(i)]->rgba[2] == 1.0f);
        BOOST_TEST(fills[std::size_t(i)]->rgba[3] == alphas[i], tt::tolerance(1e-6f));
    }
    // The base shadow sits at 1.5 s, each ring one pixel further out.
    const QZ_Rect base = boxOf(fills[0]->points);
    const QZ_Rect ring2 = boxOf(fills[2]->points);
    // Size 0.6 means s = 6 pixels, so the base starts at x = 9. Growing by one pixel on both sides
    // per ring takes the width from 88 to 92 in two rings and moves x from 9 to 7.
    BOOST_TEST(base.x == 9.0f, tt::tolerance(1e-4f));
    BOOST_TEST(base.w == 88.0f, tt::tolerance(1e-4f));
    BOOST_TEST(ring2.x == 7.0f, tt::tolerance(1e-4f));
    BOOST_TEST(ring2.w == 92.0f, tt::tolerance(1e-4f));
}

// In the test above the base shadow was 12 pixels narrower than its rectangle. With the same
// shadow size a width of 15 would leave just 3, and a width of 8 would turn negative.
BOOST_DATA_TEST_CASE(lolliRect_narrowRectangle_hasNoShadow, bdata::make({15.0f, 8.0f}), width)
{
    ShapeFixture f;
    QZ_LolliRect shape(nullptr, 0);
    shape.setColour(0, f.red);
    shape.setColour(2, f.blue);
    shape.shadowSize = 0.6f;
    RecordingContext context;
    shape.drawState(&context, QZ_Rect{0, 0, width, 60}, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    const auto fills = context.all("fill");
    BOOST_REQUIRE(fills.size() == 1u);  // the body only
    // The red channel identifies the body, because the shadow colour is blue.
    BOOST_TEST(fills[0]->rgba[0] == 1.0f);
    BOOST_TEST(boxOf(fills[0]->points).w == width - 2.5f, tt::tolerance(1e-4f));
}

BOOST_AUTO_TEST_CASE(lolliRect_hugeShadowFromSkinText_staysBounded)
{
    ShapeFixture f;
    QZ_LolliRect shape(nullptr, 0);
    shape.setColour(2, f.blue);
    // The text is far beyond what the editor would set. Rings are drawn one by one, so without a
    // limit a skin file could make one shape issue a huge number of fills.
    shape.setProperty("shadowSize", 0, "100000");
    RecordingContext context;
    shape.drawState(&context, QZ_Rect{0, 0, 100, 60}, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    BOOST_TEST(context.all("fill").size() > 10u);
    BOOST_TEST(context.all("fill").size() <= 500u);
}

BOOST_AUTO_TEST_CASE(captionRect_smallCaption_bandIsOnePixelBelowTheTopArcs)
{
    ShapeFixture f;
    QZ_CaptionRect shape(nullptr, 0);
    shape.caption = 5.0f;  // below the corner radius of 8.75
    RecordingContext context;
    // For this kind the first override paints the body and the second the caption band.
    shape.drawState(&context, QZ_Rect{0, 0, 100, 40}, 0.0f, 0.0f, 1.0f, f.red, f.green);
    const auto fills = context.all("fill");
    BOOST_REQUIRE(fills.size() == 2u);
    // The band is filled before the body, so the order of the recorded fills identifies them.
    const DrawCall& band = *fills[0];
    const DrawCall& body = *fills[1];
    BOOST_TEST(band.rgba[1] == 1.0f);
    BOOST_TEST(body.rgba[0] == 1.0f);
    // 8 points per arc: the band is the two top arcs (16 points) plus two corners.
    BOOST_REQUIRE(band.points.size() == 18u);
    // Point 15 ends the top-right arc and point 0 starts the top-left one. The two added corners
    // lie one pixel below these ends, so the band keeps a valid shape even when the caption is
    // smaller than the corners.
    BOOST_TEST(band.points[16].y == band.points[15].y + 1.0f, tt::tolerance(1e-5f));
    BOOST_TEST(band.points[17].y == band.points[0].y + 1.0f, tt::tolerance(1e-5f));
    // Band and body meet on the same line.
    BOOST_TEST(samePoint(body.points[0], band.points[17]));
    BOOST_TEST(samePoint(body.points[1], band.points[16]));
    // Two shared corners plus the two bottom arcs of 8 points make 18.
    BOOST_TEST(body.points.size() == 18u);
}

BOOST_AUTO_TEST_CASE(captionRect_twoToneOutline_halvesShareTheirEnds)
{
    ShapeFixture f;
    QZ_CaptionRect shape(nullptr, 0);
    // Slots 2 and 3 hold the two outline colours, one for each half of the path.
    shape.setColour(2, f.white);
    shape.setColour(3, f.blue);
    RecordingContext context;
    shape.drawState(&context, QZ_Rect{0, 0, 100, 40}, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    const auto strokes = context.all("stroke");
    BOOST_REQUIRE(strokes.size() == 2u);
    const auto& a = strokes[0]->points;
    const auto& b = strokes[1]->points;
    // The first half takes points 0 to 16 and the second goes from 16 round to 0. Both include the
    // meeting points, so the outline has no gaps.
    BOOST_TEST(a.size() == 17u);  // q / 2 + 1 with q = 32
    BOOST_TEST(b.size() == 17u);
    // A closed stroke would add a straight line across the shape from the end of the half back to
    // its start.
    BOOST_TEST(!strokes[0]->closed);
    BOOST_TEST(samePoint(a.back(), b.front()));
    BOOST_TEST(samePoint(b.back(), a.front()));
    BOOST_TEST(strokes[0]->rgba[0] == 1.0f);
    BOOST_TEST(strokes[1]->rgba[0] == 0.0f);
}

BOOST_AUTO_TEST_CASE(captionRect_twoToneOutlineOnFourCorners_wrapsToTheFirstPoint)
{
    ShapeFixture f;
    QZ_CaptionRect shape(nullptr, 0);
    shape.setColour(2, f.white);
    shape.setColour(3, f.blue);
    shape.radius = 0.025f;  // R 2.5, border 2.5: corner radius 1.25, four corners
    RecordingContext context;
    shape.drawState(&context, QZ_Rect{0, 0, 100, 40}, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    const auto strokes = context.all("stroke");
    BOOST_REQUIRE(strokes.size() == 2u);
    BOOST_TEST(strokes[0]->points.size() == 3u);
    // With q = 4 each half has 4 / 2 + 1 = 3 points. The second half needs indices 2, 3 and then
    // 0; without the wrap it would read index 4, past the outline.
    BOOST_REQUIRE(strokes[1]->points.size() == 3u);
    BOOST_TEST(samePoint(strokes[1]->points.back(), strokes[0]->points.front()));
}

BOOST_AUTO_TEST_CASE(captionRect_squareForm_bandBodyAndTwoToneOutline)
{
    ShapeFixture f;
    QZ_CaptionRect shape(nullptr, 0);
    shape.radius = 0.0f;
    shape.setColour(0, f.red);
    shape.setColour(1, f.green);
    shape.setColour(2, f.white);
    shape.setColour(3, f.blue);
    RecordingContext context;
    shape.drawState(&context, QZ_Rect{0, 0, 100, 40}, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    const auto rects = context.all("fillRect");
    BOOST_REQUIRE(rects.size() == 2u);
    // The band covers y from 2.5 to 14.5, and the body continues from there to 37.5, which is the
    // height of 40 less the border.
    BOOST_TEST((rects[0]->args[1] == 2.5f && rects[0]->args[3] == 12.0f));
    BOOST_TEST((rects[1]->args[1] == 14.5f && rects[1]->args[3] == 23.0f));
    const auto strokes = context.all("stroke");
    BOOST_REQUIRE(strokes.size() == 2u);
    // The halves start at one common corner and end at another, so together they go round the
    // whole rectangle.
    BOOST_TEST(samePoint(strokes[0]->points[0], strokes[1]->points[0]));
    BOOST_TEST(samePoint(strokes[0]->points[2], strokes[1]->points[2]));
}

// One nudge of one parameter. The index follows the kind's own list: border and radius come first,
// then whatever the kind adds.
struct RectNudgeCase
{
    int kind;  // 0 round, 1 lolli, 2 caption
    int index;
    float delta;
    float expected;
    const char* text;
};
std::ostream& operator<<(std::ostream& os, const RectNudgeCase& c)
{
    return os << c.kind << ":" << c.index << " by " << c.delta;
}
// One unit of delta moves the fractional parameters by 0.01, so 5 takes the border from 0.10 to
// 0.15. The caption is kept between 5 and 100, radius does not go below 0, and shadowAlpha stops
// at 1.
const RectNudgeCase kRectNudges[] = {
    {2, 2, -20.0f, 5.0f, "caption: 5.00"},    {2, 2, 200.0f, 100.0f, "caption: 100.00"},
    {0, 0, 5.0f, 0.15f, "border: 0.15"},      {0, 1, -50.0f, 0.0f, "radius: 0.00"},
    {1, 3, 10.0f, 1.0f, "shadowAlpha: 1.00"}, {1, 2, 30.0f, 0.3f, "shadowSize: 0.30"},
};

BOOST_DATA_TEST_CASE(nudge_stepsLimitsAndInfoLine, bdata::make(kRectNudges), c)
{
    ShapeFixture f;
    // The branches produce different pointer types, and the conditional operator needs a common
    // one, hence the casts to the base.
    QZ_RectShape* shape = c.kind == 0   ? static_cast<QZ_RectShape*>(f.adopt(new QZ_RoundRect(&f.viewMan, 0)))
                          : c.kind == 1 ? static_cast<QZ_RectShape*>(f.adopt(new QZ_LolliRect(&f.viewMan, 0)))
                                        : static_cast<QZ_RectShape*>(f.adopt(new QZ_CaptionRect(&f.viewMan, 0)));
    shape->nudgeParameter(c.index, c.delta);
    // Mirrors the parameter list so that c.index can pick the value. The casts below fill in what
    // the actual kind adds after its two common entries.
    float values[4] = {shape->border, shape->radius, 0, 0};
    if (auto* lolli = dynamic_cast<QZ_LolliRect*>(shape))
        values[2] = lolli->shadowSize, values[3] = lolli->shadowAlpha;
    if (auto* caption = dynamic_cast<QZ_CaptionRect*>(shape))
        values[2] = caption->caption;
    BOOST_TEST(values[c.index] == c.expected, tt::tolerance(1e-6f));
    const QZ_ViewInfoLine* line = f.viewMan.getInfoLine(1);
    BOOST_TEST(line->title == std::string("RRParam"));
    BOOST_TEST(line->text == std::string(c.text));
    BOOST_TEST(line->source == static_cast<const void*>(shape));
    // One nudge must announce exactly one change, even where the value ran into its limit.
    BOOST_TEST(f.listener.changes == 1);
}

BOOST_AUTO_TEST_CASE(nudge_invalidIndex_noTextButStillAnnounced)
{
    ShapeFixture f;
    auto* shape = f.adopt(new QZ_RoundRect(&f.viewMan, 0));
    // This kind has two parameters, so 2 is the first invalid index.
    shape->nudgeParameter(2, 1.0f);
    BOOST_TEST(f.viewMan.getInfoLine(1)->text == std::string());
    BOOST_TEST(f.listener.changes == 1);
}

BOOST_AUTO_TEST_CASE(skinLines_everyParameterAlwaysWrittenAndReadBack)
{
    ShapeFixture f;
    auto* lolli = f.adopt(new QZ_LolliRect(&f.viewMan, 0));
    lolli->setName("l");
    const std::string text = skinText(*lolli);
    // Searching for one joined string checks the order and the adjacency of the lines as well as
    // their values. Parameters still at their start values are written too.
    BOOST_TEST(text.find("\nGR_PROPERTY graphic='l' name='border' id='0' value='0.10'"
                         "\nGR_PROPERTY graphic='l' name='radius' id='0' value='0.10'"
                         "\nGR_PROPERTY graphic='l' name='shadowSize' id='0' value='0.00'"
                         "\nGR_PROPERTY graphic='l' name='shadowAlpha' id='0' value='1.00'") != std::string::npos);
    // The id plays no part for these parameters, so 7 is accepted like 0.
    lolli->setProperty("shadowAlpha", 7, "0.25");
    // Text that is not a number reads as 0; the previous value is not kept.
    lolli->setProperty("border", 0, "oops");
    lolli->setProperty("radius", 0, "3");  // no range on reading
    // The lolli rect has no caption, so this name must pass without effect. The captioned rect
    // below accepts the same line.
    lolli->setProperty("caption", 0, "40");
    BOOST_TEST(lolli->shadowAlpha == 0.25f);
    BOOST_TEST(lolli->border == 0.0f);
    BOOST_TEST(lolli->radius == 3.0f);
    auto* captioned = f.adopt(new QZ_CaptionRect(&f.viewMan, 0));
    captioned->setName("c");
    captioned->setProperty("caption", 0, "40");
    BOOST_TEST(captioned->caption == 40.0f);
    BOOST_TEST(skinText(*captioned).find("name='caption' id='0' value='40.00'") != std::string::npos);
}

BOOST_AUTO_TEST_SUITE_END()
