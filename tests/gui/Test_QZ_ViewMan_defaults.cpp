// The view manager's defaults: colours, value texts, control sizes and the controls made for parameters.
#include "GuiTestControls.h"
#include "TestSupport.h"

#include "QZ_BuiltInObjects.h"
#include "QZ_Colour.h"
#include "QZ_ValueToStringObject.h"
#include "QZ_View_Label.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>
#include <vector>

using GuiTest::Editor;
using TestSupport::TraceCapture;

namespace
{
// Counts overlapping matches too, because each search resumes one character past the last hit:
// "aa" in "aaa" gives 2. The warning texts counted below cannot overlap themselves, so for them
// the result is the plain number of messages.
int occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// One sample of the data test. The value is packed with red in the top byte and alpha in the
// lowest, so "trans grey" 0x7f7f7f80 is 7f in all three colour channels with alpha 80.
struct ColourRow
{
    const char* name;
    unsigned rgba;
};
const ColourRow kColourRows[] = {
    {"black", 0x000000ffu}, {"orange", 0xff8800ffu}, {"trans grey", 0x7f7f7f80u}, {"invisible", 0x00000000u},
    {"greyC0", 0xc0c0c0ffu}, {"WireC1", 0xff8800ffu}, {"WireC6", 0xafafafffu}, {"CC unset", 0x00ff003fu},
    {"CC select", 0x00ff00ffu},
};
// Boost's data tests print the current sample in their messages, so the row type needs a stream
// operator. It stands in the same namespace as the type so that argument-dependent lookup finds
// it.
std::ostream& operator<<(std::ostream& out, const ColourRow& row)
{
    return out << row.name;
}
} // namespace

BOOST_AUTO_TEST_SUITE(ViewManDefaultsSuite)

BOOST_DATA_TEST_CASE(defaultColours_haveTheirValues, boost::unit_test::data::make(kColourRows), row)
{
    Editor editor;
    QZ_Colour* colour = editor.viewMan.getColour(row.name);
    BOOST_REQUIRE(colour);
    BOOST_TEST(colour->getRGBA() == row.rgba);
}

// Passing a null name to getColour yields the head of the colour list, and getNext then walks the
// rest. The cast relies on every node in that list being a QZ_Colour.
BOOST_AUTO_TEST_CASE(defaultColours_are29InTableOrder)
{
    Editor editor;
    std::vector<std::string> names;
    for (QZ_Tree* node = editor.viewMan.getColour(nullptr); node; node = node->getNext())
        names.push_back(static_cast<QZ_Colour*>(node)->getName());
    // Must stop the test on a mismatch, since the loop below uses the list's length to index the
    // built-in table.
    BOOST_REQUIRE(names.size() == 29u);
    for (std::size_t i = 0; i < names.size(); ++i)
        BOOST_TEST(names[i] == kQZ_BuiltInColours[i].name);
}

BOOST_AUTO_TEST_CASE(valueToStrings_are13InOrder)
{
    Editor editor;
    const std::vector<std::string> expected = {"generic", "ratio", "hertz", "msec", "percent", "mix", "balance",
                                               "dbval", "ips", "onoff", "empty", "onetwo", "bipolarUnipolar"};
    std::vector<std::string> names;
    // The walk starts at "generic", so an entry placed before it would go unnoticed, while an
    // extra one after "onetwo" or at the end fails the comparison.
    for (QZ_Tree* node = editor.viewMan.getValueToString("generic"); node; node = node->getNext())
        names.push_back(static_cast<QZ_ValueToStringObject*>(node)->getName());
    BOOST_TEST(names == expected, boost::test_tools::per_element());
}

BOOST_AUTO_TEST_CASE(secondEditor_isWarnedOfEveryRepeat_andMakesItsOwnColours)
{
    // The first editor is built before the capture starts, so everything is already registered and
    // its own output stays out of the counts. Only the second editor's messages are captured.
    Editor first;
    TraceCapture capture;
    Editor second;
    const std::string text = capture.text();
    // Every built-in type that has a class is warned once; the test types are not re-registered.
    int withClass = 0;
    for (const QZ_BuiltInControlType& row : kQZ_BuiltInControlTypes)
        if (QZ_ViewMan::hasBuiltInControlClass(row.typeName))
            ++withClass;
    // Puts a floor under the computed count; without it, the next check would also pass with no
    // classes and no warnings at all.
    BOOST_TEST(withClass >= 34);
    BOOST_TEST(occurrences(text, "warning: control type already registered (call will be ignored. This might be ok, "
                                 "if multiple ui instances are initialized)") == withClass);
    BOOST_TEST(occurrences(text, "warning: ValueToStringObject already registered (call will be ignored. This might "
                                 "be ok, if multiple ui instances are initialized)") == 13);
    // Pointers are compared, not values: each view manager owns separate colour objects, whereas
    // the value-to-string objects are shared between editors.
    BOOST_TEST(second.viewMan.getColour("red") != first.viewMan.getColour("red"));
    BOOST_TEST(second.viewMan.getValueToString("hertz") == first.viewMan.getValueToString("hertz"));
}

BOOST_AUTO_TEST_CASE(createControl_usesTheDefaultSizeOrTheRectangle)
{
    Editor editor;
    TraceCapture capture;
    QZ_ViewControl* knob = editor.viewMan.createControl("Knob", nullptr);
    BOOST_REQUIRE(knob);
    BOOST_TEST(knob->getBounds().x == 0.0f);
    BOOST_TEST(knob->getBounds().w == 28.0f);
    BOOST_TEST(knob->getBounds().h == 28.0f);
    // The new control is attached to no parent, so the test has to delete it itself.
    BOOST_TEST(knob->getParent() == nullptr);
    delete knob;
    const QZ_Rect r{1, 2, 3, 4};
    QZ_ViewControl* label = editor.viewMan.createControl("Label", &r);
    BOOST_REQUIRE(label);
    BOOST_TEST(QZ_View_Label::isLabel(label));
    BOOST_TEST(label->getBounds().h == 4.0f);
    delete label;
    // Type names are matched case-sensitively: "knob" does not find "Knob", and the call returns
    // null after tracing a warning.
    BOOST_TEST(editor.viewMan.createControl("knob", nullptr) == nullptr);
    BOOST_TEST(capture.contains("WARNING:  NO SUCH CONTROL TYPE INFO KNOWN: knob"));
}

BOOST_AUTO_TEST_CASE(registeredLabel_matchesTheLabelsTypeRecord)
{
    Editor editor;
    ControlTypeInfo* info = QZ_View_ControlsRegistrar::getRegistrar()->getControlTypeInfo("Label");
    BOOST_REQUIRE(info);
    BOOST_TEST(info->defaultWidth == QZ_View_Label::typeInfo.defaultWidth);
    BOOST_TEST(info->defaultHeight == 12.0f);
    BOOST_TEST(info->flags == 0u);
    BOOST_TEST(info->factory == QZ_View_Label::typeInfo.factory);
    // The object size is looked up by the factory function, not by the type name.
    BOOST_TEST(editor.viewMan.getControlObjectSize(&QZ_View_Label::create) == int(sizeof(QZ_View_Label)));
}

BOOST_AUTO_TEST_CASE(parameterControls_twoFloatsAndASwitchMakeTwoKnobsAndAButtonInARow)
{
    Editor editor;
    // Registering another module first means "Filt" is not simply the first one, so the test also
    // shows that parameters of other modules are left out.
    editor.fake.addParameter("Other", "X", 0.0f, k_float, 0.0f, 1.0f);
    editor.fake.addParameter("Filt", "Cutoff", 1.0f, k_float, 0.0f, 10.0f);
    // The flag 0x100 keeps this parameter from getting a control, as does the k_meter type of
    // "Level" below. Five "Filt" parameters therefore give three controls.
    editor.fake.addParameter("Filt", "Hidden", 1.0f, k_float, 0.0f, 10.0f, 0x100);
    editor.fake.addParameter("Filt", "Reso", 0.0f, k_float, 0.0f, 1.0f);
    editor.fake.addParameter("Filt", "Level", 0.0f, k_meter, 0.0f, 1.0f);
    editor.fake.addParameter("Filt", "On", 0.0f, k_integer, 0.0f, 1.0f);
    for (QZ_ParameterInfo& p : editor.fake.parameters)
        p.curve = 0.5f;
    const int module = editor.fake.moduleIndex("Filt");
    editor.viewMan.createParameterControl(editor.root, module);

    std::vector<QZ_ViewControl*> made;
    for (QZ_Tree* node = editor.root->getFirstChild(); node; node = node->getNext())
        made.push_back(dynamic_cast<QZ_ViewControl*>(node));
    // Labels are not counted here because each one is a child of its control, not a sibling.
    BOOST_REQUIRE(made.size() == 3u);
    const char* types[] = {"Knob", "Knob", "Button On-Off"};
    // Each step is the 28 width plus a gap of 12: 12 + 28 + 12 = 52, then 52 + 40 = 92.
    const float xs[] = {12.0f, 52.0f, 92.0f};
    const char* names[] = {"Cutoff", "Reso", "On"};
    for (std::size_t i = 0; i < 3; ++i)
    {
        BOOST_TEST(std::string(made[i]->getControlTypeInfo()->typeName) == types[i]);
        BOOST_TEST(made[i]->getBounds().x == xs[i]);
        BOOST_TEST(made[i]->getBounds().y == 12.0f);
        BOOST_TEST(std::string(made[i]->getParamInfo(0)->shortName) == names[i]);
        BOOST_TEST(made[i]->isVisible());
        const char* label = made[i]->getLabelText();
        BOOST_REQUIRE(label);
        BOOST_TEST(std::string(label) == names[i]);
        // Centred below the control.
        const QZ_Rect& lb = static_cast<QZ_ViewControl*>(made[i]->getFirstChild())->getBounds();
        // Label and control bounds share one coordinate system. For the first knob the centre is
        // 12 + 14 = 26 and the label's top is 12 + 28 = 40.
        BOOST_TEST(lb.x + lb.w / 2 == made[i]->getBounds().x + made[i]->getBounds().w / 2);
        BOOST_TEST(lb.y == made[i]->getBounds().y + made[i]->getBounds().h);
    }
    // The second knob refers to the first as its prototype.
    BOOST_TEST(made[1]->getPrototype() == made[0]);
}

BOOST_AUTO_TEST_CASE(parameterControls_wrapIntoRowsBelowTheTallest)
{
    Editor editor;
    // The width forces the wrap and has to be set before the controls are made. The second knob
    // ends at 52 + 28 = 80 and fits; a third at 92 would end at 120, past 100.
    editor.root->setBounds(QZ_Rect{0, 0, 100, 300});
    for (const char* name : {"A", "B", "C"})
        editor.fake.addParameter("Filt", name, 0.0f, k_float, 0.0f, 1.0f);
    // With a range of 0 to 8 instead of 0 to 1, an integer gets a control 64 wide rather than the
    // on-off button.
    editor.fake.addParameter("Filt", "Steps", 0.0f, k_integer, 0.0f, 8.0f);
    editor.viewMan.createParameterControl(editor.root, 0);
    std::vector<QZ_Rect> rects;
    for (QZ_Tree* node = editor.root->getFirstChild(); node; node = node->getNext())
        rects.push_back(static_cast<QZ_ViewControl*>(node)->getBounds());
    BOOST_REQUIRE(rects.size() == 4u);
    BOOST_TEST(rects[1].x == 52.0f);
    BOOST_TEST(rects[2].x == 12.0f);
    BOOST_TEST(rects[2].y == 12.0f + 28.0f + 24.0f);
    // Rows advance by the height of 28 plus 24, giving 64 and then 116. The wide control starts a
    // third row because after the knob at 12 it would run from 52 to 116.
    BOOST_TEST(rects[3].y == rects[2].y + 28.0f + 24.0f);
    BOOST_TEST(rects[3].w == 64.0f);
}

// Racks, layer selectors and composite views are made by their type text at their sizes.
struct ContainerRow
{
    const char* typeName;
    float w;
    float h;
};
// Declared outside the unnamed namespace, next to ContainerRow, so that lookup by argument type
// finds it when Boost prints a sample.
std::ostream& operator<<(std::ostream& out, const ContainerRow& row)
{
    return out << row.typeName;
}
const ContainerRow kContainerRows[] = {{"Rack", 200, 400}, {"LayerSelector", 200, 16}, {"CompositeView", 128, 128}};

BOOST_DATA_TEST_CASE(createControl_makesTheContainerTypes, boost::unit_test::data::make(kContainerRows), row)
{
    Editor editor;
    // A null rectangle selects the type's default size, which the row's w and h are checked
    // against.
    QZ_ViewControl* made = editor.viewMan.createControl(row.typeName, nullptr);
    BOOST_REQUIRE(made);
    BOOST_TEST(std::string(made->getControlTypeInfo()->typeName) == row.typeName);
    BOOST_TEST(made->getBounds().w == row.w);
    BOOST_TEST(made->getBounds().h == row.h);
    delete made;
}

BOOST_AUTO_TEST_SUITE_END()
