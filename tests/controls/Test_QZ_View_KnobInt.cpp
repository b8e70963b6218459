// The rotary switch: steps by travel, value menus and names, the wheel, defaults and its skin lines.
#include "ControlsFixture.h"
#include "RecordingContext.h"
#include "TraceCapture.h"
#include "QZ_MenuItem.h"
#include "QZ_View_KnobInt.h"
#include "QZ_View_Label.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>
#include <vector>

using ControlsTest::Editor;
using ControlsTest::written;

namespace
{
// A switch at (100, 100, 28, 28) on the integer parameter "Osc" "Wave".
struct SwitchEditor : Editor
{
    QZ_View_KnobInt* rotary = nullptr;
    int id = -1;

    // With the default maximum of 7 the switch has eight steps, 0 to 7. Cases that pass a start
    // value rely on connectParameter taking it over, because no setStep call follows the
    // construction.
    explicit SwitchEditor(float maximum = 7.0f, float value = 0.0f, std::vector<std::string> names = {})
    {
        id = fake.addParameter("Osc", "Wave", value, k_integer, 0.0f, maximum);
        fake.parameters[static_cast<std::size_t>(id)].curve = 0.5f;
        // The default differs from the minimum of 0, so a reset to the default can be told apart
        // from a fall to the lowest step.
        fake.parameters[static_cast<std::size_t>(id)].defaultValue = 1.0f;
        if (!names.empty())
            fake.valueNames[id] = names;
        rotary = add(new QZ_View_KnobInt(&viewMan, QZ_Rect{100, 100, 28, 28}));
        rotary->setEditMode(false);
        rotary->connectParameter("Knob Value", "Osc", "Wave", nullptr);
    }
    float value() { return fake.value(id); }
    // Writes the fake's stored value first and then hands the control a pointer to that same
    // storage, so the parameter and the switch agree before the next gesture.
    void setStep(float v)
    {
        fake.value(id) = v;
        rotary->setParameterValue(0, &fake.value(id));
    }
    // Lists the value entries of the last built menu as "name:step", with a star on the checked
    // one. A checked item "square" with the value (2 << 16) | 23 becomes "square:2*".
    std::vector<std::string> menuItems()
    {
        std::vector<std::string> items;
        // Menu items are counted from 1, so the loop includes the count itself.
        for (int i = 1; i <= viewMan.getMenuItemCount(); ++i)
        {
            const QZ_MenuItem* item = viewMan.getMenuItem(i);
            // The low 16 bits tell the kind of command and the high bits carry the step. Items of
            // another kind are skipped.
            if ((item->value & 0xFFFF) == 23)
                items.push_back(std::string(item->text) + ":" + std::to_string(item->value >> 16) +
                                ((item->flags & QZ_MenuFlags::kChecked) ? "*" : ""));
        }
        return items;
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_View_KnobIntSuite)

struct TravelRow
{
    const char* constSteps;
    float start, pixels, expected;
};
// With constSteps 1, every 40 pixels make one step, rounded to the nearest: 59 / 40 = 1.475 adds 1
// and 60 / 40 = 1.5 adds 2. With constSteps 0, the same 40 pixels cover the whole range, so 17
// pixels give 17 / 40 * 7 = 2.975, which becomes 3. Results stop at 0 and 7.
const TravelRow kTravelRows[] = {
    {"1", 0, 40, 1}, {"1", 0, 280, 7},   {"1", 0, 400, 7},   {"1", 2, 59, 3},   {"1", 2, 60, 4},
    {"1", 5, -80, 3}, {"0", 0, 40, 7},   {"0", 0, 17, 3},    {"0", 7, -100, 0},
};
// Boost prints the row through this operator when a data case fails, so the row needs it to
// compile.
std::ostream& operator<<(std::ostream& out, const TravelRow& row)
{
    return out << "constSteps " << row.constSteps << " from " << row.start << " by " << row.pixels;
}

BOOST_DATA_TEST_CASE(drag_stepsByTravel, boost::unit_test::data::make(kTravelRows), row)
{
    SwitchEditor editor(7.0f, row.start);
    editor.rotary->setProperty("constSteps", 0, row.constSteps);
    BOOST_TEST(editor.rotary->mouseDown(QZ_Point{114, 200}, 0));
    // Screen y grows downwards, so the travel is subtracted: a positive pixel count moves the
    // pointer up and raises the value.
    editor.rotary->mouseDrag(QZ_Point{114, 200 - row.pixels});
    BOOST_TEST(editor.value() == row.expected);
    BOOST_TEST(editor.rotary->getStep() == static_cast<int>(row.expected));
}

// A maximum of 39 gives 40 values, 0 to 39, and each gets an item. A maximum of 40 gives 41 values
// and the menu offers none of them.
BOOST_AUTO_TEST_CASE(valueMenu_onlyForRangesBelowForty)
{
    SwitchEditor small(39.0f);
    small.rotary->mouseDown(QZ_Point{114, 114}, 2);
    BOOST_TEST(small.menuItems().size() == 40u);

    SwitchEditor large(40.0f);
    large.rotary->mouseDown(QZ_Point{114, 114}, 2);
    BOOST_TEST(large.menuItems().empty());
}

// A name that starts with '#' gets no item, yet it still occupies its step: "square" stays at 2
// and does not move up to 1. Numbering the visible items instead would set the wrong step.
BOOST_AUTO_TEST_CASE(valueMenu_leavesHiddenNamesOutAndKeepsPositions)
{
    SwitchEditor editor(3.0f, 2.0f, {"saw", "#hidden", "square", "noise"});
    editor.rotary->mouseDown(QZ_Point{114, 114}, 2);
    BOOST_TEST(editor.menuItems() == (std::vector<std::string>{"saw:0", "square:2*", "noise:3"}));

    // Packed the way menuItems() unpacks it: step 3 in the high bits, kind 23 in the low ones.
    QZ_MenuItem item{"noise", 0, (3 << 16) | 23, nullptr, 0};
    QZ_Point point{114, 114};
    // The capture has to exist before the command runs, because the expected line is written while
    // the value is being set.
    TraceCapture trace;
    BOOST_TEST(editor.rotary->handleMenuCommand(&point, 0, 3, &item));
    BOOST_TEST(editor.value() == 3.0f);
    BOOST_TEST(trace.contains("ParameterValueSet ( 0, &inValue ); 3.00"));
}

BOOST_AUTO_TEST_CASE(setValue_showsTheValueNameInTheInfoLine)
{
    SwitchEditor editor(3.0f, 0.0f, {"saw", "tri", "square", "noise"});
    float v = 2.0f;
    editor.rotary->setValue(0, &v);
    const QZ_ViewInfoLine* line = editor.viewMan.getInfoLine(0);
    BOOST_TEST(std::string(line->text) == "square");
    BOOST_TEST(std::string(line->title) == "Wave");
    BOOST_TEST(line->visible);
}

// 9 lies past the four names and -4 before them. 3e9 is also above the largest 32-bit int,
// 2147483647, so the range has to be checked on the float: converting such a value to int first is
// undefined.
BOOST_AUTO_TEST_CASE(valueOutsideTheRange_hasNoNameAndShowsTheNumber)
{
    SwitchEditor editor(3.0f, 0.0f, {"saw", "tri", "square", "noise"});
    editor.rotary->createLabel(0x1700);
    for (float v : {9.0f, -4.0f, 3e9f})
    {
        editor.setStep(v);
        BOOST_TEST(editor.rotary->getValueName() == nullptr);
    }
    float outside = 9.0f;
    editor.rotary->setValue(0, &outside);
    BOOST_TEST(std::string(editor.viewMan.getInfoLine(0)->text) == "9");
    editor.rotary->mouseDown(QZ_Point{114, 114}, 2);                     // the menu marks nothing
    for (const std::string& item : editor.menuItems())
        BOOST_TEST(item.back() != '*');
}

// The label child starts with the name of step 1. A labeltext line from a skin must not replace
// it, or the label would stop showing the value.
BOOST_AUTO_TEST_CASE(label_ofANamedSwitchKeepsTheValueName)
{
    SwitchEditor editor(3.0f, 1.0f, {"saw", "tri", "square", "noise"});
    editor.rotary->createLabel(0x1700);
    auto* label = dynamic_cast<QZ_View_Label*>(editor.rotary->getFirstChild());
    BOOST_REQUIRE(label);
    BOOST_TEST(std::string(label->getText()) == "tri");
    label->setProperty("labeltext", 0, "skin");
    BOOST_TEST(std::string(label->getText()) == "tri");
}

// The angle settings are percentages of the full graphic range. Step 2 of 4 is halfway, so 0.3 +
// 0.5 * (0.7 - 0.3) = 0.5, and step 4 ends at 0.7 instead of 1.
BOOST_AUTO_TEST_CASE(graphicValue_mapsIntoTheAngleRange)
{
    SwitchEditor editor(4.0f, 2.0f);
    editor.rotary->setProperty("angleValue1", 0, "30");
    editor.rotary->setProperty("angleValueN", 0, "70");
    BOOST_TEST(editor.rotary->getGraphicValue() == 0.5f, boost::test_tools::tolerance(1e-6f));
    editor.setStep(4.0f);
    BOOST_TEST(editor.rotary->getGraphicValue() == 0.7f, boost::test_tools::tolerance(1e-6f));
}

// The drag counts from its press at y 200. 40 pixels turn 2 into 3 and the wheel makes it 4. At 80
// pixels the drag alone would give 2 + 2 = 4, but the wheel step is kept, so the result is 5.
BOOST_AUTO_TEST_CASE(wheel_duringADragShiftsItByOneStep)
{
    SwitchEditor editor(7.0f, 2.0f);
    BOOST_TEST(editor.rotary->handleMouseDown(QZ_Point{114, 200}, 0));
    editor.rotary->mouseDrag(QZ_Point{114, 160});
    BOOST_TEST(editor.value() == 3.0f);
    editor.rotary->mouseWheel(1, 0);
    BOOST_TEST(editor.value() == 4.0f);
    editor.rotary->mouseDrag(QZ_Point{114, 120});
    BOOST_TEST(editor.value() == 5.0f);
    editor.rotary->handleMouseUp(QZ_Point{114, 120});

    // After the release a delta of -2 still moves a single step, from 5 to 4. At the maximum a
    // further tick changes nothing.
    editor.rotary->mouseWheel(-2, 0);
    BOOST_TEST(editor.value() == 4.0f);
    editor.setStep(7.0f);
    editor.rotary->mouseWheel(1, 0);
    BOOST_TEST(editor.value() == 7.0f);
}

BOOST_AUTO_TEST_CASE(controlClickAndDoubleClick_returnToTheDefault)
{
    SwitchEditor editor(7.0f, 5.0f);
    BOOST_TEST(!editor.rotary->mouseDown(QZ_Point{114, 114}, 4));
    BOOST_TEST(editor.value() == 1.0f);
    // Moves away from the default again, so that the double click has something to reset.
    editor.setStep(6.0f);
    editor.rotary->mouseDoubleClick(QZ_Point{114, 114}, 0);
    BOOST_TEST(editor.value() == 1.0f);
}

BOOST_AUTO_TEST_CASE(skinLines_alwaysWriteTheTravelAndAngles)
{
    SwitchEditor editor;
    editor.rotary->setName("R");
    const std::string text = written([&](std::FILE* f) { editor.rotary->writeControl(f); });
    // The four lines are searched as one string, which fixes their order and lets nothing stand
    // between them. They are written although the switch still has its initial settings.
    BOOST_TEST(text.find("\nPROPERTY control='R' name='constSteps' id='0' value='1'"
                         "\nPROPERTY control='R' name='stepSize' id='0' value='40'"
                         "\nPROPERTY control='R' name='angleValue1' id='0' value='0.00'"
                         "\nPROPERTY control='R' name='angleValueN' id='0' value='100.00'") != std::string::npos);
    // The descriptor default of stepSize is 20: a new switch writes it there too.
    BOOST_TEST(written([&](std::FILE* f) { editor.rotary->writeProperties(f); }) ==
               "\nPROPERTY control='R' name='stepSize' id='0' value='40'");
}

struct LimitRow
{
    const char* key;
    const char* value;
    int stepSize, constSteps;
};
// stepSize is held within 1 to 400, and text that is no number ends at 1 as well. constSteps is
// held within 0 to 1, so 7 becomes 1 and -1 becomes 0. The setting that a row doesn't touch keeps
// its initial 40 or 1.
const LimitRow kLimitRows[] = {
    {"stepSize", "0", 1, 1},   {"stepSize", "-40", 1, 1}, {"stepSize", "9999", 400, 1}, {"stepSize", "x", 1, 1},
    {"stepSize", "25", 25, 1}, {"constSteps", "7", 40, 1}, {"constSteps", "-1", 40, 0},
};
std::ostream& operator<<(std::ostream& out, const LimitRow& row)
{
    return out << row.key << "=" << row.value;
}

BOOST_DATA_TEST_CASE(skinTravelSettings_stayWithinTheirRange, boost::unit_test::data::make(kLimitRows), row)
{
    SwitchEditor editor(7.0f, 0.0f);
    TraceCapture trace;
    editor.rotary->setProperty(row.key, 0, row.value);
    BOOST_TEST(editor.rotary->getStepSize() == row.stepSize);
    BOOST_TEST(editor.rotary->getConstSteps() == row.constSteps);
    editor.rotary->mouseDown(QZ_Point{114, 200}, 0);
    // One pixel of travel is enough to use the step size in the calculation; the value must stay
    // in range even at the smallest size, 1.
    editor.rotary->mouseDrag(QZ_Point{114, 199});
    BOOST_TEST(editor.value() >= 0.0f);
    BOOST_TEST(editor.value() <= 7.0f);
}

BOOST_AUTO_TEST_CASE(skinType_rotarySwitchIsTheRealSwitch)
{
    Editor editor;
    editor.run("CONTROL type='Rotary Switch' name='Wave' bounds='10 10 28 28' parent='root'\n");
    // The lookup asks for the class as well as the name, so another control created under this
    // type name would not satisfy it.
    BOOST_TEST(editor.find<QZ_View_KnobInt>("Wave") != nullptr);
}

BOOST_AUTO_TEST_SUITE_END()
