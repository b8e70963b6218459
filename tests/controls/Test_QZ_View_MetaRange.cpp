// The XY range control: binding to an assignment and axis, handles, the target marker and range presets.
#include "ControlTestEditor.h"
#include "RecordingContext.h"
#include "SizedTestGraphic.h"
#include "QZ_View_MetaRange.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>
#include <string>

namespace
{
// The core's XY assignment 2 3 ("ML23", "MR23", "MT23") on the axis "Y_1", and two targets.
struct Range : ControlTest::Editor
{
    // The ids start at -1 so that the constructor can tell by upperParameter < 0 which pass of its
    // slot loop comes first.
    int axis = -1, upperParameter = -1, lowerParameter = -1, targetParameter = -1;
    int unipolar = -1, bipolar = -1;
    QZ_View_MetaRange* range = nullptr;
    SizedTestGraphic* uni = nullptr;
    SizedTestGraphic* bi = nullptr;

    // With bind false the control is made without a port, for the tests that connect or rename it
    // themselves.
    explicit Range(bool bind = true)
    {
        // The preset cycle is static and outlives a control. Without this reset a double click
        // would go on from the preset where an earlier test stopped, and the results would depend
        // on the test order.
        QZ_View_MetaRange::resetPresetCycle();
        // All eight axes exist, so the lookup has to pick the right one rather than the only one.
        // Their order is that of the tens digits 1 to 8.
        for (const char* name : {"X_1", "Y_1", "X_2", "Y_2", "X_3", "Y_3", "X_4", "Y_4"})
        {
            const int i = core.addParameter("PCore", name, 0.0f, k_meta, -100.0f, 100.0f);
            if (std::strcmp(name, "Y_1") == 0)
                axis = i;
        }
        // Slot 23 comes first because only the first pass stores its ids. Slot 57 is there for the
        // rename test.
        for (const char* slot : {"23", "57"})
        {
            const int u = core.addParameter("PCore", (std::string("ML") + slot).c_str(), 50.0f, k_float, -100, 100);
            const int l = core.addParameter("PCore", (std::string("MR") + slot).c_str(), -50.0f, k_float, -100, 100);
            const int t = core.addParameter("PCore", (std::string("MT") + slot).c_str(), -1.0f, k_reference, -1, 1000);
            // Defaults other than zero let the target test see that re-ranging rewrites them to 0.
            core.parameters[std::size_t(u)].defaultValue = 50.0f;
            core.parameters[std::size_t(l)].defaultValue = -50.0f;
            if (upperParameter < 0)
            {
                upperParameter = u;
                lowerParameter = l;
                targetParameter = t;
            }
        }
        unipolar = core.addParameter("Osc", "Cutoff", 0.25f, k_float, 0.0f, 1.0f);
        bipolar = core.addParameter("Osc", "Pan", 10.0f, k_float, -50.0f, 50.0f);
        for (QZ_ParameterInfo& p : core.parameters)
            p.curve = 0.5f;
        // The width of 107 leaves a track of 100 pixels between margins of 3.5, so one pixel is
        // two units while the handles span -100..100.
        std::string skin = "CONTROL type='MetaRange' name='R' bounds='0 0 107 60'\n";
        if (bind)
            skin += "PARAMETER control='R' port='Param' module='PCore' parameter='MT23'\n"
                    "PARAMETER control='R' port='Upper' module='PCore' parameter='ML23'\n"
                    "PARAMETER control='R' port='Lower' module='PCore' parameter='MR23'\n";
        run(skin);
        range = find<QZ_View_MetaRange>("R");
        BOOST_REQUIRE(range);
        // The two graphics differ in width, and the 20 of this one enters the marker position that
        // the drag test works out.
        uni = new SizedTestGraphic(&viewMan, "uni", 20, 10);
        bi = new SizedTestGraphic(&viewMan, "bi", 30, 10);
        viewMan.addGraphic(uni);
        viewMan.addGraphic(bi);
        range->setGraphicByName(uni, "MetaUniPolar");
        range->setGraphicByName(bi, "MetaBiPolar");
    }
    // The index goes to the core as a float, with -1 for no target. The value is written before
    // the change is reported, so the control finds the new index when it is told.
    void target(int index)
    {
        core.value(targetParameter) = float(index);
        core.changeFromCore(targetParameter);
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(MetaRangeSuite)

BOOST_AUTO_TEST_CASE(binding_findsTheAxisFromTheRangeName)
{
    Range r;
    // The fixture binds "ML23", whose tens digit 2 stands for the second axis, "Y_1". Stopping
    // here on null keeps the next line from reading through it.
    BOOST_REQUIRE(r.range->getAxisParameter());
    BOOST_TEST(r.range->getAxisParameter()->ParamID == r.axis);
    BOOST_TEST(r.range->getUpper() == 50.0f);
    BOOST_TEST(r.range->getLower() == -50.0f);
    // "MT23" starts at -1, so a bound target port alone does not make a target.
    BOOST_TEST(r.range->getTarget() == nullptr);
}

// An empty axis name means that no axis may be found.
struct AxisCase
{
    const char* shortName;
    const char* axis;
};
// Boost prints the sample of a failing data case, and the dataset does not compile without a
// stream operator for its type.
std::ostream& operator<<(std::ostream& out, const AxisCase& c)
{
    return out << c.shortName;
}
// Tens digits 1 to 8 run X_1, Y_1, X_2 and so on to Y_4, so 5 gives X_3. The last four have no
// axis: one digit only, a 9 past the eight axes, no number, and a name of another form.
const AxisCase kAxes[] = {{"ML11", "X_1"}, {"ML23", "Y_1"}, {"ML57", "X_3"}, {"ML88", "Y_4"},
                          {"ML9", ""},     {"ML91", ""},    {"MLx", ""},     {"Cutoff", ""}};

BOOST_DATA_TEST_CASE(axis_comesFromTheTensDigit, boost::unit_test::data::make(kAxes), c)
{
    Range r(false);
    const int p = r.core.addParameter("PCore", c.shortName, 0.0f, k_float, -100, 100);
    // Only the upper port is connected, which shows that its name alone is enough to find the
    // axis.
    r.range->connectParameterPort(QZ_View_MetaRange::kPortUpper, &r.core.parameters[std::size_t(p)]);
    const QZ_ParameterInfo* axis = r.range->getAxisParameter();
    // A missing axis becomes an empty string here, so both kinds of case share one comparison and
    // null is not read.
    BOOST_TEST((axis ? std::string(axis->shortName) : std::string()) == c.axis);
}

BOOST_AUTO_TEST_CASE(target_reRangesTheHandlesToItsSpan)
{
    Range r;
    // Cutoff runs 0..1, a span of 1, so both handles get the range -1..1: an offset of a whole
    // span either way. The old values 50 and -50 are then clamped to its ends.
    r.target(r.unipolar);
    BOOST_REQUIRE(r.range->getTarget());
    BOOST_TEST(!r.range->isBipolar());
    BOOST_TEST(r.range->getUpperMin() == -1.0f);
    BOOST_TEST(r.range->getUpperMax() == 1.0f);
    BOOST_TEST(r.range->getUpper() == 1.0f); // 50 clamped
    BOOST_TEST(r.range->getLower() == -1.0f);
    // The bound records follow, so the ports map within -1..1.
    BOOST_TEST(r.core.parameters[std::size_t(r.upperParameter)].maxValue == 1.0f);
    BOOST_TEST(r.core.parameters[std::size_t(r.lowerParameter)].minValue == -1.0f);
    BOOST_TEST(r.core.parameters[std::size_t(r.lowerParameter)].defaultValue == 0.0f);
    BOOST_TEST(r.range->getTargetValue() == 0.25f);

    // Pan runs -50..50. Its minimum below zero makes it bipolar, and its span of 100 widens the
    // handles to -100..100 again.
    r.target(r.bipolar);
    BOOST_TEST(r.range->isBipolar());
    BOOST_TEST(r.range->getLowerMax() == 100.0f);
    RecordingContext context;
    r.range->draw(&context);
    // The kind of target decides which marker graphic is drawn, and the other must stay untouched
    // in the same pass.
    BOOST_TEST(r.bi->draws.size() == 1);
    BOOST_TEST(r.uni->draws.empty());

    // Giving up the target leaves no span to follow, so the handles return to -100..100 with the
    // upper one at 0.
    r.target(-1);
    BOOST_TEST(r.range->getTarget() == nullptr);
    BOOST_TEST(r.range->getUpper() == 0.0f);
    BOOST_TEST(r.range->getUpperMax() == 100.0f);
    r.target(5000); // no parameter of that index: nothing changes
    BOOST_TEST(r.range->getTarget() == nullptr);
}

BOOST_AUTO_TEST_CASE(handles_areGrabbedNearTheirEdgeAndDragged)
{
    Range r;
    // Track from 3.5, 100 long; upper 50 of -100..100 sits at 78.5 on the top edge.
    BOOST_TEST(r.range->upperHandleX() == 78.5f);
    // The press is 1.5 pixels right of the handle and 4 below the top edge, so a near miss still
    // grabs it.
    BOOST_TEST(r.range->mouseDown(QZ_Point{80.0f, 4.0f}, 0));
    BOOST_TEST(r.range->getDragMode() == QZ_View_MetaRange::kDragUpper);
    // The pointer leaves the top edge here. Only the press has to be near a handle; after that the
    // drag mode decides which one moves.
    r.range->mouseDrag(QZ_Point{53.0f, 30.0f});
    BOOST_TEST(r.core.value(r.upperParameter) == 0.0f, boost::test_tools::tolerance(0.01f));
    // The lower handle at 28.5 on the bottom edge.
    BOOST_TEST(r.range->mouseDown(QZ_Point{27.0f, 57.0f}, 0));
    BOOST_TEST(r.range->getDragMode() == QZ_View_MetaRange::kDragLower);
    // Position 500 is far past the end of the track and the value stops at the maximum. The lower
    // handle ends at 100 above the upper one at 0, so the two may cross.
    r.range->mouseDrag(QZ_Point{500.0f, 57.0f});
    BOOST_TEST(r.core.value(r.lowerParameter) == 100.0f);
    // Far from both handles and without a target nothing is taken.
    BOOST_TEST(!r.range->mouseDown(QZ_Point{50.0f, 30.0f}, 0));
}

BOOST_AUTO_TEST_CASE(targetMarker_dragsTheTargetDownToTheRight)
{
    Range r;
    r.target(r.unipolar);
    // Marker: x from 53.5 - 20 + 20 * 0.75 = 48.5, 20 wide; y from 25, 10 high.
    const QZ_Rect marker = r.range->markerRect();
    // The marker moves left as the value grows: x is 53.5 at value 0 and 33.5 at value 1, one
    // marker width of travel. The 0.75 is 1 - 0.25.
    BOOST_TEST(marker.x == 48.5f);
    BOOST_TEST(marker.y == 25.0f);
    BOOST_REQUIRE(r.range->mouseDown(QZ_Point{55.0f, 30.0f}, 0));
    BOOST_TEST(r.range->getDragMode() == QZ_View_MetaRange::kDragTarget);
    // A drag that has not moved must not write to the core, or a plain click on the marker would
    // count as an edit.
    r.range->mouseDrag(QZ_Point{55.0f, 30.0f});
    BOOST_TEST(r.core.setCalls.empty());
    // Ten pixels to the right take 0.1 off the 0..1 range, from 0.25 to 0.15, which is a hundredth
    // of the span per pixel.
    r.range->mouseDrag(QZ_Point{65.0f, 30.0f});
    BOOST_TEST(r.core.value(r.unipolar) == 0.15f, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(!r.core.externCalls.empty());
    BOOST_TEST(r.core.externCalls.back() == r.unipolar);
    // Far to the left the value stops at the target's maximum.
    r.range->mouseDrag(QZ_Point{-500.0f, 30.0f});
    BOOST_TEST(r.core.value(r.unipolar) == 1.0f);
}

BOOST_AUTO_TEST_CASE(doubleClicks_cycleThroughTheRangePresets)
{
    Range r;
    r.target(r.bipolar); // value 10 of -50..50, handles -100..100
    // The first preset sets both handles to 0. An empty point will do, since the place of the
    // click does not matter.
    r.range->mouseDoubleClick(QZ_Point{}, 0);
    BOOST_TEST(r.range->getUpper() == 0.0f);
    BOOST_TEST(r.range->getLower() == 0.0f);
    r.range->mouseDoubleClick(QZ_Point{}, 0);
    // These are the distances from the value 10 to the ends of the target: 10 - 60 = -50 and 10 +
    // 40 = 50. This preset has the upper handle reach the minimum, and the next one swaps the two.
    BOOST_TEST(r.range->getUpper() == -60.0f);
    BOOST_TEST(r.range->getLower() == 40.0f);
    r.range->mouseDoubleClick(QZ_Point{}, 0);
    BOOST_TEST(r.range->getLower() == -60.0f);
    BOOST_TEST(r.range->getUpper() == 40.0f);
    r.range->mouseDoubleClick(QZ_Point{}, 0);
    // The fourth click wraps round to the first preset. The counter already names the next one, so
    // it reads 1 and not 0.
    BOOST_TEST(r.range->getUpper() == 0.0f);
    BOOST_TEST(QZ_View_MetaRange::getPresetCycle() == 1);
    // Without a target the cycle starts over.
    r.target(-1);
    // The counter stood at 1 before this click. Going on would make it 2, so a 1 afterwards shows
    // the restart.
    r.range->mouseDoubleClick(QZ_Point{}, 0);
    BOOST_TEST(QZ_View_MetaRange::getPresetCycle() == 1);
}

struct RenameCase
{
    const char* text;
    bool binds;
};
std::ostream& operator<<(std::ostream& out, const RenameCase& c)
{
    return out << c.text;
}
// Only "57" has records in the fixture. "89" has a valid tens digit but no parameters, and the
// others are too short, empty or do not begin with a digit.
const RenameCase kRenames[] = {{"57", true}, {"9", false}, {"89", false}, {"", false}, {"x57", false}};

BOOST_DATA_TEST_CASE(rename_bindsTheAssignmentOfThatNumber, boost::unit_test::data::make(kRenames), c)
{
    // Starting unbound means that whatever is bound at the end came from the rename.
    Range r(false);
    // In edit mode a double click opens the text input instead of stepping through the presets.
    r.range->setEditMode(true);
    r.range->mouseDoubleClick(QZ_Point{}, 0);
    BOOST_REQUIRE(r.viewMan.getTextInputControl() == r.range);
    BOOST_TEST(r.viewMan.getTextInputMaxLength() == 31);
    // The text is put straight into the input buffer and handed over by the message below. The
    // longest case has three characters, well within the limit of 31.
    std::strcpy(r.viewMan.getTextInputText(), c.text);
    r.range->receiveMessage(&r.viewMan, 58, 0, r.viewMan.getTextInputValue());
    const QZ_ParameterInfo* upper = r.range->getParamInfo(QZ_View_MetaRange::kPortUpper);
    const QZ_ParameterInfo* lower = r.range->getParamInfo(QZ_View_MetaRange::kPortLower);
    const QZ_ParameterInfo* param = r.range->getParamInfo(QZ_View_MetaRange::kPortParam);
    BOOST_TEST((upper != nullptr) == c.binds);
    // For a refused number the port pointers are null, so the names may be read only when the case
    // binds.
    if (c.binds)
    {
        BOOST_TEST(std::string(upper->shortName) == "ML57");
        BOOST_TEST(std::string(lower->shortName) == "MR57");
        BOOST_TEST(std::string(param->shortName) == "MT57");
        BOOST_TEST(r.range->getAxisParameter()->shortName == std::string("X_3"));
    }
}

BOOST_AUTO_TEST_CASE(timer_followsTheTargetAndTheAxis)
{
    Range r;
    r.target(r.unipolar);
    // The value is written without reporting a change, so only the timer's own poll can bring it
    // to the control.
    r.core.value(r.unipolar) = 0.75f;
    r.range->timer();
    BOOST_TEST(r.range->getTargetValue() == 0.75f);
    r.range->setColourByName(r.viewMan.getColour("red"), "MetaLine");
    r.core.value(r.axis) = 100.0f;
    r.range->timer();
    RecordingContext context;
    r.range->draw(&context);
    BOOST_TEST(r.uni->draws.size() == 1);
}

BOOST_AUTO_TEST_CASE(playMenus_areNotHandled)
{
    Range r;
    // The menu pointer passed below is null, so the command has to be turned down without a look
    // at the menu.
    QZ_MenuItem item{"x", 0, 25, nullptr, 0};
    BOOST_TEST(!r.range->handleMenuCommand(nullptr, 0, 1, &item));
}

BOOST_AUTO_TEST_SUITE_END()
