// The snapshot dial: ring clicks, turning, selection, aliases and the interpolation between snapshots.
#include "ControlTestEditor.h"
#include "EditorHarness.h"
#include "RecordingContext.h"
#include "SizedTestGraphic.h"
#include "TraceCapture.h"
#include "QZ_ControlPort.h"
#include "QZ_MenuItem.h"
#include "QZ_View_Knob.h"
#include "QZ_View_SnapshotDial.h"

#include <boost/test/data/test_case.hpp>
#include <boost/test/unit_test.hpp>

#include <cstdio>
#include <string>
#include <vector>

namespace
{
// Points of the ring of a dial at (0, 0, 129, 129): centre 64.5, ring beyond 41.9 px.
const QZ_Point kTop{64.5f, 2}, kRight{127, 64.5f}, kBottom{64.5f, 127}, kLeft{2, 64.5f};

// Snapshot k's point on the ring of N snapshots (clockwise from the top).
QZ_Point ringPoint(int k, int n = 8)
{
    // The angle runs clockwise from the top, and cosine is subtracted because y grows downwards.
    // Snapshot 2 of 8 is a quarter turn and gives (119.5, 64.5). The radius of 55 lies between the
    // ring's inner limit and the dial's edge.
    const float a = 2.0f * 3.14159265f * float(k) / float(n);
    return QZ_Point{64.5f + std::sin(a) * 55.0f, 64.5f - std::cos(a) * 55.0f};
}

// A snapshot dial named "D" on "Snap" "Pos" (0..N) and its meter; parameters 500..699 are
// "Snd" "C500".."C699" (floats 0..100 holding their own index minus 500 unless set); 3 is an
// integer. All parameters exist before any control binds (ports keep their records).
struct DialEditor : ControlTest::Editor
{
    QZ_View_SnapshotDial* dial = nullptr;
    int pos = -1, meter = -1;

    explicit DialEditor(const std::string& entries = "", float n = 8.0f)
    {
        // The order of registration fixes the numbers: position 0, meter 1, "Unused" 2, "Int" 3.
        // The upper end of the position's range is the number of snapshots N, which is how a test
        // chooses N.
        pos = core.addParameter("Snap", "Pos", 0.0f, k_float, 0.0f, n);
        core.parameters[std::size_t(pos)].curve = 0.5f;
        meter = core.addParameter("Snap", "Met", 0.0f, k_meter, 0.0f, n);
        core.addParameter("Snap", "Unused", 0.0f, k_float);
        core.addParameter("Snap", "Int", 0.0f, k_integer);
        // Padding up to 500 makes the numbers of the "Snd" parameters match their names, so "C520"
        // is parameter 520.
        while (core.getNumParameters() < 500)
            core.addParameter("Pad", ("P" + std::to_string(core.getNumParameters())).c_str(), 0.0f, k_float);
        for (int i = 500; i < 700; ++i)
        {
            // Builds the name digit by digit: 523 gives 5, 2 and 3, hence "C523". The closing zero
            // ends the string.
            const char shortName[] = {'C', char('0' + i / 100), char('0' + i / 10 % 10), char('0' + i % 10), 0};
            const int id = core.addParameter("Snd", shortName, float(i - 500), k_float);
            core.parameters[std::size_t(id)].curve = 0.5f;
        }
        run("CONTROL type='SnapshotDial' name='D' bounds='0 0 129 129' parent='root'\n"
            "PARAMETER control='D' port='SnapshotDial Value' module='Snap' parameter='Pos'\n"
            "PARAMETER control='D' port='Snapshot Meter' module='Snap' parameter='Met'\n" +
            entries);
        dial = find<QZ_View_SnapshotDial>("D");
        BOOST_REQUIRE(dial);
    }
    // A context click on the ring choosing that item.
    void ringMenu(int k, const std::string& item)
    {
        // The choice is set before the click, because the click with modifier 2 opens the menu and
        // takes it at once.
        choose(item);
        dial->mouseDown(ringPoint(k), 2);
    }
    // Returns a reference, so tests can both read a core value and set it without going through
    // the dial.
    float& value(int index) { return core.value(index); }
};

std::string entry(int id, int p0, int p1 = -1)
{
    // p0 is the entry's parameter for snapshot 0 and p1, its alias, the one for snapshot 1. Their
    // distance is the step from one snapshot to the next: with 500 and 520, snapshot k uses 500 +
    // 20k. Leaving p1 out writes no alias line.
    std::string s = "PROPERTY control='D' name='s_parameter' id='" + std::to_string(id) + "' value='Snd:C" +
                    std::to_string(p0) + "'\n";
    if (p1 >= 0)
        s += "PROPERTY control='D' name='s_offset' id='" + std::to_string(id) + "' value='Snd:C" + std::to_string(p1) +
             "'\n";
    return s;
}
} // namespace

BOOST_AUTO_TEST_SUITE(QZ_View_SnapshotDialSuite)

struct RingRow
{
    QZ_Point point;
    int snapshot;
};
const RingRow kRingRows[] = {
    {kRight, 2}, {kBottom, 4}, {kLeft, 6}, {kTop, 0}, {{110, 19}, 1}, {{20, 110}, 5}, {{20, 19}, 7},
};
std::ostream& operator<<(std::ostream& out, const RingRow& row)
{
    return out << row.point.x << "," << row.point.y;
}

BOOST_DATA_TEST_CASE(ringClick_selectsTheSnapshotUnderIt, boost::unit_test::data::make(kRingRows), r)
{
    DialEditor editor;
    BOOST_TEST(editor.dial->isOnRing(r.point));
    // A ring click selects at once and returns false, unlike a press inside the ring, which
    // returns true and starts a turn.
    BOOST_TEST(!editor.dial->mouseDown(r.point, 0));
    BOOST_TEST(editor.dial->getSelected() == r.snapshot);
}

BOOST_AUTO_TEST_CASE(turning_takes336PixelsPerTurn)
{
    // This point is about 25.5 pixels from the centre, inside the ring's limit of 41.9.
    DialEditor editor;
    BOOST_TEST(!editor.dial->isOnRing(QZ_Point{64, 90}));
    BOOST_TEST(editor.dial->mouseDown(QZ_Point{64, 90}, 0));
    // A full turn of 336 pixels covers 8 snapshots, so one takes 42. 20 pixels give 20 / 42 =
    // 0.476, which is still nearest to 0.
    editor.dial->mouseDrag(QZ_Point{64, 70});
    // 20 pixels: position 0.476 (below half a snapshot), still snapshot 0.
    BOOST_TEST(editor.dial->getSelected() == 0);
    // The travel counts from the press: 90 - 48 = 42 pixels, exactly one snapshot.
    editor.dial->mouseDrag(QZ_Point{64, 48});
    BOOST_TEST(editor.dial->getPosition() == 1.0f, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(editor.value(editor.pos) == 1.0f);
    BOOST_TEST(editor.dial->getSelected() == 1);
}

BOOST_AUTO_TEST_CASE(turningBelowZero_wrapsToJustBelowN)
{
    DialEditor editor;
    editor.dial->mouseDown(QZ_Point{64, 90}, 0);
    // One pixel down gives -1 / 42, which wraps to 8 - 1 / 42 = 335 / 42 = 7.976. The nearest
    // snapshot would be 8, which is snapshot 0 again, so the selection must not become 8.
    editor.dial->mouseDrag(QZ_Point{64, 91});
    BOOST_TEST(editor.dial->getPosition() == 335.0f / 42.0f, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(editor.dial->getSelected() == 0);
}

BOOST_AUTO_TEST_CASE(withoutAutoSelect_turningKeepsTheSelection)
{
    DialEditor editor;
    editor.choose("AutoSelect");
    // The context click inside the ring takes the chosen item, which switches the automatic
    // selection off.
    editor.dial->mouseDown(QZ_Point{64, 64}, 2);
    BOOST_TEST(!editor.dial->isAutoSelect());
    editor.dial->mouseDown(QZ_Point{64, 90}, 0);
    // 84 pixels are two snapshots, so the position moves to 2 while the selection stays.
    editor.dial->mouseDrag(QZ_Point{64, 6});
    BOOST_TEST(editor.dial->getPosition() == 2.0f, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(editor.dial->getSelected() == 0);
}

BOOST_AUTO_TEST_CASE(selecting_rePointsTheEditorsControls)
{
    DialEditor editor(entry(0, 500, 520));
    auto* knob = new QZ_View_Knob(&editor.viewMan, QZ_Rect{200, 10, 28, 28});
    // The knob joins the editor's control tree and is bound to the entry's snapshot 0 parameter
    // before the dial is clicked.
    editor.root->addControl(knob, QZ_ViewControl::kAllLayers, false);
    knob->connectParameter("Knob Value", "Snd", "C500", nullptr);
    // Snapshot 3 maps parameter 500 to 500 + 3 x 20 = 560, and the knob must be moved there.
    editor.dial->mouseDown(ringPoint(3), 0);
    BOOST_TEST(editor.dial->getSelected() == 3);
    BOOST_REQUIRE(knob->getParamInfo(0));
    BOOST_TEST(knob->getParamInfo(0)->ParamID == 560);
    // The way back starts from a knob bound to 560, so the dial has to find the entry by its
    // current snapshot's parameter, not just by 500.
    editor.dial->mouseDown(ringPoint(0), 0);
    BOOST_TEST(knob->getParamInfo(0)->ParamID == 500);
}

BOOST_AUTO_TEST_CASE(snapshotParameter_followsTheAlias)
{
    DialEditor editor(entry(0, 500, 520) + entry(1, 600));
    BOOST_TEST(editor.dial->getParameterCount() == 2);
    BOOST_TEST(editor.dial->getSnapshotParameter(0, 3) == 560);
    // Entry 1 has no alias, so there is no distance to step by. It answers with its own parameter
    // for snapshot 0 and with 0 for the others, as an index beyond the table does.
    BOOST_TEST(editor.dial->getSnapshotParameter(1, 0) == 600);
    // Without an alias an entry takes part only for snapshot 0.
    BOOST_TEST(editor.dial->getSnapshotParameter(1, 1) == 0);
    BOOST_TEST(editor.dial->getSnapshotParameter(64, 0) == 0);
}

struct InterpolateRow
{
    // The selected snapshot and the clicked one are the two ends; expected lists the writes
    // between them in order. "<-" fills upwards from the selected one: 1 to 5 is 10 to 50 in four
    // steps, so 20, 30, 40. From 6 to 1 it passes 7 and 0, and 60 falls to 10 in three steps:
    // 43.33, 26.67. "->" fills upwards from the clicked one: 5 to 1 passes 6, 7 and 0 with 40, 30,
    // 20. Neighbours have nothing between them.
    int selected, target;
    const char* item;
    std::vector<std::pair<int, float>> expected;
    const char* trace;
};
// Snapshot k of the entry is parameter 500 + k, holding 10 k.
const InterpolateRow kInterpolateRows[] = {
    {1, 5, "interpolate <-", {{502, 20}, {503, 30}, {504, 40}}, "interpolate Snapshotdial counter clockwise 1 - 5"},
    {6, 1, "interpolate <-", {{507, 43.333f}, {500, 26.667f}}, "interpolate Snapshotdial counter clockwise 6 - 1"},
    {1, 5, "interpolate ->", {{506, 40}, {507, 30}, {500, 20}}, "interpolate Snapshotdial clockwise 1 - 5"},
    {2, 3, "interpolate <-", {}, "two adjacent steps, nothing to interpolate"},
};
std::ostream& operator<<(std::ostream& out, const InterpolateRow& row)
{
    return out << row.selected << " " << row.item << " " << row.target;
}

BOOST_DATA_TEST_CASE(interpolation_blendsTheSnapshotsBetween, boost::unit_test::data::make(kInterpolateRows), r)
{
    DialEditor editor(entry(0, 500, 501));
    // The values rise evenly, so a blend is easy to work out, and a write to the wrong snapshot
    // shows as a wrong number.
    for (int k = 0; k < 8; ++k)
        editor.value(500 + k) = 10.0f * float(k);
    editor.dial->mouseDown(ringPoint(r.selected), 0);
    // Clearing here leaves the interpolation's own writes as the sole content of the list.
    editor.core.setCalls.clear();
    TraceCapture trace;
    editor.ringMenu(r.target, r.item);
    BOOST_TEST(trace.contains(r.trace));
    // The count is required first, as the loop below indexes the recorded calls.
    BOOST_REQUIRE(editor.core.setCalls.size() == r.expected.size());
    for (std::size_t i = 0; i < r.expected.size(); ++i)
    {
        BOOST_TEST(editor.core.setCalls[i].first == r.expected[i].first);
        BOOST_TEST(editor.core.setCalls[i].second == r.expected[i].second, boost::test_tools::tolerance(1e-3f));
    }
}

BOOST_AUTO_TEST_CASE(paste_isOfferedOnlyAfterACopy)
{
    DialEditor editor(entry(0, 500, 510) + entry(1, 600, 601));
    // Snapshot 0 is also the selected one, so there is no second end to interpolate towards, and
    // nothing has been copied yet.
    editor.dial->mouseDown(ringPoint(0), 2);
    BOOST_TEST(!editor.viewMan.hasItem("paste"));
    BOOST_TEST(!editor.viewMan.hasItem("interpolate <-"));
    // Snapshot 2 of entry 0 is 500 + 2 x 10 = 520, and of entry 1 it is 600 + 2 x 1 = 602.
    editor.value(520) = 77.0f;
    editor.value(602) = 5.5f;
    TraceCapture trace;
    editor.ringMenu(2, "copy");
    BOOST_TEST(editor.dial->isScrapBookFilled());
    BOOST_TEST(trace.contains("scrapBook[ 0 ] = 77.00"));
    editor.core.setCalls.clear();
    // Pasting into snapshot 5 writes one value per entry, in entry order: 500 + 5 x 10 = 550 and
    // 600 + 5 = 605.
    editor.ringMenu(5, "paste");
    BOOST_TEST(editor.viewMan.hasItem("paste"));
    BOOST_TEST((editor.core.setCalls == std::vector<std::pair<int, float>>{{550, 77.0f}, {605, 5.5f}}));
    BOOST_TEST(trace.contains("setting 550 to 77.00"));
}

// An alias from the skin makes later snapshots point past the table or onto other kinds of
// parameters: those are skipped with a trace, the others still work.
BOOST_AUTO_TEST_CASE(computedIndicesOutsideTheTableOrOfOtherTypes_areSkipped)
{
    // The distances are 9, 1 and -1. Entry 2 starts at "Unused", parameter 2, and steps down, so
    // its snapshot 1 is the meter, parameter 1, and its snapshot 3 would be -1.
    DialEditor editor(entry(0, 690, 699) + entry(1, 500, 501) +
                      "PROPERTY control='D' name='s_parameter' id='2' value='Snap:Unused'\n"
                      "PROPERTY control='D' name='s_offset' id='2' value='Snap:Met'\n");
    editor.value(501) = 11.0f;
    TraceCapture trace;
    // Snapshot 1 reads 699, 501 and the meter; the 11 in 501 is the value the paste should carry
    // on.
    editor.ringMenu(1, "copy");
    editor.core.setCalls.clear();
    editor.ringMenu(3, "paste");
    // Entry 0 at snapshot 3 is 717, beyond the 700 parameters; entry 2 copied the meter at
    // snapshot 1 and has no parameter at 3: only entry 1 is written.
    BOOST_TEST((editor.core.setCalls == std::vector<std::pair<int, float>>{{503, 11.0f}}));
    BOOST_TEST(trace.contains("is no float parameter, skipped"));
    auto* knob = new QZ_View_Knob(&editor.viewMan, QZ_Rect{200, 10, 28, 28});
    editor.root->addControl(knob, QZ_ViewControl::kAllLayers, false);
    knob->connectParameter("Knob Value", "Snd", "C690", nullptr);
    // Entry 0 would need 690 + 4 x 9 = 726, past the last parameter, 699. The selection still
    // changes, and the knob keeps its present parameter.
    editor.dial->mouseDown(ringPoint(4), 0);
    BOOST_TEST(editor.dial->getSelected() == 4);
    BOOST_TEST(knob->getParamInfo(0)->ParamID == 690);
}

struct BadIdRow
{
    int id;
};
// 64 is the first number past the table and -1 the first before it; the others lie far outside on
// both sides.
const BadIdRow kBadIdRows[] = {{64}, {-1}, {1000}, {-2147483647}};
std::ostream& operator<<(std::ostream& out, const BadIdRow& row)
{
    return out << row.id;
}

BOOST_DATA_TEST_CASE(entryIdsOutsideTheTable_areRefused, boost::unit_test::data::make(kBadIdRows), r)
{
    DialEditor editor;
    TraceCapture trace;
    // Both properties take the entry number from the skin, so both have to check it before using
    // it as an index.
    editor.dial->setProperty("s_parameter", r.id, "Snd:C500");
    editor.dial->setProperty("s_offset", r.id, "Snd:C501");
    BOOST_TEST(editor.dial->getParameterCount() == 0);
    BOOST_TEST(trace.contains("outside 0..63, ignored"));
    editor.dial->setProperty("s_parameter", 63, "Snd:C500");
    // The count is the highest used entry plus one, not the number of filled ones. Setting entry
    // 63 alone gives 64, and the gaps before it read -1.
    BOOST_TEST(editor.dial->getParameterCount() == 64);
    BOOST_TEST(editor.dial->getEntryParameter(63) == 500);
    BOOST_TEST(editor.dial->getEntryParameter(0) == -1);
}

BOOST_AUTO_TEST_CASE(unknownNames_giveMinusOne)
{
    DialEditor editor(entry(0, 500) + "PROPERTY control='D' name='s_offset' id='0' value='Snd:Nothing'\n" +
                      "PROPERTY control='D' name='s_parameter' id='1' value='NoColon'\n");
    // An alias that cannot be found reads the same as no alias.
    BOOST_TEST(editor.dial->getEntryAlias(0) == -1);
    BOOST_TEST(editor.dial->getEntryParameter(1) == -1);
    // Entry 1 keeps its place although its name could not be resolved, so the count includes it.
    BOOST_TEST(editor.dial->getParameterCount() == 2);
}

BOOST_AUTO_TEST_CASE(skinLines_writeEntriesAndAliases)
{
    DialEditor editor(entry(0, 500, 520) + entry(1, 600));
    std::FILE* file = std::tmpfile();
    editor.dial->writeControl(file);
    std::string text;
    // The stream is repositioned between writing and reading, as C requires. Reading into an int
    // keeps EOF apart from a valid byte.
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;)
        text += char(c);
    std::fclose(file);
    for (const char* line : {"\nPROPERTY control='D' name='s_parameter' id='0' value='Snd:C500'",
                             "\nPROPERTY control='D' name='s_offset' id='0' value='Snd:C520'",
                             "\nPROPERTY control='D' name='s_parameter' id='1' value='Snd:C600'"})
        BOOST_TEST(text.find(line) != std::string::npos, line);
    // Entry 1 has no alias, so no s_offset line may be written for it.
    BOOST_TEST(text.find("name='s_offset' id='1'") == std::string::npos);
}

BOOST_AUTO_TEST_CASE(editMenu_addsRemovesAndAliasesEntries)
{
    DialEditor editor;
    // A menu item carries the parameter record it stands for, and the commands below work out the
    // entry from that record.
    QZ_ParameterInfo* c500 = editor.core.getParameterInfo(500, false);
    QZ_ParameterInfo* c600 = editor.core.getParameterInfo(600, false);
    QZ_ParameterInfo* c610 = editor.core.getParameterInfo(610, false);
    const int kind = QZ_ViewControl::kEditMenuKind;
    // Item value 65541 appends an entry for the carried parameter, so C500 becomes entry 0 and
    // C600 entry 1.
    QZ_MenuItem add500{"C500", 0, 65541, c500, 0}, add600{"C600", 0, 65541, c600, 0};
    BOOST_TEST(editor.dial->handleMenuCommand(nullptr, kind, 1, &add500));
    BOOST_TEST(editor.dial->handleMenuCommand(nullptr, kind, 1, &add600));
    // An alias command holds its entry in the bits from 16 up, added to the base 196613; 1 << 16
    // therefore addresses entry 1.
    QZ_MenuItem alias{"C610", 0, (1 << 16) + 196613, c610, 0};
    BOOST_TEST(editor.dial->handleMenuCommand(nullptr, kind, 1, &alias));
    BOOST_TEST(editor.dial->getEntryAlias(1) == 610);
    // The menu is built after the commands, so its check marks show the new alias.
    editor.dial->buildEditMenu(QZ_Point{10, 10}, false);
    int aliasItems = 0, checked = 0;
    for (int i = 1; i <= editor.viewMan.getMenuItemCount(); ++i)
    {
        const QZ_MenuItem* item = editor.viewMan.getMenuItem(i);
        if (item->value == (1 << 16) + 196613)
        {
            ++aliasItems;
            // Both flag bits must be set for an item to count as checked; the mask comparison does
            // not accept one of them alone.
            checked += (item->flags & 0x60000u) == 0x60000u ? 1 : 0;
        }
    }
    BOOST_TEST(aliasItems == 32);
    BOOST_TEST(checked == 1);
    // Removal finds the entry by its parameter. The later entry moves down with its alias, so 600
    // and 610 end up in entry 0, and the freed place reads -1 again.
    QZ_MenuItem remove{"C500", 0, 131077, c500, 0};
    BOOST_TEST(editor.dial->handleMenuCommand(nullptr, kind, 1, &remove));
    BOOST_TEST(editor.dial->getParameterCount() == 1);
    BOOST_TEST(editor.dial->getEntryParameter(0) == 600);
    BOOST_TEST(editor.dial->getEntryAlias(0) == 610);
    BOOST_TEST(editor.dial->getEntryParameter(1) == -1);
}

BOOST_AUTO_TEST_CASE(wheel_stepsOneSnapshotPerUnit)
{
    DialEditor editor;
    editor.dial->mouseWheel(1.0f, 0);
    BOOST_TEST(editor.dial->getPosition() == 1.0f, boost::test_tools::tolerance(1e-5f));
    // With modifier 1 a unit is worth 1 / 42 of a snapshot, so 42 units add exactly one.
    editor.dial->mouseWheel(42.0f, 1);
    BOOST_TEST(editor.dial->getPosition() == 2.0f, boost::test_tools::tolerance(1e-5f));
    BOOST_TEST(editor.dial->getSelected() == 2);
    // The wheel's undo step is still open after the last turn, so further turns can join it.
    BOOST_TEST(editor.viewMan.isWheelUndoOpen());
}

BOOST_AUTO_TEST_CASE(doubleClickOnTheRing_jumpsToThatSnapshot)
{
    DialEditor editor;
    // The bottom of the ring is half a turn, snapshot 4 of 8, and the position parameter is set to
    // it. The second double click is inside the ring and must change nothing.
    editor.dial->mouseDoubleClick(kBottom, 0);
    BOOST_TEST(editor.value(editor.pos) == 4.0f);
    editor.dial->mouseDoubleClick(QZ_Point{64, 64}, 0);
    BOOST_TEST(editor.value(editor.pos) == 4.0f);
}

BOOST_AUTO_TEST_CASE(timer_followsTheMeterAboveAHundredth)
{
    DialEditor editor;
    // Going from 0 to 0.005 is less than a hundredth, so the dial keeps its old reading; 2.5 is
    // taken over.
    editor.value(editor.meter) = 0.005f;
    editor.dial->timer();
    BOOST_TEST(editor.dial->getMeterValue() == 0.0f);
    editor.value(editor.meter) = 2.5f;
    editor.dial->timer();
    BOOST_TEST(editor.dial->getMeterValue() == 2.5f);
}

struct DrawRow
{
    // N snapshots give N selection circles and N - 1 highlights, one fewer. N = 0 must draw
    // neither, without a negative count.
    float n;
    int selectCircles;
    int highlites;
};
const DrawRow kDrawRows[] = {{8, 8, 7}, {4, 4, 3}, {1, 1, 0}, {0, 0, 0}};
std::ostream& operator<<(std::ostream& out, const DrawRow& row)
{
    return out << row.n;
}

BOOST_DATA_TEST_CASE(drawing_showsEverySnapshot, boost::unit_test::data::make(kDrawRows), r)
{
    // N reaches the dial through the range of the position parameter.
    DialEditor editor("", r.n);
    const char* slots[] = {"SelectCirc", "DialHighlite", "DialDownlite", "DialCirc", "DialMeter"};
    std::vector<SizedTestGraphic*> graphics;
    for (const char* slot : slots)
    {
        // The graphics are kept in slot order, so index 0 is "SelectCirc" and index 1
        // "DialHighlite" in the checks below.
        auto* g = new SizedTestGraphic(&editor.viewMan, slot, 129, 129);
        editor.viewMan.addGraphic(g);
        editor.dial->setGraphicByName(g, slot);
        graphics.push_back(g);
    }
    RecordingContext context;
    editor.dial->draw(&context);
    BOOST_TEST(graphics[0]->draws.size() == std::size_t(r.selectCircles));
    BOOST_TEST(graphics[1]->draws.size() == std::size_t(r.highlites));
    // Values are fractions of N, and N = 0 could turn such a division into a NaN or an infinity.
    for (SizedTestGraphic* g : graphics)
        for (float v : g->values)
            BOOST_TEST(std::isfinite(v));
    if (r.n == 8)
    {
        // Circle k is drawn with the value k / N over the whole dial. The guard on 8 ensures that
        // a fourth value exists and that the fraction is right.
        BOOST_TEST(graphics[0]->values[3] == 3.0f / 8.0f);
        BOOST_TEST(graphics[0]->draws[0] == "0 0 129 129");
    }
}

BOOST_AUTO_TEST_CASE(typeRecord_isRoundAndLearnable)
{
    DialEditor editor;
    BOOST_TEST(editor.dial->isRound());
    BOOST_TEST(editor.dial->isMidiLearnable());
    BOOST_TEST(editor.dial->hasTimer());
    BOOST_TEST(editor.dial->getSnapshotCount() == 8.0f);
    // Wrapped in a std::string so that the characters are compared, not two addresses.
    BOOST_TEST(std::string(editor.dial->getControlTypeInfo()->typeName) == "SnapshotDial");
}

BOOST_AUTO_TEST_SUITE_END()

// --- in a whole editor window ---------------------------------------------------------------------


BOOST_AUTO_TEST_SUITE(QZ_View_SnapshotDialWindowSuite)

// A ring click through the window re-points a knob of the skin; the meter follows on the
// window's timer.
BOOST_AUTO_TEST_CASE(editorWindow_ringClickRePointsTheKnobs)
{
    EditorTest::EditorHarness editor;
    FakeViewInterface& core = editor.provider;
    core.addParameter("Snap", "Pos", 0.0f, k_float, 0.0f, 8.0f);
    const int meter = core.addParameter("Snap", "Met", 0.0f, k_meter, 0.0f, 8.0f);
    for (int i = 0; i < 10; ++i)
    {
        const char shortName[] = {'C', char('0' + i), 0};
        core.addParameter("Snd", shortName, float(i), k_float);
    }
    // The curve is set for every parameter before the skin opens and binds controls to them.
    for (QZ_ParameterInfo& p : core.parameters)
        p.curve = 0.5f;
    // The entry steps by one parameter per snapshot, from C0 to C1 and so on, and the knob starts
    // on C0.
    editor.open("COLOUR name='defaultBackground' rgba='303030ff'\n"
                "CONTROL type='SnapshotDial' name='D' bounds='0 0 129 129'\n"
                "PARAMETER control='D' port='SnapshotDial Value' module='Snap' parameter='Pos'\n"
                "PARAMETER control='D' port='Snapshot Meter' module='Snap' parameter='Met'\n"
                "PROPERTY control='D' name='s_parameter' id='0' value='Snd:C0'\n"
                "PROPERTY control='D' name='s_offset' id='0' value='Snd:C1'\n"
                "CONTROL type='Rec_Knob' name='K' bounds='200 10 28 28'\n"
                "PARAMETER control='K' port='Value' module='Snd' parameter='C0'\n");
    auto* dial = editor.find<QZ_View_SnapshotDial>("D");
    auto* knob = editor.find("K");
    BOOST_TEST_REQUIRE(dial);
    BOOST_TEST_REQUIRE(knob);
    BOOST_TEST_REQUIRE(knob->getParamInfo(0));
    // The starting number is stored, so the check after the click rests on the distance alone.
    const int c0 = knob->getParamInfo(0)->ParamID;
    // The right end of the ring is a quarter turn, snapshot 2 of 8, so the knob must move from C0
    // to C2.
    editor.press(127, 64);
    editor.release(127, 64);
    BOOST_TEST(dial->getSelected() == 2);
    BOOST_TEST(knob->getParamInfo(0)->ParamID == c0 + 2);
    // The meter is changed in the core alone, and time is then advanced so the window's timer can
    // bring it to the dial.
    core.value(meter) = 3.5f;
    editor.advance(100);
    BOOST_TEST(dial->getMeterValue() == 3.5f);
    editor.paint();
    // The skin gives the dial no graphics, so its centre must still show the background's red of
    // 0x30.
    BOOST_TEST(int(editor.headless().pixel(64, 64).r) == 0x30);
    BOOST_TEST(editor.savePng(editor.path("Images") + "snapshotdial.png"));
}

BOOST_AUTO_TEST_SUITE_END()
