// View control ports: value mapping, connecting to the core, labels and sending values.
#include "GuiTestControls.h"
#include "TestSupport.h"

#include "QZ_ControlPort.h"
#include "QZ_ValueMenu.h"
#include "QZ_ValueToStringObject.h"
#include "QZ_View_Label.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <string>
#include <vector>

using GuiTest::Editor;
using GuiTest::Knob;
using TestSupport::TraceCapture;

namespace
{
// An editor with a knob in the root and a few parameters of two modules.
struct Ports : Editor
{
    // These are indices into fake.parameters as add returns them, not values, so a test can
    // compare them directly with the first member of an entry in fake.setCalls.
    int cutoff, reso, steps, level, text, blob, cutoff2;
    Knob* knob = nullptr;

    Ports()
    {
        cutoff = add("Filt", "Cutoff", 5.0f, k_float, 0.0f, 10.0f);
        reso = add("Filt", "Reso", 0.0f, k_float, 0.0f, 1.0f);
        steps = add("Filt", "Steps", 3.0f, k_integer, 0.0f, 8.0f);
        level = add("Filt", "Level", 0.5f, k_meter, 0.0f, 1.0f);
        text = add("Filt", "Name", 0.0f, k_complexText, 0.0f, 64.0f);
        blob = add("Filt", "Blob", 0.0f, k_complex, 0.0f, 4.0f);
        cutoff2 = add("Filt2", "Cutoff", 2.0f, k_float, 0.0f, 10.0f);
        // The knob is created on the heap and handed to the root. The one test that deletes it by
        // hand, destruction_disconnectsEveryPort, unlinks it from the tree first.
        knob = new Knob(&viewMan, QZ_Rect{100, 100, 40, 40});
        knob->setName("K");
        root->addControl(knob, 0xFFFFFFFFu, false);
        // The key tests depend on this preference: with KeyControl at NO, keyDown leaves the
        // parameter alone, as keyDown_needsKeyControlAndANumberParameter shows.
        viewMan.setPreference("AllViews", "KeyControl", "YES", 0, 1, false);
    }
    // Adds a parameter to the fake core and sets its curve to 0.5, the value at which mapValue
    // only clamps and rounds. A test that wants a bent mapping overwrites the curve before it
    // connects the port.
    int add(const char* module, const char* name, float value, int type, float minimum, float maximum)
    {
        const int index = fake.addParameter(module, name, value, type, minimum, maximum);
        fake.parameters[static_cast<std::size_t>(index)].curve = 0.5f;
        return index;
    }
    QZ_ParameterInfo* parameter(int index) { return &fake.parameters[static_cast<std::size_t>(index)]; }
    // Counts every slot of the parameter that holds the port instead of stopping at the first, so
    // a port registered twice shows up as 2 and fails a check for 1.
    int slotsHolding(int index, QZ_ControlPort* port)
    {
        int n = 0;
        for (QZ_ControlPort* slot : fake.slots[static_cast<std::size_t>(index)])
            n += slot == port ? 1 : 0;
        return n;
    }
};

// One mapping case: the parameter's range, curve and type, the direction passed to mapValue, the
// value put in and the value that must come out.
struct MapRow
{
    float minimum, maximum, curve;
    int direction, type;
    float in, expected;
};
// On a 0..1 range the middle value 0.5 shows the curve: direction 0 with curve 0.25 gives 0.25,
// direction 1 with curve 0.75 gives 1 - 0.75 = 0.25. A curve of -0.5 leaves 0.3 as it is. Floats
// round to hundredths, with -2.555 going to -2.56, and integers to whole numbers, with 2.5 going
// to 3. A range without width, 5..5, answers 5 for any input such as 7.
const MapRow kMapRows[] = {
    {0, 10, 0.5f, 0, k_float, 3.14159f, 3.14f},
    {0, 1, 0.25f, 0, k_float, 0.5f, 0.25f},
    {0, 1, -0.5f, 0, k_float, 0.3f, 0.3f},
    {0, 1, 0.75f, 1, k_float, 0.5f, 0.25f},
    {-10, 10, 0.5f, 0, k_float, -2.555f, -2.56f},
    {0, 8, 0.5f, 0, k_integer, 2.5f, 3.0f},
    {5, 5, 0.5f, 0, k_float, 7.0f, 5.0f},
};
// Boost prints the sample of a data test through this operator. It stands in the same namespace as
// MapRow so that argument-dependent lookup finds it.
std::ostream& operator<<(std::ostream& out, const MapRow& row)
{
    return out << row.curve << " " << row.in;
}
} // namespace

BOOST_AUTO_TEST_SUITE(ViewControlPortsSuite)

BOOST_DATA_TEST_CASE(mapValue_appliesTheCurveAndRoundsToTwoDecimals, boost::unit_test::data::make(kMapRows), row)
{
    Ports editor;
    const int index = editor.add("M", "P", 0.0f, row.type, row.minimum, row.maximum);
    editor.parameter(index)->curve = row.curve;
    editor.knob->connectParameterPort(0, editor.parameter(index));
    // The tolerance is far below the rounding step of 0.01, so an unrounded 3.14159 would not pass
    // for 3.14.
    BOOST_TEST(std::fabs(editor.knob->mapValue(0, row.direction, row.in) - row.expected) < 1e-5f);
}

// A curve of 0 (or 1 for the other direction) would divide by zero.
BOOST_DATA_TEST_CASE(mapValue_staysFiniteAtTheCurveEnds,
                     boost::unit_test::data::make({0.0f, 1.0f, -1.0f, 0.0f}) ^ boost::unit_test::data::make({0, 1, 0, 1}),
                     curve, direction)
{
    // The ^ operator pairs the two lists item by item, which gives four runs: curve 0 and
    // direction 0, 1 and 1, -1 and 0, 0 and 1.
    Ports editor;
    editor.parameter(editor.reso)->curve = curve;
    editor.knob->connectParameterPort(0, editor.parameter(editor.reso));
    // The ends 0 and 1 of the range are included because a curve formula is most likely to produce
    // infinity or NaN there.
    for (float v : {0.0f, 0.25f, 0.5f, 1.0f})
    {
        const float m = editor.knob->mapValue(0, direction, v);
        BOOST_TEST(std::isfinite(m));
        BOOST_TEST((m >= 0.0f && m <= 1.0f));
    }
}

// The comparison is exact: 7.777 must come back unrounded, since there is no parameter to supply a
// range, a curve or a type.
BOOST_AUTO_TEST_CASE(mapValue_ofAnUnconnectedPortIsTheValue)
{
    Ports editor;
    BOOST_TEST(editor.knob->mapValue(0, 0, 7.777f) == 7.777f);
}

// Three ways to fail: an unknown port name, an unknown parameter, and a parameter whose type the
// port does not take. Each is traced, and the last one also has to leave the earlier connection in
// place.
BOOST_AUTO_TEST_CASE(connectErrors_areReportedAndKeepTheOldConnection)
{
    Ports editor;
    TraceCapture capture;
    editor.knob->connectParameter("nope", "Filt", "Cutoff", nullptr);
    BOOST_TEST(capture.contains("QZ_ViewControl::connectParameter wrong port!\n"));
    editor.knob->connectParameter("value", "Filt", "Missing", nullptr);
    BOOST_TEST(capture.contains("QZ_ViewControl::connectParameter no target -> 'Filt' 'Missing'!!!\n"));

    // Port 3 takes the text parameter, so the float offered to it next is refused and getParamInfo
    // must still answer with the text.
    editor.knob->connectParameterPort(3, editor.parameter(editor.text));
    // A second capture starts after the valid connection, so its whole text can be compared with
    // the single line the refused one writes.
    TraceCapture out;
    editor.knob->connectParameterPort(3, editor.parameter(editor.cutoff));
    BOOST_TEST(out.text() == "trying to connect wrong parameter type! K 3 Cutoff\n");
    BOOST_TEST(editor.knob->getParamInfo(3) == editor.parameter(editor.text));
}

// A connected port normally enters itself in the core's slots for that parameter. A port on a
// meter does not, yet it still has its parameter info and points straight at the core's value.
BOOST_AUTO_TEST_CASE(connect_registersWithTheCore_exceptMeters)
{
    Ports editor;
    editor.knob->connectParameterPort(0, editor.parameter(editor.cutoff));
    editor.knob->connectParameterPort(2, editor.parameter(editor.level));
    BOOST_TEST(editor.slotsHolding(editor.cutoff, editor.knob->getPort(0)) == 1);
    BOOST_TEST(editor.slotsHolding(editor.level, editor.knob->getPort(2)) == 0);
    BOOST_TEST(editor.knob->getParamInfo(2) == editor.parameter(editor.level));
    BOOST_TEST(editor.knob->getValuePointer(2) == &editor.fake.value(editor.level));
    // connectParameterPort was given no converter name, so the port falls back to the one called
    // generic.
    BOOST_TEST(std::string(editor.knob->getPort(0)->ValueToString->getName()) == "generic");

    // Connecting to null is how a port is disconnected: the slot in the core is released and the
    // parameter info becomes null.
    editor.knob->connectParameterPort(0, nullptr);
    BOOST_TEST(editor.slotsHolding(editor.cutoff, editor.knob->getPort(0)) == 0);
    BOOST_TEST(editor.knob->getParamInfo(0) == nullptr);
}

BOOST_AUTO_TEST_CASE(destruction_disconnectsEveryPort)
{
    Ports editor;
    editor.knob->connectParameterPort(0, editor.parameter(editor.cutoff));
    // The address is kept because the port is gone after the delete. From then on it is only
    // compared with the slots and not followed.
    QZ_ControlPort* port = editor.knob->getPort(0);
    editor.knob->unlink();
    delete editor.knob;
    BOOST_TEST(editor.slotsHolding(editor.cutoff, port) == 0);
}

// An unconnected knob shows its own name on the label. Afterwards the lowest connected port
// decides, whatever the order of connecting: port 1 gives Reso, port 0 then takes over with
// Cutoff, and a later change of port 1 no longer matters.
BOOST_AUTO_TEST_CASE(label_followsTheFirstConnectedPort)
{
    Ports editor;
    editor.knob->createLabel(0x1700);
    auto* label = dynamic_cast<QZ_View_Label*>(editor.knob->getFirstChild());
    BOOST_REQUIRE(label);
    BOOST_TEST(std::string(label->getText()) == "K");
    BOOST_TEST(label->isParentLabel());
    // Centred below the knob at (100, 100) of 40 x 40.
    BOOST_TEST(label->getBounds().x == 88.0f);
    // The knob's centre is at x = 120, so a left edge of 88 means a label 64 wide, and y = 140 is
    // the knob's lower edge, 100 + 40.
    BOOST_TEST(label->getBounds().y == 140.0f);

    editor.knob->connectParameterPort(1, editor.parameter(editor.reso));
    BOOST_TEST(std::string(editor.knob->getLabelText()) == "Reso");
    editor.knob->connectParameterPort(0, editor.parameter(editor.cutoff));
    BOOST_TEST(std::string(editor.knob->getLabelText()) == "Cutoff");
    editor.knob->connectParameterPort(1, editor.parameter(editor.steps));
    BOOST_TEST(std::string(editor.knob->getLabelText()) == "Cutoff");
}

// The value is mapped by the type of the connected parameter before it reaches the core. The
// integer turns 2.4 into 2, while the complex one passes 1.2345 on without the rounding to
// hundredths that a float would get.
BOOST_AUTO_TEST_CASE(setValue_sendsMappedValues_integersRoundedAndComplexUntouched)
{
    Ports editor;
    editor.knob->connectParameterPort(0, editor.parameter(editor.steps));
    editor.knob->connectParameterPort(4, editor.parameter(editor.blob));
    float v = 2.4f;
    editor.knob->setValue(0, &v);
    // Required and not just tested, because calling back() on an empty list is undefined.
    BOOST_REQUIRE(!editor.fake.setCalls.empty());
    BOOST_TEST(editor.fake.setCalls.back().first == editor.steps);
    BOOST_TEST(editor.fake.setCalls.back().second == 2.0f);
    float blob = 1.2345f;
    editor.knob->setValue(4, &blob);
    BOOST_TEST(editor.fake.setCalls.back().first == editor.blob);
    BOOST_TEST(editor.fake.setCalls.back().second == 1.2345f);
}

BOOST_AUTO_TEST_CASE(showValue_fillsInfoLineZero)
{
    Ports editor;
    editor.knob->connectParameter("value", "Filt", "Cutoff", "percent");
    float v = 5.0f;
    editor.knob->sendValue(0, &v);
    QZ_ViewInfoLine* line = editor.viewMan.getInfoLine(0);
    BOOST_TEST(line->visible);
    BOOST_TEST(std::string(line->title) == "Cutoff");
    // Filt is the first module added to the fake core, hence module 0.
    BOOST_TEST(line->source == editor.fake.getModuleInfo(0));
    // Only checked for not being empty, since the exact wording is up to the percent converter.
    BOOST_TEST(std::string(line->text) != "");
}

// An index outside the ports, whether too high or negative, is traced and answered with 0 or null.
// A valid port without a parameter reports the range 0..1 instead.
BOOST_AUTO_TEST_CASE(getters_outsideThePortsTraceAndAnswerZero)
{
    Ports editor;
    TraceCapture capture;
    BOOST_TEST(editor.knob->getValue(9) == 0.0f);
    BOOST_TEST(editor.knob->getParamInfo(-1) == nullptr);
    BOOST_TEST(capture.contains("QZ_ViewControl::getValue( 9 ) exceeds port in K"));
    BOOST_TEST(capture.contains("QZ_ViewControl::getParamInfo( -1 ) exceeds port in K"));
    BOOST_TEST(editor.knob->getMinValue(0) == 0.0f);
    BOOST_TEST(editor.knob->getMaxValue(0) == 1.0f);
    BOOST_TEST(editor.knob->getPort(5) == nullptr);
}

// A listener is told about a new value through the very pointer given to setParameterValue, not a
// copy of the value.
BOOST_AUTO_TEST_CASE(listeners_hearTheirPortAndAreClearedWhenItsControlGoes)
{
    Ports editor;
    auto* follower = new Knob(&editor.viewMan, QZ_Rect{});
    editor.root->addControl(follower, 0xFFFFFFFFu, false);
    editor.knob->connectParameterPort(0, editor.parameter(editor.cutoff));
    follower->setListener(0, editor.knob->getPort(0));
    BOOST_TEST(editor.knob->getPort(0)->listenerCount == 1);

    editor.fake.value(editor.cutoff) = 7.0f;
    editor.knob->setParameterValue(0, &editor.fake.value(editor.cutoff));
    BOOST_TEST(follower->heard == 1);
    BOOST_TEST(follower->lastData == &editor.fake.value(editor.cutoff));

    // Message 31 with the knob as sender makes the follower let go of that knob's ports. The knob
    // itself stays alive here, so the listener count on its side can be checked as well.
    follower->receiveMessage(editor.knob, 31, 0, nullptr);
    BOOST_TEST(follower->getListener(0) == nullptr);
    BOOST_TEST(editor.knob->getPort(0)->listenerCount == 0);
}

// Module 1 is Filt2. The port looks there for a parameter with the short name it already had, and
// the value 2 instead of 5 proves that it now reads the other Cutoff.
BOOST_AUTO_TEST_CASE(moduleReassignment_rebindsByShortName)
{
    Ports editor;
    editor.knob->connectParameterPort(0, editor.parameter(editor.cutoff));
    TraceCapture out;
    editor.knob->reassignModule(1, false);
    BOOST_TEST(out.text() == "K port 0 reassigned to Filt2:Cutoff\n");
    BOOST_TEST(editor.knob->getParamInfo(0) == editor.parameter(editor.cutoff2));
    BOOST_TEST(editor.knob->getValue(0) == 2.0f);
}

// Message 59 carries the old base as its value and a pointer to the new base as its data. Filt has
// six parameters before Filt2 starts, so newBase is 6 and the port moves from cutoff to cutoff +
// 6, including its registration in the core.
BOOST_AUTO_TEST_CASE(message59_movesPortsToTheNewModuleBase)
{
    Ports editor;
    editor.knob->connectParameterPort(0, editor.parameter(editor.cutoff));
    std::int32_t newBase = editor.cutoff2 - editor.cutoff;
    editor.knob->receiveMessage(&editor.viewMan, 59, editor.cutoff, &newBase);
    BOOST_TEST(editor.knob->getParamInfo(0) == editor.parameter(editor.cutoff2));
    BOOST_TEST(editor.knob->getPort(0)->moduleBase == newBase);
    BOOST_TEST(editor.slotsHolding(editor.cutoff2, editor.knob->getPort(0)) == 1);
}

// Digits are collected as text and take effect only on Enter (13), where 12.5 is clamped to the
// maximum of 10. Enter also starts a new text, so the second loop begins empty and keeps ten of
// its eleven characters.
BOOST_AUTO_TEST_CASE(keyDown_typedNumberIsClampedOnEnter_andTheEleventhCharacterIsDropped)
{
    Ports editor;
    editor.knob->connectParameterPort(0, editor.parameter(editor.cutoff));
    for (int key : {'1', '2', '.', '5'})
        editor.knob->keyDown(key, 0);
    BOOST_TEST(std::string(QZ_ViewControl::getTypedNumber()) == "12.5");
    BOOST_TEST(std::string(editor.viewMan.getInfoLine(0)->title) == "Number");
    editor.knob->keyDown(13, 0);
    BOOST_TEST(editor.fake.value(editor.cutoff) == 10.0f);

    for (int key : {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1'})
        editor.knob->keyDown(key, 0);
    BOOST_TEST(std::string(QZ_ViewControl::getTypedNumber()) == "1234567890");
}

// With modifier 1 the plus key adds 0.01 to the float on its 0..1 range and a whole 1 to the
// integer. The keys w and q jump to the maximum and the minimum.
BOOST_AUTO_TEST_CASE(keyDown_stepKeysFollowTheModifierRule)
{
    Ports editor;
    editor.knob->connectParameterPort(0, editor.parameter(editor.reso));
    editor.fake.value(editor.reso) = 0.5f;
    editor.knob->keyDown('+', 1);
    BOOST_TEST(std::fabs(editor.fake.value(editor.reso) - 0.51f) < 1e-6f);
    editor.knob->keyDown('w', 0);
    BOOST_TEST(editor.fake.value(editor.reso) == 1.0f);

    editor.knob->connectParameterPort(0, editor.parameter(editor.steps));
    editor.fake.value(editor.steps) = 3.0f;
    editor.knob->keyDown('+', 1);
    BOOST_TEST(editor.fake.value(editor.steps) == 4.0f);
    editor.knob->keyDown('q', 0);
    BOOST_TEST(editor.fake.value(editor.steps) == 0.0f);
}

// Switching the preference off has to show twice: acceptsKeyInput turns false, and a key sent
// anyway leaves the value at 5.
BOOST_AUTO_TEST_CASE(keyDown_needsKeyControlAndANumberParameter)
{
    Ports editor;
    editor.knob->connectParameterPort(0, editor.parameter(editor.cutoff));
    BOOST_TEST(editor.knob->acceptsKeyInput());
    editor.viewMan.setPreference("AllViews", "KeyControl", "NO", 0, 1, false);
    BOOST_TEST(!editor.knob->acceptsKeyInput());
    editor.fake.value(editor.cutoff) = 5.0f;
    editor.knob->keyDown('+', 0);
    BOOST_TEST(editor.fake.value(editor.cutoff) == 5.0f);
}

namespace
{
// A small value menu whose entry numbers are the parameter values that the names stand for.
struct Names : QZ_ValueMenu
{
    QZ_ValueMenuEntry entries[3] = {{0, "Sine"}, {1, "Saw"}, {2, "Square"}};
    // Calling rfind with position 0 can only match at the start, which makes this a case-sensitive
    // prefix test. The first hit wins: S finds Sine, Sq finds Square, and x finds nothing and
    // gives null.
    const QZ_ValueMenuEntry* findBestMatch(const char* typed) override
    {
        for (const QZ_ValueMenuEntry& e : entries)
            if (std::string(e.name).rfind(typed, 0) == 0)
                return &e;
        return nullptr;
    }
};
struct NamedKnob : Knob
{
    Names names;
    using Knob::Knob;
    // The same menu is returned for each port. It is a member, so the pointer is valid as long as
    // the knob lives.
    QZ_ValueMenu* getValueMenu(int) override { return &names; }
};
} // namespace

// With a value menu the letters are text to match instead of step keys: S alone would pick Sine,
// and the q that elsewhere jumps to the minimum narrows it to Square. Enter sends that entry's
// value, 2, and a text without a match shows ?!?.
BOOST_AUTO_TEST_CASE(keyDown_namedValuesPickTheBestMatch)
{
    Ports editor;
    auto* knob = new NamedKnob(&editor.viewMan, QZ_Rect{});
    editor.root->addControl(knob, 0xFFFFFFFFu, false);
    knob->connectParameterPort(0, editor.parameter(editor.steps));
    knob->keyDown('S', 0);
    knob->keyDown('q', 0);
    BOOST_TEST(std::string(editor.viewMan.getInfoLine(0)->text) == "Square");
    knob->keyDown(13, 0);
    BOOST_TEST(editor.fake.value(editor.steps) == 2.0f);
    knob->keyDown('x', 0);
    BOOST_TEST(std::string(editor.viewMan.getInfoLine(0)->text) == "?!?");
}

BOOST_AUTO_TEST_CASE(learnableParameters_leaveOutMetersAndHiddenOnes)
{
    Ports editor;
    // Bit 0x400 in the flags marks the parameter as hidden. The meter on port 2 is left out
    // because of its type, so of three connected ports only cutoff remains.
    editor.parameter(editor.reso)->flags = 0x400;
    editor.knob->connectParameterPort(0, editor.parameter(editor.cutoff));
    editor.knob->connectParameterPort(1, editor.parameter(editor.reso));
    editor.knob->connectParameterPort(2, editor.parameter(editor.level));
    std::vector<QZ_ParameterInfo*> list;
    editor.knob->getLearnableParameters(&list);
    BOOST_REQUIRE(list.size() == 1u);
    BOOST_TEST(list[0] == editor.parameter(editor.cutoff));
}

BOOST_AUTO_TEST_SUITE_END()
