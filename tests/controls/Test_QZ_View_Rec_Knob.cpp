// The recording knob: writing values into the step after the meter, clamping, skipped targets and drags.
#include "ControlsFixture.h"
#include "EditorHarness.h"
#include "RecordingContext.h"
#include "SizedTestGraphic.h"
#include "TraceCapture.h"
#include "QZ_MenuItem.h"
#include "QZ_View_Rec_Knob.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <string>
#include <vector>

using ControlsTest::Editor;
using ControlsTest::written;

namespace
{
// Passed as the second argument of mouseDown, where 8 arms a recording. The other tests use 1 for
// a fine drag, 2 for a context click and 4 for a control click.
constexpr int kAlt = 8;

// A recording knob at (100, 100, 28, 28): "Value" on "Rec" "Val" (0..100), "RecParam" on the
// first of a row of 24 float parameters starting at index 100, "RecStep" on a meter 0..7.
struct RecEditor : Editor
{
    QZ_View_Rec_Knob* knob = nullptr;
    // Parameter ids in the fake. The row id is that of S0, the first parameter of the row.
    int value = -1, row = -1, step = -1, menu = -1;

    // The maximum of the row and that of the knob's own parameter are set apart, because a
    // recorded value is limited by the first and a plain drag by the second.
    explicit RecEditor(float rowMaximum = 100.0f, int valueFlags = 0, float valueMaximum = 100.0f)
    {
        value = fake.addParameter("Rec", "Val", 0.0f, k_float, 0.0f, valueMaximum, valueFlags);
        fake.parameters[std::size_t(value)].curve = 0.5f;
        // Differs from the starting value 0, so a return to the default can be told from no
        // change.
        fake.parameters[std::size_t(value)].defaultValue = 30.0f;
        menu = fake.addParameter("Rec", "Mode", 1.0f, k_integer, 0.0f, 2.0f);
        fake.valueNames[menu] = {"none", "Lead", "Pad"};
        step = fake.addParameter("Rec", "Step", 4.0f, k_meter, 0.0f, 7.0f);
        // Gets id 3, an integer parameter below the row, which gives the skipped targets one of
        // the wrong type to hit.
        fake.addParameter("Rec", "Int", 0.0f, k_integer, 0.0f, 10.0f);
        // Fills the table up to id 99 so that the row starts at exactly 100. The ids expected in
        // the tests are absolute and depend on this.
        while (fake.getNumParameters() < 100)
            fake.addParameter("Pad", ("P" + std::to_string(fake.getNumParameters())).c_str(), 0.0f, k_float);
        // 24 parameters are enough for 8 steps at offset 3, whose highest target is 100 + 7 x 3 =
        // 121.
        for (int i = 0; i < 24; ++i)
        {
            const int id = fake.addParameter("Seq", ("S" + std::to_string(i)).c_str(), 0.0f, k_float, 0.0f, rowMaximum);
            fake.parameters[std::size_t(id)].curve = 0.5f;
            if (i == 0)
                row = id;
        }
        knob = add(new QZ_View_Rec_Knob(&viewMan, QZ_Rect{100, 100, 28, 28}));
        knob->setEditMode(false);
        // The "Menu" port stays unconnected; the tests that need it connect it themselves.
        knob->connectParameter("Value", "Rec", "Val", nullptr);
        knob->connectParameter("RecParam", "Seq", "S0", nullptr);
        knob->connectParameter("RecStep", "Rec", "Step", nullptr);
    }
    // Alt-press, a drag by `pixels` upwards and `ticks` timer ticks.
    void record(float pixels, int ticks = 1)
    {
        // Half a unit per pixel applies here, so 40 pixels record 20. The button is not released,
        // which leaves the recording running for the caller.
        knob->mouseDown(QZ_Point{114, 200}, kAlt);
        knob->mouseDrag(QZ_Point{114, 200 - pixels});
        for (int i = 0; i < ticks; ++i)
            knob->timer();
    }
    // Picks the calls whose id lies from first to last, both included, and keeps their order. 100
    // to 123 is the whole row.
    std::vector<std::pair<int, float>> writesTo(int first, int last) const
    {
        std::vector<std::pair<int, float>> found;
        for (const auto& call : fake.setCalls)
            if (call.first >= first && call.first <= last)
                found.push_back(call);
        return found;
    }
};
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_View_Rec_KnobSuite)

struct StepRow
{
    float meter;
    int offset;
    int expectedTarget;
};
// The offset is the distance between two steps in the row: target = 100 + offset x ((meter + 1)
// mod 8). Meter 4 with offset 3 gives 100 + 3 x 5 = 115. Meter 7 is the last step and wraps to
// step 0, so it gives 100. With offset 0 the target is always the first parameter.
const StepRow kStepRows[] = {
    {4, 3, 115}, {7, 3, 100}, {0, 3, 103}, {6, 3, 121}, {2, 1, 103}, {4, 0, 100},
};
std::ostream& operator<<(std::ostream& out, const StepRow& row)
{
    return out << "step " << row.meter << " offset " << row.offset;
}

BOOST_DATA_TEST_CASE(recording_writesIntoTheStepAfterTheMeter, boost::unit_test::data::make(kStepRows), r)
{
    RecEditor editor;
    editor.knob->setProperty("recParamOffset", 0, std::to_string(r.offset).c_str());
    editor.fake.value(editor.step) = r.meter;
    editor.record(40);
    const auto writes = editor.writesTo(100, 123);
    BOOST_REQUIRE(writes.size() == 1u);
    BOOST_TEST(writes[0].first == r.expectedTarget);
    BOOST_TEST(writes[0].second == 20.0f);
    // The knob's own parameter is left alone.
    BOOST_TEST(editor.fake.value(editor.value) == 0.0f);
}

BOOST_AUTO_TEST_CASE(recordedValue_isClampedToTheRowsRange)
{
    RecEditor editor(10.0f);
    // The drag makes 20, but the row ends at 10. The recorded value itself is limited, not just
    // the number written.
    editor.record(40);
    BOOST_TEST(editor.knob->getRecordedValue() == 10.0f);
    BOOST_TEST(editor.writesTo(100, 123).back().second == 10.0f);
}

BOOST_AUTO_TEST_CASE(recording_writesOnlyWhenStepOrValueChange)
{
    RecEditor editor;
    editor.knob->setProperty("recParamOffset", 0, "1");
    // Three ticks with the same step and value, 10 into parameter 105, may write only once.
    editor.record(20, 3);
    BOOST_TEST(editor.writesTo(100, 123).size() == 1u);
    // Now 30 pixels from the press, so the value becomes 15 while the step stays: 105 is written
    // again.
    editor.knob->mouseDrag(QZ_Point{114, 170});
    editor.knob->timer();
    // The step after 5 is 6, so the unchanged 15 has to be written once more, into 106.
    editor.fake.value(editor.step) = 5;
    editor.knob->timer();
    const auto writes = editor.writesTo(100, 123);
    BOOST_REQUIRE(writes.size() == 3u);
    BOOST_TEST(writes[1].first == 105);
    BOOST_TEST(writes[1].second == 15.0f);
    BOOST_TEST(writes[2].first == 106);
}

BOOST_AUTO_TEST_CASE(armedPress_writesNothingBeforeTheFirstTick)
{
    RecEditor editor;
    // No ticks: the press only arms and the drag only changes the value. The first tick moves the
    // state to recording and makes the first write.
    editor.record(40, 0);
    BOOST_TEST(editor.knob->getRecordingState() == QZ_View_Rec_Knob::kArmed);
    BOOST_TEST(editor.writesTo(100, 123).empty());
    editor.knob->timer();
    BOOST_TEST(editor.knob->getRecordingState() == QZ_View_Rec_Knob::kRecording);
    BOOST_TEST(editor.writesTo(100, 123).size() == 1u);
}

BOOST_AUTO_TEST_CASE(release_endsTheRecording)
{
    RecEditor editor;
    editor.record(40);
    editor.knob->mouseUp(QZ_Point{114, 150});
    BOOST_TEST(editor.knob->getRecordingState() == QZ_View_Rec_Knob::kIdle);
    const std::size_t before = editor.fake.setCalls.size();
    // A recording still running would answer the new step with a write at the next tick, so the
    // unchanged count shows that it has ended.
    editor.fake.value(editor.step) = 1;
    editor.knob->timer();
    BOOST_TEST(editor.fake.setCalls.size() == before);
}

// Targets the skin's offset computes outside the table or onto a parameter of another kind
// are skipped with a trace.
struct BadTargetRow
{
    // Kept as text because setProperty takes its value that way, as from a skin.
    const char* offset;
    float meter;
};
// The table holds 124 parameters. 100 + 1000 lies past its end and 100 - 60 x 2 = -20 before its
// start. 100 - 97 = 3 is the integer parameter and 100 - 98 = 2 the meter, both of the wrong type.
// 7 x 2147483647 does not fit a 32-bit int and has to be refused too.
const BadTargetRow kBadTargetRows[] = {{"1000", 0}, {"-60", 1}, {"-97", 0}, {"-98", 0}, {"2147483647", 6}};
std::ostream& operator<<(std::ostream& out, const BadTargetRow& row)
{
    return out << row.offset << " at " << row.meter;
}

BOOST_DATA_TEST_CASE(targetOutsideTheTableOrOfAnotherType_isSkipped, boost::unit_test::data::make(kBadTargetRows),
                     r)
{
    RecEditor editor;
    editor.knob->setProperty("recParamOffset", 0, r.offset);
    editor.fake.value(editor.step) = r.meter;
    // Has to exist before the recording starts, so that it catches the trace of the skipped write.
    TraceCapture trace;
    const std::size_t before = editor.fake.setCalls.size();
    editor.record(40);
    // Counts calls for the whole table, so a write to a wrong parameter outside the row would show
    // as well.
    BOOST_TEST(editor.fake.setCalls.size() == before);
    BOOST_TEST(trace.contains("not written"));
}

BOOST_AUTO_TEST_CASE(withoutRecParam_recordingWritesNothing)
{
    Editor editor;
    const int v = editor.fake.addParameter("Rec", "Val", 0.0f, k_float, 0.0f, 100.0f);
    auto* knob = editor.add(new QZ_View_Rec_Knob(&editor.viewMan, QZ_Rect{100, 100, 28, 28}));
    knob->connectParameter("Value", "Rec", "Val", nullptr);
    // The alt press still counts as a recording without a target: the drag must not turn the
    // knob's own parameter instead.
    knob->mouseDown(QZ_Point{114, 200}, kAlt);
    knob->mouseDrag(QZ_Point{114, 160});
    knob->timer();
    knob->mouseUp(QZ_Point{114, 160});
    BOOST_TEST(editor.fake.setCalls.empty());
    BOOST_TEST(editor.fake.value(v) == 0.0f);
}

struct SensitivityRow
{
    float maximum;
    int flags;
    float sensitivity;
};
// Flag 1 lowers the sensitivity of small ranges: 0..10 goes from 1 to 0.2. At 0..100 it makes no
// difference, and the wide ranges 150 and 500 get 2 and 4 without it.
const SensitivityRow kSensitivityRows[] = {
    {10, 0, 1}, {10, 1, 0.2f}, {5, 1, 0.04f}, {50, 1, 0.4f}, {50, 0, 1}, {100, 1, 1}, {150, 0, 2}, {500, 0, 4},
};
std::ostream& operator<<(std::ostream& out, const SensitivityRow& row)
{
    return out << "0.." << row.maximum << " flags " << row.flags;
}

BOOST_DATA_TEST_CASE(sensitivity_followsRangeAndFineFlag, boost::unit_test::data::make(kSensitivityRows), r)
{
    RecEditor editor(100.0f, r.flags, r.maximum);
    BOOST_TEST(editor.knob->getSensitivity() == r.sensitivity);
}

BOOST_AUTO_TEST_CASE(plainDrag_turnsTheKnob)
{
    RecEditor editor(100.0f, 0, 10.0f);
    // Sensitivity 1 on 0..10: 20 pixels make 10 units, and the range stops it there.
    editor.knob->mouseDown(QZ_Point{114, 200}, 0);
    editor.knob->mouseDrag(QZ_Point{114, 190});
    BOOST_TEST(editor.fake.value(editor.value) == 5.0f);
    // 50 pixels would make 25, so this step checks the limit at 10.
    editor.knob->mouseDrag(QZ_Point{114, 150});
    BOOST_TEST(editor.fake.value(editor.value) == 10.0f);
    editor.knob->mouseUp(QZ_Point{114, 150});
    BOOST_TEST(editor.writesTo(100, 123).empty());
}

BOOST_AUTO_TEST_CASE(fineDrag_movesAHundredthPerPixel)
{
    RecEditor editor;
    editor.knob->mouseDown(QZ_Point{114, 200}, 1);
    // 50 pixels make 0.5 here, where a plain drag would make 25.
    editor.knob->mouseDrag(QZ_Point{114, 150});
    BOOST_TEST(editor.fake.value(editor.value) == 0.5f);
}

BOOST_AUTO_TEST_CASE(controlClickAndDoubleClick_returnToTheDefault)
{
    RecEditor editor;
    // The press returns false although it has set the default; the value check is what shows that
    // it worked.
    BOOST_TEST(!editor.knob->mouseDown(QZ_Point{114, 114}, 4));
    BOOST_TEST(editor.fake.value(editor.value) == 30.0f);
    // Moves the value away from the default again, or the double click would have nothing to
    // prove.
    editor.fake.value(editor.value) = 70.0f;
    editor.knob->mouseDoubleClick(QZ_Point{114, 114}, 0);
    BOOST_TEST(editor.fake.value(editor.value) == 30.0f);
}

BOOST_AUTO_TEST_CASE(contextClick_withoutMenuPortIsRefused_withMenuPortIgnored)
{
    RecEditor editor;
    BOOST_TEST(!editor.knob->mouseDown(QZ_Point{114, 114}, 2));
    editor.knob->connectParameter("Menu", "Rec", "Mode", nullptr);
    BOOST_TEST(editor.knob->mouseDown(QZ_Point{114, 114}, 2));
}

BOOST_AUTO_TEST_CASE(menuSelector_namesTheLabel)
{
    RecEditor editor;
    editor.knob->createLabel(0x1700);
    editor.knob->connectParameter("Menu", "Rec", "Mode", nullptr);
    // The menu parameter starts at 1, which names the second entry of its value names.
    BOOST_TEST(std::string(editor.knob->getLabelText()) == "Lead");
    BOOST_TEST(editor.knob->isActive());
    // Value 0 counts as no selection: the label shows dots instead of the name "none", and the
    // knob becomes inactive. Port 1 is the "Menu" port.
    editor.fake.value(editor.menu) = 0.0f;
    editor.knob->setParameterValue(1, &editor.fake.value(editor.menu));
    BOOST_TEST(std::string(editor.knob->getLabelText()) == "...");
    BOOST_TEST(!editor.knob->isActive());
}

BOOST_AUTO_TEST_CASE(foreground_showsTheRecordedValueWhileRecording)
{
    // The row's range differs from the knob's 0..100 so that the two fractions can be told apart.
    RecEditor editor(50.0f);
    auto* background = new SizedTestGraphic(&editor.viewMan, "bg", 28, 28);
    auto* foreground = new SizedTestGraphic(&editor.viewMan, "fg", 28, 28);
    editor.viewMan.addGraphic(background);
    editor.viewMan.addGraphic(foreground);
    editor.knob->setGraphic(background, 0);
    editor.knob->setGraphic(foreground, 1);
    editor.fake.value(editor.value) = 80.0f;
    editor.knob->setParameterValue(0, &editor.fake.value(editor.value));
    RecordingContext context;
    editor.knob->draw(&context);
    // Records 10, which is 0.2 of the row's 0..50. The recording does not start from the knob's
    // own 80, as that would run into the limit of 50 and show 1.0.
    editor.record(20);
    editor.knob->draw(&context);
    BOOST_REQUIRE(foreground->values.size() == 2u);
    BOOST_TEST(foreground->values[0] == 0.8f);
    BOOST_TEST(foreground->values[1] == 0.2f);
    // The background gets the full value in both draws; only the foreground follows the knob.
    BOOST_TEST(background->values == std::vector<float>({1.0f, 1.0f}));
    BOOST_TEST(foreground->draws[0] == "100 100 28 28");
}

BOOST_AUTO_TEST_CASE(editMenu_offersSixteenOffsetsWithTheCurrentChecked)
{
    RecEditor editor;
    editor.knob->setProperty("recParamOffset", 0, "3");
    editor.knob->buildEditMenu(QZ_Point{114, 114}, false);
    std::vector<std::string> checked;
    int offsets = 0;
    // Menu items are numbered from 1, so the loop includes the count itself.
    for (int i = 1; i <= editor.viewMan.getMenuItemCount(); ++i)
    {
        const QZ_MenuItem* item = editor.viewMan.getMenuItem(i);
        // rfind with position 0 can match only at the start of the text, which makes it a prefix
        // test.
        if (item->value != 65541 || std::string(item->text).rfind("Param +", 0) != 0)
            continue;
        ++offsets;
        // Both bits of the mask have to be set for an item to count as checked; one of them is not
        // enough.
        if ((item->flags & 0x60000u) == 0x60000u)
            checked.push_back(item->text);
    }
    BOOST_TEST(offsets == 16);
    BOOST_TEST(checked == std::vector<std::string>{"Param +3"});
    QZ_MenuItem item{"Param +7", 0, 65541, nullptr, 7};
    BOOST_TEST(editor.knob->handleMenuCommand(nullptr, QZ_ViewControl::kEditMenuKind, 5, &item));
    BOOST_TEST(editor.knob->getRecParamOffset() == 7);
}

BOOST_AUTO_TEST_CASE(skinLines_carryTheOffset)
{
    RecEditor editor;
    const std::string before = written([&](std::FILE* f) { editor.knob->writeControl(f); });
    // The offset is written even at its default of 0.
    BOOST_TEST(before.find("name='recParamOffset' id='0' value='0'") != std::string::npos);
    editor.run("CONTROL type='Rec_Knob' name='Rec' bounds='10 10 28 28' parent='root'\n"
               "PROPERTY control='Rec' name='recParamOffset' id='0' value='5'\n");
    auto* fromSkin = editor.find<QZ_View_Rec_Knob>("Rec");
    BOOST_REQUIRE(fromSkin);
    BOOST_TEST(fromSkin->getRecParamOffset() == 5);
    // Writing the control that was read from the skin has to give back the same property line, so
    // the offset survives a round trip.
    const std::string text = written([&](std::FILE* f) { fromSkin->writeControl(f); });
    BOOST_TEST(text.find("PROPERTY control='Rec' name='recParamOffset' id='0' value='5'") != std::string::npos);
    BOOST_TEST(text.find("touchSelect") == std::string::npos);
}

BOOST_AUTO_TEST_CASE(typeRecord_isNotRoundLearnableOrWheelEditable)
{
    RecEditor editor;
    BOOST_TEST(!editor.knob->isRound());
    BOOST_TEST(!editor.knob->isMidiLearnable());
    BOOST_TEST(!editor.knob->isWheelEditable());
    // Recording depends on the timer, as the writes into the row happen on its ticks.
    BOOST_TEST(editor.knob->hasTimer());
    BOOST_TEST(std::string(editor.knob->getControlTypeInfo()->typeName) == "Rec_Knob");
}

BOOST_AUTO_TEST_SUITE_END()

// --- in a whole editor window ---------------------------------------------------------------------


BOOST_AUTO_TEST_SUITE(QZ_View_Rec_KnobWindowSuite)

// An alt-drag through the window records on the window's timer into the step after the
// meter's; the release ends the recording.
BOOST_AUTO_TEST_CASE(editorWindow_altDragRecordsOnTheTimer)
{
    EditorTest::EditorHarness editor;
    FakeViewInterface& core = editor.provider;
    core.addParameter("Rec", "Val", 0.0f, k_float, 0.0f, 100.0f);
    // Four steps, 0 to 3; with an offset of 2 they need the eight parameters added below.
    const int step = core.addParameter("Rec", "Step", 1.0f, k_meter, 0.0f, 3.0f);
    int first = -1;
    for (int i = 0; i < 8; ++i)
    {
        const char shortName[] = {'S', char('0' + i), 0};
        const int id = core.addParameter("Seq", shortName, 0.0f, k_float, 0.0f, 100.0f);
        first = first < 0 ? id : first;
    }
    // Runs after the last parameter is added and by reference, so the curve reaches each entry of
    // the table itself.
    for (QZ_ParameterInfo& p : core.parameters)
        p.curve = 0.5f;
    editor.open("CONTROL type='Rec_Knob' name='R' bounds='20 20 28 28'\n"
                "PARAMETER control='R' port='Value' module='Rec' parameter='Val'\n"
                "PARAMETER control='R' port='RecParam' module='Seq' parameter='S0'\n"
                "PARAMETER control='R' port='RecStep' module='Rec' parameter='Step'\n"
                "PROPERTY control='R' name='recParamOffset' id='0' value='2'\n");
    auto* knob = editor.find<QZ_View_Rec_Knob>("R");
    BOOST_TEST_REQUIRE(knob);
    // (34, 34) is the centre of the 28 pixel knob at (20, 20), and 8 is the alt press that arms
    // the recording.
    editor.press(34, 34, 8);
    editor.drag(34, 14);
    // The drag of 20 pixels has set the value to 10, but nothing reaches the row until the
    // window's timer ticks.
    editor.advance(100);
    // Step 2 (after the meter's 1): parameter S0 + 2 x 2.
    BOOST_TEST(core.value(first + 4) == 10.0f);
    core.value(step) = 3.0f;
    // 30 pixels from the press make 15; the distance counts from the press, not from the last
    // drag.
    editor.drag(34, 4);
    editor.advance(100);
    // After the last step comes the first.
    BOOST_TEST(core.value(first) == 15.0f);
    editor.release(34, 4);
    BOOST_TEST(knob->getRecordingState() == QZ_View_Rec_Knob::kIdle);
    // Id 0 is "Val", the first parameter added: the knob's own value stays untouched through the
    // whole recording.
    BOOST_TEST(core.value(0) == 0.0f);
}

BOOST_AUTO_TEST_SUITE_END()
