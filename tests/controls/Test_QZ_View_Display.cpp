// The value display: value menus, travel and iterate gestures, wheel steps and their undo records.
#include "ControlsFixture.h"
#include "ShapeRecordingContext.h"
#include "SizedTestGraphic.h"
#include "TraceCapture.h"
#include "QZ_MenuItem.h"
#include "QZ_ModuleRecord.h"
#include "QZ_UndoObject.h"
#include "QZ_View_Display.h"
#include "QZ_View_Knob.h"
#include "QZ_View_Pane.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <limits>
#include <string>
#include <vector>

using ControlsTest::Editor;
using ControlsTest::written;

namespace
{
// Records the types of the messages that reach it.
class Listener : public QZ_ViewControl
{
public:
    Listener(QZ_ViewMan* viewMan) : QZ_ViewControl(viewMan, QZ_Rect{600, 300, 4, 4}) { setName("listener"); }
    void receiveMessage(QZ_Object* sender, int type, int value, void* data) override
    {
        // The type is stored before the base class handles the message, so a message is counted
        // whatever the base does with it.
        types.push_back(type);
        QZ_ViewControl::receiveMessage(sender, type, value, data);
    }
    int count(int type) const { return static_cast<int>(std::count(types.begin(), types.end(), type)); }
    std::vector<int> types;
};

// A display at (100, 100, 64, 12) on the integer parameter "Osc" "Mode" (minimum..maximum).
struct DisplayEditor : Editor
{
    QZ_View_Display* display = nullptr;
    int id = -1;

    // Builds a parameter and a display already connected to it. With no arguments the range is
    // 0..3, which is small enough for a press to open the value menu instead of starting travel.
    explicit DisplayEditor(float minimum = 0.0f, float maximum = 3.0f, float value = 0.0f,
                           std::vector<std::string> names = {}, int flags = 0)
    {
        id = fake.addParameter("Osc", "Mode", value, k_integer, minimum, maximum, flags);
        fake.parameters[static_cast<std::size_t>(id)].curve = 0.5f;
        // The default equals the minimum. The double-click test (10..100 resets to 10) and the
        // invisibleDefault test (nothing drawn at 0) both depend on this.
        fake.parameters[static_cast<std::size_t>(id)].defaultValue = minimum;
        if (!names.empty())
            fake.valueNames[id] = names;
        display = add(new QZ_View_Display(&viewMan, QZ_Rect{100, 100, 64, 12}));
        display->setEditMode(false);
        display->connectParameter("integer", "Osc", "Mode", nullptr);
        // Pushes the start value through the same path as later changes, so the display and the
        // fake parameter agree before a test begins.
        show(value);
    }
    float value() { return fake.value(id); }
    // Plays the part of a value change coming from outside: the fake parameter is written first,
    // then the display is handed a pointer to it. A test that writes only the fake leaves the
    // display uninformed.
    void show(float v)
    {
        fake.value(id) = v;
        display->setParameterValue(0, &fake.value(id));
    }
    // Lists the value entries of the open menu as "name:offset", with "*" added when the entry is
    // checked. Entries with other commands are skipped, so context menus can be compared by their
    // value items alone. Menu items are numbered from 1.
    std::vector<std::string> valueItems()
    {
        std::vector<std::string> items;
        for (int i = 1; i <= viewMan.getMenuItemCount(); ++i)
        {
            const QZ_MenuItem* item = viewMan.getMenuItem(i);
            // An item's value packs two numbers: the low 16 bits hold the command, 23 for a value
            // choice, and the high 16 bits the offset. The unsigned cast below keeps a high word
            // of 0xFFFF at 65535 instead of making it -1.
            if ((item->value & 0xFFFF) == 23)
                items.push_back(std::string(item->text) + ":" + std::to_string(static_cast<std::uint32_t>(item->value) >> 16) +
                                ((item->flags & QZ_MenuFlags::kChecked) ? "*" : ""));
        }
        return items;
    }
    // Sends a value choice straight to the display, without needing an open menu. The item is
    // packed the way valueItems() unpacks it: choose(3) gives (3 << 16) | 23 = 196631.
    bool choose(int high)
    {
        QZ_MenuItem item{"", 0, static_cast<std::int32_t>((static_cast<std::uint32_t>(high) << 16) | 23u), nullptr, 0};
        QZ_Point point{110, 105};
        return display->handleMenuCommand(&point, 0, 1, &item);
    }
    // Returns the first word of the first text drawn, or an empty string when no text was drawn.
    // "drawText " is 9 characters long, so for "drawText square 100 98 ..." the word runs from 9
    // to the next space at 15. A text containing a space would be cut there.
    std::string drawnText()
    {
        RecordingContext context;
        display->draw(&context);
        const auto lines = context.linesStartingWith("drawText ");
        return lines.empty() ? std::string() : lines.front().substr(9, lines.front().find(' ', 9) - 9);
    }
};

// Names are counted from the range's minimum, not from zero: with a range of 2..5, "square" stands
// for 4.
const std::vector<std::string> kModes = {"saw", "tri", "square", "noise"};
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_View_DisplaySuite)

BOOST_AUTO_TEST_CASE(smallRange_pressOpensTheValueMenuAndTheChoiceSendsMinimumPlusOffset)
{
    // A minimum other than zero keeps offset and value apart. The value 4 is offset 2, so
    // "square:2" must carry the check mark.
    DisplayEditor editor(2.0f, 5.0f, 4.0f, kModes);
    TraceCapture trace;
    // False here means that the press was settled by the menu and no drag follows; the travel and
    // iterate tests expect true from the same call.
    BOOST_TEST(!editor.display->mouseDown(QZ_Point{110, 105}, 0));
    BOOST_TEST(editor.valueItems() == (std::vector<std::string>{"saw:0", "tri:1", "square:2*", "noise:3"}));
    BOOST_TEST(trace.contains("M_Select 3"));

    // Offset 3 on a minimum of 2 must arrive as 5. Sending the bare offset would select "tri".
    BOOST_TEST(editor.choose(3));
    BOOST_TEST(editor.value() == 5.0f);
    BOOST_TEST(trace.contains("ParameterValueSet ( 0, &inValue ); 5.00"));
    BOOST_TEST(editor.drawnText() == "noise");
}

BOOST_AUTO_TEST_CASE(valueMenu_upsideDownAndHiddenNames)
{
    // A name starting with "#" is left out of the menu. Here it also belongs to the current value
    // 1, so no item in the expected list is checked.
    DisplayEditor editor(0.0f, 3.0f, 1.0f, {"saw", "#hidden", "square", "noise"});
    editor.display->setProperty("Value Menu upside down", 0, "YES");
    editor.display->mouseDown(QZ_Point{110, 105}, 0);
    // Turning the list over changes only its order. Each item keeps its own offset, so "noise"
    // stands first but still sends 3, and the gap left by the hidden name does not shift the
    // others.
    BOOST_TEST(editor.valueItems() == (std::vector<std::string>{"noise:3", "square:2", "saw:0"}));
    // A hidden name is still drawn while it is the value.
    BOOST_TEST(editor.drawnText() == "#hidden");
}

BOOST_AUTO_TEST_CASE(contextClick_addsValueItemsOnlyForSmallRangesOrIterate)
{
    // Both sides of the limit: 0..39 has 40 values and lists them all, while 0..40 has 41 and
    // lists none.
    DisplayEditor small(0.0f, 39.0f);
    small.display->mouseDown(QZ_Point{110, 105}, 2);
    BOOST_TEST(small.valueItems().size() == 40u);

    DisplayEditor large(0.0f, 40.0f);
    large.display->mouseDown(QZ_Point{110, 105}, 2);
    BOOST_TEST(large.valueItems().empty());

    // Iterate uses up the plain press, and with it the context menu offers the whole list even
    // above the limit.
    large.display->setProperty("iterate", 1, "yes");
    large.display->mouseDown(QZ_Point{110, 105}, 2);
    BOOST_TEST(large.valueItems().size() == 41u);
}

BOOST_AUTO_TEST_CASE(alwaysSendParameters_markNothingAndResendTheCurrentValue)
{
    // The top flag bit marks a parameter that is sent on each choice, even when the value stays
    // the same. It does not fit a positive int, hence the cast from unsigned.
    DisplayEditor editor(0.0f, 3.0f, 2.0f, kModes, static_cast<int>(0x80000000u));
    editor.display->mouseDown(QZ_Point{110, 105}, 0);
    BOOST_TEST(editor.valueItems() == (std::vector<std::string>{"saw:0", "tri:1", "square:2", "noise:3"}));
    // Counted after the menu has opened, so the one extra call can only come from choosing 2 while
    // the value is already 2.
    const std::size_t before = editor.fake.setCalls.size();
    editor.choose(2);
    BOOST_TEST(editor.fake.setCalls.size() == before + 1);
}

// One travel gesture. A normed of 0 leaves the property unset; otherwise it is the percentage of
// the root's height that covers the whole range. A negative pixelsUp moves down.
struct TravelRow
{
    int normed;
    float rootHeight;
    float start;
    float pixelsUp;
    float expected;
};
// Without norming one pixel is one step, half a pixel gives none, and 95 + 30 stops at 100. With
// 50 on a height of 400, 200 px cover the range of 100, so 100 px give 50. With 100, a step takes
// 4 px and 2 px change nothing.
const TravelRow kTravelRows[] = {
    {0, 350, 0, 10, 10}, {0, 350, 50, -20, 30}, {0, 350, 95, 30, 100}, {0, 350, 50, 0.5f, 50},
    {50, 400, 0, 200, 100}, {50, 400, 0, 100, 50}, {50, 400, 100, -200, 0}, {100, 400, 0, 2, 0},
};
// Boost.Test prints the row of a data-driven case when reporting it, so each row type here needs a
// stream operator.
std::ostream& operator<<(std::ostream& out, const TravelRow& row)
{
    return out << "normed " << row.normed << " from " << row.start << " up " << row.pixelsUp;
}

BOOST_DATA_TEST_CASE(largeRange_pressStartsTravel_upRaisesTheValue, boost::unit_test::data::make(kTravelRows), row)
{
    DisplayEditor editor(0.0f, 100.0f, row.start);
    // The height has to be set before the press, because normed travel is scaled by it.
    editor.root->setBounds(QZ_Rect{0, 0, 712, row.rootHeight});
    if (row.normed)
        editor.display->setProperty("normedMouseTravel", 0, std::to_string(row.normed).c_str());
    // The point lies below the display, whose bounds end at y = 112. That works because the
    // handler is called directly, without a hit test, and it leaves room for 200 px of travel
    // upwards.
    BOOST_TEST(editor.display->mouseDown(QZ_Point{110, 300}, 0));
    BOOST_TEST(editor.display->hasMouseTravel());
    // y grows downwards, so moving up means subtracting.
    editor.display->mouseDrag(QZ_Point{110, 300 - row.pixelsUp});
    BOOST_TEST(editor.value() == row.expected);
}

BOOST_AUTO_TEST_CASE(travel_accumulatesSmallMovesUntilAStep)
{
    DisplayEditor editor(0.0f, 100.0f, 50.0f);
    editor.root->setBounds(QZ_Rect{0, 0, 712, 400});
    editor.display->setProperty("normedMouseTravel", 0, "100");
    editor.display->mouseDown(QZ_Point{110, 300}, 0);
    // 4 px of 400 px span one step of 100.
    editor.display->mouseDrag(QZ_Point{110, 298});
    // 2 px are only half a step, so nothing may change yet.
    BOOST_TEST(editor.value() == 50.0f);
    // These 2 px add to the earlier 2 to make one step. If the remainder were dropped after each
    // move, a slow drag would never change the value.
    editor.display->mouseDrag(QZ_Point{110, 296});
    BOOST_TEST(editor.value() == 51.0f);
}

BOOST_AUTO_TEST_CASE(doubleClick_onATravelDisplayResetsToTheDefault)
{
    DisplayEditor editor(10.0f, 100.0f, 70.0f);
    // A full press and release comes first, as in a real double click, so the reset also has to
    // work after a travel gesture was begun and ended.
    editor.display->mouseDown(QZ_Point{110, 300}, 0);
    editor.display->mouseUp(QZ_Point{110, 300});
    editor.display->mouseDoubleClick(QZ_Point{110, 300}, 0);
    BOOST_TEST(editor.value() == 10.0f);
}

struct IterateRow
{
    float maximum, start, expected;
};
// Past the maximum the value returns to the minimum. The last row starts at 7, above its maximum
// of 5, and must also land on 0 rather than on 8.
const IterateRow kIterateRows[] = {{2, 2, 0}, {2, 0, 1}, {2, 1, 2}, {5, 5, 0}, {5, 7, 0}};
std::ostream& operator<<(std::ostream& out, const IterateRow& row)
{
    return out << "0.." << row.maximum << " at " << row.start;
}

BOOST_DATA_TEST_CASE(iterate_pressStepsAndWraps, boost::unit_test::data::make(kIterateRows), row)
{
    DisplayEditor editor(0.0f, row.maximum, row.start);
    editor.display->setProperty("iterate", 1, "yes");
    // The range is small, yet the press returns true: iterate takes the place of the value menu
    // and keeps the mouse for painting.
    BOOST_TEST(editor.display->mouseDown(QZ_Point{110, 105}, 0));
    BOOST_TEST(editor.value() == row.expected);
}

BOOST_AUTO_TEST_CASE(iterate_dragPaintsTheValueIntoMatchingNeighbours)
{
    DisplayEditor editor(0.0f, 3.0f, 0.0f, kModes);
    // "Mix" matches "Mode" in module, range, first letter and, two lines below, curve, so the drag
    // is allowed to paint into it.
    const int other = editor.fake.addParameter("Osc", "Mix", 0.0f, k_integer, 0.0f, 3.0f);
    const int foreign = editor.fake.addParameter("Osc", "Rate", 0.0f, k_integer, 0.0f, 3.0f);
    editor.fake.parameters[static_cast<std::size_t>(other)].curve = 0.5f;
    auto* same = editor.add(new QZ_View_Display(&editor.viewMan, QZ_Rect{100, 120, 64, 12}));
    same->connectParameter("integer", "Osc", "Mix", nullptr);
    same->setEditMode(false);
    auto* different = editor.add(new QZ_View_Display(&editor.viewMan, QZ_Rect{100, 140, 64, 12}));
    different->connectParameter("integer", "Osc", "Rate", nullptr);
    different->setEditMode(false);
    editor.display->setProperty("iterate", 1, "yes");

    // The press steps "Mode" from 0 to 1, and that 1 is what the drag carries along.
    editor.display->mouseDown(QZ_Point{110, 105}, 0);
    // y = 125 falls in the second display (120..132), and y = 145 below falls in the third
    // (140..152).
    editor.display->mouseDrag(QZ_Point{110, 125});
    editor.display->mouseDrag(QZ_Point{110, 145});
    BOOST_TEST(editor.fake.value(other) == 1.0f);
    // "Rate" starts with another letter than "Mode".
    BOOST_TEST(editor.fake.value(foreign) == 0.0f);
}

// One wheel event. The field sent tells whether the host must get a set call, which is separate
// from whether the value ends up as expected.
struct WheelRow
{
    float start, amount, expected;
    bool sent;
};
// Only the sign of the amount counts: 3 moves by one step, not three. At either end of the range
// the value stays put and nothing is sent.
const WheelRow kWheelRows[] = {
    {1, 3, 2, true}, {1, -3, 0, true}, {3, 1, 3, false}, {0, -1, 0, false}, {1, 1, 2, true},
};
std::ostream& operator<<(std::ostream& out, const WheelRow& row)
{
    return out << row.start << " by " << row.amount;
}

BOOST_DATA_TEST_CASE(wheel_stepsByOneWithinTheRange, boost::unit_test::data::make(kWheelRows), row)
{
    DisplayEditor editor(0.0f, 3.0f, row.start, kModes);
    // Building the editor may already have made set calls, so only the growth from here on is
    // compared.
    const std::size_t before = editor.fake.setCalls.size();
    editor.display->mouseWheel(row.amount, 0);
    BOOST_TEST(editor.value() == row.expected);
    BOOST_TEST((editor.fake.setCalls.size() > before) == row.sent);
}

BOOST_AUTO_TEST_CASE(wheel_oneUndoRecordPerGesture_andAlwaysSendParametersStop)
{
    DisplayEditor editor(0.0f, 3.0f, 0.0f, kModes);
    // Two events in a row stand for one gesture. The second must join the undo record opened by
    // the first.
    editor.display->mouseWheel(1, 0);
    editor.display->mouseWheel(1, 0);
    BOOST_TEST(editor.viewMan.isWheelUndoOpen());
    // The walk below dereferences the group, so the test has to stop here if there is none.
    BOOST_REQUIRE(editor.viewMan.getUndoGroup() != nullptr);
    // The first record is the group itself.
    int records = 1;
    // Further records would hang below the group as children, so a count still at 1 means that the
    // second step added none.
    for (QZ_Tree* node = editor.viewMan.getUndoGroup()->getFirstChild(); node; node = node->getNext())
        ++records;
    BOOST_TEST(records == 1);
    BOOST_TEST(editor.value() == 2.0f);

    // The same flag bit as in the menu test, but here it blocks the wheel: the value stays at 0
    // although 1 would be in range.
    DisplayEditor fixed(0.0f, 3.0f, 0.0f, kModes, static_cast<int>(0x80000000u));
    fixed.display->mouseWheel(1, 0);
    BOOST_TEST(fixed.value() == 0.0f);
}

BOOST_AUTO_TEST_CASE(emptyRange_ignoresPresses)
{
    // Minimum and maximum are equal, so there is nothing to choose. Neither the plain nor the
    // context press may open a menu or claim the mouse.
    DisplayEditor editor(4.0f, 4.0f, 4.0f);
    BOOST_TEST(!editor.display->mouseDown(QZ_Point{110, 105}, 0));
    BOOST_TEST(!editor.display->mouseDown(QZ_Point{110, 105}, 2));
    BOOST_TEST(editor.viewMan.getMenuItemCount() == 0);
}

// Live values from presets or automation can lie outside the range: no name, the number.
struct OutsideRow
{
    float value;
    const char* text;
};
// With four names on 0..3, -1 and 4 are the nearest values outside on each side, and 100000 is far
// beyond the list. 2.4 must still find the name at index 2.
const OutsideRow kOutsideRows[] = {{-1, "-1"}, {4, "4"}, {100000, "100000"}, {2, "square"}, {2.4f, "square"}};
std::ostream& operator<<(std::ostream& out, const OutsideRow& row)
{
    return out << row.value;
}

BOOST_DATA_TEST_CASE(valueOutsideTheNames_showsTheNumber, boost::unit_test::data::make(kOutsideRows), row)
{
    DisplayEditor editor(0.0f, 3.0f, 0.0f, kModes);
    editor.show(row.value);
    // Outside the range the name lookup has to return null, not a neighbouring name; the drawn
    // number is the fallback for that.
    BOOST_TEST((editor.display->getValueName() != nullptr) == (std::string(row.text) == "square"));
    BOOST_TEST(editor.drawnText() == row.text);
    float v = row.value;
    // Setting the value also fills the info line, which must show the same text as the display
    // under the parameter's name.
    editor.display->setValue(0, &v);
    BOOST_TEST(std::string(editor.viewMan.getInfoLine(0)->text) == row.text);
    BOOST_TEST(std::string(editor.viewMan.getInfoLine(0)->title) == "Mode");
}

BOOST_AUTO_TEST_CASE(rangeWithoutFiniteEnds_namesNothing)
{
    // The number of names follows from the distance between the ends, which is infinite here and
    // cannot be turned into a count. The display must answer 0 and draw no text.
    DisplayEditor editor(-std::numeric_limits<float>::infinity(), 3.0f, 1.0f);
    BOOST_TEST(editor.display->getValueNameCount() == 0);
    BOOST_TEST(editor.drawnText().empty());
}

BOOST_AUTO_TEST_CASE(invisibleDefault_drawsNothingAtTheDefault)
{
    DisplayEditor editor(0.0f, 3.0f, 0.0f, kModes);
    QZ_Colour* fill = editor.viewMan.getColour("red");
    // Without a fill colour the empty log below would prove less: at the default even the
    // background has to be left out, not just the text.
    editor.display->setColour(fill, 0);
    editor.display->setProperty("invisibleDefault", 1, "yes");
    RecordingContext atDefault;
    editor.display->draw(&atDefault);
    BOOST_TEST(atDefault.log.empty());

    // One step away from the default, the fill and the text both come back.
    editor.show(1.0f);
    RecordingContext elsewhere;
    editor.display->draw(&elsewhere);
    BOOST_TEST(elsewhere.linesStartingWith("fillRect 100 100 64 12").size() == 1u);
    BOOST_TEST(elsewhere.linesStartingWith("drawText tri").size() == 1u);
}

BOOST_AUTO_TEST_CASE(draw_boxBorderAndTextInBlackWhenNoTextColour)
{
    DisplayEditor editor(0.0f, 3.0f, 2.0f, kModes);
    // Only the border colour, index 1, is set. The text colour stays unset, so the text must fall
    // back to opaque black.
    editor.display->setColour(editor.viewMan.getColour("grey"), 1);
    RecordingContext context;
    editor.display->draw(&context);
    BOOST_TEST(context.linesStartingWith("strokeRect 100.5 100.5 63 11 w1").size() == 1u);
    BOOST_TEST(context.linesStartingWith("colour 000000ff").size() == 1u);
    // Text moved by the vertical offset (-2), font control's alignments.
    BOOST_TEST(context.linesStartingWith("drawText square 100 98 64 12 1 1").size() == 1u);
}

BOOST_AUTO_TEST_CASE(valueGraphic_drawsTheStateInsteadOfText)
{
    DisplayEditor editor(0.0f, 4.0f, 1.0f, kModes);
    auto* graphic = new SizedTestGraphic(&editor.viewMan, "dv", 64, 12);
    editor.viewMan.addGraphic(graphic);
    editor.display->setGraphic(graphic, 1);
    RecordingContext context;
    editor.display->draw(&context);
    BOOST_REQUIRE(graphic->values.size() == 1u);
    // The graphic gets the position within the range, not the value: 1 on 0..4 is 1 / 4 = 0.25.
    BOOST_TEST(graphic->values[0] == 0.25f);
    BOOST_TEST(context.linesStartingWith("drawText").empty());
}

BOOST_AUTO_TEST_CASE(meterPort_timerReadsTheMeterAndDrawsItsState)
{
    DisplayEditor editor(0.0f, 4.0f, 1.0f, kModes);
    const int meter = editor.fake.addParameter("Osc", "Level", 0.0f, k_meter, -10.0f, 10.0f);
    editor.display->connectParameter("meter", "Osc", "Level", nullptr);
    BOOST_TEST(editor.display->hasTimer());
    // Writing the fake does not tell the display anything. The new level only arrives when timer()
    // reads it.
    editor.fake.value(meter) = 5.0f;
    editor.display->timer();
    BOOST_TEST(editor.display->getMeterValue() == 5.0f);

    auto* graphic = new SizedTestGraphic(&editor.viewMan, "dv", 64, 12);
    editor.viewMan.addGraphic(graphic);
    editor.display->setGraphic(graphic, 1);
    RecordingContext context;
    editor.display->draw(&context);
    BOOST_REQUIRE(graphic->values.size() == 1u);
    // The meter's own range applies: (5 + 10) / 20 = 0.75. The display's value of 1 on 0..4 would
    // have given 0.25, so this also shows that a connected meter takes precedence.
    BOOST_TEST(graphic->values[0] == 0.75f);
}

BOOST_AUTO_TEST_CASE(clientPane_followsTheValueAndTellsTheMidiViews)
{
    DisplayEditor editor(1.0f, 4.0f, 1.0f, kModes);
    auto* pane = editor.add(new QZ_View_Pane(&editor.viewMan, QZ_Rect{300, 100, 100, 100}));
    pane->setName("Pages");
    // After these two calls layer 2 exists and layer 3 does not; the steps below need both facts.
    pane->addLayer();
    pane->addLayer();
    pane->setLayer(0);
    // Added after the pane was put on layer 0, so that call cannot affect the count of message
    // 163.
    auto* listener = editor.add(new Listener(&editor.viewMan));

    // The pane is looked up by name at this moment, so it must already exist and be named.
    editor.display->setProperty("clientpane", 1, "Pages");
    BOOST_REQUIRE(editor.display->getClientPane() == pane);
    editor.show(3.0f);
    // Layers count from the range's minimum: value 3 on 1..4 is layer 3 - 1 = 2. Value 4 would ask
    // for layer 3.
    BOOST_TEST(pane->getCurrentLayer() == 2);
    BOOST_TEST(listener->count(163) == 1);
    // No such layer: the pane stays where it is.
    editor.show(4.0f);
    BOOST_TEST(pane->getCurrentLayer() == 2);
    BOOST_TEST(listener->count(163) == 1);
    // A menu choice switches the pane too.
    editor.choose(0);
    BOOST_TEST(pane->getCurrentLayer() == 0);

    const std::string lines = written([&](std::FILE* f) { editor.display->writeProperties(f); });
    BOOST_TEST(lines.find("name='clientpane' id='1' value='Pages'") != std::string::npos);
}

BOOST_AUTO_TEST_CASE(missingClientPane_printsAndStaysUnlinked)
{
    DisplayEditor editor;
    // The name is set first because it appears in the printed message.
    editor.display->setName("Sel");
    TraceCapture out;
    editor.display->setProperty("clientpane", 1, "Nowhere");
    BOOST_TEST(out.text().find("WOOOPS... Sel wants clientpane Nowhere, but it doesn't exist...\n") !=
               std::string::npos);
    BOOST_TEST(editor.display->getClientPane() == nullptr);
}

BOOST_AUTO_TEST_CASE(skinLines_writeAndReadBack)
{
    DisplayEditor editor;
    editor.display->setName("Sel");
    editor.display->setProperty("iterate", 1, "yes");
    editor.display->setProperty("invisibleDefault", 1, "yes");
    editor.display->setProperty("normedMouseTravel", 0, "30");
    editor.display->setProperty("displayTextAlignment", 0, "2");
    editor.display->setProperty("displayTextSize", 0, "14");
    const std::string lines = written([&](std::FILE* f) { editor.display->writeProperties(f); });
    // Each written line begins with a line break and names its control, so the lines can be
    // appended to a skin and read back in.
    BOOST_TEST(lines.find("\nPROPERTY control='Sel' name='iterate' id='1' value='yes'") != std::string::npos);
    BOOST_TEST(lines.find("\nPROPERTY control='Sel' name='invisibleDefault' id='1' value='yes'") != std::string::npos);
    BOOST_TEST(lines.find("\nPROPERTY control='Sel' name='normedMouseTravel' id='0' value='30'") != std::string::npos);
    // Alignment and size are read back through the font getters, which shows that these two
    // properties reach the font settings.
    BOOST_TEST(editor.display->getFontAlignment() == 2);
    BOOST_TEST(editor.display->getFontSize() == 14.0f);

    // Declared after the editor, so it is destroyed first, while the view manager it was given
    // still exists.
    QZ_View_Display copy(&editor.viewMan, QZ_Rect{0, 0, 64, 12});
    editor.display->copyStyleTo(&copy);
    BOOST_TEST(copy.isIterate());
    BOOST_TEST(copy.getFontSize() == 14.0f);
}

struct TravelSettingRow
{
    const char* text;
    int expected;
};
// Numbers are limited to 0..100, and text that is not a number counts as 0.
const TravelSettingRow kTravelSettings[] = {{"0", 0}, {"100", 100}, {"-5", 0}, {"500", 100}, {"x", 0}};
std::ostream& operator<<(std::ostream& out, const TravelSettingRow& row)
{
    return out << row.text;
}

BOOST_DATA_TEST_CASE(normedMouseTravel_staysWithinItsRange, boost::unit_test::data::make(kTravelSettings), row)
{
    DisplayEditor editor(0.0f, 100.0f, 50.0f);
    TraceCapture trace;
    editor.display->setProperty("normedMouseTravel", 0, row.text);
    BOOST_TEST(editor.display->getNormedMouseTravel() == row.expected);
    editor.display->mouseDown(QZ_Point{110, 300}, 0);
    editor.display->mouseDrag(QZ_Point{110, 200});
    // A setting of 0 must not end up as a divisor for the travel distance, so the value has to
    // stay finite after a drag with each row.
    BOOST_TEST(std::isfinite(editor.value()));
}

BOOST_AUTO_TEST_CASE(editMenu_togglesIterateAndInvisibleDefaultAndAttachesPanes)
{
    DisplayEditor editor;
    auto* pane = editor.add(new QZ_View_Pane(&editor.viewMan, QZ_Rect{300, 100, 100, 100}));
    pane->setName("Pages");
    pane->addLayer();
    editor.display->buildEditMenu(QZ_Point{110, 105}, true);
    // Menu items are numbered from 1, so 0 can stand for "not found".
    int iterateItem = 0, invisibleItem = 0, paneItem = 0;
    for (int i = 1; i <= editor.viewMan.getMenuItemCount(); ++i)
    {
        const QZ_MenuItem* item = editor.viewMan.getMenuItem(i);
        // These values are packed like the value items: 65541 is (1 << 16) | 5 and 131077, below,
        // is (2 << 16) | 5, one command with two sub-numbers. Attaching a pane uses 16 for
        // whichever pane, so the target pointer has to be compared as well.
        if (item->value == 65541)
            iterateItem = i;
        if (item->value == 131077)
            invisibleItem = i;
        if (item->value == 16 && item->target == pane)
            paneItem = i;
    }
    BOOST_REQUIRE(iterateItem != 0);
    BOOST_REQUIRE(invisibleItem != 0);
    BOOST_REQUIRE(paneItem != 0);
    QZ_Point point{110, 105};
    // A copy, so the item passed in stays unchanged if handling the command alters the menu.
    QZ_MenuItem chosen = *editor.viewMan.getMenuItem(iterateItem);
    BOOST_TEST(editor.display->handleMenuCommand(&point, QZ_ViewControl::kEditMenuKind, iterateItem, &chosen));
    BOOST_TEST(editor.display->isIterate());
    // The positions found earlier are used again after a command has run, so the menu has to keep
    // its items until the end of the test.
    chosen = *editor.viewMan.getMenuItem(invisibleItem);
    editor.display->handleMenuCommand(&point, QZ_ViewControl::kEditMenuKind, invisibleItem, &chosen);
    BOOST_TEST(editor.display->isInvisibleDefault());
    chosen = *editor.viewMan.getMenuItem(paneItem);
    editor.display->handleMenuCommand(&point, QZ_ViewControl::kEditMenuKind, paneItem, &chosen);
    BOOST_TEST(editor.display->getClientPane() == pane);
}

// --- the modulation-matrix selector ---------------------------------------------------------------------

namespace
{
// A display on the reference parameter "Mat" "Dest" beside a knob on "Osc" "Cut" (a
// modulation target) and one on "Osc" "Res" (not a target).
struct MatrixEditor : Editor
{
    QZ_View_Display* display = nullptr;
    QZ_View_Knob* target = nullptr;
    QZ_View_Knob* plain = nullptr;
    int id = -1, cut = -1, res = -1;

    MatrixEditor()
    {
        // The value of this parameter is the id of another parameter, and -1 means none. That is
        // why the range starts at -1.
        id = fake.addParameter("Mat", "Dest", 0.0f, k_reference, -1.0f, 200.0f);
        fake.parameters[static_cast<std::size_t>(id)].curve = 0.5f;
        cut = fake.addParameter("Osc", "Cut", 0.5f, k_float, 0.0f, 1.0f, kPF_assignTarget);
        res = fake.addParameter("Osc", "Res", 0.5f, k_float, 0.0f, 1.0f);
        // The target menu passes over modules whose flags are 0. The loop reaches only the modules
        // present now; a test that adds more has to set their flags itself.
        for (QZ_ModuleRecord& m : fake.modules)
            m.flags = 0x100;
        display = add(new QZ_View_Display(&viewMan, QZ_Rect{100, 100, 64, 12}));
        display->setEditMode(false);
        display->connectParameter("integer", "Mat", "Dest", nullptr);
        target = add(new QZ_View_Knob(&viewMan, QZ_Rect{300, 100, 28, 28}));
        target->setEditMode(false);
        target->connectParameter("Knob Value", "Osc", "Cut", nullptr);
        plain = add(new QZ_View_Knob(&viewMan, QZ_Rect{400, 100, 28, 28}));
        plain->setEditMode(false);
        plain->connectParameter("Knob Value", "Osc", "Res", nullptr);
    }
    float value() { return fake.value(id); }
    void show(float v)
    {
        fake.value(id) = v;
        display->setParameterValue(0, &fake.value(id));
    }
};
} // namespace

BOOST_AUTO_TEST_CASE(beam_ontoATargetKnobPicksItsParameter)
{
    MatrixEditor editor;
    // On a reference parameter a plain press starts the beam, where an ordinary small range would
    // open the value menu.
    BOOST_TEST(editor.display->mouseDown(QZ_Point{110, 105}, 0));
    BOOST_TEST(editor.display->isBeamDragging());
    // The beam reaches beyond the display's own bounds, so the display is listed as an overlay for
    // as long as the drag lasts.
    BOOST_TEST(editor.viewMan.getOverlayIndex(editor.display) >= 0);
    // (314, 114) is the centre of the target knob, 28 x 28 at (300, 100).
    editor.display->mouseDrag(QZ_Point{314, 114});
    BOOST_TEST(QZ_View_Display::getBeamTarget() == editor.target);
    const QZ_Rect& r = QZ_View_Display::getBeamRect();
    // The rectangle must cover both ends with 3 px to spare: from 100 - 3 = 97 on the display's
    // left edge to 328 + 3 = 331 on the knob's right edge.
    BOOST_TEST(r.x <= 97.0f);
    BOOST_TEST(r.x + r.w >= 331.0f);
    editor.display->mouseUp(QZ_Point{314, 114});
    BOOST_TEST(!editor.display->isBeamDragging());
    BOOST_TEST(editor.viewMan.getOverlayIndex(editor.display) < 0);
    // Releasing writes the id of the knob's parameter, not the knob's value of 0.5.
    BOOST_TEST(editor.value() == static_cast<float>(editor.cut));
    BOOST_TEST(QZ_View_Display::getBeamTarget() == nullptr);
}

BOOST_AUTO_TEST_CASE(beam_overEmptySpaceOrANonTargetLeavesTheValue)
{
    MatrixEditor editor;
    editor.show(-1.0f);
    // The first end lies over nothing, the second on the centre of the knob whose parameter lacks
    // the target flag. Both run on one display, so the second round also needs the first beam to
    // have ended properly.
    for (const QZ_Point end : {QZ_Point{600, 300}, QZ_Point{414, 114}})
    {
        editor.display->mouseDown(QZ_Point{110, 105}, 0);
        editor.display->mouseDrag(end);
        BOOST_TEST(QZ_View_Display::getBeamTarget() == nullptr);
        editor.display->mouseUp(end);
        BOOST_TEST(editor.value() == -1.0f);
    }
}

BOOST_AUTO_TEST_CASE(beam_hidesTheOverlaysAndBringsBackOnlyTheLinkOverlay)
{
    MatrixEditor editor;
    auto* browser = editor.add(new ControlsTest::Root(&editor.viewMan, QZ_Rect{500, 200, 50, 50}));
    // The two overlays are told apart by name alone, so the names must be set before the press.
    browser->setName("PresetBrowserOVL");
    auto* links = editor.add(new ControlsTest::Root(&editor.viewMan, QZ_Rect{560, 200, 50, 50}));
    links->setName("GeneralLinkOVL");
    editor.display->mouseDown(QZ_Point{110, 105}, 0);
    editor.display->mouseDrag(QZ_Point{200, 200});
    BOOST_TEST(!browser->isVisible());
    BOOST_TEST(!links->isVisible());
    editor.display->mouseUp(QZ_Point{200, 200});
    // Ending the beam does not simply restore what was visible before: the browser stays hidden
    // and only the link overlay returns.
    BOOST_TEST(!browser->isVisible());
    BOOST_TEST(links->isVisible());
}

BOOST_AUTO_TEST_CASE(beam_drawsLineAndMarkInTheDefaultColours)
{
    MatrixEditor editor;
    editor.display->mouseDown(QZ_Point{110, 105}, 0);
    editor.display->mouseDrag(QZ_Point{200, 200});
    ShapeRecordingContext context;
    editor.display->drawOverlay(&context, nullptr);
    // Start at the display's centre; a wide coloured line under a thin white one.
    BOOST_TEST(context.linesStartingWith("line 200 200 132 106 w3").size() == 1u);
    BOOST_TEST(context.linesStartingWith("line 200 200 132 106 w1").size() == 1u);
    BOOST_TEST(context.linesStartingWith("strokeCircle 200 200 10 w3").size() == 1u);
    BOOST_TEST(context.linesStartingWith("strokeCircle 200 200 10 w1").size() == 1u);
    // The mark's upper tick crosses the circle: the ring of radius 10 passes y = 190, and the tick
    // runs from 5 px inside it to 5 px outside.
    BOOST_TEST(context.linesStartingWith("line 200 195 200 185 w3").size() == 1u);
    BOOST_TEST(context.linesStartingWith("colour 00ccffdd").size() >= 2u);
    BOOST_TEST(context.linesStartingWith("colour ffffffbb").size() >= 2u);
    // Beam target and rectangle belong to the class, not to one display, so the gesture is
    // finished here rather than left open for the next test.
    editor.display->mouseUp(QZ_Point{200, 200});
}

BOOST_AUTO_TEST_CASE(beam_ontoAnotherDisplayUsesItsTargetPort)
{
    MatrixEditor editor;
    auto* other = editor.add(new QZ_View_Display(&editor.viewMan, QZ_Rect{300, 200, 64, 12}));
    other->setEditMode(false);
    // This display has only its "target" port connected, so the beam must take the parameter id
    // from there.
    other->connectParameter("target", "Osc", "Cut", nullptr);
    TraceCapture trace;
    editor.display->mouseDown(QZ_Point{110, 105}, 0);
    editor.display->mouseDrag(QZ_Point{310, 205});
    BOOST_TEST(QZ_View_Display::getBeamTarget() == other);
    // The trace shows that the branch for displays was taken, not the one that serves knobs.
    BOOST_TEST(trace.contains("current->getControlTypeInfo() == &ControlTypeInfoDisplay"));
    editor.display->mouseUp(QZ_Point{310, 205});
    BOOST_TEST(editor.value() == static_cast<float>(editor.cut));
}

BOOST_AUTO_TEST_CASE(referenceDisplay_showsNoneOrModuleAndParameter)
{
    MatrixEditor editor;
    // Returns the whole line rather than its first word, because "Osc: Cut" contains a space. The
    // checks below ask for position 0, meaning that the line starts with the expected text.
    const auto text = [&editor] {
        RecordingContext context;
        editor.display->draw(&context);
        const auto lines = context.linesStartingWith("drawText ");
        return lines.empty() ? std::string() : lines.front();
    };
    editor.show(-1.0f);
    BOOST_TEST(text().find("drawText none ") == 0u);
    editor.show(static_cast<float>(editor.cut));
    BOOST_TEST(text().find("drawText Osc: Cut ") == 0u);
    // 150 lies within -1..200, but no parameter has that id, so neither a name nor a number may be
    // drawn.
    editor.show(150.0f);
    BOOST_TEST(text().empty());
}

BOOST_AUTO_TEST_CASE(targetMenu_groupsTargetsByModuleAndOffersNone)
{
    MatrixEditor editor;
    const int lfoRate = editor.fake.addParameter("Lfo", "Rate", 0.5f, k_float, 0.0f, 1.0f, kPF_assignTarget);
    const int unused = editor.fake.addParameter("Fx", "Mix", 0.5f, k_float, 0.0f, 1.0f, kPF_assignTarget);
    // Both modules were added after the editor's own loop ran. "Lfo" gets an extra bit and must
    // still be listed; "Fx" gets 0 and must vanish, although its parameter is a valid target.
    for (QZ_ModuleRecord& m : editor.fake.modules)
    {
        if (std::string(m.shortName) == "Lfo")
            m.flags = 0x100 | 1;
        if (std::string(m.shortName) == "Fx")
            m.flags = 0;
    }
    editor.show(static_cast<float>(lfoRate));
    editor.display->mouseDown(QZ_Point{110, 105}, 2);

    std::vector<std::string> items;
    for (int i = 1; i <= editor.viewMan.getMenuItemCount(); ++i)
    {
        const QZ_MenuItem* item = editor.viewMan.getMenuItem(i);
        // Submenu headings are kept in square brackets, so the comparison also checks that each
        // target follows the heading of its module.
        if (item->flags & QZ_MenuFlags::kSubMenu)
            items.push_back(std::string("[") + item->text + "]");
        else if ((item->value & 0xFFFF) == 23)
            items.push_back(std::string(item->text) + ":" + std::to_string(static_cast<std::uint32_t>(item->value) >> 16) +
                            ((item->flags & QZ_MenuFlags::kChecked) ? "*" : ""));
    }
    // "none" carries 65535, which is -1 in 16 bits. "Mat" has no target parameter and so gets no
    // heading. The check mark sits on "Rate" because its id is the current value.
    BOOST_TEST(items == (std::vector<std::string>{"none:65535", "[Osc]", "Cut:" + std::to_string(editor.cut),
                                                  "[Lfo]", "Rate:" + std::to_string(lfoRate) + "*"}),
               boost::test_tools::per_element());
    (void)unused;

    // The high word 0xFFFF must be read back as -1. Taken as unsigned it would give 65535, far
    // above the maximum of 200.
    QZ_MenuItem none{"none", 0, static_cast<std::int32_t>((0xFFFFu << 16) | 23u), nullptr, 0};
    QZ_Point point{110, 105};
    editor.display->handleMenuCommand(&point, 0, 1, &none);
    BOOST_TEST(editor.value() == -1.0f);
}

BOOST_AUTO_TEST_CASE(displayGoingAwayMidBeam_leavesNoBeamBehind)
{
    MatrixEditor editor;
    editor.display->mouseDown(QZ_Point{110, 105}, 0);
    editor.display->mouseDrag(QZ_Point{314, 114});
    // The display is taken out of the view tree before it is deleted in the middle of a drag. From
    // then on editor.display dangles, so the checks use only the static getter and the view
    // manager.
    editor.display->unlink();
    delete editor.display;
    BOOST_TEST(QZ_View_Display::getBeamTarget() == nullptr);
    BOOST_TEST(editor.viewMan.getOverlay(0) == nullptr);
}

BOOST_AUTO_TEST_CASE(registeredType_makesADisplay)
{
    Editor editor;
    // The display is made from skin text alone, so this covers the registration under the type
    // name "Display". The CONTROL line must come first, since the PROPERTY line refers to it by
    // name.
    editor.run("CONTROL type='Display' name='Sel' bounds='10 10 64 12' parent='root'\n"
               "PROPERTY control='Sel' name='iterate' id='1' value='yes'\n");
    auto* display = editor.find<QZ_View_Display>("Sel");
    BOOST_REQUIRE(display != nullptr);
    BOOST_TEST(display->isIterate());
    BOOST_TEST(display->getControlTypeInfo() == &QZ_View_Display::typeInfo);
}

BOOST_AUTO_TEST_SUITE_END()
