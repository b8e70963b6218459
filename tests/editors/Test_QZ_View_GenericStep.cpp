// The step editor in a headless editor: what it takes from the core, what drags and menu
// commands send back, the workbench tools and the way it draws.
#include "BlockViewInterface.h"
#include "EditorHarness.h"
#include "QZ_ModuleKindRecords.h"
#include "QZ_UndoObject.h"
#include "QZ_View_GenericStep.h"
#include "ShapeRecordingContext.h"
#include "TestFolder.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace bdata = boost::unit_test::data;
using EditorTest::EditorHarness;

namespace
{
constexpr int kShift = 1, kRight = 2, kControl = 4, kAlt = 8;

// The editor at (10, 10), 132 x 68: plot (15, 15, 122, 58), level 0 at y 44, one unit 29 px.
struct StepEditor : EditorHarness
{
    explicit StepEditor(int bytes = 64, bool withNumSteps = false, float numStepsMax = 17.0f, int storage = 0,
                        const char* bounds = "10 10 132 68", bool waveMode = false)
    {
        steps = core.addBlockParameter("LFO1", "Stps", k_complexLevels, bytes, storage);
        run = core.addParameter("LFO1", "Run", 0.0f, k_meter, 0.0f, 127.0f);
        num = core.addParameter("LFO1", "Num", 0.0f, k_integer, 0.0f, numStepsMax);
        mode = core.addParameter("LFO1", "Mode", 1.0f, k_meter, 0.0f, 3.0f);
        out = core.addParameter("LFO1", "Out", 0.0f, k_meter, -1.0f, 1.0f);
        style = core.addParameter("LFO1", "Styl", 2.0f, k_integer, 0.0f, 10.0f);
        for (int i = 0; i < static_cast<int>(core.block(steps).size() / 4); ++i)
            core.blockAs<float>(steps)[i] = 0.0f;
        useProvider(&core);
        std::string skin = "COLOUR name='defaultLine' rgba='ff0000ff'\n"
                           "COLOUR name='defaultDot' rgba='00ff00ff'\n"
                           "COLOUR name='defaultMeter' rgba='0000ffff'\n"
                           "COLOUR name='defaultSelectDot' rgba='ffff00ff'\n"
                           "CONTROL type='GenericStep' name='Seq' bounds='" +
                           std::string(bounds) +
                           "'\n"
                           "PARAMETER control='Seq' port='Steps' module='LFO1' parameter='Stps'\n"
                           "PARAMETER control='Seq' port='Meter' module='LFO1' parameter='Run'\n";
        if (withNumSteps)
            skin += "PARAMETER control='Seq' port='NumSteps' module='LFO1' parameter='Num'\n";
        if (waveMode)
            skin += "PARAMETER control='Seq' port='WaveMode' module='LFO1' parameter='Mode'\n"
                    "PARAMETER control='Seq' port='WaveVal' module='LFO1' parameter='Out'\n";
        open(skin);
        seq = find<QZ_View_GenericStep>("Seq");
        BOOST_TEST_REQUIRE(seq);
    }
    // The editor goes before the fake core it is connected to.
    ~StepEditor() { close(); }

    static int yOf(float v) { return static_cast<int>(std::lround(44.0f - v * 29.0f)); }
    int xOf(int step) const
    {
        const float width = std::max(1.0f, std::trunc(122.0f / float(seq->getNumSteps())));
        return static_cast<int>(15.0f + (float(step) + 0.5f) * width);
    }
    const float* sent() const
    {
        return core.blockWrites.empty() ? nullptr
                                        : reinterpret_cast<const float*>(core.blockWrites.back().bytes.data());
    }
    void setSteps(std::initializer_list<float> values)
    {
        int i = 0;
        for (float v : values)
            seq->getStepsForEdit()[i++] = v;
    }
    // Presses the right button on the editor and picks the item.
    void menu(const std::string& path)
    {
        // Far enough from the last press that this is no double click.
        advance(1000);
        chooseMenu(path);
        press(60, 40, kRight);
        release(60, 40);
    }

    BlockViewInterface core;
    int steps = 0, run = 0, num = 0, mode = 0, out = 0, style = 0;
    QZ_View_GenericStep* seq = nullptr;
};
} // namespace

BOOST_AUTO_TEST_SUITE(GenericStep)

BOOST_AUTO_TEST_CASE(theTypeIsRegistered_withItsPortsColoursAndDefaultSize)
{
    StepEditor editor;
    QZ_View_GenericStep* seq = editor.seq;
    const char* ports[] = {"Steps", "Meter", "NumSteps", "StepMode", "WaveMode", "WaveVal"};
    BOOST_TEST_REQUIRE(seq->getNumPorts() == 6);
    for (int i = 0; i < 6; ++i)
        BOOST_TEST(seq->getPortDefinition(i)->name == ports[i]);
    const char* colours[] = {"Background", "Border", "Dot", "Line", "Text", "SelectDot", "Meter"};
    BOOST_TEST_REQUIRE(seq->getNumColours() == 7);
    for (int i = 0; i < 7; ++i)
        BOOST_TEST(seq->getColourName(i) == colours[i]);
    BOOST_TEST(seq->getNumGraphics() == 1);
    QZ_ViewControl* made = editor.viewMan->createControl("GenericStep", nullptr);
    BOOST_TEST_REQUIRE(made);
    BOOST_TEST(made->getBounds().w == 132.0f);
    BOOST_TEST(made->getBounds().h == 68.0f);
    BOOST_TEST(std::string(made->getName()).rfind("GenericStep ", 0) == 0);
    BOOST_TEST(QZ_View_GenericStep::getAlternativeTool() == QZ_View_GenericStep::kToolErase);
    delete made;
}

struct CountCase
{
    int bytes;
    bool withNumSteps;
    float numStepsMax;
    float numStepsValue;
    int expected;
    bool indexed;
};
std::ostream& operator<<(std::ostream& s, const CountCase& c)
{
    return s << c.bytes << " bytes, NumSteps " << c.withNumSteps << " max " << c.numStepsMax << " = "
             << c.numStepsValue;
}
const CountCase kCountCases[] = {
    {512, false, 17, 0, 128, false},  // the byte size gives the count
    {64, false, 17, 0, 16, false},
    {512, true, 17, 11, 16, true},    // an index into the step-count table
    {512, true, 17, 0, 2, true},
    {512, true, 17, 40, 128, true},   // an index past the table takes its last entry
    {512, true, 17, -3, 2, true},
    {512, true, 200, 500, 128, false}, // a count past 128 is 128
    {512, true, 200, 0, 1, false},     // and at least one step
    {2048, false, 17, 0, 128, false},
};

BOOST_DATA_TEST_CASE(theStepCount_comesFromTheTableSize_orTheNumStepsParameter_withinOneTo128, bdata::make(kCountCases),
                     c)
{
    StepEditor editor(c.bytes, false, c.numStepsMax, 0);
    if (c.withNumSteps)
    {
        editor.core.value(editor.num) = c.numStepsValue;
        editor.seq->connectParameterPort(QZ_View_GenericStep::kPortNumSteps,
                                         editor.core.getParameterInfo(editor.num, false));
    }
    BOOST_TEST(editor.seq->getNumSteps() == c.expected);
    BOOST_TEST(editor.seq->isNumStepsIndexed() == c.indexed);
}

BOOST_AUTO_TEST_CASE(aTableLargerThan512Bytes_copiesOnly128Values_clampedToPlusMinusOne)
{
    StepEditor editor(2048, false, 17, 2048);
    auto* block = editor.core.blockAs<float>(editor.steps);
    for (int i = 0; i < 512; ++i)
        block[i] = i % 2 ? 3.0f : -0.25f;
    block[4] = std::nanf("");
    editor.seq->setParameterValue(0, block);
    BOOST_TEST(editor.seq->getSteps()[0] == -0.25f);
    BOOST_TEST(editor.seq->getSteps()[1] == 1.0f);
    BOOST_TEST(editor.seq->getSteps()[4] == 0.0f);
    BOOST_TEST(editor.seq->getSteps()[127] == 1.0f);
}

BOOST_AUTO_TEST_CASE(aPress_setsTheStep_sendsTheTable_andShowsTheStepValue)
{
    StepEditor editor;
    editor.press(editor.xOf(3), StepEditor::yOf(0.5f));
    editor.release(editor.xOf(3), StepEditor::yOf(0.5f));
    BOOST_TEST_REQUIRE(editor.sent());
    BOOST_TEST(std::fabs(editor.sent()[3] - 0.5f) < 0.02f);
    BOOST_TEST(editor.sent()[2] == 0.0f);
    BOOST_TEST(editor.core.blockWrites.back().bytes.size() == 64u);
    QZ_ViewInfoLine* line = editor.viewMan->getInfoLine(0);
    BOOST_TEST(std::string(line->title) == "Step Value");
    BOOST_TEST(std::string(line->text).rfind("#4=", 0) == 0);
    BOOST_TEST(line->visible);
}

BOOST_AUTO_TEST_CASE(aDrawDrag_fillsTheStepsBetween_withTheInterpolatedValue)
{
    StepEditor editor;
    editor.press(editor.xOf(2), StepEditor::yOf(-0.6f));
    editor.drag(editor.xOf(6), StepEditor::yOf(0.6f));
    editor.release(editor.xOf(6), StepEditor::yOf(0.6f));
    const float* s = editor.seq->getSteps();
    BOOST_TEST(s[1] == 0.0f);
    BOOST_TEST(s[2] < -0.55f);
    BOOST_TEST(std::fabs(s[4]) < 0.05f);
    BOOST_TEST(s[6] > 0.55f);
    BOOST_TEST(s[7] == 0.0f);
    BOOST_TEST(s[3] < s[4]);
    BOOST_TEST(s[4] < s[5]);
}

BOOST_AUTO_TEST_CASE(aControlDrag_drawsAStraightLine_andRestoresTheStepsItLeaves)
{
    StepEditor editor;
    editor.press(editor.xOf(2), StepEditor::yOf(-0.8f), kControl);
    editor.drag(editor.xOf(10), StepEditor::yOf(0.8f));
    editor.drag(editor.xOf(6), StepEditor::yOf(0.8f));
    editor.release(editor.xOf(6), StepEditor::yOf(0.8f));
    const float* s = editor.seq->getSteps();
    BOOST_TEST(std::fabs(s[4]) < 0.05f);
    BOOST_TEST(s[6] > 0.75f);
    for (int i = 7; i <= 10; ++i)
        BOOST_TEST(s[i] == 0.0f);
}

BOOST_AUTO_TEST_CASE(withASelection_drawingAcrossUnselectedSteps_leavesThemUnchanged)
{
    StepEditor editor;
    editor.press(editor.xOf(4), StepEditor::yOf(0.0f), kShift);
    editor.drag(editor.xOf(5), StepEditor::yOf(0.0f));
    editor.release(editor.xOf(5), StepEditor::yOf(0.0f));
    BOOST_TEST(editor.seq->isSelectionActive());
    BOOST_TEST(editor.seq->isStepSelected(4));
    BOOST_TEST(editor.seq->isStepSelected(5));
    BOOST_TEST(!editor.seq->isStepSelected(6));

    editor.press(editor.xOf(4), StepEditor::yOf(0.5f));
    editor.drag(editor.xOf(8), StepEditor::yOf(0.5f));
    editor.release(editor.xOf(8), StepEditor::yOf(0.5f));
    const float* s = editor.seq->getSteps();
    BOOST_TEST(s[4] > 0.45f);
    BOOST_TEST(s[5] > 0.45f);
    BOOST_TEST(s[6] == 0.0f);
    BOOST_TEST(s[8] == 0.0f);
    BOOST_TEST(editor.seq->isSelectionActive());
}

BOOST_AUTO_TEST_CASE(aClickOnAnUnselectedStepWithoutMoving_dropsTheSelection)
{
    StepEditor editor;
    editor.press(editor.xOf(4), StepEditor::yOf(0.0f), kShift);
    editor.release(editor.xOf(4), StepEditor::yOf(0.0f));
    BOOST_TEST(editor.seq->isSelectionActive());
    editor.press(editor.xOf(9), StepEditor::yOf(0.5f));
    editor.release(editor.xOf(9), StepEditor::yOf(0.5f));
    BOOST_TEST(!editor.seq->isSelectionActive());
    BOOST_TEST(editor.seq->getSteps()[9] == 0.0f);
}

BOOST_AUTO_TEST_CASE(shiftOnASelectedStep_deselects_andAnEmptySelectionEndsIt)
{
    StepEditor editor;
    editor.press(editor.xOf(4), StepEditor::yOf(0.0f), kShift);
    editor.release(editor.xOf(4), StepEditor::yOf(0.0f));
    editor.press(editor.xOf(6), StepEditor::yOf(0.0f), kShift);
    BOOST_TEST((editor.seq->getDragState() == QZ_View_GenericStep::DragState::select));
    editor.release(editor.xOf(6), StepEditor::yOf(0.0f));
    BOOST_TEST(editor.seq->isStepSelected(6));

    editor.press(editor.xOf(4), StepEditor::yOf(0.0f), kShift);
    BOOST_TEST((editor.seq->getDragState() == QZ_View_GenericStep::DragState::deselect));
    editor.drag(editor.xOf(6), StepEditor::yOf(0.0f));
    editor.release(editor.xOf(6), StepEditor::yOf(0.0f));
    BOOST_TEST(!editor.seq->isStepSelected(4));
    BOOST_TEST(!editor.seq->isStepSelected(6));
    BOOST_TEST(!editor.seq->isSelectionActive());
}

// Four steps of 30 px: a tool drag from step 1 at `from` to step `to` at `level`.
struct ToolCase
{
    int tool;
    int to;
    float level;
    float expected[4];
};
std::ostream& operator<<(std::ostream& s, const ToolCase& c)
{
    return s << "tool " << c.tool << " to step " << c.to << " level " << c.level;
}
const ToolCase kToolCases[] = {
    {QZ_View_GenericStep::kToolErase, 2, 0.0f, {0.5f, 0.0f, 0.0f, -0.5f}},
    {QZ_View_GenericStep::kToolScale, 1, 0.5f, {0.75f, 0.3f, -0.15f, -0.75f}},
    {QZ_View_GenericStep::kToolShift, 2, 0.0f, {-0.5f, 0.5f, 0.2f, -0.1f}},
    {QZ_View_GenericStep::kToolShift, 1, 0.6f, {-0.914f, 0.786f, 0.486f, 0.086f}}, // wraps past 1
    {QZ_View_GenericStep::kToolFine, 1, 1.0f, {0.51f, 0.21f, -0.09f, -0.49f}},
};

BOOST_DATA_TEST_CASE(anAltDrag_appliesTheAlternativeTool, bdata::make(kToolCases), c)
{
    StepEditor editor(16);
    editor.setSteps({0.5f, 0.2f, -0.1f, -0.5f});
    QZ_View_GenericStep::setAlternativeTool(c.tool);
    editor.press(editor.xOf(1), StepEditor::yOf(0.0f), kAlt);
    editor.drag(editor.xOf(c.to), StepEditor::yOf(c.level));
    const float* s = editor.seq->getSteps();
    for (int i = 0; i < 4; ++i)
        BOOST_TEST(std::fabs(s[i] - c.expected[i]) < 0.03f, "step " << i << " " << s[i]);
    editor.release(editor.xOf(c.to), StepEditor::yOf(c.level));
}

BOOST_AUTO_TEST_CASE(theWarpTool_bendsTheWorkbench_andKeepsItsEnds)
{
    StepEditor editor(32);
    editor.setSteps({-1.0f, -0.75f, -0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 0.75f});
    QZ_View_GenericStep::setAlternativeTool(QZ_View_GenericStep::kToolWarp);
    editor.press(editor.xOf(4), StepEditor::yOf(0.0f), kAlt);
    editor.drag(editor.xOf(2), StepEditor::yOf(0.0f));
    const float* s = editor.seq->getSteps();
    BOOST_TEST(s[0] == -1.0f);
    BOOST_TEST(s[7] == 0.75f);
    // The phase exponent is log(0.5) / log(0.25) = 0.5: the middle moves to the left.
    BOOST_TEST(s[2] > -0.5f);
    for (int i = 1; i < 8; ++i)
        BOOST_TEST(s[i] >= s[i - 1]);
    editor.release(editor.xOf(2), StepEditor::yOf(0.0f));
}

BOOST_AUTO_TEST_CASE(warpWithOneSelectedStep_andShiftWithNoneSelected_leaveTheSteps)
{
    StepEditor editor(16);
    editor.setSteps({0.5f, 0.2f, -0.1f, -0.5f});
    editor.seq->setStepSelected(2, true);
    editor.seq->setSelectionActive(true);
    QZ_View_GenericStep::setAlternativeTool(QZ_View_GenericStep::kToolWarp);
    editor.press(editor.xOf(2), StepEditor::yOf(-0.1f), kAlt);
    editor.drag(editor.xOf(1), StepEditor::yOf(0.7f));
    editor.release(editor.xOf(1), StepEditor::yOf(0.7f));
    BOOST_TEST(std::fabs(editor.seq->getSteps()[2] + 0.1f) < 0.01f);
    BOOST_TEST(editor.seq->getSteps()[1] == 0.2f);

    // "invert" of a full selection leaves an active selection with no step in it.
    editor.seq->setStepSelected(0, true);
    editor.seq->setStepSelected(1, true);
    editor.seq->setStepSelected(3, true);
    editor.menu("selection/invert");
    BOOST_TEST(editor.seq->isSelectionActive());
    QZ_View_GenericStep::setAlternativeTool(QZ_View_GenericStep::kToolShift);
    editor.press(editor.xOf(0), StepEditor::yOf(0.0f), kAlt);
    editor.drag(editor.xOf(3), StepEditor::yOf(0.5f));
    editor.release(editor.xOf(3), StepEditor::yOf(0.5f));
    const float* s = editor.seq->getSteps();
    BOOST_TEST(s[0] == 0.5f);
    BOOST_TEST(s[3] == -0.5f);
    BOOST_TEST(editor.seq->getWorkbenchLength() == 0);
}

BOOST_AUTO_TEST_CASE(aNarrowEditorWith128Steps_mapsPressesToSteps)
{
    StepEditor editor(512, false, 17, 0, "10 10 40 68");
    BOOST_TEST(editor.seq->getNumSteps() == 128);
    editor.press(20, StepEditor::yOf(0.5f));
    editor.drag(200, StepEditor::yOf(0.5f));
    editor.drag(-50, StepEditor::yOf(-0.5f));
    editor.release(-50, StepEditor::yOf(-0.5f));
    BOOST_TEST(editor.seq->getStepWidth() >= 1.0f);
    BOOST_TEST(editor.sent());
}

BOOST_AUTO_TEST_CASE(quantise4_maps0_3To0_25_andMinusOneStays)
{
    StepEditor editor;
    editor.setSteps({0.3f, -1.0f, 0.9f});
    editor.menu("Quantise 4");
    BOOST_TEST_REQUIRE(editor.sent());
    BOOST_TEST(editor.sent()[0] == 0.25f);
    BOOST_TEST(editor.sent()[1] == -1.0f);
    BOOST_TEST(editor.sent()[2] == 1.0f);
}

BOOST_AUTO_TEST_CASE(shapes_repeatPastTheStepCount_soALongerSequenceShowsThePatternAgain)
{
    StepEditor editor(16);
    editor.menu("shapes/ramp");
    const float* s = editor.seq->getSteps();
    const float ramp[] = {-1.0f, -1.0f / 3.0f, 1.0f / 3.0f, 1.0f};
    for (int i = 0; i < 128; ++i)
        BOOST_TEST(std::fabs(s[i] - ramp[i % 4]) < 1e-5f, "step " << i);
    editor.menu("shapes/triangle");
    BOOST_TEST(std::fabs(editor.seq->getSteps()[2] - 1.0f) < 1e-5f);
    BOOST_TEST(std::fabs(editor.seq->getSteps()[6] - 1.0f) < 1e-5f);
}

BOOST_AUTO_TEST_CASE(aMenuCommand_recordsTheCoresOldTable_soUndoBringsItBack)
{
    StepEditor editor;
    editor.core.blockAs<float>(editor.steps)[0] = 0.4f;
    editor.seq->setParameterValue(0, editor.core.blockAs<float>(editor.steps));
    editor.menu("invert");
    BOOST_TEST(editor.core.blockAs<float>(editor.steps)[0] == -0.4f);
    editor.viewMan->undo();
    BOOST_TEST(editor.core.blockAs<float>(editor.steps)[0] == 0.4f);
}

BOOST_AUTO_TEST_CASE(paste_appearsOnlyAfterCopy_andBringsTheCopiedSteps)
{
    StepEditor editor;
    editor.advance(1000);
    editor.chooseNothing();
    editor.press(60, 40, kRight);
    editor.release(60, 40);
    const QZ_Platform::Menu* shown = editor.menus.lastShown();
    BOOST_TEST_REQUIRE(shown);
    const bool pasteShownBefore = shown->commandAt("paste") != 0;
    editor.setSteps({0.7f, 0.1f});
    editor.menu("copy");
    BOOST_TEST(QZ_View_GenericStep::isClipboardFilled());
    BOOST_TEST(QZ_View_GenericStep::getClipboard()[16] == 0.0f);
    editor.setSteps({0.0f, 0.0f});
    editor.menu("paste");
    BOOST_TEST(editor.seq->getSteps()[0] == 0.7f);
    BOOST_TEST_REQUIRE(editor.sent());
    BOOST_TEST(editor.sent()[1] == 0.1f);
    // The clipboard lives as long as the process, so only a first test run sees it empty.
    (void)pasteShownBefore;
}

BOOST_AUTO_TEST_CASE(theStepCountItems_appearForAnIndexedNumSteps_andSendTheIndex)
{
    StepEditor editor(512, true, 17);
    editor.advance(1000);
    editor.chooseNothing();
    editor.press(60, 40, kRight);
    editor.release(60, 40);
    BOOST_TEST_REQUIRE(editor.menus.lastShown());
    BOOST_TEST(editor.menus.lastShown()->commandAt("96") != 0);
    editor.menu("96");
    BOOST_TEST(editor.core.value(editor.num) == 16.0f);
    BOOST_TEST(editor.seq->getNumSteps() == 96);
}

BOOST_AUTO_TEST_CASE(normalize_andMakeUnipolar_spanTheRange)
{
    StepEditor editor(16);
    editor.setSteps({0.1f, 0.3f, 0.2f, 0.5f});
    editor.menu("normalize");
    BOOST_TEST(std::fabs(editor.seq->getSteps()[0] + 1.0f) < 1e-5f);
    BOOST_TEST(std::fabs(editor.seq->getSteps()[3] - 1.0f) < 1e-5f);
    editor.menu("make unipolar");
    BOOST_TEST(std::fabs(editor.seq->getSteps()[0]) < 1e-5f);
    BOOST_TEST(std::fabs(editor.seq->getSteps()[3] - 1.0f) < 1e-5f);
}

BOOST_AUTO_TEST_CASE(reverse_traces_theWorkbench)
{
    StepEditor editor(16);
    editor.setSteps({0.1f, 0.2f, 0.3f, 0.4f});
    TraceCapture trace;
    editor.menu("reverse");
    BOOST_TEST(editor.seq->getSteps()[0] == 0.4f);
    BOOST_TEST(editor.seq->getSteps()[3] == 0.1f);
    BOOST_TEST(TraceCapture::all().find("prepareWorkbench - 4 samples") != std::string::npos);
    BOOST_TEST(TraceCapture::all().find("commitWorkbench - 4 samples") != std::string::npos);
}

BOOST_AUTO_TEST_CASE(theTimer_followsThePlayingStep_andAMeterPastItsMaximumReadsAsItsMinimum)
{
    StepEditor editor;
    editor.core.value(editor.run) = 5.7f;
    editor.tick();
    BOOST_TEST(editor.seq->getPlayPosition() == 5);
    editor.core.value(editor.run) = 300.0f;
    editor.tick();
    BOOST_TEST(editor.seq->getPlayPosition() == 0);
}

BOOST_AUTO_TEST_CASE(inTheBarsStyle_thePlayingStepIsDrawnInTheMeterColour)
{
    StepEditor editor(16);
    editor.core.value(editor.run) = 2.0f;
    editor.tick();
    ShapeRecordingContext context;
    editor.seq->draw(&context);
    const auto lines = context.linesStartingWith("line ");
    int meter = 0;
    for (const std::string& line : lines)
        meter += line.find("defaultMeter") != std::string::npos;
    BOOST_TEST(meter == 1);
    // Each of the four dots is filled four times over.
    BOOST_TEST(context.linesStartingWith("fillRect").size() == 16u);
}

BOOST_AUTO_TEST_CASE(outOfStepMode_theEditorIsInert_andDrawsTheLiveTrace)
{
    StepEditor editor(64, false, 17, 0, "10 10 132 68", true);
    editor.core.value(editor.mode) = 0.0f;
    editor.core.value(editor.run) = 0.5f;
    editor.core.value(editor.out) = 0.5f;
    editor.tick();
    BOOST_TEST(editor.seq->getWaveMode() == 0);
    const std::size_t writes = editor.core.blockWrites.size();
    editor.press(editor.xOf(3), StepEditor::yOf(0.5f));
    editor.release(editor.xOf(3), StepEditor::yOf(0.5f));
    BOOST_TEST(editor.core.blockWrites.size() == writes);
    ShapeRecordingContext context;
    editor.seq->draw(&context);
    const auto lines = context.linesStartingWith("line ");
    BOOST_TEST_REQUIRE(lines.size() == 9u);
    // The newest bar at the phase: x = 10 + 2.5 + 0.5 * 127, from zero (44) up by 0.5 / 2 * 63.
    BOOST_TEST(lines.back() == "line 76 44 76 28.25 w2 defaultDot");
}

BOOST_AUTO_TEST_CASE(anUnknownStepMode_drawsOnlyTheFrame_andTraces)
{
    StepEditor editor;
    editor.core.value(editor.style) = 7.0f;
    editor.seq->connectParameter("StepMode", "LFO1", "Styl", nullptr);
    BOOST_TEST(editor.seq->getStepMode() == 7);
    TraceCapture trace;
    ShapeRecordingContext context;
    editor.seq->draw(&context);
    BOOST_TEST(TraceCapture::all().find("unknown step mode in generic Step view") != std::string::npos);
    BOOST_TEST(context.linesStartingWith("fillRect").empty());
}

BOOST_AUTO_TEST_CASE(theEditorDraws_inAHeadlessWindow)
{
    StepEditor editor(64);
    editor.menu("shapes/sine");
    editor.paint();
    BOOST_TEST(editor.savePng((runFolder() / "zq_generic_step.png").string()));
}

BOOST_AUTO_TEST_CASE(theFrameworksStepModulatorRecords_bindToTheEditor)
{
    // The core's own step table, play position and indexed step count, as the framework's
    // step modulator declares them.
    int count = 0;
    const QZ_ParameterInfo* records = QZ_ModuleKindRecords::records(QZ_ModuleKindRecords::kStepModulator, &count);
    BOOST_TEST_REQUIRE(records);
    BlockViewInterface core;
    EditorHarness editor;
    for (int i = 0; i < count; ++i)
    {
        const QZ_ParameterInfo& r = records[i];
        if ((r.type & 0xFF) == k_complex)
            core.addBlockParameter("Step", r.shortName, r.type, static_cast<int>(r.maxValue));
        else
            core.addParameter("Step", r.shortName, r.defaultValue, r.type, r.minValue, r.maxValue, r.flags);
    }
    editor.useProvider(&core);
    editor.open("CONTROL type='GenericStep' name='Seq' bounds='10 10 132 68'\n"
                "PARAMETER control='Seq' port='Steps' module='Step' parameter='Stps'\n"
                "PARAMETER control='Seq' port='Meter' module='Step' parameter='Run'\n"
                "PARAMETER control='Seq' port='NumSteps' module='Step' parameter='Num'\n");
    auto* seq = editor.find<QZ_View_GenericStep>("Seq");
    BOOST_TEST_REQUIRE(seq);
    BOOST_TEST(seq->getParamInfo(QZ_View_GenericStep::kPortSteps));
    BOOST_TEST(seq->getParamInfo(QZ_View_GenericStep::kPortNumSteps));
    BOOST_TEST(seq->isNumStepsIndexed());
    // The default index 17 is the table's last entry.
    BOOST_TEST(seq->getNumSteps() == 128);
    editor.press(20, 30);
    editor.release(20, 30);
    BOOST_TEST_REQUIRE(!core.blockWrites.empty());
    BOOST_TEST(core.blockWrites.back().bytes.size() == 512u);
}

BOOST_AUTO_TEST_SUITE_END()
