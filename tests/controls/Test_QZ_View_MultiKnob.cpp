// The multi-knob: zones by press point, per-zone drags and defaults, side selectors, learn and arcs.
#include "ControlsFixture.h"
#include "RecordingContext.h"
#include "TraceCapture.h"
#include "QZ_Colour.h"
#include "QZ_MenuItem.h"
#include "QZ_View_MultiKnob.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using ControlsTest::Editor;
using ControlsTest::written;

namespace
{
// A multi-knob at (0, 0, 96, 96), made directly (its type is not registered), with all six
// ports bound: "Value" 0..100, the amounts -100..100 and three selectors of three names.
struct MultiEditor : Editor
{
    QZ_View_MultiKnob* knob = nullptr;
    // Parameter ids from the fake core, which also index fake.parameters. They stay at -1 until
    // the constructor adds the parameters.
    int value = -1, aux1 = -1, aux2 = -1, menu = -1, menu1 = -1, menu2 = -1;

    MultiEditor()
    {
        value = fake.addParameter("Mk", "Val", 40.0f, k_float, 0.0f, 100.0f);
        menu = fake.addParameter("Mk", "Sel", 0.0f, k_integer, 0.0f, 2.0f);
        aux1 = fake.addParameter("Mk", "A1", 0.0f, k_float, -100.0f, 100.0f);
        menu1 = fake.addParameter("Mk", "Sel1", 1.0f, k_integer, 0.0f, 2.0f);
        aux2 = fake.addParameter("Mk", "A2", 0.0f, k_meta, -100.0f, 100.0f);
        menu2 = fake.addParameter("Mk", "Sel2", 2.0f, k_integer, 0.0f, 2.0f);
        // The three turned parameters share one curve value, and the expected results of the drag
        // rows are worked out with this setting.
        for (int i : {value, aux1, aux2})
            fake.parameters[std::size_t(i)].curve = 0.5f;
        // The defaults differ from the starting values, 25 against 40 and 10 against 0, so a reset
        // can be told apart from a click that did nothing.
        fake.parameters[std::size_t(value)].defaultValue = 25.0f;
        fake.parameters[std::size_t(aux1)].defaultValue = 10.0f;
        // A selector's value is the index of its name: the left selector starts at 1, "Env", and
        // the right one at 2, "Wheel". The menu and drawing tests count on these starting choices.
        fake.valueNames[menu] = {"Cut", "Res", "Drive"};
        fake.valueNames[menu1] = {"LFO", "Env", "Vel"};
        fake.valueNames[menu2] = {"Key", "Mod", "Wheel"};
        knob = add(new QZ_View_MultiKnob(&viewMan, QZ_Rect{0, 0, 96, 96}));
        knob->setEditMode(false);
        // Pairs each port of the knob with a parameter of section "Mk". The tests also address
        // ports by number: 0 is the value, 2 the left amount and 4 the right one.
        const char* ports[][2] = {{"Value", "Val"}, {"Menu", "Sel"},   {"Aux1", "A1"},
                                  {"Menu1", "Sel1"}, {"Aux2", "A2"}, {"Menu2", "Sel2"}};
        for (const auto& port : ports)
            knob->connectParameter(port[0], "Mk", port[1], nullptr);
    }
    // Writes the fake core's slot first and then hands the knob a pointer to that same slot, so
    // core and control agree on the value.
    void setAmount(int port, int id, float v)
    {
        fake.value(id) = v;
        knob->setParameterValue(port, &fake.value(id));
    }
    // The items the left side's selector menu checks, as the bottom strip's press opens it.
    std::vector<std::string> checkedOnTheLeft()
    {
        knob->mouseDown(QZ_Point{20, 90}, 0);
        std::vector<std::string> names;
        // Menu items are numbered from 1, so the loop runs up to and including the count. An item
        // counts as checked just when both bits of the mask are set, hence the comparison with the
        // whole mask instead of a test for non-zero.
        for (int i = 1; i <= viewMan.getMenuItemCount(); ++i)
            if (const QZ_MenuItem* item = viewMan.getMenuItem(i); (item->flags & 0x60000u) == 0x60000u)
                names.emplace_back(item->text);
        return names;
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_View_MultiKnobSuite)

struct ZoneRow
{
    float x, y;
    int zone;
    // True when the press lies in the bottom strip, where it opens the side's selector menu
    // instead of turning an amount.
    bool context;
};
// Above the strip there are three zones across the 96 units: 23 is still left, and 72, exactly
// three quarters, is still the middle. The strip has no middle zone: 40 falls to the left and 60
// to the right. A press at y = 84 is still above the strip.
const ZoneRow kZoneRows[] = {
    {20, 40, QZ_View_MultiKnob::kAux1, false}, {50, 40, QZ_View_MultiKnob::kValue, false},
    {80, 40, QZ_View_MultiKnob::kAux2, false}, {23, 40, QZ_View_MultiKnob::kAux1, false},
    {72, 40, QZ_View_MultiKnob::kValue, false}, {40, 90, QZ_View_MultiKnob::kAux1, true},
    {60, 90, QZ_View_MultiKnob::kAux2, true},  {50, 84, QZ_View_MultiKnob::kValue, false},
};
std::ostream& operator<<(std::ostream& out, const ZoneRow& row)
{
    return out << row.x << "," << row.y;
}

BOOST_DATA_TEST_CASE(pressPoint_choosesTheZone, boost::unit_test::data::make(kZoneRows), r)
{
    MultiEditor editor;
    bool context = false;
    BOOST_TEST(editor.knob->zoneAt(QZ_Point{r.x, r.y}, &context) == r.zone);
    BOOST_TEST(context == r.context);
}

struct DragRow
{
    // A positive pixel count means an upward drag, which raises the amount.
    float x;
    int port;
    float pixels;
    float expected;
};
// A pixel is worth half a unit: 40 up takes the value from 40 to 60 and an amount from 0 to 20.
// 500 pixels would give 250, so the amount is held at its limit of 100, and likewise at -100
// downward.
const DragRow kDragRows[] = {
    {20, QZ_View_MultiKnob::kAux1, 40, 20},    {80, QZ_View_MultiKnob::kAux2, -30, -15},
    {50, QZ_View_MultiKnob::kValue, 40, 60},   {20, QZ_View_MultiKnob::kAux1, 500, 100},
    {80, QZ_View_MultiKnob::kAux2, -500, -100},
};
std::ostream& operator<<(std::ostream& out, const DragRow& row)
{
    return out << "x " << row.x << " by " << row.pixels;
}

BOOST_DATA_TEST_CASE(drag_turnsTheZonesParameterOnly, boost::unit_test::data::make(kDragRows), r)
{
    MultiEditor editor;
    TraceCapture trace;
    BOOST_TEST(editor.knob->mouseDown(QZ_Point{r.x, 50}, 0));
    // Screen y grows downward, so the pixels are subtracted to drag upward.
    editor.knob->mouseDrag(QZ_Point{r.x, 50 - r.pixels});
    editor.knob->mouseUp(QZ_Point{r.x, 50 - r.pixels});
    BOOST_TEST(editor.knob->getAmount(r.port) == r.expected);
    // The other two turned ports must keep what the fixture gave them, 40 for the value and 0 for
    // an amount.
    for (int port : {0, 2, 4})
        if (port != r.port)
            BOOST_TEST(editor.knob->getAmount(port) == (port == 0 ? 40.0f : 0.0f));
    BOOST_TEST(trace.contains("Param " + std::to_string(r.port) + " - "));
}

BOOST_AUTO_TEST_CASE(dragValues_areRoundedToHundredths)
{
    MultiEditor editor;
    // With modifier 1 the drag is fine: one pixel adds 0.01 instead of 0.5, so 40 becomes 40.01.
    editor.knob->mouseDown(QZ_Point{50, 50}, 1);
    editor.knob->mouseDrag(QZ_Point{50, 49});
    BOOST_TEST(editor.knob->getAmount(0) == 40.01f, boost::test_tools::tolerance(1e-5f));
    editor.knob->mouseDown(QZ_Point{20, 50}, 0);
    // A third of a pixel at the normal rate gives 0.333 * 0.5 = 0.1665, which is rounded to 0.17.
    // The tolerance is needed because neither 40.01 nor 0.17 is exact in a float.
    editor.knob->mouseDrag(QZ_Point{20, 50 - 0.333f});
    BOOST_TEST(editor.knob->getAmount(2) == 0.17f, boost::test_tools::tolerance(1e-5f));
}

BOOST_AUTO_TEST_CASE(controlClick_resetsTheZoneToItsDefault)
{
    MultiEditor editor;
    editor.setAmount(2, editor.aux1, 55.0f);
    // The resetting press returns false, while the press that begins a drag returns true.
    BOOST_TEST(!editor.knob->mouseDown(QZ_Point{20, 50}, 4));
    BOOST_TEST(editor.fake.value(editor.aux1) == 10.0f);
    // A double click resets the main value even at a point in the left zone, unlike the control
    // click above, which resets the amount of the zone it hits.
    editor.knob->mouseDoubleClick(QZ_Point{20, 50}, 0);
    BOOST_TEST(editor.fake.value(editor.value) == 25.0f);
}

struct StripRow
{
    float x;
    std::vector<std::string> items;
};
// A star marks the item that is checked. After the selector's names come a separator and the learn
// item, for either side.
const StripRow kStripRows[] = {
    {20, {"LFO", "Env*", "Vel", "-", "MidiLearn"}},
    {70, {"Key", "Mod", "Wheel*", "-", "MidiLearn"}},
};
std::ostream& operator<<(std::ostream& out, const StripRow& row)
{
    return out << row.x;
}

BOOST_DATA_TEST_CASE(bottomStrip_opensTheSideSelectorsMenu, boost::unit_test::data::make(kStripRows), r)
{
    MultiEditor editor;
    editor.knob->mouseDown(QZ_Point{r.x, 90}, 0);
    std::vector<std::string> items;
    for (int i = 1; i <= editor.viewMan.getMenuItemCount(); ++i)
    {
        const QZ_MenuItem* item = editor.viewMan.getMenuItem(i);
        items.push_back(std::string(item->text) + ((item->flags & 0x60000u) == 0x60000u ? "*" : ""));
    }
    BOOST_TEST(items == r.items);
}

// A selector's value from the core that is no number keeps the item checked before; one beyond
// every item checks none; a later good value checks its item again.
struct WildSelector
{
    float value;
    const char* checked; // in the left side's menu; null for none
};
std::ostream& operator<<(std::ostream& out, const WildSelector& row)
{
    return out << row.value;
}
// Values this large do not fit an int, and converting them directly is undefined in C++, so they
// have to be caught before they are used as an index. NaN compares false with every limit and
// takes a path of its own, which keeps "Env".
const WildSelector kWildSelectors[] = {
    {std::numeric_limits<float>::quiet_NaN(), "Env"},
    {6.9e22f, nullptr},
    {-6.9e22f, nullptr},
    {std::numeric_limits<float>::infinity(), nullptr},
};

BOOST_DATA_TEST_CASE(aSelectorValueBeyondEveryItem_checksNone_andNaNKeepsTheLast,
                     boost::unit_test::data::make(kWildSelectors), r)
{
    MultiEditor editor;
    editor.setAmount(QZ_View_MultiKnob::kMenu1, editor.menu1, r.value);
    BOOST_TEST(editor.checkedOnTheLeft() ==
                   (r.checked ? std::vector<std::string>{r.checked} : std::vector<std::string>{}),
               boost::test_tools::per_element());
    // Whatever the core sent, the amount the knob keeps must be a finite number.
    BOOST_TEST(std::isfinite(editor.knob->getAmount(QZ_View_MultiKnob::kMenu1)));
    // The odd value must not stick: the next good one, 2, checks "Vel" again.
    editor.setAmount(QZ_View_MultiKnob::kMenu1, editor.menu1, 2.0f);
    BOOST_TEST(editor.checkedOnTheLeft() == std::vector<std::string>{"Vel"},
               boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(selectorChoice_setsTheZonesSelector)
{
    MultiEditor editor;
    // This press makes the right side the current zone. The menu command below carries no zone, so
    // the knob has to remember it from here.
    editor.knob->mouseDown(QZ_Point{80, 90}, 0);
    // The upper 16 bits of an item's value hold the choice and the lower ones hold 5. Choice 0 is
    // "Key", while the learn items use 200 and 201 in the same place.
    QZ_MenuItem item{"Key", 0, (0 << 16) + 5, nullptr, 0};
    BOOST_TEST(editor.knob->handleMenuCommand(nullptr, 0, 1, &item));
    BOOST_TEST(editor.fake.value(editor.menu2) == 0.0f);
    BOOST_TEST(std::string(editor.knob->getSelectorName(QZ_View_MultiKnob::kMenu2)) == "Key");
}

BOOST_AUTO_TEST_CASE(learnChoices_goToTheZonesParameter)
{
    MultiEditor editor;
    editor.fake.addParameter("PCore", "MidiC", 0.0f);
    editor.knob->mouseDown(QZ_Point{20, 50}, 2);
    QZ_MenuItem learn{"MidiLearn", 0, (200 << 16) + 5, nullptr, 0};
    BOOST_TEST(editor.knob->handleMenuCommand(nullptr, 0, 4, &learn));
    // Learning follows the zone that was pressed, here the left amount, and not the knob's main
    // value.
    BOOST_TEST(editor.viewMan.isMidiLearnTarget(editor.aux1));
    BOOST_TEST(!editor.viewMan.isMidiLearnTarget(editor.value));
}

BOOST_AUTO_TEST_CASE(contextClickWithoutSelector_offersLearnAndUnlearn)
{
    // The plain editor binds nothing by itself, so this knob has a value but no amounts and no
    // selectors.
    Editor editor;
    editor.fake.addParameter("Mk", "Val", 0.0f, k_float, 0.0f, 100.0f);
    auto* knob = editor.add(new QZ_View_MultiKnob(&editor.viewMan, QZ_Rect{0, 0, 96, 96}));
    knob->connectParameter("Value", "Mk", "Val", nullptr);
    knob->mouseDown(QZ_Point{50, 50}, 2);
    // Without selector names the menu has no separator either, just learn and unlearn. The require
    // guards the item lookups that follow.
    BOOST_REQUIRE(editor.viewMan.getMenuItemCount() == 2);
    BOOST_TEST(std::string(editor.viewMan.getMenuItem(1)->text) == "MidiLearn");
    BOOST_TEST(editor.viewMan.getMenuItem(2)->value == (201 << 16) + 5);
    // Neither selector nor value on the side: nothing happens.
    BOOST_TEST(!knob->mouseDown(QZ_Point{10, 50}, 2));
}

BOOST_AUTO_TEST_CASE(wheel_isOneEmulatedGestureOnTheValue)
{
    MultiEditor editor;
    editor.knob->mouseWheel(5.0f, 0);
    // A wheel movement of 5 adds 5 units, so 40 becomes 45, though no button was pressed.
    BOOST_TEST(editor.fake.value(editor.value) == 45.0f);
    // The change has to be wrapped in one touch and one release of the same parameter, in that
    // order, as a real drag would be. The size is required first because both entries are read by
    // index.
    BOOST_REQUIRE(editor.fake.touches.size() == 2u);
    BOOST_TEST(editor.fake.touches[0].first == editor.value);
    BOOST_TEST(editor.fake.touches[0].second);
    BOOST_TEST(editor.fake.touches[1].first == editor.value);
    BOOST_TEST(!editor.fake.touches[1].second);
}

struct ArcRow
{
    float aux1, aux2;
    std::vector<std::string> arcs;
};
// A full amount covers 90 degrees, so 50 covers 45. A positive arc grows from the lower angle of
// its quarter and a negative one from the higher, and it is drawn one degree past that starting
// end. Left at 50 runs from -135 to -90 and is drawn from -136; right at -50 runs from 135 back to
// 90 and is drawn to 136. Zero draws nothing.
const ArcRow kArcRows[] = {
    {100, 0, {"paint positive", "fillArc 48 48 36 42 -136 -45"}},
    {-100, 0, {"paint negative", "fillArc 48 48 36 42 -135 -44"}},
    {50, -50, {"paint positive", "fillArc 48 48 36 42 -136 -90", "paint negative", "fillArc 48 48 36 42 90 136"}},
    {0, 100, {"paint positive", "fillArc 48 48 36 42 44 135"}},
    {0, 0, {}},
};
std::ostream& operator<<(std::ostream& out, const ArcRow& row)
{
    return out << row.aux1 << "/" << row.aux2;
}

BOOST_DATA_TEST_CASE(amounts_drawArcsOnTheirQuarters, boost::unit_test::data::make(kArcRows), r)
{
    MultiEditor editor;
    auto* positive = new QZ_Colour(&editor.viewMan, "positive", 0x00ff00ffu);
    auto* negative = new QZ_Colour(&editor.viewMan, "negative", 0xff0000ffu);
    editor.viewMan.addColour(positive);
    editor.viewMan.addColour(negative);
    // Colour 0 paints positive amounts and colour 1 negative ones.
    editor.knob->setColour(positive, 0);
    editor.knob->setColour(negative, 1);
    editor.setAmount(2, editor.aux1, r.aux1);
    editor.setAmount(4, editor.aux2, r.aux2);
    RecordingContext context;
    editor.knob->draw(&context);
    std::vector<std::string> arcs;
    // The knob's other drawing is left out, so the comparison covers just the arcs and the colour
    // set before each, in drawing order.
    for (const std::string& line : context.log)
        if (line.rfind("fillArc", 0) == 0 || line == "paint positive" || line == "paint negative")
            arcs.push_back(line);
    BOOST_TEST(arcs == r.arcs);
}

BOOST_AUTO_TEST_CASE(sideNames_areDrawnUnderTheArcs)
{
    MultiEditor editor;
    RecordingContext context;
    editor.knob->draw(&context);
    BOOST_TEST(context.linesStartingWith("drawText") ==
               (std::vector<std::string>{"drawText Env 0 81 48 12 1 1", "drawText Wheel 48 81 48 12 1 1"}));
    // Font size and text colour are set once for both names, not once per side.
    BOOST_TEST(context.linesStartingWith("fontSize") == std::vector<std::string>{"fontSize 9"});
    BOOST_TEST(context.linesStartingWith("colour") == std::vector<std::string>{"colour 000000ff"});
}

BOOST_AUTO_TEST_CASE(skinLines_writeAndReadTheTextSettings)
{
    MultiEditor editor;
    editor.knob->setProperty("touchSelect", 0, "NO");
    editor.knob->setProperty("TextAlignment", 0, "2");
    editor.knob->setProperty("TextVAlignment", 0, "0");
    editor.knob->setProperty("TextSize", 0, "11.5");
    editor.knob->setProperty("TextVOffset", 0, "3");
    const std::string text = written([&](std::FILE* f) { editor.knob->writeControl(f); });
    const std::string n = editor.knob->getName();
    // Sizes and offsets are written with two decimals, so 11.5 comes back as 11.50, while the
    // alignments stay whole numbers.
    for (const char* line :
         {"name='touchSelect' id='0' value='NO'", "name='TextAlignment' id='0' value='2'",
          "name='TextVAlignment' id='0' value='0'", "name='TextSize' id='0' value='11.50'",
          "name='TextVOffset' id='0' value='3.00'"})
        BOOST_TEST(text.find("PROPERTY control='" + n + "' " + std::string(line)) != std::string::npos, line);
    // The value is (1 << 16) + 5, choice 1 in the usual packing. Together with the edit menu's
    // kind it switches touchSelect, which the property above had set to NO, back on.
    QZ_MenuItem toggle{"touchSelect", 0, 65541, nullptr, 0};
    editor.knob->handleMenuCommand(nullptr, QZ_ViewControl::kEditMenuKind, 3, &toggle);
    BOOST_TEST(editor.knob->isTouchSelect());
}

BOOST_AUTO_TEST_CASE(typeRecord_existsButIsNotRegistered)
{
    MultiEditor editor;
    BOOST_TEST(std::string(QZ_View_MultiKnob::typeInfo.typeName) == "MultiKnob");
    BOOST_TEST(QZ_View_MultiKnob::typeInfo.defaultWidth == 96.0f);
    // The type name is known to the record but not to the factory, so a skin cannot make this
    // control and the tests construct it directly.
    BOOST_TEST(editor.viewMan.createControl("MultiKnob", nullptr) == nullptr);
    BOOST_TEST(!editor.knob->isRound());
    // The knob as a whole is not learnable, although its zones are: it handles learning itself
    // through its own menu.
    BOOST_TEST(!editor.knob->isMidiLearnable());
}

BOOST_AUTO_TEST_SUITE_END()
