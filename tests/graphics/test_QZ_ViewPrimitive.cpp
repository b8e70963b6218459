// Shaded primitives: prepare, cap normals (with the ripple centre), the sphere, cylinder and
// box ray tests, shading terms, the per-pixel render and the anti-aliased sphere.
#include "LightingTestSupport.h"
#include "QZ_Context.h"
#include "QZ_Geometry3D.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <limits>

namespace bdata = boost::unit_test::data;

namespace
{
const QZ_Point3 kDown{0, 0, -1};

// A box over bounds (10, 10, 40, 20): extent1 0.5 and extent2 0.5 fill the bounds.
TestPrimitive* makeBox(QZ_ViewMan* viewMan, float bevel)
{
    auto* box = new TestPrimitive(viewMan, QZ_Rect{10, 10, 40, 20});
    box->baseShape = QZ_ViewPrimitive::kBox;
    box->capStyle = QZ_ViewPrimitive::kFlat;
    box->extent1 = 0.5f;
    box->extent2 = 0.5f;
    box->bevel = bevel;
    box->prepare();
    return box;
}

bool finite(const QZ_Point3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
} // namespace

BOOST_AUTO_TEST_SUITE(view_primitive)

BOOST_AUTO_TEST_CASE(newPrimitive_hasItsSlotsAndTypeRecord)
{
    LightingViewMan v;
    QZ_ViewPrimitive primitive(&v.viewMan, QZ_Rect{0, 0, 128, 32});
    BOOST_TEST(std::string(primitive.getName()).rfind("ViewPrimitive ", 0) == 0);
    BOOST_TEST(std::string(primitive.getColourName(0)) == "Diffuse");
    BOOST_TEST(std::string(primitive.getColourName(3)) == "Reflection");
    BOOST_TEST(std::string(primitive.getGraphicName(1)) == "ReflectionMap");
    BOOST_TEST(primitive.getNumPorts() == 1);
    BOOST_TEST(primitive.getValuePointer(0) == nullptr);
    BOOST_TEST(QZ_ViewPrimitive::isPrimitive(&primitive));
    BOOST_TEST(primitive.getControlTypeInfo()->flags == 0x1700u);
}

BOOST_AUTO_TEST_CASE(flatBox_hasAnUpNormalEverywhereOnTop)
{
    LightingViewMan v;
    TestPrimitive* box = makeBox(&v.viewMan, 0.0f);
    for (float x = 10.5f; x < 50.0f; x += 3.0f)
        for (float y = 10.5f; y < 30.0f; y += 3.0f)
        {
            QZ_Point3 normal, hit;
            float clearance = 0;
            BOOST_TEST_REQUIRE(box->hitTest({x, y, 1000}, kDown, &normal, &hit, &clearance, false));
            BOOST_TEST(nearPoint(normal, 0, 0, 1));
            BOOST_TEST(nearPoint(hit, x, y, 10));
        }
    QZ_Point3 normal, hit;
    float clearance = 0;
    BOOST_TEST(!box->hitTest({9.5f, 15, 1000}, kDown, &normal, &hit, &clearance, false));
    delete box;
}

BOOST_AUTO_TEST_CASE(bevelledBox_tiltsNormalsOutwardTowardsTheEdges)
{
    LightingViewMan v;
    TestPrimitive* box = makeBox(&v.viewMan, 0.5f); // bevel width 40 * 0.2 * 0.5 = 4
    QZ_Point3 normal, hit;
    float clearance = 0;
    // Just inside the left edge, mid-height: nearly horizontal, pointing left.
    box->hitTest({10.001f, 20, 1000}, kDown, &normal, &hit, &clearance, false);
    BOOST_TEST(normal.x < -0.99f);
    BOOST_TEST(normal.z < 0.01f);
    // Half-way through the bevel: 45 degrees.
    box->hitTest({12, 20, 1000}, kDown, &normal, &hit, &clearance, false);
    BOOST_TEST(nearPoint(normal, -std::sqrt(0.5f), 0, std::sqrt(0.5f)));
    // Right and bottom edges tilt the other way.
    box->hitTest({48, 28, 1000}, kDown, &normal, &hit, &clearance, false);
    BOOST_TEST(normal.x > 0.0f);
    BOOST_TEST(normal.y > 0.0f);
    // Beyond the bevel: flat.
    box->hitTest({30, 20, 1000}, kDown, &normal, &hit, &clearance, false);
    BOOST_TEST(nearPoint(normal, 0, 0, 1));
    delete box;
}

BOOST_AUTO_TEST_CASE(box_obliqueRaysHitTheFacesWithTheirNormals)
{
    LightingViewMan v;
    TestPrimitive* box = makeBox(&v.viewMan, 0.0f);
    QZ_Point3 normal, hit;
    float clearance = 0;
    BOOST_TEST(box->hitTest({100, 20, 5}, QZ_Point3{-1, 0, 0}, &normal, &hit, &clearance, false));
    BOOST_TEST(nearPoint(hit, 50, 20, 5));
    BOOST_TEST(nearPoint(normal, 1, 0, 0));
    BOOST_TEST(clearance == -100.0f);
    BOOST_TEST(!box->hitTest({100, 80, 5}, QZ_Point3{-1, 0, 0}, &normal, &hit, &clearance, false));
    BOOST_TEST(clearance == 100.0f);
    delete box;
}

BOOST_AUTO_TEST_CASE(sphere_centreRayHitsTheTopWithAnUpNormal)
{
    LightingViewMan v;
    TestPrimitive sphere(&v.viewMan, QZ_Rect{20, 30, 40, 40});
    sphere.baseShape = QZ_ViewPrimitive::kSphere;
    sphere.radius = 0.25f; // R = 10
    sphere.extrusion = 7;
    sphere.prepare();
    QZ_Point3 normal, hit;
    float clearance = 0;
    BOOST_TEST(sphere.hitTest({40, 50, 1000}, kDown, &normal, &hit, &clearance, false));
    BOOST_TEST(nearPoint(hit, 40, 50, 17));
    BOOST_TEST(nearPoint(normal, 0, 0, 1));
    BOOST_TEST(clearance == -10.0f);
    // A miss reports the nearest point of the ray and the distance it misses by.
    BOOST_TEST(!sphere.hitTest({55, 50, 1000}, kDown, &normal, &hit, &clearance, false));
    BOOST_TEST(clearance == 5.0f);
    BOOST_TEST(nearPoint(hit, 55, 50, 7));
}

BOOST_AUTO_TEST_CASE(cylinder_renderShowsOnlyItsTopDisc)
{
    LightingViewMan v;
    SizedContext context(60, 60);
    TestPrimitive cylinder(&v.viewMan, QZ_Rect{10, 10, 40, 40});
    cylinder.baseShape = QZ_ViewPrimitive::kCylinder;
    cylinder.extent2 = 0.25f; // R = 10 around (30, 30)
    cylinder.ambient = 1.0f;
    cylinder.prepare();
    cylinder.render(&context);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
        {
            const float dx = float(x) - 30, dy = float(y) - 30;
            const bool inside = dx * dx + dy * dy < 100.0f;
            const QZ_Pixel expected = inside ? QZ_Pixel{255, 255, 255, 255} : QZ_Pixel{};
            BOOST_TEST_REQUIRE(context.getPixel(x, y) == expected, "pixel " << x << "," << y);
        }
}

BOOST_AUTO_TEST_CASE(cylinder_sideRayFromALightHitsTheWall)
{
    LightingViewMan v;
    TestPrimitive cylinder(&v.viewMan, QZ_Rect{10, 10, 40, 40});
    cylinder.baseShape = QZ_ViewPrimitive::kCylinder;
    cylinder.extent2 = 0.25f;
    cylinder.prepare();
    QZ_Point3 hit;
    float clearance = 0;
    // Level with the cylinder's middle, straight through its axis.
    BOOST_TEST(cylinder.hitTest({-50, 30, 5}, QZ_Point3{1, 0, 0}, nullptr, &hit, &clearance, false));
    BOOST_TEST(clearance == -10.0f, boost::test_tools::tolerance(1e-4f));
    // Above the top: misses.
    BOOST_TEST(!cylinder.hitTest({-50, 30, 50}, QZ_Point3{1, 0, 0}, nullptr, &hit, &clearance, false));
}

BOOST_AUTO_TEST_CASE(render_withoutLightsShowsTheAmbientTermOnly)
{
    LightingViewMan v;
    SizedContext context(60, 40);
    context.fill(QZ_Pixel{1, 2, 3, 4});
    TestPrimitive* box = makeBox(&v.viewMan, 0.0f);
    box->ambient = 0.5f;
    box->setColour(v.red, 2); // Ambient
    box->prepare();
    box->render(&context);
    BOOST_TEST(context.getPixel(30, 20) == (QZ_Pixel{128, 0, 0, 255}));
    BOOST_TEST(context.getPixel(5, 5) == (QZ_Pixel{1, 2, 3, 4}));
    // Rays on the box's sides do not hit it: 39 x 19 pixels strictly inside.
    BOOST_TEST(context.countPixels(QZ_Pixel{128, 0, 0, 255}) == 39 * 19);
    delete box;
}

BOOST_AUTO_TEST_CASE(render_flatBoxBelowALightGetsTheFullDiffuseTerm)
{
    LightingViewMan v;
    SizedContext context(60, 40);
    TestPrimitive* box = makeBox(&v.viewMan, 0.0f);
    box->ambient = 0.0f;
    box->diffuse = 0.8f;
    box->specular = 0.0f;
    box->setColour(v.red, 0); // Diffuse; specular and ambient fall back to it
    TestLight light(&v.viewMan, QZ_Rect{20, 10, 20, 20}); // centred over (30, 20)
    light.z = 10;
    light.specularity = 0;
    context.addLight(&light);
    context.addPrimitive(box);
    box->render(&context);
    // (-N)·L = 1: red × diffuse alpha × 0.8² × light alpha × brightness = 0.64.
    BOOST_TEST(context.getPixel(30, 20) == (QZ_Pixel{163, 0, 0, 255}));
    BOOST_TEST(context.getPixel(5, 5) == QZ_Pixel{});
    // Farther from the light the slant lowers the term.
    BOOST_TEST(int(context.getPixel(11, 11).r) < 163);
    delete box;
}

BOOST_AUTO_TEST_CASE(shade_addsASpecularHighlightAlongTheHalfVector)
{
    LightingViewMan v;
    QZ_Context context;
    TestPrimitive* box = makeBox(&v.viewMan, 0.0f);
    box->ambient = 0.0f;
    box->diffuse = 0.0f;
    box->specular = 5.0f; // exponent (5 * 0.4)² = 4
    box->prepare();
    TestLight light(&v.viewMan, QZ_Rect{20, 10, 20, 20});
    light.z = 10;
    light.softness = 0; // factor 1
    context.addLight(&light);
    float rgb[3];
    // Straight below: the half vector is (0, 0, -1) and the highlight is full.
    box->shade(rgb, &context, kDown, {30, 20, 10}, {0, 0, 1});
    BOOST_TEST(rgb[0] == 1.0f, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(rgb[2] == 1.0f, boost::test_tools::tolerance(1e-5f));
    delete box;
}

BOOST_DATA_TEST_CASE(capNormal_isAUnitVectorEverywhereIncludingTheCentre,
                     bdata::make({QZ_ViewPrimitive::kDome, QZ_ViewPrimitive::kRipples, QZ_ViewPrimitive::kFlat}),
                     style)
{
    LightingViewMan v;
    TestPrimitive primitive(&v.viewMan, QZ_Rect{0, 0, 40, 40});
    primitive.capStyle = style;
    primitive.anisotropyHeight = 0.0f; // the ripple's flattest setting
    primitive.prepare();
    const QZ_Point3 c = primitive.getCentre();
    QZ_Point3 normal{-7, -7, -7};
    primitive.capNormal(&normal, c, c);
    BOOST_TEST(nearPoint(normal, 0, 0, 1));
    for (float x = 0; x < 40; x += 2.5f)
    {
        primitive.capNormal(&normal, c, QZ_Point3{x, 13, c.z});
        BOOST_TEST_REQUIRE(finite(normal));
        BOOST_TEST(std::fabs(length(normal) - 1.0f) < 1e-4f);
    }
}

BOOST_AUTO_TEST_CASE(render_rippleCapWritesFiniteColoursAtItsCentre)
{
    LightingViewMan v;
    SizedContext context(40, 40);
    TestPrimitive primitive(&v.viewMan, QZ_Rect{0, 0, 40, 40});
    primitive.baseShape = QZ_ViewPrimitive::kCylinder;
    primitive.capStyle = QZ_ViewPrimitive::kRipples;
    primitive.extent2 = 0.4f;
    primitive.ambient = 0.0f;
    primitive.diffuse = 1.0f;
    TestLight light(&v.viewMan, QZ_Rect{10, 10, 20, 20});
    light.z = 10;
    context.addLight(&light);
    context.addPrimitive(&primitive);
    primitive.render(&context);
    // The ray of pixel (20, 20) meets the cap exactly at its centre: lit like a flat top.
    BOOST_TEST(context.getPixel(20, 20) == (QZ_Pixel{255, 255, 255, 255}));
}

BOOST_AUTO_TEST_CASE(render_followsTheContextOrigin)
{
    LightingViewMan v;
    SizedContext context(60, 40);
    context.setOrigin(-10.0f, 0.0f);
    TestPrimitive* box = makeBox(&v.viewMan, 0.0f);
    box->ambient = 1.0f;
    box->prepare();
    box->render(&context);
    // Pixel i shows GUI x = i + 10: the box (10..50) covers pixels 1..39.
    BOOST_TEST(context.getPixel(1, 20) == (QZ_Pixel{255, 255, 255, 255}));
    BOOST_TEST(context.getPixel(0, 20) == QZ_Pixel{});
    BOOST_TEST(context.getPixel(45, 20) == QZ_Pixel{});
    delete box;
}

BOOST_AUTO_TEST_CASE(render_withoutAnImageOnlyTraces)
{
    TraceCapture trace;
    LightingViewMan v;
    QZ_Context context;
    TestPrimitive primitive(&v.viewMan, QZ_Rect{0, 0, 10, 10});
    primitive.render(&context);
    primitive.renderSphere(&context, 0, 5, 5, 3, 0);
    BOOST_TEST(trace.contains("but not offscreen..."));
}

BOOST_AUTO_TEST_CASE(renderSphere_coversTheDiscAndBlendsItsRim)
{
    LightingViewMan v;
    SizedContext context(40, 40);
    context.fill(QZ_Pixel{0, 0, 40, 40});
    TestPrimitive primitive(&v.viewMan, QZ_Rect{0, 0, 40, 40});
    primitive.ambient = 0.5f;
    primitive.diffuse = 0.0f;
    primitive.specDepth = 0.0f;
    primitive.renderSphere(&context, 0, 20, 20, 8, 0);
    // Inside: opaque grey from the white ambient colour.
    BOOST_TEST(context.getPixel(20, 20) == (QZ_Pixel{128, 128, 128, 255}));
    // Far outside: untouched.
    BOOST_TEST(context.getPixel(2, 2) == (QZ_Pixel{0, 0, 40, 40}));
    // On the rim some samples fall outside: partly covered.
    int partial = 0;
    for (int x = 0; x < 40; ++x)
    {
        const QZ_Pixel p = context.getPixel(x, 20);
        partial += p.a > 40 && p.a < 255;
    }
    BOOST_TEST(partial >= 2);
}

BOOST_AUTO_TEST_CASE(renderSphere_shadesAlongTheLightDirection)
{
    LightingViewMan v;
    SizedContext context(40, 40);
    TestPrimitive primitive(&v.viewMan, QZ_Rect{0, 0, 40, 40});
    primitive.ambient = 0.0f;
    primitive.diffuse = 1.0f;
    primitive.specDepth = 0.0f;
    TestLight light(&v.viewMan, QZ_Rect{});
    light.x = 2;   // cubed: 8
    light.y = 3;   // 27
    light.z = -3;  // -27: the sphere's normals point to negative z
    context.addLight(&light);
    primitive.renderSphere(&context, 0, 20, 20, 10, 0);
    // The sphere's normals run from the sample towards the centre and down, and the light
    // direction from the centre towards the light: with the light left of the centre the
    // right half receives the larger term.
    BOOST_TEST(int(context.getPixel(25, 20).r) > int(context.getPixel(15, 20).r));
    BOOST_TEST(int(context.getPixel(15, 20).r) > 0);
}

BOOST_AUTO_TEST_SUITE_END()
