// The XY pad: presses setting both parameters, the puck, defaults, the menu and children's placement.
#include "ControlTestEditor.h"
#include "RecordingContext.h"
#include "SizedTestGraphic.h"
#include "QZ_Colour.h"
#include "QZ_View_XY.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>

namespace
{
// A pad "P" at (10, 20) bound to X -50..50 (default 10) and Y 0..1 (default 0.25).
struct Pad : ControlTest::Editor
{
    // Indices into core.parameters, not values; they stay -1 until the constructor has added the
    // parameters.
    int x = -1, y = -1;
    QZ_View_XY* pad = nullptr;

    // The parameters are added before the skin runs, because its PARAMETER lines refer to them by
    // module and name.
    explicit Pad(const char* bounds = "10 20 167 167", bool bind = true)
    {
        // Both start mid-range (0 and 0.5), away from the defaults set below, so a restored value
        // differs from an untouched one.
        x = core.addParameter("Mod", "PadX", 0.0f, k_float, -50.0f, 50.0f);
        y = core.addParameter("Mod", "PadY", 0.5f, k_meta, 0.0f, 1.0f);
        core.parameters[std::size_t(x)].defaultValue = 10.0f;
        core.parameters[std::size_t(y)].defaultValue = 0.25f;
        for (int i : {x, y})
            core.parameters[std::size_t(i)].curve = 0.5f;
        std::string skin = std::string("CONTROL type='XY' name='P' bounds='") + bounds + "'\n";
        if (bind)
            skin += "PARAMETER control='P' port='X Value' module='Mod' parameter='PadX'\n"
                    "PARAMETER control='P' port='Y Value' module='Mod' parameter='PadY'\n";
        run(skin);
        pad = find<QZ_View_XY>("P");
        BOOST_REQUIRE(pad);
    }
    // The release is sent only if the pad answers the press with true.
    void press(float px, float py, int modifiers = 0)
    {
        if (pad->mouseDown(QZ_Point{px, py}, modifiers))
            pad->mouseUp(QZ_Point{px, py});
    }
};

// A pointer position and the values it must give. At (53, 63) X is 40/160 = 0.25 along its range,
// so -50 + 25 = -25; Y grows upwards, so 1 - 0.25 = 0.75.
struct PointCase
{
    float px, py;
    float x, y;
};
// Boost.Test prints the samples of a data test, so the type needs this operator.
std::ostream& operator<<(std::ostream& out, const PointCase& c)
{
    return out << c.px << "," << c.py;
}
// The inner area starts 3 pixels in (13, 23) and is 160 wide and high.
const PointCase kPoints[] = {
    {13.0f, 23.0f, -50.0f, 1.0f},   // top left: X minimum, Y maximum
    {173.0f, 183.0f, 50.0f, 0.0f},  // bottom right
    {93.0f, 103.0f, 0.0f, 0.5f},    // centre
    {-40.0f, 500.0f, -50.0f, 0.0f}, // outside: the range ends
    {400.0f, -90.0f, 50.0f, 1.0f},
    {53.0f, 63.0f, -25.0f, 0.75f},
};
} // namespace

BOOST_AUTO_TEST_SUITE(XYPadSuite)

BOOST_DATA_TEST_CASE(press_setsBothParametersFromThePoint, boost::unit_test::data::make(kPoints), c)
{
    Pad p;
    p.press(c.px, c.py);
    // The tolerance is relative: 50 may be off by about 0.5, but an expected 0 has to be met
    // exactly.
    BOOST_TEST(p.core.value(p.x) == c.x, boost::test_tools::tolerance(0.01f));
    BOOST_TEST(p.core.value(p.y) == c.y, boost::test_tools::tolerance(0.01f));
    BOOST_TEST(p.pad->getX() == c.x, boost::test_tools::tolerance(0.01f));
}

BOOST_AUTO_TEST_CASE(press_writesOnlyTheValuesThatChange)
{
    Pad p;
    p.press(93.0f, 23.0f); // X 0 (unchanged), Y 1
    BOOST_REQUIRE(p.core.setCalls.size() == 1);
    BOOST_TEST(p.core.setCalls[0].first == p.y);
}

BOOST_AUTO_TEST_CASE(unboundPad_drawsItsMarkAtTheCentre)
{
    Pad p("10 20 167 167", false);
    BOOST_TEST(p.pad->getFractionX() == 0.5f);
    BOOST_TEST(p.pad->getFractionY() == 0.5f);
    p.pad->setColourByName(p.viewMan.getColour("red"), "Value");
    p.pad->setColourByName(p.viewMan.getColour("grey"), "Border");
    RecordingContext context;
    // The mark's corner is measured from the pad's edge at 10, not the inner edge at 13; half its
    // 6 pixels then puts its centre at 93.5, the middle of the pad.
    p.pad->draw(&context);
    // (10 + 160 * 0.5 + 0.5, 20 + 160 * 0.5 + 0.5), 6 x 6.
    BOOST_TEST(!context.linesStartingWith("strokeRect 90.5 100.5 6 6").empty());
    BOOST_TEST(!context.linesStartingWith("strokeRect 10.5 20.5 166 166").empty());
}

BOOST_AUTO_TEST_CASE(puck_followsTheValuesByItsOwnSize)
{
    Pad p("0 0 200 100");
    auto* puck = new SizedTestGraphic(&p.viewMan, "puck", 20, 10);
    p.viewMan.addGraphic(puck);
    p.pad->setGraphicByName(puck, "XYPuck");
    // A flat pad: the puck still follows the pointer over the whole height.
    p.press(3.0f + 193.0f * 0.25f, 3.0f + 93.0f * 0.2f);
    BOOST_TEST(p.pad->getFractionY() == 0.8f, boost::test_tools::tolerance(0.02f));
    RecordingContext context;
    p.pad->draw(&context);
    BOOST_REQUIRE(puck->draws.size() == 1);
    char expected[64];
    // The puck's corner travels the pad's size less its own: 200 - 20 = 180 and 100 - 10 = 90. At
    // fractions 0.25 and 0.8 that is about 45 and 18, the Y fraction being flipped because pixels
    // count downwards.
    std::snprintf(expected, sizeof expected, "%g %g 20 10", double(180.0f * p.pad->getFractionX()),
                  double(90.0f * (1.0f - p.pad->getFractionY())));
    BOOST_TEST(puck->draws[0] == expected);
}

BOOST_AUTO_TEST_CASE(doubleClick_returnsBothToTheirDefaults)
{
    Pad p;
    // Bottom left gives -50 and 0, so neither value is at its default beforehand.
    p.press(13.0f, 183.0f);
    // Taken as a plain press, this point would give X about -26.9 and Y about 0.83; the exact
    // checks below rule that out.
    p.pad->mouseDoubleClick(QZ_Point{50.0f, 50.0f}, 0);
    BOOST_TEST(p.core.value(p.x) == 10.0f);
    BOOST_TEST(p.core.value(p.y) == 0.25f);
}

BOOST_AUTO_TEST_CASE(contextClick_opensTheMenuAndChangesNothing)
{
    Pad p;
    // Calls mouseDown directly, since press() drops its result. As a plain press this corner would
    // set X to -50 and Y to 1.
    BOOST_TEST(!p.pad->mouseDown(QZ_Point{13.0f, 23.0f}, 2));
    BOOST_TEST(p.viewMan.menusRun == 1);
    BOOST_TEST(p.viewMan.lastMenuValue == 0);
    BOOST_TEST(p.core.setCalls.empty());
}

BOOST_AUTO_TEST_CASE(children_arePlacedRelativeToThePad)
{
    Pad p;
    p.run("CONTROL type='Label' name='Caption' bounds='5 6 40 12' parent='P'\n");
    auto* caption = p.find<QZ_ViewControl>("Caption");
    BOOST_REQUIRE(caption);
    // The pad's origin plus the label's own offset: 10 + 5 and 20 + 6.
    BOOST_TEST(caption->getBounds().x == 15.0f);
    BOOST_TEST(caption->getBounds().y == 26.0f);
}

BOOST_AUTO_TEST_SUITE_END()
