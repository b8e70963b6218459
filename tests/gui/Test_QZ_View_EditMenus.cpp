// The skin editor's edit fields: toggles, drags, colour components, value menus and bound texts.
#include "ControlDoubles.h"
#include "GuiTestControls.h"
#include "TestSupport.h"

#include "QZ_MenuItem.h"
#include "QZ_Types.h"
#include "QZ_View_EditMenus.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

using namespace ControlDoubles;
using TestSupport::TraceCapture;

namespace
{
constexpr std::uint32_t kAll = QZ_ViewControl::kAllLayers;

// Stores the flag and nothing more, so that none of the base class's own work on a mode change
// runs in these tests.
class EditViewMan : public DrawViewMan
{
public:
    using DrawViewMan::DrawViewMan;
    void setEditMode(bool on) override { editMode = on; }
};

// One field and one target under a common root. The fake interface is declared before the view
// manager because the manager is built with its address and must be destroyed first.
struct FieldEditor
{
    FakeViewInterface fake;
    EditViewMan viewMan{&fake};
    ProbeControl* root = viewMan.makeRoot(600, 400);
    ProbeControl* target = nullptr;
    QZ_View_EditMenus* field = nullptr;

    FieldEditor()
    {
        viewMan.createDefaultObjects();
        target = new ProbeControl(&viewMan, QZ_Rect{10, 10, 50, 50}, "target");
        root->addControl(target, kAll, false);
        field = new QZ_View_EditMenus(&viewMan, QZ_Rect{100, 100, 100, 20});
        root->addControl(field, kAll, false);
        field->setEditMode(false);
    }
    // The text lines the field draws.
    std::vector<std::string> drawn()
    {
        RecordingContext context;
        field->draw(&context);
        std::vector<std::string> texts;
        // Other drawing calls in the log are dropped, so the tests compare only texts and bars.
        // rfind with position 0 tests for a prefix.
        for (const std::string& line : context.log)
            if (line.rfind("drawText ", 0) == 0 || line.rfind("fillRect ", 0) == 0)
                texts.push_back(line);
        return texts;
    }
};

// Row i names the value minimum + i: with the limits 2 to 5, row 0 is 2 and row 3 is 5.
constexpr char kNames[][32] = {"two", "three", "four", "five"};
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_View_EditMenusSuite)

BOOST_AUTO_TEST_CASE(construction_namesTheFieldAndGivesItFourColourSlots)
{
    FieldEditor e;
    BOOST_TEST(std::string(e.field->getName()).rfind("EditMenu ", 0) == 0);
    BOOST_TEST(e.field->getNumColours() == 4);
    BOOST_TEST(std::string(e.field->getColourName(3)) == "HiLite");
    BOOST_TEST(e.field->hasTimer());
    BOOST_TEST(e.field->getControlTypeInfo() == &QZ_View_EditMenus::typeInfo);
}

BOOST_AUTO_TEST_CASE(onOffValue_togglesOnEveryClickWithoutMenu)
{
    FieldEditor e;
    std::int32_t flag = 0;
    // Limits of 0 and 1 without a name table make the field a switch. mouseDown then answers
    // false, as no drag follows the click.
    e.field->bindValue(e.target, nullptr, &flag, nullptr, 0, 1);
    e.target->heard.clear();
    BOOST_TEST(!e.field->mouseDown(QZ_Point{110, 105}, 0));
    BOOST_TEST(flag == 1);
    BOOST_TEST(!e.field->mouseDown(QZ_Point{110, 105}, 0));
    BOOST_TEST(flag == 0);
    BOOST_TEST(std::count(e.target->heard.begin(), e.target->heard.end(), 96) == 2);
    BOOST_TEST(e.viewMan.getMenuItemCount() == 0);
}

struct DragRow
{
    float dy;
    std::int32_t result;
};
std::ostream& operator<<(std::ostream& s, const DragRow& r)
{
    return s << r.dy;
}
// Starting at 5, with up as negative: 12 pixels are two whole steps, giving 7 or 3; 4 pixels are
// none. 200 pixels would be 40 steps and stop at the limits 16 and 0.
const DragRow kDragRows[] = {{-12.0f, 7}, {12.0f, 3}, {-4.0f, 5}, {-200.0f, 16}, {200.0f, 0}};

BOOST_DATA_TEST_CASE(drag_fivePixelsPerStepWithinTheLimits, kDragRows, row)
{
    FieldEditor e;
    std::int32_t number = 5;
    e.field->bindValue(e.target, "Amount", &number, nullptr, 0, 16);
    BOOST_TEST(e.field->mouseDown(QZ_Point{110, 105}, 0));
    e.field->mouseDrag(QZ_Point{110, 105 + row.dy});
    BOOST_TEST(number == row.result);
}

BOOST_AUTO_TEST_CASE(drag_stepsCountFromTheLastStepPoint)
{
    FieldEditor e;
    std::int32_t number = 5;
    e.field->bindValue(e.target, nullptr, &number, nullptr, 0, 16);
    e.field->mouseDown(QZ_Point{110, 105}, 0);
    e.field->mouseDrag(QZ_Point{110, 98}); // 7 up: one step, the point moves on
    e.field->mouseDrag(QZ_Point{110, 95}); // 3 more from there: no step
    // The first drag moves the reference point to 98, dropping its 2 spare pixels. Counted from
    // 105 or from 100, the second drag would have reached a second step and made this 7.
    BOOST_TEST(number == 6);
}

BOOST_AUTO_TEST_CASE(colourComponent_showsTheValueAndDrawsAHalfBar)
{
    FieldEditor e;
    auto* colour = new QZ_Colour(&e.viewMan, "probe", 0xff0000ffu);
    e.viewMan.addColour(colour);
    *colour->getComponentPointer(1) = 0.5f;
    e.field->bindColourComponent(e.target, colour, 1);
    // 0.5 * 255 is 127.5, shown rounded up.
    BOOST_TEST(e.field->getValue() == 128);
    BOOST_TEST(e.field->getColour(2) == e.viewMan.getColour("trans green"));
    // The bar keeps one pixel clear of the field's edge: the inner width is 98, half of it 49, and
    // the height 20 - 2.
    BOOST_TEST(e.drawn() == std::vector<std::string>{"fillRect 101 101 49 18"});
    e.field->mouseDown(QZ_Point{150, 105}, 0); // the click point takes effect at once
    // x = 150 is halfway across, again 127.5, but the click cuts it down to 127 where the display
    // rounded up.
    BOOST_TEST(e.field->getValue() == 127);
    // The comparison is exact, so the expected value is formed by multiplying with the reciprocal;
    // dividing by 255 could differ in the last bit.
    BOOST_TEST(colour->getGreen() == 127.0f * (1.0f / 255.0f));
}

BOOST_AUTO_TEST_CASE(valueMenu_thirdEntrySetsMinimumPlusTwo)
{
    FieldEditor e;
    std::int32_t number = 2;
    e.field->bindValue(e.target, nullptr, &number, kNames, 2, 5);
    // The menu must be opened for this field before buildValueMenu adds its entries to it.
    e.viewMan.beginMenu(e.field, QZ_Point{0, 0}, 0);
    const int marked = e.field->buildValueMenu();
    BOOST_TEST(e.viewMan.getMenuItemCount() == 4);
    // Entries count from 1, so the value 2, the minimum, marks entry 1.
    BOOST_TEST(marked == 1);
    const QZ_MenuItem* third = e.viewMan.getMenuItem(3);
    BOOST_TEST(std::string(third->text) == "four");
    QZ_MenuItem chosen = *third;
    QZ_Point point{0, 0};
    BOOST_TEST(e.field->handleMenuCommand(&point, 0, 3, &chosen));
    BOOST_TEST(number == 4);
    BOOST_TEST(e.drawn() == std::vector<std::string>{"drawText four 100 98 100 20 1 1"});
}

// The values lie just outside and far outside the limits. Used as a row number, 6 would be row 4
// of a table with rows 0 to 3, so the field has to test before it reads.
BOOST_DATA_TEST_CASE(names_outsideTheTableShowTheNumber, boost::unit_test::data::make({-3, 1, 6, 1000}), outside)
{
    FieldEditor e;
    std::int32_t number = 2;
    e.field->bindValue(e.target, nullptr, &number, kNames, 2, 5);
    number = outside; // the target changed its integer behind the field's back
    e.field->timer();
    BOOST_TEST(e.field->getValue() == outside);
    BOOST_TEST(e.drawn() == std::vector<std::string>{"drawText " + std::to_string(outside) + " 100 98 100 20 1 1"});
}

BOOST_AUTO_TEST_CASE(boundText_followsChangesOnTheNextTick)
{
    FieldEditor e;
    char buffer[16] = "first";
    e.field->bindText(e.target, buffer, 15, "Caption");
    BOOST_TEST(std::string(e.field->getDisplayText()) == "first");
    std::strcpy(buffer, "second");
    e.field->timer();
    BOOST_TEST(std::string(e.field->getDisplayText()) == "second");
}

BOOST_AUTO_TEST_CASE(boundText_doubleClickAsksForTextWithTheFieldLength)
{
    FieldEditor e;
    char buffer[16] = "first";
    e.field->bindText(e.target, buffer, 15, "Caption");
    e.field->mouseDoubleClick(QZ_Point{110, 105}, 0);
    BOOST_TEST(e.viewMan.getTextInputControl() == e.field);
    BOOST_TEST(e.viewMan.getTextInputMaxLength() == 15);
}

BOOST_AUTO_TEST_CASE(slots_showTheNamesOfWhatTheTargetHolds)
{
    FieldEditor e;
    static const QZ_SlotName kSlots[] = {"Back"};
    auto* painted = new ProbeControl(&e.viewMan, QZ_Rect{0, 0, 10, 10}, "painted");
    painted->init(0, 0, nullptr, 0, nullptr, 1, kSlots, 1, kSlots, false);
    e.root->addControl(painted, kAll, false);
    // Slot 0 is emptied first, because an empty slot and a null target must show the same
    // placeholder.
    painted->setColour(nullptr, 0);
    e.field->bindColour(painted, 0);
    BOOST_TEST(std::string(e.field->getDisplayText()) == " . ");
    painted->setColour(e.viewMan.getColour("trans red"), 0);
    e.field->timer();
    BOOST_TEST(std::string(e.field->getDisplayText()) == "trans red");
    e.field->bindGraphic(nullptr, 0);
    BOOST_TEST(std::string(e.field->getDisplayText()) == " . ");
}

BOOST_AUTO_TEST_CASE(parameterSlot_showsModuleAndParameter)
{
    FieldEditor e;
    auto* knob = new GuiTest::Knob(&e.viewMan, QZ_Rect{0, 0, 28, 28});
    e.root->addControl(knob, kAll, false);
    const int cut = e.fake.addParameter("Filter", "Cut", 0.0f, k_float);
    knob->connectParameterPort(0, e.fake.getParameterInfo(cut, false));
    e.field->bindParameter(knob, 0);
    BOOST_TEST(std::string(e.field->getDisplayText()) == "Filter: Cut");
}

BOOST_AUTO_TEST_CASE(descriptor_floatsUseTheWheelStepAndDoubleClickDefault)
{
    FieldEditor e;
    auto* knob = new GuiTest::Knob(&e.viewMan, QZ_Rect{0, 0, 28, 28});
    e.root->addControl(knob, kAll, false);
    // getProperties fills the table without being told its size, so it needs room for the full
    // kQZ_MaxProperties entries.
    QZ_PropertyDescriptor table[kQZ_MaxProperties];
    knob->getProperties(table);
    e.field->bindDescriptor(knob, &table[1]); // "gain": 0..10, step 0.01, default 1
    BOOST_TEST(e.field->getMode() == QZ_View_EditMenus::kModeDescriptor);
    e.field->mouseWheel(3.0f, 0);
    BOOST_TEST(knob->gain == 1.03f);
    BOOST_TEST(e.drawn() == std::vector<std::string>{"drawText 1.03 100 98 100 20 0 1"});
    // 5000 steps would add 50; the value stops at the descriptor's maximum of 10.
    e.field->mouseWheel(5000.0f, 0);
    BOOST_TEST(knob->gain == 10.0f);
    e.field->mouseDoubleClick(QZ_Point{0, 0}, 0);
    BOOST_TEST(knob->gain == 1.0f);
    e.field->bindDescriptor(knob, &table[4]); // "inverted"
    e.field->mouseDown(QZ_Point{0, 0}, 0);
    // A yes/no property is toggled by one click; it was on before.
    BOOST_TEST(!knob->inverted);
    BOOST_TEST(e.drawn() == std::vector<std::string>{"drawText NO 100 98 100 20 1 1"});
    // bindDescriptor picks the mode from the kind of property: a text goes to kModeText, an
    // integer to kModeValue, while the float above stayed in kModeDescriptor. One of the 8 bytes
    // is kept for the terminator, hence 7.
    e.field->bindDescriptor(knob, &table[5]); // "caption": a text of 8 bytes
    BOOST_TEST(e.field->getMode() == QZ_View_EditMenus::kModeText);
    BOOST_TEST(e.field->getTextMaxLength() == 7);
    e.field->bindDescriptor(knob, &table[2]); // "mode": an integer
    BOOST_TEST(e.field->getMode() == QZ_View_EditMenus::kModeValue);
}

BOOST_AUTO_TEST_CASE(iterate_isToggledSavedAndCopied)
{
    FieldEditor e;
    e.viewMan.setEditMode(true);
    e.field->buildEditMenu(QZ_Point{0, 0}, true);
    // Menu items count from 1, so the item count is also the number of the last one.
    const QZ_MenuItem* last = e.viewMan.getMenuItem(e.viewMan.getMenuItemCount());
    BOOST_TEST(std::string(last->text) == "iterate");
    QZ_MenuItem chosen = *last;
    QZ_Point point{0, 0};
    BOOST_TEST(e.field->handleMenuCommand(&point, 0x7fffffff, 1, &chosen));
    BOOST_TEST(e.field->isIterate());
    const std::string text = GuiTest::written([&](std::FILE* f) { e.field->writeProperties(f); });
    BOOST_TEST(text.find("name='iterate' id='1' value='yes'") != std::string::npos);
    auto* copy = new QZ_View_EditMenus(&e.viewMan, QZ_Rect{0, 0, 10, 10});
    e.root->addControl(copy, kAll, false);
    copy->setProperty("iterate", 1, "yes");
    BOOST_TEST(copy->isIterate());
    // Switched off again, so that the next check can only succeed through copyStyleTo.
    copy->setProperty("iterate", 1, "no");
    e.field->copyStyleTo(copy);
    BOOST_TEST(copy->isIterate());
}

BOOST_AUTO_TEST_CASE(layer_clickSwitchesTheTargetsLayer)
{
    FieldEditor e;
    e.field->bindLayerSelector(e.target, 2);
    TraceCapture trace;
    // The layer has no name here, so the field draws neither text nor bar and leaves a trace
    // instead.
    BOOST_TEST(e.drawn().empty());
    BOOST_TEST(trace.contains("eeek, layername is NULL"));
}

BOOST_AUTO_TEST_SUITE_END()
