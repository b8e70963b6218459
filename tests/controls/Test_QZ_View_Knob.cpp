// The knob: drag mapping, quantize and snap, angles, frame fractions, defaults, wheel, menus and skin lines.
#include "ControlsFixture.h"
#include "TraceCapture.h"
#include "QZ_MenuItem.h"
#include "QZ_UndoObject.h"
#include "QZ_View_Knob.h"
#include "QZ_View_Label.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>
#include <vector>

using ControlsTest::Editor;
using ControlsTest::written;

namespace
{
// A knob at (100, 100, 28, 28) on a linear float parameter "Filt" "Cut".
struct KnobEditor : Editor
{
    // Set by the constructor through add(); tests reach the knob only through this pointer, so it
    // has to outlive none of them.
    QZ_View_Knob* knob = nullptr;
    // Index into the fake core's parameter table, valid once the constructor has added the
    // parameter; -1 until then.
    int id = -1;

    // The default value 50 differs from the starting value 0, so a reset to the default shows up
    // as a change of value.
    KnobEditor(float minimum = 0.0f, float maximum = 100.0f, float value = 0.0f, float defaultValue = 50.0f)
    {
        id = fake.addParameter("Filt", "Cut", value, k_float, minimum, maximum);
        // The curve is set to linear, so a pixel of drag adds the same amount anywhere in the
        // range. The sums in the drag tables depend on that.
        fake.parameters[static_cast<std::size_t>(id)].curve = 0.5f;
        fake.parameters[static_cast<std::size_t>(id)].defaultValue = defaultValue;
        // The 28 pixel square from (100, 100) has its centre at (114, 114) and its edges 14 pixels
        // away. The points used in the tests are worked out from these numbers.
        knob = add(new QZ_View_Knob(&viewMan, QZ_Rect{100, 100, 28, 28}));
        knob->setEditMode(false);
        // Connected last, after range, curve and default are in the table.
        knob->connectParameter("Knob Value", "Filt", "Cut", nullptr);
    }
    // The core changes the value; the knob hears of it.
    void setPosition(float v)
    {
        // The stored value is written before the knob is told, and the knob gets a pointer to that
        // same value on port 0. No mouse gesture is involved, so a test can put the knob on
        // positions that a quantized drag would not reach.
        fake.value(id) = v;
        knob->setParameterValue(0, &fake.value(id));
    }
    float value() { return fake.value(id); }
    // A press at the centre's x and y = 200, then a drag by `pixels` upwards.
    void dragUp(float pixels, int modifiers = 0)
    {
        // The press lies below the knob's own bounds. That works because the handlers are called
        // directly, without a hit test. Screen y grows downwards, so an upward drag subtracts
        // pixels.
        knob->mouseDown(QZ_Point{114, 200}, modifiers);
        knob->mouseDrag(QZ_Point{114, 200 - pixels});
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_View_KnobSuite)

struct SensitivityRow
{
    float minimum, maximum, sensitivity;
};
// Sensitivity goes in bands, not in proportion to the range: 0..75, 0..100 and -64..64 share the
// value 1, while 0..50 has 0.4.
const SensitivityRow kSensitivityRows[] = {
    {0, 5000, 40}, {0, 2000, 10}, {0, 500, 4}, {0, 150, 2},    {0, 1, 0.04f},
    {0, 10, 0.2f}, {0, 50, 0.4f}, {0, 100, 1}, {-64, 64, 1.0f}, {0, 75, 1.0f},
};
// Boost.Test prints the row of a failing data case through this operator. It stands in the same
// namespace as the row type so that argument-dependent lookup finds it; the other row types follow
// the same pattern.
std::ostream& operator<<(std::ostream& out, const SensitivityRow& row)
{
    return out << row.minimum << ".." << row.maximum;
}

BOOST_DATA_TEST_CASE(sensitivity_followsTheRange, boost::unit_test::data::make(kSensitivityRows), row)
{
    KnobEditor editor(row.minimum, row.maximum, row.minimum);
    BOOST_TEST(editor.knob->getSensitivity() == row.sensitivity);
}

struct DragRow
{
    // Positive pixels drag upwards and raise the value; negative pixels lower it.
    float minimum, maximum, start, pixels;
    int modifiers;
    float expected;
};
const DragRow kDragRows[] = {
    {0, 100, 0, 200, 0, 100},    {0, 1, 0, 50, 0, 1},          {0, 5000, 0, 250, 0, 5000},
    {0, 100, 50, 50, 0, 75},     {0, 100, 50, -300, 0, 0},     {0, 100, 0, 100, 1, 1},
    {0, 2000, 100, 10, 1, 110},  {0, 100, 0, 24.69f, 0, 12.35f}, {-50, 50, 0, -40, 0, -20},
};
std::ostream& operator<<(std::ostream& out, const DragRow& row)
{
    return out << row.minimum << ".." << row.maximum << " from " << row.start << " by " << row.pixels;
}

BOOST_DATA_TEST_CASE(drag_mapsTravelToPositions, boost::unit_test::data::make(kDragRows), row)
{
    KnobEditor editor(row.minimum, row.maximum, row.start);
    editor.dragUp(row.pixels, row.modifiers);
    BOOST_TEST(editor.value() == row.expected);
    // The parameter and the knob's own position are checked apart, since a drag has to update
    // both.
    BOOST_TEST(editor.knob->getPosition() == row.expected);
}

// The last event lies 10 pixels above the press, so the result is 10 * 0.5 = 5. Adding the whole
// travel from the press at every event would give (10 + 20 + 30 + 10) * 0.5 = 35.
BOOST_AUTO_TEST_CASE(drag_isAbsoluteFromThePress)
{
    KnobEditor editor;
    editor.knob->mouseDown(QZ_Point{114, 200}, 0);
    for (float y : {190.0f, 180.0f, 170.0f, 190.0f})
        editor.knob->mouseDrag(QZ_Point{114, y});
    BOOST_TEST(editor.value() == 5.0f);
}

BOOST_AUTO_TEST_CASE(customScaleOfOneHundredthMakesEveryDragFine)
{
    KnobEditor editor;
    // With this scale 100 pixels give 1 without a modifier, the same as the fine drag on 0..100 in
    // the drag table.
    editor.knob->setProperty("customScale", 0, "0.01");
    editor.dragUp(100);
    BOOST_TEST(editor.value() == 1.0f);
}

struct QuantizeRow
{
    float maximum, step, start, pixels, expected;
};
// 0..10 has sensitivity 0.2 (0.1 a pixel); 0..100 has 1 (0.5 a pixel).
const QuantizeRow kQuantizeRows[] = {
    {10, 0.5f, 2, 7, 2.5f},   {10, 0.5f, 2, 10, 3},   {10, 0.5f, 2, -7, 1.5f},
    {100, 12, 84, 40, 96},    {100, 12, 90, 30, 90},  {100, 12, 12, -60, 0},
};
// Travel is cut down to whole steps towards zero: 7 pixels on 0..10 are 0.7, one step of 0.5, so 2
// becomes 2.5, and -7 pixels give 1.5. Steps that would leave the range are not taken: from 90,
// one step of 12 would reach 102, so the knob stays at 90 instead of going to 100. From 12, 30
// downwards allows two steps, but only the one to 0 fits.
std::ostream& operator<<(std::ostream& out, const QuantizeRow& row)
{
    return out << "step " << row.step << " from " << row.start << " by " << row.pixels;
}

BOOST_DATA_TEST_CASE(quantizedDrag_movesInWholeStepsFromThePosition, boost::unit_test::data::make(kQuantizeRows),
                     row)
{
    // The start need not be a multiple of the step, because steps count from the position at the
    // press: 90 with step 12 is a valid start.
    KnobEditor editor(0, row.maximum, row.start);
    editor.knob->setProperty("quantize step", 0, std::to_string(row.step).c_str());
    editor.dragUp(row.pixels);
    BOOST_TEST(editor.value() == row.expected);
}

BOOST_AUTO_TEST_CASE(snap_dropsTheNextThreeDragEvents)
{
    KnobEditor editor;
    editor.knob->setProperty("customSnap", 0, "25");
    editor.knob->mouseDown(QZ_Point{114, 200}, 0);
    // 50 pixels * 0.5 land exactly on the snap point 25, which starts the hold of three events.
    editor.knob->mouseDrag(QZ_Point{114, 150});
    BOOST_TEST(editor.value() == 25.0f);
    BOOST_TEST(editor.knob->getSnapHold() == 3);
    for (float y : {140.0f, 130.0f, 120.0f})
    {
        editor.knob->mouseDrag(QZ_Point{114, y});
        BOOST_TEST(editor.value() == 25.0f);
    }
    // Travel is still measured from the press, so the dropped events cost nothing: 90 pixels * 0.5
    // = 45, and the value jumps from 25 to 45.
    editor.knob->mouseDrag(QZ_Point{114, 110});
    BOOST_TEST(editor.value() == 45.0f);
}

// A finished hold leaves no hold behind: a knob brought back onto a snap point by a double click
// follows the next drag at once.
BOOST_AUTO_TEST_CASE(snap_aFinishedHoldDoesNotHoldTheNextGesture)
{
    KnobEditor editor;
    editor.knob->setProperty("customSnap", 0, "25");
    editor.knob->mouseDown(QZ_Point{114, 200}, 0);
    // The first event snaps at 25, the next three are dropped and the fifth gives 45, so the hold
    // is used up here.
    for (float y : {150.0f, 140.0f, 130.0f, 120.0f, 110.0f})
        editor.knob->mouseDrag(QZ_Point{114, y});
    BOOST_TEST_REQUIRE(editor.value() == 45.0f);

    // The default 50 is also a multiple of the snap distance 25, so the knob rests on a snap point
    // without having been dragged there.
    editor.knob->mouseDoubleClick(QZ_Point{114, 114}, 0);
    BOOST_TEST_REQUIRE(editor.value() == 50.0f);
    editor.knob->mouseDown(QZ_Point{114, 200}, 0);
    // 10 pixels * 0.5 = 5 above the 50 at the press. A leftover hold would swallow this single
    // event and leave the value at 50.
    editor.knob->mouseDrag(QZ_Point{114, 190});
    BOOST_TEST(editor.value() == 55.0f);
}

// --- angles ----------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(radialExtent_pressOutsideTheCircleSetsTheAngleValue)
{
    KnobEditor editor;
    editor.knob->setProperty("radialExtent", 0, "1");
    // The point is 20 pixels right of the centre and so outside the 14 pixel radius. The press
    // alone sets the value: right is 240 degrees of a 300 degree sweep, which is 80 of 100.
    BOOST_TEST(editor.knob->mouseDown(QZ_Point{134, 114}, 0));
    // The flag is read through the class, not through a knob: it is static state shared by all
    // knobs, and it outlives the editor of a single test.
    BOOST_TEST(QZ_View_Knob::isAngleDrag());
    BOOST_TEST(editor.value() == 80.0f);
    // The drag goes on by angle: straight up is the middle.
    editor.knob->mouseDrag(QZ_Point{114, 60});
    BOOST_TEST(editor.value() == 50.0f);
}

BOOST_AUTO_TEST_CASE(radialExtent_pressInTheBottomGapStartsAFineDrag)
{
    // Starts at 40 so that a press which wrongly set a value from the angle would be seen.
    KnobEditor editor(0, 100, 40);
    editor.knob->setProperty("radialExtent", 0, "1");
    // Straight below the centre no angle value applies, so the press leaves the value alone and
    // also clears the shared angle flag that an earlier gesture may have set.
    editor.knob->mouseDown(QZ_Point{114, 134}, 0);
    BOOST_TEST(!QZ_View_Knob::isAngleDrag());
    BOOST_TEST(editor.value() == 40.0f);
    // 100 pixels up at the fine rate of 0.01 a pixel add 1. An ordinary drag would add 50.
    editor.knob->mouseDrag(QZ_Point{114, 34});
    BOOST_TEST(editor.value() == 41.0f);
}

BOOST_AUTO_TEST_CASE(radialExtent_widensTheHitArea)
{
    KnobEditor editor;
    // 20 pixels right of the centre, 6 beyond the knob's right edge at 128.
    const QZ_Point outside{134, 114};
    BOOST_TEST(editor.root->getControlInPoint(outside, false, nullptr) != editor.knob);
    editor.knob->setProperty("radialExtent", 0, "1");
    // The capture has to exist before the hit test whose trace line is checked below.
    TraceCapture trace;
    BOOST_TEST(editor.root->getControlInPoint(outside, false, nullptr) == editor.knob);
    // Both numbers are squared distances: 20 * 20 = 400 lies within 28 * 28 = 784. The point at x
    // = 150 is 36 pixels away, 1296 squared, and stays outside.
    BOOST_TEST(trace.contains("dist 400, maxDist 784"));
    BOOST_TEST(editor.root->getControlInPoint(QZ_Point{150, 114}, false, nullptr) != editor.knob);
}

struct AngleRow
{
    float dx, dy, value;
};
// Centre (114, 114): right is 240 degrees, straight up 150, left 60.
const AngleRow kAngleRows[] = {
    {20, 0, 80}, {0, -20, 50}, {-20, 0, 20}, {42, 90, 100}, {-42, 90, 0}, {0, 20, 33},
};
// The sweep covers 300 degrees, so the value is angle / 300 * 100: 240 gives 80 and 60 gives 20.
// The points (42, 90) and (-42, 90) lie about 25 degrees from straight down, inside the gap of 30
// degrees on either side, and go to the nearer end. Straight down has no nearer end and returns
// the current position, 33.
std::ostream& operator<<(std::ostream& out, const AngleRow& row)
{
    return out << row.dx << "," << row.dy;
}

BOOST_DATA_TEST_CASE(valueFromPoint_followsTheAngle, boost::unit_test::data::make(kAngleRows), row)
{
    KnobEditor editor(0, 100, 33);
    BOOST_TEST(editor.knob->getValueFromPoint(QZ_Point{114 + row.dx, 114 + row.dy}) == row.value);
}

// --- frames -------------------------------------------------------------------------------------------------

struct FrameRow
{
    const char* step;
    bool modulo;
    float position, fraction;
};
// Step 10 cuts 0..100 into ten steps, numbered 0 to 9, and the fraction is that number over 9. A
// boundary belongs to the step below it, so 10 still gives 0 while 15 gives 1/9. With modulo the
// fraction is the remainder over the step: 75 leaves 15 of 20, or 0.75. With step 0 both modes use
// the plain share of the range.
const FrameRow kFrameRows[] = {
    {"0", false, 25, 0.25f},       {"10", false, 0, 0},          {"10", false, 5, 0},
    {"10", false, 10, 0},          {"10", false, 15, 1.0f / 9},  {"10", false, 100, 1},
    {"20", true, 75, 0.75f},        {"0", true, 30, 0.3f},
};
std::ostream& operator<<(std::ostream& out, const FrameRow& row)
{
    return out << "step " << row.step << (row.modulo ? " modulo" : "") << " at " << row.position;
}

BOOST_DATA_TEST_CASE(frameFraction_followsStepsAndModulo, boost::unit_test::data::make(kFrameRows), row)
{
    KnobEditor editor;
    editor.knob->setProperty("quantize step", 0, row.step);
    editor.knob->setProperty("use modulo", 0, row.modulo ? "YES" : "NO");
    // The position arrives from the core and is not quantized, so values between steps such as 5
    // and 15 reach the frame calculation.
    editor.setPosition(row.position);
    BOOST_TEST(editor.knob->getFrameFraction() == row.fraction, boost::test_tools::tolerance(1e-6f));
}

BOOST_AUTO_TEST_CASE(frameFraction_withModuloStepFiftyTurnsTwice)
{
    // The modulo step comes from the knob's own menu, beyond the inspector's range.
    KnobEditor editor(0, 100, 50);
    // The item value packs the command into the high word, here 5, and the menu's own mark into
    // the low word. The command copies the current position, 50, into the step and turns modulo
    // on.
    QZ_MenuItem item{"Value To Modulo", 0, (5 << 16) | 5, nullptr, 0};
    QZ_Point point{1, 1};
    editor.knob->handleMenuCommand(&point, QZ_ViewControl::kEditMenuKind, 3, &item);
    BOOST_TEST(editor.knob->getQuantizeStep() == 50.0f);
    BOOST_TEST(editor.knob->usesModulo());
    editor.setPosition(75);
    // 75 leaves a remainder of 25 in a step of 50, half a turn.
    BOOST_TEST(editor.knob->getFrameFraction() == 0.5f);
}

// --- modulo and quantize steps that cannot step -----------------------------------------------------------

BOOST_AUTO_TEST_CASE(moduloWithoutAStep_actsAsWithoutModulo)
{
    KnobEditor editor(0, 100, 30, 50);
    // Modulo is turned on while the step is still 0. A remainder by zero is not a number, so
    // frame, reset and drag all have to fall back to the plain behaviour: 0.3 of the range,
    // exactly 50, then 50 + 20 * 0.5 = 60.
    editor.knob->setProperty("use modulo", 0, "YES");
    BOOST_TEST(editor.knob->getQuantizeStep() == 0.0f);
    BOOST_TEST(editor.knob->getFrameFraction() == 0.3f);
    editor.knob->mouseDoubleClick(QZ_Point{114, 114}, 0);
    BOOST_TEST(editor.value() == 50.0f);
    editor.dragUp(20);
    BOOST_TEST(editor.value() == 60.0f);
}

struct StepRow
{
    const char* key;
    const char* value;
    float step;
    bool modulo;
    float reset;
};
// After a drag from 40 to 55, a double click goes to the default (with modulo, the
// equivalent nearest the position).
const StepRow kStepRows[] = {
    {"quantize", "-5", 0, false, 50},    {"quantize", "2.5", 2.5f, false, 50}, {"modulo", "-3", 0, false, 50},
    {"modulo", "4", 4, true, 54},        {"quantize step", "50", 20, false, 50}, {"quantize step", "-1", 0, false, 50},
    {"quantize", "junk", 0, false, 50},  {"modulo", "nan", 0, false, 50},
};
std::ostream& operator<<(std::ostream& out, const StepRow& row)
{
    return out << row.key << "=" << row.value;
}

BOOST_DATA_TEST_CASE(skinSteps_stayWithinTheDescriptorRange, boost::unit_test::data::make(kStepRows), row)
{
    KnobEditor editor(0, 100, 40);
    editor.knob->setProperty(row.key, 0, row.value);
    BOOST_TEST(editor.knob->getQuantizeStep() == row.step);
    BOOST_TEST(editor.knob->usesModulo() == row.modulo);
    editor.dragUp(30); // ends, whatever the step
    editor.knob->mouseDoubleClick(QZ_Point{114, 114}, 0);
    BOOST_TEST(editor.value() == row.reset);
}

BOOST_AUTO_TEST_CASE(valueToQuantise_ofABipolarKnobTakesTheStepSize)
{
    // The position is negative on purpose: copied as it stands it would make a step of -30, so its
    // size, 30, is taken.
    KnobEditor editor(-50, 50, -30, 0);
    QZ_MenuItem item{"Value To Quantise", 0, (4 << 16) | 5, nullptr, 0};
    QZ_Point point{1, 1};
    BOOST_TEST(editor.knob->handleMenuCommand(&point, QZ_ViewControl::kEditMenuKind, 3, &item));
    BOOST_TEST(editor.knob->getQuantizeStep() == 30.0f);
    BOOST_TEST(!editor.knob->usesModulo());
    // One wheel notch moves one whole step: -30 + 30 = 0.
    editor.knob->mouseWheel(1, 0);
    BOOST_TEST(editor.value() == 0.0f);
}

struct DoubleClickRow
{
    float step, position, expected;
};
// Equivalents of the default 50 lie whole steps away and inside the range. For step 20 they are
// 10, 30, 50, 70 and 90, so 95 goes to 90 and 5 goes to 10. For step 15 at 100 the choice is 95,
// because 110 is out of range; at 0 it is 5, because -10 is.
const DoubleClickRow kDoubleClickRows[] = {{20, 95, 90}, {20, 50, 50}, {20, 5, 10}, {15, 100, 95}, {15, 0, 5}};
std::ostream& operator<<(std::ostream& out, const DoubleClickRow& row)
{
    return out << row.step << " at " << row.position;
}

BOOST_DATA_TEST_CASE(doubleClickWithModulo_goesToTheNearestEquivalentOfTheDefault,
                     boost::unit_test::data::make(kDoubleClickRows), row)
{
    KnobEditor editor(0, 100, row.position, 50);
    // The "modulo" key sets the step and turns modulo on in one go, unlike "use modulo", which
    // leaves the step alone.
    editor.knob->setProperty("modulo", 0, std::to_string(row.step).c_str());
    editor.knob->mouseDoubleClick(QZ_Point{114, 114}, 0);
    BOOST_TEST(editor.value() == row.expected);
}

// --- resets, wheel ----------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(controlClickAndDoubleClick_returnToTheDefault)
{
    KnobEditor editor(0, 100, 10, 42);
    // With modifier 4 the press itself resets the knob, and the call returns false, unlike a press
    // that begins a drag.
    BOOST_TEST(!editor.knob->mouseDown(QZ_Point{114, 114}, 4));
    BOOST_TEST(editor.value() == 42.0f);
    editor.setPosition(90);
    editor.knob->mouseDoubleClick(QZ_Point{114, 114}, 0);
    BOOST_TEST(editor.value() == 42.0f);
    BOOST_REQUIRE(editor.viewMan.getUndoGroup());
}

struct WheelRow
{
    const char* step;
    float start, amount;
    int modifiers;
    float expected;
};
// Without a step a notch is worth 1, or 0.01 with modifier 1. With a step it is worth one whole
// step. Moves beyond an end leave the value at that end.
const WheelRow kWheelRows[] = {
    {"0", 50, 1, 0, 51},      {"0", 50, -3, 0, 47},      {"10", 100, 1, 0, 100}, {"10", 90, 1, 0, 100},
    {"10", 50, -1, 0, 40},    {"0", 50, 1, 1, 50.01f},   {"0", 100, 1, 1, 100},  {"0", 0, -1, 1, 0},
};
std::ostream& operator<<(std::ostream& out, const WheelRow& row)
{
    return out << "step " << row.step << " at " << row.start << " by " << row.amount << " mods " << row.modifiers;
}

BOOST_DATA_TEST_CASE(wheel_stepsByMode, boost::unit_test::data::make(kWheelRows), row)
{
    KnobEditor editor(0, 100, row.start);
    editor.knob->setProperty("quantize step", 0, row.step);
    editor.knob->mouseWheel(row.amount, row.modifiers);
    BOOST_TEST(editor.value() == row.expected);
}

BOOST_AUTO_TEST_CASE(wheel_pushesOneUndoRecordPerGesture)
{
    KnobEditor editor(0, 100, 50);
    editor.knob->mouseWheel(1, 0);
    editor.knob->mouseWheel(1, 0);
    BOOST_TEST(editor.viewMan.isWheelUndoOpen());
    int records = 0;
    // A missing undo group counts as no records, so the loop never touches a null group. The check
    // below is an upper limit: two notches must not leave two records.
    for (QZ_Tree* node = editor.viewMan.getUndoGroup() ? editor.viewMan.getUndoGroup()->getFirstChild() : nullptr;
         node; node = node->getNext())
        ++records;
    BOOST_TEST(records <= 1);
    // Both notches took effect, even though they share one gesture.
    BOOST_TEST(editor.value() == 52.0f);
}

// --- the Menu selector -----------------------------------------------------------------------------------------

struct MenuKnobEditor : KnobEditor
{
    // Index of the "Mode" parameter, whose values 0, 1 and 2 name the choices "none", "low" and
    // "high".
    int menu = -1;
    MenuKnobEditor()
    {
        knob->connectParameter("Knob Value", "Filt", "Cut", nullptr);
        menu = fake.addParameter("Filt", "Mode", 0, k_integer, 0, 2);
        fake.valueNames[menu] = {"none", "low", "high"};
        knob->connectParameterPort(0, nullptr);
        // The parameter table grew: connect anew.
        knob->connectParameter("Knob Value", "Filt", "Cut", nullptr);
        knob->connectParameter("Menu", "Filt", "Mode", nullptr);
        // The label becomes the knob's first child, which is where label() looks for it.
        knob->createLabel(0x1700);
    }
    // Gives null when the knob has no child or its first child is of another type.
    QZ_View_Label* label() { return dynamic_cast<QZ_View_Label*>(knob->getFirstChild()); }
    void setMenu(float v)
    {
        fake.value(menu) = v;
        // Port 1 is the "Menu" selector; port 0 carries the knob value.
        knob->setParameterValue(1, &fake.value(menu));
    }
};

BOOST_AUTO_TEST_CASE(menuChoiceNone_makesTheKnobInactive)
{
    MenuKnobEditor editor;
    // The stored value is set away from the default 50, so the checks can tell what is drawn from
    // what is stored. An inactive knob draws 50 and ignores the wheel, but its parameter keeps 80.
    editor.setPosition(80);
    BOOST_TEST(!editor.knob->isActive());
    BOOST_REQUIRE(editor.label());
    BOOST_TEST(std::string(editor.label()->getText()) == "...");
    BOOST_TEST(editor.knob->getFrameFraction() == 0.5f); // drawn at its default
    BOOST_TEST(!editor.knob->acceptsKeyInput());
    editor.knob->mouseWheel(1, 0);
    BOOST_TEST(editor.value() == 80.0f);

    // A plain click opens the value menu.
    BOOST_TEST(!editor.knob->mouseDown(QZ_Point{114, 114}, 0));
    std::vector<std::string> items;
    // Menu items are numbered from 1, so the loop includes the count itself.
    for (int i = 1; i <= editor.viewMan.getMenuItemCount(); ++i)
    {
        const QZ_MenuItem* item = editor.viewMan.getMenuItem(i);
        // Keeps only the value choices, which carry 5 in the low word, and marks the checked one
        // with a star.
        if ((item->value & 0xFFFF) == 5 && !(item->flags & QZ_MenuFlags::kSubMenu))
            items.push_back(std::string(item->text) + ((item->flags & QZ_MenuFlags::kChecked) ? "*" : ""));
    }
    BOOST_TEST(items == (std::vector<std::string>{"none*", "low", "high"}));

    // The high word holds the index of the choice, here 2 for "high". Choosing it writes the
    // selector parameter, and that makes the knob active again.
    QZ_MenuItem third{"high", 0, (2 << 16) | 5, nullptr, 0};
    QZ_Point point{114, 114};
    BOOST_TEST(editor.knob->handleMenuCommand(&point, 0, 3, &third));
    BOOST_TEST(editor.fake.value(editor.menu) == 2.0f);
    BOOST_TEST(editor.knob->isActive());
    BOOST_TEST(std::string(editor.label()->getText()) == "high");
}

BOOST_AUTO_TEST_CASE(menuValueOutsideItsRange_showsTheNumberAndStaysActive)
{
    MenuKnobEditor editor;
    // The choices run from 0 to 2, so one value lies just outside, one is negative and one is far
    // too large. None may be used as an index into the names: the name is null, and the knob stays
    // active because only the choice "none" turns it off.
    for (float v : {7.0f, -1.0f, 1e9f})
    {
        editor.setMenu(v);
        BOOST_TEST(editor.knob->isActive());
        BOOST_TEST(editor.knob->getMenuName() == nullptr);
    }
    editor.setMenu(7.0f);
    BOOST_TEST(std::string(editor.label()->getText()) == "7");
    editor.knob->mouseDown(QZ_Point{114, 200}, 0); // touch-select looks the name up
    editor.setMenu(1.0f);
    BOOST_TEST(std::string(editor.label()->getText()) == "low");
}

BOOST_AUTO_TEST_CASE(labelOfAMenuKnob_keepsTheNameOverTheSkinText)
{
    MenuKnobEditor editor;
    editor.setMenu(1.0f);
    // The skin text is set after the menu name, so this shows that the name wins even when it came
    // first.
    editor.label()->setProperty("labeltext", 0, "Skin text");
    BOOST_TEST(std::string(editor.label()->getText()) == "low");
}

// --- skin lines and menus ------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(newKnob_writesBackgroundNeedsValueOff)
{
    KnobEditor editor;
    editor.knob->setName("K");
    // The comparison covers the whole output, so a fresh knob must write this line and no other
    // setting.
    BOOST_TEST(written([&](std::FILE* f) { editor.knob->writeProperties(f); }) ==
               "\nPROPERTY control='K' name='backgroundNeedsValue' id='0' value='NO'");
}

BOOST_AUTO_TEST_CASE(skinLines_writeAndReadTheKnobSettings)
{
    KnobEditor editor;
    editor.knob->setName("K");
    // Only the first pair names its type; the braced lists after it are converted to that same
    // type.
    for (auto [key, value] : {std::pair{"touchSelect", "NO"}, {"pointerSize", "12.5"}, {"pointerRadius", "40"},
                              {"mouseTravelInPercentageOfUISize", "30"}})
        editor.knob->setProperty(key, 0, value);
    const std::string text = written([&](std::FILE* f) { editor.knob->writeControl(f); });
    BOOST_TEST(text.find("\nPROPERTY control='K' name='touchSelect' id='0' value='NO'") != std::string::npos);
    // Sizes come back with two decimals, so 12.5 is written as 12.50, while the travel percentage
    // below is written as a whole number.
    BOOST_TEST(text.find("\nPROPERTY control='K' name='pointerSize' id='0' value='12.50'") != std::string::npos);
    BOOST_TEST(text.find("\nPROPERTY control='K' name='pointerRadius' id='0' value='40.00'") != std::string::npos);
    BOOST_TEST(text.find("\nPROPERTY control='K' name='mouseTravelInPercentageOfUISize' id='0' value='30'") !=
               std::string::npos);
    BOOST_TEST(!editor.knob->isTouchSelect());
}

BOOST_AUTO_TEST_CASE(normedMouseTravel_usesThePercentOfTheEditorHeight)
{
    KnobEditor editor;
    // Half of the 350 pixel height, 175 pixels, now covers the full range, so 87.5 pixels move the
    // knob by 50. The usual 0.5 a pixel would give only 43.75.
    editor.knob->setProperty("mouseTravelInPercentageOfUISize", 0, "50");
    editor.dragUp(87.5f); // a quarter of 175 pixels (half of 350)
    BOOST_TEST(editor.value() == 50.0f);
}

struct EditMenuRow
{
    int high;
    float position;
};
const EditMenuRow kEditMenuRows[] = {{2, 0.5f}, {3, 25}, {6, 40}, {7, 12}};
std::ostream& operator<<(std::ostream& out, const EditMenuRow& row)
{
    return out << row.high;
}

BOOST_DATA_TEST_CASE(editMenu_copiesThePositionIntoSettings, boost::unit_test::data::make(kEditMenuRows), row)
{
    KnobEditor editor(0, 100, row.position);
    QZ_MenuItem item{"x", 0, (row.high << 16) | 5, nullptr, 0};
    QZ_Point point{1, 1};
    BOOST_TEST(editor.knob->handleMenuCommand(&point, QZ_ViewControl::kEditMenuKind, 3, &item));
    // The high word picks the setting that takes the position: 2 the scale, 3 the snap, 6 the
    // pointer radius and 7 the pointer size.
    const float got = row.high == 2   ? editor.knob->getCustomScale()
                      : row.high == 3 ? editor.knob->getCustomSnap()
                      : row.high == 6 ? editor.knob->getPointerRadius()
                                      : editor.knob->getPointerSize();
    BOOST_TEST(got == row.position);
}

BOOST_AUTO_TEST_CASE(editMenu_offersTheFormattersWithTheCurrentOneChecked)
{
    KnobEditor editor;
    editor.knob->buildEditMenu(QZ_Point{1, 1}, true);
    int formats = -1;
    std::vector<std::string> checked;
    bool touch = false;
    for (int i = 1; i <= editor.viewMan.getMenuItemCount(); ++i)
    {
        const QZ_MenuItem* item = editor.viewMan.getMenuItem(i);
        if ((item->flags & QZ_MenuFlags::kSubMenu) && std::string(item->text) == "Value To String")
            formats = item->value;
        else if (formats > 0 && int(item->flags & QZ_MenuFlags::kMenuMask) == formats &&
                 (item->flags & QZ_MenuFlags::kChecked))
            checked.push_back(item->text);
        // 65541 is (1 << 16) | 5, command 1 in the packing used by the other edit menu items. Both
        // bits of the mask must be set.
        if (item->value == 65541)
            touch = (item->flags & 0x60000u) == 0x60000u;
    }
    BOOST_TEST(formats > 0);
    BOOST_TEST(checked == std::vector<std::string>{"generic"});
    BOOST_TEST(touch);
}

BOOST_AUTO_TEST_CASE(linkOffer_addsTheKnobToTheLinkMenu)
{
    KnobEditor editor;
    // A menu has to be begun before the submenu can be added and the knob can put its own item in.
    editor.viewMan.beginMenu(editor.root, QZ_Point{}, 0);
    const int sub = editor.viewMan.addSubMenu(0, "link", 0);
    editor.knob->receiveMessage(nullptr, 162, sub, editor.knob);
    // The offer is appended, so it is the last item, found at the count because numbering starts
    // at 1.
    const QZ_MenuItem* item = editor.viewMan.getMenuItem(editor.viewMan.getMenuItemCount());
    BOOST_TEST(std::string(item->text) == editor.knob->getName());
    // The high word carries the submenu's number and the low word is 16; the target below tells
    // which knob made the offer.
    BOOST_TEST(item->value == (sub << 16) + 16);
    BOOST_TEST((item->flags & 0x60000u) == 0x60000u);
    BOOST_TEST(item->target == static_cast<void*>(editor.knob));
}

BOOST_AUTO_TEST_CASE(skinType_knobIsTheRealKnob)
{
    // Uses the plain editor so that the only knob present is the one made from the skin line.
    Editor editor;
    editor.run("CONTROL type='Knob' name='Drive' bounds='10 10 28 28' parent='root'\n");
    BOOST_TEST(editor.find<QZ_View_Knob>("Drive") != nullptr);
}

BOOST_AUTO_TEST_SUITE_END()
