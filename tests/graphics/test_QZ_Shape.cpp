// Vector shapes, common part and radial kinds: names and types, colour slots and their skin
// lines, the parameter access of the descriptor kinds and its cache, message 47, and the
// geometry of the rotate tri, tick ring, circ and star as a recording context sees it.
#include "GraphicsTestSupport.h"
#include "QZ_RadialShapes.h"
#include "QZ_RectShapes.h"
#include "QZ_ShapePaths.h"
#include "ShapeTestSupport.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace bdata = boost::unit_test::data;
namespace tt = boost::test_tools;

namespace
{
// What one shape kind must report about itself. The function builds a fresh shape on the given
// view manager, which lets a single test body run over all the kinds.
struct KindCase
{
    const char* type;
    std::function<QZ_Shape*(QZ_ViewMan*)> make;
    const char* nameFormat;  // with the object id; null: "Shape %d" from the graphics counter
    int colours;
    int parameters;
    // The answer to an index outside the parameter list differs between kinds: "none" for the
    // rotate tri and the tick ring, "huh?" for the others.
    const char* pastLastName;
};
std::ostream& operator<<(std::ostream& os, const KindCase& c)
{
    return os << c.type;
}
const KindCase kKinds[] = {
    {"rotate tri", [](QZ_ViewMan* v) { return new QZ_ShapeRotateTri(v, 0); }, nullptr, 1, 5, "none"},
    {"tick ring", [](QZ_ViewMan* v) { return new QZ_ShapeTickRing(v, 0); }, "Tick Ring #%d", 1, 10, "none"},
    {"circ", [](QZ_ViewMan* v) { return new QZ_ShapeCirc(v, 0); }, "Circ #%d", 9, 8, "huh?"},
    {"star shape", [](QZ_ViewMan* v) { return new QZ_ShapeStar(v, 0); }, "Star Shape #%d", 2, 6, "huh?"},
    {"rounded rect", [](QZ_ViewMan* v) { return new QZ_RoundRect(v, 0); }, "Rounded Rect #%d", 2, 2, "huh?"},
    {"lolli rect", [](QZ_ViewMan* v) { return new QZ_LolliRect(v, 0); }, "Lolli Rect #%d", 4, 4, "huh?"},
    {"captioned rect", [](QZ_ViewMan* v) { return new QZ_CaptionRect(v, 0); }, "Captioned Rect #%d", 4, 3, "huh?"},
};

// The origin is off zero and its x and y differ, so code that forgets the offset or swaps the axes
// fails. Half the width is 50, so a radius of 70 percent comes to 35 pixels.
const QZ_Rect kSquare{10.0f, 20.0f, 100.0f, 100.0f};
const QZ_Point kSquareCentre{60.0f, 70.0f};
} // namespace

BOOST_AUTO_TEST_SUITE(shapes)

BOOST_DATA_TEST_CASE(everyKind_hasItsTypeNameColoursAndParameters, bdata::make(kKinds), c)
{
    ShapeFixture f;
    // Made inside the fixture's view manager, because the names under test depend on the object id
    // or on the graphics counter.
    QZ_Shape* shape = f.adopt(c.make(&f.viewMan));
    BOOST_TEST(shape->getType() == std::string(c.type));
    char expected[32];
    if (c.nameFormat)
        std::snprintf(expected, sizeof expected, c.nameFormat, shape->getObjectId());
    else
        std::snprintf(expected, sizeof expected, "Shape %d", QZ_Graphic::getGraphicsCounter());
    // The counter form holds only while no other graphic is created between the shape and this
    // comparison.
    BOOST_TEST(shape->getName() == std::string(expected));
    BOOST_TEST(shape->getKind() == 2);
    BOOST_TEST((shape->getFlags() & 0x400000u) != 0u);
    BOOST_TEST((shape->getFlags() & 0x1000u) != 0u);
    BOOST_TEST(shape->getNumColours() == c.colours);
    BOOST_TEST(shape->getNumParameters() == c.parameters);
    // The count itself is the first invalid index. It and -1 must give a printable name rather
    // than a read outside the list.
    BOOST_TEST(shape->getParameterName(c.parameters) == std::string(c.pastLastName));
    BOOST_TEST(shape->getParameterName(-1) == std::string(c.pastLastName));
}

// 16 is the first index past the slots and -1 the last one before them, so both ends of the check
// are covered.
BOOST_DATA_TEST_CASE(colourSlotOutsideTheSixteen_isTracedAndIgnored, bdata::make({-1, 16, 1000}), index)
{
    ShapeFixture f;
    QZ_Shape* shape = f.adopt(new QZ_ShapeStar(&f.viewMan, 0));
    TraceCapture trace;
    // Both ways into the slots need the range check: the direct setter and the property read from
    // skin text.
    shape->setColour(index, f.red);
    shape->setProperty("colour", index, "red");
    BOOST_TEST(shape->getColour(index) == nullptr);
    BOOST_TEST(f.listener.changes == 0);
    BOOST_TEST(trace.contains("out of range"));
    // The highest slot is still a slot.
    shape->setProperty("colour", 15, "red");
    // The star reports two colours, yet slot 15 accepts one. Storage is the same sixteen slots for
    // each kind, and the kind's own count matters only when slots are used.
    BOOST_TEST(shape->getColour(15) == f.red);
}

BOOST_AUTO_TEST_CASE(colourProperty_looksTheNameUpWithoutTellingTheControls)
{
    ShapeFixture f;
    QZ_Shape* shape = f.adopt(new QZ_ShapeStar(&f.viewMan, 0));
    shape->setProperty("colour", 1, "green");
    BOOST_TEST(shape->getColour(1) == f.green);
    BOOST_TEST(f.listener.changes == 0);
    // An unknown name clears the slot instead of leaving the earlier green in place.
    shape->setProperty("colour", 1, "no such colour");
    BOOST_TEST(shape->getColour(1) == nullptr);
}

// Counterpart of the property route: a direct call announces the change and passes the shape
// itself as the data, so that listeners can tell which one changed.
BOOST_AUTO_TEST_CASE(setColour_tellsTheControlsOnce)
{
    ShapeFixture f;
    QZ_Shape* shape = f.adopt(new QZ_ShapeStar(&f.viewMan, 0));
    shape->setColour(0, f.blue);
    BOOST_TEST(shape->getColour(0) == f.blue);
    BOOST_TEST(f.listener.changes == 1);
    BOOST_TEST(f.listener.lastData == static_cast<void*>(shape));
}

BOOST_AUTO_TEST_CASE(colourEdited_usedColourGivesOneChange_unusedNone)
{
    ShapeFixture f;
    QZ_Shape* shape = f.adopt(new QZ_LolliRect(&f.viewMan, 0));
    shape->setProperty("colour", 0, "red");
    shape->setProperty("colour", 2, "red");
    shape->setProperty("colour", 5, "green");  // beyond the kind's four slots
    // Message 49 carries the edited colour as its data. Red sits in two slots here, but the search
    // has to stop after announcing one change.
    shape->receiveMessage(nullptr, 49, 0, f.red);
    BOOST_TEST(f.listener.changes == 1);
    shape->receiveMessage(nullptr, 49, 0, f.green);
    shape->receiveMessage(nullptr, 49, 0, f.blue);
    // Slots 1 and 3 are empty, so a plain pointer comparison would match null against them. A null
    // colour must count as unused, as must green in slot 5 and blue, which is nowhere.
    shape->receiveMessage(nullptr, 49, 0, nullptr);
    BOOST_TEST(f.listener.changes == 1);
}

BOOST_AUTO_TEST_CASE(writeGraphic_colourLinesOnlyForSetSlotsOfTheKind)
{
    ShapeFixture f;
    QZ_Shape* shape = f.adopt(new QZ_ShapeRotateTri(&f.viewMan, 0));
    shape->setName("tri");
    // An empty slot produces no line, so a new shape has none for colour.
    BOOST_TEST(skinText(*shape).find("name='colour'") == std::string::npos);
    shape->setProperty("colour", 0, "blue");
    shape->setProperty("colour", 3, "red");  // not one of the rotate tri's slots
    const std::string text = skinText(*shape);
    BOOST_TEST(text.find("\nGR_PROPERTY graphic='tri' name='colour' id='0' value='blue'") != std::string::npos);
    // Slot 3 does hold red, but the rotate tri has one colour, so the writer stops before it.
    BOOST_TEST(text.find("value='red'") == std::string::npos);
    BOOST_TEST(text.find("\n\nGRAPHIC name='tri' path='0' type='rotate tri'") == 0u);
}

BOOST_AUTO_TEST_CASE(descriptorKinds_writeOnlyParametersThatLeftTheirDefault)
{
    ShapeFixture f;
    // Left untouched after creation, so a written parameter shows a start value that differs from
    // the default in its descriptor.
    auto* ring = f.adopt(new QZ_ShapeTickRing(&f.viewMan, 0));
    ring->setName("ring");
    const std::string text = skinText(*ring);
    // divWidth and divLen start away from their descriptor defaults (90 and 50).
    BOOST_TEST(text.find("name='divWidth' id='0' value='1.00'") != std::string::npos);
    BOOST_TEST(text.find("name='divLen' id='0' value='0.00'") != std::string::npos);
    // numTicks starts at its default, and leaving it out loses nothing when the skin is read back.
    BOOST_TEST(text.find("name='numTicks'") == std::string::npos);
}

BOOST_AUTO_TEST_CASE(descriptorCache_followsTheAskingShapeAndForgetsDeletedOnes)
{
    ShapeFixture f;
    auto* tri = f.adopt(new QZ_ShapeRotateTri(&f.viewMan, 0));
    auto* ring = f.adopt(new QZ_ShapeTickRing(&f.viewMan, 0));
    // The two shapes ask in turn, so each answer has to replace the one remembered for the other.
    // Repeating this catches an entry that goes stale after its first use.
    for (int round = 0; round < 3; ++round)
    {
        BOOST_TEST(tri->getParameterName(2) == std::string("innerRadius"));
        BOOST_TEST(ring->getParameterName(2) == std::string("numTicks"));
        BOOST_TEST(tri->getNumParameters() == 5);
        BOOST_TEST(ring->getNumParameters() == 10);
    }
    // A shape made where a deleted one lived must not be described by the old entry.
    auto* temporary = new QZ_ShapeTickRing(nullptr, 0);
    BOOST_TEST(temporary->getNumParameters() == 10);
    // The allocator may give the next shape this very address, so an entry recognised by address
    // has to go when its shape is deleted.
    delete temporary;
    auto* successor = new QZ_ShapeRotateTri(nullptr, 0);
    BOOST_TEST(successor->getNumParameters() == 5);
    successor->nudgeParameter(0, 1.0f);
    // The nudge goes through the same descriptors: a rotate tri starts at -150, and one step makes
    // it -149.
    BOOST_TEST(successor->minAngle == -149.0f);
    delete successor;
}

BOOST_DATA_TEST_CASE(nudge_rotateTriStaysInsideTheDescriptorRange,
                     bdata::make({1.0f, -1.0f, 5.0f, 1e6f, -1e6f}), delta)
{
    QZ_ShapeRotateTri tri(nullptr, 0);
    // The start value is read, not assumed, so the expectation follows if the default changes.
    const float before = tri.arrowAngle;
    tri.nudgeParameter(4, delta);
    // Computes the same clamp independently. The deltas of a million must end exactly on 120 and
    // 1.
    const float expected = std::min(std::max(before + delta, 1.0f), 120.0f);
    BOOST_TEST(tri.arrowAngle == expected);
    tri.nudgeParameter(5, 1.0f);  // past the last: nothing
    tri.nudgeParameter(-1, 1.0f);
    BOOST_TEST(tri.arrowAngle == expected);
}

BOOST_AUTO_TEST_CASE(rotateTri_halfValue_pointsStraightUpWithItsCornersBehindTheTip)
{
    ShapeFixture f;
    QZ_ShapeRotateTri tri(nullptr, 0);
    QZ_Point p[4];
    // The last argument is the room in the buffer, and the result is the number of corners. A
    // fourth point is written as well and repeats the third, as the last two checks show.
    BOOST_TEST(tri.getValuePolygon(p, kSquare, 0.5f, 0.0f, 4) == 3);
    const float halfW = 50.0f;
    BOOST_TEST(p[1].x == kSquareCentre.x, tt::tolerance(1e-4f));
    // Half value means angle 0, straight up. The tip lies 0.7 * 50 = 35 pixels above the centre,
    // at y = 35, since y grows downward.
    BOOST_TEST(p[1].y == kSquareCentre.y - 0.7f * halfW, tt::tolerance(1e-4f));
    BOOST_TEST(distance(p[0], p[1]) == 0.2f * halfW, tt::tolerance(1e-4f));
    BOOST_TEST(distance(p[2], p[1]) == 0.2f * halfW, tt::tolerance(1e-4f));
    // 30 degrees either side of the downward axis from the tip.
    BOOST_TEST(clockAngle(p[1], p[0]) == 150.0f, tt::tolerance(1e-3f));
    BOOST_TEST(clockAngle(p[1], p[2]) == -150.0f, tt::tolerance(1e-3f));
    BOOST_TEST(p[3].x == p[2].x);
    BOOST_TEST(p[3].y == p[2].y);

    RecordingContext context;
    tri.drawState(&context, kSquare, 0.5f, 0.0f, 1.0f, nullptr, nullptr);
    BOOST_TEST(context.calls.empty());  // no colour: nothing
    // The first override colour stands in for the empty slot, so the same shape now draws.
    tri.drawState(&context, kSquare, 0.5f, 0.0f, 1.0f, f.green, nullptr);
    BOOST_REQUIRE(context.all("fill").size() == 1u);
    BOOST_TEST(context.all("fill")[0]->points.size() == 3u);
    BOOST_TEST(context.all("fill")[0]->rgba[1] == 1.0f);
}

BOOST_AUTO_TEST_CASE(tickRing_fiveTicksNoDivisions_barsAtTheirAngles)
{
    ShapeFixture f;
    QZ_ShapeTickRing ring(nullptr, 0);
    ring.setColour(0, f.white);
    RecordingContext context;
    ring.drawState(&context, kSquare, 0.3f, 0.0f, 1.0f, nullptr, nullptr);
    const auto bars = context.all("fill");
    BOOST_REQUIRE(bars.size() == 5u);
    // The five ticks divide the 300 degrees between -150 and 150 into four steps of 75.
    const float expected[] = {-150.0f, -75.0f, 0.0f, 75.0f, 150.0f};
    for (int i = 0; i < 5; ++i)
    {
        const auto& pts = bars[std::size_t(i)]->points;
        BOOST_REQUIRE(pts.size() == 4u);
        // Points 0 and 1 form the inner end of a bar and points 2 and 3 the outer end. Their
        // midpoints lie on the bar's axis, which makes angle and radius independent of its width.
        const QZ_Point inner{(pts[0].x + pts[1].x) / 2, (pts[0].y + pts[1].y) / 2};
        const QZ_Point outer{(pts[2].x + pts[3].x) / 2, (pts[2].y + pts[3].y) / 2};
        BOOST_TEST(clockAngle(kSquareCentre, outer) == expected[i], tt::tolerance(1e-3f));
        // The radii are percentages of half the width: 50 percent gives 25 pixels and 70 percent
        // gives 35.
        BOOST_TEST(distance(kSquareCentre, inner) == 25.0f, tt::tolerance(1e-4f));
        BOOST_TEST(distance(kSquareCentre, outer) == 35.0f, tt::tolerance(1e-4f));
        BOOST_TEST(distance(pts[0], pts[1]) == 1.0f, tt::tolerance(1e-4f));  // 2 % of halfW
    }
    // Gradient positions run 0 .. 1 along the ring; the colour is the paint afterwards.
    const auto positions = context.all("gradient");
    BOOST_REQUIRE(positions.size() == 5u);
    BOOST_TEST(positions.front()->args[0] == 0.0f);
    BOOST_TEST(positions.back()->args[0] == 1.0f);
    // The ring paints through gradient colours, so the solid colour has to be set again for
    // whatever draws next.
    BOOST_TEST(context.getPaint() == f.white);
}

BOOST_AUTO_TEST_CASE(tickRing_oneDivision_nineMarksOddOnesShortAndThin)
{
    QZ_ShapeTickRing ring(nullptr, 0);
    QZ_Colour white(nullptr, "w", 0xffffffffu);
    ring.setColour(0, &white);
    // One division puts an extra mark between neighbouring ticks: (5 - 1) * (1 + 1) + 1 = 9 marks,
    // with the ticks on the even indices.
    ring.numDivs = 1.0f;
    ring.divLen = 50.0f;
    ring.divWidth = 50.0f;
    RecordingContext context;
    ring.drawState(&context, kSquare, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    const auto marks = context.all("fill");
    BOOST_REQUIRE(marks.size() == 9u);
    for (std::size_t i = 0; i < 9; ++i)
    {
        const auto& pts = marks[i]->points;
        const float width = distance(pts[0], pts[1]);
        // divWidth is a percentage of the tick's width, so 50 halves the 1-pixel bar to 0.5.
        BOOST_TEST(width == (i % 2 ? 0.5f : 1.0f), tt::tolerance(1e-4f));
    }
}

BOOST_AUTO_TEST_CASE(tickRing_dotShape_dotsOfTheOuterRadiusCentredOnTheInner)
{
    QZ_ShapeTickRing ring(nullptr, 0);
    QZ_Colour white(nullptr, "w", 0xffffffffu);
    ring.setColour(0, &white);
    // Switches the marks from bars to dots. The outer radius then means the size of a dot and no
    // longer a distance from the centre.
    ring.shape = 1.0f;
    ring.outerRadius = 10.0f;  // 5 pixels: 10 points
    RecordingContext context;
    ring.drawState(&context, kSquare, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    const auto dots = context.all("fill");
    BOOST_REQUIRE(dots.size() == 5u);
    const auto& pts = dots[2]->points;  // the mark at 0 degrees: straight up
    BOOST_REQUIRE(pts.size() == 10u);
    // The inner radius of 50 percent places the dot 25 pixels above the centre, at (60, 45).
    const QZ_Point dotCentre{kSquareCentre.x, kSquareCentre.y - 25.0f};
    for (const QZ_Point& p : pts)
        BOOST_TEST(distance(dotCentre, p) == 5.0f, tt::tolerance(1e-4f));
}

struct TickReadCase
{
    const char* property;
    const char* value;
    float numTicks;
    float numDivs;
};
std::ostream& operator<<(std::ostream& os, const TickReadCase& c)
{
    return os << c.property << "=" << c.value;
}
// Reading keeps numTicks within 2 to 100 and numDivs within 0 to 10. The parameter a row does not
// mention stays at its start value, 5 ticks or no divisions.
const TickReadCase kTickReads[] = {
    {"numTicks", "1", 2.0f, 0.0f},       {"numTicks", "0", 2.0f, 0.0f},   {"numTicks", "-7", 2.0f, 0.0f},
    {"numTicks", "1000000", 100.0f, 0.0f}, {"numTicks", "12", 12.0f, 0.0f}, {"numDivs", "-1", 5.0f, 0.0f},
    {"numDivs", "99999", 5.0f, 10.0f},   {"numDivs", "3", 5.0f, 3.0f},
};

BOOST_DATA_TEST_CASE(tickRing_markCountsFromSkinText_areKeptDrawable, bdata::make(kTickReads), c)
{
    QZ_ShapeTickRing ring(nullptr, 0);
    ring.setProperty(c.property, 0, c.value);
    BOOST_TEST(ring.numTicks == c.numTicks);
    BOOST_TEST(ring.numDivs == c.numDivs);
    QZ_Colour white(nullptr, "w", 0xffffffffu);
    ring.setColour(0, &white);
    RecordingContext context;
    ring.drawState(&context, kSquare, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    // The gaps between the ticks times the marks per gap, plus the closing tick. Five ticks with
    // 10 divisions make 4 * 11 + 1 = 45.
    const int marks = (int(c.numTicks) - 1) * (int(c.numDivs) + 1) + 1;
    BOOST_TEST(context.all("fill").size() == std::size_t(marks));
    // Gradient positions divide by the number of marks less one. A single mark would divide by
    // zero, so the positions have to stay finite.
    for (const DrawCall* g : context.all("gradient"))
        BOOST_TEST(std::isfinite(g->args[0]));
}

BOOST_AUTO_TEST_CASE(tickRing_singleTickSetDirectly_drawsAsTwo)
{
    QZ_ShapeTickRing ring(nullptr, 0);
    QZ_Colour white(nullptr, "w", 0xffffffffu);
    ring.setColour(0, &white);
    // Writing the member bypasses the limit applied to skin text, so drawing needs its own lower
    // bound of two ticks.
    ring.numTicks = 1.0f;
    RecordingContext context;
    ring.drawState(&context, kSquare, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    BOOST_TEST(context.all("fill").size() == 2u);
}

struct CircColourCase
{
    float value;
    float red, green;
};
std::ostream& operator<<(std::ostream& os, const CircColourCase& c)
{
    return os << c.value;
}
// The lower half of the value range blends slot 0 into slot 1 and the upper half slot 1 into slot
// 2. At 0.25 that is half red and half green.
const CircColourCase kCircColours[] = {
    {0.0f, 1.0f, 0.0f}, {0.25f, 0.5f, 0.5f}, {0.5f, 0.0f, 1.0f}, {0.75f, 0.0f, 0.5f}, {1.0f, 0.0f, 0.0f},
};

BOOST_DATA_TEST_CASE(circ_arcColourRunsThroughItsThreeSlots, bdata::make(kCircColours), c)
{
    ShapeFixture f;
    QZ_ShapeCirc circ(nullptr, 0);
    circ.setColour(0, f.red);
    circ.setColour(1, f.green);
    circ.setColour(2, f.blue);
    RecordingContext context;
    circ.drawState(&context, kSquare, c.value, 0.0f, 1.0f, nullptr, nullptr);
    const auto arcs = context.all("fillArc");
    BOOST_REQUIRE(arcs.size() == 1u);
    BOOST_TEST(arcs[0]->rgba[0] == c.red, tt::tolerance(1e-6f));
    BOOST_TEST(arcs[0]->rgba[1] == c.green, tt::tolerance(1e-6f));
    // The two blend weights add up to 1, so whatever red and green leave over must be blue. At
    // 0.75 that is 1 - 0 - 0.5 = 0.5.
    BOOST_TEST(arcs[0]->rgba[2] == 1.0f - c.red - c.green, tt::tolerance(1e-6f));
}

BOOST_AUTO_TEST_CASE(circ_startsWithTheDefaultCircColoursOfTheSkin)
{
    ShapeFixture f;
    // The colours must exist before the shape is made, because it looks them up while being
    // constructed. The names count from 1 and the slots from 0, so defaultCirc2 belongs in slot 1.
    QZ_Colour* second = f.colour("defaultCirc2", 0x123456ffu);
    QZ_Colour* ninth = f.colour("defaultCirc9", 0x654321ffu);
    auto* circ = f.adopt(new QZ_ShapeCirc(&f.viewMan, 0));
    // No defaultCirc1 was added, so this slot stays empty without disturbing the others.
    BOOST_TEST(circ->getColour(0) == nullptr);
    BOOST_TEST(circ->getColour(1) == second);
    BOOST_TEST(circ->getColour(8) == ninth);
}

BOOST_AUTO_TEST_CASE(circ_withoutColours_fillsItsSectorOpaqueBlack)
{
    QZ_ShapeCirc circ(nullptr, 0);
    RecordingContext context;
    circ.drawState(&context, kSquare, 0.3f, 0.0f, 1.0f, nullptr, nullptr);
    // Where the rotate tri and the rounded rect draw nothing without a colour, this kind falls
    // back to opaque black. Exactly one call also means that the pointer line is left out.
    BOOST_REQUIRE(context.calls.size() == 1u);
    const DrawCall& arc = context.calls[0];
    BOOST_TEST(arc.op == "fillArc");
    BOOST_TEST((arc.rgba[0] == 0.0f && arc.rgba[1] == 0.0f && arc.rgba[2] == 0.0f && arc.rgba[3] == 1.0f));
}

BOOST_AUTO_TEST_CASE(circ_negativeArc_sortsTheSectorButKeepsThePointerAtTheEnd)
{
    ShapeFixture f;
    QZ_ShapeCirc circ(nullptr, 0);
    circ.setColour(3, f.white);
    // Both ends of the value range get the same start and arc, so the value passed to drawState
    // has no influence on the sector.
    circ.arc0 = -90.0f;
    circ.arc1 = -90.0f;
    circ.startAngle0 = circ.startAngle1 = 0.0f;
    RecordingContext context;
    circ.drawState(&context, kSquare, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    const auto arcs = context.all("fillArc");
    BOOST_REQUIRE(arcs.size() == 1u);
    // The arc runs from 0 back to -90, but the fill receives its angles in ascending order, so the
    // two are swapped.
    BOOST_TEST(arcs[0]->args[2] == -90.0f);
    BOOST_TEST(arcs[0]->args[3] == 0.0f);
    BOOST_TEST(arcs[0]->args[0] == 40.0f, tt::tolerance(1e-5f));  // 0.4 of min(w, h)
    const auto lines = context.all("drawLine");
    BOOST_REQUIRE(lines.size() == 1u);
    // At -90 degrees: the 9 o'clock side.
    BOOST_TEST(lines[0]->points[1].x == kSquareCentre.x - 40.0f, tt::tolerance(1e-4f));
    BOOST_TEST(lines[0]->points[1].y == kSquareCentre.y, tt::tolerance(1e-4f));
    BOOST_TEST(lines[0]->args[0] == 1.0f);
}

BOOST_AUTO_TEST_CASE(circ_skinLines_writeAndReadAnglesAndRadii)
{
    ShapeFixture f;
    auto* circ = f.adopt(new QZ_ShapeCirc(&f.viewMan, 0));
    circ->setName("c");
    const std::string text = skinText(*circ);
    // Angles are grouped first and radii second, with the id selecting the field: the reads below
    // show that angles 3 is arc1 and radius 1 is outerRadius0. Changing this numbering would break
    // existing skin text.
    const char* expected =
        "\nGR_PROPERTY graphic='c' name='angles' id='0' value='-135.00'"
        "\nGR_PROPERTY graphic='c' name='angles' id='1' value='1.00'"
        "\nGR_PROPERTY graphic='c' name='angles' id='2' value='-135.00'"
        "\nGR_PROPERTY graphic='c' name='angles' id='3' value='270.00'"
        "\nGR_PROPERTY graphic='c' name='radius' id='0' value='0.40'"
        "\nGR_PROPERTY graphic='c' name='radius' id='1' value='0.40'"
        "\nGR_PROPERTY graphic='c' name='radius' id='2' value='0.45'"
        "\nGR_PROPERTY graphic='c' name='radius' id='3' value='0.45'";
    BOOST_TEST(text.find(expected) != std::string::npos);
    circ->setProperty("angles", 3, "100");
    circ->setProperty("radius", 1, "0.3");
    // There are four radii, so id 4 must be ignored. The last check confirms that innerRadius1
    // next to it kept its 0.45.
    circ->setProperty("radius", 4, "9");
    // Unreadable text becomes 0 and replaces the -135 that was there.
    circ->setProperty("angles", 0, "junk");
    BOOST_TEST(circ->arc1 == 100.0f);
    BOOST_TEST(circ->outerRadius0 == 0.3f);
    BOOST_TEST(circ->startAngle0 == 0.0f);
    BOOST_TEST(circ->innerRadius1 == 0.45f);
}

struct CircNudgeCase
{
    int index;
    float delta;
    // Fetches the member that the index should have changed, which lets rows for different fields
    // share one test body.
    std::function<float(const QZ_ShapeCirc&)> field;
    float expected;
    const char* text;
};
std::ostream& operator<<(std::ostream& os, const CircNudgeCase& c)
{
    return os << c.index << " by " << c.delta;
}
// A radius is limited by its partner: the inner one stops at the outer 0.4, and the outer one
// stops at the inner 0.4 going down and at 0.499 going up, shown as 0.50. The indices follow the
// editor's list, which mixes angles and radii and so differs from the ids in skin text.
const CircNudgeCase kCircNudges[] = {
    {0, 1000.0f, [](const QZ_ShapeCirc& s) { return s.startAngle0; }, 360.0f, "minAngleStart: 360.00"},
    {1, -1000.0f, [](const QZ_ShapeCirc& s) { return s.arc0; }, -359.0f, "minAngleArc: -359.00"},
    {2, 10.0f, [](const QZ_ShapeCirc& s) { return s.innerRadius0; }, 0.4f, "minRadiusInner: 0.40"},
    {3, 10.0f, [](const QZ_ShapeCirc& s) { return s.outerRadius0; }, 0.499f, "minRadiusOuter: 0.50"},
    {3, -10.0f, [](const QZ_ShapeCirc& s) { return s.outerRadius0; }, 0.4f, "minRadiusOuter: 0.40"},
    {6, -100.0f, [](const QZ_ShapeCirc& s) { return s.innerRadius1; }, 0.0f, "maxRadiusInner: 0.00"},
    {5, 2.0f, [](const QZ_ShapeCirc& s) { return s.arc1; }, 272.0f, "maxAngleArc: 272.00"},
};

BOOST_DATA_TEST_CASE(circ_nudge_limitsAndShowsOnTheInfoLine, bdata::make(kCircNudges), c)
{
    ShapeFixture f;
    auto* circ = f.adopt(new QZ_ShapeCirc(&f.viewMan, 0));
    circ->nudgeParameter(c.index, c.delta);
    BOOST_TEST(c.field(*circ) == c.expected);
    const QZ_ViewInfoLine* line = f.viewMan.getInfoLine(1);
    BOOST_TEST(line->source == static_cast<const void*>(circ));
    BOOST_TEST(line->title == std::string("CircParam"));
    BOOST_TEST(line->text == std::string(c.text));
    // Nudging fills in the line but does not show it; making it visible is left to others.
    BOOST_TEST(!line->visible);
    BOOST_TEST(f.listener.changes == 1);
}

BOOST_AUTO_TEST_CASE(circ_nudgeOutsideTheList_changesNothingButStillAnnounces)
{
    ShapeFixture f;
    auto* circ = f.adopt(new QZ_ShapeCirc(&f.viewMan, 0));
    // With eight parameters, 8 is the first index past the list.
    circ->nudgeParameter(8, 5.0f);
    BOOST_TEST(f.viewMan.getInfoLine(1)->text == std::string());
    BOOST_TEST(f.listener.changes == 1);
    BOOST_TEST(circ->arc1 == 270.0f);
}

BOOST_DATA_TEST_CASE(star_withoutCornerRadius_isARegularPolygonOnHalfW, bdata::make({3, 5, 8, 23}), edges)
{
    ShapeFixture f;
    QZ_ShapeStar star(nullptr, 0);
    // The count is stored as a float like the other parameters, so the integer from the dataset is
    // converted.
    star.numEdges = float(edges);
    star.setColour(0, f.red);
    RecordingContext context;
    star.drawState(&context, kSquare, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    const auto fills = context.all("fill");
    BOOST_REQUIRE(fills.size() == 1u);
    const auto& pts = fills[0]->points;
    BOOST_REQUIRE(pts.size() == std::size_t(edges));
    const float side = distance(pts[0], pts[1]);
    for (int i = 0; i < edges; ++i)
    {
        BOOST_TEST(distance(kSquareCentre, pts[std::size_t(i)]) == 50.0f, tt::tolerance(1e-4f));
        // Equal distance from the centre does not make the polygon regular, so the sides are
        // compared too. The modulo includes the side that closes it.
        BOOST_TEST(distance(pts[std::size_t(i)], pts[std::size_t((i + 1) % edges)]) == side, tt::tolerance(1e-3f));
    }
    // Rotation 0: vertex 0 at 3 o'clock.
    BOOST_TEST(pts[0].x == kSquareCentre.x + 50.0f, tt::tolerance(1e-5f));
    BOOST_TEST(context.all("stroke").empty());  // no outline colour
}

BOOST_AUTO_TEST_CASE(star_cornersAndBows_pointCountsAndOutline)
{
    ShapeFixture f;
    QZ_ShapeStar star(nullptr, 0);
    star.setColour(0, f.red);
    star.setColour(1, f.white);
    star.outlineWidth = 3.0f;
    star.cornerRadius = 10.0f;  // 5 pixels: 5 points per corner
    RecordingContext context;
    star.drawState(&context, kSquare, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    // Five corners of 5 points each. The radius is a percentage of half the width, so 10 means 5
    // pixels.
    BOOST_TEST(context.all("fill")[0]->points.size() == 25u);
    const auto strokes = context.all("stroke");
    BOOST_REQUIRE(strokes.size() == 1u);
    BOOST_TEST(strokes[0]->closed);
    BOOST_TEST(strokes[0]->args[0] == 3.0f);
    BOOST_TEST(strokes[0]->rgba[0] == 1.0f);
    // Corner points stay within the circle of radius halfW.
    for (const QZ_Point& p : strokes[0]->points)
        BOOST_TEST(distance(kSquareCentre, p) <= 50.0f + 1e-3f);

    star.edgeBow = 20.0f;  // bow 1.2: corners of trunc(5 * 1.2) = 6 points plus bows of 6
    // A fresh context keeps the fill of the first drawing out of the count below.
    RecordingContext bowed;
    star.drawState(&bowed, kSquare, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    BOOST_TEST(bowed.all("fill")[0]->points.size() == 5u * 12u);
}

BOOST_AUTO_TEST_CASE(star_smallCornerRadius_givesSharpCorners)
{
    QZ_ShapeStar star(nullptr, 0);
    QZ_Colour red(nullptr, "r", 0xff0000ffu);
    star.setColour(0, &red);
    // Too small for a visible rounding, so each corner collapses to one point and five edges give
    // five points.
    star.cornerRadius = 3.0f;  // 1.5 pixels on a 100-wide star
    RecordingContext context;
    star.drawState(&context, kSquare, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    BOOST_TEST(context.all("fill")[0]->points.size() == 5u);
}

BOOST_AUTO_TEST_CASE(star_valuePolygon_onlyWhenItFits)
{
    QZ_ShapeStar star(nullptr, 0);
    QZ_Point points[QZ_ShapePaths::kStarBufferPoints];
    BOOST_TEST(star.getValuePolygon(points, kSquare, 0.0f, 0.0f, 6) == 5);
    // Room for exactly five points is still refused: the limit has to exceed the number of points.
    // A polygon that does not fit gives 0, not a shortened outline.
    BOOST_TEST(star.getValuePolygon(points, kSquare, 0.0f, 0.0f, 5) == 0);
    BOOST_TEST(star.getValuePolygon(points, kSquare, 0.0f, 0.0f, 4) == 0);
}

BOOST_AUTO_TEST_CASE(star_rotationFollowsTheValue)
{
    QZ_ShapeStar star(nullptr, 0);
    star.maxAngle = 90.0f;
    QZ_Point points[8];
    // minAngle is 0 at the start, so the full value of 1 turns the star by the whole maxAngle.
    BOOST_REQUIRE(star.getValuePolygon(points, kSquare, 1.0f, 0.0f, 8) == 5);
    // 90 degrees turns vertex 0 from 3 o'clock to 6 o'clock (y grows downward).
    BOOST_TEST(points[0].x == kSquareCentre.x, tt::tolerance(1e-4f));
    BOOST_TEST(points[0].y == kSquareCentre.y + 50.0f, tt::tolerance(1e-4f));
}

struct StarReadCase
{
    const char* value;
    float numEdges;
};
std::ostream& operator<<(std::ostream& os, const StarReadCase& c)
{
    return os << c.value;
}
// Counts are kept within 3 to 30. Text that is not a number reads as 0 and is then raised to 3
// like any other small count.
const StarReadCase kStarReads[] = {{"0", 3.0f}, {"2", 3.0f}, {"-5", 3.0f}, {"junk", 3.0f},
                                   {"30", 30.0f}, {"31", 30.0f}, {"1000", 30.0f}, {"7", 7.0f}};

BOOST_DATA_TEST_CASE(star_edgeCountFromSkinText_isKeptToTheBuffer, bdata::make(kStarReads), c)
{
    QZ_ShapeStar star(nullptr, 0);
    star.setProperty("numEdges", 0, c.value);
    BOOST_TEST(star.numEdges == c.numEdges);
    // Corners, bows and a 400-pixel square push the points per edge up, so the edge limit is
    // tested where the buffer is closest to full.
    star.setProperty("cornerRadius", 0, "50");
    star.setProperty("edgeBow", 0, "100");
    QZ_Colour red(nullptr, "r", 0xff0000ffu);
    star.setColour(0, &red);
    RecordingContext context;
    star.drawState(&context, QZ_Rect{0, 0, 400, 400}, 0.0f, 0.0f, 1.0f, nullptr, nullptr);
    BOOST_TEST(context.all("fill")[0]->points.size() <= std::size_t(QZ_ShapePaths::kStarBufferPoints));
}

BOOST_AUTO_TEST_CASE(star_skinLinesAndNudging)
{
    ShapeFixture f;
    auto* star = f.adopt(new QZ_ShapeStar(&f.viewMan, 0));
    star->setName("s");
    // Skin text calls this parameter outlineWidth while the info line shows it as outline. Only
    // the first name may be accepted on reading, or the next line would set 9.
    star->setProperty("outlineWidth", 0, "2.5");
    star->setProperty("outline", 0, "9");  // the editor's name is not a skin name
    BOOST_TEST(star->outlineWidth == 2.5f);
    const std::string text = skinText(*star);
    BOOST_TEST(text.find("\nGR_PROPERTY graphic='s' name='minAngle' id='0' value='0.00'"
                         "\nGR_PROPERTY graphic='s' name='maxAngle' id='0' value='0.00'"
                         "\nGR_PROPERTY graphic='s' name='numEdges' id='0' value='5.00'"
                         "\nGR_PROPERTY graphic='s' name='cornerRadius' id='0' value='0.00'"
                         "\nGR_PROPERTY graphic='s' name='edgeBow' id='0' value='0.00'"
                         "\nGR_PROPERTY graphic='s' name='outlineWidth' id='0' value='2.50'") != std::string::npos);
    star->nudgeParameter(2, 100.0f);
    // Nudging stops at 23 edges although skin text may set up to 30, so the two routes have
    // separate limits.
    BOOST_TEST(star->numEdges == 23.0f);
    BOOST_TEST(f.viewMan.getInfoLine(1)->title == std::string("RRParam"));
    BOOST_TEST(f.viewMan.getInfoLine(1)->text == std::string("numEdges: 23.00"));
    star->nudgeParameter(5, -4.0f);
    // 2.5 - 4 would be negative, so the width stops at 0.
    BOOST_TEST(star->outlineWidth == 0.0f);
    BOOST_TEST(f.viewMan.getInfoLine(1)->text == std::string("outline: 0.00"));
    // Just the two nudges count; setting the name and the properties announced nothing.
    BOOST_TEST(f.listener.changes == 2);
}

// Covers both sides of the valid 3 to 30. The path function refuses such counts itself, so a
// caller that skips the parameter limits still cannot overrun the buffer.
BOOST_DATA_TEST_CASE(makeStarPath_edgeCountsOutsideTheBuffer_giveNoPoints, bdata::make({0, 1, 2, 31, -4}), n)
{
    QZ_Point points[QZ_ShapePaths::kStarBufferPoints];
    BOOST_TEST(makeStarPath(points, 0, 0, 50, 20, 2.0f, 0, n) == 0);
}

BOOST_AUTO_TEST_CASE(makeStarPath_thirtyEdgesWithFullCornersAndBows_fillsTheBufferExactly)
{
    QZ_Point points[QZ_ShapePaths::kStarBufferPoints];
    // 600 points over 30 edges is 20 per edge, corner and bow together. The radius of 50 would ask
    // for more, so the points per corner must be capped for this to hold.
    BOOST_TEST(makeStarPath(points, 0, 0, 200, 50, 2.0f, 0, 30) == 600);
}

BOOST_AUTO_TEST_SUITE_END()
