// Lights: position from bounds and offsets, prepare (colour and exponent factor) through the
// context's light list, hard shadows, soft shadows by size, the sampled variant.
#include "LightingTestSupport.h"
#include "QZ_Context.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

namespace bdata = boost::unit_test::data;

namespace
{
// A sphere of radius 10 centred at (50, 50, 10): bounds 40 wide, radius 0.25 of the width.
TestPrimitive* makeBall(QZ_ViewMan* viewMan)
{
    // The centre is 30 + 40 / 2 = 50 on both axes, and the radius 0.25 * 40 = 10. With its centre
    // at height 10, the ball rests on the ground and its top is at 20.
    auto* ball = new TestPrimitive(viewMan, QZ_Rect{30, 30, 40, 40});
    ball->baseShape = QZ_ViewPrimitive::kSphere;
    ball->radius = 0.25f;
    ball->extrusion = 10.0f;
    // Has to follow the assignments, because it derives the shape used by the ray tests from these
    // fields. The caller deletes the ball.
    ball->prepare();
    return ball;
}

// The expected value is the intensity at brightness 2, so 2 means fully lit, and 0 means that
// illuminate must also return false.
struct SoftRow
{
    float size;
    bool occluded;
    float expected;
};
std::ostream& operator<<(std::ostream& os, const SoftRow& row)
{
    return os << "size " << row.size << (row.occluded ? " occluded" : " clear");
}
// The values follow brightness * (1 + v) / 2 with v limited to -1..1. Size 4 gives v = -15.625 /
// 16 = -0.9765625 and so 0.0234375; size 2 gives about -3.9, limited to -1, and so 0. Size 40
// without an occluder gives 0.625 and so 1.625.
const SoftRow kSoftRows[] = {
    // Through the ball's centre the ray runs 10 inside it; the hit lies 80 from the light,
    // the point 100: v = 1.5625 * -10 / size².
    {1.0f, false, 2.0f}, {1.0f, true, 0.0f},       {2.0f, true, 0.0f},
    {4.0f, false, 2.0f}, {4.0f, true, 0.0234375f}, {31.0f, false, 2.0f},
    // Without occluders v = 1000 / size², limited to 1.
    {40.0f, false, 1.625f},
};
} // namespace

BOOST_AUTO_TEST_SUITE(view_light)

BOOST_AUTO_TEST_CASE(position_followsBoundsAndSquaredOffsets)
{
    // The bounds' centre is (120, 60). Offsets are squared but keep their sign: 3 adds 9, -2 takes
    // away 4, and 5 gives the height 25.
    LightingViewMan v;
    TestLight light(&v.viewMan, QZ_Rect{100, 50, 40, 20});
    light.x = 3;
    light.y = -2;
    light.z = 5;
    BOOST_TEST(nearPoint(light.computePosition(), 129, 56, 25));
}

BOOST_AUTO_TEST_CASE(newLight_hasItsTypeNameAndSlot)
{
    LightingViewMan v;
    QZ_ViewLight light(&v.viewMan, QZ_Rect{0, 0, 128, 32});
    BOOST_TEST(std::string(light.getName()).rfind("ViewLight ", 0) == 0);
    BOOST_TEST(std::string(light.getColourName(0)) == "Light");
    BOOST_TEST(QZ_ViewLight::isLight(&light));
    BOOST_TEST((light.getFlags() & 0x10000u) != 0u);
}

// The factor halves with each unit of softness: 2 to the power of -2 is 0.25. All four are exact
// powers of two, so the check needs no tolerance.
BOOST_DATA_TEST_CASE(prepare_setsTheExponentFactorFromSoftness,
                     bdata::make({0.0f, 1.0f, 2.0f, 10.0f}) ^ bdata::make({1.0f, 0.5f, 0.25f, 1.0f / 1024.0f}),
                     softness, factor)
{
    LightingViewMan v;
    TestLight light(&v.viewMan, QZ_Rect{});
    light.softness = softness;
    QZ_Context context;
    context.addLight(&light); // the context prepares what it is given
    BOOST_TEST(light.getSpecularFactor() == factor);
}

BOOST_AUTO_TEST_CASE(prepare_lightsInWhiteWithoutALightColour)
{
    LightingViewMan v;
    TestLight light(&v.viewMan, QZ_Rect{});
    // The light colour is chosen in prepare, white when the slot is empty, so the test prepares
    // again after setting red and before reading it.
    light.prepare();
    BOOST_TEST(light.getLightColour() == v.white);
    light.setColour(v.red, 0);
    light.prepare();
    BOOST_TEST(light.getLightColour() == v.red);
}

BOOST_DATA_TEST_CASE(illuminate_shadowsByOccludersAndSize, bdata::make(kSoftRows), row)
{
    LightingViewMan v;
    QZ_Context context;
    TestLight light(&v.viewMan, QZ_Rect{40, 40, 20, 20}); // centred at (50, 50), height z²
    light.z = 10;                                          // at (50, 50, 100)
    light.brightness = 2;
    light.size = row.size;
    // Created for every row but added to the context only for occluded ones, so the delete at the
    // end is right in both cases.
    TestPrimitive* ball = makeBall(&v.viewMan);
    TestPrimitive lit(&v.viewMan, QZ_Rect{});
    if (row.occluded)
        context.addPrimitive(ball);
    context.addPrimitive(&lit);
    QZ_Point3 direction;
    // No row expects -1, so an intensity that was never written cannot match.
    float intensity = -1.0f;
    // A point on the ground straight below the light: the ray passes the ball's centre.
    const bool answer = light.illuminate(&context, &lit, 50, 50, 0, &direction, &intensity);
    BOOST_TEST(answer == (row.expected != 0.0f));
    // For the occluded light of size 1 only the false answer is checked, not the intensity.
    if (row.size != 1.0f || !row.occluded)
        BOOST_TEST(intensity == row.expected, boost::test_tools::tolerance(1e-5f));
    if (answer)
        BOOST_TEST(nearPoint(direction, 0, 0, -1));
    delete ball;
}

// The ray to (90, 50) passes the ball's centre at a distance of about 33, far more than its radius
// of 10. The second point, (50, 50, 20), is the top of the ball, which is passed as the primitive
// being lit and so must not shade itself.
BOOST_AUTO_TEST_CASE(illuminateHard_ignoresOccludersBesideTheRayAndThePrimitiveItself)
{
    LightingViewMan v;
    QZ_Context context;
    TestLight light(&v.viewMan, QZ_Rect{40, 40, 20, 20});
    light.z = 10;
    TestPrimitive* ball = makeBall(&v.viewMan);
    context.addPrimitive(ball);
    QZ_Point3 direction;
    float intensity = 0.0f;
    // Beside the ball: lit.
    BOOST_TEST(light.illuminateHard(&context, nullptr, 90, 50, 0, &direction, &intensity));
    BOOST_TEST(intensity == 1.0f);
    // The ball itself is never its own occluder.
    BOOST_TEST(light.illuminateHard(&context, ball, 50, 50, 20, &direction, &intensity));
    // Behind the ball: dark.
    BOOST_TEST(!light.illuminateHard(&context, nullptr, 50, 50, 0, &direction, &intensity));
    delete ball;
}

BOOST_AUTO_TEST_CASE(illuminate_softShadowFallsOffSmoothlyAtTheEdge)
{
    LightingViewMan v;
    QZ_Context context;
    TestLight light(&v.viewMan, QZ_Rect{40, 40, 20, 20});
    light.z = 10;
    // A size other than 1 selects the gradual shadow; the hard one would jump from dark to lit in
    // a single step.
    light.size = 2;
    TestPrimitive* ball = makeBall(&v.viewMan);
    TestPrimitive lit(&v.viewMan, QZ_Rect{});
    context.addPrimitive(ball);
    QZ_Point3 direction;
    float previous = -1.0f;
    // Moving the ground point out of the shadow brightens it monotonically from 0 to 1.
    for (float x = 50; x <= 80; x += 1.0f)
    {
        float intensity = 0.0f;
        light.illuminate(&context, &lit, x, 50, 0, &direction, &intensity);
        // Equal values are allowed, because the intensity stays flat in the full shadow and again
        // once the point is fully lit.
        BOOST_TEST(intensity >= previous);
        previous = intensity;
    }
    BOOST_TEST(previous == 1.0f);
    delete ball;
}

BOOST_AUTO_TEST_CASE(illuminate_pointAtTheLightGivesNoNaN)
{
    LightingViewMan v;
    QZ_Context context;
    TestLight light(&v.viewMan, QZ_Rect{40, 40, 20, 20});
    light.size = 3;
    TestPrimitive* ball = makeBall(&v.viewMan);
    context.addPrimitive(ball);
    QZ_Point3 direction;
    float intensity = 0.0f;
    // The point coincides with the light, so the ray has length zero and normalising it carelessly
    // would divide by zero.
    light.illuminate(&context, nullptr, 50, 50, 0, &direction, &intensity);
    BOOST_TEST(!std::isnan(intensity));
    // A NaN in any of the components carries through the sum, so one check covers all three.
    BOOST_TEST(!std::isnan(direction.x + direction.y + direction.z));
    delete ball;
}

BOOST_AUTO_TEST_CASE(illuminateSampled_averagesFourSamplesAroundTheLight)
{
    LightingViewMan v;
    QZ_Context context;
    TestLight light(&v.viewMan, QZ_Rect{40, 40, 20, 20});
    light.z = 10;
    light.brightness = 3;
    light.size = 2; // samples 4 units off the light
    QZ_Point3 direction;
    float intensity = 0.0f;
    BOOST_TEST(light.illuminateSampled(&context, nullptr, 50, 50, 0, &direction, &intensity));
    // The result equals the brightness and not four times as much, so the samples are averaged.
    BOOST_TEST(intensity == 3.0f);
    BOOST_TEST(nearPoint(direction, 0, 0, -1)); // the four offsets cancel
    TestPrimitive* ball = makeBall(&v.viewMan);
    // Added only after the unshaded measurement. A sample 4 units off the light at height 100
    // sends a ray that is just 0.4 off the ball's axis at height 10, so all four samples are
    // blocked and the answer is false.
    context.addPrimitive(ball);
    BOOST_TEST(!light.illuminateSampled(&context, nullptr, 50, 50, 0, &direction, &intensity));
    delete ball;
}

BOOST_AUTO_TEST_CASE(addLightsAndPrimitives_handsThemToTheContextPrepared)
{
    LightingViewMan v;
    OffscreenPane pane(&v.viewMan, QZ_Rect{0, 0, 100, 100});
    auto* light = new TestLight(&v.viewMan, QZ_Rect{});
    light->softness = 2;
    auto* primitive = new TestPrimitive(&v.viewMan, QZ_Rect{10, 20, 30, 40});
    pane.addControl(primitive, QZ_ViewControl::kAllLayers, false);
    // A plain control between the two must be passed over without ending the walk, or the light
    // behind it would be missed.
    pane.addControl(new QZ_ViewControl(&v.viewMan, QZ_Rect{}), QZ_ViewControl::kAllLayers, false);
    pane.addControl(light, QZ_ViewControl::kAllLayers, false);
    // Declared after the pane, so it is destroyed first and does not outlive the controls it
    // refers to.
    QZ_Context context;
    QZ_ViewPrimitive::addLightsAndPrimitives(&context, dynamic_cast<QZ_ViewControl*>(pane.getFirstChild()));
    BOOST_TEST_REQUIRE(context.getNumLights() == 1);
    BOOST_TEST(context.getLight(0) == light);
    // The test never calls prepare itself, so the factor 0.25 for softness 2 and the primitive's
    // centre (10 + 15, 20 + 20) show that handing them over prepared both.
    BOOST_TEST(light->getSpecularFactor() == 0.25f);
    BOOST_TEST_REQUIRE(context.getNumPrimitives() == 1);
    BOOST_TEST(context.getPrimitive(0) == primitive);
    BOOST_TEST(nearPoint(primitive->getCentre(), 25, 40, 10));
}

BOOST_AUTO_TEST_SUITE_END()
