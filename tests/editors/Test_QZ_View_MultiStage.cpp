// The multi-stage envelope editor in a headless editor: the blocks it takes and sends, point
// and loop editing, bending, the view, its menus and the way it draws.
#include "BlockViewInterface.h"
#include "EditorHarness.h"
#include "QZ_MultiStageEnvelope.h"
#include "QZ_PropertyDescriptor.h"
#include "QZ_View_MultiStage.h"
#include "ShapeRecordingContext.h"
#include "TestFolder.h"
#include "TraceCapture.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cmath>
#include <cstddef>
#include <string>

namespace bdata = boost::unit_test::data;
using EditorTest::EditorHarness;
using DragState = QZ_View_MultiStage::DragState;

namespace
{
// The flags share one argument of press(), so a right press is asked for with kRight in the place
// where a held key is passed; each flag has its own bit.
constexpr int kShift = 1, kRight = 2, kControl = 4, kAlt = 8;

// The editor at (10, 10), 200 x 100: plot (15, 22, 190, 72); with the first view (16 units
// from 0) time t lies at x = 15 + 11.875 t and level v at y = 94 - 72 v.
struct EnvelopeEditor : EditorHarness
{
    // The blocks are filled before useProvider() and open(), so the envelope that reaches the
    // editor on connecting already holds this shape and these settings; the settings cases read
    // them back without sending anything more. stated is the size the parameter claims for its
    // block, and second connects MSEG2 and Ph2 as well.
    explicit EnvelopeEditor(int stated = 560, bool second = false, std::int32_t settings = 0)
    {
        // Four envelope and four phase parameters exist in the core, but the skin connects one
        // pair, or two with second. Cases about an unconnected envelope rely on that gap: MSEG3
        // and MSEG4 have core blocks and no port connection.
        for (int i = 0; i < 4; ++i)
        {
            const std::string name = "MSEG" + std::to_string(i + 1);
            mseg[i] = core.addBlockParameter("Env", name.c_str(), 0x504, stated, 560);
            const std::string phaseName = "Ph" + std::to_string(i + 1);
            phase[i] = core.addParameter("Env", phaseName.c_str(), 0.0f, k_meter, 0.0f, 128.0f);
        }
        QZ_MultiStageEnvelope* env = block(0);
        env->numSegments = 4;
        env->loopStart = 1;
        env->loopEnd = 3;
        env->settings = settings;
        // A marker value: the cases look for it after the block is copied in and after it is sent
        // back, to show that the editor carries this field through.
        env->reserved0 = 77;
        // Four segments need five points, since segment i runs from point i to point i + 1. The
        // shape rises to 1 at time 2, falls to 0.5 at 4, holds until 6 and reaches 0 at 8, so the
        // loop from point 1 to point 3 covers times 2 to 6.
        const float shape[5][2] = {{0, 0}, {2, 1}, {4, 0.5f}, {6, 0.5f}, {8, 0}};
        for (int i = 0; i < 5; ++i)
            env->points[i] = {shape[i][0], shape[i][1], 0.0f, 0.0f};
        *block(1) = *env;
        // The second envelope differs in its count alone, so reading numSegments tells which of
        // the two the editor treats as current.
        block(1)->numSegments = 2;
        useProvider(&core);
        std::string skin = "COLOUR name='defaultLine' rgba='ff0000ff'\n"
                           "COLOUR name='defaultDot' rgba='00ff00ff'\n"
                           "COLOUR name='defaultBackground' rgba='202020ff'\n"
                           "COLOUR name='defaultLoopRegion' rgba='404040ff'\n"
                           "COLOUR name='defaultShadeEnv' rgba='808080ff'\n"
                           "COLOUR name='defaultSelectDot' rgba='ffff00ff'\n"
                           "COLOUR name='defaultPhaseLine' rgba='ffffffff'\n"
                           "CONTROL type='MultiStage' name='Env' bounds='10 10 200 100'\n"
                           "PARAMETER control='Env' port='MSEG1' module='Env' parameter='MSEG1'\n"
                           "PARAMETER control='Env' port='Phase1' module='Env' parameter='Ph1'\n";
        if (second)
            skin += "PARAMETER control='Env' port='MSEG2' module='Env' parameter='MSEG2'\n"
                    "PARAMETER control='Env' port='Phase2' module='Env' parameter='Ph2'\n";
        open(skin);
        ms = find<QZ_View_MultiStage>("Env");
        // The cases dereference ms unchecked, so a control that was not made has to stop the case
        // here.
        BOOST_TEST_REQUIRE(ms);
    }
    // The editor goes before the fake core it is connected to.
    ~EnvelopeEditor() { close(); }

    // block() is the core's memory and env() the editor's own copy. Writing through env() does not
    // reach the core until an edit or a menu command sends the envelope, so the results of edits
    // are read from block().
    QZ_MultiStageEnvelope* block(int i) { return core.blockAs<QZ_MultiStageEnvelope>(mseg[i]); }
    QZ_MultiStageEnvelope& env() { return ms->current(); }
    // Mouse positions are whole pixels. In the first view a pixel is 1 / 11.875 = 0.084 time units
    // wide and 1 / 72 = 0.014 of level high, which is why the cases compare dragged times within
    // 0.1 and levels within 0.02. timeToX() follows the present view, so call xOf() again after
    // the view changes.
    int xOf(float t) const { return static_cast<int>(std::lround(ms->timeToX(t))); }
    int yOf(float v) const { return static_cast<int>(std::lround(ms->levelToY(v))); }
    // The choice is queued before the press because the menu opens during the click and takes its
    // answer then. The default place (150, 30) is time 11.4, level 0.89, beyond the last point of
    // the fixture's shape, so the envelope's menu opens and not a point's. The clock is moved on
    // first to keep this press apart from an earlier one.
    void menu(const std::string& path, int x = 150, int y = 30)
    {
        advance(1000);
        chooseMenu(path);
        press(x, y, kRight);
        release(x, y);
    }
    // chooseNothing() dismisses the menu without running a command, so the envelope stays as it
    // was. What comes back is the latest menu recorded, so a case calls this again after a change
    // to see the new items.
    const QZ_Platform::Menu* shownMenu(int x = 150, int y = 30)
    {
        advance(1000);
        chooseNothing();
        press(x, y, kRight);
        release(x, y);
        return menus.lastShown();
    }

    // As a member this is destroyed before the EditorHarness base, so leaving the closing to the
    // base destructor would come too late; hence the explicit close() in the destructor.
    BlockViewInterface core;
    int mseg[4] = {}, phase[4] = {};
    QZ_View_MultiStage* ms = nullptr;
};
} // namespace

BOOST_AUTO_TEST_SUITE(MultiStage)

BOOST_AUTO_TEST_CASE(theEnvelopeBlock_hasTheCoresLayout)
{
    // The core's bytes are viewed directly through this struct, so its offsets are a contract with
    // the core. 560 is a header of 32 bytes and 33 points of 16 bytes each: at most 32 segments,
    // plus the point that closes the last one.
    BOOST_TEST(sizeof(QZ_MultiStageEnvelope) == 560u);
    BOOST_TEST(offsetof(QZ_MultiStageEnvelope, numSegments) == 4u);
    BOOST_TEST(offsetof(QZ_MultiStageEnvelope, loopEnd) == 12u);
    BOOST_TEST(offsetof(QZ_MultiStageEnvelope, settings) == 16u);
    BOOST_TEST(offsetof(QZ_MultiStageEnvelope, points) == 32u);
    BOOST_TEST(offsetof(QZ_MultiStagePoint, bend) == 12u);
}

BOOST_AUTO_TEST_CASE(theTypeIsRegistered_withItsPortsSlotsAndLayerOffset)
{
    EnvelopeEditor editor;
    QZ_View_MultiStage* ms = editor.ms;
    // The order matters because setParameterValue() takes a port number: 0 to 3 are the envelopes
    // and 4 to 7 their phases.
    const char* ports[] = {"MSEG1", "MSEG2", "MSEG3", "MSEG4", "Phase1", "Phase2", "Phase3", "Phase4"};
    BOOST_TEST_REQUIRE(ms->getNumPorts() == 8);
    for (int i = 0; i < 8; ++i)
        BOOST_TEST(ms->getPortDefinition(i)->name == ports[i]);
    BOOST_TEST(ms->getNumColours() == 13);
    BOOST_TEST(ms->getColourName(12) == "OffLine");
    BOOST_TEST(ms->getNumGraphics() == 5);
    BOOST_TEST(ms->getGraphicName(4) == "MultiEnv");
    QZ_PropertyDescriptor table[kQZ_MaxProperties];
    const int n = ms->getProperties(table);
    // The index n - 1 needs at least one property. layerOffset is the last entry, and its maximum
    // of 28 puts the fourth envelope on bit 28 + 3 = 31, the last of a 32-bit layer mask.
    BOOST_TEST_REQUIRE(n >= 1);
    BOOST_TEST(table[n - 1].name == "layerOffset");
    BOOST_TEST(table[n - 1].max == 28.0f);
    ms->setProperty("layerOffset", 0, "3");
    BOOST_TEST(ms->getLayerOffset() == 3);

    // A control made without a skin line or a core shows the built-in defaults. Point 31 is
    // checked although the envelope has 16 segments: the defaults fill points beyond the count
    // too.
    QZ_ViewControl* made = editor.viewMan->createControl("MultiStage", nullptr);
    BOOST_TEST_REQUIRE(made);
    auto* fresh = dynamic_cast<QZ_View_MultiStage*>(made);
    BOOST_TEST(made->getBounds().w == 200.0f);
    BOOST_TEST(made->getBounds().h == 100.0f);
    BOOST_TEST(std::string(made->getName()).rfind("MultiStage ", 0) == 0);
    BOOST_TEST(fresh->envelope(2).numSegments == 16);
    BOOST_TEST(fresh->envelope(2).loopStart == 4);
    BOOST_TEST(fresh->envelope(2).loopEnd == 12);
    BOOST_TEST(fresh->envelope(2).points[31].time == 31.0f);
    BOOST_TEST(fresh->envelope(2).points[5].bend == -0.3f);
    BOOST_TEST(fresh->getPointDragMode() == 1);
    BOOST_TEST(fresh->getPointerMode() == 1);
    // This control was made outside the skin, and the case deletes it itself.
    delete made;
}

struct SettingsCase
{
    // One word packs three settings: the drag mode in the lowest byte, the unit snap in the next
    // and the value snap in the third.
    std::int32_t settings;
    int mode;
    float unitSnap;
    float valueSnap;
};
std::ostream& operator<<(std::ostream& s, const SettingsCase& c)
{
    return s << std::hex << c.settings;
}
// In the second row 24 << 16, 4 << 8 and 2 come apart as value snap 24, unit snap 4 and mode 2.
// The last row shows that each field is seven bits wide: 0x81 gives mode 1, 0xFF gives a unit snap
// of 127, 0x80 gives a value snap of 0, and the top byte has no effect.
const SettingsCase kSettingsCases[] = {
    {0, 0, 0, 0},
    {(24 << 16) | (4 << 8) | 2, 2, 4, 24},
    {7, 2, 0, 0}, // a drag mode above 2 reads as 2
    {(15 << 16) | (3 << 8) | 1, 1, 3, 15},
    {static_cast<std::int32_t>(0xFF80FF81u), 1, 127, 0},
};

BOOST_DATA_TEST_CASE(aBlockFromTheCore_isCopiedIn_andItsSettingsUnpacked, bdata::make(kSettingsCases), c)
{
    EnvelopeEditor editor(560, false, c.settings);
    BOOST_TEST(editor.ms->getPointDragMode() == c.mode);
    BOOST_TEST(editor.ms->getUnitSnap() == c.unitSnap);
    BOOST_TEST(editor.ms->getValueSnap() == c.valueSnap);
    BOOST_TEST(editor.env().numSegments == 4);
    BOOST_TEST(editor.env().reserved0 == 77);
}

BOOST_AUTO_TEST_CASE(packing_writesTheSnapsAndMode_andClearsTheOtherBits)
{
    // The word starts with its top bit set and a drag mode of 7, which reads as 2. A menu choice
    // rebuilds the whole word from the three unpacked values, so the first result is 6 * 256 + 2 =
    // 1538: the top bit is gone and the 7 has become 2.
    EnvelopeEditor editor(560, false, static_cast<std::int32_t>(0x80000007u));
    editor.menu("Unit snap 6");
    BOOST_TEST(editor.block(0)->settings == (6 << 8) + 2);
    editor.menu("Value snap 36");
    BOOST_TEST(editor.block(0)->settings == (36 << 16) + (6 << 8) + 2);
    BOOST_TEST(editor.block(0)->reserved0 == 77);
}

struct LimitCase
{
    std::int32_t numSegments, loopStart, loopEnd;
    std::int32_t expectedSegments, expectedStart, expectedEnd;
};
std::ostream& operator<<(std::ostream& s, const LimitCase& c)
{
    return s << c.numSegments << " " << c.loopStart << " " << c.loopEnd;
}
// The limits depend on one another: the count is kept in 1 to 32, the loop end in 0 to that count,
// and the loop start in 0 to that end. For 1000, 40, 50 this gives 32 three times over; for 8, 3,
// 99 the end drops to 8 and the start stays 3.
const LimitCase kLimitCases[] = {
    {4, 1, 3, 4, 1, 3},
    {1000, 40, 50, 32, 32, 32},
    {0, 0, 0, 1, 0, 0},
    {-5, -2, -1, 1, 0, 0},
    {8, 6, 2, 8, 2, 2},   // a start past the end moves to the end
    {8, 3, 99, 8, 3, 8},
};

BOOST_DATA_TEST_CASE(countsAndLoopIndicesOfABlock_areBroughtIntoRange, bdata::make(kLimitCases), c)
{
    EnvelopeEditor editor;
    QZ_MultiStageEnvelope incoming = *editor.block(0);
    incoming.numSegments = c.numSegments;
    incoming.loopStart = c.loopStart;
    incoming.loopEnd = c.loopEnd;
    // Port 0 is MSEG1. setParameterValue() takes a float pointer for block ports too, so the
    // block's address is cast.
    editor.ms->setParameterValue(0, reinterpret_cast<float*>(&incoming));
    BOOST_TEST(editor.env().numSegments == c.expectedSegments);
    BOOST_TEST(editor.env().loopStart == c.expectedStart);
    BOOST_TEST(editor.env().loopEnd == c.expectedEnd);
    // Hit tests, the loop bar and drawing index the points with them.
    ShapeRecordingContext context;
    // Drawing and pressing have no assertion of their own; they are run for their indexing, as an
    // index outside the points would reach beyond the array.
    editor.ms->draw(&context);
    editor.press(editor.xOf(1.0f), editor.yOf(0.5f));
    editor.release(editor.xOf(1.0f), editor.yOf(0.5f));
}

BOOST_AUTO_TEST_CASE(aParameterStatingMoreThan560Bytes_copiesOnlyTheBlock)
{
    EnvelopeEditor editor(4096);
    // The core's block really is 4096 bytes long here, while the editor's envelope has room for
    // 560; copying the stated size would write past its end.
    std::vector<unsigned char>& bytes = editor.core.block(editor.mseg[0]);
    BOOST_TEST(bytes.size() == 4096u);
    BOOST_TEST(editor.env().numSegments == 4);
    editor.ms->setParameterValue(0, reinterpret_cast<float*>(bytes.data()));
    BOOST_TEST(editor.env().points[4].time == 8.0f);
}

BOOST_AUTO_TEST_CASE(aNullBlock_isReportedOnStandardOutput_andIgnored)
{
    EnvelopeEditor editor;
    TraceCapture out;
    editor.ms->setParameterValue(0, nullptr);
    // Port 2 is MSEG3, which this skin leaves unconnected although the core holds a block for it;
    // the call has to leave envelope 0 as it was.
    editor.ms->setParameterValue(2, editor.block(2) ? reinterpret_cast<float*>(editor.block(2)) : nullptr);
    const std::string text = out.text();
    BOOST_TEST(text.find("QZ_View_MultiStage::setParameterValue ( int inNumPort, void* inValue ) value NULL") !=
               std::string::npos);
    BOOST_TEST(editor.env().numSegments == 4);
}

struct InsertCase
{
    float time;
    int index;
    int loopStart;
    int loopEnd;
};
std::ostream& operator<<(std::ostream& s, const InsertCase& c)
{
    return s << "insert at " << c.time;
}
// A loop index at or above the new point's number moves up by one, so the markers stay on the
// points they marked. At time 3 the new point is number 2: the end goes from 3 to 4 and the start
// stays at 1. The point asked for at -3 goes in behind point 0, which remains the first.
const InsertCase kInsertCases[] = {
    {1.0f, 1, 2, 4},  // before the loop: both indices move up
    {3.0f, 2, 1, 4},
    {7.0f, 4, 1, 3},
    {20.0f, 5, 1, 3}, // past the last point: appended
    {-3.0f, 1, 2, 4}, // limited to time 0
};

BOOST_DATA_TEST_CASE(inserting_placesThePointInTimeOrder_andMovesTheLoopIndices, bdata::make(kInsertCases), c)
{
    EnvelopeEditor editor;
    BOOST_TEST(editor.ms->insertPoint(c.time, 0.25f));
    QZ_MultiStageEnvelope& env = editor.env();
    BOOST_TEST(env.numSegments == 5);
    BOOST_TEST(env.points[c.index].time == std::max(c.time, 0.0f));
    BOOST_TEST(env.points[c.index].level == 0.25f);
    BOOST_TEST(env.loopStart == c.loopStart);
    BOOST_TEST(env.loopEnd == c.loopEnd);
    // Equal times are allowed: the row at -3 leaves two points at time 0.
    for (int i = 1; i <= env.numSegments; ++i)
        BOOST_TEST(env.points[i].time >= env.points[i - 1].time);
}

BOOST_AUTO_TEST_CASE(anAltPress_insertsAPoint_andAnAltPressOnAPointRemovesIt)
{
    EnvelopeEditor editor;
    // Level 0.8 at time 5 is about 22 pixels above the flat segment at 0.5, so the press hits
    // neither a point nor a line. The new point becomes number 3 and pushes the loop end from 3 to
    // 4.
    editor.press(editor.xOf(5.0f), editor.yOf(0.8f), kAlt);
    editor.release(editor.xOf(5.0f), editor.yOf(0.8f));
    BOOST_TEST(editor.block(0)->numSegments == 5);
    BOOST_TEST(std::fabs(editor.block(0)->points[3].time - 5.0f) < 0.1f);
    BOOST_TEST(editor.block(0)->loopEnd == 4);

    editor.advance(1000);
    // Taking out point 1 moves the later points down, so the one at time 4 becomes number 1 and
    // the loop end returns to 3. The loop start was on the removed point and keeps index 1, which
    // now names the former point 2.
    editor.press(editor.xOf(2.0f), editor.yOf(1.0f), kAlt);
    editor.release(editor.xOf(2.0f), editor.yOf(1.0f));
    BOOST_TEST(editor.block(0)->numSegments == 4);
    BOOST_TEST(editor.block(0)->loopStart == 1);
    BOOST_TEST(editor.block(0)->loopEnd == 3);
    BOOST_TEST(editor.block(0)->points[1].time == 4.0f);

    // Point 0 stays.
    editor.advance(1000);
    editor.press(editor.xOf(0.0f), editor.yOf(0.0f), kAlt);
    editor.release(editor.xOf(0.0f), editor.yOf(0.0f));
    BOOST_TEST(editor.block(0)->numSegments == 4);
}

BOOST_AUTO_TEST_CASE(removing_keepsTheLoopInOrder_andStopsAtOneSegment)
{
    EnvelopeEditor editor;
    QZ_MultiStageEnvelope& env = editor.env();
    // Both markers sit on the point removed next. Both step back to 2, so the start does not end
    // up past the end.
    env.loopStart = 3;
    env.loopEnd = 3;
    BOOST_TEST(editor.ms->removePoint(3));
    BOOST_TEST(env.loopStart == 2);
    BOOST_TEST(env.loopEnd == 2);
    BOOST_TEST(!editor.ms->removePoint(0));
    // Two removals lead from three segments to one, and the next is refused: points 0 and 1 have
    // to remain, as one segment needs both.
    BOOST_TEST(editor.ms->removePoint(1));
    BOOST_TEST(editor.ms->removePoint(1));
    BOOST_TEST(env.numSegments == 1);
    BOOST_TEST(!editor.ms->removePoint(1));
    BOOST_TEST(env.loopStart <= env.loopEnd);
    BOOST_TEST(env.loopEnd <= env.numSegments);
}

BOOST_AUTO_TEST_CASE(movingAPoint_staysBetweenItsNeighbours_exceptInDragModeOne)
{
    EnvelopeEditor editor; // drag mode 0
    editor.press(editor.xOf(4.0f), editor.yOf(0.5f));
    BOOST_TEST((editor.ms->getDragState() == DragState::movePoint));
    // The drag aims at 9, beyond point 3 at time 6. The time stops exactly on the neighbour's, so
    // 6 is compared without a tolerance, while the level comes from a pixel and needs one. Two
    // points may share a time.
    editor.drag(editor.xOf(9.0f), editor.yOf(0.75f));
    editor.release(editor.xOf(9.0f), editor.yOf(0.75f));
    QZ_MultiStageEnvelope* sent = editor.block(0);
    BOOST_TEST(sent->points[2].time == 6.0f);
    BOOST_TEST(std::fabs(sent->points[2].level - 0.75f) < 0.02f);
    BOOST_TEST(sent->points[3].time == 6.0f);

    // In mode 1 the later points travel with the dragged one and keep their distances: 4 to 7 is
    // +3, so 6 becomes 9 and 8 becomes 11, while point 1 before it stays.
    EnvelopeEditor moving(560, false, 1);
    moving.press(moving.xOf(4.0f), moving.yOf(0.5f));
    moving.drag(moving.xOf(7.0f), moving.yOf(0.5f));
    moving.release(moving.xOf(7.0f), moving.yOf(0.5f));
    sent = moving.block(0);
    BOOST_TEST(std::fabs(sent->points[2].time - 7.0f) < 0.1f);
    BOOST_TEST(std::fabs(sent->points[3].time - 9.0f) < 0.1f);
    BOOST_TEST(std::fabs(sent->points[4].time - 11.0f) < 0.1f);
    BOOST_TEST(sent->points[1].time == 2.0f);
}

BOOST_AUTO_TEST_CASE(pointZero_staysAtTimeZero_andTheLastPointAt128)
{
    EnvelopeEditor editor;
    editor.press(editor.xOf(0.0f), editor.yOf(0.0f));
    editor.drag(editor.xOf(1.0f), editor.yOf(0.5f));
    editor.release(editor.xOf(1.0f), editor.yOf(0.5f));
    BOOST_TEST(editor.block(0)->points[0].time == 0.0f);
    // The point is put near the limit in the editor's copy, and the view is widened to 128 units
    // before xOf() is called, because the pixel depends on the view. At roughly 1.5 pixels a unit,
    // 60 pixels lead about 40 units on, far past the limit.
    editor.env().points[4].time = 127.0f;
    editor.ms->setView(128.0f, 0.0f);
    editor.advance(1000);
    editor.press(editor.xOf(127.0f), editor.yOf(0.0f));
    editor.drag(editor.xOf(127.0f) + 60, editor.yOf(0.0f));
    editor.release(editor.xOf(127.0f) + 60, editor.yOf(0.0f));
    BOOST_TEST(editor.block(0)->points[4].time == 128.0f);
}

BOOST_AUTO_TEST_CASE(snapping_roundsTimeAndLevel_andShiftBypassesIt)
{
    // These settings give steps of 1 / 2 in time and 1 / 4 in level: 4.3 * 2 = 8.6 rounds to 9,
    // which is 4.5, and 0.6 * 4 = 2.4 rounds to 2, which is 0.5.
    EnvelopeEditor editor(560, false, (4 << 16) | (2 << 8) | 0);
    editor.press(editor.xOf(4.0f), editor.yOf(0.5f));
    editor.drag(editor.xOf(4.3f), editor.yOf(0.6f));
    editor.release(editor.xOf(4.3f), editor.yOf(0.6f));
    BOOST_TEST(editor.block(0)->points[2].time == 4.5f);
    BOOST_TEST(editor.block(0)->points[2].level == 0.5f);

    editor.advance(1000);
    // With snapping on, 6 pixels up would be level 0.5 + 6 / 72 = 0.583 and round back to 0.5, so
    // a changed level shows that Shift took the grid away.
    editor.press(editor.xOf(4.5f), editor.yOf(0.5f), kShift);
    editor.drag(editor.xOf(4.5f) + 3, editor.yOf(0.5f) - 6);
    editor.release(editor.xOf(4.5f) + 3, editor.yOf(0.5f) - 6);
    BOOST_TEST(editor.block(0)->points[2].time != 4.5f);
    BOOST_TEST(editor.block(0)->points[2].level != 0.5f);
}

BOOST_AUTO_TEST_CASE(dragModeTwo_drawsLevels_andControlSwapsToMoving)
{
    // In mode 2 a drag sets the level of the point at the mouse's time and leaves that time alone,
    // so a press on point 1 carried across to time 4 changes point 2.
    EnvelopeEditor editor(560, false, 2);
    editor.press(editor.xOf(2.0f), editor.yOf(1.0f));
    BOOST_TEST((editor.ms->getDragState() == DragState::drawLevels));
    editor.drag(editor.xOf(4.0f), editor.yOf(0.2f));
    editor.release(editor.xOf(4.0f), editor.yOf(0.2f));
    BOOST_TEST(std::fabs(editor.block(0)->points[2].level - 0.2f) < 0.02f);
    BOOST_TEST(editor.block(0)->points[2].time == 4.0f);
    editor.advance(1000);
    editor.press(editor.xOf(2.0f), editor.yOf(1.0f), kControl);
    BOOST_TEST((editor.ms->getDragState() == DragState::movePoint));
    editor.release(editor.xOf(2.0f), editor.yOf(1.0f));
    BOOST_TEST((editor.ms->getDragState() == DragState::idle));
}

BOOST_AUTO_TEST_CASE(aPressOnASegment_bendsIt_andReleasingWithoutMovingStraightensIt)
{
    EnvelopeEditor editor;
    // Written straight into the editor's copy, so that the press has a twist to clear and the drag
    // a bend other than 0 to start from.
    editor.env().points[0].twist = 0.05f;
    editor.env().points[0].bend = 0.1f;
    // Near the middle of the slightly bowed segment from (0, 0) to (2, 1).
    const int x = editor.xOf(1.0f), y = editor.yOf(0.5f) + 2;
    editor.press(x, y);
    BOOST_TEST_REQUIRE((editor.ms->getDragState() == DragState::bendSegment));
    BOOST_TEST(editor.env().points[0].twist == 0.0f);
    // The drag adds to the bend the segment already had: 20 pixels up give 0.2, so 0.1 becomes
    // 0.3.
    editor.drag(x, y - 20);
    editor.release(x, y - 20);
    BOOST_TEST(std::fabs(editor.block(0)->points[0].bend - 0.3f) < 1e-4f);

    editor.advance(1000);
    // A right press on a segment bends too; without a drag it straightens the segment.
    editor.chooseNothing();
    // The number of menus shown so far is compared again after the click, which proves that a
    // right press on a line opens none.
    const std::size_t shown = editor.menus.shown().size();
    editor.press(editor.xOf(5.0f), editor.yOf(0.5f), kRight);
    editor.release(editor.xOf(5.0f), editor.yOf(0.5f));
    BOOST_TEST(editor.menus.shown().size() == shown);
    editor.advance(1000);
    // Control: the last segment, straight from (6, 0.5) to (8, 0), and with it every segment.
    editor.press(editor.xOf(7.0f), editor.yOf(0.25f), kControl);
    // A segment has the number of the point it starts from, so the last of four is 3. Its bend is
    // stored in that point too, which is why the loop below reads points 0 to 3; point 0 still had
    // the 0.3 from the first drag.
    BOOST_TEST(editor.ms->getGrabbedSegment() == 3);
    editor.release(editor.xOf(7.0f), editor.yOf(0.25f));
    for (int i = 0; i < 4; ++i)
        BOOST_TEST(editor.block(0)->points[i].bend == 0.0f);
}

BOOST_AUTO_TEST_CASE(panAndZoom_keepTheViewAligned_andWithinRange)
{
    EnvelopeEditor editor;
    // (150, 40) is clear of points and lines, so the press takes hold of the view. Twenty pixels
    // up widen the span from 16 to 17.25 units.
    editor.press(150, 40);
    BOOST_TEST((editor.ms->getDragState() == DragState::panZoom));
    editor.drag(150, 20);
    BOOST_TEST(editor.ms->getTargetSpan() == 17.25f);
    // One time unit covers a whole number of pixels.
    const float pixels = 190.0f / editor.ms->getSpan();
    BOOST_TEST(std::fabs(pixels - std::round(pixels)) < 1e-3f);
    editor.drag(20, 20);
    BOOST_TEST(editor.ms->getTargetStart() >= 0.0f);
    BOOST_TEST(editor.ms->getTargetStart() + editor.ms->getTargetSpan() <= 128.0f);
    // Both drags go far outside the window within one press, to reach the narrowest and the widest
    // span.
    editor.drag(20, 5000);
    BOOST_TEST(editor.ms->getTargetSpan() == 1.0f);
    editor.drag(20, -5000);
    BOOST_TEST(editor.ms->getTargetSpan() == 128.0f);
    editor.release(20, -5000);
}

BOOST_AUTO_TEST_CASE(aDoubleClick_zoomsToFit_atLeastFourUnits)
{
    EnvelopeEditor editor;
    editor.ms->mouseDoubleClick({0, 0}, 0);
    BOOST_TEST(editor.ms->getTargetSpan() == 8.0f);
    // 190 / 8 = 23.75 pixels a unit is rounded to 24, so the view shows 190 / 24 = 7.917 units
    // while the target stays 8.
    BOOST_TEST(std::fabs(editor.ms->getSpan() - 8.0f * 23.75f / 24.0f) < 1e-4f);
    BOOST_TEST(editor.ms->getStart() == 0.0f);
    // The fit goes by the last point, not the latest time: point 3 still lies at 6, yet the span
    // becomes the minimum of 4.
    editor.env().points[4].time = 2.5f;
    editor.ms->mouseDoubleClick({0, 0}, 0);
    BOOST_TEST(editor.ms->getTargetSpan() == 4.0f);
}

BOOST_AUTO_TEST_CASE(theLoopMarkers_moveAlongThePoints)
{
    EnvelopeEditor editor;
    // loop 1..3: the start marker sits 3 px left of point 1.
    editor.press(editor.xOf(2.0f) - 3, 14);
    // Height 14 is in the strip above the plot, which begins at 22. The core's block is read
    // between the drags because each step is sent before the release.
    BOOST_TEST_REQUIRE((editor.ms->getDragState() == DragState::moveLoopStart));
    // A marker takes over a point once the mouse has reached it. At time 5 the start has passed 4
    // but not 6, so it stands on point 2; back at 0.5 it has passed 2 but not 0, so it stands on
    // point 1.
    editor.drag(editor.xOf(5.0f), 14);
    BOOST_TEST(editor.block(0)->loopStart == 2);
    editor.drag(editor.xOf(0.5f), 14);
    BOOST_TEST(editor.block(0)->loopStart == 1);
    editor.release(editor.xOf(0.5f), 14);

    editor.advance(1000);
    editor.press(editor.xOf(6.0f) + 3, 14);
    BOOST_TEST_REQUIRE((editor.ms->getDragState() == DragState::moveLoopEnd));
    // The end marker behaves alike: at 9 it has passed 8 and stands on point 4; back at 3 it has
    // passed 6 and 4 but not 2, which leaves point 2.
    editor.drag(editor.xOf(9.0f), 14);
    BOOST_TEST(editor.block(0)->loopEnd == 4);
    editor.drag(editor.xOf(3.0f), 14);
    BOOST_TEST(editor.block(0)->loopEnd == 2);
    editor.release(editor.xOf(3.0f), 14);
}

BOOST_AUTO_TEST_CASE(withLoopStartEqualToLoopEnd_aPressRightOfTheMarkerMovesTheEnd)
{
    EnvelopeEditor editor;
    editor.env().loopStart = 2;
    editor.env().loopEnd = 2;
    // Both markers stand on point 2, so the side of the press decides which one is taken;
    // otherwise one of the two directions would be closed to them.
    editor.press(editor.xOf(4.0f) + 2, 14);
    BOOST_TEST((editor.ms->getDragState() == DragState::moveLoopEnd));
    editor.release(editor.xOf(4.0f) + 2, 14);
    editor.advance(1000);
    editor.press(editor.xOf(4.0f) - 4, 14);
    BOOST_TEST((editor.ms->getDragState() == DragState::moveLoopStart));
    editor.release(editor.xOf(4.0f) - 4, 14);

    ShapeRecordingContext context;
    editor.ms->draw(&context);
    const auto triangles = context.linesStartingWith("polygon 3");
    BOOST_TEST_REQUIRE(triangles.size() == 1u);
    BOOST_TEST(triangles[0].find("defaultLoopRegion") != std::string::npos);
}

BOOST_AUTO_TEST_CASE(theEnvelopeMenu_showsDoubleSizeUpTo64_andPasteOnlyAfterCopy)
{
    EnvelopeEditor editor;
    const QZ_Platform::Menu* menu = editor.shownMenu();
    BOOST_TEST_REQUIRE(menu);
    // commandAt() gives 0 for an item the menu lacks. Doubling is offered up to a last time of 64,
    // because 2 * 64 = 128 is the latest time a point may have. Quantising needs a snap, and these
    // settings have none.
    BOOST_TEST(menu->commandAt("double size") != 0);
    BOOST_TEST(menu->commandAt("quantise to snap") == 0);
    BOOST_TEST(menu->describe().find("Pointer coarse #") != std::string::npos);

    editor.menu("double size");
    BOOST_TEST(editor.block(0)->points[4].time == 16.0f);
    editor.menu("copy");
    // The buffer's state is asked of the class, not of this editor, so a copy made by an earlier
    // case would count too; the case does not claim that paste was absent at first.
    BOOST_TEST(QZ_View_MultiStage::isCopyBufferFilled());
    // This turns level v into 1 - v. Point 0 going to 1 and back to 0 proves that paste restored
    // the copy, and the last time of 16 shows that the copy was taken after doubling.
    editor.menu("upside down");
    BOOST_TEST(editor.block(0)->points[0].level == 1.0f);
    editor.menu("paste");
    BOOST_TEST(editor.block(0)->points[0].level == 0.0f);
    BOOST_TEST(editor.block(0)->points[4].time == 16.0f);

    editor.env().points[4].time = 65.0f;
    menu = editor.shownMenu();
    BOOST_TEST_REQUIRE(menu);
    BOOST_TEST(menu->commandAt("double size") == 0);
    BOOST_TEST(menu->commandAt("paste") != 0);
    editor.menu("half size");
    BOOST_TEST(editor.block(0)->points[4].time == 32.5f);
}

BOOST_AUTO_TEST_CASE(spacingAndQuantiseCommands_rewriteThePointTimes)
{
    // Steps of 1 / 3 in time and 1 / 4 in level: 4.2 * 3 = 12.6 rounds to 13, giving 13 / 3, and
    // 0.4 * 4 = 1.6 rounds to 2, giving 0.5.
    EnvelopeEditor editor(560, false, (4 << 16) | (3 << 8));
    editor.env().points[2].time = 4.2f;
    editor.env().points[2].level = 0.4f;
    editor.menu("quantise to snap");
    BOOST_TEST(std::fabs(editor.block(0)->points[2].time - 13.0f / 3.0f) < 1e-5f);
    BOOST_TEST(editor.block(0)->points[2].level == 0.5f);
    editor.menu("unit spacing");
    for (int i = 0; i <= 4; ++i)
        BOOST_TEST(editor.block(0)->points[i].time == float(i));
    // Unit spacing put point i at time i. Even spacing keeps the last time and divides it among
    // the segments: 10 / 4 = 2.5, so point 2 lands on 5.
    editor.env().points[4].time = 10.0f;
    editor.menu("even spacing");
    BOOST_TEST(editor.block(0)->points[2].time == 5.0f);
    BOOST_TEST(editor.block(0)->points[4].time == 10.0f);
    editor.menu("Pointer fine");
    BOOST_TEST(editor.ms->getPointerMode() == 2);
}

BOOST_AUTO_TEST_CASE(thePointMenu_setsTheLoop_andRemovesThePoint)
{
    EnvelopeEditor editor;
    // On point 0 the loop start is offered but not the loop end, since an end at 0 would come
    // before the start at point 1.
    const QZ_Platform::Menu* menu = editor.shownMenu(editor.xOf(0.0f), editor.yOf(0.0f));
    BOOST_TEST_REQUIRE(menu);
    BOOST_TEST(menu->commandAt("remove point") == 0);
    BOOST_TEST(menu->commandAt("loop start") != 0);
    BOOST_TEST(menu->commandAt("loop end") == 0);
    editor.menu("loop start", editor.xOf(0.0f), editor.yOf(0.0f));
    BOOST_TEST(editor.block(0)->loopStart == 0);
    // Each choice works on the state the last one left: the loop is now 0 to 4, and removing point
    // 2 takes away a segment and moves the end from 4 to 3. The selection must be empty (-1)
    // afterwards, as its index would name a different point.
    editor.menu("loop end", editor.xOf(8.0f), editor.yOf(0.0f));
    BOOST_TEST(editor.block(0)->loopEnd == 4);
    editor.menu("remove point", editor.xOf(4.0f), editor.yOf(0.5f));
    BOOST_TEST(editor.block(0)->numSegments == 3);
    BOOST_TEST(editor.block(0)->loopEnd == 3);
    BOOST_TEST(editor.ms->getSelectedPoint() == -1);
}

BOOST_AUTO_TEST_CASE(theLayerShown_choosesTheEnvelope_countedFromLayerOffset)
{
    EnvelopeEditor editor(560, true);
    BOOST_TEST(editor.ms->getCurrentEnvelope() == 0);
    // The mask has one bit for each layer, and the envelope is the bit number less layerOffset:
    // bit 1 with offset 0 gives envelope 1, and so does bit 3 with offset 2 below.
    editor.ms->setVisible(true, 1u << 1, false);
    BOOST_TEST(editor.ms->getCurrentEnvelope() == 1);
    BOOST_TEST(editor.env().numSegments == 2);
    editor.ms->setVisible(true, 1u << 3, false);
    BOOST_TEST(editor.ms->getCurrentEnvelope() == 1); // MSEG4 is not connected
    editor.ms->setVisible(false, 1u << 1, false);
    BOOST_TEST(editor.ms->getCurrentEnvelope() == 0);
    editor.ms->setProperty("layerOffset", 0, "2");
    editor.ms->setVisible(true, 1u << 3, false);
    BOOST_TEST(editor.ms->getCurrentEnvelope() == 1);
}

BOOST_AUTO_TEST_CASE(envelopesInUse_areShadedBehindTheCurrentOne)
{
    EnvelopeEditor editor(560, true);
    char name[] = "MSEG2";
    // The message names the envelope by its port. One that names an unconnected port, as the next
    // does, leaves the envelope unmarked.
    editor.ms->receiveMessage(nullptr, 28, 1, name);
    BOOST_TEST(editor.ms->isEnvelopeInUse(1));
    char unconnected[] = "MSEG3";
    editor.ms->receiveMessage(nullptr, 28, 1, unconnected);
    BOOST_TEST(!editor.ms->isEnvelopeInUse(2));
    ShapeRecordingContext context;
    editor.ms->draw(&context);
    int shaded = 0, current = 0;
    // Each segment is drawn as one polyline of 21 points, so the counts are counts of segments:
    // two for MSEG2 behind and four for the current envelope.
    for (const std::string& line : context.linesStartingWith("polyline 21"))
    {
        shaded += line.find("defaultShadeEnv") != std::string::npos;
        current += line.find("defaultLine") != std::string::npos;
    }
    BOOST_TEST(shaded == 2);
    BOOST_TEST(current == 4);
    // The five points, in the view.
    int dots = 0;
    for (const std::string& line : context.linesStartingWith("fillRect"))
        dots += line.find(" 5 5 ") != std::string::npos;
    BOOST_TEST(dots == 5);
}

BOOST_AUTO_TEST_CASE(anEnvelopeOfTooManySegments_isReported_andDrawnWithFour)
{
    EnvelopeEditor editor;
    // Written past setParameterValue(), which would have limited the count to 32, so that draw()
    // meets the value itself.
    editor.env().numSegments = 40;
    TraceCapture out;
    ShapeRecordingContext context;
    editor.ms->draw(&context);
    BOOST_TEST(out.text().find("oh - env[ 0 ].numSegments 40") != std::string::npos);
    BOOST_TEST(context.linesStartingWith("polyline 21").size() == 4u);
    // Put back so that nothing after the check, the closing included, works with 40.
    editor.env().numSegments = 4;
}

BOOST_AUTO_TEST_CASE(theTimer_movesThePhasePointer_byItsThreshold)
{
    EnvelopeEditor editor;
    // The next value, 3.05, differs by 0.05, less than the coarse pointer lets through, so the
    // last phase stays 3 although the core has moved on. With the fine pointer the same value is
    // taken.
    editor.core.value(editor.phase[0]) = 3.0f;
    editor.tick();
    BOOST_TEST(editor.ms->getLastPhase() == 3.0f);
    editor.core.value(editor.phase[0]) = 3.05f;
    editor.tick();
    BOOST_TEST(editor.ms->getLastPhase() == 3.0f);
    editor.ms->envelope(0);
    editor.menu("Pointer fine");
    editor.tick();
    BOOST_TEST(editor.ms->getLastPhase() == 3.05f);
    ShapeRecordingContext context;
    editor.ms->draw(&context);
    bool pointer = false;
    for (const std::string& line : context.linesStartingWith("line "))
        pointer = pointer || line.find("defaultPhaseLine") != std::string::npos;
    BOOST_TEST(pointer);
}

BOOST_AUTO_TEST_CASE(theEditorDraws_inAHeadlessWindow)
{
    EnvelopeEditor editor;
    editor.env().points[1].bend = 0.6f;
    editor.env().points[2].twist = -0.5f;
    editor.paint();
    // The picture is not compared; the case proves that a bent and a twisted segment can be
    // painted and the result saved.
    BOOST_TEST(editor.savePng((runFolder() / "zq_multistage.png").string()));
}

BOOST_AUTO_TEST_SUITE_END()
