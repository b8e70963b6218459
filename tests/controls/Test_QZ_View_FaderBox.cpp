// The fader box: cell layout, hits, strokes across several faders and the hilite step.
#include "ControlTestEditor.h"
#include "ShapeRecordingContext.h"
#include "QZ_Colour.h"
#include "QZ_View_FaderBox.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>
#include <vector>

namespace
{
// A box "F" of 161 x 103 at (10, 20): cells 9.9375 apart; every fader bound to 0..1 and the
// hilite step to an integer.
struct Box : ControlTest::Editor
{
    int step = -1;
    // Parameter indexes in fader order: faders[0] belongs to the port "Value 1".
    std::vector<int> faders;
    QZ_View_FaderBox* box = nullptr;

    // Builds the skin as text and runs it. `more` comes last, so its PROPERTY lines can refer to
    // the control "F" created above them.
    explicit Box(const std::string& more = "")
    {
        step = core.addParameter("Seq", "Step", 0.0f, k_integer, 0.0f, 100.0f);
        std::string skin = "CONTROL type='FaderBox16' name='F' bounds='10 20 161 103'\n"
                           "PARAMETER control='F' port='Hilite Step' module='Seq' parameter='Step'\n";
        for (int i = 1; i <= 16; ++i)
        {
            const std::string shortName = "V" + std::to_string(i);
            const int id = core.addParameter("Seq", shortName.c_str(), 0.0f, k_float, 0.0f, 1.0f);
            // With this curve the value equals the position along the fader, so a quarter of the
            // height gives 0.25.
            core.parameters[std::size_t(id)].curve = 0.5f;
            faders.push_back(id);
            skin += "PARAMETER control='F' port='Value " + std::to_string(i) + "' module='Seq' parameter='" +
                    shortName + "'\n";
        }
        run(skin + more);
        box = find<QZ_View_FaderBox>("F");
        BOOST_REQUIRE(box);
    }
};

struct HitCase
{
    float x;
    // Expected index, with -1 for a point that hits no fader.
    int fader;
};
std::ostream& operator<<(std::ostream& out, const HitCase& c)
{
    return out << c.x;
}
const HitCase kHits[] = {
    {11.5f, 0},    {20.4f, 0}, {20.4375f, -1}, // the 1-pixel gap after fader 0
    {21.4375f, 1}, {11.0f, -1}, {169.0f, 15}, {170.5f, -1},
};
} // namespace

BOOST_AUTO_TEST_SUITE(FaderBoxSuite)

BOOST_AUTO_TEST_CASE(cells_splitTheInnerWidth)
{
    Box b;
    BOOST_TEST(b.box->getFaderCount() == 16);
    // The border takes 1 pixel on each side, so 159 of the 161 are shared by 16 cells: 9.9375.
    BOOST_TEST(b.box->getCellPitch() == 9.9375f);
    const QZ_Rect cell = b.box->getCell(1);
    // 11 for the inner edge, one pitch of 9.9375 and half of the 1-pixel gap give 21.4375. The
    // width is the pitch less that gap.
    BOOST_TEST(cell.x == 21.4375f);
    BOOST_TEST(cell.y == 21.0f);
    BOOST_TEST(cell.w == 8.9375f);
    BOOST_TEST(cell.h == 101.0f);
}

BOOST_DATA_TEST_CASE(pointer_hitsOneFaderOrAGap, boost::unit_test::data::make(kHits), c)
{
    Box b;
    BOOST_TEST(b.box->faderAt(QZ_Point{c.x, 50.0f}) == c.fader);
}

BOOST_AUTO_TEST_CASE(strokeAcrossTheBox_setsEveryFaderItCrosses)
{
    Box b;
    // A quarter from the bottom of the inner height.
    const float y = 21.0f + 101.0f * 0.75f;
    BOOST_TEST(b.box->mouseDown(QZ_Point{12.0f, y}, 0));
    // Steps of 1 pixel are shorter than a cell, so each fader gets at least one event, and the
    // gaps between them must not end the stroke.
    for (float x = 12.0f; x < 170.0f; x += 1.0f)
        b.box->mouseDrag(QZ_Point{x, y});
    b.box->mouseUp(QZ_Point{169.0f, y});
    for (int id : b.faders)
        BOOST_TEST(b.core.value(id) == 0.25f, boost::test_tools::tolerance(0.001f));
}

BOOST_AUTO_TEST_CASE(contextClick_changesNothing)
{
    Box b;
    // Button 2 is not taken: no value is set and no menu opens.
    BOOST_TEST(!b.box->mouseDown(QZ_Point{12.0f, 30.0f}, 2));
    BOOST_TEST(b.core.setCalls.empty());
    BOOST_TEST(b.viewMan.menusRun == 0);
}

BOOST_AUTO_TEST_CASE(hiliteStep_wrapsRoundTheFaders)
{
    Box b;
    b.box->setColourByName(b.viewMan.getColour("red"), "Value");
    b.box->setColourByName(b.viewMan.getColour("blue"), "Hilite");
    // 17 is beyond the last of the 16 faders and wraps to 17 - 16 = 1.
    b.core.value(b.step) = 17.0f;
    // The box picks up the new step in its timer, so this has to run before drawing.
    b.box->timer();
    BOOST_TEST(b.box->getHiliteStep() == 1);
    ShapeRecordingContext context;
    b.box->draw(&context);
    const std::vector<std::string> bars = context.linesStartingWith("fillRect");
    BOOST_REQUIRE(bars.size() == 16u);
    // The highlighted fader at 0 shows a line of 1 centred on its zero point.
    BOOST_TEST(bars[1] == "fillRect 22.4375 120.5 6.9375 1 blue");
    // Cell 0 starts at 11.5 and the bar is inset by 1 on each side, giving 12.5 and a width of
    // 6.9375. At value 0 its height is 0.
    BOOST_TEST(bars[0] == "fillRect 12.5 121 6.9375 0 red");
}

BOOST_AUTO_TEST_CASE(horizontalBox_stacksItsFaders)
{
    Box b("PROPERTY control='F' name='direction' id='0' value='horizontal'\n");
    BOOST_TEST(!b.box->isVertical());
    // Now the inner height of 101 is shared out, 6.3125 for each row.
    BOOST_TEST(b.box->getCellPitch() == 101.0f / 16.0f);
    // Row 0 from y 21.5, three quarters across.
    b.box->mouseDown(QZ_Point{11.0f + 159.0f * 0.75f, 22.0f}, 0);
    BOOST_TEST(b.core.value(b.faders[0]) == 0.75f, boost::test_tools::tolerance(0.001f));
}

BOOST_AUTO_TEST_SUITE_END()
