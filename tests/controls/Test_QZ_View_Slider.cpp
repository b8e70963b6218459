// The slider: drag steps, integer shares and value names, horizontal jumps, fine drags and small ranges.
#include "ControlTestEditor.h"
#include "ShapeRecordingContext.h"
#include "SizedTestGraphic.h"
#include "TraceCapture.h"
#include "QZ_Colour.h"
#include "QZ_UndoObject.h"
#include "QZ_View_Slider.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// A slider "S" on a linear parameter "Mix" "Amt" of the given range and type; more skin
// lines follow the binding.
struct Slide : ControlTest::Editor
{
    // Parameter numbers in the core, -1 until the constructor has registered them.
    int id = -1, feedback = -1;
    QZ_View_Slider* slider = nullptr;

    Slide(float minimum, float maximum, int type = k_float, const char* bounds = "0 0 24 103",
          const std::string& more = "", float value = 0.0f)
    {
        id = core.addParameter("Mix", "Amt", value, type, minimum, maximum);
        // A parameter's number is also its index in the core's list. The default is set to the
        // minimum, so a reset in these tests gives the low end of the range.
        core.parameters[std::size_t(id)].curve = 0.5f;
        core.parameters[std::size_t(id)].defaultValue = minimum;
        feedback = core.addParameter("Mix", "Fb", 0.0f, k_meter, -1.0f, 1.0f);
        // Both parameters are registered by now, so the skin lines can find them by name. Lines in
        // more come last because they refer to the control.
        run(std::string("CONTROL type='Slider' name='S' bounds='") + bounds +
            "'\n"
            "PARAMETER control='S' port='Slider Value' module='Mix' parameter='Amt'\n" +
            more);
        slider = find<QZ_View_Slider>("S");
        BOOST_REQUIRE(slider);
    }
    float value() { return core.value(id); }
    // The core's own change reaches the slider.
    void setValue(float v)
    {
        // The core is changed before the slider is told, so both hold the same value when the
        // slider takes it over.
        core.value(id) = v;
        slider->setParameterValue(0, &core.value(id));
    }
    void press(float x, float y, int modifiers = 0) { slider->mouseDown(QZ_Point{x, y}, modifiers); }
    void drag(float x, float y) { slider->mouseDrag(QZ_Point{x, y}); }
    void giveHandle(float w, float h)
    {
        // The graphic has to be known to the view manager before the slider can be given it for
        // its "SliderHandle" slot.
        auto* handle = new SizedTestGraphic(&viewMan, "handle", w, h);
        viewMan.addGraphic(handle);
        slider->setGraphicByName(handle, "SliderHandle");
    }
};

std::string traced()
{
    // One message may reach the capture in several pieces, so a search for a whole sentence needs
    // them joined.
    std::string all;
    for (const std::string& piece : TraceCapture::pieces)
        all += piece;
    return all;
}

std::string written(QZ_ViewControl* control)
{
    char* text = nullptr;
    std::size_t size = 0;
    // The stream sets the text pointer and size when it is flushed or closed, so the string is
    // built after fclose. The buffer comes from the C library's allocator and is released with
    // free.
    std::FILE* file = open_memstream(&text, &size);
    control->writeControl(file);
    std::fclose(file);
    std::string result(text, size);
    std::free(text);
    return result;
}

struct StepCase
{
    // The step is the value change per pixel, based on range / 150 for a 100 pixel track. 160 /
    // 150 = 1.07 goes up to 2, 300 / 150 = 2 stays, and 301 / 150 goes up to 2.5. The small ranges
    // go down instead: 50 / 150 = 0.33 becomes 0.2.
    float range, step;
};
std::ostream& operator<<(std::ostream& out, const StepCase& c)
{
    return out << "range " << c.range;
}
// A track of 100 pixels.
const StepCase kSteps[] = {
    {1000.0f, 10.0f}, {1.0f, 0.005f}, {100.0f, 1.0f}, {140.0f, 1.0f}, {160.0f, 2.0f},
    {200.0f, 2.0f},   {300.0f, 2.0f}, {301.0f, 2.5f}, {10.0f, 0.05f}, {50.0f, 0.2f},
    {100000.0f, 1000.0f},
};
} // namespace

BOOST_AUTO_TEST_SUITE(SliderSuite)

BOOST_DATA_TEST_CASE(dragStep_coversTheRangeWithOneAndAHalfTracks, boost::unit_test::data::make(kSteps), c)
{
    // The height of 100 matters. With the fixture's usual 103 pixels a range of 100 gives 0.5 per
    // pixel instead of 1.
    Slide s(0.0f, c.range, k_float, "0 0 24 100");
    BOOST_TEST(s.slider->getDragStep() == c.step, boost::test_tools::tolerance(0.0001f));
}

BOOST_AUTO_TEST_CASE(dragStep_survivesAnEmptyOrReversedRange)
{
    Slide s(5.0f, 5.0f, k_float, "0 0 24 100");
    // A range of zero or below must not lead to an infinite step or a NaN, which would spoil the
    // value at the first drag. Which finite step comes out is left open.
    BOOST_TEST(std::isfinite(s.slider->getDragStep()));
    Slide r(5.0f, -5.0f, k_float, "0 0 24 100");
    BOOST_TEST(std::isfinite(r.slider->getDragStep()));
}

struct IntegerCase
{
    // Four values share 103 pixels, 25.75 each, counted from the top: y = 30 falls in the second
    // share and gives 2, y = 60 in the third and gives 1. The very end, y = 103, still belongs to
    // the last share. Upside down reverses the order.
    float y;
    bool upsideDown;
    float expected;
};
std::ostream& operator<<(std::ostream& out, const IntegerCase& c)
{
    return out << c.y << (c.upsideDown ? " upside down" : "");
}
const IntegerCase kIntegerPresses[] = {
    {10.0f, false, 3.0f}, {30.0f, false, 2.0f}, {60.0f, false, 1.0f}, {95.0f, false, 0.0f},
    {0.0f, false, 3.0f},  {103.0f, false, 0.0f}, {10.0f, true, 0.0f}, {95.0f, true, 3.0f},
};

BOOST_DATA_TEST_CASE(integerSlider_givesEveryValueAnEqualShare, boost::unit_test::data::make(kIntegerPresses), c)
{
    Slide s(0.0f, 3.0f, k_integer, "0 0 24 103",
            c.upsideDown ? "PROPERTY control='S' name='order' id='0' value='upsideDown'\n" : "");
    // The press alone sets the value; no drag is needed.
    s.press(12.0f, c.y);
    BOOST_TEST(s.slider->isJump());
    BOOST_TEST(s.value() == c.expected);
}

BOOST_AUTO_TEST_CASE(integerSlider_showsTheValueNameInTheInfoLine)
{
    Slide s(0.0f, 3.0f, k_integer);
    s.press(12.0f, 10.0f);
    const QZ_ViewInfoLine* line = s.viewMan.getInfoLine(0);
    BOOST_TEST(line->visible);
    BOOST_TEST(std::string(line->title) == "Amt");
    BOOST_TEST(std::string(line->text) == "3"); // the fake core names values by number
    BOOST_TEST(std::string(s.slider->getValueName(2.0f)) == "2");
}

BOOST_AUTO_TEST_CASE(valueOutsideTheNames_showsTheNumber)
{
    Slide s(0.0f, 3.0f, k_integer);
    // A value without a name gives null, so a caller has to test the result before using it as
    // text.
    BOOST_TEST(!s.slider->getValueName(7.0f));
    BOOST_TEST(!s.slider->getValueName(-1.0f));
    // A preset value beyond the range: the slider still works and shows a number.
    s.setValue(9.0f);
    // One step down from 9 is 8, still above the range, so the result is clamped to 3.
    s.slider->mouseWheel(-1.0f, 0);
    BOOST_TEST(s.value() == 3.0f);
    BOOST_TEST(std::string(s.viewMan.getInfoLine(0)->text) == "3");
}

BOOST_AUTO_TEST_CASE(valueThatIsNoNumber_showsNoText)
{
    // A broken host value must not be turned into an int for the info line.
    Slide s(0.0f, 3.0f, k_integer);
    // Converting a NaN or a float beyond the int range to int is undefined in C++, so such values
    // must be caught before they index the names. The loop tries both ways in: from the core, and
    // through the slider's own setValue.
    for (float v : {std::nanf(""), 1.0e30f, -1.0e30f})
    {
        s.setValue(v);
        float sent = v;
        s.slider->setValue(0, &sent);
        BOOST_TEST(!s.slider->getValueName(v));
    }
}

BOOST_AUTO_TEST_CASE(horizontalSlider_besideItsHandle_jumpsToAWholeValue)
{
    Slide s(0.0f, 10.0f, k_float, "0 0 103 24", "PROPERTY control='S' name='direction' id='0' value='horizontal'\n");
    s.giveHandle(10.0f, 24.0f); // 10 wide at full height
    // The capture must exist before the press whose trace is wanted.
    TraceCapture trace;
    // At value 0 the handle covers x = 0 to 10, so 80 lies beside it. Half the handle is
    // subtracted to centre it on the pointer, and the travel is 103 - 10 = 93 pixels: 75 / 93 x 10
    // = 8.06, rounded to 8.
    s.press(80.0f, 12.0f);
    BOOST_TEST(traced().find("click ain't in handle, we set a straight value") != std::string::npos);
    // (80 - 5) / 93 of 10, rounded.
    BOOST_TEST(s.value() == 8.0f);
    BOOST_TEST(!s.slider->isGrabbed());
}

BOOST_AUTO_TEST_CASE(horizontalSlider_onItsHandle_dragsByTheStep)
{
    Slide s(0.0f, 1000.0f, k_float, "0 0 110 24", "PROPERTY control='S' name='direction' id='0' value='horizontal'\n");
    s.giveHandle(10.0f, 24.0f); // track 110 - handle 10 = 100: 10 per pixel
    // x = 4 is on the handle, so this press grabs it and leaves the value alone. The drag then
    // counts by distance: 10 pixels x 10 = 100.
    s.press(4.0f, 12.0f);
    BOOST_TEST(s.slider->isGrabbed());
    BOOST_TEST(!s.slider->isJump());
    s.drag(14.0f, 12.0f);
    BOOST_TEST(s.value() == 100.0f);
    s.drag(-100.0f, 12.0f);
    BOOST_TEST(s.value() == 0.0f); // clamped
}

BOOST_AUTO_TEST_CASE(smallRange_followsThePointerInHundredths)
{
    Slide s(0.0f, 1.0f); // range * 100 = 100 < 103
    s.press(12.0f, 50.0f);
    // The value follows the pointer's place, not its travel: 1 - 20 / 103 = 0.806, rounded to
    // 0.81. The press position of 50 plays no part.
    s.drag(12.0f, 20.0f);
    // (20 - 0) / 103 from the top, reversed.
    BOOST_TEST(s.value() == 0.81f, boost::test_tools::tolerance(0.0001f));
}

BOOST_AUTO_TEST_CASE(fineDrag_moves001PerPixelWhateverTheRange)
{
    Slide s(0.0f, 1000.0f, k_float, "0 0 24 103", "", 500.0f);
    s.setValue(500.0f);
    // Modifier 1 selects the fine drag: 20 pixels upwards x 0.01 = 0.2. The tolerance is relative,
    // about 0.05 at this value, so a drag without effect would still fail.
    s.press(12.0f, 50.0f, 1);
    s.drag(12.0f, 30.0f);
    BOOST_TEST(s.value() == 500.2f, boost::test_tools::tolerance(0.0001f));
}

BOOST_AUTO_TEST_CASE(verticalSlider_grabsAndDragsRelatively)
{
    Slide s(0.0f, 100.0f, k_float, "0 0 24 103"); // 103 pixels, range 100: 0.5 per pixel
    s.setValue(40.0f);
    // The range is too large for following the pointer, so a press takes hold without changing the
    // value. 10 pixels up then add 10 x 0.5 = 5.
    s.press(12.0f, 90.0f);
    BOOST_TEST(s.slider->isGrabbed());
    BOOST_TEST(s.value() == 40.0f);
    s.drag(12.0f, 80.0f);
    BOOST_TEST(s.value() == 45.0f);
}

BOOST_AUTO_TEST_CASE(controlClick_returnsToTheDefault)
{
    Slide s(0.0f, 100.0f);
    s.setValue(40.0f);
    // Modifier 4 asks for the default, which the fixture has set to the minimum.
    s.press(12.0f, 90.0f, 4);
    BOOST_TEST(s.value() == 0.0f);
}

struct WheelCase
{
    // One wheel unit is worth 0.01 on the range 0..1 and 1 on the larger ranges. Modifier 1
    // reduces it to 0.01 there, so 50 becomes 49.99. Upside down reverses the direction, so -1
    // raises 0.5 to 0.51.
    float minimum, maximum;
    int type;
    bool upsideDown;
    int modifiers;
    float amount, expected;
};
std::ostream& operator<<(std::ostream& out, const WheelCase& c)
{
    return out << c.minimum << ".." << c.maximum << " " << c.amount;
}
const WheelCase kWheels[] = {
    {0, 1, k_float, false, 0, 1.0f, 0.51f},   {0, 127, k_float, false, 0, 1.0f, 51.0f},
    {0, 127, k_float, true, 0, 1.0f, 49.0f},  {0, 127, k_float, false, 1, -1.0f, 49.99f},
    {0, 1, k_float, true, 0, -1.0f, 0.51f},   {0, 100, k_integer, false, 0, 1.0f, 51.0f},
};

BOOST_DATA_TEST_CASE(wheel_stepsByTheRange, boost::unit_test::data::make(kWheels), c)
{
    // The start lies well inside the range, so no result is affected by clamping.
    const float start = c.maximum == 1.0f ? 0.5f : 50.0f;
    Slide s(c.minimum, c.maximum, c.type, "0 0 24 103",
            c.upsideDown ? "PROPERTY control='S' name='order' id='0' value='upsideDown'\n" : "");
    s.setValue(start);
    s.slider->mouseWheel(c.amount, c.modifiers);
    BOOST_TEST(s.value() == c.expected, boost::test_tools::tolerance(0.0001f));
}

BOOST_AUTO_TEST_CASE(wantRTZ_releaseSetsTheDefaultAndTheWheelDoesNothing)
{
    Slide s(0.0f, 100.0f, k_float, "0 0 24 103", "PROPERTY control='S' name='wantRTZ' id='0' value='YES'\n");
    BOOST_TEST(s.slider->wantsReturnToZero());
    s.setValue(40.0f);
    // With wantRTZ it is the release that restores the default. A wheel turn has no release, and
    // here it must leave 40 as it is.
    s.slider->mouseWheel(1.0f, 0);
    BOOST_TEST(s.value() == 40.0f);
    s.press(12.0f, 50.0f);
    s.drag(12.0f, 40.0f);
    s.slider->mouseUp(QZ_Point{12.0f, 40.0f});
    BOOST_TEST(s.value() == 0.0f);
}

BOOST_AUTO_TEST_CASE(doubleClick_recordsUndoAndSetsTheDefault)
{
    Slide s(0.0f, 100.0f);
    s.setValue(40.0f);
    s.slider->mouseDoubleClick(QZ_Point{12.0f, 50.0f}, 0);
    BOOST_TEST(s.value() == 0.0f);
    // The group must exist after the double click, as the reset is a change the user can take
    // back.
    BOOST_TEST(s.viewMan.getUndoGroup() != nullptr);
}

BOOST_AUTO_TEST_CASE(feedback_isPolledAndDrawnAsABipolarBar)
{
    Slide s(0.0f, 100.0f, k_float, "0 0 24 103",
            "PARAMETER control='S' port='Feedback' module='Mix' parameter='Fb'\n");
    BOOST_TEST(s.slider->hasTimer());
    s.slider->setColourByName(s.viewMan.getColour("red"), "Value");
    // The meter changes in the core alone; the slider learns of it when its timer runs.
    s.core.value(s.feedback) = -0.5f;
    s.slider->timer();
    BOOST_TEST(s.slider->getFeedback() == -0.5f);
    ShapeRecordingContext context;
    // Inside a one pixel border the bar area is 22 x 101, so the middle is 1 + 50.5 = 51.5. Half
    // of the lower 50.5 pixels is 25.25, and a negative value extends downwards.
    s.slider->draw(&context);
    // From the middle of 101 pixels down a quarter of them.
    BOOST_TEST(context.linesStartingWith("fillRect") == std::vector<std::string>{"fillRect 1 51.5 22 25.25 red"});
}

BOOST_AUTO_TEST_CASE(handleLayout_followsTheValueInsideTheInsets)
{
    Slide s(0.0f, 1.0f, k_float, "10 20 24 103",
            "PROPERTY control='S' name='topInset' id='0' value='4'\n"
            "PROPERTY control='S' name='bottomInset' id='0' value='9'\n"
            "PROPERTY control='S' name='leftInset' id='0' value='2'\n"
            "PROPERTY control='S' name='rightInset' id='0' value='2'\n");
    s.giveHandle(20.0f, 10.0f); // 20 wide inside: 10 high
    s.setValue(0.25f);
    // The rectangle is brought up to date here, before it is read. The handle has 90 - 10 = 80
    // pixels of travel, so its top is at 24 + 0.75 x 80 = 84.
    s.slider->updateHandleRect();
    const QZ_Rect& r = s.slider->getHandleRect();
    // Track 12, 24, 20 x 90; the handle at (1 - 0.25) * 80 below its top.
    BOOST_TEST(r.x == 12.0f);
    BOOST_TEST(r.y == 84.0f);
    BOOST_TEST(r.w == 20.0f);
    BOOST_TEST(r.h == 10.0f);
    // Opposite corners of the handle both count as inside, so its edges are inclusive; one pixel
    // below the bottom edge is outside.
    BOOST_TEST(s.slider->isInHandle(QZ_Point{12.0f, 84.0f}));
    BOOST_TEST(s.slider->isInHandle(QZ_Point{32.0f, 94.0f}));
    BOOST_TEST(!s.slider->isInHandle(QZ_Point{20.0f, 95.0f}));
    // In the skin editor the track is outlined.
    s.slider->setEditMode(true);
    // The outline is expected half a pixel inside the 20 x 90 track, which puts a one pixel stroke
    // on whole pixels.
    RecordingContext context;
    s.slider->draw(&context);
    BOOST_TEST(!context.linesStartingWith("colour ff880044").empty());
    BOOST_TEST(!context.linesStartingWith("strokeRect 12.5 24.5 19 89").empty());
}

BOOST_AUTO_TEST_CASE(skinLinesAndMenu_carryDirectionAndOrder)
{
    Slide s(0.0f, 1.0f);
    s.viewMan.setEditMode(true);
    // The choice is made in advance and taken when the menu is built, so choose has to come first.
    // Choosing "vertical" on a slider that is vertical turns it horizontal.
    s.choose("upsideDown");
    s.slider->buildEditMenu(QZ_Point{1, 1}, true);
    BOOST_TEST(s.viewMan.hasItem("Value To String"));
    s.choose("vertical");
    s.slider->buildEditMenu(QZ_Point{1, 1}, true);
    BOOST_TEST(!s.slider->isVertical());
    BOOST_TEST(s.slider->isUpsideDown());
    const std::string text = written(s.slider);
    BOOST_TEST(text.find("\nPROPERTY control='S' name='direction' id='0' value='horizontal'") != std::string::npos);
    BOOST_TEST(text.find("\nPROPERTY control='S' name='order' id='0' value='upsideDown'") != std::string::npos);
    // The clone is returned as a general control; the cast gives null for another type, and the
    // test would stop there.
    auto* copy = dynamic_cast<QZ_View_Slider*>(s.slider->clone(false, s.root, 30.0f, 0.0f));
    BOOST_REQUIRE(copy);
    BOOST_TEST(!copy->isVertical());
    BOOST_TEST(copy->isUpsideDown());
}

BOOST_AUTO_TEST_SUITE_END()
