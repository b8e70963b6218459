// The radius dial: the ball's polar place, grabbing, angle drags, sensitivity, meters and menus.
#include "ControlsFixture.h"
#include "RecordingContext.h"
#include "SizedTestGraphic.h"
#include "QZ_View_RadiusDial.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>
#include <vector>

using ControlsTest::Editor;

namespace
{
// A radius dial at (0, 0, 64, 64) on "Pan" "Ang" and "Rad" (0..100 each) and their meters,
// with a 16 x 16 ball unless told otherwise.
struct DialEditor : Editor
{
    QZ_View_RadiusDial* dial = nullptr;
    SizedTestGraphic* ball = nullptr;
    SizedTestGraphic* meter = nullptr;
    int angle = -1, radius = -1, angleMeter = -1, radiusMeter = -1;

    // A ballSize of 0 leaves the dial without a ball graphic, so a press cannot grab one and turns
    // the angle. An angleMaximum of 0 gives the angle an empty range.
    explicit DialEditor(float ballSize = 16.0f, float angleMaximum = 100.0f)
    {
        angle = fake.addParameter("Pan", "Ang", 12.5f, k_float, 0.0f, angleMaximum);
        radius = fake.addParameter("Pan", "Rad", 0.0f, k_float, 0.0f, 100.0f);
        angleMeter = fake.addParameter("Pan", "AngM", 0.0f, k_meter, 0.0f, 100.0f);
        radiusMeter = fake.addParameter("Pan", "RadM", 0.0f, k_meter, 0.0f, 100.0f);
        for (int i : {angle, radius})
            fake.parameters[std::size_t(i)].curve = 0.5f;
        // The dial is built from skin lines, so its ports are connected by name. The tests then
        // address them by number: 0 angle, 1 radius, 2 angle meter, 3 radius meter.
        run("CONTROL type='RadiusDial' name='Dial' bounds='0 0 64 64' parent='root'\n"
            "PARAMETER control='Dial' port='RadiusDial Angle' module='Pan' parameter='Ang'\n"
            "PARAMETER control='Dial' port='RadiusDial Radius' module='Pan' parameter='Rad'\n"
            "PARAMETER control='Dial' port='RadiusDial AngleMeter' module='Pan' parameter='AngM'\n"
            "PARAMETER control='Dial' port='RadiusDial RadiusMeter' module='Pan' parameter='RadM'\n");
        dial = find<QZ_View_RadiusDial>("Dial");
        // The lines below use the pointer, so a failed lookup has to end the test here.
        BOOST_REQUIRE(dial);
        dial->setEditMode(false);
        if (ballSize > 0.0f)
        {
            ball = new SizedTestGraphic(&viewMan, "ball", ballSize, ballSize);
            viewMan.addGraphic(ball);
            dial->setGraphicByName(ball, "RadiusDialBall");
        }
        meter = new SizedTestGraphic(&viewMan, "meter", 8, 8);
        viewMan.addGraphic(meter);
        dial->setGraphicByName(meter, "RadiusDialMeter");
    }
    // Stores the value in the fake and passes its address to the dial, so that both agree. Tests
    // of the timer write to the fake alone.
    void set(int port, int id, float v)
    {
        fake.value(id) = v;
        dial->setParameterValue(port, &fake.value(id));
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_View_RadiusDialSuite)

struct PlaceRow
{
    // Angle and radius go in; x and y are the expected top left corner of the 16 pixel ball, not
    // its centre.
    float angle, radius, x, y;
};
// 24 px of travel: 16.97 = 24 x sin 45 degrees.
const PlaceRow kPlaceRows[] = {
    {0, 100, 7.03f, 7.03f}, {25, 100, 40.97f, 7.03f}, {50, 100, 40.97f, 40.97f}, {75, 100, 7.03f, 40.97f},
    {100, 100, 7.03f, 7.03f}, {12.5f, 50, 24, 12}, {37.5f, 50, 36, 24}, {30, 0, 24, 24},
};
std::ostream& operator<<(std::ostream& out, const PlaceRow& row)
{
    return out << row.angle << "/" << row.radius;
}

BOOST_DATA_TEST_CASE(ball_sitsAtItsPolarPlace, boost::unit_test::data::make(kPlaceRows), r)
{
    DialEditor editor;
    editor.set(0, editor.angle, r.angle);
    editor.set(1, editor.radius, r.radius);
    // Angle 0 points to the upper left and the range of 100 makes one clockwise turn: 12.5 is
    // straight up, 37.5 right. At 12.5 and radius 50 the ball moves 12 of its 24 pixels up from
    // (24, 24) to (24, 12). At radius 0 the angle has no effect.
    const QZ_Rect placed = editor.dial->placeGraphic(16, 16, r.angle, r.radius);
    // The tolerance is relative: 0.01 allows one percent, about 0.07 pixels at 7.03.
    BOOST_TEST(placed.x == r.x, boost::test_tools::tolerance(0.01f));
    BOOST_TEST(placed.y == r.y, boost::test_tools::tolerance(0.01f));
    RecordingContext context;
    // Drops what was recorded before, so that the count below belongs to this one draw.
    editor.ball->draws.clear();
    editor.dial->draw(&context);
    BOOST_REQUIRE(editor.ball->draws.size() == 1u);
    BOOST_TEST(editor.ball->values[0] == 1.0f);
}

BOOST_AUTO_TEST_CASE(meter_isDrawnUnderTheBallAtTheEnginesPlace)
{
    DialEditor editor;
    // The ball's own angle and radius stay at 12.5 and 0, so a meter drawn from the wrong pair of
    // ports would land elsewhere.
    editor.set(2, editor.angleMeter, 25.0f);
    editor.set(3, editor.radiusMeter, 100.0f);
    RecordingContext context;
    std::vector<std::string> order;
    editor.dial->draw(&context);
    BOOST_REQUIRE(editor.meter->draws.size() == 1u);
    // 8 x 8 meter: 28 px of travel, centred at 28.
    const QZ_Rect expected = editor.dial->placeGraphic(8, 8, 25.0f, 100.0f);
    BOOST_TEST(editor.meter->draws[0] == RecordingContext::rectText(&expected));
    // Reading 25 of 100 points to the upper right, and 28 x sin 45 degrees is 19.80 pixels to the
    // right of the centred place.
    BOOST_TEST(expected.x == 28.0f + 19.80f, boost::test_tools::tolerance(0.01f));
}

struct GrabRow
{
    // The pointer's target and the angle and radius expected from it.
    float toX, toY, angle, radius;
};
// The dial's centre is (32, 32) and the 16 pixel ball has 24 pixels of travel. A pointer at (32,
// 20) is 12 pixels up, which is radius 50 at angle 12.5. At (32, -40) it is 72 pixels away and the
// radius stops at 100.
const GrabRow kGrabRows[] = {
    {32, 20, 12.5f, 50}, {32, -40, 12.5f, 100}, {44, 32, 37.5f, 50}, {32, 44, 62.5f, 50}, {20, 32, 87.5f, 50},
};
std::ostream& operator<<(std::ostream& out, const GrabRow& row)
{
    return out << row.toX << "," << row.toY;
}

BOOST_DATA_TEST_CASE(grabbedBall_followsThePointer, boost::unit_test::data::make(kGrabRows), r)
{
    DialEditor editor;
    // The radius starts at 0, so the ball covers 24 to 40 on both axes and the press at the centre
    // grabs it.
    BOOST_TEST(editor.dial->mouseDown(QZ_Point{32, 32}, 0));
    BOOST_TEST(editor.dial->isBallGrabbed());
    editor.dial->mouseDrag(QZ_Point{r.toX, r.toY});
    editor.dial->mouseUp(QZ_Point{r.toX, r.toY});
    BOOST_TEST(editor.fake.value(editor.angle) == r.angle, boost::test_tools::tolerance(0.01f));
    BOOST_TEST(editor.fake.value(editor.radius) == r.radius, boost::test_tools::tolerance(0.01f));
}

BOOST_AUTO_TEST_CASE(ballAsWideAsTheDial_staysAtTheCentre)
{
    // A 64 pixel ball in a 64 pixel dial has (64 - 64) / 2 = 0 pixels of travel, so a distance
    // cannot be divided by it and the radius has to stay 0. The drag goes straight up, which is
    // the direction of the starting angle 12.5.
    DialEditor editor(64.0f);
    BOOST_TEST(editor.dial->mouseDown(QZ_Point{32, 32}, 0));
    editor.dial->mouseDrag(QZ_Point{32, 10});
    BOOST_TEST(editor.fake.value(editor.radius) == 0.0f);
    BOOST_TEST(editor.fake.value(editor.angle) == 12.5f, boost::test_tools::tolerance(0.01f));
}

struct TurnRow
{
    // Positive pixels mean a drag upwards.
    float start, pixels, expected;
};
// A pixel is worth half a unit. 80 + 30 = 110 wraps to 10, and 20 - 250 = -230 needs three turns
// to reach 70. The maximum itself is kept: 0 + 200 wraps once and ends at 100, not at 0, and 99 +
// 1 stays 100.
const TurnRow kTurnRows[] = {
    {80, 60, 10}, {10, -40, 90}, {50, 20, 60}, {0, 400, 100}, {20, -500, 70}, {99, 2, 100},
};
std::ostream& operator<<(std::ostream& out, const TurnRow& row)
{
    return out << row.start << " by " << row.pixels;
}

BOOST_DATA_TEST_CASE(angleDrag_wrapsAround, boost::unit_test::data::make(kTurnRows), r)
{
    DialEditor editor(0.0f);
    editor.set(0, editor.angle, r.start);
    BOOST_TEST(editor.dial->mouseDown(QZ_Point{32, 100}, 0));
    BOOST_TEST(!editor.dial->isBallGrabbed());
    editor.dial->mouseDrag(QZ_Point{32, 100 - r.pixels});
    BOOST_TEST(editor.fake.value(editor.angle) == r.expected, boost::test_tools::tolerance(0.01f));
}

BOOST_AUTO_TEST_CASE(pressBesideTheBall_turnsTheAngle)
{
    DialEditor editor;
    editor.set(0, editor.angle, 40.0f);
    // The ball rests at the centre, so the corner (2, 60) misses it. Ten pixels upwards then add 5
    // to the angle, and the radius must not move.
    editor.dial->mouseDown(QZ_Point{2, 60}, 0);
    BOOST_TEST(!editor.dial->isBallGrabbed());
    editor.dial->mouseDrag(QZ_Point{2, 50});
    BOOST_TEST(editor.fake.value(editor.angle) == 45.0f);
    BOOST_TEST(editor.fake.value(editor.radius) == 0.0f);
}

BOOST_AUTO_TEST_CASE(angleMaximumOfZero_doesNotHangTheDrag)
{
    // Wrapping by steps of the range would never end with a range of 0. The drag has to return,
    // and the draw must still place the meter although the angle has no range to be divided by.
    DialEditor editor(0.0f, 0.0f);
    editor.dial->mouseDown(QZ_Point{32, 100}, 0);
    editor.dial->mouseDrag(QZ_Point{32, 40});
    editor.dial->mouseUp(QZ_Point{32, 40});
    RecordingContext context;
    editor.dial->draw(&context);
    BOOST_TEST(editor.meter->draws.size() == 1u);
}

struct SensitivityRow
{
    float maximum, sensitivity;
};
// The maximum of the angle alone picks the sensitivity here; no flag is passed to the parameter.
// The rows fix one value for each size of range but not the exact limits between them.
const SensitivityRow kSensitivityRows[] = {{360, 4}, {200, 3}, {150, 2}, {100, 1}, {50, 0.4f}, {10, 0.2f}, {5, 0.04f}};
std::ostream& operator<<(std::ostream& out, const SensitivityRow& row)
{
    return out << row.maximum;
}

BOOST_DATA_TEST_CASE(sensitivity_followsTheAngleRange, boost::unit_test::data::make(kSensitivityRows), r)
{
    DialEditor editor(16.0f, r.maximum);
    BOOST_TEST(editor.dial->getSensitivity() == r.sensitivity);
}

BOOST_AUTO_TEST_CASE(timer_redrawsMetersOnlyOnVisibleChanges)
{
    DialEditor editor;
    // Written to the fake only, so the dial can learn of the change from its timer alone. The
    // angle meter ignores a change of 0.005 and takes 0.02; the radius meter is much coarser,
    // ignoring 1.0 and taking 1.5.
    editor.fake.value(editor.angleMeter) = 0.005f;
    editor.fake.value(editor.radiusMeter) = 1.0f;
    editor.dial->timer();
    BOOST_TEST(editor.dial->getAngleMeter() == 0.0f);
    BOOST_TEST(editor.dial->getRadiusMeter() == 0.0f);
    editor.fake.value(editor.angleMeter) = 0.02f;
    editor.fake.value(editor.radiusMeter) = 1.5f;
    editor.dial->timer();
    BOOST_TEST(editor.dial->getAngleMeter() == 0.02f);
    BOOST_TEST(editor.dial->getRadiusMeter() == 1.5f);
}

BOOST_AUTO_TEST_CASE(contextClick_opensThePlayMenu_wheelIsIgnored)
{
    DialEditor editor;
    // The press is refused, yet the dial has become the target of the menu. A caller cannot read
    // false as "nothing happened".
    BOOST_TEST(!editor.dial->mouseDown(QZ_Point{32, 32}, 2));
    BOOST_TEST(editor.viewMan.getMenuTarget() == editor.dial);
    const float before = editor.fake.value(editor.angle);
    editor.dial->mouseWheel(3.0f, 0);
    BOOST_TEST(editor.fake.value(editor.angle) == before);
    BOOST_TEST(editor.dial->hasTimer());
}

BOOST_AUTO_TEST_SUITE_END()
