// The multipoint editor: its ports, curve and table blocks from the core, point selection and drags.
#include "TraceCapture.h"
#include "WavesetFixture.h"
#include "RecordingContext.h"
#include "QZ_View_MultiOrder.h"
#include "QZ_View_Multipoint.h"
#include "QZ_WavesetCurve.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

using namespace WavesetTest;

// Curve x runs from pixel 5 to 205, and curve levels grow downwards on the screen: y = 55 + 50 v.
// The starting points (0, 0), (0.1, 0.5), (0.5, 0) and (0.9, -0.5) therefore lie at (5, 55), (25,
// 80), (105, 55) and (185, 30), which the cases with plain pixel positions rely on.
BOOST_AUTO_TEST_SUITE(MultipointSuite)

BOOST_AUTO_TEST_CASE(skin_makesTheEditorWithItsPortsInOrder)
{
    Waveset w;
    BOOST_TEST(w.editor->getControlTypeInfo()->typeName == std::string("MultiPoint"));
    const char* names[] = {"Curve", "Wavetables", "Select", "Mode"};
    for (int i = 0; i < 4; ++i)
        BOOST_TEST(w.editor->getPortDefinition(i)->name == std::string(names[i]));
    BOOST_TEST(w.editor->getNumColours() == 7);
    BOOST_TEST(w.editor->getColourName(6) == std::string("MorphCurve"));
    BOOST_TEST(w.editor->getCurves().count == 4);
    // The arrays are indexed by wave first and point second; wave 15 is the last of 16.
    BOOST_TEST(w.editor->getCurves().y[15][1] == 0.5f);
    BOOST_REQUIRE(QZ_View_Multipoint::getWaveNames());
    // Entry 16 comes after the sixteen waves 0 to 15 and means following the Select port; the menu
    // command with choice 16 below uses the same number.
    BOOST_TEST(QZ_View_Multipoint::getWaveNames()[16] == std::string("current Wave"));
}

// --- data from the core ----------------------------------------------------------------------------------------

struct CountCase
{
    std::int32_t stored;
    std::int32_t used;
};
std::ostream& operator<<(std::ostream& out, const CountCase& c)
{
    return out << c.stored << "->" << c.used;
}
// The rows stand on both sides of each limit: 3 goes up to 4, 33 comes down to 32. A count such as
// 1 << 30 taken as it is would lead every loop over the points out of the arrays.
const CountCase kCounts[] = {{4, 4}, {17, 17}, {32, 32}, {0, 4}, {3, 4}, {-7, 4}, {33, 32}, {1 << 30, 32}};

BOOST_DATA_TEST_CASE(curveBlock_pointCountIsKeptWithinFourToThirtyTwo, boost::unit_test::data::make(kCounts), c)
{
    Waveset w;
    // coreCurves() is the core's memory, and changeFromCore() passes it on to the editor. The
    // second value in the block shows that a count out of range does not make the editor drop the
    // rest.
    w.coreCurves().count = c.stored;
    w.coreCurves().x[3][1] = 0.25f;
    w.core.changeFromCore(w.curve);
    BOOST_TEST(w.editor->getCurves().count == c.used);
    BOOST_TEST(w.editor->getCurves().x[3][1] == 0.25f);
    // Everything that walks the points stays inside the arrays.
    RecordingContext context;
    w.editor->draw(&context);
    w.editor->renderWave(3);
    w.click(Waveset::at(0.97f, 0.9f));
}

BOOST_AUTO_TEST_CASE(curveBlock_largerParameterCopiesNoMoreThanTheBlock)
{
    Waveset w(9000.0f, 9000.0f);
    auto& bytes = w.core.block(w.curve);
    // 8196 bytes are the count and four arrays of 16 waves by 32 floats: 4 + 4 * 2048. The bytes
    // after them get a pattern, so that a write beyond the block would show.
    std::fill(bytes.begin() + 8196, bytes.end(), 0xEE);
    w.coreCurves().y[0][2] = -0.75f;
    w.core.changeFromCore(w.curve);
    BOOST_TEST(w.editor->getCurves().y[0][2] == -0.75f);
    BOOST_TEST(w.editor->getCurves().count == 4);
    // Sending keeps the core's bytes beyond the editor's block.
    w.click(Waveset::at(0.3f, 0.0f), kContext | kAlt);
    BOOST_TEST(w.coreCurves().count == 5);
    BOOST_TEST(bytes[8196] == 0xEE);
    BOOST_TEST(bytes.back() == 0xEE);
}

BOOST_AUTO_TEST_CASE(tableBlock_otherSizeIsReportedOnStdout)
{
    {
        // The inner braces end this capture before the next one starts.
        Waveset w(8196.0f, 8192.0f);
        TraceCapture out;
        w.core.changeFromCore(w.tables);
        BOOST_TEST(out.text().find("oops") == std::string::npos);
    }
    TraceCapture out;
    Waveset w(8196.0f, 4100.6f);
    w.coreTables().samples[0][3] = 0.5f;
    w.coreTables().samples[15][127] = 0.25f;
    w.core.changeFromCore(w.tables);
    // The stated 4100.6 is printed cut to 4100, while the parameter holds 4101 bytes. Sample
    // [0][3] ends at byte 16 and arrives; sample [15][127] begins at byte 8188 and stays 0 in the
    // editor.
    BOOST_TEST(out.text().find("oops... Wavevalues size is 4100\n") != std::string::npos);
    BOOST_TEST(w.editor->getTables().samples[0][3] == 0.5f);
    // Beyond the 4101 bytes the parameter holds nothing is read.
    BOOST_TEST(w.editor->getTables().samples[15][127] == 0.0f);
}

BOOST_AUTO_TEST_CASE(nullDataOrUnconnectedPort_isReportedAndCopiesNothing)
{
    ControlTest::Editor e;
    // Without a PARAMETER line no port is connected. The first call below passes real data and is
    // turned away all the same, with the text used for a null pointer, so the count of 9 does not
    // arrive.
    e.run("CONTROL type='MultiPoint' name='W'\n");
    auto* editor = e.find<QZ_View_Multipoint>("W");
    BOOST_REQUIRE(editor);
    BOOST_TEST(editor->getBounds().w == 200.0f);
    BOOST_TEST(editor->getBounds().h == 100.0f);
    QZ_WavesetCurves other = defaultCurves();
    other.count = 9;
    TraceCapture out;
    editor->setParameterValue(QZ_View_Multipoint::kPortCurve, reinterpret_cast<float*>(&other));
    editor->setParameterValue(QZ_View_Multipoint::kPortWavetables, nullptr);
    BOOST_TEST(out.text() == "QZ_View_Multipoint::setParameterValue ( int inNumPort, void* inValue ) value NULL\n"
                             "QZ_View_Multipoint::setParameterValue ( int inNumPort, void* inValue ) value NULL\n");
    BOOST_TEST(editor->getCurves().count == 4);
}

struct SelectCase
{
    float value;
    int wave;
};
std::ostream& operator<<(std::ostream& out, const SelectCase& c)
{
    return out << c.value << "->" << c.wave;
}
// A value goes to the nearest wave, with a half going up (3.5 gives 4), and is kept within 0 to
// 15. NaN is in the list because converting it to an integer is undefined in C++; it gives wave 0.
const SelectCase kSelects[] = {{0.0f, 0}, {3.4f, 3}, {3.5f, 4}, {14.6f, 15}, {15.0f, 15},
                               {40.0f, 15}, {-3.0f, 0}, {NAN, 0}};

BOOST_DATA_TEST_CASE(select_followsTheNearestWaveWithinTheSet, boost::unit_test::data::make(kSelects), c)
{
    Waveset w;
    w.setSelect(c.value);
    BOOST_TEST(w.editor->getCurrentWave() == c.wave);
    RecordingContext context;
    // Drawn once here and once in the table mode below, since the wave number indexes both blocks.
    w.editor->draw(&context);
    w.setMode(2);
    w.editor->draw(&context);
}

BOOST_AUTO_TEST_CASE(select_isIgnoredWhileAFixedWaveIsChosen)
{
    Waveset w;
    // No menu offers the wave choices: the command is handed over directly.
    QZ_MenuItem item{"", 0, (5 << 16) | 5, nullptr, 0};
    w.editor->handleMenuCommand(nullptr, 0, 1, &item);
    BOOST_TEST(w.editor->getWaveChoice() == 5);
    w.setSelect(9.0f);
    BOOST_TEST(w.editor->getCurrentWave() == 5);
    QZ_MenuItem follow{"", 0, (16 << 16) | 5, nullptr, 0};
    // Following again shows wave 9, the value that arrived while wave 5 was fixed: it was held
    // back, not lost.
    w.editor->handleMenuCommand(nullptr, 0, 1, &follow);
    BOOST_TEST(w.editor->getCurrentWave() == 9);
}

struct ModeCase
{
    float value;
    int mode;
};
std::ostream& operator<<(std::ostream& out, const ModeCase& c)
{
    return out << c.value << "->" << c.mode;
}
// 0.95 rounds to 1. A value of 3 still gives mode 2, while 4 and -1 fall back to 0.
const ModeCase kModes[] = {{0.0f, 0}, {1.0f, 1}, {0.95f, 1}, {2.0f, 2}, {3.0f, 2}, {4.0f, 0}, {-1.0f, 0}};

BOOST_DATA_TEST_CASE(mode_choosesTheEditMode, boost::unit_test::data::make(kModes), c)
{
    Waveset w;
    QZ_ControlPort* port = w.editor->getPort(QZ_View_Multipoint::kPortMode);
    float value = c.value;
    // The value goes straight to the editor under the port's own index, without passing through
    // the core.
    w.editor->setParameterValue(port->definition->index, &value);
    BOOST_TEST(w.editor->getEditMode() == c.mode);
}

// --- points ------------------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(insert_keepsTheShapeOfTheOtherWaves)
{
    Waveset w;
    QZ_WavesetCurves& c = w.coreCurves();
    // Waves 1 and 2 stand for the two kinds of curve: wave 1 gets uneven levels and keeps weights
    // of 0, which makes straight lines, and wave 2 gets weights of 1 / 3, which make it smooth.
    c.y[1][1] = -0.9f;
    c.y[1][2] = 0.7f;
    for (int i = 0; i < 4; ++i)
        c.inWeight[2][i] = c.outWeight[2][i] = 1.0f / 3.0f;
    w.core.changeFromCore(w.curve);
    // The levels are taken before the insertion: wave 1 at 41 places along the cycle, wave 2 just
    // where the new point will go.
    float before1[41], before2x = w.editor->curveLevelAt(2, 0.3f);
    for (int k = 0; k <= 40; ++k)
        before1[k] = w.editor->curveLevelAt(1, k / 40.0f);

    // The point is placed by hand in wave 0 alone; the other waves get one at the level their own
    // curve has at 0.3. That splits a straight line without changing it, whereas in a smooth wave
    // new tangents can alter the run on either side, so just the level at the point is compared.
    w.click(Waveset::at(0.3f, 0.8f), kContext | kAlt);

    const QZ_WavesetCurves& after = w.editor->getCurves();
    BOOST_TEST(after.count == 5);
    BOOST_TEST(w.coreCurves().count == 5);
    // In the current wave the point sits where it was pressed, in order.
    BOOST_TEST(after.x[0][2] == 0.3f);
    BOOST_TEST(after.y[0][2] == 0.8f, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(after.x[0][3] == 0.5f);
    BOOST_TEST(w.editor->isPointSelected(2));
    BOOST_TEST(w.editor->getNumSelected() == 1);
    // A straight wave keeps its shape everywhere; a smooth one keeps its level at the point.
    for (int k = 0; k <= 40; ++k)
        BOOST_TEST(w.editor->curveLevelAt(1, k / 40.0f) == before1[k], boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(after.y[2][2] == before2x, boost::test_tools::tolerance(1e-6f));
}

BOOST_AUTO_TEST_CASE(insertAndRemove_stopAtTheirLimits)
{
    Waveset w;
    // Point 0 is never removed; at 4 points nothing is.
    w.click(Waveset::at(0.0f, 0.0f), kContext | kAlt);
    w.click(Waveset::at(0.5f, 0.0f), kContext | kAlt);
    BOOST_TEST(w.editor->getCurves().count == 4);
    // The places 0.02 to 0.0239 lie between points 0 and 1. Of the 40 calls, 28 fill the block
    // from 4 points to 32 and the rest are refused.
    for (int i = 0; i < 40; ++i)
        w.editor->insertPoint(0.02f + i * 0.0001f, 0.2f);
    BOOST_TEST(w.editor->getCurves().count == 32);
    // The number of sends is kept to show that a refused insertion does not send the block again.
    const int sends = w.core.blockSends[w.curve];
    w.click(Waveset::at(0.95f, -0.9f), kContext | kAlt);
    BOOST_TEST(w.editor->getCurves().count == 32);
    BOOST_TEST(w.core.blockSends[w.curve] == sends);
    BOOST_TEST(!w.editor->insertPoint(0.7f, 0.0f));
    // Points stay ordered in every wave.
    for (int wave = 0; wave < 16; ++wave)
        for (int i = 1; i < 32; ++i)
            BOOST_TEST(w.editor->getCurves().x[wave][i - 1] <= w.editor->getCurves().x[wave][i]);
}

BOOST_AUTO_TEST_CASE(remove_takesThePointOutOfEveryWave)
{
    Waveset w;
    // A fifth point is needed first, because removal is refused at four. It goes in as number 3,
    // between 0.5 and 0.9.
    w.editor->insertPoint(0.7f, 0.4f);
    BOOST_TEST(w.editor->getCurves().count == 5);
    // Alt with the context click on point 2 (0.5, 0).
    w.click(Waveset::at(0.5f, 0.0f), kContext | kAlt);
    const QZ_WavesetCurves& c = w.coreCurves();
    BOOST_TEST(c.count == 4);
    for (int wave : {0, 7, 15})
    {
        BOOST_TEST(c.x[wave][2] == 0.7f);
        BOOST_TEST(c.x[wave][3] == 0.9f);
    }
    // The selection follows its point: the one at 0.7 was number 3 and is number 2 once the point
    // before it has gone.
    BOOST_TEST(w.editor->getNumSelected() == 1);
    BOOST_TEST(w.editor->isPointSelected(2));
}

BOOST_AUTO_TEST_CASE(movingAPointPastItsNeighbour_reordersAndKeepsTheSelection)
{
    Waveset w;
    // The drag passes point 2 at 0.5, so the two change places in the arrays: 0.5 becomes number 1
    // and the dragged point number 2, and the selection has to move with it.
    w.dragFromTo(Waveset::at(0.1f, 0.5f), Waveset::at(0.7f, -0.2f));
    const QZ_WavesetCurves& c = w.coreCurves();
    BOOST_TEST(c.x[0][1] == 0.5f);
    BOOST_TEST(c.x[0][2] == 0.7f, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(c.y[0][2] == -0.2f, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(w.editor->isPointSelected(2));
    BOOST_TEST(!w.editor->isPointSelected(1));
    // Other waves are untouched.
    BOOST_TEST(c.x[1][1] == 0.1f);
}

BOOST_AUTO_TEST_CASE(movingPoints_staysInsideTheCycle)
{
    Waveset w;
    // Point 3 (0.9, -0.5) dragged far right and up stops at x 1 and level -1.
    w.dragFromTo(Waveset::at(0.9f, -0.5f), QZ_Point{600.0f, -200.0f});
    // The target lies far above the plot. As curve levels grow downwards, the limit met there is
    // -1 and not 1.
    BOOST_TEST(w.editor->getCurves().x[0][3] == 1.0f, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(w.editor->getCurves().y[0][3] == -1.0f, boost::test_tools::tolerance(1e-5f));
    // Point 0 moves only up and down.
    w.dragFromTo(Waveset::at(0.0f, 0.0f), Waveset::at(0.3f, 0.5f));
    BOOST_TEST(w.editor->getCurves().x[0][0] == 0.0f);
    BOOST_TEST(w.editor->getCurves().y[0][0] == 0.5f, boost::test_tools::tolerance(1e-5f));
}

BOOST_AUTO_TEST_CASE(weightDrag_changesTheTangentsOfTheSelectedPoints)
{
    Waveset w;
    BOOST_REQUIRE(w.editor->mouseDown(Waveset::at(0.5f, 0.0f), kControl | kAlt));
    // The press was at (105, 55). Thirty pixels down add 0.3 to both weights, which were 0, and
    // the point itself stays in place.
    w.editor->mouseDrag(QZ_Point{105.0f, 85.0f});
    w.editor->mouseUp(QZ_Point{105.0f, 85.0f});
    BOOST_TEST(w.coreCurves().inWeight[0][2] == 0.3f, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(w.coreCurves().outWeight[0][2] == 0.3f, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(w.coreCurves().x[0][2] == 0.5f);
}

BOOST_AUTO_TEST_CASE(shiftClick_togglesSelectionWithoutDragging)
{
    Waveset w;
    // A result of false means that no drag begins, so no mouseUp() is needed between these
    // presses.
    BOOST_TEST(!w.editor->mouseDown(Waveset::at(0.5f, 0.0f), kShift));
    BOOST_TEST(w.editor->isPointSelected(2));
    BOOST_TEST(!w.editor->mouseDown(Waveset::at(0.1f, 0.5f), kShift));
    BOOST_TEST(w.editor->getNumSelected() == 2);
    BOOST_TEST(!w.editor->mouseDown(Waveset::at(0.5f, 0.0f), kShift));
    BOOST_TEST(!w.editor->isPointSelected(2));
    BOOST_TEST(w.editor->getNumSelected() == 1);
}

BOOST_AUTO_TEST_CASE(rubberBand_selectsWhatItEnclosesAndAddsWithShift)
{
    Waveset w;
    // The band around points 1 and 2 (and not 3).
    w.dragFromTo(QZ_Point{15.0f, 20.0f}, QZ_Point{120.0f, 90.0f});
    // The band from (15, 20) to (120, 90) takes in (25, 80) and (105, 55). Point 0 at (5, 55) and
    // point 3 at (185, 30) lie outside.
    BOOST_TEST(!w.editor->isRubberBandActive());
    BOOST_TEST(w.editor->isPointSelected(1));
    BOOST_TEST(w.editor->isPointSelected(2));
    BOOST_TEST(!w.editor->isPointSelected(3));
    BOOST_TEST(w.editor->getNumSelected() == 2);
    // Without shift a new band starts over; with shift it adds.
    w.dragFromTo(QZ_Point{170.0f, 20.0f}, QZ_Point{200.0f, 40.0f});
    // This band encloses point 3 alone. The next one encloses point 1 and adds it, because Shift
    // is held, which makes two.
    BOOST_TEST(w.editor->getNumSelected() == 1);
    BOOST_TEST(w.editor->isPointSelected(3));
    w.dragFromTo(QZ_Point{15.0f, 70.0f}, QZ_Point{35.0f, 90.0f}, kShift);
    BOOST_TEST(w.editor->getNumSelected() == 2);
    BOOST_TEST(w.editor->isPointSelected(1));
}

BOOST_AUTO_TEST_CASE(rubberBand_spansThePressAndTheMouseGrownByOne)
{
    Waveset w;
    // The drag goes left and down, so the corners have to be put in order: x runs from 60 to 100
    // and y from 80 to 90. One more pixel on each side gives 59, 79 and a size of 42 by 12, so
    // width and height stay positive.
    BOOST_REQUIRE(w.editor->mouseDown(QZ_Point{100.0f, 80.0f}, 0));
    w.editor->mouseDrag(QZ_Point{60.0f, 90.0f});
    const QZ_Rect& band = w.editor->getRubberBand();
    BOOST_TEST(band.x == 59.0f);
    BOOST_TEST(band.y == 79.0f);
    BOOST_TEST(band.w == 42.0f);
    BOOST_TEST(band.h == 12.0f);
    RecordingContext context;
    w.editor->draw(&context);
    BOOST_TEST(!context.linesStartingWith("strokeRect 59 79 42 12 w1").empty());
}

// --- menus ---------------------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(curveMenu_offersWhatFitsThePressAndTheSelection)
{
    Waveset w;
    w.click(Waveset::at(0.3f, 0.6f), kContext);
    BOOST_TEST(w.viewMan.lastMenuValue == 0);
    BOOST_TEST(w.viewMan.hasItem("insert point"));
    BOOST_TEST(!w.viewMan.hasItem("remove point"));
    BOOST_TEST(w.viewMan.hasItem("all smooth"));
    BOOST_TEST(w.viewMan.hasItem("clear"));
    // The copy buffer belongs to the class, so whether it is filled depends on the cases run
    // before. The check therefore compares the item with the buffer's state and holds in any
    // order.
    BOOST_TEST(!w.viewMan.hasItem("paste waveset") == !QZ_View_Multipoint::isCopyBufferFilled());
    // Four points: no removal. Five: removal of a point but not of point 0.
    w.click(Waveset::at(0.5f, 0.0f), kContext);
    BOOST_TEST(!w.viewMan.hasItem("remove point"));
    w.editor->insertPoint(0.7f, 0.0f);
    w.click(Waveset::at(0.5f, 0.0f), kContext);
    BOOST_TEST(w.viewMan.hasItem("remove point"));
    BOOST_TEST(w.viewMan.hasItem("smooth selected"));
    w.click(Waveset::at(0.0f, 0.0f), kContext);
    // On point 0 neither item fits: it cannot be removed even with five points, and inserting
    // needs a press away from the points.
    BOOST_TEST(!w.viewMan.hasItem("remove point"));
    BOOST_TEST(!w.viewMan.hasItem("insert point"));
}

BOOST_AUTO_TEST_CASE(curveMenu_insertAndRemoveUseThePressPosition)
{
    Waveset w;
    // The choice is set before the click because the menu opens during it and the command runs
    // then, with the position of that press.
    w.choose("insert point");
    w.click(Waveset::at(0.3f, 0.6f), kContext);
    BOOST_TEST(w.coreCurves().count == 5);
    BOOST_TEST(w.coreCurves().x[0][2] == 0.3f);
    BOOST_TEST(w.coreCurves().y[0][2] == 0.6f, boost::test_tools::tolerance(1e-5f));
    // The insertion has raised the count to 5, which makes the removal available. The point at 0.5
    // is number 3 by now, and the one at 0.9 moves into its place.
    w.choose("remove point");
    w.click(Waveset::at(0.5f, 0.0f), kContext);
    BOOST_TEST(w.coreCurves().count == 4);
    BOOST_TEST(w.coreCurves().x[0][2] == 0.3f);
    BOOST_TEST(w.coreCurves().x[0][3] == 0.9f);
}

struct WeightCase
{
    const char* item;
    float weight;
};
std::ostream& operator<<(std::ostream& out, const WeightCase& c)
{
    return out << c.item;
}
const WeightCase kWeights[] = {{"all smooth", 1.0f / 3.0f}, {"all linear", 0.0f}, {"all peaks", -1.0f}};

BOOST_DATA_TEST_CASE(weightCommands_setEverySlotWhenNothingIsSelected, boost::unit_test::data::make(kWeights), c)
{
    Waveset w;
    // Slot 31 lies beyond the four points in use. It gets a value of its own so that the case can
    // see the command rewriting unused slots as well.
    w.coreCurves().inWeight[0][31] = 0.5f;
    w.core.changeFromCore(w.curve);
    w.choose(c.item);
    w.click(Waveset::at(0.3f, 0.6f), kContext);
    for (int i : {0, 3, 31})
    {
        BOOST_TEST(w.coreCurves().inWeight[0][i] == c.weight);
        BOOST_TEST(w.coreCurves().outWeight[0][i] == c.weight);
    }
    // The command changes the current wave alone, so wave 1 keeps its weights of 0.
    BOOST_TEST(w.coreCurves().inWeight[1][0] == 0.0f);
}

BOOST_AUTO_TEST_CASE(lineUp_putsTheSelectedPointsOnTheLineOfTheOuterOnes)
{
    Waveset w;
    w.editor->insertPoint(0.7f, 0.2f);
    // This comes before the Shift presses because an inserted point is left selected, and Shift on
    // point 3 would then take it out of the selection.
    w.click(Waveset::at(0.3f, 0.9f)); // an empty press clears the selection
    // Select 1, 3 and 4 (0.1 / 0.5, 0.7 / 0.2, 0.9 / -0.5).
    w.editor->mouseDown(Waveset::at(0.1f, 0.5f), kShift);
    w.editor->mouseDown(Waveset::at(0.7f, 0.2f), kShift);
    w.editor->mouseDown(Waveset::at(0.9f, -0.5f), kShift);
    BOOST_REQUIRE(w.editor->getNumSelected() == 3);
    w.choose("line up selected");
    w.click(Waveset::at(0.3f, 0.9f), kContext);
    // The outer points give a slope of -1 / 0.8 = -1.25, so point 3 at 0.7 lands on 0.5 - 1.25 *
    // 0.6 = -0.25. The outer points define the line and keep their levels.
    const float slope = (-0.5f - 0.5f) / (0.9f - 0.1f);
    BOOST_TEST(w.coreCurves().y[0][3] == 0.5f + slope * 0.6f, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(w.coreCurves().y[0][4] == -0.5f, boost::test_tools::tolerance(1e-5f));
    // Point 2 (0.5) is not selected.
    BOOST_TEST(w.coreCurves().y[0][2] == 0.0f);
    // "clear" levels everything to point 0.
    w.choose("clear");
    // The plain click empties the selection and opens no menu, so the queued choice waits for the
    // context click after it.
    w.click(Waveset::at(0.3f, 0.9f));
    w.click(Waveset::at(0.3f, 0.9f), kContext);
    for (int i = 1; i < 5; ++i)
        BOOST_TEST(w.coreCurves().y[0][i] == 0.0f);
}

BOOST_AUTO_TEST_CASE(distribute_spacesThePointsEvenly)
{
    Waveset w;
    // The spacing is 1 / 4 and not 1 / 3, because x = 1 is the end of the cycle, where point 0
    // comes round again: four points stand at 0, 0.25, 0.5 and 0.75.
    w.choose("distribute all");
    w.click(Waveset::at(0.3f, 0.9f), kContext);
    for (int i = 0; i < 4; ++i)
        BOOST_TEST(w.coreCurves().x[0][i] == i / 4.0f);
}

BOOST_AUTO_TEST_CASE(copyAndPaste_carryTheWholeWavesetToAnotherEditor)
{
    {
        // The source goes out of scope before the target is made, so the paste also shows that the
        // copy outlives the editor it came from.
        Waveset source;
        // The changes are in table 4 and curve 6, neither of them the wave being shown, to prove
        // that both blocks are copied whole.
        source.coreTables().samples[4][9] = 0.75f;
        source.coreCurves().y[6][2] = -0.25f;
        source.core.changeFromCore(source.tables);
        source.core.changeFromCore(source.curve);
        source.choose("copy waveset");
        source.click(Waveset::at(0.3f, 0.9f), kContext);
    }
    BOOST_TEST(QZ_View_Multipoint::isCopyBufferFilled());
    Waveset target;
    // Selects a point, so that the paste has a selection to clear.
    target.click(Waveset::at(0.1f, 0.5f));
    target.choose("paste waveset");
    target.click(Waveset::at(0.3f, 0.9f), kContext);
    BOOST_TEST(target.coreCurves().y[6][2] == -0.25f);
    BOOST_TEST(target.coreTables().samples[4][9] == 0.75f);
    BOOST_TEST(target.editor->getNumSelected() == 0);
    target.setMode(2);
    target.click(Waveset::at(0.3f, 0.9f), kContext);
    // The table menu spells the item with a capital letter, and hasItem() tells the two apart, so
    // choose() needs the spelling of the mode in use.
    BOOST_TEST(target.viewMan.hasItem("Paste waveset"));
    BOOST_TEST(!target.viewMan.hasItem("paste waveset"));
}

// --- tables --------------------------------------------------------------------------------------------------

struct FilterCase
{
    const char* item;
};
std::ostream& operator<<(std::ostream& out, const FilterCase& c)
{
    return out << c.item;
}
const FilterCase kFilters[] = {{"blur"}, {"sharpen"}};

BOOST_DATA_TEST_CASE(blurAndSharpen_keepThePeakMagnitude, boost::unit_test::data::make(kFilters), c)
{
    Waveset w;
    w.setMode(2);
    // Runs of eight samples at 0.6 and -0.3 give the filters hard edges to work on. The small ramp
    // gives the wave a single largest magnitude, 0.6 + 0.119 = 0.719 at sample 119.
    for (int j = 0; j < 128; ++j)
        w.coreTables().samples[0][j] = (j % 16 < 8 ? 0.6f : -0.3f) + 0.001f * j;
    w.core.changeFromCore(w.tables);
    float before = 0.0f;
    for (float s : w.coreTables().samples[0])
        before = std::max(before, std::fabs(s));
    const float first = w.coreTables().samples[0][7];
    w.choose(c.item);
    w.click(Waveset::at(0.5f, 0.5f), kContext);
    float after = 0.0f;
    for (float s : w.coreTables().samples[0])
        after = std::max(after, std::fabs(s));
    BOOST_TEST(after == before, boost::test_tools::tolerance(1e-5f));
    // Sample 7 is the last of a high run and stands beside an edge, so blurring and sharpening
    // both have to change it.
    BOOST_TEST(w.coreTables().samples[0][7] != first);
}

BOOST_AUTO_TEST_CASE(maximize_spansExactlyMinusOneToOne)
{
    Waveset w;
    w.setMode(2);
    // The sine is off centre and runs from about -0.2 to 0.4, so scaling alone could not reach
    // both ends. Taking away the middle, 0.1, and dividing by 0.3 gives -1 and 1.
    for (int j = 0; j < 128; ++j)
        w.coreTables().samples[3][j] = 0.1f + 0.3f * std::sin(j * 0.05f);
    w.core.changeFromCore(w.tables);
    // Makes wave 3 the current one, as the command works on the wave shown.
    w.setSelect(3.0f);
    w.choose("maximize");
    w.click(Waveset::at(0.5f, 0.5f), kContext);
    const auto& s = w.coreTables().samples[3];
    BOOST_TEST(*std::max_element(std::begin(s), std::end(s)) == 1.0f, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(*std::min_element(std::begin(s), std::end(s)) == -1.0f, boost::test_tools::tolerance(1e-5f));
}

BOOST_AUTO_TEST_CASE(tableDrawing_fillsBetweenTheSamplesDrawn)
{
    Waveset w;
    w.setMode(2);
    // Sample j sits at x = 5 + j * 200 / 127; level v at y = 55 - 50 v.
    auto sampleAt = [](int j, float v) { return QZ_Point{5.0f + (j + 0.5f) * 200.0f / 127.0f, 55.0f - 50.0f * v}; };
    // The half sample added in sampleAt() keeps the position away from the border between two
    // samples, so a small rounding error in the pixel does not lead to a neighbour.
    BOOST_REQUIRE(w.editor->mouseDown(sampleAt(10, 0.5f), 0));
    // One mouse event covers ten samples, and those between are filled along a straight line from
    // 0.5 to -0.5, so sample 15, halfway, gets 0. Sample 21 is not reached.
    w.editor->mouseDrag(sampleAt(20, -0.5f));
    w.editor->mouseUp(sampleAt(20, -0.5f));
    const auto& s = w.coreTables().samples[0];
    BOOST_TEST(s[10] == 0.5f, boost::test_tools::tolerance(1e-4f));
    BOOST_TEST(s[20] == -0.5f, boost::test_tools::tolerance(1e-4f));
    BOOST_TEST(s[15] == 0.0f, boost::test_tools::tolerance(1e-4f));
    BOOST_TEST(s[21] == 0.0f);
    // Alt erases.
    w.dragFromTo(sampleAt(15, 0.9f), sampleAt(15, 0.9f), kAlt);
    BOOST_TEST(s[15] == 0.0f);
    // Outside the plot nothing is drawn.
    w.dragFromTo(QZ_Point{300.0f, 50.0f}, QZ_Point{320.0f, 60.0f});
    // The plot ends at pixel 205. Sample 127 is the one that would change if a press outside were
    // moved in to the edge.
    BOOST_TEST(s[127] == 0.0f);
}

// --- rendering and drawing ------------------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(oneShotMode_endsAtTheBottomEdge)
{
    Waveset w;
    // Index 255 is the last of the 256 rendered samples. A periodic wave has come back to the
    // level of point 0 there; a one-shot wave ends at level 1, which the curve view draws at y =
    // 55 + 50 = 105.
    const float periodic = w.editor->renderWave(0)[255];
    w.setMode(1);
    const float oneShot = w.editor->renderWave(0)[255];
    // Rendering negates: the end at +1 renders near -1, the periodic end near point 0 (0).
    BOOST_TEST(oneShot < -0.9f);
    BOOST_TEST(std::fabs(periodic) < 0.1f);
    RecordingContext context;
    w.editor->draw(&context);
    // The end marker square at (205, 105).
    BOOST_TEST(!context.linesStartingWith("fillRect 203 103 5 5").empty());
}

BOOST_AUTO_TEST_CASE(thumbnail_keepsTheLargestMagnitudeOfEachRange)
{
    Waveset w;
    w.setMode(2);
    auto& s = w.coreTables().samples[2];
    // With two ranges of 128 rendered samples, -0.8 beats 0.3 in the first by magnitude and keeps
    // its sign. Table sample 64 appears at rendered samples 130 and 131, since 130 / 256 * 127 =
    // 64.5 is cut to 64, so 0.9 falls into the second range.
    s[0] = 0.3f;
    s[1] = -0.8f;
    s[64] = 0.9f;
    w.core.changeFromCore(w.tables);
    const float* t = w.editor->getWaveThumbnail(2, 2);
    // Table sample j of the render is table[trunc(j / 256 * 127)].
    BOOST_TEST(t[0] == -0.8f);
    BOOST_TEST(t[1] == 0.9f);
    const float* twenty = w.editor->getWaveThumbnail(2, 20);
    // Twenty ranges are about 13 rendered samples each. Table sample 1 appears at rendered samples
    // 3 and 4, so the first range still holds it.
    BOOST_TEST(twenty[0] == -0.8f);
    BOOST_TEST(twenty[19] == 0.0f);
}

BOOST_AUTO_TEST_CASE(draw_showsTheWaveNumberAndThePoints)
{
    Waveset w;
    w.setSelect(2.0f);
    w.click(Waveset::at(0.1f, 0.5f));
    RecordingContext context;
    w.editor->draw(&context);
    // The label counts waves from 1 while Select counts from 0, so wave 2 reads "Wave 3".
    BOOST_TEST(!context.linesStartingWith("drawText Wave 3 5 5 200 100 1 1").empty());
    BOOST_TEST(!context.linesStartingWith("fontSize 32").empty());
    // Markers are squares of 5 pixels centred on their place, so point 0 at (5, 55) starts at (3,
    // 53).
    BOOST_TEST(context.linesStartingWith("fillRect 3 53 5 5").size() == 1);
    BOOST_TEST(context.linesStartingWith("fillRect 203 53 5 5").size() == 1); // the end marker
    BOOST_TEST(!context.linesStartingWith("fillRect 23 78 5 5").empty());
    // The clip is set before the first drawing call and taken off after the last, so it does not
    // stay on the context for whatever is drawn next.
    BOOST_TEST(context.log.front() == "pushClip");
    BOOST_TEST(context.log.back() == "popClip");
}

// --- the order strip's operations ---------------------------------------------------------------------------

BOOST_AUTO_TEST_CASE(moveWave_shiftsTheWavesBetween)
{
    Waveset w;
    // Each wave is marked with a level of its own, so the order can be read back after a move.
    for (int k = 0; k < 16; ++k)
        w.coreCurves().y[k][1] = k * 0.05f;
    w.core.changeFromCore(w.curve);
    // Wave 2 is taken out and set down at 5, while 3, 4 and 5 move down by one, which gives the
    // order 0, 1, 3, 4, 5, 2, 6. Moving 5 to 2 is the exact reverse and restores the set.
    w.editor->moveWave(2, 5);
    const float expected[] = {0.0f, 0.05f, 0.15f, 0.2f, 0.25f, 0.1f, 0.3f};
    for (int k = 0; k < 7; ++k)
        BOOST_TEST(w.coreCurves().y[k][1] == expected[k]);
    w.editor->moveWave(5, 2);
    for (int k = 0; k < 16; ++k)
        BOOST_TEST(w.coreCurves().y[k][1] == k * 0.05f);
}

BOOST_AUTO_TEST_CASE(copyAndInterpolate_workOnTheModesBlock)
{
    Waveset w;
    w.setMode(2);
    for (int j = 0; j < 128; ++j)
    {
        w.coreTables().samples[2][j] = 0.0f;
        w.coreTables().samples[7][j] = 1.0f;
    }
    w.core.changeFromCore(w.tables);
    // The ends may be given in either order. From 0 at wave 2 to 1 at wave 7 there are five steps,
    // so waves 3 to 6 get 0.2, 0.4, 0.6 and 0.8.
    w.editor->interpolateWaves(7, 2);
    for (int k = 3; k < 7; ++k)
        BOOST_TEST(w.coreTables().samples[k][64] == (k - 2) * 0.2f, boost::test_tools::tolerance(1e-5f));
    // A target of 40 is limited to the last wave, 15.
    w.editor->copyWave(7, 40);
    BOOST_TEST(w.coreTables().samples[15][1] == 1.0f);
    const int sends = w.core.blockSends[w.curve];
    // Waves 4 and 5 have none between them, so there is nothing to interpolate.
    w.editor->interpolateWaves(4, 5);
    BOOST_TEST(w.core.blockSends[w.curve] == sends);
}

BOOST_AUTO_TEST_CASE(setCurrentWave_movesSelectWhileFollowingIt)
{
    Waveset w;
    // While the editor follows Select, choosing a wave writes the parameter in the core, so the
    // two agree. The 99 below is limited first, and the core receives 15.
    w.editor->setCurrentWave(6);
    BOOST_TEST(w.core.value(w.select) == 6.0f);
    w.editor->setCurrentWave(99);
    BOOST_TEST(w.editor->getCurrentWave() == 15);
    BOOST_TEST(w.core.value(w.select) == 15.0f);
}

BOOST_AUTO_TEST_CASE(mouseWheel_isTakenAndDropped)
{
    Waveset w;
    w.editor->mouseWheel(3.0f, 0);
    BOOST_TEST(w.core.blockSends[w.curve] == 0);
}

BOOST_AUTO_TEST_SUITE_END()
