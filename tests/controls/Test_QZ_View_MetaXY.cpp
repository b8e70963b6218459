// The XY meta pad: step by span, drags of the bound ports, fine and inverted moves, feedback and skin lines.
#include "ControlTestEditor.h"
#include "RecordingContext.h"
#include "SizedTestGraphic.h"
#include "QZ_Colour.h"
#include "QZ_View_MetaXY.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstdio>
#include <string>

namespace
{
// Modifier bits for presses and wheel turns: kShift makes the drag fine, and kAlt sends the second
// and fourth ports the other way.
constexpr int kShift = 1, kAlt = 8;

// A pad "M" at (10, 10, 28 x 28) over four X and four Y parameters of the module "Mod".
struct Pad : ControlTest::Editor
{
    QZ_View_MetaXY* pad = nullptr;
    int x[4] = {}, y[4] = {};

    // The X parameters start in the middle of their range, the Y parameters at 0 whatever their
    // range is. bound is the number of X and Y port pairs to connect, and 0 leaves all eight ports
    // free.
    explicit Pad(float xMin = 0.0f, float xMax = 1.0f, float yMin = -50.0f, float yMax = 50.0f, int bound = 4)
    {
        for (int i = 0; i < 4; ++i)
        {
            x[i] = core.addParameter("Mod", ("X" + std::to_string(i)).c_str(), (xMin + xMax) / 2, k_float, xMin, xMax);
            y[i] = core.addParameter("Mod", ("Y" + std::to_string(i)).c_str(), 0.0f, k_meta, yMin, yMax);
        }
        for (QZ_ParameterInfo& p : core.parameters)
            p.curve = 0.5f;
        // The centre of these bounds is (24, 24), where dragBy presses and from which the feedback
        // distances are measured.
        std::string skin = "CONTROL type='MetaXY' name='M' bounds='10 10 28 28'\n";
        // Port names count from 1 and parameters from 0, so "MetaX Value1" is bound to X0.
        for (int i = 0; i < bound; ++i)
            skin += "PARAMETER control='M' port='MetaX Value" + std::to_string(i + 1) +
                    "' module='Mod' parameter='X" + std::to_string(i) + "'\n" +
                    "PARAMETER control='M' port='MetaY Value" + std::to_string(i + 1) +
                    "' module='Mod' parameter='Y" + std::to_string(i) + "'\n";
        run(skin);
        pad = find<QZ_View_MetaXY>("M");
        BOOST_REQUIRE(pad);
    }
    // One whole gesture from the centre of the pad. Modifiers go in with the press only, as
    // mouseDrag takes none. The release ends the gesture, so a second call starts from the values
    // the first one left.
    void dragBy(float dx, float dy, int modifiers = 0)
    {
        const QZ_Point from{24.0f, 24.0f};
        BOOST_REQUIRE(pad->mouseDown(from, modifiers));
        pad->mouseDrag(QZ_Point{from.x + dx, from.y + dy});
        pad->mouseUp(QZ_Point{from.x + dx, from.y + dy});
    }
};

// One span is used for both axes, but each axis has its own expected step because their thresholds
// differ.
struct StepCase
{
    float span;
    float stepX;
    float stepY;
};
std::ostream& operator<<(std::ostream& out, const StepCase& c)
{
    return out << c.span;
}
// X and Y part at some spans: 6000 gives 100 on X but 20 on Y, and 2000 gives 10 and 20. At 7000
// both are 100. The neighbours 130, 150 and 200 give 1, 2 and 4, which pins the limits between
// small steps.
const StepCase kSteps[] = {{20000, 200, 200}, {6000, 100, 20},  {7000, 100, 100}, {2000, 10, 20},
                           {3000, 50, 20},    {600, 10, 4},     {700, 10, 10},    {200, 4, 4},
                           {150, 2, 2},       {100, 1, 1},      {50, 0.4f, 0.4f}, {10, 0.2f, 0.2f},
                           {1, 0.04f, 0.04f}, {130, 1, 1}};
} // namespace

BOOST_AUTO_TEST_SUITE(MetaXYSuite)

BOOST_DATA_TEST_CASE(binding_choosesTheStepFromTheSpan, boost::unit_test::data::make(kSteps), c)
{
    // Both ranges run from 0 to the span, and one bound pair is enough to choose the steps. No
    // mouse action comes first, so they must be set by the binding itself.
    Pad p(0.0f, c.span, 0.0f, c.span, 1);
    BOOST_TEST(p.pad->getStepX() == c.stepX);
    BOOST_TEST(p.pad->getStepY() == c.stepY);
}

BOOST_AUTO_TEST_CASE(drag_movesAllBoundPortsRelativeToThePress)
{
    Pad p;
    // X: 0..1, step 0.04: 100 pixels add 2, clamped to the maximum.
    p.dragBy(100.0f, 0.0f);
    // A pixel is worth half a step: 100 * 0.04 / 2 = 2. Added to the starting 0.5 this passes the
    // maximum, so each port stops at 1.
    for (int i = 0; i < 4; ++i)
        BOOST_TEST(p.core.value(p.x[i]) == 1.0f);
    // Y: -50..50, step 1: 10 pixels up add 5.
    p.dragBy(0.0f, -10.0f);
    // Screen y grows downwards, so a negative distance raises the value: 10 * 1 / 2 = 5 from a
    // start of 0.
    for (int i = 0; i < 4; ++i)
        BOOST_TEST(p.core.value(p.y[i]) == 5.0f);
}

BOOST_AUTO_TEST_CASE(fineDrag_usesAHundredthOfTheStep)
{
    Pad p(0.0f, 100.0f);
    // The constructor left X0 at 50, the middle of its range. From 0 the final value is simply the
    // distance moved.
    p.core.value(p.x[0]) = 0.0f;
    // Step 1 (span 100): fine is max(0.01, 0.01) per pixel.
    p.dragBy(100.0f, 0.0f, kShift);
    // 100 pixels at 0.01 make 1, where a normal drag would have added 50. The tolerance allows for
    // rounding, as 0.01 has no exact float.
    BOOST_TEST(p.core.value(p.x[0]) == 1.0f, boost::test_tools::tolerance(1e-4f));
}

BOOST_AUTO_TEST_CASE(alternateInvert_movesTheSecondAndFourthPortsTheOtherWay)
{
    Pad p(-50.0f, 50.0f);
    for (int i = 0; i < 4; ++i)
        p.core.value(p.x[i]) = 0.0f;
    // Ten pixels at half of step 1 are worth 5. Ports one and three add it, two and four subtract
    // it.
    p.dragBy(10.0f, 0.0f, kAlt);
    // The flag is read after the release inside dragBy, so it outlasts the gesture.
    BOOST_TEST(p.pad->isAlternateInvert());
    BOOST_TEST(p.core.value(p.x[0]) == 5.0f);
    BOOST_TEST(p.core.value(p.x[1]) == -5.0f);
    BOOST_TEST(p.core.value(p.x[2]) == 5.0f);
    BOOST_TEST(p.core.value(p.x[3]) == -5.0f);
}

BOOST_AUTO_TEST_CASE(wheel_movesOnlyTheYPorts)
{
    Pad p;
    // A wheel unit is worth a whole step, not half as in a drag: 2 * 1 = 2. No press is needed
    // before it.
    p.pad->mouseWheel(2.0f, 0);
    BOOST_TEST(p.core.value(p.y[0]) == 2.0f);
    BOOST_TEST(p.core.value(p.x[0]) == 0.5f);
    p.pad->mouseWheel(1.0f, kAlt);
    // All Y ports stood at 2 after the first turn. The second port goes down by 1 to 1, and the
    // third goes up by 1 to 3.
    BOOST_TEST(p.core.value(p.y[1]) == 1.0f);
    BOOST_TEST(p.core.value(p.y[2]) == 3.0f);
}

BOOST_AUTO_TEST_CASE(grabFeedback_ignoresPressesOutsideItsGraphic)
{
    Pad p;
    // The press area tested here belongs to this display mode; the drags in the tests above are
    // made without setting it.
    p.pad->setProperty("displayMode", 0, "2");
    auto* feedback = new SizedTestGraphic(&p.viewMan, "grab", 20, 20);
    p.viewMan.addGraphic(feedback);
    p.pad->setGraphicByName(feedback, "MetaXYGrabFeedback");
    BOOST_TEST(p.pad->mouseDown(QZ_Point{10.0f, 10.0f}, 0)); // the corner: 14 px away, half is 10
    // The press is reported as taken and yet starts no drag, so the return value alone does not
    // tell whether the pad is held.
    BOOST_TEST(!p.pad->isPressed());
    // This drag follows the ignored press and must not write to the core, however far it goes.
    p.pad->mouseDrag(QZ_Point{200.0f, 10.0f});
    BOOST_TEST(p.core.setCalls.empty());
    // Two pixels from the centre on each axis is well inside the half size of 10.
    BOOST_TEST(p.pad->mouseDown(QZ_Point{26.0f, 26.0f}, 0));
    BOOST_TEST(p.pad->isPressed());
    p.pad->mouseDrag(QZ_Point{36.0f, 26.0f});
    RecordingContext context;
    p.pad->draw(&context);
    BOOST_REQUIRE(feedback->alphas.size() == 1);
    BOOST_TEST(feedback->alphas[0] == 0.8f, boost::test_tools::tolerance(1e-5f));
    p.pad->mouseUp(QZ_Point{36.0f, 26.0f});
    // Resting: the feedback fades in on the timer.
    p.pad->timer();
    BOOST_TEST(p.pad->getGrabAlpha() == 0.58f, boost::test_tools::tolerance(1e-5f));
    for (int i = 0; i < 10; ++i)
        p.pad->timer();
    // Ten more ticks are enough to reach full opacity. The comparison is exact, so the fade must
    // stop at 1 and not run past it.
    BOOST_TEST(p.pad->getGrabAlpha() == 1.0f);
}

BOOST_AUTO_TEST_CASE(grabFeedback_lightsTheQuarterOfTheDeviation)
{
    Pad p(-50.0f, 50.0f);
    p.pad->setProperty("displayMode", 0, "2");
    SizedTestGraphic* indicators[4];
    for (int k = 0; k < 4; ++k)
    {
        // At 14 x 14 an indicator fills one quarter of the 28 x 28 pad. Array index k belongs to
        // the graphic name with k + 1.
        indicators[k] = new SizedTestGraphic(&p.viewMan, ("I" + std::to_string(k)).c_str(), 14, 14);
        p.viewMan.addGraphic(indicators[k]);
        p.pad->setGraphicByName(indicators[k], ("MetaXYIndicator" + std::to_string(k + 1)).c_str());
    }
    // Only the first X port is moved and the other three stay at 0, so the deviation shown is
    // taken from the first.
    p.core.value(p.x[0]) = 50.0f; // r = 1, u = 0: only the bottom right (r - u) and top right (u + r)
    RecordingContext context;
    p.pad->draw(&context);
    BOOST_TEST(indicators[0]->draws.empty());
    BOOST_TEST(indicators[1]->draws.size() == 1);
    BOOST_TEST(indicators[2]->draws.empty());
    BOOST_REQUIRE(indicators[3]->draws.size() == 1);
    // The corner (24, 24) is 10 + 14 on each axis, the quarter with the larger x and y.
    BOOST_TEST(indicators[3]->draws[0] == "24 24 14 14");
}

BOOST_AUTO_TEST_CASE(panWidth_drawsTwoLinesAndFillsBetween)
{
    Pad p(-50.0f, 50.0f, 0.0f, 100.0f);
    // In this mode X is the centre of the band and Y its width, which is why Y runs from 0 here
    // and not from a negative minimum.
    p.pad->setProperty("displayMode", 0, "1");
    p.pad->setColourByName(p.viewMan.getColour("red"), "DisplayInfoColour");
    for (int i = 0; i < 4; ++i)
    {
        p.core.value(p.x[i]) = 0.0f;  // centre
        p.core.value(p.y[i]) = 50.0f; // half width
    }
    RecordingContext context;
    // The lines lie at 10 + 7 = 17 and 10 + 21 = 31, so the fill is 14 wide over the full height
    // of 28. Only the start of the recorded line is compared because the colour follows it.
    p.pad->draw(&context);
    // c = 0, d = 0.5: lines at a quarter and three quarters of 28 (10 + 7, 10 + 21).
    BOOST_TEST(!context.linesStartingWith("fillRect 17 10 14 28").empty());
}

BOOST_AUTO_TEST_CASE(doubleClick_returnsToDefaultsOrTogglesTheWidth)
{
    Pad p(0.0f, 1.0f, 0.0f, 100.0f);
    // The default differs from the starting 0.5, so a reset can be told from no change at all.
    p.core.parameters[std::size_t(p.x[0])].defaultValue = 0.25f;
    p.pad->mouseDoubleClick(QZ_Point{}, 0);
    BOOST_TEST(p.core.value(p.x[0]) == 0.25f);
    // From here on a double click no longer restores defaults but switches the width between its
    // ends: from 0 to the maximum, then back to the minimum.
    p.pad->setProperty("displayMode", 0, "1");
    p.pad->mouseDoubleClick(QZ_Point{}, 0);
    for (int i = 0; i < 4; ++i)
        BOOST_TEST(p.core.value(p.y[i]) == 100.0f);
    p.pad->mouseDoubleClick(QZ_Point{}, 0);
    for (int i = 0; i < 4; ++i)
        BOOST_TEST(p.core.value(p.y[i]) == 0.0f);
}

BOOST_AUTO_TEST_CASE(selectionToY_bindsTheSelectedControlsInAnswerOrder)
{
    // No port is bound at the start, so each one found filled later was filled by the menu
    // command.
    Pad p(0.0f, 1.0f, -50.0f, 50.0f, 0);
    for (int k = 0; k < 3; ++k)
        p.core.addParameter("Osc", ("K" + std::to_string(k)).c_str(), 0.0f, k_float, 0.0f, 10.0f);
    p.run("CONTROL type='XY' name='K0' bounds='100 0 40 40'\nCONTROL type='XY' name='K1' bounds='150 0 40 40'\n"
          "CONTROL type='XY' name='K2' bounds='200 0 40 40'\n"
          "PARAMETER control='K0' port='X Value' module='Osc' parameter='K0'\n"
          "PARAMETER control='K1' port='X Value' module='Osc' parameter='K1'\n"
          "PARAMETER control='K2' port='X Value' module='Osc' parameter='K2'\n");
    // The parameters reach the pad through the selected controls, so all three must be selected
    // before the menu is run.
    for (const char* name : {"K0", "K1", "K2"})
        p.viewMan.selectControl(p.find(name), true);
    // The answer has to be set before the menu is built, because buildEditMenu asks for it while
    // it runs.
    p.choose("Selection 2 Y");
    p.pad->buildEditMenu(QZ_Point{20.0f, 20.0f}, true);
    // The assign axis is static and so shared by all pads. It must read 0 once the menu is done.
    BOOST_TEST(QZ_View_MetaXY::getAssignAxis() == 0);
    int bound = 0;
    // Ports 0 to 3 are the X side and 4 to 7 the Y side. Three controls fill three Y ports, leave
    // port 7 free and do not touch X.
    for (int i = 4; i < 8; ++i)
        if (const QZ_ParameterInfo* info = p.pad->getParamInfo(i))
        {
            ++bound;
            BOOST_TEST(info->shortName[0] == 'K');
        }
    BOOST_TEST(bound == 3);
    BOOST_TEST(p.pad->getParamInfo(7) == nullptr);
    BOOST_TEST(p.pad->getParamInfo(0) == nullptr);
    BOOST_TEST(p.viewMan.hasItem("Display Mode"));
    BOOST_TEST(p.viewMan.hasItem("generic"));
}

BOOST_AUTO_TEST_CASE(skinLines_setTheSettingsAndAreWrittenBack)
{
    Pad p;
    // A second skin text changes the existing pad, since its lines find the control by name.
    p.run("PROPERTY control='M' name='controlSensitivityY' id='0' value='2.5'\n"
          "PROPERTY control='M' name='displayMode' id='0' value='1'\n");
    BOOST_TEST(p.pad->getSensitivityY() == 2.5f);
    BOOST_TEST(p.pad->getDisplayMode() == 1);
    // The temporary file disappears when it is closed. The rewind is needed because writing leaves
    // the position at the end, where nothing could be read.
    std::FILE* file = std::tmpfile();
    p.pad->writeControl(file);
    std::rewind(file);
    std::string text;
    // c is an int so that EOF stays distinct from each possible byte.
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += char(c);
    std::fclose(file);
    BOOST_TEST(text.find("name='displayMode' id='0' value='1'") != std::string::npos);
    // Floats are written with six decimals, so the 2.5 read above comes back as 2.500000.
    BOOST_TEST(text.find("name='controlSensitivityY' id='0' value='2.500000'") != std::string::npos);
}

struct BadSetting
{
    const char* name;
    const char* value;
};
std::ostream& operator<<(std::ostream& out, const BadSetting& c)
{
    return out << c.name << "=" << c.value;
}
// Each value breaks its setting in another way: past either end of the modes, not a number, far
// too large, negative, or a padding much wider than the 28 pixel pad.
const BadSetting kBadSettings[] = {{"displayMode", "7"},          {"displayMode", "-3"},
                                   {"displayLineWidth", "nan"},   {"displayLineWidth", "1e30"},
                                   {"controlSensitivityX", "-1"}, {"displayPaddingSides", "900"}};

BOOST_DATA_TEST_CASE(badSkinSettings_areBroughtIntoRange, boost::unit_test::data::make(kBadSettings), c)
{
    Pad p;
    p.pad->setProperty(c.name, 0, c.value);
    // The getters are checked for each case, whichever setting was bad. A NaN fails both
    // comparisons of a range, so one that got through would show up here.
    BOOST_TEST(p.pad->getDisplayMode() >= 0);
    BOOST_TEST(p.pad->getDisplayMode() <= 3);
    BOOST_TEST(p.pad->getDisplayLineWidth() >= 0.1f);
    BOOST_TEST(p.pad->getDisplayLineWidth() <= 5.0f);
    BOOST_TEST(p.pad->getSensitivityX() >= 0.1f);
    p.pad->setColourByName(p.viewMan.getColour("red"), "DisplayInfoColour");
    // Drawing has no check of its own and passes by returning. For the padding case it is the only
    // place where the bad value could do harm.
    RecordingContext context;
    p.pad->draw(&context);
}

BOOST_AUTO_TEST_SUITE_END()
